#!/usr/bin/env python3
"""Runs vorel-player headless over a built bundle while the device turns, and checks the frame it dumps.

usage: orientation_frames.py <vorel-player> <bundle folder> <screen>
<screen> is the "-screen" value the runs start with (<w>x<h> or <w>x<h>@<scale>). Each row of ROWS is
one run with "-input" turning the device at frames 5, 10, 15 and 20 and "-dump-frame 25"; its picture
must equal (no channel of any pixel more than 2 apart) the picture of a run that starts at the
orientation the row ends in without turning: the same screen for the upright orientations 1 and 2,
width and height swapped for the landscape orientations 3 and 4. Every run must end with status 0
and print no sanitizer report, and the reference pictures must show a scene (at least 1% of the
pixels differ from the top-left corner by more than 8 in some channel).
Prints the figures and "orientation frames checked" when all of that holds.
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

# (name, orientations at frames 5, 10, 15, 20)
ROWS = [("upright-again", [1, 3, 4, 2]), ("ends-landscape-right", [1, 3, 4]), ("ends-landscape-left", [1, 3])]
REPORTS = ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer")


def swapped(screen):
    size, _, scale = screen.partition("@")
    width, height = size.split("x")
    return "%sx%s" % (height, width) + ("@" + scale if scale else "")


def run(player, bundle, screen, work, name, orientations):
    picture = os.path.join(work, name + ".png")
    command = [player, "-batchmode", "-virtual-clock", "-bundlePath", bundle, "-frames", "30", "-dump-frame",
               "25", picture, "-defaults", os.path.join(work, name + ".defaults"), "-screen", screen]
    if orientations:
        script = os.path.join(work, name + ".input")
        with open(script, "w") as out:
            for at, orientation in zip((5, 10, 15, 20), orientations):
                out.write("@%d orientation %d\n" % (at, orientation))
        command += ["-input", script]
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, errors="replace")
    failures = []
    if result.returncode != 0:
        failures.append("%s: exit status %d" % (name, result.returncode))
    if any(report in result.stdout for report in REPORTS):
        failures.append("%s: a sanitizer report" % name)
    if not os.path.exists(picture):
        failures.append("%s: no picture written" % name)
    if failures:
        print("\n".join(result.stdout.splitlines()[-40:]))
    return picture, failures


def scene_share(image):
    pixels = image.load()
    corner = pixels[0, 0]
    width, height = image.size
    differing = sum(1 for y in range(height) for x in range(width)
                    if max(abs(pixels[x, y][c] - corner[c]) for c in range(3)) > 8)
    return differing / float(width * height)


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    player, bundle, screen = sys.argv[1:]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        references = {}
        for name, start in (("upright", screen), ("landscape", swapped(screen))):
            picture, problems = run(player, bundle, start, work, name, [])
            failures += problems
            if not problems:
                references[name] = Image.open(picture).convert("RGBA")
                share = scene_share(references[name])
                print("%s reference: %dx%d, %.2f%% of the pixels show the scene"
                      % ((name,) + references[name].size + (100.0 * share,)))
                if share < 0.01:
                    failures.append("the %s reference shows no scene" % name)
        for name, orientations in ROWS:
            picture, problems = run(player, bundle, screen, work, name, orientations)
            failures += problems
            reference = references.get("landscape" if orientations[-1] in (3, 4) else "upright")
            if problems or reference is None:
                continue
            image = Image.open(picture).convert("RGBA")
            if image.size != reference.size:
                failures.append("%s: %dx%d, %dx%d wanted" % ((name,) + image.size + reference.size))
                continue
            difference = max(abs(a - b) for a, b in zip(image.tobytes(), reference.tobytes()))
            print("%s (%s): %dx%d, largest channel difference %d"
                  % ((name, " -> ".join(map(str, orientations))) + image.size + (difference,)))
            if difference > 2:
                failures.append("%s: the picture differs from the reference" % name)
    for failure in failures:
        print("failed: " + failure)
    if failures:
        return 1
    print("orientation frames checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())

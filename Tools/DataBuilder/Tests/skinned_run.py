#!/usr/bin/env python3
"""Runs vorel-player headless over the optimised-character and the transforms bundles and compares frame 31.

usage: skinned_run.py <vorel-player> <optimised bundle> <transforms bundle> <goldens folder> <level name> [<device profile>] [--write-golden]
One run of "-batchmode -virtual-clock -screen 160x120 -frames 62 -dump-frame 31 <file>" per bundle,
each ending with status 0 on the ES 3.0 device, or on the ES 2.0 one with a profile. The two
bundles hold one scene: a two-bone column bent at its joint by an Animator, skinned once from the
animator's evaluated pose (no transform hierarchy, no bone transforms) and once from the bone
transforms the animator writes. Checks:
 - the two pictures are equal within 2 per channel;
 - each equals "skinned-<level name>.png" of the goldens folder within 2 per channel; with
   --write-golden the optimised picture is written there instead, for review;
 - the column is drawn and bent: green pixels cover its lower half around the picture's centre
   column, and the centroid of the green pixels above the joint lies at least 3 pixels left of it
   (the joint turns about +z).
Prints "skinned run checked" when all of that holds.
"""
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

from frame_dump import largest_golden_difference, started_device

FRAME = 31
SIZE = (160, 120)
TOLERANCE = 2


def column_figures(path):
    """(pixels of the lower half, centroid x of the pixels above the joint) of the green column."""
    image = Image.open(path).convert("RGB")
    lower = 0
    upper = []
    for y in range(image.size[1]):
        for x in range(image.size[0]):
            r, g, b = image.getpixel((x, y))
            if g > 200 and r < 60 and b < 60:
                if y > SIZE[1] / 2 + 2:
                    lower += 1
                elif y < SIZE[1] / 2 - 5:
                    upper.append(x)
    return lower, (sum(upper) / len(upper) if upper else None)


def run(player, bundle, work, name, profile, failures):
    picture = os.path.join(work, "%s.png" % name)
    command = [player, "-batchmode", "-virtual-clock", "-bundlePath", bundle, "-screen", "%dx%d" % SIZE,
               "-frames", "62", "-dump-frame", str(FRAME), picture, "-defaults", os.path.join(work, "defaults-" + name)]
    if profile:
        command += ["-device", profile]
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, errors="replace")
    lines = result.stdout.splitlines()
    if result.returncode != 0:
        failures.append("%s: exit status %d" % (name, result.returncode))
    kind = started_device(lines)
    if kind != (8 if profile else 11):
        failures.append("%s: started device kind %s, expected %d" % (name, kind, 8 if profile else 11))
    if not os.path.exists(picture):
        failures.append("%s: no picture written" % name)
        return None, lines
    return picture, lines


def main():
    arguments = sys.argv[1:]
    write = "--write-golden" in arguments
    arguments = [a for a in arguments if a != "--write-golden"]
    if len(arguments) not in (5, 6):
        print(__doc__)
        return 2
    player, optimised, transforms, goldens, level = arguments[:5]
    profile = arguments[5] if len(arguments) == 6 else None
    failures = []
    last_lines = []
    with tempfile.TemporaryDirectory() as work:
        pictures = {}
        for name, bundle in (("optimised", optimised), ("transforms", transforms)):
            picture, last_lines = run(player, bundle, work, name, profile, failures)
            if picture:
                pictures[name] = picture
        golden = os.path.join(goldens, "skinned-%s.png" % level)
        if len(pictures) == 2:
            difference = largest_golden_difference(pictures["optimised"], pictures["transforms"])
            print("optimised against transforms: largest difference %s" % difference)
            if difference is None or difference > TOLERANCE:
                failures.append("the optimised picture differs from the transforms one by %s" % difference)
        for name, picture in pictures.items():
            lower, upper = column_figures(picture)
            print("%s: %d lower column pixels, upper centroid x %s" % (name, lower, upper))
            if lower < 100:
                failures.append("%s: the column's lower half is not drawn (%d pixels)" % (name, lower))
            if upper is None or upper > SIZE[0] / 2 - 3:
                failures.append("%s: the column is not bent (upper centroid x %s)" % (name, upper))
            if write:
                if name == "optimised":
                    shutil.copyfile(picture, golden)
                    print("golden written to %s" % golden)
            elif not os.path.exists(golden):
                failures.append("no golden %s" % golden)
            else:
                difference = largest_golden_difference(picture, golden)
                if difference is None or difference > TOLERANCE:
                    failures.append("%s: differs from %s by %s" % (name, golden, difference))
    if failures:
        print("\n".join(last_lines[-30:]))
        for failure in failures:
            print("failed: " + failure)
        return 1
    if not write:
        print("skinned run checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())

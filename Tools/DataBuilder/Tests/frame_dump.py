#!/usr/bin/env python3
"""Runs vorel-player headless over a built bundle with -dump-frame and checks the picture it wrote.

usage: frame_dump.py <vorel-player> <bundle folder> <width>x<height> <background r,g,b> <device kind>
                     [<device profile>] [--screen <w>x<h>] [--golden <png>]
The player runs "-batchmode -virtual-clock -frames 60 -dump-frame 30 <file>" (with "-device <profile>"
and "-screen <w>x<h>" when given) and must end with status 0 after starting the device of the kind asked for (8, the
ES 2.0 device, or 11, the ES 3.0 device, told by its creation line: the GL version string names ES 3
for both contexts on Mesa). The PNG, read with Pillow, must have the size given, its four corner
pixels must be the background colour within 1 per channel, and at least 1% of its pixels must differ
from the background by more than 8 in some channel (what the scene draws over the clear); with a
golden, no channel of any pixel may differ from it by more than 2.
Prints the figures and "frame dump checked" when all of that holds.
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

# The creation line each device prints, by renderer kind.
DEVICE_LINES = {8: "Creating OpenGLES2.0 graphics device", 11: "Creating OpenGL ES 3.0 graphics device"}


def logged_text(line):
    """The logged text of a player line: after the process prefix, before the source suffix."""
    if "] " in line:
        line = line.split("] ", 1)[1]
    return line.split(" (Filename:", 1)[0].strip()


def started_device(lines):
    kinds = [kind for kind, text in DEVICE_LINES.items() if any(text in line for line in lines)]
    return kinds[0] if len(kinds) == 1 else None


def picture_figures(path, background):
    image = Image.open(path).convert("RGBA")
    width, height = image.size
    pixels = image.load()
    differing = 0
    for y in range(height):
        for x in range(width):
            p = pixels[x, y]
            if max(abs(p[c] - background[c]) for c in range(3)) > 8:
                differing += 1
    corners = [pixels[x, y] for x, y in ((0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1))]
    corner_error = max(abs(p[c] - background[c]) for p in corners for c in range(3))
    return (width, height), differing / float(width * height), corner_error, corners


def take_option(arguments, name):
    if name not in arguments:
        return None
    at = arguments.index(name)
    value = arguments[at + 1] if at + 1 < len(arguments) else None
    del arguments[at:at + 2]
    return value


def largest_golden_difference(picture, golden):
    a = Image.open(picture).convert("RGBA")
    b = Image.open(golden).convert("RGBA")
    if a.size != b.size:
        return None
    return max((abs(x - y) for x, y in zip(a.tobytes(), b.tobytes())), default=0)


def main():
    arguments = sys.argv[1:]
    screen = take_option(arguments, "--screen")
    golden = take_option(arguments, "--golden")
    if len(arguments) not in (5, 6):
        print(__doc__)
        return 2
    player, bundle, size_text, background_text, kind = arguments[:5]
    profile = arguments[5] if len(arguments) > 5 else None
    size = tuple(int(v) for v in size_text.split("x"))
    background = [int(v) for v in background_text.split(",")]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        picture = os.path.join(work, "frame.png")
        command = [player, "-batchmode", "-virtual-clock", "-bundlePath", bundle, "-frames", "60",
                   "-dump-frame", "30", picture, "-defaults", os.path.join(work, "defaults")]
        if profile:
            command += ["-device", profile]
        if screen:
            command += ["-screen", screen]
        out_path = os.path.join(work, "out.txt")
        with open(out_path, "w") as out:
            status = subprocess.call(command, stdout=out, stderr=subprocess.STDOUT)
        with open(out_path, errors="replace") as out:
            lines = out.read().splitlines()
        if status != 0:
            failures.append("exit status %d" % status)
        device = started_device(lines)
        if device != int(kind):
            failures.append("device of kind %s started, %s wanted" % (device, kind))
        if not os.path.exists(picture):
            failures.append("no picture written")
        else:
            got_size, share, corner_error, corners = picture_figures(picture, background)
            print("device %s, %dx%d, %.2f%% of the pixels differ from the background by more than 8, "
                  "corners within %d" % (device, got_size[0], got_size[1], 100.0 * share, corner_error))
            if got_size != size:
                failures.append("size %dx%d, %dx%d wanted" % (got_size + size))
            if share < 0.01:
                failures.append("only %.3f%% of the pixels show the scene" % (100.0 * share))
            if corner_error > 1:
                failures.append("corners %s, background %s" % (corners, background))
            if golden:
                difference = largest_golden_difference(picture, golden)
                print("against %s: largest channel difference %s" % (golden, difference))
                if difference is None or difference > 2:
                    failures.append("the picture differs from %s" % golden)
    for failure in failures:
        print("failed: " + failure)
    if failures:
        print("\n".join(lines[-30:]))
        return 1
    print("frame dump checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())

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
import sys
import tempfile

from PIL import Image

from play import check_golden, finish, play, started_device, take_option, with_profile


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


def main():
    arguments = sys.argv[1:]
    screen = take_option(arguments, "--screen")
    golden = take_option(arguments, "--golden")
    (player, bundle, size_text, background_text, kind), profile = with_profile(arguments, 5, __doc__)
    size = tuple(int(v) for v in size_text.split("x"))
    background = [int(v) for v in background_text.split(",")]
    with tempfile.TemporaryDirectory() as work:
        run = play(player, bundle, 60, work, dumps=[30], screen=screen and [int(v) for v in screen.split("x")],
                   profile=profile, device=int(kind))
        failures = run.failures
        picture = run.picture()
        if picture:
            got_size, share, corner_error, corners = picture_figures(picture, background)
            print("device %s, %dx%d, %.2f%% of the pixels differ from the background by more than 8, "
                  "corners within %d" % (started_device(run.lines), got_size[0], got_size[1], 100.0 * share, corner_error))
            if got_size != size:
                failures.append("size %dx%d, %dx%d wanted" % (got_size + size))
            if share < 0.01:
                failures.append("only %.3f%% of the pixels show the scene" % (100.0 * share))
            if corner_error > 1:
                failures.append("corners %s, background %s" % (corners, background))
            if golden:
                check_golden(picture, golden, False, failures, 2)
    return finish(failures, run.lines, "frame dump checked")


if __name__ == "__main__":
    sys.exit(main())

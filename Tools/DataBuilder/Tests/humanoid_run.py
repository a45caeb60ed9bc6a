#!/usr/bin/env python3
"""Runs vorel-player headless over the humanoid bundle and checks three frames of its walk.

usage: humanoid_run.py <vorel-player> <bundle> <goldens folder> <level name> [<device profile>] [--write-golden]
Three runs of "-batchmode -virtual-clock -screen 160x120 -frames 62 -dump-frame <n> <file>", n = 1, 31
and 61, each ending with status 0 on the ES 3.0 device, or on the ES 2.0 one with a profile. For each
dumped frame:
 - the picture equals "humanoid-<n>-<level name>.png" of the goldens folder (no channel of a pixel
   off by more than 2); with --write-golden the picture is written there instead, for review;
 - the figure stands where the rig stands: its pixels (those that differ from the background) span
   from the head (above 1.7 units) to the feet (below 0.15 units), 60 pixels a unit with the
   picture's centre 0.9 units up;
and the pose differs between the frames (the walk plays). Prints "humanoid run checked" when all of
that holds.
"""
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

from frame_dump import largest_golden_difference, started_device

FRAMES = (1, 31, 61)
SIZE = (160, 120)
BACKGROUND = (51, 51, 51)
PIXELS_PER_UNIT = 60.0
CENTRE_HEIGHT = 0.9
TOLERANCE = 2


def figure(path):
    """(size, the figure's pixel set, top and bottom height in units)."""
    image = Image.open(path).convert("RGB")
    pixels = image.load()
    found = set()
    for y in range(image.size[1]):
        for x in range(image.size[0]):
            p = pixels[x, y]
            if max(abs(p[c] - BACKGROUND[c]) for c in range(3)) > 8:
                found.add((x, y))
    if not found:
        return image.size, found, None, None
    top = min(y for _, y in found)
    bottom = max(y for _, y in found) + 1
    height = lambda row: CENTRE_HEIGHT + (SIZE[1] / 2.0 - row) / PIXELS_PER_UNIT
    return image.size, found, height(top), height(bottom)


def main():
    arguments = sys.argv[1:]
    write = "--write-golden" in arguments
    arguments = [a for a in arguments if a != "--write-golden"]
    if len(arguments) not in (4, 5):
        print(__doc__)
        return 2
    player, bundle, goldens, level = arguments[:4]
    profile = arguments[4] if len(arguments) == 5 else None
    failures = []
    shapes = []
    last_lines = []
    with tempfile.TemporaryDirectory() as work:
        for frame in FRAMES:
            picture = os.path.join(work, "frame-%d.png" % frame)
            command = [player, "-batchmode", "-virtual-clock", "-bundlePath", bundle, "-screen", "%dx%d" % SIZE,
                       "-frames", "62", "-dump-frame", str(frame), picture,
                       "-defaults", os.path.join(work, "defaults-%d" % frame)]
            if profile:
                command += ["-device", profile]
            result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, errors="replace")
            lines = result.stdout.splitlines()
            last_lines = lines
            if result.returncode != 0:
                failures.append("frame %d: exit status %d" % (frame, result.returncode))
            kind = started_device(lines)
            if kind != (8 if profile else 11):
                failures.append("frame %d: started device kind %s, expected %d" % (frame, kind, 8 if profile else 11))
            if not os.path.exists(picture):
                failures.append("frame %d: no picture written" % frame)
                continue
            size, pixels, top, bottom = figure(picture)
            print("frame %d: %d figure pixels, from %s down to %s units" % (frame, len(pixels), top, bottom))
            if size != SIZE:
                failures.append("frame %d: picture size %s" % (frame, size))
                continue
            if top is None or top < 1.7 or bottom > 0.15:
                failures.append("frame %d: the figure spans %s to %s units, not head to feet" % (frame, top, bottom))
            shapes.append(frozenset(pixels))
            golden = os.path.join(goldens, "humanoid-%d-%s.png" % (frame, level))
            if write:
                shutil.copyfile(picture, golden)
                print("golden written to %s" % golden)
            elif not os.path.exists(golden):
                failures.append("frame %d: no golden %s" % (frame, golden))
            else:
                difference = largest_golden_difference(picture, golden)
                if difference is None or difference > TOLERANCE:
                    failures.append("frame %d: differs from %s by %s" % (frame, golden, difference))
    if len(shapes) == len(FRAMES) and len(set(shapes)) != len(FRAMES):
        failures.append("the pose did not change between the frames")
    if failures:
        print("\n".join(last_lines[-30:]))
        for failure in failures:
            print("failed: " + failure)
        return 1
    if not write:
        print("humanoid run checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())

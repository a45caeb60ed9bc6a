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
import sys
import tempfile

from PIL import Image

from animation_run import BACKGROUND, FRAMES, SIZE, animation_command_line, check_frame_golden, frame_runs
from play import finish

PIXELS_PER_UNIT = 60.0
CENTRE_HEIGHT = 0.9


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


def check_shapes_change(shapes, failures, message):
    """With a shape from every frame, no two may be equal."""
    if len(shapes) == len(FRAMES) and len(set(shapes)) != len(FRAMES):
        failures.append(message)


def main():
    player, (bundle,), goldens, level, profile, write = animation_command_line(__doc__)
    failures = []
    shapes = []
    with tempfile.TemporaryDirectory() as work:
        for frame, run in frame_runs(player, bundle, profile, work, failures):
            picture = run.picture()
            if not picture:
                continue
            size, pixels, top, bottom = figure(picture)
            print("frame %d: %d figure pixels, from %s down to %s units" % (frame, len(pixels), top, bottom))
            if size != SIZE:
                failures.append("frame %d: picture size %s" % (frame, size))
                continue
            if top is None or top < 1.7 or bottom > 0.15:
                failures.append("frame %d: the figure spans %s to %s units, not head to feet" % (frame, top, bottom))
            shapes.append(frozenset(pixels))
            check_frame_golden(picture, goldens, "humanoid-%d-%s" % (frame, level), write, failures, "frame %d" % frame)
    check_shapes_change(shapes, failures, "the pose did not change between the frames")
    return finish(failures, run.lines, "humanoid run checked", write)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Runs vorel-player headless over the hand-goal bundle and checks that the left hand reaches its mark.

usage: hand_goal_run.py <vorel-player> <bundle> <goldens folder> <level name> [<device profile>] [--write-golden]
Three runs of "-batchmode -virtual-clock -screen 160x120 -frames 62 -dump-frame <n> <file>", n = 1, 31
and 61, each ending with status 0 on the ES 3.0 device, or on the ES 2.0 one with a profile. In each run
the probe logs "hand goal frame <f> layer 0 mark <x> <y> <z>" for every frame up to the dumped one (its
IK pass reached, the mark it set as the goal). For each dumped frame:
 - the picture equals "humanoid-ik-<n>-<level name>.png" of the goldens folder (no channel of a pixel
   off by more than 2); with --write-golden the picture is written there instead, for review;
 - the red pixels (the cross skinned to the left hand) have their centroid within 2 pixels, on each
   axis, of the mark's projection: the camera looks along +x, so a point (x, y, z) lands at column
   80 - 60 z and row 60 - 60 (y - 0.9), 60 pixels a unit with the picture's centre 0.9 units up;
and the green figure (the walking rest of the rig) differs between the frames, so the hand holds
its mark while the walk plays. Prints "hand goal run checked" when all of that holds.
"""
import re
import sys
import tempfile

from PIL import Image

from animation_run import SIZE, animation_command_line, check_frame_golden, frame_runs
from humanoid_run import CENTRE_HEIGHT, PIXELS_PER_UNIT, check_shapes_change
from play import finish

REACH = 2.0
LOG = re.compile(r"hand goal frame (\d+) layer (-?\d+) mark (\S+) (\S+) (\S+)")


def regions(path):
    """(size, the red pixels, the green pixels)."""
    image = Image.open(path).convert("RGB")
    pixels = image.load()
    red, green = [], set()
    for y in range(image.size[1]):
        for x in range(image.size[0]):
            r, g, b = pixels[x, y]
            if r > 200 and g < 60 and b < 60:
                red.append((x, y))
            elif g > 200 and r < 60 and b < 60:
                green.add((x, y))
    return image.size, red, green


def projection(point):
    x, y, z = point
    return SIZE[0] / 2.0 - PIXELS_PER_UNIT * z, SIZE[1] / 2.0 - PIXELS_PER_UNIT * (y - CENTRE_HEIGHT)


def main():
    player, (bundle,), goldens, level, profile, write = animation_command_line(__doc__)
    failures = []
    shapes = []
    with tempfile.TemporaryDirectory() as work:
        for frame, run in frame_runs(player, bundle, profile, work, failures):
            passes = {}
            for line in run.lines:
                match = LOG.search(line)
                if match:
                    passes[int(match.group(1))] = (int(match.group(2)),
                                                   tuple(float(match.group(i)) for i in (3, 4, 5)))
            if frame not in passes or passes[frame][0] != 0:
                failures.append("frame %d: the probe logged no IK pass of layer 0 in it" % frame)
                continue
            mark = passes[frame][1]
            picture = run.picture()
            if not picture:
                continue
            size, red, green = regions(picture)
            if size != SIZE:
                failures.append("frame %d: picture size %s" % (frame, size))
                continue
            expected = projection(mark)
            if not red:
                failures.append("frame %d: no hand pixels" % frame)
            else:
                centroid = (sum(x + 0.5 for x, _ in red) / len(red), sum(y + 0.5 for _, y in red) / len(red))
                print("frame %d: %d hand pixels centred at (%.2f, %.2f), the mark at (%.2f, %.2f)" %
                      (frame, len(red), centroid[0], centroid[1], expected[0], expected[1]))
                if abs(centroid[0] - expected[0]) > REACH or abs(centroid[1] - expected[1]) > REACH:
                    failures.append("frame %d: the hand is centred at (%.2f, %.2f), not on the mark at (%.2f, %.2f)" %
                                    (frame, centroid[0], centroid[1], expected[0], expected[1]))
            shapes.append(frozenset(green))
            check_frame_golden(picture, goldens, "humanoid-ik-%d-%s" % (frame, level), write, failures, "frame %d" % frame)
    check_shapes_change(shapes, failures, "the walk did not change the figure between the frames")
    return finish(failures, run.lines, "hand goal run checked", write)


if __name__ == "__main__":
    sys.exit(main())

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
import sys
import tempfile

from PIL import Image

from animation_run import SIZE, TOLERANCE, animation_command_line, check_frame_golden, play_frame
from play import finish, pixel_agreement

FRAME = 31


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


def main():
    player, (optimised, transforms), goldens, level, profile, write = animation_command_line(__doc__, bundles=2)
    failures = []
    run = None
    with tempfile.TemporaryDirectory() as work:
        pictures = {}
        for name, bundle in (("optimised", optimised), ("transforms", transforms)):
            run = play_frame(player, bundle, FRAME, work, profile, name)
            failures += run.failures
            if run.picture():
                pictures[name] = run.picture()
        golden = "skinned-%s" % level
        if len(pictures) == 2:
            agreement = pixel_agreement(pictures["optimised"], pictures["transforms"], TOLERANCE)
            difference = agreement[0] if agreement else None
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
            if not write or name == "optimised":
                check_frame_golden(picture, goldens, golden, write, failures, name)
    return finish(failures, run.lines, "skinned run checked", write)


if __name__ == "__main__":
    sys.exit(main())

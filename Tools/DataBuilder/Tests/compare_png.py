#!/usr/bin/env python3
"""Compares a PNG with its golden, per channel (Pillow).

usage: compare_png.py <golden.png> <picture.png> [<tolerance>]
Prints "<picture> against <golden>: largest channel difference N" and ends with status 0 when the
sizes agree and no channel of any pixel differs by more than the tolerance (default 2), else 1.
"""
import sys

from PIL import Image


def largest_difference(golden, picture):
    a = golden.convert("RGBA").tobytes()
    b = picture.convert("RGBA").tobytes()
    return max((abs(x - y) for x, y in zip(a, b)), default=0)


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        return 2
    golden_path, picture_path = sys.argv[1], sys.argv[2]
    tolerance = int(sys.argv[3]) if len(sys.argv) > 3 else 2
    golden, picture = Image.open(golden_path), Image.open(picture_path)
    if golden.size != picture.size:
        print("%s against %s: size %dx%d, the golden's %dx%d" % ((picture_path, golden_path) + picture.size + golden.size))
        return 1
    difference = largest_difference(golden, picture)
    print("%s against %s: largest channel difference %d" % (picture_path, golden_path, difference))
    return 0 if difference <= tolerance else 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The random-rotation texture written out plainly, for comparison with the engine's.

Usage: random_rotation_reference.py OUTPUT

The generator: xorshift over four 32-bit words seeded with (0, 1, 1812433254, 1900727103). Each of
the 16 x 16 pixels, in row order, takes the next value r: angle a = (r & 0x7FFFFF) / 8388607 * 2 pi,
pixel = trunc(255 * c + 0.5) of each c in ((cos a + 1) / 2, (1 - sin a) / 2, (sin a + 1) / 2,
(cos a + 1) / 2), c limited to 0..1. OUTPUT holds one line: the first generator value, then the
16 * 16 * 4 bytes.
"""

import math
import sys

MASK = 0xFFFFFFFF


class Xorshift:
    def __init__(self):
        self.x, self.y, self.z, self.w = 0, 1, 1812433254, 1900727103

    def next(self):
        t = (self.x ^ (self.x << 11)) & MASK
        self.x, self.y, self.z = self.y, self.z, self.w
        self.w = (self.w ^ (self.w >> 19) ^ t ^ (t >> 8)) & MASK
        return self.w


def to_byte(c):
    return int(255.0 * min(max(c, 0.0), 1.0) + 0.5)


def main():
    assert (1812433254 * 1812433253 + 1) & MASK == 1900727103
    random = Xorshift()
    pixels = []
    first = None
    for _ in range(16 * 16):
        r = random.next()
        if first is None:
            first = r
        a = (r & 0x7FFFFF) / 8388607.0 * 2.0 * math.pi
        c, s = math.cos(a), math.sin(a)
        pixels += [to_byte((c + 1) / 2), to_byte((1 - s) / 2), to_byte((s + 1) / 2), to_byte((c + 1) / 2)]
    with open(sys.argv[1], "w") as out:
        out.write("%d %s\n" % (first, " ".join(str(p) for p in pixels)))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The wind zones' pulse, written out from its formulas (standard library only).

Reads lines "<centre x> <centre z> <time> <pulse magnitude> <pulse frequency>" from standard input
and prints "<phase> <pulse>" for each:
  phase a = 0.1 z + (0.1 x + pi t f), with pi the single-precision 3.1415927;
  pulse p = 1 + magnitude * 0.333 * (cos a + cos 0.375 a + cos 0.05 a).
The inputs are single-precision values; the arithmetic is double precision.
"""
import math
import struct
import sys


def single(value):
    """The value rounded to single precision."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


PI = single(3.1415927)
TENTH = single(0.1)
THIRD = single(0.333)


def main():
    out = []
    for line in sys.stdin:
        words = line.split()
        if len(words) != 5:
            continue
        x, z, t, magnitude, frequency = (float(w) for w in words)
        phase = TENTH * z + (TENTH * x + PI * t * frequency)
        pulse = 1.0 + magnitude * THIRD * (math.cos(phase) + math.cos(0.375 * phase) + math.cos(0.05 * phase))
        out.append("%.9g %.9g" % (phase, pulse))
    sys.stdout.write("\n".join(out) + ("\n" if out else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())

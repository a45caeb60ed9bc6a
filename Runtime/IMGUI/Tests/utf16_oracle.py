#!/usr/bin/env python3
"""Reference decodings for the UTF-8 to UTF-16 conversion: 10,000 seeded random texts of one- to
four-byte characters (surrogate pairs included), each written as one line
"<utf-8 bytes in hex> <utf-16 code units in hex, 4 digits each>", decoded by Python itself."""

import random
import sys

RANGES = [(0x01, 0x7F), (0x80, 0x7FF), (0x800, 0xD7FF), (0xE000, 0xFFFF), (0x10000, 0x10FFFF)]


def random_text(rng):
    chars = []
    for _ in range(rng.randint(1, 24)):
        low, high = rng.choice(RANGES)
        chars.append(chr(rng.randint(low, high)))
    return "".join(chars)


def main():
    rng = random.Random(20261217)
    lines = []
    for _ in range(10000):
        text = random_text(rng)
        data = text.encode("utf-8")
        units = text.encode("utf-16-le")
        words = [units[i] | (units[i + 1] << 8) for i in range(0, len(units), 2)]
        lines.append(data.hex() + " " + "".join("%04x" % w for w in words))
    with open(sys.argv[1], "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

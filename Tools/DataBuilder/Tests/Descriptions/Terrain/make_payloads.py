#!/usr/bin/env python3
"""Writes the terrain test bundle's source folder: the description copied beside its raw height
payloads (r x r little-endian unsigned 16-bit values, rows of constant z first), so that no binary
payload is kept in the tree.

    make_payloads.py <terrain.description> <folder>
"""
import math
import os
import shutil
import struct
import sys

R = 257


def hill(x, y):
    """One round hill in the middle, falling to about 0 at the edges."""
    d2 = (x - 128.0) ** 2 + (y - 128.0) ** 2
    return math.exp(-d2 / (2.0 * 48.0 ** 2))


def rolling(x, y):
    """Gently rolling ground around the middle height."""
    return 0.5 + 0.2 * math.sin(x / 19.0) * math.cos(y / 23.0) + 0.05 * math.sin((x + 2 * y) / 7.0)


def write(path, field):
    out = bytearray()
    for y in range(R):
        for x in range(R):
            v = max(0.0, min(1.0, field(x, y)))
            out += struct.pack("<H", int(math.floor(v * 65535.0 + 0.5)))
    with open(path, "wb") as f:
        f.write(out)


def main():
    description, folder = sys.argv[1], sys.argv[2]
    payloads = os.path.join(folder, "Payloads")
    os.makedirs(payloads, exist_ok=True)
    write(os.path.join(payloads, "hills-257.r16"), hill)
    write(os.path.join(payloads, "rolling-257.r16"), rolling)
    shutil.copyfile(description, os.path.join(folder, os.path.basename(description)))


if __name__ == "__main__":
    main()

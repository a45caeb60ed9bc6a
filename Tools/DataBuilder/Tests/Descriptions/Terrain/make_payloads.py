#!/usr/bin/env python3
"""Writes the terrain test bundle's source folder: the description copied beside its raw height
payloads (r x r little-endian unsigned 16-bit values, rows of constant z first), the grass layer's
counts (256 x 256 bytes, rows of constant z first) and the grass texture (a PNG of green blades
with alpha), so that no binary payload is kept in the tree.

    make_payloads.py <terrain.description> <folder>
"""
import math
import os
import shutil
import struct
import sys
import zlib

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


DETAIL = 256


def grass_count(x, y):
    """Three grass objects per cell on the hill's south side and the ground before it (within 100
    cells of (128, 70)), none elsewhere."""
    return 3 if (x - 128.0) ** 2 + (y - 70.0) ** 2 < 100.0 ** 2 else 0


def write_counts(path):
    with open(path, "wb") as f:
        f.write(bytes(grass_count(x, y) for y in range(DETAIL) for x in range(DETAIL)))


def write_png(path, width, height, pixel):
    """An 8-bit RGBA PNG, rows from the top."""
    raw = bytearray()
    for row in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixel(x, height - 1 - row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))


def grass_pixel(x, y):
    """Blades three texels of four wide, of varying height, darker at the foot (y from the bottom)."""
    blade = x // 4
    top = 40 + (blade * 37) % 24
    if x % 4 == 3 or y >= top:
        return (40, 90, 30, 0)
    light = 0.55 + 0.45 * y / float(top)
    return (int(70 * light), int(200 * light), int(50 * light), 255)


def main():
    description, folder = sys.argv[1], sys.argv[2]
    payloads = os.path.join(folder, "Payloads")
    os.makedirs(payloads, exist_ok=True)
    write(os.path.join(payloads, "hills-257.r16"), hill)
    write(os.path.join(payloads, "rolling-257.r16"), rolling)
    write_counts(os.path.join(payloads, "grass-256.r8"))
    write_png(os.path.join(payloads, "grass.png"), 64, 64, grass_pixel)
    shutil.copyfile(description, os.path.join(folder, os.path.basename(description)))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes a TrueType collection of the given font files: a 'ttcf' header, then each font's bytes
with its table offsets moved by where the font now starts."""
import struct
import sys


def main():
    out, fonts = sys.argv[1], [open(p, 'rb').read() for p in sys.argv[2:]]
    header_size = 12 + 4 * len(fonts)
    bases, position = [], (header_size + 3) & ~3
    for font in fonts:
        bases.append(position)
        position = (position + len(font) + 3) & ~3
    data = bytearray(position)
    data[0:12] = b'ttcf' + struct.pack('>HHI', 1, 0, len(fonts))
    for i, base in enumerate(bases):
        struct.pack_into('>I', data, 12 + 4 * i, base)
    for font, base in zip(fonts, bases):
        data[base:base + len(font)] = font
        (num_tables,) = struct.unpack_from('>H', font, 4)
        for t in range(num_tables):
            record = base + 12 + 16 * t
            (offset,) = struct.unpack_from('>I', data, record + 8)
            struct.pack_into('>I', data, record + 8, offset + base)
    with open(out, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main()

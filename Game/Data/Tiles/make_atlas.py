#!/usr/bin/env python3
"""Writes the game's 256 x 256 tile atlas as an RGBA PNG (standard library only).

usage: make_atlas.py <out.png>
16 x 16 cells of 16 pixels, cell t in column t mod 16 and row t div 16 from the top. Every cell is a
flat colour of its own with a one-pixel darker border; cells 224-226 are flame frames on a clear
ground, 240-249 crack stages (white, multiplied over a tile, more cracks per stage), and the
animated cells 32-36 (water) and 48-52 (lava) are five frames of a moving wave, one per column.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngwrite import write_rgba  # noqa: E402

CELL, CELLS = 16, 16
SIZE = CELL * CELLS
FIRE = range(224, 227)
CRACKS = range(240, 250)
ANIMATED = {36: (40, 90, 200), 52: (220, 80, 20)}


def flat(t):
    # A colour per index, spread over the hues by a multiplicative hash.
    h = (t * 2654435761) & 0xFFFFFFFF
    return (64 + (h >> 24) % 160, 64 + (h >> 16 & 0xFF) % 160, 64 + (h >> 8 & 0xFF) % 160, 255)


def cell_pixel(t, x, y):
    """The pixel (x, y) of cell t, y from the cell's top."""
    border = x in (0, CELL - 1) or y in (0, CELL - 1)
    if t in FIRE:
        frame = t - FIRE[0]
        centre = 7.5 + (frame - 1) * 1.5
        height = 12 - 2 * frame
        inside = y >= CELL - 2 - height and abs(x - centre) <= (y - (CELL - 2 - height)) * 0.45
        return (255, 120 + 40 * frame, 20, 255) if inside else (0, 0, 0, 0)
    if t in CRACKS:
        stage = t - CRACKS[0] + 1
        for k in range(stage):
            # Zig-zag cracks from the cell's middle outward.
            cx = (3 + 5 * k) % CELL
            if abs(x - (cx + (y // 3) % 2)) == 0 and (y + k) % CELL < 4 + stage:
                return (60, 60, 60, 255)
        return (255, 255, 255, 255)
    for base, colour in ANIMATED.items():
        if base - 4 <= t <= base:
            frame = base - t
            wave = (x + y + 3 * frame) % 8 < 2
            shade = 1.2 if wave else 1.0
            return tuple(min(255, int(c * shade)) for c in colour) + (200 if base == 36 else 255,)
    r, g, b, a = flat(t)
    if border:
        return (r * 3 // 4, g * 3 // 4, b * 3 // 4, a)
    return (r, g, b, a)


def main():
    write_rgba(sys.argv[1], SIZE, SIZE,
               lambda px, py: cell_pixel((py // CELL) * CELLS + px // CELL, px % CELL, py % CELL))
    return 0


if __name__ == "__main__":
    sys.exit(main())

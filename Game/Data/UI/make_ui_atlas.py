#!/usr/bin/env python3
"""Writes the game's 320 x 128 UI atlas as an RGBA PNG (standard library only).

usage: make_ui_atlas.py <out.png>
Four 76 x 76 in-game button icons side by side from the top left, 4 pixels apart: "MenuButton"
(three bars), "LiftButton" (an arrow up), "Fly" (two chevrons up) and "TilesButton" (four squares),
each a dark plate with a light rim and a white glyph; then "MenuBackground" at (0, 80), 16 x 16 of
the menu camera's clear colour, drawn sliced over the whole screen behind the menus.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngwrite import write_rgba  # noqa: E402

WIDTH, HEIGHT = 320, 128
ICON, GAP = 76, 4
PLATE, RIM, GLYPH, CLEAR = (40, 44, 56, 230), (200, 205, 215, 255), (255, 255, 255, 255), (0, 0, 0, 0)
BACKGROUND = (48, 76, 120, 255)
BACKGROUND_RECT = (0, 80, 16, 16)


def bars(x, y):
    return 18 <= x < 58 and any(top <= y < top + 8 for top in (22, 34, 46))


def arrow(x, y):
    head = 16 <= y < 40 and abs(x - 37.5) <= (y - 16) * 0.9
    stem = 40 <= y < 60 and 31 <= x < 45
    return head or stem


def chevrons(x, y):
    for top in (16, 36):
        d = y - top
        if 0 <= d < 22 and abs(abs(x - 37.5) - d * 1.0) < 5:
            return True
    return False


def squares(x, y):
    return any(l <= x < l + 18 and t <= y < t + 18 for l in (18, 40) for t in (18, 40))


GLYPHS = [bars, arrow, chevrons, squares]


def pixel(x, y):
    bx, by, bw, bh = BACKGROUND_RECT
    if bx <= x < bx + bw and by <= y < by + bh:
        return BACKGROUND
    icon, ix = divmod(x, ICON + GAP)
    if y >= ICON or ix >= ICON or icon >= len(GLYPHS):
        return CLEAR
    if ix < 3 or ix >= ICON - 3 or y < 3 or y >= ICON - 3:
        return RIM
    return GLYPH if GLYPHS[icon](ix, y) else PLATE


def main():
    write_rgba(sys.argv[1], WIDTH, HEIGHT, pixel)
    return 0


if __name__ == "__main__":
    sys.exit(main())

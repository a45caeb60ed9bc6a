#!/usr/bin/env python3
"""Writes the game's 320 x 256 UI atlas as an RGBA PNG (standard library only).

usage: make_ui_atlas.py <out.png>
Four 76 x 76 in-game button icons side by side from the top left, 4 pixels apart: "MenuButton"
(three bars), "LiftButton" (an arrow up), "Fly" (two chevrons up) and "TilesButton" (four squares),
each a dark plate with a light rim and a white glyph; then "MenuBackground" at (0, 80), 16 x 16 of
the menu camera's clear colour, drawn sliced over the whole screen behind the menus; "Frame" at
(20, 80) and "Tab" at (40, 80), 16 x 16 plates sliced 4 pixels in (the tile picker's background and
its tabs and entries); from (0, 128): "StickBase" (100 x 100, a ring), "StickKnob" (40 x 40, a disc),
"Arrow" (60 x 60, an arrow up) and "Close" (60 x 60, a cross).
Beside it, "liquid.png": the 4 x 4 translucent blue the HUD stretches over the screen under water.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngwrite import write_rgba  # noqa: E402

WIDTH, HEIGHT = 320, 256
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
FRAME_RECT, TAB_RECT = (20, 80, 16, 16), (40, 80, 16, 16)
TAB = (90, 96, 112, 240)
STICK_BASE, STICK_KNOB = (0, 128, 100, 100), (104, 128, 40, 40)
ARROW, CLOSE = (148, 128, 60, 60), (212, 128, 60, 60)


def inside(rect, x, y):
    rx, ry, rw, rh = rect
    return rx <= x < rx + rw and ry <= y < ry + rh


def plate(rect, x, y, fill):
    rx, ry, rw, rh = rect
    ix, iy = x - rx, y - ry
    return RIM if ix < 2 or iy < 2 or ix >= rw - 2 or iy >= rh - 2 else fill


def ring(rect, x, y):
    rx, ry, rw, _ = rect
    r = rw / 2
    d = ((x - rx - r + 0.5) ** 2 + (y - ry - r + 0.5) ** 2) ** 0.5
    if d < r - 4:
        return (40, 44, 56, 120)
    return RIM if d < r else CLEAR


def disc(rect, x, y):
    rx, ry, rw, _ = rect
    r = rw / 2
    d = ((x - rx - r + 0.5) ** 2 + (y - ry - r + 0.5) ** 2) ** 0.5
    return GLYPH if d < r - 2 else RIM if d < r else CLEAR


def arrow_button(rect, x, y):
    rx, ry, rw, rh = rect
    ix, iy = (x - rx) * 76 / rw, (y - ry) * 76 / rh
    return GLYPH if arrow(ix, iy) else plate(rect, x, y, PLATE)


def cross(rect, x, y):
    rx, ry, rw, _ = rect
    ix, iy = x - rx, y - ry
    if 14 <= ix < rw - 14 and 14 <= iy < rw - 14 and (abs(ix - iy) < 5 or abs(ix + iy - rw + 1) < 5):
        return GLYPH
    return plate(rect, x, y, PLATE)


def pixel(x, y):
    bx, by, bw, bh = BACKGROUND_RECT
    if bx <= x < bx + bw and by <= y < by + bh:
        return BACKGROUND
    if inside(FRAME_RECT, x, y):
        return plate(FRAME_RECT, x, y, PLATE)
    if inside(TAB_RECT, x, y):
        return plate(TAB_RECT, x, y, TAB)
    if inside(STICK_BASE, x, y):
        return ring(STICK_BASE, x, y)
    if inside(STICK_KNOB, x, y):
        return disc(STICK_KNOB, x, y)
    if inside(ARROW, x, y):
        return arrow_button(ARROW, x, y)
    if inside(CLOSE, x, y):
        return cross(CLOSE, x, y)
    icon, ix = divmod(x, ICON + GAP)
    if y >= ICON or ix >= ICON or icon >= len(GLYPHS):
        return CLEAR
    if ix < 3 or ix >= ICON - 3 or y < 3 or y >= ICON - 3:
        return RIM
    return GLYPH if GLYPHS[icon](ix, y) else PLATE


LIQUID = (40, 90, 170, 130)


def main():
    write_rgba(sys.argv[1], WIDTH, HEIGHT, pixel)
    write_rgba(os.path.join(os.path.dirname(sys.argv[1]), "liquid.png"), 4, 4, lambda x, y: LIQUID)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Writes the game's 256 x 256 tile atlas as an RGBA PNG (standard library only).

usage: make_atlas.py <out.png>
16 x 16 cells of 16 pixels, cell t in column t mod 16 and row t div 16 from the top. The cells the
tiles of Game/Client/Config/Tiles.xml name are drawn from seeded value noise so each looks like its
tile: grass (0 top, 3 side), stone 1, dirt 2, planks 4, brick 5, TNT (6 side, 7 top, 8 bottom),
cobblestone 9, bedrock 10, sand 11, gravel 12, wood (13 bark, 14 rings), leaves 15 (cut-out holes),
glass 16 (a clear cell in a frame), the ores 17-20 (stone with coal, iron, gold and diamond flecks),
torch 23, lamp 24, obsidian 25, snow (26 top, 27 side), and the animated water 32-36 and lava 48-52
(five frames each, the animation stepping one cell left per frame). Cells 224-226 are flame frames
on a clear ground, 240-249 crack stages (white, multiplied over a tile, more cracks per stage); every
other cell is a flat colour of its own with a one-pixel darker border. The same run writes the same
bytes.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngwrite import write_rgba  # noqa: E402

CELL, CELLS = 16, 16
SIZE = CELL * CELLS
FIRE = range(224, 227)
CRACKS = range(240, 250)
WATER = range(32, 37)
LAVA = range(48, 53)
CLEAR = (0, 0, 0, 0)


# --- noise --------------------------------------------------------------------------------------
def hash01(seed, x, y):
    """A value in [0, 1) for the lattice point, from an integer hash (no global random state)."""
    h = (seed * 374761393 + x * 668265263 + y * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    h ^= h >> 16
    return (h & 0xFFFFFF) / float(0x1000000)


def value_noise(seed, x, y, scale, wrap=CELL):
    """Smoothly interpolated lattice noise in [0, 1) with a lattice step of `scale` pixels; the
    lattice wraps every `wrap` pixels, so a cell tiles without seams."""
    period = max(1, wrap // scale)
    fx, fy = x / scale, y / scale
    x0, y0 = int(math.floor(fx)), int(math.floor(fy))
    tx, ty = fx - x0, fy - y0
    tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)

    def at(i, j):
        return hash01(seed, i % period, j % period)

    top = at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx
    bottom = at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx
    return top * (1 - ty) + bottom * ty


def fractal(seed, x, y):
    """Three octaves of value noise (8, 4 and 2 pixel lattices), in [0, 1)."""
    return (0.5 * value_noise(seed, x, y, 8) + 0.3 * value_noise(seed + 1, x, y, 4) +
            0.2 * value_noise(seed + 2, x, y, 2))


def shade(colour, factor, alpha=255):
    return tuple(max(0, min(255, int(round(c * factor)))) for c in colour[:3]) + (alpha,)


def mix(a, b, t):
    return tuple(int(round(a[i] * (1 - t) + b[i] * t)) for i in range(3)) + (255,)


def noisy(colour, seed, x, y, spread=0.25):
    """The colour brightened or darkened by the fractal noise, within +-spread."""
    return shade(colour, 1 + spread * (2 * fractal(seed, x, y) - 1))


# --- materials ----------------------------------------------------------------------------------
# Bright base colours: the world's face shades (0.36 to 0.6 of full light) darken every face.
GRASS = (140, 224, 84)
DIRT = (204, 150, 106)
STONE = (180, 180, 180)
SAND = (240, 230, 184)
SNOW = (238, 242, 248)
WOOD = (210, 168, 106)
BARK = (164, 128, 82)
LEAF = (96, 190, 66)
WATER_BLUE = (40, 90, 200)
LAVA_RED = (210, 70, 16)
ORES = {17: (30, 30, 30), 18: (214, 170, 140), 19: (250, 214, 50), 20: (96, 226, 226)}


def grass_top(x, y):
    p = noisy(GRASS, 11, x, y, 0.18)
    # Blades: single darker or lighter pixels scattered by the hash.
    h = hash01(12, x, y)
    if h < 0.12:
        return shade(p, 0.78)
    if h > 0.9:
        return shade(p, 1.16)
    return p


def dirt(x, y, seed=21):
    p = noisy(DIRT, seed, x, y, 0.2)
    return shade(p, 0.7) if hash01(seed + 5, x, y) < 0.08 else p


def fringe(x, y, top, seed):
    """A side cell: dirt below a fringe of the top's colour 2 to 4 pixels deep, jagged by column."""
    depth = 2 + int(3 * hash01(seed, x, 0))
    if y < depth:
        return top(x, y)
    return dirt(x, y)


def stone(x, y, seed=31):
    return noisy(STONE, seed, x, y, 0.16)


def cobblestone(x, y):
    # Rounded stones: the nearest of a few jittered centres per 8 x 8 block; the edge between two
    # stones is dark mortar.
    best, second, which = 1e9, 1e9, 0
    for by in range(-1, 3):
        for bx in range(-1, 3):
            cx = bx * 8 + 2 + 4 * hash01(91, bx % 2, by % 2)
            cy = by * 8 + 2 + 4 * hash01(92, bx % 2, by % 2)
            d = (x - cx) ** 2 + (y - cy) ** 2
            if d < best:
                best, second, which = d, best, (bx % 2) * 2 + by % 2
            elif d < second:
                second = d
    if math.sqrt(second) - math.sqrt(best) < 1.1:
        return (70, 70, 70, 255)
    return noisy(shade(STONE, 0.9 + 0.08 * which), 93, x, y, 0.14)


def bedrock(x, y):
    v = fractal(101, x, y)
    return shade((84, 84, 84), 0.45 + 0.9 * v)


def sand(x, y):
    p = noisy(SAND, 111, x, y, 0.07)
    return shade(p, 0.92) if hash01(112, x, y) < 0.1 else p


def gravel(x, y):
    v = value_noise(121, x, y, 2)
    colours = [(118, 110, 104), (146, 138, 130), (98, 92, 88), (160, 150, 140)]
    return shade(colours[int(v * 4) % 4], 0.9 + 0.2 * hash01(122, x, y))


def planks(x, y):
    board = y // 4
    if y % 4 == 3:
        return shade(WOOD, 0.55)
    # A seam across each board at its own place.
    if x == int(3 + 10 * hash01(131, board, 0)) % CELL:
        return shade(WOOD, 0.62)
    grain = value_noise(132 + board, x, 0, 4)
    return shade(WOOD, 0.88 + 0.22 * grain)


def brick(x, y):
    row = y // 4
    offset = 4 if row % 2 else 0
    if y % 4 == 3 or (x + offset) % 8 == 7:
        return (178, 172, 160, 255)
    return noisy((156, 62, 44), 141 + row, x, y, 0.12)


def tnt_side(x, y):
    if 5 <= y <= 10:
        # The white band with the three letters drawn in a 3 x 5 pixel font.
        letters = {"T": ["###", ".#.", ".#.", ".#.", ".#."], "N": ["#.#", "###", "###", "#.#", "#.#"]}
        for i, ch in enumerate("TNT"):
            lx, ly = x - (2 + 4 * i), y - 6
            if 0 <= lx < 3 and 0 <= ly < 5 and letters[ch][ly][lx] == "#":
                return (30, 30, 30, 255)
        return (236, 236, 236, 255)
    stripe = 0.85 if x % 4 == 3 else 1.0
    return shade((200, 40, 32), stripe)


def tnt_top(x, y):
    if abs(x - 7.5) < 2.5 and abs(y - 7.5) < 2.5:
        return (60, 60, 60, 255)
    return noisy((200, 40, 32), 151, x, y, 0.08)


def tnt_bottom(x, y):
    return noisy((160, 32, 26), 152, x, y, 0.08)


def bark(x, y):
    v = value_noise(161, x * 4, y, 4, wrap=CELL * 4)
    return shade(BARK, 0.7 + 0.5 * v)


def rings(x, y):
    if x in (0, CELL - 1) or y in (0, CELL - 1):
        return bark(x, y)
    r = math.sqrt((x - 7.5) ** 2 + (y - 7.5) ** 2)
    ring = 0.78 if int(r + 0.3 * value_noise(171, x, y, 4)) % 2 else 1.0
    return shade(WOOD, ring * (1.02 - 0.02 * r))


def leaves(x, y):
    if hash01(181, x // 2, y // 2) < 0.22 and hash01(182, x, y) < 0.8:
        return CLEAR
    return noisy(LEAF, 183, x, y, 0.3)


def glass(x, y):
    edge = x in (0, CELL - 1) or y in (0, CELL - 1)
    if edge:
        return (200, 224, 232, 255)
    # Two short glints in the top-left corner; the rest is clear.
    if (x, y) in ((3, 2), (2, 3), (4, 2), (2, 4), (5, 3), (3, 5)):
        return (236, 246, 250, 255)
    return CLEAR


def ore(t):
    colour = ORES[t]

    def pixel(x, y):
        fleck = value_noise(190 + t, x, y, 2)
        if fleck > 0.72:
            return noisy(colour, 195 + t, x, y, 0.15)
        return stone(x, y)
    return pixel


def torch(x, y):
    if 7 <= x <= 8 and 6 <= y <= 15:
        return shade((120, 86, 48), 1.0 if x == 7 else 0.8)
    if 6 <= x <= 9 and 3 <= y <= 5:
        return (255, 220, 80, 255) if 7 <= x <= 8 else (255, 150, 30, 255)
    return CLEAR


def lamp(x, y):
    if x in (0, CELL - 1) or y in (0, CELL - 1):
        return (110, 80, 40, 255)
    r = math.sqrt((x - 7.5) ** 2 + (y - 7.5) ** 2)
    return shade((255, 236, 150), 1.0 - 0.03 * r)


def obsidian(x, y):
    v = fractal(201, x, y)
    p = shade((26, 18, 40), 0.8 + 0.5 * v)
    return mix(p, (90, 60, 140), 0.5) if hash01(202, x, y) < 0.06 else p


def snow_top(x, y):
    return noisy(SNOW, 211, x, y, 0.04)


def water(frame):
    def pixel(x, y):
        # The waves move one pixel down and right per frame through the five frames.
        wave = math.sin((x + y + 3 * frame) * 2 * math.pi / 8) * 0.5 + 0.5
        v = 0.86 + 0.2 * wave + 0.1 * (value_noise(221, x, y, 4) - 0.5)
        return shade(WATER_BLUE, v, 200)
    return pixel


def lava(frame):
    def pixel(x, y):
        v = value_noise(231, (x + frame * 2) % CELL * 1, (y + frame) % CELL, 4)
        vein = abs(v - 0.5) < 0.08
        if vein:
            return (255, 210, 70, 255)
        return shade(LAVA_RED, 0.8 + 0.4 * v)
    return pixel


DRAWN = {
    0: grass_top, 1: stone, 2: dirt, 3: lambda x, y: fringe(x, y, grass_top, 41), 4: planks, 5: brick,
    6: tnt_side, 7: tnt_top, 8: tnt_bottom, 9: cobblestone, 10: bedrock, 11: sand, 12: gravel,
    13: bark, 14: rings, 15: leaves, 16: glass, 23: torch, 24: lamp, 25: obsidian, 26: snow_top,
    27: lambda x, y: fringe(x, y, snow_top, 42),
}
DRAWN.update({t: ore(t) for t in ORES})
# The animation steps one cell left per frame from the face texture (the last cell of each run).
DRAWN.update({WATER[-1] - k: water(k) for k in range(5)})
DRAWN.update({LAVA[-1] - k: lava(k) for k in range(5)})


def flat(t):
    # A colour per index, spread over the hues by a multiplicative hash.
    h = (t * 2654435761) & 0xFFFFFFFF
    return (64 + (h >> 24) % 160, 64 + (h >> 16 & 0xFF) % 160, 64 + (h >> 8 & 0xFF) % 160, 255)


def cell_pixel(t, x, y):
    """The pixel (x, y) of cell t, y from the cell's top."""
    if t in DRAWN:
        return DRAWN[t](x, y)
    if t in FIRE:
        frame = t - FIRE[0]
        centre = 7.5 + (frame - 1) * 1.5
        height = 12 - 2 * frame
        inside = y >= CELL - 2 - height and abs(x - centre) <= (y - (CELL - 2 - height)) * 0.45
        return (255, 120 + 40 * frame, 20, 255) if inside else CLEAR
    if t in CRACKS:
        stage = t - CRACKS[0] + 1
        for k in range(stage):
            # Zig-zag cracks from the cell's middle outward.
            cx = (3 + 5 * k) % CELL
            if abs(x - (cx + (y // 3) % 2)) == 0 and (y + k) % CELL < 4 + stage:
                return (60, 60, 60, 255)
        return (255, 255, 255, 255)
    r, g, b, a = flat(t)
    if x in (0, CELL - 1) or y in (0, CELL - 1):
        return (r * 3 // 4, g * 3 // 4, b * 3 // 4, a)
    return (r, g, b, a)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    write_rgba(sys.argv[1], SIZE, SIZE,
               lambda px, py: cell_pixel((py // CELL) * CELLS + px // CELL, px % CELL, py % CELL))
    return 0


if __name__ == "__main__":
    sys.exit(main())

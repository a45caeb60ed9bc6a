"""Draws the layer pictures of the game's item models and character parts (one layer each: the item
mesh extrudes every opaque pixel into a cube) and the effect sprite, as RGBA PNG files under
<output folder>: Items/<name>.png, Characters/<part>.png, Creatures/<part>.png, Effects/Spark.png.
Usage: make_item_layers.py <output folder>."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngwrite import write_rgba  # noqa: E402

CLEAR = (0, 0, 0, 0)


class Picture:
    def __init__(self, size):
        self.size = size
        self.pixels = [[CLEAR] * size for _ in range(size)]

    def put(self, x, y, color):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.pixels[y][x] = color

    def line(self, x0, y0, x1, y1, width, color):
        """Every pixel whose centre lies within width / 2 of the segment."""
        for y in range(self.size):
            for x in range(self.size):
                px, py = x + 0.5, y + 0.5
                dx, dy = x1 - x0, y1 - y0
                t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / float(dx * dx + dy * dy)))
                if math.hypot(px - (x0 + t * dx), py - (y0 + t * dy)) <= width / 2.0:
                    self.put(x, y, color)

    def box(self, x0, y0, x1, y1, color):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, color)

    def save(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write_rgba(path, self.size, self.size, lambda x, y: self.pixels[y][x])


WOOD = (122, 82, 44, 255)
STEEL = (158, 162, 172, 255)
DARK = (70, 72, 80, 255)


def pickaxe():
    p = Picture(16)
    p.line(3, 13, 11, 5, 1.6, WOOD)
    p.line(5, 3, 13, 11, 1.8, STEEL)
    return p


def drill():
    p = Picture(16)
    p.box(2, 5, 10, 10, (214, 168, 40, 255))
    p.box(4, 10, 7, 15, DARK)
    for x in range(10, 16):
        half = (15 - x) / 5.0 * 1.6
        for y in range(16):
            if abs(y + 0.5 - 7.5) <= half:
                p.put(x, y, STEEL)
    return p


def lighter():
    p = Picture(12)
    p.box(3, 4, 9, 11, (196, 40, 36, 255))
    p.box(3, 2, 9, 4, STEEL)
    p.put(5, 1, (255, 170, 40, 255))
    p.put(6, 0, (255, 220, 90, 255))
    return p


def shovel():
    p = Picture(16)
    p.line(2, 14, 9, 7, 1.4, WOOD)
    for y in range(16):
        for x in range(16):
            # A blade square turned 45 degrees around (11.5, 4.5).
            if abs(x + 0.5 - 11.5) + abs(y + 0.5 - 4.5) <= 3.6:
                p.put(x, y, STEEL)
    return p


def body(size, color, trim):
    p = Picture(size)
    p.box(0, 0, size, size, color)
    p.box(0, size * 5 // 8, size, size * 5 // 8 + max(1, size // 8), trim)
    return p


def head(size, skin, eyes):
    p = Picture(size)
    p.box(0, 0, size, size, skin)
    e = max(1, size // 8)
    p.box(size // 4, size * 3 // 8, size // 4 + e, size * 3 // 8 + e, eyes)
    p.box(size * 3 // 4 - e, size * 3 // 8, size * 3 // 4, size * 3 // 8 + e, eyes)
    return p


def spark():
    p = Picture(16)
    for y in range(16):
        for x in range(16):
            r = math.hypot(x + 0.5 - 8.0, y + 0.5 - 8.0) / 8.0
            a = max(0.0, 1.0 - r) ** 1.5
            p.put(x, y, (255, 255, 255, int(round(255 * a))))
    return p


def main():
    folder = sys.argv[1]
    pictures = {
        "Items/Pickaxe": pickaxe(),
        "Items/Drill": drill(),
        "Items/Lighter": lighter(),
        "Items/Shovel": shovel(),
        "Characters/PlayerBody": body(16, (52, 92, 170, 255), (40, 30, 24, 255)),
        "Characters/PlayerHead": head(16, (224, 182, 148, 255), (30, 30, 40, 255)),
        "Creatures/SheepBody": body(16, (232, 232, 226, 255), (210, 210, 204, 255)),
        "Creatures/SheepHead": head(16, (90, 84, 80, 255), (20, 20, 20, 255)),
        "Creatures/PigBody": body(16, (236, 160, 170, 255), (220, 140, 150, 255)),
        "Creatures/PigHead": head(16, (240, 170, 178, 255), (40, 20, 20, 255)),
        "Creatures/ChickenBody": body(8, (246, 246, 240, 255), (230, 200, 60, 255)),
        "Effects/Spark": spark(),
    }
    for name, picture in pictures.items():
        picture.save(os.path.join(folder, name + ".png"))


if __name__ == "__main__":
    main()

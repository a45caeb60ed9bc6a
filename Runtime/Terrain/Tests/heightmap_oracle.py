#!/usr/bin/env python3
"""An independent reference for the heightmap tests (standard library only).

    heightmap_oracle.py lod <payload.r16> <size y> <out.txt>
        From a raw r x r payload of unsigned 16-bit heights ([y, x] order) and the world height
        range: every quad-tree node's error and normalized min/max, and the interpolated height at
        five points. Lines: "levels L", "node <index> <error> <min> <max>", "height <x> <y> <h>".
    heightmap_oracle.py regions <count> <out.txt>
        Random detail regions over a grid of 4 x 4 patches of 8 x 8 cells, negative and partly
        outside ones included, each with the cells it reads: "region x y w h <checksum>", the
        checksum being the sum over the region's cells (cx, cy) inside the grid of
        value(cx, cy) * (index + 1), index = (cy - y) * w + (cx - x), value = (cx * 7 + cy * 3) % 255 + 1.
"""
import math
import random
import struct
import sys


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def read_samples(path):
    data = open(path, "rb").read()
    r = int(round(math.sqrt(len(data) // 2)))
    assert r * r * 2 == len(data)
    values = struct.unpack("<%dH" % (r * r), data)
    # sample (x, y) from the payload's value at y * r + x
    samples = [[0] * r for _ in range(r)]
    for y in range(r):
        for x in range(r):
            samples[x][y] = int(math.floor(values[y * r + x] * 32766.0 / 65535.0 + 0.5))
    return r, samples


def lod(path, size_y, out):
    r, s = read_samples(path)
    levels = 0
    while 16 * (1 << levels) + 1 < r:
        levels += 1
    scale_y = f32(size_y)
    to_world = scale_y / 32766.0
    norm = f32(1.0 / 32766.0)

    def clamp(v):
        return 0 if v < 0 else (r - 1 if v > r - 1 else v)

    lines = ["levels %d" % levels]
    index = 0
    for level in range(levels + 1):
        side = 1 << (levels - level)
        step = 1 << level
        inverse = f32(1.0 / f32(17 * step))
        cells = []
        for i in range(16 * step + 1):
            u = f32(f32(i * inverse) * 17.0)
            c = min(max(int(u), 0), 16)
            cells.append((c, u - c))
        for y in range(side):
            for x in range(side):
                x0, y0 = x * 16 * step, y * 16 * step
                g = [[s[clamp(x0 + i * step)][clamp(y0 + j * step)] * to_world for j in range(17)] for i in range(17)]
                level_samples = [s[clamp(x0 + i * step)][clamp(y0 + j * step)] for i in range(17) for j in range(17)]
                worst = 0.0
                if level > 0:
                    for i in range(16 * step + 1):
                        cx, fx = cells[i]
                        cx1 = min(cx + 1, 16)
                        column = s[clamp(x0 + i)]
                        gx, gx1 = g[cx], g[cx1]
                        for j in range(16 * step + 1):
                            cy, fy = cells[j]
                            cy1 = min(cy + 1, 16)
                            bottom = gx[cy] + (gx1[cy] - gx[cy]) * fx
                            top = gx[cy1] + (gx1[cy1] - gx[cy1]) * fx
                            value = bottom + (top - bottom) * fy
                            d = abs(value - column[clamp(y0 + j)] * to_world)
                            if d > worst:
                                worst = d
                lo = f32(min(level_samples) * norm)
                hi = f32(max(level_samples) * norm)
                lines.append("node %d %.9g %.9g %.9g" % (index, worst, lo, hi))
                index += 1

    def height(ix, iy):
        return s[clamp(ix)][clamp(iy)] * scale_y / 32766.0

    for (px, py) in [(0.5, 0.5), (0.25, 0.7), (0.9, 0.1), (0.123, 0.456), (1.0, 1.0)]:
        fx, fy = px * (r - 1), py * (r - 1)
        ix, iy = int(fx), int(fy)
        tx, ty = fx - ix, fy - iy
        h00, h10, h01, h11 = height(ix, iy), height(ix + 1, iy), height(ix, iy + 1), height(ix + 1, iy + 1)
        if tx > ty:
            h = h00 + tx * (h10 - h00) + ty * (h11 - h10)
        else:
            h = h00 + ty * (h01 - h00) + tx * (h11 - h01)
        lines.append("height %.9g %.9g %.9g" % (px, py, h))
    open(out, "w").write("\n".join(lines) + "\n")


def trunc_div(a, b):
    q = abs(a) // b
    return q if a >= 0 else -q


def regions(count, out):
    P, S = 4, 8
    rng = random.Random(192)
    lines = []
    for _ in range(count):
        x, y = rng.randint(-40, 40), rng.randint(-40, 40)
        w, h = rng.randint(0, 48), rng.randint(0, 48)
        total = 0
        # The patches a region touches and, in each, the local cells it covers.
        px0 = min(max(trunc_div(x, S), 0), P - 1)
        px1 = min(max(trunc_div(x + w, S), 0), P - 1)
        py0 = min(max(trunc_div(y, S), 0), P - 1)
        py1 = min(max(trunc_div(y + h, S), 0), P - 1)
        for py in range(py0, py1 + 1):
            for px in range(px0, px1 + 1):
                lx0 = min(max(x - px * S, 0), S)
                lx1 = min(max(x + w - px * S, 0), S)
                ly0 = min(max(y - py * S, 0), S)
                ly1 = min(max(y + h - py * S, 0), S)
                for ly in range(ly0, ly1):
                    for lx in range(lx0, lx1):
                        cx, cy = px * S + lx, py * S + ly
                        index = (cy - y) * w + (cx - x)
                        total += ((cx * 7 + cy * 3) % 255 + 1) * (index + 1)
        lines.append("region %d %d %d %d %d" % (x, y, w, h, total))
    open(out, "w").write("\n".join(lines) + "\n")


if __name__ == "__main__":
    if sys.argv[1] == "lod":
        lod(sys.argv[2], float(sys.argv[3]), sys.argv[4])
    else:
        regions(int(sys.argv[2]), sys.argv[3])

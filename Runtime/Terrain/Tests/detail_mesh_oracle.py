#!/usr/bin/env python3
"""An independent reference of the detail placement: for one patch of one layer, the number of
objects of every cell and the foot point of each cell's first object.

    detail_mesh_oracle.py <input> <output>

Input (whitespace-separated text): P S px py k density sizeX sizeZ width height scaleY, then
width x height samples (x-major: sample (x, y) at x * height + y), then S x S counts (row j, column
i at j * S + i). Output: one line per cell with a count, "cell j i n x y z" (n objects, the first
one's foot point; x y z only when n > 0).

Standard library only; float32 arithmetic is emulated where the engine computes in floats.
"""
import math
import struct
import sys

BAYER = [
    [0, 32, 8, 40, 2, 34, 10, 42],
    [48, 16, 56, 24, 50, 18, 58, 26],
    [12, 44, 4, 36, 14, 46, 6, 38],
    [60, 28, 52, 20, 62, 30, 54, 22],
    [3, 35, 11, 43, 1, 33, 9, 41],
    [51, 19, 59, 27, 49, 17, 57, 25],
    [15, 47, 7, 39, 13, 45, 5, 37],
    [63, 31, 55, 23, 61, 29, 53, 21],
]
M32 = 0xFFFFFFFF


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


class Xorshift128:
    def __init__(self, seed):
        self.x = seed & M32
        self.y = (self.x * 1812433253 + 1) & M32
        self.z = (self.y * 1812433253 + 1) & M32
        self.w = (self.z * 1812433253 + 1) & M32

    def next(self):
        t = (self.x ^ (self.x << 11)) & M32
        self.x, self.y, self.z = self.y, self.z, self.w
        self.w = (self.w ^ (self.w >> 19) ^ t ^ (t >> 8)) & M32
        return self.w

    def unit(self):
        return (self.next() & 0x7FFFFF) * 2.0 ** -23


def main():
    words = open(sys.argv[1]).read().split()
    at = 0

    def take(kind=float):
        nonlocal at
        at += 1
        return kind(words[at - 1])

    P, S, px, py, k = take(int), take(int), take(int), take(int), take(int)
    density, size_x, size_z = f32(take()), f32(take()), f32(take())
    width, height, scale_y = take(int), take(int), f32(take())
    samples = [take(int) for _ in range(width * height)]
    counts = [take(int) for _ in range(S * S)]

    def sample(x, y):
        x = min(max(x, 0), width - 1)
        y = min(max(y, 0), height - 1)
        return f32(f32(samples[x * height + y] * scale_y) / 32766.0)

    def interpolated(nx, nz):
        fx, fy = f32(nx * (width - 1)), f32(nz * (height - 1))
        ix, iy = int(fx), int(fy)
        tx, ty = f32(fx - ix), f32(fy - iy)
        h00, h10 = sample(ix, iy), sample(ix + 1, iy)
        h01, h11 = sample(ix, iy + 1), sample(ix + 1, iy + 1)
        if tx > ty:
            return h00 + tx * (h10 - h00) + ty * (h11 - h10)
        return h00 + ty * (h01 - h00) + tx * (h11 - h01)

    cells = f32(P * S)
    lines = []
    for j in range(S):
        for i in range(S):
            c = counts[j * S + i]
            if c == 0:
                continue
            dither = f32((BAYER[j % 8][i % 8] + 0.5) / 64.0)
            n = int(math.floor(f32(f32(c * density) + dither)))
            if n < 1:
                lines.append("cell %d %d %d" % (j, i, n))
                continue
            seed = ((P * px + py) * 1013 + ((k * S + j) * S + i)) & M32
            rng = Xorshift128(seed)
            ox = f32(f32(px / P) + f32(i / cells))
            oz = f32(f32(py / P) + f32(j / cells))
            f1, f2 = rng.unit(), rng.unit()
            nx = f32(ox + f32(f1 / cells))
            nz = f32(oz + f32(f2 / cells))
            lines.append("cell %d %d %d %.9g %.9g %.9g" % (j, i, n, size_x * nx, interpolated(nx, nz), size_z * nz))
    open(sys.argv[2], "w").write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

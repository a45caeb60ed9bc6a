#!/usr/bin/env python3
"""Reference frustum planes of seeded projection matrices (the Gribb and Hartmann extraction).

Writes one line per matrix: its 16 elements as float bits (row-major, hexadecimal), then the six
planes left, right, bottom, top, near, far, each as normal x, y, z and distance in double
precision: row 3 plus or minus row 0, 1 or 2, divided by the length of its first three terms.
Half the matrices are perspective or orthographic projections times a seeded view, half random.
Standard library only.
  frustum_planes.py OUTPUT
"""
import math
import random
import struct
import sys


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def bits(value):
    return "%08x" % struct.unpack("<I", struct.pack("<f", value))[0]


def multiply(a, b):
    return [[sum(a[r][k] * b[k][c] for k in range(4)) for c in range(4)] for r in range(4)]


def perspective(fov, aspect, near, far):
    cot = 1.0 / math.tan(math.radians(fov) * 0.5)
    return [[cot / aspect, 0, 0, 0], [0, cot, 0, 0],
            [0, 0, (far + near) / (near - far), 2 * far * near / (near - far)], [0, 0, -1, 0]]


def orthographic(size, aspect, near, far):
    return [[1 / (size * aspect), 0, 0, 0], [0, 1 / size, 0, 0],
            [0, 0, -2 / (far - near), -(far + near) / (far - near)], [0, 0, 0, 1]]


def view(rng):
    a, b = rng.uniform(-math.pi, math.pi), rng.uniform(-1.2, 1.2)
    ca, sa, cb, sb = math.cos(a), math.sin(a), math.cos(b), math.sin(b)
    yaw = [[ca, 0, sa, 0], [0, 1, 0, 0], [-sa, 0, ca, 0], [0, 0, 0, 1]]
    pitch = [[1, 0, 0, 0], [0, cb, -sb, 0], [0, sb, cb, 0], [0, 0, 0, 1]]
    move = [[1, 0, 0, rng.uniform(-50, 50)], [0, 1, 0, rng.uniform(-50, 50)], [0, 0, 1, rng.uniform(-50, 50)], [0, 0, 0, 1]]
    return multiply(multiply(pitch, yaw), move)


def planes(m):
    rows = m
    out = []
    for index, sign in ((0, 1), (0, -1), (1, 1), (1, -1), (2, 1), (2, -1)):
        p = [rows[3][k] + sign * rows[index][k] for k in range(4)]
        length = math.sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2])
        out.append([v / length for v in p])
    return out


def main():
    rng = random.Random(76)
    lines = []
    while len(lines) < 1000:
        kind = len(lines) % 3
        if kind == 0:
            m = multiply(perspective(rng.uniform(10, 120), rng.uniform(0.5, 2.5), rng.uniform(0.05, 2), rng.uniform(50, 2000)), view(rng))
        elif kind == 1:
            m = multiply(orthographic(rng.uniform(1, 40), rng.uniform(0.5, 2.5), rng.uniform(-10, 1), rng.uniform(20, 500)), view(rng))
        else:
            m = [[rng.uniform(-3, 3) for _ in range(4)] for _ in range(4)]
        m = [[f32(v) for v in row] for row in m]
        p = planes(m)
        if any(math.sqrt(q[0] ** 2 + q[1] ** 2 + q[2] ** 2) == 0 for q in p):
            continue
        words = [bits(m[r][c]) for r in range(4) for c in range(4)]
        words += ["%.17g" % v for q in p for v in q]
        lines.append(" ".join(words))
    with open(sys.argv[1], "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

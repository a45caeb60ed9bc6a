#!/usr/bin/env python3
"""The mesh trees' bend matrix, written out from its rules (standard library only).

Reads lines "<x> <z> <t> <bend> <wind x> <wind y> <wind z> <wind w>" (a tree's world x and z, the
time since the level loaded, the fade times the prototype's bend factor and the wind force) from
standard input and prints for each the sixteen entries of the bend matrix, column by column:
  noise_x = perlin(0.22 x - 4.7 t, 9.005 x), noise_z = perlin(0.22 z - 4.3 t, 9.005 z), the
  coordinates formed in single precision as the engine forms them; perlin is Ken Perlin's
  improved noise at (|a|, |b|, 0);
  the sway q1: Euler angles (0.7 (noise_x + 0.69) / 1.483 s, 0, 0.5 (noise_z + 0.69) / 1.483 s),
  s = bend w one degree, turned about z first, then x, then y (q = qy qx qz);
  the lean q2: h = |(wind x, wind z)|, the axis (wind z / h, 0, -wind x / h) and the angle 7 degrees
  times bend h (none for h <= 0.00001);
  the matrix of the rotation q2 q1 (q1 applied first).
The rest of the arithmetic is double precision.
"""
import math
import struct
import sys

PERMUTATION = [
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99, 37, 240,
    21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32, 57, 177, 33, 88,
    237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83,
    111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63, 161, 1, 216,
    80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100, 109, 198, 173, 186,
    3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207, 206, 59, 227, 47, 16, 58, 17,
    182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9, 129,
    22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218, 246, 97, 228, 251, 34, 242, 193, 238,
    210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31, 181, 199, 106, 157, 184,
    84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93, 222, 114, 67, 29, 24, 72, 243, 141, 128, 195,
    78, 66, 215, 61, 156, 180]
P = PERMUTATION * 2
DEGREE = 0.017453292


def single(value):
    """The value rounded to single precision."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def fade(t):
    return t * t * t * (t * (t * 6 - 15) + 10)


def lerp(t, a, b):
    return a + t * (b - a)


def grad(h, x, y):
    h &= 15
    u = x if h < 8 else y
    v = y if h < 4 else (x if h in (12, 14) else 0.0)
    return (u if (h & 1) == 0 else -u) + (v if (h & 2) == 0 else -v)


def perlin(x, y):
    x, y = abs(x), abs(y)
    X, Y = int(math.floor(x)) & 255, int(math.floor(y)) & 255
    x -= math.floor(x)
    y -= math.floor(y)
    u, v = fade(x), fade(y)
    A, B = P[X] + Y, P[X + 1] + Y
    return lerp(v, lerp(u, grad(P[P[A]], x, y), grad(P[P[B]], x - 1, y)),
                lerp(u, grad(P[P[A + 1]], x, y - 1), grad(P[P[B + 1]], x - 1, y - 1)))


def coordinate(k, position, rate, t):
    """k position - rate t, each product and the difference rounded to single precision."""
    return single(single(single(k) * position) - single(single(rate) * t))


def multiply(a, b):
    """The Hamilton product a b of (x, y, z, w) quaternions."""
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz)


def euler(x, y, z):
    qx = (math.sin(x / 2), 0.0, 0.0, math.cos(x / 2))
    qy = (0.0, math.sin(y / 2), 0.0, math.cos(y / 2))
    qz = (0.0, 0.0, math.sin(z / 2), math.cos(z / 2))
    return multiply(multiply(qy, qx), qz)


def matrix(q):
    """Column-major 4 x 4 rotation matrix of the unit quaternion."""
    x, y, z, w = q
    rows = [[1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)],
            [2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)],
            [2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)]]
    out = []
    for column in range(4):
        for row in range(4):
            if column == 3 or row == 3:
                out.append(1.0 if row == column else 0.0)
            else:
                out.append(rows[row][column])
    return out


def bend_matrix(x, z, t, bend, wind):
    noise_x = perlin(coordinate(0.22, x, 4.7, t), single(single(9.005) * x))
    noise_z = perlin(coordinate(0.22, z, 4.3, t), single(single(9.005) * z))
    s = bend * wind[3] * DEGREE
    q1 = euler(0.7 * (noise_x + 0.69) / 1.483 * s, 0.0, 0.5 * (noise_z + 0.69) / 1.483 * s)
    q2 = (0.0, 0.0, 0.0, 1.0)
    h = math.hypot(wind[0], wind[2])
    if h > 0.00001:
        half = 0.5 * 7 * DEGREE * bend * h
        q2 = (wind[2] / h * math.sin(half), 0.0, -wind[0] / h * math.sin(half), math.cos(half))
    return matrix(multiply(q2, q1))


def main():
    out = []
    for line in sys.stdin:
        words = line.split()
        if len(words) != 8:
            continue
        x, z, t, bend = (float(w) for w in words[:4])
        wind = [float(w) for w in words[4:]]
        out.append(" ".join("%.9g" % v for v in bend_matrix(x, z, t, bend, wind)))
    sys.stdout.write("\n".join(out) + ("\n" if out else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())

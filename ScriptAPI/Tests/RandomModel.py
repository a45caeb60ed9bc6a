#!/usr/bin/env python3
"""An independent model of the script random generator (xorshift128 over four 32-bit words, unit
floats from the low 23 bits), in plain integers with single-precision rounding through struct.
Writes the expected results that RandomTests compares bit for bit: one line per call,
"<call> <result words in hex>"."""

import math
import struct
import sys

MASK = 0xFFFFFFFF


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def bits(x):
    return "%08x" % struct.unpack("<I", struct.pack("<f", x))[0]


class Generator:
    def __init__(self, seed):
        self.x = seed & MASK
        self.y = (self.x * 1812433253 + 1) & MASK
        self.z = (self.y * 1812433253 + 1) & MASK
        self.w = (self.z * 1812433253 + 1) & MASK

    def step(self):
        t = (self.x ^ (self.x << 11)) & MASK
        self.x, self.y, self.z = self.y, self.z, self.w
        self.w = (self.w ^ (self.w >> 19) ^ t ^ (t >> 8)) & MASK
        return self.w

    def value(self):
        return f32(f32(self.step() & 0x7FFFFF) * f32(1.0 / 8388607.0))

    def range(self, lo, hi):
        u = self.value()
        return f32(f32(lo * u) + f32(hi * f32(1.0 - u)))

    def range_int(self, lo, hi):
        if lo < hi:
            r = self.step() % ((hi - lo) & MASK)
            return lo + r
        if lo > hi:
            r = self.step() % ((lo - hi) & MASK)
            return lo - r
        return lo

    def angle(self):
        return self.range(0.0, f32(6.2831855))

    def on_unit_sphere(self):
        z = f32(1.0 - f32(2.0 * self.value()))
        a = self.angle()
        s = f32(math.sqrt(f32(1.0 - f32(z * z))))
        return [f32(s * f32(math.cos(a))), f32(s * f32(math.sin(a))), z]

    def inside_unit_sphere(self):
        z = f32(1.0 - f32(2.0 * self.value()))
        a = self.angle()
        rho = f32(math.pow(self.value(), f32(0.33333334)))
        s = f32(math.sqrt(f32(1.0 - f32(z * z))))
        return [f32(f32(rho * s) * f32(math.cos(a))), f32(f32(rho * s) * f32(math.sin(a))), f32(rho * z)]

    def inside_unit_circle(self):
        a = self.angle()
        rho = f32(math.sqrt(f32(1.0 - self.value())))
        return [f32(rho * f32(math.cos(a))), f32(rho * f32(math.sin(a)))]

    def rotation(self):
        q = [f32(1.0 - f32(2.0 * self.value())) for _ in range(4)]
        total = f32(f32(f32(f32(q[0] * q[0]) + f32(q[1] * q[1])) + f32(q[2] * q[2])) + f32(q[3] * q[3]))
        length = f32(math.sqrt(total))
        if length < f32(0.00001):
            return [0.0, 0.0, 0.0, 1.0]
        sign = -1.0 if f32(q[3] / length) < 0 else 1.0
        return [f32(sign * f32(c / length)) for c in q]

    def rotation_uniform(self):
        u1 = self.value()
        a1 = self.angle()
        a2 = self.angle()
        a = f32(math.sqrt(u1))
        b = f32(math.sqrt(f32(1.0 - u1)))
        q = [f32(a * f32(math.sin(a1))), f32(a * f32(math.cos(a1))), f32(b * f32(math.sin(a2))), f32(b * f32(math.cos(a2)))]
        if q[3] < 0:
            q = [-c for c in q]
        return q


INT_MIN, INT_MAX = -2**31, 2**31 - 1


def main(path):
    lines = []
    for seed in (0, 42, -1, INT_MIN):
        g = Generator(seed)
        lines.append("values %d %s" % (seed, " ".join(bits(g.value()) for _ in range(1000))))
    # Seed 7: every call kind, interleaved with value, in the order RandomTests makes them.
    g = Generator(7)
    calls = [
        ("Range", lambda: [g.range(-3.5, 8.25)]),
        ("value", lambda: [g.value()]),
        ("Range", lambda: [g.range(5.0, 2.0)]),
        ("RandomRangeInt", lambda: g.range_int(-10, 10)),
        ("RandomRangeInt", lambda: g.range_int(INT_MIN, INT_MAX)),
        ("RandomRangeInt", lambda: g.range_int(INT_MAX, INT_MIN)),
        ("RandomRangeInt", lambda: g.range_int(5, 0)),
        ("RandomRangeInt", lambda: g.range_int(3, 3)),
        ("value", lambda: [g.value()]),
        ("onUnitSphere", g.on_unit_sphere),
        ("value", lambda: [g.value()]),
        ("insideUnitSphere", g.inside_unit_sphere),
        ("insideUnitCircle", g.inside_unit_circle),
        ("rotation", g.rotation),
        ("value", lambda: [g.value()]),
        ("rotationUniform", g.rotation_uniform),
        ("value", lambda: [g.value()]),
    ]
    for name, call in calls:
        result = call()
        if isinstance(result, int):
            lines.append("%s %08x" % (name, result & MASK))
        else:
            lines.append("%s %s" % (name, " ".join(bits(c) for c in result)))
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])

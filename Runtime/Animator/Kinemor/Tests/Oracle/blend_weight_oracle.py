#!/usr/bin/env python3
"""Freeform blend weights recomputed from their rules (standard library only).

Runs the driver, reads each case's child positions, magnitudes, pair vectors, pair scales and blend
point (exact hexadecimal floats), recomputes the weights in float32 steps and compares them with the
engine's within 1e-6. Every other child is a neighbour, as the driver's pair data assume.
"""
import math
import struct
import subprocess
import sys

INV_PI = 0.31830987


def f32(v):
    return struct.unpack('f', struct.pack('f', v))[0]


def equal(n):
    return [f32(1.0 / n)] * n


def directional(pos, mags, pairs, scales, x, y):
    n = len(pos)
    length = f32(math.sqrt(f32(f32(x * x) + f32(y * y))))
    at_origin = x == 0.0 and y == 0.0
    polar = []
    for (cx, cy), m in zip(pos, mags):
        r = f32(length - m)
        if at_origin or (cx == 0.0 and cy == 0.0):
            polar.append((0.0, r))
            continue
        c_len = f32(math.sqrt(f32(f32(cx * cx) + f32(cy * cy))))
        cosine = f32(f32(f32(x * cx) + f32(y * cy)) / f32(c_len * length))
        cosine = max(-1.0, min(1.0, cosine))
        a = f32(math.acos(cosine))
        if f32(f32(cx * y) - f32(cy * x)) < 0.0:
            a = -a
        polar.append((a, r))
    weights = []
    for i in range(n):
        w = f32(1.0 - f32(abs(float(math.trunc(polar[i][0]))) * INV_PI))
        for j in range(n):
            if j == i:
                continue
            gx, gy = pairs[i + j * n]
            s = scales[i + j * n]
            a, r = polar[i]
            if pos[i] == (0.0, 0.0):
                gx = polar[j][0]
            elif pos[j] == (0.0, 0.0):
                gx = a
            elif gx == 0.0 or at_origin:
                a = gx
            d = f32(f32(gx * gx) + f32(gy * gy))
            h = f32(1.0 - f32(f32(f32(a * gx) + f32(f32(r * s) * gy)) / d)) if d > 0.0 else 1.0
            if h <= 0.0:
                w = 0.0
                break
            w = min(w, h)
        weights.append(w)
    total = sum(weights)
    return [f32(w / total) for w in weights] if total > 0.0 else equal(n)


def cartesian(pos, pairs, scales, x, y):
    n = len(pos)
    diffs = [(f32(x - cx), f32(y - cy)) for cx, cy in pos]
    weights = []
    for i in range(n):
        w = 1.0
        for j in range(n):
            if j == i:
                continue
            gx, gy = pairs[i + j * n]
            h = f32(1.0 - f32(scales[i + j * n] * f32(f32(diffs[i][0] * gx) + f32(diffs[i][1] * gy))))
            if h < 0.0:
                w = 0.0
                break
            w = min(w, h)
        weights.append(w)
    total = sum(weights)
    return [f32(w / total) for w in weights] if total > 0.0 else equal(n)


def main():
    driver, count = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else '10000'
    lines = subprocess.run([driver, count], check=True, capture_output=True, text=True).stdout.splitlines()
    failures = 0
    for line_number, line in enumerate(lines):
        parts = line.split()
        kind, n = int(parts[0]), int(parts[1])
        vals = [float.fromhex(p) for p in parts[2:]]
        pos = [(vals[2 * i], vals[2 * i + 1]) for i in range(n)]
        k = 2 * n
        mags = vals[k:k + n]
        k += n
        pairs = [(vals[k + 2 * i], vals[k + 2 * i + 1]) for i in range(n * n)]
        k += 2 * n * n
        scales = vals[k:k + n * n]
        k += n * n
        x, y = vals[k], vals[k + 1]
        engine = vals[k + 2:k + 2 + n]
        expected = directional(pos, mags, pairs, scales, x, y) if kind == 2 else cartesian(pos, pairs, scales, x, y)
        for i, (e, g) in enumerate(zip(expected, engine)):
            if not math.isfinite(g) or abs(e - g) > 1e-6:
                failures += 1
                if failures <= 10:
                    print(f'case {line_number} type {kind} child {i}: engine {g}, rules {e}')
    print(f'{len(lines)} cases, {failures} weights differ')
    return 1 if failures or not lines else 0


if __name__ == '__main__':
    sys.exit(main())

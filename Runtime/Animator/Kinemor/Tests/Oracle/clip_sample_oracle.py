#!/usr/bin/env python3
"""Independent evaluation of streamed clip sampling (standard library only): builds the same clip
as value_oracle_driver's "clip" mode from the same xorshift generator (100 curves, a frame every
1/30 s over 10 s), evaluates each curve's latest key at or before every 1/60 s step as
a·t³ + b·t² + c·t + d, and compares with the driver's output within 1e-5 (relative above 1).
Usage: clip_sample_oracle.py DRIVER"""
import struct
import subprocess
import sys

from value_blend_oracle import Rng

SEED = 1785
CURVES = 100


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def main():
    rng = Rng(SEED)
    keys = [[] for _ in range(CURVES)]  # (time, a, b, c, d) in time order
    for frame in range(301):
        time = f32(frame / 30.0)
        for curve in range(CURVES):
            if frame != 0 and rng.next() % 10 >= 3:
                continue
            keys[curve].append((time,) + tuple(rng.grid(-128, 128) / 64.0 for _ in range(4)))
    out = subprocess.run([sys.argv[1], "clip", "0", str(SEED)], check=True, capture_output=True,
                         text=True).stdout.splitlines()
    if len(out) != 601:
        print("%d lines for 601 steps" % len(out))
        return 1
    failures = 0
    for step, line in enumerate(out):
        x = f32(step / 60.0)
        actual = [float(v) for v in line.split()]
        for curve in range(CURVES):
            key = [k for k in keys[curve] if k[0] <= x][-1]
            t = f32(x - key[0])
            expected = key[4] + t * (key[3] + t * (key[2] + t * key[1]))
            if not abs(actual[curve] - expected) <= 1e-5 * max(1.0, abs(expected)):
                failures += 1
                if failures <= 10:
                    print("step %d curve %d: engine %r, oracle %r" % (step, curve, actual[curve], expected))
    print("%d failures" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

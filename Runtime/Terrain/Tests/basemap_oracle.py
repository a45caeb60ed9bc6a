#!/usr/bin/env python3
"""An independent reference for the terrain's base map: 16.16 fixed-point nearest sampling of each
layer's chosen mip level, weighted by the alpha map, each channel saturated at 255.

Input (little-endian): int32 R, A, n; float32 X, Z; per layer int32 W, H, mips, minSide, present,
float32 tx, tz, ox, oz, then (when present) every mip level's RGBA bytes; then A*A*n weights.
Output: R*R*4 bytes (red, green, blue, alpha 0). Float steps are rounded to float32 after every
operation, as the engine computes them in single precision."""
import math
import struct
import sys


def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]


def trunc(v):
    return int(v)  # toward zero, as a C conversion


def main(src, dst):
    data = open(src, 'rb').read()
    pos = 0

    def take(fmt):
        nonlocal pos
        size = struct.calcsize(fmt)
        values = struct.unpack_from(fmt, data, pos)
        pos += size
        return values

    R, A, n = take('<3i')
    X, Z = take('<2f')
    samplers = []
    for _ in range(n):
        W, H, mips, min_side, present = take('<5i')
        tx, tz, ox, oz = take('<4f')
        levels = []
        if present:
            for m in range(mips):
                w, h = max(1, W >> m), max(1, H >> m)
                levels.append(data[pos:pos + w * h * 4])
                pos += w * h * 4
        if not present:
            samplers.append(dict(pixels=b'\xff\xff\xff\xff', mw=1, mh=1, xs=0, ys=0, x0=0, y=0))
            continue
        tiles_x, tiles_z = f32(X / tx) if tx != 0 else math.inf, f32(Z / tz) if tz != 0 else math.inf
        ok = all(math.isfinite(v) and v > 0 for v in (tiles_x, tiles_z)) and X != 0 and Z != 0
        mip = 0
        if ok:
            px = max(1, min(R, math.floor(f32(R / tiles_x))))
            pz = max(1, min(R, math.floor(f32(R / tiles_z))))
            q = (W * H) // (px * pz)
            mip = math.floor(0.5 * math.log2(q)) if q > 0 else 0
            mip = min(max(mip, 0), max(mips - 1, 0))
        mw, mh = max(W >> mip, min_side), max(H >> mip, min_side)
        s = dict(pixels=levels[mip], mw=mw, mh=mh, xs=0, ys=0, x0=0, y=0)
        if ok:
            xs = trunc(f32(f32(f32(tiles_x * mw) / R) * 65536))
            ys = trunc(f32(f32(f32(tiles_z * mh) / R) * 65536))
            x0 = trunc(f32(f32(f32(tiles_x * f32(ox / X)) * mw) * 65536))
            y0 = trunc(f32(f32(f32(tiles_z * f32(oz / Z)) * mh) * 65536))
            s.update(xs=xs, ys=ys, x0=x0, y=(y0 + trunc(ys / 2)) % (mh * 65536))
        samplers.append(s)
    weights = data[pos:pos + A * A * n]
    a_step = (A * 65536) // R
    out = bytearray(R * R * 4)
    for j in range(R):
        ay = j * a_step
        xs = []
        for s in samplers:
            xs.append((s['x0'] + trunc(s['xs'] / 2)) % (s['mw'] * 65536))
        rows = [(s['y'] >> 16) * s['mw'] for s in samplers]
        for i in range(R):
            ax = i * a_step
            base = ((ay >> 16) * A + (ax >> 16)) * n
            r = g = b = 0
            for k, s in enumerate(samplers):
                w = weights[base + k]
                p = (rows[k] + (xs[k] >> 16)) * 4
                c = s['pixels'][p:p + 4]
                xs[k] = (xs[k] + s['xs']) % (s['mw'] * 65536)
                r += (w * c[0]) >> 8
                g += (w * c[1]) >> 8
                b += (w * c[2]) >> 8
            o = (j * R + i) * 4
            out[o:o + 4] = bytes((min(r, 255), min(g, 255), min(b, 255), 0))
        for s in samplers:
            s['y'] = (s['y'] + s['ys']) % (s['mh'] * 65536)
    open(dst, 'wb').write(bytes(out))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])

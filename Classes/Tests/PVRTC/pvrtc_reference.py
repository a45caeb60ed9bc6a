#!/usr/bin/env python3
"""Reference PVRTC (first version) decoding for the decoder tests, standard library only.

Written from the format's description: 64-bit blocks (modulation word, then colour word with colour
A in the low half and colour B in the high half), Morton-ordered blocks, colours interpolated
bilinearly between block centres with wrap-around, 8-bit widening by bit replication, modulation
weights in eighths.

Usage: pvrtc_reference.py OUTPUT COUNT
       pvrtc_reference.py --check REFERENCE COUNT
Makes COUNT images with the shared xorshift generator (see PVRTCDecodeTests.cpp) and writes, per
image, "width height bpp hash" where hash is FNV-1a (32 bit) over the decoded RGBA bytes. The
decoder tests read the 10,000-image decoding kept beside this script (pvrtc_reference.txt, made by
the first form); --check decodes the first COUNT images again and compares them with its lines.
"""
import sys


class XorShift32:
    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF

    def next(self):
        s = self.s
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        self.s = s
        return s


def image_size(w, h, bpp):
    if bpp == 4:
        return (max(w, 8) * 4 * max(h, 8) + 7) // 8
    return (max(w, 16) * 2 * max(h, 8) + 7) // 8


def morton(bx, by, gw, gh):
    index = 0
    k = 0
    while (1 << k) < min(gw, gh):
        index |= ((by >> k) & 1) << (2 * k)
        index |= ((bx >> k) & 1) << (2 * k + 1)
        k += 1
    rest = (bx if gh < gw else by) >> k
    return index | (rest << (2 * k))


def rep(v, bits):
    # widen a channel of `bits` bits to 5 bits by repeating its top bits
    if bits == 4:
        return (v << 1) | (v >> 3)
    if bits == 3:
        return (v << 2) | (v >> 1)
    return v


def colour(half, is_b):
    """(r, g, b, a) with 5-bit colour and 4-bit alpha."""
    if half & 0x8000:
        r = (half >> 10) & 31
        g = (half >> 5) & 31
        b = half & 31 if is_b else rep((half >> 1) & 15, 4)
        return (r, g, b, 15)
    a = ((half >> 12) & 7) * 2
    r = rep((half >> 8) & 15, 4)
    g = rep((half >> 4) & 15, 4)
    b = rep(half & 15, 4) if is_b else rep((half >> 1) & 7, 3)
    return (r, g, b, a)


def decode(data, w, h, bpp):
    bw = 8 if bpp == 2 else 4
    gw = max(2, w // bw)
    gh = max(2, h // 4)
    blocks = {}
    for by in range(gh):
        for bx in range(gw):
            i = morton(bx, by, gw, gh)
            if i < gw * gh:
                m = int.from_bytes(data[8 * i:8 * i + 4], 'little')
                c = int.from_bytes(data[8 * i + 4:8 * i + 8], 'little')
            else:
                m = c = 0  # Morton index beyond the grid: a zero block
            blocks[(bx, by)] = (m, c)
    # per-pixel modulation over the whole grid: weight, punch-through, interpolation mode
    pw, ph = gw * bw, gh * 4
    weight = [[0] * pw for _ in range(ph)]
    punch = [[False] * pw for _ in range(ph)]
    mode = [[None] * pw for _ in range(ph)]
    for (bx, by), (m, c) in blocks.items():
        flag = c & 1
        if bpp == 4:
            table = [0, 4, 4, 8] if flag else [0, 3, 5, 8]
            for y in range(4):
                weight_row = weight[by * 4 + y]
                punch_row = punch[by * 4 + y]
                for x in range(4):
                    v = (m >> (2 * (y * 4 + x))) & 3
                    weight_row[bx * 4 + x] = table[v]
                    punch_row[bx * 4 + x] = bool(flag and v == 2)
        elif not flag:
            for y in range(4):
                for x in range(8):
                    weight[by * 4 + y][bx * 8 + x] = 8 * ((m >> (y * 8 + x)) & 1)
        else:
            if m & 1:
                how = 'v' if (m >> 20) & 1 else 'h'
            else:
                how = 'hv'
            m = (m & ~1) | ((m >> 1) & 1)
            m = (m & ~(1 << 20)) | (((m >> 21) & 1) << 20)
            values = [(m >> (2 * k)) & 3 for k in range(16)]
            k = 0
            for y in range(4):
                for x in range(8):
                    if (x + y) % 2 == 0:
                        weight[by * 4 + y][bx * 8 + x] = [0, 3, 5, 8][values[k]]
                        k += 1
                    else:
                        mode[by * 4 + y][bx * 8 + x] = how
    final = [row[:] for row in weight]
    for y in range(ph):
        for x in range(pw):
            how = mode[y][x]
            if how is None:
                continue
            left, right = weight[y][(x - 1) % pw], weight[y][(x + 1) % pw]
            up, down = weight[(y - 1) % ph][x], weight[(y + 1) % ph][x]
            if how == 'h':
                final[y][x] = (left + right + 1) // 2
            elif how == 'v':
                final[y][x] = (up + down + 1) // 2
            else:
                final[y][x] = (left + right + up + down + 2) // 4

    # per block: colour A's then colour B's four channels
    cols = [None] * (gw * gh)
    for (bx, by), (m, c) in blocks.items():
        cols[by * gw + bx] = colour(c & 0xFFFF, False) + colour(c >> 16, True)
    out = bytearray()
    total = bw * 4
    # s / total is a channel in 5 (or 4) bits, s being its colours weighted by the pixel's distances
    # to the block centres: widened to 8 bits by replication, by table
    widen5 = [(s << 3) // total + (s >> 2) // total for s in range(31 * total + 1)]
    widen4 = [(s << 4) // total + s // total for s in range(15 * total + 1)]
    # the pixel's position measured from the centre of the block column left of it: the two block
    # columns it blends and their weights, the same on every row
    columns = []
    for x in range(w):
        tx = x - bw // 2
        bx0 = tx // bw
        fx = tx - bx0 * bw
        columns.append((bx0 % gw, (bx0 + 1) % gw, bw - fx, fx, x % pw))
    for y in range(h):
        # the pixel's position measured from the centre of the block row above it
        ty = y - 2
        by0 = ty // 4
        fy = ty - by0 * 4
        row0 = (by0 % gh) * gw
        row1 = ((by0 + 1) % gh) * gw
        final_row = final[y % ph]
        punch_row = punch[y % ph]
        # the block colours of each block column blended between the two block rows (weights 4 - fy
        # and fy); the pixels blend two of these columns (weights wl and wr), which is the bilinear
        # sum of the four corner colours
        blended = [tuple(top * (4 - fy) + bottom * fy for top, bottom in zip(cols[row0 + bx], cols[row1 + bx]))
                   for bx in range(gw)]
        for left, right, wl, wr, px in columns:
            l0, l1, l2, l3, l4, l5, l6, l7 = blended[left]
            r0, r1, r2, r3, r4, r5, r6, r7 = blended[right]
            wgt = final_row[px]
            # each channel of colours A and B, then the two blended by the modulation weight in eighths
            a = widen5[l0 * wl + r0 * wr]
            b = widen5[l4 * wl + r4 * wr]
            red = (a * 8 + (b - a) * wgt) // 8
            a = widen5[l1 * wl + r1 * wr]
            b = widen5[l5 * wl + r5 * wr]
            green = (a * 8 + (b - a) * wgt) // 8
            a = widen5[l2 * wl + r2 * wr]
            b = widen5[l6 * wl + r6 * wr]
            blue = (a * 8 + (b - a) * wgt) // 8
            if punch_row[px]:
                alpha = 0
            else:
                a = widen4[l3 * wl + r3 * wr]
                b = widen4[l7 * wl + r7 * wr]
                alpha = (a * 8 + (b - a) * wgt) // 8
            out += bytes((red, green, blue, alpha))
    return bytes(out)


def fnv1a(data):
    h = 0x811C9DC5
    for b in data:
        h ^= b
        h = (h * 0x01000193) & 0xFFFFFFFF
    return h


def one_image(job):
    w, h, bpp, data = job
    return '%d %d %d %08x\n' % (w, h, bpp, fnv1a(decode(data, w, h, bpp)))


def random_images(count):
    rng = XorShift32(0x9E3779B9)
    jobs = []
    for _ in range(count):
        w = 8 + rng.next() % 57
        h = 8 + rng.next() % 57
        bpp = 2 if rng.next() & 1 else 4
        data = bytes(rng.next() & 0xFF for _ in range(image_size(w, h, bpp)))
        jobs.append((w, h, bpp, data))
    return jobs


def check(reference_path, count):
    with open(reference_path) as f:
        kept = [line for _, line in zip(range(count), f)]
    if len(kept) < count:
        print('%s holds %d images, fewer than %d' % (reference_path, len(kept), count))
        return 1
    for index, job in enumerate(random_images(count)):
        line = one_image(job)
        if line != kept[index]:
            print('image %d: decoded "%s", the reference has "%s"' % (index, line.strip(), kept[index].strip()))
            return 1
    print('the first %d images match %s' % (count, reference_path))
    return 0


def main():
    if sys.argv[1] == '--check':
        return check(sys.argv[2], int(sys.argv[3]))
    out_path, count = sys.argv[1], int(sys.argv[2])
    jobs = random_images(count)
    import multiprocessing
    import os
    with multiprocessing.Pool(min(4, os.cpu_count() or 1)) as pool:
        lines = pool.map(one_image, jobs, chunksize=64)
    with open(out_path + '.tmp', 'w') as f:
        f.writelines(lines)
    os.replace(out_path + '.tmp', out_path)
    return 0


if __name__ == '__main__':
    sys.exit(main())

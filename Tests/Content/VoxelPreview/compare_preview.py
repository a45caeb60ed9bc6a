#!/usr/bin/env python3
"""Compares the preview's pictures with their golden images (standard library only).

  compare_preview.py OUTPUT GOLDEN [--tolerance N]        one picture against its golden image
  compare_preview.py --pair A B                            the two devices' pictures with each other

A picture matches when it has the golden image's size and no channel differs by more than the
tolerance (2). On a mismatch the difference image (each channel's absolute difference times 8)
is written beside the output as "<name>-diff.png" and the status is 1. The pair check passes when
at least 99 % of the pixels differ by at most 2 in every channel. Prints the largest difference.
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG file")
    at, chunks, header = 8, [], None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(path + ": only 8-bit RGB or RGBA without interlace is read")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def differences(a, b):
    return [[max(abs(p[k] - q[k]) for k in range(3)) for p, q in zip(ra, rb)] for ra, rb in zip(a, b)]


def main(argv):
    if len(argv) == 3 and argv[0] == "--pair":
        wa, ha, a = read_png(argv[1])
        wb, hb, b = read_png(argv[2])
        if (wa, ha) != (wb, hb):
            print("the pictures differ in size: %dx%d and %dx%d" % (wa, ha, wb, hb))
            return 1
        d = [v for row in differences(a, b) for v in row]
        close = sum(1 for v in d if v <= 2) / float(len(d))
        print("devices: %.2f %% of the pixels within 2, largest difference %d" % (close * 100, max(d)))
        return 0 if close >= 0.99 else 1
    output, golden = argv[0], argv[1]
    tolerance = int(argv[3]) if len(argv) > 3 and argv[2] == "--tolerance" else 2
    wo, ho, o = read_png(output)
    wg, hg, g = read_png(golden)
    if (wo, ho) != (wg, hg):
        print("%s: %dx%d, the golden image %s is %dx%d" % (output, wo, ho, golden, wg, hg))
        return 1
    d = differences(o, g)
    largest = max(v for row in d for v in row)
    print("%s against %s: largest channel difference %d" % (output, golden, largest))
    if largest <= tolerance:
        return 0
    diff_path = output[:-4] + "-diff.png" if output.endswith(".png") else output + "-diff.png"
    rows = [[tuple(min(255, abs(p[k] - q[k]) * 8) for k in range(3)) for p, q in zip(ro, rg)] for ro, rg in zip(o, g)]
    write_png(diff_path, wo, ho, rows)
    print("differs by more than %d: the difference image is %s" % (tolerance, diff_path))
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Makes the PNG and JPEG fixtures of the image tests and the pixels each must decode to.

Usage: make_image_fixtures.py OUTPUT_DIR

Every PNG fixture is written from a known pixel array (with Pillow where Pillow can write the
variant, otherwise with the small chunk writer below) and read back with Pillow, which must give
the same pixels. The expected decoder output is then computed here: ARGB bytes, rows bottom-up,
16-bit samples cut to their high byte, grey spread to R, G and B, tRNS turned into alpha, and the
gAMA correction against a screen gamma of 2.0. fixtures.txt lists
"name file width height expected_file tolerance" per fixture.
"""
import io
import os
import random
import struct
import sys
import zlib

from PIL import Image

out_dir = sys.argv[1]
os.makedirs(out_dir, exist_ok=True)
rng = random.Random(20261217)
manifest = []


def chunk(kind, payload):
    body = kind + payload
    return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def pack_row(samples, bit_depth):
    """samples: flat list of channel samples of one row."""
    if bit_depth == 8:
        return bytes(samples)
    if bit_depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    out = bytearray()
    per_byte = 8 // bit_depth
    for i in range(0, len(samples), per_byte):
        byte = 0
        group = samples[i:i + per_byte]
        for j, s in enumerate(group):
            byte |= s << (8 - bit_depth * (j + 1))
        out.append(byte)
    return bytes(out)


def write_png(path, width, height, bit_depth, color_type, rows, interlace=False, extra_chunks=()):
    """rows: top row first, each a list of pixels (tuples of channel samples)."""
    raw = bytearray()
    if not interlace:
        for row in rows:
            raw.append(0)
            raw += pack_row([s for px in row for s in px], bit_depth)
    else:
        for x0, y0, dx, dy in ADAM7:
            xs = list(range(x0, width, dx))
            if not xs:
                continue
            for y in range(y0, height, dy):
                raw.append(0)
                raw += pack_row([s for x in xs for s in rows[y][x]], bit_depth)
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, 1 if interlace else 0))
    for kind, payload in extra_chunks:
        data += chunk(kind, payload)
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def gamma_table(file_gamma):
    if file_gamma is None or abs(file_gamma * 2.0 - 1.0) < 0.05:
        return list(range(256))
    exponent = 1.0 / (file_gamma * 2.0)
    return [int(255.0 * (v / 255.0) ** exponent + 0.5) for v in range(256)]


def emit(name, file_name, width, height, argb_rows_top_first, tolerance=0):
    expected = bytearray()
    for row in reversed(argb_rows_top_first):
        for px in row:
            expected += bytes(px)
    with open(os.path.join(out_dir, name + ".argb"), "wb") as f:
        f.write(expected)
    manifest.append("%s %s %d %d %s %d" % (name, file_name, width, height, name + ".argb", tolerance))


def check_with_pillow(path, mode, rows_top_first):
    image = Image.open(path)
    image.load()
    if image.mode != mode:
        image = image.convert(mode)
    width, height = image.size
    for y in range(height):
        for x in range(width):
            got = image.getpixel((x, y))
            got = got if isinstance(got, tuple) else (got,)
            if tuple(got) != tuple(rows_top_first[y][x]):
                raise SystemExit("Pillow reads %s differently at (%d, %d): %r, written %r" %
                                 (path, x, y, got, rows_top_first[y][x]))


def random_rows(width, height, channels, maximum=255):
    return [[tuple(rng.randint(0, maximum) for _ in range(channels)) for _ in range(width)] for _ in range(height)]


def png_fixtures():
    w, h = 13, 7
    # RGB and RGBA through Pillow's own writer.
    rgb = random_rows(w, h, 3)
    image = Image.new("RGB", (w, h))
    image.putdata([px for row in rgb for px in row])
    image.save(os.path.join(out_dir, "rgb.png"))
    check_with_pillow(os.path.join(out_dir, "rgb.png"), "RGB", rgb)
    emit("png_rgb", "rgb.png", w, h, [[(255,) + px for px in row] for row in rgb])

    rgba = random_rows(w, h, 4)
    image = Image.new("RGBA", (w, h))
    image.putdata([px for row in rgba for px in row])
    image.save(os.path.join(out_dir, "rgba.png"))
    check_with_pillow(os.path.join(out_dir, "rgba.png"), "RGBA", rgba)
    emit("png_rgba", "rgba.png", w, h, [[(px[3], px[0], px[1], px[2]) for px in row] for row in rgba])

    grey = random_rows(w, h, 1)
    image = Image.new("L", (w, h))
    image.putdata([px[0] for row in grey for px in row])
    image.save(os.path.join(out_dir, "grey.png"))
    check_with_pillow(os.path.join(out_dir, "grey.png"), "L", grey)
    emit("png_grey", "grey.png", w, h, [[(255, g[0], g[0], g[0]) for g in row] for row in grey])

    grey_alpha = random_rows(w, h, 2)
    image = Image.new("LA", (w, h))
    image.putdata([px for row in grey_alpha for px in row])
    image.save(os.path.join(out_dir, "grey_alpha.png"))
    check_with_pillow(os.path.join(out_dir, "grey_alpha.png"), "LA", grey_alpha)
    emit("png_grey_alpha", "grey_alpha.png", w, h, [[(a, g, g, g) for g, a in row] for row in grey_alpha])

    # Palette with per-entry transparency (tRNS) through Pillow.
    palette = [tuple(rng.randint(0, 255) for _ in range(3)) for _ in range(16)]
    alphas = [rng.randint(0, 255) for _ in range(16)]
    indices = [[rng.randint(0, 15) for _ in range(w)] for _ in range(h)]
    image = Image.new("P", (w, h))
    image.putpalette([c for entry in palette for c in entry])
    image.putdata([i for row in indices for i in row])
    image.save(os.path.join(out_dir, "palette_trns.png"), transparency=bytes(alphas))
    check_with_pillow(os.path.join(out_dir, "palette_trns.png"), "RGBA",
                      [[palette[i] + (alphas[i],) for i in row] for row in indices])
    emit("png_palette_trns", "palette_trns.png", w, h,
         [[(alphas[i],) + palette[i] for i in row] for row in indices])

    # 16-bit RGB: the decoder keeps the high byte of each sample.
    rgb16 = random_rows(w, h, 3, 65535)
    write_png(os.path.join(out_dir, "rgb16.png"), w, h, 16, 2, rgb16)
    check_with_pillow(os.path.join(out_dir, "rgb16.png"), "RGB", [[tuple(s >> 8 for s in px) for px in row] for row in rgb16])
    emit("png_rgb16", "rgb16.png", w, h, [[(255,) + tuple(s >> 8 for s in px) for px in row] for row in rgb16])

    # 1-, 2- and 4-bit grey: samples scaled to 8 bits by bit replication.
    for bits in (1, 2, 4):
        maximum = (1 << bits) - 1
        rows = random_rows(w, h, 1, maximum)
        name = "grey%d.png" % bits
        write_png(os.path.join(out_dir, name), w, h, bits, 0, rows)
        scaled = [[(px[0] * 255 // maximum,) for px in row] for row in rows]
        check_with_pillow(os.path.join(out_dir, name), "L", scaled)
        emit("png_grey%d" % bits, name, w, h, [[(255, g[0], g[0], g[0]) for g in row] for row in scaled])

    # Adam7-interlaced RGBA, an odd size so every pass has partial blocks.
    iw, ih = 19, 11
    inter = random_rows(iw, ih, 4)
    write_png(os.path.join(out_dir, "adam7.png"), iw, ih, 8, 6, inter, interlace=True)
    check_with_pillow(os.path.join(out_dir, "adam7.png"), "RGBA", inter)
    emit("png_adam7", "adam7.png", iw, ih, [[(px[3], px[0], px[1], px[2]) for px in row] for row in inter])

    # Gamma: gAMA 0.45455 is corrected against screen gamma 2.0; 0.5 (2.0 x 0.5 = 1) and no gAMA
    # are not. Alpha is never corrected.
    for name, file_gamma in (("gamma045", 0.45455), ("gamma05", 0.5), ("nogamma", None)):
        rows = random_rows(w, h, 4)
        extra = [(b"gAMA", struct.pack(">I", int(round(file_gamma * 100000))))] if file_gamma else []
        write_png(os.path.join(out_dir, name + ".png"), w, h, 8, 6, rows, extra_chunks=extra)
        check_with_pillow(os.path.join(out_dir, name + ".png"), "RGBA", rows)
        table = gamma_table(file_gamma)
        emit("png_" + name, name + ".png", w, h,
             [[(px[3], table[px[0]], table[px[1]], table[px[2]]) for px in row] for row in rows],
             1 if file_gamma and abs(file_gamma - 0.5) > 0.01 else 0)

    # A header claiming 100000 x 100000 (correct CRC) with a little image data behind it.
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 100000, 100000, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(b"\0" * 4096)) + chunk(b"IEND", b"")
    with open(os.path.join(out_dir, "huge.png"), "wb") as f:
        f.write(data)
    manifest.append("hostile_png_huge huge.png 100000 100000 - 0")


def smooth_rows(width, height):
    return [[(int(127 + 100 * ((x / width) - 0.5) * 2), int(40 + 150 * y / height), int(200 - 120 * (x + y) / (width + height)))
             for x in range(width)] for y in range(height)]


def jpeg_fixtures():
    w, h = 40, 24
    rows = smooth_rows(w, h)
    base = Image.new("RGB", (w, h))
    base.putdata([px for row in rows for px in row])
    for name, options in (("baseline", {}), ("progressive", {"progressive": True})):
        path = os.path.join(out_dir, name + ".jpg")
        base.save(path, quality=90, **options)
        decoded = Image.open(path).convert("RGB")
        expect = [[(255,) + decoded.getpixel((x, y)) for x in range(w)] for y in range(h)]
        # The expected bytes are ARGB; the loader test converts its RGB24 result for the comparison.
        emit("jpg_" + name, name + ".jpg", w, h, expect, 2)
    grey = base.convert("L")
    grey.save(os.path.join(out_dir, "grey.jpg"), quality=90)
    decoded = Image.open(os.path.join(out_dir, "grey.jpg")).convert("L")
    emit("jpg_grey", "grey.jpg", w, h,
         [[(255,) + (decoded.getpixel((x, y)),) * 3 for x in range(w)] for y in range(h)], 2)
    base.convert("CMYK").save(os.path.join(out_dir, "cmyk.jpg"), quality=90)
    manifest.append("jpg_cmyk cmyk.jpg %d %d - 0" % (w, h))

    # Headers claiming 65500 x 65500: the frame header's size fields patched in.
    for name, marker, options in (("huge_baseline", b"\xff\xc0", {}), ("huge_progressive", b"\xff\xc2", {"progressive": True})):
        buffer = io.BytesIO()
        base.save(buffer, "JPEG", quality=90, **options)
        data = bytearray(buffer.getvalue())
        at = data.find(marker)
        if at < 0:
            raise SystemExit("no frame header in the %s JPEG" % name)
        struct.pack_into(">HH", data, at + 5, 65500, 65500)
        with open(os.path.join(out_dir, name + ".jpg"), "wb") as f:
            f.write(data)
        manifest.append("hostile_jpg_%s %s.jpg 65500 65500 - 0" % (name, name))


png_fixtures()
jpeg_fixtures()
with open(os.path.join(out_dir, "fixtures.txt"), "w") as f:
    f.write("\n".join(manifest) + "\n")

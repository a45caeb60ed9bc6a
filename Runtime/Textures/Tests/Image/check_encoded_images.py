#!/usr/bin/env python3
"""Checks images the engine encoded, with Pillow as the independent reader.

Usage: check_encoded_images.py MANIFEST

Manifest lines:
  png FILE RAW MODE          the PNG decodes (mode RGB or RGBA) to exactly the bytes of RAW (top row first)
  jpgpsnr FILE RAW MINIMUM   the JPEG decodes to RGB within a PSNR of MINIMUM dB against RAW
  jpgbottomred FILE          the JPEG's last row is red and its first row is not
Prints every failure and exits 1 when there is one.
"""
import math
import os
import sys

from PIL import Image

failures = []
folder = os.path.dirname(os.path.abspath(sys.argv[1]))
for line in open(sys.argv[1]):
    parts = line.split()
    if not parts:
        continue
    kind, path = parts[0], os.path.join(folder, parts[1])
    image = Image.open(path)
    image.load()
    if kind == "png":
        raw = open(os.path.join(folder, parts[2]), "rb").read()
        mode = parts[3]
        if image.mode != mode:
            failures.append("%s: Pillow reads mode %s, expected %s" % (parts[1], image.mode, mode))
            continue
        got = image.tobytes()
        if got != raw:
            first = next(i for i in range(min(len(got), len(raw))) if got[i] != raw[i]) if len(got) == len(raw) else -1
            failures.append("%s: pixels differ (first differing byte %d of %d)" % (parts[1], first, len(raw)))
    elif kind == "jpgpsnr":
        raw = open(os.path.join(folder, parts[2]), "rb").read()
        got = image.convert("RGB").tobytes()
        if len(got) != len(raw):
            failures.append("%s: %d bytes decoded, %d expected" % (parts[1], len(got), len(raw)))
            continue
        mse = sum((a - b) ** 2 for a, b in zip(got, raw)) / len(raw)
        psnr = float("inf") if mse == 0 else 10 * math.log10(255 * 255 / mse)
        print("%s: PSNR %.2f dB" % (parts[1], psnr))
        if psnr < float(parts[3]):
            failures.append("%s: PSNR %.2f dB below %s" % (parts[1], psnr, parts[3]))
    elif kind == "jpgbottomred":
        rgb = image.convert("RGB")
        width, height = rgb.size
        bottom = [rgb.getpixel((x, height - 1)) for x in range(width)]
        top = [rgb.getpixel((x, 0)) for x in range(width)]
        if not all(r > 200 and g < 70 and b < 70 for r, g, b in bottom):
            failures.append("%s: last row is not red: %r" % (parts[1], bottom[:3]))
        if any(r > 200 and g < 70 and b < 70 for r, g, b in top):
            failures.append("%s: first row is red" % parts[1])
    else:
        failures.append("unknown manifest line: " + line.strip())

for failure in failures:
    print("FAIL " + failure)
sys.exit(1 if failures else 0)

#!/usr/bin/env python3
"""Comma-separated records written by the standard library's csv module.

Writes 200 seeded rows (one to eight fields of letters, digits, spaces, commas, quotes, line
feeds, accented letters and a character outside the basic plane; some fields empty) as
"records.csv" with the module's default dialect (CR LF after each row, minimal quoting), and the
same rows as "records.txt": one line per row, each field as base64 of its UTF-8 bytes, fields
separated by a tab (an empty field is an empty word). The kit's reader tests read the first
with the kit's text-asset reader and compare field for field with the second.

  csv_records.py OUTPUT_FOLDER
Standard library only.
"""
import base64
import csv
import os
import random
import sys

ROWS = 200
SEED = 20261228
ALPHABET = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
SPECIALS = [" ", ",", "\"", "\n", "\u00e9", "\u00df", "\U0001F600", "=", ";", "'"]


def field(rng):
    if rng.random() < 0.12:
        return ""
    length = rng.randint(1, 12)
    out = []
    for _ in range(length):
        if rng.random() < 0.25:
            out.append(rng.choice(SPECIALS))
        else:
            out.append(rng.choice(ALPHABET))
    return "".join(out)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: csv_records.py OUTPUT_FOLDER")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(SEED)
    rows = []
    for _ in range(ROWS):
        row = [field(rng) for _ in range(rng.randint(1, 8))]
        # A row of one empty field is written as "" and a row of nothing as an empty line: keep
        # one non-empty field in every single-field row.
        if len(row) == 1 and row[0] == "":
            row[0] = "x"
        rows.append(row)
    with open(os.path.join(folder, "records.csv"), "w", encoding="utf-8", newline="") as out:
        writer = csv.writer(out)
        for row in rows:
            writer.writerow(row)
    with open(os.path.join(folder, "records.txt"), "w", encoding="ascii", newline="\n") as out:
        for row in rows:
            out.write("\t".join(base64.b64encode(f.encode("utf-8")).decode("ascii") for f in row) + "\n")


if __name__ == "__main__":
    main()

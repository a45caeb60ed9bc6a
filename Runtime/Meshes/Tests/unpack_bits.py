#!/usr/bin/env python3
"""Unpacks packed bit vectors independently of the engine.

Input lines: "<count> <bits> <hex bytes>" (hex "-" for no bytes). Bits are packed little-endian:
a value's lowest bit sits in the lowest free bit of the current byte and values straddle bytes.
Output: one line per vector with the unpacked values, separated by spaces.
"""
import sys


def unpack(count, bits, data):
    values = []
    position = 0
    for _ in range(count):
        value = 0
        for bit in range(bits):
            byte = data[(position + bit) // 8]
            value |= ((byte >> ((position + bit) % 8)) & 1) << bit
        values.append(value)
        position += bits
    return values


for line in sys.stdin:
    fields = line.split()
    if not fields:
        continue
    count, bits = int(fields[0]), int(fields[1])
    data = b"" if fields[2] == "-" else bytes.fromhex(fields[2])
    print(" ".join(str(v) for v in unpack(count, bits, data)))

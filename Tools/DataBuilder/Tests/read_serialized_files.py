#!/usr/bin/env python3
"""Reads the serialized files of a built Data folder on its own (standard library only) and
compares them with the builder's account.

usage: read_serialized_files.py <Data folder> <account file>

Every file the account names must have: the header (big-endian metadata size, file size, format
version 9, data offset; a little-endian flag byte), the metadata right after it (engine version
"4.5.1f3", target platform 9, no type trees), an object table in strictly ascending path ID whose
ranges lie inside the data and start at multiples of 8, and the externals. The file's own reading,
written in the account's form, must equal the account's lines for it.
"""

import os
import struct
import sys

HEADER_SIZE = 20


class Refused(Exception):
    pass


class Cursor:
    def __init__(self, data, position, end):
        self.data, self.position, self.end = data, position, end

    def take(self, size):
        if self.position + size > self.end:
            raise Refused("the metadata ends early at %d" % self.position)
        chunk = self.data[self.position:self.position + size]
        self.position += size
        return chunk

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def text(self):
        stop = self.data.find(b"\0", self.position, self.end)
        if stop < 0:
            raise Refused("a text without its terminating byte at %d" % self.position)
        value = self.data[self.position:stop].decode("utf-8")
        self.position = stop + 1
        return value


def read_file(name, data):
    if len(data) < HEADER_SIZE:
        raise Refused("shorter than the header")
    metadata_size, file_size, version, data_offset = struct.unpack(">IIII", data[:16])
    if version != 9:
        raise Refused("format version %d" % version)
    if file_size != len(data):
        raise Refused("the header's file size %d is not the file's %d" % (file_size, len(data)))
    if data[16] != 0:
        raise Refused("not little-endian")
    if HEADER_SIZE + metadata_size > data_offset or data_offset > file_size:
        raise Refused("the metadata (%d bytes) does not end before the data at %d" % (metadata_size, data_offset))
    cursor = Cursor(data, HEADER_SIZE, HEADER_SIZE + metadata_size)
    engine = cursor.text()
    if engine != "4.5.1f3":
        raise Refused("engine version %r" % engine)
    platform = cursor.i32()
    if platform != 9:
        raise Refused("target platform %d" % platform)
    if cursor.u32() != 0:
        raise Refused("type trees are stored")
    long_ids = cursor.u32() != 0
    lines = ["file " + name]
    previous = None
    for _ in range(cursor.u32()):
        path_id = struct.unpack("<q", cursor.take(8))[0] if long_ids else cursor.i32()
        start, size, _type_id, class_id, destroyed = cursor.u32(), cursor.u32(), cursor.i32(), cursor.u16(), cursor.u16()
        if previous is not None and path_id <= previous:
            raise Refused("path ID %d after %d" % (path_id, previous))
        previous = path_id
        position = data_offset + start
        if position % 8:
            raise Refused("object %d at %d, not a multiple of 8" % (path_id, position))
        if position + size > file_size:
            raise Refused("object %d (%d bytes at %d) past the end" % (path_id, size, position))
        if destroyed:
            raise Refused("object %d is marked destroyed" % path_id)
        lines.append("object %d %d %d %d" % (path_id, class_id, position, size))
    for _ in range(cursor.u32()):
        cursor.text()
        cursor.take(16)
        cursor.i32()
        lines.append("external " + cursor.text())
    cursor.text()
    return lines


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    folder, account_path = argv[1], argv[2]
    with open(account_path, encoding="utf-8") as handle:
        account = [line for line in handle.read().split("\n") if line]
    expected = {}
    current = None
    for line in account:
        if line.startswith("file "):
            current = line[5:]
            expected[current] = []
        expected[current].append(line)
    if not expected:
        print("the account names no file", file=sys.stderr)
        return 1
    failures = 0
    for name, lines in expected.items():
        try:
            with open(os.path.join(folder, name), "rb") as handle:
                seen = read_file(name, handle.read())
        except (OSError, Refused, UnicodeDecodeError) as problem:
            print("%s: %s" % (name, problem), file=sys.stderr)
            failures += 1
            continue
        if seen != lines:
            print("%s: read %r, the builder says %r" % (name, seen, lines), file=sys.stderr)
            failures += 1
    print("%d files read, %d disagree" % (len(expected), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

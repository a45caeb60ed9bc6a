#!/usr/bin/env python3
"""Cube edge fix-up written out plainly, for comparison with the engine's FixupCubeEdges.

Usage: cube_edge_reference.py OUTPUT

Six 8 x 8 faces of four channels, texel (face, x, y, channel) holding
((face * 53 + x * 7 + y * 13 + channel * 29) % 101) / 100, are fixed up in modes 1 to 4 with a
width of 3 and, for mode 4, also with widths 1 and 100. Each result is one line of OUTPUT:
"<mode> <width> " followed by the 6 * 8 * 8 * 4 floats, face by face, row by row, channels
interleaved.
"""

import sys

N = 8
CHANNELS = 4

# Cube corners met by each face's corners: first-row-left, first-row-right, last-row-left,
# last-row-right.
FACE_CORNERS = [
    (7, 6, 5, 4),
    (2, 3, 0, 1),
    (2, 6, 3, 7),
    (1, 5, 0, 4),
    (3, 7, 1, 5),
    (6, 2, 4, 0),
]

# The twelve edges in processing order: (face, side) and its neighbour (face, side). Sides: 0 the
# left column, 1 the right column, 2 the first row, 3 the last row.
EDGES = [
    ((0, 0), (4, 1)),
    ((0, 1), (5, 0)),
    ((0, 2), (2, 1)),
    ((0, 3), (3, 1)),
    ((1, 0), (5, 1)),
    ((1, 1), (4, 0)),
    ((1, 2), (2, 0)),
    ((1, 3), (3, 0)),
    ((4, 2), (2, 3)),
    ((4, 3), (3, 2)),
    ((5, 2), (2, 2)),
    ((5, 3), (3, 3)),
]


def make_faces():
    return [[[[((f * 53 + x * 7 + y * 13 + c * 29) % 101) / 100.0 for c in range(CHANNELS)]
              for x in range(N)] for y in range(N)] for f in range(6)]


def texel_position(side, along, inward, n):
    """(x, y) of the texel `inward` steps in from the side, at position `along` of the edge."""
    if side == 0:
        return inward, along
    if side == 1:
        return n - 1 - inward, along
    if side == 2:
        return along, inward
    return along, n - 1 - inward


def fixup(faces, mode, width):
    if mode == 0 or width == 0:
        return
    n = len(faces[0])
    if n == 1:
        for c in range(CHANNELS):
            mean = sum(faces[f][0][0][c] for f in range(6)) / 6.0
            for f in range(6):
                faces[f][0][0][c] = mean
        return
    corner_xy = [(0, 0), (n - 1, 0), (0, n - 1), (n - 1, n - 1)]
    for corner in range(8):
        meeting = []
        for f in range(6):
            for k in range(4):
                if FACE_CORNERS[f][k] == corner:
                    meeting.append((f, corner_xy[k]))
        for c in range(CHANNELS):
            total = sum(faces[f][y][x][c] for f, (x, y) in meeting)
            for f, (x, y) in meeting:
                faces[f][y][x][c] = total * 0.33333334
    if n < 3:
        return
    m = min(n // 2, width)
    for (fa, sa), (fb, sb) in EDGES:
        reverse = sa == sb or {sa, sb} == {0, 3} or {sa, sb} == {1, 2}
        for i in range(1, n - 1):
            j = n - 1 - i if reverse else i
            ax, ay = texel_position(sa, i, 0, n)
            bx, by = texel_position(sb, j, 0, n)
            for c in range(CHANNELS):
                a = faces[fa][ay][ax][c]
                b = faces[fb][by][bx][c]
                average = (a + b) * 0.5
                da = a - average
                db = b - average
                faces[fa][ay][ax][c] = average
                faces[fb][by][bx][c] = average
                if m < 2:
                    continue
                for k in range(1, m):
                    t = (m - k) / m
                    s = t * t * (3.0 - 2.0 * t)
                    for face, side, along, d in ((fa, sa, i, da), (fb, sb, j, db)):
                        x, y = texel_position(side, along, k, n)
                        texel = faces[face][y][x][c]
                        if mode == 1:
                            texel -= t * d
                        elif mode == 2:
                            texel -= s * d
                        elif mode == 3:
                            texel -= t * (texel - average)
                        else:
                            texel -= s * (texel - average)
                        faces[face][y][x][c] = texel


def main():
    runs = [(1, 3), (2, 3), (3, 3), (4, 3), (4, 1), (4, 100)]
    with open(sys.argv[1], "w") as out:
        for mode, width in runs:
            faces = make_faces()
            fixup(faces, mode, width)
            values = [faces[f][y][x][c] for f in range(6) for y in range(N) for x in range(N)
                      for c in range(CHANNELS)]
            out.write("%d %d %s\n" % (mode, width, " ".join(repr(v) for v in values)))


if __name__ == "__main__":
    main()

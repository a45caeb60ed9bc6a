#!/usr/bin/env python3
"""Reference triangles of a terrain patch's index strips, written from the stitching rules.

Prints one line per flag value 0..15: "flags: t0 t1 ..." where each triangle is "a,b,c" (vertex
indices 17 * x + z), rotated so that its smallest index comes first (the winding is kept) and the
triangles sorted."""

N = 16


def vid(p):
    return 17 * p[0] + p[1]


def orient(a, b, c):
    # Interior triangles (x, z), (x, z + 1), (x + 1, z + 1) have a negative (x, z) cross product.
    cross = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
    assert cross != 0
    return (a, b, c) if cross < 0 else (a, c, b)


def edge_point(edge, s, d):
    return {0: (d, s), 1: (N - d, s), 2: (s, N - d), 3: (s, d)}[edge]


def triangles(flags):
    stitched = [not (flags >> e) & 1 for e in range(4)]
    out = []
    covered = set()
    for e in range(4):
        if stitched[e]:
            for s in range(N):
                a, b = edge_point(e, s, 0), edge_point(e, s + 1, 1)
                covered.add((min(a[0], b[0]), min(a[1], b[1])))
    for x in range(N):
        for z in range(N):
            if (x, z) not in covered:
                out.append(orient((x, z), (x, z + 1), (x + 1, z + 1)))
                out.append(orient((x, z), (x + 1, z + 1), (x + 1, z)))
    # Corners named by their point: both edges through it stitched.
    corner_edges = {(0, 0): (0, 3), (N, 0): (1, 3), (0, N): (0, 2), (N, N): (1, 2)}
    corners = [c for c, (a, b) in corner_edges.items() if stitched[a] and stitched[b]]
    for e in range(4):
        if not stitched[e]:
            continue
        for k in range(8):
            seg = [edge_point(e, 2 * k, 0), edge_point(e, 2 * k + 2, 0)]
            if any(p in corners for p in seg):
                continue
            inner0, edge0 = edge_point(e, 2 * k, 1), edge_point(e, 2 * k, 0)
            inner1 = edge_point(e, 2 * k + 1, 1)
            edge2, inner2 = edge_point(e, 2 * k + 2, 0), edge_point(e, 2 * k + 2, 1)
            out.append(orient(inner0, edge0, inner1))
            out.append(orient(edge0, edge2, inner1))
            out.append(orient(edge2, inner2, inner1))
    for (cx, cz) in corners:
        sx, sz = (1 if cx == 0 else -1), (1 if cz == 0 else -1)
        at = lambda a, b: (cx + sx * a, cz + sz * b)
        chain = [at(1, 2), at(0, 2), at(0, 0), at(2, 0), at(2, 1)]
        for k in range(4):
            out.append(orient(at(1, 1), chain[k], chain[k + 1]))
    result = []
    for t in out:
        ids = [vid(p) for p in t]
        m = ids.index(min(ids))
        result.append(tuple(ids[m:] + ids[:m]))
    return sorted(result)


if __name__ == "__main__":
    for f in range(16):
        print("%d: %s" % (f, " ".join("%d,%d,%d" % t for t in triangles(f))))

#!/usr/bin/env python3
"""Writes the forest scene's two tree meshes as mesh arrays beside its description, so that no
mesh is kept in the tree. Each tree stands on its origin (y up) and has two submeshes: 0 the
trunk, 1 the crown. Faces are flat: every triangle has its own three vertices with the face
normal. A vertex's colour is white with alpha rising from 0 at the foot to 1 at the top (the tree
shader's occlusion and wind weight).

    forest_meshes.py <folder>     writes <folder>/Payloads/<fir|oak>-<channel>.txt
"""
import math
import os
import sys


def normal(a, b, c):
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
    length = math.sqrt(sum(x * x for x in n)) or 1.0
    return [x / length for x in n]


class Mesh:
    def __init__(self, height):
        self.height = height
        self.vertices, self.normals, self.submeshes = [], [], [[], []]

    def triangle(self, submesh, a, b, c):
        """A face wound counter-clockwise seen from outside (its normal points outwards)."""
        n = normal(a, b, c)
        for p in (a, b, c):
            self.submeshes[submesh].append(len(self.vertices))
            self.vertices.append(p)
            self.normals.append(n)

    def prism(self, submesh, radius, bottom, top, sides):
        for s in range(sides):
            a0, a1 = 2 * math.pi * s / sides, 2 * math.pi * (s + 1) / sides
            p0 = (radius * math.cos(a0), bottom, radius * math.sin(a0))
            p1 = (radius * math.cos(a1), bottom, radius * math.sin(a1))
            q0 = (p0[0], top, p0[2])
            q1 = (p1[0], top, p1[2])
            self.triangle(submesh, p0, q1, p1)
            self.triangle(submesh, p0, q0, q1)

    def cone(self, submesh, radius, bottom, apex, sides):
        tip = (0.0, apex, 0.0)
        centre = (0.0, bottom, 0.0)
        for s in range(sides):
            a0, a1 = 2 * math.pi * s / sides, 2 * math.pi * (s + 1) / sides
            p0 = (radius * math.cos(a0), bottom, radius * math.sin(a0))
            p1 = (radius * math.cos(a1), bottom, radius * math.sin(a1))
            self.triangle(submesh, p0, tip, p1)
            self.triangle(submesh, p0, p1, centre)

    def sphere(self, submesh, radius, centre_y, segments, rings):
        def point(ring, segment):
            polar = math.pi * ring / rings
            azimuth = 2 * math.pi * segment / segments
            return (radius * math.sin(polar) * math.cos(azimuth), centre_y + radius * math.cos(polar),
                    radius * math.sin(polar) * math.sin(azimuth))
        for r in range(rings):
            for s in range(segments):
                a, b = point(r, s), point(r, s + 1)
                c, d = point(r + 1, s), point(r + 1, s + 1)
                if r > 0:
                    self.triangle(submesh, a, b, c)
                if r < rings - 1:
                    self.triangle(submesh, b, d, c)

    def write(self, folder, name):
        def fmt(values):
            return "[" + ", ".join("(" + ", ".join("%.6f" % x for x in v) + ")" for v in values) + "]"
        colours = [(1.0, 1.0, 1.0, max(0.0, min(1.0, p[1] / self.height))) for p in self.vertices]
        uvs = [(0.5, 0.5)] * len(self.vertices)
        files = {"vertices": fmt(self.vertices), "normals": fmt(self.normals), "colors": fmt(colours), "uv": fmt(uvs)}
        for i, indices in enumerate(self.submeshes):
            files["submesh%d" % i] = "[" + ", ".join(str(x) for x in indices) + "]"
        for channel, text in files.items():
            with open(os.path.join(folder, "%s-%s.txt" % (name, channel)), "w") as f:
                f.write(text)


def fir():
    mesh = Mesh(8.5)
    mesh.prism(0, 0.3, 0.0, 2.5, 6)
    mesh.cone(1, 2.4, 1.5, 6.0, 8)
    mesh.cone(1, 1.7, 4.0, 8.5, 8)
    return mesh


def oak():
    mesh = Mesh(7.8)
    mesh.prism(0, 0.35, 0.0, 3.2, 6)
    mesh.sphere(1, 2.8, 5.0, 8, 6)
    return mesh


def main():
    folder = os.path.join(sys.argv[1], "Payloads")
    os.makedirs(folder, exist_ok=True)
    fir().write(folder, "fir")
    oak().write(folder, "oak")


if __name__ == "__main__":
    main()

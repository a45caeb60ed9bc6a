#pragma once

// The shapes of the built-in meshes, made through the mesh's own setters: a cube of side 1 (24
// vertices), a sphere of radius 0.5, a capsule and a cylinder of radius 0.5 and height 2 along y,
// a 10 x 10 plane in x-z facing +y (11 x 11 vertices) and a 1 x 1 quad in x-y facing -z; for the
// light volumes, an icosahedron (20 faces) and an icosphere (320 faces) whose every face lies
// outside the unit sphere, and a pyramid with its apex at the origin and its base at (+-1, +-1, 1),
// all flat-shaded. Every
// shape has normals, tangents and one UV set, one triangle submesh, and front faces wound
// clockwise as seen from outside.

#include <string>

class Mesh;

// Fills the mesh with the named shape ("cube", "sphere", "capsule", "cylinder", "plane",
// "quad", "icosahedron", "icosphere", "pyramid"); false, with the mesh untouched, for another name.
bool BuildPrimitiveMesh(const std::string& shape, Mesh& mesh);

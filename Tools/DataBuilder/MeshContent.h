#pragma once

// Meshes a description builds, either as a generated shape or from channel arrays:
//
//   object 10202 Mesh
//     m_Name = "Cube"
//     primitive = "cube"                         cube, sphere, capsule, cylinder, plane or quad
//   object 5 Mesh
//     vertices = [(0, 0, 0), (0, 1, 0), (1, 0, 0)]
//     normals = file "Meshes/tri-normals.txt"    any array may come from a file beside the description
//     uv = [(0, 0), (0, 1), (1, 0)]              also tangents (x, y, z, w), uv2, colors (r, g, b, a)
//     submesh[0] = triangles [0, 1, 2]           triangles, strip, quads, lines, linestrip, points
//     bindposes = [(m0, ..., m15), ...]          column-major 4x4; bone i's name hash is that of "bone<i>"
//     boneWeights = [(w0, w1, w2, w3, i0, i1, i2, i3), ...]   one per vertex; indices name bind poses
//     blendShape[0] = "smile" 100 [(index, dx, dy, dz, nx, ny, nz, tx, ty, tz), ...]
//                                                one frame of channel 0 at full weight 100; the frames
//                                                of a channel follow on consecutive lines with rising
//                                                full weights, channels are numbered from 0
//     bounds = ((0.5, 0.5, 0), (0.5, 0.5, 0))    centre and extent; recalculated when not given
//     m_MeshCompression = 1                      0 off, 1 low, 2 medium, 3 high: set on the mesh, whose
//                                                stored form switches on it; the other stored settings
//                                                (m_StreamCompression, m_IsReadable, m_MeshUsageFlags)
//                                                are plain field assignments
//
// The geometry lines are applied in the order given, before the object's other assignments, through
// the mesh's own setters (the vertices first: every other channel must match their count). An array
// a setter refuses stops the build with the setter's message. Tools only; main thread.

#include <functional>
#include <string>
#include <vector>

class Object;
struct DataFieldAssignment;

// Whether the assignment at the path of an object of the class is one of the mesh geometry lines.
bool IsMeshContentAssignment(const std::string& className, const std::string& path);

// Applies the mesh geometry lines among the assignments to the mesh, reading "file" values through
// readFile (path relative to the description, bytes out, the reason out). False with the line of
// the refused assignment and the reason: a malformed array, an unknown shape or topology, a
// submesh index above 65535, or the message of the setter that refused the values.
bool ApplyMeshContent(Object& mesh, const std::vector<DataFieldAssignment>& assignments,
                      const std::function<bool(const std::string& path, std::string& bytes, std::string& error)>& readFile,
                      int& errorLine, std::string& error);

#pragma once

// Merging meshes: the vertices of several meshes, each under its own matrix, into one mesh, and
// their submeshes' indices into one or several submeshes. Mesh::CombineMeshes is the script
// operation; the two StaticBatching steps build the shared mesh of a static batch.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"

#include <cstddef>
#include <cstdint>

class Mesh;

struct CombineInstance
{
    CombineInstance() { transform.SetIdentity(); }

    Mesh* mesh = nullptr;
    int32_t subMeshIndex = 0;
    Matrix4x4f transform;
    Vector4f lightmapTilingOffset = Vector4f(1, 1, 0, 0); // scale (x, y), offset (z, w) of UV set 1
    int32_t vertexOffset = 0;                              // first vertex of the input in the result
};

// The combined mesh's index limit: 16-bit indices.
const size_t kMaxCombinedVertices = 65535;

// Mesh::CombineMeshes checks the target and the inputs (errors leave the target unchanged,
// warnings skip an input), then merges vertices and indices, recalculates the bounds and lays the
// result out for the device.

// Appends the input's submesh indices, offset by its first vertex (its own vertex offset, or the
// running offset, which grows by the mesh's vertex count), reversed under a mirroring matrix.
// An input that is not valid writes nothing. Returns the number of indices written.
size_t AppendInstanceIndices(const CombineInstance& input, bool useVertexOffset, uint32_t& runningOffset,
                             uint16_t* destination);

namespace StaticBatching
{
// All vertices of the valid inputs into the target (named name), skin and bind poses appended.
// False, with the error "Cannot combine meshes: the result would have more than 65535
// vertices" and the target unchanged, when they would not fit 16-bit indices.
bool CombineVertices(const CombineInstance* inputs, size_t count, const char* name, Mesh& target, bool useMatrices);
// The valid inputs' submesh indices as one triangle submesh (merge) or one submesh per input.
void CombineIndices(const CombineInstance* inputs, size_t count, Mesh& target, bool mergeSubMeshes,
                    bool useVertexOffsets);
// The batching utility's two calls: a new mesh of the inputs' vertices, then its indices, after
// which the mesh is not readable, keeps its indices and is uploaded.
Mesh* InternalCombineVertices(const CombineInstance* inputs, size_t count, const char* name);
void InternalCombineIndices(const CombineInstance* inputs, size_t count, Mesh& mesh);
} // namespace StaticBatching

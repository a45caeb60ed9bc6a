#pragma once

// Helpers of static and dynamic batching and the CPU skinning description the device keeps for
// each job.

#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Geometry/BatchAppenders.h"

#include <cstdint>

// Static batches hold at most this many vertices (the index buffer's capacity).
enum { kStaticBatchIndexCapacity = 49152 };
inline int GetDynamicBatchVertexLimit() { return kStaticBatchIndexCapacity; }

// The chunk mode of a primitive type: triangles 0, strip 3, quads 6, lines 4, line strip 0, points 5.
RenderMode GetDynamicChunkMode(int primitiveType);

// The index and vertex appenders (AppendStaticBatchIndices, AppendDynamicBatchIndices,
// AppendDynamicBatchVertices, TransformSpriteVertices) and the sprite records live with the vertex
// transforms: Runtime/Geometry/BatchAppenders.h.

// The skin description of one skinned mesh as the device keeps it for a job. The CPU skinning
// subsystem fills the source fields; the device replaces outVertices with the target buffer's
// mapped stream.
struct SkinMeshInfo
{
    void* outVertices;
    int outStride;
    int vertexCount;
    void* source;       // the skinning subsystem's own data
    bool memAllocated;  // source was allocated for this job and is freed by Release
    void Release();
};

typedef void* (*SkinMeshJobFunction)(void* skinMeshInfo);
typedef void (*SkinMeshReleaseFunction)(SkinMeshInfo& info);
// The CPU skinning subsystem registers its job and the release of a description.
void RegisterCPUSkinning(SkinMeshJobFunction job, SkinMeshReleaseFunction release);

// The open static batch's index buffer and count (tests and diagnostics).
const uint16_t* GetStaticBatchIndices(uint32_t& count);

// Frees the static batch index buffer (the device's destructor).
void CleanupBatchingBuffers();

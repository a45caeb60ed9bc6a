#pragma once

// Helpers of static and dynamic batching and the registration of the CPU skin job.

#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Geometry/BatchAppenders.h"
#include "Runtime/Geometry/SkinningJob.h"

#include <cstdint>

// Static batches hold at most this many vertices (the index buffer's capacity).
enum { kStaticBatchIndexCapacity = 49152 };
inline int GetDynamicBatchVertexLimit() { return kStaticBatchIndexCapacity; }

// The chunk mode of a primitive type: triangles 0, strip 3, quads 6, lines 4, line strip 0, points 5.
RenderMode GetDynamicChunkMode(int primitiveType);

// The index and vertex appenders (AppendStaticBatchIndices, AppendDynamicBatchIndices,
// AppendDynamicBatchVertices, TransformSpriteVertices) and the sprite records live with the vertex
// transforms: Runtime/Geometry/BatchAppenders.h.

// The device keeps one SkinningJob (Runtime/Geometry/SkinningJob.h) per skinned mesh of a pass;
// SkinMesh replaces its outVertices with the target buffer's mapped stream 0 (or keeps them when
// there is no target buffer) and queues the registered job function on it.
typedef void* (*SkinMeshJobFunction)(void* skinningJob);
typedef void (*SkinMeshReleaseFunction)(SkinningJob& job);
// The CPU skinning registers its job entry and the release of a job at start-up.
void RegisterCPUSkinning(SkinMeshJobFunction job, SkinMeshReleaseFunction release);
// Releases a job through the registered release (nothing when none is registered).
void ReleaseSkinningJob(SkinningJob& job);

// The open static batch's index buffer and count (tests and diagnostics).
const uint16_t* GetStaticBatchIndices(uint32_t& count);

// Frees the static batch index buffer (the device's destructor).
void CleanupBatchingBuffers();

#pragma once

// Helpers of static and dynamic batching and the CPU skinning description the device keeps for
// each job.

#include "Runtime/GfxDevice/VBO.h"

#include <cstdint>

// Static batches hold at most this many vertices (the index buffer's capacity).
enum { kStaticBatchIndexCapacity = 49152 };
inline int GetDynamicBatchVertexLimit() { return kStaticBatchIndexCapacity; }

// The chunk mode of a primitive type: triangles 0, strip 3, quads 6, lines 4, line strip 0, points 5.
RenderMode GetDynamicChunkMode(int primitiveType);

// Appends count indices at buffer[runningCount]; a strip after the first mesh is stitched with
// the last index written and the first new one, and an odd count repeats its last index.
// Returns the new running count.
uint32_t AppendBatchIndices(uint16_t* buffer, uint32_t runningCount, const uint16_t* indices, uint32_t count,
                            bool strip);
// Copies count indices from the index data at firstByte adding (verticesSoFar - firstVertex),
// stitched and padded as above; dest points at the next free slot, written is the count already
// in the chunk (0: the first mesh). Returns the indices written.
uint32_t CopyOffsetIndices(uint16_t* dest, uint32_t written, const IndexBufferData& data, uint32_t firstByte,
                           uint32_t count, uint32_t firstVertex, uint32_t verticesSoFar, bool strip);
// Transforms positions, normals and tangents (xyz) by the matrix and copies the other channels
// into the chunk layout of channelMask. Returns the vertex count.
uint32_t TransformBatchVertices(uint8_t* dest, const float matrix[16], const VertexBufferData& data,
                                uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask);

// A sprite's pre-built vertices: position and one texture coordinate (20 bytes each).
struct SpriteVertex
{
    float x, y, z;
    float u, v;
};
struct SpriteRenderData
{
    const SpriteVertex* vertices;
};
// Transforms the sprite's vertices with the matrix and colour into the chunk and copies its
// indices with the offset verticesSoFar. Normals (0, 0, -1) and tangents (1, 0, 0, -1), by the
// matrix, only when the mask has those channels.
void TransformBatchSprite(uint8_t* dest, uint16_t* indexDest, uint32_t channelMask, const SpriteRenderData& sprite,
                          const float matrix[16], uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                          uint32_t color, uint32_t verticesSoFar);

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

#pragma once

// The appenders with which static and dynamic batches are filled: index copies with strip
// stitching (a strip after the first mesh is joined to the previous one by two degenerate indices,
// and an odd count repeats its last index so the next strip keeps its winding), the rebasing of a
// mesh's indices into the merged vertex range, and the vertex copies through the vector kernels.
// The device's batching operations and the sprite renderer call them. Pure; any thread.

#include "Runtime/Geometry/VertexRecords.h"
#include "Runtime/Geometry/VertexTransform.h"

#include <cstdint>

// Appends count indices at destination[runningCount]; returns the new running count.
uint32_t AppendStaticBatchIndices(uint16_t* destination, uint32_t runningCount, const uint16_t* indices, uint32_t count,
                                  bool strip);
// Copies count indices from the index data at firstByte adding (batchVertexCount - firstVertex),
// stitched and padded as above; destination points at the next free slot, written is the count
// already in the batch (0: the first mesh). Returns the indices written.
uint32_t AppendDynamicBatchIndices(uint16_t* destination, uint32_t written, const IndexBufferData& data,
                                   uint32_t firstByte, uint32_t count, uint32_t firstVertex,
                                   uint32_t batchVertexCount, bool strip);
// Transforms the channels of channelMask by the matrix into packed records (TransformVertices'
// layout: position, normal scaled by the normal factor, colour, texcoords, tangent). A channel of
// the mask that the data lacks is written as zeros. Returns the vertex count.
uint32_t AppendDynamicBatchVertices(uint8_t* destination, const float matrix[16], const VertexBufferData& data,
                                    uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask);
// The layout step of AppendDynamicBatchVertices alone, for a vertex range appended under many
// matrices: RunVertexTransform of the plan with a matrix writes what AppendDynamicBatchVertices
// writes with it.
VertexTransformPlan PlanDynamicBatchVertices(const VertexBufferData& data, uint32_t firstVertex, uint32_t vertexCount,
                                             uint32_t channelMask);

// A sprite's pre-built vertices: position and one texture coordinate (20 bytes each), the layout
// of the sprite asset's own vertex record (Runtime/Textures/Sprite.h), which this floor cannot see.
// The names differ from the asset's records so that one program can hold both.
struct SpriteBatchVertex
{
    float x, y, z;
    float u, v;
};
struct SpriteBatchSource
{
    const SpriteBatchVertex* vertices;
};
// Transforms the sprite's vertices with the matrix and colour (TransformSpriteVertexRange: a normal
// with the normal bit of the mask, a tangent with the tangent bit as well) and copies its indices
// adding indexOffset.
void TransformSpriteVertices(uint8_t* destination, uint16_t* indexDestination, uint32_t channelMask,
                             const SpriteBatchSource& sprite, const float matrix[16], uint32_t vertexCount,
                             const uint16_t* indices, uint32_t indexCount, uint32_t color, uint32_t indexOffset);

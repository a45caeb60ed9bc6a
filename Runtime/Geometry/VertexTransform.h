#pragma once

// The draw batcher's vertex transforms: mesh vertices by one matrix into packed records of the
// present channels, and sprite vertices into the three sprite record kinds.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Geometry/VertexRecords.h"

#include <cstddef>
#include <cstdint>

// Where one channel's first element is and how far the next one lies; null data: absent.
struct VertexChannelSource
{
    const uint8_t* data;
    size_t stride;
};

// Writes vertexCount packed records of the present channels in channel order: position as a point
// by the matrix (3 floats), normal by the 3x3 part times the normal factor (3 floats), colour (4
// bytes), texcoord0, texcoord1 (2 floats each), tangent xyz as the normal and w copied (4 floats).
// The channels are float channels with the colour as 4 bytes. A vector kernel does the work when
// the source is one interleaved stream (multiStream false), tangents come with normals and colour
// or texcoord1 do not come without texcoord0; every other case takes the per-vertex routine.
// Returns the bytes written.
size_t TransformVertices(const VertexChannelSource channels[kVertexChannelCount], uint8_t* destination,
                         const Matrix4x4f& matrix, size_t vertexCount, bool multiStream);
// The per-vertex routine: the same output for every case.
size_t TransformVerticesPerVertex(const VertexChannelSource channels[kVertexChannelCount], uint8_t* destination,
                                  const Matrix4x4f& matrix, size_t vertexCount);
// 1 / (length of the matrix's first column), 1 when that length is at most 0.000001.
float GetNormalTransformFactor(const Matrix4x4f& matrix);
// Bytes of one output record of TransformVertices for the channels.
size_t GetTransformedVertexSize(uint32_t channelMask);

// Sprite vertices of 20 bytes (position, texture coordinates); sourceByteLength is the vertex
// count x 20 from sourceStart. Writes 24-, 36- or 52-byte records (normals with hasNormals,
// tangents with both flags) with the colour in every record.
void TransformSpriteVertexRange(uint8_t* destination, const Matrix4x4f& matrix, size_t sourceByteLength,
                                const uint8_t* sourceStart, uint32_t color, bool hasNormals, bool hasTangents);

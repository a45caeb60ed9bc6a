#pragma once

// The draw batcher's vertex transforms: mesh vertices by one matrix into packed records of the
// present channels, and sprite vertices into the three sprite record kinds.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Geometry/VectorKernels.h"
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
// TransformVertices in two steps, for one vertex range drawn under many matrices: the layout is
// examined once (PlanVertexTransform) and each matrix then only runs the chosen kernel
// (RunVertexTransform), with the bytes TransformVertices writes. The plan keeps the channel
// pointers, not the data.
struct VertexTransformPlan
{
    VertexChannelSource channels[kVertexChannelCount];
    // Null: the per-vertex routine; otherwise the stream kernel over positions from
    // channels[kVertexChannelVertex] to sourceEnd, copying from copySource.
    TransformVertexStreamFunction kernel;
    const uint8_t* sourceEnd;
    const uint8_t* copySource;
    size_t vertexCount;
    size_t bytesWritten;
};
VertexTransformPlan PlanVertexTransform(const VertexChannelSource channels[kVertexChannelCount], size_t vertexCount,
                                        bool multiStream);
// Returns plan.bytesWritten.
size_t RunVertexTransform(const VertexTransformPlan& plan, uint8_t* destination, const Matrix4x4f& matrix);
// RunVertexTransform under count matrices, the first at matrices and each next matrixStride bytes
// on, each instance's records after the previous one's. Returns the bytes written.
size_t RunVertexTransformInstances(const VertexTransformPlan& plan, uint8_t* destination, const float* matrices,
                                   size_t matrixStride, size_t count);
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

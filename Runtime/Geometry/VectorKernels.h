#pragma once

// Leaf vector kernels of the geometry code: skinning packed vertex streams with one, two or four
// bones per vertex, transforming interleaved vertex streams by one matrix while copying the other
// vertex bytes, and expanding sprite vertices. Each kernel exists as an SSE2 body and a scalar twin
// of the same arguments and results; the engine calls the tables chosen at compile time
// (SkinVerticesTable, TransformSpriteVerticesTable) or, for the stream transform, at run time
// (GetTransformVertexStreamTable: AVX2 bodies where the processor has them), the twins stay
// built for comparison. A kernel allocates nothing and keeps no state; it loops while the source
// pointer is below the end, so an empty range writes nothing, and it writes nothing past the last
// output record. It may read up to 16 bytes past the source end (every vertex buffer keeps them).

#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstddef>
#include <cstdint>

// Influences of one vertex on two bones (16 bytes, 8-byte aligned).
struct TwoBoneInfluence
{
    float weight[2];
    int32_t boneIndex[2];
};

// Influences of one vertex on four bones (32 bytes, 16-byte aligned).
struct alignas(16) BoneInfluence
{
    float weight[4];
    int32_t boneIndex[4];
};

static_assert(sizeof(TwoBoneInfluence) == 16 && sizeof(BoneInfluence) == 32, "influence records are packed");

// Packed skinning streams: position at byte 0, normal at 12, tangent (w = handedness) at 24.
enum SkinStreamKind
{
    kSkinPositions = 0,              // stride 12
    kSkinPositionsNormals = 1,       // stride 24
    kSkinPositionsNormalsTangents = 2 // stride 40
};
inline size_t GetSkinStreamStride(int kind) { return kind == 0 ? 12 : kind == 1 ? 24 : 40; }

// Blends B = sum of weight_k x palette[index_k] (one bone: palette[index]) per vertex and writes
// B x (p, 1), B3x3 x n and (B3x3 x t.xyz, t.w) in the same packed stride. influences points at
// int32 indices, TwoBoneInfluence or BoneInfluence records by the bone count.
typedef void (*SkinVerticesFunction)(const Matrix4x4f* palette, const void* sourceBegin, const void* sourceEnd,
                                     const void* influences, void* destination);
// [bones 1, 2, 4 as rows 0, 1, 2][SkinStreamKind]
extern const SkinVerticesFunction SkinVerticesSSE2[3][3];
extern const SkinVerticesFunction SkinVerticesScalar[3][3];
extern const SkinVerticesFunction (&SkinVerticesTable)[3][3];
// Row of a bone count (1, 2 or 4); -1 for any other count.
inline int GetSkinBonesRow(int bonesPerVertex)
{
    return bonesPerVertex == 1 ? 0 : bonesPerVertex == 2 ? 1 : bonesPerVertex == 4 ? 2 : -1;
}

// For vertex i (s = i x stride) writes, packed: M x position(sourceBegin + s), [normalScale x
// M3x3 x normal(sourceBegin + s + 12)], the copied bytes at copySource + s, [(normalScale x M3x3 x
// tangent.xyz, tangent.w) of the tangent at tangentSource + s]. normalScale 1 is the plain
// transform; the batching transform passes its normal factor.
typedef void (*TransformVertexStreamFunction)(const void* sourceBegin, const void* sourceEnd, const void* copySource,
                                              const Matrix4x4f& matrix, void* destination, size_t stride,
                                              const void* tangentSource, float normalScale);
// [row 0 positions, 1 positions and normals, 2 positions, normals and tangents][copied bytes / 4]
extern const TransformVertexStreamFunction TransformVertexStreamSSE2[3][6];
extern const TransformVertexStreamFunction TransformVertexStreamScalar[3][6];
// The SSE2 rows 0 and AVX2 bodies (no FMA) of rows 1 and 2: the same bytes as the SSE2 table. Call
// only where HasAVX2Kernels().
extern const TransformVertexStreamFunction TransformVertexStreamAVX2[3][6];
typedef TransformVertexStreamFunction TransformVertexStreamTableType[3][6];
// The AVX2 table where the processor has AVX2, the SSE2 table elsewhere (chosen on first use).
const TransformVertexStreamTableType& GetTransformVertexStreamTable();
// Whether this processor runs the AVX2 bodies.
bool HasAVX2Kernels();

// Source records of 20 bytes (position, texture coordinates) become, packed, with one colour:
// member 0 (24 bytes) position', colour, uv; member 1 (36) position', normal -(column 2 of M).xyz,
// colour, uv; member 2 (52) as member 1 then tangent ((column 0 of M).xyz, -1).
typedef void (*TransformSpriteVerticesFunction)(const void* sourceBegin, const void* sourceEnd,
                                                const Matrix4x4f& matrix, void* destination, uint32_t color);
extern const TransformSpriteVerticesFunction TransformSpriteVerticesSSE2[3];
extern const TransformSpriteVerticesFunction TransformSpriteVerticesScalar[3];
extern const TransformSpriteVerticesFunction (&TransformSpriteVerticesTable)[3];
inline size_t GetSpriteOutputStride(int member) { return member == 0 ? 24 : member == 1 ? 36 : 52; }

// Smallest and largest coordinates of count points (three floats each, stride bytes apart), or of
// the points that count 16-bit indices name when indices is not null. Reads 16 bytes at each
// point, so 4 bytes past the last point must be readable (vertex buffers keep 16 spare bytes).
// count 0 leaves min at +infinity and max at -infinity.
void MinMaxOfStridedPoints(const uint8_t* points, size_t stride, size_t count, const uint16_t* indices,
                           float outMin[3], float outMax[3]);
// Copies count points (three floats each, packed) to destination, stride bytes apart, and answers
// what MinMaxOfStridedPoints then answers for them. Reads nothing past the last source point.
void CopyPointsWithMinMax(const float* source, size_t count, uint8_t* destination, size_t stride, float outMin[3],
                          float outMax[3]);
// Smallest and largest of count indices (count 0: min UINT32_MAX, max 0).
void MinMaxOfIndices(const uint32_t* indices, size_t count, uint32_t& outMin, uint32_t& outMax);
void MinMaxOfIndices(const uint16_t* indices, size_t count, uint32_t& outMin, uint32_t& outMax);
// The low 16 bits of each of count indices.
void NarrowIndices(const uint32_t* indices, size_t count, uint16_t* out);

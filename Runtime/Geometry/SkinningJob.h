#pragma once

// One CPU skin job: everything a worker needs to deform one mesh's vertex stream for one skinned
// renderer. Active blend shapes are added first to a per-thread copy of the source, then every
// vertex is transformed by the weighted sum of 1, 2 or 4 palette matrices; positions and, where
// the stream has them, normals and tangents are written to the destination. The renderer fills
// the record on the main thread; the graphics device runs SkinningJobEntry on a worker and
// releases the record once the job group has finished. A job writes only its destination and its
// own temporary buffer; the mesh data it reads must not change until the group is done.

#include <cstddef>
#include <cstdint>

struct BlendShapeData;
struct MeshBlendShape;
class GPUSkinningInfo;

struct SkinningJob
{
    SkinningJob();

    int32_t bonesPerVertex;     // 1, 2 or 4
    const void* compactSkin;    // int32 indices, TwoBoneInfluence or BoneInfluence by bonesPerVertex
    int32_t boneCount;          // palette matrices (the mesh's bind-pose count)
    const void* inVertices;     // first byte of the source stream
    void* outVertices;          // first byte of the destination stream
    int32_t inStride;
    int32_t outStride;
    int32_t normalOffset;       // the same in source and destination
    int32_t tangentOffset;
    bool skinNormals;
    bool skinTangents;
    int32_t vertexCount;
    void* allocatedBuffer;      // owned: palette then blend weights
    float* cachedPose;          // boneCount column-major 4x4 skin matrices
    float* blendshapeWeights;   // blendshapeCount weights
    int32_t blendshapeCount;    // leading channels to apply; 0 = none
    const BlendShapeData* blendshapes;
    bool memExport;             // skinned on the GPU this pass: the CPU job is not run
    GPUSkinningInfo* gpuSkin;

    // One 64-byte aligned block (label "Skinning") of boneCount palette matrices followed by
    // blendshapeCount weights; nothing when both are 0.
    void Allocate();
    // Frees the block; safe to call twice.
    void Release();
};

// The job body, on any thread.
void RunSkinningJob(SkinningJob& job);
// The job scheduler's entry: runs RunSkinningJob on the record and answers null.
void* SkinningJobEntry(void* job);
// The vector kernels over a packed stream (12, 24 or 40 bytes); false when they cannot take the
// record (tangents without normals, or a stride that is not the packed one).
bool SkinVerticesVectorPath(const SkinningJob& job);
// The portable loops: any strides and channel offsets.
void SkinVerticesPortablePath(const SkinningJob& job);

// Copies the source into destination and adds the weighted deltas of the job's active channels.
void ApplyBlendShapes(const SkinningJob& job, void* destination);
// Adds one frame's deltas at weight (clamped to 1; at or below 0.0001 nothing) to destination.
void ApplyBlendShape(const MeshBlendShape& frame, const BlendShapeData& data, float weight, const SkinningJob& job,
                     void* destination);

// Smooth normals: the unnormalised face normals of the triangles each vertex belongs to, summed
// and normalised; a vertex of no triangle (or only degenerate ones) gets (0, 0, 0).
void CalculateNormals(const void* positions, size_t positionStride, const uint32_t* triangles, size_t vertexCount,
                      size_t triangleCount, void* normals, size_t normalStride);

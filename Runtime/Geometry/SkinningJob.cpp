#include "Runtime/Geometry/SkinningJob.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Geometry/BlendShapeData.h"
#include "Runtime/Geometry/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SkinningJobDetail
{
// The kernels may read up to 16 bytes past a source: temporary copies keep them.
enum { kSourceSlack = 16 };
const float kBlendShapeWeightEpsilon = 0.0001f;

inline void Prefetch(const void* p) { __builtin_prefetch(p); }

// Column-major blended matrix of one vertex, 12 floats (the 3x4 part).
struct Blend
{
    float m[12];
};

inline void AddScaled(const float* pose, float weight, Blend& b)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            b.m[c * 3 + r] += pose[c * 4 + r] * weight;
}

template<int Bones>
inline void BlendMatrix(const float* palette, const uint8_t*& influence, Blend& b)
{
    for (float& f : b.m)
        f = 0.0f;
    if (Bones == 1)
    {
        int32_t index;
        std::memcpy(&index, influence, 4);
        const float* pose = palette + 16 * index;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r)
                b.m[c * 3 + r] = pose[c * 4 + r];
        influence += 4;
    }
    else if (Bones == 2)
    {
        TwoBoneInfluence record;
        std::memcpy(&record, influence, sizeof(record));
        for (int k = 0; k < 2; ++k)
            AddScaled(palette + 16 * record.boneIndex[k], record.weight[k], b);
        influence += sizeof(record);
    }
    else
    {
        BoneInfluence record;
        std::memcpy(&record, influence, sizeof(record));
        for (int k = 0; k < 4; ++k)
            AddScaled(palette + 16 * record.boneIndex[k], record.weight[k], b);
        influence += sizeof(record);
    }
}

inline void TransformPoint(const Blend& b, const float* in, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = b.m[r] * in[0] + b.m[3 + r] * in[1] + b.m[6 + r] * in[2] + b.m[9 + r];
}

inline void TransformDirection(const Blend& b, const float* in, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = b.m[r] * in[0] + b.m[3 + r] * in[1] + b.m[6 + r] * in[2];
}

// Channels: 0 positions, 1 positions and normals, 2 positions, normals and tangents.
template<int Bones, int Channels>
void SkinLoop(const SkinningJob& job)
{
    const uint8_t* source = static_cast<const uint8_t*>(job.inVertices);
    uint8_t* dest = static_cast<uint8_t*>(job.outVertices);
    const uint8_t* influence = static_cast<const uint8_t*>(job.compactSkin);
    const float* palette = job.cachedPose;
    for (int32_t i = 0; i < job.vertexCount; ++i, source += job.inStride, dest += job.outStride)
    {
        Prefetch(source + 256);
        Blend b;
        BlendMatrix<Bones>(palette, influence, b);
        float in[4], out[4];
        std::memcpy(in, source, 12);
        TransformPoint(b, in, out);
        std::memcpy(dest, out, 12);
        if (Channels >= 1)
        {
            std::memcpy(in, source + job.normalOffset, 12);
            TransformDirection(b, in, out);
            std::memcpy(dest + job.normalOffset, out, 12);
        }
        if (Channels == 2)
        {
            std::memcpy(in, source + job.tangentOffset, 16);
            TransformDirection(b, in, out);
            out[3] = in[3];
            std::memcpy(dest + job.tangentOffset, out, 16);
        }
    }
}

template<int Channels>
void SkinLoopForBones(const SkinningJob& job)
{
    switch (job.bonesPerVertex)
    {
    case 1: SkinLoop<1, Channels>(job); break;
    case 2: SkinLoop<2, Channels>(job); break;
    case 4: SkinLoop<4, Channels>(job); break;
    default: break;
    }
}

// A tangent that is not skinned is carried over unchanged, so the destination is never left
// holding whatever the mapped buffer had.
void CopyTangents(const SkinningJob& job)
{
    const uint8_t* source = static_cast<const uint8_t*>(job.inVertices) + job.tangentOffset;
    uint8_t* dest = static_cast<uint8_t*>(job.outVertices) + job.tangentOffset;
    for (int32_t i = 0; i < job.vertexCount; ++i, source += job.inStride, dest += job.outStride)
        std::memcpy(dest, source, 16);
}

// The whole stream unchanged (a job whose influence count no loop takes).
void CopyStream(const SkinningJob& job)
{
    const uint8_t* source = static_cast<const uint8_t*>(job.inVertices);
    uint8_t* dest = static_cast<uint8_t*>(job.outVertices);
    const size_t bytes = (size_t)std::min(job.inStride, job.outStride);
    for (int32_t i = 0; i < job.vertexCount; ++i, source += job.inStride, dest += job.outStride)
        std::memcpy(dest, source, bytes);
}

inline void AddDelta(uint8_t* at, const Vector3f& delta, float s)
{
    float v[3];
    std::memcpy(v, at, 12);
    v[0] += delta.x * s;
    v[1] += delta.y * s;
    v[2] += delta.z * s;
    std::memcpy(at, v, 12);
}
} // namespace SkinningJobDetail

using namespace SkinningJobDetail;

SkinningJob::SkinningJob()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

void SkinningJob::Allocate()
{
    const size_t bytes = (size_t)std::max(blendshapeCount, 0) * sizeof(float) + (size_t)std::max(boneCount, 0) * 64;
    cachedPose = nullptr;
    blendshapeWeights = nullptr;
    if (bytes == 0)
        return;
    allocatedBuffer = VOREL_MALLOC_ALIGNED(kMemSkinning, bytes, 64);
    uint8_t* block = static_cast<uint8_t*>(allocatedBuffer);
    if (boneCount > 0)
        cachedPose = reinterpret_cast<float*>(block);
    if (blendshapeCount > 0)
        blendshapeWeights = reinterpret_cast<float*>(block + (size_t)std::max(boneCount, 0) * 64);
}

void SkinningJob::Release()
{
    if (allocatedBuffer)
        VOREL_FREE(kMemSkinning, allocatedBuffer);
    allocatedBuffer = nullptr;
    cachedPose = nullptr;
    blendshapeWeights = nullptr;
}

bool SkinVerticesVectorPath(const SkinningJob& job)
{
    if (job.skinTangents && !job.skinNormals)
        return false;
    const int kind = job.skinTangents ? kSkinPositionsNormalsTangents
                     : job.skinNormals ? kSkinPositionsNormals
                                       : kSkinPositions;
    const int stride = (int)GetSkinStreamStride(kind);
    // The kernels know only the packed layout; anything else is the portable loops' work.
    if (job.inStride != stride || job.outStride != stride || (job.skinNormals && job.normalOffset != 12) ||
        (job.skinTangents && job.tangentOffset != 24))
        return false;
    const int row = GetSkinBonesRow(job.bonesPerVertex);
    if (row < 0)
    {
        CopyStream(job);
        return true;
    }
    const uint8_t* pose = reinterpret_cast<const uint8_t*>(job.cachedPose);
    const int poseBytes = std::min(job.boneCount * 64, 4096);
    for (int i = 0; i < poseBytes; i += 32)
        Prefetch(pose + i);
    const uint8_t* source = static_cast<const uint8_t*>(job.inVertices);
    const int sourceBytes = job.vertexCount > 1 ? std::min((job.vertexCount - 1) * job.inStride, 512) : 0;
    for (int i = 0; i < sourceBytes; i += 32)
        Prefetch(source + job.inStride + i);
    SkinVerticesTable[row][kind](reinterpret_cast<const Matrix4x4f*>(job.cachedPose), source,
                                 source + (size_t)job.inStride * job.vertexCount, job.compactSkin, job.outVertices);
    return true;
}

void SkinVerticesPortablePath(const SkinningJob& job)
{
    if (GetSkinBonesRow(job.bonesPerVertex) < 0)
    {
        CopyStream(job);
        return;
    }
    if (job.skinNormals && job.skinTangents)
        SkinLoopForBones<2>(job);
    else if (job.skinNormals)
        SkinLoopForBones<1>(job);
    else
    {
        SkinLoopForBones<0>(job);
        if (job.skinTangents)
            CopyTangents(job);
    }
}

void RunSkinningJob(SkinningJob& job)
{
    const size_t bytes = (size_t)job.inStride * (size_t)std::max(job.vertexCount, 0);
    if (job.boneCount <= 0 && job.blendshapeCount <= 0)
    {
        if (bytes != 0)
            std::memcpy(job.outVertices, job.inVertices, bytes);
        return;
    }
    void* blended = nullptr;
    const void* source = job.inVertices;
    if (job.blendshapeCount > 0)
    {
        blended = VOREL_MALLOC_ALIGNED(kMemTempAlloc, bytes + kSourceSlack, 16);
        ApplyBlendShapes(job, blended);
        std::memset(static_cast<uint8_t*>(blended) + bytes, 0, kSourceSlack);
        if (job.boneCount > 0)
            job.inVertices = blended;
        else
            std::memcpy(job.outVertices, blended, bytes);
    }
    if (job.boneCount > 0 && !SkinVerticesVectorPath(job))
        SkinVerticesPortablePath(job);
    job.inVertices = source;
    if (blended)
        VOREL_FREE(kMemTempAlloc, blended);
}

void* SkinningJobEntry(void* job)
{
    RunSkinningJob(*static_cast<SkinningJob*>(job));
    return nullptr;
}

void ApplyBlendShape(const MeshBlendShape& frame, const BlendShapeData& data, float weight, const SkinningJob& job,
                     void* destination)
{
    if (!(weight > kBlendShapeWeightEpsilon))
        return;
    const float s = std::min(weight, 1.0f);
    const bool normals = job.skinNormals && frame.hasNormals;
    const bool tangents = normals && job.skinTangents && frame.hasTangents;
    uint8_t* base = static_cast<uint8_t*>(destination);
    const BlendShapeVertex* v = data.vertices.data() + frame.firstVertex;
    for (uint32_t i = 0; i < frame.vertexCount; ++i, ++v)
    {
        uint8_t* vertex = base + (size_t)v->index * job.inStride;
        AddDelta(vertex, v->vertex, s);
        if (normals)
            AddDelta(vertex + job.normalOffset, v->normal, s);
        if (tangents)
            AddDelta(vertex + job.tangentOffset, v->tangent, s);
    }
}

void ApplyBlendShapes(const SkinningJob& job, void* destination)
{
    std::memcpy(destination, job.inVertices, (size_t)job.inStride * (size_t)std::max(job.vertexCount, 0));
    const BlendShapeData& data = *job.blendshapes;
    const int count = std::min<int>(job.blendshapeCount, (int)data.channels.size());
    const float* fw = data.fullWeights.data();
    for (int i = 0; i < count; ++i)
    {
        const float w = job.blendshapeWeights[i];
        if (!(w > kBlendShapeWeightEpsilon))
            continue;
        const MeshBlendShapeChannel& channel = data.channels[i];
        const int f = channel.frameIndex, n = channel.frameCount;
        if (n <= 0)
            continue;
        if (w < fw[f] || n == 1)
        {
            ApplyBlendShape(data.shapes[f], data, w / fw[f], job, destination);
            continue;
        }
        int k = f + n - 1;
        for (int j = f + 1; j < f + n; ++j)
            if (fw[j] >= w)
            {
                k = j;
                break;
            }
        const float span = fw[k] - fw[k - 1];
        // Two frames of one full weight: the later frame applies fully.
        const float t = span > 0.0f ? (w - fw[k - 1]) / span : 1.0f;
        ApplyBlendShape(data.shapes[k - 1], data, 1.0f - t, job, destination);
        ApplyBlendShape(data.shapes[k], data, t, job, destination);
    }
}

void CalculateNormals(const void* positions, size_t positionStride, const uint32_t* triangles, size_t vertexCount,
                      size_t triangleCount, void* normals, size_t normalStride)
{
    const uint8_t* p = static_cast<const uint8_t*>(positions);
    uint8_t* n = static_cast<uint8_t*>(normals);
    auto normalAt = [&](size_t i) { return reinterpret_cast<float*>(n + i * normalStride); };
    auto pointAt = [&](size_t i) {
        Vector3f v;
        std::memcpy(&v, p + i * positionStride, 12);
        return v;
    };
    for (size_t i = 0; i < vertexCount; ++i)
        std::memset(normalAt(i), 0, 12);
    for (size_t t = 0; t < triangleCount; ++t)
    {
        const uint32_t i0 = triangles[3 * t], i1 = triangles[3 * t + 1], i2 = triangles[3 * t + 2];
        const Vector3f p0 = pointAt(i0);
        const Vector3f face = Cross(pointAt(i1) - p0, pointAt(i2) - p0);
        for (uint32_t i : {i0, i1, i2})
        {
            float* out = normalAt(i);
            out[0] += face.x;
            out[1] += face.y;
            out[2] += face.z;
        }
    }
    for (size_t i = 0; i < vertexCount; ++i)
    {
        float* out = normalAt(i);
        const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
        if (length > 0.0f)
            for (int c = 0; c < 3; ++c)
                out[c] /= length;
    }
}

#pragma once

// Skinned test meshes for the transform-feedback skinning tests and benchmark: random vertices
// (position, optional normal and tangent), random bone influences and bone poses, and the
// double-precision reference skin over the same three-row matrices, and the skinning job's
// destination and description for a mesh.

#include "Runtime/GfxDevice/GPUSkinningInfo.h"
#include "Runtime/GfxDevice/VBO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

struct SkinTestMesh
{
    int vertexCount = 0;
    int bonesPerVertex = 4;
    int boneCount = 0;
    bool normal = false, tangent = false;
    int stride = 12;
    std::vector<float> vertices;       // stride / 4 floats per vertex
    std::vector<uint32_t> influences;  // 1, 4 or 8 words per vertex: float weights, then int indices
    std::vector<float> matrices;       // 16 floats per bone, column-major

    uint32_t ChannelMask() const { return 1u | (normal ? 2u : 0u) | (tangent ? 32u : 0u); }
    int InfluenceWords() const { return bonesPerVertex == 1 ? 1 : bonesPerVertex * 2; }
};

inline void RandomSkinPoses(SkinTestMesh& mesh, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    mesh.matrices.assign((size_t)mesh.boneCount * 16, 0.0f);
    for (int b = 0; b < mesh.boneCount; ++b)
    {
        // A rotation from a random quaternion, a uniform scale and a translation.
        double q[4] = {unit(random), unit(random), unit(random), unit(random)};
        const double len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]) + 1e-9;
        for (double& c : q)
            c /= len;
        const double x = q[0], y = q[1], z = q[2], w = q[3];
        const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                                {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                                {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
        const double scale = 1.0 + 0.5 * unit(random);
        float* m = mesh.matrices.data() + (size_t)b * 16;
        for (int row = 0; row < 3; ++row)
        {
            for (int col = 0; col < 3; ++col)
                m[col * 4 + row] = (float)(r[row][col] * scale);
            m[12 + row] = 2.0f * unit(random);
        }
        m[15] = 1.0f;
    }
}

inline SkinTestMesh MakeSkinTestMesh(int vertexCount, int bonesPerVertex, int boneCount, bool normal, bool tangent,
                                     unsigned seed)
{
    SkinTestMesh mesh;
    mesh.vertexCount = vertexCount;
    mesh.bonesPerVertex = bonesPerVertex;
    mesh.boneCount = boneCount;
    mesh.normal = normal;
    mesh.tangent = tangent;
    mesh.stride = 12 + (normal ? 12 : 0) + (tangent ? 16 : 0);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> bone(0, boneCount - 1);
    mesh.vertices.reserve((size_t)vertexCount * (size_t)mesh.stride / 4);
    mesh.influences.reserve((size_t)vertexCount * (size_t)mesh.InfluenceWords());
    for (int v = 0; v < vertexCount; ++v)
    {
        for (int i = 0; i < 3; ++i)
            mesh.vertices.push_back(3.0f * unit(random));
        if (normal)
            for (int i = 0; i < 3; ++i)
                mesh.vertices.push_back(unit(random));
        if (tangent)
        {
            for (int i = 0; i < 3; ++i)
                mesh.vertices.push_back(unit(random));
            mesh.vertices.push_back(unit(random) < 0.0f ? -1.0f : 1.0f);
        }
        if (bonesPerVertex == 1)
        {
            mesh.influences.push_back((uint32_t)bone(random));
            continue;
        }
        float weights[4] = {};
        float sum = 0.0f;
        for (int i = 0; i < bonesPerVertex; ++i)
        {
            // Every fourth later influence is unused (weight 0).
            weights[i] = (i > 0 && (v + i) % 4 == 0) ? 0.0f : 0.05f + 0.5f * (unit(random) + 1.0f);
            sum += weights[i];
        }
        for (int i = 0; i < bonesPerVertex; ++i)
        {
            const float weight = weights[i] / sum;
            uint32_t bits;
            memcpy(&bits, &weight, 4);
            mesh.influences.push_back(bits);
        }
        for (int i = 0; i < bonesPerVertex; ++i)
            mesh.influences.push_back((uint32_t)bone(random));
    }
    RandomSkinPoses(mesh, seed * 7919u + 1u);
    return mesh;
}

inline SkinTestMesh WithNewPoses(const SkinTestMesh& mesh, unsigned seed)
{
    SkinTestMesh moved = mesh;
    RandomSkinPoses(moved, seed);
    return moved;
}

// The skinned stream the mesh should produce: position, normalised normal, tangent with its w
// normalised in xyz and w kept, interleaved in that order. Double precision throughout.
inline std::vector<double> SkinReference(const SkinTestMesh& mesh)
{
    const int floats = mesh.stride / 4;
    std::vector<double> out((size_t)mesh.vertexCount * (size_t)floats);
    for (int v = 0; v < mesh.vertexCount; ++v)
    {
        const uint32_t* influence = mesh.influences.data() + (size_t)v * (size_t)mesh.InfluenceWords();
        double l[3][4] = {};
        for (int i = 0; i < mesh.bonesPerVertex; ++i)
        {
            double weight = 1.0;
            int index = (int)influence[0];
            if (mesh.bonesPerVertex > 1)
            {
                float w;
                memcpy(&w, &influence[i], 4);
                index = (int)influence[mesh.bonesPerVertex + i];
                if (i > 0 && !(w > 0.0f))
                    continue;
                weight = w;
            }
            const float* m = mesh.matrices.data() + (size_t)index * 16;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    l[r][c] += weight * (double)m[c * 4 + r];
        }
        const float* in = mesh.vertices.data() + (size_t)v * (size_t)floats;
        double* o = out.data() + (size_t)v * (size_t)floats;
        auto rotate = [&](const float* d, double* result, bool translate) {
            for (int r = 0; r < 3; ++r)
                result[r] = l[r][0] * d[0] + l[r][1] * d[1] + l[r][2] * d[2] + (translate ? l[r][3] : 0.0);
        };
        auto normalize = [](double* d) {
            const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (int i = 0; i < 3; ++i)
                d[i] /= len;
        };
        rotate(in, o, true);
        int at = 3;
        if (mesh.normal)
        {
            rotate(in + at, o + at, false);
            normalize(o + at);
            at += 3;
        }
        if (mesh.tangent)
        {
            rotate(in + at, o + at, false);
            normalize(o + at);
            o[at + 3] = in[at + 3];
        }
    }
    return out;
}

// Every value within tolerance relative to the magnitude of its vector (at least 1).
inline ::testing::AssertionResult CompareWithSkinReference(const SkinTestMesh& mesh, const std::vector<float>& gpu,
                                                           double tolerance)
{
    const std::vector<double> expected = SkinReference(mesh);
    if (gpu.size() < expected.size())
        return ::testing::AssertionFailure() << "read back " << gpu.size() << " floats of " << expected.size();
    const int floats = mesh.stride / 4;
    // Vector starts and lengths within one vertex: position, normal, tangent.
    int starts[3] = {0, 3, mesh.normal ? 6 : 3};
    int lengths[3] = {3, mesh.normal ? 3 : 0, mesh.tangent ? 4 : 0};
    const char* names[3] = {"position", "normal", "tangent"};
    for (int v = 0; v < mesh.vertexCount; ++v)
        for (int k = 0; k < 3; ++k)
        {
            if (lengths[k] == 0)
                continue;
            const size_t base = (size_t)v * (size_t)floats + (size_t)starts[k];
            double magnitude = 0.0;
            for (int i = 0; i < lengths[k]; ++i)
                magnitude += expected[base + (size_t)i] * expected[base + (size_t)i];
            const double bound = tolerance * std::max(1.0, std::sqrt(magnitude));
            for (int i = 0; i < lengths[k]; ++i)
            {
                const double e = expected[base + (size_t)i], g = gpu[base + (size_t)i];
                if (!(std::fabs(g - e) <= bound))
                    return ::testing::AssertionFailure() << names[k] << " of vertex " << v << ", component " << i
                                                         << ": GPU " << g << ", reference " << e;
            }
        }
    return ::testing::AssertionSuccess();
}

// The vertex data of a destination for the mesh's skinned vertices: its channels in stream 0,
// storage only.
inline VertexBufferData SkinDestinationData(const SkinTestMesh& mesh)
{
    VertexBufferData data = {};
    data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    if (mesh.normal)
        data.channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
    if (mesh.tangent)
        data.channels[kShaderChannelTangent] = {0, (uint8_t)(mesh.normal ? 24 : 12), kChannelFormatFloat, 4};
    data.streams[0].channelMask = mesh.ChannelMask();
    data.streams[0].stride = (uint8_t)mesh.stride;
    data.bufferSize = mesh.vertexCount * mesh.stride;
    data.vertexCount = mesh.vertexCount;
    return data;
}

// Describes the mesh's skin into the destination to the job.
inline void DescribeSkinJob(GPUSkinningInfo& job, const SkinTestMesh& mesh, VBO* destination)
{
    job.SetVertexCount(mesh.vertexCount);
    job.SetChannelMask(mesh.ChannelMask());
    job.SetStride(mesh.stride);
    job.SetDestVBO(destination);
    job.SetBonesPerVertex(mesh.bonesPerVertex);
}

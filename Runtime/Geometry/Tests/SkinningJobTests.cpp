// The CPU skin job: its edge cases, blend-shape frame selection, smooth normals, and the vector
// and portable paths against a double-precision reference.

#include "Runtime/Geometry/BlendShapeData.h"
#include "Runtime/Geometry/SkinningJob.h"
#include "Runtime/Geometry/VectorKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace
{
std::mt19937& Random()
{
    static std::mt19937 random(1311);
    return random;
}
float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(Random()); }

std::vector<float> Floats(std::initializer_list<float> values) { return std::vector<float>(values); }

// A job over a float stream of the given stride; the caller points it at its buffers.
SkinningJob StreamJob(int stride, int vertices, bool normals, int normalOffset, bool tangents, int tangentOffset)
{
    SkinningJob job;
    job.inStride = job.outStride = stride;
    job.vertexCount = vertices;
    job.skinNormals = normals;
    job.normalOffset = normalOffset;
    job.skinTangents = tangents;
    job.tangentOffset = tangentOffset;
    return job;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// A channel of consecutive one-vertex frames moving vertex 0: frame k by unit axis k (positions)
// and by 10 x axis k (normals).
struct FrameChannel
{
    explicit FrameChannel(const std::vector<float>& fullWeights, bool normals = true)
    {
        for (size_t k = 0; k < fullWeights.size(); ++k)
        {
            BlendShapeVertex v = {};
            (&v.vertex.x)[k] = 1.0f;
            (&v.normal.x)[k] = 10.0f;
            v.index = 0;
            data.vertices.push_back(v);
            data.shapes.push_back(MeshBlendShape{uint32_t(k), 1, normals, false});
            data.fullWeights.push_back(fullWeights[k]);
        }
        data.channels.push_back(MeshBlendShapeChannel{"shape", 0, 0, int32_t(fullWeights.size())});
    }
    // The position and normal of vertex 0 (starting at zero) after the job applies weight.
    std::vector<float> Apply(float weight, bool skinNormals = true)
    {
        std::vector<float> source(6, 0.0f), out(6, -1.0f);
        SkinningJob job = StreamJob(24, 1, skinNormals, 12, false, 0);
        job.blendshapeCount = 1;
        job.Allocate();
        job.blendshapeWeights[0] = weight;
        job.blendshapes = &data;
        job.inVertices = source.data();
        job.outVertices = out.data();
        RunSkinningJob(job);
        job.Release();
        return out;
    }
    BlendShapeData data;
};

struct FrameCase
{
    std::vector<float> fullWeights;
    float weight;
    std::vector<float> applied; // per frame
};

class BlendShapeFrameTest : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P(BlendShapeFrameTest, WeightSelectsAndScalesFrames)
{
    const FrameCase& c = GetParam();
    FrameChannel channel(c.fullWeights);
    const std::vector<float> out = channel.Apply(c.weight);
    for (size_t k = 0; k < c.applied.size(); ++k)
    {
        EXPECT_NEAR(c.applied[k], out[k], 1e-6f) << "frame " << k << " position";
        EXPECT_NEAR(10.0f * c.applied[k], out[3 + k], 1e-5f) << "frame " << k << " normal";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, BlendShapeFrameTest,
    ::testing::Values(
        // One frame of full weight 100.
        FrameCase{{100}, 50, {0.5f}}, FrameCase{{100}, 100, {1}}, FrameCase{{100}, 150, {1}},
        FrameCase{{100}, 200, {1}}, FrameCase{{100}, 0.0001f, {0}}, FrameCase{{100}, 0, {0}},
        FrameCase{{100}, -40, {0}},
        // Frames at 50 and 100.
        FrameCase{{50, 100}, 25, {0.5f, 0}}, FrameCase{{50, 100}, 75, {0.5f, 0.5f}},
        FrameCase{{50, 100}, 100, {0, 1}}, FrameCase{{50, 100}, 120, {0, 1}}, FrameCase{{50, 100}, 150, {0, 1}},
        // A weight at a frame's full weight: that frame alone.
        FrameCase{{50, 100}, 50, {1, 0}}, FrameCase{{20, 50, 100}, 50, {0, 1, 0}},
        // Two frames of one full weight: the later frame.
        FrameCase{{50, 50}, 50, {0, 1}}, FrameCase{{50, 50}, 80, {0, 1}}));

TEST(BlendShapeFrameTest, FrameWithoutNormalsMovesOnlyPositions)
{
    FrameChannel channel({100}, false);
    const std::vector<float> out = channel.Apply(100);
    EXPECT_EQ(Floats({1, 0, 0, 0, 0, 0}), out);
    // A job that does not skin normals leaves them even for a frame that has them.
    FrameChannel withNormals({100});
    EXPECT_EQ(Floats({1, 0, 0, 0, 0, 0}), withNormals.Apply(100, false));
}

// The job's edge cases on a two-vertex stream.
TEST(SkinningJobTest, EdgeCases)
{
    const Matrix4x4f palette[2] = {Translation(10, 0, 0), Translation(0, 20, 0)};
    BlendShapeData shapes;
    shapes.vertices.push_back(BlendShapeVertex{Vector3f(1, 2, 3), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1});
    shapes.shapes.push_back(MeshBlendShape{0, 1, false, false});
    shapes.fullWeights.push_back(100.0f);
    shapes.channels.push_back(MeshBlendShapeChannel{"a", 0, 0, 1});
    const int32_t oneBone[2] = {1, 0}; // vertex 0 -> bone 1, vertex 1 -> bone 0

    struct Case
    {
        const char* name;
        int stride;
        bool normals, tangents;
        int tangentOffset;
        int bones;         // 0: no palette
        float blendWeight; // 0: no blend shapes
        std::vector<float> expected; // vertex 1
    };
    const std::vector<Case> cases = {
        // Neither bones nor blend shapes: a byte copy (the tangent w included).
        {"copy", 40, true, true, 24, 0, 0, {5, 6, 7, 0, 1, 0, 1, 0, 0, -1}},
        // Blend shapes without bones: source plus deltas, nothing transformed.
        {"blend only", 40, true, true, 24, 0, 50, {5.5f, 7, 8.5f, 0, 1, 0, 1, 0, 0, -1}},
        // Tangents without normals: positions skinned by bone 0, tangent bytes copied.
        {"tangents only", 28, false, true, 12, 1, 0, {15, 6, 7, 1, 0, 0, -1}},
        // One bone per vertex: the full matrix of the listed bone.
        {"one bone", 24, true, false, 0, 1, 0, {15, 6, 7, 0, 1, 0}},
        // Blend shapes then bones.
        {"blend then bones", 24, true, false, 0, 1, 100, {16, 8, 10, 0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int floats = c.stride / 4;
        // The kernels may read 16 bytes past the source, as every vertex buffer allows.
        std::vector<float> source(2 * floats + 4, 0.0f), out(2 * floats, -99.0f);
        float* v1 = source.data() + floats;
        v1[0] = 5, v1[1] = 6, v1[2] = 7;
        if (c.normals)
            v1[4] = 1;
        if (c.tangents)
        {
            v1[c.tangentOffset / 4] = 1;
            v1[c.tangentOffset / 4 + 3] = -1;
        }
        SkinningJob job = StreamJob(c.stride, 2, c.normals, 12, c.tangents, c.tangentOffset);
        job.boneCount = c.bones ? 2 : 0;
        job.bonesPerVertex = 1;
        job.compactSkin = oneBone;
        job.blendshapeCount = c.blendWeight > 0 ? 1 : 0;
        job.Allocate();
        if (c.bones)
            std::memcpy(job.cachedPose, palette, sizeof(palette));
        if (c.blendWeight > 0)
        {
            job.blendshapeWeights[0] = c.blendWeight;
            job.blendshapes = &shapes;
        }
        job.inVertices = source.data();
        job.outVertices = out.data();
        RunSkinningJob(job);
        job.Release();
        EXPECT_EQ(nullptr, job.allocatedBuffer);
        EXPECT_EQ(source.data(), job.inVertices); // the temporary copy is not left behind
        EXPECT_EQ(c.expected, std::vector<float>(out.begin() + floats, out.end()));
        EXPECT_EQ(std::vector<float>(4, 0.0f), std::vector<float>(source.end() - 4, source.end()));
    }
}

TEST(SkinningJobTest, AllocateLaysOutPaletteThenWeights)
{
    SkinningJob job;
    job.Allocate();
    EXPECT_EQ(nullptr, job.allocatedBuffer);
    job.boneCount = 3;
    job.blendshapeCount = 2;
    job.Allocate();
    ASSERT_NE(nullptr, job.allocatedBuffer);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(job.allocatedBuffer) % 64);
    EXPECT_EQ(job.allocatedBuffer, static_cast<void*>(job.cachedPose));
    EXPECT_EQ(job.cachedPose + 48, job.blendshapeWeights);
    job.Release();
    job.Release();
    EXPECT_EQ(nullptr, job.cachedPose);
}

TEST(CalculateNormalsTest, UnusedVertexAndDegenerateTriangle)
{
    // Vertices 0-2 a triangle in the xy plane, 3 unused, 4 only in a degenerate triangle.
    const float positions[] = {0, 0, 0, 2, 0, 0, 0, 2, 0, 5, 5, 5, 1, 1, 0};
    const uint32_t triangles[] = {0, 1, 2, 4, 4, 1};
    float normals[5 * 4];
    std::fill(std::begin(normals), std::end(normals), 7.0f);
    CalculateNormals(positions, 12, triangles, 5, 2, normals, 16); // normals strided, w untouched
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Floats({0, 0, 1, 7}), std::vector<float>(normals + 4 * i, normals + 4 * i + 4)) << i;
    EXPECT_EQ(Floats({0, 0, 0, 7}), std::vector<float>(normals + 12, normals + 16));
    EXPECT_EQ(Floats({0, 0, 0, 7}), std::vector<float>(normals + 16, normals + 20));
}

// ---- differential: both paths against double precision

struct Reference
{
    std::vector<double> values; // per vertex: position, normal, tangent xyz
    std::vector<double> scale;  // sum of the magnitudes that went into each value
};

struct DifferentialCase
{
    int bones;
    int kind; // SkinStreamKind
    bool blendShapes;
};

class SkinningDifferentialTest : public ::testing::TestWithParam<DifferentialCase>
{
protected:
    enum { kVertices = 10000, kBones = 30, kChannels = 3 };

    void SetUp() override
    {
        const DifferentialCase c = GetParam();
        stride = (int)GetSkinStreamStride(c.kind);
        source.resize(size_t(kVertices) * stride / 4);
        for (float& f : source)
            f = Uniform(-2.0f, 2.0f);
        palette.resize(kBones);
        for (Matrix4x4f& m : palette)
        {
            for (float& f : m.m_Data)
                f = Uniform(-1.5f, 1.5f);
            m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
            m.m_Data[15] = 1.0f;
        }
        four.resize(kVertices);
        two.resize(kVertices);
        one.resize(kVertices);
        for (int i = 0; i < kVertices; ++i)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                four[i].weight[k] = Uniform(0.0f, 1.0f);
                four[i].boneIndex[k] = int32_t(Random()() % kBones);
                sum += four[i].weight[k];
            }
            for (float& w : four[i].weight)
                w /= sum;
            two[i] = TwoBoneInfluence{{four[i].weight[0], 1.0f - four[i].weight[0]},
                                      {four[i].boneIndex[0], four[i].boneIndex[1]}};
            one[i] = four[i].boneIndex[0];
        }
        if (c.blendShapes)
            for (int ch = 0; ch < kChannels; ++ch)
            {
                const uint32_t first = (uint32_t)shapes.vertices.size();
                for (int i = ch; i < kVertices; i += 7)
                    shapes.vertices.push_back(BlendShapeVertex{
                        Vector3f(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)),
                        Vector3f(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)),
                        Vector3f(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)), uint32_t(i)});
                shapes.shapes.push_back(
                    MeshBlendShape{first, uint32_t(shapes.vertices.size() - first), true, true});
                shapes.fullWeights.push_back(100.0f);
                shapes.channels.push_back(MeshBlendShapeChannel{"c", 0, ch, 1});
                weights.push_back(20.0f + 30.0f * ch);
            }
    }

    const void* Influences() const
    {
        const int bones = GetParam().bones;
        return bones == 1 ? (const void*)one.data() : bones == 2 ? (const void*)two.data() : (const void*)four.data();
    }

    Reference ComputeReference() const
    {
        const DifferentialCase c = GetParam();
        const int floats = stride / 4;
        std::vector<double> in(source.begin(), source.end());
        for (size_t ch = 0; ch < weights.size(); ++ch)
        {
            const MeshBlendShape& frame = shapes.shapes[ch];
            const double s = weights[ch] / 100.0;
            for (uint32_t j = 0; j < frame.vertexCount; ++j)
            {
                const BlendShapeVertex& v = shapes.vertices[frame.firstVertex + j];
                double* p = in.data() + size_t(v.index) * floats;
                const Vector3f* deltas[3] = {&v.vertex, &v.normal, &v.tangent};
                for (int part = 0; part <= c.kind; ++part)
                    for (int a = 0; a < 3; ++a)
                        p[part * 3 + a] += s * (&deltas[part]->x)[a];
            }
        }
        Reference ref;
        ref.values.assign(size_t(kVertices) * 9, 0.0);
        ref.scale.assign(size_t(kVertices) * 9, 0.0);
        for (int i = 0; i < kVertices; ++i)
        {
            int index[4];
            double weight[4];
            int n = c.bones;
            for (int k = 0; k < n; ++k)
            {
                index[k] = c.bones == 1 ? one[i] : c.bones == 2 ? two[i].boneIndex[k] : four[i].boneIndex[k];
                weight[k] = c.bones == 1 ? 1.0 : c.bones == 2 ? two[i].weight[k] : four[i].weight[k];
            }
            const double* p = in.data() + size_t(i) * floats;
            for (int part = 0; part <= c.kind; ++part)
                for (int r = 0; r < 3; ++r)
                {
                    double sum = 0.0, magnitude = 0.0;
                    for (int k = 0; k < n; ++k)
                    {
                        const float* m = palette[index[k]].m_Data;
                        for (int col = 0; col < 3; ++col)
                        {
                            const double term = weight[k] * m[col * 4 + r] * p[part * 3 + col];
                            sum += term;
                            magnitude += std::fabs(term);
                        }
                        if (part == 0)
                        {
                            sum += weight[k] * m[12 + r];
                            magnitude += std::fabs(weight[k] * m[12 + r]);
                        }
                    }
                    ref.values[size_t(i) * 9 + part * 3 + r] = sum;
                    ref.scale[size_t(i) * 9 + part * 3 + r] = magnitude;
                }
        }
        return ref;
    }

    // Runs the job from a source of the given layout into an exact-size destination whose
    // guard bytes around it must stay untouched.
    void RunAndCompare(const Reference& ref, bool vectorPath, int padding, const char* label)
    {
        SCOPED_TRACE(label);
        const DifferentialCase c = GetParam();
        const int floats = stride / 4;
        const int layoutStride = stride + padding;
        // Packed layout: 0, 12, 24; padded layout shifts normal and tangent by 4 bytes.
        const int normalOffset = 12 + (padding ? 4 : 0), tangentOffset = 24 + (padding ? 8 : 0);
        const int offsets[3] = {0, normalOffset, tangentOffset};
        std::vector<uint8_t> in(size_t(kVertices) * layoutStride + 16, 0xEE);
        for (int i = 0; i < kVertices; ++i)
            for (int part = 0; part <= c.kind; ++part)
                std::memcpy(&in[size_t(i) * layoutStride + offsets[part]], &source[size_t(i) * floats + part * 3],
                            part == 2 ? 16 : 12);
        const size_t outBytes = size_t(kVertices) * layoutStride;
        const size_t guard = 64;
        uint8_t* block = static_cast<uint8_t*>(std::malloc(outBytes + 2 * guard));
        std::memset(block, 0xA5, outBytes + 2 * guard);
        uint8_t* out = block + guard;

        SkinningJob job = StreamJob(layoutStride, kVertices, c.kind >= 1, normalOffset, c.kind == 2, tangentOffset);
        job.bonesPerVertex = c.bones;
        job.compactSkin = Influences();
        job.boneCount = kBones;
        job.blendshapeCount = (int)weights.size();
        job.Allocate();
        std::memcpy(job.cachedPose, palette.data(), sizeof(Matrix4x4f) * kBones);
        if (!weights.empty())
        {
            std::memcpy(job.blendshapeWeights, weights.data(), sizeof(float) * weights.size());
            job.blendshapes = &shapes;
        }
        job.inVertices = in.data();
        job.outVertices = out;
        SkinningJob empty = job;
        empty.vertexCount = 0;
        EXPECT_EQ(padding == 0, SkinVerticesVectorPath(empty)) << "the vector path takes packed streams only";
        std::vector<uint8_t> blended;
        if (vectorPath)
            RunSkinningJob(job);
        else
        {
            if (!weights.empty())
            {
                blended.resize(in.size());
                ApplyBlendShapes(job, blended.data());
                job.inVertices = blended.data();
            }
            SkinVerticesPortablePath(job);
        }
        job.Release();

        for (size_t g = 0; g < guard; ++g)
        {
            ASSERT_EQ(0xA5, block[g]) << "wrote before the destination";
            ASSERT_EQ(0xA5, block[guard + outBytes + g]) << "wrote after the destination";
        }
        for (int i = 0; i < kVertices; ++i)
            for (int part = 0; part <= c.kind; ++part)
            {
                float got[4];
                std::memcpy(got, out + size_t(i) * layoutStride + offsets[part], part == 2 ? 16 : 12);
                for (int r = 0; r < 3; ++r)
                {
                    const double want = ref.values[size_t(i) * 9 + part * 3 + r];
                    const double tolerance = 1e-5 * std::max(1.0, ref.scale[size_t(i) * 9 + part * 3 + r]);
                    ASSERT_NEAR(want, got[r], tolerance) << "vertex " << i << " part " << part << " row " << r;
                }
                if (part == 2)
                {
                    ASSERT_EQ(source[size_t(i) * floats + 9], got[3]) << "tangent w of vertex " << i;
                }
            }
        std::free(block);
    }

    int stride = 0;
    std::vector<float> source;
    std::vector<Matrix4x4f> palette;
    std::vector<BoneInfluence> four;
    std::vector<TwoBoneInfluence> two;
    std::vector<int32_t> one;
    BlendShapeData shapes;
    std::vector<float> weights;
};

TEST_P(SkinningDifferentialTest, BothPathsEqualDoublePrecision)
{
    const Reference ref = ComputeReference();
    RunAndCompare(ref, true, 0, "vector path");
    RunAndCompare(ref, false, 0, "portable path, packed");
    RunAndCompare(ref, false, 8, "portable path, padded stride and shifted offsets");
}

std::vector<DifferentialCase> DifferentialCases()
{
    std::vector<DifferentialCase> cases;
    for (int bones : {1, 2, 4})
        for (int kind = 0; kind < 3; ++kind)
            for (bool blend : {false, true})
                cases.push_back(DifferentialCase{bones, kind, blend});
    return cases;
}

std::string DifferentialName(const ::testing::TestParamInfo<DifferentialCase>& info)
{
    static const char* kinds[] = {"Positions", "Normals", "Tangents"};
    return "Bones" + std::to_string(info.param.bones) + kinds[info.param.kind] +
           (info.param.blendShapes ? "Blended" : "");
}

INSTANTIATE_TEST_SUITE_P(BonesChannelsBlend, SkinningDifferentialTest, ::testing::ValuesIn(DifferentialCases()),
                         DifferentialName);
} // namespace

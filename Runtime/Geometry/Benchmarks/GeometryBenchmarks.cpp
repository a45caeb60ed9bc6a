// The vector kernels against their scalar twins and memcpy of the bytes they write, and one skin
// job against its portable loops, in one run.
#include <benchmark/benchmark.h>

#include "Runtime/Geometry/SkinningJob.h"
#include "Runtime/Geometry/VectorKernels.h"
#include "Runtime/Geometry/VertexTransform.h"

#include <cstring>
#include <random>
#include <vector>

namespace
{
std::vector<float> RandomFloats(size_t n)
{
    std::mt19937 random(9);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& f : v)
        f = u(random);
    return v;
}

Matrix4x4f TestMatrix()
{
    Matrix4x4f m;
    m.SetIdentity();
    m.m_Data[0] = 0.8f;
    m.m_Data[1] = 0.6f;
    m.m_Data[4] = -0.6f;
    m.m_Data[5] = 0.8f;
    m.m_Data[12] = 3.0f;
    return m;
}

// 6,000 vertices with position, normal, colour and two UV sets (44 bytes), as the batcher sees them.
struct TransformFixture
{
    enum { kVertices = 6000, kStride = 44 };
    std::vector<float> source = RandomFloats(kVertices * kStride / 4 + 4);
    std::vector<uint8_t> dest = std::vector<uint8_t>(kVertices * kStride + 64);
    VertexChannelSource channels[kVertexChannelCount] = {};
    TransformFixture()
    {
        const uint8_t* base = reinterpret_cast<const uint8_t*>(source.data());
        const size_t offsets[5] = {0, 12, 24, 28, 36};
        for (int c = 0; c < 5; ++c)
            channels[c] = VertexChannelSource{base + offsets[c], kStride};
    }
};

void BM_TransformVerticesSSE2(benchmark::State& state)
{
    TransformFixture f;
    const Matrix4x4f m = TestMatrix();
    for (auto _ : state)
    {
        TransformVertices(f.channels, f.dest.data(), m, TransformFixture::kVertices, false);
        benchmark::DoNotOptimize(f.dest.data());
    }
    state.SetBytesProcessed(state.iterations() * TransformFixture::kVertices * TransformFixture::kStride);
}
BENCHMARK(BM_TransformVerticesSSE2);

void BM_TransformVerticesScalar(benchmark::State& state)
{
    TransformFixture f;
    const Matrix4x4f m = TestMatrix();
    const uint8_t* base = reinterpret_cast<const uint8_t*>(f.source.data());
    for (auto _ : state)
    {
        TransformVertexStreamScalar[1][5](base, base + TransformFixture::kVertices * TransformFixture::kStride,
                                          base + 24, m, f.dest.data(), TransformFixture::kStride, nullptr,
                                          GetNormalTransformFactor(m));
        benchmark::DoNotOptimize(f.dest.data());
    }
    state.SetBytesProcessed(state.iterations() * TransformFixture::kVertices * TransformFixture::kStride);
}
BENCHMARK(BM_TransformVerticesScalar);

void BM_TransformVerticesMemcpyReference(benchmark::State& state)
{
    TransformFixture f;
    for (auto _ : state)
    {
        std::memcpy(f.dest.data(), f.source.data(), TransformFixture::kVertices * TransformFixture::kStride);
        benchmark::DoNotOptimize(f.dest.data());
    }
    state.SetBytesProcessed(state.iterations() * TransformFixture::kVertices * TransformFixture::kStride);
}
BENCHMARK(BM_TransformVerticesMemcpyReference);

// The nine skinning members over 10,000 vertices; args: bones row, stream kind.
struct SkinFixture
{
    enum { kVertices = 10000 };
    std::vector<Matrix4x4f> palette = std::vector<Matrix4x4f>(32);
    std::vector<int32_t> one;
    std::vector<TwoBoneInfluence> two;
    std::vector<BoneInfluence> four;
    std::vector<float> source = RandomFloats(kVertices * 10 + 4);
    std::vector<float> dest = std::vector<float>(kVertices * 10);
    SkinFixture()
    {
        std::mt19937 random(4);
        for (auto& m : palette)
            m = TestMatrix();
        for (int i = 0; i < kVertices; ++i)
        {
            const int32_t b[4] = {(int32_t)(random() % 32), (int32_t)(random() % 32), (int32_t)(random() % 32),
                                  (int32_t)(random() % 32)};
            one.push_back(b[0]);
            two.push_back(TwoBoneInfluence{{0.6f, 0.4f}, {b[0], b[1]}});
            four.push_back(BoneInfluence{{0.4f, 0.3f, 0.2f, 0.1f}, {b[0], b[1], b[2], b[3]}});
        }
    }
    const void* Influences(int row) const
    {
        return row == 0 ? (const void*)one.data() : row == 1 ? (const void*)two.data() : (const void*)four.data();
    }
};

template<bool SSE2>
void BM_SkinVertices(benchmark::State& state)
{
    SkinFixture f;
    const int row = (int)state.range(0), kind = (int)state.range(1);
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(f.source.data());
    const uint8_t* end = begin + SkinFixture::kVertices * GetSkinStreamStride(kind);
    const SkinVerticesFunction kernel = SSE2 ? SkinVerticesSSE2[row][kind] : SkinVerticesScalar[row][kind];
    for (auto _ : state)
    {
        kernel(f.palette.data(), begin, end, f.Influences(row), f.dest.data());
        benchmark::DoNotOptimize(f.dest.data());
    }
    state.SetItemsProcessed(state.iterations() * SkinFixture::kVertices);
}
BENCHMARK_TEMPLATE(BM_SkinVertices, true)->ArgsProduct({{0, 1, 2}, {0, 1, 2}})->ArgNames({"bonesRow", "stream"});
BENCHMARK_TEMPLATE(BM_SkinVertices, false)->ArgsProduct({{0, 1, 2}, {0, 1, 2}})->ArgNames({"bonesRow", "stream"});

struct PaletteFixture
{
    std::vector<Matrix4x4f> a = std::vector<Matrix4x4f>(100), b = std::vector<Matrix4x4f>(100),
                            out = std::vector<Matrix4x4f>(100), scratch = std::vector<Matrix4x4f>(100);
    Matrix4x4f base = TestMatrix();
    PaletteFixture()
    {
        std::vector<float> f = RandomFloats(3200);
        std::memcpy(a.data(), f.data(), 6400);
        std::memcpy(b.data(), f.data() + 1600, 6400);
    }
};

void BM_MultiplyMatrixArray4x4(benchmark::State& state)
{
    PaletteFixture f;
    for (auto _ : state)
    {
        MultiplyMatrixArray4x4(&f.base, f.a.data(), f.b.data(), f.out.data(), 100);
        benchmark::DoNotOptimize(f.out.data());
    }
}
BENCHMARK(BM_MultiplyMatrixArray4x4);

void BM_MultiplyMatrix4x4Twice100Reference(benchmark::State& state)
{
    PaletteFixture f;
    for (auto _ : state)
    {
        for (size_t i = 0; i < 100; ++i)
        {
            MultiplyMatrix4x4(&f.base, &f.a[i], &f.scratch[i]);
            MultiplyMatrix4x4(&f.scratch[i], &f.b[i], &f.out[i]);
        }
        benchmark::DoNotOptimize(f.out.data());
    }
}
BENCHMARK(BM_MultiplyMatrix4x4Twice100Reference);
} // namespace

// One four-bone skin job over 10,000 vertices with normals and tangents: the job (vector path)
// against the portable loops on the same record. Arg: 0 the job, 1 the portable path.
void BM_SkinningJobFourBones(benchmark::State& state)
{
    SkinFixture f;
    SkinningJob job;
    job.bonesPerVertex = 4;
    job.compactSkin = f.four.data();
    job.boneCount = 32;
    job.inVertices = f.source.data();
    job.outVertices = f.dest.data();
    job.inStride = job.outStride = 40;
    job.normalOffset = 12;
    job.tangentOffset = 24;
    job.skinNormals = job.skinTangents = true;
    job.vertexCount = SkinFixture::kVertices;
    job.Allocate();
    std::memcpy(job.cachedPose, f.palette.data(), sizeof(Matrix4x4f) * 32);
    const bool portable = state.range(0) == 1;
    for (auto _ : state)
    {
        if (portable)
            SkinVerticesPortablePath(job);
        else
            RunSkinningJob(job);
        benchmark::DoNotOptimize(f.dest.data());
    }
    job.Release();
    state.SetItemsProcessed(state.iterations() * SkinFixture::kVertices);
}
BENCHMARK(BM_SkinningJobFourBones)->Arg(0)->Arg(1)->ArgName("portable");

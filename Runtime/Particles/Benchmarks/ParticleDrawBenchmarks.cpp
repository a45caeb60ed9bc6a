// The particle draw's hot paths against plain C++ doing the same work in one run: billboard
// vertices (rotation and the texture sheet on) into the same 52-byte layout, and the sort by
// distance (keys, permutation and swaps) against std::sort of the keys with an index array and a
// gather copy.

#include <benchmark/benchmark.h>

#if VOREL_WITH_SCRIPTING_RUNTIME

#include "Runtime/Particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
const size_t kBillboards = 100000;
const size_t kSorted = 10000;

void FillParticles(ParticleSystemParticles& ps, size_t n)
{
    ps.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        const float f = float(i);
        ps.position[i] = Vector3f(std::sin(f) * 20.0f, std::cos(f * 0.7f) * 20.0f, -5.0f - float(i % 97));
        ps.velocity[i] = ps.stepVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        ps.rotation[i] = f * 0.01f;
        ps.size[i] = 1.0f;
        ps.color[i] = ColorRGBA32{255, 128, 64, 255};
        ps.randomSeed[i] = uint32_t(i);
        ps.lifetime[i] = 5.0f - float(i % 50) * 0.1f;
        ps.startLifetime[i] = 5.0f;
    }
}

ParticleDrawParams BillboardParams()
{
    ParticleDrawParams p;
    std::memset(&p, 0, sizeof(p));
    p.viewMatrix.SetIdentity();
    p.tilesX = 4;
    p.tilesY = 2;
    p.frameCount = 8.0f;
    p.invTilesX = 0.25f;
    p.invTilesY = 0.5f;
    p.maxSizeSlope = -0.5f;
    p.hasSheetPositions = true;
    p.cornerNormalWeight = 0.70710677f;
    p.facingNormal = Vector3f(0.0f, 0.0f, 0.0f);
    return p;
}

struct BillboardInput
{
    BillboardInput() : colors(kBillboards), sizes(kBillboards, 1.0f), vertices(kBillboards * 4)
    {
        FillParticles(particles, kBillboards);
        data.colors = colors.data();
        data.sizes = sizes.data();
        data.sheetPositions.resize_uninitialized(kBillboards);
        for (size_t i = 0; i < kBillboards; ++i)
            data.sheetPositions[i] = float(i % 100) * 0.01f;
    }
    ParticleSystemParticles particles;
    std::vector<ColorRGBA32> colors;
    std::vector<float> sizes;
    ParticleRenderData data;
    std::vector<ParticleVertex> vertices;
};

void BM_BillboardVertices(benchmark::State& state)
{
    BillboardInput in;
    const ParticleDrawParams params = BillboardParams();
    Matrix4x4f mv;
    mv.SetIdentity();
    for (auto _ : state)
    {
        ParticleSystemRenderer::GenerateVertices(params, mv, in.particles, in.data, in.vertices.data(), 0, kBillboards, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBillboards);
}
BENCHMARK(BM_BillboardVertices)->Unit(benchmark::kMicrosecond);

// Reference: the same transform, size limit, corners, normals and sheet frames in one loop.
void BM_PlainBillboardVertices(benchmark::State& state)
{
    BillboardInput in;
    const ParticleDrawParams p = BillboardParams();
    Matrix4x4f mv;
    mv.SetIdentity();
    for (auto _ : state)
    {
        ParticleVertex* v = in.vertices.data();
        for (size_t i = 0; i < kBillboards; ++i, v += 4)
        {
            const Vector3f pos = mv.MultiplyPoint3(in.particles.position[i]);
            const float limit = p.maxSizeSlope * pos.z + p.maxSizeOffset;
            const float h = (limit < in.sizes[i] ? limit : in.sizes[i]) * 0.5f;
            const float c = std::cos(in.particles.rotation[i]), s = std::sin(in.particles.rotation[i]);
            const Vector3f x(c * h, -s * h, 0.0f), y(s * h, c * h, 0.0f);
            const float f = in.data.sheetPositions[i] * p.frameCount;
            const uint32_t frame = uint32_t(f > 0.0f ? f : 0.0f);
            const float blend = f - float(frame);
            const float uL = float(frame % 4u) * p.invTilesX, vB = (1.0f - p.invTilesY) - float(frame / 4u) * p.invTilesY;
            const float nL = float((frame + 1) % 4u) * p.invTilesX,
                        nB = (1.0f - p.invTilesY) - float((frame + 1) / 4u) * p.invTilesY;
            const float cu[4] = {uL, uL + p.invTilesX, uL + p.invTilesX, uL};
            const float cv[4] = {vB + p.invTilesY, vB + p.invTilesY, vB, vB};
            const float nu[4] = {nL, nL + p.invTilesX, nL + p.invTilesX, nL};
            const float nv[4] = {nB + p.invTilesY, nB + p.invTilesY, nB, nB};
            const Vector3f corners[4] = {y - x, x + y, x - y, Vector3f(0.0f, 0.0f, 0.0f) - x - y};
            for (int k = 0; k < 4; ++k)
            {
                v[k].position = pos + corners[k];
                v[k].normal = p.facingNormal + corners[k] * (p.cornerNormalWeight / h);
                v[k].color = in.colors[i];
                v[k].u = cu[k];
                v[k].v = cv[k];
                v[k].nextU = nu[k];
                v[k].nextV = nv[k];
                v[k].blend = blend;
                v[k].unused = 0.0f;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBillboards);
}
BENCHMARK(BM_PlainBillboardVertices)->Unit(benchmark::kMicrosecond);

void BM_SortByDistance(benchmark::State& state)
{
    ParticleSystemParticles source, work;
    FillParticles(source, kSorted);
    Matrix3x3f view;
    view.SetIdentity();
    for (auto _ : state)
    {
        state.PauseTiming();
        work.Resize(kSorted);
        work.AppendFrom(source, 0, false, false);
        state.ResumeTiming();
        ParticleSystemRenderer::SortParticles(work, view, 1, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSorted);
}
BENCHMARK(BM_SortByDistance)->Unit(benchmark::kMicrosecond);

// Reference: std::sort of the same keys with an index array, then a gather copy of every array.
void BM_PlainSortByDistance(benchmark::State& state)
{
    ParticleSystemParticles source, work, sorted;
    FillParticles(source, kSorted);
    sorted.Resize(kSorted);
    std::vector<std::pair<int32_t, uint32_t>> keys(kSorted);
    for (auto _ : state)
    {
        state.PauseTiming();
        work.Resize(kSorted);
        work.AppendFrom(source, 0, false, false);
        state.ResumeTiming();
        for (size_t i = 0; i < kSorted; ++i)
            keys[i] = {int32_t(work.position[i].z * 40000.0f), uint32_t(i)};
        std::sort(keys.begin(), keys.end(),
                  [](const std::pair<int32_t, uint32_t>& a, const std::pair<int32_t, uint32_t>& b) { return a.first < b.first; });
        for (size_t i = 0; i < kSorted; ++i)
        {
            const uint32_t k = keys[i].second;
            sorted.position[i] = work.position[k];
            sorted.velocity[i] = work.velocity[k];
            sorted.stepVelocity[i] = work.stepVelocity[k];
            sorted.rotation[i] = work.rotation[k];
            sorted.size[i] = work.size[k];
            sorted.color[i] = work.color[k];
            sorted.randomSeed[i] = work.randomSeed[k];
            sorted.lifetime[i] = work.lifetime[k];
            sorted.startLifetime[i] = work.startLifetime[k];
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSorted);
}
BENCHMARK(BM_PlainSortByDistance)->Unit(benchmark::kMicrosecond);
} // namespace

#endif

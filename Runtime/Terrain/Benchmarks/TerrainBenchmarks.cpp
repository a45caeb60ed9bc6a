// The heightmap's hot paths against plain references in the same run: interpolated heights at
// 10^5 random points of a 513 x 513 map against a plain two-triangle interpolation over the raw
// samples, and a 64 x 64 height edit with the physics height field present against the kit's
// modifySamples of the same block plus a plain loop computing the same nodes' errors and ranges.

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Terrain/TerrainData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
const int kSide = 513;

// The object model with the built modules (3D physics with its SDK, terrain), once per process,
// and one terrain data with a rolling 513 x 513 map of size 1000 x 200 x 1000 and its height field.
TerrainData& Terrain()
{
    static TerrainData* data = nullptr;
    if (data)
        return *data;
    RegisterObjectModelStartupCallbacks();
    RunStaticInitCallbacks();
    InitializeObjectModel();
    RunClassStaticInitializers();
    PhysicsManager* manager =
        static_cast<PhysicsManager*>(Object::Produce(ClassID::PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerSlot::PhysicsManager, manager);
    manager->Reset();
    manager->AfterLoad(kAwakeDefault);
    data = static_cast<TerrainData*>(Object::Produce(ClassID::TerrainData, 0, kMemTerrain, kCreateObjectDefault));
    data->Reset();
    data->AfterLoad(kAwakeDefault);
    Heightmap& map = data->GetHeightmap();
    map.SetResolution(kSide);
    std::vector<float> values(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            values[size_t(x) + size_t(y) * kSide] = 0.5f + 0.3f * std::sin(x * 0.05f) * std::cos(y * 0.037f);
    map.SetHeights(0, 0, kSide, kSide, values.data(), false);
    map.SetSize(Vector3f(1000, 200, 1000));
    map.GetHeightField();
    return *data;
}

std::vector<std::pair<float, float>> Points()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<std::pair<float, float>> points(100000);
    for (auto& p : points)
        p = {unit(random), unit(random)};
    return points;
}

// The reference: the two triangles of the cell over the raw x-major samples.
float PlainInterpolatedHeight(const int16_t* samples, int side, float scaleY, float x, float y)
{
    const float fx = x * float(side - 1), fy = y * float(side - 1);
    const int ix = std::min(int(fx), side - 2), iy = std::min(int(fy), side - 2);
    const float tx = fx - float(ix), ty = fy - float(iy);
    const int16_t* p = samples + size_t(ix) * side + iy;
    const float h00 = float(p[0]) * scaleY / 32766.0f, h01 = float(p[1]) * scaleY / 32766.0f;
    const float h10 = float(p[side]) * scaleY / 32766.0f, h11 = float(p[side + 1]) * scaleY / 32766.0f;
    return tx > ty ? h00 + tx * (h10 - h00) + ty * (h11 - h10) : h00 + ty * (h01 - h00) + tx * (h11 - h01);
}

void BM_InterpolatedHeight_PlainReference(benchmark::State& state)
{
    const Heightmap& map = Terrain().GetHeightmap();
    const std::vector<std::pair<float, float>> points = Points();
    for (auto _ : state)
    {
        float sum = 0;
        for (const auto& p : points)
            sum += PlainInterpolatedHeight(map.GetSamples().data(), kSide, map.GetScale().y, p.first, p.second);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_InterpolatedHeight_PlainReference)->Unit(benchmark::kMicrosecond);

void BM_InterpolatedHeight_Heightmap(benchmark::State& state)
{
    const Heightmap& map = Terrain().GetHeightmap();
    const std::vector<std::pair<float, float>> points = Points();
    for (auto _ : state)
    {
        float sum = 0;
        for (const auto& p : points)
            sum += map.GetInterpolatedHeight(p.first, p.second);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_InterpolatedHeight_Heightmap)->Unit(benchmark::kMicrosecond);

// ---- a 64 x 64 edit ----

const int kBlockX = 200, kBlockY = 300, kBlock = 64;

std::vector<float> Block(int phase)
{
    std::vector<float> block(size_t(kBlock) * kBlock);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = 0.3f + 0.001f * float((i + size_t(phase)) % 97);
    return block;
}

// The reference's node work: every node whose samples meet the block, its bilinear error over the
// fine samples it covers and its range, over plain arrays.
void PlainNodeUpdate(const std::vector<int16_t>& s, int levels, float scaleY, std::vector<float>& errors,
                     std::vector<float>& ranges)
{
    const double toWorld = double(scaleY) / 32766.0;
    int offset = 0;
    for (int level = 0; level <= levels; ++level)
    {
        const int nodes = 1 << (levels - level), step = 1 << level, span = 16 * step;
        for (int ny = 0; ny < nodes; ++ny)
            for (int nx = 0; nx < nodes; ++nx)
            {
                const int x0 = nx * span, y0 = ny * span;
                if (x0 > kBlockX + kBlock || x0 + 17 * step < kBlockX || y0 > kBlockY + kBlock || y0 + 17 * step < kBlockY)
                    continue;
                const int index = offset + nx + ny * nodes;
                int lo = 32766, hi = 0;
                double g[17][17];
                for (int i = 0; i < 17; ++i)
                    for (int j = 0; j < 17; ++j)
                    {
                        const int v = s[size_t(std::min(x0 + i * step, kSide - 1)) * kSide + std::min(y0 + j * step, kSide - 1)];
                        g[i][j] = v * toWorld;
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
                double worst = 0;
                if (level > 0)
                    for (int i = 0; i <= span; ++i)
                    {
                        const int cx = std::min(i / step, 15);
                        const double fx = double(i - cx * step) / step;
                        for (int j = 0; j <= span; ++j)
                        {
                            const int cy = std::min(j / step, 15);
                            const double fy = double(j - cy * step) / step;
                            const double b = g[cx][cy] + (g[cx + 1][cy] - g[cx][cy]) * fx;
                            const double t = g[cx][cy + 1] + (g[cx + 1][cy + 1] - g[cx][cy + 1]) * fx;
                            const double actual = s[size_t(x0 + i) * kSide + (y0 + j)] * toWorld;
                            worst = std::max(worst, std::fabs(b + (t - b) * fy - actual));
                        }
                    }
                errors[size_t(index)] = float(worst);
                ranges[size_t(index) * 2] = float(lo) / 32766.0f;
                ranges[size_t(index) * 2 + 1] = float(hi) / 32766.0f;
            }
        offset += nodes * nodes;
    }
}

void BM_SetHeights64_KitAndPlainNodesReference(benchmark::State& state)
{
    Heightmap& map = Terrain().GetHeightmap();
    NxHeightField* field = map.GetHeightField();
    std::vector<int16_t> samples = map.GetSamples();
    std::vector<float> errors = map.GetPrecomputedErrors(), ranges = map.GetMinMaxPatchHeights();
    const std::vector<float> blocks[2] = {Block(0), Block(1)};
    std::vector<uint32_t> packed(size_t(kBlock) * kBlock);
    int phase = 0;
    for (auto _ : state)
    {
        const std::vector<float>& block = blocks[phase ^= 1];
        for (int i = 0; i < kBlock; ++i)
            for (int j = 0; j < kBlock; ++j)
            {
                const int16_t v = int16_t(std::floor(block[size_t(i) + size_t(j) * kBlock] * 32766 + 0.5f));
                samples[size_t(kBlockX + i) * kSide + kBlockY + j] = v;
                packed[size_t(i) * kBlock + j] = uint32_t(uint16_t(v)) | 1u << 23;
            }
        NxHeightFieldDesc desc;
        desc.nbRows = desc.nbColumns = kBlock;
        desc.format = NX_HF_S16_TM;
        desc.samples = packed.data();
        field->modifySamples(kBlockY, kBlockX, desc);
        PlainNodeUpdate(samples, map.GetLevels(), map.GetScale().y, errors, ranges);
        benchmark::DoNotOptimize(errors.data());
    }
}
BENCHMARK(BM_SetHeights64_KitAndPlainNodesReference)->Unit(benchmark::kMicrosecond);

void BM_SetHeights64_Heightmap(benchmark::State& state)
{
    Heightmap& map = Terrain().GetHeightmap();
    map.GetHeightField();
    const std::vector<float> blocks[2] = {Block(0), Block(1)};
    int phase = 0;
    for (auto _ : state)
    {
        map.SetHeights(kBlockX, kBlockY, kBlock, kBlock, blocks[phase ^= 1].data(), false);
        benchmark::DoNotOptimize(map.GetPrecomputedErrors().data());
    }
}
BENCHMARK(BM_SetHeights64_Heightmap)->Unit(benchmark::kMicrosecond);
} // namespace

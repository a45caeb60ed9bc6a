// The terrain's hot paths against plain references in the same run: interpolated heights at
// 10^5 random points of a 513 x 513 map against a plain two-triangle interpolation over the raw
// samples; a 64 x 64 height edit with the physics height field present against the kit's
// modifySamples of the same block plus a plain loop computing the same nodes' errors and ranges;
// the 512 x 512 base map of 4 layers against a plain fixed-point loop over plain arrays; the
// splat materials of 8 layers against the same texture calls made on two materials directly; the
// selection, balancing and stitch flags of four linked 513 x 513 terrains against a plain loop over
// every node record; one patch's vertices against a plain loop over the samples; queuing drawn
// patches against the same number of plain intermediate mesh draws.

void RegisterCameraClasses();
// The object model, the classes and the recording device, once per process (WindBenchmarks.cpp).
void EnsureTerrainBenchmarkEngine();

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Runtime/Terrain/SplatMaterialSet.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Terrain/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Platform/PhysicsKit/NxPhysics.h"
#include "Runtime/Objects/Components/DestroyObject.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Geometry/VertexRecords.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Rendering/IntermediateRendererList.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Terrain/TerrainPatch.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/NativeTerrain.h"
#include "Runtime/Terrain/TerrainManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
const int kSide = 513;

// A new terrain data with a rolling 513 x 513 map of size 1000 x 200 x 1000.
TerrainData& NewRollingTerrain()
{
    TerrainData* data = static_cast<TerrainData*>(Object::Produce(ClassID::TerrainData, 0, kMemTerrain, kCreateObjectDefault));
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
    return *data;
}

// The object model with the built modules (3D physics with its SDK, terrain), once per process,
// and the shared rolling terrain data with its height field.
TerrainData& Terrain()
{
    static TerrainData* data = nullptr;
    if (data)
        return *data;
    EnsureTerrainBenchmarkEngine();
    PhysicsManager* manager =
        static_cast<PhysicsManager*>(Object::Produce(ClassID::PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerSlot::PhysicsManager, manager);
    manager->Reset();
    manager->AfterLoad(kAwakeDefault);
    data = &NewRollingTerrain();
    data->GetHeightmap().GetHeightField();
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
    // Every answer is the reference's.
    for (const auto& p : points)
        if (std::fabs(map.GetInterpolatedHeight(p.first, p.second) -
                      PlainInterpolatedHeight(map.GetSamples().data(), kSide, map.GetScale().y, p.first, p.second)) > 1e-4f)
        {
            state.SkipWithError("a height differs from the reference's");
            return;
        }
    float sum = 0;
    for (auto _ : state)
    {
        sum = 0;
        for (const auto& p : points)
            sum += map.GetInterpolatedHeight(p.first, p.second);
        benchmark::DoNotOptimize(sum);
    }
    // The rolling map lies between 0.2 and 0.8 of its 200 m height.
    if (!(sum > 40.0f * float(points.size()) && sum < 160.0f * float(points.size())))
        state.SkipWithError("the summed heights are not the map's");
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

// Empty when the map, its height field and its nodes hold the block's edit; else what differs. The
// nodes are checked against the reference's node work over the map's own samples.
std::string CheckEdit(Heightmap& map, const std::vector<float>& block)
{
    const NxHeightField* field = map.GetExistingHeightField();
    if (!field)
        return "the height field is gone";
    for (int i = 0; i < kBlock; ++i)
        for (int j = 0; j < kBlock; ++j)
        {
            const int16_t v = int16_t(std::floor(block[size_t(i) + size_t(j) * kBlock] * 32766 + 0.5f));
            if (map.GetSamples()[size_t(kBlockX + i) * kSide + kBlockY + j] != v)
                return "a sample of the block was not written";
            if ((field->getSample(NxU32(kBlockX + i), NxU32(kBlockY + j)) & 0xffffu) != uint16_t(v))
                return "the height field did not get the block";
        }
    std::vector<float> errors = map.GetPrecomputedErrors(), ranges = map.GetMinMaxPatchHeights();
    PlainNodeUpdate(map.GetSamples(), map.GetLevels(), map.GetScale().y, errors, ranges);
    for (size_t n = 0; n < errors.size(); ++n)
        if (std::fabs(errors[n] - map.GetPrecomputedErrors()[n]) > 1e-4f ||
            std::fabs(ranges[2 * n] - map.GetMinMaxPatchHeights()[2 * n]) > 1e-6f ||
            std::fabs(ranges[2 * n + 1] - map.GetMinMaxPatchHeights()[2 * n + 1]) > 1e-6f)
            return "a node's error or range differs from the reference's";
    return std::string();
}

// Alternating two blocks; the last one written is checked.
void RunEdits(benchmark::State& state, Heightmap& map)
{
    const std::vector<float> blocks[2] = {Block(0), Block(1)};
    int phase = 0;
    for (auto _ : state)
    {
        map.SetHeights(kBlockX, kBlockY, kBlock, kBlock, blocks[phase ^= 1].data(), false);
        benchmark::DoNotOptimize(map.GetPrecomputedErrors().data());
    }
    const std::string failure = CheckEdit(map, blocks[phase]);
    if (!failure.empty())
        state.SkipWithError(failure.c_str());
}

void BM_SetHeights64_Heightmap(benchmark::State& state)
{
    Heightmap& map = Terrain().GetHeightmap();
    map.GetHeightField();
    RunEdits(state, map);
}
BENCHMARK(BM_SetHeights64_Heightmap)->Unit(benchmark::kMicrosecond);

// The same edit with a terrain collider on the data (no trees): each edit also rebuilds the
// collider's height-field shape. The collider is the row's own and goes when the row ends.
void BM_SetHeights64_HeightmapWithCollider(benchmark::State& state)
{
    Heightmap& map = Terrain().GetHeightmap();
    map.GetHeightField();
    GameObject* go = CreateGameObjectWithComponents("Bench Terrain Collider", {"Transform", "TerrainCollider"});
    TerrainCollider* collider = go->QueryComponent<TerrainCollider>();
    collider->SetTerrainData(PPtr<TerrainData>(&Terrain()));
    if (!collider->GetShape())
        state.SkipWithError("the collider made no shape");
    else
    {
        RunEdits(state, map);
        // The rebuilt shape holds the edit: rays onto samples of the block meet them at their heights.
        const Vector3f scale = map.GetScale();
        for (int k = 0; k < kBlock; k += 9)
        {
            const int x = kBlockX + k, y = kBlockY + (k * 5) % kBlock;
            NxRaycastHit hit;
            const NxRay ray(NxVec3(float(x) * scale.x, 500, float(y) * scale.z), NxVec3(0, -1, 0));
            if (!GetPhysicsScene()->raycastClosestShape(ray, NX_ALL_SHAPES, hit, 0xFFFFFFFFu, 1000) ||
                std::fabs(hit.worldImpact.y - map.GetHeight(x, y)) > 0.01f)
            {
                state.SkipWithError("the collider's shape does not hold the edit");
                break;
            }
        }
    }
    DestroyGameObjectHierarchy(*go);
}
BENCHMARK(BM_SetHeights64_HeightmapWithCollider)->Unit(benchmark::kMicrosecond);

// ---- steepness ----

// The reference: the four Sobel normals of the query's cell from its 4 x 4 clamped samples, blended
// bilinearly, over the raw x-major samples.
float PlainSteepness(const int16_t* samples, int side, const Vector3f& scale, float x, float y)
{
    const float last = float(side - 1);
    const float fx = std::min(std::max(x * last, 0.0f), last), fy = std::min(std::max(y * last, 0.0f), last);
    const int ix = int(fx), iy = int(fy);
    const float tx = fx - float(ix), ty = fy - float(iy);
    float h[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            const int sx = std::min(std::max(ix - 1 + i, 0), side - 1), sy = std::min(std::max(iy - 1 + j, 0), side - 1);
            h[i][j] = float(samples[size_t(sx) * side + sy]) * scale.y / 32766.0f;
        }
    Vector3f n[2][2];
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
        {
            const int cx = 1 + a, cy = 1 + b;
            const float gx = (h[cx + 1][cy - 1] + 2 * h[cx + 1][cy] + h[cx + 1][cy + 1] - h[cx - 1][cy - 1] -
                              2 * h[cx - 1][cy] - h[cx - 1][cy + 1]) / scale.x;
            const float gz = (h[cx - 1][cy + 1] + 2 * h[cx][cy + 1] + h[cx + 1][cy + 1] - h[cx - 1][cy - 1] -
                              2 * h[cx][cy - 1] - h[cx + 1][cy - 1]) / scale.z;
            const float length = std::sqrt(gx * gx + 64 + gz * gz);
            n[a][b] = Vector3f(-gx / length, 8 / length, -gz / length);
        }
    auto lerp = [](const Vector3f& p, const Vector3f& q, float t) { return p + (q - p) * t; };
    const Vector3f blend = lerp(lerp(n[0][0], n[1][0], tx), lerp(n[0][1], n[1][1], tx), ty);
    const float length = std::sqrt(blend.x * blend.x + blend.y * blend.y + blend.z * blend.z);
    const float up = std::max(-1.0f, std::min(1.0f, blend.y / length));
    return std::acos(up) * 0.5f / 3.1415927f * 360.0f;
}

void BM_Steepness_PlainReference(benchmark::State& state)
{
    const Heightmap& map = Terrain().GetHeightmap();
    const std::vector<std::pair<float, float>> points = Points();
    for (auto _ : state)
    {
        float sum = 0;
        for (const auto& p : points)
            sum += PlainSteepness(map.GetSamples().data(), kSide, map.GetScale(), p.first, p.second);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Steepness_PlainReference)->Unit(benchmark::kMicrosecond);

void BM_Steepness_Heightmap(benchmark::State& state)
{
    const Heightmap& map = Terrain().GetHeightmap();
    const std::vector<std::pair<float, float>> points = Points();
    float most = 0;
    for (const auto& p : points)
    {
        const float a = map.GetSteepness(p.first, p.second);
        most = std::max(most, a);
        if (!(std::fabs(a - PlainSteepness(map.GetSamples().data(), kSide, map.GetScale(), p.first, p.second)) < 0.01f))
        {
            state.SkipWithError("a steepness differs from the reference's");
            return;
        }
    }
    if (!(most > 1.0f))
        state.SkipWithError("the rolling map has no slope");
    for (auto _ : state)
    {
        float sum = 0;
        for (const auto& p : points)
            sum += map.GetSteepness(p.first, p.second);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Steepness_Heightmap)->Unit(benchmark::kMicrosecond);
// ---- the base map ----

const int kBaseResolution = 512, kLayerSide = 256, kBaseLayers = 4;

// A terrain data of 4 layers of 256 x 256 textures (tiles 15 over 1000) with noisy weights.
TerrainData& SplatTerrain()
{
    static TerrainData* data = nullptr;
    if (data)
        return *data;
    Terrain();
    data = static_cast<TerrainData*>(Object::Produce(ClassID::TerrainData, 0, kMemTerrain, kCreateObjectDefault));
    data->Reset();
    data->AfterLoad(kAwakeDefault);
    data->GetHeightmap().SetResolution(33);
    data->GetHeightmap().SetSize(Vector3f(1000, 100, 1000));
    std::mt19937 random(11);
    std::vector<SplatPrototype> layers(kBaseLayers);
    for (int l = 0; l < kBaseLayers; ++l)
    {
        Texture2D* texture = NewTexture2DObject(0);
        texture->Resize(kLayerSide, kLayerSide, kTexFormatRGBA32, true);
        std::vector<ColorRGBA32> pixels(size_t(kLayerSide) * kLayerSide);
        for (ColorRGBA32& p : pixels)
            p = ColorRGBA32{uint8_t(random()), uint8_t(random()), uint8_t(random()), 255};
        texture->SetPixels32(0, pixels.data(), pixels.size());
        texture->RebuildMipMap();
        layers[l].texture = PPtr<Texture2D>(texture);
        layers[l].tileSize = Vector2f(15.0f + 10.0f * l, 15.0f + 7.0f * l);
    }
    SplatDatabase& s = data->GetSplatDatabase();
    s.GetSplatPrototypesForWriting() = layers;
    s.AfterLoad(kAwakeDefault);
    std::vector<float> weights(size_t(512) * 512 * kBaseLayers);
    for (float& w : weights)
        w = float(random() % 64) / 255.0f;
    s.SetAlphamaps(0, 0, 512, 512, weights.data());
    s.RecalculateBasemap(false);
    return *data;
}

// The reference: the same samplers' fixed-point steps and masks over plain arrays, the weights
// already unpacked, no textures read and no mip chain rebuilt.
void BM_Basemap512_PlainReference(benchmark::State& state)
{
    SplatDatabase& s = SplatTerrain().GetSplatDatabase();
    const Vector3f size = SplatTerrain().GetHeightmap().GetSize();
    struct Plain
    {
        std::vector<ColorRGBA32> pixels;
        int32_t width, xMask, yMask, xStep, yStep, xStart, y0;
    };
    std::vector<Plain> samplers;
    for (const SplatPrototype& layer : s.GetSplatPrototypes())
    {
        Texture2D* t = layer.texture.Get();
        const SplatSampler sampler = MakeSplatSampler(t->GetDataWidth(), t->GetDataHeight(), t->CountMipmaps(), 1,
                                                      layer.tileSize, layer.tileOffset, size.x, size.z, kBaseResolution);
        Plain p;
        p.pixels.resize(size_t(sampler.width) * sampler.height);
        t->GetPixels32(sampler.mipLevel, p.pixels.data(), p.pixels.size());
        p.width = sampler.width;
        p.xMask = int32_t(sampler.xPeriod - 1);
        p.yMask = int32_t(sampler.yPeriod - 1);
        p.xStep = int32_t(sampler.xStep);
        p.yStep = int32_t(sampler.yStep);
        p.xStart = int32_t(sampler.xStart);
        p.y0 = int32_t(sampler.y);
        samplers.push_back(std::move(p));
    }
    std::vector<uint8_t> weights;
    s.GetAlphamapWeights(weights);
    const int A = s.GetAlphamapResolution(), R = kBaseResolution;
    std::vector<uint32_t> out(size_t(R) * R);
    for (auto _ : state)
    {
        const uint32_t aStep = uint32_t(A) * 65536u / uint32_t(R);
        int32_t x[kBaseLayers], y[kBaseLayers], row[kBaseLayers];
        for (int l = 0; l < kBaseLayers; ++l)
            y[l] = samplers[l].y0;
        uint32_t ay = 0;
        for (int j = 0; j < R; ++j, ay += aStep)
        {
            for (int l = 0; l < kBaseLayers; ++l)
            {
                x[l] = (samplers[l].xStart + samplers[l].xStep / 2) & samplers[l].xMask;
                row[l] = (y[l] >> 16) * samplers[l].width;
            }
            const uint8_t* weightRow = weights.data() + size_t(ay >> 16) * A * kBaseLayers;
            uint32_t ax = 0;
            for (int i = 0; i < R; ++i, ax += aStep)
            {
                const uint8_t* w = weightRow + size_t(ax >> 16) * kBaseLayers;
                uint32_t r = 0, g = 0, b = 0;
                for (int l = 0; l < kBaseLayers; ++l)
                {
                    const ColorRGBA32 c = samplers[l].pixels[size_t(row[l] + (x[l] >> 16))];
                    x[l] = (x[l] + samplers[l].xStep) & samplers[l].xMask;
                    r += (w[l] * c.r) >> 8;
                    g += (w[l] * c.g) >> 8;
                    b += (w[l] * c.b) >> 8;
                }
                out[size_t(j) * R + i] = std::min(r, 255u) | std::min(g, 255u) << 8 | std::min(b, 255u) << 16;
            }
            for (int l = 0; l < kBaseLayers; ++l)
                y[l] = (y[l] + samplers[l].yStep) & samplers[l].yMask;
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Basemap512_PlainReference)->Unit(benchmark::kMillisecond);

void BM_Basemap512_RecalculateBasemap(benchmark::State& state)
{
    SplatDatabase& s = SplatTerrain().GetSplatDatabase();
    for (auto _ : state)
    {
        s.RecalculateBasemap(false);
        benchmark::DoNotOptimize(s.GetBasemap()->GetRawImageData());
    }
}
BENCHMARK(BM_Basemap512_RecalculateBasemap)->Unit(benchmark::kMillisecond);

// ---- the splat materials ----

const char kSplatShaderText[] =
    "Shader \"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass\" { Properties { _Control (\"c\", 2D) = \"red\" {} "
    "_Splat0 (\"0\", 2D) = \"white\" {} _Splat1 (\"1\", 2D) = \"white\" {} _Splat2 (\"2\", 2D) = \"white\" {} "
    "_Splat3 (\"3\", 2D) = \"white\" {} _MainTex (\"m\", 2D) = \"white\" {} } "
    "SubShader { Tags { \"SplatCount\" = \"4\" } Pass { Color (1,1,1,1) } } }";

struct SplatMaterialScene
{
    TerrainData* data = nullptr;
    Shader* shader = nullptr;
};

SplatMaterialScene& MaterialScene()
{
    static SplatMaterialScene scene;
    if (scene.data)
        return scene;
    TerrainData& terrain = SplatTerrain();
    ScriptMapper* mapper =
        static_cast<ScriptMapper*>(Object::Produce(ClassID::ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerSlot::ScriptMapper, mapper);
    // One shader object per name (the name map holds one name per shader).
    for (const char* name :
         {"Diffuse", "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass"})
    {
        scene.shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemBaseObject, kCreateObjectDefault));
        scene.shader->SetScript(kSplatShaderText);
        mapper->AddShader(scene.shader, name);
    }
    // Eight layers: the four textures twice.
    std::vector<SplatPrototype> layers = terrain.GetSplatDatabase().GetSplatPrototypes();
    layers.insert(layers.end(), layers.begin(), layers.end());
    scene.data = static_cast<TerrainData*>(Object::Produce(ClassID::TerrainData, 0, kMemTerrain, kCreateObjectDefault));
    scene.data->Reset();
    scene.data->AfterLoad(kAwakeDefault);
    scene.data->GetSplatDatabase().SetAlphamapResolution(16);
    scene.data->GetSplatDatabase().SetBaseMapResolution(16);
    scene.data->GetSplatDatabase().SetSplatPrototypes(layers);
    return scene;
}

// The reference: the control map, base map and every layer's texture, scale and offset set on two
// materials directly.
void BM_SplatMaterials8_DirectReference(benchmark::State& state)
{
    SplatMaterialScene& scene = MaterialScene();
    Material* materials[2] = {Material::CreateMaterial(scene.shader, 13), Material::CreateMaterial(scene.shader, 13)};
    const SplatDatabase& s = scene.data->GetSplatDatabase();
    const FastPropertyName control("_Control"), mainTex("_MainTex");
    const FastPropertyName splat[4] = {FastPropertyName("_Splat0"), FastPropertyName("_Splat1"),
                                       FastPropertyName("_Splat2"), FastPropertyName("_Splat3")};
    for (auto _ : state)
    {
        for (int i = 0; i < 8; ++i)
        {
            Material& m = *materials[i / 4];
            if (i % 4 == 0)
            {
                m.SetTexture(mainTex, s.GetBasemap());
                m.SetTexture(control, s.GetAlphamapTexture(i / 4));
            }
            const SplatPrototype& layer = s.GetSplatPrototypes()[i];
            m.SetTexture(splat[i % 4], layer.texture.Get());
            m.SetTextureScale(splat[i % 4], Vector2f(66.0f, 66.0f));
            m.SetTextureOffset(splat[i % 4], Vector2f(0.0f, 0.0f));
        }
        benchmark::DoNotOptimize(materials[1]);
    }
    DeleteObjectAndUnpersist(materials[0]);
    DeleteObjectAndUnpersist(materials[1]);
}
BENCHMARK(BM_SplatMaterials8_DirectReference)->Unit(benchmark::kMicrosecond);

void BM_SplatMaterials8_GetSplatMaterials(benchmark::State& state)
{
    SplatMaterialScene& scene = MaterialScene();
    SplatMaterialSet set(scene.data->GetInstanceID());
    int passes = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(set.GetSplatMaterials(nullptr, passes));
    if (passes != 2)
        state.SkipWithError("expected two passes");
}
BENCHMARK(BM_SplatMaterials8_GetSplatMaterials)->Unit(benchmark::kMicrosecond);
} // namespace

// ---- the quad-tree renderer ----

namespace
{
const Vector3f kCameraPosition(900, 150, 1100);
const float kPixelError = 5;

// A camera of its own on its game object, for rows whose work must not follow where other rows
// left the shared one.
Camera& NewBenchCamera(const char* name)
{
    GameObject* go = CreateGameObjectWithComponents(name, {"Transform", "Camera"});
    return *static_cast<Camera*>(go->QueryComponentExactClass(ClassID::Camera));
}

// The reference's selection and balancing of a 2 x 2 block of terrains of `levels` levels over
// plain node records (error and world bounds, level-major as the renderers hold them), kept as the
// level of the drawn patch over each finest cell of the block's 2^(levels+1) square: a node splits
// while the camera is within its error times the distance scale and it is above level 0; then any
// patch more than one level coarser than a patch beside it splits until none is. The drawn patches
// and the sum of their stitch flags (an edge is full where the same-level place beyond it is
// outside the block or not covered by a coarser patch) are the answer.
struct PlainSelection
{
    int drawn = 0;
    long stitchSum = 0;
};

PlainSelection PlainSelectAndBalance(const std::vector<AABB> (&boxes)[4], const std::vector<float> (&errors)[4], int levels,
                                     const Vector3f& eye, float distanceScale)
{
    const int side = 1 << levels, cells = 2 * side;
    std::vector<int> offset(size_t(levels) + 1);
    for (int level = 0, o = 0; level <= levels; ++level)
        offset[size_t(level)] = o, o += (side >> level) * (side >> level);
    std::vector<int> cover(size_t(cells) * cells, 0);
    auto paint = [&](int gx, int gy, int level) {
        for (int y = gy << level; y < (gy + 1) << level; ++y)
            for (int x = gx << level; x < (gx + 1) << level; ++x)
                cover[size_t(x) + size_t(y) * cells] = level;
    };
    for (int t = 0; t < 4; ++t)
    {
        struct Place { int x, y, level; };
        std::vector<Place> stack{{0, 0, levels}};
        while (!stack.empty())
        {
            const Place p = stack.back();
            stack.pop_back();
            const size_t index = size_t(offset[size_t(p.level)] + p.x + p.y * (side >> p.level));
            const float d2 = CalculateSqrDistancePointAABB(eye, boxes[t][index]);
            const float limit = errors[t][index] * distanceScale;
            if (d2 > limit * limit || p.level == 0)
            {
                paint(p.x + (t & 1) * (side >> p.level), p.y + (t >> 1) * (side >> p.level), p.level);
                continue;
            }
            for (int c = 0; c < 4; ++c)
                stack.push_back({2 * p.x + (c & 1), 2 * p.y + (c >> 1), p.level - 1});
        }
    }
    auto at = [&](int x, int y) { return cover[size_t(x) + size_t(y) * cells]; };
    for (bool changed = true; changed;)
    {
        changed = false;
        for (int y = 0; y < cells; ++y)
            for (int x = 0; x < cells; ++x)
            {
                const int level = at(x, y);
                const int near[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                for (const auto& n : near)
                    if (n[0] >= 0 && n[1] >= 0 && n[0] < cells && n[1] < cells && level > at(n[0], n[1]) + 1)
                    {
                        paint(x >> level << 1, y >> level << 1, level - 1);
                        paint((x >> level << 1) + 1, y >> level << 1, level - 1);
                        paint(x >> level << 1, (y >> level << 1) + 1, level - 1);
                        paint((x >> level << 1) + 1, (y >> level << 1) + 1, level - 1);
                        changed = true;
                        break;
                    }
            }
    }
    PlainSelection answer;
    static const int kDX[4] = {-1, 1, 0, 0}, kDY[4] = {0, 0, 1, -1};
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x)
        {
            const int level = at(x, y);
            if (x & ((1 << level) - 1) || y & ((1 << level) - 1))
                continue; // not the patch's first cell
            ++answer.drawn;
            const int px = x >> level, py = y >> level, places = cells >> level;
            for (int i = 0; i < 4; ++i)
            {
                const int nx = px + kDX[i], ny = py + kDY[i];
                if (nx < 0 || ny < 0 || nx >= places || ny >= places || at(nx << level, ny << level) <= level)
                    answer.stitchSum += 1 << i;
            }
        }
    return answer;
}

// Four renderers in a linked 2 x 2 block (5,460 node records) of a rolling 513^2 data of their own
// with one rough 64 x 64 block (the edit rows' block: near the camera it needs splits that the
// balancing must carry to its neighbours), and a camera of their own, so the rows that edit the
// shared terrain or move the shared camera leave the selection as it is. The reference's answer for
// the block under the row's camera is kept at set-up.
struct LinkedBlock
{
    TerrainData* data = nullptr;
    Camera* camera = nullptr;
    TerrainRenderer* r[4];
    PlainSelection expected;
    LinkedBlock()
    {
        Terrain();
        data = &NewRollingTerrain();
        data->GetHeightmap().SetHeights(kBlockX, kBlockY, kBlock, kBlock, Block(1).data(), false);
        camera = &NewBenchCamera("Select Camera");
        const int id = data->GetInstanceID();
        for (int i = 0; i < 4; ++i)
            r[i] = new TerrainRenderer(id, Vector3f(1000.0f * (i & 1), 0, 1000.0f * (i >> 1)), -1);
        r[0]->SetNeighbors(nullptr, r[2], r[1], nullptr);
        r[1]->SetNeighbors(r[0], r[3], nullptr, nullptr);
        r[2]->SetNeighbors(nullptr, nullptr, r[3], r[0]);
        r[3]->SetNeighbors(r[2], nullptr, nullptr, r[1]);
        Place();
        r[0]->SelectLOD(*camera, 0, kPixelError, 0);
        std::vector<AABB> boxes[4];
        std::vector<float> errors[4];
        for (int i = 0; i < 4; ++i)
            for (const TerrainNode& n : r[i]->GetNodes())
                boxes[i].push_back(n.worldBounds), errors[i].push_back(n.error);
        expected = PlainSelectAndBalance(boxes, errors, r[0]->GetLevels(), kCameraPosition, r[0]->GetDistanceScale());
    }
    // The window and the camera's place, at the start of each row.
    void Place()
    {
        GetRenderManager().SetWindowRect(Rectf(0, 0, 640, 480));
        camera->GetTransformPtr()->SetPosition(kCameraPosition);
    }
};
LinkedBlock& TheBlock()
{
    static LinkedBlock* block = new LinkedBlock();
    return *block;
}
} // namespace

void BM_SelectLOD4x513_PlainNodeLoopReference(benchmark::State& state)
{
    LinkedBlock& block = TheBlock();
    block.Place();
    block.r[0]->SelectLOD(*block.camera, 0, kPixelError, 0);
    const float k = block.r[0]->GetDistanceScale();
    struct Record { AABB box; float error; };
    std::vector<Record> records;
    for (TerrainRenderer* r : block.r)
        for (const TerrainNode& n : r->GetNodes())
            records.push_back({n.worldBounds, n.error});
    for (auto _ : state)
    {
        int split = 0;
        for (const Record& rec : records)
        {
            const float d2 = CalculateSqrDistancePointAABB(kCameraPosition, rec.box);
            const float limit = rec.error * k;
            split += d2 > limit * limit ? 0 : 1;
        }
        benchmark::DoNotOptimize(split);
    }
    state.counters["nodes"] = double(records.size());
}
BENCHMARK(BM_SelectLOD4x513_PlainNodeLoopReference)->Unit(benchmark::kMicrosecond);

void BM_SelectLOD4x513_SelectFixAndStitch(benchmark::State& state)
{
    LinkedBlock& block = TheBlock();
    block.Place();
    Camera& camera = *block.camera;
    int drawn = 0;
    long stitchSum = 0;
    for (auto _ : state)
    {
        for (TerrainRenderer* r : block.r)
            r->SelectLOD(camera, 0, kPixelError, 0);
        for (TerrainRenderer* r : block.r)
            r->FixNeighborLevels();
        int flags = 0;
        drawn = 0;
        for (TerrainRenderer* r : block.r)
            for (const TerrainNode& n : r->GetNodes())
                if (n.state == kNodeDrawn)
                    flags += r->ComputeStitchFlags(n), ++drawn;
        benchmark::DoNotOptimize(flags);
        stitchSum = flags;
    }
    state.counters["drawn"] = double(drawn);
    if (block.expected.drawn == 0)
        state.SkipWithError("the block draws no patch");
    else if (drawn != block.expected.drawn)
        state.SkipWithError("the drawn patches differ from the reference's selection");
    else if (stitchSum != block.expected.stitchSum)
        state.SkipWithError("the stitch flags differ from the reference's");
}
BENCHMARK(BM_SelectLOD4x513_SelectFixAndStitch)->Unit(benchmark::kMicrosecond);

void BM_PatchVertices_PlainReference(benchmark::State& state)
{
    const Heightmap& map = Terrain().GetHeightmap();
    const std::vector<int16_t>& s = map.GetSamples();
    const int w = map.GetWidth(), h = map.GetHeight();
    const Vector3f scale = map.GetScale();
    const int nx = 7, ny = 9, level = 1, r = 1 << level;
    alignas(32) static float out[289 * 8];
    for (auto _ : state)
    {
        float* o = out;
        for (int t = 0; t < 17; ++t)
            for (int i = 0; i < 17; ++i, o += 8)
            {
                const int x = (nx * 16 + t) * r, y = (ny * 16 + i) * r;
                auto H = [&](int a, int b) {
                    a = std::min(std::max(a, 0), w - 1), b = std::min(std::max(b, 0), h - 1);
                    return float(s[size_t(a) * h + b]) * scale.y / 32766.0f;
                };
                o[0] = float(x) * scale.x, o[1] = H(x, y), o[2] = float(y) * scale.z;
                const float gx = (H(x + 1, y - 1) + 2 * H(x + 1, y) + H(x + 1, y + 1) - H(x - 1, y - 1) - 2 * H(x - 1, y) - H(x - 1, y + 1)) / scale.x;
                const float gz = (H(x - 1, y + 1) + 2 * H(x, y + 1) + H(x + 1, y + 1) - H(x - 1, y - 1) - 2 * H(x, y - 1) - H(x + 1, y - 1)) / scale.z;
                const float len = std::sqrt(gx * gx + 64 + gz * gz);
                o[3] = -gx / len, o[4] = 8 / len, o[5] = -gz / len;
                o[6] = float(x) / float(w - 1), o[7] = float(y) / float(h - 1);
            }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PatchVertices_PlainReference)->Unit(benchmark::kMicrosecond);

void BM_PatchVertices_BuildPatchVertices(benchmark::State& state)
{
    const Heightmap& map = Terrain().GetHeightmap();
    std::vector<std::string> log;
    bool logging = false;
    RecordingVBO buffer(log, logging);
    PatchDrawRecord record;
    const HeightmapNeighbors none;
    for (auto _ : state)
    {
        BuildPatchVertices(map, buffer, record, 7, 9, 1, none);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PatchVertices_BuildPatchVertices)->Unit(benchmark::kMicrosecond);

namespace
{
// One renderer with about 300 drawn patches under a high camera, every one near, on a rolling
// 513^2 data of its own with six splat layers (the splat scene's shaders, "SplatCount" 4: two pass
// materials per patch) and a camera of its own, so the rows that edit the shared terrain or move the
// shared camera leave the rows' work as it is. The renderers one pass queues are kept at set-up.
struct QueueScene
{
    TerrainData* data = nullptr;
    Camera* camera = nullptr;
    TerrainRenderer* renderer = nullptr;
    int drawn = 0;
    int queued = 0;
    Material* materials[2] = {};
    // The window and the camera's place, at the start of each row.
    void Place()
    {
        GetRenderManager().SetWindowRect(Rectf(0, 0, 640, 480));
        camera->GetTransformPtr()->SetPosition(Vector3f(500, 100, 500));
        camera->GetIntermediateRenderers().Clear();
    }
};

QueueScene& QueueRenderer()
{
    static QueueScene scene;
    if (scene.renderer)
        return scene;
    MaterialScene();
    scene.data = &NewRollingTerrain();
    std::vector<SplatPrototype> layers = SplatTerrain().GetSplatDatabase().GetSplatPrototypes();
    layers.push_back(layers[0]);
    layers.push_back(layers[1]);
    scene.data->GetSplatDatabase().SetAlphamapResolution(16);
    scene.data->GetSplatDatabase().SetBaseMapResolution(16);
    scene.data->GetSplatDatabase().SetSplatPrototypes(layers);
    scene.camera = &NewBenchCamera("Queue Camera");
    scene.Place();
    Camera& camera = *scene.camera;
    TerrainRenderer* r = new TerrainRenderer(scene.data->GetInstanceID(), Vector3f(0, 0, 0), -1);
    // Pixel error chosen so that about 300 patches are drawn.
    float lo = 0.01f, hi = 1000;
    const float near = 1e6f;
    for (int k = 0; k < 40; ++k)
    {
        const float mid = std::sqrt(lo * hi);
        r->SelectLOD(camera, 0, mid, near);
        int count = 0;
        for (const TerrainNode& n : r->GetNodes())
            count += n.state == kNodeDrawn;
        (count > 300 ? lo : hi) = mid;
    }
    r->FixNeighborLevels();
    for (const TerrainNode& n : r->GetNodes())
        scene.drawn += n.state == kNodeDrawn;
    r->Render(&camera, 0, false, nullptr);
    IntermediateRendererList& list = camera.GetIntermediateRenderers();
    scene.queued = int(list.GetCount());
    for (int i = 0; i < 2 && size_t(i) < list.GetCount(); ++i)
        scene.materials[i] = list.GetNodes()[i].renderer->GetMaterial(0).Get();
    list.Clear();
    scene.renderer = r;
    return scene;
}

// Empty when the scene draws patches, a pass queued two pass materials for each and the renderer's
// selection is the one made at set-up; else what differs.
std::string CheckQueued(QueueScene& scene, size_t queued)
{
    int drawn = 0;
    for (const TerrainNode& n : scene.renderer->GetNodes())
        drawn += n.state == kNodeDrawn && (n.flags & kNodeNear);
    if (scene.drawn == 0)
        return "the scene draws no patch";
    if (drawn != scene.drawn)
        return "the selection differs from the set-up's";
    if (queued != size_t(2 * scene.drawn))
        return "expected two pass materials per drawn patch";
    return std::string();
}
} // namespace

void BM_QueuePatches_DrawMeshIntermediateReference(benchmark::State& state)
{
    QueueScene& scene = QueueRenderer();
    scene.Place();
    Camera& camera = *scene.camera;
    Matrix4x4f matrix;
    matrix.SetIdentity();
    size_t queued = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < scene.queued; ++i)
            DrawMeshIntermediate(matrix, nullptr, PPtr<Material>(scene.materials[i & 1]), 0, false, true, 0,
                                 &camera.GetIntermediateRenderers());
        queued = camera.GetIntermediateRenderers().GetCount();
        camera.GetIntermediateRenderers().Clear();
    }
    state.counters["patches"] = scene.drawn;
    state.counters["renderers"] = double(queued);
    const std::string failure = CheckQueued(scene, queued);
    if (!failure.empty())
        state.SkipWithError(failure.c_str());
}
BENCHMARK(BM_QueuePatches_DrawMeshIntermediateReference)->Unit(benchmark::kMicrosecond);

void BM_QueuePatches_Render(benchmark::State& state)
{
    QueueScene& scene = QueueRenderer();
    scene.Place();
    Camera& camera = *scene.camera;
    size_t queued = 0;
    for (auto _ : state)
    {
        scene.renderer->Render(&camera, 0, false, nullptr);
        queued = camera.GetIntermediateRenderers().GetCount();
        camera.GetIntermediateRenderers().Clear();
    }
    state.counters["patches"] = scene.drawn;
    state.counters["renderers"] = double(queued);
    const std::string failure = CheckQueued(scene, queued);
    if (!failure.empty())
        state.SkipWithError(failure.c_str());
}
BENCHMARK(BM_QueuePatches_Render)->Unit(benchmark::kMicrosecond);

// The shared set-up the detail, tree and collider rows start from: the object model with the
// shared terrain, and the script mapper with the splat scene's shaders.
TerrainData& TerrainBenchmarkTerrain() { return Terrain(); }
void TerrainBenchmarkScriptMapper() { MaterialScene(); }

// ---- the terrain manager's camera pass ----

namespace
{
// The renderers one pass over these renderers' current selection queues: one per pass material for
// each drawn patch near the camera, the base map's for each far one.
size_t ExpectedQueued(TerrainRenderer* const* renderers, int passes)
{
    size_t expected = 0;
    for (int i = 0; i < 4; ++i)
        for (const TerrainNode& n : renderers[i]->GetNodes())
            if (n.state == kNodeDrawn)
                expected += n.flags & kNodeNear ? size_t(passes) : 1u;
    return expected;
}

// Four native terrains in a linked 2 x 2 block on their game objects, driven by a manager of their
// own, and the same block as plain renderers for the direct calls. All of it is the rows' own: a
// rolling 513^2 data of its own with six splat layers (two pass materials per near patch) and a
// camera of its own, so the rows that edit the shared terrain or move the shared camera leave
// these rows' work as it is.
struct ManagedBlock
{
    TerrainData* data = nullptr;
    Camera* camera = nullptr;
    TerrainManager manager;
    NativeTerrain* t[4];
    TerrainRenderer* r[4];
    size_t expected = 0; // renderers one pass queues, both ways
    ManagedBlock()
    {
        MaterialScene();
        data = &NewRollingTerrain();
        std::vector<SplatPrototype> layers = SplatTerrain().GetSplatDatabase().GetSplatPrototypes();
        layers.push_back(layers[0]);
        layers.push_back(layers[1]);
        data->GetSplatDatabase().SetAlphamapResolution(16);
        data->GetSplatDatabase().SetBaseMapResolution(16);
        data->GetSplatDatabase().SetSplatPrototypes(layers);
        GetRenderManager().SetWindowRect(Rectf(0, 0, 640, 480));
        GameObject* eye = CreateGameObjectWithComponents("Cull Camera", {"Transform", "Camera"});
        camera = static_cast<Camera*>(eye->QueryComponentExactClass(ClassID::Camera));
        const int id = data->GetInstanceID();
        for (int i = 0; i < 4; ++i)
        {
            const Vector3f position(1000.0f * (i & 1), 0, 1000.0f * (i >> 1));
            GameObject* go = CreateGameObjectWithComponents("Bench Terrain", {"Transform"});
            go->GetTransformPtr()->SetPosition(position);
            t[i] = new NativeTerrain(go);
            t[i]->SetTerrainData(data);
            manager.AddTerrain(t[i]);
            r[i] = new TerrainRenderer(id, position, -1);
        }
        t[0]->SetNeighbors(nullptr, t[2], t[1], nullptr);
        t[1]->SetNeighbors(t[0], t[3], nullptr, nullptr);
        t[2]->SetNeighbors(nullptr, nullptr, t[3], t[0]);
        t[3]->SetNeighbors(t[2], nullptr, nullptr, t[1]);
        Place();
        for (int i = 0; i < 4; ++i)
            r[i]->SelectLOD(*camera, 0, kPixelError, 1000.0f);
        r[0]->SetNeighbors(nullptr, r[2], r[1], nullptr);
        r[1]->SetNeighbors(r[0], r[3], nullptr, nullptr);
        r[2]->SetNeighbors(nullptr, nullptr, r[3], r[0]);
        r[3]->SetNeighbors(r[2], nullptr, nullptr, r[1]);
        for (int i = 0; i < 4; ++i)
            r[i]->FixNeighborLevels();
        expected = ExpectedQueued(r, 2);
    }
    // The window and the camera's place, at the start of each row.
    void Place()
    {
        GetRenderManager().SetWindowRect(Rectf(0, 0, 640, 480));
        camera->GetTransformPtr()->SetPosition(kCameraPosition);
        camera->GetIntermediateRenderers().Clear();
    }
};
ManagedBlock& TheManagedBlock()
{
    static ManagedBlock* block = new ManagedBlock();
    return *block;
}

// Empty when a pass queued the block's renderers; else what differs.
std::string CheckCulled(const ManagedBlock& block, TerrainRenderer* const* renderers, size_t queued)
{
    const size_t expected = ExpectedQueued(renderers, 2);
    if (block.expected == 0)
        return "the block draws no patch";
    if (expected != block.expected)
        return "the selection differs from the block's";
    if (queued != expected)
        return "expected two pass materials per near patch and the base map per far one";
    return std::string();
}
} // namespace

void BM_CullAllTerrains4x513_DirectCallsReference(benchmark::State& state)
{
    ManagedBlock& block = TheManagedBlock();
    block.Place();
    Camera& camera = *block.camera;
    ScopedCurrentCamera current(&camera);
    TerrainRenderer** r = block.r;
    size_t queued = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 4; ++i)
            r[i]->SelectLOD(camera, 0, kPixelError, 1000.0f);
        r[0]->SetNeighbors(nullptr, r[2], r[1], nullptr);
        r[1]->SetNeighbors(r[0], r[3], nullptr, nullptr);
        r[2]->SetNeighbors(nullptr, nullptr, r[3], r[0]);
        r[3]->SetNeighbors(r[2], nullptr, nullptr, r[1]);
        for (int i = 0; i < 4; ++i)
            r[i]->FixNeighborLevels();
        for (int i = 0; i < 4; ++i)
            r[i]->Render(&camera, 0, true, nullptr);
        queued = camera.GetIntermediateRenderers().GetCount();
        camera.GetIntermediateRenderers().Clear();
    }
    state.counters["renderers"] = double(queued);
    const std::string failure = CheckCulled(block, r, queued);
    if (!failure.empty())
        state.SkipWithError(failure.c_str());
}
BENCHMARK(BM_CullAllTerrains4x513_DirectCallsReference)->Unit(benchmark::kMicrosecond);

void BM_CullAllTerrains4x513_Manager(benchmark::State& state)
{
    ManagedBlock& block = TheManagedBlock();
    block.Place();
    Camera& camera = *block.camera;
    ScopedCurrentCamera current(&camera);
    size_t queued = 0;
    for (auto _ : state)
    {
        block.manager.CullAllTerrains(camera.GetCullingMask());
        queued = camera.GetIntermediateRenderers().GetCount();
        camera.GetIntermediateRenderers().Clear();
    }
    state.counters["renderers"] = double(queued);
    if (block.manager.GetCulledTerrains().size() != 4)
    {
        state.SkipWithError("expected the four terrains culled");
        return;
    }
    TerrainRenderer* r[4];
    for (int i = 0; i < 4; ++i)
        if (!(r[i] = block.t[i]->FindRenderersForCamera()))
        {
            state.SkipWithError("a terrain has no renderer for the camera");
            return;
        }
    const std::string failure = CheckCulled(block, r, queued);
    if (!failure.empty())
        state.SkipWithError(failure.c_str());
}
BENCHMARK(BM_CullAllTerrains4x513_Manager)->Unit(benchmark::kMicrosecond);

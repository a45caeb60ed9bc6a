// Cube edge smoothing of a 256 x 256 RGBA32 cubemap with its chain, against rebuilding the same
// cube's mip chains in the same run (both touch every texel of every level a few times).
#include <benchmark/benchmark.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/Cubemap.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

#include <cstring>

namespace
{
Cubemap& BenchmarkCube()
{
    static Cubemap* cube = [] {
        if (!IsClassRegistered(ClassID::Cubemap))
            ObjectModelTestEnvironment(&RegisterTextureClasses).SetUp();
        Cubemap* made = static_cast<Cubemap*>(Object::Produce(ClassID::Cubemap, 0, kMemTexture, kCreateObjectDefault));
        made->InitTexture(256, 256, kTexFormatRGBA32, Texture2D::kMipmapMask, 6);
        uint8_t* data = made->GetRawImageData();
        for (int i = 0; i < made->GetCompleteImageSize() * 6; ++i)
            data[i] = uint8_t(i * 37 + (i >> 10));
        return made;
    }();
    return *cube;
}

void BM_CubemapSmoothEdges256(benchmark::State& state)
{
    Cubemap& cube = BenchmarkCube();
    for (auto _ : state)
    {
        cube.SmoothEdges(int(state.range(0)));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CubemapSmoothEdges256)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond);

// The reference: the six chains rebuilt from level 0.
void BM_CubemapRebuildMipMap256Reference(benchmark::State& state)
{
    Cubemap& cube = BenchmarkCube();
    for (auto _ : state)
    {
        cube.RebuildMipMap();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CubemapRebuildMipMap256Reference)->Unit(benchmark::kMillisecond);
} // namespace

#include "Runtime/Textures/DecompressNativeTexture.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// A 1024 x 1024 PVRTC image of pseudo-random blocks, decoded into RGBA pixels.
void BM_DecompressPVRTC(benchmark::State& state)
{
    const TextureFormat format = state.range(0) == 2 ? kTexFormatPVRTC_RGBA2 : kTexFormatPVRTC_RGBA4;
    const int side = 1024;
    std::vector<uint8_t> data(size_t(CalculateImageSize(side, side, format)));
    uint32_t s = 0x12345678u;
    for (uint8_t& b : data)
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        b = uint8_t(s);
    }
    std::vector<uint8_t> out(size_t(4) * side * side);
    for (auto _ : state)
    {
        DecompressNativeTextureFormat(format, side, side, data.data(), side, side, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(side) * side * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecompressPVRTC)->Arg(4)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace

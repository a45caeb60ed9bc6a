// A delta pass of the packer over 500 view states of 13 floats, half of them changed, against a
// memcpy of the 500 states in the same run.

#include "Runtime/Networking/DeltaStatePacker.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
const int kViews = 500;
const int kFloats = 13;

struct Views
{
    std::vector<float> current;
    std::vector<DynamicArray<uint8_t>> previous;
    Views() : current(kViews * kFloats), previous(kViews)
    {
        for (int v = 0; v < kViews; ++v)
        {
            for (int f = 0; f < kFloats; ++f)
                current[v * kFloats + f] = float(v * 100 + f);
            previous[v].resize(kFloats * 4);
            std::memcpy(previous[v].data(), &current[v * kFloats], kFloats * 4);
            // Half of the views have moved since their last pass.
            if (v % 2)
                for (int f = 0; f < kFloats; ++f)
                    current[v * kFloats + f] += 1.0f;
        }
    }
};

void BM_MemcpyViewStates(benchmark::State& state)
{
    Views views;
    std::vector<float> copy(kViews * kFloats);
    for (auto _ : state)
    {
        for (int v = 0; v < kViews; ++v)
        {
            std::memcpy(&copy[v * kFloats], &views.current[v * kFloats], kFloats * 4);
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_MemcpyViewStates);

// Ratio target: at most 8 x BM_MemcpyViewStates.
void BM_PackerDeltaPass(benchmark::State& state)
{
    Views views;
    NetworkKit::BitStream stream(kViews * kFloats * 5);
    std::vector<DynamicArray<uint8_t>> next(kViews);
    for (auto& n : next)
        n.resize(kFloats * 4);
    for (auto _ : state)
    {
        stream.Reset();
        for (int v = 0; v < kViews; ++v)
        {
            DeltaStatePacker packer(stream, &next[v], views.previous[v].data(), int(views.previous[v].size()), false);
            for (int f = 0; f < kFloats; ++f)
                packer.Serialize(views.current[v * kFloats + f], 0.001f);
        }
        benchmark::DoNotOptimize(stream.GetData());
    }
}
BENCHMARK(BM_PackerDeltaPass);
} // namespace

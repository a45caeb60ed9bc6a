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
    if (copy != views.current)
        state.SkipWithError("the copied states differ from the views'");
}
BENCHMARK(BM_MemcpyViewStates);

// Whether the stream holds one delta pass of the views: a 0 bit for each unchanged value and a 1
// bit and the value for each changed one, decoding to the current values, with every new state a
// copy of its view's values.
bool HoldsDeltaPass(NetworkKit::BitStream& stream, const Views& views, const std::vector<DynamicArray<uint8_t>>& next)
{
    const NetworkKit::BitSize_t changed = NetworkKit::BitSize_t(kViews / 2) * kFloats;
    if (stream.GetNumberOfBitsUsed() != NetworkKit::BitSize_t(kViews) * kFloats + changed * 32)
        return false;
    stream.ResetReadPointer();
    DynamicArray<uint8_t> decoded;
    for (int v = 0; v < kViews; ++v)
    {
        DeltaStatePacker reader(stream, &decoded, views.previous[v].data(), int(views.previous[v].size()), true);
        for (int f = 0; f < kFloats; ++f)
        {
            float value = 0.0f;
            reader.Serialize(value, 0.001f);
            if (value != views.current[v * kFloats + f])
                return false;
        }
        if (!reader.IsOk() || next[v].size() != size_t(kFloats * 4) ||
            std::memcmp(next[v].data(), &views.current[v * kFloats], kFloats * 4) != 0)
            return false;
    }
    return true;
}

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
    if (!HoldsDeltaPass(stream, views, next))
        state.SkipWithError("the packed pass does not decode to the views' values");
}
BENCHMARK(BM_PackerDeltaPass);
} // namespace

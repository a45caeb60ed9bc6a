// Human poses, against a reference in the same run: HumanPoseCopyMasked with a mask of every other
// body muscle (plus root, two goals and the left hand) against a plain loop doing the same bit
// tests over the same floats and transforms held in plain arrays.
#include <benchmark/benchmark.h>

#include "Runtime/Animator/Kinemor/HumanPose.h"

#include <cstdint>

namespace
{
using namespace Kinemor;

HumanPoseMask HalfMask()
{
    HumanPoseMask mask;
    mask.Set(0, true);
    for (uint32_t m = 0; m < kHumanBodyDoFCount; m += 2)
        mask.Set(1 + m, true);
    mask.Set(53, true);
    mask.Set(55, true);
    mask.Set(57, true);
    return mask;
}

void FillSource(HumanPose& pose)
{
    pose.m_RootX.t = float4(1, 2, 3, 0);
    for (size_t m = 0; m < kHumanBodyDoFCount; ++m)
        pose.m_DoFArray[m] = 0.01f * float(m);
    for (size_t i = 0; i < kHandDoFCount; ++i)
        pose.m_LeftHandPose.m_DoFArray[i] = pose.m_RightHandPose.m_DoFArray[i] = 0.02f * float(i);
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X.t = float4(4, 5, 6, 0);
}

void BM_HumanPoseCopyMasked(benchmark::State& state)
{
    HumanPose source, destination;
    FillSource(source);
    HumanPoseMask mask = HalfMask();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&mask);
        HumanPoseCopyMasked(destination, source, mask);
        benchmark::DoNotOptimize(&destination);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HumanPoseCopyMasked);

// The same parts as plain arrays: root, 4 goal transforms, 52 muscles, 2 × 20 finger values.
struct PlainPose
{
    xform root;
    xform goals[4];
    float muscles[52];
    float fingers[2][20];
};

__attribute__((noinline)) void PlainMaskedCopy(PlainPose& d, const PlainPose& s, uint32_t w0, uint32_t w1)
{
    auto test = [&](uint32_t bit) { return ((bit < 32 ? w0 : w1) >> (bit % 32)) & 1u; };
    for (uint32_t m = 0; m < 52; ++m)
        d.muscles[m] = test(1 + m) ? s.muscles[m] : 0.0f;
    for (uint32_t h = 0; h < 2; ++h)
        for (uint32_t i = 0; i < 20; ++i)
            d.fingers[h][i] = test(57 + h) ? s.fingers[h][i] : 0.0f;
    for (uint32_t g = 0; g < 4; ++g)
        d.goals[g] = test(53 + g) ? s.goals[g] : xform();
    d.root = test(0) ? s.root : xform();
}

void BM_HumanPoseCopyMaskedPlainLoop(benchmark::State& state)
{
    PlainPose source{}, destination{};
    for (uint32_t m = 0; m < 52; ++m)
        source.muscles[m] = 0.01f * float(m);
    const HumanPoseMask mask = HalfMask();
    uint32_t w0 = mask.m_Word0, w1 = mask.m_Word1;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&w0);
        benchmark::DoNotOptimize(&w1);
        PlainMaskedCopy(destination, source, w0, w1);
        benchmark::DoNotOptimize(&destination);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HumanPoseCopyMaskedPlainLoop);
} // namespace

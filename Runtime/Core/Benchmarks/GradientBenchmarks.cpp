#include <benchmark/benchmark.h>

#include "Runtime/Core/Math/Gradient.h"

namespace
{
// Three colour and three alpha keys, evaluated along a sweep of 1024 times (every span visited).
void BM_GradientEvaluate(benchmark::State& state)
{
    GradientNEW gradient;
    const GradientColorKey colours[] = {{ColorRGBA(1, 0, 0, 1), 0.0f}, {ColorRGBA(0, 1, 0, 1), 0.4f}, {ColorRGBA(0, 0, 1, 1), 1.0f}};
    const GradientAlphaKey alphas[] = {{1.0f, 0.0f}, {0.25f, 0.7f}, {1.0f, 1.0f}};
    gradient.SetKeys(colours, 3, alphas, 3);
    unsigned i = 0;
    for (auto _ : state)
    {
        GradientColorByte c = gradient.Evaluate(float(i++ & 1023u) * (1.0f / 1023.0f));
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_GradientEvaluate);
} // namespace

#include <benchmark/benchmark.h>

#include "Runtime/GfxDevice/FastPropertyName.h"

#include <string>
#include <vector>

namespace
{
// Interning a name already in a registry of 1,000 names.
void BM_FastPropertyNameInitInterned(benchmark::State& state)
{
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i)
        names.push_back("_BenchProperty" + std::to_string(i * 7919));
    for (const std::string& n : names)
        FastPropertyName(n.c_str());
    size_t i = 0;
    for (auto _ : state)
    {
        FastPropertyName p;
        p.Init(names[i].c_str());
        benchmark::DoNotOptimize(p.index);
        i = (i + 37) % names.size();
    }
}
BENCHMARK(BM_FastPropertyNameInitInterned);
} // namespace

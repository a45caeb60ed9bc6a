#include <benchmark/benchmark.h>

#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <random>
#include <unordered_map>
#include <vector>

namespace
{
using Tintscript::Program;
using Tintscript::SubProgram;

ShaderKeywordSet BenchKeywordSet(uint64_t bits)
{
    ShaderKeywordSet set;
    for (int i = 0; i < 64; ++i)
        if (bits & (uint64_t(1) << i))
            set.Enable(i);
    return set;
}

// A program with 32 variants over 12 keywords and 64 requested sets, every one already cached.
struct CachedVariantsFixture
{
    CachedVariantsFixture()
    {
        SetGfxDevice(&device);
        program = new Program(32, 1);
        std::mt19937_64 random(7);
        for (int i = 0; i < 32; ++i)
            program->AddSubProgram(new SubProgram("!!GLES3", errors, nullptr), BenchKeywordSet(random() & 0xFFF));
        for (int i = 0; i < 64; ++i)
        {
            keys.push_back(random() & 0xFFF);
            requests.push_back(BenchKeywordSet(keys.back()));
            int flag;
            map[keys.back()] = program->GetSubProgram(requests.back(), flag);
        }
    }
    ~CachedVariantsFixture()
    {
        ThreadSharedObjectRelease(program);
        SetGfxDevice(nullptr);
    }
    GfxDeviceRecording device;
    ShaderErrors errors;
    Program* program;
    std::vector<uint64_t> keys;
    std::vector<ShaderKeywordSet> requests;
    std::unordered_map<uint64_t, void*> map;
};

void BM_GetSubProgramCached32Variants(benchmark::State& state)
{
    CachedVariantsFixture f;
    size_t i = 0;
    for (auto _ : state)
    {
        int flag;
        benchmark::DoNotOptimize(f.program->GetSubProgram(f.requests[i], flag));
        i = (i + 1) & 63;
    }
}
BENCHMARK(BM_GetSubProgramCached32Variants);

// The reference: a standard hash map find on the same keys.
void BM_UnorderedMapFindSameKeys(benchmark::State& state)
{
    CachedVariantsFixture f;
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(f.map.find(f.keys[i])->second);
        i = (i + 1) & 63;
    }
}
BENCHMARK(BM_UnorderedMapFindSameKeys);

// What a cache miss costs before the insert: the best-match scan over the 32 variants.
void BM_FindBestMatch32Variants(benchmark::State& state)
{
    CachedVariantsFixture f;
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(f.program->FindBestMatch(f.keys[i]));
        i = (i + 1) & 63;
    }
}
BENCHMARK(BM_FindBestMatch32Variants);
} // namespace

#include "Runtime/HostServices/PlatformUtilities.h"
#include "Runtime/HostServices/PlayerPrefs.h"
#include "Platform/Host/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <string>
#include <time.h>
#include <unistd.h>

namespace
{
void BM_ClockGettimeMonotonic(benchmark::State& state)
{
    struct timespec t;
    for (auto _ : state)
    {
        clock_gettime(CLOCK_MONOTONIC, &t);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_ClockGettimeMonotonic);

void BM_GetTimeSinceStartup(benchmark::State& state)
{
    GetTimeSinceStartup();
    for (auto _ : state)
        benchmark::DoNotOptimize(GetTimeSinceStartup());
}
BENCHMARK(BM_GetTimeSinceStartup);

std::string BenchmarkDefaultsPath()
{
    const char* tmp = getenv("TMPDIR");
    return std::string(tmp && tmp[0] ? tmp : "/tmp") + "/vorel-bench-defaults-" + std::to_string(getpid());
}

void BM_PlayerPrefsSetIntGetInt(benchmark::State& state)
{
    UserDefaults::SetStandardUserDefaultsPath(std::string());
    for (int i = 0; i < 1000; ++i)
        PlayerPrefsSetInt("Key" + std::to_string(i), i);
    const std::string key = "VorelGraphicsQuality";
    int v = 0;
    for (auto _ : state)
    {
        PlayerPrefsSetInt(key, v);
        v = PlayerPrefsGetInt(key, 0) + 1;
    }
    benchmark::DoNotOptimize(v);
}
BENCHMARK(BM_PlayerPrefsSetIntGetInt);

void BM_Synchronize1000Keys(benchmark::State& state)
{
    const std::string path = BenchmarkDefaultsPath();
    UserDefaults defaults(path, PlatformValue::MakeDictionary());
    for (int i = 0; i < 1000; ++i)
        defaults.SetInteger("Key" + std::to_string(i), i);
    int v = 0;
    for (auto _ : state)
    {
        defaults.SetInteger("Key0", ++v); // a change, so that the whole domain is written
        if (!defaults.Synchronize())
            state.SkipWithError("synchronize failed");
    }
    unlink(path.c_str());
}
BENCHMARK(BM_Synchronize1000Keys)->Unit(benchmark::kMicrosecond);

// The same without the disk: the text of 1,000 keys.
void BM_SerializeUserDefaults1000Keys(benchmark::State& state)
{
    std::unordered_map<std::string, PlatformValue> domain;
    for (int i = 0; i < 1000; ++i)
        domain["Key" + std::to_string(i)] = PlatformValue::Int(i);
    std::string text, error;
    for (auto _ : state)
    {
        SerializeUserDefaults(domain, text, error);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_SerializeUserDefaults1000Keys)->Unit(benchmark::kMicrosecond);
}

// The download cache's hot paths: the CRC check of a cached 50 MB bundle (64 KB pieces, one
// buffer) next to reading the same files into memory with plain reads, and the start-up scan of
// 1,000 cached folders. Figures are bytes (or folders) per second.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/AssetBundles/CachedDownload.h"
#include "Runtime/AssetBundles/DownloadCache.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"

namespace
{
// The benchmark's own library folder, set before any thread starts.
struct BenchmarkLibrary
{
    std::string path;
    BenchmarkLibrary()
    {
        char pattern[] = "/tmp/vorel-cache-bench-XXXXXX";
        if (mkdtemp(pattern))
            path = pattern;
        setenv("XDG_STATE_HOME", path.c_str(), 1);
    }
    ~BenchmarkLibrary() { DeleteFileOrDirectory(path); }
} g_Library;

const size_t kBundleBytes = 50u << 20;

std::string MakeCachedBundle(std::vector<std::string>& names)
{
    std::string folder = AppendPathName(GetCacheSubfolderPath("Bench", true), "bundle");
    CreateDirectoryRecursive(folder);
    std::vector<unsigned char> data(kBundleBytes / 5);
    uint64_t state = 99;
    for (unsigned char& b : data)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        b = static_cast<unsigned char>(state >> 56);
    }
    names.clear();
    for (int i = 0; i < 5; ++i)
    {
        names.push_back("CAB-" + std::to_string(i));
        WriteBytesToFile(data.data(), data.size(), AppendPathName(folder, names.back()));
    }
    WriteCacheInfoFile(folder, names, 1);
    return folder;
}

void BM_CachedBundleCrc(benchmark::State& state)
{
    std::vector<std::string> names;
    std::string folder = MakeCachedBundle(names);
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeCachedFilesCRC(folder, names));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBundleBytes));
}
BENCHMARK(BM_CachedBundleCrc)->Unit(benchmark::kMillisecond);

void BM_PlainReadIntoMemory(benchmark::State& state)
{
    std::vector<std::string> names;
    std::string folder = MakeCachedBundle(names);
    std::vector<unsigned char> memory(kBundleBytes / 5);
    for (auto _ : state)
        for (const std::string& name : names)
        {
            FILE* file = fopen(AppendPathName(folder, name).c_str(), "rb");
            benchmark::DoNotOptimize(fread(memory.data(), 1, memory.size(), file));
            fclose(file);
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBundleBytes));
}
BENCHMARK(BM_PlainReadIntoMemory)->Unit(benchmark::kMillisecond);

void BM_StartUpScan(benchmark::State& state)
{
    std::string cacheFolder = GetCacheSubfolderPath("Scan", true);
    for (int i = 0; i < 1000; ++i)
    {
        std::string folder = AppendPathName(cacheFolder, std::to_string(1000000 + i));
        CreateDirectoryRecursive(folder);
        WriteBytesToFile("abcd", 4, AppendPathName(folder, "CAB-a"));
        WriteCacheInfoFile(folder, {"CAB-a"}, 0);
    }
    for (auto _ : state)
    {
        Cache cache;
        cache.Init("Scan", true);
        while (!cache.IsReady())
            ;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_StartUpScan)->Unit(benchmark::kMillisecond);
} // namespace

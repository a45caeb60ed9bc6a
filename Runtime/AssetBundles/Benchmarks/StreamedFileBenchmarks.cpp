// Decoding throughput of a "VorelWeb" file through the web stream (feeder, worker, memory blocks)
// next to liblzma decoding the same data section in one call; CRC-32 next to zlib's crc32 on the
// same buffer. Throughput is reported as bytes of decoded output per second.

#include <benchmark/benchmark.h>

#include <lzma.h>
#include <zlib.h>

#include <vector>

#include "Platform/Host/Digests.h"
#include "Runtime/AssetBundles/WebStream.h"
#include "Tools/StreamedFilePacker/StreamedFilePacker.h"

namespace
{
std::vector<unsigned char> BenchmarkBytes(size_t count)
{
    // Half text-like, half random: a mix of compressible and incompressible data.
    static const char* words[] = {"mesh ", "texture ", "vorel ", "bundle ", "asset ", "level ", "\n", "0123 "};
    std::vector<unsigned char> out;
    out.reserve(count);
    uint64_t state = 12345;
    while (out.size() < count)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        if (out.size() < count / 2)
        {
            for (const char* w = words[(state >> 60) & 7]; *w && out.size() < count; ++w)
                out.push_back(static_cast<unsigned char>(*w));
        }
        else
            out.push_back(static_cast<unsigned char>(state >> 56));
    }
    return out;
}

struct BenchmarkFile
{
    std::vector<unsigned char> file;
    std::vector<unsigned char> framed;
    size_t decodedSize;
};

const BenchmarkFile& GetBenchmarkFile()
{
    static BenchmarkFile* data = nullptr;
    if (!data)
    {
        data = new BenchmarkFile();
        std::vector<PackedContainedFile> files = {{"CAB-bench", BenchmarkBytes(16 << 20)}};
        StreamedFilePackOptions options;
        StreamedFileLayout layout;
        data->file = PackStreamedFile(files, options, &layout);
        data->decodedSize = layout.decoded.size();
        data->framed.assign(data->file.begin() + layout.headerSize, data->file.end());
    }
    return *data;
}

void BM_WebStreamDecode(benchmark::State& state)
{
    const BenchmarkFile& data = GetBenchmarkFile();
    for (auto _ : state)
    {
        WebStream* stream = new WebStream(std::string(), 0, 0);
        stream->Retain();
        stream->FeedData(data.file.data(), data.file.size(), 1);
        stream->WaitForWorkerAndUpdate();
        if (stream->HasError() || !stream->IsDone())
            state.SkipWithError("stream failed");
        stream->Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.decodedSize));
}
BENCHMARK(BM_WebStreamDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LiblzmaOneCall(benchmark::State& state)
{
    const BenchmarkFile& data = GetBenchmarkFile();
    std::vector<unsigned char> output(data.decodedSize);
    for (auto _ : state)
    {
        lzma_stream z = LZMA_STREAM_INIT;
        if (lzma_alone_decoder(&z, UINT64_MAX) != LZMA_OK)
            state.SkipWithError("decoder failed");
        z.next_in = data.framed.data();
        z.avail_in = data.framed.size();
        z.next_out = output.data();
        z.avail_out = output.size();
        lzma_ret ret = lzma_code(&z, LZMA_FINISH);
        if (ret != LZMA_STREAM_END && ret != LZMA_OK)
            state.SkipWithError("decode failed");
        if (z.avail_out != 0)
            state.SkipWithError("decode failed");
        lzma_end(&z);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.decodedSize));
}
BENCHMARK(BM_LiblzmaOneCall)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::vector<unsigned char>& CrcBuffer()
{
    static std::vector<unsigned char>* buffer = new std::vector<unsigned char>(BenchmarkBytes(8 << 20));
    return *buffer;
}

void BM_Crc32(benchmark::State& state)
{
    const std::vector<unsigned char>& buffer = CrcBuffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc32Finish(Crc32Update(Crc32Init(), buffer.data(), buffer.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}
BENCHMARK(BM_Crc32);

void BM_ZlibCrc32(benchmark::State& state)
{
    const std::vector<unsigned char>& buffer = CrcBuffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(crc32(0L, Z_NULL, 0), buffer.data(), uInt(buffer.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}
BENCHMARK(BM_ZlibCrc32);
}

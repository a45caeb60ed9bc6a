// Serialized reads: one million small objects from memory blocks through the cursor and the binary
// read transfer, and a warm 100 MB file through the file cacher.

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <unistd.h>

namespace
{
// A small object's fields: a name, a few numbers and a reference.
struct SmallObject
{
    std::string name;
    int32_t layer = 0;
    float weight = 0;
    bool enabled = false;
    std::vector<int32_t> indices;
    int32_t reference[2] = {0, 0};

    static const char* GetTypeString() { return "SmallObject"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(layer, "m_Layer");
        transfer.Transfer(weight, "m_Weight");
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(indices, "m_Indices");
        transfer.Transfer(reference[0], "m_FileID");
        transfer.Transfer(reference[1], "m_PathID");
    }
};

const size_t kObjectCount = 1000000;
const size_t kMemoryBlockSize = 102400;

// The objects back to back at multiples of 8, split into memory blocks, with their ranges.
struct ObjectStream
{
    ObjectStream()
    {
        SmallObject object;
        object.indices = {1, 2, 3};
        for (size_t i = 0; i < kObjectCount; ++i)
        {
            object.name = "Object" + std::to_string(i % 1000);
            object.layer = int32_t(i);
            BinaryWriteTransfer writer;
            object.Transfer(writer);
            const std::vector<uint8_t>& bytes = writer.GetBuffer();
            ranges.emplace_back(data.size(), bytes.size());
            data.insert(data.end(), bytes.begin(), bytes.end());
            data.resize((data.size() + 7) & ~size_t(7), 0);
        }
        for (size_t at = 0; at < data.size(); at += kMemoryBlockSize)
            blocks.push_back(data.data() + at);
        cacher.reset(new MemoryCacherReadBlocks(blocks.data(), data.size(), kMemoryBlockSize));
    }
    std::vector<uint8_t> data;
    std::vector<uint8_t*> blocks;
    std::vector<std::pair<size_t, size_t>> ranges;
    std::unique_ptr<MemoryCacherReadBlocks> cacher;
};

void BM_ReadMillionSmallObjectsFromMemoryBlocks(benchmark::State& state)
{
    static ObjectStream stream;
    SmallObject object;
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (const auto& range : stream.ranges)
        {
            BinaryReadTransfer transfer(0);
            CachedReader& reader = transfer.GetCachedReader();
            reader.InitRead(*stream.cacher, range.first, range.second);
            object.Transfer(transfer);
            sum += int64_t(reader.End()) + object.layer;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kObjectCount));
    state.SetBytesProcessed(int64_t(state.iterations() * stream.data.size()));
}
BENCHMARK(BM_ReadMillionSmallObjectsFromMemoryBlocks)->Unit(benchmark::kMillisecond);

const size_t kFileSize = 100 * 1024 * 1024;

// The 100 MB file, written once in a temporary folder and read once before timing (warm cache).
class LargeFile
{
public:
    LargeFile() : m_Path("/tmp/vorel-bench-" + std::to_string(getpid()) + ".bin")
    {
        std::vector<uint8_t> bytes(kFileSize);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 131);
        WriteBytesToFile(bytes.data(), bytes.size(), m_Path);
        File file;
        file.Open(m_Path, kFileModeRead);
        file.Read(bytes.data(), bytes.size());
    }
    ~LargeFile() { DeleteFileOrDirectory(m_Path); }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

LargeFile& GetLargeFile()
{
    static LargeFile file;
    return file;
}

// Every 4-byte value through the cursor, blocks of 7168 bytes kept in a 64-block cache.
void BM_WarmFileValuesThroughFileCacher(benchmark::State& state)
{
    LargeFile& file = GetLargeFile();
    for (auto _ : state)
    {
        FileCacherRead cacher(file.Path(), 7168, 64);
        CachedReader reader;
        reader.InitRead(cacher, 0, kFileSize);
        uint32_t sum = 0;
        for (size_t i = 0; i < kFileSize / 4; ++i)
        {
            uint32_t value;
            reader.Read(value);
            sum += value;
        }
        reader.End();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFileSize));
}
BENCHMARK(BM_WarmFileValuesThroughFileCacher)->Unit(benchmark::kMillisecond);

// 1 MB reads: whole blocks go straight from the file into the destination.
void BM_WarmFileLargeReadsThroughFileCacher(benchmark::State& state)
{
    LargeFile& file = GetLargeFile();
    std::vector<uint8_t> buffer(1024 * 1024);
    for (auto _ : state)
    {
        FileCacherRead cacher(file.Path(), 7168, 64);
        CachedReader reader;
        reader.InitRead(cacher, 0, kFileSize);
        for (size_t at = 0; at < kFileSize; at += buffer.size())
            reader.Read(buffer.data(), buffer.size());
        reader.End();
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFileSize));
}
BENCHMARK(BM_WarmFileLargeReadsThroughFileCacher)->Unit(benchmark::kMillisecond);
}

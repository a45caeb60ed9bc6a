#pragma once

// The block cachers: FileCacherRead (disk file, least-recently-used block cache),
// MemoryCacherReadBlocks (a list of equally sized memory blocks), MemoryCacheReader and
// MemoryCacheWriter (views into one byte array in 256-byte blocks). Memory cachers borrow their
// storage; the caller keeps it alive and unchanged while the cacher exists. One thread at a time.

#include "Runtime/Core/Files/File.h"
#include "Runtime/Objects/Serialize/CacheReader.h"

#include <map>
#include <string>
#include <vector>

class FileCacherRead : public CacheReaderBase
{
public:
    // The path is made absolute; a file that cannot be opened is logged and reads as zeros.
    FileCacherRead(const std::string& path, size_t blockSize, size_t blockCountLimit);
    ~FileCacherRead() override;

    void ReadRange(void* destination, size_t position, size_t size) override;
    void AcquireBlock(size_t blockIndex, uint8_t** begin, uint8_t** end) override;
    void ReleaseBlock(size_t blockIndex) override;
    size_t BlockSize() const override { return m_BlockSize; }
    const char* PathText() const override { return m_Path.c_str(); }
    size_t TotalLength() const override { return m_FileSize; }

    size_t CachedBlockCount() const { return m_Blocks.size(); }
    bool IsBlockCached(size_t blockIndex) const { return m_Blocks.count(blockIndex) != 0; }

private:
    struct CacheBlock
    {
        uint8_t* data;
        int lockCount;
        uint64_t stamp;
    };
    size_t ValidBytes(size_t blockIndex) const;
    // Drops the least recently used unlocked block; returns its memory when asked to keep it.
    uint8_t* EvictOneBlock(bool keepMemory);

    std::map<size_t, CacheBlock> m_Blocks;
    size_t m_BlockSize;
    size_t m_BlockCountLimit;
    size_t m_FileSize;
    uint64_t m_UseCounter;
    std::string m_Path;
    File m_File;
};

class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    // Block i is blocks[i]; every block but the last holds blockSize bytes. The pointer array is
    // borrowed.
    MemoryCacherReadBlocks(uint8_t* const* blocks, size_t totalLength, size_t blockSize);

    void ReadRange(void* destination, size_t position, size_t size) override;
    void AcquireBlock(size_t blockIndex, uint8_t** begin, uint8_t** end) override;
    void ReleaseBlock(size_t) override {}
    size_t BlockSize() const override { return m_BlockSize; }
    const char* PathText() const override { return "none"; }
    size_t TotalLength() const override { return m_TotalLength; }
    const uint8_t* GetAddressOfMemory() override { return m_BlockCount ? m_Blocks[0] : nullptr; }

private:
    uint8_t* const* m_Blocks;
    size_t m_BlockCount;
    size_t m_TotalLength;
    size_t m_BlockSize;
};

class MemoryCacheReader : public CacheReaderBase
{
public:
    enum { kBlockSize = 256 };
    MemoryCacheReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size), m_LockCount(0) {}
    explicit MemoryCacheReader(const std::vector<uint8_t>& bytes) : MemoryCacheReader(bytes.data(), bytes.size()) {}

    void ReadRange(void* destination, size_t position, size_t size) override;
    void AcquireBlock(size_t blockIndex, uint8_t** begin, uint8_t** end) override;
    void ReleaseBlock(size_t) override { --m_LockCount; }
    size_t BlockSize() const override { return kBlockSize; }
    const char* PathText() const override { return "MemoryStream"; }
    size_t TotalLength() const override { return m_Size; }
    const uint8_t* GetAddressOfMemory() override { return m_Data; }
    int LockCount() const { return m_LockCount; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    int m_LockCount;
};

class MemoryCacheWriter : public CacheWriterBase
{
public:
    enum { kBlockSize = 256 };
    // Writes into the array, which grows as blocks are acquired; FinishWriting trims it.
    explicit MemoryCacheWriter(std::vector<uint8_t>& bytes) : m_Bytes(bytes), m_LockCount(0) {}

    bool FinishWriting(size_t totalSize) override;
    void AcquireBlock(size_t blockIndex, uint8_t** begin, uint8_t** end) override;
    void ReleaseBlock(size_t) override { --m_LockCount; }
    size_t BlockSize() const override { return kBlockSize; }
    const char* PathText() const override { return "MemoryStream"; }
    size_t TotalLength() const override { return m_Bytes.size(); }
    int LockCount() const { return m_LockCount; }

private:
    std::vector<uint8_t>& m_Bytes;
    int m_LockCount;
};

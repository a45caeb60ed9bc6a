#pragma once

// An in-memory stream in 256-byte blocks allocated under a given label, written through a
// CachedWriter and read back with MemoryCacherReadBlocks over GetBlocks(). Used to copy an object's
// serialized state into another object. One thread at a time.

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Objects/Serialize/CacheReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    enum { kBlockSize = 256 };

    explicit BlockMemoryCacheWriter(MemoryLabel label);
    ~BlockMemoryCacheWriter() override;

    // Keeps (size / 256) + 1 blocks and records the size.
    bool FinishWriting(size_t totalSize) override;
    // Lends block i, adding blocks as needed.
    void AcquireBlock(size_t blockIndex, uint8_t** begin, uint8_t** end) override;
    void ReleaseBlock(size_t) override { --m_LockCount; }
    size_t BlockSize() const override { return kBlockSize; }
    const char* PathText() const override { return "MemoryStream"; }
    size_t TotalLength() const override { return m_Size; }
    // The blocks are not contiguous: logs an error and returns null.
    uint8_t* GetAddressOfMemory() override;

    uint8_t* const* GetBlocks() const { return m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    int GetLockCount() const { return m_LockCount; }

private:
    void ResizeBlocks(size_t count);

    std::vector<uint8_t*> m_Blocks;
    MemoryLabel m_Label;
    size_t m_Size;
    int m_LockCount;
};

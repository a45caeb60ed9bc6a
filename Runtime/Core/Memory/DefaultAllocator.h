#pragma once

// The general-purpose allocator behind most labels: each block is its own system region with the
// heap block header, and a pointer bitmap marks the live blocks so Contains is a fixed lookup.
// Thread-safe without a lock: the bitmap is atomic and the statistics are kept in per-thread
// shards, so threads allocating at once only meet in the system heap. The peak is sampled: it may
// miss a rise of less than kPeakSampleBytes per thread.

#include <atomic>
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/PointerBitmap.h"

class VorelDefaultAllocator final : public BaseAllocator
{
public:
    explicit VorelDefaultAllocator(const char* name);
    ~VorelDefaultAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* block) override { return m_Bitmap.Test(block); }
    bool TryDeallocate(void* block) override;

    size_t GetPointerSize(const void* block) override;
    const void* GetBlockHeader(const void* block) override { return block; }
    size_t GetAllocatedBytes() override;
    size_t GetAllocatedBytesWithOverhead() override;
    size_t GetReservedBytes() override;
    size_t GetPeakAllocatedBytes() override;
    size_t GetNumberOfAllocations() override;

    enum { kStatShards = 16 };
    static const int64_t kPeakSampleBytes = 64 * 1024;

private:
    // Marks a live block and counts it. False when it cannot be marked (nothing counted then).
    bool RegisterBlock(void* user, size_t size);
    void UnregisterBlock(size_t size);

    // Live bytes and blocks counted by the threads of one shard (a shard's sum may go below zero
    // when its blocks are freed elsewhere; the sum over all shards is exact). One cache line each.
    struct alignas(64) StatShard
    {
        std::atomic<int64_t> bytes;
        std::atomic<int64_t> count;
        std::atomic<int64_t> bytesAtLastSample;
    };

    void SamplePeak();

    PointerBitmap m_Bitmap;
    StatShard m_Shards[kStatShards];
    alignas(64) std::atomic<size_t> m_PeakBytes;
};

#pragma once

// The general-purpose allocator behind most labels: each block is its own system region with the
// heap block header, and a pointer bitmap marks the live blocks so Contains is a fixed lookup.
// Thread-safe without a lock: the bitmap is atomic and the statistics are kept in per-thread
// slots, so threads allocating at once only meet in the system heap. The peak is sampled: it may
// miss a rise of less than kPeakSampleBytes per thread. With the thread cache on (the memory
// manager's instances), released blocks of up to SmallBlockCache::kMaxSize bytes at the default
// alignment stay with the releasing thread for reuse; their header carries a flag that keeps them
// out of Contains and of a second release.

#include <atomic>
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/PointerBitmap.h"
#include "Runtime/Core/Memory/SmallBlockCache.h"

class VorelDefaultAllocator final : public BaseAllocator
{
public:
    explicit VorelDefaultAllocator(const char* name, bool threadCache = false);
    ~VorelDefaultAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* block) override;
    bool TryDeallocate(void* block) override;

    size_t GetPointerSize(const void* block) override;
    const void* GetBlockHeader(const void* block) override { return block; }
    size_t GetAllocatedBytes() override;
    size_t GetAllocatedBytesWithOverhead() override;
    size_t GetReservedBytes() override;
    size_t GetPeakAllocatedBytes() override;
    void ResetPeakAllocatedBytes() override;
    size_t GetNumberOfAllocations() override;
    void ThreadCleanup() override { m_Cache.FlushCallingThread(); }

    // Slot 0 is shared; each other slot belongs to at most one thread at a time.
    enum { kStatSlots = 64 };
    static const int64_t kPeakSampleBytes = 64 * 1024;

private:
    // Marks a live block and counts it. False when it cannot be marked (nothing counted then).
    // Inline (defined in the source file, used only there) so that they are not called through
    // the shared library's symbol table on every allocation.
    __attribute__((always_inline)) inline bool RegisterBlock(void* user, size_t size);
    __attribute__((always_inline)) inline void CountBlock(size_t size);
    __attribute__((always_inline)) inline void UnregisterBlock(size_t size);
    // Keeps a released block in the calling thread's cache; false when it is not cacheable or the
    // cache is full (the block is left as it was).
    __attribute__((always_inline)) inline bool CacheBlock(void* user);
    // The cache's release: unmarks a cached block and returns its region to the system.
    static void ReleaseCachedBlock(void* owner, void* user);

    // Live bytes and blocks counted by the thread that owns the slot (a slot's sum may go below
    // zero when its blocks are freed elsewhere; the sum over all slots is exact). One cache line
    // each, so threads never write the same line.
    struct alignas(64) StatSlot
    {
        std::atomic<int64_t> bytes;
        std::atomic<int64_t> count;
        std::atomic<int64_t> bytesAtLastSample;
    };

    void SamplePeak();

    PointerBitmap m_Bitmap;
    // After the bitmap: the cache's blocks are released (unmarked) before the bitmap goes.
    SmallBlockCache m_Cache;
    StatSlot m_Slots[kStatSlots];
    alignas(64) std::atomic<size_t> m_PeakBytes;
};

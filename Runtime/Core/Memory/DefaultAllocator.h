#pragma once

// The general-purpose allocator behind most labels: each block is its own system region with the
// heap block header, and a pointer bitmap marks the live blocks so Contains is a fixed lookup.
// Thread-safe without a lock: the bitmap is atomic and the statistics are kept in per-thread
// slots, so threads allocating at once only meet in the system heap. The peak is sampled: it may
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
    void ResetPeakAllocatedBytes() override;
    size_t GetNumberOfAllocations() override;

    // Slot 0 is shared; each other slot belongs to at most one thread at a time.
    enum { kStatSlots = 64 };
    static const int64_t kPeakSampleBytes = 64 * 1024;

private:
    // Marks a live block and counts it. False when it cannot be marked (nothing counted then).
    // Inline (defined in the source file, used only there) so that they are not called through
    // the shared library's symbol table on every allocation.
    inline bool RegisterBlock(void* user, size_t size);
    inline void UnregisterBlock(size_t size);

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
    StatSlot m_Slots[kStatSlots];
    alignas(64) std::atomic<size_t> m_PeakBytes;
};

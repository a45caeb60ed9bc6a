#pragma once

// Per-thread temporary memory: allocations are cut from one block by bumping a pointer, with no
// lock. Frees may come in any order: a block freed below the top is only marked and reclaimed when
// everything above it is gone. A request that does not fit moves to label "TempOverflow". Used only
// by its own thread, except the byte counts, which any thread may read.

#include <atomic>
#include "Runtime/Core/Memory/BaseAllocator.h"

class StackAllocator final : public BaseAllocator
{
public:
    StackAllocator(size_t blockSize, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* block) override;

    // Sums over all live allocations, blocks freed out of order included.
    size_t GetAllocatedBytes() override { return m_LiveBytes.load(std::memory_order_relaxed); }
    size_t GetAllocatedBytesWithOverhead() override;
    size_t GetReservedBytes() override { return m_BlockSize; }
    size_t GetPointerSize(const void* block) override;

    bool IsInStackBlock(const void* block) const
    {
        const char* p = static_cast<const char*>(block);
        return p >= m_Block && p < m_Block + m_BlockSize;
    }
    const void* GetTop() const { return m_Top; }

private:
    // Header words before each user pointer: (size << 1) | freed, the previous top, and the start
    // of the region the allocation was cut from.
    enum { kHeaderWords = 3 };
    static size_t HeaderSpace(size_t alignment);
    static size_t& SizeWord(void* user) { return reinterpret_cast<size_t*>(user)[-3]; }
    static char*& PreviousTop(void* user) { return reinterpret_cast<char**>(user)[-2]; }
    static char*& RegionStart(void* user) { return reinterpret_cast<char**>(user)[-1]; }
    static size_t SizeOf(const void* user) { return reinterpret_cast<const size_t*>(user)[-3] >> 1; }

    uintptr_t FreePosition() const;
    // Pops the top, returning its overflow region; then pops every top that was freed out of order.
    void PopTop();
    void ReleaseRegion(char* user);
    void AddLive(size_t size, ptrdiff_t count);

    char* m_Block;
    size_t m_BlockSize;
    char* m_Top;
    std::atomic<size_t> m_LiveBytes;
    std::atomic<size_t> m_LiveCount;
};

#pragma once

// A heap that carves blocks out of large regions, each managed by a TLSF pool, and serves requests
// of a quarter pool or more as separate large regions. Pools appear when no pool can serve a
// request and go as soon as their last block is freed. Each pool keeps a few freed small blocks on
// exact-size lists and hands them out again without splitting and merging them in TLSF; the lists
// go back to TLSF when the pool cannot otherwise serve a request and before the block walks, so
// placement, counts and walks are those of the plain TLSF pool. It backs the memory manager before the
// allocators exist and after they are gone. With locking on, every operation may come from any
// thread; with it off, only Contains may be called off the owning thread.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Threads/FastMutex.h"

struct TlsfPool;

class DynamicHeapAllocator : public BaseAllocator
{
public:
    // Requests whose rounded need is below splitThreshold use the small-pool list.
    DynamicHeapAllocator(size_t poolSize, size_t splitThreshold, bool useLocking, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* block) override;
    bool TryDeallocate(void* block) override;

    // Runs the TLSF consistency check and a walk over every pool; false when a fault was found.
    bool CheckIntegrity() override;
    void CountFreeBlocksBySize(int* counters, int count) override;
    void CountUsedBlocksBySize(int* counters, int count) override;
    size_t GetPointerSize(const void* block) override;
    const void* GetBlockHeader(const void* block) override { return block; }
    size_t GetAllocatedBytes() override;
    size_t GetReservedBytes() override;
    size_t GetPeakAllocatedBytes() override;
    void ResetPeakAllocatedBytes() override;

    int GetPoolCount();
    int GetLargeAllocationCount();

protected:
    // Where regions come from; tests replace them to simulate a refusing system.
    virtual void* AllocateRegion(size_t size);
    virtual void FreeRegion(void* region);

private:
    // Freed blocks of TLSF payload up to kQuickMaxPayload bytes stay on a per-pool list of their
    // exact payload (8-byte steps), at most kQuickDepth each; they count as used to TLSF and as
    // free to the heap.
    static const size_t kQuickMaxPayload = 256;
    static const unsigned kQuickClasses = kQuickMaxPayload / 8 + 1;
    static const unsigned kQuickDepth = 4;
    struct QuickBlock
    {
        QuickBlock* next;
    };
    struct Pool
    {
        Pool* prev;
        Pool* next;
        TlsfPool* tlsf;
        char* region;
        size_t regionSize;
        size_t allocationCount;
        size_t requestedBytes;
        size_t quickCount;
        QuickBlock* quick[kQuickClasses];
        uint8_t quickDepth[kQuickClasses];
    };
    struct LargeAllocation
    {
        LargeAllocation* next;
        void* user;
        size_t size;
    };
    // Circular list with a sentinel; the front is the most recently useful pool.
    struct PoolList
    {
        Pool head;
        PoolList() { head.prev = head.next = &head; }
        bool Empty() const { return head.next == &head; }
    };

    void* AllocateLocked(size_t size, size_t alignment);
    // False when the heap does not hold the block.
    bool DeallocateLocked(void* block);
    Pool* FindPool(const void* address);
    // A raw block of need bytes from the pool: its quick list first, then TLSF, then TLSF again
    // after the quick lists went back to it. Null when the pool cannot serve it.
    static void* PoolAllocate(Pool* pool, size_t need);
    // Keeps a freed raw block on its quick list, or frees it in TLSF.
    static void PoolFree(Pool* pool, void* raw);
    static void FlushQuickBlocks(Pool* pool);
    void FlushAllQuickBlocks();
    bool ContainsLocked(const void* block);
    Pool* CreatePool(PoolList& list, size_t size, size_t need);
    void ReleasePool(Pool* pool);
    static void Unlink(Pool* pool);
    static void LinkFront(PoolList& list, Pool* pool);
    template<class Visit>
    void ForEachPool(Visit visit);

    size_t m_SplitThreshold;
    PoolList m_SmallPools;
    PoolList m_LargePools;
    // Held only inside the heap's own operations, never across a call that could re-enter it.
    FastMutex m_Mutex;
    bool m_UseLocking;
    size_t m_PoolSize;
    LargeAllocation* m_LargeAllocations;
};

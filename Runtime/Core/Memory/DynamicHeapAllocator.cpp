#include "Runtime/Core/Memory/DynamicHeapAllocator.h"

#include <cstring>
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/AllocationHeader.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/Tlsf.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/Align.h"

namespace
{

// The raw need of a block, rounded to the granularity of its TLSF class so that the first list
// found always fits. Size and alignment have been checked, so nothing here wraps.
size_t HeapNeedFor(size_t size, size_t alignment)
{
    size_t need = AllocationHeader::RawSizeFor(size, alignment);
    if (need > 32)
    {
        const int high = 63 - __builtin_clzll(need);
        need = AlignUp(need, size_t(1) << (high - 5));
    }
    return AlignUp(need, 8);
}
}

DynamicHeapAllocator::DynamicHeapAllocator(size_t poolSize, size_t splitThreshold, bool useLocking, const char* name)
    : BaseAllocator(name)
    , m_SplitThreshold(splitThreshold)
    , m_UseLocking(useLocking)
    , m_PoolSize(poolSize)
    , m_LargeAllocations(nullptr)
{
}

DynamicHeapAllocator::~DynamicHeapAllocator()
{
    ScopedLock<FastMutex> lock(m_Mutex);
    for (PoolList* list : {&m_SmallPools, &m_LargePools})
    {
        while (!list->Empty())
        {
            Pool* pool = list->head.next;
            Unlink(pool);
            FreeRegion(pool->region);
        }
    }
}

void* DynamicHeapAllocator::AllocateRegion(size_t size)
{
    return LowLevelAllocator::Malloc(size);
}

void DynamicHeapAllocator::FreeRegion(void* region)
{
    LowLevelAllocator::Free(region);
}

void DynamicHeapAllocator::Unlink(Pool* pool)
{
    pool->prev->next = pool->next;
    pool->next->prev = pool->prev;
    pool->prev = pool->next = pool;
}

void DynamicHeapAllocator::LinkFront(PoolList& list, Pool* pool)
{
    pool->prev = &list.head;
    pool->next = list.head.next;
    list.head.next->prev = pool;
    list.head.next = pool;
}

template<class Visit>
void DynamicHeapAllocator::ForEachPool(Visit visit)
{
    for (PoolList* list : {&m_SmallPools, &m_LargePools})
    {
        for (Pool* pool = list->head.next; pool != &list->head; pool = pool->next)
            visit(pool);
    }
}

DynamicHeapAllocator::Pool* DynamicHeapAllocator::FindPool(const void* address)
{
    const char* p = static_cast<const char*>(address);
    for (PoolList* list : {&m_SmallPools, &m_LargePools})
    {
        for (Pool* pool = list->head.next; pool != &list->head; pool = pool->next)
        {
            if (p >= pool->region && p < pool->region + pool->regionSize)
                return pool;
        }
    }
    return nullptr;
}

DynamicHeapAllocator::Pool* DynamicHeapAllocator::CreatePool(PoolList& list, size_t size, size_t need)
{
    size_t regionSize = m_PoolSize;
    char* region = nullptr;
    while (size * 2 < regionSize)
    {
        region = static_cast<char*>(AllocateRegion(regionSize));
        if (region != nullptr)
            break;
        regionSize /= 2;
    }
    if (region == nullptr)
        return nullptr;
    const size_t recordSize = AlignUp(sizeof(Pool), 16);
    TlsfPool* tlsf = regionSize > recordSize ? tlsf_create(region + recordSize, regionSize - recordSize) : nullptr;
    if (tlsf == nullptr)
    {
        FreeRegion(region);
        return nullptr;
    }
    Pool* pool = reinterpret_cast<Pool*>(region);
    pool->tlsf = tlsf;
    pool->region = region;
    pool->regionSize = regionSize;
    pool->allocationCount = 0;
    pool->requestedBytes = 0;
    pool->quickCount = 0;
    for (unsigned i = 0; i < kQuickClasses; ++i)
    {
        pool->quick[i] = nullptr;
        pool->quickDepth[i] = 0;
    }
    m_ReservedBytes += regionSize;
    LinkFront(list, pool);
    return pool;
}

void* DynamicHeapAllocator::PoolAllocate(Pool* pool, size_t need)
{
    // Needs are multiples of 8; a quick block's payload is exactly its list's size.
    if (need <= kQuickMaxPayload)
    {
        const unsigned sizeClass = unsigned(need / 8);
        if (QuickBlock* block = pool->quick[sizeClass])
        {
            pool->quick[sizeClass] = block->next;
            --pool->quickDepth[sizeClass];
            --pool->quickCount;
            return block;
        }
    }
    void* raw = tlsf_malloc(pool->tlsf, need);
    if (raw == nullptr && pool->quickCount != 0)
    {
        // The kept blocks may be what stands between free neighbours: merge them and retry.
        FlushQuickBlocks(pool);
        raw = tlsf_malloc(pool->tlsf, need);
    }
    return raw;
}

void DynamicHeapAllocator::PoolFree(Pool* pool, void* raw)
{
    const size_t payload = tlsf_block_size(raw);
    if (payload <= kQuickMaxPayload)
    {
        const unsigned sizeClass = unsigned(payload / 8);
        if (pool->quickDepth[sizeClass] < kQuickDepth)
        {
            QuickBlock* block = static_cast<QuickBlock*>(raw);
            block->next = pool->quick[sizeClass];
            pool->quick[sizeClass] = block;
            ++pool->quickDepth[sizeClass];
            ++pool->quickCount;
            return;
        }
    }
    tlsf_free(pool->tlsf, raw);
}

void DynamicHeapAllocator::FlushQuickBlocks(Pool* pool)
{
    if (pool->quickCount == 0)
        return;
    for (unsigned i = 0; i < kQuickClasses; ++i)
    {
        while (QuickBlock* block = pool->quick[i])
        {
            pool->quick[i] = block->next;
            tlsf_free(pool->tlsf, block);
        }
        pool->quickDepth[i] = 0;
    }
    pool->quickCount = 0;
}

void DynamicHeapAllocator::FlushAllQuickBlocks()
{
    ForEachPool([](Pool* pool) { FlushQuickBlocks(pool); });
}

void DynamicHeapAllocator::ReleasePool(Pool* pool)
{
    Unlink(pool);
    m_ReservedBytes -= pool->regionSize;
    FreeRegion(pool->region);
}

void* DynamicHeapAllocator::AllocateLocked(size_t size, size_t alignment)
{
    const size_t need = HeapNeedFor(size, alignment);
    PoolList& list = need < m_SplitThreshold ? m_SmallPools : m_LargePools;

    Pool* pool = nullptr;
    void* raw = nullptr;
    if (!list.Empty())
    {
        pool = list.head.next;
        raw = PoolAllocate(pool, need);
    }
    if (raw == nullptr && size < m_PoolSize / 4)
    {
        for (pool = list.head.prev; pool != &list.head; pool = pool->prev)
        {
            raw = PoolAllocate(pool, need);
            if (raw != nullptr)
            {
                Unlink(pool);
                LinkFront(list, pool);
                break;
            }
        }
        if (raw == nullptr)
        {
            pool = CreatePool(list, size, need);
            if (pool != nullptr)
                raw = tlsf_malloc(pool->tlsf, need);
        }
    }

    void* user;
    if (raw != nullptr)
    {
        ++pool->allocationCount;
        pool->requestedBytes += size;
        user = AllocationHeader::Place(raw, alignment, size);
    }
    else
    {
        // The record opens the region; the 16-byte aligned raw block follows it.
        const size_t recordSize = AlignUp(sizeof(LargeAllocation), 16);
        char* region = static_cast<char*>(AllocateRegion(recordSize + need));
        if (region == nullptr)
            return nullptr;
        user = AllocationHeader::Place(region + recordSize, alignment, size);
        LargeAllocation* record = reinterpret_cast<LargeAllocation*>(region);
        record->user = user;
        record->size = size;
        record->next = m_LargeAllocations;
        m_LargeAllocations = record;
        m_ReservedBytes += size;
    }
    RegisterAllocation(size, AllocationHeader::kBlockOverhead);
    return user;
}

void* DynamicHeapAllocator::Allocate(size_t size, size_t alignment)
{
    if (!CheckAllocationRequest(size, alignment, m_Name))
        return nullptr;
    void* user;
    {
        // Taken even without locking: pool list changes must not race with Contains on other threads.
        ScopedLock<FastMutex> lock(m_Mutex);
        user = AllocateLocked(size, alignment);
    }
    if (user == nullptr)
        PrintConsole("DynamicHeapAllocator out of memory - Could not get memory for large allocation\n");
    return user;
}

bool DynamicHeapAllocator::DeallocateLocked(void* block)
{
    char* raw = static_cast<char*>(AllocationHeader::GetRaw(block));
    const size_t size = AllocationHeader::GetSize(block);
    if (Pool* pool = FindPool(raw))
    {
        RegisterDeallocation(size, AllocationHeader::kBlockOverhead);
        --pool->allocationCount;
        pool->requestedBytes -= size;
        // The pool's last block takes the region with it, quick blocks included.
        if (pool->allocationCount == 0)
            ReleasePool(pool);
        else
            PoolFree(pool, raw);
        return true;
    }
    for (LargeAllocation** link = &m_LargeAllocations; *link != nullptr; link = &(*link)->next)
    {
        LargeAllocation* record = *link;
        if (record->user == block)
        {
            RegisterDeallocation(size, AllocationHeader::kBlockOverhead);
            *link = record->next;
            m_ReservedBytes -= record->size;
            FreeRegion(record);
            return true;
        }
    }
    return false;
}

void DynamicHeapAllocator::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    bool found;
    {
        ScopedLock<FastMutex> lock(m_Mutex);
        found = DeallocateLocked(block);
    }
    if (!found)
        WriteLogEntry("Could not find reallocpointer in LargeAllocationlist", 0, "", __LINE__, kLogModeEngineError);
}

bool DynamicHeapAllocator::TryDeallocate(void* block)
{
    if (block == nullptr)
        return false;
    ScopedLock<FastMutex> lock(m_Mutex);
    if (!ContainsLocked(block))
        return false;
    return DeallocateLocked(block);
}

void* DynamicHeapAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    if (!CheckAllocationRequest(size, alignment, m_Name))
        return nullptr;
    const size_t oldSize = AllocationHeader::GetSize(block);
    {
        ScopedLock<FastMutex> lock(m_Mutex);
        char* raw = static_cast<char*>(AllocationHeader::GetRaw(block));
        Pool* pool = FindPool(raw);
        if (pool != nullptr)
        {
            const size_t oldPadding = AllocationHeader::GetPadding(block);
            const size_t kept = oldSize < size ? oldSize : size;
            // The kept bytes still sit at the old padding until they are moved: a block shrunk in
            // place must not cut them off.
            size_t need = HeapNeedFor(size, alignment);
            if (need < oldPadding + AllocationHeader::kWordSize + kept)
                need = oldPadding + AllocationHeader::kWordSize + kept;
            char* moved = static_cast<char*>(tlsf_realloc(pool->tlsf, raw, need));
            if (moved != nullptr)
            {
                const size_t padding = AllocationHeader::PaddingFor(reinterpret_cast<uintptr_t>(moved), alignment);
                if (padding != oldPadding || moved != raw)
                {
                    // tlsf_realloc copied the raw bytes as they were: move the payload to its new offset.
                    std::memmove(moved + padding + AllocationHeader::kWordSize,
                                 moved + oldPadding + AllocationHeader::kWordSize, kept);
                }
                RegisterDeallocation(oldSize, AllocationHeader::kBlockOverhead);
                RegisterAllocation(size, AllocationHeader::kBlockOverhead);
                pool->requestedBytes += size - oldSize;
                return AllocationHeader::Write(moved, padding, size);
            }
        }
    }
    // A large block, or a pool that cannot resize it: move it.
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, block, oldSize < size ? oldSize : size);
    Deallocate(block);
    return moved;
}

bool DynamicHeapAllocator::Contains(const void* block)
{
    // Without locking the owning (main) thread is the only one that changes the lists.
    const bool lock = m_UseLocking || !Thread::CurrentThreadIsMainThread();
    if (lock)
        m_Mutex.Lock();
    const bool found = ContainsLocked(block);
    if (lock)
        m_Mutex.Unlock();
    return found;
}

bool DynamicHeapAllocator::ContainsLocked(const void* block)
{
    const char* raw = static_cast<const char*>(block);
    for (PoolList* list : {&m_SmallPools, &m_LargePools})
    {
        for (Pool* pool = list->head.next; pool != &list->head; pool = pool->next)
        {
            // The pool record and the TLSF control block open the region; blocks lie after them.
            if (raw > pool->region && raw < pool->region + pool->regionSize)
                return true;
        }
    }
    for (LargeAllocation* record = m_LargeAllocations; record != nullptr; record = record->next)
    {
        if (record->user == block)
            return true;
    }
    return false;
}

namespace
{
struct HeapWalkTotals
{
    size_t bytes;
    size_t blocks;
};

void HeapCountWalker(void* payload, size_t size, bool used, void* user)
{
    HeapWalkTotals* totals = static_cast<HeapWalkTotals*>(user);
    totals->bytes += size;
    ++totals->blocks;
}

struct HeapSizeCounters
{
    int* counters;
    int count;
    bool used;
};

void HeapSizeWalker(void* payload, size_t size, bool used, void* user)
{
    HeapSizeCounters* counters = static_cast<HeapSizeCounters*>(user);
    if (used != counters->used || size == 0)
        return;
    int bucket = 63 - __builtin_clzll(size);
    if (bucket > counters->count - 1)
        bucket = counters->count - 1;
    ++counters->counters[bucket];
}
}

bool DynamicHeapAllocator::CheckIntegrity()
{
    // Quick blocks are used blocks to TLSF: the check sees them as they are.
    ScopedLock<FastMutex> lock(m_Mutex);
    bool clean = true;
    ForEachPool([&](Pool* pool) {
        if (tlsf_check(pool->tlsf) != 0)
            clean = false;
        HeapWalkTotals totals = {0, 0};
        tlsf_walk_pool(pool->tlsf, HeapCountWalker, &totals);
        // Every block and its size word fill the pool exactly.
        const size_t poolBytes = pool->regionSize - AlignUp(sizeof(Pool), 16);
        if (totals.bytes + totals.blocks * sizeof(size_t) + Tlsf::PoolOverhead() - sizeof(size_t) != (poolBytes & ~size_t(7)))
            clean = false;
    });
    return clean;
}

void DynamicHeapAllocator::CountFreeBlocksBySize(int* counters, int count)
{
    ScopedLock<FastMutex> lock(m_Mutex);
    FlushAllQuickBlocks();
    for (int i = 0; i < count; ++i)
        counters[i] = 0;
    HeapSizeCounters walk = {counters, count, false};
    ForEachPool([&](Pool* pool) { tlsf_walk_pool(pool->tlsf, HeapSizeWalker, &walk); });
}

void DynamicHeapAllocator::CountUsedBlocksBySize(int* counters, int count)
{
    ScopedLock<FastMutex> lock(m_Mutex);
    FlushAllQuickBlocks();
    HeapSizeCounters walk = {counters, count, true};
    ForEachPool([&](Pool* pool) { tlsf_walk_pool(pool->tlsf, HeapSizeWalker, &walk); });
}

size_t DynamicHeapAllocator::GetPointerSize(const void* block)
{
    return AllocationHeader::GetSize(block);
}

size_t DynamicHeapAllocator::GetAllocatedBytes()
{
    ScopedLock<FastMutex> lock(m_Mutex);
    return m_AllocatedBytes;
}

size_t DynamicHeapAllocator::GetReservedBytes()
{
    ScopedLock<FastMutex> lock(m_Mutex);
    return m_ReservedBytes;
}

size_t DynamicHeapAllocator::GetPeakAllocatedBytes()
{
    ScopedLock<FastMutex> lock(m_Mutex);
    return m_PeakAllocatedBytes;
}

void DynamicHeapAllocator::ResetPeakAllocatedBytes()
{
    ScopedLock<FastMutex> lock(m_Mutex);
    m_PeakAllocatedBytes = m_AllocatedBytes;
}

int DynamicHeapAllocator::GetPoolCount()
{
    ScopedLock<FastMutex> lock(m_Mutex);
    int count = 0;
    ForEachPool([&](Pool*) { ++count; });
    return count;
}

int DynamicHeapAllocator::GetLargeAllocationCount()
{
    ScopedLock<FastMutex> lock(m_Mutex);
    int count = 0;
    for (LargeAllocation* record = m_LargeAllocations; record != nullptr; record = record->next)
        ++count;
    return count;
}

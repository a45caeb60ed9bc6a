#include "Runtime/Core/Memory/DefaultAllocator.h"

#include <cstring>
#include "Runtime/Core/Memory/AllocationHeader.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"

namespace
{
std::atomic<unsigned> g_NextStatShard{0};
thread_local unsigned t_StatShard __attribute__((tls_model("initial-exec"))) = ~0u;

inline unsigned CurrentStatShard()
{
    unsigned shard = t_StatShard;
    if (shard == ~0u)
        t_StatShard = shard = g_NextStatShard.fetch_add(1, std::memory_order_relaxed) % VorelDefaultAllocator::kStatShards;
    return shard;
}
}

VorelDefaultAllocator::VorelDefaultAllocator(const char* name) : BaseAllocator(name), m_PeakBytes(0)
{
    for (StatShard& shard : m_Shards)
    {
        shard.bytes.store(0, std::memory_order_relaxed);
        shard.count.store(0, std::memory_order_relaxed);
        shard.bytesAtLastSample.store(0, std::memory_order_relaxed);
    }
}

VorelDefaultAllocator::~VorelDefaultAllocator()
{
}

bool VorelDefaultAllocator::RegisterBlock(void* user, size_t size)
{
    if (!m_Bitmap.Set(user))
        return false;
    StatShard& shard = m_Shards[CurrentStatShard()];
    const int64_t bytes = shard.bytes.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed) +
                          static_cast<int64_t>(size);
    shard.count.fetch_add(1, std::memory_order_relaxed);
    if (bytes - shard.bytesAtLastSample.load(std::memory_order_relaxed) >= kPeakSampleBytes)
    {
        shard.bytesAtLastSample.store(bytes, std::memory_order_relaxed);
        SamplePeak();
    }
    return true;
}

void VorelDefaultAllocator::UnregisterBlock(size_t size)
{
    StatShard& shard = m_Shards[CurrentStatShard()];
    const int64_t bytes = shard.bytes.fetch_sub(static_cast<int64_t>(size), std::memory_order_relaxed) -
                          static_cast<int64_t>(size);
    shard.count.fetch_sub(1, std::memory_order_relaxed);
    if (bytes < shard.bytesAtLastSample.load(std::memory_order_relaxed))
        shard.bytesAtLastSample.store(bytes, std::memory_order_relaxed);
}

void VorelDefaultAllocator::SamplePeak()
{
    const size_t live = GetAllocatedBytes();
    size_t peak = m_PeakBytes.load(std::memory_order_relaxed);
    while (live > peak && !m_PeakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed))
    {
    }
}

size_t VorelDefaultAllocator::GetAllocatedBytes()
{
    int64_t total = 0;
    for (const StatShard& shard : m_Shards)
        total += shard.bytes.load(std::memory_order_relaxed);
    return total > 0 ? static_cast<size_t>(total) : 0;
}

size_t VorelDefaultAllocator::GetNumberOfAllocations()
{
    int64_t total = 0;
    for (const StatShard& shard : m_Shards)
        total += shard.count.load(std::memory_order_relaxed);
    return total > 0 ? static_cast<size_t>(total) : 0;
}

size_t VorelDefaultAllocator::GetPeakAllocatedBytes()
{
    SamplePeak();
    return m_PeakBytes.load(std::memory_order_relaxed);
}

size_t VorelDefaultAllocator::GetAllocatedBytesWithOverhead()
{
    return GetAllocatedBytes() + GetNumberOfAllocations() * AllocationHeader::kBlockOverhead + m_Bitmap.GetTableBytes();
}

size_t VorelDefaultAllocator::GetReservedBytes()
{
    return GetAllocatedBytes() + GetNumberOfAllocations() * AllocationHeader::kBlockOverhead;
}

void* VorelDefaultAllocator::Allocate(size_t size, size_t alignment)
{
    if (!CheckAllocationRequest(size, alignment, m_Name))
        return nullptr;
    void* raw = LowLevelAllocator::Malloc(AllocationHeader::RawSizeFor(size, alignment));
    if (raw == nullptr)
        return nullptr;
    void* user = AllocationHeader::Place(raw, alignment, size);
    if (!RegisterBlock(user, size))
    {
        LowLevelAllocator::Free(raw);
        return nullptr;
    }
    return user;
}

void* VorelDefaultAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    if (!CheckAllocationRequest(size, alignment, m_Name))
        return nullptr;
    const size_t oldSize = AllocationHeader::GetSize(block);
    const size_t oldPadding = AllocationHeader::GetPadding(block);
    void* oldRaw = AllocationHeader::GetRaw(block);
    m_Bitmap.Clear(block);
    UnregisterBlock(oldSize);

    // The kept bytes still sit at the old padding until they are moved: a shrunk region must not
    // cut them off.
    const size_t kept = oldSize < size ? oldSize : size;
    size_t rawSize = AllocationHeader::RawSizeFor(size, alignment);
    if (rawSize < oldPadding + AllocationHeader::kWordSize + kept)
        rawSize = oldPadding + AllocationHeader::kWordSize + kept;
    char* raw = static_cast<char*>(LowLevelAllocator::Realloc(oldRaw, rawSize));
    if (raw == nullptr)
    {
        RegisterBlock(block, oldSize);
        return nullptr;
    }
    const size_t padding = AllocationHeader::PaddingFor(reinterpret_cast<uintptr_t>(raw), alignment);
    if (padding != oldPadding)
        std::memmove(raw + padding + AllocationHeader::kWordSize, raw + oldPadding + AllocationHeader::kWordSize, kept);
    void* user = AllocationHeader::Write(raw, padding, size);
    if (!RegisterBlock(user, size))
    {
        LowLevelAllocator::Free(raw);
        return nullptr;
    }
    return user;
}

void VorelDefaultAllocator::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    m_Bitmap.Clear(block);
    UnregisterBlock(AllocationHeader::GetSize(block));
    LowLevelAllocator::Free(AllocationHeader::GetRaw(block));
}

bool VorelDefaultAllocator::TryDeallocate(void* block)
{
    if (!m_Bitmap.Clear(block))
        return false;
    UnregisterBlock(AllocationHeader::GetSize(block));
    LowLevelAllocator::Free(AllocationHeader::GetRaw(block));
    return true;
}

size_t VorelDefaultAllocator::GetPointerSize(const void* block)
{
    return AllocationHeader::GetSize(block);
}

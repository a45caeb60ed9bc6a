#include "Runtime/Core/Memory/BaseAllocator.h"

#include <atomic>
#include "Runtime/Core/Log/LogAssert.h"

namespace
{
std::atomic<uint32_t> g_NextAllocatorIdentifier{0};
}

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name)
    , m_AllocatorIdentifier(g_NextAllocatorIdentifier.fetch_add(1, std::memory_order_relaxed))
    , m_AllocatedBytes(0)
    , m_ReservedBytes(0)
    , m_OverheadBytes(0)
    , m_PeakAllocatedBytes(0)
    , m_NumAllocations(0)
{
}

bool BaseAllocator::TryDeallocate(void* block)
{
    if (!Contains(block))
        return false;
    Deallocate(block);
    return true;
}

void BaseAllocator::RegisterAllocation(size_t size, size_t overhead)
{
    m_AllocatedBytes += size;
    m_OverheadBytes += overhead;
    if (m_AllocatedBytes > m_PeakAllocatedBytes)
        m_PeakAllocatedBytes = m_AllocatedBytes;
    ++m_NumAllocations;
}

void BaseAllocator::RegisterDeallocation(size_t size, size_t overhead)
{
    m_AllocatedBytes -= size;
    m_OverheadBytes -= overhead;
    --m_NumAllocations;
}

bool RefuseAllocationRequest(size_t size, size_t alignment, const char* who)
{
    char message[256];
    std::snprintf(message, sizeof(message),
                  "%s refused an allocation of %zu bytes with alignment %zu: the size cannot be served",
                  who, size, alignment);
    WriteLogEntry(message, 0, "", __LINE__, kLogModeEngineError);
    return false;
}

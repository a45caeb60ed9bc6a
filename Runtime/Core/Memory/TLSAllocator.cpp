#include "Runtime/Core/Memory/TLSAllocator.h"

#include <algorithm>
#include <atomic>
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"

namespace
{
// Initial-exec: the library is loaded with the process, and temporary allocations should not pay
// for a TLS lookup call.
thread_local StackAllocator* t_StackAllocator __attribute__((tls_model("initial-exec"))) = nullptr;
std::atomic<int> g_TLSAllocatorInstances{0};
}

TLSAllocator::TLSAllocator(const char* name) : BaseAllocator(name)
{
    if (g_TLSAllocatorInstances.fetch_add(1) != 0)
        WriteLogEntry("Only one instance of the TLS allocator is allowed because of TLS implementation", 0, "",
                      __LINE__, kLogModeEngineError);
    for (StackAllocator*& slot : m_Threads)
        slot = nullptr;
}

TLSAllocator::~TLSAllocator()
{
    g_TLSAllocatorInstances.fetch_sub(1);
}

StackAllocator* TLSAllocator::GetCurrentStackAllocator()
{
    return t_StackAllocator;
}

void* TLSAllocator::Allocate(size_t size, size_t alignment)
{
    StackAllocator* stack = t_StackAllocator;
    return stack ? stack->Allocate(size, alignment) : nullptr;
}

void* TLSAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    StackAllocator* stack = t_StackAllocator;
    if (stack == nullptr || !stack->Contains(block))
        return nullptr;
    return stack->Reallocate(block, size, alignment);
}

void TLSAllocator::Deallocate(void* block)
{
    if (StackAllocator* stack = t_StackAllocator)
        stack->Deallocate(block);
}

bool TLSAllocator::Contains(const void* block)
{
    StackAllocator* stack = t_StackAllocator;
    return stack != nullptr && stack->Contains(block);
}

bool TLSAllocator::TryDeallocate(void* block)
{
    StackAllocator* stack = t_StackAllocator;
    if (stack == nullptr || !stack->Contains(block))
        return false;
    stack->Deallocate(block);
    return true;
}

bool TLSAllocator::IsReady()
{
    return t_StackAllocator != nullptr;
}

size_t TLSAllocator::GetPointerSize(const void* block)
{
    StackAllocator* stack = t_StackAllocator;
    return stack && stack->Contains(block) ? stack->GetPointerSize(block) : 0;
}

bool TLSAllocator::IsInAnotherThreadsStack(const void* block)
{
    StackAllocator* own = t_StackAllocator;
    MutexLock lock(m_SlotsMutex);
    for (StackAllocator* stack : UsedSlots())
    {
        if (stack != nullptr && stack != own && stack->IsInStackBlock(block))
            return true;
    }
    return false;
}

int TLSAllocator::CountOtherThreads()
{
    StackAllocator* own = t_StackAllocator;
    MutexLock lock(m_SlotsMutex);
    int count = 0;
    for (StackAllocator* stack : UsedSlots())
        count += stack != nullptr && stack != own ? 1 : 0;
    return count;
}

template<class Query>
size_t TLSAllocator::SumOverThreads(Query query)
{
    MutexLock lock(m_SlotsMutex);
    size_t total = 0;
    for (StackAllocator* stack : UsedSlots())
    {
        if (stack != nullptr)
            total += query(stack);
    }
    return total;
}

size_t TLSAllocator::GetAllocatedBytes()
{
    return SumOverThreads([](StackAllocator* s) { return s->GetAllocatedBytes(); });
}

size_t TLSAllocator::GetAllocatedBytesWithOverhead()
{
    return SumOverThreads([](StackAllocator* s) { return s->GetAllocatedBytesWithOverhead(); });
}

size_t TLSAllocator::GetReservedBytes()
{
    return SumOverThreads([](StackAllocator* s) { return s->GetReservedBytes(); });
}

void TLSAllocator::ThreadInitialize(StackAllocator* stackAllocator)
{
    t_StackAllocator = stackAllocator;
    MutexLock lock(m_SlotsMutex);
    for (int i = 0; i < kMaxThreads; ++i)
    {
        if (m_Threads[i] == nullptr)
        {
            m_Threads[i] = stackAllocator;
            m_SlotsUsed = std::max(m_SlotsUsed, i + 1);
            return;
        }
    }
    // Past kMaxThreads the thread keeps its allocator; it is only left out of the sums.
}

void TLSAllocator::ThreadCleanup()
{
    StackAllocator* stack = t_StackAllocator;
    if (stack == nullptr)
        return;
    t_StackAllocator = nullptr;
    {
        MutexLock lock(m_SlotsMutex);
        for (StackAllocator*& slot : UsedSlots())
        {
            if (slot == stack)
                slot = nullptr;
        }
    }
    stack->~StackAllocator();
    MemFree(stack, kMemManager);
}

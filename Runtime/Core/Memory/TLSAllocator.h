#pragma once

// The thread-local wrapper behind label "TempAlloc": each call goes to the calling thread's own
// stack allocator, so temporary memory needs no lock. Threads register their stack allocator with
// ThreadInitialize and drop it with ThreadCleanup (the memory manager does both). Only one
// instance may exist: the per-thread slot is process-wide.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

class StackAllocator;

class TLSAllocator final : public BaseAllocator
{
public:
    enum { kMaxThreads = 128 };

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    // Null when the calling thread has no stack allocator.
    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* block) override;
    bool TryDeallocate(void* block) override;
    bool IsReady() override;

    size_t GetAllocatedBytes() override;
    size_t GetAllocatedBytesWithOverhead() override;
    size_t GetReservedBytes() override;
    size_t GetPointerSize(const void* block) override;

    void ThreadInitialize(StackAllocator* stackAllocator) override;
    void ThreadCleanup() override;

    // The calling thread's stack allocator, or null.
    static StackAllocator* GetCurrentStackAllocator();

    // Whether the block lies in the stack block of a thread other than the caller (listed threads
    // only). Reads only the blocks' bounds, which never change while a thread is listed.
    bool IsInAnotherThreadsStack(const void* block);
    // Listed threads other than the caller that still hold a stack allocator.
    int CountOtherThreads();

private:
    template<class Query>
    size_t SumOverThreads(Query query);

    // The slots filled at least once, the only ones the lists and sums read (under m_SlotsMutex).
    struct SlotRange
    {
        StackAllocator** first;
        StackAllocator** last;
        StackAllocator** begin() const { return first; }
        StackAllocator** end() const { return last; }
    };
    SlotRange UsedSlots() { return {m_Threads, m_Threads + m_SlotsUsed}; }

    StackAllocator* m_Threads[kMaxThreads];
    int m_SlotsUsed = 0;
    Mutex m_SlotsMutex;
};

#pragma once

// The interface every allocator of the memory manager implements, with the statistics the memory
// report and the profiler read. Each implementation protects itself: any thread may call it unless
// the implementation says otherwise.

#include <cstddef>
#include <cstdint>

class StackAllocator;

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator() {}
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    // Alignment is a power of two, at least 16 when called by the memory manager.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    // Null when the block cannot be resized; the old block then stays valid.
    virtual void* Reallocate(void* block, size_t size, size_t alignment) { return nullptr; }
    virtual void Deallocate(void* block) = 0;
    // Whether this allocator handed out the block and it is still live. Never touches the block's
    // memory, so any address may be asked about.
    virtual bool Contains(const void* block) = 0;
    // Frees the block when this allocator holds it, in one step; false (nothing done) otherwise.
    virtual bool TryDeallocate(void* block);

    virtual bool IsReady() { return true; }
    virtual bool CheckIntegrity() { return true; }
    virtual bool ValidatePointer(const void* block) { return true; }

    virtual size_t GetAllocatedBytes() { return m_AllocatedBytes; }
    virtual size_t GetAllocatedBytesWithOverhead() { return m_AllocatedBytes + m_OverheadBytes; }
    virtual size_t GetReservedBytes() { return m_ReservedBytes; }
    virtual size_t GetPeakAllocatedBytes() { return m_PeakAllocatedBytes; }
    // The peak starts again from the bytes allocated now (measuring one operation's peak).
    virtual void ResetPeakAllocatedBytes() { m_PeakAllocatedBytes = m_AllocatedBytes; }
    virtual void CountFreeBlocksBySize(int* counters, int count) {}
    virtual void CountUsedBlocksBySize(int* counters, int count) {}
    // The size requested for a live block of this allocator (0 when it keeps none).
    virtual size_t GetPointerSize(const void* block) { return 0; }
    virtual const void* GetBlockHeader(const void* block) { return nullptr; }
    virtual const char* GetName() { return m_Name; }

    // Per-thread hooks of the memory manager, called on the thread concerned.
    virtual void ThreadInitialize(StackAllocator* stackAllocator) {}
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool cleanup) {}

    uint32_t GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }
    virtual size_t GetNumberOfAllocations() { return m_NumAllocations; }

protected:
    // Statistics of one live block; callers hold the allocator's own lock.
    void RegisterAllocation(size_t size, size_t overhead);
    void RegisterDeallocation(size_t size, size_t overhead);

    const char* m_Name;
    uint32_t m_AllocatorIdentifier;
    size_t m_AllocatedBytes;
    size_t m_ReservedBytes;
    size_t m_OverheadBytes;
    size_t m_PeakAllocatedBytes;
    size_t m_NumAllocations;
};

// The largest request any allocator accepts: no block can exceed the 48-bit address space, and
// below this bound size + alignment + header arithmetic cannot wrap.
const size_t kMaxAllocationSize = size_t(1) << 47;

// Logs the refusal of a request that CheckAllocationRequest turned down.
__attribute__((cold, noinline)) bool RefuseAllocationRequest(size_t size, size_t alignment, const char* who);

// False, with an error logged, when size or alignment is beyond what can be served without the
// size arithmetic wrapping; `who` names the allocator in the message.
inline bool CheckAllocationRequest(size_t size, size_t alignment, const char* who)
{
    if (size <= kMaxAllocationSize && alignment <= kMaxAllocationSize && (alignment & (alignment - 1)) == 0)
        return true;
    return RefuseAllocationRequest(size, alignment, who);
}

#pragma once

// Labelled allocation for the whole engine. Every heap block carries a memory label; the memory
// manager maps each label to one allocator and routes allocation, reallocation and release there.
// It works from the first static initialiser on (a fallback heap serves every label until the main
// thread calls ThreadInitializeMemory) and after ThreadCleanupMemory on the main thread (the
// fallback heap again). Any thread may allocate; a block may be freed under any label, its owner
// is found. Failures come back as null (global operator new alone throws std::bad_alloc, as C++
// requires).

#include <cstddef>
#include <cstdint>
#include <atomic>
#include "Runtime/Core/Memory/MemoryLabels.h"

class BaseAllocator;
class DynamicHeapAllocator;
class TLSAllocator;

// Bits of the options argument.
enum MemoryAllocationOptions
{
    kAllocateOptionNone = 0,
    // The caller handles null: no out-of-memory report is written.
    kAllocateOptionReturnNullIfOutOfMemory = 1
};

// The alignment every block gets at least.
const size_t kDefaultMemoryAlignment = 16;

// The entry points below are inline (defined at the end of this header) so that a caller reaches
// the manager in one call: each extra call into the shared library costs as much as a label lookup.

// file and line only reach the out-of-memory report (engine code passes "" and __LINE__).
inline void* MemAlloc(size_t size, size_t alignment, MemoryLabel label, int options = kAllocateOptionNone,
                      const char* file = "", int line = 0);
inline void* MemAllocLabelFirst(size_t size, MemoryLabel label, size_t alignment, const char* file, int line);
// A null block is an allocation. Null when the block cannot be had; the old block stays valid.
inline void* MemRealloc(void* block, size_t size, size_t alignment, MemoryLabel label,
                        int options = kAllocateOptionNone, const char* file = "", int line = 0);
// Null is ignored; a label other than the allocation's still frees the block through its owner.
inline void MemFree(void* block, MemoryLabel label);

#define VOREL_MALLOC(label, size) MemAlloc((size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, "", __LINE__)
#define VOREL_MALLOC_ALIGNED(label, size, alignment) MemAlloc((size), (alignment), (label), kAllocateOptionNone, "", __LINE__)
#define VOREL_MALLOC_NULL(label, size) \
    MemAlloc((size), kDefaultMemoryAlignment, (label), kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__)
#define VOREL_REALLOC(label, block, size) \
    MemRealloc((block), (size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, "", __LINE__)
#define VOREL_FREE(label, block) MemFree((block), (label))

// What global operator new / new[] / delete / delete[] call: label "NewDelete", alignment 16,
// size 0 served as 4 bytes.
inline void* OverloadedNew(size_t size);
inline void* OverloadedNewArray(size_t size);
inline void OverloadedDelete(void* block);
inline void OverloadedDeleteArray(void* block);

// Set-up and clean-up of the calling thread's temporary memory (its stack allocator). On the main
// thread (recorded with Thread::SetMainThread) the first set-up also creates the allocators and
// activates the manager, and the clean-up deactivates it for good.
// Shut-down order: the job scheduler is destroyed (DestroyJobScheduler) and the loading thread
// joined before the main thread calls ThreadCleanupMemory, so no other engine thread still uses
// an allocator the clean-up destroys. Debug and sanitizer builds log an error when another
// thread still holds its temporary memory at that point.
void ThreadInitializeMemory();
void ThreadCleanupMemory();

size_t GetTotalAllocatedMemory();
size_t GetTotalReservedMemory();

namespace Profiler
{
size_t GetTotalUnusedReservedMemory();
}

class MemoryManager
{
public:
    enum { kMaxAllocators = 16 };

    void* Allocate(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line);
    void* Reallocate(void* block, size_t size, size_t alignment, MemoryLabel label, int options,
                     const char* file, int line);
    void Deallocate(void* block, MemoryLabel label);

    // stackSize 0: 128 KB for the main thread's first set-up, 64 KB otherwise.
    void ThreadInitialize(size_t stackSize);
    void ThreadCleanup();
    // Once per frame from the player loop and once at runtime clean-up.
    void FrameMaintenance(bool cleanup);

    BaseAllocator* GetAllocatorForLabel(MemoryLabel label);
    // The allocator that holds the block, or null (the block is not the engine's).
    BaseAllocator* FindOwningAllocator(const void* block);

    // Acquire: a thread that sees the manager active also sees the label table and allocators
    // built before the flag was set.
    bool IsActive() const { return m_Active.load(std::memory_order_acquire); }
    bool AllocatorsCreated() const { return m_AllocatorsCreated; }
    int GetAllocatorCount() const { return m_NumAllocators; }
    BaseAllocator* GetAllocator(int index) const { return m_Allocators[index]; }
    DynamicHeapAllocator* GetFallbackAllocator() const { return m_FallbackAllocator; }

    size_t GetTotalAllocatedMemory();
    size_t GetTotalReservedMemory();

    // Writes the out-of-memory report (console, then an error entry naming every allocator).
    void ReportOutOfMemory(size_t size, size_t alignment, MemoryLabel label, int line, const char* file);
    // Appends the per-allocator overview to buffer; returns the new text length.
    size_t DumpMemoryOverview(char* buffer, size_t capacity, size_t length);

    // Live blocks per label, for leak hunts and tests: while counting is on, each allocation adds
    // one under the label it names and each release subtracts one under its label (every custom
    // label shares the count of kMemLabelCount). The counts start at 0 when counting is first
    // turned on, so a block made before and freed after leaves -1; a block freed under another
    // label than its own moves one count between the two. Off by default: a locked update per
    // block would cost as much as the rest of the bookkeeping.
    void SetLiveAllocationCounting(bool enabled) { m_CountLabels.store(enabled, std::memory_order_relaxed); }
    int64_t GetLiveAllocationCount(MemoryLabel label) const
    {
        return m_LabelCounts[CountIndex(label)].live.load(std::memory_order_relaxed);
    }

    // Memory that lives outside the allocators (for instance graphics buffers), by identifier.
    void RegisterExternalAllocation(uint32_t identifier, size_t size, const void* owner, const char* file, int line);
    void UnregisterExternalAllocation(uint32_t identifier);
    // Bytes registered under the identifier, 0 when it is not registered.
    size_t GetExternalAllocationSize(uint32_t identifier);

private:
    friend MemoryManager& BuildMemoryManager();
    MemoryManager();
    ~MemoryManager() = delete;

    void InitializeAllocators();
    void FreeThroughOwner(void* block);
    // Logs a block that no allocator of the calling thread claims; it is left alone.
    void ReportUnownedBlock(const void* block, const char* operation);
    void RegisterAllocator(BaseAllocator* allocator);
    static int CountIndex(MemoryLabel label) { return label >= 0 && label < kMemLabelCount ? label : kMemLabelCount; }
    void CountLive(MemoryLabel label, int64_t change)
    {
        if (m_CountLabels.load(std::memory_order_relaxed))
            m_LabelCounts[CountIndex(label)].live.fetch_add(change, std::memory_order_relaxed);
    }

    int m_NumAllocators;
    BaseAllocator* m_Allocators[kMaxAllocators];
    bool m_AllocatorsCreated;
    std::atomic<bool> m_Active;
    std::atomic<bool> m_CountLabels{false};
    TLSAllocator* m_ThreadAllocator;
    DynamicHeapAllocator* m_FallbackAllocator;
    BaseAllocator* m_LabelAllocators[kMemLabelCount];
    // One cache line per label, so threads allocating under different labels do not contend.
    struct alignas(64) LabelCount
    {
        std::atomic<int64_t> live{0};
    };
    LabelCount m_LabelCounts[kMemLabelCount + 1];
    struct ExternalAllocationRegistry;
    ExternalAllocationRegistry* m_ExternalAllocations;
};

// Builds the manager in its static arena (once, from whichever thread comes first).
MemoryManager& BuildMemoryManager();
extern std::atomic<MemoryManager*> g_MemoryManagerInstance;

// The process's manager, built on the first call.
inline MemoryManager& GetMemoryManager()
{
    MemoryManager* manager = g_MemoryManagerInstance.load(std::memory_order_acquire);
    return manager != nullptr ? *manager : BuildMemoryManager();
}

inline void* MemAlloc(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, alignment, label, options, file, line);
}

inline void* MemAllocLabelFirst(size_t size, MemoryLabel label, size_t alignment, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, alignment, label, kAllocateOptionNone, file, line);
}

inline void* MemRealloc(void* block, size_t size, size_t alignment, MemoryLabel label, int options,
                        const char* file, int line)
{
    return GetMemoryManager().Reallocate(block, size, alignment, label, options, file, line);
}

inline void MemFree(void* block, MemoryLabel label)
{
    if (block != nullptr)
        GetMemoryManager().Deallocate(block, label);
}

inline void* OverloadedNew(size_t size)
{
    return GetMemoryManager().Allocate(size != 0 ? size : 4, kDefaultMemoryAlignment, kMemNewDelete,
                                       kAllocateOptionNone, "Overloaded New", 0);
}

inline void* OverloadedNewArray(size_t size)
{
    return GetMemoryManager().Allocate(size != 0 ? size : 4, kDefaultMemoryAlignment, kMemNewDelete,
                                       kAllocateOptionNone, "Overloaded New[]", 0);
}

inline void OverloadedDelete(void* block)
{
    MemFree(block, kMemNewDelete);
}

inline void OverloadedDeleteArray(void* block)
{
    MemFree(block, kMemNewDelete);
}

// False in sanitizer builds, where the sanitizer's own global new and delete stay in place.
bool GlobalNewDeleteUsesMemoryManager();

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/DefaultAllocator.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/SystemAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/Align.h"

namespace
{
const size_t kFallbackPoolSize = 0x100000;
const size_t kMainThreadStackSize = 0x20000;
const size_t kWorkerThreadStackSize = 0x10000;
const size_t kOutOfMemoryReportSize = 30720;

// The manager and every allocator object live here: building them needs no heap.
const size_t kArenaSize = sizeof(MemoryManager) + sizeof(DynamicHeapAllocator) + sizeof(TLSAllocator) +
                          4 * sizeof(VorelDefaultAllocator) + sizeof(IphoneNewLabelAllocator) + 8 * 64;
alignas(64) unsigned char g_MemoryArena[kArenaSize];
size_t g_MemoryArenaUsed = 0;

void* TakeFromMemoryArena(size_t size, size_t alignment)
{
    const size_t offset = AlignUp(g_MemoryArenaUsed, alignment);
    if (offset + size > kArenaSize)
        __builtin_trap();
    g_MemoryArenaUsed = offset + size;
    return g_MemoryArena + offset;
}

template<class T, class... Args>
T* PlaceInMemoryArena(Args... args)
{
    return new (TakeFromMemoryArena(sizeof(T), alignof(T))) T(args...);
}

// 1..16 give 16, 17..32 give 32; 0 means the default.
inline size_t RoundAlignment(size_t alignment)
{
    if (alignment == 0)
        return kDefaultMemoryAlignment;
    return ((alignment - 1) | (kDefaultMemoryAlignment - 1)) + 1;
}

size_t AppendReport(char* buffer, size_t capacity, size_t length, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

size_t AppendReport(char* buffer, size_t capacity, size_t length, const char* format, ...)
{
    if (length + 1 >= capacity)
        return length;
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer + length, capacity - length, format, args);
    va_end(args);
    if (written < 0)
        return length;
    const size_t added = static_cast<size_t>(written);
    return length + added < capacity ? length + added : capacity - 1;
}

}

namespace MemoryManagerDetail
{
// Storage of the external-allocation registry, under label "MemoryProfiler".
template<class T>
struct MemoryProfilerStlAllocator
{
    typedef T value_type;
    MemoryProfilerStlAllocator() = default;
    template<class U>
    MemoryProfilerStlAllocator(const MemoryProfilerStlAllocator<U>&) {}
    T* allocate(size_t count)
    {
        void* block = MemAlloc(count * sizeof(T), alignof(T), kMemMemoryProfiler, kAllocateOptionNone, "", __LINE__);
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) { MemFree(block, kMemMemoryProfiler); }
    template<class U>
    bool operator==(const MemoryProfilerStlAllocator<U>&) const { return true; }
    template<class U>
    bool operator!=(const MemoryProfilerStlAllocator<U>&) const { return false; }
};

struct ExternalAllocationRecord
{
    size_t size;
    const void* owner;
    const char* file;
    int line;
};

Mutex& ExternalAllocationMutex()
{
    static Mutex mutex;
    return mutex;
}
}


struct MemoryManager::ExternalAllocationRegistry
    : std::map<uint32_t, MemoryManagerDetail::ExternalAllocationRecord, std::less<uint32_t>,
               MemoryManagerDetail::MemoryProfilerStlAllocator<
                   std::pair<const uint32_t, MemoryManagerDetail::ExternalAllocationRecord>>>
{
};

std::atomic<MemoryManager*> g_MemoryManagerInstance{nullptr};

MemoryManager& BuildMemoryManager()
{
    static MemoryManager* manager =
        new (TakeFromMemoryArena(sizeof(MemoryManager), alignof(MemoryManager))) MemoryManager();
    g_MemoryManagerInstance.store(manager, std::memory_order_release);
    return *manager;
}

MemoryManager::MemoryManager()
    : m_NumAllocators(0)
    , m_AllocatorsCreated(false)
    , m_Active(false)
    , m_ThreadAllocator(nullptr)
    , m_FallbackAllocator(nullptr)
    , m_ExternalAllocations(nullptr)
{
    for (BaseAllocator*& allocator : m_Allocators)
        allocator = nullptr;
    m_FallbackAllocator = PlaceInMemoryArena<DynamicHeapAllocator>(kFallbackPoolSize, size_t(0), true, "ALLOC_FALLBACK");
    for (BaseAllocator*& allocator : m_LabelAllocators)
        allocator = m_FallbackAllocator;
}

void MemoryManager::RegisterAllocator(BaseAllocator* allocator)
{
    if (m_NumAllocators >= kMaxAllocators)
        __builtin_trap();
    m_Allocators[m_NumAllocators++] = allocator;
}

void MemoryManager::InitializeAllocators()
{
    m_ThreadAllocator = PlaceInMemoryArena<TLSAllocator>("ALLOC_TEMP_THREAD");

    BaseAllocator* defaultAllocator = PlaceInMemoryArena<VorelDefaultAllocator>("ALLOC_DEFAULT", true);
    RegisterAllocator(defaultAllocator);
    for (BaseAllocator*& allocator : m_LabelAllocators)
        allocator = defaultAllocator;
    m_LabelAllocators[kMemTempAlloc] = m_ThreadAllocator;
    m_LabelAllocators[kMemStaticString] = m_FallbackAllocator;

    BaseAllocator* newDelete = PlaceInMemoryArena<IphoneNewLabelAllocator>("IOS new_delete", true);
    RegisterAllocator(newDelete);
    m_LabelAllocators[kMemNewDelete] = newDelete;

    BaseAllocator* gameObjects = PlaceInMemoryArena<VorelDefaultAllocator>("ALLOC_GAMEOBJECT", true);
    BaseAllocator* graphics = PlaceInMemoryArena<VorelDefaultAllocator>("ALLOC_GFX", true);
    BaseAllocator* profiler = PlaceInMemoryArena<VorelDefaultAllocator>("ALLOC_PROFILER", true);
    RegisterAllocator(gameObjects);
    RegisterAllocator(graphics);
    RegisterAllocator(profiler);

    for (MemoryLabel label : {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry,
                              kMemBatchedGeometry, kMemTexture})
        m_LabelAllocators[label] = graphics;
    m_LabelAllocators[kMemBaseObject] = gameObjects;
    for (MemoryLabel label : {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString})
        m_LabelAllocators[label] = profiler;

    m_AllocatorsCreated = true;
    m_Active.store(true, std::memory_order_release);
}

BaseAllocator* MemoryManager::GetAllocatorForLabel(MemoryLabel label)
{
    if (label >= 0 && label < kMemLabelCount)
        return m_LabelAllocators[label];
    return nullptr;
}

void* MemoryManager::Allocate(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    alignment = RoundAlignment(alignment);
    if (!CheckAllocationRequest(size, alignment, "MemoryManager"))
        return nullptr;
    if (!IsActive())
    {
        void* block = m_FallbackAllocator->Allocate(size, alignment);
        if (block != nullptr)
            CountLive(label, 1);
        return block;
    }

    if (label == kMemTempAlloc)
    {
        if (void* block = m_ThreadAllocator->Allocate(size, alignment))
        {
            CountLive(kMemTempAlloc, 1);
            return block;
        }
        label = kMemDefault;
    }
    // A custom label without an allocator of its own is served like label 0.
    BaseAllocator* allocator = m_LabelAllocators[label >= 0 && label < kMemLabelCount ? label : kMemDefault];
    void* block = allocator->Allocate(size, alignment);
    if (block != nullptr)
        CountLive(label, 1);
    else if ((options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
        ReportOutOfMemory(size, alignment, label, line, file);
    return block;
}

void MemoryManager::Deallocate(void* block, MemoryLabel label)
{
    if (block == nullptr)
        return;
    CountLive(label, -1);
    if (IsActive())
    {
        if (label == kMemTempAlloc)
        {
            if (m_ThreadAllocator->TryDeallocate(block))
                return;
        }
        else if (label >= 0 && label < kMemLabelCount && m_LabelAllocators[label]->TryDeallocate(block))
            return;
    }
    FreeThroughOwner(block);
}

BaseAllocator* MemoryManager::FindOwningAllocator(const void* block)
{
    if (m_ThreadAllocator != nullptr && m_ThreadAllocator->Contains(block))
        return m_ThreadAllocator;
    for (int i = 0; i < m_NumAllocators; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        if (allocator->IsReady() && allocator->Contains(block))
            return allocator;
    }
    if (m_FallbackAllocator->Contains(block))
        return m_FallbackAllocator;
    return nullptr;
}

void MemoryManager::FreeThroughOwner(void* block)
{
    if (m_ThreadAllocator != nullptr && m_ThreadAllocator->TryDeallocate(block))
        return;
    for (int i = 0; i < m_NumAllocators; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        if (allocator->IsReady() && allocator->TryDeallocate(block))
            return;
    }
    if (m_FallbackAllocator->TryDeallocate(block))
        return;
    // The system heap's blocks are known by the system allocator's bitmap, so nothing is handed to
    // free on a guess. Inactive, the block may belong to an allocator already torn down: it is
    // dropped without a word.
    if (IsActive())
        ReportUnownedBlock(block, "freed");
}

void MemoryManager::ReportUnownedBlock(const void* block, const char* operation)
{
    char message[256];
    if (m_ThreadAllocator != nullptr && m_ThreadAllocator->IsInAnotherThreadsStack(block))
        std::snprintf(message, sizeof(message),
                      "A temporary allocation (0x%p) was %s on a thread other than the one that made it; it is left alone",
                      block, operation);
    else
        std::snprintf(message, sizeof(message),
                      "A block no allocator holds (0x%p) was %s; it is left alone", block, operation);
    WriteLogEntry(message, 0, "", __LINE__, kLogModeEngineError);
}

void* MemoryManager::Reallocate(void* block, size_t size, size_t alignment, MemoryLabel label, int options,
                                const char* file, int line)
{
    if (block == nullptr)
        return Allocate(size, alignment, label, options, file, line);
    const MemoryLabel named = label;
    alignment = RoundAlignment(alignment);
    if (!CheckAllocationRequest(size, alignment, "MemoryManager"))
        return nullptr;

    if (!IsActive())
    {
        if (m_FallbackAllocator->Contains(block))
            return m_FallbackAllocator->Reallocate(block, size, alignment);
        WriteLogEntry("Cannot reallocate a block of an allocator that has been torn down", 0, "", __LINE__,
                      kLogModeEngineError);
        return nullptr;
    }

    if (label == kMemTempAlloc)
    {
        if (void* moved = m_ThreadAllocator->Reallocate(block, size, alignment))
            return moved;
        label = kMemDefault;
    }
    BaseAllocator* allocator = GetAllocatorForLabel(label);
    if (allocator == nullptr)
        allocator = m_LabelAllocators[kMemDefault];
    if (allocator->Contains(block))
    {
        void* moved = allocator->Reallocate(block, size, alignment);
        if (moved == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
            ReportOutOfMemory(size, alignment, label, line, file);
        return moved;
    }

    BaseAllocator* owner = FindOwningAllocator(block);
    if (owner == nullptr)
    {
        ReportUnownedBlock(block, "reallocated");
        return nullptr;
    }
    void* moved = Allocate(size, alignment, label, options, file, line);
    if (moved == nullptr)
        return nullptr;
    const size_t oldSize = owner->GetPointerSize(block);
    std::memcpy(moved, block, oldSize < size ? oldSize : size);
    owner->Deallocate(block);
    CountLive(named, -1);
    return moved;
}

void MemoryManager::ThreadInitialize(size_t stackSize)
{
    size_t defaultSize = kWorkerThreadStackSize;
    if (!m_AllocatorsCreated && Thread::CurrentThreadIsMainThread())
    {
        InitializeAllocators();
        defaultSize = kMainThreadStackSize;
    }
    // Without the wrapper (before creation, after clean-up) threads have no temporary stack.
    if (m_ThreadAllocator == nullptr || TLSAllocator::GetCurrentStackAllocator() != nullptr)
        return;
    void* storage = Allocate(sizeof(StackAllocator), alignof(StackAllocator), kMemManager, kAllocateOptionNone, "",
                             __LINE__);
    if (storage == nullptr)
        return;
    StackAllocator* stack = new (storage) StackAllocator(stackSize != 0 ? stackSize : defaultSize, "ALLOC_TEMP_THREAD");
    m_ThreadAllocator->ThreadInitialize(stack);
}

void MemoryManager::ThreadCleanup()
{
    for (int i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->ThreadCleanup();
    if (m_ThreadAllocator != nullptr)
        m_ThreadAllocator->ThreadCleanup();

    if (!Thread::CurrentThreadIsMainThread() || !IsActive())
        return;
#if !defined(NDEBUG) || defined(VOREL_SANITIZER_BUILD)
    // The shut-down order: every other engine thread has ended its memory (job scheduler
    // destroyed, loading thread joined) before the main thread tears the allocators down.
    if (const int running = m_ThreadAllocator != nullptr ? m_ThreadAllocator->CountOtherThreads() : 0)
    {
        char message[256];
        std::snprintf(message, sizeof(message),
                      "The main thread cleans up memory while %d other threads still hold theirs: destroy the job "
                      "scheduler and join the loading thread first",
                      running);
        WriteLogEntry(message, 0, "", __LINE__, kLogModeEngineError);
    }
#endif
    // From here on the fallback heap serves every label; the allocators are never built again.
    m_ThreadAllocator = nullptr;
    m_Active.store(false, std::memory_order_release);
    for (int i = m_NumAllocators - 1; i >= 0; --i)
    {
        m_Allocators[i]->~BaseAllocator();
        m_Allocators[i] = nullptr;
    }
    m_NumAllocators = 0;
    for (BaseAllocator*& allocator : m_LabelAllocators)
        allocator = m_FallbackAllocator;
}

void MemoryManager::FrameMaintenance(bool cleanup)
{
    if (m_ThreadAllocator != nullptr)
        m_ThreadAllocator->FrameMaintenance(cleanup);
    for (int i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->FrameMaintenance(cleanup);
}

size_t MemoryManager::GetTotalAllocatedMemory()
{
    size_t total = m_ThreadAllocator != nullptr ? m_ThreadAllocator->GetAllocatedBytes() : 0;
    for (int i = 0; i < m_NumAllocators; ++i)
        total += m_Allocators[i]->GetAllocatedBytes();
    return total;
}

size_t MemoryManager::GetTotalReservedMemory()
{
    size_t total = m_ThreadAllocator != nullptr ? m_ThreadAllocator->GetReservedBytes() : 0;
    for (int i = 0; i < m_NumAllocators; ++i)
        total += m_Allocators[i]->GetReservedBytes();
    return total;
}

size_t MemoryManager::DumpMemoryOverview(char* buffer, size_t capacity, size_t length)
{
    length = AppendReport(buffer, capacity, length, "Memory overview\n\n");
    for (int i = 0; i < m_NumAllocators; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        length = AppendReport(buffer, capacity, length, "\n[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n",
                              allocator->GetName(), allocator->GetAllocatedBytes(),
                              allocator->GetPeakAllocatedBytes(), allocator->GetReservedBytes());
    }
    return length;
}

void MemoryManager::ReportOutOfMemory(size_t size, size_t alignment, MemoryLabel label, int line, const char* file)
{
    // Built on the stack: the heap is what just failed.
    char report[kOutOfMemoryReportSize];
    size_t length = 0;
    report[0] = '\0';
    length = AppendReport(report, sizeof(report), length, "Could not allocate memory: System out of memory!\n");
    length = AppendReport(report, sizeof(report), length,
                          "Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n", size,
                          static_cast<int>(alignment), GetMemoryLabelName(label));
    length = AppendReport(report, sizeof(report), length, "Allocation happend at: Line:%d in %s\n", line,
                          file ? file : "");
    DumpMemoryOverview(report, sizeof(report), length);
    PrintConsole("%s", report);
    WriteLogEntry(report, 0, "", __LINE__, kLogModeOutOfMemory);
}

void MemoryManager::RegisterExternalAllocation(uint32_t identifier, size_t size, const void* owner, const char* file,
                                               int line)
{
    char message[512];
    message[0] = '\0';
    {
        MutexLock lock(MemoryManagerDetail::ExternalAllocationMutex());
        if (m_ExternalAllocations == nullptr)
        {
            void* storage = MemAlloc(sizeof(ExternalAllocationRegistry), alignof(ExternalAllocationRegistry),
                                     kMemMemoryProfiler, kAllocateOptionNone, "", __LINE__);
            if (storage == nullptr)
                return;
            m_ExternalAllocations = new (storage) ExternalAllocationRegistry();
        }
        if (owner == nullptr)
            owner = reinterpret_cast<const void*>(static_cast<uintptr_t>(identifier));
        auto found = m_ExternalAllocations->find(identifier);
        if (found == m_ExternalAllocations->end())
        {
            m_ExternalAllocations->emplace(identifier, MemoryManagerDetail::ExternalAllocationRecord{size, owner, file, line});
            return;
        }
        const MemoryManagerDetail::ExternalAllocationRecord& first = found->second;
        std::snprintf(message, sizeof(message),
                      "allocation 0x%p already registered @ %s:l%d size %d; now calling from %s:l%d size %d?",
                      reinterpret_cast<void*>(static_cast<uintptr_t>(identifier)), first.file ? first.file : "",
                      first.line, static_cast<int>(first.size), file ? file : "", line, static_cast<int>(size));
    }
    WriteLogEntry(message, 0, "", __LINE__, kLogModeEngineError);
}

void MemoryManager::UnregisterExternalAllocation(uint32_t identifier)
{
    if (identifier == 0)
        return;
    MutexLock lock(MemoryManagerDetail::ExternalAllocationMutex());
    if (m_ExternalAllocations != nullptr)
        m_ExternalAllocations->erase(identifier);
}

size_t MemoryManager::GetExternalAllocationSize(uint32_t identifier)
{
    MutexLock lock(MemoryManagerDetail::ExternalAllocationMutex());
    if (m_ExternalAllocations == nullptr)
        return 0;
    auto found = m_ExternalAllocations->find(identifier);
    return found == m_ExternalAllocations->end() ? 0 : found->second.size;
}

void ThreadInitializeMemory()
{
    GetMemoryManager().ThreadInitialize(0);
}

void ThreadCleanupMemory()
{
    GetMemoryManager().ThreadCleanup();
}

size_t GetTotalAllocatedMemory()
{
    return GetMemoryManager().GetTotalAllocatedMemory();
}

size_t GetTotalReservedMemory()
{
    return GetMemoryManager().GetTotalReservedMemory();
}

namespace Profiler
{
size_t GetTotalUnusedReservedMemory()
{
    MemoryManager& manager = GetMemoryManager();
    const size_t reserved = manager.GetTotalReservedMemory();
    const size_t allocated = manager.GetTotalAllocatedMemory();
    return reserved > allocated ? reserved - allocated : 0;
}
}

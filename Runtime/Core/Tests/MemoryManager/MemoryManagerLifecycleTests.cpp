// The memory manager's process-wide lifecycle: fallback heap before activation, the label table
// while active, the fallback heap again after the main thread's clean-up. The lifecycle runs once
// per process and only forward, so this executable has its own main and its tests run in
// declaration order, each moving the process to the phase it needs.

#include <gtest/gtest.h>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/SystemAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"

#if defined(VOREL_SANITIZER_BUILD)
// The out-of-memory test asks for more memory than exists: the sanitizer must answer null.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

namespace
{
enum class Phase
{
    BeforeActivation,
    Active,
    AfterCleanup
};

Phase g_Phase = Phase::BeforeActivation;

// Moves the process forward to the phase; false when it is already past it.
bool EnterPhase(Phase wanted)
{
    if (g_Phase == Phase::BeforeActivation && wanted != Phase::BeforeActivation)
    {
        ThreadInitializeMemory();
        g_Phase = Phase::Active;
    }
    if (g_Phase == Phase::Active && wanted == Phase::AfterCleanup)
    {
        ThreadCleanupMemory();
        g_Phase = Phase::AfterCleanup;
    }
    return g_Phase == wanted;
}

#define VOREL_REQUIRE_PHASE(phase) \
    ASSERT_TRUE(EnterPhase(phase)) << "the lifecycle tests must run in declaration order"

MemoryManager& Manager()
{
    return GetMemoryManager();
}

BaseAllocator* Owner(const void* block)
{
    return Manager().FindOwningAllocator(block);
}

const char* OwnerName(const void* block)
{
    BaseAllocator* owner = Owner(block);
    return owner ? owner->GetName() : "none";
}

// Pool-based allocators (the fallback heap, the stack allocators) answer Contains for their whole
// region, so a release shows in their byte counts; the others stop containing the block.
bool Released(BaseAllocator* owner, const void* block, size_t allocatedBefore)
{
    return owner->GetAllocatedBytes() < allocatedBefore || !owner->Contains(block);
}

// Blocks handed from one phase to a later one.
void* g_BlockFromBeforeActivation = nullptr;
void* g_BlockFromActivePhase = nullptr;
}

// ---- before activation -------------------------------------------------------------------

TEST(BeforeActivation, EveryLabelIsServedByTheFallbackHeap)
{
    VOREL_REQUIRE_PHASE(Phase::BeforeActivation);
    EXPECT_FALSE(Manager().IsActive());
    EXPECT_FALSE(Manager().AllocatorsCreated());
    for (MemoryLabel label : {kMemDefault, kMemNewDelete, kMemTexture, kMemTempAlloc, kMemStaticString})
    {
        void* block = MemAlloc(100, 16, label);
        ASSERT_NE(block, nullptr);
        EXPECT_STREQ(OwnerName(block), "ALLOC_FALLBACK") << GetMemoryLabelName(label);
        const size_t allocated = Owner(block)->GetAllocatedBytes();
        MemFree(block, label);
        EXPECT_EQ(Manager().GetFallbackAllocator()->GetAllocatedBytes(), allocated - 100);
    }
    g_BlockFromBeforeActivation = MemAlloc(48, 16, kMemDefault);
    std::memset(g_BlockFromBeforeActivation, 0x11, 48);
}

TEST(BeforeActivation, GlobalNewUsesTheFallbackHeap)
{
    VOREL_REQUIRE_PHASE(Phase::BeforeActivation);
    if (!GlobalNewDeleteUsesMemoryManager())
        GTEST_SKIP() << "the sanitizer keeps its own operator new";
    int* value = new int(5);
    EXPECT_STREQ(OwnerName(value), "ALLOC_FALLBACK");
    const size_t allocated = Manager().GetFallbackAllocator()->GetAllocatedBytes();
    delete value;
    EXPECT_EQ(Manager().GetFallbackAllocator()->GetAllocatedBytes(), allocated - sizeof(int));
}

TEST(BeforeActivation, OtherThreadsGetNoStackAllocatorYet)
{
    VOREL_REQUIRE_PHASE(Phase::BeforeActivation);
    bool hadStack = true;
    std::thread worker([&] {
        ThreadInitializeMemory();
        hadStack = TLSAllocator::GetCurrentStackAllocator() != nullptr;
        ThreadCleanupMemory();
    });
    worker.join();
    EXPECT_FALSE(hadStack);
    EXPECT_FALSE(Manager().AllocatorsCreated());
}

// ---- active ---------------------------------------------------------------------------------

TEST(Active, LabelsMapToTheirAllocators)
{
    VOREL_REQUIRE_PHASE(Phase::Active);
    EXPECT_TRUE(Manager().IsActive());
    struct Row
    {
        MemoryLabel label;
        const char* allocator;
    };
    const Row rows[] = {
        {kMemDefault, "ALLOC_DEFAULT"},      {kMemNewDelete, "IOS new_delete"},
        {kMemDynamicGeometry, "ALLOC_GFX"},  {kMemVertexData, "ALLOC_GFX"},
        {kMemImmediateGeometry, "ALLOC_GFX"}, {kMemGeometry, "ALLOC_GFX"},
        {kMemBatchedGeometry, "ALLOC_GFX"},  {kMemTexture, "ALLOC_GFX"},
        {kMemParticles, "ALLOC_DEFAULT"},    {kMemBaseObject, "ALLOC_GAMEOBJECT"},
        {kMemProfiler, "ALLOC_PROFILER"},    {kMemMemoryProfiler, "ALLOC_PROFILER"},
        {kMemMemoryProfilerString, "ALLOC_PROFILER"}, {kMemStaticString, "ALLOC_FALLBACK"},
        {kMemTempAlloc, "ALLOC_TEMP_THREAD"}, {kMemTempOverflow, "ALLOC_DEFAULT"},
        {kMemReserved85, "ALLOC_DEFAULT"},
    };
    for (const Row& row : rows)
    {
        BaseAllocator* allocator = Manager().GetAllocatorForLabel(row.label);
        ASSERT_NE(allocator, nullptr) << row.label;
        EXPECT_STREQ(allocator->GetName(), row.allocator) << GetMemoryLabelName(row.label);
    }
    EXPECT_EQ(Manager().GetAllocatorForLabel(kMemLabelCount), nullptr);
    EXPECT_EQ(Manager().GetAllocatorForLabel(200), nullptr);

    const char* registered[] = {"ALLOC_DEFAULT", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER"};
    ASSERT_EQ(Manager().GetAllocatorCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(Manager().GetAllocator(i)->GetName(), registered[i]);
}

TEST(Active, AlignmentIsRoundedUpToMultiplesOfSixteen)
{
    VOREL_REQUIRE_PHASE(Phase::Active);
    // (Parameterised suites would run after every plain test, past this phase: a table instead.)
    struct Row
    {
        size_t requested;
        size_t guaranteed;
    };
    const Row rows[] = {{1, 16}, {8, 16}, {16, 16}, {17, 32}, {32, 32}, {64, 64}, {0, 16}};
    for (const Row& row : rows)
    {
        for (MemoryLabel label : {kMemDefault, kMemNewDelete, kMemTempAlloc, kMemStaticString})
        {
            for (int i = 0; i < 8; ++i)
            {
                void* block = MemAlloc(24 + i * 8, row.requested, label);
                ASSERT_NE(block, nullptr);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % row.guaranteed, 0u)
                    << GetMemoryLabelName(label) << " alignment " << row.requested;
                MemFree(block, label);
            }
        }
    }
}

TEST(Active, OperatorNewOfZeroBytesGivesDistinctBlocks)
{
    VOREL_REQUIRE_PHASE(Phase::Active);
    void* a = OverloadedNew(0);
    void* b = OverloadedNew(0);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_STREQ(OwnerName(a), "IOS new_delete");
    auto* system = static_cast<IphoneNewLabelAllocator*>(Manager().GetAllocatorForLabel(kMemNewDelete));
    EXPECT_GE(system->GetSystemBlockSize(a), 4u);
    OverloadedDelete(a);
    OverloadedDeleteArray(b);
    EXPECT_EQ(Owner(a), nullptr);

    if (GlobalNewDeleteUsesMemoryManager())
    {
        char* array = new char[0];
        EXPECT_STREQ(OwnerName(array), "IOS new_delete");
        delete[] array;
        struct alignas(64) Wide
        {
            char bytes[64];
        };
        Wide* wide = new Wide;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
        EXPECT_STREQ(OwnerName(wide), "IOS new_delete");
        delete wide;
    }
}

TEST(Active, BlocksFromBeforeActivationAreFreedByTheFallbackHeap)
{
    VOREL_REQUIRE_PHASE(Phase::Active);
    ASSERT_NE(g_BlockFromBeforeActivation, nullptr);
    EXPECT_STREQ(OwnerName(g_BlockFromBeforeActivation), "ALLOC_FALLBACK");
    const size_t allocated = Manager().GetFallbackAllocator()->GetAllocatedBytes();
    MemFree(g_BlockFromBeforeActivation, kMemBaseObject);
    EXPECT_EQ(Manager().GetFallbackAllocator()->GetAllocatedBytes(), allocated - 48);
    g_BlockFromBeforeActivation = nullptr;
}

TEST(Active, FreeingUnderTheWrongLabelFindsTheOwner)
{
    VOREL_REQUIRE_PHASE(Phase::Active);
    struct Row
    {
        MemoryLabel allocatedWith;
        MemoryLabel freedWith;
    };
    for (Row row : {Row{kMemTexture, kMemDefault}, Row{kMemDefault, kMemNewDelete}, Row{kMemNewDelete, kMemTempAlloc},
                    Row{kMemTempAlloc, kMemTexture}, Row{kMemStaticString, kMemBaseObject}})
    {
        void* block = MemAlloc(200, 16, row.allocatedWith);
        BaseAllocator* owner = Owner(block);
        ASSERT_NE(owner, nullptr);
        const size_t allocated = owner->GetAllocatedBytes();
        MemFree(block, row.freedWith);
        EXPECT_TRUE(Released(owner, block, allocated))
            << GetMemoryLabelName(row.allocatedWith) << " freed as " << GetMemoryLabelName(row.freedWith);
    }
}

TEST(Active, BlocksNoAllocatorHoldsAreLoggedAndLeftAlone)
{
    VOREL_REQUIRE_PHASE(Phase::Active);
    // A libc block is told apart from the engine's: no allocator claims it, so it is neither freed
    // nor reallocated on a guess (the sanitizer build sees a wrong free at once).
    char* libcBlock = static_cast<char*>(std::malloc(64));
    std::memset(libcBlock, 0x5a, 64);
    EXPECT_EQ(Owner(libcBlock), nullptr);
    {
        LogRecorder console(LogRecorder::kConsole);
        MemFree(libcBlock, kMemNewDelete);
        EXPECT_EQ(MemRealloc(libcBlock, 4096, 16, kMemDefault), nullptr);
        EXPECT_NE(console.Text().find("A block no allocator holds"), std::string::npos) << console.Text();
        EXPECT_NE(console.Text().find("was freed; it is left alone"), std::string::npos);
        EXPECT_NE(console.Text().find("was reallocated; it is left alone"), std::string::npos);
    }
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(libcBlock[i], 0x5a) << "byte " << i;
    std::free(libcBlock);
}

// A live worker's temporary block freed (and resized) on the main thread: found in the worker's
// stack, logged once per call, left alone; the worker still owns it and frees it afterwards.
TEST(Active, ATemporaryBlockFreedOnAnotherThreadIsLoggedAndLeftAlone)
{
    VOREL_REQUIRE_PHASE(Phase::Active);
    std::atomic<int> step{0};
    char* block = nullptr;
    bool intactOnWorker = false;
    std::thread worker([&] {
        ThreadInitializeMemory();
        char* mine = static_cast<char*>(MemAlloc(256, 16, kMemTempAlloc));
        std::memset(mine, 0x3c, 256);
        block = mine;
        step.store(1);
        while (step.load() != 2)
            std::this_thread::yield();
        intactOnWorker = true;
        for (int i = 0; i < 256; ++i)
            intactOnWorker = intactOnWorker && mine[i] == 0x3c;
        StackAllocator* stack = TLSAllocator::GetCurrentStackAllocator();
        MemFree(mine, kMemTempAlloc);
        intactOnWorker = intactOnWorker && stack->GetTop() == nullptr;
        ThreadCleanupMemory();
    });
    while (step.load() != 1)
        std::this_thread::yield();
    EXPECT_EQ(Owner(block), nullptr) << "the main thread's own allocators do not hold it";
    {
        LogRecorder console(LogRecorder::kConsole);
        MemFree(block, kMemTempAlloc);
        MemFree(block, kMemDefault);
        EXPECT_EQ(MemRealloc(block, 512, 16, kMemTempAlloc), nullptr);
        const size_t count = CountOccurrences(console.Text(), "on a thread other than the one that made it");
        EXPECT_EQ(count, 3u) << console.Text();
        EXPECT_NE(console.Text().find("was freed on a thread other"), std::string::npos);
        EXPECT_NE(console.Text().find("was reallocated on a thread other"), std::string::npos);
    }
    step.store(2);
    worker.join();
    EXPECT_TRUE(intactOnWorker) << "the worker's block stayed its own, unchanged, and freed cleanly";
}

#if !defined(NDEBUG) || defined(VOREL_SANITIZER_BUILD)
// The shut-down order is checked: in a child process (the clean-up is for good), the main thread
// cleans up memory while a worker still holds its own.
TEST(Active, MainThreadCleanupBeforeTheOtherThreadsEndIsReported)
{
    VOREL_REQUIRE_PHASE(Phase::Active);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        std::atomic<int> step{0};
        std::thread worker([&] {
            ThreadInitializeMemory();
            step.store(1);
            while (step.load() != 2)
                std::this_thread::yield();
        });
        while (step.load() != 1)
            std::this_thread::yield();
        LogRecorder console(LogRecorder::kConsole);
        ThreadCleanupMemory();
        const bool reported = console.Text().find("The main thread cleans up memory while 1 other threads still "
                                                  "hold theirs") != std::string::npos;
        step.store(2);
        worker.join();
        _exit(reported ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "no report of the other thread";
}
#endif

TEST(Active, TempAllocUsesTheThreadsStackAllocatorAndOverflows)
{
    VOREL_REQUIRE_PHASE(Phase::Active);
    StackAllocator* stack = TLSAllocator::GetCurrentStackAllocator();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetReservedBytes(), 0x20000u);  // the main thread's first set-up

    void* first = MemAlloc(1000, 16, kMemTempAlloc);
    void* second = MemAlloc(1000, 16, kMemTempAlloc);
    EXPECT_TRUE(stack->IsInStackBlock(first));
    EXPECT_TRUE(stack->IsInStackBlock(second));
    MemFree(first, kMemTempAlloc);  // out of order: only marked
    EXPECT_EQ(stack->GetTop(), second);

    BaseAllocator* defaultAllocator = Manager().GetAllocatorForLabel(kMemDefault);
    const size_t defaultBytes = defaultAllocator->GetAllocatedBytes();
    void* big = MemAlloc(0x30000, 16, kMemTempAlloc);  // larger than the block: label TempOverflow
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(stack->IsInStackBlock(big));
    EXPECT_TRUE(stack->Contains(big));
    EXPECT_GE(defaultAllocator->GetAllocatedBytes(), defaultBytes + 0x30000);
    std::memset(big, 1, 0x30000);

    MemFree(big, kMemTempAlloc);
    MemFree(second, kMemTempAlloc);  // releases first as well
    EXPECT_EQ(stack->GetTop(), nullptr);
    EXPECT_EQ(defaultAllocator->GetAllocatedBytes(), defaultBytes);

    // Growing the top temp block in place.
    void* block = MemAlloc(64, 16, kMemTempAlloc);
    EXPECT_EQ(MemRealloc(block, 4096, 16, kMemTempAlloc), block);
    MemFree(block, kMemTempAlloc);
}

TEST(Active, TempAllocWithoutAStackAllocatorUsesTheDefaultAllocator)
{
    VOREL_REQUIRE_PHASE(Phase::Active);
    std::string ownerName;
    bool freed = false;
    std::thread plain([&] {  // not an engine thread: no memory set-up
        void* block = MemAlloc(64, 16, kMemTempAlloc);
        ownerName = OwnerName(block);
        MemFree(block, kMemTempAlloc);
        freed = Owner(block) == nullptr;
    });
    plain.join();
    EXPECT_EQ(ownerName, "ALLOC_DEFAULT");
    EXPECT_TRUE(freed);
}

TEST(Active, EngineThreadsGetTheirOwnStackAllocator)
{
    VOREL_REQUIRE_PHASE(Phase::Active);
    struct Result
    {
        size_t reserved = 0;
        bool fromStack = false;
    } result;
    const size_t reservedBefore = Manager().GetAllocatorForLabel(kMemTempAlloc)->GetReservedBytes();
    Thread thread;
    thread.Run(
        [](void* user) -> void* {
            Result* r = static_cast<Result*>(user);
            StackAllocator* stack = TLSAllocator::GetCurrentStackAllocator();
            if (stack == nullptr)
                return nullptr;
            r->reserved = stack->GetReservedBytes();
            void* block = MemAlloc(100, 16, kMemTempAlloc);
            r->fromStack = stack->IsInStackBlock(block);
            MemFree(block, kMemTempAlloc);
            return nullptr;
        },
        &result);
    thread.WaitForExit(false);
    EXPECT_EQ(result.reserved, 0x10000u);
    EXPECT_TRUE(result.fromStack);
    // Its clean-up took the stack allocator out of the sums.
    EXPECT_EQ(Manager().GetAllocatorForLabel(kMemTempAlloc)->GetReservedBytes(), reservedBefore);
}

TEST(Active, ReallocationAcrossAllocatorsKeepsTheData)
{
    VOREL_REQUIRE_PHASE(Phase::Active);
    struct Row
    {
        MemoryLabel from;
        MemoryLabel to;
    };
    for (Row row : {Row{kMemDefault, kMemTexture}, Row{kMemNewDelete, kMemDefault}, Row{kMemTempAlloc, kMemDefault},
                    Row{kMemStaticString, kMemBaseObject}, Row{kMemDefault, kMemTempAlloc}})
    {
        unsigned char* block = static_cast<unsigned char*>(MemAlloc(300, 16, row.from));
        for (int i = 0; i < 300; ++i)
            block[i] = static_cast<unsigned char>(i);
        BaseAllocator* oldOwner = Owner(block);
        const size_t allocated = oldOwner->GetAllocatedBytes();
        unsigned char* moved = static_cast<unsigned char*>(MemRealloc(block, 600, 16, row.to));
        ASSERT_NE(moved, nullptr);
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(moved[i], static_cast<unsigned char>(i)) << GetMemoryLabelName(row.from) << " -> "
                                                               << GetMemoryLabelName(row.to);
        if (oldOwner != Owner(moved))
        {
            EXPECT_TRUE(Released(oldOwner, block, allocated));
        }
        BaseAllocator* newOwner = Owner(moved);
        const size_t newAllocated = newOwner->GetAllocatedBytes();
        MemFree(moved, row.to);
        EXPECT_TRUE(Released(newOwner, moved, newAllocated));
    }
}

TEST(Active, OutOfMemoryReportNamesEveryAllocator)
{
    VOREL_REQUIRE_PHASE(Phase::Active);
    const size_t impossible = kMaxAllocationSize / 2;  // far beyond this machine's memory
    {
        LogRecorder console(LogRecorder::kConsole);
        EXPECT_EQ(MemAlloc(impossible, 16, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory), nullptr);
        EXPECT_EQ(console.Text(), "");
    }
    LogRecorder console(LogRecorder::kConsole);
    EXPECT_EQ(MemAlloc(impossible, 16, kMemTexture, kAllocateOptionNone, "Texture2D.cpp", 321), nullptr);
    const std::string& text = console.Text();
    EXPECT_NE(text.find("Could not allocate memory: System out of memory!\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Trying to allocate: " + std::to_string(impossible) +
                        "B with 16 alignment. MemoryLabel: Texture\n"),
              std::string::npos);
    EXPECT_NE(text.find("Allocation happend at: Line:321 in Texture2D.cpp\n"), std::string::npos);
    EXPECT_NE(text.find("Memory overview\n\n"), std::string::npos);
    for (const char* name : {"ALLOC_DEFAULT", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER"})
        EXPECT_NE(text.find(std::string("\n[ ") + name + " ] used: "), std::string::npos) << name;
}

TEST(Active, SizesWhoseArithmeticWrapsAreRefused)
{
    VOREL_REQUIRE_PHASE(Phase::Active);
    LogRecorder console(LogRecorder::kConsole);
    EXPECT_EQ(MemAlloc(SIZE_MAX - 8, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory), nullptr);
    EXPECT_EQ(MemAlloc(64, size_t(1) << 63, kMemDefault), nullptr);
    void* block = MemAlloc(16, 16, kMemDefault);
    EXPECT_EQ(MemRealloc(block, SIZE_MAX - 15, 16, kMemDefault), nullptr);
    EXPECT_STREQ(OwnerName(block), "ALLOC_DEFAULT");  // the old block stays valid
    MemFree(block, kMemDefault);
    EXPECT_NE(console.Text().find("refused an allocation of"), std::string::npos);
}

TEST(Active, ExternalAllocationsAreRegisteredOnce)
{
    VOREL_REQUIRE_PHASE(Phase::Active);
    const uint32_t buffer = 7u | 0xC0000000u;
    LogRecorder console(LogRecorder::kConsole);
    Manager().RegisterExternalAllocation(buffer, 4096, nullptr, "Buffer.cpp", 10);
    EXPECT_EQ(Manager().GetExternalAllocationSize(buffer), 4096u);
    EXPECT_EQ(console.Text(), "");
    Manager().RegisterExternalAllocation(buffer, 8192, nullptr, "Other.cpp", 20);
    EXPECT_NE(console.Text().find("already registered @ Buffer.cpp:l10 size 4096; now calling from Other.cpp:l20 size 8192?"),
              std::string::npos)
        << console.Text();
    EXPECT_EQ(Manager().GetExternalAllocationSize(buffer), 4096u);  // the first record stays
    Manager().UnregisterExternalAllocation(buffer);
    Manager().UnregisterExternalAllocation(0);
    EXPECT_EQ(Manager().GetExternalAllocationSize(buffer), 0u);
    Manager().RegisterExternalAllocation(buffer, 8192, nullptr, "Other.cpp", 20);
    EXPECT_EQ(Manager().GetExternalAllocationSize(buffer), 8192u);
    Manager().UnregisterExternalAllocation(buffer);
}

TEST(Active, TotalsFollowTheAllocators)
{
    VOREL_REQUIRE_PHASE(Phase::Active);
    const size_t before = GetTotalAllocatedMemory();
    void* block = MemAlloc(100000, 16, kMemBaseObject);
    EXPECT_GE(GetTotalAllocatedMemory(), before + 100000);
    EXPECT_GE(GetTotalReservedMemory(), GetTotalAllocatedMemory());
    EXPECT_EQ(Profiler::GetTotalUnusedReservedMemory(), GetTotalReservedMemory() - GetTotalAllocatedMemory());
    MemFree(block, kMemBaseObject);
    Manager().FrameMaintenance(false);
}

TEST(Active, ManyThreadsAllocateAndFreeAcrossLabels)
{
    VOREL_REQUIRE_PHASE(Phase::Active);
    const MemoryLabel labels[] = {kMemDefault, kMemNewDelete, kMemTempAlloc, kMemTexture, kMemStaticString};
    std::atomic<int> faults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back([&, t] {
            ThreadInitializeMemory();
            std::vector<std::pair<void*, MemoryLabel>> live;
            unsigned seed = 1234u + t;
            for (int i = 0; i < 20000; ++i)
            {
                seed = seed * 1103515245u + 12345u;
                if (live.size() < 64 && (seed >> 16) % 3 != 0)
                {
                    const MemoryLabel label = labels[(seed >> 8) % 5];
                    unsigned char* block = static_cast<unsigned char*>(MemAlloc(16 + (seed >> 20) % 2000, 16, label));
                    if (block == nullptr)
                    {
                        ++faults;
                        continue;
                    }
                    block[0] = static_cast<unsigned char>(t);
                    live.emplace_back(block, label);
                }
                else if (!live.empty())
                {
                    const size_t index = (seed >> 4) % live.size();
                    unsigned char* block = static_cast<unsigned char*>(live[index].first);
                    if (block[0] != static_cast<unsigned char>(t))
                        ++faults;
                    // Every other free uses a label of its own choosing: the owner is found.
                    MemFree(block, (i & 1) ? live[index].second : labels[(seed >> 12) % 5]);
                    live[index] = live.back();
                    live.pop_back();
                }
            }
            for (auto& entry : live)
                MemFree(entry.first, entry.second);
            ThreadCleanupMemory();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(faults.load(), 0);
}

TEST(Active, KeepsABlockForTheCleanupPhase)
{
    VOREL_REQUIRE_PHASE(Phase::Active);
    g_BlockFromActivePhase = MemAlloc(64, 16, kMemDefault);
    ASSERT_NE(g_BlockFromActivePhase, nullptr);
}

// ---- after the main thread's clean-up ------------------------------------------------------

TEST(AfterCleanup, TheFallbackHeapServesAgain)
{
    VOREL_REQUIRE_PHASE(Phase::AfterCleanup);
    EXPECT_FALSE(Manager().IsActive());
    EXPECT_TRUE(Manager().AllocatorsCreated());
    EXPECT_EQ(Manager().GetAllocatorCount(), 0);
    EXPECT_EQ(TLSAllocator::GetCurrentStackAllocator(), nullptr);
    for (MemoryLabel label : {kMemDefault, kMemNewDelete, kMemTempAlloc})
    {
        void* block = MemAlloc(100, 16, label);
        ASSERT_NE(block, nullptr);
        EXPECT_STREQ(OwnerName(block), "ALLOC_FALLBACK");
        block = MemRealloc(block, 5000, 16, label);
        EXPECT_STREQ(OwnerName(block), "ALLOC_FALLBACK");
        const size_t allocated = Manager().GetFallbackAllocator()->GetAllocatedBytes();
        MemFree(block, label);
        EXPECT_EQ(Manager().GetFallbackAllocator()->GetAllocatedBytes(), allocated - 5000);
    }
    if (GlobalNewDeleteUsesMemoryManager())
    {
        std::string* text = new std::string(100, 'x');
        EXPECT_STREQ(OwnerName(text), "ALLOC_FALLBACK");
        delete text;
    }
}

TEST(AfterCleanup, AllocatorsAreNeverBuiltTwice)
{
    VOREL_REQUIRE_PHASE(Phase::AfterCleanup);
    ThreadInitializeMemory();
    EXPECT_FALSE(Manager().IsActive());
    EXPECT_EQ(Manager().GetAllocatorCount(), 0);
    EXPECT_EQ(TLSAllocator::GetCurrentStackAllocator(), nullptr);
}

TEST(AfterCleanup, BlocksOfTornDownAllocatorsAreLeftAlone)
{
    VOREL_REQUIRE_PHASE(Phase::AfterCleanup);
    // Its allocator is gone: the free is dropped instead of reaching a foreign heap. (The block
    // stays referenced from g_BlockFromActivePhase, so the leak checker does not count it.)
    MemFree(g_BlockFromActivePhase, kMemDefault);
    EXPECT_EQ(Owner(g_BlockFromActivePhase), nullptr);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    Thread::SetMainThread();
    return RUN_ALL_TESTS();
}

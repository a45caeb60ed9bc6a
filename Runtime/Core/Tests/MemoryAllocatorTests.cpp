// Allocators used on their own: stack allocator, default allocator, system allocator, the pointer
// bitmap and the label table. The memory manager's lifecycle has its own test executable.

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>
#include <cstdlib>
#include <atomic>
#include <thread>
#include <vector>
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Core/Memory/DefaultAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/PointerBitmap.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/SystemAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"

namespace
{
bool IsAligned(const void* p, size_t alignment)
{
    return (reinterpret_cast<uintptr_t>(p) & (alignment - 1)) == 0;
}

class StackAllocatorTest : public ::testing::Test
{
protected:
    StackAllocator stack{4096, "ALLOC_TEMP_THREAD"};
};
}

TEST_F(StackAllocatorTest, OutOfOrderFreeIsReclaimedWithTheTop)
{
    void* first = stack.Allocate(100, 16);
    void* second = stack.Allocate(200, 16);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(IsAligned(first, 16));
    EXPECT_EQ(stack.GetAllocatedBytes(), 300u);

    stack.Deallocate(first);  // only marked: the second still sits above it
    EXPECT_EQ(stack.GetTop(), second);
    EXPECT_EQ(stack.GetAllocatedBytes(), 300u);

    stack.Deallocate(second);  // releases both
    EXPECT_EQ(stack.GetTop(), nullptr);
    EXPECT_EQ(stack.GetAllocatedBytes(), 0u);
    EXPECT_EQ(stack.Allocate(100, 16), first);  // space reused from the block start
}

TEST_F(StackAllocatorTest, OverflowGoesOutsideUntilFreedAndIsContained)
{
    void* inside = stack.Allocate(1000, 16);
    void* big = stack.Allocate(8000, 16);   // larger than what remains: label TempOverflow
    void* after = stack.Allocate(16, 16);   // starts past the block too
    ASSERT_NE(big, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(stack.IsInStackBlock(inside));
    EXPECT_FALSE(stack.IsInStackBlock(big));
    EXPECT_FALSE(stack.IsInStackBlock(after));
    EXPECT_TRUE(stack.Contains(inside));
    EXPECT_TRUE(stack.Contains(big));
    EXPECT_TRUE(stack.Contains(after));
    std::memset(big, 0xAB, 8000);

    int unrelated = 0;
    EXPECT_FALSE(stack.Contains(&unrelated));

    stack.Deallocate(big);  // out of order: marked, region kept
    EXPECT_TRUE(stack.Contains(after));
    stack.Deallocate(after);  // pops after and big, returning both regions
    EXPECT_EQ(stack.GetTop(), inside);
    EXPECT_FALSE(stack.Contains(big));
    void* again = stack.Allocate(16, 16);
    EXPECT_TRUE(stack.IsInStackBlock(again));
    stack.Deallocate(again);
    stack.Deallocate(inside);
}

TEST_F(StackAllocatorTest, TopGrowsInPlaceWhileTheBlockHasRoom)
{
    char* block = static_cast<char*>(stack.Allocate(64, 16));
    std::memset(block, 7, 64);
    char* grown = static_cast<char*>(stack.Reallocate(block, 2048, 16));
    EXPECT_EQ(grown, block);
    EXPECT_EQ(stack.GetPointerSize(grown), 2048u);
    EXPECT_EQ(grown[63], 7);

    // Beyond the block: the data moves to an overflow region and survives.
    char* moved = static_cast<char*>(stack.Reallocate(grown, 10000, 16));
    ASSERT_NE(moved, nullptr);
    EXPECT_FALSE(stack.IsInStackBlock(moved));
    EXPECT_EQ(moved[0], 7);
    EXPECT_EQ(moved[63], 7);
    EXPECT_EQ(stack.GetTop(), moved);

    // An overflow block that is resized again keeps its place in the chain.
    char* above = static_cast<char*>(stack.Allocate(32, 16));
    char* resized = static_cast<char*>(stack.Reallocate(moved, 20000, 16));
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(resized[63], 7);
    EXPECT_TRUE(stack.Contains(resized));
    stack.Deallocate(above);
    EXPECT_EQ(stack.GetTop(), resized);
    stack.Deallocate(resized);
    EXPECT_EQ(stack.GetTop(), nullptr);
}

TEST_F(StackAllocatorTest, ShrinkingBelowTheTopStaysInPlace)
{
    void* low = stack.Allocate(256, 16);
    void* top = stack.Allocate(16, 16);
    EXPECT_EQ(stack.Reallocate(low, 128, 16), low);
    EXPECT_EQ(stack.GetPointerSize(low), 128u);
    // Growing a block below the top cannot happen in place: it is copied above.
    void* grown = stack.Reallocate(low, 512, 16);
    EXPECT_NE(grown, low);
    EXPECT_EQ(stack.GetTop(), grown);
    stack.Deallocate(grown);
    stack.Deallocate(top);
    EXPECT_EQ(stack.GetTop(), nullptr);
}

// An overflow block that this stack's chain does not list is refused before anything moves:
// resizing its region first would leave its real owner's chain pointing at freed memory.
TEST_F(StackAllocatorTest, ResizingAnOverflowBlockOutsideTheChainLeavesItAlone)
{
    StackAllocator other(256, "ALLOC_TEMP_THREAD");
    char* foreign = static_cast<char*>(other.Allocate(1000, 16));  // overflow of the other stack
    ASSERT_NE(foreign, nullptr);
    ASSERT_FALSE(other.IsInStackBlock(foreign));
    std::memset(foreign, 0x6d, 1000);
    void* own = stack.Allocate(8000, 16);  // this stack's own overflow
    ASSERT_NE(own, nullptr);

    LogRecorder console(LogRecorder::kConsole);
    EXPECT_EQ(stack.Reallocate(foreign, 50000, 16), nullptr);
    console.Stop();
    EXPECT_NE(console.Text().find("Allocation no found in temp allocation list"), std::string::npos);

    EXPECT_EQ(other.GetTop(), foreign);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(foreign[i], 0x6d) << "byte " << i;
    stack.Deallocate(own);
    other.Deallocate(foreign);  // its region goes back through the unchanged chain
    EXPECT_EQ(other.GetTop(), nullptr);
}

TEST_F(StackAllocatorTest, DestructionReturnsOverflowRegions)
{
    // Overflow regions come from label TempOverflow; the destructor must give them back, which
    // the leak checker of the sanitizer build verifies.
    BaseAllocator* overflow = GetMemoryManager().GetAllocatorForLabel(kMemTempOverflow);
    const size_t before = overflow->GetAllocatedBytes();
    StackAllocator* local = new StackAllocator(256, "ALLOC_TEMP_THREAD");
    for (int i = 0; i < 8; ++i)
        ASSERT_NE(local->Allocate(300, 16), nullptr);
    EXPECT_GE(overflow->GetAllocatedBytes(), before + 8 * 300);
    delete local;
    EXPECT_EQ(overflow->GetAllocatedBytes(), before);
}

TEST(StackAllocator, RefusesSizesThatWouldWrap)
{
    StackAllocator stack(1024, "ALLOC_TEMP_THREAD");
    EXPECT_EQ(stack.Allocate(SIZE_MAX - 8, 16), nullptr);
    EXPECT_EQ(stack.GetTop(), nullptr);
}

class DefaultAllocatorAlignment : public ::testing::TestWithParam<size_t>
{
};

TEST_P(DefaultAllocatorAlignment, BlocksAreAlignedAndKnowTheirSize)
{
    VorelDefaultAllocator allocator("ALLOC_DEFAULT");
    const size_t alignment = GetParam();
    std::vector<void*> blocks;
    for (size_t size : {1u, 17u, 100u, 4096u, 100000u})
    {
        void* block = allocator.Allocate(size, alignment);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(IsAligned(block, alignment));
        EXPECT_EQ(allocator.GetPointerSize(block), size);
        EXPECT_TRUE(allocator.Contains(block));
        std::memset(block, 0x5A, size);
        blocks.push_back(block);
    }
    EXPECT_EQ(allocator.GetAllocatedBytes(), 1u + 17 + 100 + 4096 + 100000);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 5u);
    const size_t overheadWhileLive = allocator.GetAllocatedBytesWithOverhead() - allocator.GetAllocatedBytes();
    EXPECT_GT(overheadWhileLive, 5 * 16u);
    for (void* block : blocks)
    {
        allocator.Deallocate(block);
        EXPECT_FALSE(allocator.Contains(block));
    }
    EXPECT_EQ(allocator.GetAllocatedBytes(), 0u);
    EXPECT_EQ(allocator.GetPeakAllocatedBytes(), 1u + 17 + 100 + 4096 + 100000);
    // Released blocks take their overhead with them; the bitmap tables stay.
    EXPECT_LT(allocator.GetAllocatedBytesWithOverhead(), overheadWhileLive);
}

INSTANTIATE_TEST_SUITE_P(Alignments, DefaultAllocatorAlignment, ::testing::Values(16, 32, 64, 4096));

TEST(DefaultAllocator, ReallocationKeepsDataAcrossPaddingChanges)
{
    VorelDefaultAllocator allocator("ALLOC_DEFAULT");
    // Growing through many sizes moves the region between addresses of different padding.
    unsigned char* block = static_cast<unsigned char*>(allocator.Allocate(24, 32));
    for (size_t i = 0; i < 24; ++i)
        block[i] = static_cast<unsigned char>(i);
    size_t size = 24;
    for (size_t next : {48u, 1000u, 70000u, 33u, 300000u, 24u})
    {
        block = static_cast<unsigned char*>(allocator.Reallocate(block, next, 32));
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(IsAligned(block, 32));
        EXPECT_TRUE(allocator.Contains(block));
        EXPECT_EQ(allocator.GetPointerSize(block), next);
        for (size_t i = 0; i < 24 && i < size && i < next; ++i)
            ASSERT_EQ(block[i], i) << "after resizing to " << next;
        size = next;
    }
    EXPECT_EQ(allocator.GetAllocatedBytes(), 24u);
    allocator.Deallocate(block);
    EXPECT_EQ(allocator.GetAllocatedBytes(), 0u);
}

struct ReallocationCase
{
    size_t from;
    size_t to;
    size_t fromAlignment;
    size_t toAlignment;
    bool sameAddress;  // the block must stay where it is
};

class Reallocation : public ::testing::TestWithParam<ReallocationCase>
{
};

// Every reallocation keeps the bytes, leaves exactly one block marked and counted, and moves only
// when it must: a block that still fits its region at its alignment stays put.
TEST_P(Reallocation, KeepsTheDataAndOneMarkedBlock)
{
    const ReallocationCase& c = GetParam();
    VorelDefaultAllocator allocator("ALLOC_DEFAULT");
    unsigned char* block = static_cast<unsigned char*>(allocator.Allocate(c.from, c.fromAlignment));
    ASSERT_NE(block, nullptr);
    for (size_t i = 0; i < c.from; ++i)
        block[i] = static_cast<unsigned char>(i * 7);
    unsigned char* moved = static_cast<unsigned char*>(allocator.Reallocate(block, c.to, c.toAlignment));
    ASSERT_NE(moved, nullptr);
    if (c.sameAddress)
    {
        EXPECT_EQ(moved, block);
    }
    EXPECT_TRUE(IsAligned(moved, c.toAlignment));
    for (size_t i = 0; i < std::min(c.from, c.to); ++i)
        ASSERT_EQ(moved[i], static_cast<unsigned char>(i * 7)) << "byte " << i;
    EXPECT_TRUE(allocator.Contains(moved));
    if (moved != block)
    {
        EXPECT_FALSE(allocator.Contains(block));
    }
    EXPECT_EQ(allocator.GetPointerSize(moved), c.to);
    EXPECT_EQ(allocator.GetAllocatedBytes(), c.to);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 1u);
    allocator.Deallocate(moved);
    EXPECT_EQ(allocator.GetAllocatedBytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, Reallocation,
                         ::testing::Values(ReallocationCase{1000, 990, 16, 16, true},
                                           ReallocationCase{100, 60, 16, 16, true},
                                           ReallocationCase{100, 100000, 16, 16, false},
                                           ReallocationCase{100000, 100, 16, 16, false},
                                           ReallocationCase{4000, 3000, 16, 64, false},
                                           ReallocationCase{4000, 3000, 64, 16, false},
                                           ReallocationCase{64, 64, 16, 4096, false}));

TEST(DefaultAllocator, ShrinkingToASmallerAlignmentKeepsData)
{
    VorelDefaultAllocator allocator("ALLOC_DEFAULT");
    for (size_t size : {10u, 200u, 5000u})
    {
        unsigned char* block = static_cast<unsigned char*>(allocator.Allocate(size, 64));
        std::memset(block, 0x42, size);
        unsigned char* moved = static_cast<unsigned char*>(allocator.Reallocate(block, size / 2 + 1, 16));
        ASSERT_NE(moved, nullptr);
        for (size_t i = 0; i < size / 2 + 1; ++i)
            ASSERT_EQ(moved[i], 0x42) << "byte " << i << " of " << size;
        allocator.Deallocate(moved);
    }
}

TEST(DefaultAllocator, StatisticsStayExactWhenThreadsShareBlocks)
{
    VorelDefaultAllocator allocator("ALLOC_DEFAULT");
    const int kThreads = 4;
    const int kBlocks = 1000;
    std::vector<std::vector<void*>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kBlocks; ++i)
                made[t].push_back(allocator.Allocate(100, 16));
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(allocator.GetAllocatedBytes(), size_t(kThreads) * kBlocks * 100);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), size_t(kThreads) * kBlocks);
    EXPECT_EQ(allocator.GetPeakAllocatedBytes(), size_t(kThreads) * kBlocks * 100);
    // Freed on other threads than the ones that allocated them.
    threads.clear();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (void* block : made[(t + 1) % kThreads])
                EXPECT_TRUE(allocator.TryDeallocate(block));
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(allocator.GetAllocatedBytes(), 0u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0u);
    EXPECT_EQ(allocator.GetPeakAllocatedBytes(), size_t(kThreads) * kBlocks * 100);
}

// More live threads than statistics slots: the late ones share a slot, and the slots of exited
// threads are handed to the next ones; the totals must stay exact through both.
TEST(DefaultAllocator, StatisticsStayExactWithMoreThreadsThanSlots)
{
    VorelDefaultAllocator allocator("ALLOC_DEFAULT");
    const int kThreads = VorelDefaultAllocator::kStatSlots + 16;
    const int kBlocks = 50;
    std::vector<std::vector<void*>> made(kThreads);
    for (int round = 0; round < 2; ++round)
    {
        std::atomic<int> arrived{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // All threads live at once, so they cannot all have a slot of their own.
                arrived.fetch_add(1);
                while (arrived.load() < kThreads)
                    std::this_thread::yield();
                if (round == 0)
                    for (int i = 0; i < kBlocks; ++i)
                        made[t].push_back(allocator.Allocate(24, 16));
                else
                    for (void* block : made[(t + 1) % kThreads])
                        EXPECT_TRUE(allocator.TryDeallocate(block));
            });
        for (std::thread& thread : threads)
            thread.join();
        const size_t live = round == 0 ? size_t(kThreads) * kBlocks : 0;
        EXPECT_EQ(allocator.GetNumberOfAllocations(), live);
        EXPECT_EQ(allocator.GetAllocatedBytes(), live * 24);
    }
}

TEST(DefaultAllocator, ForeignAddressesAreNotContained)
{
    VorelDefaultAllocator allocator("ALLOC_DEFAULT");
    void* mine = allocator.Allocate(64, 16);
    void* theirs = std::malloc(64);
    int onStack = 0;
    EXPECT_TRUE(allocator.Contains(mine));
    EXPECT_FALSE(allocator.Contains(theirs));
    EXPECT_FALSE(allocator.Contains(&onStack));
    EXPECT_FALSE(allocator.Contains(static_cast<char*>(mine) + 16));
    EXPECT_FALSE(allocator.TryDeallocate(theirs));
    EXPECT_TRUE(allocator.TryDeallocate(mine));
    EXPECT_FALSE(allocator.Contains(mine));
    std::free(theirs);
}

TEST(DefaultAllocator, RefusesSizesThatWouldWrap)
{
    VorelDefaultAllocator allocator("ALLOC_DEFAULT");
    EXPECT_EQ(allocator.Allocate(SIZE_MAX - 4, 16), nullptr);
    EXPECT_EQ(allocator.Allocate(SIZE_MAX / 2, 16), nullptr);
    void* block = allocator.Allocate(8, 16);
    EXPECT_EQ(allocator.Reallocate(block, SIZE_MAX - 15, 16), nullptr);
    EXPECT_TRUE(allocator.Contains(block));  // the old block stays valid
    allocator.Deallocate(block);
    EXPECT_EQ(allocator.GetAllocatedBytes(), 0u);
}

TEST(SystemAllocator, TracksItsOwnBlocksOnly)
{
    IphoneNewLabelAllocator allocator("IOS new_delete");
    void* mine = allocator.Allocate(40, 16);
    void* aligned = allocator.Allocate(40, 64);
    void* theirs = std::malloc(40);
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(IsAligned(aligned, 64));
    EXPECT_TRUE(allocator.Contains(mine));
    EXPECT_TRUE(allocator.Contains(aligned));
    EXPECT_FALSE(allocator.Contains(theirs));
    EXPECT_GE(allocator.GetSystemBlockSize(mine), 40u);
    EXPECT_EQ(allocator.GetSystemBlockSize(theirs), 0u);

    std::memset(mine, 3, 40);
    void* grown = allocator.Reallocate(mine, 5000, 16);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(static_cast<char*>(grown)[39], 3);
    EXPECT_TRUE(allocator.Contains(grown));
    if (grown != mine)
    {
        EXPECT_FALSE(allocator.Contains(mine));
    }

    EXPECT_FALSE(allocator.TryDeallocate(theirs));
    EXPECT_TRUE(allocator.TryDeallocate(grown));
    allocator.Deallocate(aligned);
    EXPECT_FALSE(allocator.Contains(aligned));
    std::free(theirs);
}

TEST(TLSAllocator, ServesEachThreadFromItsOwnStackAllocator)
{
    LogRecorder console(LogRecorder::kConsole);
    TLSAllocator wrapper("ALLOC_TEMP_THREAD");
    {
        TLSAllocator second("ALLOC_TEMP_THREAD");  // the thread slot is process-wide: refused loudly
    }
    console.Stop();
    EXPECT_NE(console.Text().find("Only one instance of the TLS allocator is allowed because of TLS implementation"),
              std::string::npos);

    std::thread worker([&] {
        EXPECT_FALSE(wrapper.IsReady());
        EXPECT_EQ(wrapper.Allocate(32, 16), nullptr);  // no stack allocator on this thread yet
        void* storage = MemAlloc(sizeof(StackAllocator), alignof(StackAllocator), kMemManager);
        StackAllocator* stack = new (storage) StackAllocator(8192, "ALLOC_TEMP_THREAD");
        wrapper.ThreadInitialize(stack);
        EXPECT_TRUE(wrapper.IsReady());
        void* block = wrapper.Allocate(100, 16);
        EXPECT_TRUE(stack->IsInStackBlock(block));
        EXPECT_TRUE(wrapper.Contains(block));
        EXPECT_EQ(wrapper.GetAllocatedBytes(), 100u);
        EXPECT_EQ(wrapper.GetReservedBytes(), 8192u);
        EXPECT_EQ(wrapper.Reallocate(block, 200, 16), block);
        EXPECT_TRUE(wrapper.TryDeallocate(block));
        EXPECT_EQ(wrapper.GetAllocatedBytes(), 0u);
        wrapper.ThreadCleanup();  // destroys and frees the stack allocator
        EXPECT_FALSE(wrapper.IsReady());
    });
    worker.join();
    EXPECT_EQ(wrapper.GetReservedBytes(), 0u);
    int onStack = 0;
    EXPECT_FALSE(wrapper.Contains(&onStack));
}

// The memory manager's instances keep released small blocks per thread. A kept block must look
// released to every thread: not contained, refused a second time, out of the statistics; reuse
// hands it out live again, and blocks released on threads that exit go back with the thread.
struct ThreadCacheCase
{
    const char* name;
    BaseAllocator* (*make)();
};

std::ostream& operator<<(std::ostream& out, const ThreadCacheCase& c) { return out << c.name; }

class ThreadCachedAllocator : public ::testing::TestWithParam<ThreadCacheCase>
{
};

TEST_P(ThreadCachedAllocator, KeptBlocksLookReleased)
{
    BaseAllocator* allocator = GetParam().make();
    for (size_t size : {1u, 16u, 17u, 100u, 256u, 257u, 5000u})
    {
        const size_t liveBefore = allocator->GetNumberOfAllocations();
        void* block = allocator->Allocate(size, 16);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0xA5, size);
        EXPECT_TRUE(allocator->Contains(block));
        EXPECT_TRUE(allocator->TryDeallocate(block));
        EXPECT_FALSE(allocator->Contains(block)) << size << " bytes";
        EXPECT_FALSE(allocator->TryDeallocate(block)) << "a second release of " << size << " bytes";
        EXPECT_EQ(allocator->GetNumberOfAllocations(), liveBefore);

        // Whatever comes back next is live, holds the size and is released once.
        void* again = allocator->Allocate(size, 16);
        ASSERT_NE(again, nullptr);
        std::memset(again, 0x5A, size);
        EXPECT_TRUE(allocator->Contains(again));
        allocator->Deallocate(again);
        EXPECT_FALSE(allocator->Contains(again));
    }
    EXPECT_EQ(allocator->GetAllocatedBytes(), 0u);

    // Blocks made here, released by a thread that then exits, and blocks made and released there.
    std::vector<void*> made;
    for (int i = 0; i < 100; ++i)
        made.push_back(allocator->Allocate(24 + i % 200, 16));
    std::vector<void*> madeThere;
    std::thread worker([&] {
        for (void* block : made)
            EXPECT_TRUE(allocator->TryDeallocate(block));
        for (int i = 0; i < 100; ++i)
            madeThere.push_back(allocator->Allocate(40, 16));
        for (void* block : madeThere)
            allocator->Deallocate(block);
    });
    worker.join();
    for (void* block : made)
        EXPECT_FALSE(allocator->Contains(block));
    for (void* block : madeThere)
        EXPECT_FALSE(allocator->Contains(block));
    EXPECT_EQ(allocator->GetAllocatedBytes(), 0u);

    // Blocks the cache gave back to the system come back from it as new blocks: live, whatever
    // the system's free lists kept of their cached state.
    std::vector<void*> first;
    for (int i = 0; i < 64; ++i)
        first.push_back(allocator->Allocate(24, 16));
    for (void* block : first)
        allocator->Deallocate(block);
    allocator->ThreadCleanup();
    std::vector<void*> second;
    for (int i = 0; i < 64; ++i)
    {
        second.push_back(allocator->Allocate(24, 16));
        EXPECT_TRUE(allocator->Contains(second.back())) << "block " << i;
    }
    for (void* block : second)
        EXPECT_TRUE(allocator->TryDeallocate(block));
    allocator->ThreadCleanup();
    delete allocator;
}

INSTANTIATE_TEST_SUITE_P(
    Allocators, ThreadCachedAllocator,
    ::testing::Values(ThreadCacheCase{"Default", [] { return static_cast<BaseAllocator*>(new VorelDefaultAllocator("ALLOC_DEFAULT", true)); }},
                      ThreadCacheCase{"System", [] { return static_cast<BaseAllocator*>(new IphoneNewLabelAllocator("IOS new_delete", true)); }}),
    [](const ::testing::TestParamInfo<ThreadCacheCase>& info) { return std::string(info.param.name); });

TEST(PointerBitmap, MarksAcrossTheWholeAddressRange)
{
    PointerBitmap bitmap;
    const uintptr_t addresses[] = {0x10, 0x7fffffffeff0, 0x555555554000, 0x555555554010, 0x1000000000};
    for (uintptr_t a : addresses)
        EXPECT_TRUE(bitmap.Set(reinterpret_cast<void*>(a)));
    for (uintptr_t a : addresses)
        EXPECT_TRUE(bitmap.Test(reinterpret_cast<void*>(a)));
    EXPECT_FALSE(bitmap.Test(reinterpret_cast<void*>(0x555555554020)));
    EXPECT_FALSE(bitmap.Test(reinterpret_cast<void*>(0x555555554008)));  // not a granule start
    EXPECT_FALSE(bitmap.Set(reinterpret_cast<void*>(uintptr_t(1) << 48)));  // beyond 48 bits
    EXPECT_FALSE(bitmap.Test(reinterpret_cast<void*>((uintptr_t(1) << 48) | 0x10)));

    const size_t tables = bitmap.GetTableBytes();
    EXPECT_TRUE(bitmap.Clear(reinterpret_cast<void*>(0x10)));
    EXPECT_FALSE(bitmap.Clear(reinterpret_cast<void*>(0x10)));
    EXPECT_EQ(bitmap.GetTableBytes(), tables);  // tables stay once created
    EXPECT_TRUE(bitmap.Clear(reinterpret_cast<void*>(0x555555554000)));
    EXPECT_TRUE(bitmap.Test(reinterpret_cast<void*>(0x555555554010)));  // same leaf, still there
}

TEST(MemoryLabels, NamesByNumber)
{
    EXPECT_STREQ(GetMemoryLabelName(kMemDefault), "Default");
    EXPECT_STREQ(GetMemoryLabelName(kMemNewDelete), "NewDelete");
    EXPECT_STREQ(GetMemoryLabelName(44), "TempOverflow");
    EXPECT_STREQ(GetMemoryLabelName(kMemTempAlloc), "TempAlloc");
    EXPECT_STREQ(GetMemoryLabelName(79), "Reserved79");
    EXPECT_STREQ(GetMemoryLabelName(85), "Reserved85");
    EXPECT_STREQ(GetMemoryLabelName(86), "Custom");
    EXPECT_STREQ(GetMemoryLabelName(-1), "Custom");
    EXPECT_EQ(kMemPoolAlloc, 61);
    EXPECT_EQ(kMemStaticString, 56);
}

TEST(MemoryManager, LiveCountsFollowEachLabelThroughAllocationReallocationAndRelease)
{
    MemoryManager& manager = GetMemoryManager();
    // Off, nothing is counted.
    const int64_t untouched = manager.GetLiveAllocationCount(kMemTexture);
    MemFree(MemAlloc(48, 16, kMemTexture), kMemTexture);
    void* before = MemAlloc(48, 16, kMemTexture);
    EXPECT_EQ(untouched, manager.GetLiveAllocationCount(kMemTexture));
    manager.SetLiveAllocationCounting(true);
    const MemoryLabel labels[] = {kMemTexture, kMemTempAlloc, kMemBaseObject, MemoryLabel(kMemLabelCount + 40)};
    for (MemoryLabel label : labels)
    {
        const int64_t before = manager.GetLiveAllocationCount(label);
        void* blocks[3];
        for (void*& block : blocks)
            block = MemAlloc(48, 16, label);
        EXPECT_EQ(before + 3, manager.GetLiveAllocationCount(label)) << label;
        // Growing far enough to move the block keeps one live block.
        blocks[0] = MemRealloc(blocks[0], 1 << 20, 16, label);
        ASSERT_NE(nullptr, blocks[0]);
        EXPECT_EQ(before + 3, manager.GetLiveAllocationCount(label)) << label;
        for (void* block : blocks)
            MemFree(block, label);
        EXPECT_EQ(before, manager.GetLiveAllocationCount(label)) << label;
    }
    // A null block is no release; a refused request counts nothing.
    const int64_t texture = manager.GetLiveAllocationCount(kMemTexture);
    MemFree(nullptr, kMemTexture);
    EXPECT_EQ(nullptr, MemAlloc(SIZE_MAX - 64, 16, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory));
    EXPECT_EQ(texture, manager.GetLiveAllocationCount(kMemTexture));
    // Custom labels share one count.
    void* custom = MemAlloc(16, 16, MemoryLabel(kMemLabelCount + 1));
    EXPECT_EQ(manager.GetLiveAllocationCount(MemoryLabel(kMemLabelCount + 1)),
              manager.GetLiveAllocationCount(MemoryLabel(kMemLabelCount + 7)));
    MemFree(custom, MemoryLabel(kMemLabelCount + 1));
    // A block made before counting began leaves one count less when it goes.
    const int64_t withBefore = manager.GetLiveAllocationCount(kMemTexture);
    MemFree(before, kMemTexture);
    EXPECT_EQ(withBefore - 1, manager.GetLiveAllocationCount(kMemTexture));
    manager.SetLiveAllocationCounting(false);
}

TEST(BaseAllocator, IdentifiersCountUpInConstructionOrder)
{
    VorelDefaultAllocator first("first");
    StackAllocator second(256, "second");
    IphoneNewLabelAllocator third("third");
    EXPECT_EQ(second.GetAllocatorIdentifier(), first.GetAllocatorIdentifier() + 1);
    EXPECT_EQ(third.GetAllocatorIdentifier(), first.GetAllocatorIdentifier() + 2);
}

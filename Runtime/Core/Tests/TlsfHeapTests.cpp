// The TLSF pool and the dynamic heap built on it, including a differential run against a shadow
// model of the live blocks.

#include <gtest/gtest.h>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <random>
#include <vector>
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/Tlsf.h"
#include "Runtime/Core/Tests/LogRecorder.h"

namespace
{
struct Region
{
    explicit Region(size_t bytes) : bytes(bytes), memory(static_cast<char*>(LowLevelAllocator::Malloc(bytes))) {}
    ~Region() { LowLevelAllocator::Free(memory); }
    size_t bytes;
    char* memory;
};

struct WalkTotals
{
    size_t usedBlocks = 0;
    size_t freeBlocks = 0;
    size_t freeBytes = 0;
};

void CountBlocks(void* payload, size_t size, bool used, void* user)
{
    WalkTotals* totals = static_cast<WalkTotals*>(user);
    if (used)
        ++totals->usedBlocks;
    else
    {
        ++totals->freeBlocks;
        totals->freeBytes += size;
    }
}
}

TEST(Tlsf, CreateAcceptsExactlyTheBoundedPoolSizes)
{
    Region region(Tlsf::MinPoolBytes() + 64);
    testing::internal::CaptureStdout();
    EXPECT_EQ(tlsf_create(region.memory, Tlsf::MinPoolBytes() - 1), nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "tlsf_create: Pool size must be between " + std::to_string(Tlsf::MinPoolBytes()) + " and " +
                           std::to_string(Tlsf::MaxPoolBytes()) + " bytes.\n");
    EXPECT_EQ(Tlsf::MaxPoolBytes(), Tlsf::PoolOverhead() + (size_t(1) << 30));

    TlsfPool* pool = tlsf_create(region.memory, Tlsf::MinPoolBytes());
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(tlsf_check(pool), 0);
    WalkTotals totals;
    tlsf_walk_pool(pool, CountBlocks, &totals);
    EXPECT_EQ(totals.freeBlocks, 1u);
    EXPECT_EQ(totals.usedBlocks, 0u);
}

TEST(Tlsf, SplitsMergesAndReusesBlocks)
{
    Region region(64 * 1024);
    TlsfPool* pool = tlsf_create(region.memory, region.bytes);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(tlsf_malloc(pool, 0), nullptr);
    EXPECT_EQ(tlsf_malloc(pool, Tlsf::kMaxBlockSize), nullptr);

    void* a = tlsf_malloc(pool, 100);
    void* b = tlsf_malloc(pool, 1);
    void* c = tlsf_malloc(pool, 5000);
    ASSERT_TRUE(a && b && c);
    EXPECT_GE(tlsf_block_size(a), 100u);
    EXPECT_GE(tlsf_block_size(b), 8u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
    EXPECT_EQ(tlsf_check(pool), 0);

    tlsf_free(pool, b);
    tlsf_free(pool, a);  // merges with b
    EXPECT_EQ(tlsf_check(pool), 0);
    WalkTotals totals;
    tlsf_walk_pool(pool, CountBlocks, &totals);
    EXPECT_EQ(totals.usedBlocks, 1u);
    EXPECT_EQ(totals.freeBlocks, 2u);

    // Growing c in place takes the free space after it.
    std::memset(c, 0x33, 5000);
    void* grown = tlsf_realloc(pool, c, 20000);
    EXPECT_EQ(grown, c);
    EXPECT_EQ(static_cast<unsigned char*>(grown)[4999], 0x33);
    void* shrunk = tlsf_realloc(pool, grown, 64);
    EXPECT_EQ(shrunk, c);
    EXPECT_EQ(tlsf_check(pool), 0);
    EXPECT_EQ(tlsf_realloc(pool, shrunk, 0), nullptr);  // size 0 frees

    totals = WalkTotals();
    tlsf_walk_pool(pool, CountBlocks, &totals);
    EXPECT_EQ(totals.usedBlocks, 0u);
    EXPECT_EQ(totals.freeBlocks, 1u);
    EXPECT_EQ(totals.freeBytes, region.bytes - Tlsf::PoolOverhead());
}

TEST(Tlsf, CheckCountsCorruptedState)
{
    Region region(16 * 1024);
    TlsfPool* pool = tlsf_create(region.memory, region.bytes);
    void* a = tlsf_malloc(pool, 256);
    void* b = tlsf_malloc(pool, 256);
    tlsf_free(pool, a);
    ASSERT_EQ(tlsf_check(pool), 0);
    // Flip the free bit of the used block b's size word: lists and physical order now disagree.
    size_t* sizeWord = reinterpret_cast<size_t*>(static_cast<char*>(b) - sizeof(size_t));
    *sizeWord ^= 1;
    EXPECT_LT(tlsf_check(pool), 0);
    *sizeWord ^= 1;
    EXPECT_EQ(tlsf_check(pool), 0);
}

TEST(Tlsf, LargestPoolHasAClassForItsSingleBlock)
{
    // A pool at the upper bound holds one free block of exactly 2^30 bytes; its class must exist.
    const size_t bytes = Tlsf::MaxPoolBytes();
    void* region = LowLevelAllocator::Malloc(bytes);
    if (region == nullptr)
        GTEST_SKIP() << "no 1 GB region available";
    TlsfPool* pool = tlsf_create(region, bytes);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(tlsf_check(pool), 0);
    void* block = tlsf_malloc(pool, 1 << 20);
    EXPECT_NE(block, nullptr);
    tlsf_free(pool, block);
    EXPECT_EQ(tlsf_check(pool), 0);
    LowLevelAllocator::Free(region);
}

namespace
{
// A heap whose system refuses regions above a limit and counts what it was asked for.
class RefusingHeap : public DynamicHeapAllocator
{
public:
    RefusingHeap(size_t poolSize, size_t limit) : DynamicHeapAllocator(poolSize, 0, true, "refusing"), limit(limit) {}
    size_t limit;
    std::vector<size_t> requests;

protected:
    void* AllocateRegion(size_t size) override
    {
        requests.push_back(size);
        return size > limit ? nullptr : DynamicHeapAllocator::AllocateRegion(size);
    }
};
}

TEST(DynamicHeap, QuarterPoolRequestsBecomeLargeAllocations)
{
    DynamicHeapAllocator heap(1 << 20, 0, true, "ALLOC_FALLBACK");
    void* big = heap.Allocate(256 * 1024, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 1);
    EXPECT_TRUE(heap.Contains(big));
    EXPECT_FALSE(heap.Contains(static_cast<char*>(big) + 16));  // only the user pointer itself
    EXPECT_EQ(heap.GetPointerSize(big), 256u * 1024);
    EXPECT_GE(heap.GetReservedBytes(), 256u * 1024);
    heap.Deallocate(big);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 0);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
    EXPECT_FALSE(heap.Contains(big));
}

TEST(DynamicHeap, FreeingTheLastBlockReleasesItsPool)
{
    DynamicHeapAllocator heap(1 << 20, 0, true, "ALLOC_FALLBACK");
    void* block = heap.Allocate(100, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetReservedBytes(), size_t(1) << 20);
    EXPECT_TRUE(heap.Contains(block));
    heap.Deallocate(block);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
}

TEST(DynamicHeap, PoolThatServesMovesToTheFront)
{
    const size_t poolSize = 64 * 1024;
    const size_t blockSize = 7000;
    DynamicHeapAllocator heap(poolSize, 0, true, "heap");
    // Fill pools until a fourth one appears: pools 0..2 are then full for this block size.
    std::vector<std::vector<void*>> byPool(4);
    while (heap.GetPoolCount() < 4)
    {
        const int before = heap.GetPoolCount();
        void* block = heap.Allocate(blockSize, 16);
        ASSERT_NE(block, nullptr);
        byPool[heap.GetPoolCount() > before ? heap.GetPoolCount() - 1 : before - 1].push_back(block);
    }
    ASSERT_EQ(byPool[3].size(), 1u);
    heap.Deallocate(byPool[3][0]);  // its pool goes: the list is pool 2, pool 1, pool 0
    ASSERT_EQ(heap.GetPoolCount(), 3);

    // Only the oldest pool (last in the list) can serve: it moves to the front.
    void* oldest = byPool[0].back();
    heap.Deallocate(oldest);
    EXPECT_EQ(heap.Allocate(blockSize, 16), oldest);

    // With pool 0 at the front (full), the search runs from the back: pool 1 before pool 2.
    void* inPool1 = byPool[1].back();
    void* inPool2 = byPool[2].back();
    heap.Deallocate(inPool1);
    heap.Deallocate(inPool2);
    EXPECT_EQ(heap.Allocate(blockSize, 16), inPool1);
    EXPECT_TRUE(heap.CheckIntegrity());

    byPool[2].pop_back();
    for (int pool = 0; pool < 3; ++pool)
        for (void* block : byPool[pool])
            heap.Deallocate(block);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetAllocatedBytes(), 0u);
}

TEST(DynamicHeap, RefusedRegionsAreHalvedDownToTwiceTheRequest)
{
    RefusingHeap heap(1 << 20, 128 * 1024);
    void* block = heap.Allocate(1000, 16);
    ASSERT_NE(block, nullptr);
    const std::vector<size_t> expected = {1 << 20, 512 * 1024, 256 * 1024, 128 * 1024};
    EXPECT_EQ(heap.requests, expected);
    EXPECT_EQ(heap.GetReservedBytes(), 128u * 1024);
    heap.Deallocate(block);

    // Halving stops at twice the request: the request becomes a large allocation.
    RefusingHeap halving(1 << 20, 300 * 1024);
    void* mid = halving.Allocate(200 * 1024, 16);
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(halving.GetPoolCount(), 0);  // 1 MB and 512 KB refused, 256 KB is not above 2 x 200 KB
    EXPECT_EQ(halving.GetLargeAllocationCount(), 1);
    halving.Deallocate(mid);

    // When the system refuses the large region too, the result is null and nothing is kept.
    RefusingHeap refusing(1 << 20, 0);
    EXPECT_EQ(refusing.Allocate(1000, 16), nullptr);
    EXPECT_EQ(refusing.GetReservedBytes(), 0u);
    EXPECT_EQ(refusing.GetAllocatedBytes(), 0u);
}

TEST(DynamicHeap, ShrinkingToASmallerAlignmentKeepsData)
{
    DynamicHeapAllocator heap(1 << 20, 0, true, "heap");
    void* keep = heap.Allocate(32, 16);  // keeps the pool alive
    for (size_t size : {10u, 200u, 5000u})
    {
        unsigned char* block = static_cast<unsigned char*>(heap.Allocate(size, 64));
        std::memset(block, 0x42, size);
        unsigned char* moved = static_cast<unsigned char*>(heap.Reallocate(block, size / 2 + 1, 16));
        ASSERT_NE(moved, nullptr);
        for (size_t i = 0; i < size / 2 + 1; ++i)
            ASSERT_EQ(moved[i], 0x42) << "byte " << i << " of " << size;
        heap.Deallocate(moved);
    }
    heap.Deallocate(keep);
    EXPECT_TRUE(heap.CheckIntegrity());
}

TEST(DynamicHeap, UnknownBlocksAreLeftAloneAndReported)
{
    DynamicHeapAllocator heap(1 << 20, 0, true, "heap");
    void* mine = heap.Allocate(64, 16);
    alignas(16) unsigned char foreign[64] = {};  // a zero header word before foreign + 32
    EXPECT_FALSE(heap.Contains(foreign + 32));
    EXPECT_FALSE(heap.TryDeallocate(foreign + 32));

    LogRecorder console(LogRecorder::kConsole);
    heap.Deallocate(foreign + 32);
    console.Stop();
    EXPECT_NE(console.Text().find("Could not find reallocpointer in LargeAllocationlist"), std::string::npos);
    EXPECT_EQ(heap.GetAllocatedBytes(), 64u);  // nothing changed

    EXPECT_TRUE(heap.TryDeallocate(mine));
    EXPECT_EQ(heap.GetAllocatedBytes(), 0u);
}

TEST(DynamicHeap, RefusesSizesThatWouldWrap)
{
    DynamicHeapAllocator heap(1 << 20, 0, true, "heap");
    EXPECT_EQ(heap.Allocate(SIZE_MAX - 8, 16), nullptr);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 0);
}

TEST(DynamicHeap, CountsBlocksBySize)
{
    DynamicHeapAllocator heap(1 << 20, 0, true, "heap");
    void* a = heap.Allocate(1000, 16);
    void* b = heap.Allocate(3000, 16);
    int used[32] = {};
    heap.CountUsedBlocksBySize(used, 32);
    EXPECT_EQ(used[10], 1);  // 1000 + alignment, rounded: 1024..2047
    EXPECT_EQ(used[11], 1);
    int free[32];
    heap.CountFreeBlocksBySize(free, 32);
    int freeBlocks = 0;
    for (int count : free)
        freeBlocks += count;
    EXPECT_EQ(freeBlocks, 1);
    heap.Deallocate(a);
    heap.Deallocate(b);
}

// A freed small block is handed out again only for a request it holds in full: the reused block
// is filled to its size, and the live neighbour allocated after the freed one keeps its bytes.
struct QuickReuseCase
{
    size_t freedSize;
    size_t freedAlignment;
    size_t size;
    size_t alignment;
};

class DynamicHeapQuickReuse : public ::testing::TestWithParam<QuickReuseCase>
{
};

TEST_P(DynamicHeapQuickReuse, ReusedBlocksHoldTheRequest)
{
    const QuickReuseCase& c = GetParam();
    DynamicHeapAllocator heap(1 << 20, 0, true, "heap");
    void* keep = heap.Allocate(16, 16);
    void* freed = heap.Allocate(c.freedSize, c.freedAlignment);
    unsigned char* neighbour = static_cast<unsigned char*>(heap.Allocate(64, 16));
    std::memset(neighbour, 0x5a, 64);
    heap.Deallocate(freed);

    unsigned char* block = static_cast<unsigned char*>(heap.Allocate(c.size, c.alignment));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.alignment, 0u);
    EXPECT_EQ(heap.GetPointerSize(block), c.size);
    std::memset(block, 0xab, c.size);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(neighbour[i], 0x5a) << "neighbour byte " << i;
    EXPECT_TRUE(heap.CheckIntegrity());

    heap.Deallocate(block);
    heap.Deallocate(neighbour);
    heap.Deallocate(keep);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetAllocatedBytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DynamicHeapQuickReuse,
                         ::testing::Values(QuickReuseCase{64, 16, 64, 16},    // the same request
                                           QuickReuseCase{64, 16, 60, 16},    // a smaller one of the same need
                                           QuickReuseCase{64, 16, 72, 16},    // one more step
                                           QuickReuseCase{60, 16, 64, 16},
                                           QuickReuseCase{1, 16, 8, 16},      // TLSF's smallest payload
                                           QuickReuseCase{32, 64, 32, 16},    // padding for the alignment
                                           QuickReuseCase{32, 16, 32, 64},
                                           QuickReuseCase{240, 16, 240, 16},  // the largest kept payload
                                           QuickReuseCase{241, 16, 241, 16},  // the first one not kept
                                           QuickReuseCase{240, 16, 241, 16},
                                           QuickReuseCase{241, 16, 240, 16}));

// Kept small blocks between free space: a request no gap can take is still served by the pool (the
// kept blocks go back and merge), the walks see the merged space, and the last free releases the pool.
TEST(DynamicHeap, KeptSmallBlocksGoBackWhenThePoolNeedsThem)
{
    const size_t poolSize = 64 * 1024;
    DynamicHeapAllocator heap(poolSize, 0, true, "heap");
    void* keep = heap.Allocate(16, 16);
    std::vector<void*> blocks;
    while (heap.GetPoolCount() < 2)
        blocks.push_back(heap.Allocate(200, 16));
    heap.Deallocate(blocks.back());  // the one that opened a second pool, which goes with it
    blocks.pop_back();
    ASSERT_EQ(heap.GetPoolCount(), 1);

    // Freed first, spread over the pool: these are kept. The rest merge into gaps of a fifth of the
    // pool, each smaller than the request below.
    const size_t n = blocks.size();
    std::vector<bool> gone(n, false);
    for (size_t fifth = 1; fifth <= 4; ++fifth)
    {
        heap.Deallocate(blocks[n * fifth / 5]);
        gone[n * fifth / 5] = true;
    }
    for (size_t i = 0; i < n; ++i)
        if (!gone[i])
            heap.Deallocate(blocks[i]);
    EXPECT_EQ(heap.GetAllocatedBytes(), 16u);
    EXPECT_TRUE(heap.CheckIntegrity());

    void* large = heap.Allocate(15 * 1024, 16);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Deallocate(large);

    int free[32];
    heap.CountFreeBlocksBySize(free, 32);
    int freeBlocks = 0;
    for (int count : free)
        freeBlocks += count;
    EXPECT_EQ(freeBlocks, 1);  // all but the kept 16 bytes, in one piece
    int used[32] = {};
    heap.CountUsedBlocksBySize(used, 32);
    int usedBlocks = 0;
    for (int count : used)
        usedBlocks += count;
    EXPECT_EQ(usedBlocks, 1);

    heap.Deallocate(keep);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
}

// The pool goes with its last live block while freed small blocks are still kept in it.
TEST(DynamicHeap, LastLiveBlockReleasesAPoolWithKeptBlocks)
{
    DynamicHeapAllocator heap(1 << 20, 0, true, "heap");
    std::vector<void*> blocks;
    for (size_t size = 8; size <= 256; size += 8)
        for (int i = 0; i < 6; ++i)
            blocks.push_back(heap.Allocate(size, 16));
    for (void* block : blocks)
        heap.Deallocate(block);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
    EXPECT_EQ(heap.GetAllocatedBytes(), 0u);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0u);
}

// Random allocations, resizes and frees against a shadow model: every live block keeps its
// contents, never overlaps another, is found by Contains, and the pools stay consistent.
TEST(DynamicHeap, MatchesAShadowModelOverAMillionOperations)
{
    DynamicHeapAllocator heap(256 * 1024, 0, true, "heap");
    struct Live
    {
        size_t size;
        unsigned char fill;
    };
    std::map<uintptr_t, Live> live;
    std::vector<void*> order;
    std::mt19937_64 random(12345);
    size_t liveBytes = 0;

    auto sizeFor = [&]() -> size_t {
        const unsigned pick = random() % 100;
        if (pick < 70)
            return 1 + random() % 256;
        if (pick < 99)
            return 1 + random() % 8192;
        return 32 * 1024 + random() % (96 * 1024);  // some large allocations (quarter pool and up)
    };
    auto alignmentFor = [&]() -> size_t { return size_t(16) << (random() % 4 == 0 ? random() % 3 : 0); };
    auto fill = [](void* p, size_t size, unsigned char value) {
        unsigned char* bytes = static_cast<unsigned char*>(p);
        bytes[0] = value;
        bytes[size - 1] = value;
        bytes[size / 2] = value;
    };
    auto verify = [](const void* p, size_t size, unsigned char value) {
        const unsigned char* bytes = static_cast<const unsigned char*>(p);
        return bytes[0] == value && bytes[size - 1] == value && bytes[size / 2] == value;
    };
    auto noOverlap = [&](uintptr_t at, size_t size) {
        auto next = live.upper_bound(at);
        if (next != live.end() && at + size > next->first)
            return false;
        if (next != live.begin())
        {
            auto prev = std::prev(next);
            if (prev->first == at)
                return false;
            if (prev->first + prev->second.size > at)
                return false;
        }
        return true;
    };
    auto add = [&](void* p, size_t size, size_t alignment) {
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
        ASSERT_TRUE(noOverlap(reinterpret_cast<uintptr_t>(p), size));
        const unsigned char value = static_cast<unsigned char>(random());
        fill(p, size, value);
        live[reinterpret_cast<uintptr_t>(p)] = Live{size, value};
        order.push_back(p);
        liveBytes += size;
    };

    const int kOperations = 1000000;
    for (int op = 0; op < kOperations; ++op)
    {
        const unsigned action = random() % 100;
        if (order.empty() || (action < 45 && order.size() < 4000))
        {
            const size_t size = sizeFor();
            const size_t alignment = alignmentFor();
            add(heap.Allocate(size, alignment), size, alignment);
        }
        else
        {
            const size_t index = random() % order.size();
            void* p = order[index];
            order[index] = order.back();
            order.pop_back();
            const Live shadow = live[reinterpret_cast<uintptr_t>(p)];
            ASSERT_TRUE(verify(p, shadow.size, shadow.fill)) << "block contents lost at operation " << op;
            ASSERT_TRUE(heap.Contains(p));
            ASSERT_EQ(heap.GetPointerSize(p), shadow.size);
            live.erase(reinterpret_cast<uintptr_t>(p));
            liveBytes -= shadow.size;
            if (action < 75)
            {
                const size_t size = sizeFor();
                void* moved = heap.Reallocate(p, size, 16);
                ASSERT_NE(moved, nullptr);
                const size_t kept = size < shadow.size ? size : shadow.size;
                const unsigned char* bytes = static_cast<unsigned char*>(moved);
                ASSERT_EQ(bytes[0], shadow.fill);
                if (kept == shadow.size)
                {
                    ASSERT_EQ(bytes[shadow.size - 1], shadow.fill);
                }
                add(moved, size, 16);
            }
            else
            {
                heap.Deallocate(p);
            }
        }
        if (op % 100000 == 0)
        {
            ASSERT_TRUE(heap.CheckIntegrity()) << "at operation " << op;
            ASSERT_EQ(heap.GetAllocatedBytes(), liveBytes);
        }
    }
    EXPECT_TRUE(heap.CheckIntegrity());
    EXPECT_EQ(heap.GetAllocatedBytes(), liveBytes);
    EXPECT_EQ(heap.GetNumberOfAllocations(), live.size());
    for (void* p : order)
        heap.Deallocate(p);
    EXPECT_EQ(heap.GetAllocatedBytes(), 0u);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 0);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
}

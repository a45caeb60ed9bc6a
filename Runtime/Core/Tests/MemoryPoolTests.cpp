#include <gtest/gtest.h>
#include <cstdint>
#include <set>
#include <string>
#include <vector>
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/MemoryPool.h"
#include "Runtime/Core/Tests/LogRecorder.h"

namespace
{
class MemoryPoolTest : public ::testing::Test
{
protected:
    LogRecorder log{LogRecorder::kConsole};
};
}

TEST_F(MemoryPoolTest, TinyBlocksHoldTheFreeListLink)
{
    MemoryPool pool(false, "tiny", 2, 256, kMemDefault);
    EXPECT_EQ(pool.GetBlockSize(), sizeof(void*));
    void* a = pool.AllocateBlock();
    void* b = pool.AllocateBlock();
    EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), static_cast<ptrdiff_t>(sizeof(void*)));
}

TEST_F(MemoryPoolTest, BubbleHoldsBubbleSizeOverBlockSizeBlocks)
{
    // 12-byte records are kept as 16-byte, pointer-aligned blocks.
    MemoryPool pool(false, "EventManager", 12, 4096, kMemDefault);
    EXPECT_EQ(pool.GetBlockSize(), 16u);
    ASSERT_EQ(pool.GetBlocksPerBubble(), 256u);
    std::set<void*> seen;
    for (size_t i = 0; i < 256; ++i)
    {
        void* block = pool.AllocateBlock();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % sizeof(void*), 0u);
        seen.insert(block);
    }
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
    EXPECT_NE(pool.AllocateBlock(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
}

TEST_F(MemoryPoolTest, OversizedRequestsAreRefusedWithAMessage)
{
    MemoryPool pool(false, "pool", 24, 16384, kMemDefault);
    EXPECT_NE(pool.Allocate(24), nullptr);
    EXPECT_TRUE(log.Empty());
    EXPECT_EQ(pool.Allocate(25), nullptr);
    EXPECT_NE(log.Text().find("requested larger amount than block size! requested: 25, blocksize: 24"), std::string::npos);
}

TEST_F(MemoryPoolTest, ReleasedBlocksComeBackLastInFirstOut)
{
    MemoryPool pool(false, "pool", 32, 32768, kMemDefault);
    void* a = pool.AllocateBlock();
    void* b = pool.AllocateBlock();
    void* c = pool.AllocateBlock();
    pool.Deallocate(a);
    pool.Deallocate(c);
    pool.Deallocate(nullptr);
    EXPECT_EQ(pool.AllocateBlock(), c);
    EXPECT_EQ(pool.AllocateBlock(), a);
    EXPECT_NE(pool.AllocateBlock(), b);
}

TEST_F(MemoryPoolTest, DeallocateAllStartsAFreshBubble)
{
    MemoryPool pool(false, "pool", 32, 1024, kMemDefault);
    for (int i = 0; i < 100; ++i)
        pool.AllocateBlock();
    EXPECT_EQ(pool.GetBubbleCount(), 4u);
    pool.DeallocateAll();
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    EXPECT_NE(pool.AllocateBlock(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
}

TEST_F(MemoryPoolTest, APoolThatMayNotGrowReportsExhaustion)
{
    MemoryPool pool(false, "pool", 64, 128, kMemDefault);
    EXPECT_NE(pool.AllocateBlock(), nullptr);
    EXPECT_NE(pool.AllocateBlock(), nullptr);
    pool.SetAllowsGrowing(false);
    EXPECT_EQ(pool.AllocateBlock(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
}

TEST_F(MemoryPoolTest, StaticPoolsAreReleasedAtCleanup)
{
    // The pools, their bubbles and the registry are all served under label "PoolAlloc".
    BaseAllocator* allocator = GetMemoryManager().GetAllocatorForLabel(kMemPoolAlloc);
    ASSERT_TRUE(GetMemoryManager().IsActive()) << "the test main activates the memory manager";
    const size_t before = allocator->GetAllocatedBytes();
    StaticMemoryPoolsInitialize();
    for (int i = 0; i < 20; ++i)
    {
        void* storage = MemAlloc(sizeof(MemoryPool), alignof(MemoryPool), kMemPoolAlloc);
        MemoryPool* pool = new (storage) MemoryPool(false, "mempoolalloc", 32, 32768, kMemPoolAlloc);
        pool->AllocateBlock();
        RegisterStaticMemoryPool(pool);
    }
    EXPECT_GE(allocator->GetAllocatedBytes(), before + 20 * 32768);
    StaticMemoryPoolsCleanup();
    EXPECT_EQ(allocator->GetAllocatedBytes(), before);
}

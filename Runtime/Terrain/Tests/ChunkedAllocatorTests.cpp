// The chunked allocator behind the mesh-tree renderers: bumps within a chunk, opens chunks on
// demand, honours alignment and gives every chunk back.

#include "Runtime/Core/Memory/ChunkedAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
struct ChunkRequest
{
    const char* name;
    size_t size;
    size_t alignment;
};

class ChunkedAllocatorAlignmentTest : public ::testing::TestWithParam<ChunkRequest>
{
};

TEST_P(ChunkedAllocatorAlignmentTest, EveryResultHonoursItsAlignmentAndStaysInsideItsChunk)
{
    const ChunkRequest& request = GetParam();
    ChunkedAllocator allocator(256, kMemTerrain);
    uintptr_t previousEnd = 0;
    size_t chunks = 0;
    for (int i = 0; i < 40; ++i)
    {
        // An odd-sized byte first so that the next request must skip to its alignment.
        allocator.Allocate(1, 1);
        const uintptr_t p = reinterpret_cast<uintptr_t>(allocator.Allocate(request.size, request.alignment));
        EXPECT_EQ(p % request.alignment, 0u) << i;
        if (allocator.GetChunkCount() == chunks)
            EXPECT_GE(p, previousEnd) << "overlaps the previous result in the same chunk";
        chunks = allocator.GetChunkCount();
        previousEnd = p + request.size;
        ASSERT_LE(allocator.GetLastChunkUsed(), 256u);
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, ChunkedAllocatorAlignmentTest,
                         ::testing::Values(ChunkRequest{"Bytes", 3, 1}, ChunkRequest{"Words", 12, 4},
                                           ChunkRequest{"Doubles", 24, 8}, ChunkRequest{"Vectors", 48, 16},
                                           ChunkRequest{"CacheLines", 100, 64}),
                         [](const ::testing::TestParamInfo<ChunkRequest>& info) { return info.param.name; });

TEST(ChunkedAllocatorTest, BumpsWithinAChunkAndOpensANewOneWhenARequestDoesNotFit)
{
    ChunkedAllocator allocator(100, kMemTerrain);
    EXPECT_EQ(allocator.GetChunkCount(), 0u);
    char* a = static_cast<char*>(allocator.Allocate(40, 4));
    char* b = static_cast<char*>(allocator.Allocate(40, 4));
    EXPECT_EQ(allocator.GetChunkCount(), 1u);
    EXPECT_EQ(b, a + 40);
    char* c = static_cast<char*>(allocator.Allocate(40, 4));  // 120 > 100
    EXPECT_EQ(allocator.GetChunkCount(), 2u);
    EXPECT_EQ(allocator.GetLastChunkUsed(), 40u);
    EXPECT_TRUE(c < a || c >= a + 100);
    // Larger than a chunk: a chunk of its own, fully usable.
    char* big = static_cast<char*>(allocator.Allocate(1000, 8));
    EXPECT_EQ(allocator.GetChunkCount(), 3u);
    for (int i = 0; i < 1000; ++i)
        big[i] = char(i);
    EXPECT_EQ(big[999], char(999));
}

TEST(ChunkedAllocatorTest, FreeChunksKeepsTheFirstEmptiedOrFreesAllAndTheLabelCountReturns)
{
    MemoryManager& memory = GetMemoryManager();
    memory.SetLiveAllocationCounting(true);
    const int64_t live = memory.GetLiveAllocationCount(kMemTerrain);
    {
        ChunkedAllocator allocator(64, kMemTerrain);
        void* first = allocator.Allocate(48, 16);
        allocator.Allocate(48, 16);
        allocator.Allocate(48, 16);
        EXPECT_EQ(allocator.GetChunkCount(), 3u);
        EXPECT_EQ(memory.GetLiveAllocationCount(kMemTerrain), live + 3);

        allocator.FreeChunks(false);
        EXPECT_EQ(allocator.GetChunkCount(), 1u);
        EXPECT_EQ(allocator.GetLastChunkUsed(), 0u);
        EXPECT_EQ(memory.GetLiveAllocationCount(kMemTerrain), live + 1);
        EXPECT_EQ(allocator.Allocate(48, 16), first) << "the kept chunk starts again at its beginning";

        allocator.FreeChunks(true);
        EXPECT_EQ(allocator.GetChunkCount(), 0u);
        EXPECT_EQ(memory.GetLiveAllocationCount(kMemTerrain), live);

        allocator.Allocate(8, 8);
        allocator.Allocate(80, 8);
        EXPECT_EQ(memory.GetLiveAllocationCount(kMemTerrain), live + 2);
    }
    EXPECT_EQ(memory.GetLiveAllocationCount(kMemTerrain), live) << "the destructor frees every chunk";
    memory.SetLiveAllocationCounting(false);
}
}  // namespace

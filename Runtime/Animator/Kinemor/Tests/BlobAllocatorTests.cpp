// The blob allocators over the engine heap: the chained allocator's blocks (sizes, the fit test,
// reservations, the header and data area of each block, the reset against label 18's live count),
// the in-place allocator's bounds and the straight allocator's label.

#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Animator/Kinemor/ValueArray.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace BlobAllocatorTests
{
using namespace Kinemor::memory;

bool IsAligned(const void* p, size_t align)
{
    return uintptr_t(p) % align == 0;
}

// Counts label 18's live blocks from the start of each test.
class BlobAllocator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetMemoryManager().SetLiveAllocationCounting(true);
        m_Before = GetMemoryManager().GetLiveAllocationCount(kMemAnimation);
    }
    int64_t LiveAnimationBlocks() const { return GetMemoryManager().GetLiveAllocationCount(kMemAnimation) - m_Before; }

    int64_t m_Before = 0;
};

TEST_F(BlobAllocator, AnOversizedFirstRequestOpensABlockOfItsSizeAndSmallRequestsShareTheNext)
{
    ChainedAllocator allocator(4096);
    uint8_t* big = static_cast<uint8_t*>(allocator.Allocate(5000, 16));
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(IsAligned(big, 16));
    ASSERT_EQ(allocator.GetBlockCount(), 1u);
    EXPECT_EQ(allocator.GetHead()->capacity, 5000u);
    EXPECT_EQ(big, allocator.GetHead()->data);
    EXPECT_EQ(LiveAnimationBlocks(), 1);

    // The first block has no room left: a block of the normal size follows, and serves the next too.
    uint8_t* first = static_cast<uint8_t*>(allocator.Allocate(16, 16));
    ASSERT_EQ(allocator.GetBlockCount(), 2u);
    EXPECT_EQ(allocator.GetCurrent()->capacity, 4096u);
    EXPECT_EQ(first, allocator.GetCurrent()->data);
    uint8_t* second = static_cast<uint8_t*>(allocator.Allocate(16, 16));
    EXPECT_EQ(allocator.GetBlockCount(), 2u);
    EXPECT_EQ(second, first + 16);
    EXPECT_EQ(LiveAnimationBlocks(), 2);

    allocator.Reset();
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
    EXPECT_EQ(allocator.GetCursor(), nullptr);
    EXPECT_EQ(LiveAnimationBlocks(), 0);
}

// A request near the end of a block: the fit test asks for size + align - 1 bytes past the cursor,
// so an aligned cursor with just enough room may still open a new block.
struct FitCase
{
    size_t size;
    size_t align;
    bool opensBlock;
};

class ChainedAllocatorFit : public BlobAllocator, public ::testing::WithParamInterface<FitCase>
{
};

TEST_P(ChainedAllocatorFit, TheFitTestAddsAlignMinusOneToTheRequest)
{
    const FitCase c = GetParam();
    ChainedAllocator allocator(4096);
    // A first block of exactly 4106 bytes, filled to 10 bytes before its end; the cursor is aligned.
    ASSERT_TRUE(allocator.Reserve(4106));
    ASSERT_NE(allocator.Allocate(4080, 16), nullptr);
    ASSERT_NE(allocator.Allocate(16, 1), nullptr);
    const uint8_t* cursor = allocator.GetCursor();
    ASSERT_TRUE(IsAligned(cursor, 16));
    ASSERT_EQ(allocator.GetHead()->data + allocator.GetHead()->capacity - cursor, 10);

    uint8_t* result = static_cast<uint8_t*>(allocator.Allocate(c.size, c.align));
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(IsAligned(result, c.align));
    EXPECT_EQ(allocator.GetBlockCount(), c.opensBlock ? 2u : 1u);
    if (c.opensBlock)
        EXPECT_EQ(result, allocator.GetCurrent()->data);
    else
        EXPECT_EQ(result, cursor);
    EXPECT_LE(result + c.size, allocator.GetCurrent()->data + allocator.GetCurrent()->capacity);
}

INSTANTIATE_TEST_SUITE_P(NearTheBlockEnd, ChainedAllocatorFit,
                         ::testing::Values(FitCase{8, 16, true}, FitCase{8, 4, true}, FitCase{8, 2, false},
                                           FitCase{10, 1, false}, FitCase{11, 1, true}, FitCase{7, 4, false}));

TEST_F(BlobAllocator, ReserveMakesRoomForAWholeConstant)
{
    ChainedAllocator allocator(4096);
    EXPECT_TRUE(allocator.Reserve(0));
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
    EXPECT_EQ(LiveAnimationBlocks(), 0);

    // Without a block: exactly the size asked for.
    ASSERT_TRUE(allocator.Reserve(6000));
    ASSERT_EQ(allocator.GetBlockCount(), 1u);
    EXPECT_EQ(allocator.GetHead()->capacity, 6000u);
    EXPECT_EQ(allocator.GetCursor(), allocator.GetHead()->data);
    ASSERT_NE(allocator.Allocate(100, 4), nullptr);

    // With one: a new block of at least the block size, the cursor at its start, even though the
    // current block still has room.
    EXPECT_TRUE(allocator.Reserve(0));
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    ASSERT_TRUE(allocator.Reserve(100));
    ASSERT_EQ(allocator.GetBlockCount(), 2u);
    EXPECT_EQ(allocator.GetCurrent()->capacity, 4096u);
    EXPECT_EQ(allocator.GetCursor(), allocator.GetCurrent()->data);
    EXPECT_EQ(allocator.Allocate(64, 16), allocator.GetCurrent()->data);
    ASSERT_TRUE(allocator.Reserve(9000));
    EXPECT_EQ(allocator.GetCurrent()->capacity, 9000u);
    EXPECT_EQ(LiveAnimationBlocks(), 3);
}

TEST_F(BlobAllocator, ResetFreesEveryBlockAndTheAllocatorStartsAgain)
{
    const size_t allocatedBefore = GetTotalAllocatedMemory();
    {
        ChainedAllocator allocator(256);
        for (int i = 0; i < 50; ++i)
            ASSERT_NE(allocator.Allocate(100 + size_t(i) * 10, 16), nullptr);
        EXPECT_GT(allocator.GetBlockCount(), 10u);
        EXPECT_EQ(LiveAnimationBlocks(), int64_t(allocator.GetBlockCount()));
        allocator.Reset();
        EXPECT_EQ(LiveAnimationBlocks(), 0);
        EXPECT_EQ(GetTotalAllocatedMemory(), allocatedBefore);
        // Used again after the reset, and freed by the destructor.
        ASSERT_NE(allocator.Allocate(10, 4), nullptr);
        EXPECT_EQ(allocator.GetBlockCount(), 1u);
    }
    EXPECT_EQ(LiveAnimationBlocks(), 0);
}

TEST_F(BlobAllocator, EveryBlockHoldsItsWholeCapacityAfterItsHeader)
{
    ChainedAllocator allocator(4096);
    ASSERT_NE(allocator.Allocate(5000, 16), nullptr);
    ASSERT_NE(allocator.Allocate(16, 16), nullptr);
    ASSERT_TRUE(allocator.Reserve(6000));
    ASSERT_TRUE(allocator.Reserve(1));
    // A wider alignment than the data start's: the block is made large enough for it.
    void* wide = allocator.Allocate(8192, 64);
    ASSERT_NE(wide, nullptr);
    EXPECT_TRUE(IsAligned(wide, 64));
    EXPECT_LE(static_cast<uint8_t*>(wide) + 8192, allocator.GetCurrent()->data + allocator.GetCurrent()->capacity);
    size_t blocks = 0;
    for (const ChainedAllocator::Block* block = allocator.GetHead(); block; block = block->next, ++blocks)
    {
        const uint8_t* start = reinterpret_cast<const uint8_t*>(block);
        EXPECT_TRUE(IsAligned(block->data, 16));
        EXPECT_GE(block->data, start + sizeof(ChainedAllocator::Block));
        EXPECT_LT(block->data, start + sizeof(ChainedAllocator::Block) + 16);
        // Out of the allocation, the sanitizer build stops here.
        std::memset(block->data, 0xA5, block->capacity);
        EXPECT_EQ(block->data[block->capacity - 1], 0xA5);
    }
    EXPECT_EQ(blocks, 5u);
}

TEST_F(BlobAllocator, ARefusedBlockLeavesTheChainAsItWas)
{
    ChainedAllocator allocator(4096);
    ASSERT_NE(allocator.Allocate(32, 16), nullptr);
    const uint8_t* cursor = allocator.GetCursor();
    EXPECT_EQ(allocator.Allocate(SIZE_MAX - 8, 16), nullptr);
    EXPECT_EQ(allocator.Allocate(SIZE_MAX - 4000, 4096), nullptr);
    EXPECT_FALSE(allocator.Reserve(SIZE_MAX - 16));
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    EXPECT_EQ(allocator.GetCursor(), cursor);
    EXPECT_EQ(allocator.Allocate(16, 16), cursor);
}

TEST_F(BlobAllocator, InPlaceAllocationEndsExactlyAtTheBufferEnd)
{
    alignas(16) uint8_t buffer[64];
    InPlaceAllocator allocator(buffer, sizeof(buffer));
    EXPECT_EQ(allocator.Allocate(48, 16), buffer);
    EXPECT_EQ(allocator.Allocate(16, 16), buffer + 48);
    EXPECT_EQ(allocator.GetCursor(), buffer + 64);
    EXPECT_EQ(allocator.Allocate(1, 1), nullptr);
    EXPECT_EQ(allocator.GetCursor(), buffer + 64);
    EXPECT_EQ(allocator.Allocate(0, 1), buffer + 64);

    // Alignment padding counts against the room: 4 + pad 12 + 48 = 64 fits, a further byte does not.
    InPlaceAllocator second(buffer, sizeof(buffer));
    EXPECT_EQ(second.Allocate(4, 4), buffer);
    EXPECT_EQ(second.Allocate(49, 16), nullptr);
    EXPECT_EQ(second.GetCursor(), buffer + 4);
    EXPECT_EQ(second.Allocate(48, 16), buffer + 16);
    EXPECT_EQ(second.Allocate(SIZE_MAX, 1), nullptr);
    EXPECT_EQ(LiveAnimationBlocks(), 0);
}

TEST_F(BlobAllocator, TheStraightAllocatorAllocatesAndFreesUnderItsLabel)
{
    KinemorAllocator allocator(kMemAnimation);
    void* block = allocator.Allocate(100, 64);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(IsAligned(block, 64));
    EXPECT_EQ(LiveAnimationBlocks(), 1);
    allocator.Deallocate(block);
    allocator.Deallocate(nullptr);
    EXPECT_EQ(LiveAnimationBlocks(), 0);

    KinemorAllocator other(kMemTexture);
    const int64_t textures = GetMemoryManager().GetLiveAllocationCount(kMemTexture);
    void* texture = other.Allocate(16, 4);
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemTexture), textures + 1);
    other.Deallocate(texture);
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemTexture), textures);
    EXPECT_EQ(LiveAnimationBlocks(), 0);
}

TEST_F(BlobAllocator, NewRecordsHoldTheirDefaults)
{
    alignas(16) uint8_t buffer[64];
    InPlaceAllocator allocator(buffer, sizeof(buffer));
    std::memset(buffer, 0xFF, sizeof(buffer));
    Kinemor::ValueConstant* values = NewArray<Kinemor::ValueConstant>(allocator, 3);
    ASSERT_NE(values, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(values[i].m_ID, 0u);
        EXPECT_EQ(values[i].m_TypeID, 0u);
        EXPECT_EQ(values[i].m_Type, 10u);
        EXPECT_EQ(values[i].m_Index, 0u);
    }
    // No room, no count, or a count whose size overflows: null, nothing taken.
    const uint8_t* cursor = allocator.GetCursor();
    EXPECT_EQ(NewArray<Kinemor::ValueConstant>(allocator, 2), nullptr);
    EXPECT_EQ(NewArray<Kinemor::ValueConstant>(allocator, 0), nullptr);
    EXPECT_EQ(NewArray<Kinemor::ValueConstant>(allocator, SIZE_MAX / 8), nullptr);
    EXPECT_EQ(allocator.GetCursor(), cursor);
    EXPECT_NE(New<Kinemor::ValueConstant>(allocator), nullptr);
}
} // namespace BlobAllocatorTests

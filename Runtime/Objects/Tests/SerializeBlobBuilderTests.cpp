// Relocatable blobs: block placement and alignment, offset-pointer slots, and a structure graph
// read back in place through its offset pointers.

#include "Runtime/Objects/Serialize/BlobBuilder.h"

#include <gtest/gtest.h>

namespace
{
int32_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

struct Leaf
{
    uint32_t id = 0;
    float weight = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Transfer(weight, "weight");
    }
};

struct Node
{
    uint32_t count = 0;
    OffsetPtr<Leaf> leaves;
    OffsetPtr<Leaf> missing;
    uint16_t tag = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(count, "count");
        transfer.TransferArray(leaves, count, "leaves");
        transfer.Transfer(missing, "missing");
        transfer.Transfer(tag, "tag");
    }
};
}

TEST(BlobBuilder, BlocksFollowEachOtherAtTheirAlignment)
{
    std::vector<uint8_t> output;
    BlobBuilder builder(output);
    builder.Reserve(12, nullptr, 16);
    EXPECT_EQ(builder.Top().offset, 0);
    builder.Reserve(8, nullptr, 4);
    EXPECT_EQ(builder.Top().offset, 12);
    builder.PopContext();
    builder.Reserve(8, nullptr, 16);
    EXPECT_EQ(builder.Top().offset, 32);
    EXPECT_EQ(output.size(), 40u);
    EXPECT_EQ(output.capacity(), 40u);
    for (size_t i = 20; i < 32; ++i)
        EXPECT_EQ(output[i], 0) << i;

    std::vector<uint8_t> second;
    BlobBuilder other(second);
    other.Reserve(12, nullptr, 16);
    other.Reserve(8, nullptr, 16);
    EXPECT_EQ(other.Top().offset, 16);
}

TEST(BlobBuilder, ValuesAlignOnTheOutputPosition)
{
    std::vector<uint8_t> output;
    BlobBuilder builder(output);
    builder.Reserve(16, nullptr, 16);
    builder.Reserve(12, nullptr, 16);
    builder.WriteValue(uint16_t(0x0102));
    EXPECT_EQ(builder.Top().cursor, 2);
    builder.WriteValue(uint32_t(7));
    EXPECT_EQ(Word(output, 20), 7);
    EXPECT_EQ(builder.Top().cursor, 8);
}

TEST(BlobBuilder, PointerSlotsHoldTheDistanceToTheirTarget)
{
    // 4-byte slots (a 32-bit build target): a slot at position 4 aimed at 32 holds 28.
    std::vector<uint8_t> output;
    BlobBuilder builder(output, 0, 9);
    builder.Reserve(28, nullptr, 4);
    builder.WriteValue(uint32_t(1));
    BlobBuilder::OffsetPtrRecord record;
    builder.BeginOffsetPtr(true, &record, 16);
    EXPECT_EQ(Word(output, 4), 28);
    EXPECT_EQ(record.slotPosition, 4u);
    EXPECT_EQ(record.targetOffset, 32u);
    EXPECT_EQ(record.outputSizeBefore, 28u);
    EXPECT_EQ(builder.Top().cursor, 8);

    // Running platform: 8-byte slots with a zero high word; a null slot still takes its room.
    std::vector<uint8_t> host;
    BlobBuilder hostBuilder(host);
    hostBuilder.Reserve(24, nullptr, 16);
    hostBuilder.BeginOffsetPtr(false, &record, 4);
    EXPECT_EQ(record.slotPosition, 0xFFFFFu);
    EXPECT_EQ(hostBuilder.Top().cursor, 8);
    hostBuilder.BeginOffsetPtr(true, &record, 4);
    EXPECT_EQ(Word(host, 8), 16);
    EXPECT_EQ(Word(host, 12), 0);
    EXPECT_EQ(Word(host, 0), 0);
    EXPECT_EQ(Word(host, 4), 0);
}

TEST(BlobBuilder, AGraphIsUsableInPlaceAfterCopying)
{
    Leaf leaves[3] = {{1, 0.5f}, {2, 1.5f}, {3, 2.5f}};
    Node root;
    root.count = 3;
    root.leaves.Set(leaves);
    root.tag = 77;

    std::vector<uint8_t> output;
    BlobBuilder builder(output);
    builder.WriteRoot(root);
    EXPECT_EQ(builder.ContextDepth(), 0u);

    // Copy to fresh, suitably aligned memory and read it as the same structures.
    std::vector<uint64_t> storage((output.size() + 7) / 8);
    std::memcpy(storage.data(), output.data(), output.size());
    const Node& copy = *reinterpret_cast<const Node*>(storage.data());
    EXPECT_EQ(copy.count, 3u);
    EXPECT_EQ(copy.tag, 77);
    EXPECT_TRUE(copy.missing.IsNull());
    ASSERT_FALSE(copy.leaves.IsNull());
    EXPECT_EQ(copy.leaves[2].id, 3u);
    EXPECT_EQ(copy.leaves[1].weight, 1.5f);
}

TEST(BlobBuilder, SwappedOutputReversesValues)
{
    std::vector<uint8_t> output;
    BlobBuilder builder(output, kTransferSwapEndianess, 9);
    builder.Reserve(4, nullptr, 4);
    builder.WriteValue(uint32_t(0x01020304));
    EXPECT_EQ(output[0], 1);
    EXPECT_EQ(output[3], 4);
}

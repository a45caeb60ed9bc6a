// View IDs: the compact form's bits and sizes for each range, the reads it refuses, the forms the
// writer refuses, text and equality; the batch allocator's ranges, owners and request counts.

#include "Runtime/Networking/NetworkViewID.h"

#include <gtest/gtest.h>

using NetworkKit::BitStream;

namespace
{
struct ViewIDCase
{
    const char* name;
    NetworkViewID id;
    unsigned bits;
    NetworkViewID readBack;
};

class ViewIDCompactForm : public ::testing::TestWithParam<ViewIDCase> {};

TEST_P(ViewIDCompactForm, SizeAndRoundTrip)
{
    const ViewIDCase& c = GetParam();
    BitStream stream;
    ASSERT_TRUE(c.id.Write(stream));
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bits);
    NetworkViewID back = NetworkViewID::MakeAllocated(77);
    ASSERT_TRUE(back.Read(stream));
    EXPECT_EQ(back, c.readBack);
    EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
}

NetworkViewID Scene(uint32_t id, uint32_t prefix)
{
    NetworkViewID v = NetworkViewID::MakeScene(id);
    v.SetLevelPrefix(prefix);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Ranges, ViewIDCompactForm, ::testing::Values(
    ViewIDCase{"unassigned", NetworkViewID::Unassigned(), 16, NetworkViewID::Unassigned()},
    // A scene ID 0 with prefix 0 comes back as a scene ID, not as the unassigned ID.
    ViewIDCase{"scene0", Scene(0, 0), 16, NetworkViewID{0, 0, 1}},
    ViewIDCase{"scene1023prefix15", Scene(1023, 15), 16, Scene(1023, 15)},
    ViewIDCase{"scene1024", Scene(1024, 0), 32, Scene(1024, 0)},
    ViewIDCase{"scene5prefix16", Scene(5, 16), 32, Scene(5, 16)},
    ViewIDCase{"scene16383prefix32767", Scene(16383, 32767), 32, Scene(16383, 32767)},
    ViewIDCase{"allocated16383", NetworkViewID::MakeAllocated(16383), 16, NetworkViewID::MakeAllocated(16383)},
    ViewIDCase{"allocated16384", NetworkViewID::MakeAllocated(16384), 32, NetworkViewID::MakeAllocated(16384)},
    ViewIDCase{"allocatedLargest", NetworkViewID::MakeAllocated((1u << 29) - 1), 32, NetworkViewID::MakeAllocated((1u << 29) - 1)}),
    [](const ::testing::TestParamInfo<ViewIDCase>& info) { return std::string(info.param.name); });

TEST(ViewIDWire, UnassignedIsZeroOneThenZeros)
{
    BitStream stream;
    ASSERT_TRUE(NetworkViewID::Unassigned().Write(stream));
    ASSERT_EQ(stream.GetNumberOfBytesUsed(), 2u);
    EXPECT_EQ(stream.GetData()[0], 0x40);
    EXPECT_EQ(stream.GetData()[1], 0x00);
}

TEST(ViewIDWire, SceneFieldsAreRightAlignedOverLittleEndianBytes)
{
    // 0,0 then prefix 5 in 4 bits (0101), then ID 0x155 in 10 bits: all of 0x55, then the low 2
    // bits of 0x01.
    BitStream stream;
    ASSERT_TRUE(Scene(0x155, 5).Write(stream));
    EXPECT_EQ(stream.GetData()[0], 0x15);
    EXPECT_EQ(stream.GetData()[1], 0x55);
}

struct RefusedRead
{
    const char* name;
    std::vector<int> bits;
};

class ViewIDUnreadable : public ::testing::TestWithParam<RefusedRead> {};

TEST_P(ViewIDUnreadable, ReadsFalseAndZero)
{
    BitStream stream;
    for (int bit : GetParam().bits)
        stream.Write(bit != 0);
    NetworkViewID id = NetworkViewID::MakeAllocated(5);
    EXPECT_FALSE(id.Read(stream));
    EXPECT_EQ(id, NetworkViewID::Unassigned());
}

std::vector<int> Bits(std::initializer_list<int> head, size_t total)
{
    std::vector<int> bits(head);
    bits.resize(total, 0);
    return bits;
}

INSTANTIATE_TEST_SUITE_P(Streams, ViewIDUnreadable, ::testing::Values(
    RefusedRead{"fifteenBits", Bits({0, 1}, 15)},
    // 1, 0 announces 32 bits: 31 are not enough.
    RefusedRead{"shortLongForm", Bits({1, 0, 1}, 31)},
    // The 64-bit form is never written; reading it would leave the stream at the wrong place.
    RefusedRead{"sixtyFourBitForm", Bits({1, 1}, 64)},
    RefusedRead{"sixtyFourBitFormShort", Bits({1, 1}, 20)}),
    [](const ::testing::TestParamInfo<RefusedRead>& info) { return std::string(info.param.name); });

TEST(ViewIDWire, ExactlyThirtyTwoBitsAfterOneZeroRead)
{
    BitStream stream;
    for (int bit : Bits({1, 0, 1}, 32))
        stream.Write(bit != 0);
    NetworkViewID id;
    EXPECT_TRUE(id.Read(stream));
    EXPECT_EQ(id, NetworkViewID::MakeAllocated(0));
}

TEST(ViewIDWire, IDsOutsideTheFormAreRefusedAndAppendNothing)
{
    const NetworkViewID refused[] = {NetworkViewID::MakeAllocated(1u << 29), Scene(16384, 0), Scene(3, 32768),
                                     NetworkViewID{0, 1, 2}};
    for (const NetworkViewID& id : refused)
    {
        BitStream stream;
        stream.Write1();
        EXPECT_FALSE(id.Write(stream)) << id.ToString();
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u);
    }
}

TEST(ViewIDText, FormsAndEquality)
{
    EXPECT_EQ(Scene(7, 2).ToString(), "SceneID: 7 Level Prefix: 2");
    EXPECT_EQ(NetworkViewID::MakeAllocated(151).ToString(), "AllocatedID: 151");
    EXPECT_EQ(Scene(7, 2), Scene(7, 2));
    EXPECT_NE(Scene(7, 2), Scene(7, 3));
    EXPECT_NE(Scene(7, 2), Scene(8, 2));
    EXPECT_NE(NetworkViewID::MakeScene(7), NetworkViewID::MakeAllocated(7));
}

TEST(ViewIDBatches, ServerBatchZeroSkipsIDZeroAndClientBatchThree)
{
    ViewIDBatchAllocator server;
    server.Reset(50, 100, 0, -1);
    ASSERT_EQ(server.AssignBatch(0), 0);
    server.AddServerBatch(0);
    for (uint32_t expected = 1; expected <= 49; ++expected)
        ASSERT_EQ(server.Allocate(), NetworkViewID::MakeAllocated(expected));
    EXPECT_EQ(server.Allocate(), NetworkViewID::Unassigned());

    ViewIDBatchAllocator client;
    client.Reset(50, 100, 0, 4);
    client.AddClientBatch(3);
    for (uint32_t expected = 150; expected <= 199; ++expected)
        ASSERT_EQ(client.Allocate(), NetworkViewID::MakeAllocated(expected));
    EXPECT_EQ(client.Allocate(), NetworkViewID::Unassigned());
}

struct RequestCase
{
    int freeIDs;
    int requested;
    int expected;
};

class ViewIDBatchRequests : public ::testing::TestWithParam<RequestCase> {};

TEST_P(ViewIDBatchRequests, WholeBatchesToReachTheMinimum)
{
    ViewIDBatchAllocator allocator;
    allocator.Reset(50, 100, 0, 1);
    // Free IDs: batch 2 (100..149), then as many IDs allocated as keep `freeIDs` of them.
    if (GetParam().freeIDs)
    {
        allocator.AddClientBatch(2);
        allocator.AddClientBatch(3);
        for (int i = 0; i < 100 - GetParam().freeIDs; ++i)
            allocator.Allocate();
    }
    allocator.SetRequestedBatches(GetParam().requested);
    EXPECT_EQ(allocator.BatchesToRequest(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Counts, ViewIDBatchRequests, ::testing::Values(
    RequestCase{0, 0, 2}, RequestCase{49, 0, 2}, RequestCase{51, 0, 1}, RequestCase{100, 0, 0},
    RequestCase{0, 1, 1}, RequestCase{51, 1, 0}));

TEST(ViewIDBatches, Owners)
{
    ViewIDBatchAllocator server;
    server.Reset(50, 100, 0, -1);
    server.AssignBatch(0);
    server.AssignBatch(3);
    server.AssignBatch(3);
    EXPECT_EQ(server.FindOwner(NetworkViewID::MakeAllocated(10)), 0);
    EXPECT_EQ(server.FindOwner(NetworkViewID::MakeAllocated(149)), 3);
    EXPECT_EQ(server.FindOwner(NetworkViewID::MakeAllocated(150)), -1);
    EXPECT_EQ(server.FindOwner(NetworkViewID::MakeScene(150)), 0);

    ViewIDBatchAllocator client;
    client.Reset(50, 100, 0, 3);
    EXPECT_EQ(client.FindOwner(NetworkViewID::MakeAllocated(60)), -1);
    client.AddClientBatch(1);
    EXPECT_EQ(client.FindOwner(NetworkViewID::MakeAllocated(60)), 3);
    EXPECT_EQ(client.FindOwner(NetworkViewID::MakeAllocated(10)), 0);
}

// A client given batch 0 never hands out ID 0, the unassigned ID's number.
TEST(ViewIDBatches, ClientBatchZeroNeverYieldsTheUnassignedID)
{
    ViewIDBatchAllocator client;
    client.Reset(50, 100, 0, 2);
    client.AddClientBatch(0);
    EXPECT_EQ(client.Allocate(), NetworkViewID::MakeAllocated(1));
}
} // namespace

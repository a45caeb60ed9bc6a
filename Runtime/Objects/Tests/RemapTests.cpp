#include "Runtime/Objects/Persistence/Remapper.h"

#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
TEST(Remapper, IssuesEvenIDsFromTwoAndReusesKnownKeys)
{
    Remapper remapper;
    EXPECT_EQ(remapper.GetOrCreateInstanceID(FileObjectKey(0, 7)), 2);
    EXPECT_EQ(remapper.GetOrCreateInstanceID(FileObjectKey(0, 8)), 4);
    EXPECT_EQ(remapper.GetOrCreateInstanceID(FileObjectKey(0, 7)), 2);
    EXPECT_EQ(remapper.GetHighestInstanceID(), 4);
    EXPECT_EQ(remapper.GetOrCreateInstanceID(FileObjectKey(-1, 7)), 0);

    FileObjectKey key;
    EXPECT_TRUE(remapper.InstanceIDToKey(4, key));
    EXPECT_EQ(key, FileObjectKey(0, 8));
    EXPECT_FALSE(remapper.InstanceIDToKey(6, key));
    EXPECT_EQ(key, FileObjectKey(-1, 0));

    remapper.RemoveInstanceID(2);
    EXPECT_FALSE(remapper.InstanceIDToKey(2, key));
    // A forgotten key gets a new ID; the highest ID never goes down.
    EXPECT_EQ(remapper.GetOrCreateInstanceID(FileObjectKey(0, 7)), 6);
}

TEST(Remapper, PreallocatedRangeComputesIDsWithoutEntries)
{
    Remapper remapper;
    remapper.RaiseHighestInstanceID(10000);
    EXPECT_EQ(remapper.GetOrCreateInstanceID(FileObjectKey(1, 1)), 10002);
    int start = 0;
    ASSERT_TRUE(remapper.PreallocateRange(3, 10, start));
    EXPECT_EQ(start, 10004);
    EXPECT_EQ(remapper.GetPreallocatedRangeEnd(), 10024);
    EXPECT_EQ(remapper.GetHighestInstanceID(), 10024);
    const size_t mapped = remapper.GetMappedCount();

    EXPECT_EQ(remapper.GetOrCreateInstanceID(FileObjectKey(3, 7)), 10018);
    FileObjectKey key;
    ASSERT_TRUE(remapper.InstanceIDToKey(10018, key));
    EXPECT_EQ(key, FileObjectKey(3, 7));
    EXPECT_EQ(remapper.GetMappedCount(), mapped);
    // IDs outside the range still resolve through the maps.
    ASSERT_TRUE(remapper.InstanceIDToKey(10002, key));
    EXPECT_EQ(key, FileObjectKey(1, 1));
    // A path ID beyond the reserved span gets a mapped ID past the range, never one inside it.
    const int beyond = remapper.GetOrCreateInstanceID(FileObjectKey(3, 11));
    EXPECT_EQ(beyond, 10026);

    remapper.ClearPreallocatedRange();
    EXPECT_FALSE(remapper.InstanceIDToKey(10018, key));
    EXPECT_TRUE(remapper.InstanceIDToKey(beyond, key));
}

struct SpanCase
{
    int highest;
    int32_t largestPathID;
    bool accepted;
};

class PreallocationSpans : public ::testing::TestWithParam<SpanCase>
{
};

TEST_P(PreallocationSpans, RefusesNegativeAndOverflowingSpans)
{
    Remapper remapper;
    remapper.RaiseHighestInstanceID(GetParam().highest);
    int start = 0;
    EXPECT_EQ(remapper.PreallocateRange(0, GetParam().largestPathID, start), GetParam().accepted);
    if (!GetParam().accepted)
    {
        EXPECT_FALSE(remapper.HasPreallocatedRange());
        EXPECT_EQ(remapper.GetHighestInstanceID(), GetParam().highest);
    }
}

const int kMax = std::numeric_limits<int>::max();
INSTANTIATE_TEST_SUITE_P(Spans, PreallocationSpans,
                         ::testing::Values(SpanCase{0, 0, true}, SpanCase{10000, 5, true}, SpanCase{0, -1, false},
                                           SpanCase{kMax - 13, 7, false}, SpanCase{kMax - 13, 6, false},
                                           SpanCase{kMax - 13, 5, true},
                                           SpanCase{0, std::numeric_limits<int32_t>::max(), false}));

TEST(Remapper, RemoveFileForgetsOnlyThatFile)
{
    Remapper remapper;
    const int a = remapper.GetOrCreateInstanceID(FileObjectKey(1, std::numeric_limits<int32_t>::min()));
    const int b = remapper.GetOrCreateInstanceID(FileObjectKey(1, std::numeric_limits<int32_t>::max()));
    const int other = remapper.GetOrCreateInstanceID(FileObjectKey(2, 1));
    const int before = remapper.GetOrCreateInstanceID(FileObjectKey(0, 1));
    std::vector<int> removed;
    remapper.RemoveFile(1, removed);
    EXPECT_EQ(removed, (std::vector<int>{a, b}));
    FileObjectKey key;
    EXPECT_FALSE(remapper.InstanceIDToKey(a, key));
    EXPECT_TRUE(remapper.InstanceIDToKey(other, key));
    EXPECT_TRUE(remapper.InstanceIDToKey(before, key));
}
}

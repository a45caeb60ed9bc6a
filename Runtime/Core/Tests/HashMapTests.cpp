#include <gtest/gtest.h>

#include "Runtime/Core/Containers/IntHashMap.h"

#include <map>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{
const int32_t kEmpty = -1;
const int32_t kDeleted = -2;

typedef IntHashMap<int32_t> IntMap;

TEST(IntHashMap, NewMapHas32BucketsAndThe17thInsertGrowsIt)
{
    IntMap map(kEmpty, kDeleted);
    EXPECT_EQ(32u, map.bucket_count());
    for (int32_t key = 0; key < 16; ++key)
        ASSERT_TRUE(map.insert(key, key * 10).second);
    EXPECT_EQ(32u, map.bucket_count());
    map.insert(16, 160);
    EXPECT_EQ(64u, map.bucket_count());
    EXPECT_EQ(17u, map.size());
}

TEST(IntHashMap, InsertingAnExistingKeyKeepsTheOldValue)
{
    IntMap map(kEmpty, kDeleted);
    map.insert(7, 70);
    std::pair<IntMap::iterator, bool> result = map.insert(7, 71);
    EXPECT_FALSE(result.second);
    EXPECT_EQ(70, result.first->second);
    EXPECT_EQ(1u, map.size());
}

TEST(IntHashMap, MarkerKeysAreNeverStored)
{
    IntMap map(kEmpty, kDeleted);
    EXPECT_FALSE(map.insert(kEmpty, 1).second);
    EXPECT_FALSE(map.insert(kDeleted, 2).second);
    EXPECT_TRUE(map.empty());
    map.insert(5, 50);
    map.erase(5);
    // A deleted bucket now holds the deleted marker: it must not be found as a key.
    EXPECT_TRUE(map.find(kDeleted) == map.end());
    EXPECT_FALSE(map.erase(kDeleted));
}

TEST(IntHashMap, EraseNeedsTheDeletedMarker)
{
    IntMap map(kEmpty);
    map.insert(3, 30);
    EXPECT_FALSE(map.erase(3));
    EXPECT_TRUE(map.find(3) != map.end());
}

TEST(IntHashMap, ErasedBucketsAreReusedAndIterationSkipsThem)
{
    IntMap map(kEmpty, kDeleted);
    for (int32_t key = 100; key < 110; ++key)
        map.insert(key, key + 1);
    EXPECT_TRUE(map.erase(103));
    EXPECT_TRUE(map.erase(107));
    EXPECT_FALSE(map.erase(107));

    std::vector<const IntMap::value_type*> visited;
    std::map<int32_t, int32_t> seen;
    for (const IntMap::value_type& pair : map)
    {
        visited.push_back(&pair);
        seen[pair.first] = pair.second;
    }
    EXPECT_EQ(8u, seen.size());
    EXPECT_EQ(0u, seen.count(103));
    EXPECT_EQ(0u, seen.count(107));
    for (const auto& pair : seen)
        EXPECT_EQ(pair.first + 1, pair.second);
    for (size_t i = 1; i < visited.size(); ++i)
        EXPECT_LT(visited[i - 1], visited[i]) << "iteration runs in bucket order";

    // Re-inserting takes a deleted bucket back instead of adding an element.
    map.insert(103, 5);
    EXPECT_EQ(9u, map.size());
    EXPECT_EQ(5, map.find(103)->second);
}

struct ShrinkCase
{
    int survivors;
    size_t expectedBuckets;
};

class IntHashMapShrink : public ::testing::TestWithParam<ShrinkCase>
{
};

TEST_P(IntHashMapShrink, InsertAfterErasingShrinksToKeepAFifthLive)
{
    IntMap map(kEmpty, kDeleted);
    const int32_t total = 400;
    for (int32_t key = 0; key < total; ++key)
        map.insert(key, key);
    ASSERT_EQ(1024u, map.bucket_count());
    for (int32_t key = GetParam().survivors; key < total; ++key)
        ASSERT_TRUE(map.erase(key));
    EXPECT_EQ(1024u, map.bucket_count()) << "erase never rebuilds";

    map.insert(total, total);
    EXPECT_EQ(GetParam().expectedBuckets, map.bucket_count());
    EXPECT_TRUE(map.bucket_count() == 32 || map.size() * 5 >= map.bucket_count());
    for (int32_t key = 0; key < GetParam().survivors; ++key)
        ASSERT_EQ(key, map.find(key)->second);
    EXPECT_EQ(static_cast<size_t>(GetParam().survivors + 1), map.size());
}

INSTANTIATE_TEST_SUITE_P(Survivors, IntHashMapShrink,
                         ::testing::Values(ShrinkCase{0, 32}, ShrinkCase{10, 32}, ShrinkCase{50, 128},
                                           ShrinkCase{150, 512}, ShrinkCase{300, 1024}));

TEST(IntHashMap, ResizeAndClear)
{
    IntMap map(kEmpty, kDeleted);
    map.resize(1000);
    EXPECT_EQ(1024u, map.bucket_count());
    for (int32_t key = 0; key < 300; ++key)
        map.insert(key * 7919, key);
    EXPECT_EQ(1024u, map.bucket_count());
    map.clear();
    EXPECT_EQ(32u, map.bucket_count());
    EXPECT_TRUE(map.empty());
    EXPECT_TRUE(map.begin() == map.end());
    EXPECT_TRUE(map.find(7919) == map.end());
}

TEST(IntHashMap, StoresPointers)
{
    int objects[3] = {};
    IntHashMap<int*> map(0, -1);
    for (int i = 0; i < 3; ++i)
        map.insert(i + 1, &objects[i]);
    EXPECT_EQ(&objects[1], map.find(2)->second);
    EXPECT_TRUE(map.find(4) == map.end());
}

// Random inserts, erases and finds against std::unordered_map; the key range decides how often
// keys collide and how much erased space is reused.
struct DifferentialCase
{
    const char* name;
    uint32_t keyRange; // 0: the full 32-bit range
    int operations;
};

class IntHashMapDifferential : public ::testing::TestWithParam<DifferentialCase>
{
};

TEST_P(IntHashMapDifferential, AgreesWithUnorderedMap)
{
    const DifferentialCase& c = GetParam();
    std::mt19937 random(12345);
    IntMap map(kEmpty, kDeleted);
    std::unordered_map<int32_t, int32_t> model;
    auto nextKey = [&]() -> int32_t {
        for (;;)
        {
            uint32_t raw = random();
            int32_t key = static_cast<int32_t>(c.keyRange ? raw % c.keyRange : raw);
            if (key != kEmpty && key != kDeleted)
                return key;
        }
    };
    for (int op = 0; op < c.operations; ++op)
    {
        const int32_t key = nextKey();
        const uint32_t what = random() % 100;
        // Phases bias toward erasing so that the map also shrinks.
        const bool erasePhase = (op / 20000) % 2 == 1;
        if (what < (erasePhase ? 25u : 50u))
        {
            const int32_t value = static_cast<int32_t>(random());
            const bool inserted = map.insert(key, value).second;
            const bool modelInserted = model.emplace(key, value).second;
            ASSERT_EQ(modelInserted, inserted) << "op " << op;
        }
        else if (what < (erasePhase ? 85u : 70u))
        {
            ASSERT_EQ(model.erase(key) == 1, map.erase(key)) << "op " << op;
        }
        else
        {
            auto it = map.find(key);
            auto modelIt = model.find(key);
            ASSERT_EQ(modelIt != model.end(), it != map.end()) << "op " << op;
            if (modelIt != model.end())
            {
                ASSERT_EQ(modelIt->second, it->second);
            }
        }
        ASSERT_EQ(model.size(), map.size());
        ASSERT_TRUE(map.bucket_count() >= 32 && (map.bucket_count() & (map.bucket_count() - 1)) == 0);
    }
    size_t visited = 0;
    for (const IntMap::value_type& pair : map)
    {
        ++visited;
        auto modelIt = model.find(pair.first);
        ASSERT_TRUE(modelIt != model.end());
        ASSERT_EQ(modelIt->second, pair.second);
    }
    EXPECT_EQ(model.size(), visited);
}

INSTANTIATE_TEST_SUITE_P(KeyRanges, IntHashMapDifferential,
                         ::testing::Values(DifferentialCase{"Dense", 2000, 200000},
                                           DifferentialCase{"Sparse", 200000, 200000},
                                           DifferentialCase{"Full", 0, 100000}),
                         [](const ::testing::TestParamInfo<DifferentialCase>& info) { return std::string(info.param.name); });
}

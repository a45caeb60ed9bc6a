#include "Platform/Occlusion/OcclusionRuntime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace
{
OcclusionBox Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return OcclusionBox{Vector3f(x0, y0, z0), Vector3f(x1, y1, z1)};
}

std::vector<uint8_t> ValidTome()
{
    return BuildOcclusionTome({{0, Box(0, 0, 0, 1, 1, 1), 0, -1}, {1, Box(-2, 0, 0, -1, 1, 1), -1, 0},
                               {7, Box(3, 3, 3, 4, 4, 4), 1, 1}},
                              {{3, Box(0, 0, 0, 1, 2, 3)}, {4, Box(1, 1, 1, 2, 2, 2)}},
                              {Box(-5, -5, -5, 5, 5, 5), Box(0, 0, 0, 9, 9, 9)});
}

void PutInt(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

// A loaded tome must be self-consistent: indices inside their tables, boxes finite and ordered.
void ExpectConsistent(const OcclusionTome* tome)
{
    for (int i = 0; i < GetOcclusionObjectCount(tome); ++i)
    {
        const OcclusionObjectDesc& o = GetOcclusionObject(tome, i);
        EXPECT_GE(o.cluster, -1);
        EXPECT_LT(o.cluster, GetOcclusionClusterCount(tome));
        EXPECT_GE(o.gate, -1);
        EXPECT_LT(o.gate, GetOcclusionGateCount(tome));
        EXPECT_TRUE(std::isfinite(o.box.min.x) && o.box.min.x <= o.box.max.x);
    }
}
} // namespace

TEST(OcclusionRuntime, TomeRoundTripsAndAnswersItsTables)
{
    const std::vector<uint8_t> bytes = ValidTome();
    OcclusionLoadStatus status = kOcclusionLoadCorrupt;
    OcclusionTome* tome = LoadOcclusionTome(bytes.data(), bytes.size(), &status);
    ASSERT_NE(nullptr, tome);
    EXPECT_EQ(kOcclusionLoadOK, status);
    EXPECT_EQ(3, GetOcclusionObjectCount(tome));
    EXPECT_EQ(7, GetOcclusionObjectUserIndex(tome, 2));
    EXPECT_EQ(-1, GetOcclusionObjectUserIndex(tome, 3));
    EXPECT_EQ(2, GetOcclusionGateCount(tome));
    EXPECT_EQ(4, GetOcclusionGateUserIndex(tome, 1));
    EXPECT_EQ(4u, GetOcclusionGateStateSize(tome));
    ASSERT_EQ(bytes.size(), GetOcclusionTomeSize(tome));
    EXPECT_EQ(0, std::memcmp(bytes.data(), GetOcclusionTomeBytes(tome), bytes.size()));
    FreeOcclusionTome(tome);

    // The older version loads with its status.
    const std::vector<uint8_t> old = BuildOcclusionTome({}, {}, {}, kOcclusionTomeDeprecatedVersion);
    tome = LoadOcclusionTome(old.data(), old.size(), &status);
    ASSERT_NE(nullptr, tome);
    EXPECT_EQ(kOcclusionLoadDeprecated, status);
    FreeOcclusionTome(tome);

    // Gate-state words: 33 gates need two words.
    std::vector<OcclusionGateDesc> gates(33, OcclusionGateDesc{0, Box(0, 0, 0, 1, 1, 1)});
    const std::vector<uint8_t> many = BuildOcclusionTome({}, gates, {});
    tome = LoadOcclusionTome(many.data(), many.size(), nullptr);
    ASSERT_NE(nullptr, tome);
    EXPECT_EQ(8u, GetOcclusionGateStateSize(tome));
    uint32_t states[2] = {0, 0};
    SetOcclusionGateState(states, 32, true);
    EXPECT_EQ(1u, states[1]);
    EXPECT_TRUE(GetOcclusionGateState(states, 32));
    SetOcclusionGateState(states, 32, false);
    EXPECT_FALSE(GetOcclusionGateState(states, 32));
    FreeOcclusionTome(tome);
}

TEST(OcclusionRuntime, HostileBytesLoadConsistentlyOrNotAtAll)
{
    const std::vector<uint8_t> valid = ValidTome();
    // Every proper prefix is refused.
    for (size_t n = 0; n < valid.size(); ++n)
    {
        OcclusionLoadStatus status = kOcclusionLoadOK;
        EXPECT_EQ(nullptr, LoadOcclusionTome(valid.data(), n, &status)) << n;
        EXPECT_EQ(kOcclusionLoadCorrupt, status);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        size_t offset;
        uint32_t value;
    } cases[] = {
        {"magic", 0, 0x43434F57u},
        {"version 3", 4, 3},
        {"object count 2^31", 8, 0x80000000u},
        {"object count 0xFFFFFFFF", 8, 0xFFFFFFFFu},
        {"gate count 2^31", 12, 0x80000000u},
        {"cluster count 0xFFFFFFFF", 16, 0xFFFFFFFFu},
        {"object count one more", 8, 4},
        {"cluster index past its table", 20 + 28, 2},
        {"cluster index below -1", 20 + 28, uint32_t(-2)},
        {"gate index past its table", 20 + 32, 2},
        {"NaN box", 20 + 4, 0x7FC00000u},
        {"infinite box", 20 + 16, 0x7F800000u},
        {"inverted box", 20 + 4, 0x41200000u}, // min.x = 10 > max.x = 1
    };
    (void)nan;
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = valid;
        PutInt(bytes, c.offset, c.value);
        OcclusionLoadStatus status = kOcclusionLoadOK;
        EXPECT_EQ(nullptr, LoadOcclusionTome(bytes.data(), bytes.size(), &status)) << c.name;
        EXPECT_EQ(kOcclusionLoadCorrupt, status) << c.name;
    }
    // Trailing bytes are refused too.
    std::vector<uint8_t> longer = valid;
    longer.push_back(0);
    EXPECT_EQ(nullptr, LoadOcclusionTome(longer.data(), longer.size(), nullptr));

    // Random byte flips: each either loads a consistent tome or none.
    std::mt19937 random(5);
    int loaded = 0;
    for (int i = 0; i < 10000; ++i)
    {
        std::vector<uint8_t> bytes = valid;
        const int flips = 1 + int(random() % 3);
        for (int f = 0; f < flips; ++f)
            bytes[random() % bytes.size()] ^= uint8_t(1u << (random() % 8));
        OcclusionTome* tome = LoadOcclusionTome(bytes.data(), bytes.size(), nullptr);
        if (tome)
        {
            ++loaded;
            ExpectConsistent(tome);
            EXPECT_EQ(bytes.size(), GetOcclusionTomeSize(tome));
            FreeOcclusionTome(tome);
        }
    }
    EXPECT_GT(loaded, 0);
    EXPECT_LT(loaded, 10000);
}

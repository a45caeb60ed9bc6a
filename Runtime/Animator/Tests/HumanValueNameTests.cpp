#include <gtest/gtest.h>

#include "Runtime/Animator/HumanValueNames.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The reflected CRC-32 of polynomial 0x04C11DB7, bit by bit (independent of the table the engine
// uses).
uint32_t BitwiseCRC32(const char* text)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char* c = text; *c; ++c)
    {
        crc ^= uint8_t(*c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

struct SlotCase
{
    int32_t slot;
    const char* name;
};

class HumanValueSlots : public ::testing::TestWithParam<SlotCase>
{
};

TEST_P(HumanValueSlots, HoldTheirNames)
{
    BuildHumanValueNames();
    EXPECT_STREQ(GetHumanValueName(GetParam().slot), GetParam().name);
    EXPECT_EQ(FindHumanValueSlot(BitwiseCRC32(GetParam().name)), GetParam().slot);
}

INSTANTIATE_TEST_SUITE_P(Slots, HumanValueSlots,
                         ::testing::Values(SlotCase{0, "MotionT.x"}, SlotCase{6, "MotionQ.w"}, SlotCase{13, "RootQ.w"},
                                           SlotCase{14, "LeftFootT.x"}, SlotCase{20, "LeftFootQ.w"},
                                           SlotCase{28, "LeftHandT.x"}, SlotCase{41, "RightHandQ.w"},
                                           SlotCase{42, "Spine Front-Back"}, SlotCase{93, "Right Hand In-Out"},
                                           SlotCase{94, "LeftHand.Thumb.1 Stretched"},
                                           SlotCase{95, "LeftHand.Thumb.Spread"},
                                           SlotCase{113, "LeftHand.Little.3 Stretched"},
                                           SlotCase{114, "RightHand.Thumb.1 Stretched"},
                                           SlotCase{133, "RightHand.Little.3 Stretched"}));

TEST(HumanValueNames, HashTableIsSortedAndHashesEveryName)
{
    BuildHumanValueNames();
    EXPECT_EQ(BitwiseCRC32("MotionT.x"), 0x0934FEA1u);
    const HumanValueHash* table = GetHumanValueHashTable();
    std::vector<int> seen(kHumanValueNameCount, 0);
    for (int32_t i = 0; i < kHumanValueNameCount; ++i)
    {
        ASSERT_LT(table[i].index, uint32_t(kHumanValueNameCount));
        ++seen[table[i].index];
        EXPECT_EQ(table[i].hash, BitwiseCRC32(GetHumanValueName(int32_t(table[i].index)))) << table[i].index;
        if (i)
            EXPECT_LT(table[i - 1].hash, table[i].hash) << i;
    }
    for (int32_t slot = 0; slot < kHumanValueNameCount; ++slot)
    {
        EXPECT_EQ(seen[slot], 1) << slot;
        EXPECT_GT(std::strlen(GetHumanValueName(slot)), 0u) << slot;
    }
    EXPECT_STREQ(GetHumanValueName(134), "");
    EXPECT_STREQ(GetHumanValueName(-1), "");
    EXPECT_EQ(FindHumanValueSlot(BitwiseCRC32("MotionT.w")), -1);
}

TEST(HumanValueNames, BuildingTwiceGivesTheSameTables)
{
    BuildHumanValueNames();
    std::vector<std::string> names;
    for (int32_t slot = 0; slot < kHumanValueNameCount; ++slot)
        names.push_back(GetHumanValueName(slot));
    const std::vector<HumanValueHash> first(GetHumanValueHashTable(), GetHumanValueHashTable() + kHumanValueNameCount);
    BuildHumanValueNames();
    for (int32_t slot = 0; slot < kHumanValueNameCount; ++slot)
        EXPECT_EQ(names[size_t(slot)], GetHumanValueName(slot));
    const HumanValueHash* second = GetHumanValueHashTable();
    for (int32_t i = 0; i < kHumanValueNameCount; ++i)
    {
        EXPECT_EQ(second[i].index, first[size_t(i)].index);
        EXPECT_EQ(second[i].hash, first[size_t(i)].hash);
    }
}
} // namespace

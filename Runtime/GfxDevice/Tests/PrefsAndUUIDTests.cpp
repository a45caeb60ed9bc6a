#include "Runtime/GfxDevice/PrefsAndUUID.h"
#include "Runtime/HostServices/PlayerPrefs.h"

#include <gtest/gtest.h>

#include <set>

struct PrefBoolCase
{
    const char* stored; // null: key missing
    bool defaultValue;
    bool expected;
};

class PrefBool : public ::testing::TestWithParam<PrefBoolCase>
{
};

TEST_P(PrefBool, Answers)
{
    const PrefBoolCase& c = GetParam();
    const std::string key = "GfxPrefBoolTestKey";
    PlayerPrefsDeleteKey(key);
    if (c.stored)
        SetPrefString(key, c.stored);
    EXPECT_EQ(c.expected, GetPrefBool(key, c.defaultValue));
    PlayerPrefsDeleteKey(key);
}

INSTANTIATE_TEST_SUITE_P(Texts, PrefBool,
                         ::testing::Values(PrefBoolCase{"yes", false, true}, PrefBoolCase{"no", true, false},
                                           PrefBoolCase{"Yes", false, false}, PrefBoolCase{"Yes", true, true},
                                           PrefBoolCase{nullptr, true, true}, PrefBoolCase{nullptr, false, false},
                                           PrefBoolCase{"", true, true}));

TEST(PrefBool, SetWritesYesAndNo)
{
    SetPrefBool("StatsDone", true);
    EXPECT_EQ("yes", GetPrefString("StatsDone"));
    SetPrefBool("StatsDone", false);
    EXPECT_EQ("no", GetPrefString("StatsDone"));
    PlayerPrefsDeleteKey("StatsDone");
}

TEST(UUID, HexText)
{
    const uint8_t bytes[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                               0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    EXPECT_EQ("1032547698badcfe0011223344556677", CreateUUIDString(bytes));
}

TEST(UUID, RandomVersion4AndDistinct)
{
    std::set<std::string> seen;
    for (int i = 0; i < 10000; ++i)
    {
        uint8_t bytes[16];
        ASSERT_TRUE(CreateRandomUUID(bytes));
        EXPECT_EQ(0x40, bytes[6] & 0xF0);
        EXPECT_EQ(0x80, bytes[8] & 0xC0);
        seen.insert(CreateUUIDString(bytes));
    }
    EXPECT_EQ(10000u, seen.size());
}

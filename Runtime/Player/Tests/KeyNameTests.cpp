// Key names and codes: the lookups at the edges of the code space, the named-code count with
// unique names, and a second build that changes nothing.

#include "Runtime/Player/KeyNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
struct NameCase
{
    std::string name;
    int code;
};

class KeyNameLookup : public ::testing::TestWithParam<NameCase>
{
};
}

TEST_P(KeyNameLookup, NameGivesItsCode)
{
    EXPECT_EQ(StringToKeyCode(GetParam().name), GetParam().code);
    if (GetParam().code != 0)
    {
        EXPECT_EQ(KeyCodeToString(GetParam().code), GetParam().name);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, KeyNameLookup,
    ::testing::Values(NameCase{"joystick button 0", 330}, NameCase{"joystick 1 button 0", 350},
                      NameCase{"joystick 11 button 19", 569}, NameCase{"joystick 12 button 0", 0},
                      NameCase{"joystick button 20", 0}, NameCase{"A", 0}, NameCase{"a", 97}, NameCase{"%", 0},
                      NameCase{"", 0}, NameCase{"mouse 0", 323}, NameCase{"mouse 6", 329}, NameCase{"backspace", 8},
                      NameCase{"space", 32}, NameCase{"!", 33}, NameCase{"\"", 34}, NameCase{"@", 64},
                      NameCase{"\\", 92}, NameCase{"`", 96}, NameCase{"z", 122}, NameCase{"delete", 127},
                      NameCase{"world 0", 160}, NameCase{"world 95", 255}, NameCase{"[0]", 256},
                      NameCase{"[9]", 265}, NameCase{"[.]", 266}, NameCase{"equals", 272}, NameCase{"up", 273},
                      NameCase{"page down", 281}, NameCase{"f1", 282}, NameCase{"f15", 296},
                      NameCase{"numlock", 300}, NameCase{"left cmd", 310}, NameCase{"undo", 322},
                      NameCase{"Space", 0}, NameCase{"space ", 0}));

TEST(KeyNameTable, CodesWithoutANameGiveTheEmptyText)
{
    for (int code : {0, 1, 7, 10, 37, 65, 90, 123, 128, 159, 297, 298, 299, 570, -1, 100000})
        EXPECT_EQ(KeyCodeToString(code), "") << code;
    EXPECT_EQ(KeyCodeToString(323), "mouse 0");
}

TEST(KeyNameTable, Holds478NamedCodesWithDistinctNamesThatMapBack)
{
    std::set<std::string> names;
    int named = 0;
    for (int code = 0; code < kKeyCodeCount; ++code)
    {
        const std::string& name = KeyCodeToString(code);
        if (name.empty())
            continue;
        ++named;
        names.insert(name);
        EXPECT_EQ(StringToKeyCode(name), code) << name;
    }
    EXPECT_EQ(named, 478);
    EXPECT_EQ(names.size(), 478u);
    EXPECT_EQ(GetKeyNameCount(), 478u);
}

TEST(KeyNameTable, BuildingASecondTimeChangesNothing)
{
    std::vector<std::string> before;
    for (int code = 0; code < kKeyCodeCount; ++code)
        before.push_back(KeyCodeToString(code));
    BuildKeyNameTables();
    for (int code = 0; code < kKeyCodeCount; ++code)
    {
        EXPECT_EQ(KeyCodeToString(code), before[code]);
        if (!before[code].empty())
        {
            EXPECT_EQ(StringToKeyCode(before[code]), code);
        }
    }
    EXPECT_EQ(GetKeyNameCount(), 478u);
}

#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/CopyBuffer.h"
#include "Runtime/Core/Utilities/IndexFreeList.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Core/Utilities/VersionNumber.h"

#include <climits>
#include <cstring>
#include <memory>

namespace
{
int Sign(int value)
{
    return (value > 0) - (value < 0);
}

struct CompareCase
{
    const char* a;
    const char* b;
    int caseless;
    int exact;
};

class StringCompare : public ::testing::TestWithParam<CompareCase>
{
};

TEST_P(StringCompare, GivesTheSignOfTheFirstDifference)
{
    EXPECT_EQ(GetParam().caseless, Sign(StrICmp(GetParam().a, GetParam().b)));
    EXPECT_EQ(GetParam().exact, Sign(StrCmp(GetParam().a, GetParam().b)));
}

INSTANTIATE_TEST_SUITE_P(Pairs, StringCompare,
                         ::testing::Values(CompareCase{"ABC", "abd", -1, -1}, CompareCase{"", "", 0, 0},
                                           CompareCase{"Hello", "hELLO", 0, -1}, CompareCase{"abc", "ab", 1, 1},
                                           CompareCase{"ab", "abc", -1, -1}, CompareCase{"[", "a", -1, -1},
                                           CompareCase{"Z", "a", 1, -1}));

TEST(StringUtility, DifferenceValues)
{
    EXPECT_EQ('c' - 'd', StrICmp("ABC", "abd"));
    EXPECT_EQ('b' - 'c', StrCmp("ab", "ac"));
    // Characters compare as signed: a byte above 0x7f sorts before ASCII.
    EXPECT_LT(StrCmp("\xe9", "a"), 0);
}

TEST(StringUtility, BeginsWithAndConcatenation)
{
    EXPECT_TRUE(BeginsWith("Assets/x", "Assets"));
    EXPECT_TRUE(BeginsWith("abc", ""));
    EXPECT_FALSE(BeginsWith("Ass", "Assets"));
    EXPECT_FALSE(BeginsWith("assets", "Assets"));
    EXPECT_EQ("foobar", ConcatCStrings("foo", "bar"));
    EXPECT_EQ("foobar", ConcatStringAndCString(std::string("foo"), "bar"));
}

TEST(StringUtility, IntegerConversions)
{
    EXPECT_EQ(-42, StringToInt("  -42abc"));
    EXPECT_EQ(0, StringToInt("x"));
    EXPECT_EQ("-2147483648", IntToString(INT_MIN));
    EXPECT_EQ("17", IntToString(17));
}

struct FloatCase
{
    const char* text;
    float value;
    int consumed;
};

class StringToFloatCases : public ::testing::TestWithParam<FloatCase>
{
};

TEST_P(StringToFloatCases, ParsesDecimalText)
{
    int consumed = -1;
    EXPECT_FLOAT_EQ(GetParam().value, StringToFloat(GetParam().text, &consumed));
    EXPECT_EQ(GetParam().consumed, consumed);
    EXPECT_FLOAT_EQ(GetParam().value, StringToFloat(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Texts, StringToFloatCases,
                         ::testing::Values(FloatCase{"-12.5x", -12.5f, 5}, FloatCase{"7.", 7.0f, 2},
                                           FloatCase{"+3.25", 3.25f, 5}, FloatCase{"1e5", 1.0f, 1},
                                           FloatCase{".5", 0.5f, 2}, FloatCase{"", 0.0f, 0},
                                           FloatCase{"0.125", 0.125f, 5}, FloatCase{"123456", 123456.0f, 6}));

TEST(StringUtility, HexRoundTrip)
{
    const unsigned char bytes[] = {0x00, 0xab, 0x7f, 0xf0};
    EXPECT_EQ("00ab7ff0", BytesToHexString(bytes, sizeof(bytes)));
    unsigned char back[4] = {1, 1, 1, 1};
    EXPECT_EQ(4u, HexStringToBytes("00ab7ff0", 4, back));
    EXPECT_EQ(0, memcmp(bytes, back, 4));
    EXPECT_EQ(2u, HexStringToBytes("AbCd", 2, back)) << "upper case is taken for the high digit";
    EXPECT_EQ(0xab, back[0]);
    EXPECT_EQ(0xcd, back[1]);
    EXPECT_EQ("", BytesToHexString(bytes, 0));
}

// The text lives in an exactly sized heap block, so the sanitizer build sees any read past it.
struct ShortHexCase
{
    const char* text;
    size_t requested;
    size_t decoded;
};

class ShortHex : public ::testing::TestWithParam<ShortHexCase>
{
};

TEST_P(ShortHex, StopsAtTheEndOfTheText)
{
    const size_t length = strlen(GetParam().text) + 1;
    std::unique_ptr<char[]> text(new char[length]);
    memcpy(text.get(), GetParam().text, length);
    unsigned char out[8];
    memset(out, 0xee, sizeof(out));
    EXPECT_EQ(GetParam().decoded, HexStringToBytes(text.get(), GetParam().requested, out));
    for (size_t i = GetParam().decoded; i < GetParam().requested; ++i)
        EXPECT_EQ(0, out[i]) << "bytes not decoded are cleared";
    for (size_t i = GetParam().requested; i < sizeof(out); ++i)
        EXPECT_EQ(0xee, out[i]) << "nothing past the requested count is written";
}

INSTANTIATE_TEST_SUITE_P(Texts, ShortHex,
                         ::testing::Values(ShortHexCase{"", 4, 0}, ShortHexCase{"a", 4, 0},
                                           ShortHexCase{"ab", 4, 1}, ShortHexCase{"abc", 4, 1},
                                           ShortHexCase{"abcdef", 3, 3}, ShortHexCase{"abcdef01", 3, 3},
                                           ShortHexCase{"aBcd", 2, 0}, ShortHexCase{"zz00", 2, 0},
                                           ShortHexCase{"01g2", 2, 1}));

struct VersionCase
{
    const char* text;
    uint32_t packed;
};

class VersionNumbers : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(VersionNumbers, Packs)
{
    EXPECT_EQ(GetParam().packed, VersionStringToNumber(GetParam().text)) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Texts, VersionNumbers,
                         ::testing::Values(VersionCase{"4.5.1f3", 0x04518003u}, VersionCase{"4.5.1p2", 0x04510002u},
                                           VersionCase{"3.5.7", 0x03578000u}, VersionCase{"10.1.0b4", 0x10106004u},
                                           VersionCase{"", 0u}, VersionCase{"4.3.0a12", 0x04304012u},
                                           VersionCase{"4.2.2d123x", 0x04222123u}, VersionCase{"4.2.2r1234", 0x04228123u},
                                           VersionCase{"4.", 0x04008000u}, VersionCase{"9.9", 0x09908000u},
                                           VersionCase{"4f1", 0x04008001u}, VersionCase{"5.0.0R", 0x05008000u}));

TEST(VersionNumbers, ReleasesCompareInOrder)
{
    EXPECT_LT(VersionStringToNumber("4.5.1a1"), VersionStringToNumber("4.5.1b1"));
    EXPECT_LT(VersionStringToNumber("4.5.1b9"), VersionStringToNumber("4.5.1f1"));
    EXPECT_LT(VersionStringToNumber("4.5.1f3"), VersionStringToNumber("4.5.2f1"));
    EXPECT_LT(VersionStringToNumber("4.6.0f1"), VersionStringToNumber("10.0.0a1"));
}

TEST(IndexFreeList, HandsOutAndReusesIdentifiers)
{
    IndexFreeList list;
    EXPECT_EQ(1, list.Allocate());
    EXPECT_EQ(2, list.Allocate());
    list.Free(1);
    EXPECT_EQ(1, list.Allocate());
    EXPECT_EQ(3, list.Allocate());
    list.Free(2);
    list.Free(3);
    EXPECT_EQ(3, list.Allocate()) << "last released, first reused";
    EXPECT_EQ(2, list.Allocate());
    EXPECT_EQ(4, list.Allocate());
    // Past the first growth of the array.
    for (int id = 5; id <= 100; ++id)
        ASSERT_EQ(id, list.Allocate());
    list.Free(42);
    EXPECT_EQ(42, list.Allocate());
    EXPECT_EQ(101, list.Allocate());
}

TEST(CopyBuffer, ReturnsTheLastTextSet)
{
    SetSystemCopyBuffer("first");
    SetSystemCopyBuffer("second line\nwith two lines");
    EXPECT_EQ("second line\nwith two lines", GetSystemCopyBuffer());
    SetSystemCopyBuffer("");
    EXPECT_EQ("", GetSystemCopyBuffer());
}
}

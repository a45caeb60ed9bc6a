// The input event record and its block queue (allocations counted under "Input"), and the UTF-8
// decoding behind UTF-16 strings against Python's own decoder and the ill-formed forms of RFC 3629.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/UTF8.h"
#include "Runtime/Text/UTF16String.h"
#include "Runtime/Player/InputEvent.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{
// Live blocks under a label, relative to the moment the counter was made.
struct LiveBlocks
{
    MemoryLabel label;
    int64_t start;
    explicit LiveBlocks(MemoryLabel l) : label(l)
    {
        GetMemoryManager().SetLiveAllocationCounting(true);
        start = GetMemoryManager().GetLiveAllocationCount(label);
    }
    ~LiveBlocks() { GetMemoryManager().SetLiveAllocationCounting(false); }
    int64_t Now() const { return GetMemoryManager().GetLiveAllocationCount(label) - start; }
};

InputEvent MakeEvent(int i)
{
    InputEvent e;
    e.m_Type = i % 2 == 0 ? InputEvent::kMouseDown : InputEvent::kKeyDown;
    e.m_Button = i;
    e.m_MousePosition = Vector2f(float(i), float(2 * i));
    if (i % 3 == 0)
        e.SetCommandName(("Command" + std::to_string(i)).c_str());
    return e;
}

int NamedUpTo(int count)
{
    return (count + 2) / 3; // i % 3 == 0 for i < count
}

struct QueueCase
{
    const char* label;
    int queued;        // events 0 .. queued-1, a type-11 event after each fifth
    int popped;        // popped from the front afterwards
    bool clear;        // then Clear
    int blocksQueued;  // blocks live after queueing
    int blocksAfter;   // blocks live at the end
};
void PrintTo(const QueueCase& c, std::ostream* os) { *os << c.label; }

class InputEventQueueTest : public ::testing::TestWithParam<QueueCase>
{
};

TEST_P(InputEventQueueTest, BlocksOfElevenKeepOrderAndFreeWhatEmpties)
{
    const QueueCase& c = GetParam();
    LiveBlocks input(kMemInput);
    {
        InputEventQueue queue;
        for (int i = 0; i < c.queued; ++i)
        {
            queue.QueueEvent(MakeEvent(i));
            if (i % 5 == 4)
            {
                InputEvent ignored;
                ignored.SetCommandName("dropped");
                queue.QueueEvent(ignored);
            }
        }
        ASSERT_EQ(queue.GetCount(), c.queued);
        EXPECT_EQ(input.Now(), c.blocksQueued + NamedUpTo(c.queued));
        for (int i = 0; i < c.queued; ++i)
        {
            EXPECT_EQ(queue.GetEvent(i).m_Button, i);
            EXPECT_EQ(queue.GetEvent(i).m_MousePosition.y, float(2 * i));
        }

        InputEvent out;
        for (int i = 0; i < c.popped; ++i)
        {
            ASSERT_TRUE(queue.PopEvent(out));
            EXPECT_EQ(out.m_Button, i);
            EXPECT_EQ(out.m_Type, i % 2 == 0 ? 0 : 4);
            if (i % 3 == 0)
            {
                ASSERT_NE(out.m_CommandName, nullptr);
                EXPECT_EQ(std::string(out.m_CommandName), "Command" + std::to_string(i));
            }
            else
            {
                EXPECT_EQ(out.m_CommandName, nullptr);
            }
        }
        EXPECT_EQ(queue.GetCount(), c.queued - c.popped);
        for (int i = 0; i < queue.GetCount(); ++i)
            EXPECT_EQ(queue.GetEvent(i).m_Button, c.popped + i) << "index " << i;
        if (c.clear)
            queue.Clear();
        out.Cleanup();
        const int left = c.clear ? 0 : c.queued - c.popped;
        const int namesLeft = NamedUpTo(c.queued) - NamedUpTo(c.popped);
        EXPECT_EQ(input.Now(), c.blocksAfter + (c.clear ? 0 : namesLeft));
        EXPECT_EQ(queue.GetCount(), left);
        if (c.popped == c.queued || c.clear)
        {
            EXPECT_FALSE(queue.PopEvent(out));
        }
    }
    EXPECT_EQ(input.Now(), 0) << "the queue's destructor frees what is left";
}

INSTANTIATE_TEST_SUITE_P(
    Table, InputEventQueueTest,
    ::testing::Values(QueueCase{"OnlyIgnoredEvents", 0, 0, false, 0, 0}, QueueCase{"OneEvent", 1, 1, false, 1, 0},
                      QueueCase{"ExactlyOneBlock", 11, 11, false, 1, 0},
                      QueueCase{"TwentyFiveSpanThreeBlocks", 25, 25, false, 3, 0},
                      QueueCase{"PopPastTheFirstBlock", 25, 12, false, 3, 2},
                      QueueCase{"PopWithinTheFirstBlock", 25, 10, false, 3, 3},
                      QueueCase{"ClearFreesBlocksAndNames", 25, 3, true, 3, 0}),
    [](const ::testing::TestParamInfo<QueueCase>& info) { return std::string(info.param.label); });

TEST(InputEventQueue, RefillAfterEmptyingStartsANewBlock)
{
    LiveBlocks input(kMemInput);
    InputEventQueue queue;
    InputEvent out;
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 1; i <= 12; ++i)
            queue.QueueEvent(MakeEvent(i * 2 + 1)); // odd numbers that are not multiples of 3 have no name
        EXPECT_EQ(input.Now(), 2 + 4) << "round " << round;
        for (int i = 1; i <= 12; ++i)
        {
            ASSERT_TRUE(queue.PopEvent(out));
            EXPECT_EQ(out.m_Button, i * 2 + 1);
        }
        out.Cleanup();
        EXPECT_EQ(input.Now(), 0) << "round " << round;
    }
}

TEST(InputEvent, CopiesOwnTheirCommandNamesAndAssignFreesTheOldOne)
{
    LiveBlocks input(kMemInput);
    {
        InputEvent a;
        EXPECT_EQ(a.m_Type, InputEvent::kIgnore);
        EXPECT_EQ(a.m_CommandName, nullptr);
        a.m_Type = InputEvent::kKeyDown;
        a.m_KeyCode = 9;
        a.m_Character = 0x20AC;
        a.m_Modifiers = 1;
        a.m_Pressure = 0.5f;
        a.m_ClickCount = 2;
        a.m_Delta = Vector2f(3, 4);
        a.SetCommandName("Copy");
        EXPECT_EQ(input.Now(), 1);

        InputEvent b(a);
        EXPECT_EQ(input.Now(), 2);
        ASSERT_NE(b.m_CommandName, nullptr);
        EXPECT_NE(b.m_CommandName, a.m_CommandName);
        EXPECT_STREQ(b.m_CommandName, "Copy");
        EXPECT_EQ(b.m_KeyCode, 9);
        EXPECT_EQ(b.m_Character, 0x20AC);
        EXPECT_EQ(b.m_Modifiers, 1);
        EXPECT_EQ(b.m_Pressure, 0.5f);
        EXPECT_EQ(b.m_ClickCount, 2);
        EXPECT_EQ(b.m_Delta, Vector2f(3, 4));

        a.Cleanup();
        EXPECT_EQ(a.m_CommandName, nullptr);
        EXPECT_STREQ(b.m_CommandName, "Copy");
        EXPECT_EQ(input.Now(), 1);

        InputEvent c;
        c.SetCommandName("Paste");
        EXPECT_EQ(input.Now(), 2);
        c.Assign(b);
        EXPECT_EQ(input.Now(), 2) << "the old name was freed";
        EXPECT_STREQ(c.m_CommandName, "Copy");
        c.Assign(c);
        EXPECT_STREQ(c.m_CommandName, "Copy");
        c.Assign(a);
        EXPECT_EQ(c.m_CommandName, nullptr);
        EXPECT_EQ(input.Now(), 1);
        c.SetCommandName(nullptr);
        b.SetCommandName(b.m_CommandName);
        EXPECT_STREQ(b.m_CommandName, "Copy");
    }
    EXPECT_EQ(input.Now(), 0);
}

// ---- UTF-8 to UTF-16 ----

std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back((uint8_t)std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

TEST(UTF8ToUTF16, EqualsPythonsDecodingOfSeededTexts)
{
    std::ifstream file(VOREL_UTF16_ORACLE);
    ASSERT_TRUE(file.good()) << VOREL_UTF16_ORACLE;
    std::string bytesHex, unitsHex;
    int lines = 0, pairs = 0;
    while (file >> bytesHex >> unitsHex)
    {
        ++lines;
        const std::vector<uint8_t> bytes = FromHex(bytesHex);
        std::vector<uint16_t> expected;
        for (size_t i = 0; i + 3 < unitsHex.size(); i += 4)
            expected.push_back((uint16_t)std::stoi(unitsHex.substr(i, 4), nullptr, 16));
        for (uint16_t u : expected)
            pairs += u >= 0xD800 && u <= 0xDBFF;

        const std::string text(bytes.begin(), bytes.end());
        UTF16String s(text.c_str());
        ASSERT_EQ(s.m_Length, (int)expected.size()) << "line " << lines << ": " << bytesHex;
        ASSERT_TRUE(s.m_Owns);
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), s.m_Data)) << "line " << lines << ": " << bytesHex;
    }
    EXPECT_EQ(lines, 10000);
    EXPECT_GT(pairs, 1000) << "the texts hold surrogate pairs";
}

struct DecodeCase
{
    const char* label;
    const char* bytes;
    std::vector<uint16_t> units; // empty: refused
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.label; }

class UTF8DecodeTest : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(UTF8DecodeTest, WellFormedConvertsIllFormedGivesNothing)
{
    const DecodeCase& c = GetParam();
    const int n = (int)std::strlen(c.bytes);
    std::vector<uint16_t> out(n + 1, 0xFFFF);
    int count = -1;
    const bool ok = UTF8ToUTF16(c.bytes, n, out.data(), count);
    EXPECT_EQ(ok, !c.units.empty());
    ASSERT_EQ(count, (int)c.units.size());
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(out[i], c.units[i]) << i;

    LiveBlocks strings(kMemUTF16String);
    {
        UTF16String s(c.bytes);
        EXPECT_EQ(s.m_Length, (int)c.units.size());
        EXPECT_EQ(s.m_Data == nullptr, c.units.empty());
        EXPECT_EQ(strings.Now(), c.units.empty() ? 0 : 1);
    }
    EXPECT_EQ(strings.Now(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UTF8DecodeTest,
    ::testing::Values(
        DecodeCase{"Ascii", "GUI", {'G', 'U', 'I'}}, DecodeCase{"TwoBytes", "\xC3\xA9", {0xE9}},
        DecodeCase{"LowestTwoBytes", "\xC2\x80", {0x80}}, DecodeCase{"ThreeBytesEuro", "\xE2\x82\xAC", {0x20AC}},
        DecodeCase{"LowestThreeBytes", "\xE0\xA0\x80", {0x800}}, DecodeCase{"HighestBmp", "\xEF\xBF\xBF", {0xFFFF}},
        DecodeCase{"BelowSurrogates", "\xED\x9F\xBF", {0xD7FF}},
        DecodeCase{"FourBytesPair", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        DecodeCase{"HighestScalar", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        DecodeCase{"Mixed", "h\xC3\xA9llo \xE2\x82\xAC", {'h', 0xE9, 'l', 'l', 'o', ' ', 0x20AC}},
        DecodeCase{"OverlongTwoBytesC0", "\xC0\x80", {}}, DecodeCase{"OverlongTwoBytesC1", "\xC1\xBF", {}},
        DecodeCase{"OverlongThreeBytes", "\xE0\x80\xAF", {}}, DecodeCase{"OverlongThreeBytesHigh", "\xE0\x9F\xBF", {}},
        DecodeCase{"OverlongFourBytes", "\xF0\x8F\xBF\xBF", {}},
        DecodeCase{"EncodedHighSurrogate", "\xED\xA0\x80", {}}, DecodeCase{"EncodedLowSurrogate", "\xED\xBF\xBF", {}},
        DecodeCase{"AboveMaximum", "\xF4\x90\x80\x80", {}}, DecodeCase{"LeadF5", "\xF5\x80\x80\x80", {}},
        DecodeCase{"LeadFF", "a\xFF", {}}, DecodeCase{"CutTwoBytes", "\xC3", {}},
        DecodeCase{"CutThreeBytes", "\xE2\x82", {}}, DecodeCase{"CutFourBytesAtEnd", "ok\xF0\x9F\x98", {}},
        DecodeCase{"CutByAnAscii", "\xE2\x82" "a", {}}, DecodeCase{"StrayContinuation", "\x80", {}},
        DecodeCase{"StrayContinuationInside", "a\xBF" "b", {}},
        DecodeCase{"GoodThenBad", "h\xC3\xA9\xED\xA0\x80", {}}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.label); });

TEST(UTF16String, EmptyTextHasNoBufferAndCopiesOwnTheirUnits)
{
    LiveBlocks strings(kMemUTF16String);
    {
        UTF16String empty("");
        EXPECT_EQ(empty.m_Length, 0);
        EXPECT_EQ(empty.m_Data, nullptr);
        EXPECT_FALSE(empty.m_Owns);
        UTF16String none(nullptr);
        EXPECT_EQ(none.m_Data, nullptr);
        EXPECT_EQ(strings.Now(), 0);

        UTF16String a("\xE2\x82\xAC" "5");
        ASSERT_EQ(a.m_Length, 2);
        UTF16String b(a);
        EXPECT_NE(b.m_Data, a.m_Data);
        EXPECT_EQ(b.m_Data[0], 0x20AC);
        EXPECT_EQ(strings.Now(), 2);
        UTF16String c("other");
        c.Assign(a);
        EXPECT_EQ(strings.Now(), 3) << "the old buffer went first";
        EXPECT_EQ(c.m_Length, 2);
        c.Assign(empty);
        EXPECT_EQ(c.m_Data, nullptr);
        EXPECT_EQ(strings.Now(), 2);
        c.Assign(c);
        a.InitFromUTF8("\xED\xA0\x80");
        EXPECT_EQ(a.m_Length, 0);
        EXPECT_EQ(strings.Now(), 1);
    }
    EXPECT_EQ(strings.Now(), 0);
}
}

#include "Platform/Host/HostJson.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace
{
bool Parse(const std::string& text, PlatformValue& value, std::string& error)
{
    return ParseHostJson(text.data(), text.size(), "test", value, error);
}
}

TEST(HostJson, ValuesBecomePlatformValuesWithTheirEncodings)
{
    PlatformValue v;
    std::string error;
    ASSERT_TRUE(Parse(" {\"aps\": {\"alert\": \"Hi \\u00e9\\ud83d\\ude00\", \"badge\": 3}, \"n\": null, "
                      "\"big\": 1099511627777, \"f\": -1.5e2, \"t\": true, \"list\": [1, null, \"x\"], \"e\": {}}\n",
                      v, error))
        << error;
    ASSERT_EQ(PlatformValue::kDictionary, v.GetType());
    EXPECT_EQ(nullptr, v.Find("n")); // null is left out of objects
    EXPECT_EQ("Hi \xC3\xA9\xF0\x9F\x98\x80", v.Find("aps")->Find("alert")->GetBytes());
    EXPECT_EQ('i', v.Find("aps")->Find("badge")->GetEncoding());
    EXPECT_EQ(3, v.Find("aps")->Find("badge")->IntValue());
    EXPECT_EQ('q', v.Find("big")->GetEncoding());
    EXPECT_EQ(1099511627777LL, v.Find("big")->LongLongValue());
    EXPECT_EQ('d', v.Find("f")->GetEncoding());
    EXPECT_EQ(-150.0, v.Find("f")->DoubleValue());
    EXPECT_EQ('c', v.Find("t")->GetEncoding());
    EXPECT_EQ(3u, v.Find("list")->GetCount());
    EXPECT_TRUE(v.Find("list")->At(1).IsNone());
    EXPECT_EQ(PlatformValue::kDictionary, v.Find("e")->GetType());
}

TEST(HostJson, MalformedTextIsRefusedWithItsOffsetAndTheValueKept)
{
    const struct
    {
        const char* text;
        const char* reason;
    } cases[] = {
        {"", "unexpected end of text"},
        {"{\"a\": 1", "unexpected end of text"},
        {"{\"a\" 1}", "expected ':'"},
        {"{a: 1}", "expected a key"},
        {"[1 2]", "expected ',' or ']'"},
        {"[1,]", "unexpected character"},
        {"\"abc", "unterminated string"},
        {"\"a\\x\"", "bad escape"},
        {"\"\\ud800\"", "unpaired surrogate"},
        {"\"\\udc00\"", "unpaired surrogate"},
        {"\"\\u12zz\"", "bad \\u escape"},
        {"\"\\u12", "truncated \\u escape"},
        {"\"tab\there\"", "control character in a string"},
        {"01", "leading zero in a number"},
        {"1.", "bad number"},
        {"-", "bad number"},
        {"1e999", "number out of range"},
        {"tru", "unknown literal"},
        {"{} {}", "unexpected text after the value"},
    };
    for (const auto& c : cases)
    {
        PlatformValue v = PlatformValue::String("kept");
        std::string error;
        EXPECT_FALSE(Parse(c.text, v, error)) << c.text;
        EXPECT_NE(std::string::npos, error.find(c.reason)) << c.text << ": " << error;
        EXPECT_EQ(0u, error.find("test: ")) << error;
        EXPECT_EQ("kept", v.GetBytes());
    }
}

TEST(HostJson, DeepNestingHugeInputAndBadUTF8AreRefusedWithoutCrashing)
{
    PlatformValue v;
    std::string error;
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    EXPECT_FALSE(Parse(deep, v, error));
    EXPECT_NE(std::string::npos, error.find("nested too deep"));
    const std::string deepObjects = [] {
        std::string s;
        for (int i = 0; i < 10000; ++i)
            s += "{\"a\":";
        return s + "1" + std::string(10000, '}');
    }();
    EXPECT_FALSE(Parse(deepObjects, v, error));
    // The deepest accepted nesting.
    EXPECT_TRUE(Parse(std::string(kHostJsonMaxDepth, '[') + std::string(kHostJsonMaxDepth, ']'), v, error)) << error;
    EXPECT_FALSE(Parse(std::string(kHostJsonMaxDepth + 1, '[') + std::string(kHostJsonMaxDepth + 1, ']'), v, error));
    // A text above the size bound is refused before it is read.
    EXPECT_FALSE(ParseHostJson("[", size_t(kHostJsonMaxBytes) + 1, "test", v, error));
    EXPECT_NE(std::string::npos, error.find("longer than"));
    EXPECT_FALSE(Parse("\"\xC0\xAF\"", v, error));
    EXPECT_NE(std::string::npos, error.find("UTF-8"));
}

TEST(HostJson, TruncatedAndFlippedPayloadsNeverCrash)
{
    const std::string payload = "{\"aps\": {\"alert\": {\"body\": \"Hello\", \"show-view\": false}, \"badge\": 7, "
                                "\"sound\": \"ping.caf\"}, \"level\": [1, 2.5, \"three\", {\"x\": true}]}";
    PlatformValue v;
    std::string error;
    ASSERT_TRUE(Parse(payload, v, error)) << error;
    int refused = 0;
    for (size_t n = 0; n < payload.size(); ++n)
        refused += Parse(payload.substr(0, n), v, error) ? 0 : 1;
    EXPECT_EQ(int(payload.size()), refused); // every proper prefix is incomplete
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round)
    {
        std::string flipped = payload;
        const size_t at = random() % flipped.size();
        flipped[at] = char(flipped[at] ^ (1 << (random() % 8)));
        Parse(flipped, v, error); // accepted or refused, never a crash or unbounded work
    }
}

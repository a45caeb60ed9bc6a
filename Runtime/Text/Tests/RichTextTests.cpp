// The markup parser: the tag table's cases as one table of texts and the runs they give, the named
// colours, hostile numbers, and random tag soups whose runs must stay inside the text.

#include "Runtime/Text/RichText.h"
#include "Runtime/Text/Tests/FontTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace
{
struct ExpectedRun
{
    int position, length;
    uint32_t flags;
};

std::vector<TextFormatRun> Parse(const std::string& text, float scale = 1.0f)
{
    const UTF16String units(text.c_str());
    std::vector<TextFormatRun> runs;
    ParseRichTextRuns(units, runs, scale);
    return runs;
}

uint32_t ColorBytes(ColorRGBA32 c)
{
    return uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a;
}

struct RunCase
{
    const char* text;
    float scale;
    std::vector<ExpectedRun> runs;
    uint32_t color;   // of the first run, checked when it has the colour flag
    int size;         // of the first run, checked when it has the size flag
};

TEST(RichTextTest, TagsGiveTheirRuns)
{
    const RunCase cases[] = {
        {"<b>bold</b>", 1.0f, {{0, 3, 0x1}, {7, 4, 0x8001}}, 0, 0},
        {"<B>bold</b>", 1.0f, {{0, 3, 0x1}, {7, 4, 0x8001}}, 0, 0},
        {"<i>x</I>", 1.0f, {{0, 3, 0x2}, {4, 4, 0x8002}}, 0, 0},
        // Crossed nesting drops every run.
        {"<b><i>x</b></i>", 1.0f, {}, 0, 0},
        {"<color=#f00>x</color>", 1.0f, {{0, 12, 0x4}, {13, 8, 0x8004}}, 0xff0000ff, 0},
        {"<color=#F00F>x</color>", 1.0f, {{0, 13, 0x4}, {14, 8, 0x8004}}, 0xff0000ff, 0},
        {"<color=#ff000080>x</color>", 1.0f, {{0, 17, 0x4}, {18, 8, 0x8004}}, 0xff000080, 0},
        {"<color=#ff00>x</color>", 1.0f, {{0, 13, 0x4}, {14, 8, 0x8004}}, 0xffff0000, 0},
        {"<color=#12>x</color>", 1.0f, {{0, 11, 0x4}, {12, 8, 0x8004}}, 0xffffffff, 0},
        // A digit that is not hexadecimal counts as 0.
        {"<color=#gf0>x</color>", 1.0f, {{0, 12, 0x4}, {13, 8, 0x8004}}, 0x00ff00ff, 0},
        {"<color=RED>x</color>", 1.0f, {{0, 11, 0x4}, {12, 8, 0x8004}}, 0xff0000ff, 0},
        {"<color=pink>x</color>", 1.0f, {{0, 12, 0x4}, {13, 8, 0x8004}}, 0xffffffff, 0},
        {"<color='blue'>x</color>", 1.0f, {{0, 14, 0x4}, {15, 8, 0x8004}}, 0x0000ffff, 0},
        {"<color=\"lime\">x</color>", 1.0f, {{0, 14, 0x4}, {15, 8, 0x8004}}, 0x00ff00ff, 0},
        {"<color>x</color>", 1.0f, {{0, 7, 0x4}, {8, 8, 0x8004}}, 0xffffffff, 0},
        // A value that runs to the end of the text covers the rest of it, so nothing can close it.
        {"ab<color=red", 1.0f, {}, 0, 0},
        {"<size=20>x</size>", 1.5f, {{0, 9, 0x8}, {10, 7, 0x8008}}, 0, 30},
        {"<size=7>x</size>", 1.5f, {{0, 8, 0x8}, {9, 7, 0x8008}}, 0, 11},
        {"<size>x</size>", 1.0f, {{0, 6, 0x8}, {7, 7, 0x8008}}, 0, 0},
        // Past the int range the value saturates.
        {"<size=99999999999999999999>x</size>", 1.0f, {{0, 27, 0x8}, {28, 7, 0x8008}}, 0, 2147483647},
        {"<size=-99999999999999999999>x</size>", 1.0f, {{0, 28, 0x8}, {29, 7, 0x8008}}, 0, -2147483647 - 1},
        {"<material=2>x</material>", 1.0f, {{0, 12, 0x10}, {13, 11, 0x8010}}, 0, 0},
        // An image needs no closing tag; its attributes go to the run (size not scaled).
        {"a<quad material=1 size=30 x=0.5 y=0 width=0.5 height=0.5>b", 2.0f, {{1, 56, 0x38}, {1, 0, 0x8038}}, 0, 30},
        {"<quad size=20>", 1.5f, {{0, 14, 0x28}, {0, 0, 0x8028}}, 0, 20},
        // Attribute names outside an image, and a closing image tag, unbalance the markup.
        {"<x=1>", 1.0f, {}, 0, 0},
        {"<b><y=1>t</b>", 1.0f, {}, 0, 0},
        {"<width=1>", 1.0f, {}, 0, 0},
        {"<height=1>", 1.0f, {}, 0, 0},
        {"<quad></quad>", 1.0f, {}, 0, 0},
        // "b=" is bold up to the "="; the rest of the tag is text.
        {"<b=1>t</b>", 1.0f, {{0, 3, 0x1}, {6, 4, 0x8001}}, 0, 0},
        {"<b=1>t", 1.0f, {}, 0, 0},
        // Not tags: no name, a name without an ending, a closing tag with a value.
        {"<>x<bx>y<b", 1.0f, {}, 0, 0},
        {"</b=1>", 1.0f, {}, 0, 0},
    };
    for (const RunCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::vector<TextFormatRun> runs = Parse(c.text, c.scale);
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t k = 0; k < runs.size(); ++k)
        {
            EXPECT_EQ(runs[k].position, c.runs[k].position) << k;
            EXPECT_EQ(runs[k].length, c.runs[k].length) << k;
            EXPECT_EQ(runs[k].flags, c.runs[k].flags) << k;
            EXPECT_EQ(runs[k].format.style, 0);
        }
        if (!runs.empty() && (runs[0].flags & kFormatColor))
        {
            EXPECT_EQ(ColorBytes(runs[0].format.color), c.color);
        }
        if (!runs.empty() && (runs[0].flags & kFormatSize))
        {
            EXPECT_EQ(runs[0].format.size, c.size);
        }
    }
}

TEST(RichTextTest, ImageAttributesAndValuesReadTheLeadingNumber)
{
    std::vector<TextFormatRun> runs = Parse("<quad material=1 size=30 x=0.5 y=0 width=0.5 height=0.5>");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].format.material, 1);
    EXPECT_EQ(runs[0].format.imageX, 0.5f);
    EXPECT_EQ(runs[0].format.imageY, 0.0f);
    EXPECT_EQ(runs[0].format.imageWidth, 0.5f);
    EXPECT_EQ(runs[0].format.imageHeight, 0.5f);
    EXPECT_EQ(runs[1].format.imageWidth, 0.5f);

    // No exponent is read; a value that does not scan keeps the default; a colour attribute.
    runs = Parse("<quad x=5e-1 y=abc width=-2.25 color=#00ff00>");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].flags, 0x24u);
    EXPECT_EQ(runs[0].format.imageX, 5.0f);
    EXPECT_EQ(runs[0].format.imageY, 0.0f);
    EXPECT_EQ(runs[0].format.imageWidth, -2.25f);
    EXPECT_EQ(runs[0].format.imageHeight, 1.0f);
    EXPECT_EQ(ColorBytes(runs[0].format.color), 0x00ff00ffu);

    // The numbers do not follow the process locale: under a decimal comma the C library reads
    // "0.5" as 0. Without an installed German locale one is compiled into a test folder.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    std::string folder;
    if (!german)
    {
        folder = MakeTestFolder("RichTextLocale");
        const std::string command = "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' > /dev/null 2>&1";
        if (std::system(command.c_str()) == 0)
        {
            setenv("LOCPATH", folder.c_str(), 1);
            german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        }
    }
    if (german)
    {
        float scanned = -1.0f;
        std::sscanf("0.5", "%f", &scanned);
        EXPECT_EQ(scanned, 0.0f); // the locale's reading, which the parser must not follow
        runs = Parse("<quad width=0.5 x=0.25>");
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0].format.imageWidth, 0.5f);
        EXPECT_EQ(runs[0].format.imageX, 0.25f);
    }
    else
        ADD_FAILURE() << "no locale with a decimal comma could be made";
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!folder.empty())
    {
        unsetenv("LOCPATH");
        RemoveTestFolder(folder);
    }

    EXPECT_EQ(ParseTagInteger("  -12abc"), -12);
    EXPECT_EQ(ParseTagInteger("+7"), 7);
    EXPECT_EQ(ParseTagInteger("x7"), 0);
    EXPECT_EQ(ParseTagInteger("2147483648"), 2147483647);
}

TEST(RichTextTest, NamedColoursMatchTheirTable)
{
    const std::pair<const char*, uint32_t> expected[] = {
        {"red", 0xff0000ff},     {"cyan", 0x00ffffff},   {"blue", 0x0000ffff},   {"darkblue", 0x0000a0ff},
        {"lightblue", 0xadd8e6ff}, {"purple", 0x800080ff}, {"yellow", 0xffff00ff}, {"lime", 0x00ff00ff},
        {"fuchsia", 0xff00ffff}, {"white", 0xffffffff},  {"silver", 0xc0c0c0ff}, {"grey", 0x808080ff},
        {"black", 0x000000ff},   {"orange", 0xffa500ff}, {"brown", 0xa52a2aff},  {"maroon", 0x800000ff},
        {"green", 0x008000ff},   {"olive", 0x808000ff},  {"navy", 0x000080ff},   {"teal", 0x008080ff},
        {"aqua", 0x00ffffff},    {"magenta", 0xff00ffff},
    };
    int count = 0;
    const NamedTagColor* table = GetNamedTagColors(count);
    ASSERT_EQ(count, 22);
    for (int k = 0; k < count; ++k)
    {
        EXPECT_STREQ(table[k].name, expected[k].first);
        std::string upper = expected[k].first;
        for (char& ch : upper)
            ch = char(toupper(ch));
        EXPECT_EQ(ColorBytes(ParseTagColor(upper)), expected[k].second) << upper;
    }
    // The whole value must match.
    EXPECT_EQ(ColorBytes(ParseTagColor("redx")), 0xffffffffu);
    EXPECT_EQ(ColorBytes(ParseTagColor("re")), 0xffffffffu);
}

TEST(RichTextTest, RandomTagSoupsKeepRunsInsideTheText)
{
    const char* const pieces[] = {"<", ">", "</", "b", "i", "color", "size", "material", "quad", "x", "y", "width",
                                  "height", "=", " ", "'", "\"", "#", "f0", "12", "-3", "0.5", "red", "a", "\n"};
    std::mt19937 random(12345);
    size_t withRuns = 0;
    for (int round = 0; round < 100000; ++round)
    {
        std::string text;
        const int count = int(random() % 24);
        for (int k = 0; k < count; ++k)
            text += pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))];
        // Cut texts: end anywhere.
        if (!text.empty() && random() % 3 == 0)
            text.resize(random() % text.size());
        const std::vector<TextFormatRun> runs = Parse(text, 1.0f + float(random() % 3));
        withRuns += runs.empty() ? 0 : 1;
        for (const TextFormatRun& run : runs)
        {
            ASSERT_GE(run.position, 0) << text;
            ASSERT_GE(run.length, 0) << text;
            ASSERT_LE(run.position + run.length, int(text.size())) << text;
            if (run.length > 0)
            {
                ASSERT_EQ(text[size_t(run.position)], '<') << text;
            }
        }
    }
    // The soup does make balanced markup now and then.
    EXPECT_GT(withRuns, 100u);
}
} // namespace

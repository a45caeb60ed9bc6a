// The layout engine with a font of fixed metrics, so that each expected position is computed by
// hand: the edge cases as one table, alignment and the text rectangle, growing lines, and a
// property test over seeded texts.

#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Text/Tests/TextLayoutTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace
{
class TextLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fixed = MakeFixedMetricsFont(false);
        fractional = MakeFixedMetricsFont(true);
    }
    void TearDown() override
    {
        DestroyFont(fixed);
        DestroyFont(fractional);
    }
    Font* fixed = nullptr;
    Font* fractional = nullptr;
};

struct CursorAt
{
    int index;
    float x, y;
};

struct LayoutCase
{
    const char* name;
    std::string text;
    bool useFractional;
    TextLayoutSettings settings;
    bool result;
    std::vector<int> lineStarts;
    std::vector<CursorAt> cursors;
    // Checked when width >= 0.
    Rectf rect;
};

TextLayoutSettings Settings(float wrap = 0.0f, int tab = 4, int alignment = 0, bool pixel = false, bool rich = false,
                            float maxHeight = 3.4028235e+38f)
{
    TextLayoutSettings s;
    s.wrapWidth = wrap;
    s.tabSize = tab;
    s.alignment = alignment;
    s.pixelCorrect = pixel;
    s.richText = rich;
    s.maxHeight = maxHeight;
    return s;
}

TEST_F(TextLayoutTest, EdgeCases)
{
    LogRecorder log; // bold reaches the bitmap font as a style override, with an error
    const LayoutCase cases[] = {
        {"empty text: one virtual line end", "", false, Settings(), true, {0}, {{0, 0, 0}}, Rectf(0, 0, 0, 16)},
        // b wraps (20 + 10 > 15); the first line is centred on the width of a alone (shift -5).
        {"a b wrapped", "a b", false, Settings(15, 4, 1), true, {0, 2},
         {{0, -5, 0}, {1, 5, 0}, {2, -5, 16}, {3, 5, 16}}, Rectf(-10, 0, 20, 32)},
        {"a b unwrapped", "a b", false, Settings(), true, {0}, {{2, 20, 0}, {3, 30, 0}}, Rectf(0, 0, 30, 16)},
        // c would end at 30 > 25: the word breaks just before it.
        {"a word wider than the wrap width", "abcd", false, Settings(25), true, {0, 2},
         {{1, 10, 0}, {2, 0, 16}, {3, 10, 16}, {4, 20, 16}}, Rectf(0, 0, 20, 32)},
        // The word after the space moves down but still does not fit with d: it breaks before d.
        {"a moved word breaks again", "a bcd", false, Settings(25), true, {0, 2, 4},
         {{2, 0, 16}, {3, 10, 16}, {4, 0, 32}, {5, 10, 32}}, Rectf(0, 0, 20, 48)},
        // An empty line record at the character's index, then the character on the next line.
        {"one character wider than the wrap width", "a", false, Settings(5), true, {0, 0},
         {{0, 0, 16}, {1, 10, 16}}, Rectf(-1, 0, -1, 0)},
        // Two tabs step 0 -> 4 -> 8, the third 8 -> 12.
        {"tab stops from 8", "\t\t\ta", false, Settings(0, 4), true, {0},
         {{1, 4, 0}, {2, 8, 0}, {3, 12, 0}, {4, 22, 0}}, Rectf(0, 0, 22, 16)},
        // An image 12 x 0.625 = 7.5 wide puts the pen at 7.5; the tab steps to 8.
        {"tab stop from 7.5", "<quad width=0.625>\t", false, Settings(0, 4, 0, false, true), true, {0},
         {{18, 7.5f, 0}, {19, 8, 0}}, Rectf(0, 0, 8, 16)},
        {"tab size 0 counts as 1", "a\tb", false, Settings(0, 0), true, {0}, {{2, 11, 0}, {3, 21, 0}},
         Rectf(0, 0, 21, 16)},
        // A tab whose stop passes the wrap width breaks the line; the pen restarts at the tab size.
        {"tab that breaks the line", "ab\tc", false, Settings(22, 4), true, {0, 3}, {{2, 20, 0}, {3, 4, 16}},
         Rectf(-1, 0, -1, 0)},
        // V is kerned by -2 across the space: its glyph starts at 18 (checked on the vertices).
        {"A V kerned across the space", "A V", false, Settings(), true, {0}, {{2, 20, 0}, {3, 28, 0}},
         Rectf(0, 0, 30, 16)},
        // Pixel correction rounds the glyph advance 10.4 to 10 but not the space's 4.6.
        {"pixel correction leaves the space", "a b", true, Settings(0, 4, 0, true), true, {0},
         {{1, 10, 0}, {2, 14.6f, 0}, {3, 24.6f, 0}}, Rectf(0, 0, 25, 16)},
        {"no pixel correction", "a b", true, Settings(), true, {0}, {{2, 15.0f, 0}, {3, 25.4f, 0}},
         Rectf(0, 0, 25.4f, 16)},
        {"maximum height of one line: one line fits", "ab", false, Settings(0, 4, 0, false, false, 16), true, {0},
         {{2, 20, 0}}, Rectf(0, 0, 20, 16)},
        {"maximum height of one line: two lines overflow", "a\nb", false, Settings(0, 4, 0, false, false, 16), false,
         {0}, {{1, 10, 0}}, Rectf(0, 0, 10, 16)},
        // Tags cover their characters: their cursors stand at the pen, the text after continues.
        {"markup characters collapse", "<b>ab</b>c", false, Settings(0, 4, 0, false, true), true, {0},
         {{0, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 10, 0}, {5, 20, 0}, {8, 20, 0}, {9, 20, 0}, {10, 30, 0}},
         Rectf(0, 0, 30, 16)},
        // Unbalanced markup is plain text.
        {"unbalanced markup is text", "<b>a", false, Settings(0, 4, 0, false, true), true, {0}, {{4, 40, 0}},
         Rectf(0, 0, 40, 16)},
    };
    for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LaidOutText laid(c.text, c.useFractional ? fractional : fixed, c.settings);
        EXPECT_EQ(laid.result, c.result);
        EXPECT_EQ(laid.builder->GetLineStarts(), c.lineStarts);
        for (const CursorAt& at : c.cursors)
        {
            ASSERT_LT(size_t(at.index), laid.builder->GetCursorPositions().size());
            EXPECT_FLOAT_EQ(laid.builder->GetCursorPositions()[size_t(at.index)].x, at.x) << at.index;
            EXPECT_FLOAT_EQ(laid.builder->GetCursorPositions()[size_t(at.index)].y, at.y) << at.index;
        }
        if (c.rect.width >= 0)
        {
            const Rectf rect = laid.builder->GetTextRect();
            EXPECT_FLOAT_EQ(rect.x, c.rect.x);
            EXPECT_FLOAT_EQ(rect.y, c.rect.y);
            EXPECT_FLOAT_EQ(rect.width, c.rect.width);
            EXPECT_FLOAT_EQ(rect.height, c.rect.height);
        }
    }
}

TEST_F(TextLayoutTest, QuadsOfTheEdgeCases)
{
    // Empty text: four collapsed vertices at the origin.
    LaidOutText empty("", fixed, Settings());
    ASSERT_EQ(empty.builder->GetVerticesWritten(), 4u);
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_EQ(empty.Vertex(v).position.x, 0.0f);
        EXPECT_EQ(empty.Vertex(v).position.y, 0.0f);
        EXPECT_EQ(empty.Vertex(v).position.z, 0.0f);
    }
    EXPECT_EQ(empty.builder->GetLineHeights(), std::vector<float>({16.0f}));

    // A glyph quad: (pen x, pen y - 12) to (pen x + 10, pen y); uv from the glyph's rectangle,
    // the colour of the format; collapsed quads are zero in colour and uv.
    TextLayoutSettings s = Settings();
    s.color = {10, 20, 30, 40};
    LaidOutText kerned("A V", fixed, s);
    const float u = 'V' / 128.0f;
    const UIVertex& v0 = kerned.Vertex(8);
    EXPECT_EQ(v0.position.x, 18.0f);
    EXPECT_EQ(v0.position.y, -12.0f);
    EXPECT_EQ(kerned.Vertex(10).position.x, 28.0f);
    EXPECT_EQ(kerned.Vertex(10).position.y, 0.0f);
    EXPECT_FLOAT_EQ(v0.uv.x, u);
    EXPECT_FLOAT_EQ(v0.uv.y, 1.0f);
    EXPECT_FLOAT_EQ(kerned.Vertex(9).uv.x, u + 1.0f / 128.0f);
    EXPECT_FLOAT_EQ(kerned.Vertex(10).uv.y, 0.0f);
    EXPECT_EQ(v0.color.r, 10);
    EXPECT_EQ(v0.color.a, 40);
    EXPECT_EQ(kerned.Vertex(4).color.a, 0);
    EXPECT_EQ(kerned.Vertex(4).uv.x, 0.0f);
    EXPECT_EQ(kerned.Vertex(4).position.x, 10.0f);
    // Triangles 4i+1, 4i+2, 4i, 4i+2, 4i+3, 4i for A and V, none for the space.
    const DynamicArray<uint16_t>& indices = kerned.builder->GetIndices(0);
    const std::vector<uint16_t> expected = {1, 2, 0, 2, 3, 0, 9, 10, 8, 10, 11, 8};
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.end()), expected);
    // Without the space the pair is still kerned.
    LaidOutText adjacent("AV", fixed, Settings());
    EXPECT_EQ(adjacent.Vertex(4).position.x, 8.0f);

    // A word that does not fit under the maximum height loses its quads.
    LaidOutText overflow("ab cd", fixed, Settings(35, 4, 0, false, false, 20));
    EXPECT_FALSE(overflow.result);
    EXPECT_EQ(overflow.builder->GetVerticesWritten(), 12u);
    // Begin reports a first line that does not fit.
    DynamicArray<UIVertex> buffer;
    buffer.resize(8);
    TextLayoutBuilder tooLow(Utf16("a"), fixed, Settings(0, 4, 0, false, false, 15), buffer);
    EXPECT_FALSE(tooLow.Layout(true));
    EXPECT_EQ(tooLow.GetVerticesWritten(), 0u);
}

TEST_F(TextLayoutTest, MaterialsOutsideTheEightSubmeshesFallBackToTheFirst)
{
    LogRecorder log;
    LaidOutText nine("x<material=9>a</material>", fixed, Settings(0, 4, 0, false, true));
    EXPECT_EQ(log.CountExact("Only 8 materials are allowed per TextMesh."), 1u);
    EXPECT_EQ(nine.builder->GetSubMeshCount(), 1);
    EXPECT_EQ(nine.builder->GetIndices(0).size(), 12u);
    log.Clear();
    LaidOutText three("x<material=3>a</material>", fixed, Settings(0, 4, 0, false, true));
    EXPECT_EQ(log.CountExact("Only 8 materials are allowed per TextMesh."), 0u);
    EXPECT_EQ(three.builder->GetSubMeshCount(), 4);
    EXPECT_EQ(three.builder->GetIndices(0).size(), 6u);
    ASSERT_EQ(three.builder->GetIndices(3).size(), 6u);
    EXPECT_EQ(three.builder->GetIndices(3)[2], 4 * 13);
}

TEST_F(TextLayoutTest, LongTextsStopAtTheIndexLimit)
{
    LaidOutText laid(std::string(20000, 'a'), fixed, Settings());
    EXPECT_TRUE(laid.result);
    EXPECT_EQ(laid.builder->GetCharacterLimit(), 16382);
    EXPECT_EQ(laid.builder->GetCursorPositions().size(), 16383u);
    EXPECT_EQ(laid.builder->GetVerticesWritten(), 4u * 16383);
    EXPECT_FALSE(laid.Untouched(4 * 16383 - 1));
    EXPECT_TRUE(laid.Untouched(4 * 16383));
    // The last index is the virtual line end after 16,382 characters.
    EXPECT_EQ(laid.builder->GetCursorPositions().back().x, 163820.0f);
    EXPECT_EQ(laid.builder->GetIndices(0).size(), 6u * 16382);
    // A buffer too small for the text limits it too.
    DynamicArray<UIVertex> small;
    small.resize(4 * 3);
    TextLayoutBuilder shortBuffer(Utf16("abcdef"), fixed, Settings(), small);
    EXPECT_TRUE(shortBuffer.Layout(false));
    EXPECT_EQ(shortBuffer.GetCharacterLimit(), 2);
}

TEST_F(TextLayoutTest, AlignmentShiftsEachLineAndSetsTheTextRect)
{
    // Lines 20, 40 and 10 wide.
    const float widths[3] = {20, 40, 10};
    const int firstIndex[3] = {0, 3, 8};
    for (int alignment = 0; alignment < 3; ++alignment)
    {
        SCOPED_TRACE(alignment);
        LaidOutText laid("ab\nabcd\na", fixed, Settings(0, 4, alignment));
        for (int line = 0; line < 3; ++line)
        {
            const float shift = alignment == 0 ? 0.0f : (alignment == 1 ? -widths[line] / 2 : -widths[line]);
            EXPECT_EQ(laid.Vertex(4 * firstIndex[line]).position.x, shift);
            EXPECT_EQ(laid.Vertex(4 * firstIndex[line]).position.y, 16.0f * line - 12.0f);
            EXPECT_EQ(laid.builder->GetCursorPositions()[size_t(firstIndex[line])].x, shift);
        }
        EXPECT_EQ(laid.builder->GetLineStarts(), std::vector<int>({0, 3, 8}));
    }
    // The text rectangle of each alignment, with and without pixel correction (widest line 25.4,
    // or 24.6 with the glyph advances rounded).
    struct RectCase
    {
        int alignment;
        bool pixel;
        Rectf rect;
    } rects[] = {
        {0, false, Rectf(0, 0, 25.4f, 16)},  {1, false, Rectf(-12.7f, 0, 25.4f, 16)},
        {2, false, Rectf(-25.4f, 0, 25.4f, 16)}, {3, false, Rectf(0, 0, 0, 16)},
        {0, true, Rectf(0, 0, 25, 16)},      {1, true, Rectf(-12, 0, 25, 16)},
        {2, true, Rectf(-25, 0, 25, 16)},
    };
    for (const RectCase& c : rects)
    {
        SCOPED_TRACE(testing::Message() << c.alignment << " " << c.pixel);
        LaidOutText laid("a b", fractional, Settings(0, 4, c.alignment, c.pixel));
        const Rectf rect = laid.builder->GetTextRect();
        EXPECT_NEAR(rect.x, c.rect.x, 1e-4);
        EXPECT_NEAR(rect.width, c.rect.width, 1e-4);
        EXPECT_EQ(rect.height, c.rect.height);
        // The centred line moves by the rounded half width with pixel correction (24.6 -> -12).
        if (c.alignment == 1)
        {
            EXPECT_NEAR(laid.builder->GetCursorPositions()[0].x, c.pixel ? -12.0f : -12.7f, 1e-4);
        }
    }
}

TEST_F(TextLayoutTest, TallContentGrowsItsLineAndMovesTheLinesBelow)
{
    LogRecorder log; // a bitmap font answers other sizes at its own, with an error
    // The size tag's line is 32 high: its characters move down by 16, the next line starts at 48.
    LaidOutText sized("a\n<size=32>b</size>\nc", fixed, Settings(0, 4, 0, false, true));
    EXPECT_EQ(sized.builder->GetLineStarts(), std::vector<int>({0, 2, 20}));
    EXPECT_EQ(sized.builder->GetLineHeights(), std::vector<float>({16, 32, 16}));
    EXPECT_EQ(sized.builder->GetCursorPositions()[11].y, 32.0f);
    EXPECT_EQ(sized.builder->GetCursorPositions()[20].y, 48.0f);
    EXPECT_EQ(sized.Vertex(4 * 11 + 3).position.y, 32.0f);
    EXPECT_EQ(sized.builder->GetTextRect().height, 64.0f);
    // A smaller size does not shrink the default line.
    LaidOutText small("<size=8>a</size>\nb", fixed, Settings(0, 4, 0, false, true));
    EXPECT_EQ(small.builder->GetDefaultLineHeight(), 8.0f);

    // An image 12 high and 24 wide (width 2 over height 1) makes its line 24 high.
    LaidOutText image("a\n<quad width=2 height=1>\nc", fixed, Settings(0, 4, 0, false, true));
    const int k = 2 + 23 - 1; // the tag's last character
    EXPECT_EQ(image.builder->GetLineHeights(), std::vector<float>({16, 24, 16}));
    EXPECT_EQ(image.Vertex(4 * k).position.x, 0.0f);
    EXPECT_EQ(image.Vertex(4 * k).position.y, 16.0f + 8.0f);
    EXPECT_EQ(image.Vertex(4 * k + 2).position.x, 24.0f);
    EXPECT_EQ(image.Vertex(4 * k + 2).position.y, 28.0f + 8.0f);
    EXPECT_EQ(image.Vertex(4 * k).uv.y, 1.0f); // y + height: 0 + 1
    EXPECT_EQ(image.builder->GetCursorPositions()[k + 1].x, 24.0f);
    EXPECT_EQ(image.builder->GetCursorPositions()[k + 2].y, 40.0f);
    // An image of height 0 has width 0.
    LaidOutText flat("<quad height=0>a", fixed, Settings(0, 4, 0, false, true));
    EXPECT_EQ(flat.builder->GetCursorPositions()[15].x, 0.0f);
}

TEST_F(TextLayoutTest, WithoutAFontEveryQuadCollapses)
{
    LaidOutText laid("ab c\nd", nullptr, Settings(0, 4, 0, false, false));
    EXPECT_TRUE(laid.result);
    EXPECT_EQ(laid.builder->GetVerticesWritten(), 4u * 7);
    for (size_t v = 0; v < 4 * 7; ++v)
    {
        EXPECT_EQ(laid.Vertex(v).position.x, 0.0f);
        EXPECT_EQ(laid.Vertex(v).position.y, 0.0f);
    }
    EXPECT_TRUE(laid.builder->GetIndices(0).empty());
    EXPECT_EQ(laid.builder->GetTextRect().width, 0.0f);
}

TEST_F(TextLayoutTest, SeededTextsKeepTheLayoutRules)
{
    const char* const pieces[] = {"a", "b", "A", "V", "x", "yz", " ", "  ", "\t", "\n", "<b>", "</b>", "<i>", "</i>",
                                  "<color=red>", "</color>", "<material=2>", "</material>", "<", ">"};
    LogRecorder log; // bold and italic reach the bitmap font as style overrides, with an error
    std::mt19937 random(2024);
    for (int round = 0; round < 10000; ++round)
    {
        std::string text;
        const int count = int(random() % 40);
        for (int k = 0; k < count; ++k)
            text += pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))];
        const float wrap = random() % 4 == 0 ? 0.0f : 15.0f + float(random() % 200);
        TextLayoutSettings s = Settings(wrap, 1 + int(random() % 40), 0, random() % 2 == 0, random() % 4 != 0);
        SCOPED_TRACE(testing::Message() << round << " \"" << text << "\" wrap " << wrap << " tab " << s.tabSize);
        LaidOutText laid(text, fixed, s);
        ASSERT_TRUE(laid.result);
        const TextLayoutBuilder& b = *laid.builder;
        const int limit = b.GetCharacterLimit();
        ASSERT_EQ(limit, int(text.size()));
        // Four vertices per index, in place.
        ASSERT_EQ(b.GetVerticesWritten(), 4u * size_t(limit + 1));
        for (size_t v = 0; v < b.GetVerticesWritten(); ++v)
            ASSERT_FALSE(laid.Untouched(v)) << v;
        const std::vector<int>& starts = b.GetLineStarts();
        ASSERT_FALSE(starts.empty());
        // Line starts ascend; two are equal only where an empty line was made (a character that
        // does not fit after a line-breaking tab's pen).
        for (size_t l = 1; l < starts.size(); ++l)
            ASSERT_LE(starts[l - 1], starts[l]);
        // Cursor x grows along each line.
        for (size_t l = 0; l < starts.size(); ++l)
        {
            const int end = l + 1 < starts.size() ? starts[l + 1] : limit + 1;
            for (int k = starts[l] + 1; k < end; ++k)
                ASSERT_GE(b.GetCursorPositions()[size_t(k)].x, b.GetCursorPositions()[size_t(k - 1)].x) << k;
        }
        // No glyph reaches past the wrap width.
        if (wrap > 0)
        {
            for (int s2 = 0; s2 < b.GetSubMeshCount(); ++s2)
                for (uint16_t index : b.GetIndices(s2))
                    ASSERT_LE(laid.Vertex(index).position.x, wrap + 1e-3f);
        }
        // The same text twice gives the same output.
        LaidOutText again(text, fixed, s);
        ASSERT_EQ(std::memcmp(again.vertices.data(), laid.vertices.data(), laid.vertices.size() * sizeof(UIVertex)), 0);
        ASSERT_EQ(again.builder->GetLineStarts(), starts);
        ASSERT_EQ(again.builder->GetCursorPositions().size(), b.GetCursorPositions().size());
        for (size_t k = 0; k < b.GetCursorPositions().size(); ++k)
            ASSERT_EQ(again.builder->GetCursorPositions()[k].x, b.GetCursorPositions()[k].x);
    }
}
} // namespace

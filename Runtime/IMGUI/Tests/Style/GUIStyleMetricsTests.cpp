// The style's metrics against its own layout: content sizes and heights, characters that fit,
// cursor positions and indices (which must invert each other), and the caret, selection and
// composition bars of text fields on the recording device.

#include "Runtime/IMGUI/Tests/Style/GUIStyleTestSupport.h"

#include "Runtime/Text/TextMeshGenerator.h"

#include <functional>
#include <random>

namespace
{
enum { kPaddingSlot = 2 };

class GUIMetricsTest : public GUIStyleTest
{
public:
    using GUIStyleTest::BeginRepaint;
    using GUIStyleTest::EndRepaint;
    using GUIStyleTest::MakeTexture;
    using GUIStyleTest::TakeDraws;
    using GUIStyleTest::Text;
    GUIState& State() { return *state; }
    Font* TestFont() { return font; }
    GUIStyle Padded()
    {
        GUIStyle style;
        style.m_Offsets[kPaddingSlot] = RectOffset{3, 5, 2, 4};
        return style;
    }
    float TextWidth(const GUIStyle& style, const char* text)
    {
        TextMeshGenerator* layout = style.GetTextGeneratorNormal(Rectf(0, 0, 0, 0), Text(text));
        return layout ? layout->GetTextRect().width : -1;
    }
};

struct MetricsCase
{
    const char* label;
    std::function<void(GUIMetricsTest&)> check;
};
void PrintTo(const MetricsCase& c, std::ostream* os) { *os << c.label; }

class GUIMetricsEdgeTest : public GUIMetricsTest, public ::testing::WithParamInterface<MetricsCase>
{
};

TEST_P(GUIMetricsEdgeTest, Case) { GetParam().check(*this); }

INSTANTIATE_TEST_SUITE_P(
    Table, GUIMetricsEdgeTest,
    ::testing::Values(
        MetricsCase{"FixedSizesComeBackWithoutPadding",
                    [](GUIMetricsTest& t) {
                        GUIStyle style = t.Padded();
                        style.m_FixedWidth = 33;
                        style.m_FixedHeight = 44;
                        EXPECT_EQ(style.CalcSize(t.Text("anything")), Vector2f(33, 44));
                        EXPECT_EQ(style.CalcHeight(t.Text("anything"), 10), 44);
                        float lo, hi;
                        style.CalcMinMaxWidth(t.Text("anything"), lo, hi);
                        EXPECT_EQ(lo, 33);
                        EXPECT_EQ(hi, 33);
                        style.m_FixedHeight = 0;
                        EXPECT_EQ(style.CalcSize(t.Text("")).x, 33) << "a fixed width alone still wins";
                    }},
        MetricsCase{"EmptyContentIsOneLineHighPlusPadding",
                    [](GUIMetricsTest& t) {
                        GUIStyle style = t.Padded();
                        const float line = t.TestFont()->GetLineSpacing(0);
                        ASSERT_GT(line, 0);
                        EXPECT_EQ(style.GetLineHeight(), line);
                        EXPECT_EQ(style.CalcSize(t.Text("")), Vector2f(8, line + 6));
                        style.m_ImagePosition = 2;
                        EXPECT_EQ(style.CalcSize(t.Text("")), Vector2f(8, 6)) << "image only: no line";
                    }},
        MetricsCase{"AWordWrappedTextHasMinimum32AndItsWidthAsMaximum",
                    [](GUIMetricsTest& t) {
                        GUIStyle style = t.Padded();
                        style.m_WordWrap = 1;
                        const char* text = "a text of some length to lay out";
                        const float w = t.TextWidth(style, text);
                        ASSERT_GT(w, 32);
                        float lo, hi;
                        style.CalcMinMaxWidth(t.Text(text), lo, hi);
                        EXPECT_EQ(lo, 32 + 8);
                        EXPECT_EQ(hi, w + 8);
                        style.m_WordWrap = 0;
                        style.CalcMinMaxWidth(t.Text(text), lo, hi);
                        EXPECT_EQ(lo, w + 8);
                    }},
        MetricsCase{"CharactersThatFit",
                    [](GUIMetricsTest& t) {
                        GUIStyle style = t.Padded();
                        UTF16String text("abcdef");
                        EXPECT_EQ(style.GetNumCharactersThatFitWithinWidth(text.m_Data, text.m_Length, 5), 0)
                            << "narrower than the padding";
                        EXPECT_EQ(style.GetNumCharactersThatFitWithinWidth(text.m_Data, text.m_Length, 1000), 6);
                        const float a = t.TestFont()->GetCharacterWidth('a'), b = t.TestFont()->GetCharacterWidth('b');
                        ASSERT_GT(a, 0);
                        EXPECT_EQ(style.GetNumCharactersThatFitWithinWidth(text.m_Data, text.m_Length, 8 + a + b), 2);
                        EXPECT_EQ(style.GetNumCharactersThatFitWithinWidth(text.m_Data, text.m_Length, 8 + a + b - 0.01f), 1);
                        UTF16String combining("a\xCC\x81"); // a, combining acute: no advance
                        EXPECT_EQ(style.GetNumCharactersThatFitWithinWidth(combining.m_Data, combining.m_Length, 1000), -1);
                    }},
        MetricsCase{"ASelectionDrawsTheSameRectanglesWhicheverEndComesFirst",
                    [](GUIMetricsTest& t) {
                        GUIStyle style = t.Padded();
                        const GUIContent content = t.Text("first line\nsecond line\nthird");
                        std::vector<std::vector<float>> runs;
                        for (int direction = 0; direction < 2; ++direction)
                        {
                            t.BeginRepaint();
                            style.DrawWithTextSelection(t.State(), Rectf(10, 10, 200, 80), content, false, false, false,
                                                        true, false, direction ? 5 : 16, direction ? 16 : 5,
                                                        ColorRGBA(1, 0, 0, 1), ColorRGBA(0, 0, 1, 1));
                            t.EndRepaint();
                            std::vector<float> edges;
                            for (const DrawnMesh& m : t.TakeDraws())
                                if (m.positions.size() == 4)
                                    for (float v : {m.Left(), m.Top(), m.Right(), m.Bottom()})
                                        edges.push_back(v);
                            runs.push_back(edges);
                        }
                        EXPECT_EQ(runs[0].size(), 12u) << "first line, block, last line";
                        EXPECT_EQ(runs[0], runs[1]);
                    }},
        MetricsCase{"ACaretAtTheEndOfAFullFieldIsDrawnOnePixelInside",
                    [](GUIMetricsTest& t) {
                        GUIStyle style;
                        const char* text = "wwwwww";
                        const float w = t.TextWidth(style, text);
                        const GUIContent content = t.Text(text);
                        struct Row
                        {
                            float width;
                            float expectedX;
                        };
                        // A field exactly as wide as the text, and a wider one.
                        for (const Row& row : {Row{w, w - 1}, Row{w + 20, w}})
                        {
                            t.BeginRepaint();
                            style.DrawWithTextSelection(t.State(), Rectf(0, 0, row.width, 30), content, false, false,
                                                        false, true, false, 6, 6, ColorRGBA(1, 1, 1, 1),
                                                        ColorRGBA(0, 0, 1, 1));
                            t.EndRepaint();
                            const std::vector<DrawnMesh> d = t.TakeDraws();
                            ASSERT_GE(d.size(), 1u);
                            EXPECT_EQ(d[0].Left(), std::floor(row.expectedX + 0.5f)) << row.width;
                            EXPECT_EQ(d[0].Right() - d[0].Left(), 1);
                        }
                    }}));

TEST_F(GUIMetricsTest, CalcHeightCombinesImageAndTextByImagePosition)
{
    Texture2D* image = MakeTexture(10, 40);
    const GUIContent content = Text("two\nlines", image->GetInstanceID());
    GUIStyle style = Padded();
    TextMeshGenerator* layout = style.GetTextGeneratorNormal(Rectf(0, 0, 100, 1000), content);
    ASSERT_NE(layout, nullptr);
    const float th = layout->GetTextRect().height;
    ASSERT_GT(th, 0);
    struct Row
    {
        int position;
        float expected;
    };
    for (const Row& row : {Row{0, std::max(40.0f, th) + 6}, Row{1, 40 + th + 6}, Row{2, 40 + 6}, Row{3, th + 6},
                           Row{7, 6}})
    {
        style.m_ImagePosition = row.position;
        EXPECT_EQ(style.CalcHeight(content, 100), row.expected) << row.position;
    }
    style.m_ImagePosition = 0;
    const Vector2f size = style.CalcSize(content);
    EXPECT_EQ(size.x, TextWidth(style, "two\nlines") + 10 + 8);
    style.m_ImagePosition = 2;
    EXPECT_EQ(style.CalcSize(content), Vector2f(18, 46));
}

TEST_F(GUIMetricsTest, CursorIndexInvertsCursorPositionOverSeededTexts)
{
    std::mt19937 random(1234);
    const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123456789 .,;-";
    int mismatches = 0;
    for (int round = 0; round < 1000; ++round)
    {
        std::string text;
        const int length = 1 + int(random() % 30);
        for (int i = 0; i < length; ++i)
            text += (random() % 9 == 0) ? '\n' : alphabet[random() % (sizeof(alphabet) - 1)];
        GUIStyle style;
        style.m_Offsets[kPaddingSlot] = RectOffset{int(random() % 6), int(random() % 6), int(random() % 6), int(random() % 6)};
        style.m_ContentOffset = Vector2f(float(int(random() % 11) - 5), float(int(random() % 11) - 5));
        style.m_ClipOffset = Vector2f(float(int(random() % 11) - 5), float(int(random() % 11) - 5));
        style.m_Alignment = int(random() % 9);
        const Rectf rect(float(random() % 50), float(random() % 50), float(100 + random() % 300), float(40 + random() % 200));
        const GUIContent content = Text(text.c_str());
        for (int i = 0; i <= length; ++i)
        {
            const Vector2f p = style.GetCursorPixelPosition(rect, content, i);
            const int back = style.GetCursorStringIndex(rect, content, p);
            if (back != i && mismatches++ < 5)
                ADD_FAILURE() << "text \"" << text << "\" index " << i << " came back as " << back;
        }
    }
    EXPECT_EQ(mismatches, 0);
    GUIStyle noText;
    EXPECT_EQ(noText.GetCursorPixelPosition(Rectf(0, 0, 10, 10), Text(""), 0), Vector2f(0, 0));
    EXPECT_EQ(noText.GetCursorStringIndex(Rectf(0, 0, 10, 10), Text(""), Vector2f(5, 5)), 0);
}

TEST_F(GUIMetricsTest, TheCompositionUnderlineHasABarPerLine)
{
    GUIStyle style;
    const GUIContent content = Text("one line\ntwo line\nthree");
    const Rectf rect(10, 10, 200, 100);
    const float line = style.GetLineHeight();
    const Vector2f p1 = style.GetCursorPixelPosition(rect, content, 2);
    const Vector2f p2 = style.GetCursorPixelPosition(rect, content, 21);
    ASSERT_GT(p2.y, p1.y + line);
    BeginRepaint();
    style.DrawWithTextSelection(*state, rect, content, false, false, false, true, true, 21, 2, ColorRGBA(1, 1, 1, 1),
                                ColorRGBA(0, 0, 1, 1));
    EndRepaint();
    std::vector<DrawnMesh> d = TakeDraws();
    // Three bars, then the caret at the last index given (2), then the text.
    ASSERT_GE(d.size(), 4u);
    const float thickness = std::max(1.0f, 0.03f * line);
    const float right = rect.x + rect.width + 1;
    const Vector2f middle = style.GetCursorPixelPosition(rect, content, 12);
    const float lefts[3] = {p1.x, rect.x, rect.x};
    const float rights[3] = {right, right, p2.x + 1};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const float lineTop = i == 0 ? p1.y : (i == 1 ? middle.y : p2.y);
        const float top = lineTop + 0.95f * line - thickness;
        EXPECT_EQ(d[i].Left(), std::floor(lefts[i] + 0.5f));
        EXPECT_EQ(d[i].Right(), std::floor(rights[i] + 0.5f));
        EXPECT_EQ(d[i].Top(), std::floor(top + 0.5f));
    }
    const Vector2f caret = style.GetCursorPixelPosition(rect, content, 2);
    EXPECT_EQ(d[3].Left(), std::floor(caret.x + 0.5f)) << "then the caret at the last index";
    EXPECT_EQ(d[3].Right() - d[3].Left(), 1);
}

TEST_F(GUIMetricsTest, CaretAndSelectionNeedTheGUIEnabled)
{
    GUIStyle style;
    BeginRepaint();
    state->m_Enabled = 0;
    style.DrawCursor(*state, Rectf(0, 0, 100, 30), Text("abc"), 1, ColorRGBA(1, 1, 1, 1));
    style.DrawWithTextSelection(*state, Rectf(0, 0, 100, 30), Text("abc"), false, false, false, true, false, 0, 2,
                                ColorRGBA(1, 1, 1, 1), ColorRGBA(0, 0, 1, 1));
    EndRepaint();
    EXPECT_EQ(TakeDraws().size(), 1u) << "only the text";
    BeginRepaint();
    style.DrawCursor(*state, Rectf(0, 0, 100, 30), Text("abc"), 1, ColorRGBA(1, 1, 1, 1));
    EndRepaint();
    const std::vector<DrawnMesh> d = TakeDraws();
    ASSERT_EQ(d.size(), 1u);
    const Vector2f p = style.GetCursorPixelPosition(Rectf(0, 0, 100, 30), Text("abc"), 1);
    EXPECT_EQ(d[0].Left(), std::floor(p.x + 0.5f));
    EXPECT_EQ(d[0].Bottom() - d[0].Top(), std::floor(p.y + style.GetLineHeight() + 0.5f) - std::floor(p.y + 0.5f));
}
}

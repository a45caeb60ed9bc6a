// The style record's drawing on the recording device: which state look is drawn, where the
// background, image and text quads land (rounding, fixed sizes, overflow, borders, the four image
// positions), the colours, the clip-texture mask of each draw, tooltips, the clip texture itself
// and the default font and skins.

#include "Runtime/IMGUI/Tests/Style/GUIStyleTestSupport.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Text/TextMeshGenerator.h"

#include <functional>

namespace
{
enum { kNormal, kHover, kActive, kFocused, kOnNormal, kOnHover, kOnActive, kOnFocused };
enum { kBorder, kMargin, kPadding, kOverflow };

struct StateCase
{
    const char* label;
    bool on, hover, active, focus, enabled;
    unsigned usable; // bit i: state i has a texture
    int expected;
};
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.label; }

class GUIStyleStateTest : public GUIStyleTest, public ::testing::WithParamInterface<StateCase>
{
};

TEST_P(GUIStyleStateTest, ChoosesTheDrawnState)
{
    const StateCase& c = GetParam();
    GUIStyle style;
    Texture2D* texture = MakeTexture(2, 2);
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
        style.m_States[i].m_Background = (c.usable >> i) & 1 ? texture->GetInstanceID() : 0;
    // An unresolvable reference counts as no texture.
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
        if (!((c.usable >> i) & 1) && i % 2)
            style.m_States[i].m_Background = 987654;
    state->m_Enabled = c.enabled;
    const GUIStyleState& chosen = style.GetStyleState(*state, c.hover, c.active, c.on, c.focus);
    EXPECT_EQ(&chosen - style.m_States, c.expected);
}

const unsigned kAll = 0xff;
INSTANTIATE_TEST_SUITE_P(
    Table, GUIStyleStateTest,
    ::testing::Values(
        StateCase{"NothingNormal", false, false, false, false, true, kAll, kNormal},
        StateCase{"Hover", false, true, false, false, true, kAll, kHover},
        StateCase{"HoverWithoutTextureDrawsNormal", false, true, false, false, true, kAll & ~(1u << kHover), kNormal},
        StateCase{"Focus", false, false, false, true, true, kAll, kFocused},
        StateCase{"FocusWithoutTextureShowsHover", false, false, false, true, true, kAll & ~(1u << kFocused), kHover},
        StateCase{"HoverActive", false, true, true, false, true, kAll, kActive},
        StateCase{"HoverActiveWithoutActiveTextureStaysHover", false, true, true, false, true,
                  kAll & ~(1u << kActive), kHover},
        StateCase{"ActiveWithoutHoverIsNormal", false, false, true, false, true, kAll, kNormal},
        StateCase{"ActiveBeatsFocus", false, true, true, true, true, kAll, kActive},
        StateCase{"DisabledIsNormal", false, true, true, true, false, kAll, kNormal},
        StateCase{"OnNothing", true, false, false, false, true, kAll, kOnNormal},
        StateCase{"OnHover", true, true, false, false, true, kAll, kOnHover},
        StateCase{"OnHoverWithoutTextureFallsToOnNormal", true, true, false, false, true, kAll & ~(1u << kOnHover),
                  kOnNormal},
        StateCase{"OnFocusWithoutTextureShowsOnHover", true, false, false, true, true, kAll & ~(1u << kOnFocused),
                  kOnHover},
        StateCase{"OnActive", true, true, true, false, true, kAll, kOnActive},
        StateCase{"DisabledOnDrawsOnNormal", true, true, true, true, false, kAll, kOnNormal},
        StateCase{"DisabledOnWithoutOnNormalDrawsNormal", true, false, false, false, false, kAll & ~(1u << kOnNormal),
                  kNormal},
        StateCase{"OnWithoutAnyOnTextureIsNormal", true, true, false, false, true, 0x0f, kNormal}));

ColorRGBA32 BorderPixel(int x, int y)
{
    // Distinct corners, edges and centre of a 12 x 12 texture with 4-pixel borders.
    const int col = x < 4 ? 0 : (x < 8 ? 1 : 2), row = y < 4 ? 0 : (y < 8 ? 1 : 2);
    return ColorRGBA32{(uint8_t)(col * 100), (uint8_t)(row * 100), 200, 255};
}

class GUIStyleDrawTest : public GUIStyleTest
{
public:
    using GUIStyleTest::BeginRepaint;
    using GUIStyleTest::EndRepaint;
    using GUIStyleTest::MakeTexture;
    using GUIStyleTest::TakeDraws;
    using GUIStyleTest::Text;
    GUIState& State() { return *state; }
    // Draws with a 8 x 8 background in the normal state.
    std::vector<DrawnMesh> DrawBackground(GUIStyle& style, const Rectf& rect, bool enabled = true)
    {
        if (!style.m_States[kNormal].m_Background)
            style.m_States[kNormal].m_Background = MakeTexture(8, 8)->GetInstanceID();
        BeginRepaint();
        state->m_Enabled = enabled;
        style.Draw(*state, rect, GUIContent(), false, false, false, false);
        EndRepaint();
        return TakeDraws();
    }
    void Group(const Rectf& rect)
    {
        state->m_ClipState.Push(*state->m_CurrentEvent, rect, Vector2f(0, 0), Vector2f(0, 0), false);
    }
};

struct DrawCase
{
    const char* label;
    std::function<void(GUIStyleDrawTest&)> check;
};
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.label; }

class GUIStyleDrawCaseTest : public GUIStyleDrawTest, public ::testing::WithParamInterface<DrawCase>
{
};

TEST_P(GUIStyleDrawCaseTest, Case) { GetParam().check(*this); }

bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (a.m_Data[i] != b.m_Data[i])
            return false;
    return true;
}

void ExpectEdges(const DrawnMesh& m, float left, float top, float right, float bottom)
{
    EXPECT_EQ(m.Left(), left);
    EXPECT_EQ(m.Top(), top);
    EXPECT_EQ(m.Right(), right);
    EXPECT_EQ(m.Bottom(), bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GUIStyleDrawCaseTest,
    ::testing::Values(
        DrawCase{"TheFourEdgesRoundToWholePixels",
                 [](GUIStyleDrawTest& t) {
                     GUIStyle style;
                     const std::vector<DrawnMesh> d = t.DrawBackground(style, Rectf(10.4f, 20.5f, 30.2f, 10.49f));
                     ASSERT_EQ(d.size(), 1u);
                     ASSERT_EQ(d[0].positions.size(), 4u);
                     ExpectEdges(d[0], 10, 21, 41, 31);
                 }},
        DrawCase{"FixedSizesReplaceTheGivenOnes",
                 [](GUIStyleDrawTest& t) {
                     GUIStyle style;
                     style.m_FixedWidth = 50;
                     const std::vector<DrawnMesh> a = t.DrawBackground(style, Rectf(10, 10, 20, 20));
                     ASSERT_EQ(a.size(), 1u);
                     ExpectEdges(a[0], 10, 10, 60, 30);
                     style.m_FixedWidth = 0;
                     style.m_FixedHeight = 7.6f;
                     const std::vector<DrawnMesh> b = t.DrawBackground(style, Rectf(10, 10, 20, 20));
                     ASSERT_EQ(b.size(), 1u);
                     ExpectEdges(b[0], 10, 10, 30, 18);
                 }},
        DrawCase{"AboveOrBelowTheVisibleAreaNothingIsDrawnButLeftOfItStillIs",
                 [](GUIStyleDrawTest& t) {
                     GUIStyle style;
                     style.m_States[kNormal].m_Background = t.MakeTexture(8, 8)->GetInstanceID();
                     struct Row
                     {
                         Rectf rect;
                         size_t draws;
                     };
                     const Row rows[] = {{Rectf(10, -40, 20, 20), 0}, {Rectf(10, -20, 20, 20), 1},
                                         {Rectf(10, 121, 20, 20), 0}, {Rectf(10, 120, 20, 20), 1},
                                         {Rectf(-500, 10, 20, 20), 1}, {Rectf(900, 10, 20, 20), 1}};
                     for (const Row& row : rows)
                     {
                         t.BeginRepaint();
                         t.Group(Rectf(0, 0, 160, 120));
                         style.Draw(t.State(), row.rect, GUIContent(), false, false, false, false);
                         t.State().m_ClipState.Pop(*t.State().m_CurrentEvent);
                         t.EndRepaint();
                         EXPECT_EQ(t.TakeDraws().size(), row.draws) << row.rect.x << ", " << row.rect.y;
                     }
                 }},
        DrawCase{"BackgroundColourOverflowAndHalfAlphaWhenDisabled",
                 [](GUIStyleDrawTest& t) {
                     GUIStyle style;
                     style.m_Offsets[kOverflow] = RectOffset{2, 3, 4, 5};
                     t.State().m_Color = ColorRGBA(0.5f, 1, 1, 1);
                     std::vector<DrawnMesh> d = t.DrawBackground(style, Rectf(10, 10, 20, 20));
                     ASSERT_EQ(d.size(), 1u);
                     ExpectEdges(d[0], 8, 6, 33, 35);
                     // BeginOnGUI resets the colours: the draw sees white.
                     EXPECT_EQ(d[0].colors[0].r, 255);
                     t.BeginRepaint();
                     t.State().m_Color = ColorRGBA(0.5f, 1, 1, 1);
                     t.State().m_BackgroundColor = ColorRGBA(1, 0.5f, 1, 1);
                     t.State().m_Enabled = 0;
                     style.Draw(t.State(), Rectf(10, 10, 20, 20), GUIContent(), false, false, false, false);
                     t.EndRepaint();
                     d = t.TakeDraws();
                     ASSERT_EQ(d.size(), 1u);
                     EXPECT_EQ(d[0].colors[0].r, 128);
                     EXPECT_EQ(d[0].colors[0].g, 128);
                     EXPECT_EQ(d[0].colors[0].b, 255);
                     EXPECT_EQ(d[0].colors[0].a, 128);
                 }},
        DrawCase{"BordersMakeANineSliceMesh",
                 [](GUIStyleDrawTest& t) {
                     GUIStyle style;
                     style.m_States[kNormal].m_Background = t.MakeTexture(12, 12, &BorderPixel)->GetInstanceID();
                     style.m_Offsets[kBorder] = RectOffset{4, 4, 4, 4};
                     const std::vector<DrawnMesh> d = t.DrawBackground(style, Rectf(10, 10, 40, 30));
                     ASSERT_EQ(d.size(), 1u);
                     ASSERT_EQ(d[0].positions.size(), 16u);
                     // Rows run from the bottom edge up; v = 0 is the texture's bottom row.
                     const float xs[4] = {10, 14, 46, 50}, ys[4] = {40, 36, 14, 10};
                     const float us[4] = {0, 4.0f / 12, 8.0f / 12, 1}, vs[4] = {0, 4.0f / 12, 8.0f / 12, 1};
                     for (int j = 0; j < 4; ++j)
                         for (int i = 0; i < 4; ++i)
                         {
                             EXPECT_EQ(d[0].positions[j * 4 + i].x, xs[i]);
                             EXPECT_EQ(d[0].positions[j * 4 + i].y, ys[j]);
                             EXPECT_FLOAT_EQ(d[0].uvs[j * 4 + i].x, us[i]);
                             EXPECT_FLOAT_EQ(d[0].uvs[j * 4 + i].y, vs[j]);
                         }
                 }},
        DrawCase{"TheBackgroundIsMaskedByTheVisibleRectangle",
                 [](GUIStyleDrawTest& t) {
                     GUIStyle style;
                     style.m_States[kNormal].m_Background = t.MakeTexture(8, 8)->GetInstanceID();
                     t.BeginRepaint();
                     t.Group(Rectf(40, 0, 120, 120));
                     style.Draw(t.State(), Rectf(-20, 10, 60, 20), GUIContent(), false, false, false, false);
                     t.State().m_ClipState.Pop(*t.State().m_CurrentEvent);
                     t.EndRepaint();
                     const std::vector<DrawnMesh> d = t.TakeDraws();
                     ASSERT_EQ(d.size(), 1u);
                     EXPECT_TRUE(SameMatrix(d[0].clipMatrix, MakeGUIClipTextureMatrix(Rectf(0, 0, 120, 120))));
                 }}));

// Image placement: the image keeps its size unless it does not fit (never grows), one pixel sits
// between an image and text on its right, and the content rect is the padded rect.
struct PlacementCase
{
    const char* label;
    int imagePosition;
    int alignment;
    int imageW, imageH;
    Rectf rect;
    bool withText;
    Rectf image; // expected image quad (width 0: none)
};
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.label; }

class GUIStylePlacementTest : public GUIStyleDrawTest, public ::testing::WithParamInterface<PlacementCase>
{
};

TEST_P(GUIStylePlacementTest, PlacesImageAndText)
{
    const PlacementCase& c = GetParam();
    GUIStyle style;
    style.m_ImagePosition = c.imagePosition;
    style.m_Alignment = c.alignment;
    style.m_Offsets[kPadding] = RectOffset{2, 2, 3, 3};
    style.m_States[kNormal].m_TextColor = ColorRGBA(1, 1, 1, 1);
    Texture2D* image = MakeTexture(c.imageW, c.imageH);
    const GUIContent content = Text(c.withText ? "Ab" : "", image->GetInstanceID());
    float tw = 0, th = 0;
    TextMeshGenerator* layout = nullptr;
    if (c.withText && c.imagePosition != 2)
    {
        layout = style.GetTextGenerator(c.rect, content, ColorRGBA(1, 1, 1, 1));
        ASSERT_NE(layout, nullptr);
        tw = layout->GetTextRect().width;
        th = layout->GetTextRect().height;
    }
    BeginRepaint();
    style.Draw(*state, c.rect, content, false, false, false, false);
    EndRepaint();
    const std::vector<DrawnMesh> d = TakeDraws();
    const bool drawsText = c.withText && c.imagePosition != 2;
    const bool drawsImage = c.image.width > 0;
    ASSERT_EQ(d.size(), size_t(drawsText) + size_t(drawsImage));
    if (drawsImage)
        ExpectEdges(d.back(), c.image.x, c.image.y, c.image.x + c.image.width, c.image.y + c.image.height);
    if (drawsText)
    {
        // The text rect, from the placement rules, against the translation the text was drawn at.
        const Rectf content(c.rect.x + 2, c.rect.y + 3, c.rect.width - 4, c.rect.height - 6);
        float iw = drawsImage ? c.image.width : 0, ih = drawsImage ? c.image.height : 0;
        Rectf text;
        if (c.imagePosition == 0)
        {
            const float totalH = std::max(th, ih);
            text = Rectf(content.x + (iw > 0 ? iw + 1 : 0), content.y + (totalH - th) / 2, tw, th);
        }
        else if (c.imagePosition == 1)
        {
            const float totalW = std::max(tw, iw);
            text = Rectf(std::floor(content.x + (totalW - tw) / 2 + 0.5f), content.y + ih, tw, th);
        }
        else
            text = Rectf(content.x, content.y, tw, th);
        const Vector2f offset = layout->GetTextOffset(text);
        EXPECT_EQ(d[0].world.m_Data[12], offset.x);
        EXPECT_EQ(d[0].world.m_Data[13], offset.y);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GUIStylePlacementTest,
    ::testing::Values(
        PlacementCase{"ImageLeftKeepsASmallImage", 0, 0, 10, 30, Rectf(10, 10, 100, 46), true, Rectf(12, 13, 10, 30)},
        PlacementCase{"ImageLeftShrinksToTheHeight", 0, 0, 40, 80, Rectf(10, 10, 200, 46), true, Rectf(12, 13, 20, 40)},
        PlacementCase{"ImageOnlyShrinksBothWays", 2, 0, 200, 100, Rectf(0, 0, 104, 56), true, Rectf(2, 3, 100, 50)},
        PlacementCase{"ImageOnlyNeverGrows", 2, 4, 10, 10, Rectf(0, 0, 104, 56), true, Rectf(47, 23, 10, 10)},
        PlacementCase{"TextOnlyDrawsNoImage", 3, 0, 10, 10, Rectf(0, 0, 104, 56), true, Rectf(0, 0, 0, 0)},
        PlacementCase{"CentredImageWithoutText", 0, 4, 10, 10, Rectf(0, 0, 104, 56), false, Rectf(47, 23, 10, 10)}));

// The image-above case's x depends on the text width: checked apart.
TEST_F(GUIStyleDrawTest, ImageAboveSitsCentredOverWiderText)
{
    GUIStyle style;
    style.m_ImagePosition = 1;
    Texture2D* image = MakeTexture(4, 4);
    const GUIContent content = Text("Wide text", image->GetInstanceID());
    TextMeshGenerator* layout = style.GetTextGenerator(Rectf(0, 0, 200, 60), content, ColorRGBA(1, 1, 1, 1));
    ASSERT_NE(layout, nullptr);
    const float tw = layout->GetTextRect().width;
    BeginRepaint();
    style.Draw(*state, Rectf(0, 0, 200, 60), content, false, false, false, false);
    EndRepaint();
    const std::vector<DrawnMesh> d = TakeDraws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1].Left(), std::floor((tw - 4) / 2 + 0.5f));
    EXPECT_EQ(d[1].Top(), 0);
}

TEST_F(GUIStyleDrawTest, TextClippingMasksToThePaddedRectOnlyWhenTheContentOverflows)
{
    GUIStyle style;
    style.m_Clipping = 1;
    style.m_Offsets[kPadding] = RectOffset{3, 3, 2, 2};
    style.m_ContentOffset = Vector2f(1, 0);
    style.m_ClipOffset = Vector2f(0, 1);
    struct Row
    {
        const char* text;
        float width;
        bool narrowed;
    };
    for (const Row& row : {Row{"A much longer label than fits", 40, true}, Row{"A", 100, false}})
    {
        SCOPED_TRACE(row.text);
        BeginRepaint();
        Group(Rectf(0, 0, 30, 120));
        style.Draw(*state, Rectf(5, 5, row.width, 30), Text(row.text), false, false, false, false);
        state->m_ClipState.Pop(*state->m_CurrentEvent);
        EndRepaint();
        const std::vector<DrawnMesh> d = TakeDraws();
        ASSERT_EQ(d.size(), 1u);
        // Content rect (8, 7, w - 6, 26) shifted by (1, 1), cut to the group's visible (0, 0, 30, 120).
        const Rectf expected = row.narrowed ? Rectf(9, 8, 21, 26) : Rectf(0, 0, 30, 120);
        EXPECT_TRUE(SameMatrix(d[0].clipMatrix, MakeGUIClipTextureMatrix(expected)));
    }
    // A mask with nothing left draws nothing.
    BeginRepaint();
    Group(Rectf(0, 0, 30, 120));
    style.Draw(*state, Rectf(40, 5, 20, 30), Text("A much longer label"), false, false, false, false);
    state->m_ClipState.Pop(*state->m_CurrentEvent);
    EndRepaint();
    EXPECT_EQ(TakeDraws().size(), 0u);
}

TEST_F(GUIStyleDrawTest, TextColourIsTheStatesTimesTheContentColourHalvedWhenDisabled)
{
    GUIStyle style;
    style.m_States[kNormal].m_TextColor = ColorRGBA(1, 0.5f, 1, 1);
    for (int enabled : {1, 0})
    {
        BeginRepaint();
        state->m_ContentColor = ColorRGBA(0.5f, 1, 1, 1);
        state->m_Enabled = enabled;
        style.Draw(*state, Rectf(0, 0, 100, 30), Text("Hi"), false, false, false, false);
        EndRepaint();
        const std::vector<DrawnMesh> d = TakeDraws();
        ASSERT_EQ(d.size(), 1u);
        ASSERT_FALSE(d[0].colors.empty());
        EXPECT_EQ(d[0].colors[0].r, 128);
        EXPECT_EQ(d[0].colors[0].g, 128);
        EXPECT_EQ(d[0].colors[0].a, enabled ? 255 : 128);
    }
}

TEST_F(GUIStyleDrawTest, DrawWithControlIDDerivesHoverActiveFocusAndTooltips)
{
    GUIStyle style;
    Texture2D* normal = MakeTexture(2, 2);
    Texture2D* hover = MakeTexture(3, 3);
    Texture2D* active = MakeTexture(4, 4);
    Texture2D* focused = MakeTexture(5, 5);
    style.m_States[kNormal].m_Background = normal->GetInstanceID();
    style.m_States[kHover].m_Background = hover->GetInstanceID();
    style.m_States[kActive].m_Background = active->GetInstanceID();
    style.m_States[kFocused].m_Background = focused->GetInstanceID();
    GUIContent content = Text("");
    content.m_Tooltip.InitFromUTF8("tip");
    struct Row
    {
        const char* label;
        Vector2f mouse;
        int hot, keyboard;
        bool hoverAllowed;
        float expectedUV; // the drawn texture's size tells which one: its uv spans all
        int textureSize;
        bool mouseTooltip, keyboardTooltip;
    };
    const int id = 77;
    const Row rows[] = {
        {"Outside", Vector2f(200, 200), 0, 0, true, 0, 2, false, false},
        {"Hover", Vector2f(15, 15), 0, 0, true, 0, 3, true, false},
        {"HoverNotAllowed", Vector2f(15, 15), 0, 0, false, 0, 2, true, false},
        {"AnotherControlIsHot", Vector2f(15, 15), 5, 0, true, 0, 2, true, false},
        {"Active", Vector2f(15, 15), id, 0, true, 0, 4, true, false},
        {"HotOutsideKeepsTheTooltip", Vector2f(200, 200), id, 0, true, 0, 2, true, false},
        {"KeyboardFocus", Vector2f(200, 200), 0, id, true, 0, 5, false, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        BeginRepaint(row.mouse);
        GetGUIControlIDState().m_HotControl = row.hot;
        GetGUIControlIDState().m_HoverAllowed = row.hoverAllowed;
        state->m_KeyboardControl = row.keyboard;
        state->m_MouseUsed = 0;
        style.DrawWithControlID(*state, Rectf(10, 10, 20, 20), content, id, false);
        const std::vector<DrawnMesh> d = TakeDraws();
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(state->m_MouseTooltip != nullptr, row.mouseTooltip);
        EXPECT_EQ(state->m_KeyboardTooltip != nullptr, row.keyboardTooltip);
        EXPECT_EQ(state->m_MouseUsed != 0, row.mouse.x < 100);
        EndRepaint();
        GetGUIControlIDState().m_HotControl = 0;
        GetGUIControlIDState().m_HoverAllowed = true;
        (void)row.expectedUV;
        // Which texture was drawn: the clip material's sheet holds it as "_MainTex".
        Tintscript::PropertySheet* sheet = GetGUIClipMaterial()->EnsurePropertySheet();
        ASSERT_NE(sheet, nullptr);
        const Tintscript::TexEnvEntry* entry = sheet->FindTexEnv(FastPropertyName("_MainTex"));
        ASSERT_NE(entry, nullptr);
        const TextureID bound = entry->texEnv->m_TextureID;
        const Texture2D* byState[4] = {normal, hover, active, focused};
        int boundSize = 0;
        for (const Texture2D* t : byState)
            // A size the device cannot take is drawn from its padded copy.
            if (t->GetTextureID() == bound || t->GetUnscaledTextureID() == bound)
                boundSize = t->GetDataWidth();
        EXPECT_EQ(boundSize, row.textureSize);
    }
}

TEST_F(GUIStyleDrawTest, TheClipTextureIsAHiddenSixteenSquareWithATransparentFrame)
{
    Texture2D* clip = GetGUIClipTexture();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetDataWidth(), 16);
    EXPECT_EQ(clip->GetDataHeight(), 16);
    EXPECT_EQ(clip->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(clip->GetFilterMode(), 0);
    EXPECT_EQ(clip->GetWrapMode(), 1);
    EXPECT_EQ(clip->GetHideFlags(), 13);
    const uint8_t* texels = clip->GetRawImageData();
    ASSERT_NE(texels, nullptr);
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            wrong += texels[y * 16 + x] != ((x > 0 && x < 15 && y > 0 && y < 15) ? 255 : 0);
    EXPECT_EQ(wrong, 0);
    ASSERT_NE(GetGUIClipMaterial(), nullptr);
    ASSERT_NE(GetGUIBlitMaterial(), nullptr);
    ASSERT_NE(GetGUIClipTextMaterial(), nullptr);
    EXPECT_EQ(GetGUIClipMaterial()->GetHideFlags(), 13);
    Tintscript::PropertySheet* globals = Tintscript::GetGlobalProperties();
    Tintscript::TexEnv* env = globals->GetTexEnv(FastPropertyName("_GUIClipTexture"));
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->m_Texture, clip);
    EXPECT_EQ(env->m_TexGen, 3);
    EXPECT_EQ(env->m_MatrixName, FastPropertyName("_GUIClipTextureMatrix").index);
}

TEST_F(GUIStyleDrawTest, DefaultFontAndSkins)
{
    GUIStyle::SetDefaultFont(nullptr);
    Font* builtin = GetBuiltinResource<Font>("Arial.ttf");
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(GUIStyle::GetDefaultFont(), builtin);
    GUIStyle style;
    EXPECT_EQ(style.GetCurrentFont(), builtin);
    style.m_Font = font->GetInstanceID();
    EXPECT_EQ(style.GetCurrentFont(), font);
    style.m_Font = 424242; // does not resolve
    EXPECT_EQ(style.GetCurrentFont(), builtin);
    EXPECT_EQ(GetBuiltinSkin(0), nullptr) << "no skin resource in this build";
    EXPECT_EQ(GetBuiltinSkin(1), nullptr);
    EXPECT_EQ(GetBuiltinSkin(2), nullptr);
    EXPECT_EQ(GetBuiltinSkin(3), nullptr);
    EXPECT_EQ(GetDefaultSkin(), nullptr);
}

TEST(GUIRectIntersect, CutsAndClampsEmptyResults)
{
    struct Row
    {
        Rectf a, b, expected;
    };
    const Row rows[] = {{Rectf(0, 0, 10, 10), Rectf(5, 5, 10, 10), Rectf(5, 5, 5, 5)},
                        {Rectf(0, 0, 10, 10), Rectf(20, 0, 10, 10), Rectf(20, 0, 0, 10)},
                        {Rectf(0, 0, 10, 10), Rectf(2, 20, 3, 3), Rectf(2, 20, 3, 0)},
                        {Rectf(0, 0, -5, 10), Rectf(0, 0, 10, 10), Rectf(0, 0, 0, 10)}};
    for (const Row& row : rows)
    {
        Rectf a = row.a;
        RectIntersect(a, row.b);
        EXPECT_EQ(a, row.expected);
    }
}
}

// GUI drawing on Mesa through both GL ES devices with the built-in GUI shaders, 160 x 120: a
// nine-slice button with a label inside a group clipped at x = 40 in its three states, and a
// two-line selection with a caret; each against a golden per device, with the structure checked
// directly (nothing left of the clip, the border texels where the nine-slice puts them).

#include "Runtime/IMGUI/Tests/Style/GUIStyleTestSupport.h"

#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/GUI/DrawGUITexture.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/BuiltinTextures.h"

#include "Platform/Host/HostDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Text/SystemFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

namespace
{
const int kWidth = 160, kHeight = 120;
int Width() { return kWidth; }
int Height() { return kHeight; }

const char* const kGUIShaders[] = {"Internal-GUITextureClip.shader", "Internal-GUITextureClipText.shader",
                                   "Internal-GUITextureBlit.shader", "Internal-GUITexture.shader"};

// The built-in GUI shaders were parsed for the device that was current when they loaded: they go,
// with the drawing resources, so that the next request loads them for the current one.
void ForgetGUIShaders()
{
    CleanupGUIDrawingResources();
    // The shared texture material goes too (made when the first texture was drawn).
    SetGUITextureShader(nullptr);
    TextMeshGenerator::Flush();
    for (const char* name : kGUIShaders)
        if (Shader* shader = GetBuiltinResource<Shader>(name))
            DeleteObjectLocked(shader);
}

class GUIStylePixelTest : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        m_SavedHooks = GetPlayerLoopHooks();
        ForgetGUIShaders();
        CleanupBuiltinTextures();
        ASSERT_TRUE(GetParam() == 3 ? StartDevice30(kWidth) : StartDevice(kWidth));
        // The white texture of the caret and selection, uploaded to this device.
        InitBuiltinTextures();
        // The global properties bind their textures to the device's environments: fresh ones.
        Tintscript::DestroyGlobalProperties();
        Tintscript::CreateGlobalProperties();
        GetPlayerLoopHooks().ScreenManagerGetWidth = &Width;
        GetPlayerLoopHooks().ScreenManagerGetHeight = &Height;
        CreateGUIState();
        GetGUIControlIDState().m_HotControl = 0;
        GetGUIControlIDState().m_HoverAllowed = true;
        font = MakeGUITestFontWithTexture(GUIReadFileBytes(GUIDejaVuPath("DejaVuSans")), 16, fontTexture);
        GUIStyle::SetDefaultFont(font);
    }
    void TearDown() override
    {
        DestroyGUIState();
        ForgetGUIShaders();
        GUIStyle::SetDefaultFont(nullptr);
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* o = InstanceIDToObjectNoLock(*it))
                DeleteObjectLocked(o);
        DeleteObjectLocked(font);
        DeleteObjectLocked(fontTexture);
        CleanupBuiltinTextures();
        GLES20DeviceTest::TearDown();
        GetPlayerLoopHooks() = m_SavedHooks;
        SetGfxDevice(&GUIStyleTestDevice());
        InstallGUIStyleTestProgramFactory();
        InitBuiltinTextures();
        Tintscript::DestroyGlobalProperties();
        Tintscript::CreateGlobalProperties();
    }

    Texture2D* MakeTexture(int w, int h, ColorRGBA32 (*pixel)(int x, int y, int tint), int tint)
    {
        Texture2D* t = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(t->GetInstanceID());
        t->Reset();
        EXPECT_TRUE(t->InitTexture(w, h, kTexFormatRGBA32, 0));
        std::vector<ColorRGBA32> pixels((size_t)w * h);
        // Rows bottom-up, as textures store them.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[(size_t)y * w + x] = pixel(x, h - 1 - y, tint);
        t->SetPixels32(0, pixels.data(), pixels.size());
        t->SetFilterMode(0);
        t->SetWrapMode(1);
        t->UpdateImageDataKeepMipmaps();
        return t;
    }

    std::vector<uint8_t> Clear()
    {
        DefaultState();
        const float black[4] = {0, 0, 0, 1};
        Gles().SetViewport(0, 0, kWidth, kHeight);
        Gles().Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
        return {};
    }
    std::vector<uint8_t> Read()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        return ReadPixelsTopDown(0, 0, kWidth, kHeight);
    }
    std::string Golden(const char* name) const { return std::string(name) + (GetParam() == 3 ? "-es3" : "-es2"); }

    Font* font = nullptr;
    Texture2D* fontTexture = nullptr;
    std::vector<int> m_Objects;
    PlayerLoopHooks m_SavedHooks;
};

// Texel (x, y), y from the top, of a 12 x 12 texture with 4-pixel borders: the column and row of
// the nine-slice cell in red and green, the state's tint in blue.
ColorRGBA32 CellColour(int x, int y, int tint)
{
    const int col = x < 4 ? 0 : (x < 8 ? 1 : 2), row = y < 4 ? 0 : (y < 8 ? 1 : 2);
    return ColorRGBA32{(uint8_t)(col * 100), (uint8_t)(row * 100), (uint8_t)tint, 255};
}

const uint8_t* ReadAt(const std::vector<uint8_t>& rgba, int x, int y) { return &rgba[(size_t(y) * kWidth + x) * 4]; }

TEST_P(GUIStylePixelTest, ANineSliceButtonInAClippedGroup)
{
    GUIStyle style;
    const int tints[3] = {200, 120, 40};
    Texture2D* textures[3];
    for (int i = 0; i < 3; ++i)
        textures[i] = MakeTexture(12, 12, &CellColour, tints[i]);
    style.m_States[0].m_Background = textures[0]->GetInstanceID();
    style.m_States[1].m_Background = textures[1]->GetInstanceID();
    style.m_States[2].m_Background = textures[2]->GetInstanceID();
    style.m_Offsets[0] = RectOffset{4, 4, 4, 4};
    style.m_Offsets[2] = RectOffset{6, 6, 4, 4};
    style.m_Alignment = 3; // middle left: the label starts left of the clip
    for (int i = 0; i < 8; ++i)
        style.m_States[i].m_TextColor = ColorRGBA(1, 1, 1, 1);
    GUIContent content;
    content.m_Text.InitFromUTF8("OK");

    struct Row
    {
        const char* name;
        Vector2f mouse;
        bool hot;
        int tint;
    };
    // The button spans x 20 to 100 and y 30 to 70 on screen; the group shows x 40 and beyond.
    const Row rows[] = {{"GUIButtonNormal", Vector2f(-50, -50), false, 200},
                        {"GUIButtonHover", Vector2f(70, 50), false, 120},
                        {"GUIButtonActive", Vector2f(70, 50), true, 40}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Clear();
        GUIState& state = GetGUIState();
        InputEvent& e = *state.m_CurrentEvent;
        e.m_Type = InputEvent::kRepaint;
        e.m_MousePosition = row.mouse;
        state.m_ClipState.BeginOnGUI(e);
        state.BeginOnGUI(nullptr);
        state.m_ClipState.Push(e, Rectf(40, 20, 120, 100), Vector2f(0, 0), Vector2f(0, 0), false);
        const int id = 4242;
        GetGUIControlIDState().m_HotControl = row.hot ? id : 0;
        style.DrawWithControlID(state, Rectf(-20, 10, 80, 40), content, id, false);
        GetGUIControlIDState().m_HotControl = 0;
        state.m_ClipState.Pop(e);
        state.EndOnGUI();
        state.m_ClipState.EndOnGUI(e);
        const std::vector<uint8_t> rgba = Read();

        int leftOfClip = 0, textPixels = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const uint8_t* p = ReadAt(rgba, x, y);
                if (x < 40)
                    leftOfClip += p[0] | p[1] | p[2];
                textPixels += p[0] > 240 && p[1] > 240 && p[2] > 240;
            }
        EXPECT_EQ(leftOfClip, 0) << "nothing left of the clip";
        EXPECT_GT(textPixels, 0) << "the part of the label right of the clip";
        // Border cells: top rows 30..33, bottom rows 66..69, right columns 96..99; centre between.
        struct Probe
        {
            int x, y, col, row;
        };
        for (const Probe& probe : {Probe{90, 31, 1, 0}, Probe{90, 68, 1, 2}, Probe{98, 50, 2, 1}, Probe{98, 31, 2, 0},
                                   Probe{98, 68, 2, 2}, Probe{90, 40, 1, 1}})
        {
            const uint8_t* p = ReadAt(rgba, probe.x, probe.y);
            EXPECT_NEAR(p[0], probe.col * 100, 2) << probe.x << ", " << probe.y;
            EXPECT_NEAR(p[1], probe.row * 100, 2) << probe.x << ", " << probe.y;
            EXPECT_NEAR(p[2], row.tint, 2) << probe.x << ", " << probe.y;
        }
        for (const Vector2f& outside : {Vector2f(101, 50), Vector2f(60, 29), Vector2f(60, 70)})
            EXPECT_EQ(ReadAt(rgba, (int)outside.x, (int)outside.y)[2], 0) << outside.x << ", " << outside.y;
        EXPECT_TRUE(MatchesGolden(Golden(row.name), kWidth, kHeight, rgba));
    }
}

TEST_P(GUIStylePixelTest, ATwoLineSelectionWithItsCaret)
{
    GUIStyle style;
    style.m_Offsets[2] = RectOffset{4, 4, 4, 4};
    for (int i = 0; i < 8; ++i)
        style.m_States[i].m_TextColor = ColorRGBA(1, 1, 1, 1);
    GUIContent content;
    content.m_Text.InitFromUTF8("select this\nand that too");
    Clear();
    GUIState& state = GetGUIState();
    InputEvent& e = *state.m_CurrentEvent;
    e.m_Type = InputEvent::kRepaint;
    state.m_ClipState.BeginOnGUI(e);
    state.BeginOnGUI(nullptr);
    const Rectf field(10, 20, 140, 60);
    style.DrawWithTextSelection(state, field, content, false, false, false, true, false, 7, 16, ColorRGBA(1, 0, 0, 1),
                                ColorRGBA(0, 0, 1, 1));
    style.DrawWithTextSelection(state, Rectf(10, 85, 140, 30), content, false, false, false, true, false, 3, 3,
                                ColorRGBA(0, 1, 0, 1), ColorRGBA(0, 0, 1, 1));
    const Vector2f p1 = style.GetCursorPixelPosition(field, content, 7);
    const Vector2f p2 = style.GetCursorPixelPosition(field, content, 16);
    const Vector2f caret = style.GetCursorPixelPosition(Rectf(10, 85, 140, 30), content, 3);
    const float line = style.GetLineHeight();
    state.EndOnGUI();
    state.m_ClipState.EndOnGUI(e);
    const std::vector<uint8_t> rgba = Read();
    // The selection's blue on the first line right of p1, on the second line left of p2, and the
    // green caret column.
    EXPECT_GT(ReadAt(rgba, int(p1.x) + 2, int(p1.y + line / 2))[2], 100);
    EXPECT_EQ(ReadAt(rgba, int(p1.x) - 3, int(p1.y + line / 2))[2] > 100 &&
                  ReadAt(rgba, int(p1.x) - 3, int(p1.y + line / 2))[0] < 100,
              false);
    EXPECT_GT(ReadAt(rgba, int(p2.x) - 2, int(p2.y + line / 2))[2], 100);
    EXPECT_GT(ReadAt(rgba, int(std::floor(caret.x + 0.5f)), int(caret.y + line / 2))[1], 200);
    EXPECT_TRUE(MatchesGolden(Golden("GUITextSelection"), kWidth, kHeight, rgba));
}

INSTANTIATE_TEST_SUITE_P(Levels, GUIStylePixelTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param) + "0"; });
}

// GUI text against FreeType: every glyph of the label rendered from the same DejaVu bytes with the
// flags, size and synthetic-style matrix the font engine uses, placed at the quad the text cache's
// layout gives, composited white over black in draw order.
namespace
{
struct OracleBitmap
{
    int width = 0, rows = 0;
    std::vector<uint8_t> pixels;
};

class GlyphOracle
{
public:
    explicit GlyphOracle(const std::vector<uint8_t>& bytes) : m_Bytes(bytes)
    {
        FT_Init_FreeType(&m_Library);
        FT_New_Memory_Face(m_Library, m_Bytes.data(), FT_Long(m_Bytes.size()), 0, &m_Face);
    }
    ~GlyphOracle()
    {
        FT_Done_Face(m_Face);
        FT_Done_FreeType(m_Library);
    }
    OracleBitmap Render(unsigned code, int size, int style, int loadFlags)
    {
        OracleBitmap out;
        FT_Matrix m;
        m.xx = (style & 1) && !(m_Face->style_flags & FT_STYLE_FLAG_BOLD) ? 0x14000 : 0x10000;
        m.xy = (style & 2) && !(m_Face->style_flags & FT_STYLE_FLAG_ITALIC) ? 0x4000 : 0;
        m.yx = 0;
        m.yy = 0x10000;
        FT_Set_Transform(m_Face, &m, nullptr);
        FT_Set_Char_Size(m_Face, 0, size * 64, 72, 72);
        const FT_UInt index = FT_Get_Char_Index(m_Face, code);
        if (!index || FT_Load_Glyph(m_Face, index, loadFlags) ||
            FT_Render_Glyph(m_Face->glyph, FT_RENDER_MODE_NORMAL))
            return out;
        const FT_Bitmap& b = m_Face->glyph->bitmap;
        out.width = int(b.width);
        out.rows = int(b.rows);
        for (int r = 0; r < out.rows; ++r)
            for (int x = 0; x < out.width; ++x)
                out.pixels.push_back(b.buffer[r * b.pitch + x]);
        return out;
    }

private:
    std::vector<uint8_t> m_Bytes;
    FT_Library m_Library = nullptr;
    FT_Face m_Face = nullptr;
};

struct TextCase
{
    int size;
    int style;
};

class GUITextOracleTest : public GUIStylePixelTest
{
public:
    // Draws the label at (20, 30) inside a group of the given width starting at x 10; answers the
    // readback and the expected image (the composite of the oracle's glyphs at the layout's quads,
    // cut at the group's right edge).
    void Run(const TextCase& c, float groupWidth, std::vector<uint8_t>& actual, std::vector<uint8_t>& expected,
             std::vector<float>& glyphLefts)
    {
        GUIStyle style;
        style.m_FontSize = c.size;
        style.m_FontStyle = c.style;
        for (int i = 0; i < 8; ++i)
            style.m_States[i].m_TextColor = ColorRGBA(1, 1, 1, 1);
        GUIContent content;
        content.m_Text.InitFromUTF8(kLabel);
        Clear();
        GUIState& state = GetGUIState();
        InputEvent& e = *state.m_CurrentEvent;
        e.m_Type = InputEvent::kRepaint;
        state.m_ClipState.BeginOnGUI(e);
        state.BeginOnGUI(nullptr);
        state.m_ClipState.Push(e, Rectf(10, 0, groupWidth, 120), Vector2f(0, 0), Vector2f(0, 0), false);
        const Rectf rect(10, 30, 300, 60); // local to the group: screen x 20
        style.Draw(state, rect, content, false, false, false, false);
        // The same layout the draw used, and where it put it.
        TextMeshGenerator* layout = style.GetTextGenerator(rect, content, ColorRGBA(1, 1, 1, 1));
        state.m_ClipState.Pop(e);
        state.EndOnGUI();
        state.m_ClipState.EndOnGUI(e);
        actual = Read();
        ASSERT_NE(layout, nullptr);
        const Rectf textRect(rect.x, rect.y, layout->GetTextRect().width, layout->GetTextRect().height);
        const Vector2f offset = layout->GetTextOffset(textRect);
        const float screenX = 10 + offset.x, screenY = offset.y;
        const VertexData& data = layout->GetMesh()->GetVertexData();
        StrideIterator<Vector3f> positions = data.MakeChannelIterator<Vector3f>(kVertexChannelVertex);
        const int quads = int(layout->GetMesh()->GetVertexCount() / 4);

        expected.assign(size_t(kWidth) * kHeight * 4, 0);
        for (size_t i = 3; i < expected.size(); i += 4)
            expected[i] = 255;
        std::vector<float> coverage(size_t(kWidth) * kHeight, 0.0f);
        const float clipRight = 10 + groupWidth;
        GlyphOracle oracle(GUIReadFileBytes(GUIDejaVuPath("DejaVuSans")));
        const int flags = GetFontLoadFlags(font->GetFontRenderingMode());
        const UTF16String& text = content.m_Text;
        int quad = 0;
        glyphLefts.clear();
        for (int ch = 0; ch < text.m_Length && quad < quads; ++ch, ++quad)
        {
            float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
            for (int v = 0; v < 4; ++v)
            {
                const Vector3f p = positions[size_t(quad) * 4 + v];
                left = std::min(left, p.x);
                right = std::max(right, p.x);
                top = std::min(top, p.y);
                bottom = std::max(bottom, p.y);
            }
            const OracleBitmap glyph = oracle.Render(text.m_Data[ch], c.size, c.style, flags);
            glyphLefts.push_back(screenX + left);
            if (glyph.width == 0 || right - left <= 0)
                continue;
            EXPECT_EQ(int(right - left), glyph.width) << "glyph " << ch;
            EXPECT_EQ(int(bottom - top), glyph.rows) << "glyph " << ch;
            const int x0 = int(std::floor(screenX + left + 0.5f)), y0 = int(std::floor(screenY + top + 0.5f));
            for (int r = 0; r < glyph.rows; ++r)
                for (int x = 0; x < glyph.width; ++x)
                {
                    const int px = x0 + x, py = y0 + r;
                    if (px < 0 || py < 0 || px >= kWidth || py >= kHeight || px + 0.5f >= clipRight)
                        continue;
                    const float a = glyph.pixels[size_t(r) * glyph.width + x] / 255.0f;
                    float& c0 = coverage[size_t(py) * kWidth + px];
                    c0 = c0 * (1 - a) + a;
                }
        }
        for (size_t i = 0; i < coverage.size(); ++i)
            for (int ch = 0; ch < 3; ++ch)
                expected[i * 4 + ch] = uint8_t(coverage[i] * 255.0f + 0.5f);
    }
    static constexpr const char* kLabel = "Vorel GUI 0123 \xC3\xA9\xCE\xA9";
};

class GUITextOracleCaseTest : public GUITextOracleTest
{
};

TEST_P(GUITextOracleCaseTest, GlyphsMatchFreeTypeAndTheClipCutsTheThirdGlyph)
{
    // The engine's bold is the synthetic one of the regular face: no system bold face to find.
    HostDeviceProfile profile = HostDevice::Current().GetProfile();
    const std::vector<std::string> folders = profile.fontFolders;
    profile.fontFolders = {};
    HostDevice::Current().SetProfile(profile);
    DestroySystemFontMap();
    for (const TextCase& c : {TextCase{16, 0}, TextCase{33, 1}})
    {
        SCOPED_TRACE(c.size);
        std::vector<uint8_t> actual, expected;
        std::vector<float> lefts;
        Run(c, 150, actual, expected, lefts);
        int worst = 0, lit = 0;
        for (size_t i = 0; i < actual.size(); i += 4)
            for (int ch = 0; ch < 3; ++ch)
            {
                worst = std::max(worst, std::abs(int(actual[i + ch]) - int(expected[i + ch])));
                lit += expected[i + ch] > 0;
            }
        EXPECT_LE(worst, 2);
        EXPECT_GT(lit, 100);
        // Clipped at the middle of the third glyph.
        ASSERT_GE(lefts.size(), 4u);
        const float cut = std::floor((lefts[2] + lefts[3]) / 2);
        Run(c, cut - 10, actual, expected, lefts);
        worst = 0;
        int rightOfCut = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int ch = 0; ch < 3; ++ch)
                {
                    const size_t i = (size_t(y) * kWidth + x) * 4 + ch;
                    worst = std::max(worst, std::abs(int(actual[i]) - int(expected[i])));
                    if (x >= int(cut))
                        rightOfCut += actual[i];
                }
        EXPECT_LE(worst, 2);
        EXPECT_EQ(rightOfCut, 0);
    }
    profile.fontFolders = folders;
    HostDevice::Current().SetProfile(profile);
    DestroySystemFontMap();
}

INSTANTIATE_TEST_SUITE_P(Levels, GUITextOracleCaseTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param) + "0"; });
}

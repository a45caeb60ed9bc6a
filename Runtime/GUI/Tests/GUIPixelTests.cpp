// GUI drawing to pixels on the real ES 2.0 and ES 3.0 devices: a nine-slice GUI texture with all
// four borders (its golden, and its border pixels exactly the source's), DrawGUITextureSimple at
// 1:1 reproducing the texture exactly, and a GUI text whose ink lies within a pixel of its layout
// rectangle.

#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GUI/DrawGUITexture.h"
#include "Runtime/GUI/GUIText.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/Materials/Tests/MaterialsTestSupport.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Text/SystemFonts.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Meshes/Mesh.h"
#include "Platform/Host/HostDevice.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace
{
const int kSize = 128;

// One pass with blending off (textures) or alpha blending (text): the fragment body decides.
std::string GUIShader(int level, const char* name, const char* body, const char* state)
{
    const bool es3 = level == 3;
    const std::string in = es3 ? "in" : "attribute", out = es3 ? "out" : "varying", fin = es3 ? "in" : "varying";
    std::string fragment = body;
    if (es3)
        for (size_t at; (at = fragment.find("texture2D(")) != std::string::npos;)
            fragment.replace(at, 10, "texture(");
    const std::string program =
        std::string(es3 ? "#version 300 es\n" : "\n") + "#ifdef VERTEX\n" + in + " vec4 _glesVertex;\n" + in +
        " vec4 _glesColor;\n" + in + " vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\n" + out +
        " lowp vec4 tint;\n" + out + " highp vec2 uv;\nuniform highp vec4 _MainTex_ST;\nvoid main () { gl_Position = "
        "glstate_matrix_mvp * _glesVertex; tint = _glesColor; uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + "
        "_MainTex_ST.zw; }\n#endif\n#ifdef FRAGMENT\n" + fin + " lowp vec4 tint;\n" + fin +
        " highp vec2 uv;\nuniform sampler2D _MainTex;\n" + (es3 ? "out lowp vec4 fragColor;\n" : "") +
        "void main () { lowp vec4 c; " + fragment + (es3 ? " fragColor = c;" : " gl_FragColor = c;") + " }\n#endif\n";
    const std::string kind = es3 ? "gles3" : "gles", stub = es3 ? "!!GLES3" : "!!GLES";
    return std::string("Shader \"") + name + "\" {\nProperties { _MainTex (\"T\", 2D) = \"white\" {} }\n"
           "SubShader { Pass { Cull Off ZWrite Off ZTest Always " + state + "\n"
           "  Program \"vp\" { SubProgram \"" + kind + " \" { Bind \"vertex\" Vertex Bind \"color\" Color "
           "Bind \"texcoord\" TexCoord0\n\"" + stub + program + "\" } }\n"
           "  Program \"fp\" { SubProgram \"" + kind + " \" { \"" + stub + "\" } }\n} }\n}\n";
}

// The texel colour of a test texture: distinct in every pixel.
ColorRGBA32 Texel(int x, int y)
{
    return ColorRGBA32{uint8_t(x * 4 + 3), uint8_t(y * 4 + 1), uint8_t((x * 7 + y * 13) & 0xFF), 255};
}

class GUIPixelTest : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        ASSERT_TRUE(GetParam() == 3 ? StartDevice30(kSize) : StartDevice(kSize));
        m_SavedWindow = GetRenderManager().GetWindowRect();
        GetRenderManager().SetWindowRect(Rectf(0, 0, kSize, kSize));
        Material* textureMaterial = Material::CreateFromShaderText(
            GUIShader(GetParam(), "Test/GUITexture", "c = texture2D(_MainTex, uv) * tint;", ""), 0);
        ASSERT_NE(textureMaterial, nullptr);
        m_Shader = textureMaterial->GetShaderPPtr().Get();
        ASSERT_TRUE(m_Shader->IsSupported());
        m_Objects.push_back(m_Shader->GetInstanceID());
        DeleteObjectLocked(textureMaterial);
        SetGUITextureShader(m_Shader);
    }

    void TearDown() override
    {
        SetGUITextureShader(nullptr);
        for (int id : m_GameObjects)
            if (GameObject* go = InstanceIDToObjectOfClass<GameObject>(id))
                DestroyGameObjectHierarchy(*go);
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* o = InstanceIDToObjectNoLock(*it))
                DeleteObjectLocked(o);
        GetRenderManager().SetWindowRect(m_SavedWindow);
        GLES20DeviceTest::TearDown();
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(&MaterialsTestDevice());
        InstallMaterialsTestProgramFactory();
    }

    Texture2D* MakeTexture(int width, int height)
    {
        Texture2D* t = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
        m_Objects.push_back(t->GetInstanceID());
        t->Reset();
        EXPECT_TRUE(t->InitTexture(width, height, kTexFormatRGBA32, 0));
        std::vector<ColorRGBA32> pixels(size_t(width * height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[size_t(y * width + x)] = Texel(x, y);
        t->SetPixels32(0, pixels.data(), pixels.size());
        t->SetFilterMode(0);
        t->SetWrapMode(1);
        t->UpdateImageDataKeepMipmaps();
        return t;
    }

    void Clear()
    {
        const float clear[4] = {0, 0, 0, 1};
        m_Device->SetViewport(0, 0, kSize, kSize);
        m_Device->Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
    }

    std::vector<uint8_t> Read()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        return ReadPixelsTopDown(0, 0, kSize, kSize);
    }

    // The pixel at (x, y) counted from the bottom row.
    static ColorRGBA32 PixelFromBottom(const std::vector<uint8_t>& rows, int x, int y)
    {
        const size_t at = (size_t(kSize - 1 - y) * kSize + size_t(x)) * 4;
        return ColorRGBA32{rows[at], rows[at + 1], rows[at + 2], rows[at + 3]};
    }

    template<class T>
    T* MakeElement(int classID, const Vector3f& position)
    {
        GameObject* go = GameObject::Internal_CreateGameObject("GUI");
        m_GameObjects.push_back(go->GetInstanceID());
        go->QueryComponent<Transform>()->SetPosition(position);
        go->QueryComponent<Transform>()->SetLocalScale(Vector3f(0, 0, 1));
        T* c = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        c->Reset();
        go->AddComponentInternal(*c);
        c->AfterLoad(kAwakeInstantiateOrCreateFromCode);
        return c;
    }

    std::string Golden(const char* name) const { return std::string(name) + (GetParam() == 3 ? "-es3" : "-es2"); }

    GraphicsCaps m_SavedCaps;
    Rectf m_SavedWindow;
    Shader* m_Shader = nullptr;
    std::vector<int> m_Objects;
    std::vector<int> m_GameObjects;
};

TEST_P(GUIPixelTest, NineSliceGUITextureKeepsItsBordersExact)
{
    Texture2D* source = MakeTexture(16, 16);
    GUITexture* element = MakeElement<GUITexture>(ClassID::GUITexture, Vector3f(0.5f, 0.5f, 0));
    element->SetPixelInset(Rectf(-45, -30, 90, 60));
    element->SetBorders(3, 5, 4, 2);
    element->SetColor(ColorRGBA(1, 1, 1, 1));
    element->SetTexture(source);
    Clear();
    element->RenderGUIElement(Rectf(0, 0, kSize, kSize));
    const std::vector<uint8_t> pixels = Read();
    EXPECT_TRUE(MatchesGolden(Golden("GUITextureNineSlice"), kSize, kSize, pixels, 2));

    // The rectangle spans columns 19 .. 108 and rows 34 .. 93 from the bottom.
    const int x0 = 64 - 45, x3 = 64 + 45, y0 = 64 - 30, y3 = 64 + 30;
    int mismatches = 0;
    for (int y = y0; y < y3; ++y)
        for (int x = x0; x < x3; ++x)
        {
            const int bx = x - x0, rx = x3 - 1 - x, by = y - y0, ty = y3 - 1 - y;
            const bool inBorderColumn = bx < 3 || rx < 5;
            const bool inBorderRow = by < 2 || ty < 4;
            if (!inBorderColumn || !inBorderRow)
                continue; // the corners: exact in both directions
            const int tx = bx < 3 ? bx : 15 - rx;
            const int tyy = by < 2 ? by : 15 - ty;
            const ColorRGBA32 want = Texel(tx, tyy), got = PixelFromBottom(pixels, x, y);
            mismatches += want.r != got.r || want.g != got.g || want.b != got.b;
        }
    EXPECT_EQ(mismatches, 0);
    // Along the left border's middle: the column is exact, the rows stretch.
    for (int y = y0 + 2; y < y3 - 4; ++y)
        for (int bx = 0; bx < 3; ++bx)
            EXPECT_EQ(PixelFromBottom(pixels, x0 + bx, y).r, Texel(bx, 0).r) << bx << " " << y;
    // Outside the rectangle nothing is drawn.
    EXPECT_EQ(PixelFromBottom(pixels, x0 - 1, 64).r, 0);
    EXPECT_EQ(PixelFromBottom(pixels, x3, 64).r, 0);
}

TEST_P(GUIPixelTest, DrawGUITextureSimpleAtOneToOneReproducesTheTexture)
{
    Texture2D* source = MakeTexture(64, 64);
    Clear();
    // The immediate-mode GUI's matrix: pixels with y growing down.
    Matrix4x4f identity, projection;
    identity.SetIdentity();
    projection.SetOrtho(0, kSize, kSize, 0, -1, 100);
    m_Device->SetProjectionMatrix(projection.m_Data);
    m_Device->SetViewMatrix(identity.m_Data);
    m_Device->SetWorldMatrix(identity.m_Data);
    DrawGUITextureSimple(Rectf(10, 20, 64, 64), source, ColorRGBA32{255, 255, 255, 255}, nullptr);
    const std::vector<uint8_t> pixels = Read();
    // y grows down: the rectangle's bottom row (screen row 83 from the top) is the texture's row 0.
    int mismatches = 0;
    for (int row = 0; row < 64; ++row)
        for (int x = 0; x < 64; ++x)
        {
            const size_t at = (size_t(20 + row) * kSize + size_t(10 + x)) * 4;
            const ColorRGBA32 want = Texel(x, 63 - row);
            mismatches += pixels[at] != want.r || pixels[at + 1] != want.g || pixels[at + 2] != want.b;
        }
    EXPECT_EQ(mismatches, 0);
    const size_t outside = (size_t(19) * kSize + 10) * 4;
    EXPECT_EQ(pixels[outside], 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, GUIPixelTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 3 ? "ES30" : "ES20"; });
} // namespace

namespace
{
int TextTestFrame()
{
    return 1;
}

std::vector<uint8_t> ReadFontBytes()
{
    std::ifstream in(std::string(VOREL_DEJAVU_FONT_DIR) + "/DejaVuSans.ttf", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The host's system fonts pointed at the folders (none: only the font's own face is used).
void SetSystemFontFolders(const std::vector<std::string>& folders)
{
    HostDeviceProfile profile = HostDevice::Current().GetProfile();
    profile.fontFolders = folders;
    HostDevice::Current().SetProfile(profile);
    DestroySystemFontMap();
}

class GUITextPixelTest : public GUIPixelTest
{
protected:
    void SetUp() override
    {
        GUIPixelTest::SetUp();
        SetFontFrameCounterFunction(&TextTestFrame);
        SetSystemFontFolders({});
        m_Sans = ReadFontBytes();
        ASSERT_FALSE(m_Sans.empty());
        m_Font = static_cast<Font*>(Object::Produce(ClassID::Font, 0, kMemFont, kCreateObjectDefault));
        ASSERT_NE(m_Font, nullptr);
        m_Font->Reset();
        m_Font->SetConvertCase(Font::kDynamicFont);
        m_Font->GetFontData().assign(m_Sans.begin(), m_Sans.end());
        m_Font->SetFontNamesField({"DejaVu Sans"});
        m_Font->SetFontSize(16);
        m_Font->LoadFaceFromFontData();
        // The line spacing and ascent the content builder gives a built-in font: FreeType's metrics.
        FT_Library library;
        FT_Init_FreeType(&library);
        FT_Face face;
        ASSERT_EQ(FT_New_Memory_Face(library, m_Sans.data(), FT_Long(m_Sans.size()), 0, &face), 0);
        FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
        m_Font->SetLineSpacing(float(face->size->metrics.height) / 64.0f);
        m_Font->SetAscent(float(face->size->metrics.ascender) / 64.0f);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        m_FontTexture =
            static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
        m_Objects.push_back(m_FontTexture->GetInstanceID());
        m_Font->SetTexture(PPtr<Texture>(m_FontTexture));
        ASSERT_TRUE(m_Font->ResetCachedTexture());
        Material* material = Material::CreateFromShaderText(
            GUIShader(GetParam(), "Test/GUIText", "c = vec4(tint.rgb, tint.a * texture2D(_MainTex, uv).a);",
                      "Blend SrcAlpha OneMinusSrcAlpha"),
            0);
        ASSERT_NE(material, nullptr);
        m_Objects.push_back(material->GetShaderPPtr().GetInstanceID());
        m_Objects.push_back(material->GetInstanceID());
        material->SetTexture(FastPropertyName("_MainTex"), m_FontTexture);
        m_Font->SetMaterial(PPtr<Material>(material));
        TextMeshGenerator::SetDefaultFont(m_Font);
    }
    void TearDown() override
    {
        TextMeshGenerator::Flush();
        TextMeshGenerator::SetDefaultFont(nullptr);
        if (m_Font)
            DeleteObjectLocked(m_Font);
        SetFontFrameCounterFunction(nullptr);
        SetSystemFontFolders(GetDefaultHostFontFolders());
        GUIPixelTest::TearDown();
    }

    std::vector<uint8_t> m_Sans;
    Font* m_Font = nullptr;
    Texture2D* m_FontTexture = nullptr;
};

struct InkBox
{
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

InkBox FindInk(const std::vector<uint8_t>& rows)
{
    InkBox box;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (rows[(size_t(y) * kSize + size_t(x)) * 4] > 0)
            {
                box.left = std::min(box.left, x), box.right = std::max(box.right, x);
                box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
            }
    return box;
}
} // namespace

TEST_P(GUITextPixelTest, InkLiesWithinAPixelOfTheLayoutRectangle)
{
    struct TextCase
    {
        const char* text;
        int anchor;
        int alignment;
        Vector3f position;
    };
    const TextCase cases[] = {
        {"Vorel", 0, 0, Vector3f(0.2f, 0.7f, 0)},
        {"Vorel", 4, 1, Vector3f(0.5f, 0.5f, 0)},
        {"Tarn\nholm", 8, 2, Vector3f(0.9f, 0.3f, 0)},
    };
    for (const TextCase& c : cases)
    {
        GUIText* text = MakeElement<GUIText>(ClassID::GUIText, c.position);
        text->SetText(c.text);
        text->SetAnchor(c.anchor);
        text->SetAlignment(c.alignment);
        Clear();
        text->RenderGUIElement(Rectf(0, 0, kSize, kSize));
        const std::vector<uint8_t> pixels = Read();
        const InkBox ink = FindInk(pixels);
        const Rectf r = text->GetScreenRect(Rectf(0, 0, kSize, kSize));
        ASSERT_GE(ink.right, 0) << c.text;
        // The rectangle counts from the bottom, the rows from the top.
        const float top = kSize - (r.y + r.height), bottom = kSize - r.y;
        EXPECT_GE(ink.left, int(std::floor(r.x)) - 1) << c.text;
        EXPECT_LE(ink.right, int(std::ceil(r.x + r.width)) + 1) << c.text;
        EXPECT_GE(ink.top, int(std::floor(top)) - 1) << c.text;
        EXPECT_LE(ink.bottom, int(std::ceil(bottom)) + 1) << c.text;
        EXPECT_GT(ink.right - ink.left, int(r.width) - 6) << c.text;
        EXPECT_GT(ink.bottom - ink.top, int(r.height) / 2) << c.text;
        text->SetEnabled(false);
        DestroyGameObjectHierarchy(text->GetGameObject());
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, GUITextPixelTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 3 ? "ES30" : "ES20"; });

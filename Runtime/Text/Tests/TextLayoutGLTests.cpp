// Layouts in the dynamic default font on both devices: the first line's offset, a font texture
// rebuild while a layout begins, and "Hello, world" drawn through the cache compared with
// FreeType's own coverage of each glyph placed at the quad the layout gives.

#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Text/Tests/TextLayoutTestSupport.h"

#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Text/SystemFonts.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D.h"

#include "Platform/Host/HostDevice.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace
{
int s_LayoutFrame = 1;
int LayoutTestFrame()
{
    return s_LayoutFrame;
}

const ColorRGBA32 kWhiteText = {255, 255, 255, 255};

class TextLayoutGLTest : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
protected:
    static constexpr int kTarget = 128;
    void SetUp() override
    {
        GLES20DeviceTest::SetUp();
        ASSERT_TRUE(GetParam() == 3 ? StartDevice30(kTarget) : StartDevice(kTarget));
        SetFontFrameCounterFunction(&LayoutTestFrame);
        SetSystemFontFoldersForTest({});
        sans = ReadFileBytes(DejaVuPath("DejaVuSans"));
        font = MakeDynamicFont(sans, {"DejaVu Sans"}, 16);
        // The line spacing and ascent the content builder gives the built-in font: FreeType's
        // metrics at its size.
        FT_Library library;
        FT_Init_FreeType(&library);
        FT_Face face;
        ASSERT_EQ(FT_New_Memory_Face(library, sans.data(), FT_Long(sans.size()), 0, &face), 0);
        FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
        font->SetLineSpacing(float(face->size->metrics.height) / 64.0f);
        font->SetAscent(float(face->size->metrics.ascender) / 64.0f);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        texture = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
        font->SetTexture(PPtr<Texture>(texture));
        ASSERT_TRUE(font->ResetCachedTexture());
        TextMeshGenerator::SetDefaultFont(font);
    }
    void TearDown() override
    {
        TextMeshGenerator::Flush();
        TextMeshGenerator::SetDefaultFont(nullptr);
        DestroyFont(font);
        DeleteObjectLocked(texture);
        SetFontFrameCounterFunction(nullptr);
        SetSystemFontFoldersForTest(GetDefaultHostFontFolders());
        GLES20DeviceTest::TearDown();
    }
    // One stage: colour the vertex colour, alpha the texture's times the vertex colour's.
    void SetTextStage(TextureID id)
    {
        if (m_Combiners)
            DeleteTextureCombinersGLES(m_Combiners);
        TextureStageDescGLES stage = {};
        stage.colorCombiner = int(MakeCombinerDescriptorGLES(0, kPrimary, 0, kPrev, 0, 1));
        stage.alphaCombiner = int(MakeCombinerDescriptorGLES(1, kTex, 0, kPrimary, 0, 1));
        m_Combiners = CreateTextureCombinersGLES(1, &stage);
        TexEnvData env = {};
        env.textureID = id;
        env.flags = uint16_t(kTexDim2D | 0x100);
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        memcpy(env.matrix, kIdentity, sizeof(kIdentity));
        Vector4f color(1, 1, 1, 1);
        TextureStageSet set = {1, &env, &color, reinterpret_cast<const TextureCombinersHandle*>(m_Combiners)};
        Gles().SetTexturesThreadable(set);
    }
    std::vector<uint8_t> sans;
    Font* font = nullptr;
    Texture2D* texture = nullptr;
};

TEST_P(TextLayoutGLTest, TheFirstLineOfADynamicFontMovesByTheAscentOffset)
{
    LogRecorder log;
    TextLayoutSettings settings;
    settings.richText = true;
    const float L = font->GetLineSpacing(16), A = font->GetAscent();
    ASSERT_GT(A, 0.0f);
    ASSERT_NE(std::floor(A), std::floor(L));
    // A plain first line: offset A x (16 / 16 - 1) = 0.
    LaidOutText plain("ab\nc", font, settings);
    EXPECT_NEAR(plain.builder->GetFirstLineOffset(), 0.0f, 1e-3);
    EXPECT_NEAR(plain.builder->GetCursorPositions()[3].y, L, 1e-3);
    // Size 32 on the first line: offset A x (32 / 16 - 1) = A, not the growth 2L - L; the line is
    // L + A high, the second line starts there and the rectangle leaves the offset out.
    LaidOutText tall("a<size=32>b</size>\nc", font, settings);
    EXPECT_NEAR(tall.builder->GetFirstLineOffset(), A, 1e-3);
    EXPECT_NEAR(tall.builder->GetCursorPositions()[0].y, A, 1e-3);
    ASSERT_EQ(tall.builder->GetLineHeights().size(), 2u);
    EXPECT_NEAR(tall.builder->GetLineHeights()[0], L + A, 1e-3);
    EXPECT_NEAR(tall.builder->GetCursorPositions()[19].y, L + A, 1e-3);
    EXPECT_NEAR(tall.builder->GetTextRect().height, L + A + L - A, 1e-3);
    // With a wrap the offset applies at the first break instead.
    settings.wrapWidth = 1.0f;
    LaidOutText wrapped("a<size=32>b</size>", font, settings);
    EXPECT_NEAR(wrapped.builder->GetFirstLineOffset(), 0.0f, 1e-3);
}

TEST_P(TextLayoutGLTest, AFontRebuildWhileBeginningFlushesTheCacheButKeepsTheNewEntry)
{
    s_LayoutFrame = 1;
    GameObject* go = GameObject::Internal_CreateGameObject("Rebuilt");
    TextMesh* mesh = static_cast<TextMesh*>(Object::Produce(ClassID::TextMesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    go->AddComponentInternal(*mesh);
    mesh->SetText("old");
    TextMeshGenerator::Get(Utf16("old entry"), font, 0, 0, 0, 4, 1, false, true, kWhiteText);
    const size_t entriesBefore = TextMeshGenerator::GetEntryCount();
    EXPECT_GE(entriesBefore, 2u);
    const size_t rebuildsBefore = TextMesh::GetRebuildCount();
    const int heightBefore = font->GetTexHeight();

    // Many large glyphs: the 256 x 256 texture overflows while the layout begins.
    std::string big;
    for (char c = 'A'; c <= 'Z'; ++c)
        big.push_back(c);
    s_LayoutFrame = 2;
    TextMeshGenerator* entry = TextMeshGenerator::Get(Utf16(big), font, 0, 0, 0, 4, 1, false, true, kWhiteText, 80);
    EXPECT_TRUE(font->GetTexHeight() > heightBefore || font->GetTexWidth() > 256);
    // Every entry made before is gone; the new one and the text mesh's rebuilt one are there.
    EXPECT_EQ(TextMeshGenerator::GetEntryCount(), 2u);
    EXPECT_GT(TextMesh::GetRebuildCount(), rebuildsBefore);
    EXPECT_EQ(mesh->GetMesh()->GetVertexCount(), 16u);
    // The new entry's quads carry the characters' places in the rebuilt texture.
    std::vector<Vector2f> uv(entry->GetMesh()->GetVertexCount());
    entry->GetMesh()->GetUv(0, uv.data());
    for (int i = 0; i < 26; ++i)
    {
        Rectf vert, rect;
        bool flipped = false;
        font->GetCharacterRenderInfo(big[size_t(i)], 80, 0, vert, rect, flipped);
        EXPECT_FLOAT_EQ(uv[size_t(4 * i + 3)].x, rect.x) << i;
        EXPECT_FLOAT_EQ(uv[size_t(4 * i + 3)].y, rect.y) << i;
        EXPECT_FLOAT_EQ(uv[size_t(4 * i + 1)].x, rect.x + rect.width) << i;
    }
    DestroyGameObjectHierarchy(*go);
}

TEST_P(TextLayoutGLTest, HelloWorldMatchesFreeTypeCoverageAtTheLayoutsQuads)
{
    const std::string text = "Hello, world";
    TextMeshGenerator* entry = TextMeshGenerator::Get(Utf16(text), font, 4, 3, 0, 4, 1, false, true, kWhiteText);
    const Rectf rect(3, 5, 120, 100);
    const Vector2f offset = entry->GetTextOffset(rect);
    ASSERT_EQ(offset.x, std::floor(offset.x));
    ASSERT_EQ(offset.y, std::floor(offset.y));

    const float black[4] = {0, 0, 0, 0};
    Gles().Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    DefaultState(false, true);
    const float S = float(kTarget);
    const float projection[16] = {2 / S, 0, 0, 0, 0, -2 / S, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
    Gles().SetProjectionMatrix(projection);
    const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, offset.x, offset.y, 0, 1};
    Gles().SetWorldMatrix(world);
    const TextureID id = texture->GetTextureID();
    Gles().SetTextureParams(id, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
    // The text material's combiners: the vertex colour, alpha the glyph's coverage times its alpha.
    SetTextStage(id);
    entry->Render(PositionColorUV());
    SetStages(0, nullptr, 0);
    const std::vector<uint8_t> rows = Capture();

    // The oracle: every glyph from FreeType directly, composited at its quad in text order.
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    ASSERT_EQ(FT_New_Memory_Face(library, sans.data(), FT_Long(sans.size()), 0, &face), 0);
    FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
    std::vector<float> expected(size_t(kTarget) * kTarget, 0.0f);
    std::vector<bool> inQuad(expected.size(), false);
    std::vector<Vector3f> positions(entry->GetMesh()->GetVertexCount());
    entry->GetMesh()->CopyVertexPositions(positions.data());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == ' ')
            continue;
        ASSERT_EQ(FT_Load_Char(face, FT_ULong(text[i]), GetFontLoadFlags(font->GetFontRenderingMode())), 0);
        ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
        const FT_Bitmap& b = face->glyph->bitmap;
        const int left = int(positions[4 * i].x + offset.x), top = int(positions[4 * i].y + offset.y);
        EXPECT_EQ(int(positions[4 * i + 2].x - positions[4 * i].x), int(b.width)) << text[i];
        EXPECT_EQ(int(positions[4 * i + 2].y - positions[4 * i].y), int(b.rows)) << text[i];
        for (int r = 0; r < int(b.rows); ++r)
            for (int c = 0; c < int(b.width); ++c)
            {
                const int x = left + c, y = top + r;
                ASSERT_TRUE(x >= 0 && y >= 0 && x < kTarget && y < kTarget);
                const float a = b.buffer[r * b.pitch + c] / 255.0f;
                float& d = expected[size_t(y) * kTarget + x];
                d = a + d * (1.0f - a);
                inQuad[size_t(y) * kTarget + x] = true;
            }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    int worst = 0, inkLeft = kTarget, inkRight = -1, inkTop = kTarget, inkBottom = -1;
    for (int y = 0; y < kTarget; ++y)
        for (int x = 0; x < kTarget; ++x)
        {
            const int got = rows[(size_t(y) * kTarget + x) * 4];
            const int want = int(std::lround(expected[size_t(y) * kTarget + x] * 255.0f));
            if (!inQuad[size_t(y) * kTarget + x])
            {
                EXPECT_EQ(got, 0) << x << "," << y;
            }
            worst = std::max(worst, std::abs(got - want));
            if (got > 0)
            {
                inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
                inkTop = std::min(inkTop, y), inkBottom = std::max(inkBottom, y);
            }
        }
    EXPECT_LE(worst, 2);
    // The ink lies inside the layout's rectangle, give or take a pixel.
    const Rectf& r = entry->GetTextRect();
    ASSERT_GE(inkRight, 0);
    EXPECT_GE(inkLeft, int(offset.x + r.x) - 1);
    EXPECT_LE(inkRight + 1, int(offset.x + r.x + r.width) + 1);
    EXPECT_GE(inkTop, int(offset.y + r.y) - 1);
    EXPECT_LE(inkBottom + 1, int(offset.y + r.y + r.height) + 1);
    EXPECT_GT(inkRight - inkLeft, int(r.width) - 4);
}


// The glyphs of the inked picture: the bounding box of the non-zero pixels of channel 0.
struct InkBox
{
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
InkBox FindInk(const std::vector<uint8_t>& rows, int size)
{
    InkBox box;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (rows[(size_t(y) * size + x) * 4] > 0)
            {
                box.left = std::min(box.left, x), box.right = std::max(box.right, x);
                box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
            }
    return box;
}

TEST_P(TextLayoutGLTest, ATextMeshUnderACameraDrawsTheLayoutThroughItsMatrix)
{
    const Rectf savedWindow = GetRenderManager().GetWindowRect();
    GetRenderManager().SetWindowRect(Rectf(0, 0, float(kTarget), float(kTarget)));
    GameObject* eye = CreateGameObjectWithComponents("Eye", {"Transform", "Camera"});
    ASSERT_NE(eye, nullptr);
    Camera* camera = static_cast<Camera*>(eye->QueryComponentExactClass(ClassID::Camera));
    eye->GetTransformPtr()->SetPosition(Vector3f(0.2f, 0.1f, -10));
    GameObject* sign = CreateGameObjectWithComponents("Sign", {"Transform", "MeshRenderer", "TextMesh"});
    ASSERT_NE(sign, nullptr);
    TextMesh* text = static_cast<TextMesh*>(sign->QueryComponentExactClass(ClassID::TextMesh));
    font->SetPixelScale(0.1f);
    text->SetText("Vorel");
    text->SetAnchor(4);
    TextMeshGenerator* layout = TextMeshGenerator::Get(Utf16("Vorel"), font, 4, 0, 0, 4, 1, true, false, kWhiteText);
    const Rectf rect = layout->GetTextRect();

    const TextureID id = texture->GetTextureID();
    Gles().SetTextureParams(id, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
    auto draw = [&]() {
        const float black[4] = {0, 0, 0, 0};
        Gles().Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
        DefaultState(false, true);
        Gles().SetViewMatrix(camera->GetWorldToCameraMatrix().m_Data);
        Gles().SetProjectionMatrix(camera->GetProjectionMatrix().m_Data);
        SetTextStage(id);
        DrawMeshNowWithMatrix(PositionColorUV(), *text->GetMesh(), sign->GetTransformPtr()->GetLocalToWorldMatrix(), 0);
        SetStages(0, nullptr, 0);
        return Capture();
    };

    // Perspective: the ink within a pixel of the layout rectangle's projected corners.
    const std::vector<uint8_t> perspective = draw();
    const InkBox ink = FindInk(perspective, kTarget);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int corner = 0; corner < 4; ++corner)
    {
        const Vector3f layoutPoint((corner & 1) ? rect.x + rect.width : rect.x, (corner & 2) ? rect.height : 0, 0);
        const Vector3f local = text->GetLayoutMatrix().MultiplyPoint3(layoutPoint);
        const Vector3f screen = camera->WorldToScreenPoint(local);
        minX = std::min(minX, screen.x), maxX = std::max(maxX, screen.x);
        const float top = float(kTarget) - screen.y; // screen y grows upwards
        minY = std::min(minY, top), maxY = std::max(maxY, top);
    }
    ASSERT_GE(ink.right, 0);
    EXPECT_GE(ink.left, int(std::floor(minX)) - 1);
    EXPECT_LE(ink.right, int(std::ceil(maxX)) + 1);
    EXPECT_GE(ink.top, int(std::floor(minY)) - 1);
    EXPECT_LE(ink.bottom, int(std::ceil(maxY)) + 1);
    EXPECT_GT(ink.right - ink.left, int(maxX - minX) - 6);

    // Orthographic, one layout pixel a target pixel (0.1 units), the layout origin on a pixel
    // corner: the picture is FreeType's coverage of each glyph at its layout quad.
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(0.1f * kTarget / 2);
    eye->GetTransformPtr()->SetPosition(Vector3f(0, 0, -10));
    text->SetAnchor(0);
    const std::vector<uint8_t> ortho = draw();
    TextMeshGenerator* upperLeft = TextMeshGenerator::Get(Utf16("Vorel"), font, 0, 0, 0, 4, 1, true, false, kWhiteText);
    std::vector<Vector3f> positions(upperLeft->GetMesh()->GetVertexCount());
    upperLeft->GetMesh()->CopyVertexPositions(positions.data());
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    ASSERT_EQ(FT_New_Memory_Face(library, sans.data(), FT_Long(sans.size()), 0, &face), 0);
    FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
    std::vector<float> expected(size_t(kTarget) * kTarget, 0.0f);
    const std::string word = "Vorel";
    for (size_t i = 0; i < word.size(); ++i)
    {
        ASSERT_EQ(FT_Load_Char(face, FT_ULong(word[i]), GetFontLoadFlags(font->GetFontRenderingMode())), 0);
        ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
        const FT_Bitmap& b = face->glyph->bitmap;
        const float left = positions[4 * i].x + kTarget / 2, top = positions[4 * i].y + kTarget / 2;
        ASSERT_EQ(left, std::floor(left)) << word[i];
        ASSERT_EQ(top, std::floor(top)) << word[i];
        for (int r = 0; r < int(b.rows); ++r)
            for (int c = 0; c < int(b.width); ++c)
            {
                const float a = b.buffer[r * b.pitch + c] / 255.0f;
                float& d = expected[size_t(int(top) + r) * kTarget + size_t(int(left) + c)];
                d = a + d * (1.0f - a);
            }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    int worst = 0;
    for (size_t p = 0; p < expected.size(); ++p)
        worst = std::max(worst, std::abs(int(ortho[p * 4]) - int(std::lround(expected[p] * 255.0f))));
    EXPECT_LE(worst, 2);

    DestroyGameObjectHierarchy(*sign);
    DestroyGameObjectHierarchy(*eye);
    GetRenderManager().SetWindowRect(savedWindow);
}

INSTANTIATE_TEST_SUITE_P(Devices, TextLayoutGLTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 3 ? "ES30" : "ES20"; });
} // namespace

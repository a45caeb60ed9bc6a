// GUI textures and DrawGUITexture on the chunk-keeping device: placement by the transform and the
// pixel inset, rounding of the corners, nine-slice texture coordinates, vertex and index counts,
// refusals, the padding scale of restricted-NPOT textures and the stored form.

#include "Runtime/GUI/Tests/GUITestSupport.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/GUI/DrawGUITexture.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

namespace
{
const char kGUITextureShader[] = "Shader \"Test/GUITexture\" {\n"
                                 "Properties { _MainTex (\"Texture\", 2D) = \"white\" {} }\n"
                                 "SubShader { Pass { SetTexture [_MainTex] { combine texture * primary } } }\n"
                                 "}\n";
const ColorRGBA32 kWhite = {255, 255, 255, 255};
} // namespace

class GUITextureTest : public GUITest
{
protected:
    void UseTestShader() { SetGUITextureShader(MakeShader(kGUITextureShader)); }
};

TEST_F(GUITextureTest, ScreenRectFromPositionScaleAndInset)
{
    struct PlacementCase
    {
        Vector3f position, scale;
        Rectf inset;
        Rectf expected; // in the 200 x 100 camera rectangle
    };
    const PlacementCase cases[] = {
        {Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 1), Rectf(-32, -32, 64, 64), Rectf(68, 18, 64, 64)},
        {Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 1), Rectf(0, 0, 0, 0), Rectf(0, 0, 200, 100)},
        {Vector3f(0.25f, 0.5f, 0), Vector3f(0.5f, 0.2f, 1), Rectf(1, 2, 3, 4), Rectf(1, 42, 103, 24)},
    };
    for (const PlacementCase& c : cases)
    {
        GUITexture* element = MakeElement<GUITexture>(ClassID::GUITexture, c.position, c.scale);
        element->SetPixelInset(c.inset);
        element->SetTexture(texture);
        const Rectf r = element->GetScreenRect(Rectf(0, 0, 200, 100));
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
        EXPECT_FLOAT_EQ(r.width, c.expected.width);
        EXPECT_FLOAT_EQ(r.height, c.expected.height);
    }
    // Drawn: exactly the 64 x 64 pixels centred in the camera rectangle.
    GUITexture* centred = MakeTextureElement(Vector3f(0.5f, 0.5f, 0), Rectf(-32, -32, 64, 64), texture);
    device.recorder.chunks.clear();
    centred->RenderGUIElement(Rectf(0, 0, 200, 100));
    ASSERT_EQ(device.recorder.chunks.size(), 1u);
    const GUIChunk& chunk = device.recorder.chunks[0];
    EXPECT_EQ(chunk.minX(), 68.0f);
    EXPECT_EQ(chunk.maxX(), 132.0f);
    EXPECT_EQ(chunk.minY(), 18.0f);
    EXPECT_EQ(chunk.maxY(), 82.0f);
    EXPECT_EQ(chunk.channelMask, 13u);
    // The default colour (0.5 grey) becomes 128.
    EXPECT_EQ(chunk.vertices[0].color.r, 128);
    EXPECT_EQ(chunk.vertices[0].color.a, 128);
}

TEST_F(GUITextureTest, CornersRoundHalfAwayFromZero)
{
    struct RoundCase
    {
        float value;
        int rounded;
    };
    const RoundCase cases[] = {{10.4f, 10}, {10.4f + 99.3f, 110}, {-10.4f, -10}, {0.5f, 1},
                               {-0.5f, -1}, {0.49f, 0},          {-0.49f, 0},   {2.5f, 3}};
    for (const RoundCase& c : cases)
        EXPECT_EQ(RoundGUICoordinate(c.value), c.rounded) << c.value;

    GUITexture* element = MakeTextureElement(Vector3f(0, 0, 0), Rectf(0, 0, 0, 0), texture);
    ASSERT_TRUE(element->FillNineSliceMesh(Rectf(10.4f, -10.4f, 99.3f, 20.0f)));
    const GUIChunk& chunk = device.recorder.chunks.back();
    EXPECT_EQ(chunk.minX(), 10.0f);
    EXPECT_EQ(chunk.maxX(), 110.0f);
    EXPECT_EQ(chunk.minY(), -10.0f);
    EXPECT_EQ(chunk.maxY(), 10.0f);
}

TEST_F(GUITextureTest, NineSliceCoordinatesFollowTheBorders)
{
    GUITexture* element = MakeTextureElement(Vector3f(0, 0, 0), Rectf(0, 0, 0, 0), texture);
    element->SetBorders(8, 6, 4, 2);
    device.recorder.chunks.clear();
    ASSERT_TRUE(element->FillNineSliceMesh(Rectf(0, 0, 100, 50)));
    const GUIChunk& chunk = device.recorder.chunks.back();
    ASSERT_EQ(chunk.vertices.size(), 16u);
    ASSERT_EQ(chunk.indices.size(), 54u);
    const float us[4] = {0.0f, 0.125f, 0.90625f, 1.0f};
    const float xs[4] = {0, 8, 94, 100};
    const float vs[4] = {0.0f, 2.0f / 64, 1.0f - 4.0f / 64, 1.0f};
    const float ys[4] = {0, 2, 46, 50};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
        {
            const GUIVertexRecord& v = chunk.vertices[size_t(4 * j + i)];
            EXPECT_FLOAT_EQ(v.u, us[i]) << i << j;
            EXPECT_FLOAT_EQ(v.v, vs[j]) << i << j;
            EXPECT_EQ(v.x, xs[i]) << i << j;
            EXPECT_EQ(v.y, ys[j]) << i << j;
        }
    // The first cell's two triangles, the last cell's second.
    EXPECT_EQ(std::vector<uint16_t>(chunk.indices.begin(), chunk.indices.begin() + 6),
              (std::vector<uint16_t>{0, 4, 1, 1, 4, 5}));
    EXPECT_EQ(std::vector<uint16_t>(chunk.indices.end() - 3, chunk.indices.end()), (std::vector<uint16_t>{11, 14, 15}));

    // Borders wider than the rectangle cross without clamping.
    element->SetBorders(80, 60, 0, 0);
    ASSERT_TRUE(element->FillNineSliceMesh(Rectf(0, 0, 100, 50)));
    EXPECT_EQ(device.recorder.chunks.back().vertices[1].x, 80.0f);
    EXPECT_EQ(device.recorder.chunks.back().vertices[2].x, 40.0f);

    device.recorder.refuse = true;
    EXPECT_FALSE(element->FillNineSliceMesh(Rectf(0, 0, 100, 50)));
    device.recorder.refuse = false;
}

TEST_F(GUITextureTest, DrawGUITextureCountsBordersAndRefusals)
{
    UseTestShader();
    struct BorderCase
    {
        int left, right, top, bottom;
        size_t vertices, indices;
    };
    const BorderCase cases[] = {{0, 0, 0, 0, 4, 6}, {1, 0, 0, 0, 16, 54}, {0, 0, 0, 3, 16, 54}, {2, 2, 2, 2, 16, 54}};
    for (const BorderCase& c : cases)
    {
        device.recorder.chunks.clear();
        DrawGUITexture(Rectf(10, 20, 64, 32), texture, Rectf(0, 0, 1, 1), c.left, c.right, c.top, c.bottom, kWhite,
                       nullptr);
        ASSERT_EQ(device.recorder.chunks.size(), 1u);
        EXPECT_EQ(device.recorder.chunks[0].vertices.size(), c.vertices);
        EXPECT_EQ(device.recorder.chunks[0].indices.size(), c.indices);
        EXPECT_EQ(device.recorder.chunks[0].draws, 1) << "one pass";
    }
    // The quad: the first row at y + height carries the source's bottom.
    device.recorder.chunks.clear();
    const ColorRGBA32 tint = {10, 20, 30, 40};
    DrawGUITexture(Rectf(10, 20, 64, 32), texture, Rectf(0.25f, 0.5f, 0.5f, 0.25f), 0, 0, 0, 0, tint, nullptr);
    const GUIChunk& quad = device.recorder.chunks[0];
    EXPECT_EQ(quad.indices, (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));
    EXPECT_EQ(quad.vertices[0].x, 10.0f);
    EXPECT_EQ(quad.vertices[0].y, 52.0f);
    EXPECT_FLOAT_EQ(quad.vertices[0].v, 0.5f);
    EXPECT_FLOAT_EQ(quad.vertices[3].u, 0.75f);
    EXPECT_FLOAT_EQ(quad.vertices[3].v, 0.75f);
    EXPECT_EQ(quad.vertices[3].y, 20.0f);
    EXPECT_EQ(quad.vertices[2].color.b, 30) << "the colour unchanged";

    // Borders: columns and rows in from the corners, texture coordinates in from the source's.
    device.recorder.chunks.clear();
    DrawGUITextureWithBorders(Rectf(0, 0, 64, 64), texture, 8, 6, 4, 2, kWhite, nullptr);
    const GUIChunk& sliced = device.recorder.chunks[0];
    EXPECT_EQ(sliced.vertices[1].x, 8.0f);
    EXPECT_EQ(sliced.vertices[2].x, 58.0f);
    EXPECT_FLOAT_EQ(sliced.vertices[1].u, 0.125f);
    EXPECT_FLOAT_EQ(sliced.vertices[2].u, 0.90625f);
    EXPECT_EQ(sliced.vertices[4].y, 62.0f) << "ya - bottom";
    EXPECT_EQ(sliced.vertices[8].y, 4.0f) << "yb + top";
    EXPECT_FLOAT_EQ(sliced.vertices[4].v, 2.0f / 64);

    device.recorder.chunks.clear();
    TakeErrors();
    DrawGUITextureSimple(Rectf(0, 0, 10, 10), nullptr, kWhite, nullptr);
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("DrawGUITexture: texture is null"), std::string::npos);
    EXPECT_TRUE(device.recorder.chunks.empty());

    device.recorder.refuse = true;
    DrawGUITextureSimple(Rectf(0, 0, 10, 10), texture, kWhite, nullptr);
    device.recorder.refuse = false;
    EXPECT_TRUE(device.recorder.chunks.empty());
}

TEST_F(GUITextureTest, PaddedNPOTTexturesAreScaledByDataOverUploadedSize)
{
    UseTestShader();
    const GraphicsCaps saved = GetGraphicsCaps();
    const int savedLimit = Texture::GetMasterTextureLimit();
    struct PaddingCase
    {
        int npot, width, height, flags, limit;
        float fx, fy;
        bool padded;
    };
    const PaddingCase cases[] = {
        {1, 101, 60, Texture2D::kMipmapMask, 0, 101.0f / 128, 60.0f / 64, true},
        {1, 101, 60, Texture2D::kMipmapMask, 1, 50.0f / 64, 30.0f / 32, true},
        {1, 101, 60, 0, 1, 1, 1, false},               // restricted NPOT takes it without mipmaps
        {2, 101, 60, Texture2D::kMipmapMask, 0, 1, 1, false},
        {0, 64, 32, Texture2D::kMipmapMask, 0, 1, 1, false}, // powers of two
    };
    const FastPropertyName mainTex("_MainTex");
    for (const PaddingCase& c : cases)
    {
        GetGraphicsCaps().npot = c.npot;
        Texture::SetMasterTextureLimit(c.limit, false);
        Texture2D* npot = MakeTexture(c.width, c.height, c.flags);
        GUITexture* element = MakeTextureElement(Vector3f(0.5f, 0.5f, 0), Rectf(0, 0, 10, 10), npot);
        Tintscript::PropertySheet* sheet = element->GetPropertySheet();
        ASSERT_NE(sheet, nullptr);
        Tintscript::TexEnvEntry* entry = sheet->FindTexEnv(mainTex);
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->scaleOffsetValue, nullptr);
        EXPECT_FLOAT_EQ(entry->scaleOffsetValue->x, c.fx) << c.npot << " " << c.limit << " " << c.flags;
        EXPECT_FLOAT_EQ(entry->scaleOffsetValue->y, c.fy) << c.npot << " " << c.limit << " " << c.flags;
        if (c.padded)
        {
            EXPECT_EQ(entry->texEnv->m_TextureID, npot->GetUnscaledTextureID());
            EXPECT_NE(npot->GetUnscaledTextureID(), npot->GetTextureID());
        }
        // DrawGUITexture binds the shared material's sheet the same way.
        DrawGUITextureSimple(Rectf(0, 0, 10, 10), npot, kWhite, nullptr);
        Tintscript::TexEnvEntry* shared = GetGUITextureMaterial()->GetPropertySheet()->FindTexEnv(mainTex);
        ASSERT_NE(shared, nullptr);
        EXPECT_FLOAT_EQ(shared->scaleOffsetValue->x, c.fx * npot->GetUVScaleX());
    }
    Texture::SetMasterTextureLimit(savedLimit, false);
    GetGraphicsCaps() = saved;
}

TEST_F(GUITextureTest, SheetIsRebuiltWhenTheTextureChangesSize)
{
    UseTestShader();
    GUITexture* element = MakeTextureElement(Vector3f(0.5f, 0.5f, 0), Rectf(0, 0, 10, 10), texture);
    Tintscript::PropertySheet* first = element->GetPropertySheet();
    ASSERT_NE(first, nullptr);
    element->RenderGUIElement(Rectf(0, 0, 200, 100));
    EXPECT_EQ(element->GetPropertySheet(), first) << "unchanged: no rebuild";
    ASSERT_TRUE(texture->Resize(32, 32, kTexFormatRGBA32, false));
    element->RenderGUIElement(Rectf(0, 0, 200, 100));
    EXPECT_NE(element->GetPropertySheet(), nullptr);
    // Without a texture nothing is drawn and the last sheet stays.
    Tintscript::PropertySheet* kept = element->GetPropertySheet();
    element->SetTexture(nullptr);
    EXPECT_EQ(element->GetPropertySheet(), kept);
    device.recorder.chunks.clear();
    element->RenderGUIElement(Rectf(0, 0, 200, 100));
    EXPECT_TRUE(device.recorder.chunks.empty());
}

TEST_F(GUITextureTest, StoredFormRoundTripsAndDescribesItsFields)
{
    StoredBytes fixture;
    fixture.Ref(0, 0).U8(1).Align(); // m_GameObject, m_Enabled
    fixture.Ref(4444, 0);            // m_Texture
    fixture.F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f);
    fixture.F32(-32).F32(-16).F32(64).F32(32);
    fixture.I32(1).I32(2).I32(3).I32(4);
    ScopedObjectForTest holder(Object::Produce(ClassID::GUITexture, 0, kMemBaseObject, kCreateObjectDefault));
    GUITexture& element = *static_cast<GUITexture*>(static_cast<Component*>(holder.Get()));
    BinaryReadTransfer reader(fixture.data.data(), fixture.data.size());
    element.TransferRead(reader);
    ASSERT_FALSE(reader.IsCorrupted());
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_EQ(element.GetColor(), ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(element.GetPixelInset().width, 64.0f);
    EXPECT_EQ(element.GetLeftBorder(), 1);
    EXPECT_EQ(element.GetBottomBorder(), 4);
    BinaryWriteTransfer writer;
    element.TransferWrite(writer);
    EXPECT_EQ(writer.GetBuffer(), fixture.data);

    BinaryReadTransfer shortReader(fixture.data.data(), fixture.data.size() - 2);
    element.TransferRead(shortReader);
    EXPECT_TRUE(shortReader.IsCorrupted());

    TypeTree tree;
    GenerateTypeTree(element, tree, 0);
    EXPECT_EQ(tree.type, "GUITexture");
    const char* names[] = {"m_GameObject", "m_Enabled", "m_Texture", "m_Color", "m_PixelInset",
                           "m_LeftBorder", "m_RightBorder", "m_TopBorder", "m_BottomBorder"};
    ASSERT_EQ(tree.children.size(), sizeof(names) / sizeof(names[0]));
    size_t i = 0;
    for (const TypeTree& child : tree.children)
    {
        EXPECT_EQ(child.name, names[i]);
        if (child.name == "m_Texture")
        {
            EXPECT_EQ(child.metaFlags & 2048u, 2048u);
        }
        if (child.name == "m_Color")
        {
            EXPECT_EQ(child.type, "ColorRGBA");
            EXPECT_EQ(child.metaFlags & 0x200800u, 0x200800u);
            ASSERT_EQ(child.children.size(), 4u);
            const char* channels[] = {"r", "g", "b", "a"};
            size_t c = 0;
            for (const TypeTree& channel : child.children)
            {
                EXPECT_EQ(channel.name, channels[c]);
                EXPECT_EQ(channel.type, "float");
                EXPECT_EQ(channel.metaFlags & 1u, 1u) << channels[c];
                ++c;
            }
        }
        if (child.name == "m_PixelInset")
        {
            EXPECT_EQ(child.version, 2);
        }
        ++i;
    }
}

// Sprite: the quad and the tight outline mesh, bounds, texture coordinates, the UV and padding
// vectors, the packing refusals, and the stored form with its hostile-bytes checks.

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/ResourceImage.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/PersistentTestSupport.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Tests/Image/StoredForms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
template<class T>
T* ProduceSpriteObject()
{
    return static_cast<T*>(Object::Produce(T::kClassID, 0, kMemTexture, kCreateObjectDefault));
}

class SpriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedCaps = GetGraphicsCaps();
        GetGraphicsCaps().npot = 2;
        SetGfxDevice(&device);
        texture = ProduceSpriteObject<Texture2D>();
        sprite = ProduceSpriteObject<Sprite>();
    }
    void TearDown() override
    {
        DeleteObjectLocked(sprite);
        DeleteObjectLocked(texture);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = savedCaps;
    }
    // A texture of the size, transparent except the pixels opaque() chooses.
    template<class Opaque>
    void Paint(int width, int height, Opaque opaque, int flags = 0)
    {
        ASSERT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, flags));
        ImageReference top;
        ASSERT_TRUE(texture->GetImageReference(&top, 0, 0));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                uint8_t* p = top.GetRowPtr(y) + x * 4;
                const bool solid = opaque(x, y);
                p[0] = p[1] = p[2] = 200;
                p[3] = solid ? 255 : 0;
            }
    }
    GraphicsCaps savedCaps;
    GfxDeviceRecording device;
    Texture2D* texture = nullptr;
    Sprite* sprite = nullptr;
};

float Cross(const SpriteVertex& a, const SpriteVertex& b, const SpriteVertex& c)
{
    return (b.pos.x - a.pos.x) * (c.pos.y - a.pos.y) - (b.pos.y - a.pos.y) * (c.pos.x - a.pos.x);
}

// Whether (x, y) lies in a triangle of the mesh.
bool Covered(const SpriteRenderData& rd, float x, float y)
{
    SpriteVertex p;
    p.pos = Vector3f(x, y, 0);
    for (size_t i = 0; i + 2 < rd.indices.size(); i += 3)
    {
        const SpriteVertex &a = rd.vertices[rd.indices[i]], &b = rd.vertices[rd.indices[i + 1]],
                           &c = rd.vertices[rd.indices[i + 2]];
        const float d1 = Cross(a, b, p), d2 = Cross(b, c, p), d3 = Cross(c, a, p);
        const bool hasNeg = d1 < -1e-7f || d2 < -1e-7f || d3 < -1e-7f;
        const bool hasPos = d1 > 1e-7f || d2 > 1e-7f || d3 > 1e-7f;
        if (!(hasNeg && hasPos))
            return true;
    }
    return false;
}
} // namespace

TEST_F(SpriteTest, QuadFromThePivot)
{
    Paint(128, 64, [](int, int) { return true; });
    sprite->Create(texture, Rectf(0, 0, 100, 50), Vector2f(0.5f, 0.5f), 100, 0, false, Vector4f(0, 0, 0, 0));
    EXPECT_EQ(sprite->GetOffset().x, 0.0f);
    EXPECT_EQ(sprite->GetOffset().y, 0.0f);
    const SpriteRenderData& rd = sprite->GetRenderDataConst();
    ASSERT_EQ(rd.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(rd.vertices[0].pos.x, -0.5f);
    EXPECT_FLOAT_EQ(rd.vertices[0].pos.y, 0.25f);
    EXPECT_FLOAT_EQ(rd.vertices[3].pos.x, 0.5f);
    EXPECT_FLOAT_EQ(rd.vertices[3].pos.y, -0.25f);
    EXPECT_EQ(rd.indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_FALSE(sprite->IsTightMesh());
    EXPECT_TRUE(rd.settingsRaw & SpriteRenderData::kUVsFromPositions);

    sprite->Create(texture, Rectf(10, 20, 64, 32), Vector2f(0, 0), 100, 0, false, Vector4f(0, 0, 0, 0));
    const SpriteRenderData& corner = sprite->GetRenderDataConst();
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const SpriteVertex& v : corner.vertices)
    {
        minX = std::min(minX, v.pos.x), maxX = std::max(maxX, v.pos.x);
        minY = std::min(minY, v.pos.y), maxY = std::max(maxY, v.pos.y);
    }
    EXPECT_NEAR(minX, 0.0f, 1e-6f);
    EXPECT_NEAR(maxX, 0.64f, 1e-6f);
    EXPECT_NEAR(minY, 0.0f, 1e-6f);
    EXPECT_NEAR(maxY, 0.32f, 1e-6f);
    // Texture coordinates from the UV transform: the rectangle's corners over the texture size.
    sprite->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    EXPECT_FALSE(corner.uvDirty);
    EXPECT_NEAR(corner.vertices[2].uv.x, 10.0f / 128, 1e-6f);
    EXPECT_NEAR(corner.vertices[2].uv.y, 20.0f / 64, 1e-6f);
    EXPECT_NEAR(corner.vertices[1].uv.x, 74.0f / 128, 1e-6f);
    EXPECT_NEAR(corner.vertices[1].uv.y, 52.0f / 64, 1e-6f);

    // Bounds of a centred 100 x 100 sprite at 100 pixels per unit.
    sprite->Create(texture, Rectf(0, 0, 100, 100), Vector2f(0.5f, 0.5f), 100, 0, false, Vector4f(0, 0, 0, 0));
    const AABB bounds = sprite->GetBounds();
    EXPECT_FLOAT_EQ(bounds.m_Center.x, 0.0f);
    EXPECT_FLOAT_EQ(bounds.m_Center.y, 0.0f);
    EXPECT_FLOAT_EQ(bounds.m_Center.z, 0.0f);
    EXPECT_FLOAT_EQ(bounds.m_Extent.x, 0.5f);
    EXPECT_FLOAT_EQ(bounds.m_Extent.y, 0.5f);
    EXPECT_FLOAT_EQ(bounds.m_Extent.z, 0.1f);
}

TEST_F(SpriteTest, TightMeshRulesAndFallbacks)
{
    // A disc in a 64 x 64 texture.
    Paint(64, 64, [](int x, int y) { return (x - 31.5f) * (x - 31.5f) + (y - 31.5f) * (y - 31.5f) < 20 * 20; });
    LogRecorder log;
    sprite->Create(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, 0, true, Vector4f(0, 0, 0, 0));
    ASSERT_TRUE(sprite->IsTightMesh());
    const SpriteRenderData& rd = sprite->GetRenderDataConst();
    EXPECT_GT(rd.vertices.size(), 4u);
    EXPECT_EQ(rd.indices.size() % 3, 0u);
    // Every opaque pixel's centre is covered.
    int uncovered = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if ((x - 31.5f) * (x - 31.5f) + (y - 31.5f) * (y - 31.5f) < 20 * 20)
                uncovered += !Covered(rd, (x + 0.5f - 32) / 100, (y + 0.5f - 32) / 100);
    EXPECT_EQ(uncovered, 0);
    // Every triangle turns the way the quad's do (clockwise with y up).
    int wrongWay = 0;
    for (size_t i = 0; i < rd.indices.size(); i += 3)
        wrongWay += Cross(rd.vertices[rd.indices[i]], rd.vertices[rd.indices[i + 1]], rd.vertices[rd.indices[i + 2]]) > 0;
    EXPECT_EQ(wrongWay, 0);
    Sprite* quad = ProduceSpriteObject<Sprite>();
    quad->Create(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, 0, false, Vector4f(0, 0, 0, 0));
    const SpriteRenderData& q = quad->GetRenderDataConst();
    EXPECT_LT(Cross(q.vertices[q.indices[0]], q.vertices[q.indices[1]], q.vertices[q.indices[2]]), 0);
    DeleteObjectLocked(quad);
    // The texture rectangle is the outline's box; its texture coordinates map back to pixels.
    EXPECT_GE(rd.textureRect.x, 10.0f);
    EXPECT_LE(rd.textureRect.x + rd.textureRect.width, 54.0f);
    sprite->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    for (const SpriteVertex& v : rd.vertices)
        EXPECT_NEAR(v.uv.x * 64, v.pos.x * 100 + 32, 1e-3f);

    // Below 32 pixels on a side: never tight.
    sprite->Create(texture, Rectf(0, 0, 31, 64), Vector2f(0.5f, 0.5f), 100, 0, true, Vector4f(0, 0, 0, 0));
    EXPECT_FALSE(sprite->IsTightMesh());
    Paint(31, 200, [](int, int) { return true; });
    sprite->Create(texture, Rectf(0, 0, 31, 200), Vector2f(0.5f, 0.5f), 100, 0, true, Vector4f(0, 0, 0, 0));
    EXPECT_FALSE(sprite->IsTightMesh());

    // Rectangles reaching outside the texture are clamped to it; one wholly outside keeps the quad.
    Paint(64, 64, [](int x, int y) { return x > 8 && y > 8; });
    sprite->Create(texture, Rectf(-20, -10, 60, 50), Vector2f(0.5f, 0.5f), 100, 0, true, Vector4f(0, 0, 0, 0));
    EXPECT_TRUE(sprite->IsTightMesh());
    sprite->Create(texture, Rectf(100, 100, 40, 40), Vector2f(0.5f, 0.5f), 100, 0, true, Vector4f(0, 0, 0, 0));
    EXPECT_FALSE(sprite->IsTightMesh());
    EXPECT_EQ(sprite->GetRenderDataConst().vertices.size(), 4u);
    int x0, y0, x1, y1;
    EXPECT_TRUE(GetSpritePixelRect(Rectf(-20.5f, -10, 60, 50.2f), 64, 64, x0, y0, x1, y1));
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(y0, 0);
    EXPECT_EQ(x1, 40);
    EXPECT_EQ(y1, 41);
    EXPECT_FALSE(GetSpritePixelRect(Rectf(70, 0, 10, 10), 64, 64, x0, y0, x1, y1));
    EXPECT_FALSE(GetSpritePixelRect(Rectf(10, 10, -30, 10), 64, 64, x0, y0, x1, y1));

    // Without main-memory pixels the quad stands, silently.
    texture->SetIsReadable(false);
    texture->UpdateImageData();
    ASSERT_EQ(texture->GetRawImageData(), nullptr);
    const size_t messages = log.Messages().size();
    sprite->Create(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, 0, true, Vector4f(0, 0, 0, 0));
    EXPECT_FALSE(sprite->IsTightMesh());
    EXPECT_EQ(log.Messages().size(), messages);
    std::vector<std::vector<Vector2f>> paths;
    EXPECT_FALSE(sprite->GenerateOutline(0.5f, 0, true, paths));
    EXPECT_TRUE(log.Contains("Sprite outline generation failed - could not read texture pixel data."));
}

TEST_F(SpriteTest, ExtrudeReachesTheGeneratorClamped)
{
    const struct
    {
        unsigned extrude;
        int sent;
    } cases[] = {{0, 1}, {1, 1}, {5, 5}, {32, 32}, {40, 32}, {0xFFFFFFFFu, 32}};
    for (const auto& c : cases)
        EXPECT_EQ(ClampSpriteOutlineExtrude(c.extrude), c.sent) << c.extrude;

    // The same through the mesh: one opaque pixel grown by the extrusion.
    Paint(100, 100, [](int x, int y) { return x == 50 && y == 50; });
    auto width = [&](unsigned extrude) {
        sprite->Create(texture, Rectf(0, 0, 100, 100), Vector2f(0.5f, 0.5f), 1, extrude, true, Vector4f(0, 0, 0, 0));
        EXPECT_TRUE(sprite->IsTightMesh());
        return sprite->GetRenderDataConst().textureRect.width;
    };
    EXPECT_EQ(width(0), width(1));
    EXPECT_EQ(width(40), width(32));
    EXPECT_LT(width(31), width(32));
}

TEST_F(SpriteTest, RestrictedNPOTTexturesDivideByTheGLSize)
{
    GetGraphicsCaps().npot = 1;
    Paint(100, 100, [](int, int) { return true; }, Texture2D::kMipmapMask);
    sprite->Create(texture, Rectf(0, 0, 100, 100), Vector2f(0.5f, 0.5f), 100, 0, false, Vector4f(0, 0, 0, 0));
    sprite->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    const SpriteRenderData& rd = sprite->GetRenderDataConst();
    EXPECT_FLOAT_EQ(rd.vertices[1].uv.x, 100.0f / 128);
    EXPECT_FLOAT_EQ(rd.vertices[1].uv.y, 100.0f / 128);

    // A texture that does not resolve leaves the coordinates stale for later.
    Sprite* orphan = ProduceSpriteObject<Sprite>();
    orphan->Create(nullptr, Rectf(0, 0, 10, 10), Vector2f(0.5f, 0.5f), 100, 0, true, Vector4f(0, 0, 0, 0));
    orphan->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    EXPECT_TRUE(orphan->GetRenderDataConst().uvDirty);
    EXPECT_EQ(orphan->GetRenderDataConst().vertices.size(), 4u);
    DeleteObjectLocked(orphan);
}

TEST_F(SpriteTest, UVAndPaddingVectorsAndPackingRefusals)
{
    Paint(200, 100, [](int, int) { return true; });
    sprite->Create(texture, Rectf(20, 10, 80, 40), Vector2f(0.5f, 0.5f), 100, 0, false, Vector4f(4, 3, 2, 1));
    SpriteRenderData& rd = sprite->GetRenderData();
    // A texture rectangle inside the sprite rectangle, as packing leaves it.
    rd.textureRect = Rectf(25, 12, 60, 30);
    rd.textureRectOffset = Vector2f(5, 2);
    const Vector4f outer = DataUtility::GetOuterUV(*sprite);
    EXPECT_FLOAT_EQ(outer.x, 25.0f / 200);
    EXPECT_FLOAT_EQ(outer.y, 12.0f / 100);
    EXPECT_FLOAT_EQ(outer.z, 85.0f / 200);
    EXPECT_FLOAT_EQ(outer.w, 42.0f / 100);
    const Vector4f inner = DataUtility::GetInnerUV(*sprite);
    EXPECT_FLOAT_EQ(inner.x, (25.0f + 5 + 4) / 200);
    EXPECT_FLOAT_EQ(inner.y, (12.0f + 2 + 3) / 100);
    EXPECT_FLOAT_EQ(inner.z, (85.0f - 2) / 200);
    EXPECT_FLOAT_EQ(inner.w, (42.0f - 1) / 100);
    const Vector4f padding = DataUtility::GetPadding(*sprite);
    EXPECT_FLOAT_EQ(padding.x, 5);
    EXPECT_FLOAT_EQ(padding.y, 2);
    EXPECT_FLOAT_EQ(padding.z, 80 - (5 + 60));
    EXPECT_FLOAT_EQ(padding.w, 40 - (2 + 30));
    EXPECT_FLOAT_EQ(DataUtility::GetMinSize(*sprite).x, 6);
    EXPECT_FLOAT_EQ(DataUtility::GetMinSize(*sprite).y, 4);

    Sprite* bare = ProduceSpriteObject<Sprite>();
    const Vector4f none = DataUtility::GetOuterUV(*bare);
    EXPECT_TRUE(none.x == 0 && none.y == 0 && none.z == 1 && none.w == 1);
    DeleteObjectLocked(bare);

    LogRecorder log;
    Rectf rect;
    Vector2f offset;
    int mode = -1;
    EXPECT_FALSE(sprite->GetPackingMode(mode));
    EXPECT_TRUE(log.Contains("Sprite is not packed."));
    EXPECT_TRUE(sprite->GetTextureRect(rect));
    rd.settingsRaw = (rd.settingsRaw & ~3u) | 1u; // packed, tight packing
    EXPECT_FALSE(sprite->GetTextureRect(rect));
    EXPECT_TRUE(log.Contains("Sprite is not rectangle-packed. TextureRect is invalid."));
    EXPECT_FALSE(sprite->GetTextureRectOffset(offset));
    EXPECT_TRUE(log.Contains("Sprite is not rectangle-packed. TextureRectOffset is invalid."));
    EXPECT_TRUE(sprite->GetPackingMode(mode));
    EXPECT_EQ(mode, 0);
    rd.settingsRaw |= 3u | (5u << 2);
    EXPECT_TRUE(sprite->GetTextureRect(rect));
    int rotation = 0;
    EXPECT_TRUE(sprite->GetPackingRotation(rotation));
    EXPECT_EQ(rotation, 5);

    EXPECT_EQ(GetSpriteVertexChannelMask(0), 0xDu);
    EXPECT_EQ(GetSpriteVertexChannelMask(0xFFu), 0x2Fu);
}

TEST_F(SpriteTest, UsersAreToldWhenTheSpriteGoes)
{
    struct User : ObjectUser
    {
        int deleted = 0;
        void OnAssetDeleted() override { ++deleted; }
    } user;
    Sprite* doomed = ProduceSpriteObject<Sprite>();
    user.GetUserNode().InsertBefore(doomed->GetUsers());
    doomed->SetBatchHandle(77);
    DeleteObjectLocked(doomed);
    EXPECT_EQ(user.deleted, 1);
    EXPECT_FALSE(user.GetUserNode().IsInList());
}

namespace
{
struct StoredSprite
{
    int32_t textureID = 0;
    std::vector<float> positions = {-0.5f, 0.5f, 0, 0.5f, 0.5f, 0, -0.5f, -0.5f, 0, 0.5f, -0.5f, 0};
    std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3};
    int64_t vertexCount = -1, indexCount = -1; // -1: the arrays' sizes
    bool fromImage = false;                   // (count, offset) pairs instead of inline arrays
};

std::vector<uint8_t> StoredSpriteBytes(const StoredSprite& s)
{
    StoredBytes b;
    b.Str("leaf");
    b.F32(1).F32(2).F32(100).F32(100);     // m_Rect
    b.F32(0).F32(0);                         // m_Offset
    b.F32(1).F32(2).F32(3).F32(4);          // m_Border
    b.F32(100);                              // m_PixelsToUnits
    b.U32(2);                                // m_Extrude
    b.I32(s.textureID).I32(0);               // texture
    const uint32_t vertices = s.vertexCount >= 0 ? uint32_t(s.vertexCount) : uint32_t(s.positions.size() / 3);
    const uint32_t indices = s.indexCount >= 0 ? uint32_t(s.indexCount) : uint32_t(s.indices.size());
    if (s.fromImage)
    {
        b.U32(vertices).U32(0);
        b.U32(indices).U32(uint32_t(s.positions.size() * 4));
    }
    else
    {
        b.U32(vertices);
        for (float f : s.positions)
            b.F32(f);
        b.U32(indices);
        for (uint16_t i : s.indices)
            b.U8(uint8_t(i)).U8(uint8_t(i >> 8));
    }
    b.Align();
    b.F32(1).F32(2).F32(100).F32(100);  // textureRect
    b.F32(0).F32(0);                      // textureRectOffset
    b.U32(0x80);                          // settingsRaw
    b.F32(100).F32(51).F32(100).F32(52);  // uvTransform
    b.Align();
    return b.data;
}

bool ReadSprite(Sprite& sprite, const std::vector<uint8_t>& bytes, const ResourceImageGroup* group = nullptr)
{
    BinaryReadTransfer reader(bytes.data(), bytes.size());
    if (group)
    {
        reader.GetCachedReader().SetResourceImageGroup(*group);
        // The reader asks for the image at the mesh arrays: the vertex array is the first packed array.
        reader.GetCachedReader().SetActiveResourceImage(0);
    }
    sprite.TransferRead(reader);
    return !reader.IsCorrupted() && reader.GetRemaining() == 0;
}
} // namespace

TEST_F(SpriteTest, StoredFormReadsTheFixtureAndWritesItBackByteEqual)
{
    Paint(128, 128, [](int, int) { return true; });
    StoredSprite stored;
    stored.textureID = texture->GetInstanceID();
    const std::vector<uint8_t> fixture = StoredSpriteBytes(stored);
    ASSERT_TRUE(ReadSprite(*sprite, fixture));
    EXPECT_STREQ(sprite->GetName(), "leaf");
    EXPECT_EQ(sprite->GetRect(), Rectf(1, 2, 100, 100));
    EXPECT_EQ(sprite->GetBorder(), Vector4f(1, 2, 3, 4));
    EXPECT_EQ(sprite->GetExtrude(), 2u);
    EXPECT_EQ(sprite->GetTexture(), texture);
    const SpriteRenderData& rd = sprite->GetRenderDataConst();
    ASSERT_EQ(rd.vertices.size(), 4u);
    EXPECT_EQ(rd.vertices[3].pos.x, 0.5f);
    EXPECT_EQ(rd.indices, stored.indices);
    EXPECT_EQ(rd.uvTransform, Vector4f(100, 51, 100, 52));
    sprite->AfterLoad(kAwakeDidLoadFromDisk);
    EXPECT_FLOAT_EQ(rd.vertices[0].uv.x, 1.0f / 128);
    BinaryWriteTransfer writer;
    sprite->TransferWrite(writer);
    EXPECT_EQ(writer.GetBuffer(), fixture);

    // With a resource image the two arrays come from it.
    TemporaryDataFolder folder;
    std::vector<uint8_t> image;
    for (float f : stored.positions)
    {
        uint8_t bytes[4];
        std::memcpy(bytes, &f, 4);
        image.insert(image.end(), bytes, bytes + 4);
    }
    for (uint16_t i : {3, 1, 2})
        image.push_back(uint8_t(i)), image.push_back(0);
    ASSERT_TRUE(WriteBytesToFile(image.data(), image.size(), folder.File("mesh.resS")));
    ResourceImage resource(folder.File("mesh.resS"), false);
    ResourceImageGroup group;
    group.images[0] = &resource;
    StoredSprite imaged = stored;
    imaged.fromImage = true;
    imaged.indexCount = 3;
    Sprite* fromImage = ProduceSpriteObject<Sprite>();
    ASSERT_TRUE(ReadSprite(*fromImage, StoredSpriteBytes(imaged), &group));
    ASSERT_EQ(fromImage->GetRenderDataConst().vertices.size(), 4u);
    EXPECT_EQ(fromImage->GetRenderDataConst().vertices[1].pos.y, 0.5f);
    EXPECT_EQ(fromImage->GetRenderDataConst().indices, (std::vector<uint16_t>{3, 1, 2}));
    DeleteObjectLocked(fromImage);
}

TEST_F(SpriteTest, TypeTreeListsTheStoredFields)
{
    TypeTree tree;
    GenerateTypeTree(*sprite, tree, 0);
    std::vector<std::string> lines;
    FlattenTree(tree, 0, lines);
    std::string joined;
    for (const std::string& line : lines)
        joined += line + "\n";
    for (const char* expected : {"  m_Rect Rectf", "  m_Border Vector4f", "  m_PixelsToUnits float", "  m_Extrude unsigned int",
                                 "  m_RD SpriteRenderData", "    texture PPtr<Texture2D>", "      data SpriteVertex",
                                 "        pos Vector3f", "      data UInt16", "    settingsRaw unsigned int",
                                 "    uvTransform Vector4f"})
        EXPECT_NE(joined.find(expected), std::string::npos) << expected << "\n" << joined;
    EXPECT_EQ(std::next(tree.children.begin(), 1)->version, 2); // Rectf
}

// Hostile stored bytes (run under ASan): every refusal names the problem, keeps the sprite as it
// was and allocates nothing beyond the bytes that remain.
TEST_F(SpriteTest, HostileStoredBytesAreRefused)
{
    StoredSprite good;
    const std::vector<uint8_t> fixture = StoredSpriteBytes(good);
    sprite->Create(nullptr, Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f), 100, 0, false, Vector4f(0, 0, 0, 0));
    for (size_t length = 0; length < fixture.size(); ++length)
    {
        LogRecorder log;
        EXPECT_FALSE(ReadSprite(*sprite, std::vector<uint8_t>(fixture.begin(), fixture.begin() + long(length))))
            << length;
        EXPECT_TRUE(log.Contains("Sprite data is corrupted")) << length;
        EXPECT_EQ(sprite->GetRect(), Rectf(0, 0, 8, 8)) << length;
    }
    struct Case
    {
        const char* name;
        void (*change)(StoredSprite&);
        const char* message;
    };
    const Case cases[] = {
        {"vertex count 2^31", [](StoredSprite& s) { s.vertexCount = int64_t(1) << 31; }, "ends early"},
        {"vertex count 0xFFFFFFFF", [](StoredSprite& s) { s.vertexCount = 0xFFFFFFFF; }, "ends early"},
        {"index count 2^31", [](StoredSprite& s) { s.indexCount = int64_t(1) << 31; }, "ends early"},
        {"index count 0xFFFFFFFF", [](StoredSprite& s) { s.indexCount = 0xFFFFFFFF; }, "ends early"},
        {"index at the vertex count", [](StoredSprite& s) { s.indices[4] = 4; }, "not below the vertex count"},
        {"index far above", [](StoredSprite& s) { s.indices[0] = 0xFFFF; }, "not below the vertex count"},
        {"indices not in threes", [](StoredSprite& s) { s.indices.resize(5); }, "not a multiple of 3"},
    };
    for (const Case& c : cases)
    {
        StoredSprite stored = good;
        c.change(stored);
        LogRecorder log;
        const size_t before = GetTotalAllocatedMemory();
        ReadSprite(*sprite, StoredSpriteBytes(stored));
        EXPECT_TRUE(log.Contains("Sprite data is corrupted")) << c.name;
        EXPECT_TRUE(log.Contains(c.message)) << c.name;
        EXPECT_LT(GetTotalAllocatedMemory(), before + 65536) << c.name;
        EXPECT_EQ(sprite->GetRect(), Rectf(0, 0, 8, 8)) << c.name;
        EXPECT_EQ(sprite->GetRenderDataConst().vertices.size(), 4u) << c.name;
    }
}

// 16-bit indices reach 65,535 vertices: a tight mesh of more falls back to the quad.
TEST_F(SpriteTest, TightMeshesBeyondSixteenBitIndicesKeepTheQuad)
{
    Paint(774, 774, [](int x, int y) { return x % 6 == 0 && y % 6 == 0; });
    SpriteOutlineMesh mesh;
    ASSERT_TRUE(GenerateSpriteOutlineMesh(texture, 100, Rectf(0, 0, 774, 774), Vector2f(0, 0), -1, 0, true, 0, mesh));
    ASSERT_GT(mesh.vertices.size(), 65535u);
    sprite->Create(texture, Rectf(0, 0, 774, 774), Vector2f(0.5f, 0.5f), 100, 0, true, Vector4f(0, 0, 0, 0));
    EXPECT_FALSE(sprite->IsTightMesh());
    EXPECT_EQ(sprite->GetRenderDataConst().vertices.size(), 4u);
}

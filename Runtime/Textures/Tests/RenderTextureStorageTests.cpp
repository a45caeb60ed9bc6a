// The stored render texture: a hand-written byte fixture read to its values and written back
// byte-equal, the type tree, and damaged copies (every truncation, boundary words at every
// offset, flipped bytes), each of which is read, awakened, sized, created and released without
// harm; truncations are refused with the reader's message and leave the settings as they were.

#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"

#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <cstdio>

namespace
{
// Name "Target", 512 x 128, 2x anti-aliasing, 16-bit depth, RGB565, mipmapped, manual mips,
// sRGB, trilinear, aniso 3, mip bias 0.5, repeat.
std::vector<uint8_t> FixtureBytes()
{
    StoredBytes b;
    b.Str("Target");
    b.I32(512).I32(128).I32(2).I32(kDepthFormat16).I32(kRTFormatRGB565);
    b.U8(1).U8(0).U8(1).Align();
    b.I32(2).I32(3).F32(0.5f).I32(0);
    return b.data;
}

void FlattenTree(const TypeTree& node, int depth, std::vector<std::string>& lines)
{
    lines.push_back(std::string(size_t(depth) * 2, ' ') + node.name.c_str() + " " + node.type.c_str());
    for (const TypeTree& child : node.children)
        FlattenTree(child, depth + 1, lines);
}

class RenderTextureStorageTest : public RenderTextureTest
{
protected:
    // Reads damaged data into a fresh texture and runs it through everything a loaded texture
    // meets. The settings must be sane after awake and the written form must read back.
    void ExerciseDamaged(const std::vector<uint8_t>& data, const std::string& what)
    {
        RenderTexture* texture = MakeUnawakened();
        {
            RenderTextureLog quiet;
            ReadObjectBytes(*texture, data);
            texture->AfterLoad(kAwakeDidLoadFromDisk);
            EXPECT_GE(texture->GetWidth(), 1) << what;
            EXPECT_GE(texture->GetHeight(), 1) << what;
            EXPECT_GE(texture->GetAntiAliasing(), 1) << what;
            EXPECT_LE(texture->GetAntiAliasing(), 8) << what;
            EXPECT_GE(texture->EstimateMemory(), 0) << what;
            texture->GetRuntimeMemorySize();
            if (texture->Create())
            {
                EXPECT_TRUE(RenderTexture::SetActive(texture)) << what;
            }
            RenderTexture::SetActive(nullptr);
            texture->Release();
        }
        RenderTexture* again = MakeUnawakened();
        EXPECT_TRUE(ReadObjectBytes(*again, WriteObjectBytes(*texture))) << what;
        DeleteObjectLocked(texture);
        DeleteObjectLocked(again);
    }
};
} // namespace

TEST_F(RenderTextureStorageTest, FixtureReadsToItsValuesAndWritesBackByteEqual)
{
    const std::vector<uint8_t> fixture = FixtureBytes();
    RenderTexture* texture = MakeUnawakened();
    ASSERT_TRUE(ReadObjectBytes(*texture, fixture));
    EXPECT_STREQ("Target", texture->GetName());
    EXPECT_EQ(512, texture->GetWidth());
    EXPECT_EQ(128, texture->GetHeight());
    EXPECT_EQ(2, texture->GetAntiAliasing());
    EXPECT_EQ(kDepthFormat16, texture->GetDepthFormat());
    EXPECT_EQ(kRTFormatRGB565, texture->GetColorFormat());
    EXPECT_TRUE(texture->GetMipMap());
    EXPECT_FALSE(texture->GetGenerateMips());
    EXPECT_TRUE(texture->GetSRGBReadWrite());
    EXPECT_EQ(2, texture->GetFilterMode());
    EXPECT_EQ(3, texture->GetAnisoLevel());
    EXPECT_EQ(0.5f, texture->GetMipMapBias());
    EXPECT_EQ(kTexWrapRepeat, texture->GetWrapMode());
    EXPECT_EQ(fixture, WriteObjectBytes(*texture));
    // Awake keeps a power-of-two texture's repeat mode; the write stays byte-equal.
    texture->AfterLoad(kAwakeDidLoadFromDisk);
    EXPECT_EQ(fixture, WriteObjectBytes(*texture));
}

TEST_F(RenderTextureStorageTest, NewTextureWritesItsDefaults)
{
    RenderTexture* texture = MakeUnawakened();
    StoredBytes b;
    b.Str("");
    b.I32(256).I32(256).I32(1).I32(kDepthFormat24).I32(kRTFormatARGB32);
    b.U8(0).U8(1).U8(0).Align();
    b.I32(1).I32(1).F32(0.0f).I32(1);
    EXPECT_EQ(b.data, WriteObjectBytes(*texture));
}

TEST_F(RenderTextureStorageTest, TypeTreeNamesTheStoredFields)
{
    RenderTexture* texture = MakeUnawakened();
    TypeTree tree;
    GenerateTypeTree(*texture, tree, 0);
    std::vector<std::string> lines;
    FlattenTree(tree, 0, lines);
    const std::vector<std::string> expected = {
        "Base RenderTexture",
        "  m_Name string",
        "    Array Array",
        "      size int",
        "      data char",
        "  m_Width int",
        "  m_Height int",
        "  m_AntiAliasing int",
        "  m_DepthFormat int",
        "  m_ColorFormat int",
        "  m_MipMap bool",
        "  m_GenerateMips bool",
        "  m_SRGB bool",
        "  m_TextureSettings GLTextureSettings",
        "    m_FilterMode int",
        "    m_Aniso int",
        "    m_MipBias float",
        "    m_WrapMode int",
    };
    EXPECT_EQ(expected, lines);
}

TEST_F(RenderTextureStorageTest, EveryTruncationIsRefusedWithTheReadersMessageAndChangesNothing)
{
    const std::vector<uint8_t> fixture = FixtureBytes();
    RenderTexture* texture = MakeUnawakened();
    for (size_t length = 0; length < fixture.size(); ++length)
    {
        RenderTextureLog log;
        EXPECT_FALSE(ReadObjectBytes(*texture, std::vector<uint8_t>(fixture.begin(), fixture.begin() + long(length))));
        ASSERT_EQ(1u, log.Messages().size()) << length;
        EXPECT_NE(std::string::npos, log.Messages()[0].find("is corrupted!")) << length;
        EXPECT_EQ(256, texture->GetWidth()) << length;
        EXPECT_EQ(256, texture->GetHeight()) << length;
        EXPECT_EQ(1, texture->GetAntiAliasing()) << length;
        EXPECT_EQ(kDepthFormat24, texture->GetDepthFormat()) << length;
        EXPECT_EQ(kRTFormatARGB32, texture->GetColorFormat()) << length;
        EXPECT_FALSE(texture->GetMipMap()) << length;
        EXPECT_TRUE(texture->GetGenerateMips()) << length;
        EXPECT_FALSE(texture->GetSRGBReadWrite()) << length;
        EXPECT_EQ(1, texture->GetFilterMode()) << length;
        EXPECT_EQ(1, texture->GetAnisoLevel()) << length;
        EXPECT_EQ(0.0f, texture->GetMipMapBias()) << length;
        EXPECT_EQ(kTexWrapClamp, texture->GetWrapMode()) << length;
    }
}

TEST_F(RenderTextureStorageTest, TruncatedBoundaryAndFlippedCopiesReadAwakeAndCreateWithoutHarm)
{
    GetGraphicsCaps().maxRenderTextureSize = 4096;
    device.sizeLimit = 4096;
    const std::vector<uint8_t> fixture = FixtureBytes();
    for (size_t length = 0; length < fixture.size(); ++length)
        ExerciseDamaged(std::vector<uint8_t>(fixture.begin(), fixture.begin() + long(length)),
                        "truncated at " + std::to_string(length));

    const uint32_t words[] = {0u,          1u,          2u,          3u,          4u,          21u,
                              0x40000000u, 0x7FFFFFFEu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (size_t offset = 0; offset + 4 <= fixture.size(); offset += 4)
        for (uint32_t word : words)
        {
            std::vector<uint8_t> data = fixture;
            PutU32(data, offset, word);
            char what[64];
            snprintf(what, sizeof(what), "word 0x%08X at %zu", word, offset);
            ExerciseDamaged(data, what);
        }

    for (size_t index = 0; index < fixture.size(); ++index)
        for (uint8_t mask : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)})
        {
            std::vector<uint8_t> data = fixture;
            data[index] ^= mask;
            ExerciseDamaged(data, "flip at " + std::to_string(index));
        }
    EXPECT_EQ(0, device.GetFrameStats().extraMemory);
}

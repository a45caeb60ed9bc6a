// Texture2D: initialisation, image references, mip chains and uploads, the stored layout and
// hostile stored data.

#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Tests/Image/StoredForms.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
Texture2D* NewTexture(MemoryLabel label = kMemTexture)
{
    return static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, label, kCreateObjectDefault));
}

class Texture2DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&device);
        texture = NewTexture();
    }
    void TearDown() override
    {
        DeleteObjectLocked(texture);
        SetGfxDevice(nullptr);
    }
    GfxDeviceRecording device;
    Texture2D* texture = nullptr;
};

struct StoredFields
{
    std::string name = "atlas";
    int32_t width = 4, height = 2, completeImageSize = 32 + 8 + 4, format = kTexFormatRGBA32;
    uint8_t mipMap = 1, isReadable = 1, readAllowed = 0;
    int32_t imageCount = 1, dimension = 2;
    int32_t filterMode = 0, aniso = 3;
    float mipBias = -0.5f;
    int32_t wrapMode = 1, lightmapFormat = 4, colorSpace = 1;
    int64_t dataCount = -1; // -1: completeImageSize x imageCount
    std::vector<uint8_t> pixels;
};

// The 15 fields in their stored order, written by hand.
std::vector<uint8_t> StoredTexture(const StoredFields& f)
{
    StoredBytes b;
    b.Str(f.name).I32(f.width).I32(f.height).I32(f.completeImageSize).I32(f.format);
    b.U8(f.mipMap).U8(f.isReadable).U8(f.readAllowed).Align();
    b.I32(f.imageCount).I32(f.dimension);
    b.I32(f.filterMode).I32(f.aniso).F32(f.mipBias).I32(f.wrapMode);
    b.I32(f.lightmapFormat).I32(f.colorSpace);
    const uint32_t count = f.dataCount >= 0 ? uint32_t(f.dataCount) : uint32_t(f.completeImageSize * f.imageCount);
    b.U32(count).Raw(f.pixels).Align();
    return b.data;
}

std::vector<uint8_t> Pixels(size_t count)
{
    std::vector<uint8_t> pixels(count);
    for (size_t i = 0; i < count; ++i)
        pixels[i] = uint8_t(i * 7 + 1);
    return pixels;
}
} // namespace

TEST_F(Texture2DTest, InitTextureRefusesOutOfRangeSidesAndInvalidFormats)
{
    LogRecorder log;
    EXPECT_FALSE(texture->InitTexture(10001, 4, kTexFormatRGBA32));
    EXPECT_FALSE(texture->InitTexture(4, 10001, kTexFormatRGBA32));
    EXPECT_EQ(log.Count("Texture has out of range width / height"), 2u);
    for (int format : {0, 15, 29, 37, 60})
        EXPECT_FALSE(texture->InitTexture(4, 4, format)) << format;
    EXPECT_EQ(log.Count("TextureFormat is invalid!"), 5u);
    // 6 images of an 8192-wide float chain pass 2^31 bytes: refused with an error.
    EXPECT_FALSE(texture->InitTexture(8192, 8192, kTexFormatARGBFloat, Texture2D::kMipmapMask, 6));
    EXPECT_EQ(log.Count("too large"), 1u);
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
    EXPECT_TRUE(texture->InitTexture(10000, 1, kTexFormatAlpha8, 0));
}

TEST_F(Texture2DTest, InitTextureMakesTheChainOnFlagBitZero)
{
    ASSERT_TRUE(texture->InitTexture(16, 8, kTexFormatRGB24, Texture2D::kMipmapMask, 2));
    EXPECT_TRUE(texture->HasMipMap());
    EXPECT_EQ(texture->CountMipmaps(), 5);
    EXPECT_EQ(texture->GetCompleteImageSize(), CalculateImageMipMapSize(16, 8, kTexFormatRGB24));
    EXPECT_EQ(texture->GetRawImageData(1) - texture->GetRawImageData(0), texture->GetCompleteImageSize());
    // New buffers are filled with 205.
    EXPECT_EQ(texture->GetRawImageData(1)[texture->GetCompleteImageSize() - 1], 205);
    ImageReference level;
    ASSERT_TRUE(texture->GetImageReference(&level, 1, 2));
    EXPECT_EQ(level.GetWidth(), 4);
    EXPECT_EQ(level.GetHeight(), 2);
    EXPECT_EQ(level.GetRowBytes(), 12);
    EXPECT_EQ(level.GetImageData(), texture->GetRawImageData(1) + 16 * 8 * 3 + 8 * 4 * 3);
    EXPECT_FALSE(texture->GetImageReference(&level, 2, 0));
    EXPECT_FALSE(texture->GetImageReference(&level, 0, 5));

    ASSERT_TRUE(texture->InitTexture(16, 8, kTexFormatRGB24, 0));
    EXPECT_FALSE(texture->HasMipMap());
    EXPECT_EQ(texture->CountMipmaps(), 1);
    EXPECT_EQ(texture->GetDataWidth(), 16);
    EXPECT_EQ(texture->GetDataHeight(), 8);

    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatDXT5, 0));
    EXPECT_FALSE(texture->GetImageReference(&level, 0, 0)); // block formats have no reference
}

TEST_F(Texture2DTest, UpdateImageDataRebuildsTheChainAndUploads)
{
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask));
    ImageReference top;
    ASSERT_TRUE(texture->GetImageReference(&top, 0, 0));
    top.ClearImage(ColorRGBA32{10, 20, 30, 40});
    device.ClearLog();
    texture->UpdateImageData();
    ImageReference last;
    ASSERT_TRUE(texture->GetImageReference(&last, 0, 2));
    uint32_t pixel;
    std::memcpy(&pixel, last.GetImageData(), 4);
    EXPECT_EQ(pixel, 0x281E140Au);
    const RecordingTexture* uploaded = device.FindTexture(texture->GetTextureID());
    ASSERT_NE(uploaded, nullptr);
    EXPECT_EQ(uploaded->width, 4);
    EXPECT_EQ(uploaded->mipCount, 3);
    EXPECT_EQ(uploaded->format, kTexFormatRGBA32);
    EXPECT_EQ(uploaded->data.size(), size_t(64 + 16 + 4));
    EXPECT_EQ(TextureIDMap::Find(texture->GetTextureID()), texture);
    EXPECT_TRUE(texture->IsUploaded());

    // A texture that is not readable drops its pixels after the upload.
    texture->SetIsReadable(false);
    texture->UpdateImageData();
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
    EXPECT_EQ(texture->GetCompleteImageSize(), 0);
    LogRecorder log;
    texture->UpdateImageData();
    EXPECT_TRUE(log.Contains("No Texture memory available to upload"));
}

TEST_F(Texture2DTest, UnreloadableTexturesStayOnTheDevice)
{
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0));
    texture->UpdateImageData();
    texture->SetIsUnreloadable(true);
    texture->UnloadFromGfxDevice(false);
    EXPECT_TRUE(texture->IsUploaded());
    texture->UnloadFromGfxDevice(true);
    EXPECT_FALSE(texture->IsUploaded());
    texture->UploadToGfxDevice();
    EXPECT_FALSE(texture->IsUploaded());
}

TEST_F(Texture2DTest, CompressedChainsAreNotRebuilt)
{
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatDXT1, Texture2D::kMipmapMask));
    LogRecorder log;
    texture->RebuildMipMap();
    EXPECT_TRUE(log.Contains("Rebuilding mipmaps of compressed textures is not supported"));
}

TEST_F(Texture2DTest, StoredLayoutReadsTheFixtureAndWritesItBackByteEqual)
{
    StoredFields fields;
    fields.pixels = Pixels(44);
    const std::vector<uint8_t> fixture = StoredTexture(fields);
    ASSERT_TRUE(ReadObjectBytes(*texture, fixture));
    EXPECT_STREQ(texture->GetName(), "atlas");
    EXPECT_EQ(texture->GetDataWidth(), 4);
    EXPECT_EQ(texture->GetDataHeight(), 2);
    EXPECT_EQ(texture->GetCompleteImageSize(), 44);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGBA32);
    EXPECT_TRUE(texture->HasMipMap());
    EXPECT_TRUE(texture->GetIsReadable());
    EXPECT_FALSE(texture->GetReadAllowed());
    EXPECT_EQ(texture->GetImageCount(), 1);
    EXPECT_EQ(texture->GetDimension(), 2);
    EXPECT_EQ(texture->GetFilterMode(), 0);
    EXPECT_EQ(texture->GetAnisoLevel(), 3);
    EXPECT_EQ(texture->GetMipMapBias(), -0.5f);
    EXPECT_EQ(texture->GetWrapMode(), 1);
    EXPECT_EQ(texture->GetLightmapFormat(), 4);
    EXPECT_EQ(texture->GetStoredColorSpace(), 1);
    EXPECT_EQ(std::memcmp(texture->GetRawImageData(), fields.pixels.data(), 44), 0);
    EXPECT_EQ(WriteObjectBytes(*texture), fixture);

    // A cube-style record of several images without a chain.
    StoredFields six;
    six.width = six.height = 2;
    six.mipMap = 0;
    six.format = kTexFormatRGB24;
    six.completeImageSize = 12;
    six.imageCount = 6;
    six.pixels = Pixels(72);
    Texture2D* second = NewTexture();
    ASSERT_TRUE(ReadObjectBytes(*second, StoredTexture(six)));
    EXPECT_EQ(WriteObjectBytes(*second), StoredTexture(six));
    DeleteObjectLocked(second);
}

TEST_F(Texture2DTest, AFreshTextureWritesNoImageData)
{
    const std::vector<uint8_t> bytes = WriteObjectBytes(*texture);
    // name, 3 ints, format, 3 bools + padding, 2 ints, 4 settings, 2 ints, the count 0.
    ASSERT_EQ(bytes.size(), size_t(4 + 16 + 4 + 8 + 16 + 8 + 4));
    EXPECT_EQ(bytes[16], kTexFormatARGB32);
    EXPECT_EQ(bytes.back(), 0);
}

// Hostile stored data, run under ASan: every refusal names the problem, leaves the texture as it
// was and allocates nothing beyond the bytes that remain.
TEST_F(Texture2DTest, HostileStoredDataIsRefused)
{
    StoredFields good;
    good.pixels = Pixels(44);
    const std::vector<uint8_t> fixture = StoredTexture(good);

    for (size_t length = 0; length < fixture.size(); ++length)
    {
        Texture2D* t = NewTexture();
        LogRecorder log;
        EXPECT_FALSE(ReadObjectBytes(*t, std::vector<uint8_t>(fixture.begin(), fixture.begin() + long(length))))
            << length;
        EXPECT_EQ(t->GetRawImageData(), nullptr) << length;
        EXPECT_EQ(t->GetDataWidth(), 0) << length;
        DeleteObjectLocked(t);
    }

    struct Case
    {
        const char* name;
        void (*change)(StoredFields&);
        const char* message;
    };
    const Case cases[] = {
        {"count 2^31", [](StoredFields& f) { f.dataCount = int64_t(1) << 31; }, "does not match"},
        {"count 0xFFFFFFFF", [](StoredFields& f) { f.dataCount = 0xFFFFFFFF; }, "does not match"},
        {"count smaller than the images", [](StoredFields& f) { f.dataCount = 40; f.pixels.resize(40); }, "does not match"},
        {"complete size against the rules", [](StoredFields& f) { f.completeImageSize = 40; f.pixels.resize(40); },
         "m_CompleteImageSize does not match"},
        {"image count against the bytes", [](StoredFields& f) { f.imageCount = 2; f.dataCount = 44; }, "does not match"},
        {"huge image count", [](StoredFields& f) { f.imageCount = 0x7FFFFFFF; f.dataCount = 44; }, "too large"},
        {"count matching but bytes missing",
         [](StoredFields& f) { f.imageCount = 1000; f.dataCount = 44000; }, "longer than the stored bytes"},
        {"width above the limit", [](StoredFields& f) { f.width = 20000; }, "out of range"},
        {"negative height", [](StoredFields& f) { f.height = -2; }, "out of range"},
        {"invalid format", [](StoredFields& f) { f.format = 20; }, "invalid"},
        {"dimension past the enumeration", [](StoredFields& f) { f.dimension = 0x7FFFFFFF; }, "m_TextureDimension"},
        {"negative dimension", [](StoredFields& f) { f.dimension = -1; }, "m_TextureDimension"},
        {"no dimension", [](StoredFields& f) { f.dimension = 0; }, "m_TextureDimension"},
        {"cube dimension on a 2D texture", [](StoredFields& f) { f.dimension = 4; }, "m_TextureDimension"},
    };
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatAlpha8, 0));
    uint8_t* const before = texture->GetRawImageData();
    for (const Case& c : cases)
    {
        StoredFields fields = good;
        c.change(fields);
        LogRecorder log;
        const size_t allocatedBefore = GetTotalAllocatedMemory();
        EXPECT_FALSE(ReadObjectBytes(*texture, StoredTexture(fields)) && texture->GetRawImageData() != before)
            << c.name;
        EXPECT_TRUE(log.Contains("Texture2D data is corrupted")) << c.name;
        EXPECT_TRUE(log.Contains(c.message)) << c.name;
        EXPECT_LT(GetTotalAllocatedMemory(), allocatedBefore + 65536) << c.name;
        EXPECT_EQ(texture->GetRawImageData(), before) << c.name;
        EXPECT_EQ(texture->GetDataWidth(), 2) << c.name;
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatAlpha8) << c.name;
    }
}

TEST_F(Texture2DTest, TypeTreeListsTheStoredFields)
{
    TypeTree tree;
    GenerateTypeTree(*texture, tree, 0);
    std::vector<std::string> lines;
    FlattenTree(tree, 0, lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].compare(0, 15, "Base Texture2D "), 0);
    const std::vector<std::string> fields(lines.begin() + 1, lines.end());
    const std::vector<std::string> expected = {
        "  m_Name string 8001",
        "    Array Array 4001",
        "      size int 1",
        "      data char 1",
        "  m_Width int 10",
        "  m_Height int 10",
        "  m_CompleteImageSize int 10",
        "  m_TextureFormat int 1",
        "  m_MipMap bool 10",
        "  m_IsReadable bool 0",
        "  m_ReadAllowed bool 4010",
        "  m_ImageCount int 10",
        "  m_TextureDimension int 1",
        "  m_TextureSettings GLTextureSettings 0",
        "    m_FilterMode int 0",
        "    m_Aniso int 0",
        "    m_MipBias float 0",
        "    m_WrapMode int 0",
        "  m_LightmapFormat int 0",
        "  m_ColorSpace int 0",
        "  image data TypelessData 4000",
        "    size int 0",
        "    data UInt8 0",
    };
    EXPECT_EQ(fields, expected);
}

TEST_F(Texture2DTest, ExtractImageTakesTheLevelThatFitsTheDestination)
{
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask));
    for (int level = 0; level < 4; ++level)
    {
        ImageReference image;
        ASSERT_TRUE(texture->GetImageReference(&image, 0, level));
        image.ClearImage(ColorRGBA32{uint8_t(level * 40), 0, 0, 255});
    }
    Image small(2, 2, kTexFormatRGBA32);
    ASSERT_TRUE(texture->ExtractImage(&small, 0));
    EXPECT_EQ(small.GetRowPtr(1)[4], 80); // level 2 is 2 x 2
    Image odd(3, 3, kTexFormatARGB32);
    ASSERT_TRUE(texture->ExtractImage(&odd, 0));
    EXPECT_EQ(odd.GetRowPtr(0)[1], 40); // P(3) = 4: level 1, scaled, red in byte 1 of ARGB32

    Texture2D* empty = NewTexture();
    LogRecorder log;
    EXPECT_FALSE(empty->ExtractImage(&small, 0));
    EXPECT_TRUE(log.Contains("Texture is not accessible."));
    DeleteObjectLocked(empty);
}

TEST_F(Texture2DTest, TexturesQueuedByTheLoadingThreadUploadOnTheMainThread)
{
    Texture2D* second = NewTexture();
    Texture2D* destroyed = NewTexture();
    for (Texture2D* t : {texture, second, destroyed})
    {
        ASSERT_TRUE(t->InitTexture(4, 4, kTexFormatRGBA32, 0));
        t->AwakeOnLoadingThread();
    }
    EXPECT_EQ(Texture2D::GetPendingUploadCount(), 3u);
    DeleteObjectLocked(destroyed); // leaves the queue
    EXPECT_EQ(Texture2D::GetPendingUploadCount(), 2u);
    Texture2D::ProcessPendingUploads();
    EXPECT_EQ(Texture2D::GetPendingUploadCount(), 0u);
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_TRUE(second->IsUploaded());
    EXPECT_NE(device.FindTexture(second->GetTextureID()), nullptr);
    Texture2D::ProcessPendingUploads(); // nothing queued
    DeleteObjectLocked(second);
}

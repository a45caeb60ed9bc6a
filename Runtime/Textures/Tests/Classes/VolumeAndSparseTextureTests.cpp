// Texture3D and SparseTexture on the recording device: sizes and refusals, pixel access by level,
// uploads, tile checks and uploads with sparse support faked, stored layouts and hostile stored
// data.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"
#include "Runtime/Textures/ImagePixel.h"
#include "Runtime/Textures/SparseTexture.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/Tests/Image/StoredForms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
template<class T>
T* ProduceTexture()
{
    return static_cast<T*>(Object::Produce(T::kClassID, 0, kMemTexture, kCreateObjectDefault));
}

class VolumeTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedCaps = GetGraphicsCaps();
        GetGraphicsCaps().has3DTexture = true;
        SetGfxDevice(&device);
        volume = ProduceTexture<Texture3D>();
    }
    void TearDown() override
    {
        DeleteObjectLocked(volume);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = savedCaps;
    }
    GraphicsCaps savedCaps;
    GfxDeviceRecording device;
    Texture3D* volume = nullptr;
};

std::string Last(const GfxDeviceRecording& device, const char* name)
{
    const std::vector<std::string>& log = const_cast<GfxDeviceRecording&>(device).Log();
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (it->compare(0, std::strlen(name) + 1, std::string(name) + "(") == 0)
            return *it;
    return std::string();
}
} // namespace

TEST_F(VolumeTextureTest, AChainOfVolumesIsSizedPerLevelAndWrittenAsOneImagePerLevel)
{
    ASSERT_TRUE(volume->InitTexture(4, 4, 4, kTexFormatARGB32, true));
    EXPECT_EQ(volume->GetDataSize(), 292u);
    EXPECT_EQ(volume->CountUploadMipmaps(), 3);
    EXPECT_EQ(volume->GetRuntimeMemorySize(), 292u);
    EXPECT_FLOAT_EQ(volume->GetTexelSizeX(), 0.25f);
    EXPECT_EQ(volume->GetImageData()[0], 205);

    // Level 1 is 2 x 2 x 2: written as 2 wide and 4 high, at offset 4 x 64.
    std::vector<ColorRGBAf> colors(8, ColorRGBAf{1.0f, 0.0f, 0.0f, 1.0f});
    volume->SetPixels(8, colors.data(), 1);
    const uint8_t* data = volume->GetImageData();
    for (int i = 0; i < 292; ++i)
    {
        const bool inLevel1 = i >= 256 && i < 288;
        const uint8_t expected = inLevel1 ? uint8_t((i % 4 == 0 || i % 4 == 1) ? 255 : 0) : 205;
        ASSERT_EQ(data[i], expected) << i;
    }
    std::vector<ColorRGBAf> read(8);
    EXPECT_TRUE(volume->GetPixels(read.data(), 1));
    EXPECT_EQ(read[7].r, 1.0f);
    EXPECT_EQ(read[7].g, 0.0f);

    LogRecorder log;
    volume->SetPixels(8, colors.data(), 3);
    EXPECT_FALSE(volume->GetPixels(read.data(), -1));
    EXPECT_EQ(log.Count("Invalid mip level"), 2u);
    EXPECT_EQ(Texture3D::LevelOffset(4, 4, 4, kTexFormatARGB32, 2), 288);
}

TEST_F(VolumeTextureTest, InitTextureChecksSidesFormatAndRangeInOrder)
{
    struct Case
    {
        int width, height, depth;
        TextureFormat format;
        const char* message; // null: accepted
    };
    const Case cases[] = {
        {1024, 1024, 1, kTexFormatAlpha8, nullptr},
        {2048, 1, 1, kTexFormatAlpha8, "Texture3D has out of range width / height / depth"},
        {48, 4, 4, kTexFormatDXT1, "Texture3D has non-power of two size"},
        {0, 4, 4, kTexFormatARGB32, "Texture3D has non-power of two size"},
        {4, 4, 0, kTexFormatARGB32, "Texture3D has non-power of two size"},
        {4, 4, 4, kTexFormatDXT1, "Invalid texture format for Texture3D"},
        {4, 4, 4, 0, "Invalid texture format for Texture3D"},
        {4, 4, 4, -1, "Invalid texture format for Texture3D"},
        // 1024^3 x 4 bytes wraps a 32-bit count to 0: refused without allocating.
        {1024, 1024, 1024, kTexFormatARGB32, "Texture3D has out of range width / height / depth"},
        {1024, 1024, 512, kTexFormatARGB32, "Texture3D has out of range width / height / depth"},
    };
    ASSERT_TRUE(volume->InitTexture(2, 2, 2, kTexFormatRGBA32, false));
    for (const Case& c : cases)
    {
        const uint8_t* before = volume->GetImageData();
        const size_t allocated = GetTotalAllocatedMemory();
        LogRecorder log;
        const bool made = volume->InitTexture(c.width, c.height, c.depth, c.format, false);
        EXPECT_EQ(made, c.message == nullptr) << c.width << " " << c.depth;
        if (c.message)
        {
            EXPECT_EQ(log.Messages().size(), 1u) << c.message;
            EXPECT_TRUE(log.Contains(c.message)) << c.width << " " << c.depth;
            EXPECT_EQ(volume->GetImageData(), before);
            EXPECT_LT(GetTotalAllocatedMemory(), allocated + 65536);
        }
        else
            EXPECT_EQ(volume->GetDataSize(), uint32_t(c.width) * uint32_t(c.height) * uint32_t(c.depth));
    }
}

TEST_F(VolumeTextureTest, UploadsNeedVolumeSupportAndSendTheWholeChain)
{
    ASSERT_TRUE(volume->InitTexture(4, 2, 2, kTexFormatRGBA32, true));
    device.ClearLog();
    volume->Apply(false);
    EXPECT_EQ(Last(device, "UploadTexture3D"), "UploadTexture3D(" + std::to_string(volume->GetTextureID()) +
                                                    ", " + std::to_string(volume->GetDataSize()) + ", 4, 2, 2, 4, 3, 1)");
    EXPECT_TRUE(volume->IsUploaded());
    EXPECT_EQ(TextureIDMap::Find(volume->GetTextureID()), volume);
    EXPECT_NE(Last(device, "SetTextureParams").find(", 3, 1, 0, 1, true)"), std::string::npos)
        << Last(device, "SetTextureParams");
    volume->Apply(false);
    EXPECT_EQ(Last(device, "UploadTexture3D").substr(Last(device, "UploadTexture3D").size() - 3), " 0)");
    volume->UploadToGfxDevice();
    EXPECT_EQ(Last(device, "UploadTexture3D").substr(Last(device, "UploadTexture3D").size() - 3), " 1)");

    volume->UnloadFromGfxDevice(false);
    EXPECT_FALSE(volume->IsUploaded());
    EXPECT_EQ(device.FindTexture(volume->GetTextureID()), nullptr);

    GetGraphicsCaps().has3DTexture = false;
    device.ClearLog();
    EXPECT_FALSE(volume->UploadTexture(true));
    EXPECT_EQ(device.CountCalls("UploadTexture3D"), 0);
}

TEST_F(VolumeTextureTest, RebuildMipMapAveragesIntoEveryLevel)
{
    ASSERT_TRUE(volume->InitTexture(2, 2, 2, kTexFormatRGBA32, true));
    std::vector<ColorRGBAf> colors(8, ColorRGBAf{1.0f, 0.5f, 0.0f, 1.0f});
    volume->SetPixels(8, colors.data(), 0);
    volume->Apply(true);
    ColorRGBAf level1;
    ASSERT_TRUE(volume->GetPixels(&level1, 1));
    EXPECT_NEAR(level1.r, 1.0f, 1e-6);
    EXPECT_NEAR(level1.g, 0.5f, 0.01f);
}

TEST_F(VolumeTextureTest, AfterLoadUploadsOnlyWithDataOrFromALoad)
{
    device.ClearLog();
    volume->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    EXPECT_EQ(device.CountCalls("UploadTexture3D"), 0);
    volume->AfterLoad(kAwakeDidLoadFromDisk);
    EXPECT_EQ(device.CountCalls("UploadTexture3D"), 1);
    ASSERT_TRUE(volume->InitTexture(2, 2, 2, kTexFormatAlpha8, false));
    volume->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    EXPECT_EQ(device.CountCalls("UploadTexture3D"), 2);
}

TEST_F(VolumeTextureTest, ExtractImageScalesTheFirstSlice)
{
    Image out(2, 2, kTexFormatRGBA32);
    EXPECT_FALSE(volume->ExtractImage(&out, 0));
    ASSERT_TRUE(volume->InitTexture(2, 2, 2, kTexFormatRGBA32, false));
    std::vector<ColorRGBAf> colors(8, ColorRGBAf{0.0f, 0.0f, 1.0f, 1.0f});
    colors[4] = colors[5] = colors[6] = colors[7] = ColorRGBAf{1.0f, 0.0f, 0.0f, 1.0f};
    volume->SetPixels(8, colors.data(), 0);
    ASSERT_TRUE(volume->ExtractImage(&out, 0));
    EXPECT_EQ(out.GetImageData()[2], 255);
    EXPECT_EQ(out.GetImageData()[0], 0);
}

namespace
{
std::vector<uint8_t> Numbered(size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(i + 1);
    return bytes;
}

struct StoredVolume
{
    int32_t width = 2, height = 2, depth = 2;
    uint32_t format = kTexFormatRGBA32;
    uint8_t mipMap = 1;
    uint32_t dataSize = 36;
    int64_t count = -1; // -1: dataSize
    std::vector<uint8_t> pixels = Numbered(36);
};

std::vector<uint8_t> StoredTexture3D(const StoredVolume& v)
{
    StoredBytes b;
    b.Str("fog").I32(v.width).I32(v.height).I32(v.depth).U32(v.format).U8(v.mipMap).Align().U32(v.dataSize);
    b.I32(0).I32(2).F32(0.25f).I32(1);
    b.U32(v.count >= 0 ? uint32_t(v.count) : v.dataSize).Raw(v.pixels).Align();
    return b.data;
}

template<class T>
std::vector<std::string> TypeTreeLines(T& texture)
{
    TypeTree tree;
    GenerateTypeTree(texture, tree, 0);
    std::vector<std::string> lines;
    FlattenTree(tree, 0, lines);
    return lines;
}
} // namespace

TEST_F(VolumeTextureTest, StoredLayoutReadsTheFixtureAndWritesItBackByteEqual)
{
    const std::vector<uint8_t> fixture = StoredTexture3D(StoredVolume());
    ASSERT_TRUE(ReadObjectBytes(*volume, fixture));
    EXPECT_STREQ(volume->GetName(), "fog");
    EXPECT_EQ(volume->GetDepth(), 2);
    EXPECT_EQ(volume->GetTextureFormat(), kTexFormatRGBA32);
    EXPECT_TRUE(volume->HasMipMap());
    EXPECT_EQ(volume->GetDataSize(), 36u);
    EXPECT_EQ(volume->GetImageData()[35], 36);
    EXPECT_EQ(volume->GetAnisoLevel(), 2);
    EXPECT_EQ(volume->GetMipMapBias(), 0.25f);
    EXPECT_EQ(WriteObjectBytes(*volume), fixture);

    // The empty texture reads and writes back too.
    Texture3D* fresh = ProduceTexture<Texture3D>();
    const std::vector<uint8_t> empty = WriteObjectBytes(*fresh);
    Texture3D* other = ProduceTexture<Texture3D>();
    EXPECT_TRUE(ReadObjectBytes(*other, empty));
    EXPECT_EQ(WriteObjectBytes(*other), empty);
    DeleteObjectLocked(fresh);
    DeleteObjectLocked(other);

    const std::vector<std::string> expected = {
        "  m_Width int 10",          "  m_Height int 10",         "  m_Depth int 10",
        "  m_Format unsigned int 10", "  m_MipMap bool 4010",        "  m_DataSize unsigned int 10",
        "  m_TextureSettings GLTextureSettings 0",
    };
    const std::vector<std::string> lines = TypeTreeLines(*volume);
    ASSERT_GE(lines.size(), 19u);
    EXPECT_EQ(lines[0].compare(0, 15, "Base Texture3D "), 0);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.begin() + 12), expected);
    EXPECT_EQ(lines[lines.size() - 3], "  image data TypelessData 4000");
}

// Hostile stored data, run under ASan: refused with the reader's message, the texture unchanged, no
// allocation beyond the remaining bytes.
TEST_F(VolumeTextureTest, HostileStoredDataIsRefused)
{
    const std::vector<uint8_t> fixture = StoredTexture3D(StoredVolume());
    for (size_t length = 0; length < fixture.size(); ++length)
    {
        Texture3D* t = ProduceTexture<Texture3D>();
        LogRecorder log;
        EXPECT_FALSE(ReadObjectBytes(*t, std::vector<uint8_t>(fixture.begin(), fixture.begin() + long(length))))
            << length;
        EXPECT_TRUE(log.Contains("Texture3D data is corrupted")) << length;
        EXPECT_EQ(t->GetImageData(), nullptr) << length;
        EXPECT_EQ(t->GetDataWidth(), 0) << length;
        DeleteObjectLocked(t);
    }

    struct Case
    {
        const char* name;
        void (*change)(StoredVolume&);
        const char* message;
    };
    const Case cases[] = {
        {"count 2^31", [](StoredVolume& v) { v.count = int64_t(1) << 31; }, "does not match"},
        {"count 0xFFFFFFFF", [](StoredVolume& v) { v.count = 0xFFFFFFFF; }, "does not match"},
        {"count 0", [](StoredVolume& v) { v.count = 0; v.pixels.clear(); }, "does not match"},
        {"data size 2^31", [](StoredVolume& v) { v.dataSize = 0x80000000u; v.count = 36; }, "does not match"},
        {"data size against the sizes", [](StoredVolume& v) { v.mipMap = 0; }, "does not match"},
        {"negative side", [](StoredVolume& v) { v.width = -2; }, "out of range"},
        {"oversized side", [](StoredVolume& v) { v.depth = 4096; }, "out of range"},
        {"side not a power of two", [](StoredVolume& v) { v.height = 3; }, "out of range"},
        {"compressed format", [](StoredVolume& v) { v.format = kTexFormatDXT1; }, "invalid"},
        {"format 0xFFFFFFFF", [](StoredVolume& v) { v.format = 0xFFFFFFFF; }, "invalid"},
        {"volume of 4 GB", [](StoredVolume& v) {
             v.width = v.height = v.depth = 1024;
             v.format = kTexFormatARGB32;
             v.mipMap = 0;
             v.dataSize = 0;
             v.count = 0;
             v.pixels.clear();
         }, "too large"},
    };
    ASSERT_TRUE(volume->InitTexture(1, 1, 1, kTexFormatRGB24, false));
    const uint8_t* before = volume->GetImageData();
    for (const Case& c : cases)
    {
        StoredVolume fields;
        c.change(fields);
        LogRecorder log;
        const size_t allocated = GetTotalAllocatedMemory();
        EXPECT_FALSE(ReadObjectBytes(*volume, StoredTexture3D(fields)) && volume->GetImageData() != before) << c.name;
        EXPECT_TRUE(log.Contains("Texture3D data is corrupted")) << c.name;
        EXPECT_TRUE(log.Contains(c.message)) << c.name;
        EXPECT_LT(GetTotalAllocatedMemory(), allocated + 65536) << c.name;
        EXPECT_EQ(volume->GetImageData(), before) << c.name;
        EXPECT_EQ(volume->GetDataWidth(), 1) << c.name;
        EXPECT_EQ(volume->GetTextureFormat(), kTexFormatRGB24) << c.name;
        EXPECT_EQ(volume->GetDataSize(), 3u) << c.name;
    }
}

namespace
{
class SparseTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedCaps = GetGraphicsCaps();
        SetGfxDevice(&device);
        sparse = ProduceTexture<SparseTexture>();
    }
    void TearDown() override
    {
        DeleteObjectLocked(sparse);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = savedCaps;
    }
    // Sparse textures of the uncompressed formats and DXT5, with 256 x 256 tiles.
    void FakeSparseSupport()
    {
        GetGraphicsCaps().hasSparseTextures = true;
        for (TextureFormat f : {kTexFormatAlpha8, kTexFormatRGB24, kTexFormatRGBA32, kTexFormatARGB32, kTexFormatDXT5})
            GetGraphicsCaps().supportsSparseTextureFormat[f] = true;
        device.sparseTileSize = SparseTextureInfo{256, 256};
    }
    GraphicsCaps savedCaps;
    GfxDeviceRecording device;
    SparseTexture* sparse = nullptr;
};
} // namespace

TEST_F(SparseTextureTest, CreationChecksInOrder)
{
    struct Case
    {
        bool support;
        int width, height;
        TextureFormat format;
        const char* message;
    };
    const Case cases[] = {
        {false, 64, 64, 200, "Invalid texture format for SparseTexture"},
        {false, 64, 64, kTexFormatRGBA32, "Sparse textures are not supported"},
        {true, 0, 64, kTexFormatRGBA32, "SparseTexture has out of range width / height"},
        {true, 64, 16385, kTexFormatRGBA32, "SparseTexture has out of range width / height"},
        {true, 64, 64, kTexFormatRGB565, "SparseTexture format is not supported on this platform"},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps() = savedCaps;
        if (c.support)
            FakeSparseSupport();
        LogRecorder log;
        EXPECT_FALSE(sparse->Create(c.width, c.height, c.format, -1, false)) << c.message;
        EXPECT_EQ(log.Messages().size(), 1u) << c.message;
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        EXPECT_FALSE(sparse->IsCreated());
        EXPECT_EQ(sparse->GetDataWidth(), 0);
    }
}

TEST_F(SparseTextureTest, CreateStoresTheClampedChainTheTilesAndTheColourSpace)
{
    FakeSparseSupport();
    struct Case
    {
        int mipCount, stored;
    };
    for (const Case& c : {Case{20, 11}, Case{0, 1}, Case{-1, 11}, Case{5, 5}})
    {
        ASSERT_TRUE(sparse->Create(1024, 1024, kTexFormatRGBA32, c.mipCount, true)) << c.mipCount;
        EXPECT_EQ(sparse->CountUploadMipmaps(), c.stored) << c.mipCount;
        EXPECT_EQ(sparse->HasMipMap(), c.stored > 1);
    }
    EXPECT_EQ(sparse->GetTileWidth(), 256);
    EXPECT_EQ(sparse->GetStoredColorSpace(), 0);
    EXPECT_TRUE(sparse->IsCreated());
    EXPECT_EQ(TextureIDMap::Find(sparse->GetTextureID()), sparse);
    EXPECT_EQ(Last(device, "CreateSparseTexture"), "CreateSparseTexture(" + std::to_string(sparse->GetTextureID()) +
                                                        ", 1024, 1024, 4, 5, 0)");
    ASSERT_TRUE(sparse->Create(64, 64, kTexFormatRGBA32, 1, false));
    EXPECT_EQ(sparse->GetStoredColorSpace(), 1);
}

namespace
{
struct TileCase
{
    const char* name;
    int width, height;
    TextureFormat format;
    int tileX, tileY, level;
    int colors;          // colours passed to UpdateTile (-1: none)
    const char* message; // null: uploaded
    const char* upload;  // the expected device call's arguments after the texture ID
};

const TileCase kTileCases[] = {
    {"LastTileXOnLevel0", 1000, 600, kTexFormatRGBA32, 3, 2, 0, 256 * 256, nullptr, ", 3, 2, 0, data, 262144, 1024)"},
    {"LastTileXOnLevel5", 1000, 600, kTexFormatRGBA32, 3, 2, 5, 31 * 18, nullptr, ", 3, 2, 5, data, 2232, 124)"},
    {"TileXBeyond", 1000, 600, kTexFormatRGBA32, 4, 0, 0, 256 * 256, "Invalid tile X index for sparse texture tile upload",
     nullptr},
    {"TileYBeyond", 1000, 600, kTexFormatRGBA32, 0, 3, 3, 256 * 256, "Invalid tile Y index for sparse texture tile upload",
     nullptr},
    {"NegativeTile", 1000, 600, kTexFormatRGBA32, -1, 0, 0, 1, "Invalid tile X index for sparse texture tile upload",
     nullptr},
    {"LevelBeyondTheChain", 1000, 600, kTexFormatRGBA32, 9, 9, 10, 1, "Invalid mip level for sparse texture tile upload",
     nullptr},
    {"Level10NeedsOneColour", 1024, 1024, kTexFormatRGBA32, 0, 0, 10, 1, nullptr, ", 0, 0, 10, data, 4, 4)"},
    {"TooFewColours", 1024, 1024, kTexFormatRGBA32, 0, 0, 9, 3, "Not enough data passed for sparse texture tile upload",
     nullptr},
    {"ConvertedToRGB24", 512, 512, kTexFormatRGB24, 1, 1, 1, 256 * 256, nullptr, ", 1, 1, 1, data, 196608, 768)"},
    {"NoColoursUnloads", 512, 512, kTexFormatRGB24, 1, 1, 0, -1, nullptr, ", 1, 1, 0, none, 0, 768)"},
    {"CompressedRefusesColours", 512, 512, kTexFormatDXT5, 0, 0, 0, 256 * 256,
     "Can't upload color data into a compressed sparse texture", nullptr},
};

class SparseTiles : public SparseTextureTest, public ::testing::WithParamInterface<TileCase>
{
};
} // namespace

TEST_P(SparseTiles, FollowTheTileRules)
{
    const TileCase& c = GetParam();
    FakeSparseSupport();
    ASSERT_TRUE(sparse->Create(c.width, c.height, c.format, -1, false));
    std::vector<ColorRGBA32> colors(size_t(std::max(c.colors, 0)), ColorRGBA32{10, 20, 30, 40});
    device.ClearLog();
    LogRecorder log;
    sparse->UpdateTile(c.tileX, c.tileY, c.level, c.colors < 0 ? nullptr : colors.data(), c.colors);
    if (c.message)
    {
        EXPECT_EQ(log.Messages().size(), 1u);
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_EQ(device.CountCalls("UploadSparseTextureTile"), 0);
    }
    else
    {
        EXPECT_TRUE(log.Messages().empty());
        EXPECT_EQ(Last(device, "UploadSparseTextureTile"),
                  "UploadSparseTextureTile(" + std::to_string(sparse->GetTextureID()) + c.upload);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SparseTiles, ::testing::ValuesIn(kTileCases),
                         [](const ::testing::TestParamInfo<TileCase>& info) { return std::string(info.param.name); });

TEST_F(SparseTextureTest, TileChecksReportInOrderAndRawUploadsNeedTheWholeTile)
{
    // No device support: tile calls fail without a message.
    {
        LogRecorder log;
        EXPECT_FALSE(sparse->CheckTileUpload(0, 0, 0));
        EXPECT_TRUE(log.Messages().empty());
    }
    FakeSparseSupport();
    {
        LogRecorder log;
        EXPECT_FALSE(sparse->CheckTileUpload(99, 99, 99));
        EXPECT_TRUE(log.Contains("Uploading sparse texture tile before the texture is initialized!"));
    }
    ASSERT_TRUE(sparse->Create(1000, 600, kTexFormatRGBA32, 4, false));
    const char* const order[] = {"Invalid mip level for sparse texture tile upload",
                                 "Invalid tile X index for sparse texture tile upload",
                                 "Invalid tile Y index for sparse texture tile upload"};
    const int calls[3][3] = {{99, 99, 4}, {99, 99, 3}, {3, 99, 3}};
    for (int i = 0; i < 3; ++i)
    {
        LogRecorder log;
        EXPECT_FALSE(sparse->CheckTileUpload(calls[i][0], calls[i][1], calls[i][2]));
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_TRUE(log.Contains(order[i])) << i;
    }

    std::vector<uint8_t> bytes(256 * 256 * 4);
    device.ClearLog();
    {
        LogRecorder log;
        sparse->UploadTile(0, 0, 0, bytes.data(), int(bytes.size()) - 1);
        EXPECT_TRUE(log.Contains("Not enough data passed for sparse texture tile upload"));
        EXPECT_EQ(device.CountCalls("UploadSparseTextureTile"), 0);
    }
    sparse->UploadTile(0, 0, 0, bytes.data(), int(bytes.size()));
    sparse->UploadTile(0, 0, 0, nullptr, 0);
    EXPECT_EQ(device.CountCalls("UploadSparseTextureTile"), 2);

    sparse->UnloadFromGfxDevice(false);
    EXPECT_FALSE(sparse->IsCreated());
}

namespace
{
struct StoredSparse
{
    int32_t width = 1000, height = 600, mipCount = 10;
    uint32_t format = kTexFormatRGBA32;
    int32_t colorSpace = 1;
};

std::vector<uint8_t> StoredSparseTexture(const StoredSparse& s)
{
    StoredBytes b;
    b.Str("terrain").I32(s.width).I32(s.height).I32(s.mipCount).U32(s.format).I32(s.colorSpace);
    b.I32(2).I32(4).F32(-1.0f).I32(0);
    return b.data;
}
} // namespace

TEST_F(SparseTextureTest, StoredLayoutReadsTheFixtureAndWritesItBackByteEqual)
{
    const std::vector<uint8_t> fixture = StoredSparseTexture(StoredSparse());
    ASSERT_TRUE(ReadObjectBytes(*sparse, fixture));
    EXPECT_EQ(sparse->GetDataWidth(), 1000);
    EXPECT_EQ(sparse->CountUploadMipmaps(), 10);
    EXPECT_EQ(sparse->GetStoredColorSpace(), 1);
    EXPECT_EQ(sparse->GetFilterMode(), 2);
    EXPECT_FALSE(sparse->IsCreated());
    EXPECT_EQ(WriteObjectBytes(*sparse), fixture);

    SparseTexture* fresh = ProduceTexture<SparseTexture>();
    const std::vector<uint8_t> empty = WriteObjectBytes(*fresh);
    EXPECT_TRUE(ReadObjectBytes(*fresh, empty));
    DeleteObjectLocked(fresh);

    const std::vector<std::string> lines = TypeTreeLines(*sparse);
    const std::vector<std::string> expected = {"  m_Width int 0",         "  m_Height int 0",
                                               "  m_MipCount int 0",      "  m_Format unsigned int 0",
                                               "  m_ColorSpace int 0",    "  m_TextureSettings GLTextureSettings 0"};
    ASSERT_GE(lines.size(), 15u);
    EXPECT_EQ(lines[0].compare(0, 19, "Base SparseTexture "), 0);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.begin() + 11), expected);
}

TEST_F(SparseTextureTest, HostileStoredDataIsRefused)
{
    const std::vector<uint8_t> fixture = StoredSparseTexture(StoredSparse());
    for (size_t length = 0; length < fixture.size(); ++length)
    {
        SparseTexture* t = ProduceTexture<SparseTexture>();
        LogRecorder log;
        EXPECT_FALSE(ReadObjectBytes(*t, std::vector<uint8_t>(fixture.begin(), fixture.begin() + long(length))))
            << length;
        EXPECT_TRUE(log.Contains("SparseTexture data is corrupted")) << length;
        EXPECT_EQ(t->GetDataWidth(), 0) << length;
        DeleteObjectLocked(t);
    }
    struct Case
    {
        const char* name;
        void (*change)(StoredSparse&);
        const char* message;
    };
    const Case cases[] = {
        {"negative width", [](StoredSparse& s) { s.width = -1; }, "out of range"},
        {"oversized height", [](StoredSparse& s) { s.height = 0x7FFFFFFF; }, "out of range"},
        {"mip count 2^31", [](StoredSparse& s) { s.mipCount = int32_t(0x80000000u); }, "mip count"},
        {"mip count above the chain", [](StoredSparse& s) { s.mipCount = 11; }, "mip count"},
        {"invalid format", [](StoredSparse& s) { s.format = 0xFFFFFFFF; }, "invalid"},
        {"colour space", [](StoredSparse& s) { s.colorSpace = 7; }, "colour space"},
    };
    for (const Case& c : cases)
    {
        StoredSparse fields;
        c.change(fields);
        LogRecorder log;
        ReadObjectBytes(*sparse, StoredSparseTexture(fields));
        EXPECT_TRUE(log.Contains("SparseTexture data is corrupted")) << c.name;
        EXPECT_TRUE(log.Contains(c.message)) << c.name;
        EXPECT_EQ(sparse->GetDataWidth(), 0) << c.name;
        EXPECT_EQ(sparse->CountUploadMipmaps(), 1) << c.name;
    }
}

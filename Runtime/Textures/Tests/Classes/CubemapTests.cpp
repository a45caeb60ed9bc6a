// Cubemap: initialisation, uploads, mip chains, edge smoothing (against a Python transcription of
// the edge fix-up), the stored layout and hostile stored data.

#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Objects/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/ImagePixel.h"
#include "Runtime/Textures/Tests/Image/StoredForms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
Cubemap* NewCubemap()
{
    return static_cast<Cubemap*>(Object::Produce(ClassID::Cubemap, 0, kMemTexture, kCreateObjectDefault));
}

class CubemapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&device);
        cube = NewCubemap();
    }
    void TearDown() override
    {
        DeleteObjectLocked(cube);
        SetGfxDevice(nullptr);
    }
    GfxDeviceRecording device;
    Cubemap* cube = nullptr;
};

// Face f gets a colour of its own at every level.
const ColorRGBA32 kFaceColors[6] = {{200, 10, 10, 255}, {10, 200, 10, 255}, {10, 10, 200, 255},
                                    {200, 200, 10, 255}, {10, 200, 200, 255}, {200, 10, 200, 255}};

void FillFaces(Cubemap& cube, bool varyTexels)
{
    for (int face = 0; face < 6; ++face)
        for (int level = 0; level < cube.CountMipmaps(); ++level)
        {
            ImageReference image;
            ASSERT_TRUE(cube.GetImageReference(&image, face, level));
            for (int y = 0; y < image.GetHeight(); ++y)
                for (int x = 0; x < image.GetWidth(); ++x)
                {
                    const ColorRGBA32 c = kFaceColors[face];
                    const int shift = varyTexels ? (x * 3 + y * 5) : 0;
                    SetImagePixel(image, x, y, 1,
                                  ColorRGBAf{(c.r - shift % 40) / 255.0f, (c.g + shift % 30) / 255.0f, c.b / 255.0f,
                                             c.a / 255.0f});
                }
        }
}

ColorRGBA32 Pixel(const Cubemap& cube, int face, int level, int x, int y)
{
    ImageReference image;
    cube.GetImageReference(&image, face, level);
    ColorRGBA32 color;
    GetImagePixelColor(color, image.GetImageData(), image.GetWidth(), image.GetHeight(), image.GetFormat(), 1, x, y);
    return color;
}

std::vector<uint8_t> AllBytes(const Cubemap& cube)
{
    const uint8_t* data = cube.GetRawImageData();
    return std::vector<uint8_t>(data, data + size_t(cube.GetCompleteImageSize()) * 6);
}
} // namespace

TEST_F(CubemapTest, InitTextureRefusesNonSquareAndNonPowerOfTwoFacesAndKeepsItsState)
{
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    EXPECT_EQ(cube->GetImageCount(), 6);
    EXPECT_EQ(cube->GetDimension(), kTexDimCube);
    const uint8_t* before = cube->GetRawImageData();
    struct Case
    {
        int width, height;
        const char* message;
    };
    const Case cases[] = {{64, 32, "Cubemap faces must be square"},
                          {48, 48, "Texture has non-power of two size"},
                          {0, 0, "Texture has non-power of two size"}};
    for (const Case& c : cases)
    {
        LogRecorder log;
        EXPECT_FALSE(cube->InitTexture(c.width, c.height, kTexFormatRGBA32, 0, 6)) << c.width;
        EXPECT_TRUE(log.Contains(c.message)) << c.width;
        EXPECT_EQ(cube->GetDataWidth(), 4);
        EXPECT_EQ(cube->GetRawImageData(), before);
    }
}

TEST_F(CubemapTest, UploadHandsTheDeviceSixFacesAndClampsTheWrapMode)
{
    ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask, 6));
    cube->GetSettings().m_WrapMode = 0;
    device.ClearLog();
    cube->UploadTexture(false);
    const int perImage = int(CalculateImageMipMapSize(8, 8, kTexFormatRGBA32));
    ASSERT_EQ(device.CountCalls("UploadTextureCube"), 1);
    const std::string expected = "UploadTextureCube(" + std::to_string(cube->GetTextureID()) + ", " +
                                 std::to_string(6 * perImage) + ", " + std::to_string(perImage) + ", 8, 4, 4, 1, 0)";
    EXPECT_NE(std::find(device.Log().begin(), device.Log().end(), expected), device.Log().end()) << expected;
    EXPECT_EQ(cube->GetWrapMode(), 1);
    const RecordingTexture* uploaded = device.FindTexture(cube->GetTextureID());
    ASSERT_NE(uploaded, nullptr);
    EXPECT_EQ(uploaded->data.size(), size_t(6 * perImage));
    EXPECT_EQ(TextureIDMap::Find(cube->GetTextureID()), cube);

    // A texture that is not readable gives its pixels up after the upload.
    cube->SetIsReadable(false);
    cube->UploadTexture(true);
    EXPECT_EQ(cube->GetRawImageData(), nullptr);
}

// A cube whose images are not six (made through the Texture2D initialisation) is reported and
// nothing is uploaded, since the upload would read six faces from the data.
TEST_F(CubemapTest, UploadOfAMalformedCubeReportsAndUploadsNothing)
{
    ASSERT_TRUE(cube->Texture2D::InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask, 5));
    device.ClearLog();
    LogRecorder log;
    cube->UploadTexture(false);
    EXPECT_TRUE(log.Contains("GetGLWidth() != GetGLHeight() || m_ImageCount != 6"));
    EXPECT_EQ(device.CountCalls("UploadTextureCube"), 0);

    cube->RebuildMipMap();
    EXPECT_TRUE(log.Contains("Cubemap must have 6 faces"));

    ASSERT_TRUE(cube->Texture2D::InitTexture(8, 4, kTexFormatRGBA32, 0, 6));
    cube->UploadTexture(false);
    EXPECT_EQ(log.Count("GetGLWidth() != GetGLHeight() || m_ImageCount != 6"), 2u);
    EXPECT_EQ(device.CountCalls("UploadTextureCube"), 0);
}

TEST_F(CubemapTest, RebuildMipMapRefusesBlockFormatsAndBuildsEveryFace)
{
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatDXT1, Texture2D::kMipmapMask, 6));
    {
        LogRecorder log;
        cube->RebuildMipMap();
        EXPECT_TRUE(log.Contains("Rebuilding mipmaps of compressed textures is not supported"));
    }
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask, 6));
    FillFaces(*cube, false);
    for (int face = 0; face < 6; ++face)
    {
        ImageReference level1;
        ASSERT_TRUE(cube->GetImageReference(&level1, face, 1));
        std::memset(level1.GetImageData(), 0, 16);
    }
    cube->RebuildMipMap();
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(Pixel(*cube, face, 1, 1, 1).g, kFaceColors[face].g) << face;
}

namespace
{
struct SmoothCase
{
    const char* name;
    int size;
    TextureFormat format;
    bool mipMaps;
    int width;
    void (*check)(const Cubemap& cube, const std::vector<uint8_t>& before, const LogRecorder& log);
};

int Mean(int a, int b, int c)
{
    return int(std::lround((a + b + c) / 3.0));
}

const SmoothCase kSmoothCases[] = {
    {"OneTexelTakesTheMeanOfTheSix", 1, kTexFormatRGBA32, true, 1,
     [](const Cubemap& cube, const std::vector<uint8_t>&, const LogRecorder&) {
         int r = 0, g = 0, b = 0;
         for (const ColorRGBA32& c : kFaceColors)
             r += c.r, g += c.g, b += c.b;
         for (int face = 0; face < 6; ++face)
         {
             const ColorRGBA32 p = Pixel(cube, face, 0, 0, 0);
             EXPECT_NEAR(p.r, r / 6.0, 1.0) << face;
             EXPECT_NEAR(p.g, g / 6.0, 1.0) << face;
             EXPECT_NEAR(p.b, b / 6.0, 1.0) << face;
         }
     }},
    {"TwoByTwoAveragesOnlyTheCorners", 2, kTexFormatRGBA32, true, 4,
     [](const Cubemap& cube, const std::vector<uint8_t>&, const LogRecorder&) {
         // Face 0's first-row-left texel is corner 7, met by face 2 (last-row-right) and face 4
         // (first-row-right).
         const ColorRGBA32 p = Pixel(cube, 0, 0, 0, 0);
         EXPECT_NEAR(p.r, Mean(kFaceColors[0].r, kFaceColors[2].r, kFaceColors[4].r), 1);
         EXPECT_NEAR(p.g, Mean(kFaceColors[0].g, kFaceColors[2].g, kFaceColors[4].g), 1);
         EXPECT_EQ(Pixel(cube, 2, 0, 1, 1).r, p.r);
         EXPECT_EQ(Pixel(cube, 4, 0, 1, 0).r, p.r);
     }},
    {"WidthAboveHalfTheSideActsAsHalf", 8, kTexFormatRGBA32, true, 100,
     [](const Cubemap& cube, const std::vector<uint8_t>&, const LogRecorder&) {
         Cubemap* reference = NewCubemap();
         reference->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask, 6);
         FillFaces(*reference, true);
         reference->SmoothEdges(4);
         EXPECT_EQ(AllBytes(cube), AllBytes(*reference));
         DeleteObjectLocked(reference);
     }},
    {"WidthOneChangesOnlyEdgeTexels", 8, kTexFormatRGBA32, true, 1,
     [](const Cubemap& cube, const std::vector<uint8_t>& before, const LogRecorder&) {
         const std::vector<uint8_t> after = AllBytes(cube);
         EXPECT_NE(after, before);
         for (int face = 0; face < 6; ++face)
             for (int y = 1; y < 7; ++y)
                 for (int x = 1; x < 7; ++x)
                 {
                     const size_t at = size_t(face) * size_t(cube.GetCompleteImageSize()) + size_t(y * 8 + x) * 4;
                     EXPECT_EQ(std::memcmp(&after[at], &before[at], 4), 0) << face << " " << x << " " << y;
                 }
     }},
    {"WidthZeroChangesNothing", 8, kTexFormatRGBA32, true, 0,
     [](const Cubemap& cube, const std::vector<uint8_t>& before, const LogRecorder&) {
         EXPECT_EQ(AllBytes(cube), before);
     }},
    {"WithoutMipMapsNothingChanges", 8, kTexFormatRGBA32, false, 2,
     [](const Cubemap& cube, const std::vector<uint8_t>& before, const LogRecorder&) {
         EXPECT_EQ(AllBytes(cube), before);
     }},
    {"UnwritableFormatReportsAndKeepsThePixels", 4, kTexFormatBGRA32, true, 2,
     [](const Cubemap& cube, const std::vector<uint8_t>& before, const LogRecorder& log) {
         EXPECT_GT(log.Messages().size(), 0u);
         EXPECT_EQ(AllBytes(cube), before);
     }},
};

class CubemapSmoothEdges : public CubemapTest, public ::testing::WithParamInterface<SmoothCase>
{
};
} // namespace

TEST_P(CubemapSmoothEdges, FollowsTheRule)
{
    const SmoothCase& c = GetParam();
    ASSERT_TRUE(cube->InitTexture(c.size, c.size, c.format, c.mipMaps ? Texture2D::kMipmapMask : 0, 6));
    if (c.format == kTexFormatBGRA32)
        std::memset(cube->GetRawImageData(), 0x5A, size_t(cube->GetCompleteImageSize()) * 6);
    else
        FillFaces(*cube, c.size > 2);
    const std::vector<uint8_t> before = AllBytes(*cube);
    LogRecorder log;
    cube->SmoothEdges(c.width);
    c.check(*cube, before, log);
}

INSTANTIATE_TEST_SUITE_P(Cases, CubemapSmoothEdges, ::testing::ValuesIn(kSmoothCases),
                         [](const ::testing::TestParamInfo<SmoothCase>& info) { return std::string(info.param.name); });

TEST_F(CubemapTest, SmoothEdgesOnABlockFormatCannotDraw)
{
    ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatDXT1, Texture2D::kMipmapMask, 6));
    LogRecorder log;
    cube->SmoothEdges(2);
    EXPECT_EQ(log.Count("Can't draw into cubemap"), 1u);
}

TEST_F(CubemapTest, SmoothEdgesBlendsEveryLevel)
{
    ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask, 6));
    FillFaces(*cube, false);
    cube->SmoothEdges(2);
    // At every level above one texel face 0's corner texel holds the mean of faces 0, 2 and 4; the
    // one-texel level holds the mean of all six.
    ASSERT_EQ(cube->CountMipmaps(), 4);
    for (int level = 0; level < 3; ++level)
        EXPECT_NEAR(Pixel(*cube, 0, level, 0, 0).r, Mean(kFaceColors[0].r, kFaceColors[2].r, kFaceColors[4].r), 1)
            << level;
    EXPECT_NEAR(Pixel(*cube, 0, 3, 0, 0).r, (200 + 10 + 10 + 200 + 10 + 200) / 6.0, 1);
}

// The C++ fix-up against cube_edge_reference.py, which writes the same input faces fixed up in each
// mode; the script and the engine share only the rules.
TEST(CubeEdgeFixup, MatchesThePythonTranscription)
{
    std::ifstream file(std::string(VOREL_TEXTURE_REFERENCE_DIR) + "/cube_edges.txt");
    ASSERT_TRUE(file.good());
    const int n = 8, channels = 4, count = 6 * n * n * channels;
    std::string line;
    int runs = 0;
    while (std::getline(file, line))
    {
        std::istringstream values(line);
        int mode = 0, width = 0;
        values >> mode >> width;
        std::vector<double> expected(static_cast<size_t>(count));
        for (double& v : expected)
            values >> v;
        ASSERT_FALSE(values.fail()) << mode;

        std::vector<float> data(static_cast<size_t>(count));
        CubeFaceFloats faces[6];
        for (int f = 0; f < 6; ++f)
        {
            faces[f] = CubeFaceFloats{n, n, channels, data.data() + size_t(f) * n * n * channels};
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    for (int c = 0; c < channels; ++c)
                        faces[f].data[(y * n + x) * channels + c] = float((f * 53 + x * 7 + y * 13 + c * 29) % 101) / 100.0f;
        }
        const std::vector<float> input = data;
        FixupCubeEdges(faces, mode, width);
        int changed = 0;
        for (int i = 0; i < count; ++i)
        {
            ASSERT_NEAR(data[size_t(i)], expected[size_t(i)], 1e-6) << "mode " << mode << " width " << width << " at " << i;
            changed += data[size_t(i)] != input[size_t(i)];
        }
        EXPECT_GT(changed, 0) << mode;
        ++runs;
    }
    EXPECT_EQ(runs, 6);

    // Mode 0 and width 0 leave the faces alone.
    std::vector<float> data(static_cast<size_t>(count), 0.25f);
    data[0] = 0.75f;
    CubeFaceFloats faces[6];
    for (int f = 0; f < 6; ++f)
        faces[f] = CubeFaceFloats{n, n, channels, data.data() + size_t(f) * n * n * channels};
    const std::vector<float> before = data;
    FixupCubeEdges(faces, 0, 3);
    FixupCubeEdges(faces, 2, 0);
    EXPECT_EQ(data, before);
}

namespace
{
struct StoredCube
{
    int32_t size = 2, format = kTexFormatRGBA32, imageCount = 6;
    int32_t completeImageSize = 16;
    int64_t dataCount = -1; // -1: completeImageSize x imageCount
    std::vector<int32_t> sources = {0, 0, 0, 0, 0, 0};
    int64_t sourceCount = -1; // -1: the number of sources
    std::vector<uint8_t> pixels;
};

// The Texture2D fields, then "m_SourceTextures": the count and each reference (instance ID, 0).
std::vector<uint8_t> StoredCubemap(const StoredCube& c)
{
    StoredBytes b;
    b.Str("sky").I32(c.size).I32(c.size).I32(c.completeImageSize).I32(c.format);
    b.U8(0).U8(1).U8(0).Align();
    b.I32(c.imageCount).I32(kTexDimCube);
    b.I32(1).I32(1).F32(0.0f).I32(1);
    b.I32(0).I32(0);
    const uint32_t count = c.dataCount >= 0 ? uint32_t(c.dataCount) : uint32_t(c.completeImageSize * c.imageCount);
    b.U32(count).Raw(c.pixels).Align();
    b.U32(c.sourceCount >= 0 ? uint32_t(c.sourceCount) : uint32_t(c.sources.size()));
    for (int32_t id : c.sources)
        b.I32(id).I32(0);
    return b.data;
}

std::vector<uint8_t> CubePixels()
{
    std::vector<uint8_t> pixels(96);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 5 + 3);
    return pixels;
}

class AddTen : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t id, uint32_t) override { return id ? id + 10 : 0; }
};
} // namespace

TEST_F(CubemapTest, StoredLayoutReadsTheFixtureWritesItBackAndRemapsEveryReference)
{
    StoredCube stored;
    stored.pixels = CubePixels();
    stored.sources = {2, 4, 6, 8, 0, 12};
    const std::vector<uint8_t> fixture = StoredCubemap(stored);
    ASSERT_TRUE(ReadObjectBytes(*cube, fixture));
    EXPECT_STREQ(cube->GetName(), "sky");
    EXPECT_EQ(cube->GetDataWidth(), 2);
    EXPECT_EQ(cube->GetImageCount(), 6);
    EXPECT_EQ(cube->GetDimension(), kTexDimCube);
    EXPECT_EQ(std::memcmp(cube->GetRawImageData(5), &stored.pixels[80], 16), 0);
    ASSERT_EQ(cube->GetSourceTextures().size(), 6u);
    EXPECT_EQ(cube->GetSourceTextures()[3].GetInstanceID(), 8);
    EXPECT_EQ(WriteObjectBytes(*cube), fixture);

    AddTen functor;
    PPtrRemapTransfer remap(0, true);
    remap.SetFunctor(&functor);
    cube->TransferRemap(remap);
    const int expected[6] = {12, 14, 16, 18, 0, 22};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(cube->GetSourceTextures()[size_t(i)].GetInstanceID(), expected[i]) << i;

    // A fresh cubemap stores six empty references.
    Cubemap* fresh = NewCubemap();
    const std::vector<uint8_t> bytes = WriteObjectBytes(*fresh);
    ASSERT_GE(bytes.size(), 52u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 52, bytes.end() - 48), (std::vector<uint8_t>{6, 0, 0, 0}));
    DeleteObjectLocked(fresh);
}

TEST_F(CubemapTest, TypeTreeAddsTheSourceTextures)
{
    TypeTree tree;
    GenerateTypeTree(*cube, tree, 0);
    std::vector<std::string> lines;
    FlattenTree(tree, 0, lines);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0].compare(0, 13, "Base Cubemap "), 0);
    const std::vector<std::string> tail(lines.end() - 7, lines.end());
    const std::vector<std::string> expected = {
        "  m_SourceTextures vector 0",
        "    Array Array 0",
        "      size int 0",
        "      data PPtr<Texture2D> 0",
        "        m_FileID int 0",
        "        m_PathID int 0",
    };
    EXPECT_EQ(std::vector<std::string>(tail.begin() + 1, tail.end()), expected);
}

// Hostile stored data, run under ASan: every refusal names the problem, leaves the cubemap as it
// was and allocates nothing beyond the bytes that remain.
TEST_F(CubemapTest, HostileStoredDataIsRefused)
{
    StoredCube good;
    good.pixels = CubePixels();
    const std::vector<uint8_t> fixture = StoredCubemap(good);
    for (size_t length = 0; length < fixture.size(); ++length)
    {
        Cubemap* c = NewCubemap();
        LogRecorder log;
        EXPECT_FALSE(ReadObjectBytes(*c, std::vector<uint8_t>(fixture.begin(), fixture.begin() + long(length))))
            << length;
        EXPECT_TRUE(log.Contains("Cubemap data is corrupted")) << length;
        EXPECT_EQ(c->GetSourceTextures().size(), 6u) << length;
        DeleteObjectLocked(c);
    }

    struct Case
    {
        const char* name;
        void (*change)(StoredCube&);
        const char* message;
    };
    const Case cases[] = {
        {"image count 5", [](StoredCube& c) { c.imageCount = 5; c.pixels.resize(80); }, "must have 6 images"},
        {"image count 7", [](StoredCube& c) { c.imageCount = 7; c.pixels.resize(112); }, "must have 6 images"},
        {"data count 2^31", [](StoredCube& c) { c.dataCount = int64_t(1) << 31; }, "does not match"},
        {"data count 0xFFFFFFFF", [](StoredCube& c) { c.dataCount = 0xFFFFFFFF; }, "does not match"},
        {"negative side", [](StoredCube& c) { c.size = -2; }, "out of range"},
        {"oversized side", [](StoredCube& c) { c.size = 1 << 20; }, "out of range"},
        {"invalid format", [](StoredCube& c) { c.format = 200; }, "invalid"},
        // Last: the faces before the list are whole and taken.
        {"source count 2^31", [](StoredCube& c) { c.sourceCount = int64_t(1) << 31; }, "m_SourceTextures ends early"},
        {"source count 0xFFFFFFFF", [](StoredCube& c) { c.sourceCount = 0xFFFFFFFF; }, "m_SourceTextures ends early"},
    };
    ASSERT_TRUE(cube->InitTexture(1, 1, kTexFormatAlpha8, 0, 6));
    const uint8_t* before = cube->GetRawImageData();
    for (const Case& c : cases)
    {
        StoredCube fields = good;
        c.change(fields);
        LogRecorder log;
        const size_t allocatedBefore = GetTotalAllocatedMemory();
        ReadObjectBytes(*cube, StoredCubemap(fields));
        EXPECT_TRUE(log.Contains("Cubemap data is corrupted")) << c.name;
        EXPECT_TRUE(log.Contains(c.message)) << c.name;
        EXPECT_LT(GetTotalAllocatedMemory(), allocatedBefore + 65536) << c.name;
        if (std::strstr(c.message, "m_SourceTextures") == nullptr)
        {
            EXPECT_EQ(cube->GetRawImageData(), before) << c.name;
            EXPECT_EQ(cube->GetTextureFormat(), kTexFormatAlpha8) << c.name;
        }
        EXPECT_EQ(cube->GetSourceTextures().size(), 6u) << c.name;
    }
}

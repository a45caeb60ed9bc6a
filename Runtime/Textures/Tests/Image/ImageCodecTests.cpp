// PNG and JPEG coding: encoders checked with Pillow, decoders against fixtures that Pillow made,
// the placeholder, truncated and unsupported data, and file replacement.

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Textures/ImageConversion.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Tests/Image/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
class ImageCodecTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&device);
        texture = NewFixtureTexture();
        char pattern[] = "/tmp/vorel_image_XXXXXX";
        folder = mkdtemp(pattern);
    }
    void TearDown() override
    {
        DeleteObjectLocked(texture);
        SetGfxDevice(nullptr);
        DeleteFileOrDirectory(folder);
    }
    GfxDeviceRecording device;
    Texture2D* texture = nullptr;
    std::string folder;
};

void WriteFile(const std::string& path, const void* data, size_t size)
{
    ASSERT_TRUE(WriteBytesToFile(data, size, path)) << path;
}

int RunChecker(const std::string& manifest)
{
    const std::string command = std::string(VOREL_PYTHON) + " " + VOREL_IMAGE_SCRIPT_DIR + "/check_encoded_images.py " + manifest;
    return std::system(command.c_str());
}

// The image's rows top first (file order), in the intermediate format the PNG must hold.
std::vector<uint8_t> FileOrderRows(const ImageReference& image, TextureFormat intermediate)
{
    Image converted(image.GetWidth(), image.GetHeight(), intermediate);
    converted.BlitImage(image, kBlitCopy);
    std::vector<uint8_t> rows;
    for (int y = image.GetHeight() - 1; y >= 0; --y)
        rows.insert(rows.end(), converted.GetRowPtr(y), converted.GetRowPtr(y) + converted.GetRowBytes());
    return rows;
}
} // namespace

TEST_F(ImageCodecTest, EveryDescriptorFormatEncodesToThePixelsOfItsIntermediate)
{
    std::mt19937 rng(2026);
    std::string manifest;
    for (TextureFormat format : {kTexFormatAlpha8, kTexFormatARGB4444, kTexFormatRGB24, kTexFormatRGBA32, kTexFormatARGB32,
                                 kTexFormatRGB565, kTexFormatBGR24, kTexFormatRGBA4444, kTexFormatBGRA32})
    {
        Image image(7, 5, format);
        for (int i = 0; i < image.GetRowBytes() * image.GetHeight(); ++i)
            image.GetImageData()[i] = uint8_t(rng());
        const bool threeBytes = format == kTexFormatRGB24 || format == kTexFormatRGB565 || format == kTexFormatBGR24;
        const TextureFormat intermediate = threeBytes ? kTexFormatRGB24 : kTexFormatRGBA32;
        // Known values: RGB565 white truncates to (F8, FC, F8); BGR24 keeps true colours; Alpha8
        // is black with its alpha.
        if (format == kTexFormatRGB565)
        {
            image.GetRowPtr(4)[0] = 0xFF;
            image.GetRowPtr(4)[1] = 0xFF;
        }
        if (format == kTexFormatBGR24)
        {
            const uint8_t blueGreenRed[3] = {0x10, 0x20, 0xF0};
            std::memcpy(image.GetRowPtr(4), blueGreenRed, 3);
        }
        std::vector<uint8_t> expected = FileOrderRows(image, intermediate);
        if (format == kTexFormatRGB565)
        {
            EXPECT_EQ(std::vector<uint8_t>(expected.begin(), expected.begin() + 3), (std::vector<uint8_t>{0xF8, 0xFC, 0xF8}));
        }
        if (format == kTexFormatBGR24)
        {
            EXPECT_EQ(std::vector<uint8_t>(expected.begin(), expected.begin() + 3), (std::vector<uint8_t>{0xF0, 0x20, 0x10}));
        }
        if (format == kTexFormatAlpha8)
            for (size_t i = 0; i < expected.size(); i += 4)
            {
                ASSERT_EQ(expected[i] | expected[i + 1] | expected[i + 2], 0);
                ASSERT_EQ(expected[i + 3], image.GetRowPtr(4 - int(i / 28))[(i % 28) / 4]);
            }

        DynamicArray<uint8_t> bytes;
        bytes.push_back(0x5A); // encoders append
        ASSERT_TRUE(ConvertImageToPNGBuffer(image, bytes)) << format;
        EXPECT_EQ(bytes[0], 0x5A);
        const std::string name = "format" + std::to_string(format);
        WriteFile(folder + "/" + name + ".png", bytes.data() + 1, bytes.size() - 1);
        WriteFile(folder + "/" + name + ".raw", expected.data(), expected.size());
        manifest += "png " + name + ".png " + name + ".raw " + (threeBytes ? "RGB" : "RGBA") + "\n";
    }
    WriteFile(folder + "/manifest.txt", manifest.data(), manifest.size());
    EXPECT_EQ(RunChecker(folder + "/manifest.txt"), 0);
}

TEST_F(ImageCodecTest, UnconvertibleImagesAreRefused)
{
    Image floats(4, 4, kTexFormatARGBFloat);
    DynamicArray<uint8_t> bytes;
    EXPECT_FALSE(ConvertImageToPNGBuffer(floats, bytes));
    EXPECT_FALSE(ConvertImageToJPGBuffer(floats, bytes));
    EXPECT_FALSE(ConvertImageToPNGBuffer(ImageReference(), bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(ImageCodecTest, RGBA32AsAnRGBPNGIsTheFileOfItsRGB24Copy)
{
    std::mt19937 random(53);
    const struct
    {
        int width, height;
    } sizes[] = {{1, 1}, {37, 5}, {3, 300}, {640, 360}};
    for (const auto& size : sizes)
    {
        Image rgba(size.width, size.height, kTexFormatRGBA32);
        uint8_t* pixels = rgba.GetImageData();
        for (size_t i = 0; i < size_t(size.width) * size.height * 4; ++i)
            pixels[i] = uint8_t(i % 7 == 0 ? random() : i / 97); // runs and noise: every filter type
        Image rgb(size.width, size.height, kTexFormatRGB24);
        rgb.BlitImage(rgba);
        DynamicArray<uint8_t> expected, direct;
        ASSERT_TRUE(ConvertImageToPNGBuffer(rgb, expected));
        ASSERT_TRUE(ConvertRGBA32ImageToRGBPNGBuffer(rgba, direct));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), direct.begin(), direct.end()))
            << size.width << "x" << size.height;
    }
    DynamicArray<uint8_t> bytes;
    Image rgb(4, 4, kTexFormatRGB24);
    EXPECT_FALSE(ConvertRGBA32ImageToRGBPNGBuffer(rgb, bytes));
    EXPECT_FALSE(ConvertRGBA32ImageToRGBPNGBuffer(ImageReference(), bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(ImageCodecTest, JPEGEncodingAtQualityFiftyAndItsRowOrder)
{
    // A smooth image for the quality check, and one whose row 0 (the bottom) is red.
    Image smooth(64, 48, kTexFormatRGB24);
    std::vector<uint8_t> fileOrder;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
        {
            uint8_t* p = smooth.GetRowPtr(y) + 3 * x;
            p[0] = uint8_t(60 + 2 * x);
            p[1] = uint8_t(30 + 3 * y);
            p[2] = uint8_t(200 - x - y);
        }
    fileOrder = FileOrderRows(smooth, kTexFormatRGB24);
    DynamicArray<uint8_t> bytes;
    ASSERT_TRUE(ConvertImageToJPGBuffer(smooth, bytes));
    WriteFile(folder + "/smooth.jpg", bytes.data(), bytes.size());
    WriteFile(folder + "/smooth.raw", fileOrder.data(), fileOrder.size());

    Image redBottom(32, 32, kTexFormatRGBA32);
    redBottom.ClearImage(ColorRGBA32{255, 255, 255, 255});
    redBottom.ClipImage(0, 0, 32, 8).ClearImage(ColorRGBA32{255, 0, 0, 255});
    DynamicArray<uint8_t> red;
    ASSERT_TRUE(ConvertImageToJPGBuffer(redBottom, red));
    WriteFile(folder + "/red.jpg", red.data(), red.size());

    const std::string manifest = "jpgpsnr smooth.jpg smooth.raw 30\njpgbottomred red.jpg\n";
    WriteFile(folder + "/manifest.txt", manifest.data(), manifest.size());
    EXPECT_EQ(RunChecker(folder + "/manifest.txt"), 0);

    // Decoding it back puts the red row at row 0 again.
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(*texture, red.data(), int(red.size())));
    ImageReference decoded;
    ASSERT_TRUE(texture->GetImageReference(&decoded));
    EXPECT_GT(decoded.GetRowPtr(0)[0], 200);
    EXPECT_LT(decoded.GetRowPtr(0)[1], 70);
    EXPECT_GT(decoded.GetRowPtr(31)[1], 200);
}

TEST_F(ImageCodecTest, JPEGEncoderErrorsReturnFalseAndAppendNothing)
{
    // Wider than the library's 65500-pixel limit: the library reports an error.
    Image wide(70000, 1, kTexFormatRGB24);
    std::memset(wide.GetImageData(), 0x80, 70000 * 3);
    DynamicArray<uint8_t> bytes;
    bytes.push_back(1);
    bytes.push_back(2);
    EXPECT_FALSE(ConvertImageToJPGBuffer(wide, bytes));
    ASSERT_EQ(bytes.size(), 2u);
    EXPECT_EQ(bytes[1], 2);
}

TEST_F(ImageCodecTest, PNGFixturesDecodeToTheirComputedPixels)
{
    const std::vector<FixtureEntry> fixtures = ReadFixtureManifest();
    int checked = 0;
    for (const FixtureEntry& f : fixtures)
    {
        if (f.expectedFile == "-" || f.name.compare(0, 4, "png_") != 0)
            continue;
        const std::vector<uint8_t> data = ReadFixture(f.file);
        ASSERT_TRUE(LoadMemoryBufferIntoTexture(*texture, data.data(), int(data.size()))) << f.name;
        ASSERT_EQ(texture->GetTextureFormat(), kTexFormatARGB32) << f.name;
        ASSERT_EQ(texture->GetDataWidth(), f.width) << f.name;
        ASSERT_EQ(texture->GetDataHeight(), f.height) << f.name;
        const std::vector<uint8_t> expected = ReadFixture(f.expectedFile);
        ASSERT_EQ(expected.size(), size_t(f.width) * f.height * 4) << f.name;
        const uint8_t* pixels = texture->GetRawImageData();
        int worst = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            worst = std::max(worst, std::abs(int(pixels[i]) - int(expected[i])));
        EXPECT_LE(worst, f.tolerance) << f.name;
        ++checked;
    }
    EXPECT_EQ(checked, 13);
}

TEST_F(ImageCodecTest, LoadingIntoTheSameSizeAndFormatReusesTheStorage)
{
    const std::vector<uint8_t> data = ReadFixture("rgb.png");
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(*texture, data.data(), int(data.size())));
    const uint8_t* const first = texture->GetRawImageData();
    std::memset(texture->GetRawImageData(), 0, 13 * 7 * 4);
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(*texture, data.data(), int(data.size())));
    EXPECT_EQ(texture->GetRawImageData(), first);
    EXPECT_EQ(texture->GetRawImageData()[0], 255); // decoded again, alpha first
}

TEST_F(ImageCodecTest, JPEGFixturesDecode)
{
    for (const char* name : {"jpg_baseline", "jpg_progressive", "jpg_grey"})
    {
        const FixtureEntry f = FindFixture(name);
        const std::vector<uint8_t> data = ReadFixture(f.file);
        ASSERT_TRUE(LoadMemoryBufferIntoTexture(*texture, data.data(), int(data.size()))) << name;
        ASSERT_EQ(texture->GetTextureFormat(), kTexFormatRGB24) << name;
        ASSERT_EQ(texture->GetDataWidth(), f.width);
        ASSERT_EQ(texture->GetDataHeight(), f.height);
        const std::vector<uint8_t> expected = ReadFixture(f.expectedFile);
        const uint8_t* pixels = texture->GetRawImageData();
        int worst = 0;
        for (int i = 0; i < f.width * f.height; ++i)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(pixels[i * 3 + c]) - int(expected[i * 4 + 1 + c])));
        EXPECT_LE(worst, f.tolerance) << name;
        if (std::string(name) == "jpg_grey")
        {
            for (int i = 0; i < f.width * f.height; ++i)
                ASSERT_TRUE(pixels[i * 3] == pixels[i * 3 + 1] && pixels[i * 3] == pixels[i * 3 + 2]);
        }
    }
}

TEST_F(ImageCodecTest, CMYKJPEGGivesThePlaceholderWithAWarningAndTrue)
{
    const std::vector<uint8_t> data = ReadFixture("cmyk.jpg");
    LogRecorder log;
    EXPECT_TRUE(LoadMemoryBufferIntoTexture(*texture, data.data(), int(data.size())));
    EXPECT_EQ(log.Count("Could not decode image data as JPEG or PNG; using the placeholder image"), 1u);
    ASSERT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_EQ(std::memcmp(texture->GetRawImageData(), kMissingImagePlaceholder, 192), 0);
}

TEST_F(ImageCodecTest, TheExactPlaceholderForMissingDataWithoutAWord)
{
    LogRecorder log;
    EXPECT_TRUE(LoadMemoryBufferIntoTexture(*texture, nullptr, 0));
    EXPECT_TRUE(log.Messages().empty());
    ASSERT_EQ(texture->GetDataWidth(), 8);
    ASSERT_EQ(texture->GetDataHeight(), 8);
    EXPECT_FALSE(texture->HasMipMap());
    const char* rows[8] = {"WWWRRWWW", "WWWRRWWW", "WWWWWWWW", "WWWRRWWW",
                           "WWWWRRWW", "WRRWWRRW", "WRRWWRRW", "WWRRRRWW"};
    const uint8_t* pixels = texture->GetRawImageData();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const uint8_t* p = pixels + (y * 8 + x) * 3;
            EXPECT_EQ(p[0], 0xFF);
            EXPECT_EQ(p[1], rows[y][x] == 'W' ? 0xFF : 0x00) << x << "," << y;
            EXPECT_EQ(p[2], rows[y][x] == 'W' ? 0xFF : 0x00) << x << "," << y;
        }
    // The upload saw the placeholder.
    const RecordingTexture* uploaded = device.FindTexture(texture->GetTextureID());
    ASSERT_NE(uploaded, nullptr);
    EXPECT_EQ(uploaded->width, 8);
}

TEST_F(ImageCodecTest, AJPEGCutInHalfIsRefusedWithTheLibraryWarningAsTheReason)
{
    // Large enough that half of the file lies in the scan data.
    Image source(256, 192, kTexFormatRGB24);
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256 * 3; ++x)
            source.GetRowPtr(y)[x] = uint8_t((x / 3) + y + 40 * (x % 3));
    DynamicArray<uint8_t> encoded;
    ASSERT_TRUE(ConvertImageToJPGBuffer(source, encoded));
    std::vector<uint8_t> data(encoded.begin(), encoded.begin() + encoded.size() / 2);
    size_t scan = 0;
    for (size_t i = 0; i + 1 < data.size() && !scan; ++i)
        if (data[i] == 0xFF && data[i + 1] == 0xDA)
            scan = i;
    ASSERT_GT(scan, 0u) << "the cut must lie in the scan data";
    LogRecorder log;
    EXPECT_TRUE(LoadMemoryBufferIntoTexture(*texture, data.data(), int(data.size())));
    EXPECT_EQ(log.Count("JPEG data refused as damaged: Premature end of JPEG file"), 1u);
    EXPECT_EQ(log.Count("Could not decode image data as JPEG or PNG; using the placeholder image"), 1u);
    ASSERT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_EQ(texture->GetDataWidth(), 8);
    EXPECT_EQ(std::memcmp(texture->GetRawImageData(), kMissingImagePlaceholder, 192), 0);
    // The whole file still loads.
    EXPECT_TRUE(LoadMemoryBufferIntoTexture(*texture, encoded.data(), int(encoded.size())));
    EXPECT_EQ(texture->GetDataWidth(), 256);
}

TEST_F(ImageCodecTest, MakeNoLongerReadableDropsThePixelsAfterTheUpload)
{
    const std::vector<uint8_t> data = ReadFixture("rgba.png");
    EXPECT_TRUE(LoadMemoryBufferIntoTexture(*texture, data.data(), int(data.size()), false, 1));
    EXPECT_FALSE(texture->GetIsReadable());
    EXPECT_TRUE(texture->GetIsUnreloadable());
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
    EXPECT_TRUE(texture->IsUploaded());
}

TEST_F(ImageCodecTest, PNGFileIsReplacedThroughATemporaryFile)
{
    Image image(4, 4, kTexFormatRGB24);
    image.ClearImage(ColorRGBA32{1, 2, 3, 255});
    const std::string path = folder + "/shot.png";
    ASSERT_TRUE(ConvertImageToPNGFile(image, path));
    std::string first;
    ASSERT_TRUE(ReadFileToString(first, path));
    EXPECT_EQ(first.compare(1, 3, "PNG"), 0);
    EXPECT_FALSE(IsFileCreated(path + ".tmp"));

    // The temporary file cannot be made: the old file stays as it was.
    ASSERT_TRUE(CreateDirectoryAtPath(path + ".tmp"));
    image.ClearImage(ColorRGBA32{9, 9, 9, 255});
    EXPECT_FALSE(ConvertImageToPNGFile(image, path));
    std::string after;
    ASSERT_TRUE(ReadFileToString(after, path));
    EXPECT_EQ(after, first);
    EXPECT_FALSE(ConvertImageToPNGFile(image, folder + "/missing/folder/shot.png"));
}

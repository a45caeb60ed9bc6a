// Pixel reads and writes: coordinate wrapping, conversions, block reads and writes, their
// messages in order, and bilinear reads at every border staying inside the image.

#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Textures/ImagePixel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// A 4 x 1 RGBA32 row whose column c has red 10 * (c + 1).
std::vector<uint8_t> ColumnRow()
{
    std::vector<uint8_t> row(16);
    for (int c = 0; c < 4; ++c)
    {
        row[size_t(c) * 4] = uint8_t(10 * (c + 1));
        row[size_t(c) * 4 + 3] = 255;
    }
    return row;
}

struct WrapCase
{
    int wrapMode, x, column;
};

class PixelWrapCases : public ::testing::TestWithParam<WrapCase>
{
};

TEST_P(PixelWrapCases, ReadsTheWrappedColumn)
{
    const std::vector<uint8_t> row = ColumnRow();
    ColorRGBA32 c;
    GetImagePixelColor(c, row.data(), 4, 1, kTexFormatRGBA32, GetParam().wrapMode, GetParam().x, 0);
    EXPECT_EQ(10 * (GetParam().column + 1), c.r);
}

INSTANTIATE_TEST_SUITE_P(Columns, PixelWrapCases,
                         ::testing::Values(WrapCase{0, -1, 3}, WrapCase{0, 9, 1}, WrapCase{0, -4, 0}, WrapCase{0, -5, 3},
                                           WrapCase{0, 2, 2}, WrapCase{1, -1, 0}, WrapCase{1, 9, 3},
                                           WrapCase{7, -2147483647 - 1, 0}, WrapCase{0, -2147483647 - 1, 0},
                                           WrapCase{0, 2147483647, 3}));

struct WriteCase
{
    TextureFormat format;
    ColorRGBAf color;
    std::vector<uint8_t> stored;
};

class PixelWriteCases : public ::testing::TestWithParam<WriteCase>
{
};

TEST_P(PixelWriteCases, StoreTheRoundedBytes)
{
    const WriteCase& c = GetParam();
    std::vector<uint8_t> pixel(8, 0xEE);
    ImageReference image(1, 1, int(c.stored.size()), c.format, pixel.data());
    SetImagePixel(image, 0, 0, 1, c.color);
    EXPECT_EQ(c.stored, std::vector<uint8_t>(pixel.begin(), pixel.begin() + c.stored.size()));
    EXPECT_EQ(0xEE, pixel[c.stored.size()]);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
INSTANTIATE_TEST_SUITE_P(
    Formats, PixelWriteCases,
    ::testing::Values(WriteCase{kTexFormatRGBA32, {1.2f, -0.1f, 0.5f, kNaN}, {255, 0, 128, 0}},
                      WriteCase{kTexFormatARGB32, {1.0f, 0.0f, 0.25f, 0.5f}, {128, 255, 0, 64}},
                      WriteCase{kTexFormatRGB24, {0.2f, 0.4f, 0.6f, 0.0f}, {51, 102, 153}},
                      WriteCase{kTexFormatAlpha8, {0.0f, 0.0f, 0.0f, 0.9f}, {230}},
                      // Green 1.0 fills bits 5-10.
                      WriteCase{kTexFormatRGB565, {0.0f, 1.0f, 0.0f, 0.0f}, {0xE0, 0x07}},
                      WriteCase{kTexFormatRGB565, {1.0f, 0.0f, 0.5f, 0.0f}, {0x10, 0xF8}}));

struct ReadCase
{
    TextureFormat format;
    std::vector<uint8_t> stored;
    ColorRGBA32 color;
};

class PixelReadCases : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(PixelReadCases, ConvertTheStoredPixel)
{
    const ReadCase& c = GetParam();
    ColorRGBA32 got;
    GetImagePixelColor(got, c.stored.data(), 1, 1, c.format, 0, 0, 0);
    EXPECT_EQ(c.color.r, got.r);
    EXPECT_EQ(c.color.g, got.g);
    EXPECT_EQ(c.color.b, got.b);
    EXPECT_EQ(c.color.a, got.a);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PixelReadCases,
    ::testing::Values(ReadCase{kTexFormatARGB4444, {0x0F, 0xF0}, {0, 0, 255, 255}},
                      ReadCase{kTexFormatARGB4444, {0x58, 0x12}, {34, 85, 136, 17}},
                      ReadCase{kTexFormatRGBA4444, {0x34, 0x12}, {17, 34, 51, 68}},
                      ReadCase{kTexFormatRGB565, {0xE0, 0x07}, {0, 255, 0, 255}},
                      ReadCase{kTexFormatRGB565, {0x10, 0x84}, {132, 130, 132, 255}},
                      ReadCase{kTexFormatAlpha8, {77}, {255, 255, 255, 77}},
                      ReadCase{kTexFormatRGB24, {1, 2, 3}, {1, 2, 3, 255}},
                      ReadCase{kTexFormatARGB32, {4, 1, 2, 3}, {1, 2, 3, 4}},
                      ReadCase{kTexFormatBGRA32, {3, 2, 1, 4}, {1, 2, 3, 4}},
                      // DXT pixels decode their block: equal end points (three-colour mode) at
                      // index 0; red over blue at index 2 (two thirds red); DXT1's transparent
                      // fourth colour; DXT3's explicit 4-bit alpha; DXT5 alpha index 7 with a0 > a1
                      // (interpolated) and with a0 <= a1 (255).
                      ReadCase{kTexFormatDXT1, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, {255, 255, 255, 255}},
                      ReadCase{kTexFormatDXT1, {0x00, 0xF8, 0x1F, 0x00, 0x02, 0, 0, 0}, {170, 0, 85, 255}},
                      ReadCase{kTexFormatDXT1, {0x1F, 0x00, 0x00, 0xF8, 0x03, 0, 0, 0}, {0, 0, 0, 0}},
                      ReadCase{kTexFormatDXT3, {0x05, 0, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0},
                               {255, 0, 0, 85}},
                      ReadCase{kTexFormatDXT5, {210, 140, 0x07, 0, 0, 0, 0, 0, 0xE0, 0x07, 0xE0, 0x07, 0, 0, 0, 0},
                               {0, 255, 0, 150}},
                      ReadCase{kTexFormatDXT5, std::vector<uint8_t>(16, 0xFF), {255, 255, 255, 255}}));

TEST(ImagePixel, UnhandledFormatsReportAndGiveWhite)
{
    LogRecorder log(LogRecorder::kScriptLog);
    uint8_t data[16] = {};
    ColorRGBA32 c{1, 2, 3, 4};
    const TextureFormat unhandled[] = {kTexFormatARGBFloat, kTexFormatBGR24, kTexFormatChannel16, kTexFormatETC2_RGB, 99};
    for (TextureFormat format : unhandled)
    {
        GetImagePixelColor(c, data, 1, 1, format, 0, 0, 0);
        EXPECT_EQ(255, c.r + c.g + c.b + c.a - 765);
    }
    EXPECT_EQ(5, log.CountExact("Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT"));

    // BGRA32 is read but not written.
    uint8_t bgra[4] = {9, 9, 9, 9};
    SetImagePixel(ImageReference(1, 1, 4, kTexFormatBGRA32, bgra), 0, 0, 0, ColorRGBAf{1, 1, 1, 1});
    EXPECT_EQ(1, log.CountExact("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"));
    EXPECT_EQ(9, bgra[0]);
    GetImagePixelColor(c, bgra, 1, 1, kTexFormatBGRA32, 0, 0, 0);
    EXPECT_EQ(9, c.r);

    ColorRGBAf f{0, 0, 0, 0};
    GetImagePixelBilinear(f, data, 1, 1, kTexFormatRGB565, 0, 0.5f, 0.5f);
    EXPECT_EQ(1.0f, f.r + f.g + f.b + f.a - 3.0f);
    GetImagePixelBilinear(f, data, 1, 1, kTexFormatETC2_RGB, 0, 0.5f, 0.5f);
    EXPECT_EQ(1.0f, f.a);
    EXPECT_EQ(7, log.CountExact("Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT"));
}

TEST(ImagePixel, BilinearCornersAndWeights)
{
    // 4 x 2 RGBA32: red = column * 60, green = row * 200.
    std::vector<uint8_t> data(4 * 2 * 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
        {
            data[size_t(y * 4 + x) * 4] = uint8_t(x * 60);
            data[size_t(y * 4 + x) * 4 + 1] = uint8_t(y * 200);
            data[size_t(y * 4 + x) * 4 + 3] = 255;
        }
    ColorRGBAf c;
    GetImagePixelBilinear(c, data.data(), 4, 2, kTexFormatRGBA32, 0, 0.0f, 0.0f);
    EXPECT_EQ(0.0f, c.r);
    EXPECT_EQ(0.0f, c.g);
    EXPECT_EQ(1.0f, c.a);
    // u = 1 in repeat mode: the corner at column 4 wraps to column 0.
    GetImagePixelBilinear(c, data.data(), 4, 2, kTexFormatRGBA32, 0, 1.0f, 0.0f);
    EXPECT_EQ(0.0f, c.r);
    GetImagePixelBilinear(c, data.data(), 4, 2, kTexFormatRGBA32, 1, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(180.0f / 255.0f, c.r);
    // Halfway between columns 1 and 2 and a quarter up from row 0.
    GetImagePixelBilinear(c, data.data(), 4, 2, kTexFormatRGBA32, 0, 1.5f / 4.0f, 0.25f);
    EXPECT_FLOAT_EQ(90.0f / 255.0f, c.r);
    EXPECT_NEAR(0.5f * 200.0f / 255.0f, c.g, 1e-6f);
    // Negative coordinates take the floor: u = -0.125 is column -0.5, between columns 3 and 0.
    GetImagePixelBilinear(c, data.data(), 4, 2, kTexFormatRGBA32, 0, -0.125f, 0.0f);
    EXPECT_NEAR(90.0f / 255.0f, c.r, 1e-6f);
    // Alpha8 reads as white with the stored alpha; a DXT block of white end points as white.
    const uint8_t alpha[1] = {51};
    GetImagePixelBilinear(c, alpha, 1, 1, kTexFormatAlpha8, 0, 0.3f, 0.7f);
    EXPECT_FLOAT_EQ(1.0f, c.r);
    EXPECT_FLOAT_EQ(0.2f, c.a);
    const uint8_t dxt[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    GetImagePixelBilinear(c, dxt, 4, 4, kTexFormatDXT1, 0, 0.3f, 0.7f);
    EXPECT_FLOAT_EQ(4.0f, c.r + c.g + c.b + c.a);
}

// Bilinear reads at and beyond every border of thin images, from exactly sized heap buffers
// (ASan catches a read outside them).
TEST(ImagePixel, BilinearReadsStayInsideThinImages)
{
    const int sizes[][2] = {{1, 1}, {1, 7}, {7, 1}, {3, 3}};
    const float coordinates[] = {-1e30f, -2.5f, -1.0f, -0.01f, 0.0f, 0.5f, 0.999f, 1.0f, 1.01f, 3.7f, 1e30f,
                                 std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (TextureFormat format : {kTexFormatAlpha8, kTexFormatRGB24, kTexFormatRGBA32, kTexFormatARGB32, kTexFormatBGRA32})
        for (const auto& s : sizes)
        {
            const size_t bytes = size_t(s[0] * s[1] * GetBytesPerPixel(format));
            std::unique_ptr<uint8_t[]> data(new uint8_t[bytes]);
            std::set<uint8_t> present = {0, 255}; // a channel the format lacks reads as 0 or 1
            for (size_t i = 0; i < bytes; ++i)
            {
                data[i] = uint8_t(i * 37);
                present.insert(data[i]);
            }
            const float low = *present.begin() / 255.0f, high = *present.rbegin() / 255.0f;
            for (int wrap = 0; wrap < 2; ++wrap)
                for (float u : coordinates)
                    for (float v : coordinates)
                    {
                        // A blend of the image's own texels: every channel between its smallest
                        // and largest byte (a coordinate that is not finite has no place to blend:
                        // only the reads are checked there); a nearest read gives one of its bytes.
                        ColorRGBAf c;
                        GetImagePixelBilinear(c, data.get(), s[0], s[1], format, wrap, u, v);
                        if (std::isfinite(u) && std::isfinite(v))
                            for (float channel : {c.r, c.g, c.b, c.a})
                                ASSERT_TRUE(channel >= low - 1e-5f && channel <= high + 1e-5f)
                                    << channel << " at " << u << ", " << v << " format " << format;
                        ColorRGBA32 p;
                        GetImagePixelColor(p, data.get(), s[0], s[1], format, wrap, int(u > 1e9f ? 1e9f : (u < -1e9f ? -1e9f : (u == u ? u : 0))), -3);
                        for (uint8_t channel : {p.r, p.g, p.b, p.a})
                            ASSERT_EQ(present.count(channel), 1u) << int(channel) << " format " << format;
                    }
        }
}

TEST(ImagePixel, GetBlockReportsOnlyTheLastBoundsMessage)
{
    LogRecorder log(LogRecorder::kScriptLog);
    std::vector<uint8_t> data(4 * 4 * 4, 7);
    std::vector<ColorRGBAf> out(64, ColorRGBAf{-1, -1, -1, -1});
    GetImagePixelBlock(data.data(), 4, 4, kTexFormatRGBA32, -2, 0, 8, 2, out.data());
    ASSERT_EQ(1u, log.Messages().size());
    EXPECT_EQ("Texture rectangle is out of bounds (-2 + 8 > 4)", log.Messages()[0]);
    GetImagePixelBlock(data.data(), 4, 4, kTexFormatRGBA32, 1, -1, 2, 2, out.data());
    EXPECT_EQ("Texture rectangle is out of bounds (-1 < 0)", log.Messages().back());
    GetImagePixelBlock(data.data(), 4, 4, kTexFormatRGBA32, 0, 3, 2, 2, out.data());
    EXPECT_EQ("Texture rectangle is out of bounds (3 + 2 > 4)", log.Messages().back());
    GetImagePixelBlock(data.data(), 4, 4, kTexFormatRGBA32, 0, 0, 0, 2, out.data());
    EXPECT_EQ("Width and height must be positive", log.Messages().back());
    GetImagePixelBlock(data.data(), 4, 4, kTexFormatARGB4444, 0, 0, 1, 1, out.data());
    EXPECT_EQ("Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT", log.Messages().back());
    // Overflowing sums are out of bounds, not wrapped around.
    GetImagePixelBlock(data.data(), 4, 4, kTexFormatRGBA32, 2, 0, 2147483647, 1, out.data());
    EXPECT_EQ(6u, log.Messages().size());
    EXPECT_EQ(-1.0f, out[0].r);

    // A 2 x 2 block at (1, 2) of a 4 x 4 RGB565 image; DXT blocks of white end points read white.
    std::vector<uint8_t> rgb565(32, 0);
    rgb565[(2 * 4 + 2) * 2 + 1] = 0xF8; // red at (2, 2)
    GetImagePixelBlock(rgb565.data(), 4, 4, kTexFormatRGB565, 1, 2, 2, 2, out.data());
    EXPECT_EQ(0.0f, out[0].r);
    EXPECT_EQ(1.0f, out[1].r);
    EXPECT_EQ(1.0f, out[1].a);
    EXPECT_EQ(-1.0f, out[4].r);
    std::vector<uint8_t> dxt(16 * 4, 0xFF);
    GetImagePixelBlock(dxt.data(), 8, 8, kTexFormatDXT5, 3, 3, 3, 2, out.data());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(2.0f, out[size_t(i)].r + out[size_t(i)].a);
    EXPECT_EQ(-1.0f, out[6].r);
}

TEST(ImagePixel, SetBlockChecksInOrderAndWritesRows)
{
    LogRecorder log(LogRecorder::kScriptLog);
    std::vector<uint8_t> data(4 * 3 * 4, 0);
    const std::vector<uint8_t> before = data;
    std::vector<ColorRGBAf> colors(12, ColorRGBAf{1, 0.5f, 0, 1});
    struct
    {
        TextureFormat format;
        int x, y, w, h, count;
        const char* message;
    } const cases[] = {
        {kTexFormatDXT1, 0, 0, 0, 0, 0, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"},
        {39, 0, 0, 4, 3, 12, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"},
        {kTexFormatRGBA32, 0, 0, 0, 3, 12, "Width and height must be positive"},
        // Ten colours for a 4 x 3 block that is also out of bounds: the count is reported.
        {kTexFormatRGBA32, 3, 3, 4, 3, 10, "Array size must be at least width*height"},
        {kTexFormatRGBA32, 1, 0, 4, 3, 12, "Texture rectangle is out of bounds"},
        {kTexFormatBGRA32, 0, 0, 4, 3, 12, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"},
        {kTexFormatARGB4444, 0, 0, 4, 3, 12, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"},
    };
    for (const auto& c : cases)
    {
        SetImagePixelBlock(data.data(), 4, 3, c.format, c.x, c.y, c.w, c.h, c.count, colors.data());
        EXPECT_EQ(c.message, log.Messages().back());
        EXPECT_EQ(before, data);
    }
    EXPECT_EQ(7u, log.Messages().size());
    SetImagePixelBlock(data.data(), 4, 3, kTexFormatRGBA32, 1, 1, 2, 2, 4, colors.data());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const bool inside = x >= 1 && x < 3 && y >= 1;
            EXPECT_EQ(inside ? 255 : 0, data[size_t(y * 4 + x) * 4]);
            EXPECT_EQ(inside ? 128 : 0, data[size_t(y * 4 + x) * 4 + 1]);
        }
    EXPECT_EQ(7u, log.Messages().size());
}
} // namespace

struct ColorConversionCase
{
    float value;
    uint8_t byte;
};

class ColorToBytes : public ::testing::TestWithParam<ColorConversionCase>
{
};

TEST_P(ColorToBytes, EveryChannelClampsScalesAndRounds)
{
    const ColorConversionCase c = GetParam();
    const ColorRGBA32 bytes = ColorRGBAf{c.value, c.value, c.value, c.value}.ToColorRGBA32();
    EXPECT_EQ(bytes.r, c.byte);
    EXPECT_EQ(bytes.g, c.byte);
    EXPECT_EQ(bytes.b, c.byte);
    EXPECT_EQ(bytes.a, c.byte);
}

INSTANTIATE_TEST_SUITE_P(Channels, ColorToBytes,
                         ::testing::Values(ColorConversionCase{1.0f, 255}, ColorConversionCase{0.5f, 128},
                                           ColorConversionCase{-3.0f, 0}, ColorConversionCase{2.0f, 255},
                                           ColorConversionCase{0.498f, 127}, ColorConversionCase{0.502f, 128},
                                           ColorConversionCase{std::nanf(""), 0},
                                           ColorConversionCase{std::numeric_limits<float>::infinity(), 255},
                                           ColorConversionCase{-std::numeric_limits<float>::infinity(), 0}));

TEST(ColorToBytes, ChannelsKeepTheirOrder)
{
    const ColorRGBA32 bytes = ToColorRGBA32(ColorRGBA(1.0f, 0.5f, -3.0f, 2.0f));
    EXPECT_EQ(bytes.r, 255);
    EXPECT_EQ(bytes.g, 128);
    EXPECT_EQ(bytes.b, 0);
    EXPECT_EQ(bytes.a, 255);
}

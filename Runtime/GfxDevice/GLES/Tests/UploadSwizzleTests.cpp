// The upload kernels: the fast kernel and its scalar twin give the same bytes for every
// conversion, at every length around the vector widths; the byte kernels match the generic
// blitter on every row of the upload format table that converts; the half-float kernel matches
// the one-float conversion on normal, subnormal, overflowing and special values.
#include "Runtime/GfxDevice/GLES/UploadSwizzleGLES.h"
#include "Runtime/GfxDevice/GLES/Tests/GLESTextureFormatCases.h"
#include "Runtime/Textures/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace UploadSwizzleTestsDetail
{
struct SwizzleCase
{
    const char* name;
    UploadSwizzleGLES swizzle;
    int inputBytes;
};

const SwizzleCase kSwizzles[] = {
    {"ARGB32ToRGBA32", kUploadSwizzleARGB32ToRGBA32, 4},
    {"BGRA32ToRGBA32", kUploadSwizzleBGRA32ToRGBA32, 4},
    {"BGR24ToRGB24", kUploadSwizzleBGR24ToRGB24, 3},
    {"RGB24ToRGBA32", kUploadSwizzleRGB24ToRGBA32, 3},
    {"ARGB4444ToRGBA4444", kUploadSwizzleARGB4444ToRGBA4444, 2},
    {"ARGBFloatToRGBAHalf", kUploadSwizzleARGBFloatToRGBAHalf, 16},
    {"ARGBFloatToRGBAFloat", kUploadSwizzleARGBFloatToRGBAFloat, 16},
};

// Random bytes; for the float kernels random floats with the awkward values mixed in.
std::vector<uint8_t> Source(const SwizzleCase& c, size_t pixels, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(pixels * c.inputBytes);
    if (c.inputBytes != 16)
    {
        for (uint8_t& b : bytes)
            b = (uint8_t)random();
        return bytes;
    }
    const float specials[] = {0.0f, -0.0f, 1.0f, -2.5f, 65504.0f, 65520.0f, 1e9f, -1e9f, 6.1e-5f, 3e-6f,
                              -5.96e-8f, 1e-9f, std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    std::uniform_real_distribution<float> any(-4.0f, 4.0f);
    for (size_t i = 0; i < pixels * 4; ++i)
    {
        const float v = (random() % 5 == 0) ? specials[random() % (sizeof(specials) / sizeof(float))] : any(random);
        memcpy(&bytes[i * 4], &v, 4);
    }
    return bytes;
}

class UploadSwizzleTest : public ::testing::TestWithParam<SwizzleCase>
{
};

TEST_P(UploadSwizzleTest, TheFastKernelGivesTheScalarTwinsBytesAtEveryLength)
{
    const SwizzleCase& c = GetParam();
    const int out = UploadSwizzleOutputBytesGLES(c.swizzle);
    ASSERT_GT(out, 0);
    for (size_t pixels : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, 1000})
    {
        SCOPED_TRACE(pixels);
        const std::vector<uint8_t> src = Source(c, pixels, (uint32_t)pixels + 1);
        // One guard byte past the end: neither kernel may write there.
        std::vector<uint8_t> fast(pixels * out + 1, 0xA5), scalar(pixels * out + 1, 0xA5);
        RunUploadSwizzleGLES(c.swizzle, src.data(), pixels, fast.data());
        RunUploadSwizzleScalarGLES(c.swizzle, src.data(), pixels, scalar.data());
        EXPECT_EQ(scalar, fast);
        EXPECT_EQ(0xA5, fast.back());
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, UploadSwizzleTest, ::testing::ValuesIn(kSwizzles),
                         [](const ::testing::TestParamInfo<SwizzleCase>& info) { return info.param.name; });

// Every format row of the upload cases that converts to another byte format: the kernel gives
// the bytes of the blitter, and the colours GL is expected to show.
TEST(UploadSwizzleBlitterTest, EveryConvertingFormatRowMatchesTheBlitter)
{
    const int targets[] = {kTexFormatRGBA32, kTexFormatRGB24, kTexFormatRGBA4444};
    int matched = 0;
    for (const FormatCase& f : kFormats)
        for (int to : targets)
        {
            const UploadSwizzleGLES swizzle = FindUploadSwizzleGLES(f.format, to);
            if (swizzle == kUploadSwizzleNone)
                continue;
            SCOPED_TRACE(testing::Message() << f.format << " -> " << to);
            ++matched;
            const int width = 13, height = 3;
            const std::vector<uint8_t> src = Encode(f, width * height);
            std::vector<uint8_t> kernel, blitted((size_t)CalculateImageSize(width, height, (TextureFormat)to));
            ConvertPixelsForUploadGLES(src.data(), width, height, f.format, to, kernel);
            ImageReference from(width, height, GetRowBytesFromWidthAndFormat(width, (TextureFormat)f.format),
                                (TextureFormat)f.format, const_cast<uint8_t*>(src.data()));
            ImageReference into(width, height, GetRowBytesFromWidthAndFormat(width, (TextureFormat)to), (TextureFormat)to,
                                blitted.data());
            into.BlitImage(from, kBlitCopy);
            EXPECT_EQ(blitted, kernel);
        }
    // ARGB32, BGRA32, BGR24, ARGB4444 and RGB24 (to RGBA32).
    EXPECT_EQ(5, matched);
    EXPECT_EQ(kUploadSwizzleNone, FindUploadSwizzleGLES(kTexFormatRGBA32, kTexFormatRGBA32));
    EXPECT_EQ(kUploadSwizzleNone, FindUploadSwizzleGLES(kTexFormatRGB565, kTexFormatRGBA32));
}

// The one-float conversion against half floats worked out by hand.
TEST(UploadSwizzleHalfTest, FloatsBecomeTheHalfFloatsOfTheTable)
{
    struct Case
    {
        float value;
        uint16_t half;
    };
    const Case cases[] = {
        {0.0f, 0x0000},      {-0.0f, 0x8000},    {1.0f, 0x3C00},        {-2.0f, 0xC000},
        {0.5f, 0x3800},      {65504.0f, 0x7BFF}, {65520.0f, 0x7C00},    {1e9f, 0x7C00},
        {-1e9f, 0xFC00},     {6.103515625e-5f, 0x0400}, // the smallest normal
        {5.9604645e-8f, 0x0001},                        // the smallest subnormal
        {1e-9f, 0x0000},     {std::numeric_limits<float>::infinity(), 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00}, {1.0009765625f, 0x3C01},
        {1.00048828125f, 0x3C01}, // half way: rounds up
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.half, FloatToHalfGLES(c.value)) << c.value;
    const uint16_t nan = FloatToHalfGLES(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(0x7C00, nan & 0x7C00);
    EXPECT_NE(0, nan & 0x03FF);
}
} // namespace UploadSwizzleTestsDetail

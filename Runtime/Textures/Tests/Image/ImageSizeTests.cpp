// Texture formats, image and mip-chain sizes, and the image records.

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
struct SizeRow
{
    int format;
    int64_t size1, size6, size256, chain256;
};

// Every format at 1x1, 6x6 and 256x256, and the 256x256 chain. ETC/EAC count whole 4x4 blocks.
const SizeRow kSizes[] = {
    {0, 0, 0, 0, 0},
    {1, 1, 36, 65536, 87381},
    {2, 2, 72, 131072, 174762},
    {3, 3, 108, 196608, 262143},
    {4, 4, 144, 262144, 349524},
    {5, 4, 144, 262144, 349524},
    {6, 16, 576, 1048576, 1398096},
    {7, 2, 72, 131072, 174762},
    {8, 3, 108, 196608, 262143},
    {9, 2, 72, 131072, 174762},
    {10, 8, 32, 32768, 43704},
    {11, 16, 64, 65536, 87408},
    {12, 16, 64, 65536, 87408},
    {13, 2, 72, 131072, 174762},
    {14, 4, 144, 262144, 349524},
    {30, 32, 32, 16384, 21952},
    {31, 32, 32, 16384, 21952},
    {32, 32, 32, 32768, 43776},
    {33, 32, 32, 32768, 43776},
    {34, 8, 32, 32768, 43704},
    {35, 8, 32, 32768, 43704},
    {36, 16, 64, 65536, 87408},
    {41, 8, 32, 32768, 43704},
    {42, 8, 32, 32768, 43704},
    {43, 16, 64, 65536, 87408},
    {44, 16, 64, 65536, 87408},
    {45, 8, 32, 32768, 43704},
    {46, 8, 32, 32768, 43704},
    {47, 16, 64, 65536, 87408},
    {48, 16, 64, 65536, 87408},
    {49, 16, 64, 43264, 57936},
    {50, 16, 16, 29584, 40096},
    {51, 16, 16, 16384, 21888},
    {52, 16, 16, 10816, 14688},
    {53, 16, 16, 7744, 10528},
    {54, 16, 64, 65536, 87408},
    {55, 16, 64, 43264, 57936},
    {56, 16, 16, 29584, 40096},
    {57, 16, 16, 16384, 21888},
    {58, 16, 16, 10816, 14688},
    {59, 16, 16, 7744, 10528},
};
} // namespace

TEST(ImageSizes, EveryFormatAtThreeSizesAndItsChain)
{
    for (const SizeRow& row : kSizes)
    {
        EXPECT_EQ(CalculateImageSize(1, 1, row.format), row.size1) << row.format;
        EXPECT_EQ(CalculateImageSize(6, 6, row.format), row.size6) << row.format;
        EXPECT_EQ(CalculateImageSize(256, 256, row.format), row.size256) << row.format;
        EXPECT_EQ(CalculateImageMipMapSize(256, 256, row.format), row.chain256) << row.format;
    }
    for (int format = 15; format <= 29; ++format)
        EXPECT_EQ(CalculateImageMipMapSize(256, 256, format), 0) << format;
    for (int format = 37; format <= 40; ++format)
        EXPECT_EQ(CalculateImageMipMapSize(256, 256, format), 0) << format;
    // Power-of-two chains and sides that are multiples of 4 keep the per-pixel count of 4 or 8 bits.
    EXPECT_EQ(CalculateImageSize(8, 12, kTexFormatETC_RGB4), 8 * 12 / 2);
    EXPECT_EQ(CalculateImageSize(8, 12, kTexFormatETC2_RGBA8), 8 * 12);
    EXPECT_EQ(GetBytesPerPixel(kTexFormatBGRA32), 4);
}

TEST(ImageSizes, LargeSizesAreCountedIn64Bits)
{
    // An 8192 x 8192 ARGBFloat chain is about 1.4 GB per image; six of them pass 2^31 and 2^32.
    const int64_t chain = CalculateImageMipMapSize(8192, 8192, kTexFormatARGBFloat);
    EXPECT_EQ(chain, 1431655760);
    EXPECT_GT(chain * 6, int64_t(1) << 32);
    EXPECT_EQ(CalculateMipMapOffset(8192, 8192, kTexFormatARGBFloat, 1), int64_t(8192) * 8192 * 16);
}

TEST(ImageSizes, MipMapCount)
{
    EXPECT_EQ(CalculateMipMapCount3D(256, 64, 1), 9);
    EXPECT_EQ(CalculateMipMapCount3D(1, 1, 1), 1);
    EXPECT_EQ(CalculateMipMapCount3D(0, 0, 0), 0);
    EXPECT_EQ(CalculateMipMapCount3D(3, 1000, 17), 10);
    EXPECT_EQ(CalculateMipMapSize(0, 5, kTexFormatRGBA32, 3), 0);
    EXPECT_EQ(CalculateMipMapSize(4, 4, kTexFormatRGBA32, 0), 0);
}

TEST(ImageReferences, OnlyDescriptorFormatsKeepTheirData)
{
    uint8_t pixels[64] = {};
    for (int format = 0; format < kTexFormatTableSize; ++format)
    {
        const ImageReference image(2, 2, 8, format, pixels);
        EXPECT_EQ(image.IsValid(), IsDescriptorTextureFormat(format)) << format;
    }
    EXPECT_TRUE(ImageReference(2, 2, 32, kTexFormatARGBFloat, pixels).IsValid());
    EXPECT_FALSE(ImageReference(0, 2, 8, kTexFormatRGBA32, pixels).IsValid());
    EXPECT_FALSE(ImageReference(2, 2, 8, kTexFormatRGBA32, nullptr).IsValid());
}

TEST(ImageReferences, ClipImage)
{
    Image image(100, 100, kTexFormatRGB24);
    const ImageReference clipped = image.ClipImage(-5, 0, 10, 10);
    EXPECT_EQ(clipped.GetImageData(), image.GetImageData());
    EXPECT_EQ(clipped.GetWidth(), 10);
    EXPECT_EQ(clipped.GetHeight(), 10);
    EXPECT_EQ(clipped.GetRowBytes(), 300);

    const ImageReference corner = image.ClipImage(95, 98, 10, 10);
    EXPECT_EQ(corner.GetImageData(), image.GetImageData() + 95 * 3 + 98 * 300);
    EXPECT_EQ(corner.GetWidth(), 5);
    EXPECT_EQ(corner.GetHeight(), 2);
    // Outside: width 0, so no data.
    EXPECT_FALSE(image.ClipImage(100, 0, 10, 10).IsValid());
    const ImageReference none = ImageReference().ClipImage(0, 0, 5, 5);
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetWidth(), 0);
}

TEST(Images, SetImageKeepsOrReplacesTheBuffer)
{
    Image image(16, 16, kTexFormatRGBA32);
    uint8_t* const first = image.GetImageData();
    image.SetImage(8, 8, kTexFormatRGBA32, false);
    EXPECT_EQ(image.GetImageData(), first);
    EXPECT_EQ(image.GetRowBytes(), 32);
    image.SetImage(4, 4, kTexFormatRGBA32, true);
    EXPECT_NE(image.GetImageData(), nullptr);
    EXPECT_EQ(image.GetWidth(), 4);
    // Equal measure with shrinking allowed keeps it.
    uint8_t* const third = image.GetImageData();
    image.SetImage(2, 8, kTexFormatRGBA32, true);
    EXPECT_EQ(image.GetImageData(), third);
    // A block format gets no buffer of its own.
    image.SetImage(3, 3, kTexFormatDXT1, true);
    EXPECT_FALSE(image.IsValid());
}

TEST(Images, ReformatOntoItself)
{
    Image image(2, 1, kTexFormatRGB565);
    const uint16_t pixels[2] = {0xFFFF, 0x1234};
    std::memcpy(image.GetImageData(), pixels, 4);
    image.ReformatImage(2, 1, kTexFormatBGRA32);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetFormat(), kTexFormatBGRA32);
    EXPECT_EQ(image.GetRowBytes(), 8);
    uint32_t out[2];
    std::memcpy(out, image.GetImageData(), 8);
    EXPECT_EQ(out[0], 0xFFF8FCF8u);
    EXPECT_EQ(out[1], 0xFF1044A0u);
    uint8_t* const same = image.GetImageData();
    image.ReformatImage(2, 1, kTexFormatBGRA32); // nothing to do
    EXPECT_EQ(image.GetImageData(), same);
    image.ReformatImage(4, 2, kTexFormatBGRA32, kBlitScale);
    std::memcpy(out, image.GetRowPtr(1), 8);
    EXPECT_EQ(out[0], 0xFFF8FCF8u);
    EXPECT_EQ(out[1], 0xFFF8FCF8u);
}

TEST(Images, CreateMipMapOnAVolume)
{
    // 4x4x3 Alpha8: slice k holds the value 10 * (k + 1) + pixel index.
    const int64_t total = 48 + 4 + 1;
    uint8_t data[64];
    std::memset(data, 0xAB, sizeof(data));
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 16; ++i)
            data[k * 16 + i] = uint8_t(40 * k + 2 * i);
    ASSERT_EQ(CalculateMipMapCount3D(4, 4, 3), 3);
    CreateMipMap(data, 4, 4, 3, kTexFormatAlpha8);
    // Level 1 is 2x2x1 from slices 0 and 1 only: (bilinear of slice 0 + bilinear of slice 1) >> 1.
    // Shrinking 4 -> 2 samples the centres between pixels 0/1 and 2/3 with half weights.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
        {
            const auto avg = [&](int k) {
                const int i0 = (2 * y) * 4 + 2 * x;
                return (data[k * 16 + i0] + data[k * 16 + i0 + 1] + data[k * 16 + i0 + 4] + data[k * 16 + i0 + 5]) / 4;
            };
            EXPECT_EQ(data[48 + y * 2 + x], (avg(0) + avg(1)) >> 1) << x << "," << y;
        }
    // Level 2 is 1x1x1, the average of level 1.
    EXPECT_EQ(data[52], (data[48] + data[49] + data[50] + data[51]) / 4);
    EXPECT_EQ(data[total], 0xAB);
}

TEST(Images, PadImageBorderRepeatsTheLastColumnAndRow)
{
    Image image(4, 3, kTexFormatAlpha8);
    std::memset(image.GetImageData(), 0, 12);
    image.GetRowPtr(0)[0] = 1;
    image.GetRowPtr(0)[1] = 2;
    image.GetRowPtr(1)[0] = 3;
    image.GetRowPtr(1)[1] = 4;
    PadImageBorder(image, 2, 2);
    const uint8_t expected[3][4] = {{1, 2, 2, 2}, {3, 4, 4, 4}, {3, 4, 4, 4}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image.GetRowPtr(y)[x], expected[y][x]);
}

TEST(Images, CompressedBlockCopies)
{
    uint8_t source[2 * 8], destination[4 * 4 * 8];
    for (int i = 0; i < 16; ++i)
        source[i] = uint8_t(i + 1);
    std::memset(destination, 0xCC, sizeof(destination));
    CopyCompressedImageBlocks(kTexFormatDXT1, source, 8, 4, destination, 16, 16, true);
    EXPECT_EQ(std::memcmp(destination, source, 16), 0);
    for (size_t i = 16; i < sizeof(destination); ++i)
        ASSERT_EQ(destination[i], 0) << i;

    uint8_t dxt5[2 * 16];
    ConvertDXT1BlocksToDXT5(source, 8, 4, dxt5, 8);
    for (int b = 0; b < 2; ++b)
    {
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(dxt5[b * 16 + i], 0xFF);
        EXPECT_EQ(std::memcmp(dxt5 + b * 16 + 8, source + b * 8, 8), 0);
    }
}

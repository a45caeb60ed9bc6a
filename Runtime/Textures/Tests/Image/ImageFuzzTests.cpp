// Hostile image bytes through the fuzz entry point and the loader, run under ASan: every prefix of
// every fixture, random byte flips, oversized headers and chunk lengths, and empty input. The
// texture ends as a decoded image or the placeholder, and oversized headers are refused before
// anything is allocated for their pixels.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"
#include "Runtime/Textures/ImageConversion.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Tests/Image/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
class ImageFuzzTest : public ::testing::Test
{
protected:
    void SetUp() override { SetGfxDevice(&device); }
    void TearDown() override { SetGfxDevice(nullptr); }
    GfxDeviceRecording device;
};

std::vector<std::vector<uint8_t>> CodecFixtures()
{
    std::vector<std::vector<uint8_t>> files;
    for (const FixtureEntry& f : ReadFixtureManifest())
        if (f.name.compare(0, 8, "hostile_") != 0)
            files.push_back(ReadFixture(f.file));
    return files;
}

// The engine's peak allocation over a call, from the allocators' own counters.
class PeakMemory
{
public:
    PeakMemory()
    {
        MemoryManager& manager = GetMemoryManager();
        for (int i = 0; i < manager.GetAllocatorCount(); ++i)
        {
            manager.GetAllocator(i)->ResetPeakAllocatedBytes();
            m_Base += manager.GetAllocator(i)->GetAllocatedBytes();
        }
    }
    size_t Rise() const
    {
        MemoryManager& manager = GetMemoryManager();
        size_t peak = 0;
        for (int i = 0; i < manager.GetAllocatorCount(); ++i)
            peak += manager.GetAllocator(i)->GetPeakAllocatedBytes();
        return peak > m_Base ? peak - m_Base : 0;
    }

private:
    size_t m_Base = 0;
};

bool IsPlaceholder(Texture2D& texture)
{
    return texture.GetDataWidth() == 8 && texture.GetDataHeight() == 8 && texture.GetTextureFormat() == kTexFormatRGB24 &&
           std::memcmp(texture.GetRawImageData(), kMissingImagePlaceholder, 192) == 0;
}
} // namespace

TEST_F(ImageFuzzTest, EveryPrefixOfEveryFixture)
{
    for (const std::vector<uint8_t>& file : CodecFixtures())
        for (size_t length = 0; length <= file.size(); ++length)
            LLVMFuzzerTestOneInput(file.data(), length);
}

TEST_F(ImageFuzzTest, RandomByteFlips)
{
    const std::vector<std::vector<uint8_t>> files = CodecFixtures();
    std::mt19937 rng(4242);
    for (int i = 0; i < 10000; ++i)
    {
        std::vector<uint8_t> data = files[size_t(rng()) % files.size()];
        const int flips = 1 + int(rng() % 4);
        for (int f = 0; f < flips; ++f)
            data[size_t(rng()) % data.size()] ^= uint8_t(1u << (rng() % 8));
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
}

TEST_F(ImageFuzzTest, NullDataAndSizeZero)
{
    LLVMFuzzerTestOneInput(nullptr, 0);
    const uint8_t one = 0x89;
    LLVMFuzzerTestOneInput(&one, 0);
    LLVMFuzzerTestOneInput(&one, 1);
}

TEST_F(ImageFuzzTest, OversizedHeadersAreRefusedBeforeAllocating)
{
    for (const char* name : {"hostile_png_huge", "hostile_jpg_huge_baseline", "hostile_jpg_huge_progressive"})
    {
        const FixtureEntry f = FindFixture(name);
        const std::vector<uint8_t> data = ReadFixture(f.file);
        Texture2D* texture = NewFixtureTexture();
        size_t rise;
        {
            PeakMemory peak;
            EXPECT_TRUE(LoadMemoryBufferIntoTexture(*texture, data.data(), int(data.size())));
            rise = peak.Rise();
        }
        EXPECT_LT(rise, size_t(64) << 20) << name;
        EXPECT_LT(rise, size_t(1) << 20) << name; // the library structures and the placeholder only
        EXPECT_TRUE(IsPlaceholder(*texture)) << name;
        DeleteObjectLocked(texture);
    }
}

namespace
{
uint32_t Crc32(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small image's PNG with its header declaring width x height (and a matching header CRC).
std::vector<uint8_t> PNGDeclaring(int width, int height)
{
    Image picture(4, 4, kTexFormatRGBA32);
    DynamicArray<uint8_t> png;
    EXPECT_TRUE(ConvertImageToPNGBuffer(picture, png));
    std::vector<uint8_t> data(png.begin(), png.end());
    PutU32BE(data, 16, uint32_t(width));
    PutU32BE(data, 20, uint32_t(height));
    PutU32BE(data, 29, Crc32(data.data() + 12, 17));
    return data;
}

// A small image's baseline JPEG with its frame header declaring width x height.
std::vector<uint8_t> JPEGDeclaring(int width, int height)
{
    Image picture(64, 64, kTexFormatRGB24);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64 * 3; ++x)
            picture.GetRowPtr(y)[x] = uint8_t(x * 7 + y * 13);
    DynamicArray<uint8_t> jpg;
    EXPECT_TRUE(ConvertImageToJPGBuffer(picture, jpg));
    std::vector<uint8_t> data(jpg.begin(), jpg.end());
    for (size_t i = 2; i + 9 < data.size(); ++i)
        if (data[i] == 0xFF && data[i + 1] == 0xC0)
        {
            // Length (2), precision (1), height (2), width (2).
            data[i + 5] = uint8_t(height >> 8);
            data[i + 6] = uint8_t(height);
            data[i + 7] = uint8_t(width >> 8);
            data[i + 8] = uint8_t(width);
            return data;
        }
    ADD_FAILURE() << "no baseline frame header";
    return data;
}
} // namespace

TEST_F(ImageFuzzTest, ImagesDeclaringMoreThanTheirDataCanHoldAreRefusedBeforeAllocating)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> data;
        const char* reason;
    };
    const Case cases[] = {
        {"png", PNGDeclaring(4096, 4096), nullptr},
        {"jpeg", JPEGDeclaring(4096, 4096), "JPEG data refused as damaged: the data ends before the declared 4096x4096 image"},
    };
    for (const Case& c : cases)
    {
        ASSERT_LT(c.data.size(), 2000u) << c.name;
        Texture2D* texture = NewFixtureTexture();
        LogRecorder log;
        size_t rise;
        {
            PeakMemory peak;
            EXPECT_TRUE(LoadMemoryBufferIntoTexture(*texture, c.data.data(), int(c.data.size())));
            rise = peak.Rise();
        }
        EXPECT_LT(rise, size_t(1) << 20) << c.name;
        EXPECT_TRUE(IsPlaceholder(*texture)) << c.name;
        if (c.reason)
        {
            EXPECT_EQ(log.Count(c.reason), 1u) << c.name;
        }
        DeleteObjectLocked(texture);
    }
    // The same files at their own size still load.
    for (const std::vector<uint8_t>& data : {PNGDeclaring(4, 4), JPEGDeclaring(64, 64)})
    {
        Texture2D* texture = NewFixtureTexture();
        EXPECT_TRUE(LoadMemoryBufferIntoTexture(*texture, data.data(), int(data.size())));
        EXPECT_FALSE(IsPlaceholder(*texture));
        DeleteObjectLocked(texture);
    }
}

TEST_F(ImageFuzzTest, ChunkLengthsOfTwoToTheThirtyFirst)
{
    std::vector<uint8_t> data = ReadFixture("rgb.png");
    // The IHDR chunk starts at byte 8 and is 25 bytes long; the next chunk's length follows it.
    for (size_t at : {size_t(8), size_t(33)})
        for (uint32_t length : {0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu})
        {
            std::vector<uint8_t> hostile = data;
            PutU32BE(hostile, at, length);
            Texture2D* texture = NewFixtureTexture();
            PeakMemory peak;
            EXPECT_TRUE(LoadMemoryBufferIntoTexture(*texture, hostile.data(), int(hostile.size())));
            EXPECT_LT(peak.Rise(), size_t(1) << 20);
            EXPECT_TRUE(IsPlaceholder(*texture));
            DeleteObjectLocked(texture);
        }
}

TEST_F(ImageFuzzTest, TruncatedStreamsAllocateTheTextureOnceAtItsOwnSize)
{
    // 1000 x 800 images: 3.2 MB as ARGB32, 2.4 MB as RGB24.
    Image picture(1000, 800, kTexFormatRGBA32);
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 4000; ++x)
            picture.GetRowPtr(y)[x] = uint8_t((x / 4) + y * 3 + (x % 4) * 50);
    DynamicArray<uint8_t> png, jpg;
    ASSERT_TRUE(ConvertImageToPNGBuffer(picture, png));
    ASSERT_TRUE(ConvertImageToJPGBuffer(picture, jpg));

    Texture2D* texture = NewFixtureTexture();
    {
        PeakMemory peak;
        EXPECT_TRUE(LoadMemoryBufferIntoTexture(*texture, png.data(), int(png.size() / 2)));
        const size_t rise = peak.Rise();
        EXPECT_GE(rise, size_t(1000 * 800 * 4));
        EXPECT_LT(rise, size_t(1000 * 800 * 4) + (size_t(1) << 20));
        EXPECT_TRUE(IsPlaceholder(*texture));
    }
    {
        PeakMemory peak;
        EXPECT_TRUE(LoadMemoryBufferIntoTexture(*texture, jpg.data(), int(jpg.size() / 2)));
        const size_t rise = peak.Rise();
        EXPECT_LT(rise, size_t(1000 * 800 * 3) + (size_t(1) << 20));
        // A truncated JPEG is refused as damaged.
        EXPECT_TRUE(IsPlaceholder(*texture));
    }
    DeleteObjectLocked(texture);
}

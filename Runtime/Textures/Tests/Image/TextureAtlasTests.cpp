// Texture atlas packing: the sizes and layouts of the worked examples, the atlas format choices,
// halving and shrinking, empty and repeated entries, the pixels of every level, DXT blocks copied
// as they are, failure leaving the atlas alone, and layouts that do not depend on the sort.

#include "Runtime/Textures/DecompressNativeTexture.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/ImagePixel.h"
#include "Runtime/Textures/TextureAtlas.h"
#include "Runtime/Textures/Tests/Image/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{
class TextureAtlasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&device);
        savedMaxTextureSize = GetGraphicsCaps().maxTextureSize;
        GetGraphicsCaps().maxTextureSize = 4096;
        atlas = NewFixtureTexture();
        log.emplace(LogRecorder::kPreprocess);
    }
    void TearDown() override
    {
        log.reset();
        for (Texture2D* t : textures)
            DeleteObjectLocked(t);
        DeleteObjectLocked(atlas);
        GetGraphicsCaps().maxTextureSize = savedMaxTextureSize;
        SetGfxDevice(nullptr);
    }

    // A texture whose pixels (every level) are a function of texture number, level and position.
    Texture2D* Make(int w, int h, TextureFormat format, bool mipMap)
    {
        Texture2D* t = NewFixtureTexture();
        EXPECT_TRUE(t->InitTexture(w, h, format, mipMap ? Texture2D::kMipmapMask : 0, 1));
        const int id = int(textures.size());
        textures.push_back(t);
        if (IsCompressedTextureFormat(format))
        {
            uint8_t* data = t->GetRawImageData();
            for (int i = 0; i < t->GetCompleteImageSize(); ++i)
                data[i] = uint8_t(i * 13 + id * 71 + 1);
            return t;
        }
        for (int level = 0; level < t->CountMipmaps(); ++level)
        {
            ImageReference image;
            EXPECT_TRUE(t->GetImageReference(&image, 0, level));
            for (int y = 0; y < image.GetHeight(); ++y)
                for (int x = 0; x < image.GetWidth(); ++x)
                {
                    uint8_t* p = image.GetRowPtr(y) + 4 * x;
                    p[0] = uint8_t(id * 40 + level * 7 + 1);
                    p[1] = uint8_t(x * 3 + level);
                    p[2] = uint8_t(y * 5 + id);
                    p[3] = uint8_t(200 + level);
                }
        }
        return t;
    }

    bool Pack(std::vector<Texture2D*> list, std::vector<Rectf>& rects, int maximum = 2048, int padding = 0,
              bool apply = true)
    {
        rects.assign(list.size(), Rectf(-1.0f, -1.0f, -1.0f, -1.0f));
        return Texture2D::PackTextures(atlas, maximum, int(list.size()), list.data(), rects.data(), padding, apply,
                                       false);
    }

    GfxDeviceRecording device;
    Texture2D* atlas = nullptr;
    std::vector<Texture2D*> textures;
    std::optional<LogRecorder> log;
    int savedMaxTextureSize = 0;
};

bool Contains(const std::vector<Rectf>& rects, const Rectf& r)
{
    return std::find(rects.begin(), rects.end(), r) != rects.end();
}

TEST_F(TextureAtlasTest, FourSquaresFillAQuarterEach)
{
    std::vector<Texture2D*> list;
    for (int i = 0; i < 4; ++i)
        list.push_back(Make(64, 64, kTexFormatRGBA32, false));
    std::vector<Rectf> rects;
    ASSERT_TRUE(Pack(list, rects));
    EXPECT_EQ(128, atlas->GetDataWidth());
    EXPECT_EQ(128, atlas->GetDataHeight());
    EXPECT_EQ(kTexFormatARGB32, atlas->GetTextureFormat());
    EXPECT_FALSE(atlas->HasMipMap());
    for (const Rectf& q : {Rectf(0, 0, 0.5f, 0.5f), Rectf(0.5f, 0, 0.5f, 0.5f), Rectf(0, 0.5f, 0.5f, 0.5f),
                           Rectf(0.5f, 0.5f, 0.5f, 0.5f)})
        EXPECT_TRUE(Contains(rects, q)) << q.x << "," << q.y;
    EXPECT_EQ(Rectf(0, 0, 0.5f, 0.5f), rects[0]);
    EXPECT_TRUE(atlas->IsUploaded());
}

TEST_F(TextureAtlasTest, OneWideTextureGivesA128By64Atlas)
{
    std::vector<Rectf> rects;
    ASSERT_TRUE(Pack({Make(100, 50, kTexFormatRGBA32, false)}, rects));
    EXPECT_EQ(128, atlas->GetDataWidth());
    EXPECT_EQ(64, atlas->GetDataHeight());
    EXPECT_EQ(Rectf(0, 0, 100.0f / 128.0f, 50.0f / 64.0f), rects[0]);
}

TEST_F(TextureAtlasTest, FormatChoices)
{
    struct Source
    {
        TextureFormat format;
        bool mipMap;
    };
    struct Case
    {
        const char* what;
        std::vector<Source> sources;
        TextureFormat expected;
    } cases[] = {
        {"DXT1 alone", {{kTexFormatDXT1, false}}, kTexFormatDXT1},
        {"DXT1 and DXT5", {{kTexFormatDXT1, false}, {kTexFormatDXT5, false}}, kTexFormatDXT5},
        {"DXT5 then DXT1", {{kTexFormatDXT5, true}, {kTexFormatDXT1, true}}, kTexFormatDXT5},
        {"with RGBA32", {{kTexFormatDXT1, false}, {kTexFormatDXT5, false}, {kTexFormatRGBA32, false}}, kTexFormatARGB32},
        {"mixed mip maps", {{kTexFormatDXT1, true}, {kTexFormatDXT1, false}}, kTexFormatARGB32},
        {"DXT3", {{kTexFormatDXT3, false}}, kTexFormatARGB32},
    };
    for (const Case& c : cases)
    {
        std::vector<Texture2D*> list;
        bool anyMip = false;
        for (const Source& s : c.sources)
        {
            list.push_back(Make(32, 32, s.format, s.mipMap));
            anyMip |= s.mipMap;
        }
        std::vector<Rectf> rects;
        ASSERT_TRUE(Pack(list, rects)) << c.what;
        EXPECT_EQ(c.expected, atlas->GetTextureFormat()) << c.what;
        EXPECT_EQ(anyMip, atlas->HasMipMap()) << c.what;
    }
}

TEST_F(TextureAtlasTest, OversizedTexturesAreHalvedAndForceARGB32)
{
    std::vector<Rectf> rects;
    Texture2D* big = Make(256, 96, kTexFormatDXT1, false);
    ASSERT_TRUE(Pack({big}, rects, 64));
    EXPECT_EQ(kTexFormatARGB32, atlas->GetTextureFormat());
    EXPECT_EQ(64, atlas->GetDataWidth());
    EXPECT_EQ(64, atlas->GetDataHeight());
    // 256 -> 64 and 96 -> 48.
    EXPECT_EQ(Rectf(0, 0, 1.0f, 48.0f / 64.0f), rects[0]);
}

TEST_F(TextureAtlasTest, EmptyAndRepeatedEntries)
{
    Texture2D* a = Make(32, 32, kTexFormatRGBA32, false);
    Texture2D* b = Make(16, 16, kTexFormatRGBA32, false);
    std::vector<Rectf> plain, mixed;
    ASSERT_TRUE(Pack({a, b}, plain));
    ASSERT_TRUE(Pack({nullptr, a, b, a, nullptr}, mixed));
    EXPECT_EQ(Rectf(0, 0, 0, 0), mixed[0]);
    EXPECT_EQ(Rectf(0, 0, 0, 0), mixed[4]);
    EXPECT_EQ(plain[0], mixed[1]);
    EXPECT_EQ(plain[1], mixed[2]);
    EXPECT_EQ(mixed[1], mixed[3]);
}

TEST_F(TextureAtlasTest, EverySourceLevelAppearsAtItsRectangle)
{
    std::vector<Texture2D*> list = {Make(64, 64, kTexFormatRGBA32, true), Make(32, 64, kTexFormatRGBA32, true),
                                    Make(32, 32, kTexFormatRGBA32, true), Make(16, 8, kTexFormatRGBA32, true)};
    std::vector<Rectf> rects;
    ASSERT_TRUE(Pack(list, rects, 2048, 0, false));
    ASSERT_TRUE(atlas->HasMipMap());
    const int aw = atlas->GetDataWidth(), ah = atlas->GetDataHeight();
    for (size_t i = 0; i < list.size(); ++i)
    {
        const int x0 = int(rects[i].x * aw + 0.5f), y0 = int(rects[i].y * ah + 0.5f);
        const int tw = int(rects[i].width * aw + 0.5f), th = int(rects[i].height * ah + 0.5f);
        const int levels = std::min(atlas->CountMipmaps(), list[i]->CountMipmaps());
        for (int level = 0; level < levels; ++level)
        {
            ImageReference source, target;
            ASSERT_TRUE(list[i]->GetImageReference(&source, 0, level));
            ASSERT_TRUE(atlas->GetImageReference(&target, 0, level));
            const int lx = x0 >> level, ly = y0 >> level;
            // The target halves with the level; once a side reaches 0 nothing more is copied.
            if ((tw >> level) == 0 || (th >> level) == 0)
                break;
            ASSERT_EQ(tw >> level, source.GetWidth());
            ASSERT_EQ(th >> level, source.GetHeight());
            int bad = 0;
            for (int y = 0; y < source.GetHeight(); ++y)
                for (int x = 0; x < source.GetWidth(); ++x)
                {
                    const uint8_t* s = source.GetRowPtr(y) + 4 * x;           // R, G, B, A
                    const uint8_t* t = target.GetRowPtr(ly + y) + 4 * (lx + x); // A, R, G, B
                    bad += !(t[0] == s[3] && t[1] == s[0] && t[2] == s[1] && t[3] == s[2]);
                }
            EXPECT_EQ(0, bad) << "texture " << i << " level " << level;
        }
    }
    EXPECT_FALSE(atlas->IsUploaded()) << "without apply nothing is uploaded";
}

TEST_F(TextureAtlasTest, DXTBlocksAreCopiedAsTheyAre)
{
    Texture2D* dxt5 = Make(32, 32, kTexFormatDXT5, false);
    Texture2D* dxt1 = Make(16, 16, kTexFormatDXT1, false);
    std::vector<Rectf> rects;
    ASSERT_TRUE(Pack({dxt5, dxt1}, rects, 2048, 0, false));
    ASSERT_EQ(kTexFormatDXT5, atlas->GetTextureFormat());
    const int aw = atlas->GetDataWidth(), ah = atlas->GetDataHeight();
    const uint8_t* atlasData = atlas->GetRawImageData();
    auto atlasBlock = [&](int bx, int by) { return atlasData + (size_t(by) * (aw / 4) + bx) * 16; };
    struct Source
    {
        Texture2D* t;
        const Rectf& r;
        int blockBytes;
    } sources[] = {{dxt5, rects[0], 16}, {dxt1, rects[1], 8}};
    for (const Source& s : sources)
    {
        const int bx0 = int(s.r.x * aw + 0.5f) / 4, by0 = int(s.r.y * ah + 0.5f) / 4;
        const int columns = s.t->GetDataWidth() / 4, rows = s.t->GetDataHeight() / 4;
        for (int by = 0; by < rows; ++by)
            for (int bx = 0; bx < columns; ++bx)
            {
                const uint8_t* from = s.t->GetRawImageData() + (size_t(by) * columns + bx) * s.blockBytes;
                const uint8_t* to = atlasBlock(bx0 + bx, by0 + by);
                if (s.blockBytes == 16)
                    ASSERT_EQ(0, std::memcmp(from, to, 16)) << "DXT5 block " << bx << "," << by;
                else
                {
                    ASSERT_EQ(std::vector<uint8_t>(8, 0xFF), std::vector<uint8_t>(to, to + 8)) << "alpha " << bx << "," << by;
                    ASSERT_EQ(0, std::memcmp(from, to + 8, 8)) << "DXT1 block " << bx << "," << by;
                }
            }
    }
}

TEST_F(TextureAtlasTest, NoFitLeavesTheAtlasUnchanged)
{
    ASSERT_TRUE(atlas->InitTexture(16, 16, kTexFormatRGBA32, 0, 1));
    std::memset(atlas->GetRawImageData(), 0x3C, size_t(atlas->GetCompleteImageSize()));
    Texture2D* source = Make(8, 8, kTexFormatRGBA32, false);
    std::vector<Rectf> rects;
    // With a maximum side of 8 and padding 6 no item can ever fit: 8 - 6 + 0.5 < 4.
    EXPECT_FALSE(Pack({nullptr, source}, rects, 8, 6));
    EXPECT_EQ(Rectf(0, 0, 0, 0), rects[0]);
    EXPECT_EQ(Rectf(-1, -1, -1, -1), rects[1]);
    EXPECT_EQ(16, atlas->GetDataWidth());
    EXPECT_EQ(kTexFormatRGBA32, atlas->GetTextureFormat());
    const uint8_t* data = atlas->GetRawImageData();
    EXPECT_TRUE(std::all_of(data, data + atlas->GetCompleteImageSize(), [](uint8_t b) { return b == 0x3C; }));

    // Padding 4 fits after shrinking 8 -> 6 -> 4.
    ASSERT_TRUE(Pack({source}, rects, 8, 4));
    EXPECT_EQ(8, atlas->GetDataWidth());
    EXPECT_EQ(Rectf(0, 0, 0.5f, 0.5f), rects[0]);
}

TEST_F(TextureAtlasTest, EqualAreasKeepTheirInputOrder)
{
    // Forty textures of three equal-area shapes (more than a small-range insertion sort covers):
    // the layout follows the input order exactly.
    std::vector<Texture2D*> list;
    for (int i = 0; i < 40; ++i)
        list.push_back(Make(i % 3 == 0 ? 64 : i % 3 == 1 ? 32 : 128, i % 3 == 0 ? 64 : i % 3 == 1 ? 128 : 32,
                            kTexFormatRGBA32, false));
    std::vector<Rectf> first, again;
    ASSERT_TRUE(Pack(list, first));
    ASSERT_TRUE(Pack(list, again));
    EXPECT_EQ(first, again);
    // The first input takes the first place.
    EXPECT_EQ(0.0f, first[0].x);
    EXPECT_EQ(0.0f, first[0].y);
    // Swapping two equal-area inputs swaps their rectangles.
    std::vector<Texture2D*> swapped = list;
    std::swap(swapped[0], swapped[3]);
    std::vector<Rectf> other;
    ASSERT_TRUE(Pack(swapped, other));
    EXPECT_EQ(first[0], other[0]);
    EXPECT_EQ(first[3], other[3]);
}

TEST_F(TextureAtlasTest, ApplyMakesTheAtlasUnreadableOnRequest)
{
    Texture2D* source = Make(16, 16, kTexFormatRGBA32, false);
    atlas->SetIsReadable(true);
    std::vector<Texture2D*> list = {source};
    std::vector<Rectf> rects(1);
    ASSERT_TRUE(Texture2D::PackTextures(atlas, 2048, 1, list.data(), rects.data(), 0, true, true));
    EXPECT_FALSE(atlas->GetIsReadable());
    EXPECT_TRUE(atlas->IsUploaded());
}

TEST_F(TextureAtlasTest, UnreadableBlockSourcesAreReportedAndKeepTheirRectangle)
{
    Texture2D* readable = Make(16, 16, kTexFormatDXT1, false);
    Texture2D* native = NewFixtureTexture();
    textures.push_back(native);
    ASSERT_TRUE(native->InitTexture(16, 16, kTexFormatDXT1, 0, 1, NativeHandle(1)));
    ASSERT_EQ(nullptr, native->GetRawImageData());
    native->SetName("gpu only");
    std::vector<Rectf> rects;
    ASSERT_TRUE(Pack({readable, native}, rects, 2048, 0, false));
    EXPECT_EQ(kTexFormatDXT1, atlas->GetTextureFormat());
    EXPECT_NE(Rectf(0, 0, 0, 0), rects[1]);
    EXPECT_NE(rects[0], rects[1]);
    const std::string expected =
        "Could not read texture data for texture 'gpu only'. Make sure the texture is readable.\n";
    EXPECT_EQ(1u, log->CountExact(expected));
}

// Block formats are decoded for extraction: DXT through the pixel reader's block decoder, the
// others through the native-format decoders.
TEST_F(TextureAtlasTest, ExtractImageDecodesBlockFormats)
{
    for (TextureFormat format : {kTexFormatPVRTC_RGBA4, kTexFormatPVRTC_RGB2, kTexFormatETC2_RGBA8, kTexFormatDXT5})
    {
        Texture2D* t = Make(16, 16, format, false);
        Image extracted(16, 16, kTexFormatRGBA32);
        ASSERT_TRUE(t->ExtractImage(&extracted, 0)) << "format " << format;
        std::vector<uint8_t> expected(16 * 16 * 4, 0);
        const bool decoded = DecompressNativeTextureFormat(format, 16, 16, t->GetRawImageData(), 16, 16, expected.data());
        EXPECT_EQ(format != kTexFormatDXT5, decoded);
        if (format == kTexFormatDXT5)
            for (int block = 0; block < 16; ++block)
            {
                ColorRGBA32 texels[16];
                DecodeDXTBlock(format, t->GetRawImageData() + block * 16, texels);
                for (int row = 0; row < 4; ++row)
                    std::memcpy(&expected[(size_t((block / 4) * 4 + row) * 16 + size_t(block % 4) * 4) * 4], texels + row * 4, 16);
            }
        EXPECT_EQ(expected, std::vector<uint8_t>(extracted.GetImageData(), extracted.GetImageData() + expected.size()))
            << "format " << format;
    }
}

TEST(PackingNode, SplitsAndAlignment)
{
    PackingNode root(0, 0, 64, 64);
    PackingNode* a = root.Insert(30, 64, 0, false);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(0.0f, a->x);
    EXPECT_EQ(30.0f, a->width);
    PackingNode* b = root.Insert(30, 64, 0, false);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(30.0f, b->x);
    EXPECT_EQ(nullptr, root.Insert(8, 8, 0, false)) << "4 pixels are left";

    // Aligned to 4, the free rest starts on a multiple of 4.
    PackingNode aligned(0, 0, 64, 64);
    PackingNode* c = aligned.Insert(30, 64, 0, true);
    ASSERT_NE(nullptr, c);
    PackingNode* d = aligned.Insert(30, 64, 0, true);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(32.0f, d->x);
}
} // namespace

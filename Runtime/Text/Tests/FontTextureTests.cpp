// The dynamic font texture on both devices, with glyphs going straight to the device and through
// the texture's own pixels: the packer's edge cases, growth and its limit, and the texture's
// contents against FreeType's glyphs.

#include "Runtime/Text/Tests/FontTestSupport.h"

#include "Platform/Host/HostDevice.h"
#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Text/SystemFonts.h"
#include "Runtime/Textures/Texture2D.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>

namespace
{
int s_Frame = 1;
int TestFrame()
{
    return s_Frame;
}

std::vector<uint16_t> Units(const std::string& text)
{
    return std::vector<uint16_t>(text.begin(), text.end());
}

class FontTextureTest : public GLES20DeviceTest, public ::testing::WithParamInterface<std::tuple<int, bool>>
{
protected:
    void SetUp() override
    {
        GLES20DeviceTest::SetUp();
        const int level = std::get<0>(GetParam());
        ASSERT_TRUE(level == 3 ? StartDevice30(256) : StartDevice(256));
        GetGraphicsCaps().dynamicFontsThroughPixels = std::get<1>(GetParam());
        SetFontFrameCounterFunction(&TestFrame);
        s_Frame = 1;
        SetSystemFontFoldersForTest({});
    }
    void TearDown() override
    {
        for (Font* f : m_Fonts)
            DestroyFont(f);
        for (Texture2D* t : m_TexturesMade)
            DeleteObjectLocked(t);
        GetGraphicsCaps().dynamicFontsThroughPixels = false;
        SetFontFrameCounterFunction(nullptr);
        SetSystemFontFoldersForTest(GetDefaultHostFontFolders());
        GLES20DeviceTest::TearDown();
    }
    Font* NewFont(int size = 16, const char* file = "DejaVuSans")
    {
        Font* font = MakeDynamicFont(ReadFileBytes(DejaVuPath(file)), {"DejaVu Sans"}, size);
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
        m_TexturesMade.push_back(texture);
        font->SetTexture(PPtr<Texture>(texture));
        m_Fonts.push_back(font);
        EXPECT_TRUE(font->ResetCachedTexture());
        return font;
    }
    // The texture's texels, row 0 first: drawn through a framebuffer on the device path, read from
    // the texture's pixels on the other.
    std::vector<uint8_t> ReadTexture(Font* font) { return ReadTexture(font, std::get<1>(GetParam())); }
    std::vector<uint8_t> ReadTexture(Font* font, bool fromPixels)
    {
        Texture2D* texture = font->GetTexture2D();
        const int w = font->GetTexWidth(), h = font->GetTexHeight();
        std::vector<uint8_t> texels(size_t(w) * h);
        if (fromPixels)
        {
            EXPECT_NE(texture->GetRawImageData(), nullptr);
            if (texture->GetRawImageData())
                std::memcpy(texels.data(), texture->GetRawImageData(), texels.size());
            return texels;
        }
        // One 256 x 256 tile at a time: the texture's texels as the alpha of the back buffer.
        for (int ty = 0; ty < h; ty += 256)
            for (int tx = 0; tx < w; tx += 256)
            {
                const float black[4] = {0, 0, 0, 0};
                Gles().Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
                DefaultState();
                const TextureID id = texture->GetTextureID();
                Gles().SetTextureParams(id, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
                SetStages(1, &id, kTexDim2D);
                const float u0 = float(tx) / w, u1 = float(tx + 256) / w, v0 = float(ty) / h, v1 = float(ty + 256) / h;
                std::vector<QuadVertex> q = {V(-1, -1, 0, 0xFFFFFFFF, u0, v0), V(-1, 1, 0, 0xFFFFFFFF, u0, v1),
                                             V(1, 1, 0, 0xFFFFFFFF, u1, v1), V(1, -1, 0, 0xFFFFFFFF, u1, v0)};
                DrawChunkQuads(q);
                SetStages(0, nullptr, 0);
                std::vector<uint8_t> rgba(256 * 256 * 4);
                Gles().CaptureScreenshot(0, 0, 256, 256, rgba.data());
                for (int y = 0; y < 256; ++y)
                    for (int x = 0; x < 256; ++x)
                        texels[size_t(ty + y) * w + tx + x] = rgba[(size_t(y) * 256 + x) * 4 + 3];
            }
        return texels;
    }
    std::vector<Font*> m_Fonts;
    std::vector<Texture2D*> m_TexturesMade;
};

TEST_P(FontTextureTest, BlocksFillInOrderAndRectanglesSlideButNotOntoZero)
{
    Font* font = NewFont(16);
    EXPECT_EQ(font->GetBlockSize(), 128);
    EXPECT_EQ(font->GetTexWidth(), 256);
    // The first rectangle of each block lies at the block's corner, blocks row by row.
    std::vector<std::pair<int, int>> corners;
    int lastBlock = -1;
    for (int i = 0; i < 200 && corners.size() < 4; ++i)
    {
        ASSERT_TRUE(font->AddCharacterToTexture('W', 30, 0)) << i;
        const CharacterInfo& info = font->GetCharacterRects().back();
        if (font->GetBlockIndex() != lastBlock)
        {
            lastBlock = font->GetBlockIndex();
            corners.emplace_back(int(info.uv.x * 256 + 0.5f), int((info.uv.y + info.uv.height) * 256 + 0.5f));
        }
    }
    EXPECT_EQ(corners, (std::vector<std::pair<int, int>>{{0, 0}, {128, 0}, {0, 128}, {128, 128}}));
    // With every block used, the next glyph that does not fit fails.
    bool failed = false;
    for (int i = 0; i < 400 && !failed; ++i)
        failed = !font->AddCharacterToTexture('M', 60 + i % 40, i / 40);
    EXPECT_TRUE(failed);

    // A rectangle reached from a point at x = 3 slides to x = 1, never to 0.
    Font* packer = NewFont(16);
    const struct
    {
        int w, h, x, y;
    } steps[] = {{3, 3, 0, 0}, {2, 126, 3, 0}, {124, 2, 1, 126}};
    for (const auto& s : steps)
    {
        GlyphRect r{0, 0, s.w, s.h};
        ASSERT_TRUE(packer->PackGlyphRect(r));
        EXPECT_EQ(r.x, s.x) << s.w;
        EXPECT_EQ(r.y, s.y) << s.w;
    }
}

// The one-pass slide against the pixel-by-pixel one it replaces, over packed blocks of random
// rectangles (zero-sized ones in the second round, which take the steps).
TEST_P(FontTextureTest, TheSlideStopsWhereOnePixelStepsWould)
{
    auto stepwise = [](const Font& font, GlyphRect r) {
        if (r.x > 0)
            while (r.x > 1)
            {
                GlyphRect moved = r;
                --moved.x;
                if (!font.IsRectFree(moved))
                    break;
                r = moved;
            }
        while (r.y > 0)
        {
            GlyphRect moved = r;
            --moved.y;
            if (!font.IsRectFree(moved))
                break;
            r = moved;
        }
        return r;
    };
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(range));
    };
    for (int round = 0; round < 2; ++round)
    {
        Font* font = NewFont(16);
        const int minimum = round == 0 ? 1 : 0;
        for (int i = 0; i < 60; ++i)
        {
            GlyphRect r{0, 0, minimum + next(18), minimum + next(18)};
            ASSERT_TRUE(font->PackGlyphRect(r)) << i;
        }
        int compared = 0;
        for (int probe = 0; probe < 3000; ++probe)
        {
            GlyphRect r{next(128), next(128), minimum + next(12), minimum + next(12)};
            if (!font->IsRectFree(r))
                continue;
            GlyphRect fast = r;
            font->SlideGlyphRect(fast);
            const GlyphRect slow = stepwise(*font, r);
            ASSERT_EQ(fast.x, slow.x) << round << ": " << r.x << "," << r.y << " " << r.width << "x" << r.height;
            ASSERT_EQ(fast.y, slow.y) << round << ": " << r.x << "," << r.y << " " << r.width << "x" << r.height;
            ++compared;
        }
        EXPECT_GT(compared, 300) << round;
    }
}

// The packer as plainly as it can be written, every placed rectangle tested and the slides taken
// one pixel at a time: the reference the font's packer agrees with, rectangle by rectangle.
class PlainPacker
{
public:
    PlainPacker(int blockSize, int blockCount) : m_BlockSize(blockSize), m_BlockCount(blockCount) { Reset(); }
    int Block() const { return m_Block; }
    bool Pack(GlyphRect& r)
    {
        bool fromFirst = m_Scan == 0;
        size_t at = m_Scan;
        for (;;)
        {
            if (at >= m_Points.size())
            {
                if (!fromFirst)
                {
                    at = 0;
                    fromFirst = true;
                    continue;
                }
                if (m_Block + 1 >= m_BlockCount)
                    return false;
                ++m_Block;
                Reset();
                at = 0;
                continue;
            }
            r.x = m_Points[at].x;
            r.y = m_Points[at].y;
            if (Free(r))
                break;
            ++at;
        }
        if (r.x > 0)
            while (r.x > 1 && Free(GlyphRect{r.x - 1, r.y, r.width, r.height}))
                --r.x;
        while (r.y > 0 && Free(GlyphRect{r.x, r.y - 1, r.width, r.height}))
            --r.y;
        m_Placed.push_back(r);
        m_Points.erase(m_Points.begin() + ptrdiff_t(at));
        m_Scan = at;
        Insert(GlyphPoint{r.x + r.width, r.y});
        Insert(GlyphPoint{r.x, r.y + r.height});
        return true;
    }

private:
    bool Free(const GlyphRect& r) const
    {
        if (r.x < 0 || r.y < 0 || r.x + r.width > m_BlockSize || r.y + r.height > m_BlockSize)
            return false;
        for (const GlyphRect& p : m_Placed)
            if (r.x < p.x + p.width && r.y < p.y + p.height && p.x < r.x + r.width && p.y < r.y + r.height)
                return false;
        return true;
    }
    void Insert(const GlyphPoint& point)
    {
        auto place = std::lower_bound(m_Points.begin(), m_Points.end(), point);
        if (place != m_Points.end() && !(point < *place))
            return;
        const size_t index = size_t(place - m_Points.begin());
        m_Points.insert(place, point);
        if (index <= m_Scan)
            ++m_Scan;
    }
    void Reset()
    {
        m_Placed.clear();
        m_Points.assign(1, GlyphPoint{0, 0});
        m_Scan = 0;
    }
    int m_BlockSize, m_BlockCount, m_Block = 0;
    std::vector<GlyphRect> m_Placed;
    std::vector<GlyphPoint> m_Points;
    size_t m_Scan = 0;
};

// Random rectangles through all four blocks of a 16 px font's texture until one no longer fits:
// every one lands where the plain packer puts it, and the same one fails. Rounds with zero-sized
// rectangles among them and with large ones.
TEST_P(FontTextureTest, PackedPositionsMatchThePlainPacker)
{
    uint32_t seed = 777;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(range));
    };
    const struct
    {
        int minimum, range;
    } rounds[] = {{1, 20}, {0, 20}, {1, 60}, {0, 10}};
    if (std::get<1>(GetParam()))
        GTEST_SKIP() << "the packer does not depend on the glyph path";
    for (const auto& round : rounds)
    {
        Font* font = NewFont(16);
        PlainPacker plain(font->GetBlockSize(), 4);
        int placed = 0;
        for (;;)
        {
            GlyphRect r{0, 0, round.minimum + next(round.range), round.minimum + next(round.range)};
            GlyphRect expected = r;
            const bool fits = plain.Pack(expected);
            ASSERT_EQ(font->PackGlyphRect(r), fits) << round.range << ": rectangle " << placed;
            if (!fits)
                break;
            ASSERT_EQ(font->GetBlockIndex(), plain.Block()) << round.range << ": rectangle " << placed;
            ASSERT_EQ(r.x, expected.x) << round.range << ": rectangle " << placed;
            ASSERT_EQ(r.y, expected.y) << round.range << ": rectangle " << placed;
            ++placed;
        }
        EXPECT_GT(placed, 30) << round.range;
    }
}

TEST_P(FontTextureTest, GlyphShapesSpacesAndSkippedCodes)
{
    Font* font = NewFont(16);
    font->SetCharacterPadding(2);
    font->SetCharacterSpacing(1);
    // A wide glyph is stored rotated and flipped, a tall one is not.
    ASSERT_TRUE(font->AddCharacterToTexture('_', 16, 0));
    int w = 0, h = 0, pitch = 0;
    Rectf vert;
    float advance = 0;
    font->RasterizeGlyph('_', 16, 0, w, h, pitch, vert, advance);
    ASSERT_GT(w, h);
    const CharacterInfo wide = font->GetCharacterRects().back();
    EXPECT_TRUE(wide.flipped);
    EXPECT_NEAR(wide.uv.width * 256, h + 4, 1e-3);
    EXPECT_NEAR(-wide.uv.height * 256, w + 4, 1e-3);
    EXPECT_EQ(wide.vert, Rectf(vert.x - 2, vert.y + 2, vert.width + 4, vert.height - 4));
    EXPECT_EQ(font->GetPlacedRects().back().width, h + 1 + 4);
    ASSERT_TRUE(font->AddCharacterToTexture('|', 16, 0));
    EXPECT_FALSE(font->GetCharacterRects().back().flipped);
    // A space takes an (s + 2p) square and keeps its advance.
    ASSERT_TRUE(font->AddCharacterToTexture(' ', 16, 0));
    EXPECT_EQ(font->GetPlacedRects().back().width, 5);
    EXPECT_EQ(font->GetPlacedRects().back().height, 5);
    EXPECT_GT(font->GetCharacterRects().back().width, 0.0f);

    // Codes below 32 and markup are never requested; the markup's style applies.
    Font* rich = NewFont(16);
    const std::vector<uint16_t> text = Units("\t<b>A</b>\n");
    TextFormatRun open, close;
    open.position = 1, open.length = 3, open.flags = kFormatBold;
    close.position = 5, close.length = 4, close.flags = kFormatBold | kFormatClosing;
    ASSERT_TRUE(rich->RequestCharactersInTexture(text.data(), int(text.size()), 0, 0, {open, close}));
    ASSERT_EQ(rich->GetCharacterRects().size(), 1u);
    EXPECT_TRUE(rich->HasCharacterInTexture('A', 16, 1));
    EXPECT_FALSE(rich->HasCharacterInTexture('<', 0, 0));

    // A character no face can draw is entered once, not packed again by every request.
    Font* missing = NewFont(16);
    const std::vector<uint16_t> cjk = {0x4E2D, 0x4E2D};
    ASSERT_TRUE(missing->RequestCharactersInTexture(cjk.data(), 2));
    ASSERT_TRUE(missing->RequestCharactersInTexture(cjk.data(), 2));
    EXPECT_EQ(missing->GetCharacterRects().size(), 1u);
    EXPECT_EQ(missing->GetCharacterRects()[0].width, 0.0f);
}

TEST_P(FontTextureTest, FullTextureDropsUnusedThenGrowsUpToTheLimit)
{
    Font* font = NewFont(16);
    // A new batch of letters each frame: when the texture fills, the first retry drops the
    // letters of earlier frames and the batch fits again without growth.
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    bool rebuilt = false;
    for (int frame = 1; frame <= 10 && !rebuilt; ++frame)
    {
        s_Frame = frame;
        const std::vector<uint16_t> batch = Units(letters.substr(size_t(frame - 1) * 5, 5));
        ASSERT_TRUE(font->RequestCharactersInTexture(batch.data(), 5, 72));
        rebuilt = frame > 1 && font->GetCharacterRects().size() == 5;
        if (rebuilt)
        {
            EXPECT_FALSE(font->HasCharacterInTexture('A', 72, 0));
            EXPECT_TRUE(font->HasCharacterInTexture(batch[0], 72, 0));
        }
    }
    EXPECT_TRUE(rebuilt);
    EXPECT_EQ(font->GetTexWidth(), 256);
    EXPECT_EQ(font->GetTexHeight(), 256);
    // A character packed in an earlier frame and requested again in this one stays.
    Font* kept = NewFont(16);
    const std::vector<uint16_t> old = Units("Z");
    s_Frame = 20;
    ASSERT_TRUE(kept->RequestCharactersInTexture(old.data(), 1, 72));
    bool dropped = false;
    for (int frame = 21; frame <= 30 && !dropped; ++frame)
    {
        s_Frame = frame;
        ASSERT_TRUE(kept->RequestCharactersInTexture(old.data(), 1, 72));
        const std::vector<uint16_t> batch = Units(letters.substr(size_t(frame - 21) * 5, 5));
        ASSERT_TRUE(kept->RequestCharactersInTexture(batch.data(), 5, 72));
        dropped = kept->GetCharacterRects().size() <= 6 && frame > 21;
        EXPECT_TRUE(kept->HasCharacterInTexture('Z', 72, 0)) << frame;
    }
    EXPECT_TRUE(dropped);

    // The smaller side doubles: 256 x 256, 256 x 512, 512 x 512.
    Font* grower = NewFont(16);
    grower->GrowTexture(16);
    EXPECT_EQ(std::make_pair(grower->GetTexWidth(), grower->GetTexHeight()), std::make_pair(256, 512));
    EXPECT_EQ(grower->GetBlockSize(), 128);
    grower->GrowTexture(40);
    EXPECT_EQ(std::make_pair(grower->GetTexWidth(), grower->GetTexHeight()), std::make_pair(512, 512));
    EXPECT_EQ(grower->GetBlockSize(), 256);

    // Within one frame everything stays needed: the texture grows until the request fits.
    std::vector<uint16_t> many;
    for (uint16_t c = 33; c < 127; ++c)
        many.push_back(c);
    ASSERT_TRUE(font->RequestCharactersInTexture(many.data(), int(many.size()), 48));
    EXPECT_GT(font->GetTexWidth() * font->GetTexHeight(), 256 * 256);
    for (uint16_t c : many)
        EXPECT_TRUE(font->HasCharacterInTexture(c, 48, 0)) << c;

    // At the limit: the error, false, and the font left empty at the clamped size.
    const int savedMax = GetGraphicsCaps().maxTextureSize;
    GetGraphicsCaps().maxTextureSize = 512;
    LogRecorder log;
    Font* limited = NewFont(16);
    const bool result = limited->RequestCharactersInTexture(many.data(), int(many.size()), 120);
    GetGraphicsCaps().maxTextureSize = savedMax;
    EXPECT_FALSE(result);
    EXPECT_EQ(log.CountExact("Failed to generate dynamic font texture, because all the needed characters do not fit onto "
                        "a single texture. Try using less text or a smaller font size."),
              1u);
    EXPECT_TRUE(limited->GetCharacterRects().empty());
    EXPECT_EQ(limited->GetTexWidth(), 512);
    EXPECT_EQ(limited->GetTexHeight(), 512);
}

// The texture holds FreeType's glyph at every character's rectangle, zeros around it.
TEST_P(FontTextureTest, TextureHoldsTheOracleGlyphsAtTheirRectangles)
{
    Font* font = NewFont(16);
    const std::vector<uint16_t> text = Units("Sphinx of black quartz, judge my vow 0123456789");
    ASSERT_TRUE(font->RequestCharactersInTexture(text.data(), int(text.size()), 16, 0));
    ASSERT_TRUE(font->RequestCharactersInTexture(text.data(), int(text.size()), 33, 1));
    const std::vector<uint8_t> texels = ReadTexture(font);
    const int W = font->GetTexWidth(), H = font->GetTexHeight();

    const std::vector<uint8_t> bytes = ReadFileBytes(DejaVuPath("DejaVuSans"));
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face);
    int checked = 0;
    for (const CharacterInfo& info : font->GetCharacterRects())
    {
        const int size = info.size == 0 ? 16 : info.size;
        FT_Matrix m = {(info.style & 1) ? 0x14000 : 0x10000, 0, 0, 0x10000};
        FT_Set_Transform(face, &m, nullptr);
        FT_Set_Char_Size(face, 0, size * 64, 72, 72);
        ASSERT_EQ(FT_Load_Char(face, FT_ULong(info.index), FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
        const FT_Bitmap& b = face->glyph->bitmap;
        const int gw = int(b.width), gh = int(b.rows);
        const int sw = info.flipped ? gh : gw, sh = info.flipped ? gw : gh; // stored size
        const int X = int(info.uv.x * W + 0.5f);
        const int Y = int((info.uv.y + info.uv.height) * H + 0.5f);
        EXPECT_NEAR(info.uv.width * W, sw, 1e-3) << info.index;
        // The stored rectangle and the spacing column and row after it.
        for (int y = Y; y < std::min(H, Y + sh + 1); ++y)
            for (int x = X; x < std::min(W, X + sw + 1); ++x)
            {
                const int c = x - X, r = y - Y;
                int expected = 0;
                if (c < sw && r < sh)
                    expected = info.flipped ? b.buffer[size_t(gh - 1 - c) * b.pitch + (gw - 1 - r)]
                                            : b.buffer[size_t(r) * b.pitch + c];
                ASSERT_EQ(int(texels[size_t(y) * W + x]), expected)
                    << "code " << info.index << " size " << size << " at " << c << "," << r;
            }
        ++checked;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    EXPECT_GT(checked, 40);
}

// Both glyph paths on the level's device make the same texture, and on the pixel path the device
// holds the pixels: each request sends the rows it wrote, a rebuild the whole texture.
TEST_P(FontTextureTest, BothGlyphPathsGiveIdenticalTextures)
{
    if (std::get<1>(GetParam()))
        GTEST_SKIP() << "compared once per device";
    const std::vector<uint16_t> text = Units("Pack my box with five dozen liquor jugs 0123456789");
    const std::vector<uint16_t> more = Units("Quick zephyrs blow, vexing daft Jim");
    // Requests one after another: the second and third write rows the first sent; the 60 px
    // ones fill the texture and rebuild it.
    const struct
    {
        const std::vector<uint16_t>* text;
        int size, style;
    } requests[] = {{&text, 16, 0}, {&text, 33, 1}, {&more, 12, 2}, {&text, 60, 0}, {&more, 60, 1}, {&more, 20, 0}};
    std::vector<uint8_t> device, pixels;
    for (int throughPixels = 0; throughPixels < 2; ++throughPixels)
    {
        GetGraphicsCaps().dynamicFontsThroughPixels = throughPixels != 0;
        Font* font = NewFont(16);
        for (const auto& r : requests)
        {
            ASSERT_TRUE(font->RequestCharactersInTexture(r.text->data(), int(r.text->size()), r.size, r.style));
            if (throughPixels)
            {
                ASSERT_TRUE(ReadTexture(font, true) == ReadTexture(font, false)) << r.size;
            }
        }
        EXPECT_GT(font->GetTexWidth() * font->GetTexHeight(), 256 * 256);
        (throughPixels ? pixels : device) = ReadTexture(font, throughPixels != 0);
    }
    GetGraphicsCaps().dynamicFontsThroughPixels = false;
    ASSERT_EQ(device.size(), pixels.size());
    EXPECT_TRUE(device == pixels);
    EXPECT_GT(std::count_if(device.begin(), device.end(), [](uint8_t v) { return v != 0; }), 1000);
}

INSTANTIATE_TEST_SUITE_P(DevicesAndPaths, FontTextureTest,
                         ::testing::Combine(::testing::Values(2, 3), ::testing::Values(false, true)),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                             return std::string(std::get<0>(info.param) == 3 ? "ES30" : "ES20") +
                                    (std::get<1>(info.param) ? "Pixels" : "Device");
                         });
} // namespace

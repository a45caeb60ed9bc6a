// The font engine against FreeType called directly: glyph images and metrics in every rendering
// mode and style, the face search, the library start with its memory record, garbage font bytes.

#include "Runtime/Text/Tests/FontTestSupport.h"

#include "Platform/Host/HostDevice.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Text/SystemFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <cmath>
#include <cstring>
#include <random>

namespace
{
// A glyph as FreeType draws it with the engine's calls and values.
struct OracleGlyph
{
    bool present = false;
    int width = 0, rows = 0, pitch = 0;
    std::vector<uint8_t> pixels; // rows x |pitch|
    Rectf vert;
    float advance = 0;
};

class Oracle
{
public:
    explicit Oracle(const std::vector<uint8_t>& bytes) : m_Bytes(bytes)
    {
        FT_Init_FreeType(&m_Library);
        FT_New_Memory_Face(m_Library, m_Bytes.data(), FT_Long(m_Bytes.size()), 0, &m_Face);
        FT_Bitmap_Init(&m_Converted);
    }
    ~Oracle()
    {
        FT_Bitmap_Done(m_Library, &m_Converted);
        FT_Done_Face(m_Face);
        FT_Done_FreeType(m_Library);
    }
    FT_Face Face() const { return m_Face; }

    OracleGlyph Render(unsigned code, int size, int style, int mode, float ascent)
    {
        OracleGlyph g;
        FT_Matrix m;
        m.xx = (style & 1) && !(m_Face->style_flags & FT_STYLE_FLAG_BOLD) ? 0x14000 : 0x10000;
        m.xy = (style & 2) && !(m_Face->style_flags & FT_STYLE_FLAG_ITALIC) ? 0x4000 : 0;
        m.yx = 0;
        m.yy = 0x10000;
        FT_Set_Transform(m_Face, &m, nullptr);
        FT_Set_Char_Size(m_Face, 0, size * 64, 72, 72);
        const FT_UInt index = FT_Get_Char_Index(m_Face, code);
        if (!index)
            return g;
        const int flags = mode == 1 ? FT_LOAD_DEFAULT : mode == 2 ? FT_LOAD_TARGET_MONO : FT_LOAD_NO_HINTING;
        if (FT_Load_Glyph(m_Face, index, flags))
            return g;
        if (m_Face->glyph->format != FT_GLYPH_FORMAT_BITMAP &&
            FT_Render_Glyph(m_Face->glyph, mode == 2 ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL))
            return g;
        FT_Bitmap* b = &m_Face->glyph->bitmap;
        if (b->pixel_mode != FT_PIXEL_MODE_GRAY)
        {
            FT_Bitmap_Convert(m_Library, b, &m_Converted, 4);
            b = &m_Converted;
            for (size_t r = 0; b->num_grays != 256 && r < size_t(b->rows); ++r)
                for (size_t x = 0; x < size_t(b->width); ++x)
                {
                    uint8_t& v = b->buffer[r * size_t(b->pitch) + x];
                    v = uint8_t((1.0f / float(b->num_grays - 1)) * 255.0f * float(v));
                }
        }
        g.present = true;
        g.width = int(b->width);
        g.rows = int(b->rows);
        g.pitch = b->pitch;
        if (b->buffer)
            g.pixels.assign(b->buffer, b->buffer + size_t(b->rows) * size_t(std::abs(b->pitch)));
        g.vert = Rectf(float(m_Face->glyph->bitmap_left), float(m_Face->glyph->bitmap_top) - ascent, float(b->width),
                       -float(b->rows));
        g.advance = float(std::floor(double(m_Face->glyph->advance.x) / 64.0 + 0.5));
        return g;
    }

private:
    std::vector<uint8_t> m_Bytes;
    FT_Library m_Library = nullptr;
    FT_Face m_Face = nullptr;
    FT_Bitmap m_Converted;
};

class FontEngineTest : public ::testing::Test
{
protected:
    void SetUp() override { SetSystemFontFoldersForTest({}); }
    void TearDown() override
    {
        for (Font* f : m_Fonts)
            DestroyFont(f);
        SetSystemFontFoldersForTest(GetDefaultHostFontFolders());
    }
    Font* Make(const std::string& file, const std::vector<std::string>& names, int size = 16)
    {
        m_Fonts.push_back(MakeDynamicFont(file.empty() ? std::vector<uint8_t>() : ReadFileBytes(DejaVuPath(file)),
                                          names, size));
        return m_Fonts.back();
    }
    std::vector<Font*> m_Fonts;
};

std::vector<unsigned> TestCodes()
{
    std::vector<unsigned> codes;
    for (unsigned c = 32; c <= 126; ++c)
        codes.push_back(c);
    for (unsigned c : {0xE9u, 0x3A9u, 0x416u, 0x20ACu})
        codes.push_back(c);
    return codes;
}
} // namespace

// Every glyph of four faces at five sizes, in every mode and style, byte for byte as FreeType's.
TEST_F(FontEngineTest, RasterizedGlyphsEqualFreeTypeInEveryModeAndStyle)
{
    const char* const files[] = {"DejaVuSans", "DejaVuSans-Bold", "DejaVuSansMono", "DejaVuSerif"};
    const std::vector<unsigned> codes = TestCodes();
    int compared = 0, synthetic = 0;
    for (const char* file : files)
    {
        Oracle oracle(ReadFileBytes(DejaVuPath(file)));
        Font* font = Make(file, {"Nothing Here"});
        font->SetAscent(3.0f);
        const bool faceBold = (oracle.Face()->style_flags & FT_STYLE_FLAG_BOLD) != 0;
        for (int size : {8, 12, 16, 33, 64})
            for (int mode = 0; mode < 4; ++mode)
            {
                font->SetFontRenderingMode(mode);
                for (int style = 0; style < 4; ++style)
                    for (unsigned code : codes)
                    {
                        const OracleGlyph expected = oracle.Render(code, size, style, mode, 3.0f);
                        ASSERT_TRUE(expected.present) << file << " " << code;
                        int w = -1, h = -1, pitch = -1;
                        Rectf vert(-1, -1, -1, -1);
                        float advance = -1;
                        const uint8_t* image = font->RasterizeGlyph(int(code), size, style, w, h, pitch, vert, advance);
                        ASSERT_EQ(w, expected.width) << file << " " << code << " " << size << " " << mode << " " << style;
                        ASSERT_EQ(h, expected.rows);
                        ASSERT_EQ(pitch, expected.pitch);
                        ASSERT_EQ(vert, expected.vert);
                        ASSERT_EQ(advance, expected.advance);
                        ASSERT_EQ(image != nullptr, w * h != 0);
                        if (image)
                            for (int row = 0; row < h; ++row)
                            {
                                // The pixels of each row; the padding after them is the bitmap's own.
                                const uint8_t* got = image + size_t(row) * pitch;
                                ASSERT_EQ(std::memcmp(got, &expected.pixels[size_t(row) * pitch], size_t(w)), 0)
                                    << file << " " << code << " " << size << " " << mode << " " << style;
                                for (int x = 0; mode == 2 && x < w; ++x)
                                    ASSERT_TRUE(got[x] == 0 || got[x] == 255);
                            }
                        ++compared;
                        synthetic += (style & 1) && !faceBold;
                    }
            }
    }
    EXPECT_EQ(compared, 4 * 5 * 4 * 4 * 99);
    EXPECT_GT(synthetic, 0);
}

TEST_F(FontEngineTest, SyntheticStylesWidenAndShearOnlyWhereTheFaceLacksThem)
{
    Font* regular = Make("DejaVuSans", {});
    Font* bold = Make("DejaVuSans-Bold", {});
    auto width = [](Font* font, int style) {
        int w = 0, h = 0, pitch = 0;
        Rectf vert;
        float advance = 0;
        font->RasterizeGlyph('H', 64, style, w, h, pitch, vert, advance);
        return std::make_pair(w, advance);
    };
    // Bold on a regular face: 1.25 times wider; on a bold face: unchanged.
    EXPECT_NEAR(float(width(regular, 1).second), 1.25f * width(regular, 0).second, 1.0f);
    EXPECT_EQ(width(bold, 1), width(bold, 0));
    // Italic shears: the box widens by about a quarter of the glyph's height; the advance stays.
    EXPECT_GT(width(regular, 2).first, width(regular, 0).first + 8);
    EXPECT_EQ(width(regular, 2).second, width(regular, 0).second);
}

TEST_F(FontEngineTest, SizesAreClampedAndBottomUpBitmapsAreCopiedTopRowFirst)
{
    Font* font = Make("DejaVuSans", {});
    auto glyph = [&](int size) {
        int w = 0, h = 0, pitch = 0;
        Rectf vert;
        float advance = 0;
        const uint8_t* image = font->RasterizeGlyph('g', size, 0, w, h, pitch, vert, advance);
        return std::make_tuple(w, h, advance, image ? std::vector<uint8_t>(image, image + size_t(h) * pitch)
                                                    : std::vector<uint8_t>());
    };
    // A size of 10^5 is drawn at 500, a negative one at the font's own.
    EXPECT_EQ(glyph(100000), glyph(500));
    EXPECT_EQ(glyph(-5), glyph(16));
    EXPECT_EQ(std::get<0>(glyph(-5)), std::get<0>(glyph(0)));

    // Rows of a bottom-up bitmap (negative pitch) come out top row first, at the pitch's magnitude.
    const uint8_t bottomUp[] = {7, 8, 9, 0, 4, 5, 6, 0, 1, 2, 3, 0}; // bottom row first
    std::vector<uint8_t> out;
    EXPECT_EQ(CopyBitmapTopDown(bottomUp, 3, -4, out), 4);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}));
    EXPECT_EQ(CopyBitmapTopDown(bottomUp, 3, 4, out), 4);
    EXPECT_EQ(out, std::vector<uint8_t>(bottomUp, bottomUp + 12));
}

TEST_F(FontEngineTest, MissingGlyphGivesNoImageAndLeavesOutputsUntouched)
{
    Font* font = Make("DejaVuSansMono", {"No Such Family"});
    int w = 7, h = 8, pitch = 9;
    Rectf vert(1, 2, 3, 4);
    float advance = 5;
    EXPECT_EQ(font->RasterizeGlyph(0x4E2D, 16, 0, w, h, pitch, vert, advance), nullptr);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(pitch, 9);
    EXPECT_EQ(vert, Rectf(1, 2, 3, 4));
    EXPECT_EQ(advance, 5);
    // A space: no image, but its advance.
    EXPECT_EQ(font->RasterizeGlyph(' ', 16, 0, w, h, pitch, vert, advance), nullptr);
    EXPECT_EQ(w * h, 0);
    EXPECT_GT(advance, 0);
}

// The face search over the font's names, fallback fonts and the system font map.
TEST_F(FontEngineTest, FaceSearchFollowsNamesFallbacksAndSystemFonts)
{
    const std::string folder = MakeTestFolder("facesearch");
    for (const char* f : {"DejaVuSans", "DejaVuSans-Bold", "DejaVuSerif", "DejaVuSansMono"})
        CopyFileTo(DejaVuPath(f), folder + "/" + f + ".ttf");
    SetSystemFontFoldersForTest({folder});
    const std::vector<PPtr<Font>> none;

    // Names in order; " Bold" and " Italic" stripped with the bits OR-ed in.
    {
        FontFaceMap faces;
        FontFace face = FindFaceForCharacter(faces, {"Missing", "DejaVu Sans Bold"}, none, 0, 'A');
        ASSERT_NE(face, nullptr);
        EXPECT_STREQ(face->style_name, "Bold");
        EXPECT_EQ(faces.count(FontKey{"DejaVu Sans", 1}), 1u);
        EXPECT_EQ(faces.count(FontKey{"Missing", 0}), 0u); // not in the system map: no entry
        for (auto& e : faces)
            if (e.second)
                FT_Done_Face(e.second);
    }
    // A made-up family with both words strips both.
    {
        FontFaceMap faces;
        FindFaceForCharacter(faces, {"Test Sans Bold Italic"}, none, 0, 'A');
        // Neither key exists anywhere: the search then goes to the fallback families.
        EXPECT_EQ(faces.count(FontKey{"Test Sans Bold Italic", 0}), 0u);
        FontFace fallback = FindFaceForCharacter(faces, {"Test Sans Bold Italic"}, none, 0, 'A');
        ASSERT_NE(fallback, nullptr);
        EXPECT_STREQ(fallback->family_name, "DejaVu Sans");
        for (auto& e : faces)
            if (e.second)
                FT_Done_Face(e.second);
    }
    // (family, bold) without a bold face falls back to (family, regular).
    {
        FontFaceMap faces;
        FontFace face = FindFaceWithCharacter(faces, FontKey{"DejaVu Serif", 1}, none, 'A');
        ASSERT_NE(face, nullptr);
        EXPECT_STREQ(face->family_name, "DejaVu Serif");
        EXPECT_STREQ(face->style_name, "Book");
        for (auto& e : faces)
            if (e.second)
                FT_Done_Face(e.second);
    }
    // Fallback fonts' own maps are searched, their fallbacks are not.
    {
        Font* inner = Make("DejaVuSansMono", {});
        Font* outer = Make("DejaVuSerif", {});
        outer->GetFallbackFonts() = {PPtr<Font>(inner)};
        Font* font = Make("", {"DejaVu Sans Mono"});
        font->GetFallbackFonts() = {PPtr<Font>(outer)};
        SetSystemFontFoldersForTest({});
        EXPECT_EQ(FindFace(font->GetFaceMap(), FontKey{"DejaVu Serif", 0}, font->GetFallbackFonts()),
                  outer->GetFaceMap()[(FontKey{"DejaVu Serif", 0})]);
        EXPECT_EQ(FindFace(font->GetFaceMap(), FontKey{"DejaVu Sans Mono", 0}, font->GetFallbackFonts()), nullptr);
        SetSystemFontFoldersForTest({folder});
    }
    // A glyph missing from the named face is found in the first fallback family that has it:
    // U+01C4 is in DejaVu Sans, U+02EF only in DejaVu Serif.
    {
        Font* font = Make("DejaVuSansMono", {"DejaVu Sans Mono"});
        const struct
        {
            unsigned code;
            const char* family;
        } cases[] = {{'A', "DejaVu Sans Mono"}, {0x1C4, "DejaVu Sans"}, {0x2EF, "DejaVu Serif"}};
        for (const auto& c : cases)
        {
            FontFace face = FindFaceForCharacter(font->GetFaceMap(), font->GetFontNames(), none, 0, c.code);
            ASSERT_NE(face, nullptr) << c.code;
            EXPECT_STREQ(face->family_name, c.family) << c.code;
        }
    }
    // A system file that fails to open leaves a null entry and is not opened again.
    {
        SetSystemFontFoldersForTest({folder});
        GetSystemFontMap();
        const std::string broken = folder + "/DejaVuSerif.ttf";
        FILE* f = fopen(broken.c_str(), "wb");
        fputs("not a font", f);
        fclose(f);
        FontFaceMap faces;
        EXPECT_EQ(FindFace(faces, FontKey{"DejaVu Serif", 0}, none), nullptr);
        ASSERT_EQ(faces.count(FontKey{"DejaVu Serif", 0}), 1u);
        CopyFileTo(DejaVuPath("DejaVuSerif"), broken);
        EXPECT_EQ(FindFace(faces, FontKey{"DejaVu Serif", 0}, none), nullptr);
    }
    RemoveTestFolder(folder);
}

namespace
{
void* FailingAllocator(size_t)
{
    return nullptr;
}
} // namespace

TEST_F(FontEngineTest, LibraryStartFailsCleanlyAndFontMemoryReturnsToItsStart)
{
    LogRecorder log;
    FT_LibraryRec_* library = reinterpret_cast<FT_LibraryRec_*>(1);
    SetFreeTypeRecordAllocatorForTesting(&FailingAllocator);
    EXPECT_EQ(InitFreeTypeLibrary(library, GetFreeTypeMemoryRecord()), 7);
    SetFreeTypeRecordAllocatorForTesting(nullptr);
    EXPECT_EQ(library, nullptr);
    EXPECT_EQ(log.CountExact("FT_Init_FreeType: cannot allocate memory manager"), 1u);

    // Every FreeType block lives under "Font": the count comes back once fonts and the class go.
    MemoryManager& memory = GetMemoryManager();
    memory.SetLiveAllocationCounting(true);
    Font::CleanupClass();
    const int64_t before = memory.GetLiveAllocationCount(kMemFont);
    Font::InitializeClass();
    EXPECT_GT(memory.GetLiveAllocationCount(kMemFont), before);
    Font* a = MakeDynamicFont(ReadFileBytes(DejaVuPath("DejaVuSans")), {}, 16);
    Font* b = MakeDynamicFont(ReadFileBytes(DejaVuPath("DejaVuSerif-Bold")), {}, 16);
    for (int mode : {0, 2})
    {
        a->SetFontRenderingMode(mode);
        for (unsigned code : TestCodes())
        {
            int w, h, p;
            Rectf v;
            float adv;
            a->RasterizeGlyph(int(code), 20, 3, w, h, p, v, adv);
            b->RasterizeGlyph(int(code), 20, 0, w, h, p, v, adv);
        }
    }
    DestroyFont(a);
    DestroyFont(b);
    Font::CleanupClass();
    EXPECT_EQ(memory.GetLiveAllocationCount(kMemFont), before);
    Font::InitializeClass();
    memory.SetLiveAllocationCounting(false);
}

// Garbage font bytes: random strings, prefixes and byte flips of a real font either open and
// rasterise or are refused with one message.
TEST_F(FontEngineTest, GarbageFontBytesOpenOrAreRefused)
{
    std::vector<uint16_t> ascii;
    for (uint16_t c = 32; c < 127; ++c)
        ascii.push_back(c);
    int opened = 0, refused = 0;
    // Each input is checked as it is made: ten thousand whole copies of the face held at once
    // would take gigabytes.
    const auto openAndRasterize = [&](const std::vector<uint8_t>& bytes) {
        LogRecorder log;
        Font* font = MakeDynamicFont(bytes, {"Garbage"}, 16);
        const size_t messages = log.CountExact("Failed to load font from memory");
        EXPECT_LE(messages, 1u);
        (messages ? refused : opened)++;
        for (uint16_t c : ascii)
        {
            int w = 0, h = 0, p = 0;
            Rectf v;
            float adv = 0;
            if (const uint8_t* image = font->RasterizeGlyph(c, 16, 0, w, h, p, v, adv))
            {
                // The glyph of a damaged outline stays within the clamp of a 16 px request.
                ASSERT_LE(int64_t(w) * h, int64_t(1) << 24);
                volatile uint8_t sum = 0;
                for (int i = 0; i < h * p; ++i)
                    sum += image[i];
                (void)sum;
            }
        }
        DestroyFont(font);
    };

    const std::vector<uint8_t> sans = ReadFileBytes(DejaVuPath("DejaVuSans"));
    std::mt19937 random(77);
    for (int i = 0; i < 64 && !HasFatalFailure(); ++i)
    {
        std::vector<uint8_t> bytes(random() % 2048);
        for (uint8_t& b : bytes)
            b = uint8_t(random());
        openAndRasterize(bytes);
    }
    for (size_t length = 4096; length < sans.size() && !HasFatalFailure(); length += 4096)
        openAndRasterize(std::vector<uint8_t>(sans.begin(), sans.begin() + length));
    const int flips = getenv("VOREL_FONT_FLIPS") ? atoi(getenv("VOREL_FONT_FLIPS")) : 10000;
    std::vector<uint8_t> bytes = sans;
    for (int i = 0; i < flips && !HasFatalFailure(); ++i)
    {
        // The value first, then the place (the order a compound assignment evaluates them in).
        const uint8_t flip = uint8_t(1 + random() % 255);
        const size_t at = random() % bytes.size();
        bytes[at] ^= flip;
        openAndRasterize(bytes);
        bytes[at] ^= flip;
    }
    EXPECT_GT(refused, 64);
    EXPECT_GT(opened, 0);
}

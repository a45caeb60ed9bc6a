// Dynamic fonts that would cost gigabytes or grow the texture for nothing: outlines that scale past
// the texture (a tiny em, a huge box, the synthetic styles' transform), written by the test's own
// TrueType writer, and fonts without a positive size.

#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Text/Tests/TrueTypeWriter.h"

#include "Runtime/Core/Tests/PeakHeapRise.h"
#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
const size_t kPeakBound = 64u << 20;

std::vector<uint16_t> CodeUnits(const std::string& text)
{
    return std::vector<uint16_t>(text.begin(), text.end());
}

class HostileFontTest : public GLES20DeviceTest
{
protected:
    void SetUp() override
    {
        GLES20DeviceTest::SetUp();
        ASSERT_TRUE(StartDevice(256));
        SetSystemFontFoldersForTest({});
    }
    void TearDown() override
    {
        for (Font* f : m_Fonts)
            DestroyFont(f);
        for (Texture2D* t : m_Textures)
            DeleteObjectLocked(t);
        SetSystemFontFoldersForTest(GetDefaultHostFontFolders());
        GLES20DeviceTest::TearDown();
    }
    // A dynamic font of the bytes with a texture of its own, not yet set up.
    Font* NewFont(const std::vector<uint8_t>& bytes, int size, const char* name)
    {
        Font* font = MakeDynamicFont(bytes, {}, size);
        font->SetName(name);
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
        m_Textures.push_back(texture);
        font->SetTexture(PPtr<Texture>(texture));
        m_Fonts.push_back(font);
        return font;
    }
    std::vector<Font*> m_Fonts;
    std::vector<Texture2D*> m_Textures;
};

struct OutlineCase
{
    const char* name;
    int unitsPerEm;
    int16_t box[4]; // x0, y0, x1, y1 of the glyph of "A"
    int size;
    int style;
    bool drawn;
};

void PrintTo(const OutlineCase& c, std::ostream* out)
{
    *out << c.name;
}

// 16 units per em at size 500: 31.25 pixels a unit.
const OutlineCase kOutlineCases[] = {
    {"TinyEmBox", 16, {0, 0, 1000, 1000}, 500, 0, false},
    {"TinyEmTallStemInItalic", 16, {0, 0, 20, 1000}, 500, kStyleItalic, false},
    // 3,750 pixels wide: fits, but not once the synthetic bold widens it by a quarter.
    {"WidenedPastTheLimitByBold", 16, {0, 0, 120, 20}, 500, kStyleBold, false},
    // 3,282 x 3,875 pixels: fits, but not once the synthetic italic shears it by a quarter of its height.
    {"ShearedPastTheLimitByItalic", 16, {0, 0, 105, 124}, 500, kStyleItalic, false},
    {"LargeGlyphThatFits", 1000, {0, 0, 1000, 1000}, 500, 0, true},
};

class OutlineBoundTest : public HostileFontTest, public ::testing::WithParamInterface<OutlineCase>
{
};

TEST_P(OutlineBoundTest, AGlyphLargerThanTheTextureIsRefusedBeforeItIsRenderedWithOneWarning)
{
    const OutlineCase& c = GetParam();
    TrueTypeFontSpec spec;
    spec.unitsPerEm = c.unitsPerEm;
    spec.ascender = c.unitsPerEm;
    spec.descender = 0;
    spec.glyphs = {TrueTypeGlyph(), BoxGlyph(c.box[0], c.box[1], c.box[2], c.box[3], c.box[2])};
    spec.characters = {{'A', 1}};
    const std::vector<uint8_t> bytes = WriteTrueTypeFont(spec);
    Font* font = NewFont(bytes, 16, c.name);
    ASSERT_TRUE(font->ResetCachedTexture());

    LogRecorder log;
    const std::vector<uint16_t> text = CodeUnits("A");
    PeakHeapRise peak;
    EXPECT_TRUE(font->RequestCharactersInTexture(text.data(), 1, c.size, c.style));
    EXPECT_LT(peak.Bytes(), kPeakBound);
    // Asked again, and after the texture is set up anew: no second warning.
    EXPECT_TRUE(font->RequestCharactersInTexture(text.data(), 1, c.size, c.style));
    ASSERT_TRUE(font->ResetCachedTexture());
    EXPECT_TRUE(font->RequestCharactersInTexture(text.data(), 1, c.size, c.style));

    Rectf vert, uv;
    bool flipped = false;
    font->GetCharacterRenderInfo('A', c.size, c.style, vert, uv, flipped);
    if (c.drawn)
    {
        EXPECT_TRUE(log.Empty()) << ::testing::PrintToString(log.Messages());
        EXPECT_GE(std::abs(vert.width), 499.0f);
        return;
    }
    ASSERT_EQ(log.Size(), 1u);
    const std::string message = log.Messages()[0];
    EXPECT_NE(message.find(std::string("Font '") + c.name + "'"), std::string::npos) << message;
    EXPECT_NE(message.find("'A' (U+0041)"), std::string::npos) << message;
    EXPECT_EQ(log.Entries()[0].type, kLogTypeWarning);
    // Present as an empty character: nothing drawn, the texture not grown for it.
    EXPECT_EQ(vert.width, 0.0f);
    EXPECT_EQ(font->GetTexWidth(), 256);
    EXPECT_EQ(font->GetTexHeight(), 256);
}

INSTANTIATE_TEST_SUITE_P(Outlines, OutlineBoundTest, ::testing::ValuesIn(kOutlineCases),
                         [](const ::testing::TestParamInfo<OutlineCase>& info) { return std::string(info.param.name); });

// A dynamic font loaded without a positive size (stored 0, negative or NaN, all read as 0) warns
// once; text at its own size is not drawn and the texture is not grown, while explicit sizes are.
TEST_F(HostileFontTest, AFontWithoutAPositiveSizeWarnsOnceAndGrowsNothing)
{
    Font* font = NewFont(ReadFileBytes(DejaVuPath("DejaVuSans")), 0, "Sizeless");
    LogRecorder log;
    font->AfterLoad(kAwakeDidLoadFromDisk);
    ASSERT_EQ(log.Size(), 1u);
    EXPECT_EQ(log.Count("Font 'Sizeless': m_FontSize is not a positive size"), 1u) << log.Messages()[0];

    const std::vector<uint16_t> text = CodeUnits("The quick brown fox jumps over the lazy dog 0123456789");
    PeakHeapRise peak;
    for (int request = 0; request < 4; ++request)
        EXPECT_TRUE(font->RequestCharactersInTexture(text.data(), int(text.size())));
    EXPECT_LT(peak.Bytes(), size_t(4u << 20));
    EXPECT_EQ(font->GetTexWidth(), 256);
    EXPECT_EQ(font->GetTexHeight(), 256);
    EXPECT_TRUE(font->GetCharacterRects().empty());
    EXPECT_EQ(log.Size(), 1u);

    // An explicit size still draws.
    EXPECT_TRUE(font->RequestCharactersInTexture(text.data(), 1, 20));
    Rectf vert, uv;
    bool flipped = false;
    font->GetCharacterRenderInfo('T', 20, 0, vert, uv, flipped);
    EXPECT_GT(vert.width, 0.0f);
}
} // namespace

namespace
{
// Codes no face has (CJK, with no system fonts) are entered once each without a rectangle in the
// texture; later requests and layout pass them without a lookup, and they stay empty characters.
TEST_F(HostileFontTest, CodesNoFaceHasAreEnteredOnceWithoutTakingTextureSpace)
{
    Font* font = NewFont(ReadFileBytes(DejaVuPath("DejaVuSans")), 16, "Sans");
    ASSERT_TRUE(font->ResetCachedTexture());
    std::vector<uint16_t> text;
    for (uint16_t code = 0x4E00; code < 0x4E00 + 2000; ++code)
        text.push_back(code);
    text.push_back('A');
    for (int request = 0; request < 3; ++request)
        ASSERT_TRUE(font->RequestCharactersInTexture(text.data(), int(text.size())));
    EXPECT_EQ(font->GetCharacterRects().size(), text.size());
    EXPECT_EQ(font->GetPlacedRects().size(), 1u) << "only 'A' takes texture space";
    EXPECT_EQ(font->GetTexWidth(), 256);
    EXPECT_TRUE(font->HasCharacterInTexture(0x4E00, 0, 0));
    const CharacterInfo* missing = font->FindCharacterForLayout(0x4E10, 0, 0);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->width, 0.0f);
    EXPECT_EQ(missing->vert.width, 0.0f);
    const CharacterInfo* drawn = font->FindCharacterForLayout('A', 0, 0);
    ASSERT_NE(drawn, nullptr);
    EXPECT_GT(drawn->width, 0.0f);
    // New names forget them with the texture.
    font->SetFontNames({"Other Sans"});
    EXPECT_EQ(font->FindCharacterForLayout(0x4E10, 0, 0), nullptr);
}
} // namespace

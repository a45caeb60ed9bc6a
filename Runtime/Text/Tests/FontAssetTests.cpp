// The font asset: the stored form written by hand from the layout table, the type tree, the
// character tables and queries, after-load, and hostile stored fonts.

#include "Runtime/Text/Tests/FontTestSupport.h"

#include "Runtime/Materials/Tests/SerializedFormTestSupport.h"
#include "Runtime/Objects/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Text/FontEngine.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <limits>

namespace
{
struct StoredChar
{
    uint32_t index;
    float uv[4], vert[4], width;
    bool flipped;
};

// A stored font; countOffsets gets the offset of every array count word.
struct FontFixture
{
    int convertCase = 0;
    std::vector<StoredChar> chars = {{33, {0.f, 0.5f, 0.25f, 0.25f}, {0.f, 10.f, 8.f, -10.f}, 9.f, false},
                                     {34, {0.25f, 0.5f, 0.25f, 0.25f}, {1.f, 9.f, 7.f, -9.f}, 8.f, true}};
    std::vector<uint8_t> fontData;
    std::vector<std::string> names;
    std::vector<int> fallbacks;
    float fontSize = 17.0f;
    int asciiStart = 32;
    int spacing = 1, padding = 0;
    std::vector<size_t> countOffsets;
    size_t fontSizeOffset = 0, asciiStartOffset = 0;

    std::vector<uint8_t> Build()
    {
        countOffsets.clear();
        StoredBytes b;
        b.Str("Fnt");
        asciiStartOffset = b.data.size();
        b.I32(asciiStart).F32(1.5f).F32(12.0f).I32(spacing).I32(padding).I32(convertCase);
        b.Ref(0); // m_DefaultMaterial
        countOffsets.push_back(b.data.size());
        b.U32(uint32_t(chars.size()));
        for (const StoredChar& c : chars)
        {
            b.U32(c.index);
            for (float f : c.uv)
                b.F32(f);
            for (float f : c.vert)
                b.F32(f);
            b.F32(c.width).U8(c.flipped).Align();
        }
        b.Ref(0); // m_Texture
        countOffsets.push_back(b.data.size());
        b.U32(1);
        b.data.push_back('A'), b.data.push_back(0), b.data.push_back('V'), b.data.push_back(0);
        b.F32(-1.0f);
        b.F32(0.1f); // m_PixelScale
        countOffsets.push_back(b.data.size());
        b.U32(uint32_t(fontData.size()));
        b.data.insert(b.data.end(), fontData.begin(), fontData.end());
        b.Align();
        fontSizeOffset = b.data.size();
        b.F32(fontSize).F32(10.0f).U32(0);
        countOffsets.push_back(b.data.size());
        b.U32(uint32_t(names.size()));
        for (const std::string& n : names)
            b.Str(n);
        countOffsets.push_back(b.data.size());
        b.U32(uint32_t(fallbacks.size()));
        for (int id : fallbacks)
            b.Ref(id);
        b.I32(0); // m_FontRenderingMode
        return b.data;
    }
};

FontFixture DynamicFixture()
{
    FontFixture f;
    f.convertCase = Font::kDynamicFont;
    f.chars.clear();
    f.fontData = {1, 2, 3, 4, 5};
    f.names = {"Test Sans", "Other"};
    f.fallbacks = {0};
    f.fontSize = 16.0f;
    return f;
}

class FontAssetTest : public ::testing::Test
{
protected:
    Font* NewFont()
    {
        Font* font = static_cast<Font*>(Object::Produce(ClassID::Font, 0, kMemFont, kCreateObjectDefault));
        font->Reset();
        m_Fonts.push_back(font);
        return font;
    }
    void TearDown() override
    {
        for (Font* f : m_Fonts)
            DestroyFont(f);
    }
    std::vector<Font*> m_Fonts;
};

TEST_F(FontAssetTest, GoldenBitmapAndDynamicFontsReadAndWriteBackByteEqual)
{
    FontFixture bitmap;
    const std::vector<uint8_t> bytes = bitmap.Build();
    // Each stored character is 44 bytes.
    EXPECT_EQ(bytes.size(), 4u + 4 + 24 + 8 + 4 + 2 * 44 + 8 + 4 + 8 + 4 + 4 + 12 + 4 + 4 + 4);
    Font* font = NewFont();
    ASSERT_TRUE(ReadObjectBytes(*font, bytes));
    EXPECT_STREQ(font->GetName(), "Fnt");
    EXPECT_EQ(font->GetAsciiStartOffset(), 32);
    EXPECT_EQ(font->GetKerning(), 1.5f);
    EXPECT_EQ(font->GetLineSpacingField(), 12.0f);
    EXPECT_EQ(font->GetFontSize(), 17);
    EXPECT_EQ(font->GetAscent(), 10.0f);
    ASSERT_EQ(font->GetCharacterRects().size(), 2u);
    EXPECT_EQ(font->GetCharacterRects()[1].index, 34);
    EXPECT_EQ(font->GetCharacterRects()[1].vert, Rectf(1, 9, 7, -9));
    EXPECT_TRUE(font->GetCharacterRects()[1].flipped);
    ASSERT_EQ(font->GetKerningValues().size(), 1u);
    EXPECT_EQ(font->GetKerningValues()[0].first, std::make_pair(uint16_t('A'), uint16_t('V')));
    EXPECT_EQ(font->GetKerningValues()[0].second, -1.0f);
    EXPECT_EQ(WriteObjectBytes(*font), bytes);

    FontFixture dynamicFixture = DynamicFixture();
    const std::vector<uint8_t> dynamicBytes = dynamicFixture.Build();
    Font* dynamic = NewFont();
    ASSERT_TRUE(ReadObjectBytes(*dynamic, dynamicBytes));
    EXPECT_TRUE(dynamic->IsDynamic());
    EXPECT_EQ(std::vector<uint8_t>(dynamic->GetFontData().begin(), dynamic->GetFontData().end()), dynamicFixture.fontData);
    EXPECT_EQ(dynamic->GetFontNames(), dynamicFixture.names);
    EXPECT_EQ(dynamic->GetFallbackFonts().size(), 1u);
    EXPECT_EQ(WriteObjectBytes(*dynamic), dynamicBytes);

    // Stored characters of a dynamic font are read and dropped; it writes an empty array.
    FontFixture withChars = DynamicFixture();
    withChars.chars = bitmap.chars;
    Font* dropped = NewFont();
    ASSERT_TRUE(ReadObjectBytes(*dropped, withChars.Build()));
    EXPECT_TRUE(dropped->GetCharacterRects().empty());
    EXPECT_EQ(WriteObjectBytes(*dropped), dynamicBytes);
}

TEST_F(FontAssetTest, FontSizeIsStoredAsFloatAndReadTruncatedAndClamped)
{
    // 17 written as 17.0 is checked by the golden round trip.
    const struct
    {
        float stored;
        int read;
    } cases[] = {{16.9f, 16}, {std::numeric_limits<float>::quiet_NaN(), 0}, {-1.0f, 0}, {3e9f, 500}, {500.5f, 500}};
    for (const auto& c : cases)
    {
        FontFixture f;
        f.fontSize = c.stored;
        Font* read = NewFont();
        ASSERT_TRUE(ReadObjectBytes(*read, f.Build()));
        EXPECT_EQ(read->GetFontSize(), c.read) << c.stored;
    }
}

TEST_F(FontAssetTest, TypeTreeFollowsTheLayoutTable)
{
    Font* font = NewFont();
    TypeTree tree;
    GenerateTypeTree(*font, tree, 0);
    EXPECT_EQ(tree.type, "Font");
    EXPECT_EQ(tree.version, 4);
    const struct
    {
        const char* name;
        const char* type;
        bool meta;
    } rows[] = {{"m_Name", "string", false},
                {"m_AsciiStartOffset", "int", false},
                {"m_Kerning", "float", false},
                {"m_LineSpacing", "float", false},
                {"m_CharacterSpacing", "int", false},
                {"m_CharacterPadding", "int", false},
                {"m_ConvertCase", "int", false},
                {"m_DefaultMaterial", "PPtr<Material>", false},
                {"m_CharacterRects", "vector", false},
                {"m_Texture", "PPtr<Texture>", true},
                {"m_KerningValues", "map", true},
                {"m_PixelScale", "float", true},
                {"m_FontData", "vector", true},
                {"m_FontSize", "float", true},
                {"m_Ascent", "float", true},
                {"m_DefaultStyle", "unsigned int", true},
                {"m_FontNames", "vector", true},
                {"m_FallbackFonts", "vector", true},
                {"m_FontRenderingMode", "int", false}};
    ASSERT_EQ(tree.children.size(), sizeof(rows) / sizeof(rows[0]));
    size_t i = 0;
    for (const TypeTree& child : tree.children)
    {
        EXPECT_EQ(child.name, rows[i].name);
        EXPECT_EQ(child.type, rows[i].type) << rows[i].name;
        if (i > 0) // m_Name belongs to the base part
        {
            EXPECT_EQ((child.metaFlags & kMetaHideInEditor) != 0, rows[i].meta) << rows[i].name;
        }
        ++i;
    }
    const TypeTree* info = Node(tree, "m_CharacterRects.Array.data");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->type, "CharacterInfo");
    EXPECT_EQ(info->version, 2);
    const char* const infoFields[] = {"index", "uv", "vert", "width", "flipped"};
    const char* const infoTypes[] = {"unsigned int", "Rectf", "Rectf", "float", "bool"};
    ASSERT_EQ(info->children.size(), 5u);
    i = 0;
    for (const TypeTree& child : info->children)
    {
        EXPECT_EQ(std::string(child.name.c_str()) + ":" + child.type.c_str(),
                  std::string(infoFields[i]) + ":" + infoTypes[i]);
        ++i;
    }
    EXPECT_EQ(Node(tree, "m_CharacterRects.Array.data.uv")->version, 2);
    EXPECT_EQ(Node(tree, "m_CharacterRects.Array.data.uv.height")->type, "float");
    EXPECT_EQ(Node(tree, "m_KerningValues.Array.data")->type, "pair");
    EXPECT_EQ(Node(tree, "m_KerningValues.Array.data.first.second")->type, "UInt16");
    EXPECT_EQ(Node(tree, "m_KerningValues.Array.data.second")->type, "float");
    EXPECT_EQ(Node(tree, "m_FontData.Array.data")->type, "char");
    EXPECT_EQ(Node(tree, "m_FontNames.Array.data")->type, "string");
    EXPECT_EQ(Node(tree, "m_FallbackFonts.Array.data")->type, "PPtr<Font>");
    EXPECT_EQ(Node(tree, "m_FallbackFonts.Array.data.m_PathID")->type, "int");
}

// Counts the references a remap visits.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        seen.push_back(id);
        return id;
    }
    std::vector<int32_t> seen;
};

TEST_F(FontAssetTest, RemapVisitsMaterialTextureAndEveryFallback)
{
    Font* font = NewFont();
    font->SetMaterial(PPtr<Material>(11));
    font->SetTexture(PPtr<Texture>(12));
    font->GetFallbackFonts() = {PPtr<Font>(13), PPtr<Font>(14)};
    font->SetFontSize(21);
    RecordingFunctor functor;
    PPtrRemapTransfer remap(0, true);
    remap.SetFunctor(&functor);
    font->TransferRemap(remap);
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{11, 12, 13, 14}));
    EXPECT_EQ(font->GetFontSize(), 21);
}

TEST_F(FontAssetTest, QueryEdgeCases)
{
    LogRecorder log;
    Font* bitmap = NewFont();
    ASSERT_TRUE(ReadObjectBytes(*bitmap, FontFixture().Build()));
    bitmap->RebuildCharacterLookup();
    const std::string overrideError = "Font size and style overrides are only supported for dynamic fonts.";
    // A size equal to m_FontSize is size 0, without the override error.
    EXPECT_TRUE(bitmap->HasCharacterInTexture(65, 17, 0));
    EXPECT_EQ(bitmap->GetCharacterWidth(65, 17, 0), 9.0f * 1.5f);
    EXPECT_EQ(log.CountExact(overrideError), 0u);
    // Overrides on a bitmap font: one error each, the answer at 0, 0.
    EXPECT_TRUE(bitmap->HasCharacterInTexture(65, 12, 0));
    EXPECT_TRUE(bitmap->HasCharacterInTexture(65, 0, 1));
    EXPECT_EQ(log.CountExact(overrideError), 2u);
    Rectf vert, uv;
    bool flipped = false;
    bitmap->GetCharacterRenderInfo(66, 0, 0, vert, uv, flipped);
    EXPECT_EQ(vert, Rectf(1, 9, 7, -9));
    EXPECT_TRUE(flipped);
    bitmap->GetCharacterRenderInfo(90, 0, 0, vert, uv, flipped);
    EXPECT_EQ(uv, Rectf(0, 0, 0, 0));
    EXPECT_FALSE(bitmap->HasCharacter(90));

    // Case conversion maps both letters to one entry; codes above 255 are cut to a signed byte.
    const struct
    {
        int convertCase, offset, code, index;
    } indexCases[] = {{1, 0, 'a', 'A'}, {1, 0, 'A', 'A'}, {2, 0, 'A', 'a'}, {2, 0, 'a', 'a'},
                      {1, 0, 0x141, 'A'}, {1, 0, 0x1C8, -56}, {1, 32, 0x1FF, -33}, {0, 32, 0x141, 0x121},
                      {0, 100, 50, -50}, {0, INT_MIN, 65, INT_MIN}, {0, INT_MAX, -10, INT_MIN}};
    for (const auto& c : indexCases)
    {
        Font* font = NewFont();
        font->SetConvertCase(c.convertCase);
        font->SetAsciiStartOffset(c.offset);
        EXPECT_EQ(font->GetCharacterIndex(c.code), c.index) << c.convertCase << " " << c.code;
    }

    // Duplicates: the later wins in the ASCII table, the earlier in the cache; index -1 is numbered
    // by position; a negative index is looked up in the cache.
    Font* dynamic = NewFont();
    dynamic->SetConvertCase(Font::kDynamicFont);
    dynamic->SetFontSize(16);
    std::vector<CharacterInfo>& rects = dynamic->GetCharacterRectsForEditing();
    auto entry = [](int index, float width, int size, int style) {
        CharacterInfo c;
        c.index = index, c.width = width, c.size = size, c.style = style;
        return c;
    };
    rects = {entry(65, 1, 0, 0), entry(65, 2, 0, 0), entry(66, 3, 20, 0), entry(66, 4, 20, 0), entry(-1, 5, 0, 0),
             entry(-7, 6, 0, 0), entry(300, 7, 0, 0)};
    dynamic->RebuildCharacterLookup();
    EXPECT_EQ(dynamic->GetCharacterWidth(65), 2.0f);
    EXPECT_EQ(dynamic->GetCharacterWidth(66, 20, 0), 3.0f);
    EXPECT_EQ(dynamic->GetCharacterRects()[4].index, 4);
    EXPECT_EQ(dynamic->GetCharacterWidth(4), 5.0f);
    EXPECT_EQ(dynamic->GetCharacterWidth(-7), 6.0f);
    EXPECT_EQ(dynamic->GetCharacterWidth(300), 7.0f);
    EXPECT_EQ(dynamic->GetCharacterWidth(65, 16, 0), 2.0f); // the font's own size
    EXPECT_EQ(dynamic->GetCharacterWidth(65, 17, 0), 0.0f);
    // A dynamic font has every code from 32 up, none below.
    EXPECT_TRUE(dynamic->HasCharacter(0x4E2D));
    EXPECT_TRUE(dynamic->HasCharacter(32));
    EXPECT_FALSE(dynamic->HasCharacter(31));
    EXPECT_EQ(log.CountExact(overrideError), 2u);

    // Line spacing scales with the size only when both sizes are set.
    EXPECT_EQ(bitmap->GetLineSpacing(0), 12.0f);
    EXPECT_EQ(bitmap->GetLineSpacing(34), 24.0f);
    Font* noSize = NewFont();
    noSize->SetLineSpacing(5.0f);
    EXPECT_EQ(noSize->GetLineSpacing(40), 5.0f);
    EXPECT_EQ(bitmap->GetSizeForLineSpacing(24.0f), 34.0f);
    // Sizes beyond the limit count as the limit; negative ones as the font's own.
    EXPECT_EQ(bitmap->GetLineSpacing(100000), 12.0f * 500 / 17);
    EXPECT_EQ(bitmap->GetLineSpacing(-3), 12.0f);

    // Names only on dynamic fonts.
    bitmap->SetFontNames({"X"});
    EXPECT_EQ(log.CountExact("Font.names can only be set for dynamic fonts."), 1u);
    EXPECT_TRUE(bitmap->GetFontNames().empty());
}

TEST_F(FontAssetTest, AfterLoadUpgradesLegacyScaleAndNamesDynamicFonts)
{
    LogRecorder log;
    Font* legacy = NewFont();
    ASSERT_TRUE(ReadObjectBytes(*legacy, FontFixture().Build()));
    legacy->SetPixelScale(-8.0f);
    legacy->AfterLoad(kAwakeDidLoadFromDisk);
    // No texture: scale 1, so the vert rectangles become unit squares.
    EXPECT_EQ(legacy->GetPixelScale(), 1.0f);
    EXPECT_EQ(legacy->GetCharacterRects()[0].vert, Rectf(0, 0, 1, -1));
    EXPECT_EQ(legacy->GetCharacterWidth(65), 9.0f * 1.5f);

    Font* dynamic = NewFont();
    dynamic->SetConvertCase(Font::kDynamicFont);
    dynamic->AfterLoad(kAwakeDidLoadFromDisk);
    EXPECT_EQ(log.CountExact("Font does not contain font names!"), 1u);
    EXPECT_EQ(dynamic->GetFontNames(), std::vector<std::string>{"DejaVu Sans"});

    // The embedded face's family goes first.
    Font* embedded = NewFont();
    embedded->SetConvertCase(Font::kDynamicFont);
    const std::vector<uint8_t> serifBold = ReadFileBytes(DejaVuPath("DejaVuSerif-Bold"));
    embedded->GetFontData().assign(serifBold.begin(), serifBold.end());
    embedded->SetFontNamesField({"Wanted"});
    embedded->AfterLoad(kAwakeDidLoadFromDisk);
    EXPECT_EQ(embedded->GetFontNames(), (std::vector<std::string>{"DejaVu Serif", "Wanted"}));
    // A bold face is entered under bold and under regular.
    EXPECT_EQ(embedded->GetFaceMap().size(), 2u);
    EXPECT_NE(embedded->GetFaceMap()[(FontKey{"DejaVu Serif", 1})], nullptr);
    EXPECT_NE(embedded->GetFaceMap()[(FontKey{"DejaVu Serif", 0})], nullptr);
}

// Spacing and padding outside 0..64 (a signed overflow when doubled, glyph rows before the
// texture) are refused at load with an error naming the field; the field keeps its value.
TEST_F(FontAssetTest, StoredSpacingAndPaddingOutsideTheirRangeAreRefusedNamingTheField)
{
    const struct
    {
        int spacing, padding;
        const char* refused; // the field named by the one error, or null
    } cases[] = {{0, 0, nullptr},
                 {64, 64, nullptr},
                 {INT_MAX, 0, "m_CharacterSpacing 2147483647"},
                 {-1, 0, "m_CharacterSpacing -1"},
                 {65, 0, "m_CharacterSpacing 65"},
                 {1, INT_MAX, "m_CharacterPadding 2147483647"},
                 {1, -1, "m_CharacterPadding -1"},
                 {1, 65, "m_CharacterPadding 65"}};
    for (FontFixture fixture : {FontFixture(), DynamicFixture()})
        for (const auto& c : cases)
        {
            fixture.spacing = c.spacing;
            fixture.padding = c.padding;
            Font* font = NewFont();
            LogRecorder log;
            EXPECT_TRUE(ReadObjectBytes(*font, fixture.Build()));
            if (!c.refused)
            {
                EXPECT_TRUE(log.Empty()) << ::testing::PrintToString(log.Messages());
                EXPECT_EQ(font->GetCharacterSpacing(), c.spacing);
                EXPECT_EQ(font->GetCharacterPadding(), c.padding);
                continue;
            }
            ASSERT_EQ(log.Size(), 1u) << c.refused;
            EXPECT_EQ(log.Count(std::string("Font 'Fnt': ") + c.refused + " is outside 0..64"), 1u)
                << log.Messages()[0];
            EXPECT_EQ(font->GetCharacterSpacing(), 1);
            EXPECT_EQ(font->GetCharacterPadding(), 0);
            // Everything else is read.
            EXPECT_EQ(font->GetFontSize(), int(fixture.fontSize));
            EXPECT_EQ(font->GetCharacterRects().size(), fixture.chars.size());
        }
}

// The lookup of a stored character list is built in n log n: 180,000 characters in descending
// order (each one a sorted insertion at the front before) load about as fast as ascending ones,
// and of equal keys the first stays.
TEST_F(FontAssetTest, ALongStoredCharacterListIsLookedUpWithoutQuadraticLoading)
{
    const int kCount = 180000;
    double seconds[2] = {0, 0};
    for (int descending = 0; descending < 2; ++descending)
    {
        FontFixture fixture;
        fixture.chars.clear();
        for (int i = 0; i < kCount; ++i)
        {
            const uint32_t index = uint32_t(256 + (descending ? kCount - 1 - i : i));
            fixture.chars.push_back({index, {0, 0, 0, 0}, {0, 0, 1, -1}, float(i), false});
        }
        // A repeated key: the first one stays.
        fixture.chars.push_back({256 + 7, {0, 0, 0, 0}, {0, 0, 1, -1}, -1.0f, false});
        Font* font = NewFont();
        ASSERT_TRUE(ReadObjectBytes(*font, fixture.Build()));
        const auto start = std::chrono::steady_clock::now();
        font->AfterLoad(kAwakeDidLoadFromDisk);
        seconds[descending] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const int asciiStart = fixture.asciiStart;
        const float firstWidth = float(descending ? kCount - 1 - 7 : 7);
        EXPECT_EQ(font->GetCharacterWidth(asciiStart + 256 + 7), firstWidth * 1.5f);
        EXPECT_EQ(font->GetCharacterWidth(asciiStart + 256 + kCount - 1),
                  (descending ? 0.0f : float(kCount - 1)) * 1.5f);
        EXPECT_EQ(font->GetCharacterWidth(asciiStart + 256 + kCount), 0.0f);
    }
    EXPECT_LT(seconds[1], 5 * seconds[0] + 0.05) << "ascending " << seconds[0] << " s, descending " << seconds[1] << " s";
}

// Hostile stored fonts: every truncation, huge counts in every array, odd sizes and offsets are
// read or refused by the reader, never crash or allocate without bound.
TEST_F(FontAssetTest, HostileStoredFontsAreReadOrRefused)
{
    FontFixture fixtures[] = {FontFixture(), DynamicFixture()};
    for (FontFixture& fixture : fixtures)
    {
        const std::vector<uint8_t> bytes = fixture.Build();
        for (size_t length = 0; length < bytes.size(); ++length)
        {
            Font* font = NewFont();
            const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + length);
            EXPECT_FALSE(ReadObjectBytes(*font, prefix)) << length;
            DestroyFont(font);
            m_Fonts.pop_back();
        }
        for (size_t offset : fixture.countOffsets)
            for (uint32_t count : {0x80000000u, 0xFFFFFFFFu})
            {
                std::vector<uint8_t> damaged = bytes;
                std::memcpy(&damaged[offset], &count, 4);
                Font* font = NewFont();
                ReadObjectBytes(*font, damaged);
                EXPECT_LT(font->GetCharacterRects().size() + font->GetFontData().size() + font->GetFontNames().size() +
                              font->GetFallbackFonts().size() + font->GetKerningValues().size(),
                          bytes.size());
            }
    }
    FontFixture offset;
    offset.asciiStart = INT_MIN;
    Font* font = NewFont();
    ASSERT_TRUE(ReadObjectBytes(*font, offset.Build()));
    font->RebuildCharacterLookup();
    EXPECT_FALSE(font->HasCharacter('A'));
    EXPECT_EQ(font->GetCharacterWidth(0x7FFF), 0.0f);
}
} // namespace

#pragma once

// Class 128: the characters of one typeface. A bitmap font comes with its characters and texture
// from the file; a dynamic font (m_ConvertCase -2) carries a font file (m_FontData) and family
// names, and renders the characters that text asks for into its own Alpha8 texture through
// FreeType (FontEngine.cpp) and the packer (FontTexture.cpp). Lookups go through a 256-entry ASCII
// table for the common case (size 0, style 0) and hashed caches for the rest. Main thread only.

#include "Runtime/Core/Containers/IntHashMap.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Text/GlyphPacking.h"
#include "Runtime/Text/TextFormat.h"

#include <climits>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class Material;
class Texture;
class Texture2D;
struct FT_FaceRec_;
struct FontGlyphTarget;

// Style bits of a glyph request: 1 bold, 2 italic.
enum FontStyle
{
    kStyleDefault = 0,
    kStyleBold = 1,
    kStyleItalic = 2,
    kStyleBoldAndItalic = 3
};

// Sizes above this reach the font as this size: a larger one asks FreeType for bitmaps of gigabytes.
enum { kMaxFontSize = 500 };
// The stored character spacing and padding (texels) a font may have.
enum { kMaxGlyphMargin = 64 };
// Sizes from outside (scripts, markup, files): above kMaxFontSize counts as kMaxFontSize, below 0 as 0.
inline int ClampFontSize(int size)
{
    return size < 0 ? 0 : (size > kMaxFontSize ? kMaxFontSize : size);
}

struct CharacterInfo
{
    int32_t index = -1;  // code after case conversion minus m_AsciiStartOffset; -1 not yet numbered
    Rectf uv;            // in the font texture (dynamic glyphs: y the larger edge, height negative)
    Rectf vert;          // relative to the pen, y up, height negative
    float width = 0.0f;  // pen advance
    int32_t size = 0;    // 0: the font's own size
    int32_t style = 0;   // FontStyle bits
    int32_t lastUsedFrame = 0;
    bool flipped = false; // stored rotated in the texture

    static const char* GetTypeString() { return "CharacterInfo"; }
    // Stored (version 2): index, uv, vert, width, flipped, aligned: 44 bytes. Size, style and the
    // frame stamp live only in memory.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        uint32_t storedIndex = uint32_t(index);
        transfer.Transfer(storedIndex, "index");
        index = int32_t(storedIndex);
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
        transfer.Transfer(flipped, "flipped");
        transfer.Align();
    }
};
template<>
struct MayHoldReferences<CharacterInfo> : std::false_type
{
};

// A kerning pair: (left, right) codes and the adjustment.
typedef std::pair<std::pair<uint16_t, uint16_t>, float> KerningEntry;

// Kerning pairs kept in their stored order (sorted by the writer, never re-sorted here), stored as
// a "map".
class KerningValues : public std::vector<KerningEntry>
{
public:
    typedef std::pair<uint16_t, uint16_t> key_type;
    typedef float mapped_type;
    void insert(KerningEntry&& entry) { push_back(std::move(entry)); }
};
template<>
struct SerializeTraits<KerningValues>
{
    static const SerializeKind kKind = kSerializeMap;
    typedef KerningEntry ElementType;
    static const char* GetTypeString() { return "map"; }
};
template<>
struct MayHoldReferences<KerningValues> : std::false_type
{
};

// An open face by (family name, engine style): names compare byte-wise, then styles ascending.
struct FontKey
{
    std::string family;
    int style = 0;
    bool operator<(const FontKey& other) const
    {
        const int c = family.compare(other.family);
        return c != 0 ? c < 0 : style < other.style;
    }
    bool operator==(const FontKey& other) const { return family == other.family && style == other.style; }
};
// The key of the character cache: (index, size, style).
struct CharacterKey
{
    int32_t index;
    int32_t size;
    int32_t style;
    bool operator==(const CharacterKey& other) const
    {
        return index == other.index && size == other.size && style == other.style;
    }
};
struct CharacterKeyHash
{
    size_t operator()(const CharacterKey& k) const
    {
        uint64_t h = (uint64_t(uint32_t(k.index)) << 32 | uint32_t(k.size) << 8) ^ uint32_t(k.style);
        h *= 0x9E3779B97F4A7C15ull;
        return size_t(h ^ (h >> 29));
    }
};

typedef FT_FaceRec_* FontFace;
// Faces may be null: a system file that failed to open keeps its entry, so it is not opened again.
typedef std::map<FontKey, FontFace> FontFaceMap;

class Font : public NamedObject
{
    VOREL_OBJECT_CLASS(Font, NamedObject)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    Font(MemoryLabel label, ObjectCreationMode mode);
    ~Font() override;

    void Reset() override;
    void AfterLoad(AwakeFromLoadMode mode) override;

    // Class set-up and clean-up: the system font lists and the FreeType library.
    static void InitializeClass();
    static void CleanupClass();

    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }
    enum { kDynamicFont = -2 };

    // Per-character queries (size equal to m_FontSize counts as 0; a bitmap font answers sizes and
    // styles other than 0 with an error and at 0, 0).
    int GetCharacterIndex(int code) const;
    void GetCharacterRenderInfo(int code, int size, int style, Rectf& vert, Rectf& uv, bool& flipped);
    // The character's entry through one lookup (the text layout's per-character query), null when
    // the font lacks it; its advance is width x GetKerning(). Valid until the font changes.
    const CharacterInfo* FindCharacterForLayout(int code, int size, int style);
    bool HasCharacterInTexture(int code, int size, int style);
    bool HasCharacter(int code, int size = 0, int style = 0);
    float GetCharacterWidth(int code, int size = 0, int style = 0);
    float GetLineSpacing(int size = 0) const;
    float GetSizeForLineSpacing(float height) const;
    Texture2D* GetTexture2D() const;

    void SetFontNames(const std::vector<std::string>& names);
    const std::vector<std::string>& GetFontNames() const { return m_FontNames; }
    void RebuildCharacterLookup();
    void AddCharacterInfoEntry(const Rectf& uv, const Rectf& vert, float advance, int code, bool flipped, int size,
                               int style);

    // Dynamic fonts: makes every character of the text (UTF-16 units, rich-text format changes
    // applied by position) present in the texture. False when the texture cannot hold them.
    bool RequestCharactersInTexture(const uint16_t* text, int length, int size = 0, int style = 0,
                                    const std::vector<TextFormatRun>& changes = std::vector<TextFormatRun>());
    bool ResetCachedTexture();
    bool AddCharacterToTexture(int code, int size, int style);
    void GrowTexture(int largestSize);
    bool IsRectFree(const GlyphRect& rect) const;
    // Places a width x height rectangle (rect's size) in the current block or the next ones:
    // the first free candidate point from the scan position, slid toward smaller x (never onto
    // 0) and y. False when no block has room.
    bool PackGlyphRect(GlyphRect& rect);
    void SlideGlyphRect(GlyphRect& rect) const;
    void ResetPackingBlock();

    // The widest and highest glyph image the dynamic texture can hold with its spacing and padding.
    int GetLargestGlyphSide() const;

    // Font engine.
    void LoadFaceFromFontData();
    // The coverage image of the glyph (null when there is none; outputs untouched when no face has
    // it). The buffer is valid until the next rasterisation.
    const uint8_t* RasterizeGlyph(int code, int size, int style, int& width, int& height, int& pitch, Rectf& vert,
                                  float& advance);

    // Fields.
    const std::vector<CharacterInfo>& GetCharacterRects() const { return m_CharacterRects; }
    std::vector<CharacterInfo>& GetCharacterRectsForEditing() { return m_CharacterRects; }
    const KerningValues& GetKerningValues() const { return m_KerningValues; }
    KerningValues& GetKerningValuesForEditing() { return m_KerningValues; }
    float GetKerning() const { return m_Kerning; }
    void SetKerning(float value) { m_Kerning = value; }
    float GetLineSpacingField() const { return m_LineSpacing; }
    void SetLineSpacing(float value) { m_LineSpacing = value; }
    int GetCharacterSpacing() const { return m_CharacterSpacing; }
    void SetCharacterSpacing(int value) { m_CharacterSpacing = value; }
    int GetCharacterPadding() const { return m_CharacterPadding; }
    void SetCharacterPadding(int value) { m_CharacterPadding = value; }
    int GetAsciiStartOffset() const { return m_AsciiStartOffset; }
    void SetAsciiStartOffset(int value) { m_AsciiStartOffset = value; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int value) { m_FontSize = ClampFontSize(value); }
    int GetConvertCase() const { return m_ConvertCase; }
    void SetConvertCase(int value) { m_ConvertCase = value; }
    PPtr<Material> GetMaterial() const { return m_DefaultMaterial; }
    void SetMaterial(PPtr<Material> material) { m_DefaultMaterial = material; }
    PPtr<Texture> GetTexture() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    float GetPixelScale() const { return m_PixelScale; }
    void SetPixelScale(float value) { m_PixelScale = value; }
    std::vector<char>& GetFontData() { return m_FontData; }
    void SetFontNamesField(const std::vector<std::string>& names) { m_FontNames = names; }
    std::vector<PPtr<Font>>& GetFallbackFonts() { return m_FallbackFonts; }
    unsigned GetDefaultStyle() const { return m_DefaultStyle; }
    void SetDefaultStyle(unsigned style) { m_DefaultStyle = style; }
    float GetAscent() const { return m_Ascent; }
    void SetAscent(float value) { m_Ascent = value; }
    int GetFontRenderingMode() const { return m_FontRenderingMode; }
    void SetFontRenderingMode(int mode) { m_FontRenderingMode = mode; }
    FontFaceMap& GetFaceMap() { return m_FaceMap; }

    // Packing state.
    int GetTexWidth() const { return m_TexWidth; }
    int GetTexHeight() const { return m_TexHeight; }
    void SetTexSize(int width, int height) { m_TexWidth = width, m_TexHeight = height; }
    int GetBlockSize() const { return m_BlockSize; }
    int GetBlockIndex() const { return m_BlockIndex; }
    const PlacedGlyphRects& GetPlacedRects() const { return m_PlacedRects; }

private:
    // Size 0 for the font's own size; bitmap fonts refuse overrides.
    void NormalizeQuery(int& size, int& style) const;
    const CharacterInfo* FindCharacter(int index, int size, int style) const;
    CharacterInfo* FindCharacterMutable(int index, int size, int style);
    void InsertIntoCharacterLookup(const CharacterInfo& info);
    void CloseFaces();
    FontGlyphTarget ResolveGlyphTarget() const;
    // Font::AddCharacterToTexture into a resolved target.
    bool PlaceCharacter(int code, int size, int style, const FontGlyphTarget& target);
    // Writes a glyph image (rows pitch bytes apart) at (x, y) of the texture: uploaded to the device
    // at once, or blitted into the texture's pixels with its rows noted for SendWrittenRows.
    void WriteGlyphImage(const FontGlyphTarget& target, const uint8_t* image, int width, int height, int pitch, int x,
                         int y);
    // Uploads the band of texture rows written into the pixels since the last upload.
    void SendWrittenRows();
    void InsertCandidatePoint(const GlyphPoint& point);
    // A stored spacing or padding outside 0..kMaxGlyphMargin is refused with an error naming the
    // field; the field keeps the value it had before the load.
    void RefuseStoredGlyphMargins(int previousSpacing, int previousPadding);
    // Logs the refusal of a glyph too large for the texture, once per character, size and style.
    void WarnGlyphTooLarge(int code, int size, int style, int64_t width, int64_t height);
    bool AllCharactersPresentAtDefault(const uint16_t* text, int length);
    bool RequestCharactersOnce(const uint16_t* text, int length, int size, int style,
                               const std::vector<TextFormatRun>& changes, bool& rebuilt);
    void GatherCharactersForRebuild(const uint16_t* text, int length, std::vector<uint16_t>& codes,
                                    std::vector<int>& sizes, std::vector<int>& styles);

    KerningValues m_KerningValues;
    float m_Kerning;
    float m_LineSpacing;
    int m_CharacterSpacing;
    int m_CharacterPadding;
    int m_AsciiStartOffset;
    int m_FontSize;
    int m_ConvertCase;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    float m_PixelScale;
    std::vector<CharacterInfo> m_CharacterRects;
    // Every character outside the ASCII table, by key: one lookup per query (a text of codes no face
    // has makes tens of thousands of entries, which sorted insertion made quadratic). Those at the
    // font's own size and style (what text asks for most) by index: a flat table of positions in
    // m_DefaultCharacters, small enough to stay in the cache; INT_MIN, the index of no character,
    // marks its empty buckets.
    IntHashMap<uint32_t> m_DefaultCharacterSlots{INT_MIN};
    std::vector<CharacterInfo> m_DefaultCharacters;
    // Indices 0..65535 at the font's own size and style that no face can draw (one bit each, set
    // when such a character is entered, cleared with the texture): requests and layout pass them
    // with one bit test instead of a lookup.
    std::vector<uint64_t> m_MissingGlyphBits;
    bool IsKnownMissingGlyph(int64_t index) const
    {
        return index >= 0 && uint64_t(index >> 6) < m_MissingGlyphBits.size() &&
               (m_MissingGlyphBits[size_t(index >> 6)] >> (index & 63) & 1) != 0;
    }
    std::unordered_map<CharacterKey, CharacterInfo, CharacterKeyHash> m_CharacterCache;
    std::vector<CharacterInfo> m_AsciiTable;
    std::vector<char> m_FontData; // stored as an array of "char"
    std::vector<std::string> m_FontNames;
    std::vector<PPtr<Font>> m_FallbackFonts;
    // Packing state.
    PlacedGlyphRects m_PlacedRects;
    size_t m_ZeroSizedPlacedRects = 0; // placed rectangles without area (they slide stepwise)
    std::vector<GlyphPoint> m_Points; // candidate points, sorted, no duplicates
    size_t m_ScanPosition;            // index into m_Points where the next search starts
    int m_UnsentRowsTop = INT_MAX;    // rows [top, bottom) of the texture's pixels not yet uploaded
    int m_UnsentRowsBottom = 0;
    int m_TexWidth;
    int m_TexHeight;
    int m_BlockSize;
    int m_BlockIndex;
    unsigned m_DefaultStyle;
    float m_Ascent;
    int m_FontRenderingMode;
    FontFaceMap m_FaceMap;
    // (code, size, style) of the glyphs refused as too large, sorted: each is warned of once.
    std::vector<uint64_t> m_RefusedGlyphs;
};

// FreeType's load flags for a rendering mode (0, 3 unhinted; 1 default; 2 monochrome).
int GetFontLoadFlags(int renderingMode);

// The nesting of texture-rebuild refreshes: the script callback runs only for the outermost.
int GetFontRebuildNesting();
// What a rebuild refreshes before scripts hear of it (cached text layouts, text meshes): called
// with the nesting counter raised. Filled by the text layout; null does nothing.
typedef void (*FontRebuildRefreshFunction)();
void SetFontRebuildRefreshFunction(FontRebuildRefreshFunction function);
// The player loop's frame counter (the packer stamps characters with it), filled from above.
typedef int (*FontFrameCounterFunction)();
void SetFontFrameCounterFunction(FontFrameCounterFunction function);
int GetFontFrameCount();

// Registers the class implementation hook (once).
void RegisterFontClass();

template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    const int spacing = m_CharacterSpacing, padding = m_CharacterPadding;
    transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
    if constexpr (TransferFunction::kIsReading)
        RefuseStoredGlyphMargins(spacing, padding);
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    if constexpr (TransferFunction::kIsWriting)
    {
        // A dynamic font's characters are rebuilt on demand: it stores none.
        if (IsDynamic())
        {
            std::vector<CharacterInfo> empty;
            transfer.Transfer(empty, "m_CharacterRects");
        }
        else
            transfer.Transfer(m_CharacterRects, "m_CharacterRects");
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        std::vector<CharacterInfo> stored;
        transfer.Transfer(stored, "m_CharacterRects");
        // m_ConvertCase is read already: a dynamic font drops the stored characters.
        if (IsDynamic())
            m_CharacterRects.clear();
        else
            m_CharacterRects.swap(stored);
    }
    else
        transfer.Transfer(m_CharacterRects, "m_CharacterRects");
    transfer.Transfer(m_Texture, "m_Texture", kMetaHideInEditor);
    transfer.Transfer(m_KerningValues, "m_KerningValues", kMetaHideInEditor);
    transfer.Transfer(m_PixelScale, "m_PixelScale", kMetaHideInEditor);
    transfer.Align();
    transfer.Transfer(m_FontData, "m_FontData", kMetaHideInEditor);
    transfer.Align();
    // Held as an int, stored as a float; a stored value outside 0..kMaxFontSize (or NaN) is clamped.
    float fontSize = float(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", kMetaHideInEditor);
    if constexpr (TransferFunction::kIsReading || TransferFunction::kIsRemapping)
        m_FontSize = !(fontSize > 0.0f) ? 0 : (fontSize >= float(kMaxFontSize) ? int(kMaxFontSize) : int(fontSize));
    transfer.Transfer(m_Ascent, "m_Ascent", kMetaHideInEditor);
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", kMetaHideInEditor);
    transfer.Transfer(m_FontNames, "m_FontNames", kMetaHideInEditor);
    transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", kMetaHideInEditor);
    transfer.Align();
    transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");
}

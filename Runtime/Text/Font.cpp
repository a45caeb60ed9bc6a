#include "Runtime/Text/Font.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Text/SystemFonts.h"

#include <algorithm>
#include <climits>

namespace FontAssetDetail
{
FontFrameCounterFunction g_FrameCounter = nullptr;

const std::vector<CharacterInfo>& EmptyAsciiTable()
{
    static const std::vector<CharacterInfo> table(256);
    return table;
}

void FontClassInitialize()
{
    Font::InitializeClass();
}

void FontClassCleanup()
{
    Font::CleanupClass();
}

void RegisterFontClassImplementation()
{
    if (!HasClassImplementation(Font::kClassID))
        RegisterClassImplementation(Font::GetClassImplementation());
}
} // namespace FontAssetDetail

using namespace FontAssetDetail;

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Font)
VOREL_IMPLEMENT_CLASS(Font, &FontClassInitialize, nullptr, &FontClassCleanup)

void RegisterFontClass()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddModuleClassRegistrationHook(&RegisterFontClassImplementation);
}

void SetFontFrameCounterFunction(FontFrameCounterFunction function)
{
    g_FrameCounter = function;
}

int GetFontFrameCount()
{
    return g_FrameCounter ? g_FrameCounter() : 0;
}

Font::Font(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Kerning(1.0f), m_LineSpacing(0.1f), m_CharacterSpacing(1), m_CharacterPadding(0),
      m_AsciiStartOffset(0), m_FontSize(0), m_ConvertCase(0), m_PixelScale(0.1f), m_AsciiTable(EmptyAsciiTable()),
      m_TexWidth(256), m_TexHeight(256), m_BlockSize(1), m_BlockIndex(0), m_DefaultStyle(0), m_Ascent(0.0f),
      m_FontRenderingMode(0)
{
    ResetPackingBlock();
}

Font::~Font()
{
    CloseFaces();
}

void Font::Reset()
{
    NamedObject::Reset();
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

void Font::AfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AfterLoad(mode);
    if (m_PixelScale < 0.0f)
    {
        // The legacy layout kept a negative pixel count: the scale is that over the texture width.
        Texture* texture = m_Texture.Get();
        if (!texture)
            if (Material* material = m_DefaultMaterial.Get())
                texture = material->GetTexture(FastPropertyName("_MainTex"));
        float scale = 1.0f;
        if (texture && texture->GetDataWidth() > 0)
            scale = -m_PixelScale / float(texture->GetDataWidth());
        m_PixelScale = scale;
        for (CharacterInfo& info : m_CharacterRects)
        {
            info.vert = Rectf(0.0f, 0.0f, 1.0f / scale, -1.0f / scale);
            info.width /= scale;
        }
        m_LineSpacing /= scale;
    }
    RebuildCharacterLookup();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            VOREL_ERROR("Font does not contain font names!");
            m_FontNames.push_back(kDefaultFontFamily);
        }
        // A size of 0 (stored as 0, negative or NaN) would render nothing and grow the texture on
        // every request: characters that take the font's own size are not drawn.
        if (m_FontSize <= 0 && (mode & kAwakeDidLoadFromDisk))
            VOREL_WARNING_OBJECT(FormatString("Font '%s': m_FontSize is not a positive size; characters without a size "
                                              "of their own are not drawn",
                                              GetName()),
                                 GetInstanceID());
        LoadFaceFromFontData();
        ResetCachedTexture();
    }
    if ((mode & kAwakeDidLoadFromDisk) == 0)
        RunFontRebuildRefresh();
}

int Font::GetCharacterIndex(int code) const
{
    if (m_ConvertCase == 2 || m_ConvertCase == 1)
    {
        if (m_ConvertCase == 2 && code >= 'A' && code <= 'Z')
            code += 'a' - 'A';
        else if (m_ConvertCase == 1 && code >= 'a' && code <= 'z')
            code -= 'a' - 'A';
        code = int(int8_t(uint8_t(code & 0xFF)));
    }
    // A stored offset may be anything: an index outside the int range is absent.
    const int64_t index = int64_t(code) - int64_t(m_AsciiStartOffset);
    if (index < INT_MIN || index > INT_MAX)
        return INT_MIN;
    return int(index);
}

void Font::NormalizeQuery(int& size, int& style) const
{
    size = ClampFontSize(size);
    if (size == m_FontSize)
        size = 0;
    if (!IsDynamic() && (size != 0 || style != 0))
    {
        VOREL_ERROR("Font size and style overrides are only supported for dynamic fonts.");
        size = 0;
        style = 0;
    }
}

const CharacterInfo* Font::FindCharacter(int index, int size, int style) const
{
    return const_cast<Font*>(this)->FindCharacterMutable(index, size, style);
}

CharacterInfo* Font::FindCharacterMutable(int index, int size, int style)
{
    if (index == INT_MIN)
        return nullptr;
    if (index >= 0 && index < 256 && size == 0 && style == 0)
    {
        CharacterInfo& slot = m_AsciiTable[index];
        // A filled slot counts as present whatever its width: a glyph no face can draw is packed
        // once, not again by every request.
        return slot.index != -1 ? &slot : nullptr;
    }
    if (size == 0 && style == 0)
    {
        const auto it = m_DefaultCharacterSlots.find(index);
        return it != m_DefaultCharacterSlots.end() ? &m_DefaultCharacters[it->second] : nullptr;
    }
    const auto it = m_CharacterCache.find(CharacterKey{index, size, style});
    return it != m_CharacterCache.end() ? &it->second : nullptr;
}

void Font::GetCharacterRenderInfo(int code, int size, int style, Rectf& vert, Rectf& uv, bool& flipped)
{
    NormalizeQuery(size, style);
    if (const CharacterInfo* info = FindCharacter(GetCharacterIndex(code), size, style))
    {
        vert = info->vert;
        uv = info->uv;
        flipped = info->flipped;
        return;
    }
    vert = Rectf(0, 0, 0, 0);
    uv = Rectf(0, 0, 0, 0);
    flipped = false;
}

const CharacterInfo* Font::FindCharacterForLayout(int code, int size, int style)
{
    // The common case: the font's own size and style, a code in the ASCII table.
    if (style == 0 && (size == 0 || size == m_FontSize) && m_ConvertCase != 1 && m_ConvertCase != 2)
    {
        const int64_t index = int64_t(code) - int64_t(m_AsciiStartOffset);
        if (index >= 0 && index < 256 && m_AsciiTable[size_t(index)].index != -1)
            return &m_AsciiTable[size_t(index)];
        static const CharacterInfo s_Missing = CharacterInfo();
        if (IsKnownMissingGlyph(index))
            return &s_Missing;
    }
    NormalizeQuery(size, style);
    return FindCharacter(GetCharacterIndex(code), size, style);
}

bool Font::HasCharacterInTexture(int code, int size, int style)
{
    NormalizeQuery(size, style);
    CharacterInfo* info = FindCharacterMutable(GetCharacterIndex(code), size, style);
    if (!info)
        return false;
    info->lastUsedFrame = GetFontFrameCount();
    return true;
}

bool Font::HasCharacter(int code, int size, int style)
{
    if (IsDynamic())
        return code >= 32;
    return HasCharacterInTexture(code, size, style);
}

float Font::GetCharacterWidth(int code, int size, int style)
{
    NormalizeQuery(size, style);
    if (const CharacterInfo* info = FindCharacter(GetCharacterIndex(code), size, style))
        return info->width * m_Kerning;
    return 0.0f;
}

float Font::GetLineSpacing(int size) const
{
    size = ClampFontSize(size);
    if (size != 0 && m_FontSize != 0)
        return m_LineSpacing * float(size) / float(m_FontSize);
    return m_LineSpacing;
}

float Font::GetSizeForLineSpacing(float height) const
{
    return float(m_FontSize) * height / m_LineSpacing;
}

Texture2D* Font::GetTexture2D() const
{
    return PPtr<Texture2D>(m_Texture.GetInstanceID()).Get();
}

void Font::SetFontNames(const std::vector<std::string>& names)
{
    if (!IsDynamic())
    {
        VOREL_ERROR("Font.names can only be set for dynamic fonts.");
        return;
    }
    if (names == m_FontNames)
        return;
    m_FontNames = names;
    ResetCachedTexture();
}

void Font::InsertIntoCharacterLookup(const CharacterInfo& info)
{
    if (info.index >= 0 && info.index < 256 && info.size == 0 && info.style == 0)
    {
        m_AsciiTable[info.index] = info;
        return;
    }
    // An entry with the same key stays.
    if (info.size == 0 && info.style == 0)
    {
        if (m_DefaultCharacterSlots.insert(info.index, uint32_t(m_DefaultCharacters.size())).second)
            m_DefaultCharacters.push_back(info);
    }
    else
        m_CharacterCache.emplace(CharacterKey{info.index, info.size, info.style}, info);
}

void Font::RebuildCharacterLookup()
{
    m_AsciiTable = EmptyAsciiTable();
    m_CharacterCache.clear();
    m_DefaultCharacterSlots.clear();
    m_DefaultCharacters.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& info = m_CharacterRects[i];
        if (info.index == -1)
            info.index = int(i);
        InsertIntoCharacterLookup(info);
    }
}

void Font::RefuseStoredGlyphMargins(int previousSpacing, int previousPadding)
{
    const struct
    {
        const char* field;
        int& value;
        int previous;
    } fields[] = {{"m_CharacterSpacing", m_CharacterSpacing, previousSpacing},
                  {"m_CharacterPadding", m_CharacterPadding, previousPadding}};
    for (const auto& f : fields)
        if (f.value < 0 || f.value > kMaxGlyphMargin)
        {
            VOREL_ERROR_OBJECT(FormatString("Font '%s': %s %d is outside 0..%d; it is refused and stays %d", GetName(),
                                            f.field, f.value, int(kMaxGlyphMargin), f.previous),
                               GetInstanceID());
            f.value = f.previous;
        }
}

void Font::WarnGlyphTooLarge(int code, int size, int style, int64_t width, int64_t height)
{
    const uint64_t key = uint64_t(uint32_t(code)) << 32 | uint64_t(uint16_t(size)) << 16 | uint16_t(style);
    const auto at = std::lower_bound(m_RefusedGlyphs.begin(), m_RefusedGlyphs.end(), key);
    if (at != m_RefusedGlyphs.end() && *at == key)
        return;
    m_RefusedGlyphs.insert(at, key);
    const std::string shown = code > 32 && code < 127 ? FormatString("'%c' ", char(code)) : std::string();
    VOREL_WARNING_OBJECT(FormatString("Font '%s': the glyph of character %s(U+%04X) at size %d is %lld x %lld pixels, "
                                      "larger than the %d pixels a side the font texture holds; it is not drawn",
                                      GetName(), shown.c_str(), unsigned(code), size, (long long)width,
                                      (long long)height, GetLargestGlyphSide()),
                         GetInstanceID());
}

void Font::AddCharacterInfoEntry(const Rectf& uv, const Rectf& vert, float advance, int code, bool flipped, int size,
                                 int style)
{
    CharacterInfo info;
    const int64_t index = int64_t(code) - int64_t(m_AsciiStartOffset);
    info.index = (index < INT_MIN || index > INT_MAX) ? INT_MIN : int(index);
    info.uv = uv;
    info.vert = vert;
    info.width = advance;
    info.size = size == m_FontSize ? 0 : size;
    info.style = style;
    info.lastUsedFrame = GetFontFrameCount();
    info.flipped = flipped;
    m_CharacterRects.push_back(info);
    InsertIntoCharacterLookup(info);
}

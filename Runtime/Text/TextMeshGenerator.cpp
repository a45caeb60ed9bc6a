#include "Runtime/Text/TextMeshGenerator.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/TextMesh.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace TextMeshGeneratorDetail
{
std::vector<TextMeshGenerator*> g_Cache;
Font* g_DefaultFont = nullptr;
bool g_DefaultFontLookedUp = false;
size_t g_GenerateCount = 0;
size_t g_HeapIndexStorageCount = 0;

const int kAnchorAlignment[9] = {0, 1, 2, 0, 1, 2, 0, 1, 2};

inline float PixelRound(float v, bool pixelCorrect)
{
    return pixelCorrect ? std::floor(v + 0.5f) : v;
}

inline bool SameUnits(const UTF16String& a, const UTF16String& b)
{
    return a.m_Length == b.m_Length && (a.m_Length == 0 || std::memcmp(a.m_Data, b.m_Data, size_t(a.m_Length) * 2) == 0);
}

inline bool SameColor(ColorRGBA32 a, ColorRGBA32 b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

void OnFontTextureRebuilt()
{
    TextMeshGenerator::Flush();
    RebuildAllTextMeshes();
}
} // namespace TextMeshGeneratorDetail

using namespace TextMeshGeneratorDetail;

Font* TextMeshGenerator::GetDefaultFont()
{
    if (!g_DefaultFont && !g_DefaultFontLookedUp)
    {
        g_DefaultFont = static_cast<Font*>(FindBuiltinResource(ClassID::Font, "Arial.ttf"));
        // Before graphics start-up the table answers null: ask again later.
        g_DefaultFontLookedUp = g_DefaultFont != nullptr;
    }
    return g_DefaultFont;
}

void TextMeshGenerator::SetDefaultFont(Font* font)
{
    g_DefaultFont = font;
    g_DefaultFontLookedUp = font != nullptr;
}

TextMeshGenerator* TextMeshGenerator::Get(const UTF16String& text, Font* font, int anchor, int alignment,
                                          float wrapWidth, float tabSize, float lineSpacing, bool richText,
                                          bool pixelCorrect, ColorRGBA32 color, int fontSize, int fontStyle)
{
    if (!font)
        font = GetDefaultFont();
    bool warn = false;
    if (font && !font->IsDynamic())
    {
        warn = fontSize != 0 || fontStyle != 0;
        fontSize = 0;
        fontStyle = 0;
    }
    if (alignment == 3)
        alignment = (anchor >= 0 && anchor < 9) ? kAnchorAlignment[anchor] : 0;
    const int fontID = font ? font->GetInstanceID() : 0;
    const int frame = GetFontFrameCount();
    for (TextMeshGenerator* entry : g_Cache)
    {
        if (entry->m_Font != fontID)
            continue;
        if (anchor != 9 && (entry->m_Anchor != anchor || entry->m_Alignment != alignment))
            continue;
        if (entry->m_WrapWidth != wrapWidth || entry->m_TabSize != tabSize || entry->m_LineSpacing != lineSpacing)
            continue;
        if (!SameUnits(entry->m_Text, text))
            continue;
        if (entry->m_FontSize != fontSize || entry->m_FontStyle != fontStyle || entry->m_RichText != richText ||
            entry->m_PixelCorrect != pixelCorrect || !SameColor(entry->m_Color, color))
            continue;
        entry->m_LastUsedFrame = frame;
        return entry;
    }
    if (warn)
        VOREL_WARNING("Font size and style overrides are only supported for dynamic fonts.");
    TextMeshGenerator* entry = new TextMeshGenerator();
    entry->m_WrapWidth = wrapWidth;
    entry->m_Anchor = anchor == 9 ? 0 : anchor;
    entry->m_Alignment = alignment;
    entry->m_LineSpacing = lineSpacing;
    entry->m_TabSize = tabSize;
    entry->m_RichText = richText;
    entry->m_Font = fontID;
    entry->m_FontSize = fontSize;
    entry->m_FontStyle = fontStyle;
    entry->m_Color = color;
    entry->m_PixelCorrect = pixelCorrect;
    entry->m_Text = text;
    // Not in the cache while it is laid out: a font rebuild flushing the cache leaves it alone.
    entry->Generate();
    g_Cache.push_back(entry);
    return entry;
}

void TextMeshGenerator::Generate()
{
    ++g_GenerateCount;
    DynamicArray<UIVertex> vertices(kMemDynamicArray);
    // Four vertices for each character layout keeps (it stops at the 16-bit vertex limit) and the
    // end of the text.
    vertices.resize_uninitialized(4 * (size_t(std::max(0, ClampLayoutCharacterCount(m_Text.m_Length))) + 1));
    Font* font = GetFont();

    TextLayoutSettings settings;
    settings.color = m_Color;
    settings.style = m_FontStyle;
    settings.fontSize = m_FontSize;
    settings.wrapWidth = m_WrapWidth;
    settings.maxHeight = 3.4028235e+38f;
    settings.richText = m_RichText;
    settings.pixelCorrect = m_PixelCorrect;
    settings.lineSpacing = m_LineSpacing;
    settings.alignment = m_Alignment;
    // Stored texts may carry a NaN or out-of-range tab size: NaN reads as 0, the rest saturates.
    const float tab = m_TabSize;
    settings.tabSize = tab != tab ? 0 : tab >= 2147483520.0f ? INT_MAX : tab <= -2147483648.0f ? INT_MIN : int(tab);
    settings.scale = 1.0f;
    TextLayoutBuilder builder(m_Text, font, settings, vertices);
    builder.Begin();

    // The first submesh's indices: on the stack up to 165 characters, else one temporary block.
    const int limit = builder.GetCharacterLimit();
    const size_t bytes = 12 * size_t(limit) + 15;
    alignas(16) uint8_t stackStorage[124 * 16];
    void* heapStorage = nullptr;
    uint16_t* storage = reinterpret_cast<uint16_t*>(stackStorage);
    if (bytes / 16 > 124)
    {
        heapStorage = MemAlloc(bytes, 16, kMemTempAlloc);
        storage = static_cast<uint16_t*>(heapStorage);
        ++g_HeapIndexStorageCount;
    }
    builder.SetExternalIndexStorage(storage, 6 * size_t(limit));
    builder.LayoutCharacters();
    m_TextRect = builder.GetTextRect();

    // The mesh: positions, colours (already in the device's order) and uv 0 of every vertex.
    if (m_Mesh)
        m_Mesh->Clear(true);
    else
    {
        m_Mesh = Mesh::ConstructComplete(kMemBaseObject);
        m_Mesh->SetHideFlags(13);
        m_Mesh->SetVertexBufferFlag(true);
    }
    const uint32_t count = uint32_t(vertices.size());
    m_Mesh->ResizeVertices(count, kVertexMaskVertex | kVertexMaskColor | kVertexMaskTexCoord0,
                           m_Mesh->GetStreamsLayout(), m_Mesh->GetChannelsLayout());
    m_Mesh->SyncColorOrder();
    VertexData& data = m_Mesh->GetVertexData();
    StrideIterator<Vector3f> positions = data.MakeChannelIterator<Vector3f>(kVertexChannelVertex);
    StrideIterator<ColorRGBA32> colors = data.MakeChannelIterator<ColorRGBA32>(kVertexChannelColor);
    StrideIterator<Vector2f> uvs = data.MakeChannelIterator<Vector2f>(kVertexChannelTexCoord0);
    // Vertices past the ones written (a markup tag cut at the limit) stay collapsed at the origin.
    const size_t written = std::min(builder.GetVerticesWritten(), vertices.size());
    for (size_t v = written; v < vertices.size(); ++v)
        vertices[v] = UIVertex{Vector3f(0.0f, 0.0f, 0.0f), ColorRGBA32{0, 0, 0, 0}, Vector2f(0.0f, 0.0f)};
    if (positions && colors && uvs)
        for (uint32_t v = 0; v < count; ++v)
        {
            positions[v] = vertices[v].position;
            colors[v] = vertices[v].color;
            uvs[v] = vertices[v].uv;
        }
    const int subMeshes = builder.GetSubMeshCount();
    m_Mesh->SetSubMeshCount(subMeshes);
    for (int s = 0; s < subMeshes; ++s)
    {
        const DynamicArray<uint16_t>& indices = builder.GetIndices(s);
        if (!indices.empty())
            m_Mesh->SetIndexData(indices.data(), indices.size(), size_t(s), 0, kMeshIndices16Bit);
    }
    AABB bounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    bounds.Encapsulate(Vector3f(m_TextRect.x, m_TextRect.y, 0.0f));
    bounds.Encapsulate(Vector3f(m_TextRect.x + m_TextRect.width, m_TextRect.y + m_TextRect.height, 0.0f));
    m_Mesh->SetBounds(bounds);
    m_Mesh->SetChannelsDirty(m_Mesh->GetAvailableChannels(), true);

    const std::vector<Vector2f>& cursors = builder.GetCursorPositions();
    m_CursorPositions.assign(cursors.data(), cursors.data() + cursors.size());
    if (heapStorage)
        MemFree(heapStorage, kMemTempAlloc);
}

Font* TextMeshGenerator::GetFont() const
{
    Font* font = PPtr<Font>(m_Font).Get();
    return font ? font : GetDefaultFont();
}

Vector2f TextMeshGenerator::GetTextOffset(const Rectf& rect) const
{
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height, th = m_TextRect.height;
    Vector2f o(0.0f, 0.0f);
    switch (m_Anchor)
    {
        case 0: o = Vector2f(x, y); break;
        case 1: o = Vector2f(x + 0.5f * w, y); break;
        case 2: o = Vector2f(x + w, y); break;
        case 3: o = Vector2f(x, (y + (y + h) - th) * 0.5f); break;
        case 4: o = Vector2f(x + 0.5f * w, (y + (y + h) - th) * 0.5f); break;
        case 5: o = Vector2f(x + w, (y + (y + h) - th) * 0.5f); break;
        case 6: o = Vector2f(x, y + h - th); break;
        case 7: o = Vector2f((x + (x + w)) * 0.5f, y + h - th); break;
        case 8: o = Vector2f(x + w, y + h - th); break;
        default: break;
    }
    return Vector2f(PixelRound(o.x, m_PixelCorrect), PixelRound(o.y, m_PixelCorrect));
}

Vector2f TextMeshGenerator::GetCursorPosition(const Rectf& rect, int index) const
{
    if (index < 0)
        index = 0;
    else
    {
        index = std::min(index, m_Text.m_Length);
        index = ClampLayoutCharacterCount(index);
    }
    const Vector2f offset = GetTextOffset(rect);
    if (m_CursorPositions.empty())
        return offset;
    index = std::min(index, int(m_CursorPositions.size()) - 1);
    const Vector2f& p = m_CursorPositions[size_t(index)];
    return Vector2f(offset.x + p.x, offset.y + p.y);
}

int TextMeshGenerator::GetCursorIndex(const Rectf& rect, const Vector2f& point) const
{
    const Vector2f o = GetTextOffset(rect);
    const float px = point.x - o.x, py = point.y - o.y;
    Font* font = GetFont();
    const float L = font ? PixelRound(font->GetLineSpacing(m_FontSize), m_PixelCorrect) : 0.0f;
    const int count = int(m_CursorPositions.size());
    int lo = 0, hi = count - 1;
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        const int prev = mid == 0 ? mid : mid - 1;
        const int next = mid == count - 1 ? mid : mid + 1;
        const Vector2f& m = m_CursorPositions[size_t(mid)];
        const float cy = m.y;
        if (cy <= py - L)
            lo = mid + 1;
        else if (cy > py)
            hi = mid - 1;
        else
        {
            const Vector2f& n = m_CursorPositions[size_t(next)];
            const float nx = (next != mid && n.y == cy) ? n.x : 10000.0f;
            if ((m.x + nx) / 2.0f < px)
            {
                lo = mid + 1;
                continue;
            }
            const Vector2f& p = m_CursorPositions[size_t(prev)];
            const float pv = (prev != mid && p.y == cy) ? p.x : -10000.0f;
            if ((m.x + pv) / 2.0f > px)
            {
                hi = mid - 1;
                continue;
            }
            return mid;
        }
    }
    return std::max(hi, 0);
}

void TextMeshGenerator::Render(const ChannelAssigns& channels)
{
    m_LastUsedFrame = GetFontFrameCount();
    if (!m_Mesh || !IsGfxDeviceCreated())
        return;
    const uint32_t vertexCount = m_Mesh->GetVertexCount();
    const uint32_t indexCount = uint32_t(m_Mesh->GetIndexCount16());
    if (vertexCount == 0)
        return;
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* vb = nullptr;
    void* ib = nullptr;
    const uint32_t mask = kVertexMaskVertex | kVertexMaskColor | kVertexMaskTexCoord0;
    if (!vbo.GetChunk(mask, vertexCount, indexCount, kDrawIndexedTriangles, &vb, &ib))
        return;
    const VertexData& data = m_Mesh->GetVertexData();
    const uint8_t* base = data.GetDataPtr();
    if (data.GetVertexSize() == sizeof(UIVertex) && data.GetChannelPointer(kVertexChannelVertex) == base &&
        data.GetChannelPointer(kVertexChannelColor) == base + 12 && data.GetChannelPointer(kVertexChannelTexCoord0) == base + 16)
        std::memcpy(vb, base, size_t(vertexCount) * sizeof(UIVertex));
    else
    {
        StrideIterator<Vector3f> positions = data.MakeChannelIterator<Vector3f>(kVertexChannelVertex);
        StrideIterator<ColorRGBA32> colors = data.MakeChannelIterator<ColorRGBA32>(kVertexChannelColor);
        StrideIterator<Vector2f> uvs = data.MakeChannelIterator<Vector2f>(kVertexChannelTexCoord0);
        UIVertex* out = static_cast<UIVertex*>(vb);
        for (uint32_t v = 0; v < vertexCount; ++v)
            out[v] = UIVertex{positions[v], colors[v], uvs[v]};
    }
    if (indexCount)
        std::memcpy(ib, m_Mesh->GetIndexBuffer().data(), size_t(indexCount) * 2);
    vbo.ReleaseChunk(vertexCount, indexCount);
    vbo.DrawChunk(channels);
}

TextMeshGenerator::~TextMeshGenerator()
{
    if (m_Mesh)
        DeleteObjectAndUnpersist(m_Mesh);
    m_Mesh = nullptr;
}

void TextMeshGenerator::CollectUnused(int framesDelay)
{
    const int frame = GetFontFrameCount();
    for (size_t k = g_Cache.size(); k-- > 0;)
    {
        TextMeshGenerator* entry = g_Cache[k];
        if (frame - entry->m_LastUsedFrame >= framesDelay + 1)
        {
            g_Cache.erase(g_Cache.begin() + std::ptrdiff_t(k));
            delete entry;
        }
    }
}

void TextMeshGenerator::Flush()
{
    // Taken out first: destroying a mesh must not meet a half-emptied cache.
    std::vector<TextMeshGenerator*> entries;
    entries.swap(g_Cache);
    for (size_t k = entries.size(); k-- > 0;)
        delete entries[k];
}

size_t TextMeshGenerator::GetEntryCount()
{
    return g_Cache.size();
}

size_t TextMeshGenerator::GetGenerateCount()
{
    return g_GenerateCount;
}

size_t TextMeshGenerator::GetHeapIndexStorageCount()
{
    return g_HeapIndexStorageCount;
}

void RegisterTextLayoutHooks()
{
    SetFontRebuildRefreshFunction(&OnFontTextureRebuilt);
}

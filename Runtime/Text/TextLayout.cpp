#include "Runtime/Text/TextLayout.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/RichText.h"

#include <algorithm>
#include <emmintrin.h>
#include <cmath>
#include <cstdio>

namespace
{
const ColorRGBA32 kZeroColor = {0, 0, 0, 0};

// floor(v + 0.5) without the library call (positions stay far inside the int range; others keep
// the library's answer).
inline float RoundToPixel(float v)
{
    const float x = v + 0.5f;
    if (!(x > -2.0e9f && x < 2.0e9f))
        return std::floor(x);
    const int i = int(x);
    return float(i - (float(i) > x ? 1 : 0));
}
}

TextLayoutBuilder::TextLayoutBuilder(const UTF16String& text, Font* font, const TextLayoutSettings& settings,
                                     DynamicArray<UIVertex>& vertices)
    : m_Text(text), m_Font(font), m_Settings(settings), m_Vertices(vertices)
{
    if (m_Settings.tabSize <= 0)
        m_Settings.tabSize = 1;
}

float TextLayoutBuilder::Round(float v) const
{
    return m_Settings.pixelCorrect ? RoundToPixel(v) : v;
}

float TextLayoutBuilder::LineSpacingFor(int size) const
{
    return m_Font ? Round(m_Font->GetLineSpacing(size) * m_Settings.lineSpacing) : 0.0f;
}

bool TextLayoutBuilder::Begin()
{
    m_Begun = true;
    const int ownSize = m_Settings.fontSize != 0 ? m_Settings.fontSize : (m_Font ? m_Font->GetFontSize() : 0);
    m_BaseSize = int(std::floor(m_Settings.scale * float(ownSize) + 0.5f));

    m_Runs.clear();
    if (m_Settings.richText)
        ParseRichTextRuns(m_Text, m_Runs, m_Settings.scale);
    m_NextRun = 0;
    TextFormatState base;
    base.style = m_Settings.style;
    base.color = m_Settings.color;
    base.size = m_BaseSize;
    m_Stack.assign(1, base);
    m_SubMeshCount = 1;

    int smallest = m_BaseSize;
    for (TextFormatRun& run : m_Runs)
    {
        if (run.flags & kFormatSize)
        {
            const int size = run.format.size != 0 ? run.format.size : m_BaseSize;
            smallest = std::min(smallest, size);
        }
        if (run.flags & (kFormatMaterial | kFormatImage))
        {
            if (run.format.material < 0 || run.format.material >= kMaxTextSubMeshes)
            {
                char message[96];
                std::snprintf(message, sizeof(message), "Only %d materials are allowed per TextMesh.",
                              int(kMaxTextSubMeshes));
                VOREL_WARNING(message);
                run.format.material = 0;
            }
            m_SubMeshCount = std::max(m_SubMeshCount, run.format.material + 1);
        }
    }

    if (m_Font)
        m_Font->RequestCharactersInTexture(m_Text.m_Data, m_Text.m_Length, m_BaseSize, m_Settings.style, m_Runs);

    m_DefaultLineHeight = LineSpacingFor(smallest);
    m_LineHeight = m_DefaultLineHeight;
    m_Heights.clear();
    m_PenX = m_PenY = m_PenZ = 0.0f;

    const long long fit = ((long long)m_Vertices.size() - 4) / 4;
    m_Limit = int(std::max(0LL, std::min<long long>(fit, m_Text.m_Length)));
    m_Limit = ClampLayoutCharacterCount(m_Limit);
    m_Heights.reserve(size_t(m_Limit) + 1);
    m_Cursors.resize(size_t(m_Limit) + 1);
    m_Advances.resize(size_t(m_Limit) + 1);
    m_Write = 0;
    return m_DefaultLineHeight <= m_Settings.maxHeight;
}

void TextLayoutBuilder::SetExternalIndexStorage(uint16_t* storage, size_t capacity)
{
    m_Indices[0].assign_external(storage, storage + capacity);
    m_Indices[0].clear();
}

void TextLayoutBuilder::WriteCollapsedQuad()
{
    if (m_Write + 4 > m_Vertices.size())
        return;
    UIVertex* v = m_Vertices.data() + m_Write;
    for (int k = 0; k < 4; ++k)
    {
        v[k].position = Vector3f(m_PenX, m_PenY, m_PenZ);
        v[k].color = kZeroColor;
        v[k].uv = Vector2f(0.0f, 0.0f);
    }
    m_Write += 4;
}

void TextLayoutBuilder::AppendQuadIndices(int index, int material)
{
    DynamicArray<uint16_t>& list = m_Indices[material];
    const uint16_t base = uint16_t(4 * index);
    const size_t size = list.size();
    if (size + 6 > list.capacity())
        list.Reserve(std::max<size_t>(16, 2 * (size + 6)));
    list.resize_uninitialized(size + 6);
    uint16_t* out = list.data() + size;
    out[0] = uint16_t(base + 1);
    out[1] = uint16_t(base + 2);
    out[2] = base;
    out[3] = uint16_t(base + 2);
    out[4] = uint16_t(base + 3);
    out[5] = base;
}

void TextLayoutBuilder::Shift(int from, int to, float dx, float dy)
{
    if (dx == 0.0f && dy == 0.0f)
        return;
    const size_t lastVertex = std::min(m_Write, size_t(to + 1) * 4);
    for (size_t v = size_t(from) * 4; v < lastVertex; ++v)
    {
        m_Vertices[v].position.x += dx;
        m_Vertices[v].position.y += dy;
    }
    const int lastCursor = std::min(to, m_Limit);
    for (int k = from; k <= lastCursor; ++k)
    {
        m_Cursors[size_t(k)].x += dx;
        m_Cursors[size_t(k)].y += dy;
    }
}

void TextLayoutBuilder::AlignLine(int from, int to, float width)
{
    float dx = 0.0f;
    if (m_Settings.alignment == 1)
        dx = m_Settings.pixelCorrect ? -std::floor(0.5f * width + 0.5f) : -0.5f * width;
    else if (m_Settings.alignment == 2)
        dx = -Round(width);
    if (dx != 0.0f && from <= to)
        Shift(from, to, dx, 0.0f);
}

float TextLayoutBuilder::LargestHeight(int from, int to) const
{
    float largest = 0.0f;
    bool any = false;
    for (int k = std::max(from, 0); k <= to && size_t(k) < m_Heights.size(); ++k)
    {
        largest = any ? std::max(largest, m_Heights[size_t(k)]) : m_Heights[size_t(k)];
        any = true;
    }
    return largest;
}

float TextLayoutBuilder::FindKerning(uint16_t left, uint16_t right) const
{
    const KerningValues& table = m_Font->GetKerningValues();
    const std::pair<uint16_t, uint16_t> key(left, right);
    auto it = std::lower_bound(table.begin(), table.end(), key,
                               [](const KerningEntry& entry, const std::pair<uint16_t, uint16_t>& k) { return entry.first < k; });
    return (it != table.end() && it->first == key) ? it->second : 0.0f;
}

void TextLayoutBuilder::ApplyRuns(int& i)
{
    while (m_NextRun < m_Runs.size())
    {
        const TextFormatRun& run = m_Runs[m_NextRun];
        if (i < run.position)
            break;
        const int covered = run.length;
        const int first = i;
        i += covered;
        if (i > m_Limit)
        {
            i = m_Limit;
            m_Heights.push_back(m_LineHeight);
            return;
        }
        // The tag's characters: collapsed quads at the pen, cursor there, no advance.
        for (int k = first; k < first + covered; ++k)
        {
            m_Cursors[size_t(k)] = Vector2f(m_PenX, m_PenY);
            m_Advances[size_t(k)] = 0.0f;
            WriteCollapsedQuad();
            m_Heights.push_back(m_LineHeight);
        }
        ApplyFormatRun(run, m_Stack);
        if ((run.flags & (kFormatImage | kFormatClosing)) == kFormatImage && covered > 0)
        {
            const int k = i - 1;
            m_Write -= 4;
            const float A = m_Font ? m_Font->GetAscent() : 0.0f;
            const float F = m_Font ? float(m_Font->GetFontSize()) : 0.0f;
            const float S = Top().size != 0 ? float(Top().size) : F;
            const float h = F != 0.0f ? A * S / F : A;
            float w = run.format.imageHeight != 0.0f ? h * (run.format.imageWidth / run.format.imageHeight) : 0.0f;
            const float x = run.format.imageX, y = run.format.imageY;
            const float iw = run.format.imageWidth, ih = run.format.imageHeight;
            UIVertex* v = m_Vertices.data() + m_Write;
            v[0].position = Vector3f(m_PenX, m_PenY + A - h, m_PenZ);
            v[1].position = Vector3f(m_PenX + w, m_PenY + A - h, m_PenZ);
            v[2].position = Vector3f(m_PenX + w, m_PenY + A, m_PenZ);
            v[3].position = Vector3f(m_PenX, m_PenY + A, m_PenZ);
            v[0].uv = Vector2f(x, y + ih);
            v[1].uv = Vector2f(x + iw, y + ih);
            v[2].uv = Vector2f(x + iw, y);
            v[3].uv = Vector2f(x, y);
            for (int q = 0; q < 4; ++q)
                v[q].color = Top().color;
            w = Round(w);
            m_PenX += w;
            m_LineWidth = m_PenX;
            m_PendingSpace = 0.0f;
            if (m_LineHeight < w)
                m_LineHeight = w;
            m_Write += 4;
            AppendQuadIndices(k, run.format.material);
        }
        ++m_NextRun;
    }
    // The top format's line height, computed again only when the format changed.
    if (Top().size != m_SpacingSize)
    {
        m_SpacingSize = Top().size;
        m_Spacing = LineSpacingFor(m_SpacingSize);
    }
    m_Heights.push_back(m_Spacing);
}

bool TextLayoutBuilder::LayoutCharacters()
{
    if (!m_Begun)
        Begin();
    m_SpacingSize = Top().size;
    m_Spacing = LineSpacingFor(m_SpacingSize);
    // Room for every quad's triangles in the first submesh (external storage is already sized).
    if (m_Indices[0].owns_data())
        m_Indices[0].Reserve(6 * size_t(m_Limit));
    for (int i = 0; i <= m_Limit; ++i)
    {
        ApplyRuns(i);
        const uint16_t c = i == m_Limit ? uint16_t(10) : m_Text.m_Data[i];
        // Two 4-byte stores: an 8-byte load of the pen just written as two floats would stall.
        Vector2f& cursor = m_Cursors[size_t(i)];
        cursor.x = m_PenX;
        cursor.y = m_PenY;
        if (c == 9)
            TabStep(i);
        else if (c == 32)
            SpaceStep(i);
        else if (c == 10)
        {
            if (!LineEndStep(i))
                return i == m_Limit;
        }
        else if (!CharacterStep(i, c))
            return false;
    }
    return true;
}

bool TextLayoutBuilder::CharacterStep(int i, uint16_t c)
{
    const TextFormatState& format = Top();
    if (!m_Font)
    {
        // Without a font every character is a collapsed quad: nothing visible, no triangles.
        WriteCollapsedQuad();
        m_Advances[size_t(i)] = 0.0f;
        return true;
    }
    static const CharacterInfo kMissing = CharacterInfo();
    const CharacterInfo* found = m_Font->FindCharacterForLayout(c, format.size, format.style);
    const CharacterInfo& info = found ? *found : kMissing;
    const bool flipped = info.flipped;
    const Rectf& uv = info.uv;
    float advance = found ? info.width * m_Font->GetKerning() : 0.0f;
    __m128 vert4 = _mm_loadu_ps(&info.vert.x);
    if (m_Settings.pixelCorrect)
    {
        advance = RoundToPixel(advance);
        // floor(v + 0.5) of the four values at once (glyph rectangles are small).
        const __m128 x = _mm_add_ps(vert4, _mm_set1_ps(0.5f));
        const __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
        vert4 = _mm_sub_ps(truncated, _mm_and_ps(_mm_cmpgt_ps(truncated, x), _mm_set1_ps(1.0f)));
    }
    Rectf vert;
    _mm_storeu_ps(&vert.x, vert4);
    m_Advances[size_t(i)] = advance;

    if (m_Font && m_Previous >= 0 && !m_Font->GetKerningValues().empty())
    {
        float k = FindKerning(uint16_t(m_Previous), c);
        if (k != 0.0f)
        {
            const int fontSize = m_Font->GetFontSize();
            if (m_BaseSize != 0 && fontSize != 0)
                k = Round(k * float(m_BaseSize) / float(fontSize));
            m_PenX += k;
        }
    }

    const float px = m_PenX, py = m_PenY, pz = m_PenZ;
    UIVertex* v = m_Vertices.data() + m_Write;
    v[0].position = Vector3f(px + vert.x, py - vert.y, pz);
    v[1].position = Vector3f(px + vert.x + vert.width, py - vert.y, pz);
    v[2].position = Vector3f(px + vert.x + vert.width, py - vert.y - vert.height, pz);
    v[3].position = Vector3f(px + vert.x, py - vert.y - vert.height, pz);
    v[1].uv = Vector2f(uv.x + uv.width, uv.y + uv.height);
    v[3].uv = Vector2f(uv.x, uv.y);
    if (!flipped)
    {
        v[0].uv = Vector2f(uv.x, uv.y + uv.height);
        v[2].uv = Vector2f(uv.x + uv.width, uv.y);
    }
    else
    {
        v[0].uv = Vector2f(uv.x + uv.width, uv.y);
        v[2].uv = Vector2f(uv.x, uv.y + uv.height);
    }
    for (int q = 0; q < 4; ++q)
        v[q].color = format.color;
    m_Write += 4;
    AppendQuadIndices(i, format.material);

    if (m_Heights[size_t(i)] > m_LineHeight)
        m_LineHeight = m_Heights[size_t(i)];

    // A word moved to the next line may still not fit with c: then it breaks again, just before c
    // (c alone at a line start stays, however wide).
    bool wrapAgain = m_Settings.wrapWidth > 0.0f && m_PenX + advance > m_Settings.wrapWidth;
    while (wrapAgain)
    {
        if (m_WordStart == m_LineStart)
        {
            // No space or tab on this line: the break goes just before c.
            m_WordStart = i;
            m_WordWidth = 0.0f;
            m_WidthBeforeSpaces = m_PenX;
            m_XAfterSpace = m_PenX;
        }
        const float H = m_WordStart == m_LineStart ? m_Heights[size_t(m_LineStart)]
                                                   : LargestHeight(m_LineStart, m_WordStart - 1);
        if (m_FirstLine && m_Font && m_Font->IsDynamic())
        {
            const float F = float(m_Font->GetFontSize());
            const float offset =
                F != 0.0f ? Round(m_Font->GetAscent() * (m_Font->GetSizeForLineSpacing(H) / F - 1.0f)) : 0.0f;
            m_FirstLineOffset = offset;
            Shift(m_LineStart, i, 0.0f, offset);
            m_PenY += offset;
            m_FirstLine = false;
        }
        else if (H > m_DefaultLineHeight)
        {
            Shift(m_LineStart, i, 0.0f, H - m_DefaultLineHeight);
            m_PenY += H - m_DefaultLineHeight;
        }
        const float N = LargestHeight(m_WordStart, i);
        m_LineHeight = N;
        m_LineStarts.push_back(m_LineStart);
        m_LineHeights.push_back(H);
        AlignLine(m_LineStart, m_WordStart - 1, m_WidthBeforeSpaces);
        m_Widest = std::max(m_Widest, m_XAfterSpace);
        m_PenY += N;
        if (m_PenY + N - m_FirstLineOffset > m_Settings.maxHeight)
        {
            m_Write = size_t(m_WordStart) * 4;
            return false;
        }
        Shift(m_WordStart, i, -m_XAfterSpace, N);
        m_PenX -= m_XAfterSpace;
        m_LineWidth = m_WordWidth;
        m_LineStart = m_WordStart;
        m_XAfterSpace = 0.0f;
        m_PendingSpace = 0.0f;
        wrapAgain = m_PenX > 0.0f && m_PenX + advance > m_Settings.wrapWidth;
    }
    m_WordWidth += advance;
    m_PenX += advance;
    m_LineWidth += advance + m_PendingSpace;
    m_PendingSpace = 0.0f;
    m_Previous = c;
    return true;
}

void TextLayoutBuilder::SpaceStep(int i)
{
    WriteCollapsedQuad();
    const float advance = m_Font ? m_Font->GetCharacterWidth(32, Top().size, Top().style) : 0.0f;
    m_Advances[size_t(i)] = advance;
    if (m_PendingSpace == 0.0f)
        m_WidthBeforeSpaces = m_PenX;
    m_PendingSpace += advance;
    m_WordStart = i + 1;
    m_WordWidth = 0.0f;
    m_XAfterSpace = m_PenX + advance;
    m_PenX += advance;
}

bool TextLayoutBuilder::TabStep(int i)
{
    if (m_PendingSpace == 0.0f)
        m_WidthBeforeSpaces = m_PenX;
    m_PendingSpace = 0.0f;
    const int T = m_Settings.tabSize;
    const float stop = float(T * (int(std::floor(m_PenX / float(T))) + 1));
    if (m_Settings.wrapWidth > 0.0f && stop > m_Settings.wrapWidth)
    {
        WriteCollapsedQuad();
        m_Advances[size_t(i)] = 0.0f;
        AlignLine(m_LineStart, i - 1, m_LineWidth);
        m_LineStarts.push_back(m_LineStart);
        m_LineHeights.push_back(m_LineHeight);
        m_Widest = std::max(m_Widest, m_LineWidth);
        m_LineHeight = m_DefaultLineHeight;
        m_PenY += m_DefaultLineHeight;
        m_PenX = float(T);
        m_LineWidth = float(T);
        m_LineStart = m_WordStart = i + 1;
        return true;
    }
    m_Advances[size_t(i)] = stop - m_PenX;
    m_PenX = stop;
    m_LineWidth = stop;
    WriteCollapsedQuad();
    m_WordStart = i + 1;
    m_WordWidth = 0.0f;
    m_XAfterSpace = stop;
    return true;
}

bool TextLayoutBuilder::LineEndStep(int i)
{
    WriteCollapsedQuad();
    m_Advances[size_t(i)] = 0.0f;
    AlignLine(m_LineStart, i, m_LineWidth);
    float H;
    if (m_FirstLine && m_Font && m_Font->IsDynamic())
    {
        const float F = float(m_Font->GetFontSize());
        const float offset =
            F != 0.0f ? Round(m_Font->GetAscent() * (m_Font->GetSizeForLineSpacing(m_LineHeight) / F - 1.0f)) : 0.0f;
        m_FirstLineOffset = offset;
        Shift(m_LineStart, i, 0.0f, offset);
        m_FirstLine = false;
        H = m_DefaultLineHeight + offset;
    }
    else
    {
        if (m_LineHeight > m_DefaultLineHeight)
            Shift(m_LineStart, i, 0.0f, m_LineHeight - m_DefaultLineHeight);
        H = m_LineHeight;
        if (!m_FirstLine && H == m_DefaultLineHeight && size_t(i) < m_Heights.size())
        {
            // An empty line takes the height of the format in force at its end.
            H = m_Heights[size_t(i)];
            m_LineHeight = H;
        }
    }
    m_PenY += H;
    m_LineStarts.push_back(m_LineStart);
    m_LineHeights.push_back(H);
    m_LineHeight = m_DefaultLineHeight;
    m_Widest = std::max(m_Widest, m_LineWidth);
    if (m_PenY + m_DefaultLineHeight - m_FirstLineOffset > m_Settings.maxHeight)
        return false;
    m_PenX = 0.0f;
    m_LineWidth = 0.0f;
    m_PendingSpace = 0.0f;
    m_LineStart = m_WordStart = i + 1;
    return true;
}

Rectf TextLayoutBuilder::GetTextRect() const
{
    const float height = m_PenY - m_FirstLineOffset;
    const float W = m_Widest;
    switch (m_Settings.alignment)
    {
        case 0:
            return Rectf(0.0f, 0.0f, Round(W), height);
        case 1:
            if (m_Settings.pixelCorrect)
                return Rectf(-std::floor(0.5f * W + 0.5f), 0.0f, std::floor(W + 0.5f), height);
            return Rectf(-0.5f * W, 0.0f, W, height);
        case 2:
        {
            const float w = Round(W);
            return Rectf(-w, 0.0f, std::fabs(w), height);
        }
        default:
            return Rectf(0.0f, 0.0f, 0.0f, height);
    }
}

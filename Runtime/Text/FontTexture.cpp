// The dynamic font texture: requests, the block packer, growth, rebuild and the script notification.

#include "Runtime/Text/Font.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace FontTextureDetail
{
enum { kFontTextureRebuildCallbackRow = 40, kMaxDynamicFontTextureSize = 4096 };
// The room the packer's arrays and the character list get when the texture is reset: the
// printable ASCII set at once.
const size_t kPackingReserve = 128;

// The smallest power of two not below value (0 for 0); computed in 64 bits.
int64_t NextPowerOfTwoAtLeast(int64_t value)
{
    if (value <= 0)
        return 0;
    int64_t p = 1;
    while (p < value)
        p <<= 1;
    return p;
}

int BlockSizeFor(int width, int current, int64_t wanted)
{
    const int64_t p = NextPowerOfTwoAtLeast(wanted);
    return int(std::min<int64_t>(width, std::max<int64_t>(current, p)));
}

// The scratch image of a rotated or tightened glyph (the rasteriser's buffer is borrowed until the
// next glyph).
std::vector<uint8_t>& GlyphScratchBuffer()
{
    static std::vector<uint8_t> scratch;
    return scratch;
}

std::vector<uint8_t>& GlyphScratch(size_t size)
{
    std::vector<uint8_t>& scratch = GlyphScratchBuffer();
    scratch.resize(size);
    return scratch;
}

// What the scratch image keeps between glyphs: a large glyph's image is released after use.
const size_t kKeptGlyphScratchBytes = 256 * 1024;

void ReleaseLargeGlyphScratch()
{
    std::vector<uint8_t>& scratch = GlyphScratchBuffer();
    if (scratch.capacity() > kKeptGlyphScratchBytes)
        std::vector<uint8_t>().swap(scratch);
}

// Copies height rows of width bytes between images of their own row pitches (a glyph is a few
// dozen rows of a few dozen bytes: a plain copy, without the blitter's format dispatch).
void CopyRows(uint8_t* to, int toPitch, const uint8_t* from, int fromPitch, int width, int height)
{
    for (int r = 0; r < height; ++r)
        std::memcpy(to + ptrdiff_t(r) * toPitch, from + ptrdiff_t(r) * fromPitch, size_t(width));
}

bool GlyphsThroughPixels()
{
    return GetGraphicsCaps().dynamicFontsThroughPixels;
}

int ColorSpaceArgument(const Texture2D& texture)
{
    return GetActiveColorSpace() == 1 ? texture.GetStoredColorSpace() : 0;
}

void NotifyScripts(Font& font)
{
    if (font.GetScriptingHandle() == 0)
        return;
    ScriptingMethod* method = GetCommonScriptingMethod(kFontTextureRebuildCallbackRow);
    if (!method)
        return;
    ScriptingObjectPtr wrapper = ObjectToManagedWrapper(&font);
    if (!wrapper)
        return;
    ScriptingInvocationNoArgs invocation(method);
    invocation.object = wrapper;
    ScriptingInvocationInvoke(invocation);
}
} // namespace FontTextureDetail

using namespace FontTextureDetail;

void Font::ResetPackingBlock()
{
    m_Points.clear();
    m_PlacedRects.clear();
    m_ZeroSizedPlacedRects = 0;
    m_Points.push_back(GlyphPoint{0, 0});
    m_ScanPosition = 0;
}

void Font::InsertCandidatePoint(const GlyphPoint& point)
{
    // An ordered set in a sorted vector: a point already present is not added again; the scan
    // position keeps naming the same point.
    auto place = std::lower_bound(m_Points.begin(), m_Points.end(), point);
    if (place != m_Points.end() && !(point < *place))
        return;
    const size_t index = size_t(place - m_Points.begin());
    m_Points.insert(place, point);
    // A point placed before the scan point (or anywhere when the scan is at the end) moves it on.
    if (index <= m_ScanPosition)
        ++m_ScanPosition;
}

bool Font::IsRectFree(const GlyphRect& r) const
{
    if (r.x < 0 || r.y < 0 || int64_t(r.x) + r.width > m_BlockSize || int64_t(r.y) + r.height > m_BlockSize)
        return false;
    return !m_PlacedRects.Overlaps(r);
}

void Font::GrowTexture(int largestSize)
{
    if (m_TexWidth < m_TexHeight)
        m_TexWidth *= 2;
    else
        m_TexHeight *= 2;
    m_BlockSize = BlockSizeFor(m_TexWidth, m_BlockSize, int64_t(4) * ClampFontSize(largestSize));
}

bool Font::ResetCachedTexture()
{
    if (!IsDynamic())
        return true;
    m_CharacterRects.clear();
    RebuildCharacterLookup();
    m_MissingGlyphBits.clear();
    const int limit = std::min(GetGraphicsCaps().maxTextureSize, int(kMaxDynamicFontTextureSize));
    if (m_TexWidth > limit || m_TexHeight > limit)
    {
        VOREL_ERROR("Failed to generate dynamic font texture, because all the needed characters do not fit onto a "
                    "single texture. Try using less text or a smaller font size.");
        m_TexWidth = limit;
        m_TexHeight = limit;
        return false;
    }
    Texture2D* texture = GetTexture2D();
    if (!texture)
        return false;
    const bool throughPixels = GlyphsThroughPixels();
    texture->SetIsReadable(throughPixels);
    if (!(texture->GetDataWidth() == m_TexWidth && texture->GetDataHeight() == m_TexHeight && texture->IsUploaded() &&
          (!throughPixels || texture->GetRawImageData())))
    {
        if (!texture->InitTexture(m_TexWidth, m_TexHeight, kTexFormatAlpha8, 0, 1))
            return false;
        texture->UpdateImageDataKeepMipmaps();
    }
    const size_t bytes = size_t(m_TexWidth) * size_t(m_TexHeight);
    uint8_t* zeros = static_cast<uint8_t*>(MemAlloc(bytes, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__));
    std::memset(zeros, 0, bytes);
    ImageReference target;
    if (throughPixels && texture->GetImageReference(&target))
    {
        target.BlitImage(ImageReference(m_TexWidth, m_TexHeight, m_TexWidth, kTexFormatAlpha8, zeros));
        texture->UpdateImageDataKeepMipmaps();
    }
    else
        GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), zeros, int(bytes), 0, 0, 0, m_TexWidth,
                                              m_TexHeight, kTexFormatAlpha8, ColorSpaceArgument(*texture));
    MemFree(zeros, kMemTempAlloc);
    m_UnsentRowsTop = INT_MAX;
    m_UnsentRowsBottom = 0;
    // A block takes dozens of glyphs, most of them in the first request: room for them at once
    // instead of growing from one entry.
    m_Points.reserve(kPackingReserve);
    m_PlacedRects.reserve(kPackingReserve);
    m_CharacterRects.reserve(kPackingReserve);
    ResetPackingBlock();
    m_BlockIndex = 0;
    m_BlockSize = BlockSizeFor(m_TexWidth, m_BlockSize, int64_t(8) * m_FontSize);
    return true;
}

// Where glyph images go: the texture and, on the pixel path, its pixels. Resolved once per request
// and again after each rebuild, which may make the pixels anew.
struct FontGlyphTarget
{
    Texture2D* texture = nullptr;
    ImageReference pixels; // valid on the pixel path only
    bool throughPixels = false;
};

FontGlyphTarget Font::ResolveGlyphTarget() const
{
    FontGlyphTarget target;
    target.texture = GetTexture2D();
    target.throughPixels = GlyphsThroughPixels();
    if (target.texture && target.throughPixels)
        target.texture->GetImageReference(&target.pixels);
    return target;
}

int Font::GetLargestGlyphSide() const
{
    const int64_t limit = std::min(GetGraphicsCaps().maxTextureSize, int(kMaxDynamicFontTextureSize));
    return int(std::max<int64_t>(0, limit - m_CharacterSpacing - 2 * int64_t(m_CharacterPadding)));
}

bool Font::AddCharacterToTexture(int code, int size, int style)
{
    return PlaceCharacter(code, size, style, ResolveGlyphTarget());
}

bool Font::PlaceCharacter(int code, int size, int style, const FontGlyphTarget& target)
{
    int w = 0, h = 0, pitch = 0;
    Rectf vert(0, 0, 0, 0);
    float advance = 0.0f;
    const uint8_t* image = RasterizeGlyph(code, size, style | int(m_DefaultStyle), w, h, pitch, vert, advance);
    if (!image && w * h != 0)
        w = h = 0, advance = 0.0f;
    bool flipped = false;
    if (image && w > h)
    {
        // Stored h wide and w high: column c, row r takes source column w-1-r, row h-1-c.
        flipped = true;
        std::vector<uint8_t>& rotated = GlyphScratch(size_t(w) * size_t(h));
        for (int r = 0; r < w; ++r)
            for (int c = 0; c < h; ++c)
                rotated[size_t(r) * h + c] = image[size_t(h - 1 - c) * pitch + (w - 1 - r)];
        image = rotated.data();
        std::swap(w, h);
        pitch = w;
    }
    // Nothing to draw and no advance (no face has the glyph, or it was refused): entered without a
    // rectangle, so that a text of such codes costs one lookup each, not the packer's search.
    if (!image && w == 0 && h == 0 && advance == 0.0f)
    {
        AddCharacterInfoEntry(Rectf(0, 0, 0, 0), Rectf(0, 0, 0, 0), 0.0f, code, false, size, style);
        const int64_t index = int64_t(code) - m_AsciiStartOffset;
        if (style == 0 && size == m_FontSize && index >= 0 && index < 65536)
        {
            m_MissingGlyphBits.resize(65536 / 64);
            m_MissingGlyphBits[size_t(index >> 6)] |= uint64_t(1) << (index & 63);
        }
        return true;
    }
    const int p = m_CharacterPadding, s = m_CharacterSpacing;
    vert = Rectf(vert.x - p, vert.y + p, vert.width + 2 * p, vert.height - 2 * p);
    GlyphRect rect{0, 0, w + s + 2 * p, h + s + 2 * p};

    if (!PackGlyphRect(rect))
        return false;
    const int x0 = int((int64_t(m_BlockIndex) * m_BlockSize) % m_TexWidth);
    const int y0 = int(int64_t(m_BlockSize) * ((int64_t(m_BlockIndex) * m_BlockSize) / m_TexWidth));
    const int X = rect.x + x0, Y = rect.y + y0;
    if (image)
        WriteGlyphImage(target, image, w, h, pitch, X + p, Y + p);
    ReleaseLargeGlyphScratch();
    const Rectf uv(float(X) / float(m_TexWidth), float(Y + h + 2 * p) / float(m_TexHeight),
                   float(w + 2 * p) / float(m_TexWidth), -(float(h + 2 * p) / float(m_TexHeight)));
    AddCharacterInfoEntry(uv, vert, advance, code, flipped, size, style);
    return true;
}

void Font::WriteGlyphImage(const FontGlyphTarget& target, const uint8_t* image, int width, int height, int pitch,
                           int x, int y)
{
    if (!target.texture)
        return;
    if (target.throughPixels)
    {
        // Into the texture's pixels, rows at the rasteriser's pitch; the rows go to the device at
        // the end of the request.
        if (target.pixels.IsValid())
        {
            const ImageReference into = target.pixels.ClipImage(x, y, width, height);
            CopyRows(into.GetImageData(), into.GetRowBytes(), image, pitch, into.GetWidth(), into.GetHeight());
            m_UnsentRowsTop = std::min(m_UnsentRowsTop, y);
            m_UnsentRowsBottom = std::max(m_UnsentRowsBottom, y + height);
        }
        return;
    }
    // The device takes tight rows.
    if (pitch != width)
    {
        std::vector<uint8_t>& tight = GlyphScratch(size_t(width) * size_t(height));
        CopyRows(tight.data(), width, image, pitch, width, height);
        image = tight.data();
    }
    GetGfxDevice().UploadTextureSubData2D(target.texture->GetTextureID(), image, width * height, 0, x, y, width,
                                          height, kTexFormatAlpha8, ColorSpaceArgument(*target.texture));
}

void Font::SendWrittenRows()
{
    const int top = m_UnsentRowsTop, bottom = m_UnsentRowsBottom;
    m_UnsentRowsTop = INT_MAX;
    m_UnsentRowsBottom = 0;
    Texture2D* texture = GetTexture2D();
    if (!texture || top >= bottom)
        return;
    // Whole rows of the texture's pixels lie one after another: one upload of the written band.
    const uint8_t* pixels = texture->GetRawImageData();
    if (pixels && texture->IsUploaded() && texture->GetDataWidth() == m_TexWidth &&
        texture->GetDataHeight() == m_TexHeight && texture->GetGLWidth() == m_TexWidth &&
        texture->GetGLHeight() == m_TexHeight && bottom <= m_TexHeight)
    {
        const size_t offset = size_t(top) * size_t(m_TexWidth);
        GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), pixels + offset,
                                              (bottom - top) * m_TexWidth, 0, 0, top, m_TexWidth, bottom - top,
                                              kTexFormatAlpha8, ColorSpaceArgument(*texture));
    }
    else
        texture->UpdateImageDataKeepMipmaps();
}

// Slides a free rectangle toward smaller x (never onto 0 from further right), then toward smaller y,
// one pixel at a time while it stays free. With sizes above zero a placed rectangle beside it on the
// slide's axis lies wholly before or after it, so the slide stops at the nearest edge before it,
// found in one pass; zero-sized rectangles overlap only strictly inside others and take the steps.
void Font::SlideGlyphRect(GlyphRect& rect) const
{
    if (rect.width <= 0 || rect.height <= 0 || m_ZeroSizedPlacedRects != 0)
    {
        if (rect.x > 0)
            while (rect.x > 1)
            {
                GlyphRect moved = rect;
                --moved.x;
                if (!IsRectFree(moved))
                    break;
                rect = moved;
            }
        while (rect.y > 0)
        {
            GlyphRect moved = rect;
            --moved.y;
            if (!IsRectFree(moved))
                break;
            rect = moved;
        }
        return;
    }
    if (rect.x > 1)
        rect.x = m_PlacedRects.NearestEdgeLeftOf(rect, 1);
    if (rect.y > 0)
        rect.y = m_PlacedRects.NearestEdgeAbove(rect, 0);
}

bool Font::PackGlyphRect(GlyphRect& rect)
{
    const int64_t blocksAcross = m_BlockSize > 0 ? m_TexWidth / m_BlockSize : 0;
    const int64_t blockCount = m_BlockSize > 0 ? blocksAcross * (m_TexHeight / m_BlockSize) : 0;
    bool startedAtFirst = m_ScanPosition == 0;
    size_t at = m_ScanPosition;
    for (;;)
    {
        if (at >= m_Points.size())
        {
            if (!startedAtFirst)
            {
                at = 0;
                startedAtFirst = true;
                continue;
            }
            if (m_BlockIndex + 1 >= blockCount)
                return false;
            ++m_BlockIndex;
            ResetPackingBlock();
            at = 0;
            startedAtFirst = true;
            continue;
        }
        rect.x = m_Points[at].x;
        rect.y = m_Points[at].y;
        if (IsRectFree(rect))
            break;
        ++at;
    }
    SlideGlyphRect(rect);
    m_PlacedRects.push_back(rect);
    m_ZeroSizedPlacedRects += rect.width <= 0 || rect.height <= 0;
    // The used point goes; the scan goes on from the point after it.
    m_Points.erase(m_Points.begin() + ptrdiff_t(at));
    m_ScanPosition = at;
    InsertCandidatePoint(GlyphPoint{rect.x + rect.width, rect.y});
    InsertCandidatePoint(GlyphPoint{rect.x, rect.y + rect.height});

    return true;
}

void Font::GatherCharactersForRebuild(const uint16_t* text, int length, std::vector<uint16_t>& codes,
                                      std::vector<int>& sizes, std::vector<int>& styles)
{
    // Requests stamp the lookup's copy of a character: its frame is the one that counts.
    const int frame = GetFontFrameCount();
    std::vector<const CharacterInfo*> used;
    for (const CharacterInfo& info : m_CharacterRects)
    {
        const CharacterInfo* live = FindCharacter(info.index, info.size, info.style);
        if ((live ? live->lastUsedFrame : info.lastUsedFrame) == frame)
            used.push_back(&info);
    }
    codes.assign(text, text + length);
    sizes.assign(size_t(length), -1);
    styles.assign(size_t(length), -1);
    for (const CharacterInfo* info : used)
    {
        codes.push_back(uint16_t(info->index + m_AsciiStartOffset));
        sizes.push_back(info->size);
        styles.push_back(info->style);
    }
}

bool Font::RequestCharactersInTexture(const uint16_t* text, int length, int size, int style,
                                      const std::vector<TextFormatRun>& changes)
{
    if (!IsDynamic())
        return true;
    if (!m_Texture.Get() && !ResetCachedTexture())
        return false;
    bool rebuilt = false;
    const bool ok = RequestCharactersOnce(text, length, size, style, changes, rebuilt);
    if (!ok)
        return false;
    if (rebuilt)
    {
        RunFontRebuildRefresh();
        if (GetFontRebuildNesting() == 0)
            NotifyScripts(*this);
    }
    return true;
}

bool Font::AllCharactersPresentAtDefault(const uint16_t* text, int length)
{
    // The common case (no markup, the font's own size and style): one pass over the ASCII table,
    // stamping the characters; any code outside it sends the request down the general path.
    const int frame = GetFontFrameCount();
    CharacterInfo* table = m_AsciiTable.data();
    for (int i = 0; i < length; ++i)
    {
        const int code = text[i];
        if (code < 32)
            continue;
        const int64_t index = int64_t(code) - m_AsciiStartOffset;
        if (index < 0 || index > 255 || table[index].index == -1)
            return false;
        table[index].lastUsedFrame = frame;
    }
    return true;
}

bool Font::RequestCharactersOnce(const uint16_t* text, int length, int size, int style,
                                 const std::vector<TextFormatRun>& changes, bool& rebuilt)
{
    size = ClampFontSize(size);
    if (changes.empty() && style == 0 && (size == 0 || size == m_FontSize) && length > 0 &&
        AllCharactersPresentAtDefault(text, length))
        return true;
    int largest = 0;
    bool added = false;
    std::vector<uint16_t> codes;
    std::vector<int> sizes, styles;
    bool haveOverrides = false;
    const uint16_t* current = text;
    int currentLength = length < 0 ? 0 : length;
    const int stampFrame = GetFontFrameCount();
    FontGlyphTarget target = ResolveGlyphTarget();
restart:
    {
        std::vector<TextFormatState> stack(1);
        stack[0].style = style;
        stack[0].size = size;
        size_t nextChange = 0;
        int position = 0;
        for (;;)
        {
            while (nextChange < changes.size() && changes[nextChange].position <= position)
            {
                ApplyFormatRun(changes[nextChange], stack);
                position += std::max(0, changes[nextChange].length);
                ++nextChange;
            }
            if (position >= currentLength)
                break;
            int charSize = stack.back().size;
            int charStyle = stack.back().style;
            if (haveOverrides && sizes[size_t(position)] != -1)
            {
                charSize = sizes[size_t(position)];
                charStyle = styles[size_t(position)];
            }
            charSize = ClampFontSize(charSize);
            if (charSize == 0)
                charSize = m_FontSize;
            // Without a size (a font whose own size is not positive) the character is not drawn.
            if (charSize <= 0)
            {
                ++position;
                continue;
            }
            largest = std::max(largest, charSize);
            const int code = current[position];
            // Present at the font's own size and style: the ASCII table answers and is stamped; a
            // code no face has is passed.
            if (code >= 32 && charStyle == 0 && charSize == m_FontSize && m_ConvertCase != 1 && m_ConvertCase != 2)
            {
                const int64_t index = int64_t(code) - m_AsciiStartOffset;
                if (index >= 0 && index < 256 && m_AsciiTable[size_t(index)].index != -1)
                {
                    m_AsciiTable[size_t(index)].lastUsedFrame = stampFrame;
                    ++position;
                    continue;
                }
                if (IsKnownMissingGlyph(index))
                {
                    ++position;
                    continue;
                }
            }
            if (code >= 32 && !HasCharacterInTexture(code, charSize, charStyle))
            {
                if (PlaceCharacter(code, charSize, charStyle, target))
                    added = true;
                else
                {
                    if (!haveOverrides)
                    {
                        GatherCharactersForRebuild(current, currentLength, codes, sizes, styles);
                        haveOverrides = true;
                        current = codes.data();
                        currentLength = int(codes.size());
                    }
                    else
                        GrowTexture(largest);
                    rebuilt = true;
                    if (!ResetCachedTexture())
                        return false;
                    target = ResolveGlyphTarget();
                    goto restart;
                }
            }
            ++position;
        }
    }
    if (GlyphsThroughPixels() && added)
        SendWrittenRows();
    return true;
}

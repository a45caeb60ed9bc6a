// The measuring half of the GUI style record: sizes and heights of content, how many characters
// fit, cursor positions and indices, and the caret, selection and composition drawing of text
// fields. All use the same cached layout as drawing, so measured and drawn text agree.

#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Objects/GUIStyle.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Image.h"

#include <algorithm>
#include <cmath>

namespace
{
enum { kMetricsPadding = 2 };

Texture* ResolveImage(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = InstanceIDToObjectOrLoad(instanceID);
    return object && object->IsDerivedFromClassID(ClassID::Texture) ? static_cast<Texture*>(object) : nullptr;
}

Vector2f ImageSize(const GUIStyle& style, const GUIContent& content)
{
    Texture* image = style.m_ImagePosition != 3 ? ResolveImage(content.m_Image) : nullptr;
    return image ? Vector2f((float)image->GetDataWidth(), (float)image->GetDataHeight()) : Vector2f(0, 0);
}

Rectf MetricsPadded(const GUIStyle& style, const Rectf& rect)
{
    const RectOffset& pad = style.m_Offsets[kMetricsPadding];
    return Rectf(rect.x + pad.m_Left, rect.y + pad.m_Top, rect.width - pad.m_Left - pad.m_Right,
                 rect.height - pad.m_Top - pad.m_Bottom);
}

ColorRGBA MetricsMultiply(const ColorRGBA& a, const ColorRGBA& b) { return ColorRGBA(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }

uint8_t MetricsToByte(float v) { return (uint8_t)(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f); }
ColorRGBA32 MetricsToColor32(const ColorRGBA& c) { return ColorRGBA32{MetricsToByte(c.r), MetricsToByte(c.g), MetricsToByte(c.b), MetricsToByte(c.a)}; }

// A white-texture rectangle in the given colour.
void DrawBar(float x, float y, float width, float height, const ColorRGBA& color)
{
    DrawClippedTexture(Rectf(x, y, width, height), GetWhiteTexture(), 0, 0, 0, 0, MetricsToColor32(color));
}

// The rect the selection, caret and composition draw in, loaded as the mask.
Rectf LineRect(const GUIStyle& style, GUIState& state, const Rectf& rect)
{
    Rectf line = MetricsPadded(style, rect);
    if (style.m_Clipping != 0)
    {
        RectIntersect(line, state.m_ClipState.m_VisibleRect);
        line.x += style.m_ContentOffset.x + style.m_ClipOffset.x;
        line.y += style.m_ContentOffset.y + style.m_ClipOffset.y;
    }
    SetGUIClipTextureMatrix(line);
    return line;
}
}

float GUIStyle::GetLineHeight() const
{
    Font* font = GetCurrentFont();
    return font ? font->GetLineSpacing(m_FontSize) : 0.0f;
}

Vector2f GUIStyle::CalcSize(const GUIContent& content) const
{
    if (m_FixedWidth != 0.0f && m_FixedHeight != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedHeight);
    Vector2f text(0, 0);
    if (!content.m_Text.IsEmpty() && m_ImagePosition != 2)
        if (TextMeshGenerator* layout = GetTextGeneratorNormal(Rectf(0, 0, 0, 0), content))
            text = Vector2f(layout->GetTextRect().width, layout->GetTextRect().height);
    const Vector2f image = ImageSize(*this, content);
    Vector2f size(0, 0);
    switch (m_ImagePosition)
    {
    case 0: size = Vector2f(text.x + image.x, std::max(text.y, image.y)); break;
    case 1: size = Vector2f(std::max(text.x, image.x), text.y + image.y); break;
    case 2: size = image; break;
    case 3: size = text; break;
    default: break;
    }
    const bool hasImage = image.x > 0.0f || image.y > 0.0f;
    const bool hasText = text.x > 0.0f || text.y > 0.0f;
    if (m_ImagePosition != 2 && !hasImage && !hasText)
        size.y = GetLineHeight();
    const RectOffset& pad = m_Offsets[kMetricsPadding];
    return Vector2f(m_FixedWidth != 0.0f ? m_FixedWidth : size.x + pad.m_Left + pad.m_Right,
                    m_FixedHeight != 0.0f ? m_FixedHeight : size.y + pad.m_Top + pad.m_Bottom);
}

float GUIStyle::CalcHeight(const GUIContent& content, float width) const
{
    if (m_FixedHeight != 0.0f)
        return m_FixedHeight;
    Texture* image = ResolveImage(content.m_Image);
    const float imageHeight = image ? (float)image->GetDataHeight() : 0.0f;
    float textHeight = 0.0f;
    if (TextMeshGenerator* layout = GetTextGeneratorNormal(Rectf(0, 0, width, 1000), content))
        textHeight = layout->GetTextRect().height;
    float height = 0.0f;
    switch (m_ImagePosition)
    {
    case 0: height = std::max(imageHeight, textHeight); break;
    case 1: height = imageHeight + textHeight; break;
    case 2: height = imageHeight; break;
    case 3: height = textHeight; break;
    default: break;
    }
    return height + m_Offsets[kMetricsPadding].m_Top + m_Offsets[kMetricsPadding].m_Bottom;
}

void GUIStyle::CalcMinMaxWidth(const GUIContent& content, float& minWidth, float& maxWidth) const
{
    if (m_FixedWidth != 0.0f)
    {
        minWidth = maxWidth = m_FixedWidth;
        return;
    }
    float textWidth = 0.0f;
    Font* font = GetCurrentFont();
    if (font && !content.m_Text.IsEmpty())
    {
        Object* own = m_Font ? InstanceIDToObjectOrLoad(m_Font) : nullptr;
        const bool ownFont = own && own->IsDerivedFromClassID(ClassID::Font);
        const ColorRGBA32 white = {255, 255, 255, 255};
        if (TextMeshGenerator* layout =
                TextMeshGenerator::Get(content.m_Text, font, m_Alignment, 3, 0.0f, 16.0f, 1.0f, m_RichText != 0, true,
                                       white, ownFont ? m_FontSize : 0, ownFont ? m_FontStyle : 0))
            textWidth = layout->GetTextRect().width;
    }
    maxWidth = textWidth;
    minWidth = m_WordWrap ? std::min(textWidth, 32.0f) : textWidth;
    if (Texture* image = ResolveImage(content.m_Image))
    {
        const float iw = (float)image->GetDataWidth();
        if (m_ImagePosition == 2)
            minWidth = maxWidth = iw;
        else if (m_ImagePosition == 1)
        {
            minWidth = std::max(minWidth, iw);
            maxWidth = std::max(maxWidth, iw);
        }
        else if (m_ImagePosition == 0)
        {
            minWidth += iw;
            maxWidth += iw;
        }
    }
    const float pad = (float)(m_Offsets[kMetricsPadding].m_Left + m_Offsets[kMetricsPadding].m_Right);
    minWidth += pad;
    maxWidth += pad;
}

int GUIStyle::GetNumCharactersThatFitWithinWidth(const uint16_t* text, int length, float width) const
{
    Font* font = GetCurrentFont();
    if (!font)
        return 0;
    font->RequestCharactersInTexture(text, length);
    const float limit = width - (float)(m_Offsets[kMetricsPadding].m_Left + m_Offsets[kMetricsPadding].m_Right);
    float sum = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        const float advance = font->GetCharacterWidth(text[i], m_FontSize, m_FontStyle);
        if (advance == 0.0f)
            return -1;
        sum += advance;
        if (sum > limit)
            return i;
    }
    return length;
}

Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int index) const
{
    TextMeshGenerator* layout = GetTextGeneratorNormal(rect, content);
    if (!layout)
        return Vector2f(0, 0);
    const Vector2f p = layout->GetCursorPosition(MetricsPadded(*this, rect), index);
    return Vector2f(p.x + m_ContentOffset.x + m_ClipOffset.x, p.y + m_ContentOffset.y + m_ClipOffset.y);
}

int GUIStyle::GetCursorStringIndex(const Rectf& rect, const GUIContent& content, const Vector2f& point) const
{
    TextMeshGenerator* layout = GetTextGeneratorNormal(rect, content);
    if (!layout)
        return 0;
    const Vector2f p(point.x - (m_ContentOffset.x + m_ClipOffset.x), point.y - (m_ContentOffset.y + m_ClipOffset.y));
    return layout->GetCursorIndex(MetricsPadded(*this, rect), p);
}

void GUIStyle::DrawCursor(GUIState& state, const Rectf& rect, const GUIContent& content, int index, const ColorRGBA& color)
{
    if (!state.m_Enabled)
        return;
    const Vector2f p = GetCursorPixelPosition(rect, content, index);
    DrawBar(p.x - m_ClipOffset.x, p.y - m_ClipOffset.y, 1.0f, GetLineHeight(), MetricsMultiply(state.m_Color, color));
}

void GUIStyle::DrawWithTextSelection(GUIState& state, const Rectf& inRect, const GUIContent& content, bool isHover,
                                     bool isActive, bool on, bool hasKeyboardFocus, bool drawComposition,
                                     int firstIndex, int lastIndex, const ColorRGBA& cursorColor,
                                     const ColorRGBA& selectionColor)
{
    const float width = m_FixedWidth != 0.0f ? m_FixedWidth : inRect.width;
    const float height = m_FixedHeight != 0.0f ? m_FixedHeight : inRect.height;
    const Rectf rect(std::floor(inRect.x + 0.5f), std::floor(inRect.y + 0.5f), std::floor(width + 0.5f),
                     std::floor(height + 0.5f));
    const GUIStyleState& styleState = GetStyleState(state, isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(state, rect, styleState);
    if (hasKeyboardFocus && state.m_Enabled)
    {
        const float lineHeight = GetLineHeight();
        const Rectf line = LineRect(*this, state, rect);
        auto position = [&](int index) {
            const Vector2f p = GetCursorPixelPosition(rect, content, index);
            return Vector2f(p.x - m_ClipOffset.x, p.y - m_ClipOffset.y);
        };
        if (drawComposition)
        {
            const int from = std::min(firstIndex, lastIndex), to = std::max(firstIndex, lastIndex);
            const Vector2f p1 = position(from), p2 = position(to);
            ColorRGBA color = MetricsMultiply(MetricsMultiply(state.m_Color, state.m_ContentColor), styleState.m_TextColor);
            const float thickness = std::max(1.0f, 0.03f * lineHeight);
            // The first line from the start, the lines between over the full width, the last line
            // to one pixel past the end.
            const float right = line.x + line.width + 1.0f;
            const float offset = 0.95f * lineHeight - thickness;
            if (p1.y == p2.y)
                DrawBar(p1.x, p1.y + offset, p2.x + 1.0f - p1.x, thickness, color);
            else
            {
                DrawBar(p1.x, p1.y + offset, right - p1.x, thickness, color);
                const float step = std::ceil(lineHeight);
                for (float top = p1.y + step; step > 0.0f && top < p2.y - 0.01f; top += step)
                    DrawBar(line.x, top + offset, right - line.x, thickness, color);
                DrawBar(line.x, p2.y + offset, p2.x + 1.0f - line.x, thickness, color);
            }
            firstIndex = lastIndex;
        }
        if (firstIndex == lastIndex)
        {
            Vector2f p = position(lastIndex);
            if (lastIndex == content.m_Text.m_Length && p.x >= line.x + line.width)
                p.x -= 1.0f;
            DrawBar(p.x, p.y, 1.0f, lineHeight, MetricsMultiply(state.m_Color, cursorColor));
        }
        else
        {
            const Vector2f p1 = position(std::min(firstIndex, lastIndex));
            const Vector2f p2 = position(std::max(firstIndex, lastIndex));
            const ColorRGBA color = MetricsMultiply(state.m_Color, selectionColor);
            if (p1.y == p2.y)
                DrawBar(p1.x, p1.y, p2.x + 1.0f - p1.x, lineHeight, color);
            else
            {
                DrawBar(p1.x, p1.y, line.x + line.width - p1.x, lineHeight, color);
                DrawBar(line.x, p1.y + lineHeight, line.width, p2.y - (p1.y + lineHeight), color);
                if (p2.x != line.x)
                    DrawBar(line.x, p2.y, p2.x + 1.0f - line.x, lineHeight, color);
            }
        }
        SetGUIClipTextureMatrix(state.m_ClipState.m_VisibleRect);
    }
    DrawContent(state, rect, content, styleState);
}

#pragma once

// A bitmap font whose glyphs have fixed metrics, so that every layout position can be computed by
// hand: advance 10, vertex rectangle (0, 12, 10, -12), line spacing 16, ascent 12, font size 16,
// one kerning pair A-V of -2; each glyph's texture rectangle is (code / 128, 0, 1 / 128, 1). The
// "fractional" variant has glyph advances 10.4 and a space of 4.6.

#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"

#include <memory>
#include <string>

Font* MakeFixedMetricsFont(bool fractional = false);

UTF16String Utf16(const std::string& text);

// A layout and the buffer it wrote into (filled with a NaN marker before the layout).
struct LaidOutText
{
    DynamicArray<UIVertex> vertices;
    std::unique_ptr<TextLayoutBuilder> builder;
    bool result = false;

    LaidOutText(const std::string& text, Font* font, const TextLayoutSettings& settings, int extraVertices = 0);
    const UIVertex& Vertex(size_t index) const { return vertices[index]; }
    bool Untouched(size_t index) const;
};

#pragma once

// The rich-text format values and the changes the markup parser produces: shared by the parser,
// the text layout and the dynamic font's character requests.

#include "Runtime/Textures/Image.h"

#include <cstdint>
#include <vector>

enum TextFormatFlags
{
    kFormatBold = 0x1,
    kFormatItalic = 0x2,
    kFormatColor = 0x4,
    kFormatSize = 0x8,
    kFormatMaterial = 0x10,
    kFormatImage = 0x20,
    kFormatClosing = 0x8000
};

// The format in effect: style bits (1 bold, 2 italic), colour, size (0: the font's own), material
// (submesh 0..7) and an inline image's texture rectangle, carried along but never read from a state.
struct TextFormatState
{
    int style = 0;
    ColorRGBA32 color = {255, 255, 255, 255};
    int size = 0;
    int material = 0;
    float imageX = 0.0f, imageY = 0.0f, imageWidth = 1.0f, imageHeight = 1.0f;
};

// One tag: it starts at position (its "<") and covers length code units (0 for the closing run
// that follows an image). Flags say which values it changes; kFormatClosing pops the top format.
struct TextFormatRun
{
    int position = 0;
    int length = 0;
    TextFormatState format;
    uint32_t flags = 0;

    bool IsClosing() const { return (flags & kFormatClosing) != 0; }
};

// Applies one run to the stack: a closing run pops the top (the base entry is never popped), any
// other pushes a copy of the top with the flagged values replaced.
inline void ApplyFormatRun(const TextFormatRun& run, std::vector<TextFormatState>& stack)
{
    if (run.IsClosing())
    {
        if (stack.size() > 1)
            stack.pop_back();
        return;
    }
    TextFormatState state = stack.back();
    if (run.flags & kFormatBold)
        state.style |= 1;
    if (run.flags & kFormatItalic)
        state.style |= 2;
    if (run.flags & kFormatColor)
        state.color = run.format.color;
    if (run.flags & kFormatSize)
        state.size = run.format.size;
    if (run.flags & kFormatMaterial)
        state.material = run.format.material;
    stack.push_back(state);
}

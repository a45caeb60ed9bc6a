#pragma once

// The rich-text format changes the markup parser produces and the values they change: shared by
// the parser, the text layout and the dynamic font's character requests.

#include <cstdint>
#include <vector>

enum TextFormatFlags
{
    kFormatBold = 1 << 0,
    kFormatItalic = 1 << 1,
    kFormatColor = 1 << 2,
    kFormatSize = 1 << 3,
    kFormatMaterial = 1 << 4
};

// A change at a text position: the markup there is markupLength units long; a closing change pops
// the top format, any other pushes a copy of it with the flagged values replaced.
struct TextFormatRun
{
    int position = 0;
    int markupLength = 0;
    uint32_t flags = 0;
    uint32_t color = 0xFFFFFFFFu;
    int size = 0;
    int material = 0;
    bool closes = false;
};

// The format in effect: style bits (1 bold, 2 italic), colour (RGBA bytes), size, material.
struct TextFormatState
{
    int style = 0;
    uint32_t color = 0xFFFFFFFFu;
    int size = 0;
    int material = 0;
};

// Applies one change to the stack (its base entry is never popped).
inline void ApplyFormatRun(const TextFormatRun& run, std::vector<TextFormatState>& stack)
{
    if (run.closes)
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
        state.color = run.color;
    if (run.flags & kFormatSize)
        state.size = run.size;
    if (run.flags & kFormatMaterial)
        state.material = run.material;
    stack.push_back(state);
}

#pragma once

// A minimal TrueType writer for the font tests: the seven tables FreeType needs (cmap, glyf, head,
// hhea, hmtx, loca, maxp) around glyphs of straight-edged contours, so that a test can make the
// font it needs (a tiny em, a huge outline) in a few hundred bytes.

#include <cstdint>
#include <utility>
#include <vector>

struct TrueTypeGlyph
{
    int advance = 0;
    // Closed contours of on-curve points, in font units.
    std::vector<std::vector<std::pair<int16_t, int16_t>>> contours;
};

struct TrueTypeFontSpec
{
    int unitsPerEm = 1000;
    int ascender = 800;
    int descender = -200;
    // Glyph 0 is the missing-glyph glyph.
    std::vector<TrueTypeGlyph> glyphs;
    // (character code, glyph index), codes ascending.
    std::vector<std::pair<uint16_t, uint16_t>> characters;
};

// A box glyph from (x0, y0) to (x1, y1).
TrueTypeGlyph BoxGlyph(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int advance);

std::vector<uint8_t> WriteTrueTypeFont(const TrueTypeFontSpec& spec);

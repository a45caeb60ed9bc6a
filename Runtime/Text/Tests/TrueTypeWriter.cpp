#include "Runtime/Text/Tests/TrueTypeWriter.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// Big-endian fields appended to a table.
struct FontTable
{
    std::vector<uint8_t> bytes;
    FontTable& U16(int value)
    {
        bytes.push_back(uint8_t(uint16_t(value) >> 8));
        bytes.push_back(uint8_t(value));
        return *this;
    }
    FontTable& U32(uint32_t value) { return U16(int(value >> 16)).U16(int(value & 0xFFFF)); }
    FontTable& Zeros(size_t count)
    {
        bytes.insert(bytes.end(), count, 0);
        return *this;
    }
};

struct GlyphBounds
{
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool empty = true;
    void Add(int x, int y)
    {
        if (empty)
        {
            xMin = xMax = x;
            yMin = yMax = y;
            empty = false;
            return;
        }
        xMin = std::min(xMin, x), xMax = std::max(xMax, x);
        yMin = std::min(yMin, y), yMax = std::max(yMax, y);
    }
};

FontTable GlyphData(const TrueTypeGlyph& glyph, GlyphBounds& fontBounds, size_t& points)
{
    FontTable t;
    if (glyph.contours.empty())
        return t;
    GlyphBounds bounds;
    for (const auto& contour : glyph.contours)
        for (const auto& point : contour)
            bounds.Add(point.first, point.second), fontBounds.Add(point.first, point.second);
    t.U16(int(glyph.contours.size())).U16(bounds.xMin).U16(bounds.yMin).U16(bounds.xMax).U16(bounds.yMax);
    int end = -1;
    for (const auto& contour : glyph.contours)
        t.U16(end += int(contour.size()));
    points += size_t(end + 1);
    t.U16(0); // no instructions
    // Every point on the curve, coordinates as 16-bit deltas.
    for (size_t i = 0; i <= size_t(end); ++i)
        t.bytes.push_back(1);
    int previous = 0;
    for (const auto& contour : glyph.contours)
        for (const auto& point : contour)
            t.U16(point.first - previous), previous = point.first;
    previous = 0;
    for (const auto& contour : glyph.contours)
        for (const auto& point : contour)
            t.U16(point.second - previous), previous = point.second;
    while (t.bytes.size() % 4 != 0)
        t.bytes.push_back(0);
    return t;
}

int Log2Floor(int value)
{
    int log = 0;
    while ((2 << log) <= value)
        ++log;
    return log;
}

FontTable CharacterMap(const std::vector<std::pair<uint16_t, uint16_t>>& characters)
{
    // Format 4, one segment per character and the closing 0xFFFF segment.
    const int segments = int(characters.size()) + 1;
    FontTable sub;
    sub.U16(4).U16(16 + 8 * segments).U16(0);
    const int searchRange = 2 << Log2Floor(segments);
    sub.U16(2 * segments).U16(searchRange).U16(Log2Floor(segments)).U16(2 * segments - searchRange);
    for (const auto& c : characters)
        sub.U16(c.first);
    sub.U16(0xFFFF).U16(0);
    for (const auto& c : characters)
        sub.U16(c.first);
    sub.U16(0xFFFF);
    for (const auto& c : characters)
        sub.U16(c.second - c.first);
    sub.U16(1);
    sub.Zeros(2 * size_t(segments));
    FontTable t;
    t.U16(0).U16(1).U16(3).U16(1).U32(12);
    t.bytes.insert(t.bytes.end(), sub.bytes.begin(), sub.bytes.end());
    return t;
}
} // namespace

TrueTypeGlyph BoxGlyph(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int advance)
{
    TrueTypeGlyph glyph;
    glyph.advance = advance;
    glyph.contours.push_back({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
    return glyph;
}

std::vector<uint8_t> WriteTrueTypeFont(const TrueTypeFontSpec& spec)
{
    GlyphBounds bounds;
    size_t maxPoints = 0, maxContours = 0;
    FontTable glyf, loca, hmtx;
    int maxAdvance = 0;
    for (const TrueTypeGlyph& glyph : spec.glyphs)
    {
        loca.U32(uint32_t(glyf.bytes.size()));
        size_t points = 0;
        const FontTable data = GlyphData(glyph, bounds, points);
        glyf.bytes.insert(glyf.bytes.end(), data.bytes.begin(), data.bytes.end());
        maxPoints = std::max(maxPoints, points);
        maxContours = std::max(maxContours, glyph.contours.size());
        hmtx.U16(glyph.advance).U16(0);
        maxAdvance = std::max(maxAdvance, glyph.advance);
    }
    loca.U32(uint32_t(glyf.bytes.size()));
    const int glyphCount = int(spec.glyphs.size());

    FontTable head;
    head.U32(0x00010000).U32(0x00010000).U32(0).U32(0x5F0F3CF5).U16(0x000B).U16(spec.unitsPerEm).Zeros(16);
    head.U16(bounds.xMin).U16(bounds.yMin).U16(bounds.xMax).U16(bounds.yMax).U16(0).U16(8).U16(2).U16(1).U16(0);
    FontTable hhea;
    hhea.U32(0x00010000).U16(spec.ascender).U16(spec.descender).U16(0).U16(maxAdvance).U16(0).U16(0);
    hhea.U16(bounds.xMax).U16(1).U16(0).U16(0).Zeros(8).U16(0).U16(glyphCount);
    FontTable maxp;
    maxp.U32(0x00010000).U16(glyphCount).U16(int(maxPoints)).U16(int(maxContours)).U16(0).U16(0).U16(2).Zeros(16);
    const FontTable cmap = CharacterMap(spec.characters);

    // Tables in tag order, each at a multiple of 4.
    const std::pair<const char*, const FontTable*> tables[] = {{"cmap", &cmap}, {"glyf", &glyf}, {"head", &head},
                                                          {"hhea", &hhea}, {"hmtx", &hmtx}, {"loca", &loca},
                                                          {"maxp", &maxp}};
    const int count = int(sizeof(tables) / sizeof(tables[0]));
    FontTable file;
    const int searchRange = 16 << Log2Floor(count);
    file.U32(0x00010000).U16(count).U16(searchRange).U16(Log2Floor(count)).U16(16 * count - searchRange);
    uint32_t offset = uint32_t(12 + 16 * count);
    for (const auto& table : tables)
    {
        uint32_t sum = 0;
        std::vector<uint8_t> padded = table.second->bytes;
        padded.resize((padded.size() + 3) & ~size_t(3), 0);
        for (size_t i = 0; i < padded.size(); i += 4)
            sum += uint32_t(padded[i]) << 24 | uint32_t(padded[i + 1]) << 16 | uint32_t(padded[i + 2]) << 8 | padded[i + 3];
        file.bytes.insert(file.bytes.end(), table.first, table.first + 4);
        file.U32(sum).U32(offset).U32(uint32_t(table.second->bytes.size()));
        offset += uint32_t(padded.size());
    }
    for (const auto& table : tables)
    {
        file.bytes.insert(file.bytes.end(), table.second->bytes.begin(), table.second->bytes.end());
        while (file.bytes.size() % 4 != 0)
            file.bytes.push_back(0);
    }
    return file.bytes;
}

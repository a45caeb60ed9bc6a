#pragma once

// The geometry of the dynamic font packer (Font::PackGlyphRect, FontTexture.cpp): rectangles and
// candidate points in block coordinates, and the rectangles placed in the current block with the
// three questions the packer asks of them (is a rectangle free, how far does it slide left, how
// far up), each answered four rectangles per step.

#include <cstddef>
#include <vector>

struct GlyphRect
{
    int x, y, width, height;
};

struct GlyphPoint
{
    int x, y;
    // Ordered by x + y, ties by x.
    bool operator<(const GlyphPoint& o) const
    {
        const int a = x + y, b = o.x + o.y;
        return a != b ? a < b : x < o.x;
    }
};

// The placed rectangles as four edge arrays (left, top, right, bottom), padded to whole groups of
// four with entries that meet no test, so that the queries read whole groups and need no
// remainder loop. Overlap is the half-open one: a rectangle without area overlaps only a
// rectangle that holds it strictly inside, and a placed one without area only what holds it
// strictly inside.
class PlacedGlyphRects
{
public:
    size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    GlyphRect operator[](size_t i) const
    {
        return GlyphRect{m_Left[i], m_Top[i], m_Right[i] - m_Left[i], m_Bottom[i] - m_Top[i]};
    }
    GlyphRect back() const { return (*this)[m_Count - 1]; }
    void clear();
    void push_back(const GlyphRect& rect);

    // Whether the rectangle overlaps any placed one.
    bool Overlaps(const GlyphRect& rect) const;
    // The largest right edge not beyond rect.x among the placed rectangles that share rows with
    // rect; floor when there is none larger.
    int NearestEdgeLeftOf(const GlyphRect& rect, int floor) const;
    // The largest bottom edge not beyond rect.y among the placed rectangles that share columns
    // with rect; floor when there is none larger.
    int NearestEdgeAbove(const GlyphRect& rect, int floor) const;

private:
    std::vector<int> m_Left, m_Top, m_Right, m_Bottom;
    size_t m_Count = 0;
};

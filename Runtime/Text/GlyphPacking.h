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

// The placed rectangles in groups of four, each group holding four edge arrays (left, top, right,
// bottom); the last group is padded with entries that meet no test, so that the queries read
// whole groups. Overlap is the half-open one: a rectangle without area overlaps only a rectangle
// that holds it strictly inside, and a placed one without area only what holds it strictly inside.
class PlacedGlyphRects
{
public:
    size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    GlyphRect operator[](size_t i) const
    {
        const EdgeGroup& g = m_Groups[i / 4];
        const size_t k = i % 4;
        return GlyphRect{g.left[k], g.top[k], g.right[k] - g.left[k], g.bottom[k] - g.top[k]};
    }
    GlyphRect back() const { return (*this)[m_Count - 1]; }
    void clear();
    void reserve(size_t count) { m_Groups.reserve((count + 3) / 4); }
    void push_back(const GlyphRect& rect);

    // Whether the rectangle overlaps any placed one.
    bool Overlaps(const GlyphRect& rect) const;
    // The largest right edge not beyond rect.x among the placed rectangles that share rows with
    // rect; floor when there is none larger.
    int NearestEdgeLeftOf(const GlyphRect& rect, int floor) const;
    // The largest bottom edge not beyond rect.y among the placed rectangles that share columns
    // with rect; floor when there is none larger.
    int NearestEdgeAbove(const GlyphRect& rect, int floor) const;

    struct EdgeGroup
    {
        int left[4], top[4], right[4], bottom[4];
    };

private:
    std::vector<EdgeGroup> m_Groups;
    size_t m_Count = 0;
};

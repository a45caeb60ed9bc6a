#pragma once

// Outline polygons of a sprite's opaque pixels and their triangle mesh. Outlines run along pixel
// edges: pixel (x, y) covers the square between corners (x, y) and (x + 1, y + 1), so a W x H
// image has (W + 1) x (H + 1) corners; y grows with the row index. Outer contours are '+' paths,
// holes '-' paths running the other way.

#include "Runtime/Core/Math/Rect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Bits packed 32 to a word at index x + y x width; reads outside the grid give 0 and writes
// outside it are ignored.
class BitGrid
{
public:
    BitGrid() = default;
    BitGrid(int width, int height) { Resize(width, height); }
    void Resize(int width, int height);
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    bool Get(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
            return false;
        const size_t i = size_t(x) + size_t(y) * size_t(m_Width);
        return (m_Bits[i >> 5] >> (i & 31)) & 1;
    }
    void Set(int x, int y);
    void Toggle(int x, int y);
    void Clear(int x, int y);
    // The set bit of smallest index at or after word `fromWord` (0: the whole grid); false when
    // none is set there. fromWord is left at the word that held the bit.
    bool FindFirstSet(int& x, int& y, size_t* fromWord = nullptr) const;

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    std::vector<uint32_t> m_Bits;
};

struct OutlinePoint
{
    float x, y;   // position
    float nx, ny; // unit normal
    int32_t side; // +1 or -1
    float error;  // accumulated removal cost
    float cost;   // cost of removing this vertex; -1 when it cannot be removed
    float push;   // distance the neighbours move for the removal
};

struct OutlinePath
{
    std::vector<OutlinePoint> points;
    int32_t width = 0, height = 0; // the pixel area
    int32_t kind = '+';            // '+' outer contour, '-' hole
    float area = 0.0f;             // absolute
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    std::vector<OutlinePoint> savedPoints; // before simplification
    std::vector<int> dirty;                // vertices whose normal, side and cost are stale
};

struct SpriteOutline
{
    std::vector<OutlinePath> paths;
    BitGrid solid;     // corners of solid pixels
    BitGrid remaining; // corners not yet traced
};

struct OutlineVertex
{
    float x, y;
};

// pixels: width x height colours of bytes r, g, b, a, row by row. A pixel is solid when its
// alpha exceeds alphaTolerance; extrude grows the solid area by a city-block distance. A negative
// detail chooses it automatically; mode 1 removes vertices by cost, other modes keep the farthest
// points.
void GenerateSpriteOutline(SpriteOutline& outline, const uint8_t* pixels, int width, int height, float detail,
                           uint8_t alphaTolerance, bool keepHoles, int extrude, float offset, int mode);
// Triangles of the paths under the non-zero winding rule; vertices within 0.00001 share an index.
void TriangulateOutline(const std::vector<OutlinePath>& paths, std::vector<OutlineVertex>& vertices,
                        std::vector<int32_t>& indices);
void CopyOutlinePath(OutlinePath& out, const std::vector<OutlinePath>& paths, int index);
// x, y the smallest minX and minY, width and height up to the largest maxX and maxY.
bool OutlineBounds(const std::vector<OutlinePath>& paths, Rectf& rect);
void RemoveCollinearPoints(std::vector<OutlinePoint>& points);

// Steps of the outline, exposed for tests.
void BuildOutlineMask(SpriteOutline& outline, const uint8_t* pixels, int width, int height, uint8_t alphaTolerance,
                      int extrude);
bool SegmentIntersectsPath(const std::vector<OutlinePoint>& points, float ax, float ay, float bx, float by);

// Sprite outlines and their meshes: the edge cases, containment and mesh area on random blobs,
// and a large noise sprite.

#include "Runtime/Textures/SpriteOutline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace
{
struct Sprite
{
    int w, h;
    std::vector<uint8_t> rgba;
    Sprite(int width, int height) : w(width), h(height), rgba(size_t(4) * width * height, 0) {}
    void Put(int x, int y, uint8_t alpha = 255)
    {
        if (x >= 0 && y >= 0 && x < w && y < h)
            rgba[4 * (size_t(y) * w + x) + 3] = alpha;
    }
    bool Solid(int x, int y) const { return rgba[4 * (size_t(y) * w + x) + 3] > 0; }
};

double SignedArea(const std::vector<OutlinePoint>& p)
{
    double a = 0.0;
    for (size_t i = 0; i < p.size(); ++i)
    {
        const OutlinePoint& c = p[i];
        const OutlinePoint& n = p[(i + 1) % p.size()];
        a += double(c.x) * n.y - double(c.y) * n.x;
    }
    return a / 2.0;
}

bool Inside(const std::vector<OutlinePoint>& p, double x, double y)
{
    bool in = false;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        if ((p[i].y > y) != (p[j].y > y) &&
            x < (p[j].x - p[i].x) * (y - p[i].y) / (double(p[j].y) - p[i].y) + p[i].x)
            in = !in;
    return in;
}

SpriteOutline Outline(const Sprite& s, float detail, bool holes, int extrude, float offset, int mode)
{
    SpriteOutline o;
    GenerateSpriteOutline(o, s.rgba.data(), s.w, s.h, detail, 0, holes, extrude, offset, mode);
    return o;
}

TEST(SpriteOutline, EdgeCases)
{
    // A transparent image: no paths and an empty mesh, with or without extrusion.
    for (int extrude : {0, 1, 32})
    {
        Sprite empty(16, 16);
        SpriteOutline o = Outline(empty, 0.5f, true, extrude, 1.0f, 1);
        EXPECT_TRUE(o.paths.empty()) << "extrude " << extrude;
        std::vector<OutlineVertex> v;
        std::vector<int32_t> idx;
        TriangulateOutline(o.paths, v, idx);
        EXPECT_TRUE(v.empty());
        EXPECT_TRUE(idx.empty());
        Rectf r;
        EXPECT_FALSE(OutlineBounds(o.paths, r));
    }
    // One pixel with extrude 1 becomes the five-pixel cross.
    {
        Sprite one(11, 11);
        one.Put(5, 5);
        SpriteOutline o;
        BuildOutlineMask(o, one.rgba.data(), 11, 11, 0, 1);
        std::set<std::pair<int, int>> cross = {{5, 5}, {4, 5}, {6, 5}, {5, 4}, {5, 6}};
        for (int y = 0; y <= 11; ++y)
            for (int x = 0; x <= 11; ++x)
            {
                bool expected = false;
                for (auto [px, py] : cross)
                    expected |= (x == px || x == px + 1) && (y == py || y == py + 1);
                EXPECT_EQ(expected, o.solid.Get(x, y)) << x << "," << y;
            }
        // Tracing corners with diagonal steps cuts the four inner corners by half a pixel each.
        SpriteOutline traced = Outline(one, 0.0f, false, 1, 0.0f, 0);
        ASSERT_EQ(1u, traced.paths.size());
        EXPECT_FLOAT_EQ(7.0f, traced.paths[0].area);
    }
    // Areas below 4 are dropped: one pixel has area 1, a 2 x 2 block area 4.
    {
        Sprite one(8, 8);
        one.Put(3, 3);
        EXPECT_TRUE(Outline(one, 0.0f, true, 0, 0.0f, 1).paths.empty());
        Sprite block(8, 8);
        for (int y = 3; y < 5; ++y)
            for (int x = 3; x < 5; ++x)
                block.Put(x, y);
        SpriteOutline o = Outline(block, 0.0f, true, 0, 0.0f, 1);
        ASSERT_EQ(1u, o.paths.size());
        EXPECT_FLOAT_EQ(4.0f, o.paths[0].area);
    }
    // A ring: one outer path and, with holes kept, one hole running the other way. The hole is
    // traced on the corners no solid pixel touches: a 4 x 4 pixel hole gives a 2 x 2 square.
    {
        Sprite ring(12, 12);
        for (int y = 1; y < 11; ++y)
            for (int x = 1; x < 11; ++x)
                if (!(x >= 4 && x < 8 && y >= 4 && y < 8))
                    ring.Put(x, y);
        SpriteOutline plain = Outline(ring, 0.0f, false, 0, 0.0f, 0);
        ASSERT_EQ(1u, plain.paths.size());
        EXPECT_EQ('+', plain.paths[0].kind);
        SpriteOutline holes = Outline(ring, 0.0f, true, 0, 0.0f, 0);
        ASSERT_EQ(2u, holes.paths.size());
        EXPECT_EQ('+', holes.paths[0].kind);
        EXPECT_EQ('-', holes.paths[1].kind);
        EXPECT_FLOAT_EQ(100.0f, holes.paths[0].area);
        EXPECT_FLOAT_EQ(4.0f, holes.paths[1].area);
        const double outer = SignedArea(holes.paths[0].savedPoints), inner = SignedArea(holes.paths[1].savedPoints);
        EXPECT_NEAR(100.0, std::fabs(outer), 1e-6);
        EXPECT_NEAR(4.0, std::fabs(inner), 1e-6);
        EXPECT_LT(outer * inner, 0.0) << "the hole runs the other way";
        Rectf r;
        ASSERT_TRUE(OutlineBounds(holes.paths, r));
        EXPECT_EQ(Rectf(1, 1, 10, 10), r);
        // The mesh covers the ring only.
        std::vector<OutlineVertex> v;
        std::vector<int32_t> idx;
        TriangulateOutline(holes.paths, v, idx);
        double area = 0.0;
        for (size_t t = 0; t + 2 < idx.size(); t += 3)
        {
            const OutlineVertex &a = v[size_t(idx[t])], &b = v[size_t(idx[t + 1])], &c = v[size_t(idx[t + 2])];
            area += std::fabs((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y)) / 2;
        }
        EXPECT_NEAR(96.0, area, 1e-3);
    }
    // Two identical contours share their vertices in the mesh.
    {
        Sprite block(10, 10);
        for (int y = 2; y < 7; ++y)
            for (int x = 2; x < 8; ++x)
                block.Put(x, y);
        SpriteOutline o = Outline(block, 0.0f, false, 0, 0.0f, 0);
        ASSERT_EQ(1u, o.paths.size());
        std::vector<OutlinePath> twice = {o.paths[0], o.paths[0]};
        std::vector<OutlineVertex> v1, v2;
        std::vector<int32_t> i1, i2;
        TriangulateOutline({o.paths[0]}, v1, i1);
        TriangulateOutline(twice, v2, i2);
        EXPECT_EQ(v1.size(), v2.size());
        std::set<std::pair<float, float>> distinct;
        for (const OutlineVertex& v : v2)
            distinct.insert({v.x, v.y});
        EXPECT_EQ(v2.size(), distinct.size()) << "each position once";
        EXPECT_FALSE(i2.empty());
        for (int32_t i : i2)
            EXPECT_LT(size_t(i), v2.size());
    }
}

TEST(SpriteOutline, SegmentIntersectsPath)
{
    auto pt = [](float x, float y) { return OutlinePoint{x, y, 0, 0, 1, 0, -1, 0}; };
    const std::vector<OutlinePoint> square = {pt(0, 0), pt(4, 0), pt(4, 4), pt(0, 4)};
    struct Case
    {
        float ax, ay, bx, by;
        bool crosses;
    } cases[] = {
        {1, 1, 3, 3, false},   // inside
        {2, 2, 6, 2, true},    // through the right edge
        {-1, 2, 5, 2, true},   // through both sides
        {5, 0, 5, 4, false},   // outside
        {4, 0, 0, 4, false},   // shares end points with every edge it touches
        {0, 0, 2, 2, false},   // starts at a corner
        {1, 0, 3, 0, false},   // along an edge: parallel edges are ignored
        {2, -1, 2, 0, true},   // ends on an edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.crosses, SegmentIntersectsPath(square, c.ax, c.ay, c.bx, c.by))
            << c.ax << "," << c.ay << " - " << c.bx << "," << c.by;
}

TEST(SpriteOutline, RemoveCollinearPointsAndCopy)
{
    auto pt = [](float x, float y) { return OutlinePoint{x, y, 0, 0, 1, 0, -1, 0}; };
    std::vector<OutlinePoint> points = {pt(2, 0), pt(4, 0), pt(4, 2), pt(4, 4), pt(0, 4), pt(0, 0)};
    RemoveCollinearPoints(points);
    ASSERT_EQ(4u, points.size());
    EXPECT_EQ(4.0f, points[0].x);
    EXPECT_EQ(0.0f, points[0].y);
    EXPECT_EQ(0.0f, points[3].x);
    EXPECT_EQ(0.0f, points[3].y);
    std::vector<OutlinePath> paths(1);
    paths[0].points = {pt(0, 0), pt(1, 0), pt(2, 0), pt(2, 2), pt(0, 2)};
    OutlinePath copy;
    CopyOutlinePath(copy, paths, 0);
    EXPECT_EQ(4u, copy.points.size());
    EXPECT_EQ(5u, paths[0].points.size());
}

Sprite RandomBlob(std::mt19937& rng, int side)
{
    Sprite s(side, side);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float cx = side * (0.4f + 0.2f * unit(rng)), cy = side * (0.4f + 0.2f * unit(rng));
    const int discs = 2 + int(rng() % 5);
    struct Disc
    {
        float x, y, r;
    };
    std::vector<Disc> solid, holes;
    for (int i = 0; i < discs; ++i)
    {
        const float r = side * (0.1f + 0.15f * unit(rng));
        const float a = 6.2831853f * unit(rng), d = r * unit(rng);
        solid.push_back({cx + d * std::cos(a), cy + d * std::sin(a), r});
    }
    const int holeCount = int(rng() % 3);
    for (int i = 0; i < holeCount; ++i)
        holes.push_back({cx + side * 0.05f * (unit(rng) - 0.5f), cy + side * 0.05f * (unit(rng) - 0.5f), side * (0.08f + 0.06f * unit(rng))});
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            bool in = false;
            for (const Disc& d : solid)
                in |= (x + 0.5f - d.x) * (x + 0.5f - d.x) + (y + 0.5f - d.y) * (y + 0.5f - d.y) <= d.r * d.r;
            for (const Disc& d : holes)
                in &= !((x + 0.5f - d.x) * (x + 0.5f - d.x) + (y + 0.5f - d.y) * (y + 0.5f - d.y) <= d.r * d.r);
            if (in)
                s.Put(x, y, uint8_t(1 + rng() % 255));
        }
    return s;
}

bool ProperlyCross(const OutlinePoint& a, const OutlinePoint& b, const OutlinePoint& c, const OutlinePoint& d)
{
    auto orient = [](const OutlinePoint& p, const OutlinePoint& q, const OutlinePoint& r) {
        const double v = (double(q.x) - p.x) * (double(r.y) - p.y) - (double(q.y) - p.y) * (double(r.x) - p.x);
        return (v > 0) - (v < 0);
    };
    const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
    return o1 * o2 < 0 && o3 * o4 < 0;
}

// No two edges of any path, nor of two paths, cross.
bool AllSimple(const std::vector<OutlinePath>& paths)
{
    std::vector<std::pair<OutlinePoint, OutlinePoint>> edges;
    for (const OutlinePath& p : paths)
        for (size_t i = 0; i < p.points.size(); ++i)
            edges.emplace_back(p.points[i], p.points[(i + 1) % p.points.size()]);
    for (size_t i = 0; i < edges.size(); ++i)
        for (size_t j = i + 1; j < edges.size(); ++j)
            if (ProperlyCross(edges[i].first, edges[i].second, edges[j].first, edges[j].second))
                return false;
    return true;
}

// Every solid pixel centre is inside some outer path and outside every kept hole.
int UncoveredPixels(const Sprite& s, const SpriteOutline& o, bool saved)
{
    int bad = 0;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
        {
            if (!s.Solid(x, y))
                continue;
            bool outer = false, hole = false;
            for (const OutlinePath& p : o.paths)
            {
                const std::vector<OutlinePoint>& pts = saved ? p.savedPoints : p.points;
                if (pts.size() < 3)
                    continue;
                const bool in = Inside(pts, x + 0.5, y + 0.5);
                (p.kind == '+' ? outer : hole) |= in;
            }
            bad += !outer || hole;
        }
    return bad;
}

TEST(SpriteOutline, RandomBlobsAreCoveredAndMeshed)
{
    std::mt19937 rng(20261217);
    int simple = 0;
    for (int image = 0; image < 1000; ++image)
    {
        const Sprite s = RandomBlob(rng, 64);
        const float detail = 1.0f - std::min(0.25f * float(image % 4), 1.0f);
        const SpriteOutline o = Outline(s, detail, true, 1, 1.0f, 1);
        ASSERT_FALSE(o.paths.empty()) << "image " << image;
        ASSERT_EQ(0, UncoveredPixels(s, o, true)) << "image " << image << " before simplification";
        ASSERT_EQ(0, UncoveredPixels(s, o, false)) << "image " << image << " after simplification";
        for (const OutlinePath& p : o.paths)
            ASSERT_GE(p.points.size(), 4u) << "image " << image;

        double polygon = 0.0;
        for (const OutlinePath& p : o.paths)
        {
            std::vector<OutlinePoint> pts = p.points;
            RemoveCollinearPoints(pts);
            polygon += (p.kind == '+' ? 1.0 : -1.0) * std::fabs(SignedArea(pts));
        }
        std::vector<OutlineVertex> v;
        std::vector<int32_t> idx;
        TriangulateOutline(o.paths, v, idx);
        double mesh = 0.0;
        int outside = 0;
        for (size_t t = 0; t + 2 < idx.size(); t += 3)
        {
            const OutlineVertex &a = v[size_t(idx[t])], &b = v[size_t(idx[t + 1])], &c = v[size_t(idx[t + 2])];
            const double triangle =
                std::fabs((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y)) / 2;
            mesh += triangle;
            // GLU may emit a zero-area sliver along collinear vertices; its centroid lies on an edge.
            if (triangle < 1e-9)
                continue;
            const double mx = (double(a.x) + b.x + c.x) / 3, my = (double(a.y) + b.y + c.y) / 3;
            int winding = 0;
            for (const OutlinePath& p : o.paths)
                if (p.points.size() >= 3 && Inside(p.points, mx, my))
                    winding += p.kind == '+' ? 1 : -1;
            outside += winding <= 0;
        }
        // Rounding the simplified points to whole pixels can, rarely, make two edges of a path
        // cross; the shoelace sum is the covered area only for simple paths.
        if (AllSimple(o.paths))
        {
            ASSERT_NEAR(polygon, mesh, 1e-3) << "image " << image;
            ++simple;
        }
        ASSERT_EQ(0, outside) << "image " << image;
    }
    EXPECT_GE(simple, 950);
}

TEST(SpriteOutline, SimplificationKeepsAtLeastFourVertices)
{
    std::mt19937 rng(7);
    for (int mode : {0, 1})
        for (int i = 0; i < 20; ++i)
        {
            const Sprite s = RandomBlob(rng, 48);
            const SpriteOutline o = Outline(s, 1.0f, true, 1, 1.0f, mode);
            for (const OutlinePath& p : o.paths)
                EXPECT_GE(p.points.size(), 4u) << "mode " << mode;
        }
}

// Noise makes contours of hundreds of thousands of points: splitting them must not recurse.
TEST(SpriteOutline, LargeNoiseSpriteCompletes)
{
    Sprite s(2048, 2048);
    std::mt19937 rng(99);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            if (rng() % 4 == 0)
                s.Put(x, y);
    const SpriteOutline o = Outline(s, 0.5f, true, 0, 1.0f, 0);
    ASSERT_FALSE(o.paths.empty());
    size_t points = 0;
    for (const OutlinePath& p : o.paths)
        points += p.savedPoints.size();
    EXPECT_GT(points, 0u);
}
} // namespace

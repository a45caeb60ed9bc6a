// The tessellator's merged polygons: under the odd rule a ring, an L, a convex 12-gon, a
// self-crossing path and random simple polygons come out as strictly convex counter-clockwise
// polygons of at most polySize vertices, padded with TESS_UNDEF, whose areas sum to the triangles'
// and which cover exactly the points the odd rule fills.

#include "Platform/Tess2/Tesselator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace Tess2TestsFile
{
struct Point
{
    float x, y;
};
typedef std::vector<Point> Path;

struct Output
{
    std::vector<float> vertices;
    std::vector<std::vector<int>> polygons;
    int ok;
};

Output Tessellate(const std::vector<Path>& paths, int polySize)
{
    TESStesselator* tess = tessNewTess(nullptr);
    for (const Path& p : paths)
        tessAddContour(tess, 2, p.data(), sizeof(Point), int(p.size()));
    Output out;
    out.ok = tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, polySize, 2, nullptr);
    const float* v = tessGetVertices(tess);
    out.vertices.assign(v, v + 2 * tessGetVertexCount(tess));
    const int* e = tessGetElements(tess);
    for (int i = 0; i < tessGetElementCount(tess); ++i)
    {
        std::vector<int> polygon;
        bool padding = false;
        for (int k = 0; k < polySize; ++k)
        {
            const int index = e[i * polySize + k];
            if (index == TESS_UNDEF)
                padding = true;
            else
            {
                EXPECT_FALSE(padding) << "an index after the padding";
                polygon.push_back(index);
            }
        }
        out.polygons.push_back(polygon);
    }
    tessDeleteTess(tess);
    return out;
}

double SignedArea(const Output& o, const std::vector<int>& p)
{
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i)
    {
        const size_t j = (i + 1) % p.size();
        a += double(o.vertices[2 * p[i]]) * o.vertices[2 * p[j] + 1] - double(o.vertices[2 * p[j]]) * o.vertices[2 * p[i] + 1];
    }
    return 0.5 * a;
}
double TotalArea(const Output& o)
{
    double a = 0;
    for (const auto& p : o.polygons)
        a += std::fabs(SignedArea(o, p));
    return a;
}
bool Contains(const Output& o, const std::vector<int>& p, double x, double y)
{
    for (size_t i = 0; i < p.size(); ++i)
    {
        const size_t j = (i + 1) % p.size();
        const double ax = o.vertices[2 * p[i]], ay = o.vertices[2 * p[i] + 1];
        const double bx = o.vertices[2 * p[j]], by = o.vertices[2 * p[j] + 1];
        if ((bx - ax) * (y - ay) - (by - ay) * (x - ax) < 0)
            return false;
    }
    return true;
}
double SegmentDistance(double px, double py, const Point& a, const Point& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = dx * dx + dy * dy;
    double t = len > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}
// The odd rule: a point is inside when a ray to +x crosses the paths an odd number of times.
bool OddInside(const std::vector<Path>& paths, double x, double y)
{
    bool inside = false;
    for (const Path& p : paths)
        for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
            if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
                inside = !inside;
    return inside;
}

void CheckPieces(const std::vector<Path>& paths, int polySize)
{
    const Output merged = Tessellate(paths, polySize);
    const Output triangles = Tessellate(paths, 3);
    ASSERT_EQ(merged.ok, 1);
    ASSERT_FALSE(merged.polygons.empty());
    EXPECT_NEAR(TotalArea(merged), TotalArea(triangles), 1e-5 * std::max(1.0, TotalArea(triangles)));
    for (const auto& p : merged.polygons)
    {
        ASSERT_GE(p.size(), 3u);
        ASSERT_LE(int(p.size()), polySize);
        if (p.size() > 3)
            for (size_t i = 0; i < p.size(); ++i)
            {
                const std::vector<int> corner = {p[i], p[(i + 1) % p.size()], p[(i + 2) % p.size()]};
                EXPECT_GT(SignedArea(merged, corner), 0) << "a reflex or flat corner";
            }
    }
    // Coverage on a grid over the paths' box, points near a boundary left out.
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (const Path& p : paths)
        for (const Point& q : p)
        {
            lo[0] = std::min(lo[0], q.x), lo[1] = std::min(lo[1], q.y);
            hi[0] = std::max(hi[0], q.x), hi[1] = std::max(hi[1], q.y);
        }
    const int n = 100;
    for (int gx = 0; gx < n; ++gx)
        for (int gy = 0; gy < n; ++gy)
        {
            const double x = lo[0] + (hi[0] - lo[0]) * (gx + 0.5) / n, y = lo[1] + (hi[1] - lo[1]) * (gy + 0.5) / n;
            bool nearEdge = false;
            for (const Path& p : paths)
                for (size_t i = 0, j = p.size() - 1; i < p.size() && !nearEdge; j = i++)
                    nearEdge = SegmentDistance(x, y, p[j], p[i]) < 1e-3;
            // Points on a piece's own edge (shared by two pieces) are left out too.
            for (const auto& piece : merged.polygons)
                for (size_t i = 0; i < piece.size() && !nearEdge; ++i)
                {
                    const int a = piece[i], b = piece[(i + 1) % piece.size()];
                    nearEdge = SegmentDistance(x, y, Point{merged.vertices[2 * a], merged.vertices[2 * a + 1]},
                                               Point{merged.vertices[2 * b], merged.vertices[2 * b + 1]}) < 1e-4;
                }
            if (nearEdge)
                continue;
            int in = 0;
            for (const auto& p : merged.polygons)
                in += Contains(merged, p, x, y);
            ASSERT_EQ(in, OddInside(paths, x, y) ? 1 : 0) << "at " << x << ", " << y;
        }
}

Path Square(float half) { return {{-half, -half}, {half, -half}, {half, half}, {-half, half}}; }
Path RegularPolygon(int n, float r)
{
    Path p;
    for (int i = 0; i < n; ++i)
        p.push_back({r * std::cos(6.2831853f * i / n), r * std::sin(6.2831853f * i / n)});
    return p;
}
// A simple polygon: sorted random angles at random radii (star-shaped about the origin).
Path RandomSimple(std::mt19937& random, int n)
{
    std::uniform_real_distribution<float> angle(0, 6.2831853f), radius(0.5f, 3);
    std::vector<float> angles(n);
    for (float& a : angles)
        a = angle(random);
    std::sort(angles.begin(), angles.end());
    Path p;
    for (float a : angles)
    {
        const float r = radius(random);
        p.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return p;
}
} // namespace Tess2TestsFile
using namespace Tess2TestsFile;

struct PieceCase
{
    const char* name;
    std::vector<Path> paths;
    int polySize;
};
std::ostream& operator<<(std::ostream& os, const PieceCase& c) { return os << c.name; }
class MergedPolygons : public ::testing::TestWithParam<PieceCase>
{
};
TEST_P(MergedPolygons, AreConvexPaddedAndCoverTheOddRule) { CheckPieces(GetParam().paths, GetParam().polySize); }
INSTANTIATE_TEST_SUITE_P(
    Shapes, MergedPolygons,
    ::testing::Values(PieceCase{"Ring", {Square(2), Square(1)}, 8},
                      PieceCase{"L", {{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}}, 8},
                      PieceCase{"ConvexTwelve", {RegularPolygon(12, 2)}, 8},
                      PieceCase{"ConvexTwelveInFours", {RegularPolygon(12, 2)}, 4},
                      PieceCase{"Bowtie", {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}}, 8},
                      PieceCase{"RingInFives", {Square(2), Square(1)}, 5}),
    [](const ::testing::TestParamInfo<PieceCase>& info) { return std::string(info.param.name); });

TEST(Tess2, RandomSimplePolygonsMergeIntoValidPieces)
{
    std::mt19937 random(107);
    for (int i = 0; i < 100; ++i)
    {
        const int n = 5 + int(random() % 56);
        SCOPED_TRACE(i);
        CheckPieces({RandomSimple(random, n)}, 8);
    }
}

TEST(Tess2, ConvexShapesMergeAndSizesOutsideThreeToEightAreRefused)
{
    // A convex 12-gon cannot be one piece of 8: several pieces, fewer than its 10 triangles.
    const Output twelve = Tessellate({RegularPolygon(12, 2)}, 8);
    EXPECT_GE(twelve.polygons.size(), 2u);
    EXPECT_LT(twelve.polygons.size(), 10u);
    // A square is one piece of four.
    EXPECT_EQ(Tessellate({Square(1)}, 8).polygons.size(), 1u);
    for (int size : {2, 9})
    {
        const Output refused = Tessellate({Square(1)}, size);
        EXPECT_EQ(refused.ok, 0);
        EXPECT_TRUE(refused.polygons.empty());
    }
}

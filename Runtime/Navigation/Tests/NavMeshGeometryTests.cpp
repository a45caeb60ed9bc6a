// The geometry helpers: a table of cases per routine (the edge cases that matter: points on edges,
// segments inside, degenerate segments, the eight sides of a tile) and random cases against a
// double-precision reference.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include "Runtime/Navigation/NavMesh/NavMeshGeometry.h"

namespace
{
// The unit square in x/z in the baked winding (negative signed area).
const float kSquare[12] = {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0};

struct TriangleCase
{
    const char* name;
    float p[3];
    float expected[3];
};

class ClosestPointOnTriangleTable : public ::testing::TestWithParam<TriangleCase>
{
};

TEST_P(ClosestPointOnTriangleTable, FindsThePointOfTheRegion)
{
    const float a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {0, 0, 2};
    float out[3];
    ClosestPointOnTriangle(out, GetParam().p, a, b, c);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(GetParam().expected[k], out[k]) << GetParam().name << " axis " << k;
}

INSTANTIATE_TEST_SUITE_P(NavMeshGeometry, ClosestPointOnTriangleTable,
                         ::testing::Values(TriangleCase{"VertexA", {-1, 0, -1}, {0, 0, 0}},
                                           TriangleCase{"VertexB", {3, 1, -1}, {2, 0, 0}},
                                           TriangleCase{"VertexC", {-1, 0, 3}, {0, 0, 2}},
                                           TriangleCase{"EdgeAB", {1, 0, -1}, {1, 0, 0}},
                                           TriangleCase{"EdgeAC", {-1, 0, 1}, {0, 0, 1}},
                                           TriangleCase{"EdgeBC", {2, 0, 2}, {1, 0, 1}},
                                           TriangleCase{"FaceAbove", {0.5f, 3, 0.5f}, {0.5f, 0, 0.5f}}),
                         [](const ::testing::TestParamInfo<TriangleCase>& info) { return info.param.name; });

struct HeightCase
{
    const char* name;
    float p[3];
    bool over;
    float height;
};

class ClosestHeightOnTriangleTable : public ::testing::TestWithParam<HeightCase>
{
};

TEST_P(ClosestHeightOnTriangleTable, GivesTheHeightOverTheTriangleOnly)
{
    // A sloped triangle: y = x + 2z.
    const float a[3] = {0, 0, 0}, b[3] = {1, 1, 0}, c[3] = {0, 2, 1};
    float height = -99.0f;
    EXPECT_EQ(GetParam().over, ClosestHeightOnTriangle(GetParam().p, a, b, c, height)) << GetParam().name;
    EXPECT_NEAR(GetParam().height, height, 1e-5f) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(NavMeshGeometry, ClosestHeightOnTriangleTable,
                         ::testing::Values(HeightCase{"Inside", {0.25f, 9, 0.25f}, true, 0.75f},
                                           HeightCase{"OnEdgeAB", {0.5f, 9, 0.0f}, true, 0.5f},
                                           HeightCase{"OnEdgeBC", {0.5f, 9, 0.5f}, true, 1.5f},
                                           HeightCase{"AtVertexC", {0.0f, 9, 1.0f}, true, 2.0f},
                                           HeightCase{"JustOutsideWithinTolerance", {0.5f, 9, -0.00005f}, true, 0.4999f},
                                           HeightCase{"Outside", {0.8f, 9, 0.8f}, false, -99.0f},
                                           HeightCase{"Behind", {-0.1f, 9, 0.5f}, false, -99.0f}),
                         [](const ::testing::TestParamInfo<HeightCase>& info) { return info.param.name; });

struct SegmentCase
{
    const char* name;
    float p0[3];
    float p1[3];
    bool hit;
    float tmin, tmax;
    int entry, exit;
};

class IntersectSegmentPolyTable : public ::testing::TestWithParam<SegmentCase>
{
};

TEST_P(IntersectSegmentPolyTable, ClipsTheSegmentToThePolygon)
{
    const SegmentCase& c = GetParam();
    float tmin = -5, tmax = -5;
    int entry = -5, exit = -5;
    ASSERT_EQ(c.hit, IntersectSegmentPoly2D(c.p0, c.p1, kSquare, 4, tmin, tmax, entry, exit)) << c.name;
    if (!c.hit)
        return;
    EXPECT_NEAR(c.tmin, tmin, 1e-6f) << c.name;
    EXPECT_NEAR(c.tmax, tmax, 1e-6f) << c.name;
    EXPECT_EQ(c.entry, entry) << c.name;
    EXPECT_EQ(c.exit, exit) << c.name;
}

// Edges of kSquare: 0 runs along x = 0, 1 along z = 1, 2 along x = 1, 3 along z = 0.
INSTANTIATE_TEST_SUITE_P(NavMeshGeometry, IntersectSegmentPolyTable,
                         ::testing::Values(SegmentCase{"WhollyInside", {0.2f, 0, 0.2f}, {0.8f, 0, 0.7f}, true, 0, 1, -1, -1},
                                           SegmentCase{"Across", {-1, 0, 0.5f}, {2, 0, 0.5f}, true, 1.0f / 3, 2.0f / 3, 0, 2},
                                           SegmentCase{"LeavesThroughTop", {0.5f, 0, 0.5f}, {0.5f, 0, 1.5f}, true, 0, 0.5f, -1, 1},
                                           SegmentCase{"EntersFromBelow", {0.5f, 0, -1}, {0.5f, 0, 0.5f}, true, 2.0f / 3, 1, 3, -1},
                                           SegmentCase{"Misses", {-1, 0, 2}, {2, 0, 2}, false, 0, 0, 0, 0},
                                           SegmentCase{"ParallelOutside", {-1, 0, -0.5f}, {2, 0, -0.5f}, false, 0, 0, 0, 0},
                                           SegmentCase{"StopsShort", {-2, 0, 0.5f}, {-1, 0, 0.5f}, false, 0, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<SegmentCase>& info) { return info.param.name; });

struct DistanceCase
{
    const char* name;
    float point[3];
    float p[3];
    float q[3];
    float distance;
    float t;
};

class DistancePointSegmentTable : public ::testing::TestWithParam<DistanceCase>
{
};

TEST_P(DistancePointSegmentTable, MeasuresInXZ)
{
    const DistanceCase& c = GetParam();
    float t = -1;
    EXPECT_FLOAT_EQ(c.distance, DistancePointSegmentSqr2D(c.point, c.p, c.q, t)) << c.name;
    EXPECT_FLOAT_EQ(c.t, t) << c.name;
}

INSTANTIATE_TEST_SUITE_P(NavMeshGeometry, DistancePointSegmentTable,
                         ::testing::Values(DistanceCase{"Middle", {1, 7, 1}, {0, 0, 0}, {2, 0, 0}, 1, 0.5f},
                                           DistanceCase{"BeforeStart", {-1, 0, 1}, {0, 0, 0}, {2, 0, 0}, 2, 0},
                                           DistanceCase{"PastEnd", {4, 0, 0}, {0, 0, 0}, {2, 0, 0}, 4, 1},
                                           DistanceCase{"Degenerate", {3, 0, 4}, {0, 5, 0}, {0, 9, 0}, 25, 0}),
                         [](const ::testing::TestParamInfo<DistanceCase>& info) { return info.param.name; });

struct InsideCase
{
    const char* name;
    float point[3];
    bool convexInside;
    bool evenOddInside;
};

class PointInPolygonTable : public ::testing::TestWithParam<InsideCase>
{
};

TEST_P(PointInPolygonTable, ClassifiesInsideAndEdges)
{
    const InsideCase& c = GetParam();
    EXPECT_EQ(c.convexInside, PointInConvexPoly2D(c.point, kSquare, 4)) << c.name;
    float distances[4], parameters[4];
    EXPECT_EQ(c.evenOddInside, DistancePointPolyEdgesSqr(c.point, kSquare, 4, distances, parameters)) << c.name;
    // distances[k] is edge k's (vertex k to k + 1).
    for (int k = 0; k < 4; ++k)
    {
        float t;
        EXPECT_FLOAT_EQ(DistancePointSegmentSqr2D(c.point, &kSquare[k * 3], &kSquare[((k + 1) % 4) * 3], t), distances[k]);
        EXPECT_FLOAT_EQ(t, parameters[k]);
    }
}

INSTANTIATE_TEST_SUITE_P(NavMeshGeometry, PointInPolygonTable,
                         ::testing::Values(InsideCase{"Inside", {0.5f, 3, 0.5f}, true, true},
                                           InsideCase{"OnEdge", {0.0f, 0, 0.5f}, true, true},
                                           InsideCase{"AtCorner", {1.0f, 0, 1.0f}, true, false},
                                           InsideCase{"Outside", {1.5f, 0, 0.5f}, false, false},
                                           InsideCase{"OutsideBelow", {0.5f, 0, -0.1f}, false, false}),
                         [](const ::testing::TestParamInfo<InsideCase>& info) { return info.param.name; });

struct OverlapCase
{
    const char* name;
    float dx, dz;
    bool overlap;
};

class OverlapConvexPolysTable : public ::testing::TestWithParam<OverlapCase>
{
};

TEST_P(OverlapConvexPolysTable, SeparatesOnlyWithAGap)
{
    float moved[12];
    for (int i = 0; i < 4; ++i)
    {
        moved[i * 3] = kSquare[i * 3] + GetParam().dx;
        moved[i * 3 + 1] = 0;
        moved[i * 3 + 2] = kSquare[i * 3 + 2] + GetParam().dz;
    }
    EXPECT_EQ(GetParam().overlap, OverlapConvexPolys2D(kSquare, 4, moved, 4)) << GetParam().name;
    EXPECT_EQ(GetParam().overlap, OverlapConvexPolys2D(moved, 4, kSquare, 4)) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(NavMeshGeometry, OverlapConvexPolysTable,
                         ::testing::Values(OverlapCase{"Same", 0, 0, true}, OverlapCase{"Shifted", 0.5f, 0.5f, true},
                                           OverlapCase{"Touching", 1.0f, 0, false},
                                           OverlapCase{"WithinTolerance", 0.99995f, 0, false},
                                           OverlapCase{"Apart", 3, 0, false}, OverlapCase{"DiagonalApart", 1.1f, 1.1f, false}),
                         [](const ::testing::TestParamInfo<OverlapCase>& info) { return info.param.name; });

TEST(NavMeshGeometry, ProjectPolyGivesTheRangeAlongTheAxis)
{
    const float axis[3] = {1, 100, 2};
    float lo, hi;
    ProjectPoly2D(axis, kSquare, 4, lo, hi);
    EXPECT_FLOAT_EQ(0, lo);
    EXPECT_FLOAT_EQ(3, hi);
}

struct ClassifyCase
{
    const char* name;
    float x, z;
    int side;
};

class ClassifyPointTable : public ::testing::TestWithParam<ClassifyCase>
{
};

TEST_P(ClassifyPointTable, GivesTheBorderDirection)
{
    const float bmin[3] = {0, -5, 0}, bmax[3] = {4, 5, 4};
    const float p[3] = {GetParam().x, 100, GetParam().z};
    EXPECT_EQ(GetParam().side, int(ClassifyPointToTileBounds(p, bmin, bmax))) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(NavMeshGeometry, ClassifyPointTable,
                         ::testing::Values(ClassifyCase{"Inside", 2, 2, 0xFF}, ClassifyCase{"AtMinimum", 0, 0, 0xFF},
                                           ClassifyCase{"PosX", 5, 2, 0}, ClassifyCase{"AtMaximumX", 4, 2, 0},
                                           ClassifyCase{"PosXPosZ", 5, 5, 1}, ClassifyCase{"PosZ", 2, 4, 2},
                                           ClassifyCase{"NegXPosZ", -1, 5, 3}, ClassifyCase{"NegX", -0.001f, 2, 4},
                                           ClassifyCase{"NegXNegZ", -1, -1, 5}, ClassifyCase{"NegZ", 2, -1, 6},
                                           ClassifyCase{"PosXNegZ", 5, -1, 7}),
                         [](const ::testing::TestParamInfo<ClassifyCase>& info) { return info.param.name; });

// Double-precision references: the closest point by the plane projection and the three edges,
// heights from barycentric coordinates, the segment clipped edge by edge.
struct D3
{
    double x, y, z;
};
D3 Sub(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 Add(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 Mul(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double DotD(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 CrossD(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
D3 ToD(const float* v) { return {v[0], v[1], v[2]}; }

D3 ClosestOnSegmentD(D3 p, D3 a, D3 b)
{
    const D3 ab = Sub(b, a);
    double t = DotD(Sub(p, a), ab) / DotD(ab, ab);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return Add(a, Mul(ab, t));
}

D3 ClosestOnTriangleD(D3 p, D3 a, D3 b, D3 c)
{
    const D3 n = CrossD(Sub(b, a), Sub(c, a));
    const D3 q = Sub(p, Mul(n, DotD(Sub(p, a), n) / DotD(n, n)));
    const bool inside = DotD(CrossD(Sub(b, a), Sub(q, a)), n) >= 0 && DotD(CrossD(Sub(c, b), Sub(q, b)), n) >= 0 &&
                        DotD(CrossD(Sub(a, c), Sub(q, c)), n) >= 0;
    if (inside)
        return q;
    D3 best = ClosestOnSegmentD(p, a, b);
    for (D3 candidate : {ClosestOnSegmentD(p, b, c), ClosestOnSegmentD(p, c, a)})
        if (DotD(Sub(candidate, p), Sub(candidate, p)) < DotD(Sub(best, p), Sub(best, p)))
            best = candidate;
    return best;
}

class NavMeshGeometryRandom : public ::testing::Test
{
protected:
    std::mt19937 m_Random{20261230u};
    float Value(float range) { return std::uniform_real_distribution<float>(-range, range)(m_Random); }
    void Point(float* p, float range)
    {
        for (int k = 0; k < 3; ++k)
            p[k] = Value(range);
    }
};

TEST_F(NavMeshGeometryRandom, ClosestPointOnTriangleMatchesTheReference)
{
    for (int i = 0; i < 2000; ++i)
    {
        float p[3], a[3], b[3], c[3], out[3];
        Point(p, 10);
        Point(a, 5);
        Point(b, 5);
        Point(c, 5);
        const D3 n = CrossD(Sub(ToD(b), ToD(a)), Sub(ToD(c), ToD(a)));
        if (DotD(n, n) < 1.0)
            continue;
        ClosestPointOnTriangle(out, p, a, b, c);
        const D3 expected = ClosestOnTriangleD(ToD(p), ToD(a), ToD(b), ToD(c));
        const double expectedDistance = std::sqrt(DotD(Sub(expected, ToD(p)), Sub(expected, ToD(p))));
        const double distance = std::sqrt(DotD(Sub(ToD(out), ToD(p)), Sub(ToD(out), ToD(p))));
        EXPECT_NEAR(expectedDistance, distance, 1e-3) << "case " << i;
        EXPECT_NEAR(expected.x, out[0], 2e-3) << "case " << i;
        EXPECT_NEAR(expected.y, out[1], 2e-3) << "case " << i;
        EXPECT_NEAR(expected.z, out[2], 2e-3) << "case " << i;
    }
}

TEST_F(NavMeshGeometryRandom, ClosestHeightOnTriangleMatchesBarycentricHeights)
{
    int over = 0;
    for (int i = 0; i < 2000; ++i)
    {
        float p[3], a[3], b[3], c[3];
        Point(p, 4);
        Point(a, 5);
        Point(b, 5);
        Point(c, 5);
        // Barycentric coordinates in x/z, in double.
        const double det = (double(b[0]) - a[0]) * (double(c[2]) - a[2]) - (double(c[0]) - a[0]) * (double(b[2]) - a[2]);
        if (std::fabs(det) < 1.0)
            continue;
        const double wb = ((double(p[0]) - a[0]) * (double(c[2]) - a[2]) - (double(c[0]) - a[0]) * (double(p[2]) - a[2])) / det;
        const double wc = ((double(b[0]) - a[0]) * (double(p[2]) - a[2]) - (double(p[0]) - a[0]) * (double(b[2]) - a[2])) / det;
        const double wa = 1 - wb - wc;
        const double margin = std::min(wa, std::min(wb, wc));
        if (std::fabs(margin) < 1e-3)
            continue;
        float height = 1234.0f;
        const bool hit = ClosestHeightOnTriangle(p, a, b, c, height);
        EXPECT_EQ(margin > 0, hit) << "case " << i;
        if (hit)
        {
            ++over;
            EXPECT_NEAR(wa * a[1] + wb * b[1] + wc * c[1], height, 1e-3) << "case " << i;
        }
        else
            EXPECT_EQ(1234.0f, height);
    }
    EXPECT_GT(over, 100);
}

TEST_F(NavMeshGeometryRandom, IntersectSegmentPolyMatchesClippingInDouble)
{
    // A random convex hexagon (points on a circle, baked winding) and random segments.
    for (int i = 0; i < 1000; ++i)
    {
        float verts[18];
        double angle = 0;
        for (int k = 0; k < 6; ++k)
        {
            angle -= 0.5 + std::uniform_real_distribution<double>(0, 0.5)(m_Random);
            verts[k * 3] = float(3 * std::cos(angle));
            verts[k * 3 + 1] = 0;
            verts[k * 3 + 2] = float(3 * std::sin(angle));
        }
        float p0[3], p1[3];
        Point(p0, 5);
        Point(p1, 5);
        double tmin = 0, tmax = 1;
        bool expected = true;
        for (int k = 0, j = 5; k < 6 && expected; j = k++)
        {
            // Inside is where the edge's perp product is not negative.
            const double ex = double(verts[k * 3]) - verts[j * 3], ez = double(verts[k * 3 + 2]) - verts[j * 3 + 2];
            const double s0 = ez * (double(p0[0]) - verts[j * 3]) - ex * (double(p0[2]) - verts[j * 3 + 2]);
            const double s1 = ez * (double(p1[0]) - verts[j * 3]) - ex * (double(p1[2]) - verts[j * 3 + 2]);
            if (s0 < 0 && s1 < 0)
                expected = false;
            else if (s0 < 0)
                tmin = std::max(tmin, s0 / (s0 - s1));
            else if (s1 < 0)
                tmax = std::min(tmax, s0 / (s0 - s1));
            if (tmin > tmax)
                expected = false;
        }
        if (expected && tmax - tmin < 1e-3)
            continue;
        float ftmin, ftmax;
        int entry, exit;
        const bool hit = IntersectSegmentPoly2D(p0, p1, verts, 6, ftmin, ftmax, entry, exit);
        ASSERT_EQ(expected, hit) << "case " << i;
        if (hit)
        {
            EXPECT_NEAR(tmin, ftmin, 1e-4) << "case " << i;
            EXPECT_NEAR(tmax, ftmax, 1e-4) << "case " << i;
            EXPECT_EQ(tmin > 0, entry >= 0) << "case " << i;
            EXPECT_EQ(tmax < 1, exit >= 0) << "case " << i;
        }
    }
}

TEST_F(NavMeshGeometryRandom, DistancePointSegmentMatchesTheReference)
{
    for (int i = 0; i < 2000; ++i)
    {
        float point[3], p[3], q[3];
        Point(point, 10);
        Point(p, 5);
        Point(q, 5);
        float t;
        const float d = DistancePointSegmentSqr2D(point, p, q, t);
        const D3 closest = ClosestOnSegmentD({point[0], 0, point[2]}, {p[0], 0, p[2]}, {q[0], 0, q[2]});
        const D3 diff = Sub(closest, {point[0], 0, point[2]});
        EXPECT_NEAR(DotD(diff, diff), d, 1e-3 * (1 + d)) << "case " << i;
        EXPECT_GE(t, 0.0f);
        EXPECT_LE(t, 1.0f);
    }
}
}

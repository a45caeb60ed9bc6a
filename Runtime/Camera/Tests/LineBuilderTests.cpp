// The camera-facing strip: vertex values of a three-point line under a known camera computed here
// independently, the colour rules (start/end rounding and the five-entry table), and the edge
// cases of the side vector and the widths.

#include "Runtime/Camera/LineBuilder.h"

#include "Runtime/Core/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
struct Strip
{
    std::vector<LineStripVertex> vertices;
    float bounds[6];
};

Strip Build(LineParameters parameters, const std::vector<Vector3f>& points)
{
    Strip strip;
    strip.vertices.resize(points.size() * 2);
    const float inf = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i)
    {
        strip.bounds[i] = inf;
        strip.bounds[i + 3] = -inf;
    }
    parameters.outVertices = strip.vertices.data();
    parameters.outBounds = strip.bounds;
    BuildLineStrip(parameters, points.data(), int(points.size()));
    return strip;
}

// A view looking down -z from (0, 0, 10): camera space is world space moved by -10 in z.
Matrix4x4f KnownView()
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(0, 0, -10));
    return m;
}
} // namespace

TEST(LineBuilder, ThreePointsUnderAKnownCameraGiveTheComputedVertices)
{
    LineParameters parameters;
    parameters.worldToCamera = KnownView();
    parameters.startWidth = 1.0f;
    parameters.endWidth = 3.0f;
    parameters.m_StartColor = ColorRGBA32{255, 0, 10, 255};
    parameters.m_EndColor = ColorRGBA32{0, 255, 200, 0};
    const std::vector<Vector3f> points = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(2, 2, 0)};
    const Strip strip = Build(parameters, points);
    ASSERT_EQ(6u, strip.vertices.size());
    for (int i = 0; i < 3; ++i)
    {
        // Camera-space point c and direction d (the last point keeps the last segment's).
        const double cx = points[i].x, cy = points[i].y, cz = points[i].z - 10.0;
        const int from = i < 2 ? i : 1;
        const double dx = points[from + 1].x - points[from].x, dy = points[from + 1].y - points[from].y,
                     dz = points[from + 1].z - points[from].z;
        double sx = cy * dz - cz * dy, sy = cz * dx - cx * dz;
        const double length = std::sqrt(sx * sx + sy * sy);
        sx /= length;
        sy /= length;
        const double t = i / 2.0;
        const double half = ((1 - t) * 1.0 + t * 3.0) * 0.5;
        const LineStripVertex& top = strip.vertices[size_t(i) * 2];
        const LineStripVertex& bottom = strip.vertices[size_t(i) * 2 + 1];
        EXPECT_NEAR(cx + half * sx, top.position.x, 1e-5) << i;
        EXPECT_NEAR(cy + half * sy, top.position.y, 1e-5) << i;
        EXPECT_NEAR(cz, top.position.z, 1e-5) << i;
        EXPECT_NEAR(cx - half * sx, bottom.position.x, 1e-5) << i;
        EXPECT_NEAR(cy - half * sy, bottom.position.y, 1e-5) << i;
        EXPECT_FLOAT_EQ(float(t), top.u);
        EXPECT_EQ(1.0f, top.v);
        EXPECT_EQ(0.0f, bottom.v);
        // Channels as bytes / 255, blended, clamped, times 255 plus a half, truncated.
        const auto channel = [t](int a, int b) {
            double value = (1 - t) * (a / 255.0) + t * (b / 255.0);
            return int(std::min(std::max(value, 0.0), 1.0) * 255.0 + 0.5);
        };
        EXPECT_EQ(channel(255, 0), top.color.r) << i;
        EXPECT_EQ(channel(0, 255), top.color.g) << i;
        EXPECT_EQ(channel(10, 200), top.color.b) << i;
        EXPECT_EQ(channel(255, 0), top.color.a) << i;
        EXPECT_EQ(top.color.b, bottom.color.b);
    }
    // t = 0.5: 0.5 * 10/255 + 0.5 * 200/255 = 105 / 255 -> 105.
    EXPECT_EQ(105, strip.vertices[2].color.b);
    // Bounds of the points themselves, world space, widths not added.
    EXPECT_EQ(0.0f, strip.bounds[0]);
    EXPECT_EQ(0.0f, strip.bounds[1]);
    EXPECT_EQ(2.0f, strip.bounds[3]);
    EXPECT_EQ(2.0f, strip.bounds[4]);
    EXPECT_EQ(0.0f, strip.bounds[5]);
}

TEST(LineBuilder, EdgeCasesOfTheSideVectorAndTheWidths)
{
    LineParameters parameters;
    parameters.worldToCamera = KnownView();
    struct Case
    {
        const char* what;
        std::vector<Vector3f> points;
        float startWidth, endWidth;
        // Expected half width along the side at each point (0 where both vertices coincide).
        std::vector<float> halfWidths;
    } cases[] = {
        {"two points", {Vector3f(0, 0, 0), Vector3f(1, 0, 0)}, 1, 1, {0.5f, 0.5f}},
        {"equal consecutive points", {Vector3f(1, 1, 0), Vector3f(1, 1, 0), Vector3f(3, 1, 0)}, 1, 1, {0, 0.5f, 0.5f}},
        // From the camera at the origin of camera space through (0, 0, -10) and on: d parallel to c.
        {"straight away from the camera", {Vector3f(0, 0, 0), Vector3f(0, 0, -5), Vector3f(1, 0, -5)}, 1, 1,
         {0, 0.5f, 0.5f}},
        {"widths 0 and 2", {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0)}, 0, 2, {0, 0.5f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        parameters.startWidth = c.startWidth;
        parameters.endWidth = c.endWidth;
        const Strip strip = Build(parameters, c.points);
        ASSERT_EQ(c.points.size() * 2, strip.vertices.size()) << c.what;
        for (size_t i = 0; i < c.points.size(); ++i)
        {
            const Vector3f centre(c.points[i].x, c.points[i].y, c.points[i].z - 10.0f);
            const Vector3f top = strip.vertices[i * 2].position, bottom = strip.vertices[i * 2 + 1].position;
            EXPECT_NEAR(c.halfWidths[i], Magnitude(top - centre), 1e-5f) << c.what << " point " << i;
            EXPECT_NEAR(c.halfWidths[i], Magnitude(bottom - centre), 1e-5f) << c.what << " point " << i;
        }
        EXPECT_EQ(0.0f, strip.vertices.front().u) << c.what;
        EXPECT_EQ(1.0f, strip.vertices.back().u) << c.what;
    }
    // The last point's side is the last segment's: a bend at the end does not turn it.
    parameters.startWidth = parameters.endWidth = 2.0f;
    const Strip bent = Build(parameters, {Vector3f(0, 0, 0), Vector3f(0, 3, 0), Vector3f(4, 3, 0)});
    const Vector3f lastSide = bent.vertices[4].position - bent.vertices[5].position;
    const Vector3f middleSide = bent.vertices[2].position - bent.vertices[3].position;
    // Segment 1 runs along +x, so the side of points 1 and 2 lies along y.
    EXPECT_NEAR(0.0f, lastSide.x, 1e-5f);
    EXPECT_NEAR(2.0f, std::fabs(lastSide.y), 1e-5f);
    EXPECT_NEAR(0.0f, Magnitude(lastSide - middleSide), 1e-5f);
}

TEST(LineBuilder, TheColourTablePutsTheLastPointAtTheFourthEntryAndFraction255)
{
    const ColorRGBA32 table[5] = {{0, 0, 0, 255}, {100, 0, 0, 255}, {200, 0, 0, 255}, {0, 40, 0, 255}, {255, 0, 0, 0}};
    LineParameters parameters;
    parameters.colorTable = table;
    std::vector<Vector3f> points;
    for (int i = 0; i < 9; ++i)
        points.push_back(Vector3f(float(i), 0, 0));
    const Strip strip = Build(parameters, points);
    for (int i = 0; i < 9; ++i)
    {
        const double t = i / 8.0;
        const uint32_t u = uint32_t(t * 262143.0);
        const uint32_t k = u >> 16, f = (u >> 8) & 255;
        const auto mix = [f](int a, int b) { return int(a + std::floor((b - a) * double(f) / 256.0)); };
        const ColorRGBA32& color = strip.vertices[size_t(i) * 2].color;
        EXPECT_EQ(mix(table[k].r, table[k + 1].r), color.r) << i;
        EXPECT_EQ(mix(table[k].g, table[k + 1].g), color.g) << i;
        EXPECT_EQ(mix(table[k].a, table[k + 1].a), color.a) << i;
        if (i == 8)
        {
            EXPECT_EQ(3u, k);
            EXPECT_EQ(255u, f);
        }
    }
    // The last point: 255/256 of the way from the fourth colour to the fifth (the floor takes a
    // falling channel all the way: 255 + floor(-255 * 255 / 256) = 0).
    EXPECT_EQ(254, strip.vertices[16].color.r);
    EXPECT_EQ(0, strip.vertices[16].color.g);
    EXPECT_EQ(0, strip.vertices[16].color.a);
    // The first point sits on the first entry; t = 1/4 truncates to just below the second.
    EXPECT_EQ(0, strip.vertices[0].color.r);
    EXPECT_EQ(99, strip.vertices[4].color.r);
}

TEST(LineBuilder, StartAndEndColoursFollowTheChannelRuleAtEveryPointOfALongLine)
{
    struct Case
    {
        ColorRGBA32 start, end;
    };
    const Case cases[] = {{{255, 0, 10, 255}, {0, 255, 200, 0}}, {{1, 2, 3, 4}, {254, 253, 252, 251}}, {{7, 7, 7, 7}, {7, 7, 7, 7}}};
    std::vector<Vector3f> points;
    for (int i = 0; i < 1001; ++i)
        points.push_back(Vector3f(float(i), float(i % 3), 0));
    for (const Case& c : cases)
    {
        LineParameters parameters;
        parameters.m_StartColor = c.start;
        parameters.m_EndColor = c.end;
        const Strip strip = Build(parameters, points);
        const uint8_t starts[4] = {c.start.r, c.start.g, c.start.b, c.start.a};
        const uint8_t ends[4] = {c.end.r, c.end.g, c.end.b, c.end.a};
        for (size_t i = 0; i < points.size(); ++i)
        {
            const float t = float(i) / 1000.0f;
            const ColorRGBA32& color = strip.vertices[i * 2 + 1].color;
            const uint8_t got[4] = {color.r, color.g, color.b, color.a};
            for (int channel = 0; channel < 4; ++channel)
            {
                float value = (1.0f - t) * (float(starts[channel]) / 255.0f) + t * (float(ends[channel]) / 255.0f);
                value = std::min(std::max(value, 0.0f), 1.0f);
                ASSERT_EQ(int(value * 255.0f + 0.5f), int(got[channel])) << "point " << i << " channel " << channel;
            }
        }
    }
}

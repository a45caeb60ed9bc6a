#include "Runtime/Core/Math/PerlinNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(PerlinNoise2D, IsZeroOnTheLatticeAndMirroredAtBothAxes)
{
    EXPECT_EQ(PerlinNoise2D(3.0f, 7.0f), 0.0f);
    EXPECT_EQ(PerlinNoise2D(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(PerlinNoise2D(300.0f, 1e9f), 0.0f);
    const float points[][2] = {{0.5f, 0.25f}, {12.3f, 4.56f}, {255.9f, 256.1f}, {1000.75f, 0.125f}};
    for (const auto& p : points)
    {
        const float n = PerlinNoise2D(p[0], p[1]);
        EXPECT_NE(n, 0.0f) << p[0] << ", " << p[1];
        EXPECT_LT(std::fabs(n), 1.1f);
        EXPECT_EQ(n, PerlinNoise2D(-p[0], p[1]));
        EXPECT_EQ(n, PerlinNoise2D(p[0], -p[1]));
        EXPECT_EQ(n, PerlinNoise2D(-p[0], -p[1]));
    }
    // The cell repeats every 256 units.
    EXPECT_FLOAT_EQ(PerlinNoise2D(0.5f, 0.25f), PerlinNoise2D(256.5f, 0.25f));
}

TEST(PerlinNoise2D, ANonFiniteCoordinateGivesNaN)
{
    EXPECT_TRUE(std::isnan(PerlinNoise2D(std::numeric_limits<float>::infinity(), 1.0f)));
    EXPECT_TRUE(std::isnan(PerlinNoise2D(1.0f, std::numeric_limits<float>::quiet_NaN())));
}

namespace
{
struct NoiseSample
{
    float x, y, value;
};
// 10,000 seeded points computed by the independent oracle (Oracle/perlin_oracle.py).
const NoiseSample kOracleSamples[] = {
#include "Runtime/Core/Tests/Oracle/PerlinNoiseTable.inc"
};
} // namespace

TEST(PerlinNoise2D, MatchesTheIndependentOracle)
{
    const struct
    {
        float x, y, value;
    } readings[] = {{3, 7, 0}, {0.5f, 0.5f, -0.25f}, {1.25f, 2.75f, 0.1545210f}, {10.1f, 3.3f, 0.1488743f},
                    {123.456f, 78.9f, -0.2130170f}};
    for (const auto& r : readings)
        EXPECT_NEAR(r.value, PerlinNoise2D(r.x, r.y), 1e-6) << r.x << ", " << r.y;
    ASSERT_EQ(10000u, sizeof(kOracleSamples) / sizeof(kOracleSamples[0]));
    int misses = 0;
    for (const NoiseSample& s : kOracleSamples)
    {
        const float n = PerlinNoise2D(s.x, s.y);
        if (std::fabs(n - s.value) > 1e-6f && ++misses <= 5)
            ADD_FAILURE() << s.x << ", " << s.y << ": " << n << " vs " << s.value;
        EXPECT_EQ(n, PerlinNoise2D(-s.x, s.y));
    }
    EXPECT_EQ(0, misses);
}

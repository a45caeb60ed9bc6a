// The velocity sampler: presets, the early answers, the circles' preparation, candidate counts,
// walls and weights in the penalty, a head-on pass, a double-precision reference and bad input.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include "Runtime/Navigation/NavMesh/VelocitySampler.h"
#include "Runtime/Navigation/Tests/AvoidanceReference.h"

namespace
{
const float kZero[3] = {0.0f, 0.0f, 0.0f};

TEST(VelocitySampler, PresetsMatchTheTable)
{
    const uint8_t pattern[kAvoidancePresetCount][3] = {{7, 3, 3}, {5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < kAvoidancePresetCount; ++i)
    {
        const AvoidancePreset& p = DefaultAvoidancePreset(i);
        EXPECT_FLOAT_EQ(0.7f, p.velocityBias) << i;
        EXPECT_FLOAT_EQ(0.2f, p.desiredWeight) << i;
        EXPECT_FLOAT_EQ(0.1f, p.currentWeight) << i;
        EXPECT_FLOAT_EQ(0.8f, p.sideWeight) << i;
        EXPECT_FLOAT_EQ(1.0f, p.impactWeight) << i;
        EXPECT_FLOAT_EQ(2.0f, p.horizon) << i;
        EXPECT_EQ(pattern[i][0], p.divisions) << i;
        EXPECT_EQ(pattern[i][1], p.rings) << i;
        EXPECT_EQ(pattern[i][2], p.depth) << i;
    }
}

TEST(VelocitySampler, NothingToAvoidReturnsTheDesiredVelocityEvenAboveMaxSpeed)
{
    VelocitySampler sampler;
    const float desired[3] = {7.0f, 0.5f, -3.0f};
    float out[3] = {1, 1, 1};
    EXPECT_EQ(0, sampler.Sample(kZero, 0.5f, 1.0f, kZero, desired, DefaultAvoidancePreset(3), out));
    EXPECT_EQ(desired[0], out[0]);
    EXPECT_EQ(desired[1], out[1]);
    EXPECT_EQ(desired[2], out[2]);
}

TEST(VelocitySampler, TinyMaxSpeedGivesZero)
{
    VelocitySampler sampler;
    const float far[3] = {10, 0, 10}, desired[3] = {1, 0, 0};
    sampler.AddCircle(far, 0.5f, 0.5f, kZero, kZero);
    float out[3] = {1, 1, 1};
    EXPECT_EQ(0, sampler.Sample(kZero, 0.5f, 0.000009f, kZero, desired, DefaultAvoidancePreset(3), out));
    EXPECT_EQ(0.0f, out[0]);
    EXPECT_EQ(0.0f, out[1]);
    EXPECT_EQ(0.0f, out[2]);
}

struct SideCase
{
    float circleDesiredZ;
    float npZ;
};

class VelocitySamplerSide : public ::testing::TestWithParam<SideCase>
{
};

// A circle on the agent: dp becomes (1, 0, 0); the side normal flips with the desired-velocity
// cross product (here -dv.z).
TEST_P(VelocitySamplerSide, CircleOnTheAgentGetsUnitXAndTheRuleSide)
{
    VelocitySampler sampler;
    const float pos[3] = {2, 1, 3}, circleDesired[3] = {0, 0, GetParam().circleDesiredZ};
    sampler.AddCircle(pos, 0.5f, 0.5f, kZero, circleDesired);
    sampler.Prepare(pos, 1.0f, kZero, DefaultAvoidancePreset(3));
    const AvoidanceCircle& c = sampler.GetCircle(0);
    EXPECT_FLOAT_EQ(1.0f, c.dp[0]);
    EXPECT_FLOAT_EQ(0.0f, c.dp[1]);
    EXPECT_FLOAT_EQ(0.0f, c.dp[2]);
    EXPECT_FLOAT_EQ(0.0f, c.np[0]);
    EXPECT_FLOAT_EQ(GetParam().npZ, c.np[2]);
}

INSTANTIATE_TEST_SUITE_P(Rule, VelocitySamplerSide,
                         ::testing::Values(SideCase{0.0f, 1.0f}, SideCase{1.0f, 1.0f}, SideCase{-1.0f, -1.0f}));

struct CountCase
{
    int preset;
    float desiredX;
    int expected;
};

class VelocitySamplerCount : public ::testing::TestWithParam<CountCase>
{
};

// Desired 0 keeps every candidate within max speed: every pattern point of every round is scored.
// Desired 2 at max speed 1 puts every first-round candidate beyond it: none is scored, the centre
// falls back to 0 and only the later rounds (around 0) score.
TEST_P(VelocitySamplerCount, CountsTheScoredCandidates)
{
    VelocitySampler sampler;
    const float far[3] = {20, 0, 20}, desired[3] = {GetParam().desiredX, 0, 0};
    sampler.AddCircle(far, 0.5f, 0.5f, kZero, kZero);
    float out[3];
    EXPECT_EQ(GetParam().expected,
              sampler.Sample(kZero, 0.5f, 1.0f, kZero, desired, DefaultAvoidancePreset(GetParam().preset), out));
    if (GetParam().expected == 0)
    {
        EXPECT_EQ(0.0f, out[0] * out[0] + out[2] * out[2]);
    }
    EXPECT_LE(out[0] * out[0] + out[2] * out[2], 1.002f);
}

INSTANTIATE_TEST_SUITE_P(Presets, VelocitySamplerCount,
                         ::testing::Values(CountCase{1, 0.0f, 11}, CountCase{2, 0.0f, 22},
                                           CountCase{3, 0.0f, 3 * (1 + 2 * 7)}, CountCase{4, 0.0f, 3 * (1 + 3 * 7)},
                                           CountCase{1, 2.0f, 0}, CountCase{4, 2.0f, 2 * (1 + 3 * 7)}));

TEST(VelocitySampler, PresetOneStaysWithinItsRoundWhenSomeCandidatesAreTooFast)
{
    VelocitySampler sampler;
    const float far[3] = {20, 0, 20}, desired[3] = {1.3f, 0, 0};
    sampler.AddCircle(far, 0.5f, 0.5f, kZero, kZero);
    float out[3];
    const int n = sampler.Sample(kZero, 0.5f, 1.0f, kZero, desired, DefaultAvoidancePreset(1), out);
    EXPECT_GT(n, 0);
    EXPECT_LT(n, 11);
}

struct WallCase
{
    float vz;
    float impactTerm;
};

class VelocitySamplerWall : public ::testing::TestWithParam<WallCase>
{
};

// A wall along x through the agent: heading +z runs into it at once (impact 1 / 0.1), heading -z
// the wall faces away and only the horizon counts (1 / 1.1).
TEST_P(VelocitySamplerWall, TouchingWallPenalty)
{
    VelocitySampler sampler;
    const float a[3] = {-1, 0, 0}, b[3] = {1, 0, 0};
    sampler.AddSegment(a, b);
    const float v[3] = {0, 0, GetParam().vz};
    sampler.Prepare(kZero, 1.0f, v, DefaultAvoidancePreset(3));
    EXPECT_EQ(1, sampler.GetSegment(0).touching);
    EXPECT_NEAR(GetParam().impactTerm, sampler.Penalty(v, kZero, 0.5f, v, v), 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Facing, VelocitySamplerWall,
                         ::testing::Values(WallCase{1.0f, 10.0f}, WallCase{-1.0f, 1.0f / 1.1f}));

TEST(VelocitySampler, NeighbourOfWeightZeroMovesWithTheAgent)
{
    const float pos[3] = {0, 0, 0}, other[3] = {1.5f, 0, 0.2f}, vel[3] = {0.6f, 0, 0.1f}, fast[3] = {-4, 0, 3};
    VelocitySampler weightless, moving;
    weightless.AddCircle(other, 0.5f, 0.0f, fast, kZero);
    moving.AddCircle(other, 0.5f, 1.0f, vel, kZero);
    weightless.Prepare(pos, 1.0f, vel, DefaultAvoidancePreset(3));
    moving.Prepare(pos, 1.0f, vel, DefaultAvoidancePreset(3));
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int i = 0; i < 50; ++i)
    {
        const float v[3] = {unit(random), 0, unit(random)};
        EXPECT_FLOAT_EQ(moving.Penalty(v, pos, 0.5f, vel, vel), weightless.Penalty(v, pos, 0.5f, vel, vel));
    }
    // And it differs from a neighbour that is taken to keep its own velocity.
    VelocitySampler full;
    full.AddCircle(other, 0.5f, 1.0f, fast, kZero);
    full.Prepare(pos, 1.0f, vel, DefaultAvoidancePreset(3));
    const float v[3] = {1, 0, 0};
    EXPECT_NE(full.Penalty(v, pos, 0.5f, vel, vel), weightless.Penalty(v, pos, 0.5f, vel, vel));
}

TEST(VelocitySampler, HeadOnAgentsPassWithoutOverlappingMoreThanATenth)
{
    float pos[2][3] = {{-4, 0, 0}, {4, 0, 0}}, vel[2][3] = {{1, 0, 0}, {-1, 0, 0}};
    const float desired[2][3] = {{1, 0, 0}, {-1, 0, 0}};
    float closest = 1e9f;
    for (int step = 0; step < 200; ++step)
    {
        float next[2][3];
        for (int a = 0; a < 2; ++a)
        {
            const int o = 1 - a;
            VelocitySampler sampler;
            sampler.AddCircle(pos[o], 0.5f, 0.5f, vel[o], desired[o]);
            sampler.Sample(pos[a], 0.5f, 1.0f, vel[a], desired[a], DefaultAvoidancePreset(3), next[a]);
        }
        for (int a = 0; a < 2; ++a)
            for (int k = 0; k < 3; ++k)
            {
                vel[a][k] = next[a][k];
                pos[a][k] += vel[a][k] * 0.1f;
            }
        const float dx = pos[0][0] - pos[1][0], dz = pos[0][2] - pos[1][2];
        closest = std::fmin(closest, std::sqrt(dx * dx + dz * dz));
    }
    EXPECT_GE(closest, 0.9f);
    EXPECT_GT(pos[0][0], pos[1][0] + 1.0f) << "they passed each other";
}

TEST(VelocitySampler, PenaltyAgreesWithADoublePrecisionReference)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coord(-3.0f, 3.0f), speed(-1.5f, 1.5f), radius(0.2f, 1.0f);
    const float weights[3] = {0.0f, 0.5f, 1.0f};
    for (int scene = 0; scene < 20; ++scene)
    {
        VelocitySampler sampler;
        navtest::RefCircle<double> circles[8];
        navtest::RefSegment<double> segments[8];
        const float p[3] = {coord(random) * 0.2f, 0, coord(random) * 0.2f};
        const float vel[3] = {speed(random), 0, speed(random)}, dvel[3] = {speed(random), 0, speed(random)};
        const int nc = 1 + scene % 8, ns = scene % 5;
        for (int i = 0; i < nc; ++i)
        {
            const float cp[3] = {coord(random), 0, coord(random)}, cv[3] = {speed(random), 0, speed(random)},
                        cd[3] = {speed(random), 0, speed(random)};
            const float r = radius(random), w = weights[i % 3];
            sampler.AddCircle(cp, r, w, cv, cd);
            for (int k = 0; k < 3; ++k)
            {
                circles[i].pos[k] = cp[k];
                circles[i].vel[k] = cv[k];
                circles[i].dvel[k] = cd[k];
            }
            circles[i].radius = r;
            circles[i].weight = w;
        }
        for (int i = 0; i < ns; ++i)
        {
            float s[3] = {coord(random), 0, coord(random)}, e[3] = {coord(random), 0, coord(random)};
            if (i == 0)
            {
                // One wall through the agent, so the touching rule is exercised too.
                s[0] = p[0] - 1.0f;
                s[2] = p[2];
                e[0] = p[0] + 1.0f;
                e[2] = p[2];
            }
            sampler.AddSegment(s, e);
            for (int k = 0; k < 3; ++k)
            {
                segments[i].start[k] = s[k];
                segments[i].end[k] = e[k];
            }
        }
        const AvoidancePreset& preset = DefaultAvoidancePreset(3);
        const float maxSpeed = 1.5f;
        sampler.Prepare(p, maxSpeed, dvel, preset);
        const navtest::RefWeights w{preset.desiredWeight, preset.currentWeight, preset.sideWeight,
                                    preset.impactWeight, preset.horizon};
        const double dp[3] = {p[0], p[1], p[2]}, dvl[3] = {vel[0], vel[1], vel[2]}, ddv[3] = {dvel[0], dvel[1], dvel[2]};
        for (int c = 0; c < 50; ++c)
        {
            const float v[3] = {speed(random), 0, speed(random)};
            const double dv[3] = {v[0], v[1], v[2]};
            const double expected = navtest::ReferencePenalty<double>(dv, dp, 0.5, dvl, ddv, maxSpeed, w, circles, nc,
                                                                      segments, ns);
            EXPECT_NEAR(expected, sampler.Penalty(v, p, 0.5f, vel, dvel), 1e-4) << scene << " " << c;
        }
    }
}

TEST(VelocitySampler, BadInputGivesAFiniteVelocityOrZero)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float bad[3] = {nan, 0, inf}, good[3] = {1, 0, 1}, desired[3] = {1, 0, 0};
    const float values[] = {nan, inf, -inf, 1.0f};
    for (float value : values)
    {
        VelocitySampler sampler;
        const float odd[3] = {value, 0, 2}, far[3] = {2, 0, 2};
        for (int i = 0; i < 9; ++i)
        {
            sampler.AddCircle(i % 2 ? odd : far, i % 3 ? value : 0.5f, 0.5f, i % 4 ? good : odd, odd);
            sampler.AddSegment(i % 2 ? odd : good, far);
        }
        EXPECT_LE(sampler.GetCircleCount(), 8);
        EXPECT_LE(sampler.GetSegmentCount(), 8);
        const float* inputs[3] = {bad, odd, good};
        for (const float* in : inputs)
        {
            float out[3] = {0, 0, 0};
            sampler.Sample(in, value, value, in, in, DefaultAvoidancePreset(3), out);
            EXPECT_TRUE(std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]));
            sampler.Sample(good, 0.5f, 1.0f, good, desired, DefaultAvoidancePreset(3), out);
            EXPECT_TRUE(std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]));
        }
    }
    VelocitySampler empty;
    float out[3] = {1, 1, 1};
    empty.Sample(good, 0.5f, 1.0f, good, bad, DefaultAvoidancePreset(3), out);
    EXPECT_EQ(0.0f, out[0]);
}
} // namespace

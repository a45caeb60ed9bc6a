// The gradient's pre-sampled fast form against its plain evaluation, and the colour choice of
// the particle modules.

#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/Tests/ParticlesTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <random>

using namespace ParticlesTestSupport;

namespace
{
GradientColorKey ColorKey(float r, float g, float b, float time) { return GradientColorKey{ColorRGBA(r, g, b, 1.0f), time}; }

void ExpectColor(ColorRGBA32 c, int r, int g, int b, int a, const char* what)
{
    EXPECT_EQ(c.r, r) << what;
    EXPECT_EQ(c.g, g) << what;
    EXPECT_EQ(c.b, b) << what;
    EXPECT_EQ(c.a, a) << what;
}
} // namespace

TEST(FastGradient, DistinctSortedTimesAndTheirReciprocals)
{
    GradientNEW gradient;
    const GradientColorKey colors[] = {ColorKey(1, 0, 0, 0.0f), ColorKey(0, 1, 0, 0.5f), ColorKey(0, 0, 1, 1.0f)};
    const GradientAlphaKey alphas[] = {{1.0f, 0.0f}, {0.5f, 1.0f}};
    gradient.SetKeys(colors, 3, alphas, 2);
    FastGradient fast;
    gradient.BuildFastGradient(fast);
    ASSERT_EQ(fast.count, 3);
    EXPECT_EQ(fast.times[0], 0u);
    EXPECT_EQ(fast.times[1], 32768u);
    EXPECT_EQ(fast.times[2], 65535u);
    EXPECT_EQ(fast.inverseSpans[1], 513u);
    EXPECT_EQ(fast.inverseSpans[2], 513u);

    // Keys stored unsorted and repeated (as a file may hold them): sorted, duplicates removed.
    gradient.m_ColorTimes[0] = 40000;
    gradient.m_ColorTimes[1] = 10000;
    gradient.m_ColorTimes[2] = 40000;
    gradient.m_AlphaTimes[0] = 10000;
    gradient.m_AlphaTimes[1] = 65535;
    gradient.BuildFastGradient(fast);
    ASSERT_EQ(fast.count, 3);
    EXPECT_EQ(fast.times[0], 10000u);
    EXPECT_EQ(fast.times[1], 40000u);
    EXPECT_EQ(fast.times[2], 65535u);
}

// Both forms floor their blends. The fast form samples the gradient (floored) at the key times of
// both kinds and blends the samples (floored again), so where a time of one kind falls inside a
// span of the other the two floors may add up to two steps; at the channel's own key times it is
// exact, so with shared key times it stays within one step.
TEST(FastGradient, FollowsThePlainEvaluationWithinTwoFloors)
{
    std::mt19937 engine(104);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int g = 0; g < 100; ++g)
    {
        GradientNEW gradient;
        GradientColorKey colors[8];
        GradientAlphaKey alphas[8];
        const int colorCount = 1 + int(engine() % 8), alphaCount = 1 + int(engine() % 8);
        for (int i = 0; i < colorCount; ++i)
            colors[i] = ColorKey(unit(engine), unit(engine), unit(engine), unit(engine));
        for (int i = 0; i < alphaCount; ++i)
            alphas[i] = GradientAlphaKey{unit(engine), unit(engine)};
        // Every other gradient shares its colour key times with its alpha keys.
        const bool shared = g % 2 == 0;
        if (shared)
            for (int i = 0; i < colorCount; ++i)
                alphas[i].time = colors[i].time;
        gradient.SetKeys(colors, colorCount, alphas, shared ? colorCount : alphaCount);
        FastGradient fast;
        gradient.BuildFastGradient(fast);
        ASSERT_LE(fast.count, 16);
        const int tolerance = shared ? 1 : 2;
        for (int s = 0; s < 10000; ++s)
        {
            const float t = unit(engine) * 1.2f - 0.1f;
            const GradientColorByte plain = gradient.Evaluate(t), quick = fast.Evaluate(t);
            ASSERT_LE(std::abs(plain.r - quick.r), tolerance) << g << " at " << t;
            ASSERT_LE(std::abs(plain.g - quick.g), tolerance) << g << " at " << t;
            ASSERT_LE(std::abs(plain.b - quick.b), tolerance) << g << " at " << t;
            ASSERT_LE(std::abs(plain.a - quick.a), tolerance) << g << " at " << t;
        }
    }
}

TEST(FastGradient, RedToBlueAtHalfAndFewerThanTwoTimesIsWhite)
{
    GradientNEW gradient;
    const GradientColorKey colors[] = {ColorKey(1, 0, 0, 0.0f), ColorKey(0, 0, 1, 1.0f)};
    gradient.SetColorKeys(colors, 2);
    FastGradient fast;
    gradient.BuildFastGradient(fast);
    const GradientColorByte quick = fast.Evaluate(0.5f), plain = gradient.Evaluate(0.5f);
    ExpectColor(ColorRGBA32{quick.r, quick.g, quick.b, quick.a}, 127, 0, 127, 255, "fast");
    ExpectColor(ColorRGBA32{plain.r, plain.g, plain.b, plain.a}, 127, 0, 127, 255, "plain");

    FastGradient single{};
    single.count = 1;
    single.colors[0] = 0x11223344u;
    const GradientColorByte white = single.Evaluate(0.5f);
    ExpectColor(ColorRGBA32{white.r, white.g, white.b, white.a}, 255, 255, 255, 255, "one time");
}

TEST(FastGradient, StoredCountsAboveEightNeverReachPastSixteenTimes)
{
    StoredBytes stored;
    for (int i = 0; i < 8; ++i)
        stored.Add(uint32_t(0xFF000000u | i));
    for (int i = 0; i < 16; ++i)
        stored.Add(uint16_t(i * 4000));
    stored.Add(uint8_t(200)).Add(uint8_t(9)).Align();
    GradientNEW gradient;
    ReadValue(gradient, stored.bytes);
    EXPECT_EQ(gradient.m_NumColorKeys, 8);
    EXPECT_EQ(gradient.m_NumAlphaKeys, 8);
    FastGradient fast;
    gradient.BuildFastGradient(fast);
    EXPECT_EQ(fast.count, 16);
    fast.count = 200;  // a damaged count is still read as at most 16 times
    fast.Evaluate(0.9f);
}

namespace
{
struct GradientModeRow
{
    const char* name;
    int mode;
    uint8_t random;
    ColorRGBA32 expected;
};

std::ostream& operator<<(std::ostream& out, const GradientModeRow& row) { return out << row.name; }

class MinMaxGradientModes : public ::testing::TestWithParam<GradientModeRow>
{
};

TEST_P(MinMaxGradientModes, EvaluatesByState)
{
    const GradientModeRow& row = GetParam();
    MinMaxGradient gradient;
    gradient.minColor = ColorRGBA32{0, 0, 0, 0};
    gradient.maxColor = ColorRGBA32{255, 255, 255, 255};
    const GradientColorKey redToBlue[] = {ColorKey(1, 0, 0, 0.0f), ColorKey(0, 0, 1, 1.0f)};
    const GradientColorKey greenToGreen[] = {ColorKey(0, 1, 0, 0.0f), ColorKey(0, 1, 0, 1.0f)};
    gradient.maxGradient.SetColorKeys(redToBlue, 2);
    gradient.minGradient.SetColorKeys(greenToGreen, 2);
    gradient.minMaxState = int16_t(row.mode);
    ExpectColor(gradient.Evaluate(0.5f, row.random), row.expected.r, row.expected.g, row.expected.b, row.expected.a,
                row.name);
    if (row.mode == GradientModeTwoGradients)
    {
        FastGradient max, min;
        gradient.PrepareFastGradients(max, min);
        ExpectColor(MinMaxGradient::EvaluateFastTwoGradients(max, min, 0.5f, row.random), row.expected.r,
                    row.expected.g, row.expected.b, row.expected.a, "fast");
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, MinMaxGradientModes,
    ::testing::Values(GradientModeRow{"ColorIsMaxColor", GradientModeColor, 0, {255, 255, 255, 255}},
                      GradientModeRow{"GradientAtTime", GradientModeGradient, 0, {127, 0, 127, 255}},
                      GradientModeRow{"TwoColorsAtZeroIsMin", GradientModeTwoColors, 0, {0, 0, 0, 0}},
                      GradientModeRow{"TwoColorsBlendFloors", GradientModeTwoColors, 255, {254, 254, 254, 254}},
                      GradientModeRow{"TwoGradientsAtZeroIsMin", GradientModeTwoGradients, 0, {0, 255, 0, 255}},
                      GradientModeRow{"TwoGradientsHalfway", GradientModeTwoGradients, 128, {63, 127, 63, 255}}),
    [](const ::testing::TestParamInfo<GradientModeRow>& info) { return std::string(info.param.name); });
} // namespace

TEST(MinMaxGradient, StoredFormReadsAndWritesBack)
{
    StoredBytes stored;
    stored.AddDefaultGradient().AddDefaultGradient();
    stored.Add(uint32_t(0x04030201u)).Add(uint32_t(0xFFFFFFFFu)).Add(int16_t(2)).Align();
    MinMaxGradient gradient;
    EXPECT_EQ(ReadValue(gradient, stored.bytes), stored.bytes.size());
    ExpectColor(gradient.minColor, 1, 2, 3, 4, "minColor");
    EXPECT_EQ(gradient.minMaxState, GradientModeTwoColors);
    EXPECT_EQ(WriteValue(gradient), stored.bytes);
    EXPECT_EQ(ChildNames(TreeOf(gradient)),
              (std::vector<std::string>{"maxGradient", "minGradient", "minColor", "maxColor", "minMaxState"}));
}

namespace
{
struct FloatColorRow
{
    float value;
    uint8_t expected;
};

class ColorFromFloats : public ::testing::TestWithParam<FloatColorRow>
{
};

TEST_P(ColorFromFloats, ClampsAndRoundsEachChannel)
{
    const float v = GetParam().value;
    const ColorRGBA32 c = ColorRGBA32FromFloats(v, 0.5f, v, 1.0f);
    EXPECT_EQ(c.r, GetParam().expected);
    EXPECT_EQ(c.b, GetParam().expected);
    EXPECT_EQ(c.g, 128);
    EXPECT_EQ(c.a, 255);
}

INSTANTIATE_TEST_SUITE_P(Channels, ColorFromFloats,
                         ::testing::Values(FloatColorRow{-0.5f, 0}, FloatColorRow{0.0f, 0}, FloatColorRow{0.2f, 51},
                                           FloatColorRow{1.0f, 255}, FloatColorRow{1.7f, 255},
                                           FloatColorRow{std::numeric_limits<float>::quiet_NaN(), 0}));
} // namespace

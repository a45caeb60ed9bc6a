// The curve value of the particle modules: evaluation by mode, the two polynomial forms against
// the curve they come from, integrals, value ranges, the stored form and damaged values.

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Tests/ParticlesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace ParticlesTestSupport;

namespace
{
typedef std::vector<std::pair<float, float>> Keys;

void SetKeys(AnimationCurve& curve, const Keys& keys)
{
    std::vector<Keyframe> frames;
    for (const auto& key : keys)
        frames.emplace_back(key.first, key.second);
    curve.Assign(frames.data(), int(frames.size()), kCurveWrapClamp, kCurveWrapClamp);
}

Keys EvenKeys(int n)
{
    Keys keys;
    for (int i = 0; i < n; ++i)
        keys.emplace_back(float(i) / float(n - 1), float(i % 3));
    return keys;
}

const float kCurveTimesScalar = std::numeric_limits<float>::quiet_NaN();

struct CurveRow
{
    const char* name;
    Keys maxKeys;
    Keys minKeys;
    MinMaxCurveMode mode;
    float scalar;
    float time, random;
    float expected;       // kCurveTimesScalar: maxCurve(time) × scalar
    bool twoSegments;     // a TwoSegmentPolynomial builds from maxCurve
    int segments;         // segments of the SegmentedPolynomial, 0 when it does not fit
};

std::ostream& operator<<(std::ostream& out, const CurveRow& row) { return out << row.name; }

class MinMaxCurveTable : public ::testing::TestWithParam<CurveRow>
{
};

TEST_P(MinMaxCurveTable, EvaluatesAndBuildsItsForms)
{
    const CurveRow& row = GetParam();
    MinMaxCurve curve;
    SetKeys(curve.GetMaxCurve(), row.maxKeys);
    if (!row.minKeys.empty())
        SetKeys(curve.GetMinCurve(), row.minKeys);
    curve.SetScalar(row.scalar);
    curve.SetMode(row.mode);
    EXPECT_EQ(curve.CachesValid(), row.twoSegments);
    const float expected = std::isnan(row.expected) ? curve.GetMaxCurve().Evaluate(row.time) * row.scalar : row.expected;
    EXPECT_NEAR(curve.Evaluate(row.time, row.random), expected, 1e-6f);

    TwoSegmentPolynomial two;
    EXPECT_EQ(two.BuildFromCurve(curve.GetMaxCurve(), row.scalar), row.twoSegments);
    SegmentedPolynomial segmented;
    EXPECT_EQ(segmented.BuildFromCurve(curve.GetMaxCurve(), row.scalar), row.segments > 0);
    if (row.segments > 0)
    {
        ASSERT_EQ(segmented.segmentCount, row.segments);
        EXPECT_EQ(segmented.segmentEnds[row.segments - 1], 1.01f);
        EXPECT_NEAR(segmented.Evaluate(row.time), curve.GetMaxCurve().Evaluate(row.time) * row.scalar, 1e-5f);
    }
    EXPECT_EQ(curve.FitsSegmentedPolynomial(), row.segments > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Curves, MinMaxCurveTable,
    ::testing::Values(
        CurveRow{"TwoConstantsBlendFirstKeys", {{0.0f, 4.0f}, {1.0f, 9.0f}}, {{0.0f, 2.0f}, {1.0f, -5.0f}},
                 CurveModeTwoConstants, 1.0f, 0.83f, 0.5f, 3.0f, true, 1},
        CurveRow{"CurveTimesScalar", {{0.0f, 0.0f}, {1.0f, 2.0f}}, {}, CurveModeCurve, 3.0f, 0.5f, 0.2f,
                 kCurveTimesScalar, true, 1},
        CurveRow{"InteriorKeysNeedConstantEnds", {{0.2f, 1.0f}, {0.8f, 3.0f}}, {}, CurveModeCurve, 1.0f, 0.1f, 1.0f,
                 1.0f, false, 3},
        CurveRow{"NineKeysFitEightSegments", EvenKeys(9), {}, CurveModeCurve, 1.0f, 0.3f, 1.0f, kCurveTimesScalar,
                 false, 8},
        CurveRow{"TenKeysDoNotFit", EvenKeys(10), {}, CurveModeCurve, 1.0f, 0.3f, 1.0f, kCurveTimesScalar, false, 0},
        CurveRow{"LastKeyWithinToleranceOfOne", {{0.0f, 0.0f}, {0.4f, 1.0f}, {0.99995f, 0.5f}}, {}, CurveModeCurve,
                 2.0f, 0.7f, 1.0f, kCurveTimesScalar, true, 3},
        CurveRow{"TwoKeysEndingJustShortOfOne", {{0.0f, 0.0f}, {0.99995f, 2.0f}}, {}, CurveModeCurve, 1.0f, 1.0f, 1.0f,
                 2.0f, true, 2},
        CurveRow{"FourKeysGoThroughTheCurve", {{0.0f, 0.0f}, {0.3f, 1.0f}, {0.6f, -1.0f}, {1.0f, 2.0f}}, {},
                 CurveModeCurve, 1.5f, 0.45f, 1.0f, kCurveTimesScalar, false, 3}),
    [](const ::testing::TestParamInfo<CurveRow>& info) { return std::string(info.param.name); });
} // namespace

TEST(MinMaxCurve, DefaultIsScalarOneWithFlatCurves)
{
    MinMaxCurve curve;
    EXPECT_EQ(curve.GetMode(), CurveModeScalar);
    EXPECT_EQ(curve.GetScalar(), 1.0f);
    EXPECT_EQ(curve.Evaluate(0.3f, 0.7f), 1.0f);
    curve.SetMode(CurveModeTwoCurves);
    // Blend of the min curve (0) and the max curve (1).
    EXPECT_NEAR(curve.Evaluate(0.5f, 0.25f), 0.25f, 1e-6f);
}

TEST(MinMaxCurve, ConstantIntegratesToTAndHalfTSquared)
{
    AnimationCurve one;
    SetKeys(one, {{0.0f, 1.0f}, {1.0f, 1.0f}});
    TwoSegmentPolynomial two;
    ASSERT_TRUE(two.BuildFromCurve(one, 1.0f));
    TwoSegmentPolynomial twice = two;
    two.Integrate();
    twice.DoubleIntegrate();
    SegmentedPolynomial segmented;
    segmented.BuildConstant(1.0f);
    SegmentedPolynomial segmentedTwice = segmented;
    segmented.Integrate();
    segmentedTwice.DoubleIntegrate();
    for (float t : {0.3f, 0.9f, 1.0f})
    {
        EXPECT_NEAR(two.EvaluateIntegral(t), t, 1e-6f) << t;
        EXPECT_NEAR(twice.EvaluateDoubleIntegral(t), t * t / 2, 1e-6f) << t;
        EXPECT_NEAR(segmented.EvaluateIntegral(t), t, 1e-6f) << t;
        EXPECT_NEAR(segmentedTwice.EvaluateDoubleIntegral(t), t * t / 2, 1e-6f) << t;
    }
    EXPECT_NEAR(twice.EvaluateDoubleIntegral(0.3f), 0.045f, 1e-7f);
}

namespace
{
// A curve of 1 to 3 keys in [0, 1] (the first at 0 and the last at 1 for two or more) with
// random values and slopes.
void RandomCurve(std::mt19937& engine, AnimationCurve& curve)
{
    std::uniform_real_distribution<float> value(-2.0f, 2.0f), slope(-3.0f, 3.0f), middle(0.05f, 0.95f);
    const int n = 1 + int(engine() % 3);
    std::vector<Keyframe> keys;
    for (int i = 0; i < n; ++i)
    {
        const float time = n == 1 ? middle(engine) : (i == 0 ? 0.0f : (i == n - 1 ? 1.0f : middle(engine)));
        Keyframe key(time, value(engine));
        key.inSlope = slope(engine);
        key.outSlope = slope(engine);
        keys.push_back(key);
    }
    curve.Assign(keys.data(), n, kCurveWrapClamp, kCurveWrapClamp);
}

// ∫₀ᵗ and ∬₀ᵗ of curve × scale at the 4000 steps of a trapezoid rule.
void Trapezoid(AnimationCurve& curve, float scale, std::vector<double>& integral, std::vector<double>& twice)
{
    const int kSteps = 4000;
    integral.assign(kSteps + 1, 0.0);
    twice.assign(kSteps + 1, 0.0);
    double previous = curve.Evaluate(0.0f) * scale;
    for (int s = 1; s <= kSteps; ++s)
    {
        const double value = curve.Evaluate(float(s) / kSteps) * scale;
        integral[s] = integral[s - 1] + 0.5 / kSteps * (previous + value);
        twice[s] = twice[s - 1] + 0.5 / kSteps * (integral[s - 1] + integral[s]);
        previous = value;
    }
}
} // namespace

TEST(MinMaxCurve, PolynomialFormsMatchTheCurveOverRandomCurves)
{
    std::mt19937 engine(124);
    std::uniform_real_distribution<float> scales(-3.0f, 3.0f);
    for (int c = 0; c < 1000; ++c)
    {
        AnimationCurve curve;
        RandomCurve(engine, curve);
        const float scale = scales(engine);
        TwoSegmentPolynomial two;
        SegmentedPolynomial segmented;
        ASSERT_TRUE(two.BuildFromCurve(curve, scale)) << c;
        ASSERT_TRUE(segmented.BuildFromCurve(curve, scale)) << c;
        for (int s = 0; s <= 40; ++s)
        {
            const float t = s / 40.0f;
            const float expected = curve.Evaluate(t) * scale;
            ASSERT_NEAR(two.Evaluate(t), expected, 1e-5f) << c << " at " << t;
            ASSERT_NEAR(segmented.Evaluate(t), expected, 1e-5f) << c << " at " << t;
        }
        std::vector<double> integral, twice;
        Trapezoid(curve, scale, integral, twice);
        TwoSegmentPolynomial twoIntegral = two, twoTwice = two;
        SegmentedPolynomial segIntegral = segmented, segTwice = segmented;
        twoIntegral.Integrate();
        twoTwice.DoubleIntegrate();
        segIntegral.Integrate();
        segTwice.DoubleIntegrate();
        for (int s = 0; s <= 40; ++s)
        {
            const float t = s / 40.0f;
            ASSERT_NEAR(twoIntegral.EvaluateIntegral(t), integral[s * 100], 1e-4) << c << " at " << t;
            ASSERT_NEAR(segIntegral.EvaluateIntegral(t), integral[s * 100], 1e-4) << c << " at " << t;
            ASSERT_NEAR(twoTwice.EvaluateDoubleIntegral(t), twice[s * 100], 1e-4) << c << " at " << t;
            ASSERT_NEAR(segTwice.EvaluateDoubleIntegral(t), twice[s * 100], 1e-4) << c << " at " << t;
        }
    }
}

namespace
{
struct RangeRow
{
    const char* name;
    Keyframe keys[3];
    int count;
    float min, max;
};

std::ostream& operator<<(std::ostream& out, const RangeRow& row) { return out << row.name; }

Keyframe Key(float time, float value, float in, float out)
{
    Keyframe key(time, value);
    key.inSlope = in;
    key.outSlope = out;
    return key;
}

class MinMaxCurveValueRange : public ::testing::TestWithParam<RangeRow>
{
};

TEST_P(MinMaxCurveValueRange, FindsTheExtremes)
{
    const RangeRow& row = GetParam();
    MinMaxCurve curve;
    curve.GetMaxCurve().Assign(row.keys, row.count, kCurveWrapClamp, kCurveWrapClamp);
    curve.SetMode(CurveModeCurve);
    const std::pair<float, float> range = curve.GetValueRange();
    EXPECT_NEAR(range.first, row.min, 1e-5f);
    EXPECT_NEAR(range.second, row.max, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Curves, MinMaxCurveValueRange,
    ::testing::Values(RangeRow{"PeakAtAKey", {Key(0, 0, 0, 0), Key(0.5f, 2, 0, 0), Key(1, 0, 0, 0)}, 3, 0.0f, 2.0f},
                      // 4t(1 - t): the maximum 1 lies inside the only segment.
                      RangeRow{"PeakInsideASegment", {Key(0, 0, 0, 4), Key(1, 0, -4, 0)}, 2, 0.0f, 1.0f},
                      RangeRow{"Falling", {Key(0, 3, 0, 0), Key(1, -1, 0, 0)}, 2, -1.0f, 3.0f}),
    [](const ::testing::TestParamInfo<RangeRow>& info) { return std::string(info.param.name); });
} // namespace

TEST(MinMaxCurve, IntegratedRangesBracketTheSampledIntegrals)
{
    std::mt19937 engine(7);
    for (int c = 0; c < 200; ++c)
    {
        MinMaxCurve curve;
        RandomCurve(engine, curve.GetMaxCurve());
        RandomCurve(engine, curve.GetMinCurve());
        curve.SetScalar(1.5f);
        curve.SetMode(c % 2 ? CurveModeCurve : CurveModeTwoCurves);
        const std::pair<float, float> once = curve.GetIntegratedRange();
        const std::pair<float, float> twice = curve.GetDoubleIntegratedRange();
        std::vector<double> integral, doubleIntegral;
        for (AnimationCurve* side : {&curve.GetMaxCurve(), &curve.GetMinCurve()})
        {
            if (side == &curve.GetMinCurve() && curve.GetMode() == CurveModeCurve)
                continue;
            Trapezoid(*side, 1.5f, integral, doubleIntegral);
            for (size_t s = 0; s < integral.size(); s += 10)
            {
                ASSERT_GE(integral[s], once.first - 1e-4) << c << " step " << s;
                ASSERT_LE(integral[s], once.second + 1e-4) << c << " step " << s;
                // The double range is taken at 20 samples: between them it may be short by the
                // curvature over half a sample.
                ASSERT_GE(doubleIntegral[s], twice.first - 2e-3) << c << " step " << s;
                ASSERT_LE(doubleIntegral[s], twice.second + 2e-3) << c << " step " << s;
            }
        }
    }
}

TEST(MinMaxCurve, StoredFormAndReadingRebuildsTheCaches)
{
    StoredBytes stored;
    stored.Add(2.5f).AddCurve({{0.0f, 1.0f}, {1.0f, 3.0f}}).AddCurve({{0.0f, 0.0f}, {1.0f, 0.0f}}).Add(int16_t(1)).Align();
    MinMaxCurve curve;
    EXPECT_EQ(ReadValue(curve, stored.bytes), stored.bytes.size());
    EXPECT_TRUE(curve.CachesValid());
    EXPECT_EQ(curve.GetMode(), CurveModeCurve);
    EXPECT_NEAR(curve.Evaluate(1.0f, 1.0f), 7.5f, 1e-5f);
    EXPECT_EQ(WriteValue(curve), stored.bytes);

    // Four keys: read, but evaluated through the curve.
    StoredBytes long4;
    long4.Add(1.0f).AddCurve({{0.0f, 0.0f}, {0.25f, 1.0f}, {0.5f, 2.0f}, {1.0f, 3.0f}});
    long4.AddCurve({{0.0f, 0.0f}, {1.0f, 0.0f}}).Add(int16_t(1)).Align();
    ReadValue(curve, long4.bytes);
    EXPECT_FALSE(curve.CachesValid());
    EXPECT_NEAR(curve.Evaluate(0.5f, 1.0f), 2.0f, 1e-5f);

    const TypeTree tree = TreeOf(curve);
    EXPECT_EQ(tree.type, "MinMaxCurve");
    EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"scalar", "maxCurve", "minCurve", "minMaxState"}));
    EXPECT_EQ(tree.children.back().type, "SInt16");
    EXPECT_NE(tree.children.back().metaFlags & kMetaAlignBytes, 0u);
}

namespace
{
struct DamageRow
{
    const char* name;
    int keyCount;
    float keyValue;
    float scalar;
    int mode;
};

std::ostream& operator<<(std::ostream& out, const DamageRow& row) { return out << row.name; }

class MinMaxCurveDamage : public ::testing::TestWithParam<DamageRow>
{
};

TEST_P(MinMaxCurveDamage, EvaluatesInsideItsKeysWithInvalidCaches)
{
    const DamageRow& row = GetParam();
    MinMaxCurve curve;
    std::vector<Keyframe> keys;
    for (int i = 0; i < row.keyCount; ++i)
        keys.emplace_back(row.keyCount > 1 ? float(i) / float(row.keyCount - 1) : 0.0f, row.keyValue);
    curve.GetMaxCurve().Assign(keys.data(), int(keys.size()), kCurveWrapClamp, kCurveWrapClamp);
    curve.GetMinCurve().Assign(keys.data(), int(keys.size()), kCurveWrapClamp, kCurveWrapClamp);
    curve.SetScalar(row.scalar);
    curve.SetMode(row.mode);
    EXPECT_FALSE(curve.CachesValid());
    for (float t : {0.0f, 0.37f, 1.0f, 5.0f, -1.0f})
    {
        const float value = curve.Evaluate(t, 0.5f);
        if (row.mode == 9)
        {
            EXPECT_EQ(value, row.scalar) << "an unknown state acts as the scalar";
        }
    }
    curve.GetValueRange();
    curve.GetIntegratedRange();
    curve.GetDoubleIntegratedRange();
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(BadInput, MinMaxCurveDamage,
                         ::testing::Values(DamageRow{"TenThousandKeys", 10000, 1.0f, 1.0f, CurveModeTwoCurves},
                                           DamageRow{"NaNScalar", 2, 1.0f, kNaN, CurveModeCurve},
                                           DamageRow{"NaNKeys", 3, kNaN, 1.0f, CurveModeCurve},
                                           DamageRow{"UnknownState", 2, 1.0f, 4.0f, 9}),
                         [](const ::testing::TestParamInfo<DamageRow>& info) { return std::string(info.param.name); });
} // namespace

TEST(MinMaxCurve, CubicSolverFindsEveryRealRoot)
{
    float roots[3];
    // (t - 1)(t - 2)(t - 3)
    ASSERT_EQ(SolveCubic(1.0f, -6.0f, 11.0f, -6.0f, roots), 3);
    std::sort(roots, roots + 3);
    EXPECT_NEAR(roots[0], 1.0f, 1e-4f);
    EXPECT_NEAR(roots[1], 2.0f, 1e-4f);
    EXPECT_NEAR(roots[2], 3.0f, 1e-4f);
    // t² + 1 has none; 2t - 1 one.
    EXPECT_EQ(SolveCubic(0.0f, 1.0f, 0.0f, 1.0f, roots), 0);
    ASSERT_EQ(SolveCubic(0.0f, 0.0f, 2.0f, -1.0f, roots), 1);
    EXPECT_NEAR(roots[0], 0.5f, 1e-6f);
}

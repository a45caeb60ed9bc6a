// The animator's vector maths: the guarded normalisation and the clamped reciprocal over the whole
// float range, the quaternion and transform products, and the SSE2 code against its scalar twin.

#include "Runtime/Animator/Kinemor/Math/VectorMath.h"
#include "Runtime/Animator/Kinemor/Tests/KinemorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

namespace VectorMathTests
{
using namespace Kinemor;
using namespace KinemorTestSupport;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

typedef float4 (*UnaryFunction)(const float4&);

struct LaneSet
{
    const char* name;
    UnaryFunction normalize;
    UnaryFunction rcp;
};

const LaneSet kLaneSets[] = {{"SSE2", &Kinemor::normalize, &Kinemor::rcp},
                             {"Scalar", &Kinemor::scalar::normalize, &Kinemor::scalar::rcp}};

TEST(KinemorVectorMath, NormalisationMatchesTheExactResultFromTinyToHugeMagnitudes)
{
    std::mt19937 rng(177);
    std::uniform_real_distribution<float> lane(-1.0f, 1.0f);
    std::uniform_real_distribution<double> exponent(-20.0, 20.0);
    double worst[2] = {0.0, 0.0};
    double worstTwins = 0.0;
    for (int i = 0; i < 100000; ++i)
    {
        const float magnitude = static_cast<float>(std::pow(10.0, exponent(rng)));
        const float4 q(lane(rng) * magnitude, lane(rng) * magnitude, lane(rng) * magnitude, lane(rng) * magnitude);
        const double length = std::sqrt(static_cast<double>(q.x) * q.x + static_cast<double>(q.y) * q.y +
                                        static_cast<double>(q.z) * q.z + static_cast<double>(q.w) * q.w);
        ASSERT_GT(length, 0.0);
        float4 results[2];
        for (int set = 0; set < 2; ++set)
        {
            results[set] = kLaneSets[set].normalize(q);
            for (int k = 0; k < 4; ++k)
                worst[set] = std::max(worst[set], std::fabs(results[set][k] - q[k] / length));
        }
        for (int k = 0; k < 4; ++k)
            worstTwins = std::max(worstTwins, static_cast<double>(std::fabs(results[0][k] - results[1][k])));
    }
    EXPECT_LE(worst[0], 1e-6) << "SSE2";
    EXPECT_LE(worst[1], 1e-6) << "scalar";
    EXPECT_LE(worstTwins, 1e-6);
}

struct NormalizeCase
{
    const char* name;
    float4 input;
    float4 expected;
};

class KinemorGuardedNormalize : public ::testing::TestWithParam<NormalizeCase>
{
};

TEST_P(KinemorGuardedNormalize, GivesTheIdentityForWhatHasNoDirection)
{
    const NormalizeCase& c = GetParam();
    for (const LaneSet& set : kLaneSets)
        EXPECT_TRUE(Near(set.normalize(c.input), c.expected, 1e-6)) << set.name;
}

const float kDenormal = 1e-40f;
INSTANTIATE_TEST_SUITE_P(
    Cases, KinemorGuardedNormalize,
    ::testing::Values(NormalizeCase{"Zero", float4(0, 0, 0, 0), float4(0, 0, 0, 1)},
                      NormalizeCase{"NegativeZero", float4(-0.0f, -0.0f, -0.0f, -0.0f), float4(0, 0, 0, 1)},
                      NormalizeCase{"NaNLane", float4(kNaN, 1, 0, 0), float4(0, 0, 0, 1)},
                      NormalizeCase{"NaNInW", float4(1, 0, 0, kNaN), float4(0, 0, 0, 1)},
                      NormalizeCase{"InfiniteLane", float4(0, 0, 0, kInf), float4(0, 0, 0, 1)},
                      NormalizeCase{"NegativeInfiniteLane", float4(2, -kInf, 0, 0), float4(0, 0, 0, 1)},
                      NormalizeCase{"DenormalLanes", float4(kDenormal, 0, 0, -kDenormal),
                                    float4(0.70710678f, 0, 0, -0.70710678f)},
                      NormalizeCase{"NearTheFloatMaximum", float4(3e38f, -3e38f, 0, 0),
                                    float4(0.70710678f, -0.70710678f, 0, 0)},
                      NormalizeCase{"UnitStaysUnit", float4(0, 0, 0, -1), float4(0, 0, 0, -1)},
                      NormalizeCase{"Vector", float4(3, 0, -4, 0), float4(0.6f, 0, -0.8f, 0)}),
    [](const ::testing::TestParamInfo<NormalizeCase>& info) { return std::string(info.param.name); });

struct RcpCase
{
    const char* name;
    float input;
    float expected;
    float tolerance; // relative
};

class KinemorReciprocal : public ::testing::TestWithParam<RcpCase>
{
};

TEST_P(KinemorReciprocal, IsRefinedClampedAndZeroForZero)
{
    const RcpCase& c = GetParam();
    for (const LaneSet& set : kLaneSets)
    {
        // The case in every lane, so each lane's path is taken.
        const float4 r = set.rcp(float4(c.input, c.input, c.input, c.input));
        for (int k = 0; k < 4; ++k)
        {
            ASSERT_TRUE(std::isfinite(r[k])) << set.name << " lane " << k << ": " << r[k];
            EXPECT_NEAR(r[k], c.expected, c.tolerance * std::fabs(c.expected)) << set.name << " lane " << k;
            EXPECT_EQ(std::signbit(r[k]), std::signbit(c.expected)) << set.name << " lane " << k;
        }
    }
}

// Denormal inputs and results take the estimate of a scaled value (the hardware estimate treats
// them as 0); a denormal result keeps fewer bits, hence its looser tolerance.
INSTANTIATE_TEST_SUITE_P(
    Cases, KinemorReciprocal,
    ::testing::Values(RcpCase{"Zero", 0.0f, 0.0f, 0.0f}, RcpCase{"NegativeZero", -0.0f, 0.0f, 0.0f},
                      RcpCase{"PositiveDenormalBeyondTheRange", 1e-39f, FLT_MAX, 0.0f},
                      RcpCase{"NegativeDenormalBeyondTheRange", -1e-39f, -FLT_MAX, 0.0f},
                      RcpCase{"DenormalWithinTheRange", 1e-38f, 1e38f, 1e-6f},
                      RcpCase{"NegativeDenormalWithinTheRange", -4e-39f, -2.5e38f, 1e-6f},
                      RcpCase{"SmallestNormal", FLT_MIN, 1.0f / FLT_MIN, 1e-6f}, RcpCase{"Four", 4.0f, 0.25f, 1e-7f},
                      RcpCase{"MinusThree", -3.0f, -1.0f / 3.0f, 1e-6f}, RcpCase{"Large", 1e37f, 1e-37f, 1e-6f},
                      RcpCase{"HugeGivesADenormal", 3e38f, 1.0f / 3e38f, 1e-5f}),
    [](const ::testing::TestParamInfo<RcpCase>& info) { return std::string(info.param.name); });

TEST(KinemorVectorMath, ReciprocalKeepsEachLaneApart)
{
    for (const LaneSet& set : kLaneSets)
    {
        const float4 r = set.rcp(float4(2.0f, 0.0f, -0.5f, 1.0f));
        EXPECT_TRUE(Near(r, float4(0.5f, 0.0f, -2.0f, 1.0f), 1e-6)) << set.name;
    }
}

struct ProductCase
{
    const char* name;
    float4 a, b, expected;
};

class KinemorHamiltonProduct : public ::testing::TestWithParam<ProductCase>
{
};

TEST_P(KinemorHamiltonProduct, MultipliesTheBasisAsHamilton)
{
    const ProductCase& c = GetParam();
    EXPECT_TRUE(Near(qmul(c.a, c.b), c.expected, 0.0));
    EXPECT_TRUE(Near(scalar::qmul(c.a, c.b), c.expected, 0.0));
}

const float4 kI(1, 0, 0, 0), kJ(0, 1, 0, 0), kK(0, 0, 1, 0), kOne(0, 0, 0, 1);
INSTANTIATE_TEST_SUITE_P(Cases, KinemorHamiltonProduct,
                         ::testing::Values(ProductCase{"IJ", kI, kJ, kK}, ProductCase{"JK", kJ, kK, kI},
                                           ProductCase{"KI", kK, kI, kJ}, ProductCase{"JI", kJ, kI, float4(0, 0, -1, 0)},
                                           ProductCase{"II", kI, kI, float4(0, 0, 0, -1)},
                                           ProductCase{"OneK", kOne, kK, kK},
                                           ProductCase{"Mixed", float4(1, 2, 3, 4), float4(5, 6, 7, 8),
                                                       float4(24, 48, 48, -6)}),
                         [](const ::testing::TestParamInfo<ProductCase>& info) { return std::string(info.param.name); });

struct RotationCase
{
    const char* name;
    float4 q, v, expected;
};

class KinemorRotate : public ::testing::TestWithParam<RotationCase>
{
};

TEST_P(KinemorRotate, TurnsVectorsAndKeepsTheFourthLane)
{
    const RotationCase& c = GetParam();
    EXPECT_TRUE(Near(rot(c.q, c.v), c.expected, 1e-6));
    EXPECT_TRUE(Near(scalar::rot(c.q, c.v), c.expected, 1e-6));
}

const float kHalfSqrt2 = 0.70710678f;
INSTANTIATE_TEST_SUITE_P(
    Cases, KinemorRotate,
    ::testing::Values(RotationCase{"QuarterAboutZ", float4(0, 0, kHalfSqrt2, kHalfSqrt2), float4(1, 0, 0, 0),
                                   float4(0, 1, 0, 0)},
                      RotationCase{"QuarterAboutX", float4(kHalfSqrt2, 0, 0, kHalfSqrt2), float4(0, 1, 0, 0),
                                   float4(0, 0, 1, 0)},
                      RotationCase{"HalfAboutY", float4(0, 1, 0, 0), float4(1, 2, 3, 0), float4(-1, 2, -3, 0)},
                      RotationCase{"IdentityKeepsW", float4(0, 0, 0, 1), float4(1, 2, 3, 5), float4(1, 2, 3, 5)},
                      RotationCase{"FourthLaneKept", float4(0, 0, kHalfSqrt2, kHalfSqrt2), float4(1, 0, 0, 1),
                                   float4(0, 1, 0, 1)}),
    [](const ::testing::TestParamInfo<RotationCase>& info) { return std::string(info.param.name); });

TEST(KinemorVectorMath, CrossAndDotFollowTheRightHand)
{
    EXPECT_TRUE(Near(cross(kI, kJ), kK, 0.0));
    EXPECT_TRUE(Near(cross(float4(1, 2, 3, 7), float4(4, 5, 6, 9)), float4(-3, 6, -3, 0), 0.0));
    EXPECT_TRUE(Near(scalar::cross(float4(1, 2, 3, 7), float4(4, 5, 6, 9)), float4(-3, 6, -3, 0), 0.0));
    EXPECT_EQ(dot(float4(1, 2, 3, 4), float4(5, 6, 7, 8)), 70.0f);
    EXPECT_EQ(scalar::dot(float4(1, 2, 3, 4), float4(5, 6, 7, 8)), 70.0f);
    EXPECT_TRUE(Near(conj(float4(1, -2, 3, 4)), float4(-1, 2, -3, 4), 0.0));
}

xform RandomXform(std::mt19937& rng)
{
    std::uniform_real_distribution<float> unit(-2.0f, 2.0f);
    std::uniform_real_distribution<float> scale(0.25f, 4.0f);
    std::uniform_real_distribution<float> length(0.5f, 2.0f);
    const float4 q = RandomUnitQuaternion(rng);
    const float k = length(rng);
    return xform(float4(unit(rng), unit(rng), unit(rng), 0.0f), float4(q.x * k, q.y * k, q.z * k, q.w * k),
                 float4(scale(rng), scale(rng), scale(rng), 1.0f));
}

TEST(KinemorVectorMath, InverseProductUndoesTheProductAndTheTwinsAgree)
{
    std::mt19937 rng(4177);
    for (int i = 0; i < 2000; ++i)
    {
        xform a = RandomXform(rng);
        a.q = normalize(a.q); // a parent's global rotation is unit
        const xform b = RandomXform(rng);
        const xform ab = mul(a, b);
        EXPECT_NEAR(Length(ab.q), 1.0f, 1e-6f);
        EXPECT_EQ(ab.t.w, 0.0f);
        EXPECT_EQ(ab.s.w, 1.0f);
        const xform back = invMul(a, ab);
        xform expected = b;
        expected.q = normalize(b.q);
        ASSERT_TRUE(NearXform(back, expected, 1e-5)) << i;
        ASSERT_TRUE(NearXform(scalar::mul(a, b), ab, 1e-6)) << i;
        ASSERT_TRUE(NearXform(scalar::invMul(a, ab), back, 1e-6)) << i;
        ASSERT_TRUE(Near(scalar::qmul(a.q, b.q), qmul(a.q, b.q), 1e-6)) << i;
        ASSERT_TRUE(Near(scalar::rot(a.q, b.t), rot(a.q, b.t), 1e-6)) << i;
    }
}

TEST(KinemorVectorMath, InverseProductOverACollapsedScaleGivesZeroNotInfinity)
{
    xform parent(float4(1, 2, 3, 0), float4(0, 0, 0, 1), float4(0.0f, 2.0f, -0.0f, 1.0f));
    const xform child(float4(4, 6, 8, 0), float4(0, 0, 0, 1), float4(3, 3, 3, 1));
    for (const xform& r : {invMul(parent, child), scalar::invMul(parent, child)})
    {
        for (int k = 0; k < 4; ++k)
        {
            ASSERT_TRUE(std::isfinite(r.t[k]) && std::isfinite(r.s[k])) << "lane " << k;
        }
        EXPECT_TRUE(Near(r.t, float4(0, 2, 0, 0), 1e-6));
        EXPECT_TRUE(Near(r.s, float4(0, 1.5f, 0, 1), 1e-6));
    }
}
} // namespace VectorMathTests

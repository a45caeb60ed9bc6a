// Node rotations in muscle space: the edge cases per axes type, the swing-twist recombination,
// seeded round trips with random frames, signs and limits, and rotations with no direction.

#include "Runtime/Animator/Kinemor/Math/VectorMath.h"
#include "Runtime/Animator/Kinemor/MuscleSpace.h"
#include "Runtime/Animator/Kinemor/Tests/KinemorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace MuscleSpaceTests
{
using namespace Kinemor;
using namespace KinemorTestSupport;

const float kPi = 3.14159265358979f;

float4 AboutX(float angle) { return float4(std::sin(angle / 2), 0, 0, std::cos(angle / 2)); }
float4 AboutY(float angle) { return float4(0, std::sin(angle / 2), 0, std::cos(angle / 2)); }
float4 AboutZ(float angle) { return float4(0, 0, std::sin(angle / 2), std::cos(angle / 2)); }

// The rotation angle of a unit quaternion, in [0, π].
float AngleOf(const float4& q) { return 2.0f * std::atan2(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), std::fabs(q.w)); }

// One node with a muscle frame (identity frames, limits ±1, signs 1, the given type) and its pose.
struct OneNode
{
    explicit OneNode(int32_t type) : skeleton({-1}, {}, {0}, 1), pose(1)
    {
        Axes& a = axes();
        a.m_Type = type;
        a.m_Limit.m_Min = float4(-1, -1, -1, 0);
        a.m_Limit.m_Max = float4(1, 1, 1, 0);
    }
    Axes& axes() { return skeleton.axes(0); }
    float4 Forward(const float4& q)
    {
        pose[0].q = q;
        float4 out(9, 9, 9, 9);
        NodeRotationToMuscles(out, skeleton, pose, 0);
        return out;
    }
    float4 Backward(const float4& values)
    {
        MusclesToNodeRotation(skeleton, pose, values, 0);
        return pose[0].q;
    }

    TestSkeleton skeleton;
    TestPose pose;
};

// --- the edge cases, per axes type ------------------------------------------------------------

::testing::AssertionResult XRotationWithIdentityFrames(int32_t type)
{
    OneNode node(type);
    return Near(node.Forward(AboutX(0.3f)), float4(0.3f, 0, 0, 0), 1e-6);
}

::testing::AssertionResult SignsFlipAllButEulerAngles(int32_t type)
{
    OneNode node(type);
    node.axes().m_Sgn = float4(0.5f, -2.0f, 1.0f, 1.0f);
    const float expectedY = type == 3 ? 0.3f : -0.3f;
    return Near(node.Forward(AboutY(0.3f)), float4(0, expectedY, 0, 0), 1e-6);
}

::testing::AssertionResult LimitsScaleEachSide(int32_t type)
{
    OneNode node(type);
    node.axes().m_Limit.m_Min = float4(-0.5f, -0.5f, -0.5f, 0);
    node.axes().m_Limit.m_Max = float4(0.7f, 0.7f, 0.7f, 0);
    ::testing::AssertionResult positive = Near(node.Forward(AboutX(0.3f)), float4(0.3f / 0.7f, 0, 0, 0), 1e-6);
    if (!positive)
        return positive << " (positive)";
    return Near(node.Forward(AboutX(-0.3f)), float4(-0.6f, 0, 0, 0), 1e-6);
}

::testing::AssertionResult ZeroLimitsGiveZeroAndTheIdentity(int32_t type)
{
    OneNode node(type);
    node.axes().m_Limit.m_Min = float4(0, 0, 0, 0);
    node.axes().m_Limit.m_Max = float4(0, 0, 0, 0);
    const float4 forward = node.Forward(normalize(float4(0.3f, -0.2f, 0.4f, 0.8f)));
    ::testing::AssertionResult zero = Near(forward, float4(0, 0, 0, 0), 0.0);
    if (!zero)
        return zero << " (forward)";
    // Euler angles take no limits backward; every other type maps any value to the identity.
    const float4 values = type == 3 ? forward : float4(0.4f, -0.2f, 0.7f, 0);
    return Near(node.Backward(values), float4(0, 0, 0, 1), 1e-7);
}

::testing::AssertionResult BackwardBeyondPiGivesAboutPi(int32_t type)
{
    OneNode node(type);
    node.axes().m_Limit.m_Min = float4(-10, -10, -10, 0);
    node.axes().m_Limit.m_Max = float4(10, 10, 10, 0);
    const float4 q = node.Backward(float4(0.5f, 0, 0, 0)); // 5 rad about x
    if (std::fabs(AngleOf(q) - 3.14107f) > 1e-4f || std::fabs(q.y) > 1e-6f || std::fabs(q.z) > 1e-6f)
        return ::testing::AssertionFailure() << "angle " << AngleOf(q) << " of (" << q.x << ", " << q.y << ", " << q.z
                                             << ", " << q.w << ")";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult EulerAtTheQuarterTurnAboutY(int32_t type)
{
    OneNode node(type);
    const float a = 0.4f, c = 0.1f;
    const float4 q = qmul(qmul(AboutZ(c), AboutY(kPi / 2)), AboutX(a));
    const float s = q.w * q.y - q.x * q.z;
    if (!(s >= muscle::EulerSingularityThreshold()))
        return ::testing::AssertionFailure() << "the fixture is not at the singularity: s " << s;
    return Near(node.Forward(q), float4(a - c, kPi / 2, 0, 0), 1e-6);
}

::testing::AssertionResult EulerJustBelowTheThreshold(int32_t type)
{
    // A quarter turn less a little about y: the general formulas, Z kept.
    OneNode node(type);
    const float4 q = qmul(qmul(AboutZ(0.2f), AboutY(kPi / 2 - 0.01f)), AboutX(0.3f));
    return Near(node.Forward(q), float4(0.3f, kPi / 2 - 0.01f, 0.2f, 0), 5e-5);
}

struct MuscleRow
{
    const char* name;
    ::testing::AssertionResult (*check)(int32_t type);
    int32_t type;
};

class KinemorMuscleEdgeCases : public ::testing::TestWithParam<MuscleRow>
{
};

TEST_P(KinemorMuscleEdgeCases, Hold) { EXPECT_TRUE(GetParam().check(GetParam().type)); }

std::vector<MuscleRow> MuscleRows()
{
    std::vector<MuscleRow> rows;
    for (int32_t type = 0; type <= 3; ++type)
    {
        rows.push_back({"XRotationWithIdentityFrames", &XRotationWithIdentityFrames, type});
        rows.push_back({"SignsFlipAllButEulerAngles", &SignsFlipAllButEulerAngles, type});
        rows.push_back({"LimitsScaleEachSide", &LimitsScaleEachSide, type});
        rows.push_back({"ZeroLimitsGiveZeroAndTheIdentity", &ZeroLimitsGiveZeroAndTheIdentity, type});
        if (type != 3)
            rows.push_back({"BackwardBeyondPiGivesAboutPi", &BackwardBeyondPiGivesAboutPi, type});
    }
    rows.push_back({"EulerAtTheQuarterTurnAboutY", &EulerAtTheQuarterTurnAboutY, 3});
    rows.push_back({"EulerJustBelowTheThreshold", &EulerJustBelowTheThreshold, 3});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Cases, KinemorMuscleEdgeCases, ::testing::ValuesIn(MuscleRows()),
                         [](const ::testing::TestParamInfo<MuscleRow>& info) {
                             return std::string(info.param.name) + "Type" + std::to_string(info.param.type);
                         });

TEST(KinemorMuscleSpace, EulerThresholdIsTheStatedFloat)
{
    const float threshold = muscle::EulerSingularityThreshold();
    uint32_t bits;
    std::memcpy(&bits, &threshold, sizeof(bits));
    EXPECT_EQ(bits, 0x3effffdeu);
    EXPECT_NEAR(threshold, 0.499998987f, 1e-9f);
}

TEST(KinemorMuscleSpace, ANodeWithoutAxesUsesTheTangentForm)
{
    TestSkeleton skeleton({-1});
    TestPose pose(1);
    float4 out;
    pose[0].q = float4(0.2f, -0.4f, 0.1f, 0.5f);
    NodeRotationToMuscles(out, skeleton, pose, 0);
    EXPECT_TRUE(Near(out, float4(0.4f, -0.8f, 0.2f, 0), 1e-6));
    pose[0].q = float4(0.6f, 0.0f, -0.8f, 0.0f);
    NodeRotationToMuscles(out, skeleton, pose, 0);
    EXPECT_TRUE(Near(out, float4(0.6e6f, 0, -0.8e6f, 0), 1e-6));

    pose[0] = xform(float4(1, 2, 3, 0), float4(0, 0, 0, 1), float4(2, 2, 2, 1));
    MusclesToNodeRotation(skeleton, pose, float4(0.3f, 0, 0, 7), 0);
    EXPECT_TRUE(Near(pose[0].q, normalize(float4(0.3f, 0, 0, 1)), 1e-7));
    EXPECT_TRUE(Near(pose[0].t, float4(1, 2, 3, 0), 0.0)) << "the translation was written";
    EXPECT_TRUE(Near(pose[0].s, float4(2, 2, 2, 1), 0.0)) << "the scale was written";
}

// --- swing and twist ----------------------------------------------------------------------------

struct SwingRow
{
    const char* name;
    float4 a, b, expected;
};

class KinemorSwingWithTwist : public ::testing::TestWithParam<SwingRow>
{
};

TEST_P(KinemorSwingWithTwist, RecombinesSwingAndTwist)
{
    const SwingRow& row = GetParam();
    TestSkeleton skeleton({-1}, {}, {0}, 1);
    float4 b = row.b;
    SwingWithTwistOf(skeleton, row.a, b, 0);
    EXPECT_TRUE(SameRotation(b, row.expected, 1e-6));
}

const float4 kSwing = normalize(float4(0, 0.3f, -0.2f, 0.9f));
const float4 kTwist = AboutX(0.7f);
const float4 kMixed = qmul(normalize(float4(0, -0.1f, 0.4f, 0.8f)), AboutX(-0.5f));
INSTANTIATE_TEST_SUITE_P(Cases, KinemorSwingWithTwist,
                         ::testing::Values(SwingRow{"PureSwingWithPureTwist", kSwing, kTwist, qmul(kSwing, kTwist)},
                                           SwingRow{"IdentityTwistKeepsTheSwing", kMixed, float4(0, 0, 0, 1),
                                                    normalize(float4(0, -0.1f, 0.4f, 0.8f))},
                                           SwingRow{"IdentitySwingKeepsTheTwist", float4(0, 0, 0, 1), kMixed,
                                                    AboutX(-0.5f)}),
                         [](const ::testing::TestParamInfo<SwingRow>& info) { return std::string(info.param.name); });

TEST(KinemorMuscleSpace, SwingWithTwistTurnsAboutThePostRotationFrame)
{
    // With m_PostQ a quarter turn about z, the twist axis is the frame's x: the pose's y axis.
    TestSkeleton skeleton({-1}, {}, {0}, 1);
    skeleton.axes(0).m_PostQ = AboutZ(kPi / 2);
    float4 b = AboutY(0.6f);
    SwingWithTwistOf(skeleton, float4(0, 0, 0, 1), b, 0);
    EXPECT_TRUE(SameRotation(b, AboutY(0.6f), 1e-6)) << "a twist about the frame's axis was lost";
    float4 c = AboutX(0.6f);
    SwingWithTwistOf(skeleton, float4(0, 0, 0, 1), c, 0);
    EXPECT_TRUE(SameRotation(c, float4(0, 0, 0, 1), 1e-6)) << "a swing of b was kept";

    TestSkeleton noAxes({-1});
    float4 d = kMixed;
    SwingWithTwistOf(noAxes, kSwing, d, 0);
    EXPECT_TRUE(Near(d, kMixed, 0.0));
}

// --- round trips --------------------------------------------------------------------------------

float RandomLimit(std::mt19937& rng, bool negativeSide)
{
    std::uniform_real_distribution<float> magnitude(0.2f, 3.0f);
    // One in five passes the angle through (a limit on the wrong side of 0).
    const bool through = rng() % 5 == 0;
    const float m = magnitude(rng);
    return negativeSide != through ? -m : m;
}

// The rotation angle between two unit quaternions.
float AngleBetween(const float4& a, const float4& b)
{
    const float4 d = qmul(conj(a), b);
    return AngleOf(normalize(d));
}

// A frame rotation of the type from three angles (types other than 3: the exact tangents).
float4 FrameRotationOfAngles(const float4& angles, int32_t type)
{
    if (type == 3)
        return muscle::EulerRotation(angles);
    const float4 tangents(std::tan(angles.x / 2), std::tan(angles.y / 2), std::tan(angles.z / 2), 0);
    return muscle::FrameRotationFromTangents(tangents, type);
}

class KinemorMuscleRoundTrip : public ::testing::TestWithParam<int32_t>
{
};

// Forward then backward over random frames, signs and limits. The backward tangent is a rational
// approximation whose error grows towards ±π/2: the angle it gives is within 3.5e-6 rad of the exact
// one up to |angle| 2 rad, 5.2e-4 rad at ±π, where its tangent is a few percent low. So frame
// angles up to ±2 rad must come back within 1e-5; over all of (-π, π), where two angles near ±π
// turn the combined rotation by up to about 0.02 rad, within 0.03 rad. Type 3 (Euler angles, the
// default limits, pitch away from ±π/2) needs no approximation and comes back within 1e-5.
TEST_P(KinemorMuscleRoundTrip, ForwardThenBackwardGivesTheRotation)
{
    const int32_t type = GetParam();
    std::mt19937 rng(6177 + type);
    std::uniform_real_distribution<float> sign(-2.0f, 2.0f);
    std::uniform_real_distribution<float> accurate(-2.0f, 2.0f);
    std::uniform_real_distribution<float> whole(-kPi + 1e-3f, kPi - 1e-3f);
    std::uniform_real_distribution<float> pitch(-1.5f, 1.5f);
    OneNode node(type);
    float worstWhole = 0.0f;
    for (int i = 0; i < 10000; ++i)
    {
        Axes& axes = node.axes();
        axes = Axes();
        axes.m_Type = type;
        axes.m_PreQ = RandomUnitQuaternion(rng);
        axes.m_PostQ = RandomUnitQuaternion(rng);
        if (type != 3)
        {
            axes.m_Sgn = float4(sign(rng), sign(rng), sign(rng), 1);
            for (int k = 0; k < 3; ++k)
            {
                axes.m_Limit.m_Min[k] = RandomLimit(rng, true);
                axes.m_Limit.m_Max[k] = RandomLimit(rng, false);
            }
        }
        const bool inAccurateRange = (i & 1) == 0 || type == 3;
        float4 angles;
        if (type == 3)
            angles = float4(whole(rng), pitch(rng), whole(rng), 0);
        else if (inAccurateRange)
            angles = float4(accurate(rng), accurate(rng), accurate(rng), 0);
        else
            angles = float4(whole(rng), whole(rng), whole(rng), 0);
        const float4 qa = FrameRotationOfAngles(angles, type);
        const float4 q = normalize(qmul(qmul(axes.m_PreQ, qa), conj(axes.m_PostQ)));
        const float4 back = node.Backward(node.Forward(q));
        if (inAccurateRange)
            ASSERT_TRUE(SameRotation(back, q, 1e-5)) << "case " << i;
        else
            worstWhole = std::max(worstWhole, AngleBetween(back, q));
    }
    EXPECT_LE(worstWhole, 0.03f);
}

INSTANTIATE_TEST_SUITE_P(Types, KinemorMuscleRoundTrip, ::testing::Values(0, 1, 2, 3));

// --- rotations without a direction ----------------------------------------------------------------

TEST(KinemorMuscleSpace, RotationsWithoutTwistOrLengthStayFinite)
{
    const float4 noTwist(0.0f, 0.6f, 0.8f, 0.0f); // x and w both 0
    for (int32_t type = 0; type <= 4; ++type)
    {
        OneNode node(type);
        for (const float4& q : {noTwist, float4(0, 0, 0, 0), float4(std::nanf(""), 0, 0, 1)})
        {
            const float4 values = node.Forward(q);
            for (int k = 0; k < 4; ++k)
                ASSERT_TRUE(std::isfinite(values[k])) << "type " << type << " lane " << k;
            const float4 back = node.Backward(values);
            ASSERT_NEAR(Length(back), 1.0f, 1e-6f) << "type " << type;
        }
        // A zero rotation is the identity frame rotation: no angles.
        EXPECT_TRUE(Near(node.Forward(float4(0, 0, 0, 0)), float4(0, 0, 0, 0), 0.0)) << "type " << type;
    }
    EXPECT_TRUE(Near(muscle::TwistX(noTwist), float4(0, 0, 0, 1), 0.0));

    TestSkeleton skeleton({-1}, {}, {0}, 1);
    float4 b = AboutX(0.4f);
    SwingWithTwistOf(skeleton, noTwist, b, 0);
    EXPECT_NEAR(Length(b), 1.0f, 1e-6f);
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(std::isfinite(b[k]));
}
} // namespace MuscleSpaceTests

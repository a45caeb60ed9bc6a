// The axes set-up of a node: the frames, lengths, limits and signs it derives from a bone's
// description and reference pose, the degenerate frames it refuses, and random bones.

#include "Runtime/Animator/Kinemor/AxesSetup.h"
#include "Runtime/Animator/Kinemor/Math/VectorMath.h"
#include "Runtime/Animator/Kinemor/Tests/KinemorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace AxesSetupTests
{
using namespace Kinemor;
using namespace KinemorTestSupport;

// A bone (node 0, with Axes) and its child (node 1) in a global reference pose.
struct Bone
{
    Bone() : skeleton({-1, 0}, {}, {0, -1}, 1), pose(2)
    {
        description.m_ReferenceAxis = float4(0, 1, 0, 0);
        description.m_AxisCode = 0;
    }
    bool Build(int32_t child = 1, bool keepSides = true, float lengthScale = 1.0f)
    {
        return BuildNodeAxes(skeleton, pose, description, 0, child, keepSides, lengthScale);
    }
    const Axes& axes() { return skeleton.axes(0); }

    TestSkeleton skeleton;
    TestPose pose;
    HumanAxesDefault description;
};

::testing::AssertionResult HasColumns(const float4& q, const float4& c0, const float4& c1, const float4& c2)
{
    const float4 columns[] = {rot(q, float4(1, 0, 0, 0)), rot(q, float4(0, 1, 0, 0)), rot(q, float4(0, 0, 1, 0))};
    const float4 expected[] = {c0, c1, c2};
    for (int c = 0; c < 3; ++c)
    {
        ::testing::AssertionResult r = Near(columns[c], expected[c], 1e-6, 3);
        if (!r)
            return r << " (column " << c << ")";
    }
    return ::testing::AssertionSuccess();
}

// --- the edge cases -------------------------------------------------------------------------------

::testing::AssertionResult ChildAlongX()
{
    Bone bone;
    bone.pose[1].t = float4(1, 0, 0, 0);
    if (!bone.Build())
        return ::testing::AssertionFailure() << "refused";
    return HasColumns(bone.axes().m_PostQ, float4(1, 0, 0, 0), float4(0, 0, -1, 0), float4(0, 1, 0, 0));
}

::testing::AssertionResult ChildInTheXZPlane()
{
    Bone bone;
    bone.pose[1].t = float4(0.6f, 0, 0.8f, 0);
    if (!bone.Build())
        return ::testing::AssertionFailure() << "refused";
    return HasColumns(bone.axes().m_PostQ, float4(0.6f, 0, 0.8f, 0), float4(0.8f, 0, -0.6f, 0), float4(0, 1, 0, 0));
}

::testing::AssertionResult AxisCodeOneIgnoresTheChild()
{
    Bone bone;
    bone.description.m_AxisCode = 1;
    bone.pose[1].t = float4(0.6f, 0, 0.8f, 0);
    if (!bone.Build())
        return ::testing::AssertionFailure() << "refused";
    return HasColumns(bone.axes().m_PostQ, float4(1, 0, 0, 0), float4(0, 0, -1, 0), float4(0, 1, 0, 0));
}

::testing::AssertionResult AxisCodeMinusOne()
{
    Bone bone;
    bone.description.m_AxisCode = -1;
    bone.pose[1].t = float4(0.6f, 0, 0.8f, 0);
    if (!bone.Build())
        return ::testing::AssertionFailure() << "refused";
    return HasColumns(bone.axes().m_PostQ, float4(-1, 0, 0, 0), float4(0, 0, 1, 0), float4(0, 1, 0, 0));
}

::testing::AssertionResult NoChildTakesTheNodeFrame()
{
    Bone bone;
    bone.pose[0].q = normalize(float4(0.2f, -0.5f, 0.1f, 0.8f));
    bone.description.m_RotationOffset = float4(0.1f, 0.2f, -0.3f, 1.0f);
    if (!bone.Build(-1))
        return ::testing::AssertionFailure() << "refused";
    ::testing::AssertionResult post = SameRotation(bone.axes().m_PostQ, conj(bone.pose[0].q), 1e-6);
    if (!post)
        return post << " (m_PostQ)";
    return SameRotation(bone.axes().m_PreQ, normalize(float4(0.1f, 0.2f, -0.3f, 1.0f)), 1e-6);
}

::testing::AssertionResult NegativeLengthScalePointsAway()
{
    Bone bone;
    bone.pose[1].t = float4(1, 0, 0, 0);
    if (!bone.Build(1, true, -0.75f))
        return ::testing::AssertionFailure() << "refused";
    if (std::fabs(bone.axes().m_Length - 0.75f) > 1e-6f)
        return ::testing::AssertionFailure() << "length " << bone.axes().m_Length;
    return Near(rot(bone.axes().m_PostQ, float4(1, 0, 0, 0)), float4(-1, 0, 0, 0), 1e-6, 3);
}

::testing::AssertionResult LengthScaleWithoutChild()
{
    Bone bone;
    if (!bone.Build(-1, true, -2.5f))
        return ::testing::AssertionFailure() << "refused";
    if (bone.axes().m_Length != 2.5f)
        return ::testing::AssertionFailure() << "length " << bone.axes().m_Length;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult LimitsInRadians()
{
    Bone bone;
    bone.pose[1].t = float4(0, 0, 2, 0);
    bone.description.m_Min = float4(0, -25, -20, 7);
    bone.description.m_Max = float4(10, 30, 45, 7);
    if (!bone.Build())
        return ::testing::AssertionFailure() << "refused";
    ::testing::AssertionResult minimum = Near(bone.axes().m_Limit.m_Min, float4(0, -0.4363323f, -0.3490659f, 0), 1e-6);
    if (!minimum)
        return minimum << " (minimum)";
    if (std::fabs(bone.axes().m_Length - 2.0f) > 1e-6f)
        return ::testing::AssertionFailure() << "length " << bone.axes().m_Length;
    return Near(bone.axes().m_Limit.m_Max, float4(0.1745329f, 0.5235988f, 0.7853982f, 0), 1e-6);
}

::testing::AssertionResult MirroredSignsAndOffset()
{
    Bone bone;
    bone.pose[1].t = float4(1, 0, 0, 0);
    bone.description.m_Sgn = float4(-1, -1, 1, 1);
    bone.description.m_Type = 2;
    bone.description.m_RotationOffset = float4(0, 0, 0.6f, 0.8f);
    if (!bone.Build(1, false))
        return ::testing::AssertionFailure() << "refused";
    ::testing::AssertionResult sign = Near(bone.axes().m_Sgn, float4(1, -1, -1, -1), 0.0);
    if (!sign)
        return sign << " (sign)";
    if (bone.axes().m_Type != 2)
        return ::testing::AssertionFailure() << "type " << bone.axes().m_Type;
    // The mirrored offset (w negated) followed by the frame.
    return SameRotation(bone.axes().m_PreQ, qmul(float4(0, 0, 0.6f, -0.8f), bone.axes().m_PostQ), 1e-6);
}

::testing::AssertionResult NodeWithoutAxesIsSkipped()
{
    Bone bone;
    bone.pose[0].t = float4(1, 0, 0, 0);
    const Axes before = bone.axes();
    if (!BuildNodeAxes(bone.skeleton, bone.pose, bone.description, 1, 0, true, 1.0f))
        return ::testing::AssertionFailure() << "a node without axes was reported";
    if (std::memcmp(&bone.axes(), &before, sizeof(Axes)) != 0)
        return ::testing::AssertionFailure() << "an axes record was written";
    return ::testing::AssertionSuccess();
}

struct AxesRow
{
    const char* name;
    ::testing::AssertionResult (*check)();
};

class KinemorAxesSetupEdgeCases : public ::testing::TestWithParam<AxesRow>
{
};

TEST_P(KinemorAxesSetupEdgeCases, Hold) { EXPECT_TRUE(GetParam().check()); }

INSTANTIATE_TEST_SUITE_P(Cases, KinemorAxesSetupEdgeCases,
                         ::testing::Values(AxesRow{"ChildAlongX", &ChildAlongX},
                                           AxesRow{"ChildInTheXZPlane", &ChildInTheXZPlane},
                                           AxesRow{"AxisCodeOneIgnoresTheChild", &AxisCodeOneIgnoresTheChild},
                                           AxesRow{"AxisCodeMinusOne", &AxisCodeMinusOne},
                                           AxesRow{"NoChildTakesTheNodeFrame", &NoChildTakesTheNodeFrame},
                                           AxesRow{"NegativeLengthScalePointsAway", &NegativeLengthScalePointsAway},
                                           AxesRow{"LengthScaleWithoutChild", &LengthScaleWithoutChild},
                                           AxesRow{"LimitsInRadians", &LimitsInRadians},
                                           AxesRow{"MirroredSignsAndOffset", &MirroredSignsAndOffset},
                                           AxesRow{"NodeWithoutAxesIsSkipped", &NodeWithoutAxesIsSkipped}),
                         [](const ::testing::TestParamInfo<AxesRow>& info) { return std::string(info.param.name); });

// --- frames that cannot be formed -----------------------------------------------------------------

struct DegenerateRow
{
    const char* name;
    float4 child;      // translation of the child (node at the origin)
    int32_t axisCode;
    float lengthScale;
};

class KinemorAxesSetupDegenerate : public ::testing::TestWithParam<DegenerateRow>
{
};

TEST_P(KinemorAxesSetupDegenerate, AnswersFalseAndWritesNothing)
{
    const DegenerateRow& row = GetParam();
    Bone bone;
    bone.pose[0].t = float4(0.5f, 0.5f, 0.5f, 0);
    bone.pose[1].t = add(bone.pose[0].t, row.child);
    bone.description.m_AxisCode = row.axisCode;
    const Axes before = bone.axes();
    EXPECT_FALSE(bone.Build(1, true, row.lengthScale));
    EXPECT_EQ(std::memcmp(&bone.axes(), &before, sizeof(Axes)), 0) << "the axes record was written";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KinemorAxesSetupDegenerate,
    ::testing::Values(DegenerateRow{"ChildAlongTheReferenceAxis", float4(0, 2, 0, 0), 0, 1.0f},
                      DegenerateRow{"ChildAgainstTheReferenceAxis", float4(0, -0.1f, 0, 0), 0, 1.0f},
                      DegenerateRow{"ChildOnTheNode", float4(0, 0, 0, 0), 0, 1.0f},
                      DegenerateRow{"ZeroLengthScale", float4(1, 0, 0, 0), 0, 0.0f},
                      DegenerateRow{"AxisCodeAlongTheReference", float4(1, 0, 0, 0), 2, 1.0f},
                      DegenerateRow{"AxisCodeAgainstTheReference", float4(1, 0, 0, 0), -2, 1.0f},
                      DegenerateRow{"ChildAtInfinity", float4(std::numeric_limits<float>::infinity(), 0, 0, 0), 0,
                                    1.0f}),
    [](const ::testing::TestParamInfo<DegenerateRow>& info) { return std::string(info.param.name); });

TEST(KinemorAxesSetup, ANearlyParallelBoneStillGetsAFiniteFrame)
{
    Bone bone;
    bone.pose[1].t = float4(1e-3f, 1.0f, 0, 0);
    ASSERT_TRUE(bone.Build());
    EXPECT_NEAR(Length(bone.axes().m_PostQ), 1.0f, 1e-6f);
    EXPECT_TRUE(Near(rot(bone.axes().m_PostQ, float4(1, 0, 0, 0)), normalize(float4(1e-3f, 1.0f, 0, 0)), 1e-6, 3));
}

// --- random bones ---------------------------------------------------------------------------------

TEST(KinemorAxesSetup, RandomBonesGetConsistentFrames)
{
    std::mt19937 rng(7177);
    std::uniform_real_distribution<float> position(-2.0f, 2.0f);
    std::uniform_real_distribution<float> lane(-1.0f, 1.0f);
    std::uniform_int_distribution<int32_t> code(-3, 3);
    const float4 references[] = {float4(1, 0, 0, 0), float4(0, 1, 0, 0), float4(0, 0, 1, 0), float4(0, 0, -1, 0)};
    int built = 0;
    for (int i = 0; i < 1000; ++i)
    {
        Bone bone;
        bone.pose[0] = xform(float4(position(rng), position(rng), position(rng), 0), RandomUnitQuaternion(rng),
                             float4(1, 1, 1, 1));
        bone.pose[1].t = float4(position(rng), position(rng), position(rng), 0);
        bone.description.m_RotationOffset = float4(lane(rng), lane(rng), lane(rng), 1.0f);
        bone.description.m_ReferenceAxis = references[rng() % 4];
        bone.description.m_AxisCode = i % 2 ? code(rng) : 0;
        const bool keepSides = (rng() & 1) != 0;
        if (!bone.Build(1, keepSides, 1.0f))
            continue; // an axis code along the reference axis
        ++built;
        const Axes& axes = bone.axes();
        const float4& r = bone.pose[0].q;
        float4 o = bone.description.m_RotationOffset;
        if (!keepSides)
            o.w = -o.w;
        ASSERT_TRUE(Near(axes.m_PreQ, qmul(qmul(normalize(o), r), axes.m_PostQ), 1e-5)) << "bone " << i;
        ASSERT_NEAR(Length(axes.m_PostQ), 1.0f, 1e-6f);
        // The frame's x axis is the bone axis, its y axis is perpendicular to the reference axis.
        const float4 frame = qmul(r, axes.m_PostQ);
        const float4 boneAxis = bone.description.m_AxisCode == 0 ? sub(bone.pose[1].t, bone.pose[0].t)
                                                                   : float4(0, 0, 0, 0);
        if (bone.description.m_AxisCode == 0)
            ASSERT_TRUE(Near(rot(frame, float4(1, 0, 0, 0)), normalize(boneAxis), 1e-5, 3)) << "bone " << i;
        ASSERT_NEAR(dot(rot(frame, float4(0, 1, 0, 0)), bone.description.m_ReferenceAxis), 0.0f, 1e-5f);
    }
    EXPECT_GT(built, 800);
}
} // namespace AxesSetupTests

// Script access to a human pose (goal rotations with their offsets, look-at weights) and target
// matching: the request window, the share of the correction per frame and the worked correction.
#include "Runtime/Animator/AnimatorIK.h"

#include "Runtime/Animator/Kinemor/Math/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Kinemor;

namespace
{
TEST(AnimatorIKGoals, ARotationSetIsTheRotationReadBackWithTheOffsetStored)
{
    HumanPose pose;
    const float4 set = normalize(float4(0.2f, -0.4f, 0.1f, 0.9f));
    for (int32_t goal = 0; goal < 4; ++goal)
    {
        SetIKGoalRotation(pose, goal, set);
        const float4 read = GetIKGoalRotation(pose, goal);
        const float sign = dot(read, set) < 0.0f ? -1.0f : 1.0f;
        EXPECT_NEAR(sign * read.x, set.x, 1e-6f) << goal;
        EXPECT_NEAR(sign * read.y, set.y, 1e-6f) << goal;
        EXPECT_NEAR(sign * read.w, set.w, 1e-6f) << goal;
        EXPECT_LT(std::fabs(dot(pose.m_GoalArray[goal].m_X.q, set)), 0.999f) << "the stored rotation is offset";
    }
    for (int32_t goal : {4, -1})
    {
        EXPECT_FALSE(IsValidGoalIndex(goal));
        EXPECT_EQ(GetIKGoalRotation(pose, goal).w, 1.0f);
    }
}

TEST(AnimatorIKGoals, LookAtWeightsScaleByTheOverallWeight)
{
    HumanPose pose;
    SetLookAtWeights(pose, 0.5f, 1.0f, 1.0f, 0.0f, 0.5f);
    EXPECT_EQ(pose.m_LookAtWeight.x, 0.5f);
    EXPECT_EQ(pose.m_LookAtWeight.y, 0.5f);
    EXPECT_EQ(pose.m_LookAtWeight.z, 0.5f);
    EXPECT_EQ(pose.m_LookAtWeight.w, 0.0f);
}

struct WindowCase
{
    const char* name;
    float stateTime, startTime, targetTime;
    bool loops;
    bool accepted;
    float start, end;
};

class MatchWindow : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P(MatchWindow, OpensWhereTheRequestSays)
{
    const WindowCase& c = GetParam();
    float start = -9.0f, end = -9.0f;
    ASSERT_EQ(ComputeMatchWindow(c.stateTime, c.startTime, c.targetTime, c.loops, start, end), c.accepted);
    if (!c.accepted)
        return;
    EXPECT_NEAR(start, c.start, 1e-6f);
    EXPECT_NEAR(end, c.end, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, MatchWindow,
    ::testing::Values(WindowCase{"Ahead", 2.1f, 0.3f, 0.6f, true, true, 2.3f, 2.6f},
                      WindowCase{"OpenStartsNow", 2.4f, 0.3f, 0.6f, true, true, 2.4f, 2.6f},
                      WindowCase{"PassedUsesTheNextLoop", 2.7f, 0.3f, 0.6f, true, true, 3.3f, 3.6f},
                      WindowCase{"BeyondTheEndOfAStateThatDoesNotLoop", 0.7f, 0.3f, 0.6f, false, false, 0.0f, 0.0f},
                      WindowCase{"TargetBeforeStartWraps", 0.1f, 0.8f, 0.2f, true, true, 0.8f, 1.2f}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

struct FractionCase
{
    const char* name;
    float delta, duration, time, target;
    bool complete;
    float f;
};

class MatchFraction : public ::testing::TestWithParam<FractionCase>
{
};

TEST_P(MatchFraction, IsTheFrameShareOfWhatRemains)
{
    const FractionCase& c = GetParam();
    const float f = TargetMatchingFraction(c.delta, c.duration, c.time, c.target, c.complete);
    EXPECT_TRUE(std::isfinite(f));
    EXPECT_NEAR(f, c.f, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MatchFraction,
    ::testing::Values(FractionCase{"AQuarter", 0.1f, 1.0f, 0.0f, 0.4f, false, 0.25f},
                      FractionCase{"AllAtOnce", 0.4f, 1.0f, 0.0f, 0.4f, false, 1.0f},
                      FractionCase{"TargetReached", 0.1f, 1.0f, 0.5f, 0.4f, false, 1.0f},
                      FractionCase{"NoTimeNoCorrection", 0.0f, 1.0f, 0.0f, 0.4f, false, 0.0f},
                      FractionCase{"NegativeTime", -0.1f, 1.0f, 0.0f, 0.4f, false, 0.0f},
                      FractionCase{"CompleteEvenWithoutTime", 0.0f, 1.0f, 0.0f, 0.4f, true, 1.0f},
                      FractionCase{"StateWithoutDuration", 0.1f, 0.0f, 0.0f, 0.4f, false, 1.0f},
                      FractionCase{"StateWithoutDurationNoTime", 0.0f, 0.0f, 0.0f, 0.4f, false, 0.0f}),
    [](const ::testing::TestParamInfo<FractionCase>& info) { return std::string(info.param.name); });

struct CorrectionCase
{
    float humanScale, f, expectedX;
};

class MatchCorrection : public ::testing::TestWithParam<CorrectionCase>
{
};

TEST_P(MatchCorrection, MovesTheRootMotionTowardsTheMatch)
{
    const CorrectionCase& c = GetParam();
    TargetMatch match;
    match.m_Position = float4(3.0f, 0.0f, 0.0f, 0.0f);
    match.m_PositionWeight = float4(1.0f, 1.0f, 1.0f, 0.0f);
    xform target;
    target.t = float4(1.0f, 0.0f, 0.0f, 0.0f);
    xform dx;
    ApplyTargetMatching(dx, xform(), c.humanScale, target, match, c.f);
    EXPECT_NEAR(dx.t.x, c.expectedX, 1e-6f);
    EXPECT_NEAR(dx.t.y, 0.0f, 1e-6f);
    EXPECT_EQ(dx.q.w, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(WorkedStep, MatchCorrection,
                         ::testing::Values(CorrectionCase{1.0f, 0.25f, 0.5f}, CorrectionCase{2.0f, 0.25f, 0.25f},
                                           CorrectionCase{1.0f, 1.0f, 2.0f}, CorrectionCase{1.0f, 0.0f, 0.0f}));

TEST(MatchCorrection, PositionWeightsActAlongTheMovedRootAndRotationTurnsIt)
{
    // The avatar faces +x (a quarter turn about Y): its local z is world x.
    const float r = std::sqrt(0.5f);
    xform avatar;
    avatar.q = float4(0.0f, r, 0.0f, r);
    TargetMatch match;
    match.m_Position = float4(2.0f, 0.0f, 0.0f, 0.0f);
    match.m_PositionWeight = float4(0.0f, 0.0f, 1.0f, 0.0f); // along the root's z only
    match.m_Rotation = float4(0.0f, 1.0f, 0.0f, 0.0f);        // a half turn
    match.m_RotationWeight = 1.0f;
    xform dx;
    ApplyTargetMatching(dx, avatar, 1.0f, xform(), match, 1.0f);
    EXPECT_NEAR(dx.t.z, 2.0f, 1e-5f);
    EXPECT_NEAR(dx.t.x, 0.0f, 1e-5f);
    // The root's world rotation after the motion becomes the match rotation.
    const float4 world = normalize(qmul(avatar.q, dx.q));
    EXPECT_NEAR(std::fabs(dot(world, match.m_Rotation)), 1.0f, 1e-5f);
}
} // namespace

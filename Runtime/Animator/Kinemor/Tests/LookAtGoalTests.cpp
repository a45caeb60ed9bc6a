// Look-at and limb goals on a skeleton pose: nothing moves at zero weights, the weighted shortest
// arc of one bone, the clamp cone around the head's forward line, the share of the body and head
// weights among spine, chest, neck and head, the hemisphere of a rotation goal, the goal order, and
// the local and global poses agreeing after every step.

#include "Runtime/Animator/Kinemor/HumanIK.h"
#include "Runtime/Animator/Kinemor/Tests/HumanIKTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace LookAtGoalTests
{
using namespace Kinemor;
using namespace HumanIKTestSupport;
using KinemorTestSupport::Near;
using KinemorTestSupport::SameRotation;

const float4 kHeadAxis(0.0f, 1.0f, 0.0f, 0.0f);

inline float4 Splat(float w) { return float4(w, w, w, w); }

// A pose with goals on all four limbs and every look-at lane set; weights as given.
HumanPose GoalPose(const IkRig& rig, const float4& lookWeights, float weightT, float weightR)
{
    HumanPose pose;
    pose.m_LookAtPosition = add(rig.Global(kHead).t, float4(-0.6f, 0.1f, 1.0f, 0.0f));
    pose.m_LookAtWeight = lookWeights;
    const float4 offsets[4] = {float4(0.05f, 0.15f, 0.1f, 0), float4(-0.05f, 0.1f, -0.1f, 0),
                               float4(0.1f, -0.2f, 0.25f, 0), float4(-0.15f, -0.25f, 0.2f, 0)};
    for (int32_t goal = 0; goal < 4; ++goal)
    {
        const int32_t end = GoalLimbBones[goal].end;
        HumanGoal& g = pose.m_GoalArray[goal];
        g.m_X.t = add(rig.Global(end).t, offsets[goal]);
        float4 current;
        RotationToAxesFrame(current, rig.human(), rig.Node(end), rig.Global(end).q);
        g.m_X.q = normalize(qmul(AxisAngle(0.2f, 1.0f, 0.3f * goal, 0.5f), current));
        g.m_WeightT = weightT;
        g.m_WeightR = weightR;
    }
    return pose;
}

TEST(LookAtAndGoals, ZeroWeightsChangeNothing)
{
    const float kWeights[] = {0.0f, -0.5f};
    for (float w : kWeights)
    {
        IkRig rig;
        const HumanPose pose = GoalPose(rig, Splat(w), w, w);
        TestPose local(rig.local.size()), global(rig.global.size());
        CopySkeletonPose(rig.local, local);
        CopySkeletonPose(rig.global, global);
        HumanApplyLookAtAndGoals(rig.human(), pose, rig.local, rig.global, rig.work);
        EXPECT_TRUE(SamePose(rig.local, local)) << w;
        EXPECT_TRUE(SamePose(rig.global, global)) << w;
    }
}

// ---- One bone's delta ----

struct DeltaRow
{
    const char* name;
    float4 pivot, origin, target;
    float weight;
    bool identity; // the delta must be the identity
};

class LookAtDelta : public ::testing::TestWithParam<DeltaRow>
{
};

TEST_P(LookAtDelta, TurnsTheLookPointOntoTheTargetLine)
{
    const DeltaRow& row = GetParam();
    const float4 look = normalize(float4(0.2f, -0.1f, 0.3f, 0.9f));
    float4 q;
    LookAtDeltaRotation(q, row.pivot, row.origin, look, kHeadAxis, row.target, Splat(row.weight));
    ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
    if (row.identity)
    {
        EXPECT_TRUE(SameRotation(q, float4(0, 0, 0, 1), 1e-6));
        return;
    }
    // The look point at the target's distance on the look line (which leaves along -y of look).
    const float len = static_cast<float>(Distance(row.target, row.origin));
    const float4 lookPoint = sub(row.origin, mul(rot(look, kHeadAxis), Splat(len)));
    const float4 u = sub(lookPoint, row.pivot), v = sub(row.target, row.pivot);
    const double full = DirectionAngle(u, v);
    const double turned = DirectionAngle(rot(q, u), v);
    if (row.weight == 1.0f)
        EXPECT_LE(turned, 1e-5);
    else
        EXPECT_GT(turned, 0.1 * full) << "a partial turn stops short";
    EXPECT_LE(std::fabs(DirectionAngle(u, rot(q, u)) + turned - full), 1e-5) << "the turn is in the plane of u and v";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LookAtDelta,
    ::testing::Values(DeltaRow{"Full", float4(0, 0, 0, 0), float4(0, 0.3f, 0.1f, 0), float4(1, 1, 1, 0), 1.0f, false},
                      DeltaRow{"Half", float4(0, 0, 0, 0), float4(0, 0.3f, 0.1f, 0), float4(1, 1, 1, 0), 0.5f, false},
                      DeltaRow{"WeightZero", float4(0, 0, 0, 0), float4(0, 0.3f, 0.1f, 0), float4(1, 1, 1, 0), 0.0f,
                               true},
                      DeltaRow{"TargetAtTheOrigin", float4(0, 0, 0, 0), float4(0, 0.3f, 0.1f, 0),
                               float4(0, 0.3f, 0.1f, 0), 1.0f, true},
                      DeltaRow{"TargetOnThePivot", float4(0.5f, 0, 0, 0), float4(0, 0.3f, 0.1f, 0),
                               float4(0.5f, 0, 0, 0), 1.0f, true},
                      DeltaRow{"EyeOnItsOwnPivot", float4(0, 0.3f, 0.1f, 0), float4(0, 0.3f, 0.1f, 0),
                               float4(0, 0.3f, 0.1f, 0), 1.0f, true}),
    [](const ::testing::TestParamInfo<DeltaRow>& info) { return std::string(info.param.name); });

// ---- The clamp cone ----

struct ClampRow
{
    const char* name;
    float clamp;
    float degrees; // the target's angle off the forward line
    enum Expect
    {
        kUnchanged,   // the target stays
        kSideways,    // clamp 1: forward point plus the target's part across the forward line
        kAhead,       // moved straight ahead at its distance
        kIntoTheCone, // pulled from outside to within the cone's 90 degrees (the rotation is not
                      // renormalised, so a target far outside lands well inside)
    } expect;
};

class LookAtClamp : public ::testing::TestWithParam<ClampRow>
{
};

TEST_P(LookAtClamp, PullsTheTargetIntoTheCone)
{
    const ClampRow& row = GetParam();
    IkRig rig;
    const float4 e = rig.EyesMiddle();
    const float4 forward = rig.Forward();
    const float4 side = normalize(cross(forward, float4(0, 1, 0, 0)));
    const float d = 1.5f;
    const float a = row.degrees * 3.14159265f / 180.0f;
    const float4 offset = add(mul(forward, Splat(d * std::cos(a))), mul(side, Splat(d * std::sin(a))));
    HumanPose pose;
    pose.m_LookAtPosition = add(e, offset);
    pose.m_LookAtWeight = float4(row.clamp, 0, 0, 0);
    const float4 t = HumanClampLookAtTarget(rig.human(), pose, rig.global);
    const float4 moved = sub(t, e);
    switch (row.expect)
    {
    case ClampRow::kUnchanged:
        EXPECT_TRUE(Near(t, pose.m_LookAtPosition, 1e-5, 3));
        break;
    case ClampRow::kSideways:
    {
        const float4 across = sub(offset, mul(forward, Splat(dot(offset, forward))));
        EXPECT_TRUE(Near(moved, add(mul(forward, Splat(d)), across), 1e-5, 3));
        break;
    }
    case ClampRow::kAhead:
        EXPECT_TRUE(Near(moved, mul(forward, Splat(d)), 1e-5, 3));
        break;
    case ClampRow::kIntoTheCone:
    {
        const double angle = DirectionAngle(moved, forward) * 180.0 / 3.14159265;
        EXPECT_LT(angle, 90.0);
        EXPECT_GT(angle, 1.0);
        break;
    }
    }
    EXPECT_EQ(t.w, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LookAtClamp,
    ::testing::Values(ClampRow{"NoClampBehind", 0.0f, 150.0f, ClampRow::kUnchanged},
                      ClampRow{"FullClamp30", 1.0f, 30.0f, ClampRow::kSideways},
                      ClampRow{"FullClamp120", 1.0f, 120.0f, ClampRow::kSideways},
                      ClampRow{"FullClampBehind", 1.0f, 180.0f, ClampRow::kAhead},
                      ClampRow{"HalfClampInside", 0.5f, 80.0f, ClampRow::kUnchanged},
                      ClampRow{"HalfClampOutside", 0.5f, 100.0f, ClampRow::kIntoTheCone},
                      ClampRow{"HalfClampFarOutside", 0.5f, 170.0f, ClampRow::kIntoTheCone}),
    [](const ::testing::TestParamInfo<ClampRow>& info) { return std::string(info.param.name); });

// ---- Body and head weights ----

// A bone turned by the look-at's delta at a weight, on the poses as they stand.
void Turn(IkRig& rig, int32_t bone, const float4& pivot, const float4& origin, float weight, const float4& target)
{
    float4 d;
    LookAtDeltaRotation(d, pivot, origin, rig.HeadLook(), kHeadAxis, target, Splat(weight));
    const int32_t node = rig.Node(bone);
    rig.global[node].q = normalize(qmul(d, rig.global[node].q));
    ChainGlobalToLocalRotation(*rig.humanoid.skeleton, rig.global, rig.local, node, node);
}

struct ShareRow
{
    const char* name;
    bool optionalMapped; // Chest for the body rows, Neck for the head rows
    float weight;
    float first, second; // the weight of the first bone's step and of the next ones
};

class BodyShare : public ::testing::TestWithParam<ShareRow>
{
};

TEST_P(BodyShare, SpineAndChestSplitTheCorrection)
{
    const ShareRow& row = GetParam();
    HumanoidTestSupport::HumanoidOptions options;
    if (!row.optionalMapped)
        options.Unmap(kChest);
    IkRig rig(options), replay(options);
    const float4 target = add(rig.Global(kHead).t, float4(-0.8f, 0.4f, 0.9f, 0));
    HumanLookAtBody(rig.human(), target, row.weight, rig.local, rig.global);

    const Skeleton& skeleton = *replay.humanoid.skeleton;
    Turn(replay, kSpine, replay.Global(kSpine).t, replay.Global(kHead).t, row.first, target);
    if (row.optionalMapped)
    {
        ChainLocalToGlobal(skeleton, replay.local, replay.global, replay.Node(kHead), replay.Node(kSpine));
        Turn(replay, kChest, replay.Global(kChest).t, replay.Global(kHead).t, row.second, target);
    }
    for (int32_t bone : {kSpine, kChest})
        if (rig.Node(bone) >= 0)
            EXPECT_TRUE(SameRotation(rig.local[rig.Node(bone)].q, replay.local[replay.Node(bone)].q, 1e-6)) << bone;
    // The correction is not the whole one on the spine when the chest takes part.
    IkRig whole(options);
    Turn(whole, kSpine, whole.Global(kSpine).t, whole.Global(kHead).t, row.weight, target);
    EXPECT_EQ(row.optionalMapped,
              !SameRotation(rig.local[rig.Node(kSpine)].q, whole.local[whole.Node(kSpine)].q, 1e-4));
}

INSTANTIATE_TEST_SUITE_P(Rows, BodyShare,
                         ::testing::Values(ShareRow{"ChestMapped", true, 1.0f, 0.5f, 1.0f},
                                           ShareRow{"ChestMappedPartial", true, 0.6f, 0.3f, 0.6f},
                                           ShareRow{"WithoutChest", false, 1.0f, 1.0f, 0.0f}),
                         [](const ::testing::TestParamInfo<ShareRow>& info) { return std::string(info.param.name); });

class HeadShare : public ::testing::TestWithParam<ShareRow>
{
};

TEST_P(HeadShare, NeckAndThreeHeadSteps)
{
    const ShareRow& row = GetParam();
    HumanoidTestSupport::HumanoidOptions options;
    if (!row.optionalMapped)
        options.Unmap(kNeck);
    IkRig rig(options), replay(options);
    const float4 target = add(rig.Global(kHead).t, float4(0.7f, 0.3f, 1.2f, 0));
    HumanLookAtHead(rig.human(), target, row.weight, rig.local, rig.global);

    const Skeleton& skeleton = *replay.humanoid.skeleton;
    const int32_t head = replay.Node(kHead);
    ChainLocalToGlobal(skeleton, replay.local, replay.global, head, replay.Node(kSpine));
    if (row.optionalMapped)
    {
        Turn(replay, kNeck, replay.Global(kNeck).t, replay.EyesMiddle(), row.first, target);
        ChainLocalToGlobal(skeleton, replay.local, replay.global, head, head);
    }
    for (int step = 0; step < 3; ++step)
    {
        Turn(replay, kHead, replay.Global(kHead).t, replay.EyesMiddle(), row.second, target);
        ChainLocalToGlobal(skeleton, replay.local, replay.global, head, head);
    }
    for (int32_t bone : {kNeck, kHead})
        if (rig.Node(bone) >= 0)
            EXPECT_TRUE(SameRotation(rig.local[rig.Node(bone)].q, replay.local[replay.Node(bone)].q, 1e-6)) << bone;
    if (row.weight == 1.0f)
    {
        // At full weight the head looks at the target.
        EXPECT_LE(DirectionAngle(rig.Forward(), sub(target, rig.EyesMiddle())), 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, HeadShare,
                         ::testing::Values(ShareRow{"HalfWeight", true, 0.5f, 0.25f, 0.25f},
                                           ShareRow{"FullWeight", true, 1.0f, 0.5f, 1.0f},
                                           ShareRow{"WithoutNeck", false, 0.5f, 0.0f, 0.25f}),
                         [](const ::testing::TestParamInfo<ShareRow>& info) { return std::string(info.param.name); });

// ---- Rotation goals: the hemisphere ----

struct HemisphereRow
{
    const char* name;
    float4 goal; // the stored goal rotation; the hand's axes-frame rotation is the identity
    float weight;
    float4 want; // the hand's global rotation afterwards
};

class GoalHemisphere : public ::testing::TestWithParam<HemisphereRow>
{
};

TEST_P(GoalHemisphere, GoalTakenInTheCurrentHemisphere)
{
    const HemisphereRow& row = GetParam();
    StickHuman stick;
    HumanPose pose;
    pose.m_GoalArray[kLeftHandGoal].m_X.q = row.goal;
    pose.m_GoalArray[kLeftHandGoal].m_WeightR = row.weight;
    HumanApplyLookAtAndGoals(stick.human, pose, stick.local, stick.global, stick.work);
    stick.Globals();
    EXPECT_TRUE(SameRotation(stick.global[stick.Node(kLeftHand)].q, row.want, 1e-5));
    EXPECT_TRUE(AllFinite(stick.local));
}

const float kA = 0.57735027f;        // 1 / sqrt(3)
const float kH = 0.70710678f;        // 1 / sqrt(2)
const float kS = 0.40824829f;        // 1 / sqrt(6)
INSTANTIATE_TEST_SUITE_P(
    Rows, GoalHemisphere,
    ::testing::Values(
        // Opposite hemisphere at full weight: the goal itself.
        HemisphereRow{"FullWeight", float4(-0.3f, -0.1f, 0.2f, -0.927362f), 1.0f, float4(0.3f, 0.1f, -0.2f, 0.927362f)},
        // Half weight: half-way along the short arc, +90 degrees about (1, 1, 1) for a goal stored as
        // -180 degrees; without the flip it would be -90 degrees.
        HemisphereRow{"HalfWeightNegativeDot", float4(-kA, -kA, -kA, -1e-3f), 0.5f,
                      normalize(float4(kA, kA, kA, 1.001f))},
        HemisphereRow{"HalfWeightMinusZeroDot", float4(-kA, -kA, -kA, -0.0f), 0.5f, float4(kS, kS, kS, kH)},
        HemisphereRow{"ZeroLengthGoal", float4(0, 0, 0, 0), 0.5f, float4(0, 0, 0, 1)}),
    [](const ::testing::TestParamInfo<HemisphereRow>& info) { return std::string(info.param.name); });

// ---- Goal order and consistency ----

// Every position goal, in goal order, then every rotation goal: the pass equals its steps called in
// that order, bitwise; another order gives another pose on this fixture.
TEST(LookAtAndGoals, GoalsRunPositionsFirstInGoalOrder)
{
    IkRig rig, byHand, reversed;
    const HumanPose pose = GoalPose(rig, Splat(0.0f), 0.8f, 0.7f);
    HumanApplyLookAtAndGoals(rig.human(), pose, rig.local, rig.global, rig.work);
    for (int32_t goal = 0; goal < 4; ++goal)
        HumanApplyGoalPosition(byHand.human(), pose, goal, byHand.local, byHand.global);
    for (int32_t goal = 0; goal < 4; ++goal)
        HumanApplyGoalRotation(byHand.human(), pose, goal, byHand.local, byHand.global, byHand.work);
    EXPECT_TRUE(SamePose(rig.local, byHand.local));
    EXPECT_TRUE(SamePose(rig.global, byHand.global));

    // Each goal's rotation straight after its position: the left foot's rotation goal then sees a
    // pose before the right foot is solved, which moves nothing shared, but the hands' stretch and
    // solve read the feet only through the hips: compare whole poses.
    for (int32_t goal = 3; goal >= 0; --goal)
    {
        HumanApplyGoalRotation(reversed.human(), pose, goal, reversed.local, reversed.global, reversed.work);
        HumanApplyGoalPosition(reversed.human(), pose, goal, reversed.local, reversed.global);
    }
    EXPECT_FALSE(SamePose(rig.local, reversed.local));
}

// After every step of the pass, each node the step wrote in the global pose equals the local pose
// composed down the skeleton.
TEST(LookAtAndGoals, GlobalsAgreeWithLocalsAfterEveryStep)
{
    IkRig rig;
    HumanPose pose = GoalPose(rig, float4(0.5f, 0.7f, 0.8f, 1.0f), 0.9f, 0.8f);
    const Human& human = rig.human();
    float4 target;
    const std::function<void()> steps[] = {
        [&] { target = HumanClampLookAtTarget(human, pose, rig.global); },
        [&] { HumanLookAtBody(human, target, pose.m_LookAtWeight.y, rig.local, rig.global); },
        [&] { HumanLookAtHead(human, target, pose.m_LookAtWeight.z, rig.local, rig.global); },
        [&] { HumanLookAtEyes(human, target, pose.m_LookAtWeight.w, rig.local, rig.global); },
        [&] { HumanApplyGoalPosition(human, pose, 0, rig.local, rig.global); },
        [&] { HumanApplyGoalPosition(human, pose, 1, rig.local, rig.global); },
        [&] { HumanApplyGoalPosition(human, pose, 2, rig.local, rig.global); },
        [&] { HumanApplyGoalPosition(human, pose, 3, rig.local, rig.global); },
        [&] { HumanApplyGoalRotation(human, pose, 0, rig.local, rig.global, rig.work); },
        [&] { HumanApplyGoalRotation(human, pose, 1, rig.local, rig.global, rig.work); },
        [&] { HumanApplyGoalRotation(human, pose, 2, rig.local, rig.global, rig.work); },
        [&] { HumanApplyGoalRotation(human, pose, 3, rig.local, rig.global, rig.work); },
    };
    TestPose before(rig.global.size()), composed(rig.global.size());
    int step = 0;
    for (const auto& run : steps)
    {
        CopySkeletonPose(rig.global, before);
        run();
        PoseLocalToGlobal(*rig.humanoid.skeleton, rig.local, composed);
        int touched = 0;
        for (size_t node = 0; node < rig.global.size(); ++node)
        {
            if (KinemorTestSupport::BitwiseEqual(rig.global[node], before[node]))
                continue;
            ++touched;
            EXPECT_TRUE(KinemorTestSupport::NearXform(rig.global[node], composed[node], 1e-5))
                << "step " << step << " node " << node;
        }
        EXPECT_TRUE(step == 0 || touched > 0) << "step " << step << " wrote nothing";
        ++step;
    }
}
} // namespace LookAtGoalTests

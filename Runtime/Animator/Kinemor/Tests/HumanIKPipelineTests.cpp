// The goals and look-at as the animator's IK step runs them, the library alone: the support
// humanoid retargeted from a walking pose, a left-hand goal, a half-weight right-foot goal and a
// look-at target, then the limb twists; the degenerate configurations every rig reaches, each with
// a finite pose; and no allocation in any of the operations.

#include "Runtime/Animator/Kinemor/HumanIK.h"
#include "Runtime/Animator/Kinemor/MuscleSpace.h"
#include "Runtime/Animator/Kinemor/Tests/HumanIKTestSupport.h"
#include "Runtime/Animator/Kinemor/Tests/PlainLimbSolver.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

namespace HumanIKPipelineTests
{
using namespace Kinemor;
using namespace HumanIKTestSupport;
using KinemorTestSupport::SameRotation;

inline Vector3f V3(const float4& v) { return Vector3f(v.x, v.y, v.z); }
inline Quaternionf Q(const float4& q) { return Quaternionf(q.x, q.y, q.z, q.w); }
inline float4 F4(const Vector3f& v) { return float4(v.x, v.y, v.z, 0.0f); }

struct Scene
{
    HumanPose pose;
    float4 leftHandGoal, leftHandScriptRotation, rightFootGoal;
};

// The goals and look-at target of the end-to-end case on the rig's current pose.
Scene MakeScene(const IkRig& rig)
{
    Scene scene;
    HumanPose& pose = scene.pose;
    // Left hand: forward, in and up from where it hangs, 0.4 from the shoulder joint (the arm
    // reaches 0.53), turned.
    const float4 shoulder = rig.Global(kLeftUpperArm).t;
    const float4 reach = normalize(add(sub(rig.Global(kLeftHand).t, shoulder), float4(0.1f, 0.15f, 0.3f, 0.0f)));
    scene.leftHandGoal = add(shoulder, mul(reach, float4(0.4f, 0.4f, 0.4f, 0.0f)));
    HumanGoal& left = pose.m_GoalArray[kLeftHandGoal];
    left.m_X.t = scene.leftHandGoal;
    scene.leftHandScriptRotation = normalize(float4(0.3f, -0.2f, 0.4f, 0.8f));
    // A goal's stored rotation is the script rotation without the goal's offset.
    left.m_X.q = normalize(qmul(scene.leftHandScriptRotation, conj(HumanGetGoalOrientationOffset(kLeftHandGoal))));
    left.m_WeightT = 1.0f;
    left.m_WeightR = 1.0f;
    // Right foot: forward and up a little, half weight.
    scene.rightFootGoal = add(rig.Global(kRightFoot).t, float4(-0.03f, 0.15f, 0.3f, 0.0f));
    HumanGoal& right = pose.m_GoalArray[kRightFootGoal];
    right.m_X.t = scene.rightFootGoal;
    right.m_WeightT = 0.5f;
    // Look-at: 60 degrees to the character's left (-x; it faces +z) at head height.
    const float4 e = rig.EyesMiddle();
    const float a = 60.0f * 3.14159265f / 180.0f;
    pose.m_LookAtPosition = add(e, float4(-1.5f * std::sin(a), 0.0f, 1.5f * std::cos(a), 0.0f));
    pose.m_LookAtWeight = float4(0.5f, 0.3f, 1.0f, 1.0f);
    return scene;
}

// Where the half-weight rule puts the right foot, by the plain solver: the rig's right leg stretched
// and pre-shaped as the pass does, then bent, aimed and blended in plain maths.
float4 HalfWeightFoot(IkRig& rig, const Scene& scene)
{
    const Skeleton& skeleton = *rig.humanoid.skeleton;
    const Human& human = rig.human();
    const int32_t top = rig.Node(kRightUpperLeg), middle = rig.Node(kRightLowerLeg), end = rig.Node(kRightFoot);
    const float w = 0.5f;
    const float4 target = add(rig.global[end].t, mul(sub(scene.rightFootGoal, rig.global[end].t), float4(w, w, w, w)));
    const float s = human.m_LegStretch * w;
    StretchLimb(top, middle, end, target, float4(s, s, s, s), rig.local, rig.global);
    const Quaternionf animated = Q(rig.local[middle].q);
    float4 m;
    NodeRotationToMuscles(m, skeleton, rig.local, middle);
    MusclesToNodeRotation(skeleton, rig.local, float4(m.x, 0.0f, 0.9f * m.z, 0.0f), middle);
    PlainLimbSolver::Limb limb;
    limb.parent = Q(rig.global[rig.humanoid.skeleton->m_Node[top].m_ParentId].q);
    limb.topPosition = V3(rig.global[top].t);
    limb.top = Q(rig.local[top].q);
    limb.middle = Q(rig.local[middle].q);
    limb.middleAnimated = &animated;
    limb.middleOffset = V3(rig.local[middle].t);
    limb.endOffset = V3(rig.local[end].t);
    PlainLimbSolver::Solve(limb, V3(scene.rightFootGoal), w);
    return F4(PlainLimbSolver::EndPosition(limb));
}

TEST(HumanIKPipeline, WalkingHumanoidReachesItsGoalsAndLooksAtTheTarget)
{
    IkRig rig, plain;
    ASSERT_TRUE(rig.ok);
    const Scene scene = MakeScene(rig);
    const float4 footBefore = rig.Global(kRightFoot).t;
    HumanApplyLookAtAndGoals(rig.human(), scene.pose, rig.local, rig.global, rig.work);
    ApplyLimbTwists(rig.human(), rig.local, rig.work);
    rig.Globals();
    ASSERT_TRUE(AllFinite(rig.local));
    ASSERT_TRUE(AllFinite(rig.global));

    const double handMiss = Distance(rig.Global(kLeftHand).t, scene.leftHandGoal);
    EXPECT_LE(handMiss, 1e-4);
    float4 handFrame;
    RotationToAxesFrame(handFrame, rig.human(), rig.Node(kLeftHand), rig.Global(kLeftHand).q);
    const double handTurn = RotationAngle(qmul(handFrame, HumanGetGoalOrientationOffset(kLeftHandGoal)),
                                          scene.leftHandScriptRotation);
    EXPECT_LE(handTurn, 1e-4);

    const float4 wantFoot = HalfWeightFoot(plain, scene);
    const double footMiss = Distance(rig.Global(kRightFoot).t, wantFoot);
    EXPECT_LE(footMiss, 1e-4);
    EXPECT_GT(Distance(footBefore, rig.Global(kRightFoot).t), 0.05) << "the foot moved towards its goal";
    EXPECT_GT(Distance(rig.Global(kRightFoot).t, scene.rightFootGoal), 0.01) << "but not all the way";

    const double lookMiss = DirectionAngle(rig.Forward(), sub(scene.pose.m_LookAtPosition, rig.EyesMiddle()));
    EXPECT_LE(lookMiss, 1e-3);
    RecordProperty("left_hand_miss", HumanIKTestSupport::Figure(handMiss));
    RecordProperty("left_hand_rotation_miss", HumanIKTestSupport::Figure(handTurn));
    RecordProperty("right_foot_miss", HumanIKTestSupport::Figure(footMiss));
    RecordProperty("look_miss_rad", HumanIKTestSupport::Figure(lookMiss));
}

// ---- Degenerate configurations ----

struct BadRow
{
    const char* name;
    std::function<void(IkRig&, HumanPose&)> set;
};

class DegenerateConfigurations : public ::testing::TestWithParam<BadRow>
{
};

TEST_P(DegenerateConfigurations, EndFinite)
{
    IkRig rig;
    HumanPose pose;
    GetParam().set(rig, pose);
    rig.Globals();
    HumanApplyLookAtAndGoals(rig.human(), pose, rig.local, rig.global, rig.work);
    EXPECT_TRUE(AllFinite(rig.local));
    EXPECT_TRUE(AllFinite(rig.global));
    ApplyLimbTwists(rig.human(), rig.local, rig.work);
    rig.Globals();
    EXPECT_TRUE(AllFinite(rig.local));
    EXPECT_TRUE(AllFinite(rig.global));
}

void FullGoal(HumanPose& pose, int32_t goal, const float4& t, const float4& q)
{
    pose.m_GoalArray[goal].m_X.t = t;
    pose.m_GoalArray[goal].m_X.q = q;
    pose.m_GoalArray[goal].m_WeightT = 1.0f;
    pose.m_GoalArray[goal].m_WeightR = 1.0f;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DegenerateConfigurations,
    ::testing::Values(
        BadRow{"StraightArmsTPose",
               [](IkRig& rig, HumanPose& pose) {
                   rig.Retarget(HumanPose());
                   CopySkeletonPose(*rig.human().m_SkeletonPose.Get(), rig.local);
                   rig.Globals();
                   FullGoal(pose, kLeftHandGoal, add(rig.Global(kLeftHand).t, float4(0.1f, 0.1f, 0.1f, 0)),
                            float4(0, 0, 0, 1));
                   FullGoal(pose, kRightHandGoal, add(rig.Global(kRightHand).t, float4(-0.2f, 0, 0, 0)),
                            float4(0, 0, 0, 1));
               }},
        BadRow{"ZeroLengthForearm",
               [](IkRig& rig, HumanPose& pose) {
                   rig.local[rig.Node(kLeftHand)].t = float4(0, 0, 0, 0);
                   rig.Globals();
                   FullGoal(pose, kLeftHandGoal, add(rig.Global(kLeftHand).t, float4(0.1f, 0.1f, 0, 0)),
                            float4(0, 0, 0, 1));
               }},
        BadRow{"GoalOnTheTopNode",
               [](IkRig& rig, HumanPose& pose) {
                   FullGoal(pose, kLeftFootGoal, rig.Global(kLeftUpperLeg).t, float4(0, 0, 0, 1));
               }},
        BadRow{"GoalOppositeTheEnd",
               [](IkRig& rig, HumanPose& pose) {
                   const float4 a = rig.Global(kLeftUpperArm).t;
                   FullGoal(pose, kLeftHandGoal, sub(a, sub(rig.Global(kLeftHand).t, a)), float4(0, 0, 0, 1));
               }},
        BadRow{"TargetAtTheLookOrigin",
               [](IkRig& rig, HumanPose& pose) {
                   pose.m_LookAtPosition = rig.EyesMiddle();
                   pose.m_LookAtWeight = float4(0.5f, 1.0f, 1.0f, 1.0f);
               }},
        BadRow{"TargetAtAnEye",
               [](IkRig& rig, HumanPose& pose) {
                   pose.m_LookAtPosition = rig.Global(kLeftEye).t;
                   pose.m_LookAtWeight = float4(1.0f, 1.0f, 1.0f, 1.0f);
               }},
        BadRow{"ZeroLengthGoalRotation",
               [](IkRig& rig, HumanPose& pose) {
                   FullGoal(pose, kRightHandGoal, rig.Global(kRightHand).t, float4(0, 0, 0, 0));
                   FullGoal(pose, kRightFootGoal, rig.Global(kRightFoot).t, float4(0, 0, 0, 0));
               }},
        BadRow{"NoTwistToForm",
               [](IkRig& rig, HumanPose& pose) {
                   // The lower arm's frame rotation has x and w both 0: half a turn about the frame's y.
                   const int32_t lower = rig.Node(kLeftLowerArm);
                   const Axes& axes = rig.humanoid.skeleton->m_AxesArray[rig.humanoid.skeleton->m_Node[lower].m_AxesId];
                   rig.local[lower].q = normalize(qmul(float4(0, 1, 0, 0), conj(axes.m_PostQ)));
                   rig.Globals();
                   FullGoal(pose, kLeftHandGoal, rig.Global(kLeftHand).t, normalize(float4(0.2f, 0.3f, 0.1f, 0.9f)));
                   pose.m_GoalArray[kLeftHandGoal].m_WeightT = 0.0f;
               }}),
    [](const ::testing::TestParamInfo<BadRow>& info) { return std::string(info.param.name); });

// ---- Allocation ----

struct LiveCounts
{
    std::array<int64_t, kMemLabelCount + 1> counts;
    LiveCounts()
    {
        for (int label = 0; label <= kMemLabelCount; ++label)
            counts[label] = GetMemoryManager().GetLiveAllocationCount(static_cast<MemoryLabel>(label));
    }
};

TEST(HumanIKAllocation, NoOperationAllocates)
{
    IkRig rig;
    const Scene scene = MakeScene(rig);
    LimbRig limb(0.8f);
    GetMemoryManager().SetLiveAllocationCounting(true);
    const LiveCounts before;
    for (int round = 0; round < 3; ++round)
    {
        HumanApplyLookAtAndGoals(rig.human(), scene.pose, rig.local, rig.global, rig.work);
        ApplyLimbTwists(rig.human(), rig.local, rig.work);
        TransferEndTwist(rig.human(), rig.local, rig.work, kRightLowerLeg, kRightFoot);
        ScaleSegmentTwist(rig.human(), rig.local, rig.work, kRightUpperArm, kRightLowerArm, float4(0.5f, 0.5f, 0.5f, 0.5f));
        StretchLimb(1, 2, 3, float4(2.1f, 0, 0, 0), float4(0.1f, 0.1f, 0.1f, 0.1f), limb.local, limb.global);
        SolveLimbIK(limb.skeleton, 1, 2, 3, float4(1.2f, 1.0f, 0, 0), 0.5f, limb.local, limb.global);
        float4 q;
        LookAtDeltaRotation(q, float4(0, 0, 0, 0), float4(0, 1, 0, 0), float4(0, 0, 0, 1), float4(0, 1, 0, 0),
                            float4(1, 1, 0, 0), float4(1, 1, 1, 1));
        SetGoalEndRotation(rig.human(), q, kRightHandGoal, rig.local, rig.global, rig.work);
        rig.Globals();
    }
    const LiveCounts after;
    GetMemoryManager().SetLiveAllocationCounting(false);
    for (int label = 0; label <= kMemLabelCount; ++label)
        EXPECT_EQ(before.counts[label], after.counts[label]) << "label " << label;
}
} // namespace HumanIKPipelineTests

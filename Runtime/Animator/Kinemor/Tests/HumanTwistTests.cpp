// Twist moved along the limbs: the end twist transfer (a hand's or foot's roll handed to the lower
// bone, its swing and the end's orientation kept), the segment twist (a share of the upper bone's
// twist muscle handed down) and the eight segment calls of the limb twists in their order.

#include "Runtime/Animator/Kinemor/HumanIK.h"
#include "Runtime/Animator/Kinemor/HumanRetarget.h"
#include "Runtime/Animator/Kinemor/MuscleSpace.h"
#include "Runtime/Animator/Kinemor/Tests/HumanIKTestSupport.h"
#include "Runtime/Animator/Kinemor/Tests/HumanPoseTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace HumanTwistTests
{
using namespace Kinemor;
using namespace HumanIKTestSupport;
using KinemorTestSupport::RandomUnitQuaternion;
using KinemorTestSupport::SameRotation;

// A random muscle frame: random pre- and post-rotations, signs, limits on both sides of 0.
void RandomAxes(std::mt19937& rng, Axes& axes, int32_t type)
{
    std::uniform_real_distribution<float> lo(-2.0f, -0.2f), hi(0.2f, 2.0f);
    axes.m_PreQ = RandomUnitQuaternion(rng);
    axes.m_PostQ = RandomUnitQuaternion(rng);
    for (int i = 0; i < 3; ++i)
    {
        axes.m_Sgn[i] = (rng() & 1) ? 1.0f : -1.0f;
        axes.m_Limit.m_Min[i] = lo(rng);
        axes.m_Limit.m_Max[i] = hi(rng);
    }
    axes.m_Type = type;
}

// The swing of q about the x axis of the frame post: (q · post) without its twist about x.
float4 SwingOf(const float4& q, const float4& post)
{
    const float4 a = qmul(q, post);
    return qmul(a, conj(muscle::TwistX(a)));
}

// ---- End twist ----

struct EndTwistRow
{
    const char* name;
    float4 lower, end;             // local rotations before
    float4 wantLower, wantEnd;     // after
};

class EndTwistTable : public ::testing::TestWithParam<EndTwistRow>
{
};

TEST_P(EndTwistTable, IdentityFrames)
{
    const EndTwistRow& row = GetParam();
    StickHuman stick;
    stick.local[stick.Node(kLeftLowerArm)].q = row.lower;
    stick.local[stick.Node(kLeftHand)].q = row.end;
    TransferEndTwist(stick.human, stick.local, stick.work, kLeftLowerArm, kLeftHand);
    EXPECT_TRUE(SameRotation(stick.local[stick.Node(kLeftLowerArm)].q, row.wantLower, 1e-6));
    EXPECT_TRUE(SameRotation(stick.local[stick.Node(kLeftHand)].q, row.wantEnd, 1e-6));
    EXPECT_TRUE(KinemorTestSupport::BitwiseEqual(stick.work[stick.Node(kLeftUpperArm)], xform()))
        << "the lower bone's parent holds the identity in the work pose";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EndTwistTable,
    ::testing::Values(EndTwistRow{"TwistMovesToTheLowerBone", float4(0, 0, 0, 1), Rx(0.5f), Rx(0.5f), float4(0, 0, 0, 1)},
                      EndTwistRow{"PureSwingStays", float4(0, 0, 0, 1), Ry(0.5f), float4(0, 0, 0, 1), Ry(0.5f)},
                      EndTwistRow{"SwungLowerBoneKeepsItsSwing", Rz(0.4f), Rx(0.3f), qmul(Rz(0.4f), Rx(0.3f)),
                                  float4(0, 0, 0, 1)}),
    [](const ::testing::TestParamInfo<EndTwistRow>& info) { return std::string(info.param.name); });

class EndTwistFrames : public ::testing::TestWithParam<int32_t>
{
};

// Any frames, signs and limits: the limb's orientation below the lower bone's parent is kept, and
// the lower bone keeps its swing.
TEST_P(EndTwistFrames, KeepsTheLimbAndTheLowerSwing)
{
    const int32_t type = GetParam();
    std::mt19937 rng(2160 + type);
    StickHuman stick;
    const int32_t lower = stick.Node(kLeftLowerArm), end = stick.Node(kLeftHand);
    int checkedSwings = 0;
    for (int seed = 0; seed < 2500; ++seed)
    {
        RandomAxes(rng, stick.AxesOf(kLeftLowerArm), type);
        RandomAxes(rng, stick.AxesOf(kLeftHand), type);
        stick.local[lower].q = RandomUnitQuaternion(rng);
        stick.local[end].q = RandomUnitQuaternion(rng);
        stick.work[stick.Node(kLeftUpperArm)].q = RandomUnitQuaternion(rng);
        const float4 oldLower = stick.local[lower].q, oldEnd = stick.local[end].q;
        TransferEndTwist(stick.human, stick.local, stick.work, kLeftLowerArm, kLeftHand);
        const float4 newLower = stick.local[lower].q, newEnd = stick.local[end].q;
        ASSERT_TRUE(SameRotation(qmul(newLower, newEnd), qmul(oldLower, oldEnd), 1e-5)) << "seed " << seed;
        const float4 post = stick.AxesOf(kLeftLowerArm).m_PostQ;
        // The swing is defined where the frame rotation has a twist to separate.
        const float4 a = qmul(oldLower, post);
        if (a.x * a.x + a.w * a.w > 0.01f)
        {
            ++checkedSwings;
            ASSERT_TRUE(SameRotation(SwingOf(newLower, post), SwingOf(oldLower, post), 1e-5)) << "seed " << seed;
        }
        ASSERT_TRUE(KinemorTestSupport::BitwiseEqual(stick.work[stick.Node(kLeftUpperArm)], xform()));
    }
    EXPECT_GT(checkedSwings, 2000);
}

INSTANTIATE_TEST_SUITE_P(AxesTypes, EndTwistFrames, ::testing::Values(1, 2, 3, 7));

// ---- Segment twist ----

struct SegmentRow
{
    const char* name;
    float4 upper, lower;
    float weight;
    float4 wantUpper, wantLower;
};

class SegmentTwistTable : public ::testing::TestWithParam<SegmentRow>
{
};

TEST_P(SegmentTwistTable, IdentityFramesTypeThree)
{
    const SegmentRow& row = GetParam();
    StickHuman stick;
    const int32_t upper = stick.Node(kLeftUpperArm), lower = stick.Node(kLeftLowerArm);
    stick.local[upper].q = row.upper;
    stick.local[lower].q = row.lower;
    const float w = row.weight;
    ScaleSegmentTwist(stick.human, stick.local, stick.work, kLeftUpperArm, kLeftLowerArm, float4(w, w, w, w));
    EXPECT_TRUE(SameRotation(stick.local[upper].q, row.wantUpper, 1e-6));
    EXPECT_TRUE(SameRotation(stick.local[lower].q, row.wantLower, 1e-6));
    EXPECT_TRUE(SameRotation(qmul(stick.local[upper].q, stick.local[lower].q), qmul(row.upper, row.lower), 1e-6));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SegmentTwistTable,
    ::testing::Values(SegmentRow{"QuarterKept", Rx(1.0f), float4(0, 0, 0, 1), 0.25f, Rx(0.25f), Rx(0.75f)},
                      SegmentRow{"WeightOneKeepsAll", Rx(1.0f), float4(0, 0, 0, 1), 1.0f, Rx(1.0f), float4(0, 0, 0, 1)},
                      SegmentRow{"WeightZeroHandsAllDown", Rx(1.0f), float4(0, 0, 0, 1), 0.0f, float4(0, 0, 0, 1),
                                 Rx(1.0f)},
                      SegmentRow{"SwingStaysOnTheUpperBone", qmul(Rz(0.7f), Rx(1.0f)), float4(0, 0, 0, 1), 0.25f,
                                 qmul(Rz(0.7f), Rx(0.25f)), Rx(0.75f)},
                      SegmentRow{"TwistOnTheLowerBoneStays", float4(0, 0, 0, 1), Rx(0.6f), 0.3f, float4(0, 0, 0, 1),
                                 Rx(0.6f)}),
    [](const ::testing::TestParamInfo<SegmentRow>& info) { return std::string(info.param.name); });

class SegmentTwistFrames : public ::testing::TestWithParam<int32_t>
{
};

// Any frames: the lower bone's orientation relative to the upper bone's parent is kept; for type 1
// the upper bone's muscles are the old ones with the twist muscle scaled.
TEST_P(SegmentTwistFrames, KeepsTheLowerBoneAndScalesTheTwistMuscle)
{
    const int32_t type = GetParam();
    std::mt19937 rng(2170 + type);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f), muscle(-0.9f, 0.9f);
    StickHuman stick;
    const int32_t upper = stick.Node(kLeftUpperArm), lower = stick.Node(kLeftLowerArm);
    for (int seed = 0; seed < 2500; ++seed)
    {
        RandomAxes(rng, stick.AxesOf(kLeftUpperArm), type);
        RandomAxes(rng, stick.AxesOf(kLeftLowerArm), type);
        // Upper rotations from muscle values inside the limits (the range a rig animates in).
        const float4 values(muscle(rng), muscle(rng), muscle(rng), 0.0f);
        MusclesToNodeRotation(stick.skeleton, stick.local, values, upper);
        stick.local[lower].q = RandomUnitQuaternion(rng);
        const float4 oldUpper = stick.local[upper].q, oldLower = stick.local[lower].q;
        float4 oldMuscles;
        NodeRotationToMuscles(oldMuscles, stick.skeleton, stick.local, upper);
        const float w = weight(rng);
        ScaleSegmentTwist(stick.human, stick.local, stick.work, kLeftUpperArm, kLeftLowerArm, float4(w, w, w, w));
        ASSERT_TRUE(SameRotation(qmul(stick.local[upper].q, stick.local[lower].q), qmul(oldUpper, oldLower), 1e-5))
            << "seed " << seed;
        if (type == 1)
        {
            float4 newMuscles;
            NodeRotationToMuscles(newMuscles, stick.skeleton, stick.local, upper);
            const float4 want(oldMuscles.x * w, oldMuscles.y, oldMuscles.z, 0.0f);
            ASSERT_TRUE(KinemorTestSupport::Near(newMuscles, want, 1e-4, 3)) << "seed " << seed << " weight " << w;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AxesTypes, SegmentTwistFrames, ::testing::Values(1, 2, 3, 7));

// ---- The eight segments ----

TEST(LimbTwists, EqualTheEightSegmentCallsInOrder)
{
    HumanoidTestSupport::SupportHumanoid humanoid;
    ASSERT_TRUE(humanoid.RunBuilderSequence());
    Human& human = *humanoid.human;
    // Distinct settings, so that a setting taken for the wrong segment shows.
    human.m_ArmTwist = 0.3f;
    human.m_ForeArmTwist = 0.6f;
    human.m_UpperLegTwist = 0.2f;
    human.m_LegTwist = 0.8f;
    std::mt19937 rng(2220);
    HumanPose pose;
    HumanPoseTestSupport::RandomPose(pose, rng, false);
    TestPose local(HumanoidTestSupport::kHumanoidNodeCount), global(HumanoidTestSupport::kHumanoidNodeCount);
    TestPose workA(HumanoidTestSupport::kHumanoidNodeCount), workB(HumanoidTestSupport::kHumanoidNodeCount);
    HumanPose scratch;
    RetargetHumanPoseToSkeleton(human, pose, nullptr, xform(), scratch, local, global);
    // Twist on every limb bone, so that every segment has something to share.
    const int32_t limbBones[] = {kLeftUpperArm, kLeftLowerArm, kLeftHand, kRightUpperArm, kRightLowerArm, kRightHand,
                                 kLeftUpperLeg, kLeftLowerLeg, kLeftFoot, kRightUpperLeg, kRightLowerLeg, kRightFoot};
    for (int32_t bone : limbBones)
    {
        const int32_t node = human.m_HumanBoneIndex[bone];
        local[node].q = normalize(qmul(local[node].q, Rx(0.3f + 0.05f * bone)));
    }
    TestPose byHand(HumanoidTestSupport::kHumanoidNodeCount);
    CopySkeletonPose(local, byHand);

    ApplyLimbTwists(human, local, workA);
    struct Call
    {
        int32_t upper, lower;
        float setting;
    };
    const Call calls[] = {{kLeftLowerArm, kLeftHand, 0.6f},      {kLeftUpperArm, kLeftLowerArm, 0.3f},
                          {kRightLowerArm, kRightHand, 0.6f},    {kRightUpperArm, kRightLowerArm, 0.3f},
                          {kLeftLowerLeg, kLeftFoot, 0.8f},      {kLeftUpperLeg, kLeftLowerLeg, 0.2f},
                          {kRightLowerLeg, kRightFoot, 0.8f},    {kRightUpperLeg, kRightLowerLeg, 0.2f}};
    for (const Call& c : calls)
        ScaleSegmentTwist(human, byHand, workB, c.upper, c.lower, float4(c.setting, c.setting, c.setting, c.setting));
    EXPECT_TRUE(SamePose(local, byHand));

    // The order matters on this pose: the inner segment first gives another result.
    TestPose swapped(HumanoidTestSupport::kHumanoidNodeCount);
    CopySkeletonPose(local, swapped);
    RetargetHumanPoseToSkeleton(human, pose, nullptr, xform(), scratch, swapped, global);
    for (int32_t bone : limbBones)
    {
        const int32_t node = human.m_HumanBoneIndex[bone];
        swapped[node].q = normalize(qmul(swapped[node].q, Rx(0.3f + 0.05f * bone)));
    }
    ScaleSegmentTwist(human, swapped, workB, kLeftUpperArm, kLeftLowerArm, float4(0.3f, 0.3f, 0.3f, 0.3f));
    ScaleSegmentTwist(human, swapped, workB, kLeftLowerArm, kLeftHand, float4(0.6f, 0.6f, 0.6f, 0.6f));
    const int32_t hand = human.m_HumanBoneIndex[kLeftHand];
    EXPECT_FALSE(SameRotation(swapped[hand].q, local[hand].q, 1e-4)) << "a fixture where the order shows";
}
} // namespace HumanTwistTests

// Human pose to skeleton pose on the support humanoid: the default pose lands the body frame on the
// identity, the human's scale and the avatar transform move root and goals, the foot goals step back
// by the foot height, a second pose splits the work, the global pose is the muscle-driven one before
// the hips are placed, and humans the retargeting cannot serve are refused without a write.

#include "Runtime/Animator/Kinemor/HumanRetarget.h"
#include "Runtime/Animator/Kinemor/HumanSetup.h"
#include "Runtime/Animator/Kinemor/HumanSkeleton.h"
#include "Runtime/Animator/Kinemor/MuscleSpace.h"
#include "Runtime/Animator/Kinemor/TestSupport/SupportHumanoid.h"
#include "Runtime/Animator/Kinemor/Tests/HumanPoseTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace HumanRetargetTests
{
using namespace Kinemor;
using namespace HumanoidTestSupport;
using HumanPoseTestSupport::MaxDiff;
using HumanPoseTestSupport::RandomPose;
using HumanPoseTestSupport::RandomXform;
using HumanPoseTestSupport::RotationDiff;

// A set-up support humanoid with its own output poses.
struct Rig
{
    explicit Rig(const HumanoidOptions& options = HumanoidOptions()) : humanoid(options)
    {
        EXPECT_TRUE(humanoid.RunBuilderSequence());
        local.resize(kHumanoidNodeCount);
        global.resize(kHumanoidNodeCount);
        localPose.m_Count = globalPose.m_Count = kHumanoidNodeCount;
        localPose.m_X.Set(local.data());
        globalPose.m_X.Set(global.data());
    }
    void Run(const HumanPose& pose, const HumanPose* second, const xform& avatar)
    {
        RetargetHumanPoseToSkeleton(*humanoid.human, pose, second, avatar, work, localPose, globalPose);
    }
    float FootLength(bool left) const { return HumanGetFootHeight(*humanoid.human, left); }

    SupportHumanoid humanoid;
    std::vector<xform> local, global;
    SkeletonPose localPose, globalPose;
    HumanPose work;
};

xform Avatar()
{
    return xform(float4(0.5f, -0.25f, 2.0f, 0), normalize(float4(0.1f, 0.7f, -0.2f, 0.6f)),
                 float4(1.5f, 1.5f, 1.5f, 1));
}

TEST(HumanRetargetTest, DefaultPoseLandsTheBodyFrameOnTheIdentity)
{
    Rig rig;
    rig.humanoid.human->m_Scale = 1.0f;
    HumanPose pose;
    rig.Run(pose, nullptr, xform());

    const Human& human = *rig.humanoid.human;
    for (int32_t bone = 1; bone < kHumanBoneCount; ++bone)
    {
        float4 muscles;
        NodeRotationToMuscles(muscles, *rig.humanoid.skeleton, rig.localPose, human.m_HumanBoneIndex[bone]);
        EXPECT_LE(MaxDiff(muscles, float4(0, 0, 0, 0)), 1e-5f) << BoneName(bone);
    }
    const xform identity;
    EXPECT_EQ(0, std::memcmp(&rig.local[0], &identity, sizeof(xform))) << "node 0 takes the identity root";

    // The body frame of the result, recomputed from its local pose, is the identity frame.
    std::vector<xform> globals(kHumanoidNodeCount);
    SkeletonPose recomputed;
    recomputed.m_Count = kHumanoidNodeCount;
    recomputed.m_X.Set(globals.data());
    PoseLocalToGlobal(*rig.humanoid.skeleton, rig.localPose, recomputed);
    EXPECT_LE(MaxDiff(HumanComputeMassCenter(human, recomputed), float4(0, 0, 0, 0)), 1e-5f);
    EXPECT_LE(RotationDiff(HumanComputeOrientation(human, recomputed), float4(0, 0, 0, 1)), 1e-5f);

    for (int side = 0; side < 2; ++side)
        EXPECT_LE(MaxDiff(rig.work.m_GoalArray[side].m_X.t, float4(-rig.FootLength(side == 0), 0, 0, 0)), 1e-6f);
}

// Root and goals: translations scaled by the human's size, then the avatar transform; rotations and
// scales unscaled; the foot goals stepped back by the foot height along their own x axis.
TEST(HumanRetargetTest, ScaleAndAvatarTransformMoveRootAndGoals)
{
    const float kScales[] = {1.0f, 2.0f};
    std::mt19937 rng(41);
    for (float scale : kScales)
    {
        Rig rig;
        rig.humanoid.human->m_Scale = scale;
        HumanPose pose;
        RandomPose(pose, rng, false);
        const xform avatar = Avatar();
        rig.Run(pose, nullptr, avatar);

        auto expect = [&](const xform& in, float footLength) {
            const float4 t(in.t.x * scale, in.t.y * scale, in.t.z * scale, 0);
            xform want = mul(avatar, xform(t, in.q, in.s));
            want.t = add(want.t, rot(want.q, mul(want.s, float4(-footLength, 0, 0, 0))));
            return want;
        };
        const xform root = expect(pose.m_RootX, 0.0f);
        EXPECT_LE(MaxDiff(rig.work.m_RootX.t, root.t), 1e-5f);
        EXPECT_LE(RotationDiff(rig.work.m_RootX.q, root.q), 1e-6f);
        EXPECT_LE(MaxDiff(rig.work.m_RootX.s, root.s), 1e-6f);
        EXPECT_EQ(0, std::memcmp(&rig.local[0], &rig.work.m_RootX, sizeof(xform)));
        for (int goal = 0; goal < 4; ++goal)
        {
            const xform want = expect(pose.m_GoalArray[goal].m_X, goal < 2 ? rig.FootLength(goal == 0) : 0.0f);
            EXPECT_LE(MaxDiff(rig.work.m_GoalArray[goal].m_X.t, want.t), 1e-5f) << scale << " goal " << goal;
            EXPECT_LE(RotationDiff(rig.work.m_GoalArray[goal].m_X.q, want.q), 1e-6f);
            EXPECT_LE(MaxDiff(rig.work.m_GoalArray[goal].m_X.s, want.s), 1e-6f);
        }
    }
}

TEST(HumanRetargetTest, FootGoalAtTheOriginEndsAtTheFootHeightThroughTheAvatar)
{
    Rig rig;
    HumanPose pose;
    const xform avatar = Avatar();
    rig.Run(pose, nullptr, avatar);
    for (int side = 0; side < 2; ++side)
    {
        const float length = rig.FootLength(side == 0);
        ASSERT_GT(length, 0.05f);
        const float4 want = add(avatar.t, rot(avatar.q, mul(avatar.s, float4(-length, 0, 0, 0))));
        EXPECT_LE(MaxDiff(rig.work.m_GoalArray[side].m_X.t, want), 1e-5f);
    }
}

TEST(HumanRetargetTest, SecondPoseSuppliesGoalsMusclesAndHands)
{
    std::mt19937 rng(43);
    HumanPose first, second;
    RandomPose(first, rng, false);
    RandomPose(second, rng, false);
    for (float& v : first.m_DoFArray)
        v *= 0.5f;
    for (float& v : second.m_DoFArray)
        v *= 0.5f;
    const xform avatar = Avatar();

    Rig both, firstAlone, secondAlone;
    both.Run(first, &second, avatar);
    firstAlone.Run(first, nullptr, avatar);
    HumanPose secondWithFirstRoot = second;
    secondWithFirstRoot.m_RootX = first.m_RootX;
    secondAlone.Run(secondWithFirstRoot, nullptr, avatar);

    const int32_t hips = both.humanoid.human->m_HumanBoneIndex[kHips];
    EXPECT_EQ(0, std::memcmp(&both.local[0], &firstAlone.local[0], sizeof(xform))) << "root from the first";
    EXPECT_EQ(0, std::memcmp(&both.local[hips], &firstAlone.local[hips], sizeof(xform)))
        << "hips from the first pose's muscles";
    EXPECT_NE(0, std::memcmp(&both.local[hips], &secondAlone.local[hips], sizeof(xform)));
    for (int32_t node = 0; node < kHumanoidNodeCount; ++node)
    {
        if (node == 0 || node == hips)
            continue;
        EXPECT_EQ(0, std::memcmp(&both.local[node], &secondAlone.local[node], sizeof(xform))) << node;
    }
    for (int goal = 0; goal < 4; ++goal)
        EXPECT_EQ(0, std::memcmp(&both.work.m_GoalArray[goal].m_X, &secondAlone.work.m_GoalArray[goal].m_X,
                                 sizeof(xform)));
    for (size_t m = 0; m < kHumanBodyDoFCount; ++m)
        EXPECT_EQ(both.work.m_DoFArray[m], second.m_DoFArray[m]);
}

// The global pose is the muscle-driven reference pose before the hips and root are placed, and the
// work pose holds the muscles as applied (folded onto the mapped bones).
TEST(HumanRetargetTest, GlobalPoseIsTheMuscleDrivenIntermediate)
{
    std::mt19937 rng(47);
    Rig rig(HumanoidOptions().Unmap(kNeck));
    HumanPose pose;
    RandomPose(pose, rng, false);
    rig.Run(pose, nullptr, Avatar());

    HumanPose folded = pose;
    HumanPoseFoldMissingBones(*rig.humanoid.human, folded);
    std::vector<xform> local(rig.humanoid.local->m_X.Get(), rig.humanoid.local->m_X.Get() + kHumanoidNodeCount);
    std::vector<xform> global(kHumanoidNodeCount);
    SkeletonPose localPose, globalPose;
    localPose.m_Count = globalPose.m_Count = kHumanoidNodeCount;
    localPose.m_X.Set(local.data());
    globalPose.m_X.Set(global.data());
    HumanPoseToSkeletonRotations(*rig.humanoid.human, folded, localPose);
    PoseLocalToGlobal(*rig.humanoid.skeleton, localPose, globalPose);
    EXPECT_EQ(0, std::memcmp(global.data(), rig.global.data(), global.size() * sizeof(xform)));
    for (size_t m = 0; m < kHumanBodyDoFCount; ++m)
        EXPECT_EQ(rig.work.m_DoFArray[m], folded.m_DoFArray[m]) << m;
    EXPECT_EQ(rig.work.m_DoFArray[6], 0.0f);
}

struct RefusalCase
{
    const char* name;
    std::function<void(SupportHumanoid&)> breakIt;
};

std::ostream& operator<<(std::ostream& os, const RefusalCase& c)
{
    return os << c.name;
}

const RefusalCase kRefusals[] = {
    {"HipsUnmapped", [](SupportHumanoid& h) { h.human->m_HumanBoneIndex[kHips] = -1; }},
    {"LeftFootUnmapped", [](SupportHumanoid& h) { h.human->m_HumanBoneIndex[kLeftFoot] = -1; }},
    {"RightFootWithoutAxes", [](SupportHumanoid& h) { h.skeleton->m_Node[BodyNode(kRightFoot)].m_AxesId = -1; }},
    {"FootPastTheSkeleton", [](SupportHumanoid& h) { h.human->m_HumanBoneIndex[kLeftFoot] = kHumanoidNodeCount; }},
};

class HumanRetargetRefusalTest : public ::testing::TestWithParam<RefusalCase>
{
};

TEST_P(HumanRetargetRefusalTest, WritesNothing)
{
    Rig rig;
    GetParam().breakIt(rig.humanoid);
    std::mt19937 rng(53);
    for (xform& x : rig.local)
        x = RandomXform(rng);
    for (xform& x : rig.global)
        x = RandomXform(rng);
    RandomPose(rig.work, rng);
    const std::vector<xform> local = rig.local, global = rig.global;
    const HumanPose work = rig.work;
    HumanPose pose;
    RandomPose(pose, rng);
    rig.Run(pose, &pose, Avatar());
    EXPECT_EQ(0, std::memcmp(local.data(), rig.local.data(), local.size() * sizeof(xform)));
    EXPECT_EQ(0, std::memcmp(global.data(), rig.global.data(), global.size() * sizeof(xform)));
    EXPECT_TRUE(HumanPoseTestSupport::SameSelectableParts(work, rig.work));
    EXPECT_TRUE(HumanPoseTestSupport::SameUntouchedFields(work, rig.work));
}

INSTANTIATE_TEST_SUITE_P(Humans, HumanRetargetRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(HumanRetargetRefusalTest, ShortOutputPosesAreRefused)
{
    Rig rig;
    rig.localPose.m_Count = kHumanoidNodeCount - 1;
    const std::vector<xform> global = rig.global;
    HumanPose pose;
    pose.m_RootX.t = float4(1, 2, 3, 0);
    rig.Run(pose, nullptr, xform());
    EXPECT_EQ(0, std::memcmp(global.data(), rig.global.data(), global.size() * sizeof(xform)));
    EXPECT_EQ(rig.work.m_RootX.t.x, 0.0f);
}
} // namespace HumanRetargetTests

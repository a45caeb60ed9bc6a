// One human constant shared by many worker jobs: eight threads solve the goals, look-at and limb
// twists of 100 humanoids over the same set-up support humanoid, each into poses of its own. Run
// under ThreadSanitizer: the pass only reads the human, and every result is bitwise the
// single-thread one.

#include "Runtime/Animator/Kinemor/HumanIK.h"
#include "Runtime/Animator/Kinemor/HumanRetarget.h"
#include "Runtime/Animator/Kinemor/TestSupport/SupportHumanoid.h"
#include "Runtime/Animator/Kinemor/Tests/HumanIKTestSupport.h"
#include "Runtime/Animator/Kinemor/Tests/ThreadStartSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace HumanIKSharingTests
{
using namespace Kinemor;
using namespace HumanoidTestSupport;

struct Avatar
{
    HumanPose pose;
    std::vector<xform> local = std::vector<xform>(kHumanoidNodeCount);
    std::vector<xform> global = std::vector<xform>(kHumanoidNodeCount);
    std::vector<xform> work = std::vector<xform>(kHumanoidNodeCount);
};

// The IK step of one avatar: retarget, globals, goals and look-at, twists.
void Solve(const Human& human, Avatar& avatar)
{
    SkeletonPose local, global, work;
    local.m_Count = global.m_Count = work.m_Count = kHumanoidNodeCount;
    local.m_X.Set(avatar.local.data());
    global.m_X.Set(avatar.global.data());
    work.m_X.Set(avatar.work.data());
    HumanPose scratch;
    RetargetHumanPoseToSkeleton(human, avatar.pose, nullptr, xform(), scratch, local, global);
    PoseLocalToGlobal(*human.m_Skeleton.Get(), local, global);
    HumanApplyLookAtAndGoals(human, avatar.pose, local, global, work);
    ApplyLimbTwists(human, local, work);
}

TEST(KinemorHumanIKSharing, EightThreadsSolveOverOneSharedHuman)
{
    const int avatars = 100;
    const int threads = 8;
    SupportHumanoid humanoid;
    ASSERT_TRUE(humanoid.RunBuilderSequence());
    const Human& human = *humanoid.human;
    std::mt19937 rng(2150);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), weight(0.0f, 1.0f);
    std::vector<Avatar> reference(avatars);
    for (Avatar& avatar : reference)
    {
        avatar.pose = HumanIKTestSupport::WalkingPose();
        for (float& v : avatar.pose.m_DoFArray)
            v += 0.1f * unit(rng);
        const float4 around[4] = {float4(-0.1f, 0.1f, 0.1f, 0), float4(0.1f, 0.1f, 0.1f, 0),
                                  float4(-0.5f, 1.2f, 0.3f, 0), float4(0.5f, 1.2f, 0.3f, 0)};
        for (int goal = 0; goal < 4; ++goal)
        {
            HumanGoal& g = avatar.pose.m_GoalArray[goal];
            g.m_X.t = add(around[goal], float4(0.1f * unit(rng), 0.1f * unit(rng), 0.1f * unit(rng), 0));
            g.m_X.q = normalize(float4(unit(rng), unit(rng), unit(rng), unit(rng)));
            g.m_WeightT = weight(rng);
            g.m_WeightR = weight(rng);
        }
        avatar.pose.m_LookAtPosition = float4(unit(rng), 1.6f + 0.3f * unit(rng), 1.0f + unit(rng), 0);
        avatar.pose.m_LookAtWeight = float4(weight(rng), weight(rng), weight(rng), weight(rng));
    }
    std::vector<Avatar> results = reference;
    for (Avatar& avatar : reference)
        Solve(human, avatar);

    RunThreadsTogether(threads, [&](int t) {
        for (int round = 0; round < 3; ++round)
        {
            for (int i = t; i < avatars; i += threads)
                Solve(human, results[i]);
        }
    });
    for (int i = 0; i < avatars; ++i)
    {
        EXPECT_EQ(0, std::memcmp(results[i].local.data(), reference[i].local.data(), kHumanoidNodeCount * sizeof(xform)))
            << i;
        EXPECT_EQ(0,
                  std::memcmp(results[i].global.data(), reference[i].global.data(), kHumanoidNodeCount * sizeof(xform)))
            << i;
    }
}
} // namespace HumanIKSharingTests

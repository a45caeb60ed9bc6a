// One human constant shared by many worker jobs: eight threads retarget 100 humanoid poses over the
// same set-up support humanoid, each into poses of its own. Run under ThreadSanitizer: retargeting
// only reads the human, and every result is bitwise the single-thread one.

#include "Runtime/Animator/Kinemor/HumanPoseArithmetic.h"
#include "Runtime/Animator/Kinemor/HumanRetarget.h"
#include "Runtime/Animator/Kinemor/TestSupport/SupportHumanoid.h"
#include "Runtime/Animator/Kinemor/Tests/HumanPoseTestSupport.h"
#include "Runtime/Animator/Kinemor/Tests/ThreadStartSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace HumanSharingTests
{
using namespace Kinemor;
using namespace HumanoidTestSupport;

struct Output
{
    std::vector<xform> local = std::vector<xform>(kHumanoidNodeCount);
    std::vector<xform> global = std::vector<xform>(kHumanoidNodeCount);
    HumanPose work;
};

void Retarget(const Human& human, const HumanPose& a, const HumanPose& b, const xform& avatar, Output& out)
{
    // The per-frame work of one avatar: blend with a mirrored copy, then retarget.
    HumanPose mirrored = b;
    HumanPoseMirror(mirrored);
    HumanPose blended;
    const HumanPose* poses[] = {&a, &mirrored};
    const float weights[] = {0.7f, 0.3f};
    HumanPoseBlend(blended, poses, weights, 2);
    SkeletonPose local, global;
    local.m_Count = global.m_Count = kHumanoidNodeCount;
    local.m_X.Set(out.local.data());
    global.m_X.Set(out.global.data());
    RetargetHumanPoseToSkeleton(human, blended, &b, avatar, out.work, local, global);
}

TEST(KinemorHumanSharing, EightThreadsRetargetOverOneSharedHuman)
{
    const int avatars = 100;
    const int threads = 8;
    SupportHumanoid humanoid;
    ASSERT_TRUE(humanoid.RunBuilderSequence());
    const Human& human = *humanoid.human;
    std::mt19937 rng(6186);
    std::vector<HumanPose> poses(2 * avatars);
    std::vector<xform> avatarsX(avatars);
    for (HumanPose& pose : poses)
        HumanPoseTestSupport::RandomPose(pose, rng, false);
    for (xform& x : avatarsX)
        x = HumanPoseTestSupport::RandomXform(rng, false);

    std::vector<Output> reference(avatars);
    for (int i = 0; i < avatars; ++i)
        Retarget(human, poses[2 * i], poses[2 * i + 1], avatarsX[i], reference[i]);

    std::vector<Output> results(avatars);
    RunThreadsTogether(threads, [&](int t) {
        for (int round = 0; round < 5; ++round)
        {
            for (int i = t; i < avatars; i += threads)
                Retarget(human, poses[2 * i], poses[2 * i + 1], avatarsX[i], results[i]);
        }
    });
    for (int i = 0; i < avatars; ++i)
    {
        EXPECT_EQ(0, std::memcmp(results[i].local.data(), reference[i].local.data(),
                                 kHumanoidNodeCount * sizeof(xform)))
            << i;
        EXPECT_EQ(0, std::memcmp(results[i].global.data(), reference[i].global.data(),
                                 kHumanoidNodeCount * sizeof(xform)))
            << i;
        EXPECT_TRUE(HumanPoseTestSupport::SameSelectableParts(results[i].work, reference[i].work)) << i;
    }
}
} // namespace HumanSharingTests

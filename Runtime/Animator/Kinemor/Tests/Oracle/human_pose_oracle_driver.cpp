// Prints seeded random cases of the human pose arithmetic, the muscle fold and the retargeting's
// root, goal and hips placement for the human pose oracle. Each line is
//   op  parameters...  inputs...  outputs...
// every float in hexadecimal (exact). A pose is written as its root and four goal transforms (t.xyz,
// q.xyzw, s.xyz each) followed by the 52 muscles and the 2 x 20 finger values.
#include "Runtime/Animator/Kinemor/HumanPoseArithmetic.h"
#include "Runtime/Animator/Kinemor/HumanRetarget.h"
#include "Runtime/Animator/Kinemor/HumanSetup.h"
#include "Runtime/Animator/Kinemor/HumanSkeleton.h"
#include "Runtime/Animator/Kinemor/Math/VectorMath.h"
#include "Runtime/Animator/Kinemor/TestSupport/SupportHumanoid.h"
#include "Runtime/Animator/Kinemor/Tests/HumanPoseTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{
using namespace Kinemor;

void PrintFloat(float f)
{
    std::printf(" %a", f);
}

void PrintXform(const xform& x)
{
    for (float f : {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w, x.s.x, x.s.y, x.s.z})
        PrintFloat(f);
}

void PrintPose(const HumanPose& p)
{
    PrintXform(p.m_RootX);
    for (const HumanGoal& goal : p.m_GoalArray)
        PrintXform(goal.m_X);
    for (float f : p.m_DoFArray)
        PrintFloat(f);
    for (float f : p.m_LeftHandPose.m_DoFArray)
        PrintFloat(f);
    for (float f : p.m_RightHandPose.m_DoFArray)
        PrintFloat(f);
}

float Weight(std::mt19937& rng, float lo, float hi)
{
    return std::uniform_real_distribution<float>(lo, hi)(rng);
}
} // namespace

int main(int argc, char** argv)
{
    using HumanPoseTestSupport::RandomPose;
    const int cases = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::mt19937 rng(24213);
    HumanPose a, b, c, d, out;
    for (int i = 0; i < cases; ++i)
    {
        RandomPose(a, rng);
        RandomPose(b, rng);
        RandomPose(c, rng);
        RandomPose(d, rng);

        HumanPoseAdd(out, a, b);
        std::printf("add");
        PrintPose(a);
        PrintPose(b);
        PrintPose(out);
        std::printf("\nsub");
        HumanPoseSub(out, a, b);
        PrintPose(a);
        PrintPose(b);
        PrintPose(out);

        float w = Weight(rng, -0.5f, 1.5f);
        HumanPoseWeight(out, a, w);
        std::printf("\nweight");
        PrintFloat(w);
        PrintPose(a);
        PrintPose(out);

        out = a;
        HumanPoseMirror(out);
        std::printf("\nmirror");
        PrintPose(a);
        PrintPose(out);

        const HumanPose* poses[] = {&a, &b, &c, &d};
        const uint32_t count = 1 + i % 4;
        float weights[4];
        for (float& x : weights)
            x = Weight(rng, 0.0f, 0.6f);
        HumanPoseBlend(out, poses, weights, count);
        std::printf("\nblend %u", count);
        for (uint32_t k = 0; k < count; ++k)
            PrintFloat(weights[k]);
        for (uint32_t k = 0; k < count; ++k)
            PrintPose(*poses[k]);
        PrintPose(out);

        HumanPoseMask mask;
        mask.m_Word0 = static_cast<uint32_t>(rng());
        mask.m_Word1 = static_cast<uint32_t>(rng()) & 0x07FFFFFFu;
        w = Weight(rng, -0.2f, 1.2f);
        out = a;
        HumanPoseBlendOverride(out, b, w, mask);
        std::printf("\noverride %u %u", mask.m_Word0, mask.m_Word1);
        PrintFloat(w);
        PrintPose(a);
        PrintPose(b);
        PrintPose(out);
        out = a;
        HumanPoseBlendAdditive(out, b, w, mask);
        std::printf("\nadditive %u %u", mask.m_Word0, mask.m_Word1);
        PrintFloat(w);
        PrintPose(a);
        PrintPose(b);
        PrintPose(out);
        std::printf("\n");
    }

    // The fold and the retargeting's placement steps on support humanoids with random mappings.
    const int humanoids = cases / 100 > 0 ? cases / 100 : 1;
    for (int i = 0; i < humanoids; ++i)
    {
        HumanoidTestSupport::HumanoidOptions options;
        for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
            options.unmapped[bone] = rng() % 3 == 0;
        HumanoidTestSupport::SupportHumanoid humanoid(options);
        if (!humanoid.RunBuilderSequence())
            return 1;
        const Human& human = *humanoid.human;
        RandomPose(a, rng, false);
        for (float& v : a.m_DoFArray)
            v *= 0.5f;
        out = a;
        HumanPoseFoldMissingBones(human, out);
        std::printf("fold");
        for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
            std::printf(" %d", human.m_HumanBoneIndex[bone] >= 0 ? 1 : 0);
        PrintPose(a);
        PrintPose(out);

        const xform avatar = HumanPoseTestSupport::RandomXform(rng, false);
        std::vector<xform> local(HumanoidTestSupport::kHumanoidNodeCount), global(local.size());
        SkeletonPose localPose, globalPose;
        localPose.m_Count = globalPose.m_Count = static_cast<uint32_t>(local.size());
        localPose.m_X.Set(local.data());
        globalPose.m_X.Set(global.data());
        HumanPose work;
        RetargetHumanPoseToSkeleton(human, a, nullptr, avatar, work, localPose, globalPose);
        const int32_t hips = human.m_HumanBoneIndex[kHips];
        const float4 centre = HumanComputeMassCenter(human, globalPose);
        const float4 q = HumanComputeOrientation(human, globalPose);
        std::printf("\nretarget");
        PrintFloat(human.m_Scale);
        PrintFloat(HumanGetFootHeight(human, true));
        PrintFloat(HumanGetFootHeight(human, false));
        PrintXform(avatar);
        PrintPose(a);
        PrintXform(global[hips]);
        for (float f : {centre.x, centre.y, centre.z, q.x, q.y, q.z, q.w})
            PrintFloat(f);
        PrintPose(work);
        PrintXform(local[hips]);
        PrintXform(local[0]);
        std::printf("\n");
    }
    return 0;
}

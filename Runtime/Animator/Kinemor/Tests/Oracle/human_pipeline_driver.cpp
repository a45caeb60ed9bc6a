// The humanoid evaluation of one frame, by the library alone, for the end-to-end oracle: a dense
// clip of root and muscle curves for the support humanoid is sampled with SampleClip, copied into a
// human pose, blended 0.7 / 0.3 with a mirrored copy, retargeted through a non-identity avatar
// transform and made global. Prints the tables the pipeline reads (skeleton, Axes, reference pose,
// mapping, masses, clip samples, avatar) and then, per sample time, every node's world position;
// every float in hexadecimal.
#include "Runtime/Animator/Kinemor/ClipSampling.h"
#include "Runtime/Animator/Kinemor/HumanPoseArithmetic.h"
#include "Runtime/Animator/Kinemor/HumanRetarget.h"
#include "Runtime/Animator/Kinemor/Math/VectorMath.h"
#include "Runtime/Animator/Kinemor/TestSupport/SupportHumanoid.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
using namespace Kinemor;
using namespace HumanoidTestSupport;

const uint32_t kRootCurves = 7;
const uint32_t kCurveCount = kRootCurves + kHumanBodyDoFCount + 2 * kHandDoFCount;
const int32_t kFrames = 30;
const float kRate = 30.0f;

void P(float f)
{
    std::printf(" %a", f);
}

void P4(const float4& v)
{
    P(v.x);
    P(v.y);
    P(v.z);
    P(v.w);
}
} // namespace

int main()
{
    SupportHumanoid humanoid;
    if (!humanoid.RunBuilderSequence())
        return 1;
    const Human& human = *humanoid.human;
    const Skeleton& skeleton = *humanoid.skeleton;

    std::vector<float> samples(size_t(kFrames) * kCurveCount);
    for (int32_t frame = 0; frame < kFrames; ++frame)
    {
        float* v = samples.data() + size_t(frame) * kCurveCount;
        const float t = float(frame) / kRate;
        v[0] = 0.3f * std::sin(2.0f * t);
        v[1] = 0.05f * std::cos(3.0f * t);
        v[2] = 0.8f * t;
        const float4 q = normalize(float4(0.1f * std::sin(t), 0.3f * std::sin(1.5f * t), 0.05f, 1.0f));
        v[3] = q.x;
        v[4] = q.y;
        v[5] = q.z;
        v[6] = q.w;
        for (uint32_t k = kRootCurves; k < kCurveCount; ++k)
            v[k] = 0.6f * std::sin(0.7f * float(k) + (1.0f + 0.05f * float(k % 7)) * 4.0f * t);
    }
    Clip clip;
    clip.m_DenseClip.m_FrameCount = kFrames;
    clip.m_DenseClip.m_CurveCount = kCurveCount;
    clip.m_DenseClip.m_SampleRate = kRate;
    clip.m_DenseClip.m_SampleArrayCount = static_cast<uint32_t>(samples.size());
    clip.m_DenseClip.m_SampleArray.Set(samples.data());
    std::vector<xform> storage(1024);
    memory::InPlaceAllocator allocator(storage.data(), storage.size() * sizeof(xform));
    ClipMemory* clipMemory = CreateClipMemory(clip, kCurveCount, allocator);
    ClipOutput* output = CreateClipOutput(kCurveCount, allocator);
    if (!clipMemory || !output)
        return 1;

    const xform avatar(float4(1.5f, 0.25f, -2.0f, 0.0f), normalize(float4(0.05f, 0.6f, -0.1f, 0.8f)),
                       float4(1.2f, 1.2f, 1.2f, 1.0f));

    // Tables.
    std::printf("nodes %u\n", skeleton.m_Count);
    const SkeletonPose& reference = *human.m_SkeletonPose.Get();
    for (uint32_t node = 0; node < skeleton.m_Count; ++node)
    {
        const int32_t axesId = skeleton.m_Node[node].m_AxesId;
        const int32_t type = axesId >= 0 ? skeleton.m_AxesArray[axesId].m_Type : -1;
        std::printf("node %d %d", skeleton.m_Node[node].m_ParentId, type);
        P4(reference.m_X[node].t);
        P4(reference.m_X[node].q);
        P4(reference.m_X[node].s);
        const Axes axes = axesId >= 0 ? skeleton.m_AxesArray[axesId] : Axes();
        P4(axes.m_PreQ);
        P4(axes.m_PostQ);
        P4(axes.m_Sgn);
        P4(axes.m_Limit.m_Min);
        P4(axes.m_Limit.m_Max);
        P(axes.m_Length);
        std::printf("\n");
    }
    std::printf("human");
    P(human.m_Scale);
    P4(human.m_RootX.q);
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        std::printf(" %d", human.m_HumanBoneIndex[bone]);
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        P(human.m_HumanBoneMass[bone]);
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        for (int32_t axis = 0; axis < 3; ++axis)
            std::printf(" %d", MuscleFromBone(bone, axis));
    for (int32_t side = 0; side < 2; ++side)
        for (int32_t bone = 0; bone < kHandBoneCount; ++bone)
            std::printf(" %d", (side == 0 ? humanoid.leftHand : humanoid.rightHand)->m_HandBoneIndex[bone]);
    std::printf("\navatar");
    P4(avatar.t);
    P4(avatar.q);
    P4(avatar.s);
    std::printf("\nclip %d %u", kFrames, kCurveCount);
    P(kRate);
    for (float f : samples)
        P(f);
    std::printf("\n");

    std::vector<xform> local(skeleton.m_Count), global(skeleton.m_Count), world(skeleton.m_Count);
    SkeletonPose localPose, globalPose, worldPose;
    localPose.m_Count = globalPose.m_Count = worldPose.m_Count = skeleton.m_Count;
    localPose.m_X.Set(local.data());
    globalPose.m_X.Set(global.data());
    worldPose.m_X.Set(world.data());
    // Each frame and the half-way time after it.
    for (int32_t step = 0; step < 2 * kFrames - 1; ++step)
    {
        const float time = 0.5f * float(step) / kRate;
        SampleClip(clip, *clipMemory, time, *output);
        const float* v = output->m_Values.Get();
        HumanPose pose;
        pose.m_RootX.t = float4(v[0], v[1], v[2], 0.0f);
        pose.m_RootX.q = normalize(float4(v[3], v[4], v[5], v[6]));
        for (uint32_t m = 0; m < kHumanBodyDoFCount; ++m)
            pose.m_DoFArray[m] = v[kRootCurves + m];
        for (uint32_t i = 0; i < kHandDoFCount; ++i)
        {
            pose.m_LeftHandPose.m_DoFArray[i] = v[kRootCurves + kHumanBodyDoFCount + i];
            pose.m_RightHandPose.m_DoFArray[i] = v[kRootCurves + kHumanBodyDoFCount + kHandDoFCount + i];
        }
        HumanPose mirrored = pose;
        HumanPoseMirror(mirrored);
        HumanPose blended, work;
        const HumanPose* poses[] = {&pose, &mirrored};
        const float weights[] = {0.7f, 0.3f};
        HumanPoseBlend(blended, poses, weights, 2);
        RetargetHumanPoseToSkeleton(human, blended, nullptr, avatar, work, localPose, globalPose);
        PoseLocalToGlobal(skeleton, localPose, worldPose);
        std::printf("frame");
        P(time);
        for (const xform& x : world)
        {
            P(x.t.x);
            P(x.t.y);
            P(x.t.z);
        }
        std::printf("\n");
    }
    return 0;
}

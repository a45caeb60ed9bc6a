#include "Runtime/Animator/Kinemor/HumanRetarget.h"

#include "Runtime/Animator/Kinemor/HumanSetup.h"
#include "Runtime/Animator/Kinemor/HumanSkeleton.h"
#include "Runtime/Animator/Kinemor/Math/VectorMath.h"

namespace Kinemor
{
namespace
{
bool NodeInSkeleton(const Skeleton& skeleton, int32_t node)
{
    return node >= 0 && static_cast<uint32_t>(node) < skeleton.m_Count;
}

bool NodeHasAxes(const Skeleton& skeleton, int32_t node)
{
    const int32_t axesId = skeleton.m_Node[node].m_AxesId;
    return axesId >= 0 && static_cast<uint32_t>(axesId) < skeleton.m_AxesCount;
}

float FootLength(const Skeleton& skeleton, int32_t node)
{
    return skeleton.m_AxesArray[skeleton.m_Node[node].m_AxesId].m_Length;
}
} // namespace

bool HumanCanRetarget(const Human& human, uint32_t poseCount)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const SkeletonPose* reference = human.m_SkeletonPose.Get();
    if (!skeleton || !reference || skeleton->m_Count == 0 || reference->m_Count < skeleton->m_Count ||
        poseCount < skeleton->m_Count)
        return false;
    const int32_t hips = human.m_HumanBoneIndex[kHips];
    const int32_t leftFoot = human.m_HumanBoneIndex[kLeftFoot];
    const int32_t rightFoot = human.m_HumanBoneIndex[kRightFoot];
    return NodeInSkeleton(*skeleton, hips) && NodeInSkeleton(*skeleton, leftFoot) &&
           NodeInSkeleton(*skeleton, rightFoot) && NodeHasAxes(*skeleton, leftFoot) &&
           NodeHasAxes(*skeleton, rightFoot);
}

void RetargetHumanPoseToSkeleton(const Human& human, const HumanPose& pose, const HumanPose* secondPose,
                                 const xform& avatarX, HumanPose& workPose, SkeletonPose& localPose,
                                 SkeletonPose& globalPose)
{
    const uint32_t poseCount = localPose.m_Count < globalPose.m_Count ? localPose.m_Count : globalPose.m_Count;
    if (!HumanCanRetarget(human, poseCount))
        return;
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    const float4 scale(human.m_Scale, human.m_Scale, human.m_Scale, human.m_Scale);
    const HumanPose& goalsFrom = secondPose ? *secondPose : pose;

    // Root and goals into avatar space.
    HumanPoseCopy(workPose, pose, false);
    xform root = workPose.m_RootX;
    root.t = mul(root.t, scale);
    workPose.m_RootX = mul(avatarX, root);
    const int32_t footNodes[2] = {human.m_HumanBoneIndex[kLeftFoot], human.m_HumanBoneIndex[kRightFoot]};
    for (size_t goal = 0; goal < kHumanGoalCount; ++goal)
    {
        xform x = goalsFrom.m_GoalArray[goal].m_X;
        x.t = mul(x.t, scale);
        x = mul(avatarX, x);
        if (goal < 2)
        {
            // The foot goal sits on the sole: move it back along the foot by the stored foot height.
            const float length = FootLength(skeleton, footNodes[goal]);
            x.t = add(x.t, rot(x.q, mul(x.s, float4(-length, 0.0f, 0.0f, 0.0f))));
        }
        workPose.m_GoalArray[goal].m_X = x;
    }

    // The reference pose driven by the first pose's muscles.
    CopySkeletonPose(*human.m_SkeletonPose.Get(), localPose);
    HumanPoseFoldMissingBones(human, workPose);
    HumanPoseToSkeletonRotations(human, workPose, localPose);
    PoseLocalToGlobal(skeleton, localPose, globalPose);

    // The hips in the body frame measured on that pose.
    const float4 center = HumanComputeMassCenter(human, globalPose);
    const float4 inverse = conj(HumanComputeOrientation(human, globalPose));
    const int32_t hips = human.m_HumanBoneIndex[kHips];
    const xform& hipsGlobal = globalPose.m_X[hips];
    localPose.m_X[hips] =
        xform(rot(inverse, sub(hipsGlobal.t, center)), normalize(qmul(inverse, hipsGlobal.q)), hipsGlobal.s);

    if (secondPose)
    {
        HumanPoseCopy(workPose, *secondPose, true);
        HumanPoseFoldMissingBones(human, workPose);
        HumanPoseToSkeletonRotations(human, workPose, localPose);
    }
    localPose.m_X[0] = workPose.m_RootX;
}
} // namespace Kinemor

#include "Runtime/Animator/Kinemor/HumanSkeleton.h"

#include "Runtime/Animator/Kinemor/Hand.h"
#include "Runtime/Animator/Kinemor/Math/VectorMath.h"
#include "Runtime/Animator/Kinemor/MuscleSpace.h"

namespace Kinemor
{
namespace
{
// Muscle indices of the fold.
const int32_t kNeckFirstMuscle = 6;
const int32_t kHeadFirstMuscle = 9;
const int32_t kChestFirstMuscle = 3;
const int32_t kSpineFirstMuscle = 0;
const int32_t kLeftShoulderFirstMuscle = 34;
const int32_t kRightShoulderFirstMuscle = 43;
const float kShoulderDownUpShare = 0.15f;
const float kShoulderFrontBackShare = 0.28125f;

void Move(float* values, int32_t from, int32_t to, float share)
{
    values[to] += share * values[from];
    values[from] = 0.0f;
}

// A side's muscles run shoulder down-up, shoulder front-back, arm down-up, arm front-back: the
// shoulder's two move into the arm's two.
void FoldShoulder(float* values, int32_t shoulderFirst)
{
    Move(values, shoulderFirst, shoulderFirst + 2, kShoulderDownUpShare);
    Move(values, shoulderFirst + 1, shoulderFirst + 3, kShoulderFrontBackShare);
}

const Axes* NodeAxes(const Human& human, int32_t node)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    if (!skeleton || node < 0 || static_cast<uint32_t>(node) >= skeleton->m_Count)
        return nullptr;
    const int32_t axesId = skeleton->m_Node[node].m_AxesId;
    if (axesId < 0 || static_cast<uint32_t>(axesId) >= skeleton->m_AxesCount)
        return nullptr;
    return &skeleton->m_AxesArray[axesId];
}
} // namespace

void HumanPoseFoldMissingBones(const Human& human, HumanPose& pose)
{
    float* values = pose.m_DoFArray;
    if (human.m_HumanBoneIndex[kNeck] < 0)
    {
        for (int32_t i = 0; i < 3; ++i)
            Move(values, kNeckFirstMuscle + i, kHeadFirstMuscle + i, 1.0f);
    }
    if (human.m_HumanBoneIndex[kChest] < 0)
    {
        for (int32_t i = 0; i < 3; ++i)
            Move(values, kChestFirstMuscle + i, kSpineFirstMuscle + i, 1.0f);
    }
    if (human.m_HumanBoneIndex[kLeftShoulder] < 0)
        FoldShoulder(values, kLeftShoulderFirstMuscle);
    if (human.m_HumanBoneIndex[kRightShoulder] < 0)
        FoldShoulder(values, kRightShoulderFirstMuscle);
}

void HumanSetBoneFromMuscles(const Human& human, const HumanPose& pose, SkeletonPose& localPose, int32_t bone)
{
    if (bone < 0 || bone >= kHumanBoneCount)
        return;
    const int32_t node = human.m_HumanBoneIndex[bone];
    const Skeleton* skeleton = human.m_Skeleton.Get();
    // A node past the skeleton or the pose is skipped like an unmapped bone.
    if (node < 0 || !skeleton || static_cast<uint32_t>(node) >= skeleton->m_Count ||
        static_cast<uint32_t>(node) >= localPose.m_Count)
        return;
    float v[3];
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        const int32_t muscle = MuscleFromBone(bone, axis);
        v[axis] = muscle < 0 ? 0.0f : pose.m_DoFArray[muscle];
    }
    MusclesToNodeRotation(*skeleton, localPose, float4(v[0], v[1], v[2], 0.0f), node);
}

void HumanPoseToSkeletonRotations(const Human& human, const HumanPose& pose, SkeletonPose& localPose)
{
    for (int32_t bone = kHips + 1; bone < kHumanBoneCount; ++bone)
        HumanSetBoneFromMuscles(human, pose, localPose, bone);
    if (human.m_HasLeftHand && human.m_LeftHand.Get())
        HandPoseToSkeletonPose(*human.m_LeftHand.Get(), *human.m_Skeleton.Get(), pose.m_LeftHandPose, localPose);
    if (human.m_HasRightHand && human.m_RightHand.Get())
        HandPoseToSkeletonPose(*human.m_RightHand.Get(), *human.m_Skeleton.Get(), pose.m_RightHandPose, localPose);
}

void RotationToAxesFrame(float4& out, const Human& human, int32_t node, const float4& q)
{
    const Axes* axes = NodeAxes(human, node);
    out = axes ? normalize(qmul(q, axes->m_PostQ)) : normalize(q);
}

void RotationFromAxesFrame(float4& out, const Human& human, int32_t node, const float4& q)
{
    const Axes* axes = NodeAxes(human, node);
    out = axes ? normalize(qmul(q, conj(axes->m_PostQ))) : normalize(q);
}
} // namespace Kinemor

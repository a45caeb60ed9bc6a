#include "Runtime/Animator/Kinemor/HumanPose.h"

#include <new>

#include <emmintrin.h>

namespace Kinemor
{
namespace
{
const uint32_t kFullMaskWord0 = 0xFFFFFFFFu;
const uint32_t kFullMaskWord1 = 0x07FFFFFFu;
const uint32_t kLeftLegFirstBit = 19;
const uint32_t kRightLegFirstBit = 27;
const uint32_t kLegMuscleCount = 8;

void ClearFingers(HandPose& hand)
{
    for (float& value : hand.m_DoFArray)
        value = 0.0f;
}
} // namespace

void ConstructHumanPose(HumanPose* pose)
{
    new (pose) HumanPose();
}

void HumanPoseClear(HumanPose& pose)
{
    pose.m_RootX = xform();
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = xform();
    for (float& value : pose.m_DoFArray)
        value = 0.0f;
    ClearFingers(pose.m_LeftHandPose);
    ClearFingers(pose.m_RightHandPose);
}

void HumanPoseCopy(HumanPose& destination, const HumanPose& source, bool skipRootAndGoals)
{
    if (!skipRootAndGoals)
    {
        destination.m_RootX = source.m_RootX;
        for (size_t goal = 0; goal < kHumanGoalCount; ++goal)
            destination.m_GoalArray[goal].m_X = source.m_GoalArray[goal].m_X;
    }
    for (size_t muscle = 0; muscle < kHumanBodyDoFCount; ++muscle)
        destination.m_DoFArray[muscle] = source.m_DoFArray[muscle];
    CopyHandPoseFingers(source.m_LeftHandPose, destination.m_LeftHandPose);
    CopyHandPoseFingers(source.m_RightHandPose, destination.m_RightHandPose);
}

void HumanPoseCopyMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    if (mask.m_Word0 == kFullMaskWord0 && mask.m_Word1 == kFullMaskWord1)
    {
        HumanPoseCopy(destination, source, false);
        return;
    }
    // The muscle bits as one word, four muscles a step: each lane keeps its value where its bit is
    // set and is 0 elsewhere.
    static_assert(kHumanBodyDoFCount % 4 == 0, "whole steps of four muscles");
    const uint64_t bits = (uint64_t(mask.m_Word1) << 32) | mask.m_Word0;
    const __m128i lanes = _mm_set_epi32(8, 4, 2, 1);
    for (uint32_t muscle = 0; muscle < kHumanBodyDoFCount; muscle += 4)
    {
        const int32_t four = int32_t((bits >> (kHumanPoseMaskFirstMuscleBit + muscle)) & 0xFu);
        const __m128i keep = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(four), lanes), lanes);
        _mm_storeu_ps(destination.m_DoFArray + muscle,
                      _mm_and_ps(_mm_castsi128_ps(keep), _mm_loadu_ps(source.m_DoFArray + muscle)));
    }
    if (mask.Test(kHumanPoseMaskLeftHandBit))
        CopyHandPoseFingers(source.m_LeftHandPose, destination.m_LeftHandPose);
    else
        ClearFingers(destination.m_LeftHandPose);
    if (mask.Test(kHumanPoseMaskRightHandBit))
        CopyHandPoseFingers(source.m_RightHandPose, destination.m_RightHandPose);
    else
        ClearFingers(destination.m_RightHandPose);
    for (uint32_t goal = 0; goal < kHumanGoalCount; ++goal)
        destination.m_GoalArray[goal].m_X =
            mask.Test(kHumanPoseMaskFirstGoalBit + goal) ? source.m_GoalArray[goal].m_X : xform();
    destination.m_RootX = mask.Test(kHumanPoseMaskRootBit) ? source.m_RootX : xform();
}

void FullHumanPoseMask(HumanPoseMask& mask)
{
    mask.m_Word0 = kFullMaskWord0;
    mask.m_Word1 = kFullMaskWord1;
}

bool MaskHasLegs(const HumanPoseMask& mask)
{
    for (uint32_t k = 0; k < kLegMuscleCount; ++k)
        if (!mask.Test(kLeftLegFirstBit + k) || !mask.Test(kRightLegFirstBit + k))
            return false;
    return true;
}
} // namespace Kinemor

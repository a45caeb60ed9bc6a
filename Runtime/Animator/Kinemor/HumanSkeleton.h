#pragma once

// Human muscles and the skeleton: folding the muscles of an avatar's unmapped optional bones into
// the bones that carry them, writing a human pose's muscle values into the local rotations of a
// skeleton pose, and moving a rotation into and out of a node's muscle frame. The retargeting runs
// these per evaluated avatar and frame on worker jobs; the human is only read, nothing allocates.

#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Animator/Kinemor/HumanPose.h"

#include <cstdint>

namespace Kinemor
{
// Moves the neck's muscles into the head's and the chest's into the spine's when those bones are
// unmapped; an unmapped shoulder adds 0.15 of its down-up and 0.28125 of its front-back to the
// arm's. The moved muscles become 0.
void HumanPoseFoldMissingBones(const Human& human, HumanPose& pose);
// Sets the local rotation of body bone bone's node in localPose from the pose's muscles (an axis
// without a muscle takes 0); nothing for an unmapped bone, one outside 0-23, or a node past the
// skeleton or the pose.
void HumanSetBoneFromMuscles(const Human& human, const HumanPose& pose, SkeletonPose& localPose, int32_t bone);
// Body bones 1-23 in order (the hips are left alone), then the finger rotations of each present hand.
// Only rotations change.
void HumanPoseToSkeletonRotations(const Human& human, const HumanPose& pose, SkeletonPose& localPose);
// out = normalize(q · m_PostQ) of node's Axes record in the human's skeleton; a node without a
// record (or outside the skeleton) gives normalize(q).
void RotationToAxesFrame(float4& out, const Human& human, int32_t node, const float4& q);
// out = normalize(q · conj(m_PostQ)) of the same record; undoes RotationToAxesFrame.
void RotationFromAxesFrame(float4& out, const Human& human, int32_t node, const float4& q);
} // namespace Kinemor

#pragma once

// The body frame of a human and the one-time set-up of a new human. The body frame of any global
// skeleton pose is the mass-weighted centre of the body segments and an orientation built from the
// hips and shoulders; the retargeting measures every evaluated pose with it, and the set-up stores
// the reference pose's frame as the human's root. The collider set-up describes one simple shape
// per mapped body bone.
//
// Callers: the avatar builder runs HumanSetupAxes and then HumanSetupCollider once per avatar on
// the building thread (after CreateHuman, the bone mapping and HumanAdjustMass); the frame queries
// run on evaluation jobs every frame, read only and allocate nothing. The position of body bone b
// is the translation of the global pose at node m_HumanBoneIndex[b]; an index that is -1 or past
// the pose reads as the origin.

#include "Runtime/Animator/Kinemor/Human.h"

namespace Kinemor
{
// The centre of one body segment of a mapped bone (for example the hips' is the mean of both upper
// legs and the spine; the left lower arm's is taken from the left upper arm, as the retargeting
// expects). The origin for a bone outside 0-23.
float4 HumanSegmentCenter(const Human& human, const SkeletonPose& globalPose, int32_t bone);
// The mass-weighted mean of the mapped bones' segment centres; the origin when no mapped bone has
// mass.
float4 HumanComputeMassCenter(const Human& human, const SkeletonPose& globalPose);
// The body orientation relative to the rotation of human.m_RootX: the lateral direction of the
// upper legs and arms and the hips-to-shoulders direction make the frame's columns (not made
// orthonormal: set-up and retargeting measure alike). Identity when either direction vanishes.
float4 HumanComputeOrientation(const Human& human, const SkeletonPose& globalPose);

// Sets up a new human from the global reference pose of its skeleton: the root (centre of mass and
// orientation) and m_Scale (the centre's height), the local reference pose in m_SkeletonPose and
// the Axes of every mapped body bone. False when the human has no skeleton or pose, a count is
// short, a node index lies past the skeleton, or a bone's frame cannot be formed: *failedBone (if
// given) is that body bone, -1 when no bone is at fault; the bones before it keep their frames.
bool HumanSetupAxes(Human& human, const SkeletonPose& globalPose, int32_t* failedBone = nullptr);

// Fills one collider description per mapped body bone, in bone order, from the bones' lengths and
// the shoulder and hip widths of the global reference pose; m_ColliderIndex holds each bone's
// collider, -1 for an unmapped bone. False when the collider array is shorter than the mapped
// bones: the bones that find no record keep -1.
bool HumanSetupCollider(Human& human, const SkeletonPose& globalPose);

// The Axes record of a body bone's node; the default record (identity rotations, signs 1, minimum
// limits above the maximum, length 1, type 3) for an unmapped bone, a node without Axes or an index
// outside the tables.
void GetHumanBoneAxes(Axes& out, const Human& human, int32_t bone);
} // namespace Kinemor

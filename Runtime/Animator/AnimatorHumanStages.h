#pragma once

// The human stages of the animator's post pass: the human pose placed on the human skeleton (with
// the foot goals prepared: stabilised against the previous frame's feet and spaced apart), look-at
// and goals solved with the feet remembered for the next frame, and the human bones written into
// the avatar's skeleton pose. One animator per call, on any worker thread; the records are the
// animator's own and nothing is allocated.

#include "Runtime/Animator/AnimatorRuntime.h"

#include "Runtime/Animator/ControllerConstant.h"

// Places the full human pose on the human skeleton (the scratch human local and global poses),
// then, when the states asked for IK on feet, prepares both foot goals. Nothing happens without a
// controller or for an avatar without a human skeleton.
void EvaluateHumanSkeletonPose(const AvatarConstant& avatar, const AnimatorInput& input, AnimatorOutput& output,
                               AnimatorMemory& memory, AnimatorScratch& scratch, const ControllerConstant* controller);
// One foot goal (left or right): full weights; with stabilise feet (after the first evaluation)
// the drift from where the foot stood in the previous frame limited by the avatar's and the foot's
// speeds, the foot stored; then the feet spacing, sideways and horizontal, times the avatar scale.
void ApplyFootGoal(bool left, const AvatarConstant& avatar, const AnimatorInput& input, AnimatorMemory& memory,
                   AnimatorScratch& scratch, AnimatorOutput& output);
// Solves look-at and goals on the human skeleton when any weight is above 0, stores the feet for
// the next frame and clears every look-at and goal weight (a later IK pass of the frame starts
// without goals unless a script sets them again).
void EvaluateHumanGoals(const AvatarConstant& avatar, const AnimatorInput& input, AnimatorOutput& output,
                        AnimatorMemory& memory, AnimatorScratch& scratch, const ControllerConstant* controller);
// Writes the human bones (limb twists spread, the hips re-expressed under the avatar's node of the
// human root) into the output skeleton pose, which starts as the avatar's reference pose with
// node 0 at the avatar transform.
void HumanPoseToAvatarPose(const AvatarConstant& avatar, const AnimatorInput& input, AnimatorOutput& output,
                           AnimatorMemory& memory, AnimatorScratch& scratch, const ControllerConstant* controller);
// destination node map[i] = source node i for i below count; entries of -1 (a human node without
// an avatar node) and past the destination are skipped.
void HumanSkeletonPoseToAvatarPose(const Kinemor::SkeletonPose& source, Kinemor::SkeletonPose& destination,
                                   uint32_t count, const int32_t* map);

// The rotation vector of a unit quaternion (2 atan(v / w) per axis, w of 0 taken as 1e-6).
Kinemor::float4 RotationVector(const Kinemor::float4& q);
// The tangent by its rational approximation, with the refined, clamped reciprocal.
float RationalTangent(float x);
// The drift a stabilised foot may make per second at speed v (linear) or w (angular).
float AllowedFootSpeed(float v);
float AllowedFootTurnSpeed(float w);

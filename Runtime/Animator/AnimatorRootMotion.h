#pragma once

// The root-motion node of a generic avatar and the avatar transform. Sampled clip values still
// animate the root-motion node; RemoveRootMotionFromValues re-expresses that node relative to the
// clip's motion transform so that the motion is carried once, by the root-motion record.
// IntegrateAvatarX accumulates a frame's motion delta into the animator's avatar transform. Both
// run inside one animator's evaluation, on its records only; nothing is allocated.

#include "Runtime/Animator/AnimatorBindings.h"
#include "Runtime/Animator/AnimatorRuntime.h"

// Adjusts the values and the controller scratch's start and stop values (when present) with the
// record's current, start and stop motion.
void RemoveRootMotionFromValues(const AnimatorBindings::EvaluationConstant& constant,
                                const Kinemor::RootMotionRecord& motion, Kinemor::ValueArray& values,
                                AnimatorScratch& scratch);
// The root-motion node's channels of values, re-expressed below a chain root placed at motion.
// local and global are the root-motion chain's scratch poses; local's root is left the identity.
void RemoveRootMotionFromNode(const AnimatorBindings::EvaluationConstant& constant, const Kinemor::xform& motion,
                              Kinemor::ValueArray& values, Kinemor::SkeletonPose& local,
                              Kinemor::SkeletonPose& global);
// m_AvatarX = m_AvatarX ∘ m_DX (the delta's translation times the human scale for a human); no
// change for an avatar without motion.
void IntegrateAvatarX(const AvatarConstant& avatar, const AnimatorInput& input, const AnimatorOutput& output,
                      AnimatorMemory& memory);

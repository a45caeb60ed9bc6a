#pragma once

// A human pose onto one avatar's skeleton: the root and goals taken into avatar space (scaled by the
// human's size), the reference pose driven by the muscles, and the hips placed so that the animated
// body's centre of mass and orientation land on the pose's body root. Runs once per evaluated human
// avatar and frame on the animator's worker jobs; the human is only read, the caller provides every
// output, nothing allocates.

#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Animator/Kinemor/HumanPose.h"

namespace Kinemor
{
// pose supplies the root; secondPose (when not null) the goals, muscles and hands, else pose does.
// Afterwards workPose holds the root and goals in avatar space and the muscles applied; localPose is
// the retargeted local pose; globalPose holds the globals of the muscle-driven pose before the hips
// and root were placed (callers recompute it from localPose before use). A human whose hips or feet
// are unmapped, whose feet have no Axes record, or whose poses are shorter than its skeleton is
// refused: nothing is written.
void RetargetHumanPoseToSkeleton(const Human& human, const HumanPose& pose, const HumanPose* secondPose,
                                 const xform& avatarX, HumanPose& workPose, SkeletonPose& localPose,
                                 SkeletonPose& globalPose);
// True when the human meets the retargeting's requirements (see above) for poses of count nodes.
bool HumanCanRetarget(const Human& human, uint32_t poseCount);
} // namespace Kinemor

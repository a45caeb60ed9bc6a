#pragma once

// The last step of a human avatar's evaluation: twist shared down the limb segments, the limb goals
// (a short stretch towards a distant goal, the analytic two-bone solver blended by the goal's
// weight, the hand or foot turned to its goal rotation with its roll handed to the lower bone) and
// the look-at turn of spine, chest, neck, head and eyes. The animator runs these on its worker jobs
// once per evaluated human avatar; the human and the human pose are only read, every pose written
// is the caller's, nothing allocates, no state is kept between calls.
//
// Poses: "local" is parent-relative, "global" the skeleton's common space, and a "work" pose (the
// skeleton's node count) is scratch space whose rotations are meaningless afterwards. Bones are body
// bones (HumanBone); the limb and spine bones used here are required bones the human maps, and the
// limb bones have Axes records after the human set-up: the operations do not check that again.

#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Animator/Kinemor/HumanPose.h"

#include <cstdint>

namespace Kinemor
{
// The limb of each goal, in goal order (left foot, right foot, left hand, right hand): the goal
// bone, then the upper, lower and end bone of the limb.
struct GoalLimb
{
    int32_t goal;
    int32_t upper;
    int32_t lower;
    int32_t end;
};
extern const GoalLimb GoalLimbBones[kHumanGoalCount];

// Hands the twist of the end bone (about the limb, measured against the zero-muscle rotations of
// both bones) to the lower bone: the lower bone keeps its swing, the end bone its orientation
// relative to the lower bone's parent. Only rotations of local change; work is scratch (the lower
// bone's parent holds the identity afterwards).
void TransferEndTwist(const Human& human, SkeletonPose& local, SkeletonPose& work, int32_t lowerBone,
                      int32_t endBone);

// Keeps weight.x of the upper bone's twist muscle on it and hands the rest to the lower bone, whose
// orientation relative to the upper bone's parent does not change. Only rotations of local change.
void ScaleSegmentTwist(const Human& human, SkeletonPose& local, SkeletonPose& work, int32_t upperBone,
                       int32_t lowerBone, const float4& weight);

// The eight segment twists with the human's twist settings: on each limb the outer segment first,
// arms before legs, left before right.
void ApplyLimbTwists(const Human& human, SkeletonPose& local, SkeletonPose& work);

// Lengthens the limb (the local translations of middle and end, by a factor up to 1 + stretch.x)
// when the goal lies beyond 1 - stretch.x of its length; reads the translations of global, which
// must agree with local for the three nodes. A stretch of 0 or less, or a limb of length 0, changes
// nothing.
void StretchLimb(int32_t top, int32_t middle, int32_t end, const float4& goal, const float4& stretch,
                 SkeletonPose& local, const SkeletonPose& global);

// Bends the middle node so that the end lies at the goal's distance from the top node, then aims the
// top node at the goal; weight blends the middle node's rotation linearly and the top node's by
// (1 - weight)^4 back towards their animated rotations. Rewrites the local transforms of top and
// middle; global must agree with local from the top node up and serves as working storage (callers
// recompute globals below the top node from local afterwards). Degenerate limbs stay finite: a
// straight limb bends about the middle node's hinge axis, a segment of length 0 does not bend, a
// goal on the top node is not aimed at, a goal opposite the end turns the limb by half a turn.
void SolveLimbIK(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& goal, float weight,
                 SkeletonPose& local, SkeletonPose& global);

// The weighted rotation (delta on the left) that turns the look line of a bone about pivot towards
// target: the look line leaves origin along -axis in the frame of lookRotation; weight.z scales the
// rotation's axis part (1 the whole shortest arc, 0 the identity). The identity when the look point
// or the target lies on the pivot.
void LookAtDeltaRotation(float4& out, const float4& pivot, const float4& origin, const float4& lookRotation,
                         const float4& axis, const float4& target, const float4& weight);

// Sets the goal's end node (hand or foot) to the global rotation q under its parent's current global
// rotation, then hands its twist to the lower bone (TransferEndTwist).
void SetGoalEndRotation(const Human& human, const float4& q, int32_t goal, SkeletonPose& local,
                        const SkeletonPose& global, SkeletonPose& work);

// The steps of the pass, in the order HumanApplyLookAtAndGoals runs them; each keeps every node it
// writes in global equal to local composed down the skeleton.
// The look-at target pulled into the cone the clamp weight (lane 0) allows around the head's
// forward line; the target unchanged for a clamp weight of 0.
float4 HumanClampLookAtTarget(const Human& human, const HumanPose& pose, const SkeletonPose& global);
// Spine and chest (body weight, lane 1), neck and head (head weight, lane 2), the eyes (eyes weight,
// lane 3) turned towards target; a lane of 0 skips its bones.
void HumanLookAtBody(const Human& human, const float4& target, float weight, SkeletonPose& local, SkeletonPose& global);
void HumanLookAtHead(const Human& human, const float4& target, float weight, SkeletonPose& local, SkeletonPose& global);
void HumanLookAtEyes(const Human& human, const float4& target, float weight, SkeletonPose& local, SkeletonPose& global);
// One goal's position (stretch and two-bone solve) and rotation; nothing when the weight is 0 or less.
void HumanApplyGoalPosition(const Human& human, const HumanPose& pose, int32_t goal, SkeletonPose& local,
                            SkeletonPose& global);
void HumanApplyGoalRotation(const Human& human, const HumanPose& pose, int32_t goal, SkeletonPose& local,
                            SkeletonPose& global, SkeletonPose& work);

// The whole pass: clamp, body, head and eyes look-at, then the four position goals, then the four
// rotation goals, each in goal order. On entry global must equal local composed down the skeleton;
// afterwards the rotations of local (and, through the stretch, the translations of lower and end
// limb nodes) carry the result, and every node the pass wrote in global agrees with local; nodes
// below a turned bone that the pass did not reach are stale (recompute with PoseLocalToGlobal). With
// every look-at lane and goal weight at 0 or below nothing changes.
void HumanApplyLookAtAndGoals(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global,
                              SkeletonPose& work);
} // namespace Kinemor

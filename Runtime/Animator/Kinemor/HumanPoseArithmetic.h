#pragma once

// Arithmetic on human poses, as the evaluation passes use it per layer and blend-tree child: sums,
// differences, weighting, mirroring, weighted blends and masked override and additive layers. Each
// operation works on the parts a HumanPoseMask can select (root, the four goal transforms, the 52
// muscles and the 20 finger values of each hand); look-at fields, goal weights, grab transforms
// and the other hand values are never read or written.
//
// Transforms follow the animator's xform rules (VectorMath.h): a ∘ b is XformMul, every rotation
// made here goes through the guarded normalisation, and scale powers are single-precision powers
// per lane that keep each lane's sign bit (a zero lane gives 0 for a positive weight and 1 for 0).
// Pure functions of their arguments: any worker thread, no allocation.

#include "Runtime/Animator/Kinemor/HumanPose.h"

#include <cstdint>

namespace Kinemor
{
// Root and goals out = a ∘ b; muscles and fingers a + b. out may be a or b.
void HumanPoseAdd(HumanPose& out, const HumanPose& a, const HumanPose& b);
// Root and goals: t = rot(conj(b.q), a.t - b.t), q = normalize(conj(b.q) · a.q), scale 1; muscles and
// fingers a - b. out may be a or b.
void HumanPoseSub(HumanPose& out, const HumanPose& a, const HumanPose& b);
// Root and goals W(in, weight): t · w, q = normalize(w·x, w·y, w·z, q.w), sign(s)·|s|^w; muscles and
// fingers weight · in. out may be in.
void HumanPoseWeight(HumanPose& out, const HumanPose& in, float weight);
// Exchanges left and right across the plane x = 0, in place; goal weights stay with their slot.
void HumanPoseMirror(HumanPose& pose);
// The weighted blend of count poses: values and translations summed with their weights, rotations
// accumulated in the hemisphere of the running sum and completed towards the identity by the
// missing weight, scales multiplied by their powers. count 0 gives the identity and zeros.
void HumanPoseBlend(HumanPose& out, const HumanPose* const* poses, const float* weights, uint32_t count);
// Replaces the parts the mask selects by the source blended in with weight (exact copies at 1 and
// above, nothing at 0 and below).
void HumanPoseBlendOverride(HumanPose& destination, const HumanPose& source, float weight, const HumanPoseMask& mask);
// Adds the source, weighted, onto the parts the mask selects: values d + w·s, transforms d ∘ W(s, w);
// nothing at weight 0 and below.
void HumanPoseBlendAdditive(HumanPose& destination, const HumanPose& source, float weight, const HumanPoseMask& mask);

// The steps of the operations, shared with the tests and benchmarks.
// mirror(q) = (q.x, -q.y, -q.z, q.w): a rotation reflected in the plane x = 0.
float4 MirrorRotation(const float4& q);
// W(x, w) of one transform.
xform WeightXform(const xform& x, float weight);
// sign(v) · |v|^w, the sign taken from v's sign bit.
float SignedPower(float v, float w);
} // namespace Kinemor

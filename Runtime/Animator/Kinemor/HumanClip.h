#pragma once

// Humanoid clip evaluation: a humanoid clip's curve values at the current clip time become a human
// pose in the clip's own motion frame, and the clip's root-motion record receives the motion frame
// now, the motion since the previous evaluation (across the loop point), the previous feet in the
// previous motion frame and the transform that target matching aims at. The clip's import options
// (how much travel, height and turning becomes root motion, the loop blend that closes the cycle)
// and the mirror option are applied here. Pure functions of the read-only clip constant and the
// caller's records: any thread, nothing allocated (the loop blend's temporary pose is on the stack).

#include "Runtime/Animator/Kinemor/ClipRootMotion.h"
#include "Runtime/Animator/Kinemor/HumanPose.h"
#include "Runtime/Animator/Kinemor/Math/Xform.h"
#include "Runtime/Animator/Kinemor/MuscleClip.h"
#include "Runtime/Animator/Kinemor/RootMotion.h"

#include <cstdint>

namespace Kinemor
{
// Curve slots of a humanoid clip's m_IndexArray.
const int32_t kHumanClipMotionSlot = 0;     // motion t x, y, z, q x, y, z, w
const int32_t kHumanClipRootSlot = 7;       // body root t, q
const int32_t kHumanClipGoalSlot = 14;      // goal g: 14 + 7g, t then q
const int32_t kHumanClipBodyMuscleSlot = 42;
const int32_t kHumanClipLeftHandSlot = 94;
const int32_t kHumanClipRightHandSlot = 114;

// True when any of the seven motion slots is bound.
bool HasMotionCurves(const ClipMuscleConstant& clip);

// What a clip's slot layout allows, found once when the clip is bound instead of at every
// evaluation: the first curve of the run its pose slots (body root to the last finger) name in slot
// order, -1 when they name no such run; whether it has motion curves. The run is still checked
// against the curve count at each evaluation (curves may go under a bound set). A plan not made
// (m_Made false) is not used.
struct HumanClipPlan
{
    int32_t m_PoseCurveBase = -1;
    bool m_MotionCurves = false;
    bool m_Made = false;
};
HumanClipPlan MakeHumanClipPlan(const ClipMuscleConstant& clip);
// out = a · inverse(b); the scale reciprocals are clamped to the float range.
void XFormMulInverse(xform& out, const xform& a, const xform& b);
// The inverse transform: conjugate rotation, clamped reciprocal scale, t = s ∘ rotate(q, -t).
xform XFormInverse(const xform& x);
// The rotation reduced to its turn about the vertical axis; a rotation without such a part (a tilt
// of exactly half a turn about a horizontal axis) gives the identity. t and s are kept.
xform XFormYawOnly(const xform& x);
// Reflection in the plane x = 0: t.x and the rotation's y and z change sign.
xform XFormMirror(const xform& x);

// The number of curves of the clip's Clip (streamed + dense + constant); 0 without one.
uint32_t ClipCurveCount(const ClipMuscleConstant& clip);
// The body root, the four goal transforms and the muscles of pose from the clip's slots: a bound
// slot reads values[index], an unbound one 0 (a rotation's w 1). A slot naming a curve at or beyond
// the clip's curve count, or a value that is not finite, reads as unbound. Rotations are normalised;
// look-at fields, goal weights and scales and the other hand values are left as they were.
// valueCount bounds the values read as well (the caller's buffer may hold fewer than the clip's
// curves). plan, when given, is the clip's (MakeHumanClipPlan); without it the layout is found here.
void HumanPoseFromValues(const ClipMuscleConstant& clip, const float* values, HumanPose& pose,
                         uint32_t valueCount = 0xFFFFFFFFu, const HumanClipPlan* plan = nullptr);
// The same from value pairs, reading each pair's m_Start.
void HumanPoseFromValueDeltas(const ClipMuscleConstant& clip, const ValueDelta* values, HumanPose& pose,
                              uint32_t valueCount = 0xFFFFFFFFu);

// Evaluates one humanoid clip: pose from values (the curves at the current clip time), record's
// m_DX, m_MotionX, m_PrevLeftFootX, m_PrevRightFootX and m_TargetX from the clip's curves sampled
// through memory. On entry record's m_PrevRootX and the previous feet hold what
// StorePreviousRootAndFeet left; every other field of record is kept.
// valueCount bounds the values read, as for HumanPoseFromValues. previousMotion and currentMotion,
// when given, are the motion group at the previous and current clip times as SampleMotionX gives
// them (already sampled by the caller); they are used only for a clip with motion curves. plan, when
// given, is the clip's, as for HumanPoseFromValues.
void EvaluateHumanClip(const ClipMuscleConstant& clip, const ClipSampleInput& input, const float* values,
                       RootMotionRecord& record, HumanPose& pose, ClipMemory* memory,
                       uint32_t valueCount = 0xFFFFFFFFu, const xform* previousMotion = nullptr,
                       const xform* currentMotion = nullptr, const HumanClipPlan* plan = nullptr);

// The loop constants of a humanoid clip from its curves (content building): m_StartX the body root
// at the start time; m_LeftFootStartX and m_RightFootStartX the feet then, relative to the root;
// m_MotionStartX and m_MotionStopX the motion at the start and stop times (the identity without
// motion curves); m_DeltaPose what closes the loop: its root inverse(root at the stop) · m_StartX,
// each goal inverse(goal at the stop) · goal at the start, each muscle start − stop.
void ComputeHumanClipLoopConstants(ClipMuscleConstant& clip, ClipMemory* memory);
} // namespace Kinemor

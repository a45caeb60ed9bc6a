#pragma once

// The root motion of one clip: the clip time of a state's normalised time, the motion, body root
// and goal transforms sampled from the clip's curves, and the generic root motion of one
// evaluation step (the motion transform now and the motion since the previous step, across the
// loop point, with the clip's import options). Pure functions of their arguments and the clip's
// read-only constant; the sampling memory is the caller's. Any thread, no allocation.

#include "Runtime/Animator/Kinemor/ClipSampling.h"
#include "Runtime/Animator/Kinemor/Math/Xform.h"
#include "Runtime/Animator/Kinemor/MuscleClip.h"
#include "Runtime/Animator/Kinemor/RootMotion.h"

namespace Kinemor
{
// One clip's sampling request, built per clip by the layer evaluation.
struct ClipSampleInput
{
    float m_Time = 0.0f;         // normalised time of this evaluation
    float m_PreviousTime = 0.0f; // normalised time of the previous one
    int32_t m_TargetIndex = -1;
    float m_TargetTime = 1.0f;
    bool m_Reverse = false;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
};

// The clip time of normalised time n0: looping keeps the signed fraction of n0 + cycleOffset, else
// n0 clamped to [0, 1]; reverse mirrors it. The normalised time and the whole part are written.
float ClipTimeFromNormalized(float n0, float start, float stop, float cycleOffset, bool loop, bool reverse,
                             float& normalized, float& whole);
// The clip time of a normalised time with the clip's own rules (its loop and cycle offset).
float ClipTimeOf(const ClipMuscleConstant& clip, const ClipSampleInput& input, float normalizedTime,
                 float& normalized);

// The seven curves of a group (translation x, y, z, rotation x, y, z, w) at clip time; slots of -1
// keep the identity's value. Memory null (or a clip without curves): the identity.
void SampleMotionX(xform& out, const ClipMuscleConstant& clip, ClipMemory* memory, float time);
void SampleRootX(xform& out, const ClipMuscleConstant& clip, ClipMemory* memory, float time);
void SampleGoalX(xform& out, const ClipMuscleConstant& clip, ClipMemory* memory, float time, int32_t goal);

// The body root and the two feet at the clip time of the previous normalised time (m_PrevRootX,
// m_PrevLeftFootX, m_PrevRightFootX); no other field is written.
void StorePreviousRootAndFeet(const ClipMuscleConstant& clip, const ClipSampleInput& input, RootMotionRecord& record,
                              ClipMemory* memory);
// As StorePreviousRootAndFeet, with the motion group at the same clip time (what SampleMotionX
// gives there) written to previousMotion: the four groups are sampled in one pass.
void StorePreviousMotionRootAndFeet(const ClipMuscleConstant& clip, const ClipSampleInput& input,
                                    RootMotionRecord& record, ClipMemory* memory, xform& previousMotion);
// The motion group (what SampleMotionX gives) from values, the count values SampleClip wrote at one
// clip time through memory. False, out unwritten, when a motion curve is not one of the clip's dense
// curves below count: those are sampled instead.
bool MotionXFromSampledValues(xform& out, const ClipMuscleConstant& clip, const ClipMemory& memory,
                              const float* values, uint32_t count);
// m_DX and m_MotionX of record from the clip's motion curves; both the identity for a clip without
// motion curves. No other field is written.
void EvaluateGenericRootMotion(const ClipMuscleConstant& clip, const ClipSampleInput& input, RootMotionRecord& record,
                               ClipMemory* memory);
} // namespace Kinemor

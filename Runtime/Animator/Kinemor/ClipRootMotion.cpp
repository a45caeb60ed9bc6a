#include "Runtime/Animator/Kinemor/ClipRootMotion.h"

#include "Runtime/Animator/Kinemor/Math/VectorMath.h"

#include <algorithm>
#include <cmath>

namespace Kinemor
{
namespace
{
const int32_t kMotionFirstSlot = 0;
const int32_t kRootFirstSlot = 7;
const int32_t kGoalFirstSlot = 14;
const float kOffsetDegreesToRadians = 0.017453292f;
// Just below a quarter turn: tan stays finite.
const float kMaxOffsetHalfAngle = 1.5707954f;

const xform kIdentityX = xform();

// Normalised through the refined reciprocal square root; the identity for no length.
float4 NormalizeMotionRotation(const float4& q)
{
    const float square = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(square >= 1e-12f))
        return float4(0.0f, 0.0f, 0.0f, 1.0f);
    const float inverse = 1.0f / std::sqrt(square);
    return float4(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}

// The transforms of groups consecutive seven-slot groups from slot first (at most four), sampled
// at one time.
void SampleMotionGroups(xform* out, const ClipMuscleConstant& constant, ClipMemory* memory, float time, int32_t first,
                        int32_t groups)
{
    float v[28];
    for (int32_t g = 0; g < groups; ++g)
    {
        float* group = v + 7 * g;
        for (int32_t k = 0; k < 6; ++k)
            group[k] = 0.0f;
        group[6] = 1.0f;
    }
    const Clip* clip = constant.m_Clip.Get();
    if (clip && memory)
        SampleClipCurves(*clip, *memory, time, constant.m_IndexArray + first, uint32_t(7 * groups), v);
    for (int32_t g = 0; g < groups; ++g)
    {
        const float* group = v + 7 * g;
        out[g].t = float4(group[0], group[1], group[2], 0.0f);
        out[g].q = NormalizeMotionRotation(float4(group[3], group[4], group[5], group[6]));
        out[g].s = float4(1.0f, 1.0f, 1.0f, 1.0f);
    }
}

void SampleMotionGroup(xform& out, const ClipMuscleConstant& constant, ClipMemory* memory, float time, int32_t first)
{
    SampleMotionGroups(&out, constant, memory, time, first, 1);
}

// The turn about the vertical axis alone.
float4 MotionYawOnly(const float4& q) { return NormalizeMotionRotation(float4(0.0f, q.y, 0.0f, q.w)); }

// a⁻¹∘b without a's scale: b's scale is carried.
xform RelativeX(const xform& a, const xform& b)
{
    const float4 c = conj(a.q);
    return xform(rot(c, sub(b.t, a.t)), NormalizeMotionRotation(qmul(c, b.q)), b.s);
}

// The xform product: the left scale multiplies the right translation.
xform ProductX(const xform& a, const xform& b) { return mul(a, b); }

void AdjustMotionX(xform& x, const ClipMuscleConstant& clip, const float4& startYaw, const float4& startT,
            const float4& offset)
{
    float4 q = MotionYawOnly(x.q);
    if (clip.m_LoopBlendOrientation)
        q = startYaw;
    if (clip.m_KeepOriginalOrientation)
        q = NormalizeMotionRotation(qmul(conj(startYaw), q));
    x.q = NormalizeMotionRotation(qmul(q, offset));
    if (clip.m_LoopBlendPositionY)
        x.t.y = startT.y;
    if (clip.m_LoopBlendPositionXZ)
        x.t.x = startT.x, x.t.z = startT.z;
    if (clip.m_KeepOriginalPositionY)
        x.t.y -= startT.y;
    if (clip.m_KeepOriginalPositionXZ)
        x.t.x -= startT.x, x.t.z -= startT.z;
    x.t.y += clip.m_Level;
}
} // namespace

float ClipTimeFromNormalized(float n0, float start, float stop, float cycleOffset, bool loop, bool reverse,
                             float& normalized, float& whole)
{
    const float fraction = std::modf(n0 + cycleOffset, &whole);
    float n = loop ? fraction : std::min(std::max(n0, 0.0f), 1.0f);
    if (reverse)
        n = 1.0f - n;
    normalized = n;
    return start + (stop - start) * n;
}

float ClipTimeOf(const ClipMuscleConstant& clip, const ClipSampleInput& input, float normalizedTime, float& normalized)
{
    float whole = 0.0f;
    return ClipTimeFromNormalized(normalizedTime, clip.m_StartTime, clip.m_StopTime,
                                  clip.m_CycleOffset + input.m_CycleOffset, clip.m_LoopTime, input.m_Reverse, normalized,
                                  whole);
}

void SampleMotionX(xform& out, const ClipMuscleConstant& clip, ClipMemory* memory, float time)
{
    SampleMotionGroup(out, clip, memory, time, kMotionFirstSlot);
}

void SampleRootX(xform& out, const ClipMuscleConstant& clip, ClipMemory* memory, float time)
{
    SampleMotionGroup(out, clip, memory, time, kRootFirstSlot);
}

void SampleGoalX(xform& out, const ClipMuscleConstant& clip, ClipMemory* memory, float time, int32_t goal)
{
    if (goal < 0 || goal > 3)
    {
        out = kIdentityX;
        return;
    }
    SampleMotionGroup(out, clip, memory, time, kGoalFirstSlot + 7 * goal);
}

void StorePreviousRootAndFeet(const ClipMuscleConstant& clip, const ClipSampleInput& input, RootMotionRecord& record,
                              ClipMemory* memory)
{
    float normalized = 0.0f;
    const float tp = ClipTimeOf(clip, input, input.m_PreviousTime, normalized);
    // The root and the two feet are the three groups from the root's first slot.
    static_assert(kGoalFirstSlot == kRootFirstSlot + 7, "the goals follow the root");
    xform x[3];
    SampleMotionGroups(x, clip, memory, tp, kRootFirstSlot, 3);
    record.m_PrevRootX = x[0];
    record.m_PrevLeftFootX = x[1];
    record.m_PrevRightFootX = x[2];
}

void StorePreviousMotionRootAndFeet(const ClipMuscleConstant& clip, const ClipSampleInput& input,
                                    RootMotionRecord& record, ClipMemory* memory, xform& previousMotion)
{
    float normalized = 0.0f;
    const float tp = ClipTimeOf(clip, input, input.m_PreviousTime, normalized);
    // The motion, the root and the two feet are the four groups from the first slot.
    static_assert(kRootFirstSlot == kMotionFirstSlot + 7, "the root follows the motion");
    xform x[4];
    SampleMotionGroups(x, clip, memory, tp, kMotionFirstSlot, 4);
    previousMotion = x[0];
    record.m_PrevRootX = x[1];
    record.m_PrevLeftFootX = x[2];
    record.m_PrevRightFootX = x[3];
}

bool MotionXFromSampledValues(xform& out, const ClipMuscleConstant& clip, const ClipMemory& memory,
                              const float* values, uint32_t count)
{
    const Clip* curves = clip.m_Clip.Get();
    if (!curves || !values)
        return false;
    const uint64_t all = GetClipCurveCount(*curves);
    const uint64_t streamed = memory.m_StreamedCount;
    const uint64_t denseEnd = streamed + curves->m_DenseClip.m_CurveCount;
    float v[7] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    for (int32_t k = 0; k < 7; ++k)
    {
        const int32_t index = clip.m_IndexArray[kMotionFirstSlot + k];
        if (index < 0 || uint64_t(index) >= all)
            continue; // kept at the identity's value, as sampling keeps it
        // Only a dense curve's value is the one the curve sampling gives.
        if (uint64_t(index) < streamed || uint64_t(index) >= denseEnd || uint64_t(index) >= count)
            return false;
        v[k] = values[index];
    }
    out.t = float4(v[0], v[1], v[2], 0.0f);
    out.q = NormalizeMotionRotation(float4(v[3], v[4], v[5], v[6]));
    out.s = float4(1.0f, 1.0f, 1.0f, 1.0f);
    return true;
}

void EvaluateGenericRootMotion(const ClipMuscleConstant& clip, const ClipSampleInput& input, RootMotionRecord& record,
                               ClipMemory* memory)
{
    record.m_DX = kIdentityX;
    record.m_MotionX = kIdentityX;
    if (clip.m_IndexArray[kMotionFirstSlot] == -1)
        return;
    float nPrev = 0.0f, nCur = 0.0f;
    const float tp = ClipTimeOf(clip, input, input.m_PreviousTime, nPrev);
    const float tc = ClipTimeOf(clip, input, input.m_Time, nCur);
    xform prev, cur;
    SampleMotionX(prev, clip, memory, tp);
    SampleMotionX(cur, clip, memory, tc);
    xform start = clip.m_MotionStartX, stop = clip.m_MotionStopX;

    const float4 startYaw = MotionYawOnly(clip.m_MotionStartX.q);
    const float4 startT = clip.m_MotionStartX.t;
    const float half = std::min(std::max(clip.m_OrientationOffsetY * kOffsetDegreesToRadians * 0.5f, -kMaxOffsetHalfAngle),
                                kMaxOffsetHalfAngle);
    const float4 offset = NormalizeMotionRotation(float4(0.0f, std::tan(half), 0.0f, 1.0f));
    for (xform* x : {&prev, &cur, &start, &stop})
        AdjustMotionX(*x, clip, startYaw, startT, offset);
    record.m_MotionX = cur;

    xform dx = kIdentityX;
    if (!clip.m_LoopTime)
    {
        if (input.m_Time != input.m_PreviousTime)
            dx = RelativeX(prev, cur);
    }
    else
    {
        const float d = std::fabs(nCur - nPrev);
        if (d <= 0.5f)
        {
            if (nCur != nPrev)
                dx = RelativeX(prev, cur);
        }
        else if (nPrev <= nCur)
            dx = ProductX(RelativeX(prev, start), RelativeX(stop, cur)); // backwards past the start
        else
            dx = ProductX(RelativeX(prev, stop), RelativeX(start, cur)); // forwards past the stop
    }
    record.m_DX.t = dx.t;
    record.m_DX.q = dx.q.w < 0.0f ? float4(-dx.q.x, -dx.q.y, -dx.q.z, -dx.q.w) : dx.q;
}
} // namespace Kinemor

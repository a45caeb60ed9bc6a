#include "Runtime/Animator/Kinemor/HumanClip.h"

#include "Runtime/Animator/Kinemor/HumanPoseArithmetic.h"
#include "Runtime/Animator/Kinemor/Math/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <emmintrin.h>

namespace Kinemor
{
namespace
{
const float kHumanClipFloatMax = 3.40282347e+38f;
const float kHumanClipDegreesToRadians = 0.0174532924f;
// Just below a quarter turn: the offset's tangent stays finite.
const float kHumanClipHalfAngleLimit = 1.5707954f;
// Replaces a zero real part when the delta rotation is rewritten with a non-negative one.
const float kHumanClipSmallestW = 0.000001f;

const xform kHumanClipUnitX = xform();

float ClampedReciprocal(float v)
{
    const float r = 1.0f / v;
    return std::min(std::max(r, -kHumanClipFloatMax), kHumanClipFloatMax);
}

// The xform product (the operations of mul, in its order) written out so that it is inlined: the
// clip evaluation makes a dozen of them.
__attribute__((always_inline)) inline xform Product(const xform& a, const xform& b)
{
    typedef math::SSE2Lanes L;
    const L::V aq = L::Load(a.q);
    const L::V as = L::Load(a.s);
    xform r;
    L::Store(r.t, L::Add(L::Load(a.t), L::Rot(aq, L::Mul(as, L::Load(b.t)))));
    L::Store(r.q, L::Normalize(L::QMul(aq, L::Load(b.q))));
    L::Store(r.s, L::Mul(as, L::Load(b.s)));
    return r;
}

// The slots a pose reads: the body root, the goals, the muscles and both hands' fingers.
const int32_t kPoseFirstSlot = kHumanClipRootSlot;
const int32_t kPoseSlotCount = kHumanClipRightHandSlot + int32_t(kHandDoFCount) - kPoseFirstSlot;
static_assert(kPoseFirstSlot + kPoseSlotCount == int32_t(kClipMuscleIndexCount), "the pose reads to the last slot");

// What an unbound slot reads: 0, a rotation's w 1 (the last of each seven-slot transform).
struct PoseSlotFallbacks
{
    float v[kPoseSlotCount];
    constexpr PoseSlotFallbacks() : v{}
    {
        for (int32_t k = 0; k < kPoseSlotCount; ++k)
            v[k] = k < 35 && k % 7 == 6 ? 1.0f : 0.0f;
    }
};
constexpr PoseSlotFallbacks kPoseSlotFallbacks;

// The first curve of the run the pose's slots name in order (clips made in slot order do), or -1;
// four slots a step.
int32_t PoseCurveRun(const int32_t* curves)
{
    const int32_t base = curves[0];
    if (base < 0 || base > 0x7FFFFFFF - kPoseSlotCount)
        return -1;
    const __m128i step = _mm_set1_epi32(4);
    __m128i expected = _mm_add_epi32(_mm_set1_epi32(base), _mm_set_epi32(3, 2, 1, 0));
    __m128i same = _mm_set1_epi32(-1);
    int32_t k = 0;
    for (; k + 4 <= kPoseSlotCount; k += 4)
    {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(curves + k));
        same = _mm_and_si128(same, _mm_cmpeq_epi32(c, expected));
        expected = _mm_add_epi32(expected, step);
    }
    bool consecutive = _mm_movemask_epi8(same) == 0xFFFF;
    for (; k < kPoseSlotCount; ++k)
        consecutive = consecutive && curves[k] == base + k;
    return consecutive ? base : -1;
}

// v where v is finite (v - v is 0 only then), else the fallback.
inline float FiniteOr(float v, float fallback) { return v - v == 0.0f ? v : fallback; }

// n values from `from` into out, each non-finite one replaced by its fallback, four a step.
inline void FiniteRun(const float* from, const float* fallback, float* out, int32_t n)
{
    const __m128 zero = _mm_setzero_ps();
    int32_t k = 0;
    for (; k + 4 <= n; k += 4)
    {
        const __m128 v = _mm_loadu_ps(from + k);
        const __m128 finite = _mm_cmpeq_ps(_mm_sub_ps(v, v), zero);
        const __m128 f = _mm_loadu_ps(fallback + k);
        _mm_storeu_ps(out + k, _mm_or_ps(_mm_and_ps(finite, v), _mm_andnot_ps(finite, f)));
    }
    for (; k < n; ++k)
        out[k] = FiniteOr(from[k], fallback[k]);
}

inline void SlotXform(const float* v, xform& x)
{
    x.t = float4(v[0], v[1], v[2], 0.0f);
    x.q = normalize(float4(v[3], v[4], v[5], v[6]));
}

// The slots of the transforms (body root and goals), before the muscles and both hands' fingers.
const int32_t kPoseTransformSlots = kHumanClipBodyMuscleSlot - kPoseFirstSlot;

void PoseTransforms(const float* v, HumanPose& pose)
{
    SlotXform(v, pose.m_RootX);
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
    {
        xform x;
        SlotXform(v + 7 * (1 + int32_t(g)), x);
        pose.m_GoalArray[g].m_X.t = x.t;
        pose.m_GoalArray[g].m_X.q = x.q;
    }
}

// Marks a run not looked for yet.
const int32_t kUnknownRun = -2;

// The pose from its slots' values: unbound, out of range and non-finite values read as their
// fallback. A pose over a run of consecutive curves of a plain value array (straight, when given)
// is read four values a step, its muscles and fingers straight into the pose; any other is gathered
// (a negative curve index wraps past every count). base is the run's first curve when the caller
// knows it (-1 when there is none), kUnknownRun to look for it here.
template<class ValueOf>
void PoseFromSlots(const ClipMuscleConstant& clip, HumanPose& pose, uint32_t valueCount, const float* straight,
                   int32_t base, ValueOf valueOf)
{
    const uint32_t count = std::min(ClipCurveCount(clip), valueCount);
    const int32_t* curves = clip.m_IndexArray + kPoseFirstSlot;
    const float* fallback = kPoseSlotFallbacks.v;
    if (straight && base == kUnknownRun)
        base = PoseCurveRun(curves);
    float v[kPoseSlotCount];
    if (straight && base >= 0 && uint64_t(base) + uint64_t(kPoseSlotCount) <= count)
    {
        const float* from = straight + base;
        FiniteRun(from, fallback, v, kPoseTransformSlots);
        PoseTransforms(v, pose);
        const int32_t muscles = kHumanClipBodyMuscleSlot - kPoseFirstSlot;
        const int32_t left = kHumanClipLeftHandSlot - kPoseFirstSlot;
        const int32_t right = kHumanClipRightHandSlot - kPoseFirstSlot;
        FiniteRun(from + muscles, fallback + muscles, pose.m_DoFArray, int32_t(kHumanBodyDoFCount));
        FiniteRun(from + left, fallback + left, pose.m_LeftHandPose.m_DoFArray, int32_t(kHandDoFCount));
        FiniteRun(from + right, fallback + right, pose.m_RightHandPose.m_DoFArray, int32_t(kHandDoFCount));
        return;
    }
    for (int32_t k = 0; k < kPoseSlotCount; ++k)
    {
        const uint32_t curve = uint32_t(curves[k]);
        v[k] = curve < count ? FiniteOr(valueOf(curve), fallback[k]) : fallback[k];
    }
    const auto at = [&v](int32_t slot) { return v + (slot - kPoseFirstSlot); };
    PoseTransforms(v, pose);
    std::memcpy(pose.m_DoFArray, at(kHumanClipBodyMuscleSlot), sizeof(pose.m_DoFArray));
    std::memcpy(pose.m_LeftHandPose.m_DoFArray, at(kHumanClipLeftHandSlot), sizeof(pose.m_LeftHandPose.m_DoFArray));
    std::memcpy(pose.m_RightHandPose.m_DoFArray, at(kHumanClipRightHandSlot), sizeof(pose.m_RightHandPose.m_DoFArray));
}

// A sampled transform with its non-finite lanes replaced by the identity's, so NaN curves cannot
// reach the motion record.
xform Finite(const xform& x)
{
    // In lanes: a lane is finite where v - v is 0; the fourth lane of t is cleared.
    typedef math::SSE2Lanes L;
    xform r = x;
    const L::V t = L::Load(x.t);
    const L::V keep = _mm_and_ps(_mm_cmpeq_ps(_mm_sub_ps(t, t), _mm_setzero_ps()),
                                 _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)));
    L::Store(r.t, _mm_and_ps(keep, t));
    r.q = normalize(r.q);
    return r;
}

xform SampleMotion(const ClipMuscleConstant& clip, ClipMemory* memory, float time)
{
    xform x;
    SampleMotionX(x, clip, memory, time);
    return Finite(x);
}

xform SampleRoot(const ClipMuscleConstant& clip, ClipMemory* memory, float time)
{
    xform x;
    SampleRootX(x, clip, memory, time);
    return Finite(x);
}

xform SampleGoal(const ClipMuscleConstant& clip, ClipMemory* memory, float time, int32_t goal)
{
    xform x;
    SampleGoalX(x, clip, memory, time, goal);
    return Finite(x);
}

// The clip time of normalised time n with the clip's loop and cycle rules; the whole cycles of
// n + cycle are written to whole.
float ClipTime(const ClipMuscleConstant& clip, const ClipSampleInput& input, float n, float& normalized, float& whole)
{
    return ClipTimeFromNormalized(n, clip.m_StartTime, clip.m_StopTime, clip.m_CycleOffset + input.m_CycleOffset,
                                  clip.m_LoopTime, input.m_Reverse, normalized, whole);
}

struct MotionFrames
{
    xform start, stop, prev, cur, target;
};

// One frame F of the root options, with the feet that stood under it.
void ApplyRootOptions(const ClipMuscleConstant& clip, const xform& s0, const float4& offset, xform& frame,
                      const xform& leftFoot, const xform& rightFoot)
{
    float y;
    if (clip.m_LoopBlendPositionY)
        y = s0.t.y;
    else if (clip.m_HeightFromFeet)
        y = std::min(frame.t.y, std::min(leftFoot.t.y, rightFoot.t.y));
    else
        y = frame.t.y;
    if (clip.m_KeepOriginalPositionY)
        y -= s0.t.y;
    y += clip.m_Level;

    float x = clip.m_LoopBlendPositionXZ ? s0.t.x : frame.t.x;
    float z = clip.m_LoopBlendPositionXZ ? s0.t.z : frame.t.z;
    if (clip.m_KeepOriginalPositionXZ)
        x -= s0.t.x, z -= s0.t.z;

    float4 q = clip.m_LoopBlendOrientation ? s0.q : frame.q;
    if (clip.m_KeepOriginalOrientation)
        q = normalize(qmul(conj(s0.q), q));
    q = normalize(qmul(q, offset));

    frame.t = float4(x, y, z, 0.0f);
    frame.q = q;
}

float4 OrientationOffset(float degrees)
{
    const float half = std::min(std::max(degrees * kHumanClipDegreesToRadians * 0.5f, -kHumanClipHalfAngleLimit), kHumanClipHalfAngleLimit);
    return normalize(float4(0.0f, std::tan(half), 0.0f, 1.0f));
}

xform WithUnitScale(xform x)
{
    x.s = float4(1.0f, 1.0f, 1.0f, 1.0f);
    return x;
}

// A mirrored foot or hand goal: the reflection, then half a turn about Y (feet) or Z (hands).
xform MirrorGoalX(const xform& x, bool hand)
{
    xform m = XFormMirror(x);
    m.q = normalize(qmul(m.q, hand ? float4(0.0f, 0.0f, 1.0f, 0.0f) : float4(0.0f, 1.0f, 0.0f, 0.0f)));
    return m;
}
} // namespace

bool HasMotionCurves(const ClipMuscleConstant& clip)
{
    for (int32_t k = 0; k < 7; ++k)
        if (clip.m_IndexArray[kHumanClipMotionSlot + k] != -1)
            return true;
    return false;
}

HumanClipPlan MakeHumanClipPlan(const ClipMuscleConstant& clip)
{
    HumanClipPlan plan;
    plan.m_PoseCurveBase = PoseCurveRun(clip.m_IndexArray + kPoseFirstSlot);
    plan.m_MotionCurves = HasMotionCurves(clip);
    plan.m_Made = true;
    return plan;
}

xform XFormInverse(const xform& x)
{
    // In lanes: -t is t with the sign of its first three lanes flipped and its fourth cleared
    // (assembled from scalars it would be stored in pieces and reloaded whole, a stall).
    typedef math::SSE2Lanes L;
    xform r;
    const L::V q = L::Conj(L::Load(x.q));
    const L::V negated = _mm_and_ps(_mm_xor_ps(L::Load(x.t), _mm_set_ps(0.0f, -0.0f, -0.0f, -0.0f)),
                                    _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)));
    const L::V t = L::Rot(q, negated); // its fourth lane stays 0
    L::Store(r.q, q);
    if (x.s.x == 1.0f && x.s.y == 1.0f && x.s.z == 1.0f)
    {
        // The unit scale (every pose transform's): its reciprocal and the products by it are exact.
        r.s = float4(1.0f, 1.0f, 1.0f, 1.0f);
        L::Store(r.t, t);
        return r;
    }
    r.s = float4(ClampedReciprocal(x.s.x), ClampedReciprocal(x.s.y), ClampedReciprocal(x.s.z), 1.0f);
    L::Store(r.t, L::Mul(L::Load(r.s), t));
    return r;
}

void XFormMulInverse(xform& out, const xform& a, const xform& b) { out = Product(a, XFormInverse(b)); }

xform XFormYawOnly(const xform& x)
{
    xform r = x;
    r.q = normalize(float4(0.0f, x.q.y, 0.0f, x.q.w));
    return r;
}

xform XFormMirror(const xform& x)
{
    xform r = x;
    r.t.x = -x.t.x;
    r.q = MirrorRotation(x.q);
    return r;
}

uint32_t ClipCurveCount(const ClipMuscleConstant& clip)
{
    const Clip* curves = clip.m_Clip.Get();
    if (!curves)
        return 0;
    const uint64_t count = GetClipCurveCount(*curves);
    return count > 0xffffffffu ? 0xffffffffu : uint32_t(count);
}

void HumanPoseFromValues(const ClipMuscleConstant& clip, const float* values, HumanPose& pose, uint32_t valueCount,
                         const HumanClipPlan* plan)
{
    PoseFromSlots(clip, pose, values ? valueCount : 0u, values, plan && plan->m_Made ? plan->m_PoseCurveBase : kUnknownRun,
                  [values](uint32_t i) { return values[i]; });
}

void HumanPoseFromValueDeltas(const ClipMuscleConstant& clip, const ValueDelta* values, HumanPose& pose,
                              uint32_t valueCount)
{
    PoseFromSlots(clip, pose, values ? valueCount : 0u, nullptr, -1, [values](uint32_t i) { return values[i].m_Start; });
}

void EvaluateHumanClip(const ClipMuscleConstant& clip, const ClipSampleInput& input, const float* values,
                       RootMotionRecord& record, HumanPose& pose, ClipMemory* memory, uint32_t valueCount,
                       const xform* previousMotion, const xform* currentMotion, const HumanClipPlan* plan)
{
    // Times.
    float nPrev = 0.0f, nCur = 0.0f, wholePrev = 0.0f, wholeCur = 0.0f;
    const float clipPrev = ClipTime(clip, input, input.m_PreviousTime, nPrev, wholePrev);
    const float clipCur = ClipTime(clip, input, input.m_Time, nCur, wholeCur);
    const bool mirror = input.m_Mirror != clip.m_Mirror;
    if (plan && !plan->m_Made)
        plan = nullptr;
    const bool motionCurves = plan ? plan->m_MotionCurves : HasMotionCurves(clip);
    const bool loopBlend = clip.m_LoopTime && clip.m_LoopBlend;
    const int32_t targetIndex = std::min(std::max(input.m_TargetIndex, 0), 5);
    // The body root at the target is read for a target other than the motion frame and for motion
    // frames made from the body root; the root at the stop for those at the stop and the loop blend.
    const bool targetAtStop = input.m_TargetTime == 1.0f;
    const bool needTargetRoot = !motionCurves || targetIndex != 0;
    xform rootStop;
    if (!motionCurves || loopBlend || (targetAtStop && needTargetRoot))
        XFormMulInverse(rootStop, clip.m_StartX, clip.m_DeltaPose.m_RootX);
    HumanPoseFromValues(clip, values, pose, valueCount, plan);

    // Motion frames: the motion curves, or the body root reduced to its yaw.
    MotionFrames f;
    if (motionCurves)
    {
        f.start = clip.m_MotionStartX;
        f.stop = clip.m_MotionStopX;
        f.prev = previousMotion ? Finite(*previousMotion) : SampleMotion(clip, memory, clipPrev);
        f.cur = currentMotion ? Finite(*currentMotion) : SampleMotion(clip, memory, clipCur);
    }
    else
    {
        f.start = XFormYawOnly(clip.m_StartX);
        f.stop = XFormYawOnly(rootStop);
        f.prev = XFormYawOnly(record.m_PrevRootX);
        f.cur = XFormYawOnly(pose.m_RootX);
    }

    // The target sample.
    xform targetRoot;
    float targetClipTime = clip.m_StopTime, targetWhole = 0.0f;
    if (targetAtStop)
    {
        if (needTargetRoot)
            targetRoot = rootStop;
        f.target = f.stop;
    }
    else
    {
        float nTarget = 0.0f;
        targetClipTime = ClipTime(clip, input, input.m_TargetTime, nTarget, targetWhole);
        if (needTargetRoot)
            targetRoot = SampleRoot(clip, memory, targetClipTime);
        f.target = motionCurves ? SampleMotion(clip, memory, targetClipTime) : XFormYawOnly(targetRoot);
    }
    int32_t targetGoalIndex = targetIndex - 2;
    xform targetGoal = kHumanClipUnitX;
    if (targetGoalIndex >= 0)
    {
        if (mirror)
            targetGoalIndex ^= 1;
        targetGoal = SampleGoal(clip, memory, targetClipTime, targetGoalIndex);
    }

    // Root options, for motion frames derived from the body root.
    if (!motionCurves)
    {
        const xform s0 = f.start;
        const float4 offset = OrientationOffset(clip.m_OrientationOffsetY);
        xform left[5], right[5];
        if (clip.m_HeightFromFeet)
        {
            left[0] = Product(clip.m_StartX, clip.m_LeftFootStartX);
            right[0] = Product(clip.m_StartX, clip.m_RightFootStartX);
            left[1] = Product(Product(rootStop, clip.m_LeftFootStartX), XFormInverse(clip.m_DeltaPose.m_GoalArray[0].m_X));
            right[1] = Product(Product(rootStop, clip.m_RightFootStartX), XFormInverse(clip.m_DeltaPose.m_GoalArray[1].m_X));
            left[2] = Product(record.m_PrevRootX, record.m_PrevLeftFootX);
            right[2] = Product(record.m_PrevRootX, record.m_PrevRightFootX);
            left[3] = Product(pose.m_RootX, pose.m_GoalArray[0].m_X);
            right[3] = Product(pose.m_RootX, pose.m_GoalArray[1].m_X);
            left[4] = Product(targetRoot, SampleGoal(clip, memory, targetClipTime, 0));
            right[4] = Product(targetRoot, SampleGoal(clip, memory, targetClipTime, 1));
        }
        xform* frames[5] = {&f.start, &f.stop, &f.prev, &f.cur, &f.target};
        for (int k = 0; k < 5; ++k)
            ApplyRootOptions(clip, s0, offset, *frames[k], left[k], right[k]);
    }

    // The motion frames now and before are final from here: their inverses are made once.
    const xform invPrev = XFormInverse(f.prev);
    const xform invCur = XFormInverse(f.cur);
    xform loopRoot, loopPrevLeft, loopPrevRight;
    if (loopBlend)
    {
        const xform startRel = Product(XFormInverse(f.start), clip.m_StartX);
        const xform stopRel = Product(XFormInverse(f.stop), rootStop);
        const xform curRel = Product(invCur, pose.m_RootX);
        const xform prevRel = Product(invPrev, record.m_PrevRootX);
        const xform correction = Product(XFormInverse(stopRel), startRel);

        HumanPose delta;
        HumanPoseWeight(delta, clip.m_DeltaPose, nCur);
        HumanPoseAdd(pose, pose, delta);
        loopRoot = Product(curRel, WeightXform(correction, nCur));
        const xform prevCorrection = Product(prevRel, WeightXform(correction, nPrev));
        loopPrevLeft = Product(Product(prevCorrection, record.m_PrevLeftFootX),
                               WeightXform(clip.m_DeltaPose.m_GoalArray[0].m_X, nPrev));
        loopPrevRight = Product(Product(prevCorrection, record.m_PrevRightFootX),
                                WeightXform(clip.m_DeltaPose.m_GoalArray[1].m_X, nPrev));

        // Whole cycles between now and the target carry the motion of one cycle each.
        const float targetCycles = input.m_TargetTime == 1.0f ? 0.0f : targetWhole;
        const xform cycle = Product(XFormInverse(f.start), f.stop);
        for (int k = int(targetCycles - wholeCur); k > 0; --k)
            f.target = Product(f.target, cycle);
    }

    // The motion since the previous evaluation.
    xform dx = kHumanClipUnitX;
    const float d = std::fabs(nCur - nPrev);
    if (!clip.m_LoopTime)
    {
        if (input.m_PreviousTime != input.m_Time)
            dx = Product(invPrev, f.cur);
    }
    else if (d <= 0.5f)
    {
        if (nCur != nPrev)
            dx = Product(invPrev, f.cur);
    }
    else if (nCur < nPrev)
        dx = Product(Product(Product(invPrev, f.stop), XFormInverse(f.start)), f.cur);
    else
        dx = Product(Product(Product(invPrev, f.start), XFormInverse(f.stop)), f.cur);
    dx = WithUnitScale(dx);
    {
        const float w = dx.q.w == 0.0f ? kHumanClipSmallestW : dx.q.w;
        const float r = ClampedReciprocal(w);
        if (motionCurves)
            dx.q = normalize(float4(dx.q.x * r, dx.q.y * r, dx.q.z * r, 1.0f));
        else
        {
            dx.q = normalize(float4(0.0f, dx.q.y * r, 0.0f, 1.0f));
            if (clip.m_LoopBlendPositionY)
                dx.t.y = 0.0f;
            if (clip.m_LoopBlendPositionXZ)
                dx.t.x = 0.0f, dx.t.z = 0.0f;
            if (clip.m_LoopBlendOrientation)
                dx.q = float4(0.0f, 0.0f, 0.0f, 1.0f);
        }
    }
    record.m_DX = dx;
    record.m_MotionX = f.cur;

    // The previous feet in the previous motion frame, the pose in the current one.
    if (loopBlend)
    {
        record.m_PrevLeftFootX = loopPrevLeft;
        record.m_PrevRightFootX = loopPrevRight;
        pose.m_RootX = loopRoot;
    }
    else
    {
        const xform prevRoot = Product(invPrev, record.m_PrevRootX);
        record.m_PrevLeftFootX = Product(prevRoot, record.m_PrevLeftFootX);
        record.m_PrevRightFootX = Product(prevRoot, record.m_PrevRightFootX);
        pose.m_RootX = Product(invCur, pose.m_RootX);
    }
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = Product(pose.m_RootX, goal.m_X);

    // The target-matching target.
    if (targetIndex == 0)
        record.m_TargetX = WithUnitScale(Product(invCur, f.target));
    else
        record.m_TargetX = Product(invCur, targetRoot);

    if (!mirror)
    {
        if (targetIndex >= 2)
            record.m_TargetX = Product(record.m_TargetX, targetGoal);
        return;
    }
    HumanPoseMirror(pose);
    record.m_DX = XFormMirror(record.m_DX);
    const xform left = record.m_PrevLeftFootX;
    record.m_PrevLeftFootX = MirrorGoalX(record.m_PrevRightFootX, false);
    record.m_PrevRightFootX = MirrorGoalX(left, false);
    record.m_TargetX = XFormMirror(record.m_TargetX);
    if (targetIndex >= 2)
        record.m_TargetX = Product(record.m_TargetX, MirrorGoalX(targetGoal, targetIndex >= 4));
}

void ComputeHumanClipLoopConstants(ClipMuscleConstant& clip, ClipMemory* memory)
{
    const uint32_t count = ClipCurveCount(clip);
    const Clip* curves = clip.m_Clip.Get();
    std::vector<float> values(count > 0 ? count : 1, 0.0f);
    HumanPose start, stop;
    for (int pass = 0; pass < 2; ++pass)
    {
        const float time = pass == 0 ? clip.m_StartTime : clip.m_StopTime;
        for (uint32_t c = 0; c < count; ++c)
            values[c] = curves && memory ? SampleClipCurve(*curves, *memory, time, c) : 0.0f;
        HumanPoseFromValues(clip, values.data(), pass == 0 ? start : stop);
    }
    clip.m_StartX = start.m_RootX;
    clip.m_LeftFootStartX = start.m_GoalArray[0].m_X;
    clip.m_RightFootStartX = start.m_GoalArray[1].m_X;
    if (HasMotionCurves(clip))
    {
        clip.m_MotionStartX = SampleMotion(clip, memory, clip.m_StartTime);
        clip.m_MotionStopX = SampleMotion(clip, memory, clip.m_StopTime);
    }
    else
        clip.m_MotionStartX = clip.m_MotionStopX = kHumanClipUnitX;

    HumanPose& delta = clip.m_DeltaPose;
    delta.m_RootX = Product(XFormInverse(stop.m_RootX), start.m_RootX);
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
        delta.m_GoalArray[g].m_X = Product(XFormInverse(stop.m_GoalArray[g].m_X), start.m_GoalArray[g].m_X);
    for (uint32_t i = 0; i < kHumanBodyDoFCount; ++i)
        delta.m_DoFArray[i] = start.m_DoFArray[i] - stop.m_DoFArray[i];
    for (uint32_t i = 0; i < kHandDoFCount; ++i)
    {
        delta.m_LeftHandPose.m_DoFArray[i] = start.m_LeftHandPose.m_DoFArray[i] - stop.m_LeftHandPose.m_DoFArray[i];
        delta.m_RightHandPose.m_DoFArray[i] = start.m_RightHandPose.m_DoFArray[i] - stop.m_RightHandPose.m_DoFArray[i];
    }
}
} // namespace Kinemor

#include "Runtime/Animator/Kinemor/HumanPoseArithmetic.h"

#include "Runtime/Animator/Kinemor/Math/VectorMath.h"

#include <cmath>
#include <cstring>

namespace Kinemor
{
namespace
{
const uint32_t kMirroredSignCount = 18;
// Front-back kept, left-right and twist negated for spine, chest, neck and head; down-up kept and
// in-out negated for each eye; close kept and left-right negated for the jaw.
const float kMirrorSigns[kMirroredSignCount] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
const uint32_t kLeftLegFirst = 18;
const uint32_t kRightLegFirst = 26;
const uint32_t kLegCount = 8;
const uint32_t kLeftArmFirst = 34;
const uint32_t kRightArmFirst = 43;
const uint32_t kArmCount = 9;

inline bool SignBit(float v)
{
    return std::signbit(v);
}

// x to the power y, without the library call for the exact cases poses meet on every blend (unit
// scales, weights 0 and 1): 1^y and x^0 are 1, x^1 is x.
inline float Power(float x, float y)
{
    if (x == 1.0f || y == 0.0f)
        return 1.0f;
    if (y == 1.0f)
        return x;
    return std::pow(x, y);
}

float4 WeightScale(const float4& s, float w)
{
    return float4(SignedPower(s.x, w), SignedPower(s.y, w), SignedPower(s.z, w), 1.0f);
}

// Applies f(out, a, b) to the root and goal transforms, then g(out, a, b) to every muscle and finger
// value. Each part is read before it is written, so out may alias an input.
template<class XformOp, class ValueOp>
inline void ForEachPart(HumanPose& out, const HumanPose& a, const HumanPose& b, XformOp f, ValueOp g)
{
    out.m_RootX = f(a.m_RootX, b.m_RootX);
    for (size_t goal = 0; goal < kHumanGoalCount; ++goal)
        out.m_GoalArray[goal].m_X = f(a.m_GoalArray[goal].m_X, b.m_GoalArray[goal].m_X);
    for (size_t m = 0; m < kHumanBodyDoFCount; ++m)
        out.m_DoFArray[m] = g(a.m_DoFArray[m], b.m_DoFArray[m]);
    for (size_t f2 = 0; f2 < kHandDoFCount; ++f2)
        out.m_LeftHandPose.m_DoFArray[f2] = g(a.m_LeftHandPose.m_DoFArray[f2], b.m_LeftHandPose.m_DoFArray[f2]);
    for (size_t f2 = 0; f2 < kHandDoFCount; ++f2)
        out.m_RightHandPose.m_DoFArray[f2] = g(a.m_RightHandPose.m_DoFArray[f2], b.m_RightHandPose.m_DoFArray[f2]);
}

// Applies f(destination part, source part) to each transform and g to each value the mask selects.
template<class XformOp, class ValueOp>
inline void ForEachMaskedPart(HumanPose& d, const HumanPose& s, const HumanPoseMask& mask, XformOp f, ValueOp g)
{
    if (mask.Test(kHumanPoseMaskRootBit))
        d.m_RootX = f(d.m_RootX, s.m_RootX);
    for (uint32_t goal = 0; goal < kHumanGoalCount; ++goal)
    {
        if (mask.Test(kHumanPoseMaskFirstGoalBit + goal))
            d.m_GoalArray[goal].m_X = f(d.m_GoalArray[goal].m_X, s.m_GoalArray[goal].m_X);
    }
    for (uint32_t m = 0; m < kHumanBodyDoFCount; ++m)
    {
        if (mask.Test(kHumanPoseMaskFirstMuscleBit + m))
            d.m_DoFArray[m] = g(d.m_DoFArray[m], s.m_DoFArray[m]);
    }
    if (mask.Test(kHumanPoseMaskLeftHandBit))
    {
        for (size_t i = 0; i < kHandDoFCount; ++i)
            d.m_LeftHandPose.m_DoFArray[i] = g(d.m_LeftHandPose.m_DoFArray[i], s.m_LeftHandPose.m_DoFArray[i]);
    }
    if (mask.Test(kHumanPoseMaskRightHandBit))
    {
        for (size_t i = 0; i < kHandDoFCount; ++i)
            d.m_RightHandPose.m_DoFArray[i] = g(d.m_RightHandPose.m_DoFArray[i], s.m_RightHandPose.m_DoFArray[i]);
    }
}

float4 Scaled(const float4& v, float w)
{
    return mul(v, float4(w, w, w, w));
}

void SwapValues(float* a, float* b, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const float t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

// Goal k takes goal k ^ 1 mirrored: t.x negated, scale kept, rotation mirror(q) · c with c the
// quarter-turn that carries the mirrored goal offset of the other side onto this side's
// (mirror(q · o_src) · conj(o_k) in closed form): (0, 1, 0, 0) for the feet, (0, 0, 1, 0) for the hands.
xform MirrorGoal(const xform& x, bool hand)
{
    xform out = x;
    out.t.x = -x.t.x;
    out.q = qmul(MirrorRotation(x.q), hand ? float4(0.0f, 0.0f, 1.0f, 0.0f) : float4(0.0f, 1.0f, 0.0f, 0.0f));
    return out;
}

// The accumulation step of the weighted blend for one transform. The weights are splat in
// registers (a float4 made in memory and loaded at once stalls the load).
inline void Accumulate(xform& acc, const xform& x, float w)
{
    typedef math::SSE2Lanes L;
    const L::V weight = L::Splat(w);
    L::Store(acc.t, L::Add(L::Load(acc.t), L::Mul(L::Load(x.t), weight)));
    const L::V q = L::Load(acc.q), xq = L::Load(x.q);
    const float signedW = L::X(L::Dot(q, xq)) < 0.0f ? -w : w;
    L::Store(acc.q, L::Add(q, L::Mul(xq, L::Splat(signedW))));
    // A unit scale weighs (1, 1, 1, 1) at any weight: the product would leave acc.s as it is.
    if (!(x.s.x == 1.0f && x.s.y == 1.0f && x.s.z == 1.0f))
        acc.s = mul(acc.s, WeightScale(x.s, w));
}

inline void Complete(xform& acc, float missing)
{
    typedef math::SSE2Lanes L;
    L::Store(acc.q, L::Normalize(L::Add(L::Load(acc.q), L::Set(0.0f, 0.0f, 0.0f, missing))));
}

xform OverrideXform(const xform& d, const xform& s, float w)
{
    xform out;
    out.t = add(d.t, Scaled(sub(s.t, d.t), w));
    const float4 q = dot(s.q, d.q) < 0.0f ? Scaled(s.q, -1.0f) : s.q;
    out.q = normalize(add(d.q, Scaled(sub(q, d.q), w)));
    const float* ds = &d.s.x;
    const float* ss = &s.s.x;
    float* os = &out.s.x;
    for (int lane = 0; lane < 3; ++lane)
    {
        const float magnitude = Power(std::fabs(ds[lane]), 1.0f - w) * Power(std::fabs(ss[lane]), w);
        const bool negative = SignBit(w <= 0.5f ? ds[lane] : ss[lane]);
        os[lane] = negative ? -magnitude : magnitude;
    }
    os[3] = 1.0f;
    return out;
}
} // namespace

float SignedPower(float v, float w)
{
    const float magnitude = Power(std::fabs(v), w);
    return SignBit(v) ? -magnitude : magnitude;
}

float4 MirrorRotation(const float4& q)
{
    return float4(q.x, -q.y, -q.z, q.w);
}

xform WeightXform(const xform& x, float weight)
{
    xform out;
    out.t = Scaled(x.t, weight);
    out.q = normalize(float4(weight * x.q.x, weight * x.q.y, weight * x.q.z, x.q.w));
    out.s = WeightScale(x.s, weight);
    return out;
}

void HumanPoseAdd(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    ForEachPart(
        out, a, b, [](const xform& x, const xform& y) { return mul(x, y); }, [](float x, float y) { return x + y; });
}

void HumanPoseSub(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    ForEachPart(
        out, a, b,
        [](const xform& x, const xform& y) {
            const float4 inverse = conj(y.q);
            return xform(rot(inverse, sub(x.t, y.t)), normalize(qmul(inverse, x.q)), float4(1.0f, 1.0f, 1.0f, 1.0f));
        },
        [](float x, float y) { return x - y; });
}

void HumanPoseWeight(HumanPose& out, const HumanPose& in, float weight)
{
    ForEachPart(
        out, in, in, [weight](const xform& x, const xform&) { return WeightXform(x, weight); },
        [weight](float x, float) { return weight * x; });
}

void HumanPoseMirror(HumanPose& pose)
{
    for (uint32_t m = 0; m < kMirroredSignCount; ++m)
        pose.m_DoFArray[m] *= kMirrorSigns[m];
    SwapValues(pose.m_DoFArray + kLeftArmFirst, pose.m_DoFArray + kRightArmFirst, kArmCount);
    SwapValues(pose.m_DoFArray + kLeftLegFirst, pose.m_DoFArray + kRightLegFirst, kLegCount);
    SwapValues(pose.m_LeftHandPose.m_DoFArray, pose.m_RightHandPose.m_DoFArray, kHandDoFCount);

    for (uint32_t pair = 0; pair < kHumanGoalCount; pair += 2)
    {
        const bool hand = pair >= 2;
        const xform first = pose.m_GoalArray[pair].m_X;
        pose.m_GoalArray[pair].m_X = MirrorGoal(pose.m_GoalArray[pair + 1].m_X, hand);
        pose.m_GoalArray[pair + 1].m_X = MirrorGoal(first, hand);
    }

    pose.m_RootX.t.x = -pose.m_RootX.t.x;
    pose.m_RootX.q = MirrorRotation(pose.m_RootX.q);
}

void HumanPoseBlend(HumanPose& out, const HumanPose* const* poses, const float* weights, uint32_t count)
{
    // The sums run in locals (no aliasing with the inputs, so the value loops vectorise) and are
    // stored once; each value and transform takes its terms in input order.
    const xform zero(float4(0.0f, 0.0f, 0.0f, 0.0f), float4(0.0f, 0.0f, 0.0f, 0.0f), float4(1.0f, 1.0f, 1.0f, 1.0f));
    xform root = zero;
    xform goals[kHumanGoalCount] = {zero, zero, zero, zero};
    float muscles[kHumanBodyDoFCount] = {};
    float left[kHandDoFCount] = {};
    float right[kHandDoFCount] = {};

    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        const HumanPose& p = *poses[i];
        const float w = weights[i];
        for (size_t m = 0; m < kHumanBodyDoFCount; ++m)
            muscles[m] += w * p.m_DoFArray[m];
        for (size_t f = 0; f < kHandDoFCount; ++f)
            left[f] += w * p.m_LeftHandPose.m_DoFArray[f];
        for (size_t f = 0; f < kHandDoFCount; ++f)
            right[f] += w * p.m_RightHandPose.m_DoFArray[f];
        Accumulate(root, p.m_RootX, w);
        for (size_t goal = 0; goal < kHumanGoalCount; ++goal)
            Accumulate(goals[goal], p.m_GoalArray[goal].m_X, w);
        sum += w;
    }

    // The guarded normalisation turns an accumulator that cancelled to zero into the identity.
    const float missing = std::fmin(std::fmax(1.0f - sum, 0.0f), 1.0f);
    Complete(root, missing);
    out.m_RootX = root;
    for (size_t goal = 0; goal < kHumanGoalCount; ++goal)
    {
        Complete(goals[goal], missing);
        out.m_GoalArray[goal].m_X = goals[goal];
    }
    std::memcpy(out.m_DoFArray, muscles, sizeof(muscles));
    std::memcpy(out.m_LeftHandPose.m_DoFArray, left, sizeof(left));
    std::memcpy(out.m_RightHandPose.m_DoFArray, right, sizeof(right));
}

void HumanPoseBlendOverride(HumanPose& destination, const HumanPose& source, float weight, const HumanPoseMask& mask)
{
    if (!(weight > 0.0f))
        return;
    if (weight >= 1.0f)
    {
        ForEachMaskedPart(
            destination, source, mask, [](const xform&, const xform& s) { return s; },
            [](float, float s) { return s; });
        return;
    }
    ForEachMaskedPart(
        destination, source, mask, [weight](const xform& d, const xform& s) { return OverrideXform(d, s, weight); },
        [weight](float d, float s) { return d + (s - d) * weight; });
}

void HumanPoseBlendAdditive(HumanPose& destination, const HumanPose& source, float weight, const HumanPoseMask& mask)
{
    if (!(weight > 0.0f))
        return;
    ForEachMaskedPart(
        destination, source, mask, [weight](const xform& d, const xform& s) { return mul(d, WeightXform(s, weight)); },
        [weight](float d, float s) { return d + weight * s; });
}
} // namespace Kinemor

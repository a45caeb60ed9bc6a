#include "Runtime/Animator/Kinemor/RootMotion.h"

#include "Runtime/Animator/Kinemor/Math/VectorMath.h"

#include <cmath>
#include <cstring>

namespace Kinemor
{
namespace
{
const float kRotationEpsilon = 1e-12f;

// The transforms of each group, as offsets into the record.
xform RootMotionRecord::*const kRootDelta[] = {&RootMotionRecord::m_DX};
xform RootMotionRecord::*const kMotion[] = {&RootMotionRecord::m_MotionX, &RootMotionRecord::m_MotionStartX,
                                            &RootMotionRecord::m_MotionStopX};
xform RootMotionRecord::*const kPreviousFeet[] = {&RootMotionRecord::m_PrevRootX, &RootMotionRecord::m_PrevLeftFootX,
                                                  &RootMotionRecord::m_PrevRightFootX};
xform RootMotionRecord::*const kTarget[] = {&RootMotionRecord::m_TargetX};

// Calls f(member) for every transform of every open group.
template<class F>
inline void ForOpenTransforms(const RootMotionGates& gates, F f)
{
    if (gates.m_RootDelta)
        f(kRootDelta[0]);
    if (gates.m_Motion)
        for (xform RootMotionRecord::*member : kMotion)
            f(member);
    if (gates.m_PreviousFeet)
        for (xform RootMotionRecord::*member : kPreviousFeet)
            f(member);
    if (gates.m_Target)
        f(kTarget[0]);
}

typedef math::SSE2Lanes L;

// The rotation normalisation in registers: the refined reciprocal square root for the usual
// lengths, the identity below the zero-length threshold (and for NaN), the guarded scaling path for
// lengths beyond the estimate's range.
inline L::V NormalizeRotation(L::V q)
{
    const float d = L::X(L::Dot(q, q));
    if (!(d >= kRotationEpsilon))
        return L::Set(0.0f, 0.0f, 0.0f, 1.0f);
    if (d <= math::kNormalizeDirectMax)
        return L::ScaleByRsqrt(q, L::Dot(q, q));
    return L::Normalize(q);
}

inline float4 Scale(const float4& v, float w)
{
    return mul(v, float4(w, w, w, w));
}

inline bool SignBit(float v)
{
    return std::signbit(v);
}

// The transform x weighted by w: translation scaled, rotation's vector part scaled, scale raised
// to w keeping its sign.
inline xform Weighted(const xform& x, float w)
{
    xform r;
    r.t = Scale(x.t, w);
    r.q = NormalizeRootRotation(float4(w * x.q.x, w * x.q.y, w * x.q.z, x.q.w));
    for (int lane = 0; lane < 4; ++lane)
    {
        const float magnitude = std::pow(std::fabs(x.s[lane]), w);
        r.s[lane] = SignBit(x.s[lane]) ? -magnitude : magnitude;
    }
    return r;
}
} // namespace

RootMotionGates::RootMotionGates(bool hasRootMotion, bool isHuman, const HumanPoseMask& mask)
    : m_RootDelta(hasRootMotion || (isHuman && mask.Test(kHumanPoseMaskRootBit))),
      m_Motion(hasRootMotion),
      m_PreviousFeet(isHuman && MaskHasLegs(mask)),
      m_Target(isHuman && mask.Test(kHumanPoseMaskRootBit))
{
}

void ResetRootMotionRecord(RootMotionRecord& record)
{
    record = RootMotionRecord();
}

float4 NormalizeRootRotation(const float4& q)
{
    float4 r;
    L::Store(r, NormalizeRotation(L::Load(q)));
    return r;
}

void CopyRootMotionRecord(RootMotionRecord& dst, const RootMotionRecord& src, bool hasRootMotion, bool isHuman,
                          const HumanPoseMask& mask)
{
    const RootMotionGates gates(hasRootMotion, isHuman, mask);
    ForOpenTransforms(gates, [&](xform RootMotionRecord::*member) { dst.*member = src.*member; });
    if (gates.m_RootDelta)
        dst.m_GravityWeight = src.m_GravityWeight;
}

void BlendRootMotionRecords(RootMotionRecord& out, const RootMotionRecord* const* inputs, const float* weights,
                            uint32_t count, bool hasRootMotion, bool isHuman, const HumanPoseMask& mask)
{
    const RootMotionGates gates(hasRootMotion, isHuman, mask);
    const xform cleared(float4(0, 0, 0, 0), float4(0, 0, 0, 0), float4(1, 1, 1, 1));
    for (xform RootMotionRecord::*member : kRootDelta)
        out.*member = cleared;
    for (xform RootMotionRecord::*member : kMotion)
        out.*member = cleared;
    for (xform RootMotionRecord::*member : kPreviousFeet)
        out.*member = cleared;
    for (xform RootMotionRecord::*member : kTarget)
        out.*member = cleared;
    out.m_GravityWeight = 0.0f;

    // Each open transform is summed over the inputs in registers: t += w t_i, q += ±w q_i with the
    // sign that aligns q_i to the running sum.
    float weightSum = 0.0f;
    float gravity = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        weightSum += weights[i];
        gravity += weights[i] * inputs[i]->m_GravityWeight;
    }
    float missing = 1.0f - weightSum;
    missing = missing < 0.0f ? 0.0f : (missing > 1.0f ? 1.0f : missing);
    const L::V pull = L::Set(0.0f, 0.0f, 0.0f, missing);
    const L::V zero = L::Splat(0.0f);
    // The open transforms' sums run side by side (independent chains), input by input.
    xform RootMotionRecord::*open[8];
    int openCount = 0;
    ForOpenTransforms(gates, [&](xform RootMotionRecord::*member) { open[openCount++] = member; });
    L::V t[8], q[8];
    for (int k = 0; k < openCount; ++k)
        t[k] = q[k] = zero;
    const L::V signBit = _mm_set1_ps(-0.0f);
    for (uint32_t i = 0; i < count; ++i)
    {
        const RootMotionRecord& input = *inputs[i];
        const L::V w = L::Splat(weights[i]);
        for (int k = 0; k < openCount; ++k)
        {
            const xform& b = input.*open[k];
            const L::V bq = L::Load(b.q);
            t[k] = L::Add(t[k], L::Mul(w, L::Load(b.t)));
            // The weight takes the sign of dot(q, b.q): a negative dot flips its sign bit.
            const L::V flip = _mm_and_ps(_mm_cmplt_ps(L::Dot(q[k], bq), zero), signBit);
            q[k] = L::Add(q[k], L::Mul(_mm_xor_ps(w, flip), bq));
        }
    }
    for (int k = 0; k < openCount; ++k)
    {
        xform& x = out.*open[k];
        L::Store(x.t, t[k]);
        L::Store(x.q, NormalizeRotation(L::Add(q[k], pull)));
    }
    if (gates.m_RootDelta)
        out.m_GravityWeight = gravity;
    if (gates.m_RootDelta && weightSum > 0.0f)
        out.m_GravityWeight /= weightSum;
}

void ApplyOverrideMotionLayer(RootMotionRecord& out, const RootMotionRecord& layer, float weight, bool hasRootMotion,
                              bool isHuman, const HumanPoseMask& mask)
{
    if (weight >= 1.0f)
    {
        CopyRootMotionRecord(out, layer, hasRootMotion, isHuman, mask);
        return;
    }
    const RootMotionGates gates(hasRootMotion, isHuman, mask);
    const float w = weight;
    ForOpenTransforms(gates, [&](xform RootMotionRecord::*member) {
        xform& a = out.*member;
        const xform& b = layer.*member;
        a.t = add(a.t, Scale(sub(b.t, a.t), w));
        const float4 bq = dot(a.q, b.q) < 0.0f ? Scale(b.q, -1.0f) : b.q;
        a.q = NormalizeRootRotation(add(a.q, Scale(sub(bq, a.q), w)));
        for (int lane = 0; lane < 4; ++lane)
        {
            const float magnitude = std::pow(std::fabs(a.s[lane]), 1.0f - w) * std::pow(std::fabs(b.s[lane]), w);
            const bool negative = w > 0.5f ? SignBit(b.s[lane]) : SignBit(a.s[lane]);
            a.s[lane] = negative ? -magnitude : magnitude;
        }
    });
    if (gates.m_RootDelta)
        out.m_GravityWeight += w * (layer.m_GravityWeight - out.m_GravityWeight);
}

void ApplyAdditiveMotionLayer(RootMotionRecord& out, const RootMotionRecord& layer, float weight, bool hasRootMotion,
                              bool isHuman, const HumanPoseMask& mask)
{
    const RootMotionGates gates(hasRootMotion, isHuman, mask);
    ForOpenTransforms(gates, [&](xform RootMotionRecord::*member) {
        xform& a = out.*member;
        const xform b = Weighted(layer.*member, weight);
        a = mul(a, b);
    });
    if (gates.m_RootDelta)
        out.m_GravityWeight += weight * layer.m_GravityWeight;
}
} // namespace Kinemor

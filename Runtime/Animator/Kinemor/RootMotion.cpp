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
    if (!(dot(q, q) >= kRotationEpsilon))
        return float4(0.0f, 0.0f, 0.0f, 1.0f);
    return normalize(q);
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

    float weightSum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        const RootMotionRecord& input = *inputs[i];
        const float w = weights[i];
        weightSum += w;
        ForOpenTransforms(gates, [&](xform RootMotionRecord::*member) {
            xform& a = out.*member;
            const xform& b = input.*member;
            a.t = add(a.t, Scale(b.t, w));
            // Aligned to the running sum, so that q and -q reinforce each other.
            a.q = add(a.q, Scale(b.q, dot(a.q, b.q) < 0.0f ? -w : w));
        });
        if (gates.m_RootDelta)
            out.m_GravityWeight += w * input.m_GravityWeight;
    }

    float missing = 1.0f - weightSum;
    missing = missing < 0.0f ? 0.0f : (missing > 1.0f ? 1.0f : missing);
    ForOpenTransforms(gates, [&](xform RootMotionRecord::*member) {
        xform& a = out.*member;
        a.q.w += missing;
        a.q = NormalizeRootRotation(a.q);
    });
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

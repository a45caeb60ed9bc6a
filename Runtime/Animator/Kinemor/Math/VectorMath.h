#pragma once

// Quaternion and transform maths of the animator runtime over float4 and xform. Quaternions are
// (x, y, z, w) and multiply as Hamilton products; every product that makes a rotation is followed by
// the guarded normalisation of Lanes.h. The functions in Kinemor run the SSE2 primitives; those in
// Kinemor::scalar are the twin over plain floats that the tests hold the SSE2 code to. Pure
// functions of their arguments: any thread, no allocation.

#include "Runtime/Animator/Kinemor/Math/Lanes.h"
#include "Runtime/Animator/Kinemor/Math/Xform.h"

namespace Kinemor
{
namespace math
{
// a ∘ b: t = a.t + rot(a.q, a.s ⊙ b.t), q = normalize(a.q · b.q), s = a.s ⊙ b.s.
template<class L>
inline void XformMul(const xform& a, const xform& b, xform& out)
{
    typename L::V aq = L::Load(a.q);
    typename L::V as = L::Load(a.s);
    typename L::V t = L::Add(L::Load(a.t), L::Rot(aq, L::Mul(as, L::Load(b.t))));
    typename L::V q = L::Normalize(L::QMul(aq, L::Load(b.q)));
    typename L::V s = L::Mul(as, L::Load(b.s));
    L::Store(out.t, t);
    L::Store(out.q, q);
    L::Store(out.s, s);
}

// a⁻¹ ∘ b: t = rot(conj(a.q), b.t - a.t) ⊙ rcp(a.s), q = normalize(conj(a.q) · b.q),
// s = b.s ⊙ rcp(a.s). A scale lane of 0 in a gives 0 in that lane of t and s.
template<class L>
inline void XformInvMul(const xform& a, const xform& b, xform& out)
{
    typename L::V cq = L::Conj(L::Load(a.q));
    typename L::V inv = L::Rcp(L::Load(a.s));
    typename L::V t = L::Mul(L::Rot(cq, L::Sub(L::Load(b.t), L::Load(a.t))), inv);
    typename L::V q = L::Normalize(L::QMul(cq, L::Load(b.q)));
    typename L::V s = L::Mul(L::Load(b.s), inv);
    L::Store(out.t, t);
    L::Store(out.q, q);
    L::Store(out.s, s);
}

} // namespace math

#define KINEMOR_VECTOR_MATH_FUNCTIONS(LANES)                                                                          \
    inline float4 add(const float4& a, const float4& b)                                                             \
    {                                                                                                                \
        float4 r;                                                                                                    \
        LANES::Store(r, LANES::Add(LANES::Load(a), LANES::Load(b)));                                                 \
        return r;                                                                                                    \
    }                                                                                                                \
    inline float4 sub(const float4& a, const float4& b)                                                             \
    {                                                                                                                \
        float4 r;                                                                                                    \
        LANES::Store(r, LANES::Sub(LANES::Load(a), LANES::Load(b)));                                                 \
        return r;                                                                                                    \
    }                                                                                                                \
    inline float4 mul(const float4& a, const float4& b)                                                             \
    {                                                                                                                \
        float4 r;                                                                                                    \
        LANES::Store(r, LANES::Mul(LANES::Load(a), LANES::Load(b)));                                                 \
        return r;                                                                                                    \
    }                                                                                                                \
    /* The four-lane dot product. */                                                                                 \
    inline float dot(const float4& a, const float4& b) { return LANES::X(LANES::Dot(LANES::Load(a), LANES::Load(b))); } \
    /* The cross product of the first three lanes, fourth lane 0. */                                                 \
    inline float4 cross(const float4& a, const float4& b)                                                           \
    {                                                                                                                \
        float4 r;                                                                                                    \
        LANES::Store(r, LANES::Cross(LANES::Load(a), LANES::Load(b)));                                               \
        return r;                                                                                                    \
    }                                                                                                                \
    inline float4 conj(const float4& q)                                                                             \
    {                                                                                                                \
        float4 r;                                                                                                    \
        LANES::Store(r, LANES::Conj(LANES::Load(q)));                                                                \
        return r;                                                                                                    \
    }                                                                                                                \
    /* The Hamilton product a · b, not normalised. */                                                                \
    inline float4 qmul(const float4& a, const float4& b)                                                            \
    {                                                                                                                \
        float4 r;                                                                                                    \
        LANES::Store(r, LANES::QMul(LANES::Load(a), LANES::Load(b)));                                                \
        return r;                                                                                                    \
    }                                                                                                                \
    /* v rotated by the unit quaternion q (fourth lane of v kept). */                                               \
    inline float4 rot(const float4& q, const float4& v)                                                             \
    {                                                                                                                \
        float4 r;                                                                                                    \
        LANES::Store(r, LANES::Rot(LANES::Load(q), LANES::Load(v)));                                                 \
        return r;                                                                                                    \
    }                                                                                                                \
    /* v / |v|; (0, 0, 0, 1) for a zero vector or one with an infinite or NaN lane. */                              \
    inline float4 normalize(const float4& v)                                                                        \
    {                                                                                                                \
        float4 r;                                                                                                    \
        LANES::Store(r, LANES::Normalize(LANES::Load(v)));                                                           \
        return r;                                                                                                    \
    }                                                                                                                \
    /* 1 / x per lane, refined, clamped to the float range; 0 for 0. */                                             \
    inline float4 rcp(const float4& x)                                                                              \
    {                                                                                                                \
        float4 r;                                                                                                    \
        LANES::Store(r, LANES::Rcp(LANES::Load(x)));                                                                 \
        return r;                                                                                                    \
    }                                                                                                                \
    inline xform mul(const xform& a, const xform& b)                                                                \
    {                                                                                                                \
        xform r;                                                                                                     \
        math::XformMul<LANES>(a, b, r);                                                                              \
        return r;                                                                                                    \
    }                                                                                                                \
    inline xform invMul(const xform& a, const xform& b)                                                             \
    {                                                                                                                \
        xform r;                                                                                                     \
        math::XformInvMul<LANES>(a, b, r);                                                                           \
        return r;                                                                                                    \
    }

KINEMOR_VECTOR_MATH_FUNCTIONS(math::SSE2Lanes)

namespace scalar
{
KINEMOR_VECTOR_MATH_FUNCTIONS(math::ScalarLanes)
} // namespace scalar

#undef KINEMOR_VECTOR_MATH_FUNCTIONS
} // namespace Kinemor

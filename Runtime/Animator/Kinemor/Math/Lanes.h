#pragma once

// The primitives of the animator's vector maths, twice: SSE2Lanes works on __m128 registers,
// ScalarLanes on float4 records lane by lane in the same order of operations. The formulas above
// them (VectorMath.h) are written once over either set, so the scalar twin is the SSE2 code's
// reference: the two differ only in the hardware estimates (rsqrtps, rcpps), which two
// Newton-Raphson steps refine to within float rounding of each other.
//
// Rules both sets keep (the callers rely on exact IEEE behaviour; never build this with fast-math):
// - Normalize is guarded: a vector that is zero, or has an infinite or NaN lane, gives the identity
//   quaternion (0, 0, 0, 1). A vector whose squared length lies outside [2^-100, 2^100] is first
//   scaled by a power of two (exact) that brings its largest lane into [2, 4), so lengths from the
//   smallest denormal to the float range normalise to full precision.
// - Rcp is the reciprocal estimate refined by two Newton-Raphson steps, clamped to the finite
//   range after the estimate and after each step (so the reciprocal of a denormal is finite); a
//   lane of 0 gives 0, never infinity.
// - Min and Max follow minps/maxps: the second operand when either is NaN.

#include "Runtime/Animator/Kinemor/Math/Float4.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

#if defined(__FAST_MATH__)
#error "the animator maths needs exact IEEE behaviour: build it without fast-math"
#endif

namespace Kinemor
{
namespace math
{
const float kFloatMax = 3.40282347e+38f;
// Squared lengths the reciprocal square root estimate takes directly; outside them (or for an
// infinite or NaN square) Normalize scales the vector first.
const float kNormalizeDirectMin = 0x1p-100f;
const float kNormalizeDirectMax = 0x1p100f;

struct SSE2Lanes
{
    typedef __m128 V;

    static V Load(const float4& f) { return _mm_load_ps(&f.x); }
    static void Store(float4& f, V v) { _mm_store_ps(&f.x, v); }
    static V Set(float x, float y, float z, float w) { return _mm_set_ps(w, z, y, x); }
    static V Splat(float f) { return _mm_set1_ps(f); }
    static float X(V v) { return _mm_cvtss_f32(v); }

    static V Add(V a, V b) { return _mm_add_ps(a, b); }
    static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V Min(V a, V b) { return _mm_min_ps(a, b); }
    static V Max(V a, V b) { return _mm_max_ps(a, b); }

    static V Conj(V q) { return _mm_xor_ps(q, _mm_set_ps(0.0f, -0.0f, -0.0f, -0.0f)); }

    // The four-lane dot product, in every lane: (x + z) + (y + w).
    static V Dot(V a, V b)
    {
        V m = _mm_mul_ps(a, b);
        V s = _mm_add_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 0, 3, 2)));
        return _mm_add_ps(s, _mm_shuffle_ps(s, s, _MM_SHUFFLE(2, 3, 0, 1)));
    }

    // The cross product of the first three lanes; the fourth lane is a.w b.w - a.w b.w (0).
    static V Cross(V a, V b)
    {
        V ayzx = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
        V bzxy = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
        V azxy = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
        V byzx = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
        return _mm_sub_ps(_mm_mul_ps(ayzx, bzxy), _mm_mul_ps(azxy, byzx));
    }

    // Hamilton product a · b of (x, y, z, w) quaternions.
    static V QMul(V a, V b)
    {
        const V flipW = _mm_set_ps(-0.0f, 0.0f, 0.0f, 0.0f);
        V r = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 3, 3)), b);
        r = _mm_add_ps(r, _mm_xor_ps(_mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 2, 1, 0)),
                                                _mm_shuffle_ps(b, b, _MM_SHUFFLE(0, 3, 3, 3))),
                                     flipW));
        r = _mm_add_ps(r, _mm_xor_ps(_mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 2, 1)),
                                                _mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 1, 0, 2))),
                                     flipW));
        return _mm_sub_ps(r, _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 1, 0, 2)),
                                        _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 0, 2, 1))));
    }

    // Rotates the first three lanes of v by the unit quaternion q; the fourth lane of v is kept.
    static V Rot(V q, V v)
    {
        V t = Cross(q, v);
        t = _mm_add_ps(t, t);
        V r = _mm_add_ps(v, _mm_mul_ps(_mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 3, 3, 3)), t));
        return _mm_add_ps(r, Cross(q, t));
    }

    // v · r, r the reciprocal square root of d refined by two Newton-Raphson steps.
    static V ScaleByRsqrt(V v, V d)
    {
        const V h = _mm_mul_ps(d, _mm_set1_ps(0.5f));
        const V threeHalves = _mm_set1_ps(1.5f);
        V r = _mm_rsqrt_ps(d);
        r = _mm_mul_ps(r, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(h, r), r)));
        r = _mm_mul_ps(r, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(h, r), r)));
        return _mm_mul_ps(v, r);
    }

    static V Normalize(V q)
    {
        // Most vectors are of a length whose square the estimate takes as it is.
        const V d = Dot(q, q);
        const V inRange = _mm_and_ps(_mm_cmpge_ps(d, _mm_set1_ps(kNormalizeDirectMin)),
                                     _mm_cmple_ps(d, _mm_set1_ps(kNormalizeDirectMax)));
        if (_mm_movemask_ps(inRange) == 0xf)
            return ScaleByRsqrt(q, d);

        const __m128i exponentMask = _mm_set1_epi32(0x7f800000);
        const __m128i smallestExponent = _mm_set1_epi32(1 << 23);
        V a = _mm_andnot_ps(_mm_set1_ps(-0.0f), q);
        V m = _mm_max_ps(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 3, 2)));
        m = _mm_max_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)));
        __m128i e = _mm_and_si128(_mm_castps_si128(m), exponentMask);
        // Denormal or zero largest lanes scale as the smallest normal exponent.
        __m128i small = _mm_cmplt_epi32(e, smallestExponent);
        e = _mm_or_si128(_mm_and_si128(small, smallestExponent), _mm_andnot_si128(small, e));
        // 2^(128 - E) puts the largest lane in [2, 4); an infinite or NaN lane gives the scale 0.
        V scale = _mm_castsi128_ps(_mm_sub_epi32(_mm_set1_epi32(255 << 23), e));
        V v = _mm_mul_ps(q, scale);
        V dv = Dot(v, v);
        V valid = _mm_cmpgt_ps(dv, _mm_setzero_ps()); // false for 0 and NaN
        V n = ScaleByRsqrt(v, dv);
        return _mm_or_ps(_mm_and_ps(valid, n), _mm_andnot_ps(valid, _mm_set_ps(1.0f, 0.0f, 0.0f, 0.0f)));
    }

    static V Rcp(V x)
    {
        const V hi = _mm_set1_ps(kFloatMax);
        const V lo = _mm_set1_ps(-kFloatMax);
        const V two = _mm_set1_ps(2.0f);
        // rcpps takes a denormal input for 0 and gives 0 for a denormal result: the estimate of a
        // tiny or huge lane is taken of the lane scaled by 2^64 or 2^-64 and scaled back.
        const V a = _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
        const V tiny = _mm_cmplt_ps(a, _mm_set1_ps(0x1p-100f));
        const V huge = _mm_cmpgt_ps(a, _mm_set1_ps(0x1p100f));
        const V k = _mm_or_ps(_mm_or_ps(_mm_and_ps(tiny, _mm_set1_ps(0x1p64f)), _mm_and_ps(huge, _mm_set1_ps(0x1p-64f))),
                              _mm_andnot_ps(_mm_or_ps(tiny, huge), _mm_set1_ps(1.0f)));
        V r = _mm_min_ps(hi, _mm_max_ps(lo, _mm_mul_ps(_mm_rcp_ps(_mm_mul_ps(x, k)), k)));
        r = _mm_min_ps(hi, _mm_max_ps(lo, _mm_mul_ps(r, _mm_sub_ps(two, _mm_mul_ps(x, r)))));
        r = _mm_min_ps(hi, _mm_max_ps(lo, _mm_mul_ps(r, _mm_sub_ps(two, _mm_mul_ps(x, r)))));
        return _mm_andnot_ps(_mm_cmpeq_ps(x, _mm_setzero_ps()), r);
    }
};

struct ScalarLanes
{
    typedef float4 V;

    static V Load(const float4& f) { return f; }
    static void Store(float4& f, const V& v) { f = v; }
    static V Set(float x, float y, float z, float w) { return float4(x, y, z, w); }
    static V Splat(float f) { return float4(f, f, f, f); }
    static float X(const V& v) { return v.x; }

    static V Add(const V& a, const V& b) { return V(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
    static V Sub(const V& a, const V& b) { return V(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
    static V Mul(const V& a, const V& b) { return V(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w); }
    static float Min1(float a, float b) { return a < b ? a : b; }
    static float Max1(float a, float b) { return a > b ? a : b; }
    static V Min(const V& a, const V& b) { return V(Min1(a.x, b.x), Min1(a.y, b.y), Min1(a.z, b.z), Min1(a.w, b.w)); }
    static V Max(const V& a, const V& b) { return V(Max1(a.x, b.x), Max1(a.y, b.y), Max1(a.z, b.z), Max1(a.w, b.w)); }

    static V Conj(const V& q) { return V(-q.x, -q.y, -q.z, q.w); }

    static V Dot(const V& a, const V& b)
    {
        float d = (a.x * b.x + a.z * b.z) + (a.y * b.y + a.w * b.w);
        return Splat(d);
    }

    static V Cross(const V& a, const V& b)
    {
        return V(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, a.w * b.w - a.w * b.w);
    }

    static V QMul(const V& a, const V& b)
    {
        return V(((a.w * b.x + a.x * b.w) + a.y * b.z) - a.z * b.y, ((a.w * b.y + a.y * b.w) + a.z * b.x) - a.x * b.z,
                 ((a.w * b.z + a.z * b.w) + a.x * b.y) - a.y * b.x, ((a.w * b.w - a.x * b.x) - a.y * b.y) - a.z * b.z);
    }

    static V Rot(const V& q, const V& v)
    {
        V t = Cross(q, v);
        t = Add(t, t);
        return Add(Add(v, Mul(Splat(q.w), t)), Cross(q, t));
    }

    static uint32_t Bits(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, sizeof(u));
        return u;
    }
    static float FromBits(uint32_t u)
    {
        float f;
        std::memcpy(&f, &u, sizeof(f));
        return f;
    }

    static V ScaleByRsqrt(const V& v, float d)
    {
        const float h = d * 0.5f;
        float r = 1.0f / std::sqrt(d);
        r = r * (1.5f - (h * r) * r);
        r = r * (1.5f - (h * r) * r);
        return Mul(v, Splat(r));
    }

    static V Normalize(const V& q)
    {
        const float d = Dot(q, q).x;
        if (d >= kNormalizeDirectMin && d <= kNormalizeDirectMax)
            return ScaleByRsqrt(q, d);
        float m = Max1(Max1(std::fabs(q.x), std::fabs(q.z)), Max1(std::fabs(q.y), std::fabs(q.w)));
        uint32_t e = Bits(m) & 0x7f800000u;
        if (e < (1u << 23))
            e = 1u << 23;
        float scale = FromBits((255u << 23) - e);
        V v = Mul(q, Splat(scale));
        float dv = Dot(v, v).x;
        if (!(dv > 0.0f))
            return V(0.0f, 0.0f, 0.0f, 1.0f);
        return ScaleByRsqrt(v, dv);
    }

    static float Rcp1(float x)
    {
        if (x == 0.0f)
            return 0.0f;
        float r = Min1(kFloatMax, Max1(-kFloatMax, 1.0f / x));
        r = Min1(kFloatMax, Max1(-kFloatMax, r * (2.0f - x * r)));
        return Min1(kFloatMax, Max1(-kFloatMax, r * (2.0f - x * r)));
    }
    static V Rcp(const V& x) { return V(Rcp1(x.x), Rcp1(x.y), Rcp1(x.z), Rcp1(x.w)); }
};
} // namespace math
} // namespace Kinemor

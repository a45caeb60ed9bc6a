#include "Runtime/Animator/Kinemor/ValueArrayBlend.h"

#include "Runtime/Animator/Kinemor/Math/Lanes.h"

#include <emmintrin.h>

#include <cmath>

namespace Kinemor
{
namespace
{
typedef math::SSE2Lanes L;
typedef L::V V;

inline uint32_t Min(uint32_t a, uint32_t b)
{
    return a < b ? a : b;
}

inline V LoadV(const float4& f)
{
    return L::Load(f);
}

// The sign bit of every lane (so -0 counts as negative).
inline V SignBits(V v)
{
    return _mm_and_ps(v, _mm_set1_ps(-0.0f));
}

inline V Abs(V v)
{
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
}

// |v| with the sign bits of sign.
inline V WithSign(V magnitude, V sign)
{
    return _mm_or_ps(Abs(magnitude), SignBits(sign));
}

// abs(v)^e per lane (the C library's powf).
inline V PowAbs(V v, float e)
{
    float4 f;
    L::Store(f, Abs(v));
    return L::Set(std::pow(f.x, e), std::pow(f.y, e), std::pow(f.z, e), std::pow(f.w, e));
}

inline bool DotNegative(V a, V b)
{
    return L::X(L::Dot(a, b)) < 0.0f;
}

// One weighted quaternion added to the accumulator, flipped onto it when their dot is negative.
inline V AccumulateRotation(V acc, V q, float w)
{
    const V wq = L::Mul(q, L::Splat(w));
    return DotNegative(acc, q) ? L::Sub(acc, wq) : L::Add(acc, wq);
}

// The scale accumulator times abs(s)^w, the sign of s.
inline V AccumulateScale(V acc, V s, float w)
{
    return WithSign(L::Mul(Abs(acc), PowAbs(s, w)), s);
}
} // namespace

void ValueArrayBlend(const ValueArray* defaults, ValueArray& output, const ValueArray* const* inputs,
                     const float* weights, uint32_t count, const ValueArrayMask& mask)
{
    float sum = 0.0f;
    for (uint32_t k = 0; k < count; ++k)
        sum += weights[k];
    const bool useDefaults = defaults && sum < 1.0f;
    const float defaultWeight = 1.0f - sum;

    // Floats: Σ wk·vk (+ the default share), accumulated in the output input by input.
    {
        const uint32_t n = Min(output.m_FloatCount, mask.m_FloatCount);
        const uint8_t* selected = mask.m_FloatValues.Get();
        float* out = output.m_FloatValues.Get();
        for (uint32_t i = 0; i < n; ++i)
        {
            if (selected[i])
                out[i] = 0.0f;
        }
        for (uint32_t k = 0; k < count; ++k)
        {
            const float* in = inputs[k]->m_FloatValues.Get();
            const float w = weights[k];
            for (uint32_t i = 0; i < n; ++i)
            {
                if (selected[i])
                    out[i] += w * in[i];
            }
        }
        if (useDefaults)
        {
            const float* in = defaults->m_FloatValues.Get();
            for (uint32_t i = 0; i < n; ++i)
            {
                if (selected[i])
                    out[i] += defaultWeight * in[i];
            }
        }
    }

    // Positions: the same sums on four lanes.
    {
        const uint32_t n = Min(output.m_PositionCount, mask.m_PositionCount);
        const uint8_t* selected = mask.m_PositionValues.Get();
        float4* out = output.m_PositionValues.Get();
        for (uint32_t i = 0; i < n; ++i)
        {
            if (selected[i])
                L::Store(out[i], _mm_setzero_ps());
        }
        for (uint32_t k = 0; k <= count; ++k)
        {
            if (k == count && !useDefaults)
                break;
            const float4* in = k < count ? inputs[k]->m_PositionValues.Get() : defaults->m_PositionValues.Get();
            const V w = L::Splat(k < count ? weights[k] : defaultWeight);
            for (uint32_t i = 0; i < n; ++i)
            {
                if (selected[i])
                    L::Store(out[i], L::Add(LoadV(out[i]), L::Mul(w, LoadV(in[i]))));
            }
        }
    }

    // Quaternions: sign-aligned weighted sums, then the refined normalisation.
    {
        const uint32_t n = Min(output.m_QuaternionCount, mask.m_QuaternionCount);
        const uint8_t* selected = mask.m_QuaternionValues.Get();
        float4* out = output.m_QuaternionValues.Get();
        for (uint32_t i = 0; i < n; ++i)
        {
            if (selected[i])
                L::Store(out[i], _mm_setzero_ps());
        }
        for (uint32_t k = 0; k <= count; ++k)
        {
            if (k == count && !useDefaults)
                break;
            const float4* in = k < count ? inputs[k]->m_QuaternionValues.Get() : defaults->m_QuaternionValues.Get();
            const float w = k < count ? weights[k] : defaultWeight;
            for (uint32_t i = 0; i < n; ++i)
            {
                if (selected[i])
                    L::Store(out[i], AccumulateRotation(LoadV(out[i]), LoadV(in[i]), w));
            }
        }
        for (uint32_t i = 0; i < n; ++i)
        {
            if (selected[i])
                L::Store(out[i], L::Normalize(LoadV(out[i])));
        }
    }

    // Scales: products of weighted powers from (1, 1, 1, 1), the sign of the last factor.
    {
        const uint32_t n = Min(output.m_ScaleCount, mask.m_ScaleCount);
        const uint8_t* selected = mask.m_ScaleValues.Get();
        float4* out = output.m_ScaleValues.Get();
        for (uint32_t i = 0; i < n; ++i)
        {
            if (selected[i])
                L::Store(out[i], L::Splat(1.0f));
        }
        for (uint32_t k = 0; k <= count; ++k)
        {
            if (k == count && !useDefaults)
                break;
            const float4* in = k < count ? inputs[k]->m_ScaleValues.Get() : defaults->m_ScaleValues.Get();
            const float w = k < count ? weights[k] : defaultWeight;
            for (uint32_t i = 0; i < n; ++i)
            {
                if (selected[i])
                    L::Store(out[i], AccumulateScale(LoadV(out[i]), LoadV(in[i]), w));
            }
        }
    }

    // Integers: the input of the largest weight, the first of equal ones.
    if (count > 0)
    {
        uint32_t chosen = 0;
        for (uint32_t k = 1; k < count; ++k)
        {
            if (weights[k] > weights[chosen])
                chosen = k;
        }
        const uint32_t n = Min(output.m_IntCount, mask.m_IntCount);
        const uint8_t* selected = mask.m_IntValues.Get();
        const int32_t* in = inputs[chosen]->m_IntValues.Get();
        int32_t* out = output.m_IntValues.Get();
        for (uint32_t i = 0; i < n; ++i)
        {
            if (selected[i])
                out[i] = in[i];
        }
    }
}

void ValueArrayBlendLayer(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask,
                          float weight, bool additive, ValueArray& output, ValueArrayMask& unwrittenMask)
{
    const bool full = !additive && weight >= 1.0f;
    const V w = L::Splat(weight);

    // Floats and positions: base + w·l, base + w·(l - base), or l.
    {
        const uint32_t n = Min(layer.m_FloatCount, layerMask.m_FloatCount);
        const uint8_t* selected = layerMask.m_FloatValues.Get();
        uint8_t* unwritten = unwrittenMask.m_FloatValues.Get();
        const float* from = base.m_FloatValues.Get();
        const float* in = layer.m_FloatValues.Get();
        float* out = output.m_FloatValues.Get();
        for (uint32_t i = 0; i < n; ++i)
        {
            if (!selected[i])
                continue;
            const float b = unwritten[i] ? from[i] : out[i];
            out[i] = additive ? b + weight * in[i] : full ? in[i] : b + weight * (in[i] - b);
            unwritten[i] = 0;
        }
    }
    {
        const uint32_t n = Min(layer.m_PositionCount, layerMask.m_PositionCount);
        const uint8_t* selected = layerMask.m_PositionValues.Get();
        uint8_t* unwritten = unwrittenMask.m_PositionValues.Get();
        const float4* from = base.m_PositionValues.Get();
        const float4* in = layer.m_PositionValues.Get();
        float4* out = output.m_PositionValues.Get();
        for (uint32_t i = 0; i < n; ++i)
        {
            if (!selected[i])
                continue;
            const V b = LoadV(unwritten[i] ? from[i] : out[i]);
            const V l = LoadV(in[i]);
            L::Store(out[i], additive ? L::Add(b, L::Mul(w, l)) : full ? l : L::Add(b, L::Mul(w, L::Sub(l, b))));
            unwritten[i] = 0;
        }
    }

    // Quaternions: base · normalize(w·l.xyz, l.w); normalize(base + w·(±l - base)); or l.
    {
        const uint32_t n = Min(layer.m_QuaternionCount, layerMask.m_QuaternionCount);
        const uint8_t* selected = layerMask.m_QuaternionValues.Get();
        uint8_t* unwritten = unwrittenMask.m_QuaternionValues.Get();
        const float4* from = base.m_QuaternionValues.Get();
        const float4* in = layer.m_QuaternionValues.Get();
        float4* out = output.m_QuaternionValues.Get();
        const V weightXYZ = L::Set(weight, weight, weight, 1.0f);
        for (uint32_t i = 0; i < n; ++i)
        {
            if (!selected[i])
                continue;
            const V b = LoadV(unwritten[i] ? from[i] : out[i]);
            V l = LoadV(in[i]);
            V r;
            if (additive)
                r = L::QMul(b, L::Normalize(L::Mul(weightXYZ, l)));
            else if (full)
                r = l;
            else
            {
                if (DotNegative(l, b))
                    l = L::Sub(_mm_setzero_ps(), l);
                r = L::Normalize(L::Add(b, L::Mul(w, L::Sub(l, b))));
            }
            L::Store(out[i], r);
            unwritten[i] = 0;
        }
    }

    // Scales: base · sign(l) · |l|^w; |base|^(1-w) · |l|^w with the sign of the nearer; or l.
    {
        const uint32_t n = Min(layer.m_ScaleCount, layerMask.m_ScaleCount);
        const uint8_t* selected = layerMask.m_ScaleValues.Get();
        uint8_t* unwritten = unwrittenMask.m_ScaleValues.Get();
        const float4* from = base.m_ScaleValues.Get();
        const float4* in = layer.m_ScaleValues.Get();
        float4* out = output.m_ScaleValues.Get();
        for (uint32_t i = 0; i < n; ++i)
        {
            if (!selected[i])
                continue;
            const V b = LoadV(unwritten[i] ? from[i] : out[i]);
            const V l = LoadV(in[i]);
            V r;
            if (additive)
                r = _mm_xor_ps(L::Mul(b, PowAbs(l, weight)), SignBits(l));
            else if (full)
                r = l;
            else
                r = WithSign(L::Mul(PowAbs(b, 1.0f - weight), PowAbs(l, weight)), weight > 0.5f ? l : b);
            L::Store(out[i], r);
            unwritten[i] = 0;
        }
    }

    // Integers: the base up to weight 0.5, the layer above.
    {
        const uint32_t n = Min(layer.m_IntCount, layerMask.m_IntCount);
        const uint8_t* selected = layerMask.m_IntValues.Get();
        uint8_t* unwritten = unwrittenMask.m_IntValues.Get();
        const int32_t* from = base.m_IntValues.Get();
        const int32_t* in = layer.m_IntValues.Get();
        int32_t* out = output.m_IntValues.Get();
        for (uint32_t i = 0; i < n; ++i)
        {
            if (!selected[i])
                continue;
            const int32_t b = unwritten[i] ? from[i] : out[i];
            out[i] = weight <= 0.5f ? b : in[i];
            unwritten[i] = 0;
        }
    }
}

void ValueArraySub(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask)
{
    {
        const uint32_t n = Min(values.m_FloatCount, mask.m_FloatCount);
        const uint8_t* selected = mask.m_FloatValues.Get();
        const float* r = reference.m_FloatValues.Get();
        float* v = values.m_FloatValues.Get();
        for (uint32_t i = 0; i < n; ++i)
        {
            if (selected[i])
                v[i] = v[i] - r[i];
        }
    }
    {
        const uint32_t n = Min(values.m_PositionCount, mask.m_PositionCount);
        const uint8_t* selected = mask.m_PositionValues.Get();
        const float4* r = reference.m_PositionValues.Get();
        float4* v = values.m_PositionValues.Get();
        for (uint32_t i = 0; i < n; ++i)
        {
            if (selected[i])
                L::Store(v[i], L::Sub(LoadV(v[i]), LoadV(r[i])));
        }
    }
    {
        const uint32_t n = Min(values.m_QuaternionCount, mask.m_QuaternionCount);
        const uint8_t* selected = mask.m_QuaternionValues.Get();
        const float4* r = reference.m_QuaternionValues.Get();
        float4* v = values.m_QuaternionValues.Get();
        for (uint32_t i = 0; i < n; ++i)
        {
            if (selected[i])
                L::Store(v[i], L::Normalize(L::QMul(L::Conj(LoadV(r[i])), LoadV(v[i]))));
        }
    }
    {
        const uint32_t n = Min(values.m_ScaleCount, mask.m_ScaleCount);
        const uint8_t* selected = mask.m_ScaleValues.Get();
        const float4* r = reference.m_ScaleValues.Get();
        float4* v = values.m_ScaleValues.Get();
        for (uint32_t i = 0; i < n; ++i)
        {
            if (selected[i])
                L::Store(v[i], L::Mul(LoadV(v[i]), L::Rcp(LoadV(r[i]))));
        }
    }
}

void ValueArrayAddWeightedDelta(const ValueArray& a, const ValueArray& b, ValueArray& values, float weight,
                                const ValueArrayMask& mask)
{
    {
        const uint32_t n = Min(values.m_FloatCount, mask.m_FloatCount);
        const uint8_t* selected = mask.m_FloatValues.Get();
        const float* pa = a.m_FloatValues.Get();
        const float* pb = b.m_FloatValues.Get();
        float* v = values.m_FloatValues.Get();
        for (uint32_t i = 0; i < n; ++i)
        {
            if (selected[i])
                v[i] = v[i] + weight * (pa[i] - pb[i]);
        }
    }
    const V w = L::Splat(weight);
    {
        const uint32_t n = Min(values.m_PositionCount, mask.m_PositionCount);
        const uint8_t* selected = mask.m_PositionValues.Get();
        const float4* pa = a.m_PositionValues.Get();
        const float4* pb = b.m_PositionValues.Get();
        float4* v = values.m_PositionValues.Get();
        for (uint32_t i = 0; i < n; ++i)
        {
            if (selected[i])
                L::Store(v[i], L::Add(LoadV(v[i]), L::Mul(w, L::Sub(LoadV(pa[i]), LoadV(pb[i])))));
        }
    }
    {
        const uint32_t n = Min(values.m_QuaternionCount, mask.m_QuaternionCount);
        const uint8_t* selected = mask.m_QuaternionValues.Get();
        const float4* pa = a.m_QuaternionValues.Get();
        const float4* pb = b.m_QuaternionValues.Get();
        float4* v = values.m_QuaternionValues.Get();
        const V weightXYZ = L::Set(weight, weight, weight, 1.0f);
        for (uint32_t i = 0; i < n; ++i)
        {
            if (!selected[i])
                continue;
            const V d = L::QMul(L::Conj(LoadV(pb[i])), LoadV(pa[i]));
            const V dw = L::Normalize(L::Mul(weightXYZ, d));
            L::Store(v[i], L::Normalize(L::QMul(LoadV(v[i]), dw)));
        }
    }
    {
        const uint32_t n = Min(values.m_ScaleCount, mask.m_ScaleCount);
        const uint8_t* selected = mask.m_ScaleValues.Get();
        const float4* pa = a.m_ScaleValues.Get();
        const float4* pb = b.m_ScaleValues.Get();
        float4* v = values.m_ScaleValues.Get();
        for (uint32_t i = 0; i < n; ++i)
        {
            if (!selected[i])
                continue;
            const V ratio = L::Mul(LoadV(pa[i]), L::Rcp(LoadV(pb[i])));
            L::Store(v[i], _mm_xor_ps(L::Mul(LoadV(v[i]), PowAbs(ratio, weight)), SignBits(ratio)));
        }
    }
}
} // namespace Kinemor

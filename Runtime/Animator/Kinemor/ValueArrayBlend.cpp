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

namespace
{
// One part of a weighted blend: every value the mask selects starts at initial, takes
// accumulate(value, input value, weight) of each input in turn and then of the defaults (when
// given), and ends as finish(value).
template<class T, class Accumulate, class Finish>
void BlendPart(OffsetPtr<T> ValueArray::*part, uint32_t outputCount, uint32_t maskCount,
               const OffsetPtr<uint8_t>& maskPart, ValueArray& output, const ValueArray* const* inputs,
               const float* weights, uint32_t count, const ValueArray* defaults, float defaultWeight,
               const T& initial, Accumulate accumulate, Finish finish)
{
    const uint32_t n = Min(outputCount, maskCount);
    const uint8_t* selected = maskPart.Get();
    T* out = (output.*part).Get();
    for (uint32_t i = 0; i < n; ++i)
    {
        if (selected[i])
            out[i] = initial;
    }
    for (uint32_t k = 0; k <= count; ++k)
    {
        if (k == count && !defaults)
            break;
        const ValueArray* source = k < count ? inputs[k] : defaults;
        const T* in = (source->*part).Get();
        const float w = k < count ? weights[k] : defaultWeight;
        for (uint32_t i = 0; i < n; ++i)
        {
            if (selected[i])
                out[i] = accumulate(out[i], in[i], w);
        }
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        if (selected[i])
            out[i] = finish(out[i]);
    }
}

inline float4 StoreV(V v)
{
    float4 f;
    L::Store(f, v);
    return f;
}

struct Unchanged
{
    template<class T>
    const T& operator()(const T& value) const
    {
        return value;
    }
};
} // namespace

void ValueArrayBlend(const ValueArray* defaults, ValueArray& output, const ValueArray* const* inputs,
                     const float* weights, uint32_t count, const ValueArrayMask& mask)
{
    float sum = 0.0f;
    for (uint32_t k = 0; k < count; ++k)
        sum += weights[k];
    const ValueArray* shared = defaults && sum < 1.0f ? defaults : nullptr;
    const float defaultWeight = 1.0f - sum;

    // Floats and positions: Σ wk·vk (+ the default share), accumulated in the output input by input.
    BlendPart(&ValueArray::m_FloatValues, output.m_FloatCount, mask.m_FloatCount, mask.m_FloatValues, output, inputs,
              weights, count, shared, defaultWeight, 0.0f, [](float o, float v, float w) { return o + w * v; },
              Unchanged());
    BlendPart(&ValueArray::m_PositionValues, output.m_PositionCount, mask.m_PositionCount, mask.m_PositionValues,
              output, inputs, weights, count, shared, defaultWeight, float4(0.0f, 0.0f, 0.0f, 0.0f),
              [](const float4& o, const float4& v, float w) {
                  return StoreV(L::Add(LoadV(o), L::Mul(L::Splat(w), LoadV(v))));
              },
              Unchanged());
    // Quaternions: sign-aligned weighted sums, then the refined normalisation.
    BlendPart(&ValueArray::m_QuaternionValues, output.m_QuaternionCount, mask.m_QuaternionCount,
              mask.m_QuaternionValues, output, inputs, weights, count, shared, defaultWeight,
              float4(0.0f, 0.0f, 0.0f, 0.0f),
              [](const float4& o, const float4& v, float w) {
                  return StoreV(AccumulateRotation(LoadV(o), LoadV(v), w));
              },
              [](const float4& o) { return StoreV(L::Normalize(LoadV(o))); });
    // Scales: products of weighted powers from (1, 1, 1, 1), the sign of the last factor.
    BlendPart(&ValueArray::m_ScaleValues, output.m_ScaleCount, mask.m_ScaleCount, mask.m_ScaleValues, output, inputs,
              weights, count, shared, defaultWeight, float4(1.0f, 1.0f, 1.0f, 1.0f),
              [](const float4& o, const float4& v, float w) { return StoreV(AccumulateScale(LoadV(o), LoadV(v), w)); },
              Unchanged());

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

namespace
{
// One part of a layer blend: every value the layer's mask selects becomes combine(b, l), where b is
// the output's value, or the base's while the unwritten mask still marks it (no lower layer wrote
// it), and l the layer's; the value is then marked written.
template<class T, class Combine>
void BlendLayerPart(uint32_t layerCount, uint32_t maskCount, const OffsetPtr<uint8_t>& layerMask,
                    OffsetPtr<uint8_t>& unwrittenMask, const OffsetPtr<T>& base, const OffsetPtr<T>& layer,
                    OffsetPtr<T>& output, Combine combine)
{
    const uint32_t n = Min(layerCount, maskCount);
    const uint8_t* selected = layerMask.Get();
    uint8_t* unwritten = unwrittenMask.Get();
    const T* from = base.Get();
    const T* in = layer.Get();
    T* out = output.Get();
    for (uint32_t i = 0; i < n; ++i)
    {
        if (!selected[i])
            continue;
        out[i] = combine(unwritten[i] ? from[i] : out[i], in[i]);
        unwritten[i] = 0;
    }
}
} // namespace

void ValueArrayBlendLayer(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask,
                          float weight, bool additive, ValueArray& output, ValueArrayMask& unwrittenMask)
{
    const bool full = !additive && weight >= 1.0f;
    const V w = L::Splat(weight);

    // Floats and positions: base + w·l, base + w·(l - base), or l.
    BlendLayerPart(layer.m_FloatCount, layerMask.m_FloatCount, layerMask.m_FloatValues, unwrittenMask.m_FloatValues,
                   base.m_FloatValues, layer.m_FloatValues, output.m_FloatValues, [&](float b, float l) {
                       return additive ? b + weight * l : full ? l : b + weight * (l - b);
                   });
    BlendLayerPart(layer.m_PositionCount, layerMask.m_PositionCount, layerMask.m_PositionValues,
                   unwrittenMask.m_PositionValues, base.m_PositionValues, layer.m_PositionValues,
                   output.m_PositionValues, [&](const float4& bf, const float4& lf) {
                       const V b = LoadV(bf);
                       const V l = LoadV(lf);
                       return StoreV(additive ? L::Add(b, L::Mul(w, l))
                                              : full ? l : L::Add(b, L::Mul(w, L::Sub(l, b))));
                   });

    // Quaternions: base · normalize(w·l.xyz, l.w); normalize(base + w·(±l - base)); or l.
    const V weightXYZ = L::Set(weight, weight, weight, 1.0f);
    BlendLayerPart(layer.m_QuaternionCount, layerMask.m_QuaternionCount, layerMask.m_QuaternionValues,
                   unwrittenMask.m_QuaternionValues, base.m_QuaternionValues, layer.m_QuaternionValues,
                   output.m_QuaternionValues, [&](const float4& bf, const float4& lf) {
                       const V b = LoadV(bf);
                       V l = LoadV(lf);
                       if (additive)
                           return StoreV(L::QMul(b, L::Normalize(L::Mul(weightXYZ, l))));
                       if (full)
                           return StoreV(l);
                       if (DotNegative(l, b))
                           l = L::Sub(_mm_setzero_ps(), l);
                       return StoreV(L::Normalize(L::Add(b, L::Mul(w, L::Sub(l, b)))));
                   });

    // Scales: base · sign(l) · |l|^w; |base|^(1-w) · |l|^w with the sign of the nearer; or l.
    BlendLayerPart(layer.m_ScaleCount, layerMask.m_ScaleCount, layerMask.m_ScaleValues, unwrittenMask.m_ScaleValues,
                   base.m_ScaleValues, layer.m_ScaleValues, output.m_ScaleValues,
                   [&](const float4& bf, const float4& lf) {
                       const V b = LoadV(bf);
                       const V l = LoadV(lf);
                       if (additive)
                           return StoreV(_mm_xor_ps(L::Mul(b, PowAbs(l, weight)), SignBits(l)));
                       if (full)
                           return StoreV(l);
                       return StoreV(
                           WithSign(L::Mul(PowAbs(b, 1.0f - weight), PowAbs(l, weight)), weight > 0.5f ? l : b));
                   });

    // Integers: the base up to weight 0.5, the layer above.
    BlendLayerPart(layer.m_IntCount, layerMask.m_IntCount, layerMask.m_IntValues, unwrittenMask.m_IntValues,
                   base.m_IntValues, layer.m_IntValues, output.m_IntValues,
                   [&](int32_t b, int32_t l) { return weight <= 0.5f ? b : l; });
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

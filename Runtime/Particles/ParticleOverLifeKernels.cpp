#include "Runtime/Particles/ParticleOverLifeKernels.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
void NormalizedAgesScalar(const float* lifetime, const float* startLifetime, size_t count, float* out)
{
    for (size_t i = 0; i < count; ++i)
    {
        const float start = startLifetime[i];
        out[i] = start > 0.0f ? std::max(0.0f, std::min((start - lifetime[i]) / start, 1.0f)) : 1.0f;
    }
}

void TwoSegmentScalar(const TwoSegmentPolynomial& p, const float* t, size_t count, float* out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = p.Evaluate(t[i]);
}

#if defined(__SSE2__)
void NormalizedAgesSSE2(const float* lifetime, const float* startLifetime, size_t count, float* out)
{
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128 start = _mm_loadu_ps(startLifetime + i);
        const __m128 q = _mm_div_ps(_mm_sub_ps(start, _mm_loadu_ps(lifetime + i)), start);
        // min(1, q) hands a NaN q on (MINPS returns its second operand then), and max(., 0)
        // turns it into 0: std::max(0, std::min(q, 1)) of the scalar form.
        const __m128 age = _mm_max_ps(_mm_min_ps(one, q), zero);
        const __m128 lived = _mm_cmpgt_ps(start, zero);
        _mm_storeu_ps(out + i, _mm_or_ps(_mm_and_ps(lived, age), _mm_andnot_ps(lived, one)));
    }
    NormalizedAgesScalar(lifetime + i, startLifetime + i, count - i, out + i);
}

void TwoSegmentSSE2(const TwoSegmentPolynomial& p, const float* t, size_t count, float* out)
{
    const CubicPolynomial &s0 = p.segment[0], &s1 = p.segment[1];
    const __m128 split = _mm_set1_ps(p.splitTime);
    const __m128 a0 = _mm_set1_ps(s0.a), b0 = _mm_set1_ps(s0.b), c0 = _mm_set1_ps(s0.c), d0 = _mm_set1_ps(s0.d);
    const __m128 a1 = _mm_set1_ps(s1.a), b1 = _mm_set1_ps(s1.b), c1 = _mm_set1_ps(s1.c), d1 = _mm_set1_ps(s1.d);
    auto pick = [](__m128 first, __m128 mask, __m128 second) { return _mm_or_ps(_mm_and_ps(mask, first), _mm_andnot_ps(mask, second)); };
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128 x = _mm_loadu_ps(t + i);
        const __m128 first = _mm_cmple_ps(x, split);
        // Each segment evaluated as the scalar form does (the second at t - split), then the one
        // of each lane kept: the same float operations in the same order.
        const __m128 x1 = _mm_sub_ps(x, split);
        const __m128 v0 = _mm_add_ps(d0, _mm_mul_ps(x, _mm_add_ps(c0, _mm_mul_ps(x, _mm_add_ps(b0, _mm_mul_ps(x, a0))))));
        const __m128 v1 = _mm_add_ps(d1, _mm_mul_ps(x1, _mm_add_ps(c1, _mm_mul_ps(x1, _mm_add_ps(b1, _mm_mul_ps(x1, a1))))));
        _mm_storeu_ps(out + i, pick(v0, first, v1));
    }
    TwoSegmentScalar(p, t + i, count - i, out + i);
}
#endif
} // namespace

const ParticleOverLifeKernels kParticleOverLifeScalar = {NormalizedAgesScalar, TwoSegmentScalar};
#if defined(__SSE2__)
const ParticleOverLifeKernels kParticleOverLifeSSE2 = {NormalizedAgesSSE2, TwoSegmentSSE2};
#else
const ParticleOverLifeKernels kParticleOverLifeSSE2 = {NormalizedAgesScalar, TwoSegmentScalar};
#endif

const ParticleOverLifeKernels& GetParticleOverLifeKernels() { return kParticleOverLifeSSE2; }

#pragma once

// The over-lifetime evaluation the curve modules share. A module picks one path per call for all
// its curves together (ChooseCurvePath), so that its particle loop runs without a per-particle
// state test; each path's evaluator copies what it reads (a scalar, polynomial caches) into
// itself, so the loop keeps it in registers while it stores into the particle arrays. Also the
// two times the curves are read at: a particle's normalised age and its speed fraction.
//
// The curve path reads the animation curves, which write their segment caches: like
// MinMaxCurve::Evaluate, one module's curves are evaluated by one thread at a time.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>

enum ParticleCurvePath
{
    kCurvePathScalar,            // every curve its scalar
    kCurvePathRandomPolynomial,  // every curve random with valid caches: (1 - r) × min + r × max polynomial
    kCurvePathMaxPolynomial,     // every cache valid, not all random: the max polynomial alone
    kCurvePathCurve              // some cache invalid: the animation curves × scalar
};

inline bool IsRandomCurveMode(int mode) { return mode == CurveModeTwoCurves || mode == CurveModeTwoConstants; }

inline ParticleCurvePath ChooseCurvePath(MinMaxCurve* const* curves, int count)
{
    bool allScalar = true, allValid = true, allRandom = true;
    for (int i = 0; i < count; ++i)
    {
        allScalar = allScalar && curves[i]->GetMode() == CurveModeScalar;
        allValid = allValid && curves[i]->CachesValid();
        allRandom = allRandom && IsRandomCurveMode(curves[i]->GetMode());
    }
    if (allScalar)
        return kCurvePathScalar;
    if (!allValid)
        return kCurvePathCurve;
    return allRandom ? kCurvePathRandomPolynomial : kCurvePathMaxPolynomial;
}

template<ParticleCurvePath P>
using CurvePathTag = std::integral_constant<ParticleCurvePath, P>;

// Calls body(CurvePathTag<path>()), so that the body is compiled once per path.
template<class Body>
inline void WithCurvePath(ParticleCurvePath path, Body&& body)
{
    switch (path)
    {
        case kCurvePathScalar: body(CurvePathTag<kCurvePathScalar>()); break;
        case kCurvePathRandomPolynomial: body(CurvePathTag<kCurvePathRandomPolynomial>()); break;
        case kCurvePathMaxPolynomial: body(CurvePathTag<kCurvePathMaxPolynomial>()); break;
        default: body(CurvePathTag<kCurvePathCurve>()); break;
    }
}

// One curve on one path: value(t, r) with r the particle's random value for the curve.
template<ParticleCurvePath P>
struct PathCurve;

template<>
struct PathCurve<kCurvePathScalar>
{
    static constexpr bool kNeedsRandom = false;
    explicit PathCurve(MinMaxCurve& curve) : scalar(curve.GetScalar()) {}
    float operator()(float, float) const { return scalar; }
    float scalar;
};

template<>
struct PathCurve<kCurvePathRandomPolynomial>
{
    static constexpr bool kNeedsRandom = true;
    explicit PathCurve(MinMaxCurve& curve) : min(curve.GetMinPolynomial()), max(curve.GetMaxPolynomial()) {}
    float operator()(float t, float r) const { return (1.0f - r) * min.Evaluate(t) + r * max.Evaluate(t); }
    TwoSegmentPolynomial min, max;
};

template<>
struct PathCurve<kCurvePathMaxPolynomial>
{
    static constexpr bool kNeedsRandom = false;
    explicit PathCurve(MinMaxCurve& curve) : max(curve.GetMaxPolynomial()) {}
    float operator()(float t, float) const { return max.Evaluate(t); }
    TwoSegmentPolynomial max;
};

template<>
struct PathCurve<kCurvePathCurve>
{
    static constexpr bool kNeedsRandom = true;
    explicit PathCurve(MinMaxCurve& curve)
        : maxCurve(curve.GetMaxCurve()), minCurve(curve.GetMinCurve()), scalar(curve.GetScalar()),
          twoCurves(curve.GetMode() == CurveModeTwoCurves)
    {
    }
    float operator()(float t, float r) const
    {
        const float max = maxCurve.Evaluate(t) * scalar;
        return twoCurves ? r * max + (1.0f - r) * minCurve.Evaluate(t) * scalar : max;
    }
    AnimationCurve& maxCurve;
    AnimationCurve& minCurve;
    float scalar;
    bool twoCurves;
};

// The share of its life a particle has lived: 0 at birth, rising towards 1 (1 for a particle
// born without a life).
inline float NormalizedAge(const float* lifetime, const float* startLifetime, size_t i)
{
    const float start = startLifetime[i];
    return start > 0.0f ? std::max(0.0f, std::min((start - lifetime[i]) / start, 1.0f)) : 1.0f;
}

inline float NormalizedAge(const ParticleSystemParticles& particles, size_t i)
{
    return NormalizedAge(particles.lifetime.data(), particles.startLifetime.data(), i);
}

// The three per-axis values of a particle (x, y, z: the first three outputs of one generator).
inline Vector3f ParticleRandomValues3(uint32_t randomSeed, uint32_t offset)
{
    ParticleRandom generator(randomSeed + offset);
    const float x = generator.GetFloat();
    const float y = generator.GetFloat();
    return Vector3f(x, y, generator.GetFloat());
}

// A particle's time for the age modules.
struct ParticleAgeTime
{
    explicit ParticleAgeTime(const ParticleSystemParticles& particles)
        : lifetime(particles.lifetime.data()), startLifetime(particles.startLifetime.data())
    {
    }
    float operator()(size_t i) const { return NormalizedAge(lifetime, startLifetime, i); }
    const float* lifetime;
    const float* startLifetime;
};

// A particle's time for the by-speed modules: |velocity + stepVelocity| mapped from
// range.x .. range.y to 0 .. 1, clamped (NaN counts as 0).
struct ParticleSpeedTime
{
    ParticleSpeedTime(const ParticleSystemParticles& particles, const Vector2f& range)
        : velocity(particles.velocity.data()), stepVelocity(particles.stepVelocity.data())
    {
        scale = 1.0f / (range.y - range.x);
        offset = -range.x * scale;
    }
    float operator()(size_t i) const
    {
        const float f = Magnitude(velocity[i] + stepVelocity[i]) * scale + offset;
        return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
    }
    const Vector3f* velocity;
    const Vector3f* stepVelocity;
    float scale, offset;
};

// body(i, value) for particles first .. end - 1, value being the curve at time(i) on the path
// chosen for the curve alone, with the particle's random value of offset. The all-scalar path
// hands every particle the scalar without reading its time.
template<class Time, class Body>
inline void ForEachCurveValue(MinMaxCurve& curve, const uint32_t* randomSeeds, size_t first, size_t end, uint32_t offset,
                              const Time& time, Body&& body)
{
    MinMaxCurve* curves[1] = {&curve};
    WithCurvePath(ChooseCurvePath(curves, 1), [&](auto tag) {
        constexpr ParticleCurvePath P = decltype(tag)::value;
        const PathCurve<P> value(curve);
        if constexpr (P == kCurvePathScalar)
        {
            for (size_t i = first; i < end; ++i)
                body(i, value.scalar);
        }
        else
        {
            for (size_t i = first; i < end; ++i)
            {
                const float r = PathCurve<P>::kNeedsRandom ? ParticleRandomValue(randomSeeds[i], offset) : 0.0f;
                body(i, value(time(i), r));
            }
        }
    });
}

// body(i, v) for particles first .. end - 1, v being the three curves at the particle's age on
// the path chosen for all three, with the per-axis random values of offset, carried through
// matrix (as a direction) when convert. The all-scalar path hands every particle one vector.
template<class Body>
inline void ForEachAxisValue(MinMaxCurve* const curves[3], const ParticleSystemParticles& particles, size_t first, size_t end,
                             uint32_t offset, bool convert, const Matrix4x4f& matrix, Body&& body)
{
    WithCurvePath(ChooseCurvePath(curves, 3), [&](auto tag) {
        constexpr ParticleCurvePath P = decltype(tag)::value;
        const PathCurve<P> x(*curves[0]), y(*curves[1]), z(*curves[2]);
        if constexpr (P == kCurvePathScalar)
        {
            const Vector3f v = convert ? matrix.MultiplyVector3(Vector3f(x.scalar, y.scalar, z.scalar))
                                       : Vector3f(x.scalar, y.scalar, z.scalar);
            for (size_t i = first; i < end; ++i)
                body(i, v);
        }
        else
        {
            const ParticleAgeTime age(particles);
            const uint32_t* seeds = particles.randomSeed.data();
            auto loop = [&](auto converting) {
                for (size_t i = first; i < end; ++i)
                {
                    const float a = age(i);
                    const Vector3f r = PathCurve<P>::kNeedsRandom ? ParticleRandomValues3(seeds[i], offset) : Vector3f(0.0f, 0.0f, 0.0f);
                    Vector3f v(x(a, r.x), y(a, r.y), z(a, r.z));
                    if constexpr (decltype(converting)::value)
                        v = matrix.MultiplyVector3(v);
                    body(i, v);
                }
            };
            if (convert)
                loop(std::true_type());
            else
                loop(std::false_type());
        }
    });
}

// ∫₀ᵃ and ∬₀ᵃ of a curve's two sides, blended by the particle's random value: from the
// polynomial caches or, for curves the caches do not fit, from the segmented forms.
class CurveIntegrals
{
public:
    // False, with integrals of 0, when fromCaches is false and the curve has too many keys.
    bool Build(MinMaxCurve& curve, bool fromCaches);
    // (1 - r) × ∫₀ᵃ min side + r × ∫₀ᵃ max side.
    float Once(float a, float r) const
    {
        if (!m_Valid)
            return 0.0f;
        if (m_FromCaches)
            return (1.0f - r) * m_CachedOnce[0].EvaluateIntegral(a) + r * m_CachedOnce[1].EvaluateIntegral(a);
        return (1.0f - r) * m_SegmentedOnce[0].EvaluateIntegral(a) + r * m_SegmentedOnce[1].EvaluateIntegral(a);
    }
    // (1 - r) × ∬₀ᵃ min side + r × ∬₀ᵃ max side.
    float Twice(float a, float r) const
    {
        if (!m_Valid)
            return 0.0f;
        if (m_FromCaches)
            return (1.0f - r) * m_CachedTwice[0].EvaluateDoubleIntegral(a) + r * m_CachedTwice[1].EvaluateDoubleIntegral(a);
        return (1.0f - r) * m_SegmentedTwice[0].EvaluateDoubleIntegral(a) + r * m_SegmentedTwice[1].EvaluateDoubleIntegral(a);
    }

private:
    bool m_Valid = false;
    bool m_FromCaches = false;
    TwoSegmentPolynomial m_CachedOnce[2], m_CachedTwice[2];  // [0] min side, [1] max side
    SegmentedPolynomial m_SegmentedOnce[2], m_SegmentedTwice[2];
};

inline bool CurveIntegrals::Build(MinMaxCurve& curve, bool fromCaches)
{
    m_FromCaches = fromCaches;
    if (fromCaches)
    {
        m_CachedOnce[0] = m_CachedTwice[0] = curve.GetMinPolynomial();
        m_CachedOnce[1] = m_CachedTwice[1] = curve.GetMaxPolynomial();
        for (int side = 0; side < 2; ++side)
        {
            m_CachedOnce[side].Integrate();
            m_CachedTwice[side].DoubleIntegrate();
        }
        return m_Valid = true;
    }
    m_Valid = curve.BuildSegmentedPolynomials(m_SegmentedOnce[1], m_SegmentedOnce[0]);
    if (!m_Valid)
        return false;
    for (int side = 0; side < 2; ++side)
    {
        m_SegmentedTwice[side] = m_SegmentedOnce[side];
        m_SegmentedOnce[side].Integrate();
        m_SegmentedTwice[side].DoubleIntegrate();
    }
    return true;
}

// The modules that shape a particle's look over its life or by its speed: colour and size
// multiply into the renderer's arrays, rotation adds to the angular velocity (with a closed form
// for the life curve). The by-speed variants read their curves at the speed fraction instead of
// the age; each pair shares one body.

#include "Runtime/Particles/ParticleCurvePaths.h"
#include "Runtime/Particles/ParticleModules.h"
#include "Runtime/Particles/ParticleOverLifeKernels.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

#include <algorithm>
#include <type_traits>

namespace
{
// (m + 1) × c ÷ 256 per channel, truncated: 255 keeps the channel, 0 clears it. m holds the
// module colour's bytes r, g, b, a in one word (r lowest).
inline void MultiplyColor(ColorRGBA32& c, uint32_t m)
{
    c.r = uint8_t(((m & 0xFFu) + 1) * c.r >> 8);
    c.g = uint8_t((((m >> 8) & 0xFFu) + 1) * c.g >> 8);
    c.b = uint8_t((((m >> 16) & 0xFFu) + 1) * c.b >> 8);
    c.a = uint8_t(((m >> 24) + 1) * c.a >> 8);
}

// The gradient at time(i) (the fast forms for the gradient states) multiplied into colors. The
// time reader is a copy: the colour stores are byte stores, which may alias anything else.
template<class Time>
void TintColors(const MinMaxGradient& gradient, const ParticleSystemParticles& particles, ColorRGBA32* colors, size_t from,
                size_t to, uint32_t offset, const Time time)
{
    to = std::min(to, particles.GetCount());
    const uint32_t* seeds = particles.randomSeed.data();
    FastGradient max, min;
    switch (gradient.minMaxState)
    {
        case GradientModeGradient:
            gradient.PrepareFastGradients(max, min);
            if constexpr (std::is_same<Time, ParticleAgeTime>::value)
            {
                // The ages in blocks (the kernels' SSE2 form), then the packed gradient per particle.
                const ParticleOverLifeKernels& kernels = GetParticleOverLifeKernels();
                float ages[kParticleOverLifeBlock];
                for (size_t begin = from; begin < to; begin += kParticleOverLifeBlock)
                {
                    const size_t n = std::min(kParticleOverLifeBlock, to - begin);
                    kernels.normalizedAges(time.lifetime + begin, time.startLifetime + begin, n, ages);
                    ColorRGBA32* out = colors + begin;
                    for (size_t k = 0; k < n; ++k)
                        MultiplyColor(out[k], max.EvaluatePacked(ages[k]));
                }
            }
            else
            {
                for (size_t i = from; i < to; ++i)
                    MultiplyColor(colors[i], max.EvaluatePacked(time(i)));
            }
            break;
        case GradientModeTwoGradients:
            gradient.PrepareFastGradients(max, min);
            for (size_t i = from; i < to; ++i)
            {
                const float t = time(i);
                MultiplyColor(colors[i], LerpColorBytes(min.EvaluatePacked(t), max.EvaluatePacked(t), ParticleRandomByte(seeds[i], offset)));
            }
            break;
        default:
            for (size_t i = from; i < to; ++i)
                MultiplyColor(colors[i], PackColor(gradient.Evaluate(time(i), ParticleRandomByte(seeds[i], offset))));
            break;
    }
}

// sizes × max(curve at time(i), 0).
template<class Time>
void ScaleSizes(MinMaxCurve& curve, const ParticleSystemParticles& particles, float* sizes, size_t from, size_t to, uint32_t offset,
                const Time& time)
{
    to = std::min(to, particles.GetCount());
    if constexpr (std::is_same<Time, ParticleAgeTime>::value)
    {
        // The polynomial paths over the age run in blocks: the ages, then each cubic pair at
        // them (the kernels' SSE2 form), then the blend and the multiply.
        MinMaxCurve* curves[1] = {&curve};
        const ParticleCurvePath path = ChooseCurvePath(curves, 1);
        if (path == kCurvePathMaxPolynomial || path == kCurvePathRandomPolynomial)
        {
            const ParticleOverLifeKernels& kernels = GetParticleOverLifeKernels();
            const TwoSegmentPolynomial maxPolynomial = curve.GetMaxPolynomial(), minPolynomial = curve.GetMinPolynomial();
            const uint32_t* seeds = particles.randomSeed.data();
            float ages[kParticleOverLifeBlock], high[kParticleOverLifeBlock], low[kParticleOverLifeBlock];
            for (size_t begin = from; begin < to; begin += kParticleOverLifeBlock)
            {
                const size_t n = std::min(kParticleOverLifeBlock, to - begin);
                kernels.normalizedAges(time.lifetime + begin, time.startLifetime + begin, n, ages);
                kernels.twoSegment(maxPolynomial, ages, n, high);
                float* out = sizes + begin;
                if (path == kCurvePathMaxPolynomial)
                {
                    for (size_t k = 0; k < n; ++k)
                        out[k] *= std::max(high[k], 0.0f);
                    continue;
                }
                kernels.twoSegment(minPolynomial, ages, n, low);
                for (size_t k = 0; k < n; ++k)
                {
                    const float r = ParticleRandomValue(seeds[begin + k], offset);
                    out[k] *= std::max((1.0f - r) * low[k] + r * high[k], 0.0f);
                }
            }
            return;
        }
    }
    ForEachCurveValue(curve, particles.randomSeed.data(), from, to, offset, time,
                      [sizes](size_t i, float v) { sizes[i] *= std::max(v, 0.0f); });
}

// angularVelocity += curve at time(i), when the storage keeps it.
template<class Time>
void AddAngularVelocity(MinMaxCurve& curve, ParticleSystemParticles& particles, size_t first, size_t end, uint32_t offset,
                        const Time& time)
{
    if (!particles.HasAngularVelocity())
        return;
    float* angular = particles.angularVelocity.data();
    ForEachCurveValue(curve, particles.randomSeed.data(), first, end, offset, time, [angular](size_t i, float v) { angular[i] += v; });
}
} // namespace

void ColorModule::Update(const ParticleSystemParticles& particles, ColorRGBA32* colors, size_t from, size_t to)
{
    TintColors(gradient, particles, colors, from, to, kParticleRandomColor, ParticleAgeTime(particles));
}

void ColorBySpeedModule::Update(const ParticleSystemParticles& particles, ColorRGBA32* colors, size_t from, size_t to)
{
    TintColors(gradient, particles, colors, from, to, kParticleRandomColorBySpeed, ParticleSpeedTime(particles, range));
}

void SizeModule::Update(const ParticleSystemParticles& particles, float* sizes, size_t from, size_t to)
{
    ScaleSizes(curve, particles, sizes, from, to, kParticleRandomSize, ParticleAgeTime(particles));
}

void SizeBySpeedModule::Update(const ParticleSystemParticles& particles, float* sizes, size_t from, size_t to)
{
    ScaleSizes(curve, particles, sizes, from, to, kParticleRandomSizeBySpeed, ParticleSpeedTime(particles, range));
}

void RotationModule::Update(ParticleSystemParticles& particles, size_t first, size_t end)
{
    AddAngularVelocity(curve, particles, first, end, kParticleRandomRotation, ParticleAgeTime(particles));
}

void RotationBySpeedModule::Update(ParticleSystemParticles& particles, size_t first, size_t end)
{
    AddAngularVelocity(curve, particles, first, end, kParticleRandomRotationBySpeed, ParticleSpeedTime(particles, range));
}

void RotationModule::UpdateClosedForm(ParticleSystemParticles& particles)
{
    CurveIntegrals integrals;
    integrals.Build(curve, curve.CachesValid());
    for (size_t i = 0; i < particles.GetCount(); ++i)
    {
        const float r = ParticleRandomValue(particles.randomSeed[i], kParticleRandomRotation);
        particles.rotation[i] += particles.startLifetime[i] * integrals.Once(NormalizedAge(particles, i), r);
    }
}

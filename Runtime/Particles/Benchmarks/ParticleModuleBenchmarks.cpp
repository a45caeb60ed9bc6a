// The over-lifetime modules against plain loops of the same arithmetic over the same arrays, in
// one run: the colour module with a 4-key gradient (fast-gradient search and 8-bit blend, then
// the colour multiply), and the force module on its all-scalar and its polynomial path.

#include <benchmark/benchmark.h>

#include "Runtime/Particles/ParticleModules.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
const size_t kParticles = 100000;

// Ages spread over the whole life, seeds distinct.
void FillParticles(ParticleSystemParticles& particles, size_t kParticles = kParticles)
{
    particles.Resize(kParticles);
    for (size_t i = 0; i < kParticles; ++i)
    {
        particles.position[i] = particles.velocity[i] = particles.stepVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        particles.startLifetime[i] = 4.0f;
        particles.lifetime[i] = 4.0f * float((i * 7919) % kParticles) / float(kParticles);
        if (i % 64 == 63)
            particles.startLifetime[i] = 0.0f; // born without a life: read at the end of the curves
        particles.randomSeed[i] = uint32_t(i * 2654435761u);
        particles.color[i] = ColorRGBA32{200, 150, 100, 255};
        particles.size[i] = 1.0f;
    }
}

GradientNEW FourKeyGradient()
{
    GradientNEW gradient;
    const GradientColorKey colors[4] = {{ColorRGBA(1.0f, 0.0f, 0.2f, 1.0f), 0.0f},
                                        {ColorRGBA(0.1f, 0.9f, 0.4f, 1.0f), 0.3f},
                                        {ColorRGBA(0.5f, 0.5f, 1.0f, 1.0f), 0.6f},
                                        {ColorRGBA(0.9f, 0.1f, 0.0f, 1.0f), 1.0f}};
    const GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {0.0f, 1.0f}};
    gradient.SetKeys(colors, 4, alphas, 2);
    return gradient;
}

void BM_ColorModuleGradient(benchmark::State& state)
{
    ParticleSystemParticles particles;
    FillParticles(particles);
    ColorModule module;
    module.gradient.maxGradient = FourKeyGradient();
    module.gradient.minMaxState = GradientModeGradient;
    std::vector<ColorRGBA32> colors(kParticles);
    for (auto _ : state)
    {
        std::copy(particles.color.begin(), particles.color.end(), colors.begin());
        module.Update(particles, colors.data(), 0, kParticles);
        benchmark::DoNotOptimize(colors.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kParticles));
}
BENCHMARK(BM_ColorModuleGradient)->Unit(benchmark::kMicrosecond);

// Reference: the same age, search, blend and multiply written out over plain arrays.
void BM_PlainFastGradientTint(benchmark::State& state)
{
    ParticleSystemParticles particles;
    FillParticles(particles);
    FastGradient fast;
    FourKeyGradient().BuildFastGradient(fast);
    std::vector<ColorRGBA32> colors(kParticles);
    const float* lifetime = particles.lifetime.data();
    const float* startLifetime = particles.startLifetime.data();
    for (auto _ : state)
    {
        std::copy(particles.color.begin(), particles.color.end(), colors.begin());
        ColorRGBA32* out = colors.data();
        const int n = fast.count;
        const size_t count = particles.GetCount();
        for (size_t i = 0; i < count; ++i)
        {
            const float start = startLifetime[i];
            const float a = start > 0.0f ? std::max(0.0f, std::min((start - lifetime[i]) / start, 1.0f)) : 1.0f;
            const float t = a > 0.0f ? (a > 1.0f ? 1.0f : a) : 0.0f;
            uint32_t time = uint32_t(t * 65535.0f + 0.5f);
            time = std::max(fast.times[0], std::min(time, fast.times[n - 1]));
            int k = 1;
            while (k < n - 1 && fast.times[k] < time)
                ++k;
            const uint32_t w = ((time - fast.times[k - 1]) * fast.inverseSpans[k]) >> 16;
            const uint32_t v = 256u - w;
            const uint32_t c0 = fast.colors[k - 1], c1 = fast.colors[k];
            const uint32_t m = ((((c0 & 0x00FF00FFu) * v + (c1 & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu) |
                               ((((c0 >> 8) & 0x00FF00FFu) * v + ((c1 >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u);
            ColorRGBA32& c = out[i];
            c.r = uint8_t(((m & 0xFF) + 1) * c.r >> 8);
            c.g = uint8_t((((m >> 8) & 0xFF) + 1) * c.g >> 8);
            c.b = uint8_t((((m >> 16) & 0xFF) + 1) * c.b >> 8);
            c.a = uint8_t(((m >> 24) + 1) * c.a >> 8);
        }
        benchmark::DoNotOptimize(colors.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kParticles));
}
BENCHMARK(BM_PlainFastGradientTint)->Unit(benchmark::kMicrosecond);

const float kStep = 0.02f;

// One force step over all particles per iteration.
void RunForce(benchmark::State& state, ForceModule& force)
{
    ParticleSystemParticles particles;
    FillParticles(particles);
    const ParticleSystemReadOnlyState readOnly;
    const ParticleSystemState systemState;
    for (auto _ : state)
    {
        force.Update(particles, 0, kParticles, kStep, readOnly, systemState);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kParticles));
}

void BM_ForceModuleScalar(benchmark::State& state)
{
    ForceModule force;
    force.x.SetScalar(0.5f);
    force.y.SetScalar(-9.81f);
    force.z.SetScalar(0.25f);
    RunForce(state, force);
}
BENCHMARK(BM_ForceModuleScalar)->Unit(benchmark::kMicrosecond);

// Reference: one constant vector added to every velocity.
void BM_PlainForceScalar(benchmark::State& state)
{
    ParticleSystemParticles particles;
    FillParticles(particles);
    const Vector3f delta = Vector3f(0.5f, -9.81f, 0.25f) * kStep;
    Vector3f* velocity = particles.velocity.data();
    const size_t n = particles.GetCount();
    for (auto _ : state)
    {
        for (size_t i = 0; i < n; ++i)
            velocity[i] += delta;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kParticles));
}
BENCHMARK(BM_PlainForceScalar)->Unit(benchmark::kMicrosecond);

// Three curves of two and three keys: every cache valid, the max-polynomial path.
void SetForceCurves(ForceModule& force)
{
    const Keyframe rising[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 2.0f)};
    const Keyframe bump[3] = {Keyframe(0.0f, 0.0f), Keyframe(0.4f, -9.81f), Keyframe(1.0f, -2.0f)};
    const Keyframe falling[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, -1.0f)};
    force.x.GetMaxCurve().Assign(rising, 2, kCurveWrapClamp, kCurveWrapClamp);
    force.y.GetMaxCurve().Assign(bump, 3, kCurveWrapClamp, kCurveWrapClamp);
    force.z.GetMaxCurve().Assign(falling, 2, kCurveWrapClamp, kCurveWrapClamp);
    for (MinMaxCurve* curve : {&force.x, &force.y, &force.z})
        curve->SetMode(CurveModeCurve);
}

void BM_ForceModulePolynomial(benchmark::State& state)
{
    ForceModule force;
    SetForceCurves(force);
    if (!(force.x.CachesValid() && force.y.CachesValid() && force.z.CachesValid()))
        state.SkipWithError("the curves must fit the caches");
    RunForce(state, force);
}
BENCHMARK(BM_ForceModulePolynomial)->Unit(benchmark::kMicrosecond);

// Reference: the age and the two cubics of each axis written out over plain arrays.
void BM_PlainForcePolynomial(benchmark::State& state)
{
    ParticleSystemParticles particles;
    FillParticles(particles);
    ForceModule force;
    SetForceCurves(force);
    const TwoSegmentPolynomial px = force.x.GetMaxPolynomial(), py = force.y.GetMaxPolynomial(), pz = force.z.GetMaxPolynomial();
    Vector3f* velocity = particles.velocity.data();
    const float* lifetime = particles.lifetime.data();
    const float* startLifetime = particles.startLifetime.data();
    auto cubic = [](const TwoSegmentPolynomial& p, float t) {
        const bool second = t > p.splitTime;
        const CubicPolynomial& c = p.segment[second ? 1 : 0];
        const float x = second ? t - p.splitTime : t;
        return c.d + x * (c.c + x * (c.b + x * c.a));
    };
    const size_t n = particles.GetCount();
    for (auto _ : state)
    {
        for (size_t i = 0; i < n; ++i)
        {
            const float start = startLifetime[i];
            const float a = start > 0.0f ? std::max(0.0f, std::min((start - lifetime[i]) / start, 1.0f)) : 1.0f;
            velocity[i] += Vector3f(cubic(px, a), cubic(py, a), cubic(pz, a)) * kStep;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kParticles));
}
BENCHMARK(BM_PlainForcePolynomial)->Unit(benchmark::kMicrosecond);

// ---- One system's frame of colour and size over life: 10,000 particles ----

const size_t kFrameParticles = 10000;

// A shrinking, then growing size of three keys: both cubics of the cache.
void SetSizeCurve(SizeModule& module)
{
    const Keyframe keys[3] = {Keyframe(0.0f, 1.0f), Keyframe(0.5f, 0.25f), Keyframe(1.0f, 2.0f)};
    module.curve.GetMaxCurve().Assign(keys, 3, kCurveWrapClamp, kCurveWrapClamp);
    module.curve.SetMode(CurveModeCurve);
}

// What the renderer's module pass does for one system: copy the stored colours and sizes, then
// the colour module (a 4-key gradient) and the size module (a 3-key curve) over them.
void BM_ColorAndSizeOverLife10000(benchmark::State& state)
{
    ParticleSystemParticles particles;
    FillParticles(particles, kFrameParticles);
    ColorModule color;
    color.gradient.maxGradient = FourKeyGradient();
    color.gradient.minMaxState = GradientModeGradient;
    SizeModule size;
    SetSizeCurve(size);
    if (!size.curve.CachesValid())
        state.SkipWithError("the size curve must fit the caches");
    std::vector<ColorRGBA32> colors(kFrameParticles);
    std::vector<float> sizes(kFrameParticles);
    for (auto _ : state)
    {
        std::copy(particles.color.begin(), particles.color.end(), colors.begin());
        std::copy(particles.size.begin(), particles.size.end(), sizes.begin());
        color.Update(particles, colors.data(), 0, kFrameParticles);
        size.Update(particles, sizes.data(), 0, kFrameParticles);
        benchmark::DoNotOptimize(colors.data());
        benchmark::DoNotOptimize(sizes.data());
        benchmark::ClobberMemory();
    }
    // The work happened: particle 63 (born without a life, at the curves' end) has the gradient's
    // last alpha (0) and twice its size.
    if (colors[63].a != 0 || !(std::fabs(sizes[63] - 2.0f) < 1e-3f))
        state.SkipWithError("the modules did not change the colours and sizes");
    state.SetItemsProcessed(state.iterations() * int64_t(kFrameParticles));
}
BENCHMARK(BM_ColorAndSizeOverLife10000)->Unit(benchmark::kMicrosecond);

// Reference: one plain loop over the same arrays, in float where the modules are float: the
// age, the fast gradient's search, blend and multiply, and the size cubic.
void BM_PlainColorAndSizeOverLife10000(benchmark::State& state)
{
    ParticleSystemParticles particles;
    FillParticles(particles, kFrameParticles);
    FastGradient fast;
    FourKeyGradient().BuildFastGradient(fast);
    SizeModule size;
    SetSizeCurve(size);
    const TwoSegmentPolynomial poly = size.curve.GetMaxPolynomial();
    std::vector<ColorRGBA32> colors(kFrameParticles);
    std::vector<float> sizes(kFrameParticles);
    const float* lifetime = particles.lifetime.data();
    const float* startLifetime = particles.startLifetime.data();
    for (auto _ : state)
    {
        std::copy(particles.color.begin(), particles.color.end(), colors.begin());
        std::copy(particles.size.begin(), particles.size.end(), sizes.begin());
        ColorRGBA32* out = colors.data();
        float* outSizes = sizes.data();
        const int n = fast.count;
        for (size_t i = 0; i < kFrameParticles; ++i)
        {
            const float start = startLifetime[i];
            const float a = start > 0.0f ? std::max(0.0f, std::min((start - lifetime[i]) / start, 1.0f)) : 1.0f;
            uint32_t time = uint32_t(a * 65535.0f + 0.5f);
            time = std::max(fast.times[0], std::min(time, fast.times[n - 1]));
            int k = 1;
            while (k < n - 1 && fast.times[k] < time)
                ++k;
            const uint32_t w = ((time - fast.times[k - 1]) * fast.inverseSpans[k]) >> 16;
            const uint32_t v = 256u - w;
            const uint32_t c0 = fast.colors[k - 1], c1 = fast.colors[k];
            const uint32_t m = ((((c0 & 0x00FF00FFu) * v + (c1 & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu) |
                               ((((c0 >> 8) & 0x00FF00FFu) * v + ((c1 >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u);
            ColorRGBA32& c = out[i];
            c.r = uint8_t(((m & 0xFF) + 1) * c.r >> 8);
            c.g = uint8_t((((m >> 8) & 0xFF) + 1) * c.g >> 8);
            c.b = uint8_t((((m >> 16) & 0xFF) + 1) * c.b >> 8);
            c.a = uint8_t(((m >> 24) + 1) * c.a >> 8);
            const bool second = a > poly.splitTime;
            const CubicPolynomial& cubic = poly.segment[second ? 1 : 0];
            const float x = second ? a - poly.splitTime : a;
            outSizes[i] *= std::max(cubic.d + x * (cubic.c + x * (cubic.b + x * cubic.a)), 0.0f);
        }
        benchmark::DoNotOptimize(colors.data());
        benchmark::DoNotOptimize(sizes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kFrameParticles));
}
BENCHMARK(BM_PlainColorAndSizeOverLife10000)->Unit(benchmark::kMicrosecond);
} // namespace

// The particle hot paths against plain loops doing the same work in one run: the generator
// against a bare xor128 loop, and new particles (initial module, then the cone shape) against
// the same draws, evaluations and placement arithmetic over plain arrays.

#include <benchmark/benchmark.h>

#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ShapeModule.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
const int kDraws = 10000000;
const size_t kParticles = 10000;

void BM_ParticleRandomDraws(benchmark::State& state)
{
    for (auto _ : state)
    {
        ParticleRandom random(12345);
        uint32_t sum = 0;
        for (int i = 0; i < kDraws; ++i)
            sum += random.Get();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_ParticleRandomDraws)->Unit(benchmark::kMillisecond);

// Reference: xor128 on four local words.
void BM_PlainXor128Draws(benchmark::State& state)
{
    for (auto _ : state)
    {
        uint32_t x = 12345, y = x * 1812433253u + 1u, z = y * 1812433253u + 1u, w = z * 1812433253u + 1u;
        benchmark::DoNotOptimize(x);
        uint32_t sum = 0;
        for (int i = 0; i < kDraws; ++i)
        {
            const uint32_t t = x ^ (x << 11);
            x = y;
            y = z;
            z = w;
            w = w ^ (w >> 19) ^ t ^ (t >> 8);
            sum += w;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_PlainXor128Draws)->Unit(benchmark::kMillisecond);

// Lifetime 5, a random size between 1 and 2, rotation 0.5, a constant colour; the default cone.
void SetUpStart(InitialModule& initial)
{
    initial.startLifetime.SetScalar(5.0f);
    const Keyframe two[2] = {Keyframe(0.0f, 2.0f), Keyframe(1.0f, 2.0f)};
    const Keyframe one[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 1.0f)};
    initial.startSize.GetMaxCurve().Assign(two, 2, kCurveWrapClamp, kCurveWrapClamp);
    initial.startSize.GetMinCurve().Assign(one, 2, kCurveWrapClamp, kCurveWrapClamp);
    initial.startSize.SetMode(CurveModeTwoConstants);
    initial.startRotation.SetScalar(0.5f);
    initial.startColor.maxColor = ColorRGBA32{255, 128, 0, 255};
}

void BM_InitialStartAndCone(benchmark::State& state)
{
    InitialModule initial;
    SetUpStart(initial);
    ShapeModule shape;
    ParticleSystemReadOnlyState readOnly;
    readOnly.randomSeed = 9;
    initial.ResetSeed(readOnly);
    shape.ResetSeed(readOnly);
    ParticleSystemState systemState;
    ParticleSystemParticles particles;
    Matrix4x4f matrix;
    matrix.SetIdentity();
    for (auto _ : state)
    {
        particles.Resize(0);
        particles.Resize(kParticles);
        initial.Start(particles, 0, matrix, 1.0f, readOnly);
        shape.Start(systemState, particles, matrix, 0);
        benchmark::DoNotOptimize(particles.position.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_InitialStartAndCone)->Unit(benchmark::kMicrosecond);

// Reference: the same per-particle work written out over plain arrays, the emission matrix and the
// emitter scale included (identity and 1, read where the compiler cannot fold them).
void BM_PlainStartAndCone(benchmark::State& state)
{
    std::vector<Vector3f> position(kParticles), velocity(kParticles), stepVelocity(kParticles);
    std::vector<float> lifetime(kParticles), startLifetime(kParticles), size(kParticles), rotation(kParticles);
    std::vector<ColorRGBA32> color(kParticles);
    std::vector<uint32_t> seed(kParticles);
    ParticleRandom startRandom(9), shapeRandom(9);
    const float radius = 1.0f, alpha = 25.0f * 6.28318530717958647692f / 360.0f;
    const float sinAlpha = std::sin(alpha), cosAlpha = std::cos(alpha);
    volatile float minSize = 1.0f, maxSize = 2.0f, life = 5.0f, spin = 0.5f, unit = 1.0f;
    Matrix4x4f matrix;
    matrix.SetIdentity();
    benchmark::DoNotOptimize(matrix);
    for (auto _ : state)
    {
        const float lo = minSize, hi = maxSize, l = life, r0 = spin;
        const Vector3f scale(unit, unit, unit);
        const Vector3f origin = matrix.GetPosition();
        const Vector3f forward = matrix.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
        for (size_t i = 0; i < kParticles; ++i)
        {
            const uint32_t draw = startRandom.Get();
            const float v = ParticleRandom::ToFloat(draw);
            color[i] = ColorRGBA32{255, 128, 0, 255};
            size[i] = std::max((1.0f - v) * lo + v * hi, 0.0f);
            lifetime[i] = startLifetime[i] = std::max(l, 0.0f);
            rotation[i] = r0;
            position[i] = origin;
            velocity[i] = forward;
            stepVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
            seed[i] = startRandom.Get();
        }
        for (size_t i = 0; i < kParticles; ++i)
        {
            const float theta = (1.0f - shapeRandom.GetFloat()) * 6.28318530717958647692f;
            const float r = std::sqrt(1.0f - shapeRandom.GetFloat());
            const float cx = r * std::cos(theta), cy = r * std::sin(theta);
            Vector3f d(sinAlpha * cx, sinAlpha * cy, cosAlpha);
            const float length = Magnitude(d);
            d = length > 1e-5f ? d / length : Vector3f(0.0f, 0.0f, 0.0f);
            position[i] += matrix.MultiplyVector3(Scale(Vector3f(radius * cx, radius * cy, 0.0f), scale));
            velocity[i] = matrix.MultiplyVector3(d * Magnitude(velocity[i]));
        }
        benchmark::DoNotOptimize(position.data());
        benchmark::DoNotOptimize(seed.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_PlainStartAndCone)->Unit(benchmark::kMicrosecond);
} // namespace

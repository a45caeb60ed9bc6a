// The legacy particles' hot paths against plain loops doing the same work in one run: the
// animator's pass over 16,250 particles (colour keys, forces, damping, turn, growth, bounds) and
// the renderer's billboard vertices with rotation and tiles.

#include <benchmark/benchmark.h>

#include "Runtime/Particles/ParticleAnimator.h"
#if VOREL_WITH_SCRIPTING_RUNTIME
#include "Runtime/Particles/ParticleRenderer.h"
#endif

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
const size_t kLegacyParticles = kMaxLegacyParticles;

// Particles with long lives (none dies during a run), spread positions, sizes and rotations.
std::vector<Particle> MakeParticles()
{
    std::vector<Particle> out(kLegacyParticles);
    for (size_t i = 0; i < out.size(); ++i)
    {
        Particle& p = out[i];
        p.position = Vector3f(float(i % 100), float(i / 100 % 100), -10.0f - float(i % 7));
        p.velocity = Vector3f(0.1f, 0.2f, 0.3f);
        p.size = 0.5f + float(i % 5) * 0.1f;
        p.rotation = float(i % 13) * 0.1f;
        p.angularVelocity = 0.5f;
        p.energy = 1e6f + float(i % 11);
        p.startEnergy = 2e6f;
        p.color = ColorRGBA32{255, 255, 255, 255};
    }
    return out;
}

ParticleAnimationStep MakeStep()
{
    ParticleAnimationStep step;
    step.deltaTime = 0.016f;
    step.forceStep = Vector3f(0.0f, -9.81f, 0.0f) * step.deltaTime;
    step.randomStep = Vector3f(0.5f, 0.5f, 0.5f) * step.deltaTime;
    step.turn = Vector3f(0.0f, 1.0f, 0.0f) * step.deltaTime;
    step.keep = std::pow(0.8f, step.deltaTime);
    step.grow = std::pow(1.1f, step.deltaTime);
    const uint32_t keys[5] = {0x0AFFFFFFu, 0xB4FFFFFFu, 0xFFFFFFFFu, 0xB4FFFFFFu, 0x0AFFFFFFu};
    std::memcpy(step.keys, keys, sizeof(keys));
    step.animateColor = true;
    return step;
}

void EmptyBounds(ParticleEmitterInfo& info) { info.ClearBounds(); }

void BM_LegacyAnimator(benchmark::State& state)
{
    const std::vector<Particle> source = MakeParticles();
    ParticleArray particles(kMemParticles);
    particles.assign(source.data(), source.data() + source.size());
    const ParticleAnimationStep step = MakeStep();
    ParticleRandom generator(2);
    ParticleEmitterInfo info;
    for (auto _ : state)
    {
        EmptyBounds(info);
        AnimateParticleArray(step, particles, info, generator);
        benchmark::DoNotOptimize(info.boundsMax);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kLegacyParticles));
}
BENCHMARK(BM_LegacyAnimator)->Unit(benchmark::kMicrosecond);

// Reference: the same ageing, colour blend, draws, forces, turn, move, growth and bounds over the
// same records in one plain loop (no particle dies here, so the removal is only the test).
void BM_PlainLegacyAnimator(benchmark::State& state)
{
    std::vector<Particle> particles = MakeParticles();
    const ParticleAnimationStep step = MakeStep();
    ParticleRandom generator(2);
    Vector3f lo, hi;
    for (auto _ : state)
    {
        const float inf = std::numeric_limits<float>::infinity();
        lo = Vector3f(inf, inf, inf);
        hi = Vector3f(-inf, -inf, -inf);
        const float dt = step.deltaTime;
        for (Particle& p : particles)
        {
            p.energy -= dt;
            if (!(p.energy > 0.0f))
                continue;
            float s = p.energy * 4.0f / p.startEnergy;
            s = s < 3.99999f ? (s > 0.0f ? s : 0.0f) : 3.99999f;
            const int k = int(s);
            const uint32_t w = uint32_t((s - float(k)) * 255.0f + 0.5f);
            const uint32_t c = Lerp32(step.keys[k], step.keys[k + 1], w);
            std::memcpy(&p.color, &c, 4);
            const float vx = generator.GetFloat(), vy = generator.GetFloat(), vz = generator.GetFloat();
            const Vector3f q = step.randomStep;
            const Vector3f r(q.x * (1.0f - vx) - q.x * vx, q.y * (1.0f - vy) - q.y * vy, q.z * (1.0f - vz) - q.z * vz);
            const Vector3f v = step.forceStep + p.velocity * step.keep + r;
            const Vector3f t = v + Cross(step.turn, v);
            p.velocity = t;
            p.position = p.position + t * dt;
            p.size *= step.grow;
            lo = Vector3f(std::min(lo.x, p.position.x), std::min(lo.y, p.position.y), std::min(lo.z, p.position.z));
            hi = Vector3f(std::max(hi.x, p.position.x), std::max(hi.y, p.position.y), std::max(hi.z, p.position.z));
            p.rotation += p.angularVelocity * dt;
        }
        benchmark::DoNotOptimize(hi);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kLegacyParticles));
}
BENCHMARK(BM_PlainLegacyAnimator)->Unit(benchmark::kMicrosecond);

#if VOREL_WITH_SCRIPTING_RUNTIME
std::vector<Rectf> Tiles()
{
    std::vector<Rectf> tiles;
    for (int i = 0; i < 8; ++i)
        tiles.push_back(Rectf(0.25f * float(i % 4), 0.5f - 0.5f * float(i / 4), 0.25f, 0.5f));
    return tiles;
}

LegacyParticleDrawParams MakeParams(const std::vector<Rectf>& tiles)
{
    LegacyParticleDrawParams params;
    params.modelView.SetIdentity();
    params.cameraVelocity = Vector3f(0, 0, 0);
    params.xSpan = Vector3f(1, 0, 0);
    params.ySpan = Vector3f(0, 0, 1);
    params.maxSizeSlope = -0.25f;
    params.maxSizeOffset = 0.0f;
    params.lengthScale = 2.0f;
    params.velocityScale = 0.0f;
    params.cameraVelocityScale = 0.0f;
    params.tiles = tiles.data();
    params.tileCount = uint32_t(tiles.size());
    params.frameCount = 8.0f;
    params.mode = 0;
    return params;
}

void BM_LegacyBillboardVertices(benchmark::State& state)
{
    const std::vector<Particle> particles = MakeParticles();
    const std::vector<Rectf> tiles = Tiles();
    const LegacyParticleDrawParams params = MakeParams(tiles);
    std::vector<LegacyParticleVertex> out(particles.size() * 4);
    for (auto _ : state)
    {
        ParticleRenderer::WriteVertices(params, particles.data(), particles.size(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kLegacyParticles));
}
BENCHMARK(BM_LegacyBillboardVertices)->Unit(benchmark::kMicrosecond);

// Reference: the same transform, size limit, rotated corners, tile lookup and 36-byte vertices.
void BM_PlainLegacyBillboardVertices(benchmark::State& state)
{
    const std::vector<Particle> particles = MakeParticles();
    const std::vector<Rectf> tiles = Tiles();
    const LegacyParticleDrawParams params = MakeParams(tiles);
    std::vector<LegacyParticleVertex> out(particles.size() * 4);
    for (auto _ : state)
    {
        LegacyParticleVertex* v = out.data();
        for (const Particle& p : particles)
        {
            const Vector3f c = params.modelView.MultiplyPoint3(p.position);
            const float limit = params.maxSizeSlope * c.z + params.maxSizeOffset;
            const float h = (limit < p.size ? limit : p.size) * 0.5f;
            const float cs = std::cos(p.rotation), sn = std::sin(p.rotation);
            const Vector3f hx(cs * h, -sn * h, 0.0f), hy(sn * h, cs * h, 0.0f);
            float t = p.energy / p.startEnergy;
            t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
            const Rectf& r = tiles[uint32_t((1.0f - t) * params.frameCount) % params.tileCount];
            const Vector3f corners[4] = {c - hx + hy, c + hx + hy, c + hx - hy, c - hx - hy};
            const float u[4] = {r.x, r.x + r.width, r.x + r.width, r.x};
            const float w[4] = {r.y + r.height, r.y + r.height, r.y, r.y};
            for (int k = 0; k < 4; ++k, ++v)
            {
                v->position = corners[k];
                v->normal = Vector3f(0, 0, 1);
                v->color = p.color;
                v->u = u[k];
                v->v = w[k];
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kLegacyParticles));
}
BENCHMARK(BM_PlainLegacyBillboardVertices)->Unit(benchmark::kMicrosecond);
#endif
} // namespace

// The crowd's building blocks against plain references in the same run:
// - VelocitySampler::Sample with preset 3, 8 circles and 8 segments, against the same pattern and
//   refinement scoring each candidate with the plain penalty of the tests (raw arrays, no records);
// - NeighbourGrid::QueryItems for 1,000 agents in a 100 x 100 area, against a distance scan over
//   the 1,000 agents per query.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>
#include "Runtime/Navigation/NavMesh/NeighbourGrid.h"
#include "Runtime/Navigation/NavMesh/VelocitySampler.h"
#include "Runtime/Navigation/Tests/AvoidanceReference.h"

namespace
{
struct Scene
{
    navtest::RefCircle<float> circles[8];
    navtest::RefSegment<float> segments[8];
    float pos[3] = {0, 0, 0}, vel[3] = {0.8f, 0, 0.2f}, dvel[3] = {1.0f, 0, 0};

    Scene()
    {
        std::mt19937 random(3);
        std::uniform_real_distribution<float> coord(-3.0f, 3.0f), speed(-1.0f, 1.0f);
        for (auto& c : circles)
        {
            c.pos[0] = coord(random);
            c.pos[1] = 0;
            c.pos[2] = coord(random);
            c.vel[0] = speed(random);
            c.vel[1] = 0;
            c.vel[2] = speed(random);
            c.dvel[0] = speed(random);
            c.dvel[1] = 0;
            c.dvel[2] = speed(random);
            c.radius = 0.5f;
            c.weight = 0.5f;
        }
        for (auto& s : segments)
        {
            s.start[0] = coord(random) + 4.0f;
            s.start[1] = 0;
            s.start[2] = coord(random);
            s.end[0] = coord(random) + 4.0f;
            s.end[1] = 0;
            s.end[2] = coord(random);
        }
    }
};

// The reference's sampling (below): the chosen velocity, in out.
void ReferenceSample(const Scene& scene, float* out);

// The sampler's velocity agrees with the reference's.
bool SameVelocity(const float* a, const float* b)
{
    return std::fabs(a[0] - b[0]) <= 1e-4f && std::fabs(a[2] - b[2]) <= 1e-4f;
}

void BM_SamplePreset3(benchmark::State& state)
{
    const Scene scene;
    VelocitySampler sampler;
    float out[3] = {0, 0, 0}, expected[3] = {0, 0, 0};
    ReferenceSample(scene, expected);
    for (auto _ : state)
    {
        sampler.Reset();
        for (const auto& c : scene.circles)
            sampler.AddCircle(c.pos, c.radius, c.weight, c.vel, c.dvel);
        for (const auto& s : scene.segments)
            sampler.AddSegment(s.start, s.end);
        benchmark::DoNotOptimize(sampler.Sample(scene.pos, 0.5f, 1.5f, scene.vel, scene.dvel,
                                                DefaultAvoidancePreset(3), out));
        benchmark::DoNotOptimize(out);
    }
    if (!SameVelocity(out, expected))
        state.SkipWithError("the sampled velocity differs from the reference's");
}
BENCHMARK(BM_SamplePreset3);

void ReferenceSample(const Scene& scene, float* out)
{
    const AvoidancePreset& p = DefaultAvoidancePreset(3);
    const navtest::RefWeights w{p.desiredWeight, p.currentWeight, p.sideWeight, p.impactWeight, p.horizon};
    const float maxSpeed = 1.5f;
    {
        float pattern[(1 + 2 * 7) * 2];
        int points = 1;
        pattern[0] = pattern[1] = 0;
        const float da = 2.0f * 3.14159265358979f / 7.0f, a0 = std::atan2(scene.dvel[2], scene.dvel[0]);
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 7; ++i, ++points)
            {
                const float r = float(2 - j) / 2.0f, a = a0 + (j & 1 ? da * 0.5f : 0.0f) + da * float(i);
                pattern[points * 2] = r * std::cos(a);
                pattern[points * 2 + 1] = r * std::sin(a);
            }
        float cr = maxSpeed * (1.0f - p.velocityBias);
        float centre[3] = {scene.dvel[0] * p.velocityBias, 0, scene.dvel[2] * p.velocityBias};
        for (int round = 0; round < 3; ++round)
        {
            float best[3] = {0, 0, 0}, bestPenalty = 1e30f;
            for (int i = 0; i < points; ++i)
            {
                const float v[3] = {centre[0] + pattern[i * 2] * cr, 0, centre[2] + pattern[i * 2 + 1] * cr};
                if (v[0] * v[0] + v[2] * v[2] > (maxSpeed + 0.001f) * (maxSpeed + 0.001f))
                    continue;
                const float penalty = navtest::ReferencePenalty<float>(v, scene.pos, 0.5f, scene.vel, scene.dvel,
                                                                       maxSpeed, w, scene.circles, 8, scene.segments, 8);
                if (penalty < bestPenalty)
                {
                    bestPenalty = penalty;
                    best[0] = v[0];
                    best[2] = v[2];
                }
            }
            centre[0] = best[0];
            centre[2] = best[2];
            cr *= 0.5f;
        }
        out[0] = centre[0];
        out[1] = 0;
        out[2] = centre[2];
    }
}

void BM_SamplePreset3Reference(benchmark::State& state)
{
    const Scene scene;
    float out[3] = {0, 0, 0};
    for (auto _ : state)
    {
        ReferenceSample(scene, out);
        benchmark::DoNotOptimize(out);
    }
    // The reference's answer is the sampler's (its work happened and matches).
    VelocitySampler sampler;
    for (const auto& c : scene.circles)
        sampler.AddCircle(c.pos, c.radius, c.weight, c.vel, c.dvel);
    for (const auto& sg : scene.segments)
        sampler.AddSegment(sg.start, sg.end);
    float expected[3] = {0, 0, 0};
    sampler.Sample(scene.pos, 0.5f, 1.5f, scene.vel, scene.dvel, DefaultAvoidancePreset(3), expected);
    if (!SameVelocity(out, expected))
        state.SkipWithError("the reference's velocity differs from the sampler's");
}
BENCHMARK(BM_SamplePreset3Reference);

// Agents of radius 0.5 moving at up to 1 u/s; each enters (and queries) the box it sweeps in two
// seconds grown by its radius, and the cells are sized as the crowd sizes them (2r + 2|v|).
struct Crowd
{
    std::vector<float> x, z, box;
    Crowd()
    {
        std::mt19937 random(9);
        std::uniform_real_distribution<float> coord(0.0f, 100.0f), speed(-0.7f, 0.7f);
        for (int i = 0; i < 1000; ++i)
        {
            x.push_back(coord(random));
            z.push_back(coord(random));
            const float vx = speed(random), vz = speed(random);
            box.push_back(std::fmin(x.back(), x.back() + 2 * vx) - 0.5f);
            box.push_back(std::fmin(z.back(), z.back() + 2 * vz) - 0.5f);
            box.push_back(std::fmax(x.back(), x.back() + 2 * vx) + 0.5f);
            box.push_back(std::fmax(z.back(), z.back() + 2 * vz) + 0.5f);
        }
    }
};

const float kCell = 1.0f + 2.0f * 0.7f;

// The reference's answer for one agent's box: every agent whose centre is within the box grown by
// its radius.
int ReferenceNeighbours(const Crowd& crowd, const float* b, uint16_t* ids, int maxIds)
{
    int n = 0;
    for (int i = 0; i < 1000 && n < maxIds; ++i)
    {
        const float px = crowd.x[size_t(i)], pz = crowd.z[size_t(i)];
        const float dx = px < b[0] ? b[0] - px : (px > b[2] ? px - b[2] : 0.0f);
        const float dz = pz < b[1] ? b[1] - pz : (pz > b[3] ? pz - b[3] : 0.0f);
        if (dx * dx + dz * dz < 0.25f)
            ids[n++] = uint16_t(i);
    }
    return n;
}

// Each agent's count of ids found and the sum over the agents the rows visit; the rows add up
// what they found and end with an error when the sums differ.
double ExpectedSum(const std::vector<int>& counts, int64_t iterations)
{
    double sum = 0;
    for (int64_t k = 0; k < iterations; ++k)
        sum += counts[size_t(k % 1000)];
    return sum;
}

void BM_GridQueryItems(benchmark::State& state)
{
    const Crowd crowd;
    NeighbourGrid grid;
    grid.Init(4000);
    grid.Clear(kCell, kCell);
    for (int i = 0; i < 1000; ++i)
        grid.AddItem(uint16_t(i), crowd.box[size_t(i) * 4], crowd.box[size_t(i) * 4 + 1],
                     crowd.box[size_t(i) * 4 + 2], crowd.box[size_t(i) * 4 + 3]);
    uint16_t ids[64];
    // Set-up check: the grid finds every agent the reference finds (it may find more).
    std::vector<int> counts(1000, 0);
    for (int i = 0; i < 1000; ++i)
    {
        const float* b = &crowd.box[size_t(i) * 4];
        uint16_t expected[64];
        const int want = ReferenceNeighbours(crowd, b, expected, 64);
        counts[size_t(i)] = grid.QueryItems(b[0], b[1], b[2], b[3], ids, 64, 0);
        for (int k = 0; k < want; ++k)
            if (std::find(ids, ids + counts[size_t(i)], expected[k]) == ids + counts[size_t(i)])
            {
                state.SkipWithError("the grid misses a neighbour the reference finds");
                return;
            }
    }
    int agent = 0;
    double found = 0;
    for (auto _ : state)
    {
        const float* b = &crowd.box[size_t(agent) * 4];
        const int n = grid.QueryItems(b[0], b[1], b[2], b[3], ids, 64, 0);
        benchmark::DoNotOptimize(n);
        found += n;
        agent = (agent + 1) % 1000;
    }
    if (found != ExpectedSum(counts, int64_t(state.iterations())))
        state.SkipWithError("the queries found other counts than at set-up");
}
BENCHMARK(BM_GridQueryItems);

void BM_GridQueryItemsReference(benchmark::State& state)
{
    const Crowd crowd;
    uint16_t ids[64];
    std::vector<int> counts(1000, 0);
    int withNeighbours = 0;
    for (int i = 0; i < 1000; ++i)
    {
        counts[size_t(i)] = ReferenceNeighbours(crowd, &crowd.box[size_t(i) * 4], ids, 64);
        withNeighbours += counts[size_t(i)] > 1;
    }
    if (withNeighbours == 0)
    {
        state.SkipWithError("no agent has a neighbour: the crowd measures nothing");
        return;
    }
    int agent = 0;
    double found = 0;
    for (auto _ : state)
    {
        const float* b = &crowd.box[size_t(agent) * 4];
        // Every agent whose centre is within the query box grown by its radius (4 floats per agent).
        int n = 0;
        for (int i = 0; i < 1000 && n < 64; ++i)
        {
            const float px = crowd.x[size_t(i)], pz = crowd.z[size_t(i)];
            const float dx = px < b[0] ? b[0] - px : (px > b[2] ? px - b[2] : 0.0f);
            const float dz = pz < b[1] ? b[1] - pz : (pz > b[3] ? pz - b[3] : 0.0f);
            if (dx * dx + dz * dz < 0.25f)
                ids[n++] = uint16_t(i);
        }
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(ids);
        found += n;
        agent = (agent + 1) % 1000;
    }
    if (found != ExpectedSum(counts, int64_t(state.iterations())))
        state.SkipWithError("the scans found other counts than at set-up");
}
BENCHMARK(BM_GridQueryItemsReference);
} // namespace

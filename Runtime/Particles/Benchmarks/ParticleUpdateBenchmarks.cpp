// The per-frame update of 100 systems × 1,000 particles (gravity, integration, lifetime, the kill
// test, bounds) through BeginUpdateAll / EndUpdateAll with 1, 2 and 8 workers, against a plain
// loop doing the same per-particle arithmetic over structure-of-arrays; and Simulate (3, true) of
// a 1,000-particle looping system in closed form against the stepped form.

#include <benchmark/benchmark.h>

#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Benchmarks/ParticleBenchmarkSupport.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticlesRegistration.h"

#include <algorithm>
#include <vector>

namespace
{
const int kSystems = 100;
const size_t kParticlesEach = 1000;
const float kFrame = 0.02f;

Vector3f BenchGravity() { return Vector3f(0.0f, -9.81f, 0.0f); }

const ParticleFrameSource kSource = {
    [] { return kFrame; },
    [] { return kFrame; },
    [] { return 0.0; },
    [] { return 0; },
    nullptr,  // the time since level load: the current time
};

// The frame source is set on every call: another benchmark file of the same binary may have started
// the object model first (and left its own source, or none, which reads as a zero frame time).
void StartObjectModel()
{
    StartParticleBenchmarkObjectModel();
    SetParticleFrameSource(&kSource);
    SetParticleGravityQuery(&BenchGravity);
}

// 100 world-space systems (the bounds come from the particles) holding 1,000 particles each that
// live far longer than the run, without emission.
std::vector<ParticleSystem*>& Systems()
{
    static std::vector<ParticleSystem*> systems;
    if (!systems.empty())
        return systems;
    StartObjectModel();
    for (int i = 0; i < kSystems; ++i)
    {
        GameObject* go = CreateGameObjectWithComponents("Bench", {"Transform", "ParticleSystem"});
        ParticleSystem& system = *go->QueryComponent<ParticleSystem>();
        system.readOnlyState.randomSeed = uint32_t(i + 1);
        system.SetSimulationSpace(1);
        system.emissionModule.rate.SetScalar(0.0f);
        system.initialModule.startLifetime.SetScalar(1e6f);
        system.initialModule.gravityModifier = 1.0f;
        system.SetMaxParticles(int(kParticlesEach));
        system.shapeModule.SetEnabled(true);
        system.initialModule.ResetSeed(system.readOnlyState);
        system.shapeModule.ResetSeed(system.readOnlyState);
        system.Emit(int(kParticlesEach));
        systems.push_back(&system);
    }
    return systems;
}

void BM_ParticleUpdateFrame(benchmark::State& state)
{
    std::vector<ParticleSystem*>& systems = Systems();
    StartObjectModel();
    DestroyJobScheduler();
    CreateJobScheduler(int(state.range(0)));
    const float before = systems[0]->GetParticlesStorage().velocity[0].y;
    for (auto _ : state)
    {
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }
    benchmark::DoNotOptimize(systems[0]->GetParticlesStorage().position[0]);
    DestroyJobScheduler();
    // Every frame adds gravity to each particle's velocity (the lifetimes are too long to show a
    // frame in float): a velocity that did not fall means the update stepped nothing (no frame
    // time, no systems) and the row measured nothing.
    if (!(systems[0]->GetParticlesStorage().velocity[0].y < before))
        state.SkipWithError("the particles did not accelerate: the update stepped nothing");
    state.SetItemsProcessed(state.iterations() * kSystems * int64_t(kParticlesEach));
}
BENCHMARK(BM_ParticleUpdateFrame)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Reference: the same per-particle arithmetic over plain arrays, one loop per system.
void BM_PlainParticleUpdate(benchmark::State& state)
{
    struct Plain
    {
        std::vector<Vector3f> position, velocity, stepVelocity;
        std::vector<float> lifetime;
        Vector3f lo, hi;
    };
    std::vector<Plain> systems(kSystems);
    for (Plain& p : systems)
    {
        p.position.assign(kParticlesEach, Vector3f(0.0f, 0.0f, 0.0f));
        p.velocity.assign(kParticlesEach, Vector3f(0.1f, 1.0f, 0.2f));
        p.stepVelocity.assign(kParticlesEach, Vector3f(0.0f, 0.0f, 0.0f));
        p.lifetime.assign(kParticlesEach, 1e6f);
    }
    const Vector3f g = BenchGravity() * kFrame;
    for (auto _ : state)
    {
        for (Plain& p : systems)
        {
            Vector3f* position = p.position.data();
            Vector3f* velocity = p.velocity.data();
            Vector3f* stepVelocity = p.stepVelocity.data();
            float* lifetime = p.lifetime.data();
            size_t count = p.position.size();
            for (size_t i = 0; i < count; ++i)
            {
                velocity[i] = velocity[i] + g;
                stepVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
            }
            for (size_t i = 0; i < count;)
            {
                lifetime[i] -= kFrame;
                if (lifetime[i] < 0.0f)
                {
                    --count;
                    position[i] = position[count];
                    velocity[i] = velocity[count];
                    lifetime[i] = lifetime[count];
                }
                else
                    ++i;
            }
            Vector3f lo = position[0], hi = position[0];
            for (size_t i = 0; i < count; ++i)
            {
                position[i] = position[i] + (velocity[i] + stepVelocity[i]) * kFrame;
                lo = Vector3f(std::min(lo.x, position[i].x), std::min(lo.y, position[i].y), std::min(lo.z, position[i].z));
                hi = Vector3f(std::max(hi.x, position[i].x), std::max(hi.y, position[i].y), std::max(hi.z, position[i].z));
            }
            p.lo = lo;
            p.hi = hi;
        }
        benchmark::DoNotOptimize(systems[0].lo);
    }
    state.SetItemsProcessed(state.iterations() * kSystems * int64_t(kParticlesEach));
}
BENCHMARK(BM_PlainParticleUpdate)->Unit(benchmark::kMicrosecond);

// Simulate (3, true) of a looping local system of 1,000 particles: closed form (the settings
// allow it) and stepped (a script change spoils it).
void SimulateBench(benchmark::State& state, bool closedForm)
{
    StartObjectModel();
    static ParticleSystem* system = nullptr;
    if (system == nullptr)
    {
        GameObject* go = CreateGameObjectWithComponents("Simulate", {"Transform", "ParticleSystem"});
        system = go->QueryComponent<ParticleSystem>();
        system->readOnlyState.randomSeed = 7;
        system->readOnlyState.lengthInSec = 5.0f;
        system->initialModule.startLifetime.SetScalar(5.0f);
        system->emissionModule.rate.SetScalar(333.0f);
        system->SetMaxParticles(1000);
    }
    size_t count = 0;
    for (auto _ : state)
    {
        system->state.closedFormCapable = closedForm;
        system->Simulate(3.0f, true);
        count = system->GetParticlesStorage().GetCount();
    }
    state.counters["particles"] = double(count);
}
void BM_SimulateClosedForm(benchmark::State& state) { SimulateBench(state, true); }
void BM_SimulateStepped(benchmark::State& state) { SimulateBench(state, false); }
BENCHMARK(BM_SimulateClosedForm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SimulateStepped)->Unit(benchmark::kMicrosecond);
} // namespace

// The share of the batched ray cast in a quality-1 world collision step: 10,000 particles over a
// static box, 1,000 of them casting rays (the budget), the rest served by the voxel cache; the
// step beside the batch of the same 1,000 rays alone.

#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Physics/Benchmarks/PhysicsBenchmarkSupport.h"
#include "Runtime/Physics/PrimitiveColliders.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
const size_t kParticles = 10000;
const int kBudget = 1000;
const float kStep = 0.02f;
const Vector3f kPlace(10000.0f, 0.0f, 0.0f);  // away from the query rows' boxes

struct Quality1Scene
{
    ParticleSystem* system = nullptr;
    std::vector<Vector3f> position, velocity;
};

Quality1Scene& Scene()
{
    static Quality1Scene scene;
    if (scene.system != nullptr)
        return scene;
    StartPhysics();
    GameObject* ground = CreateGameObjectWithComponents("Ground", {"Transform", "BoxCollider"});
    ground->QueryComponent<Transform>()->SetPosition(kPlace);
    static_cast<BoxCollider*>(ground->QueryComponentByDerivedClass(ClassID::BoxCollider))->SetSize(Vector3f(100, 1, 100));
    GameObject* go = CreateGameObjectWithComponents("Particles", {"Transform", "ParticleSystem"});
    ParticleSystem& system = *go->QueryComponent<ParticleSystem>();
    system.SetSimulationSpace(1);
    CollisionModule& collision = system.collisionModule;
    collision.SetEnabled(true);
    collision.type = kCollisionWorld;
    collision.quality = 1;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> across(-45.0f, 45.0f), up(0.6f, 1.9f);
    ParticleSystemParticles& p = system.GetParticlesStorage();
    p.Resize(kParticles);
    for (size_t i = 0; i < kParticles; ++i)
    {
        p.position[i] = kPlace + Vector3f(across(random), up(random), across(random));
        p.velocity[i] = Vector3f(0.0f, -1.0f, 0.0f);
        p.stepVelocity[i] = Vector3f(0, 0, 0);
        p.lifetime[i] = p.startLifetime[i] = 100.0f;
    }
    scene.position.assign(p.position.begin(), p.position.end());
    scene.velocity.assign(p.velocity.begin(), p.velocity.end());
    // Warm: the cache knows the cells after the rays have walked once through the particles.
    for (size_t k = 0; k < kParticles / kBudget; ++k)
    {
        system.state.rayBudget = kBudget;
        collision.Update(system, p, 0, kStep);
    }
    scene.system = &system;
    return scene;
}

void BM_ParticleQuality1Step(benchmark::State& state)
{
    Quality1Scene& scene = Scene();
    ParticleSystem& system = *scene.system;
    ParticleSystemParticles& p = system.GetParticlesStorage();
    for (auto _ : state)
    {
        std::memcpy(static_cast<void*>(p.position.data()), scene.position.data(), kParticles * sizeof(Vector3f));
        std::memcpy(static_cast<void*>(p.velocity.data()), scene.velocity.data(), kParticles * sizeof(Vector3f));
        system.state.rayBudget = kBudget;
        system.collisionModule.Update(system, p, 0, kStep);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kParticles));
}
BENCHMARK(BM_ParticleQuality1Step)->Unit(benchmark::kMicrosecond);

// The batch of one step's 1,000 rays (four voxels long, static colliders only) by itself.
void BM_ParticleQuality1BatchOnly(benchmark::State& state)
{
    Quality1Scene& scene = Scene();
    std::vector<PointPairRecord> rays(kBudget);
    for (int i = 0; i < kBudget; ++i)
    {
        const Vector3f prev = scene.position[size_t(i)] - scene.velocity[size_t(i)] * kStep;
        rays[size_t(i)] = PointPairRecord{i, prev, prev + Vector3f(0.0f, -2.0f, 0.0f)};
    }
    std::vector<BatchedRaycastHitRecord> hits(kBudget);
    IRaycast& service = *GetPhysXRaycast();
    for (auto _ : state)
        benchmark::DoNotOptimize(service.BatchedRaycast(rays.data(), rays.size(), hits.data(), ~0u, true));
    state.SetItemsProcessed(state.iterations() * kBudget);
}
BENCHMARK(BM_ParticleQuality1BatchOnly)->Unit(benchmark::kMicrosecond);
} // namespace

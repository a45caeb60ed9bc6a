// The collision module's hot paths against references in the same run: 10^6 voxel cache lookups
// in a warm table of 10,000 entries against a plain open-addressing table with the same hash,
// keys and probing; and a collision step of 10,000 particles against six planes against a plain
// loop of the same plane tests and reflections.

#include <benchmark/benchmark.h>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Particles/Benchmarks/ParticleBenchmarkSupport.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleVoxelCache.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
const int kEntries = 10000;
const int kLookups = 1000000;
const float kVoxel = 0.5f;

// 10,000 cells of a 100 × 100 grid (direction -y), and lookups at random points of those cells.
std::vector<Vector3f> CellPoints()
{
    std::vector<Vector3f> points;
    for (int x = 0; x < 100; ++x)
        for (int z = 0; z < 100; ++z)
            points.emplace_back((float(x) + 0.5f) * kVoxel, 0.7f, (float(z) + 0.5f) * kVoxel);
    return points;
}

std::vector<Vector3f> LookupPoints()
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> across(0.0f, 100.0f * kVoxel), up(0.0f, 1.99f);
    std::vector<Vector3f> points(kLookups);
    for (Vector3f& p : points)
        p = Vector3f(across(random), up(random), across(random));
    return points;
}

void BM_VoxelCacheFind(benchmark::State& state)
{
    ParticleVoxelCache cache;
    int id = 0;
    for (const Vector3f& p : CellPoints())
    {
        ++id;
        cache.Insert(p, Vector3f(0, -1, 0), Plane(Vector3f(0, 1, 0), 0.0f), id, id, kVoxel);
    }
    const std::vector<Vector3f> lookups = LookupPoints();
    const Vector3f down(0.1f, -1.0f, 0.0f);
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (const Vector3f& p : lookups)
        {
            Plane plane;
            int32_t collider, receiver;
            if (cache.Find(p, down, kVoxel, plane, collider, receiver))
                sum += collider;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_VoxelCacheFind)->Unit(benchmark::kMillisecond);

// Reference: the same keys (cell, MurmurHash64A with the same seed, class bits) and the same
// triangular probing over a plain array of the same size. The array comes from the same
// allocation as the cache's buckets (label STL, 16-byte alignment): the same table in a
// std::vector's memory ran 1.5 to 2 times faster here, a matter of where the block lies, not of
// the code compared.
struct PlainEntry
{
    uint64_t key;
    Plane plane;
    int32_t colliderID;
    int32_t receiverID;
};

struct PlainTable
{
    PlainEntry* buckets = nullptr;
    uint64_t mask = 0, empty = 0;

    explicit PlainTable(size_t count)
    {
        const int32_t emptyCell[3] = {INT32_MAX, INT32_MAX, INT32_MAX};
        empty = MurmurHash64A(emptyCell, 12, 0xDEADBEEF186726FEull);
        buckets = static_cast<PlainEntry*>(VOREL_MALLOC_ALIGNED(kMemSTL, count * sizeof(PlainEntry), 16));
        for (size_t i = 0; i < count; ++i)
            buckets[i].key = empty;
        mask = count - 1;
    }
    ~PlainTable() { VOREL_FREE(kMemSTL, buckets); }

    static uint64_t Key(const Vector3f& p, const Vector3f& v, float s)
    {
        int32_t cell[3] = {int32_t(std::floor(p.x / s)), int32_t(std::floor(p.y / (4.0f * s))), int32_t(std::floor(p.z / s))};
        const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
        const uint64_t c = ax >= ay && ax >= az ? (v.x > 0 ? 0 : 1) : ay >= az ? (v.y > 0 ? 2 : 3) : (v.z > 0 ? 4 : 5);
        return MurmurHash64A(cell, 12, 0xDEADBEEF186726FEull) ^ c;
    }
    PlainEntry* Probe(uint64_t key)
    {
        uint64_t bucket = (key >> 32) & mask;
        for (uint64_t step = 1;; ++step)
        {
            PlainEntry* e = buckets + bucket;
            if (e->key == key || e->key == empty)
                return e;
            bucket = (bucket + step) & mask;
        }
    }
};

void BM_PlainOpenAddressingFind(benchmark::State& state)
{
    PlainTable table(32768);  // the cache's size for 10,000 entries
    int id = 0;
    for (const Vector3f& p : CellPoints())
    {
        ++id;
        const uint64_t key = PlainTable::Key(p, Vector3f(0, -1, 0), kVoxel);
        *table.Probe(key) = PlainEntry{key, Plane(Vector3f(0, 1, 0), 0.0f), id, id};
    }
    const std::vector<Vector3f> lookups = LookupPoints();
    const Vector3f down(0.1f, -1.0f, 0.0f);
    // A run-time voxel size, as the module passes its setting.
    float voxel = kVoxel;
    benchmark::DoNotOptimize(voxel);
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (const Vector3f& p : lookups)
        {
            const uint64_t key = PlainTable::Key(p, down, voxel);
            const PlainEntry* e = table.Probe(key);
            if (e->key == key)
                sum += e->colliderID;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_PlainOpenAddressingFind)->Unit(benchmark::kMillisecond);

// ---- A plane collision step ---------------------------------------------------------------------

const size_t kParticles = 10000;
const float kStep = 0.02f;
const float kRadius = 0.01f;

// The inside of a 10-unit box: floor, ceiling and four walls, normals inwards.
const Plane kPlanes[6] = {Plane(Vector3f(0, 1, 0), 0.0f),  Plane(Vector3f(0, -1, 0), 10.0f), Plane(Vector3f(1, 0, 0), 5.0f),
                          Plane(Vector3f(-1, 0, 0), 5.0f), Plane(Vector3f(0, 0, 1), 5.0f),   Plane(Vector3f(0, 0, -1), 5.0f)};

// Half the particles just crossed one of the planes (moving into it), half are inside.
struct PlaneScene
{
    std::vector<Vector3f> position, velocity;
    std::vector<float> lifetime;
    PlaneScene()
    {
        std::mt19937 random(9);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f), inside(0.5f, 4.5f);
        std::uniform_int_distribution<int> wall(0, 5);
        for (size_t i = 0; i < kParticles; ++i)
        {
            Vector3f p(unit(random) * 4.0f, 5.0f + unit(random) * 4.0f, unit(random) * 4.0f);
            Vector3f v(unit(random) * 3.0f, unit(random) * 3.0f, unit(random) * 3.0f);
            if (i % 2 == 0)
            {
                const Plane& plane = kPlanes[wall(random)];
                const float dist = plane.GetDistanceToPoint(p);
                p = p - plane.normal * (dist + 0.03f);  // 0.03 behind the plane
                v = v - plane.normal * (std::fabs(Dot(v, plane.normal)) + 1.0f);
            }
            position.push_back(p);
            velocity.push_back(v);
            lifetime.push_back(5.0f);
        }
    }
};

ParticleSystem& PlaneSystem()
{
    static ParticleSystem* system = nullptr;
    if (system != nullptr)
        return *system;
    StartParticleBenchmarkObjectModel();
    GameObject* go = CreateGameObjectWithComponents("Collision", {"Transform", "ParticleSystem"});
    system = go->QueryComponent<ParticleSystem>();
    system->SetSimulationSpace(1);
    system->collisionModule.SetEnabled(true);
    system->collisionModule.type = kCollisionPlanes;
    system->collisionModule.bounce = 0.8f;
    system->collisionModule.dampen = 0.1f;
    system->collisionModule.energyLossOnCollision = 0.01f;
    system->state.collisionPlanes = new Plane[6];
    std::memcpy(static_cast<void*>(system->state.collisionPlanes), kPlanes, sizeof(kPlanes));
    system->state.collisionPlaneCount = 6;
    ParticleSystemParticles& p = system->GetParticlesStorage();
    p.Resize(kParticles);
    for (size_t i = 0; i < kParticles; ++i)
    {
        p.stepVelocity[i] = Vector3f(0, 0, 0);
        p.startLifetime[i] = 5.0f;
    }
    return *system;
}

void BM_CollisionPlaneStep(benchmark::State& state)
{
    const PlaneScene scene;
    ParticleSystem& system = PlaneSystem();
    ParticleSystemParticles& p = system.GetParticlesStorage();
    for (auto _ : state)
    {
        std::memcpy(static_cast<void*>(p.position.data()), scene.position.data(), kParticles * sizeof(Vector3f));
        std::memcpy(static_cast<void*>(p.velocity.data()), scene.velocity.data(), kParticles * sizeof(Vector3f));
        std::memcpy(p.lifetime.data(), scene.lifetime.data(), kParticles * sizeof(float));
        system.collisionModule.Update(system, p, 0, kStep);
        benchmark::DoNotOptimize(p.position.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kParticles));
}
BENCHMARK(BM_CollisionPlaneStep)->Unit(benchmark::kMicrosecond);

// Reference: the first plane within the radius, the contact point, the reflection with bounce
// and dampen, the life lost and the speed test, over plain arrays.
void BM_PlainPlaneCollisionLoop(benchmark::State& state)
{
    const PlaneScene scene;
    std::vector<Vector3f> position(kParticles), velocity(kParticles), stepVelocity(kParticles, Vector3f(0, 0, 0));
    std::vector<float> lifetime(kParticles), startLifetime(kParticles, 5.0f);
    const float k = 1.0f - 0.1f, c = 1.0f - 0.8f, loss = 0.01f, minSpeed = 0.0f;
    for (auto _ : state)
    {
        std::memcpy(static_cast<void*>(position.data()), scene.position.data(), kParticles * sizeof(Vector3f));
        std::memcpy(static_cast<void*>(velocity.data()), scene.velocity.data(), kParticles * sizeof(Vector3f));
        std::memcpy(lifetime.data(), scene.lifetime.data(), kParticles * sizeof(float));
        size_t dead = 0;
        for (size_t i = 0; i < kParticles; ++i)
        {
            const Plane* hit = nullptr;
            for (const Plane& plane : kPlanes)
                if (plane.GetDistanceToPoint(position[i]) <= kRadius)
                {
                    hit = &plane;
                    break;
                }
            if (hit == nullptr)
                continue;
            const Vector3f v = velocity[i] + stepVelocity[i];
            const Vector3f& n = hit->normal;
            const float dist = Dot(n, position[i]) + hit->distance;
            const float vn = Dot(n, v);
            if (vn == 0.0f)
                continue;
            const Vector3f contact = position[i] + v * ((kRadius - dist) / vn);
            Vector3f r = position[i] - contact;
            r = (r - n * (2.0f * Dot(r, n))) * k;
            position[i] = contact + r - n * (c * Dot(r, n));
            Vector3f w = (v - n * (2.0f * Dot(v, n))) * k;
            w = w - n * (c * Dot(w, n));
            velocity[i] = w - stepVelocity[i];
            lifetime[i] -= loss * startLifetime[i];
            dead += lifetime[i] < 0.0f || Dot(w, w) < minSpeed * minSpeed ? 1 : 0;
        }
        benchmark::DoNotOptimize(dead);
        benchmark::DoNotOptimize(position.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kParticles));
}
BENCHMARK(BM_PlainPlaneCollisionLoop)->Unit(benchmark::kMicrosecond);
} // namespace

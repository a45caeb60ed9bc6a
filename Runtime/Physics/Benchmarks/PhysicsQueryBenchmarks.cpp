// The physics queries against their references in the same run: the manager's ray cast into
// 10,000 static boxes beside the kit's closest-shape cast, and batched casts of 1,000 segments
// into 2,000 boxes beside a loop of the kit's casts over the same segments (one thread, and four
// batching at once).

#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Benchmarks/PhysicsBenchmarkSupport.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PrimitiveColliders.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace
{
// Static box colliders up to count, the new ones spread through a cube of the side. The batch
// rows run first with 2,000 boxes in a 40-unit cube; the ray rows then have 10,000.
void FillBoxes(int count, float side)
{
    static int filled = 0;
    std::mt19937 rng{uint32_t(count)};
    std::uniform_real_distribution<float> spread(-side / 2, side / 2), size(0.3f, 1.5f);
    for (; filled < count; ++filled)
    {
        GameObject* box = CreateGameObjectWithComponents("Box", {"Transform", "BoxCollider"});
        box->QueryComponent<Transform>()->SetPosition(Vector3f(spread(rng), spread(rng), spread(rng)));
        static_cast<BoxCollider*>(box->QueryComponentByDerivedClass(ClassID::BoxCollider))
            ->SetSize(Vector3f(size(rng), size(rng), size(rng)));
    }
}

std::vector<Ray> Rays(size_t count, float side)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> spread(-side / 2, side / 2), dir(-1, 1);
    std::vector<Ray> rays(count);
    for (Ray& r : rays)
        r = Ray(Vector3f(spread(rng), spread(rng), spread(rng)), Normalize(Vector3f(dir(rng), dir(rng), dir(rng)) + Vector3f(1e-3f, 0, 0)));
    return rays;
}

std::vector<PointPairRecord> Segments(size_t count, float side)
{
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> spread(-side / 2, side / 2), reach(-6, 6);
    std::vector<PointPairRecord> segments(count);
    for (PointPairRecord& s : segments)
    {
        s.header = 0;
        s.first = Vector3f(spread(rng), spread(rng), spread(rng));
        s.second = s.first + Vector3f(reach(rng), reach(rng), reach(rng));
    }
    return segments;
}

// A ray row measured the spread boxes only if its casts hit and the hits lie away from the origin
// (boxes that never heard their transform all sit at the origin).
void CheckSpreadHits(benchmark::State& state, int hits, float farthest)
{
    if (hits == 0 || farthest < 5.0f)
        state.SkipWithError(("the casts met no spread boxes (hits " + std::to_string(hits) + ", farthest " + std::to_string(farthest) + ")").c_str());
}

const NxShapesType kAllShapeKinds = NxShapesType(NX_ALL_SHAPES | NX_TRIGGER_SHAPES);
const float kLargest = std::numeric_limits<float>::max();
NxRay ToNx(const Ray& r) { return NxRay(NxVec3(r.origin.x, r.origin.y, r.origin.z), NxVec3(r.direction.x, r.direction.y, r.direction.z)); }

// The batch's reference: the kit's closest-shape cast of each segment.
void BM_KitCastLoop1000Segments2000Boxes(benchmark::State& state)
{
    StartPhysics();
    FillBoxes(2000, 40);
    static std::vector<PointPairRecord> segments = Segments(1000, 40);
    const NxScene& scene = *GetPhysicsScene();
    int hits = 0;
    float farthest = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (const PointPairRecord& s : segments)
        {
            const Vector3f d = s.second - s.first;
            const float length = Magnitude(d);
            NxRaycastHit hit;
            if (scene.raycastClosestShape(ToNx(Ray(s.first, d / length)), NX_ALL_SHAPES, hit, ~0u, length) != nullptr)
            {
                ++hits;
                farthest = std::max(farthest, Magnitude(Vector3f(hit.worldImpact.x, hit.worldImpact.y, hit.worldImpact.z)));
            }
        }
        benchmark::DoNotOptimize(hits);
    }
    CheckSpreadHits(state, hits, farthest);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_KitCastLoop1000Segments2000Boxes)->Unit(benchmark::kMicrosecond);

void BM_BatchedRaycast1000Segments(benchmark::State& state)
{
    StartPhysics();
    FillBoxes(2000, 40);
    static std::vector<PointPairRecord> segments = Segments(1000, 40);
    IRaycast& service = *GetPhysXRaycast();
    std::vector<BatchedRaycastHitRecord> out(segments.size());
    size_t hits = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(hits = service.BatchedRaycast(segments.data(), segments.size(), out.data(), ~0u, false));
    float farthest = 0;
    for (size_t k = 0; k < hits; ++k)
        farthest = std::max(farthest, Magnitude(out[k].hit.point));
    CheckSpreadHits(state, int(hits), farthest);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BatchedRaycast1000Segments)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BatchedRaycast1000Segments)->Unit(benchmark::kMicrosecond)->Threads(4)->UseRealTime();

void BM_KitRaycastClosest10000Boxes(benchmark::State& state)
{
    StartPhysics();
    FillBoxes(10000, 200);
    const std::vector<Ray> rays = Rays(1024, 200);
    const NxScene& scene = *GetPhysicsScene();
    size_t i = 0;
    int hits = 0;
    float farthest = 0;
    for (auto _ : state)
    {
        NxRaycastHit hit;
        benchmark::DoNotOptimize(scene.raycastClosestShape(ToNx(rays[i++ & 1023]), kAllShapeKinds, hit, ~0u, kLargest));
    }
    // The check casts every ray once, outside the timing: a short run (the first, of one
    // iteration) casts too few rays to judge by.
    for (const Ray& r : rays)
    {
        NxRaycastHit hit;
        if (scene.raycastClosestShape(ToNx(r), kAllShapeKinds, hit, ~0u, kLargest))
        {
            ++hits;
            farthest = std::max(farthest, std::fabs(hit.worldImpact.x) + std::fabs(hit.worldImpact.y) + std::fabs(hit.worldImpact.z));
        }
    }
    CheckSpreadHits(state, hits, farthest);
}
BENCHMARK(BM_KitRaycastClosest10000Boxes);

void BM_ManagerRaycast10000Boxes(benchmark::State& state)
{
    PhysicsManager& manager = StartPhysics();
    FillBoxes(10000, 200);
    const std::vector<Ray> rays = Rays(1024, 200);
    size_t i = 0;
    int hits = 0;
    float farthest = 0;
    for (auto _ : state)
    {
        RaycastHit hit;
        benchmark::DoNotOptimize(manager.Raycast(rays[i++ & 1023], std::numeric_limits<float>::infinity(), hit, ~0u));
    }
    for (const Ray& r : rays)
    {
        RaycastHit hit;
        if (manager.Raycast(r, std::numeric_limits<float>::infinity(), hit, ~0u))
        {
            ++hits;
            farthest = std::max(farthest, std::fabs(hit.point.x) + std::fabs(hit.point.y) + std::fabs(hit.point.z));
        }
    }
    CheckSpreadHits(state, hits, farthest);
}
BENCHMARK(BM_ManagerRaycast10000Boxes);

}

// ---- Welding: the engine's one-pass table beside a hash map keyed by the three bit patterns ----

namespace
{
std::vector<Vector3f> HalfDuplicates(size_t count)
{
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> u(-100, 100);
    std::vector<Vector3f> all;
    for (size_t i = 0; i < count / 2; ++i)
        all.emplace_back(u(rng), u(rng), u(rng));
    for (size_t i = 0; i < count / 2; ++i)
        all.push_back(all[rng() % (count / 2)]);
    std::shuffle(all.begin(), all.end(), rng);
    return all;
}

struct BitsKey
{
    uint32_t x, y, z;
    bool operator==(const BitsKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct BitsHash
{
    size_t operator()(const BitsKey& k) const { return (size_t(k.x) * 73856093u) ^ (size_t(k.y) * 19349663u) ^ (size_t(k.z) * 83492791u); }
};
} // namespace

// 100,000 vertices do not fit 16-bit indices: the rows weld 100,000 positions in two meshes of
// 50,000 (the same total work), each half duplicates.
void BM_WeldVertices100000HalfDuplicates(benchmark::State& state)
{
    const std::vector<Vector3f> source = HalfDuplicates(50000);
    DynamicArray<Vector3f> p;
    DynamicArray<uint16_t> indices, remap;
    for (auto _ : state)
        for (int half = 0; half < 2; ++half)
        {
            p.assign(source.data(), source.data() + source.size());
            indices.resize_uninitialized(0);
            benchmark::DoNotOptimize(WeldVertices(p, indices, remap));
        }
}
BENCHMARK(BM_WeldVertices100000HalfDuplicates)->Unit(benchmark::kMicrosecond);

void BM_UnorderedMapWeld100000HalfDuplicates(benchmark::State& state)
{
    const std::vector<Vector3f> source = HalfDuplicates(50000);
    std::vector<Vector3f> p;
    std::vector<uint16_t> remap(source.size());
    for (auto _ : state)
        for (int half = 0; half < 2; ++half)
        {
            p.assign(source.begin(), source.end());
            std::unordered_map<BitsKey, uint16_t, BitsHash> seen;
            size_t kept = 0;
            for (size_t i = 0; i < p.size(); ++i)
            {
                BitsKey k;
                std::memcpy(&k, &p[i], 12);
                auto it = seen.emplace(k, uint16_t(kept));
                if (it.second)
                    p[kept++] = p[i];
                remap[i] = it.first->second;
            }
            p.resize(kept);
            benchmark::DoNotOptimize(p.data());
        }
}
BENCHMARK(BM_UnorderedMapWeld100000HalfDuplicates)->Unit(benchmark::kMicrosecond);

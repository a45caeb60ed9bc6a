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
#include "Runtime/Physics/PrimitiveColliders.h"

#include <benchmark/benchmark.h>

#include <limits>
#include <random>
#include <thread>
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
    for (auto _ : state)
    {
        int hits = 0;
        for (const PointPairRecord& s : segments)
        {
            const Vector3f d = s.second - s.first;
            const float length = Magnitude(d);
            NxRaycastHit hit;
            hits += scene.raycastClosestShape(ToNx(Ray(s.first, d / length)), NX_ALL_SHAPES, hit, ~0u, length) != nullptr;
        }
        benchmark::DoNotOptimize(hits);
    }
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
    for (auto _ : state)
        benchmark::DoNotOptimize(service.BatchedRaycast(segments.data(), segments.size(), out.data(), ~0u, false));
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
    for (auto _ : state)
    {
        NxRaycastHit hit;
        benchmark::DoNotOptimize(scene.raycastClosestShape(ToNx(rays[i++ & 1023]), kAllShapeKinds, hit, ~0u, kLargest));
    }
}
BENCHMARK(BM_KitRaycastClosest10000Boxes);

void BM_ManagerRaycast10000Boxes(benchmark::State& state)
{
    PhysicsManager& manager = StartPhysics();
    FillBoxes(10000, 200);
    const std::vector<Ray> rays = Rays(1024, 200);
    size_t i = 0;
    for (auto _ : state)
    {
        RaycastHit hit;
        benchmark::DoNotOptimize(manager.Raycast(rays[i++ & 1023], std::numeric_limits<float>::infinity(), hit, ~0u));
    }
}
BENCHMARK(BM_ManagerRaycast10000Boxes);

}

// The terrain collider's hot paths against the kit called directly in the same run: down rays
// through the physics manager against the collider of the 513^2 benchmark terrain versus the
// kit's closest-shape ray on the same scene; the collider's shape creation with 1,000 tree
// capsules (it runs after every edit) versus creating the height field, its static actor and
// 1,000 capsule actors from prepared descriptions.

#include "Platform/PhysicsKit/NxPhysics.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Terrain/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

TerrainData& TerrainBenchmarkTerrain();

namespace
{
const int kTrees = 1000;

// The benchmark terrain with one collider at (100, 5, -50) and 1,000 trees of a capsule prefab,
// made while the world plays. Each row makes its own and releases all of it when it ends: a
// collider left on the terrain would rebuild its shape on every later height edit.
struct ColliderScene
{
    GameObject* prefab = nullptr;
    GameObject* terrain = nullptr;
    TerrainCollider* collider = nullptr;
    bool wasPlaying = false;
    ColliderScene()
    {
        TerrainData& data = TerrainBenchmarkTerrain();
        wasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        prefab = CreateGameObjectWithComponents("Tree", {"Transform", "CapsuleCollider"});
        prefab->Activate(false);
        TreePrototype prototype;
        prototype.prefab = PPtr<GameObject>(prefab);
        data.GetTreeDatabase().GetTreePrototypes() = {prototype};
        std::mt19937 random(3);
        std::uniform_real_distribution<float> unit(0, 1);
        std::vector<TreeInstance>& trees = data.GetTreeDatabase().GetInstances();
        trees.clear();
        for (int i = 0; i < kTrees; ++i)
        {
            TreeInstance tree;
            tree.position = Vector3f(unit(random), 0.5f, unit(random));
            tree.widthScale = tree.heightScale = 1;
            trees.push_back(tree);
        }
        terrain = CreateGameObjectWithComponents("Terrain", {"Transform", "TerrainCollider"});
        terrain->QueryComponent<Transform>()->SetPosition(Vector3f(100, 5, -50));
        collider = terrain->QueryComponent<TerrainCollider>();
        collider->SetTerrainData(PPtr<TerrainData>(&data));
    }
    ~ColliderScene()
    {
        DestroyGameObjectHierarchy(*terrain);
        DestroyGameObjectHierarchy(*prefab);
        TerrainData& data = TerrainBenchmarkTerrain();
        data.GetTreeDatabase().GetInstances().clear();
        data.GetTreeDatabase().GetTreePrototypes().clear();
        SetIsWorldPlaying(wasPlaying);
    }
    ColliderScene(const ColliderScene&) = delete;
    ColliderScene& operator=(const ColliderScene&) = delete;
};

std::vector<std::pair<float, float>> RayPoints()
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<std::pair<float, float>> points(1000);
    for (auto& p : points)
        p = {100 + 1000 * unit(random), -50 + 1000 * unit(random)};
    return points;
}

NxRay DownRay(const std::pair<float, float>& p) { return NxRay(NxVec3(p.first, 500, p.second), NxVec3(0, -1, 0)); }

// The kit's closest hit of every ray (distance, or -1 for none).
std::vector<float> KitDistances(NxScene& scene, const std::vector<std::pair<float, float>>& points)
{
    std::vector<float> distances;
    for (const auto& p : points)
    {
        NxRaycastHit hit;
        distances.push_back(scene.raycastClosestShape(DownRay(p), NX_ALL_SHAPES, hit, 0xFFFFFFFFu, 1000) ? hit.distance
                                                                                                          : -1.0f);
    }
    return distances;
}

void BM_TerrainColliderRay_KitReference(benchmark::State& state)
{
    ColliderScene s;
    NxScene* scene = GetPhysicsScene();
    const std::vector<std::pair<float, float>> points = RayPoints();
    int hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (const auto& p : points)
        {
            NxRaycastHit hit;
            hits += scene->raycastClosestShape(DownRay(p), NX_ALL_SHAPES, hit, 0xFFFFFFFFu, 1000) != nullptr;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    // Every ray starts above the collider's square and goes down through it.
    if (hits != int(points.size()))
        state.SkipWithError("expected every ray to hit the terrain or a tree");
}
BENCHMARK(BM_TerrainColliderRay_KitReference)->Unit(benchmark::kMicrosecond);

void BM_TerrainColliderRay_PhysicsManager(benchmark::State& state)
{
    ColliderScene s;
    PhysicsManager& manager = *GetPhysicsManagerPtr();
    const std::vector<std::pair<float, float>> points = RayPoints();
    const std::vector<float> expected = KitDistances(*GetPhysicsScene(), points);
    // The row answers the kit's closest hits.
    for (size_t i = 0; i < points.size(); ++i)
    {
        RaycastHit hit;
        const bool found = manager.Raycast(Ray(Vector3f(points[i].first, 500, points[i].second), Vector3f(0, -1, 0)),
                                           1000, hit, 0xFFFFFFFFu);
        if (found != (expected[i] >= 0) || (found && std::fabs(hit.distance - expected[i]) > 1e-3f))
        {
            state.SkipWithError("a ray's hit differs from the kit's");
            return;
        }
    }
    int hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (const auto& p : points)
        {
            RaycastHit hit;
            hits += manager.Raycast(Ray(Vector3f(p.first, 500, p.second), Vector3f(0, -1, 0)), 1000, hit, 0xFFFFFFFFu);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    if (hits != int(std::count_if(expected.begin(), expected.end(), [](float d) { return d >= 0; })) ||
        hits != int(points.size()))
        state.SkipWithError("expected every ray to hit, as the kit's do");
}
BENCHMARK(BM_TerrainColliderRay_PhysicsManager)->Unit(benchmark::kMicrosecond);

void BM_TerrainColliderCreateShape_DirectReference(benchmark::State& state)
{
    ColliderScene s;
    TerrainData& data = TerrainBenchmarkTerrain();
    const Heightmap& map = data.GetHeightmap();
    NxPhysicsSDK& sdk = *GetPhysicsSDK();
    NxScene& scene = *GetPhysicsScene();
    // The field's description from the live field's samples, the shape and the capsules prepared.
    const NxHeightField& live = s.collider->GetShape()->isHeightField()->getHeightField();
    NxHeightFieldDesc fieldDesc;
    fieldDesc.nbRows = live.getNbRows();
    fieldDesc.nbColumns = live.getNbColumns();
    fieldDesc.format = NX_HF_S16_TM;
    fieldDesc.sampleStride = 4;
    fieldDesc.samples = live.getSamples();
    NxHeightFieldShapeDesc shape;
    shape.heightScale = map.GetScale().y / 32766.0f;
    shape.rowScale = map.GetScale().x;
    shape.columnScale = map.GetScale().z;
    NxActorDesc fieldActor;
    fieldActor.globalPose.t = NxVec3(100, 5, -50);
    fieldActor.shapes.push_back(&shape);
    NxCapsuleShapeDesc capsule;
    capsule.radius = 0.5f;
    capsule.height = 1;
    NxActorDesc treeActor;
    treeActor.shapes.push_back(&capsule);
    std::vector<NxVec3> places;
    for (const TreeInstance& tree : data.GetTreeDatabase().GetInstances())
        places.push_back(NxVec3(100 + 1000 * tree.position.x, 5 + 200 * tree.position.y, -50 + 1000 * tree.position.z));
    std::vector<NxActor*> actors(places.size());
    size_t made = 0;
    for (auto _ : state)
    {
        NxHeightField* field = sdk.createHeightField(fieldDesc);
        shape.heightField = field;
        NxActor* ground = scene.createActor(fieldActor);
        for (size_t i = 0; i < places.size(); ++i)
        {
            treeActor.globalPose.t = places[i];
            actors[i] = scene.createActor(treeActor);
        }
        state.PauseTiming();
        made = size_t(std::count_if(actors.begin(), actors.end(), [](NxActor* a) { return a != nullptr; })) +
               (ground != nullptr);
        for (NxActor* actor : actors)
            scene.releaseActor(*actor);
        scene.releaseActor(*ground);
        sdk.releaseHeightField(*field);
        state.ResumeTiming();
    }
    if (made != places.size() + 1)
        state.SkipWithError("expected the ground and every tree actor made");
}
BENCHMARK(BM_TerrainColliderCreateShape_DirectReference)->Unit(benchmark::kMillisecond);

void BM_TerrainColliderCreateShape(benchmark::State& state)
{
    ColliderScene s;
    TerrainCollider& collider = *s.collider;
    size_t made = 0;
    for (auto _ : state)
    {
        collider.Create(nullptr);
        state.PauseTiming();
        made = (collider.GetShape() != nullptr) + collider.GetTreeShapes().size();
        collider.ReleaseShape();
        state.ResumeTiming();
    }
    if (made != size_t(kTrees) + 1)
        state.SkipWithError("expected the height-field shape and a capsule per tree");
}
BENCHMARK(BM_TerrainColliderCreateShape)->Unit(benchmark::kMillisecond);
} // namespace

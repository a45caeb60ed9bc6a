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

#include <random>
#include <vector>

TerrainData& TerrainBenchmarkTerrain();

namespace
{
const int kTrees = 1000;

// The benchmark terrain with one collider at (100, 5, -50) and 1,000 trees of a capsule prefab,
// made once while the world plays.
struct ColliderScene
{
    TerrainCollider* collider = nullptr;
    ColliderScene()
    {
        TerrainData& data = TerrainBenchmarkTerrain();
        SetIsWorldPlaying(true);
        GameObject* prefab = CreateGameObjectWithComponents("Tree", {"Transform", "CapsuleCollider"});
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
        GameObject* go = CreateGameObjectWithComponents("Terrain", {"Transform", "TerrainCollider"});
        go->QueryComponent<Transform>()->SetPosition(Vector3f(100, 5, -50));
        collider = go->QueryComponent<TerrainCollider>();
        collider->SetTerrainData(PPtr<TerrainData>(&data));
    }
};

ColliderScene& Scene()
{
    static ColliderScene scene;
    return scene;
}

std::vector<std::pair<float, float>> RayPoints()
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<std::pair<float, float>> points(1000);
    for (auto& p : points)
        p = {100 + 1000 * unit(random), -50 + 1000 * unit(random)};
    return points;
}

void BM_TerrainColliderRay_KitReference(benchmark::State& state)
{
    Scene();
    NxScene* scene = GetPhysicsScene();
    const std::vector<std::pair<float, float>> points = RayPoints();
    for (auto _ : state)
        for (const auto& p : points)
        {
            NxRaycastHit hit;
            benchmark::DoNotOptimize(scene->raycastClosestShape(NxRay(NxVec3(p.first, 500, p.second), NxVec3(0, -1, 0)),
                                                                NX_ALL_SHAPES, hit, 0xFFFFFFFFu, 1000));
        }
}
BENCHMARK(BM_TerrainColliderRay_KitReference)->Unit(benchmark::kMicrosecond);

void BM_TerrainColliderRay_PhysicsManager(benchmark::State& state)
{
    Scene();
    PhysicsManager& manager = *GetPhysicsManagerPtr();
    const std::vector<std::pair<float, float>> points = RayPoints();
    for (auto _ : state)
        for (const auto& p : points)
        {
            RaycastHit hit;
            benchmark::DoNotOptimize(manager.Raycast(Ray(Vector3f(p.first, 500, p.second), Vector3f(0, -1, 0)), 1000, hit, 0xFFFFFFFFu));
        }
}
BENCHMARK(BM_TerrainColliderRay_PhysicsManager)->Unit(benchmark::kMicrosecond);

void BM_TerrainColliderCreateShape_DirectReference(benchmark::State& state)
{
    ColliderScene& s = Scene();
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
        for (NxActor* actor : actors)
            scene.releaseActor(*actor);
        scene.releaseActor(*ground);
        sdk.releaseHeightField(*field);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TerrainColliderCreateShape_DirectReference)->Unit(benchmark::kMillisecond);

void BM_TerrainColliderCreateShape(benchmark::State& state)
{
    TerrainCollider& collider = *Scene().collider;
    for (auto _ : state)
    {
        collider.Create(nullptr);
        state.PauseTiming();
        collider.ReleaseShape();
        state.ResumeTiming();
    }
    collider.Create(nullptr);
}
BENCHMARK(BM_TerrainColliderCreateShape)->Unit(benchmark::kMillisecond);
} // namespace

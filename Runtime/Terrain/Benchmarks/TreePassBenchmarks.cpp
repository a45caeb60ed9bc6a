// The tree renderer's camera pass against plain loops over the same trees:
// - the classification of 50,000 trees over a 2,000 x 2,000 terrain (camera at the centre, tree
//   distance 200, billboard distance 50) through the spatial tree (ClassifyTrees) against a loop
//   testing every tree's horizontal distance and world box against the frustum; the spatial tree
//   rejects whole groups;
// - UpdateMeshTrees for 500 near trees of one submesh against a loop computing the same fade,
//   wind, noise, rotations and tint and writing the seven values into a plain array; the
//   difference is the property blocks and their hashes.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/PerlinNoise.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/IntermediateRendererList.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeBinaryTree.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Terrain/Benchmarks/WindZoneScope.h"
#include "Runtime/Terrain/WindZone.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

void EnsureTerrainBenchmarkEngine();
void TerrainBenchmarkScriptMapper();

namespace TreePassBenchmarksDetail
{
const Vector3f kPosition(0, 0, 0);
const Vector3f kSize(2000, 100, 2000);
const Vector3f kCameraPosition(1000, 3, 1000);
const char kTreeShaderText[] = "Shader \"Nature/Soft Occlusion\" { Properties { _Color (\"c\", Color) = (1,1,1,1) } "
                               "SubShader { Pass { } } "
                               "Dependency \"BillboardShader\" = \"Hidden/TerrainEngine/BillboardTree\" }";
const char kBillboardShaderText[] = "Shader \"Hidden/TerrainEngine/BillboardTree\" { SubShader { Pass { } } }";

// A terrain data whose one prototype is a prefab of an 8 m tree (one submesh, one material), with
// count trees at seeded places within radius of the terrain's centre (relative units), and the
// tree renderer constructed over it.
struct Forest
{
    TerrainData* data = nullptr;
    std::unique_ptr<TreeRenderer> renderer;
};

Forest* MakeForest(int count, float radius, uint32_t seed)
{
    EnsureTerrainBenchmarkEngine();
    GetGraphicsCaps().hasRenderToTexture = true;
    static bool billboardShader = false;
    if (!billboardShader)
    {
        billboardShader = true;
        TerrainBenchmarkScriptMapper();
        Shader* billboard = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemBaseObject, kCreateObjectDefault));
        billboard->SetScript(kBillboardShaderText);
        static_cast<ScriptMapper*>(GetManagerFromContext(ManagerSlot::ScriptMapper))
            ->AddShader(billboard, "Hidden/TerrainEngine/BillboardTree");
    }
    Forest* forest = new Forest();
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemBaseObject, kCreateObjectDefault));
    shader->SetScript(kTreeShaderText);
    Material* material = Material::CreateMaterial(shader, 0);
    Mesh* mesh = NewMeshObject(kAwakeDefault, kMemBaseObject);
    const Vector3f points[3] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 8, 0)};
    mesh->SetVertices(points, 3);
    const uint32_t triangle[3] = {0, 1, 2};
    mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles);
    mesh->SetBounds(AABB(Vector3f(0, 4, 0), Vector3f(2, 4, 2)));
    GameObject* prefab = CreateGameObjectWithComponents("Bench Tree", {"Transform", "MeshFilter", "MeshRenderer"});
    static_cast<MeshFilter*>(prefab->QueryComponentExactClass(ClassID::MeshFilter))->SetSharedMesh(PPtr<Mesh>(mesh));
    Renderer* meshRenderer = static_cast<Renderer*>(prefab->QueryComponentExactClass(ClassID::MeshRenderer));
    meshRenderer->SetMaterialCount(1);
    meshRenderer->SetMaterial(PPtr<Material>(material), 0);
    forest->data = static_cast<TerrainData*>(Object::Produce(ClassID::TerrainData, 0, kMemTerrain, kCreateObjectDefault));
    forest->data->Reset();
    forest->data->AfterLoad(kAwakeDefault);
    TreeDatabase& trees = forest->data->GetTreeDatabase();
    trees.SetTreePrototypes({TreePrototype{PPtr<GameObject>(prefab), 1.0f}});
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0, 1);
    while (int(trees.GetInstances().size()) < count)
    {
        const float x = 0.5f + radius * (2 * unit(random) - 1), z = 0.5f + radius * (2 * unit(random) - 1);
        if ((x - 0.5f) * (x - 0.5f) + (z - 0.5f) * (z - 0.5f) > radius * radius)
            continue;
        TreeInstance t;
        t.position = Vector3f(x, 0, z);
        t.widthScale = 0.8f + 0.4f * unit(random);
        t.heightScale = 0.8f + 0.4f * unit(random);
        t.color = ColorRGBA32{255, 240, 230, 255};
        t.lightmapColor = ColorRGBA32{250, 250, 250, 255};
        t.index = 0;
        trees.GetInstances().push_back(t);
    }
    forest->renderer.reset(new TreeRenderer());
    forest->renderer->Construct(&trees, kSize, kPosition, -1);
    return forest;
}

WindZone* s_TreeWind = nullptr;

// The camera at the terrain's centre looking along +z, in a 640 x 480 window, and a directional
// wind zone along +x (s_TreeWind: the rows' only listed zone while they run).
Camera& TreeCamera()
{
    static Camera* camera = nullptr;
    if (camera)
        return *camera;
    EnsureTerrainBenchmarkEngine();
    GetRenderManager().SetWindowRect(Rectf(0, 0, 640, 480));
    GameObject* go = CreateGameObjectWithComponents("Tree Bench Camera", {"Transform", "Camera"});
    camera = static_cast<Camera*>(go->QueryComponentExactClass(ClassID::Camera));
    go->GetTransformPtr()->SetPosition(kCameraPosition);
    GameObject* wind = GameObject::Internal_CreateGameObject("Tree Bench Wind");
    wind->GetTransformPtr()->SetRotation(EulerToQuaternion(Vector3f(0, 1.5707964f, 0)));
    WindZone* zone = static_cast<WindZone*>(Object::Produce(ClassID::WindZone, 0, kMemBaseObject, kCreateObjectDefault));
    zone->Reset();
    zone->SetMode(WindZone::kDirectional);
    zone->SetWindMain(1);
    zone->SetWindTurbulence(0.5f);
    wind->AddComponentInternal(*zone);
    s_TreeWind = zone;
    return *camera;
}

Forest& WideForest()
{
    static Forest* forest = MakeForest(50000, 0.5f, 11);
    return *forest;
}

// 500 trees within 30 m of the camera, all meshes.
Forest& NearForest()
{
    static Forest* forest = MakeForest(500, 30.0f / 2000.0f, 12);
    return *forest;
}
} // namespace TreePassBenchmarksDetail

using namespace TreePassBenchmarksDetail;

void BM_ClassifyTrees50000_PlainLoopReference(benchmark::State& state)
{
    Forest& forest = WideForest();
    Camera& camera = TreeCamera();
    const WindZoneScope wind({s_TreeWind});
    const TreeDatabase& trees = forest.data->GetTreeDatabase();
    const AABB prototypeBounds = trees.GetPrototypeRecords()[0].bounds;
    const float sqrTreeDistance = 200.0f * 200.0f, sqrMeshDistance = 70.0f * 70.0f;
    std::vector<int> meshes, billboards;
    for (auto _ : state)
    {
        meshes.clear();
        billboards.clear();
        const Vector3f c = camera.GetPosition();
        Plane planes[6];
        ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);
        const std::vector<TreeInstance>& instances = trees.GetInstances();
        for (size_t i = 0; i < instances.size(); ++i)
        {
            const TreeInstance& t = instances[i];
            const Vector3f p = TreeBinaryTree::GetWorldPosition(t, kPosition, kSize);
            const float d2 = (p.x - c.x) * (p.x - c.x) + (p.z - c.z) * (p.z - c.z);
            if (d2 > sqrTreeDistance)
                continue;
            const Vector3f e = prototypeBounds.GetExtent(), o = prototypeBounds.GetCenter();
            const AABB box(Vector3f(p.x + o.x * t.widthScale, p.y + o.y * t.heightScale, p.z + o.z * t.widthScale),
                           Vector3f(e.x * t.widthScale, e.y * t.heightScale, e.z * t.widthScale));
            if (!IntersectAABBFrustumFull(box, planes))
                continue;
            (d2 > sqrMeshDistance ? billboards : meshes).push_back(int(i));
        }
        benchmark::DoNotOptimize(meshes.data());
        benchmark::DoNotOptimize(billboards.data());
    }
    state.counters["meshes"] = double(meshes.size());
    state.counters["billboards"] = double(billboards.size());
}
BENCHMARK(BM_ClassifyTrees50000_PlainLoopReference)->Unit(benchmark::kMicrosecond);

void BM_ClassifyTrees50000_ClassifyTrees(benchmark::State& state)
{
    Forest& forest = WideForest();
    Camera& camera = TreeCamera();
    const WindZoneScope wind({s_TreeWind});
    TreeRenderer& r = *forest.renderer;
    r.ClassifyTrees(camera, 50, 200, 20);  // the leaves' billboard meshes are built once
    for (auto _ : state)
        r.ClassifyTrees(camera, 50, 200, 20);
    state.counters["meshTrees"] = double(r.meshTrees.size());
    state.counters["billboardLeaves"] = double(r.billboardLeaves.size());
    state.counters["singles"] = double(r.GetLastSingleBillboards().size());
    if (r.meshTrees.empty() || r.billboardLeaves.empty())
        state.SkipWithError("expected mesh trees and billboard leaves");
}
BENCHMARK(BM_ClassifyTrees50000_ClassifyTrees)->Unit(benchmark::kMicrosecond);

void BM_UpdateMeshTrees500_PlainArrayReference(benchmark::State& state)
{
    Forest& forest = NearForest();
    Camera& camera = TreeCamera();
    const WindZoneScope wind({s_TreeWind});
    TreeRenderer& r = *forest.renderer;
    r.ClassifyTrees(camera, 50, 200, 20);
    const TreeDatabase& trees = forest.data->GetTreeDatabase();
    const TreeDatabase::Prototype& record = trees.GetPrototypeRecords()[0];
    const float k = 0.017453292f, start = 50, fade = 20, t = 0;
    const Vector3f fwd = camera.GetTransformPtr()->TransformDirection(Vector3f(0, 0, 1));
    std::vector<float> out(r.meshTrees.size() * 34);
    for (auto _ : state)
    {
        float* o = out.data();
        for (int i : r.meshTrees)
        {
            const TreeInstance& tree = trees.GetInstances()[size_t(i)];
            const float u = std::min(std::max((start + fade - std::sqrt(tree.temporaryDistance)) / fade, 0.0f), 1.0f);
            const float alpha = 3 * u * u - 2 * u * u * u;
            const Vector3f p = TreeBinaryTree::GetWorldPosition(tree, kPosition, kSize);
            const Vector3f e = record.bounds.GetExtent();
            const Vector4f w = ComputeWindForce(WindZone::GetWindZoneList(),
                                                AABB(p, Vector3f(tree.widthScale * e.x, tree.heightScale * e.y,
                                                                 tree.widthScale * e.z)));
            const float bend = alpha * record.bendFactor;
            const float nx = PerlinNoise2D(0.22f * p.x - 4.7f * t, 9.005f * p.x);
            const float nz = PerlinNoise2D(0.22f * p.z - 4.3f * t, 9.005f * p.z);
            const Quaternionf q1 = EulerToQuaternion(
                Vector3f(0.7f * (nx + 0.69f) / 1.483f * bend * w.w * k, 0, 0.5f * (nz + 0.69f) / 1.483f * bend * w.w * k));
            Quaternionf q2 = Quaternionf::identity;
            const float h = std::sqrt(w.x * w.x + w.z * w.z);
            if (h > 0.00001f)
            {
                const float half = 0.5f * 7 * k * bend * h;
                const float s = std::sin(half);
                q2 = Quaternionf(w.z / h * s, 0, -w.x / h * s, std::cos(half));
            }
            Matrix4x4f m;
            m.SetTRS(Vector3f(0, 0, 0), q2 * q1, Vector3f(1, 1, 1));
            for (int j = 0; j < 16; ++j)
                o[j] = m.m_Data[j];
            const uint8_t c[4] = {tree.color.r, tree.color.g, tree.color.b, tree.color.a};
            const uint8_t l[4] = {tree.lightmapColor.r, tree.lightmapColor.g, tree.lightmapColor.b, tree.lightmapColor.a};
            const ColorRGBA& base = record.materialColors[0];
            const float channels[4] = {base.r, base.g, base.b, base.a};
            for (int j = 0; j < 4; ++j)
                o[16 + j] = channels[j] * float(uint8_t((int(c[j]) * (int(l[j]) + 1)) >> 8)) / 255.0f;
            o[20] = 0.5f / record.inverseAlphaCutoff[0];
            o[21] = tree.widthScale, o[22] = tree.heightScale, o[23] = tree.widthScale, o[24] = 1;
            o[25] = fwd.x, o[26] = fwd.y, o[27] = fwd.z, o[28] = 0.5f * record.treeWidth * tree.widthScale;
            o[29] = alpha + 0.04f * (1 - alpha);
            o[30] = w.x, o[31] = w.y, o[32] = w.z, o[33] = w.w;
            o += 34;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["trees"] = double(r.meshTrees.size());
}
BENCHMARK(BM_UpdateMeshTrees500_PlainArrayReference)->Unit(benchmark::kMicrosecond);

void BM_UpdateMeshTrees500_UpdateMeshTrees(benchmark::State& state)
{
    Forest& forest = NearForest();
    Camera& camera = TreeCamera();
    const WindZoneScope wind({s_TreeWind});
    TreeRenderer& r = *forest.renderer;
    r.ClassifyTrees(camera, 50, 200, 20);
    for (auto _ : state)
        r.UpdateMeshTrees(camera, 0);
    state.counters["trees"] = double(r.meshTrees.size());
    if (r.meshTrees.size() != 500)
        state.SkipWithError("expected the 500 trees as meshes");
}
BENCHMARK(BM_UpdateMeshTrees500_UpdateMeshTrees)->Unit(benchmark::kMicrosecond);

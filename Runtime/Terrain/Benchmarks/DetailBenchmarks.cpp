// The detail hot paths against plain references in the same run: the detail renderer's window and
// culling over a 64 x 64 patch grid with cached meshes against a plain loop testing the same patch
// boxes for distance and frustum; one 16 x 16-cell patch of 1,024 billboard quads built into its
// mesh against a plain loop doing the same generator steps, height, normal and noise lookups into
// plain arrays.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Core/Math/PerlinNoise.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/IntermediateRendererList.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/TextureFormat.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

TerrainData& TerrainBenchmarkTerrain();
void TerrainBenchmarkScriptMapper();

namespace DetailBenchmarksDetail
{
const char kDetailShaderText[] = "Shader \"Detail\" { Properties { _MainTex (\"m\", 2D) = \"white\" {} "
                                 "_Cutoff (\"c\", Float) = 0.5 } SubShader { Pass { Color (1,1,1,1) } } }";

TerrainData* MakeGrassData(int P, int S, int count, int mode)
{
    TerrainBenchmarkTerrain();
    TerrainData* data = static_cast<TerrainData*>(Object::Produce(ClassID::TerrainData, 0, kMemTerrain, kCreateObjectDefault));
    data->Reset();
    data->AfterLoad(kAwakeDefault);
    Heightmap& map = data->GetHeightmap();
    map.SetResolution(129);
    map.SetSize(Vector3f(float(P) * 16, 30, float(P) * 16));
    std::vector<float> heights(129 * 129);
    for (int y = 0; y < 129; ++y)
        for (int x = 0; x < 129; ++x)
            heights[size_t(x + y * 129)] = 0.5f + 0.3f * std::sin(x * 0.11f) * std::cos(y * 0.07f);
    map.SetHeights(0, 0, 129, 129, heights.data(), false);
    Texture2D* texture = NewTexture2DObject(0);
    texture->Resize(8, 8, kTexFormatRGBA32, true);
    DetailPrototype grass;
    grass.prototypeTexture = PPtr<Texture2D>(texture);
    grass.renderMode = mode;
    DetailDatabase& d = data->GetDetailDatabase();
    d.SetDetailResolution(P * S, S);
    d.SetDetailPrototypes({grass});
    std::vector<int> counts(size_t(P * S) * (P * S), count);
    d.SetLayers(0, 0, P * S, P * S, 0, counts.data());
    return data;
}

// ---- the renderer's window and culling ----

struct WindowScene
{
    TerrainData* data = nullptr;
    DetailRenderer* renderer = nullptr;
    Camera* camera = nullptr;  // the rows' own: other rows move theirs
    std::vector<AABB> boxes;  // the cached meshes' bounds, moved by the terrain position
    std::vector<Mesh*> meshes;  // the cached meshes, as the boxes
    Material* material = nullptr;  // the material the renderer draws the patches with
    float distance = 0;
};

// The window's camera in the middle of the 1024 m square, 40 m up, looking along +z and 20 degrees
// down: every patch is in the window (distance 1024) and cached, and the patches ahead of the
// camera are drawn. Placed at the start of each row, with the window size the rows use.
void PlaceWindowCamera(Camera& camera)
{
    GetRenderManager().SetWindowRect(Rectf(0, 0, 640, 480));
    Transform* t = camera.GetTransformPtr();
    t->SetPosition(Vector3f(512, 40, 512));
    Quaternionf q;
    LookRotationToQuaternion(Vector3f(0, -0.364f, 1), Vector3f(0, 1, 0), q);
    t->SetRotation(q);
}

// The plain test of the rows: the cached boxes within the distance and in the frustum.
int PlainVisible(const WindowScene& scene, const Camera& camera)
{
    const Vector3f r = camera.GetTransformPtr()->GetPosition();
    Plane planes[kPlaneFrustumCount];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);
    const float d2 = scene.distance * scene.distance;
    int visible = 0;
    for (const AABB& box : scene.boxes)
        visible += !(CalculateSqrDistancePointAABB(r, box) > d2) && IntersectAABBFrustumFull(box, planes);
    return visible;
}

WindowScene& Window()
{
    static WindowScene scene;
    if (scene.renderer)
        return scene;
    TerrainBenchmarkScriptMapper();
    ScriptMapper* mapper = static_cast<ScriptMapper*>(GetManagerFromContext(ManagerSlot::ScriptMapper));
    for (const char* name : {"Hidden/TerrainEngine/Details/BillboardWavingDoublePass", "Hidden/TerrainEngine/Details/Vertexlit",
                             "Hidden/TerrainEngine/Details/WavingDoublePass"})
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemBaseObject, kCreateObjectDefault));
        shader->SetScript(kDetailShaderText);
        mapper->AddShader(shader, name);
    }
    SetIsWorldPlaying(false);
    // 64 x 64 patches of 8 x 8 cells, one waving-grass object per cell.
    scene.data = MakeGrassData(64, 8, 1, 2);
    scene.renderer = new DetailRenderer(scene.data->GetInstanceID(), Vector3f(0, 0, 0), -1);
    GameObject* go = CreateGameObjectWithComponents("Detail Bench Camera", {"Transform", "Camera"});
    scene.camera = static_cast<Camera*>(go->QueryComponentExactClass(ClassID::Camera));
    Camera& camera = *scene.camera;
    PlaceWindowCamera(camera);
    scene.distance = 1024;
    scene.renderer->Render(camera, scene.distance, 0, 1);
    IntermediateRendererList& list = camera.GetIntermediateRenderers();
    if (list.GetCount() > 0)
        scene.material = list.GetNodes()[0].renderer->GetMaterial(0).Get();
    list.Clear();
    for (const auto& item : scene.renderer->GetCache(2))
        if (item.second.mesh)
        {
            scene.boxes.push_back(item.second.mesh->GetBounds());
            scene.meshes.push_back(item.second.mesh);
        }
    return scene;
}
} // namespace DetailBenchmarksDetail

using DetailBenchmarksDetail::Window;
using DetailBenchmarksDetail::WindowScene;
using DetailBenchmarksDetail::PlaceWindowCamera;
using DetailBenchmarksDetail::PlainVisible;

// The reference: the same distance and frustum test of every cached patch, then for each visible
// one the renderer's draw (an intermediate mesh draw with a six-value property block).
void BM_DetailWindow64x64_PlainCullingReference(benchmark::State& state)
{
    WindowScene& scene = Window();
    Camera& camera = *scene.camera;
    PlaceWindowCamera(camera);
    const FastPropertyName names[6] = {FastPropertyName("_maxDistanceSqr"), FastPropertyName("_CameraPosition"),
                                       FastPropertyName("_WaveAndDistance"), FastPropertyName("_WavingTint"),
                                       FastPropertyName("_CameraRight"), FastPropertyName("_CameraUp")};
    Matrix4x4f matrix;
    matrix.SetIdentity();
    IntermediateRendererList& list = camera.GetIntermediateRenderers();
    int visible = 0;
    size_t queued = 0;
    for (auto _ : state)
    {
        const Vector3f r = camera.GetTransformPtr()->GetPosition();
        Plane planes[kPlaneFrustumCount];
        ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);
        const float d2 = scene.distance * scene.distance;
        const float values[4] = {r.x, r.y, r.z, 1.0f / d2};
        MaterialPropertyBlock block;
        block.AddFloat(names[0].index, d2);
        for (int k = 1; k < 6; ++k)
            block.AddVector(names[k].index, values);
        visible = 0;
        for (size_t i = 0; i < scene.boxes.size(); ++i)
        {
            const AABB& box = scene.boxes[i];
            if (CalculateSqrDistancePointAABB(r, box) > d2 || !IntersectAABBFrustumFull(box, planes))
                continue;
            ++visible;
            if (MeshIntermediateRenderer* renderer = DrawMeshIntermediate(matrix, scene.meshes[i],
                                                                          PPtr<Material>(scene.material), 0, false, true, 0, &list))
            {
                renderer->SetPropertyBlock(block);
                renderer->ComputePropertiesHash();
            }
        }
        queued = list.GetCount();
        list.Clear();
        benchmark::DoNotOptimize(visible);
    }
    state.counters["queued"] = double(queued);
    state.counters["patches"] = double(scene.boxes.size());
    state.counters["visible"] = visible;
    if (scene.boxes.size() != 64 * 64 || visible == 0 || visible == int(scene.boxes.size()) || queued != size_t(visible))
        state.SkipWithError("expected every patch cached, some, not all, of them visible and each drawn");
}
BENCHMARK(BM_DetailWindow64x64_PlainCullingReference)->Unit(benchmark::kMicrosecond);

void BM_DetailWindow64x64_Render(benchmark::State& state)
{
    WindowScene& scene = Window();
    Camera& camera = *scene.camera;
    PlaceWindowCamera(camera);
    // A first pass refills what another camera pose dropped; the row then draws what the plain
    // test finds visible.
    scene.renderer->Render(camera, scene.distance, 0, 1);
    camera.GetIntermediateRenderers().Clear();
    const int visible = PlainVisible(scene, camera);
    size_t queued = 0;
    for (auto _ : state)
    {
        scene.renderer->Render(camera, scene.distance, 0, 1);
        queued = camera.GetIntermediateRenderers().GetCount();
        camera.GetIntermediateRenderers().Clear();
    }
    state.counters["patches"] = double(scene.renderer->GetCache(2).size());
    state.counters["queued"] = double(queued);
    state.counters["visible"] = visible;
    if (scene.renderer->GetCache(2).size() != 64 * 64 || scene.boxes.size() != 64 * 64)
        state.SkipWithError("expected every patch of the grid cached with a mesh");
    else if (visible == 0 || queued != size_t(visible))
        state.SkipWithError("expected one queued draw per visible patch");
}
BENCHMARK(BM_DetailWindow64x64_Render)->Unit(benchmark::kMicrosecond);

// ---- one patch mesh ----

namespace DetailBenchmarksDetail
{
struct PatchScene
{
    TerrainData* data = nullptr;
    Mesh* mesh = nullptr;
    int V = 0, I = 0;
};

PatchScene& Patch()
{
    static PatchScene scene;
    if (scene.data)
        return scene;
    // 8 x 8 patches of 16 x 16 cells, four billboards per cell: 1,024 quads per patch.
    scene.data = MakeGrassData(8, 16, 4, 0);
    scene.data->GetDetailDatabase().ComputePatchMeshSize(3, 4, 0, 1.0f, scene.V, scene.I);
    scene.mesh = NewMeshObject(kAwakeInstantiateOrCreateFromCode, kMemBaseObject);
    return scene;
}

const uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21}};
} // namespace DetailBenchmarksDetail

using DetailBenchmarksDetail::Patch;
using DetailBenchmarksDetail::PatchScene;

// The reference: the same dither, seeds, generator steps, height, normal and noise lookups and
// per-vertex values, written to plain arrays.
void BM_DetailPatchMesh1024_PlainGeneratorReference(benchmark::State& state)
{
    using DetailBenchmarksDetail::kBayer;
    PatchScene& scene = Patch();
    const DetailDatabase& d = scene.data->GetDetailDatabase();
    const Heightmap& map = scene.data->GetHeightmap();
    const Vector3f size = map.GetSize();
    const DetailPrototype& p = d.GetDetailPrototypes()[0];
    const int P = d.GetPatchCount(), S = d.GetPatchSamples(), px = 3, py = 4;
    const uint8_t* counts = d.GetPatch(px, py).numberOfObjects.data();
    std::vector<Vector3f> positions(size_t(scene.V)), normals(size_t(scene.V));
    std::vector<Vector4f> tangents(size_t(scene.V));
    std::vector<Vector2f> uv0(size_t(scene.V)), uv1(size_t(scene.V));
    std::vector<ColorRGBA32> colors(size_t(scene.V));
    std::vector<uint16_t> indices(size_t(scene.I));
    const float cells = float(P * S);
    for (auto _ : state)
    {
        size_t v = 0, n = 0;
        for (int j = 0; j < S; ++j)
            for (int i = 0; i < S; ++i)
            {
                const int objects = int(std::floor(float(counts[j * S + i]) + (kBayer[j & 7][i & 7] + 0.5f) / 64.0f));
                uint32_t x = (uint32_t(P) * px + py) * 1013u + uint32_t(j * S + i);
                uint32_t y = x * 1812433253u + 1, z = y * 1812433253u + 1, w = z * 1812433253u + 1;
                const float ox = float(px) / float(P) + float(i) / cells, oz = float(py) / float(P) + float(j) / cells;
                for (int o = 0; o < objects; ++o)
                {
                    float f[2];
                    for (float& fk : f)
                    {
                        const uint32_t t = x ^ (x << 11);
                        x = y, y = z, z = w;
                        w = w ^ (w >> 19) ^ t ^ (t >> 8);
                        fk = float(w & 0x7FFFFF) * (1.0f / 8388608.0f);
                    }
                    const float nx = ox + f[0] / cells, nz = oz + f[1] / cells;
                    const Vector3f foot(size.x * nx, map.GetInterpolatedHeight(nx, nz), size.z * nz);
                    const float tb = (PerlinNoise2D(p.noiseSpread * foot.x, p.noiseSpread * foot.z) + 0.69f) / 1.483f;
                    const float hb = p.minHeight + (p.maxHeight - p.minHeight) * tb;
                    const float hw = (p.minWidth + (p.maxWidth - p.minWidth) * tb) * 0.5f;
                    const Vector3f normal = map.GetInterpolatedNormal(nx, nz);
                    const uint8_t g = uint8_t(std::min(1.0f, std::max(0.0f, p.healthyColor.g * tb + p.dryColor.g * (1 - tb))) * 255 + 0.5f);
                    const float cx[4] = {-hw, -hw, hw, hw}, cy[4] = {0, hb, hb, 0};
                    for (int k = 0; k < 4; ++k, ++v)
                    {
                        positions[v] = foot;
                        normals[v] = normal;
                        tangents[v] = Vector4f(cx[k], cy[k], 0, 0);
                        uv0[v] = p.uvs[size_t(k)];
                        uv1[v] = Vector2f(nx, nz);
                        colors[v] = ColorRGBA32{g, g, g, uint8_t(p.colors[size_t(k)].a * (g + 1) >> 8)};
                    }
                    for (int k = 0; k < 6; ++k)
                        indices[n + size_t(k)] = uint16_t(p.triangles[size_t(k)] + v - 4);
                    n += 6;
                }
            }
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["quads"] = double(scene.V / 4);
}
BENCHMARK(BM_DetailPatchMesh1024_PlainGeneratorReference)->Unit(benchmark::kMicrosecond);

void BM_DetailPatchMesh1024_GeneratePatchMesh(benchmark::State& state)
{
    PatchScene& scene = Patch();
    DetailDatabase& d = scene.data->GetDetailDatabase();
    const Vector3f size = scene.data->GetHeightmap().GetSize();
    for (auto _ : state)
        d.GeneratePatchMesh(*scene.mesh, 3, 4, size, 0, 1.0f, scene.V, scene.I);
    state.counters["quads"] = double(scene.mesh->GetVertexCount() / 4);
    if (scene.V != 4096 || scene.mesh->GetVertexCount() != 4096)
        state.SkipWithError("expected 1,024 quads");
}
BENCHMARK(BM_DetailPatchMesh1024_GeneratePatchMesh)->Unit(benchmark::kMicrosecond);

// Shadow casters on the recording device with its log off: sorting 5,000 caster parts against
// std::sort of 5,000 plain 64-bit keys, the caster culling and collection over 10,000 renderer
// nodes for a directional light, and a directional light's whole shadow map with 1,000 casters
// (CPU side). Compare medians of interleaved repetitions
// (--benchmark_enable_random_interleaving --benchmark_repetitions=5).

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Shadows/CameraShadows.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingRegistration.h"
#include "Runtime/Lighting/LightingServices.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/ActiveLights.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RenderersRegistration.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
int QualityShadows() { return 1; }
int QualityProjection() { return 1; }
int QualityCascades() { return 1; }
int QualityResolution() { return 2; }
float QualityDistance() { return 150.0f; }

struct ShadowScene
{
    Camera* camera = nullptr;
    Light* light = nullptr;
    Material* material = nullptr;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    CullingParameters parameters;
};

ShadowScene& Scene()
{
    static ShadowScene scene;
    if (scene.camera)
        return scene;
    RegisterObjectModelStartupCallbacks();
    AddModuleClassRegistrationHook(&RegisterScriptingClasses);
    RegisterTextureClasses();
    RegisterMaterialClasses();
    RegisterMeshClass();
    RegisterRendererClasses();
    RegisterLightingClasses();
    RegisterCameraClasses();
    RunStaticInitCallbacks();
    InitializeObjectModel();
    RunClassStaticInitializers();
    InitializeObjectModelGraphics();
    static GfxDeviceRecording device;
    device.SetLogEnabled(false);
    SetGfxDevice(&device);
    device.CreateBackBuffer(960, 640);
    Tintscript::InitShaderRuntime();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasRenderToTexture = caps.hasRenderToCubemap = true;
    caps.npotRT = 2;
    caps.maxRenderTextureSize = 4096;
    caps.videoMemoryMB = 512.0f;
    for (bool& supported : caps.supportsRenderTextureFormat)
        supported = true;
    LightingServices& services = GetLightingServices();
    services.GetShadows = &QualityShadows;
    services.GetShadowProjection = &QualityProjection;
    services.GetShadowCascades = &QualityCascades;
    services.GetShadowResolution = &QualityResolution;
    services.GetShadowDistance = &QualityDistance;
    RenderBufferManager::StaticInitialize();
    GetRenderManager().SetWindowRect(Rectf(0, 0, 960, 640));

    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemBaseObject, kCreateObjectDefault));
    shader->SetScript("Shader \"Bench/Caster\" { SubShader { Pass { Tags { \"LightMode\" = \"ShadowCaster\" } } } }");
    scene.material = Material::CreateMaterial(shader, 0);

    GameObject* eye = CreateGameObjectWithComponents("Eye", {"Transform", "Camera"});
    scene.camera = static_cast<Camera*>(eye->QueryComponentExactClass(ClassID::Camera));
    GetRenderManager().SetCurrentCamera(scene.camera);
    GameObject* sun = CreateGameObjectWithComponents("Sun", {"Transform", "Light"});
    sun->GetTransformPtr()->SetRotation(EulerToQuaternion(Vector3f(1.0f, 0.4f, 0.0f)));
    scene.light = static_cast<Light*>(sun->QueryComponentExactClass(ClassID::Light));
    scene.light->SetType(kLightTypeDirectional);
    scene.light->SetShadows(1);
    scene.light->AfterLoad(0);
    return scene;
}

// The first count renderers of the scene's pool (made on demand) as the dynamic source.
void UseNodes(ShadowScene& scene, int count)
{
    std::mt19937 random(count);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    while (int(scene.nodes.size()) < count)
    {
        GameObject* go = CreateGameObjectWithComponents("Caster", {"Transform", "MeshRenderer"});
        MeshRenderer* renderer = static_cast<MeshRenderer*>(go->QueryComponentExactClass(ClassID::MeshRenderer));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(scene.material), 0);
        const Vector3f centre(unit(random) * 200 - 100, unit(random) * 10, unit(random) * 200 - 20);
        go->GetTransformPtr()->SetPosition(centre);
        renderer->UpdateTransformInfo();
        renderer->ClearDirtyFlags();
        SceneNode node;
        node.renderer = renderer;
        scene.nodes.push_back(node);
        scene.bounds.push_back(AABB(centre, Vector3f(0.5f, 0.5f, 0.5f)));
    }
    scene.parameters = CullingParameters();
    scene.camera->FillCullingParameters(scene.parameters);
    scene.parameters.sources[kDynamicRenderers].nodes = scene.nodes.data();
    scene.parameters.sources[kDynamicRenderers].bounds = scene.bounds.data();
    scene.parameters.sources[kDynamicRenderers].count = count;
}

std::vector<ShadowCasterSortData> SortRecords(size_t count)
{
    std::mt19937 random(5);
    std::vector<ShadowCasterSortData> records(count);
    for (size_t i = 0; i < count; ++i)
        records[i] = {MakeShadowCasterSortKey(uint32_t(random() % 40), int(random() % 3), float(random() % 1000) / 1000.0f),
                      uint32_t(random() % 12) * 0x9E3779B1u, int(i), int(i)};
    return records;
}

void BM_SortShadowCasterParts(benchmark::State& state)
{
    const std::vector<ShadowCasterSortData> source = SortRecords(size_t(state.range(0)));
    std::vector<ShadowCasterSortData> records;
    for (auto _ : state)
    {
        state.PauseTiming();
        records = source;
        state.ResumeTiming();
        SortShadowCasterData(records.data(), records.size());
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(BM_SortShadowCasterParts)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_StdSortPlainKeys(benchmark::State& state)
{
    const std::vector<ShadowCasterSortData> records = SortRecords(size_t(state.range(0)));
    std::vector<uint64_t> source;
    for (const ShadowCasterSortData& r : records)
        source.push_back(r.Value());
    std::vector<uint64_t> keys;
    for (auto _ : state)
    {
        state.PauseTiming();
        keys = source;
        state.ResumeTiming();
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(BM_StdSortPlainKeys)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_CullAndCollectDirectionalCasters(benchmark::State& state)
{
    ShadowScene& scene = Scene();
    UseNodes(scene, int(state.range(0)));
    ShadowCullData data;
    SetupShadowCullData(*scene.camera, scene.camera->GetPosition(), nullptr, 0, false, &scene.parameters, data);
    std::vector<int> indices(scene.nodes.size());
    ShadowCasters casters(kMemTempAlloc);
    ShadowCasterParts parts(kMemTempAlloc);
    size_t collected = 0;
    for (auto _ : state)
    {
        VisibleNodeList lists[kVisibleListCount] = {};
        lists[kDynamicRenderers].indices = indices.data();
        lists[kDynamicRenderers].capacity = int(indices.size());
        casters.clear();
        parts.clear();
        MinMaxAABB casterBounds;
        CullShadowCasters(*scene.light, data, false, lists);
        CollectShadowCasters(*scene.light, data, lists, casterBounds, casters, parts);
        collected = casters.size();
        benchmark::DoNotOptimize(casters.data());
    }
    state.counters["casters"] = double(collected);
}
BENCHMARK(BM_CullAndCollectDirectionalCasters)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_RenderDirectionalShadowMap(benchmark::State& state)
{
    ShadowScene& scene = Scene();
    UseNodes(scene, int(state.range(0)));
    ShadowCullData data;
    SetupShadowCullData(*scene.camera, scene.camera->GetPosition(), nullptr, 0, false, &scene.parameters, data);
    ActiveLight active;
    active.light = scene.light;
    active.screenRect = Rectf(0, 0, 1, 1);
    const MinMaxAABB receivers(Vector3f(-100, -1, -20), Vector3f(100, 10, 180));
    int drawn = 0;
    for (auto _ : state)
    {
        Matrix4x4f matrices[4];
        ShadowCascadeInfo info;
        GetGfxDevice().GetFrameStats().counters.shadowCasters = 0;
        RenderTexture* map = RenderShadowMaps(data, info, active, receivers, matrices);
        drawn = GetGfxDevice().GetFrameStats().counters.shadowCasters;
        GetRenderBufferManager().ReleaseTempBuffer(map);
    }
    state.counters["drawn"] = double(drawn);
}
BENCHMARK(BM_RenderDirectionalShadowMap)->Arg(1000)->Unit(benchmark::kMicrosecond);
}

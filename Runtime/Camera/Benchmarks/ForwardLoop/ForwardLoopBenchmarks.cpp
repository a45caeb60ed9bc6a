// Sorting 10,000 forward pass entries (opaque and transparent orderings) over 8,000 queue entries
// with 4 sorting layers, 3 render queues, 40 materials of 8 shaders, a few lightmaps and static
// batches and random distances, against std::sort of 10,000 random 32-bit keys in the same run.
// Each iteration sorts a fresh copy of the unsorted input. Also: the shadow collector's items for
// 1,000 shadow-range objects of 20 materials (build and sort, on the recording device). Compare medians of interleaved
// repetitions (--benchmark_enable_random_interleaving --benchmark_repetitions=5).

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/ForwardLoopShadows.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/ActiveLights.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Lighting/LightingRegistration.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Renderers/RenderersRegistration.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <random>
#include <vector>

namespace
{
const int kPassCount = 10000;

struct SortInput
{
    RenderObjectQueue queue;
    std::vector<ForwardPassEntry> passes;
    std::vector<uint32_t> keys;
};

const SortInput& Input()
{
    static SortInput* input = nullptr;
    if (input)
        return *input;
    RegisterObjectModelStartupCallbacks();
    AddModuleClassRegistrationHook(&RegisterScriptingClasses);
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
    Tintscript::InitShaderRuntime();

    std::vector<Shader*> shaders;
    for (int i = 0; i < 8; ++i)
        shaders.push_back(static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemBaseObject, kCreateObjectDefault)));
    std::vector<Material*> materials;
    for (int i = 0; i < 40; ++i)
        materials.push_back(static_cast<Material*>(Object::Produce(ClassID::Material, 0, kMemBaseObject, kCreateObjectDefault)));

    input = new SortInput;
    std::mt19937 random(7);
    const int16_t queues[3] = {1000, 2000, 2450};
    // 8,000 objects: three quarters draw one pass, a quarter two (10,000 entries).
    const int objects = 8000;
    for (int i = 0; i < objects; ++i)
    {
        RenderObjectEntry& e = *input->queue.Append();
        const int m = int(random() % materials.size());
        e.material = materials[size_t(m)];
        e.shader = shaders[size_t(m % 8)];
        e.renderQueue = queues[random() % 3];
        e.subsetIndex = 0;
        e.subShaderIndex = -1;
        e.materialIndex = uint16_t(random() % 3);
        e.lightmapIndex = random() % 4 == 0 ? uint16_t(random() % 3) : 255;
        e.staticBatchIndex = random() % 8 == 0 ? 1 + random() % 4 : 0;
        e.sortDistance = -float(random() % 100000) * 0.01f;
        e.viewDepth = 0.0f;
        e.node = nullptr;
        e.layeringValue = uint32_t(random() % 4) | (uint32_t(random() % 3) << 16);
        ForwardPassEntry p;
        p.objectIndex = i;
        const bool two = i % 4 == 0;
        p.flags = (4u << ForwardPassEntry::kLightModeShift) | ForwardPassEntry::kFirstPassOfObject |
                  (two ? uint32_t(ForwardPassEntry::kObjectHasManyPasses) : 0u);
        input->passes.push_back(p);
        if (two)
        {
            p.flags = 1u | (5u << ForwardPassEntry::kLightModeShift) | ForwardPassEntry::kObjectHasManyPasses;
            input->passes.push_back(p);
        }
    }
    input->passes.resize(kPassCount);
    std::shuffle(input->passes.begin(), input->passes.end(), random);
    for (int i = 0; i < kPassCount; ++i)
        input->keys.push_back(uint32_t(random()));
    return *input;
}

void BM_ForwardPassSort(benchmark::State& state, bool opaque)
{
    const SortInput& input = Input();
    std::vector<ForwardPassEntry> work(input.passes.size());
    for (auto _ : state)
    {
        std::copy(input.passes.begin(), input.passes.end(), work.begin());
        SortForwardPasses(work.data(), work.size(), input.queue.data(), opaque);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPassCount);
}

void BM_ForwardPassSortOpaque(benchmark::State& state) { BM_ForwardPassSort(state, true); }
void BM_ForwardPassSortTransparent(benchmark::State& state) { BM_ForwardPassSort(state, false); }

// The reference: std::sort of as many random 32-bit keys.
void BM_StdSortKeys(benchmark::State& state)
{
    const SortInput& input = Input();
    std::vector<uint32_t> work(input.keys.size());
    for (auto _ : state)
    {
        std::copy(input.keys.begin(), input.keys.end(), work.begin());
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPassCount);
}
class KeyRenderer : public BaseRenderer
{
public:
    explicit KeyRenderer(uint32_t mesh) : BaseRenderer(kRendererIntermediate), meshID(mesh) { ClearDirtyFlags(); }
    void Render(int, const ChannelAssigns&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    uint32_t GetMeshID() const override { return meshID; }
    uint32_t meshID;
};

void BM_BuildShadowCollectorItems(benchmark::State& state)
{
    Input();
    const int objects = 1000;
    GameObject* eye = CreateGameObjectWithComponents("Eye", {"Transform", "Camera"});
    Camera* camera = static_cast<Camera*>(eye->QueryComponentExactClass(ClassID::Camera));
    CameraRenderLoop* loop = CameraRenderLoop::Create(*camera);
    std::vector<Material*> materials;
    for (int i = 0; i < 20; ++i)
    {
        const std::string text = "Shader \"Bench/Collector " + std::to_string(i) +
                                 "\" { Properties { _Color (\"c\", Color) = (1,1,1,1) } SubShader { Pass { Tags { "
                                 "\"LightMode\" = \"ShadowCollector\" } Color [_Color] } } }";
        Material* material = Material::CreateFromShaderText(text.c_str(), 0);
        if (!material)
        {
            state.SkipWithError("no collector material");
            return;
        }
        material->SetColor(FastPropertyName("_Color"), ColorRGBA(float(i) / 20.0f, 0, 0, 1));
        materials.push_back(material);
    }
    std::mt19937 random(11);
    std::vector<std::unique_ptr<KeyRenderer>> renderers;
    std::vector<VisibleRenderer> visible(objects);
    RenderObjectQueue queue;
    ForwardLoopCall call(*loop, queue);
    call.Init();
    for (int i = 0; i < objects; ++i)
    {
        renderers.emplace_back(new KeyRenderer(uint32_t(random() % 50)));
        const Vector3f position(float(random() % 200) - 100.0f, float(random() % 20), float(random() % 300) + 1.0f);
        VisibleRenderer& v = visible[size_t(i)];
        v.worldMatrix.SetTranslate(position);
        v.worldAABB = AABB(position, Vector3f(0.5f, 0.5f, 0.5f));
        v.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        v.invScale = 1.0f;
        v.transformType = int(random() % 2);
        v.renderer = renderers.back().get();
        v.lodFade = 0.0f;
        RenderObjectEntry& e = *queue.Append();
        std::memset(&e, 0, sizeof(e));
        e.material = materials[random() % materials.size()];
        e.shader = e.material->GetShader();
        e.node = &v;
        ForwardObjectInfo info = {1.0f, 0.0f, 0, 0};
        call.objectInfos.push_back(info);
        call.shadowRangeObjects.push_back(i);
    }
    std::vector<ShadowCollectorItem> items(static_cast<size_t>(objects));
    size_t count = 0;
    for (auto _ : state)
    {
        count = BuildShadowCollectorItems(call, items.data());
        benchmark::DoNotOptimize(items.data());
        benchmark::ClobberMemory();
    }
    if (count != size_t(objects))
        state.SkipWithError("objects without a collector pass");
    state.SetItemsProcessed(int64_t(state.iterations()) * objects);
    CameraRenderLoop::Destroy(loop);
}
// One pre-pass loop call over 200 objects of 10 materials and 8 on-screen point lights (each a
// light pass and a stencil mark), the recording device's log off. The light volume meshes are
// built-in resources this process does not load, so the shapes' draws are left out.
void BM_PrePassLoop(benchmark::State& state)
{
    Input();
    const int objects = 200;
    GetRenderManager().SetWindowRect(Rectf(0, 0, 640, 480));
    GameObject* eye = CreateGameObjectWithComponents("Eye", {"Transform", "Camera"});
    Camera* camera = static_cast<Camera*>(eye->QueryComponentExactClass(ClassID::Camera));
    GetRenderManager().SetCurrentCamera(camera);
    CameraRenderLoop* loop = CameraRenderLoop::Create(*camera);
    loop->worldToCamera = camera->GetWorldToCameraMatrix();
    ScriptMapper* mapper =
        static_cast<ScriptMapper*>(Object::Produce(ClassID::ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerSlot::ScriptMapper, mapper);
    Material* lighting = Material::CreateFromShaderText(
        "Shader \"Hidden/Internal-PrePassLighting\" { Properties { _LightTexture0 (\"t\", 2D) = \"white\" {} } "
        "SubShader { Pass { Blend DstColor Zero Color (1,1,1,1) } Pass { Blend One One Color (1,1,1,1) } } }", 0);
    if (!lighting)
    {
        state.SkipWithError("no lighting shader");
        return;
    }
    mapper->AddShader(lighting->GetShader(), "Hidden/Internal-PrePassLighting");
    std::vector<Material*> materials;
    for (int i = 0; i < 10; ++i)
    {
        const std::string text = "Shader \"Bench/PrePass " + std::to_string(i) +
                                 "\" { SubShader { Pass { Tags { \"LightMode\" = \"PrePassBase\" } Color (1,1,1,1) } "
                                 "Pass { Tags { \"LightMode\" = \"PrePassFinal\" } Color (1,1,1,1) } } }";
        materials.push_back(Material::CreateFromShaderText(text.c_str(), 0));
    }
    std::mt19937 random(13);
    std::vector<std::unique_ptr<KeyRenderer>> renderers;
    CullResults results;
    results.visibleRenderers.resize(objects);
    RenderObjectQueue queue;
    for (int i = 0; i < objects; ++i)
    {
        renderers.emplace_back(new KeyRenderer(uint32_t(random() % 50)));
        const Vector3f position(float(random() % 40) - 20.0f, float(random() % 20) - 10.0f, float(random() % 60) + 5.0f);
        VisibleRenderer& v = results.visibleRenderers[size_t(i)];
        v.worldMatrix.SetTranslate(position);
        v.worldAABB = AABB(position, Vector3f(0.5f, 0.5f, 0.5f));
        v.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        v.invScale = 1.0f;
        v.transformType = 0;
        v.renderer = renderers.back().get();
        v.lodFade = 0.0f;
        RenderObjectEntry& e = *queue.Append();
        std::memset(&e, 0, sizeof(e));
        e.material = materials[random() % materials.size()];
        e.shader = e.material->GetShader();
        e.subShaderIndex = -1;
        e.renderQueue = 2000;
        e.lightmapIndex = uint16_t(random() % 4 == 0 ? 1 : 255);
        e.node = &v;
        e.viewDepth = position.z;
        e.sortDistance = -position.z * position.z;
    }
    loop->cullResults = &results;
    ActiveLights lights;
    std::vector<GameObject*> lightObjects;
    for (int i = 0; i < 8; ++i)
    {
        GameObject* go = CreateGameObjectWithComponents("Point", {"Transform", "Light"});
        lightObjects.push_back(go);
        Light* light = static_cast<Light*>(go->QueryComponentExactClass(ClassID::Light));
        light->SetType(kLightPoint);
        light->SetRange(6.0f);
        go->QueryComponent<Transform>()->SetPosition(Vector3f(float(i) * 4.0f - 16.0f, 0.0f, 20.0f));
        ActiveLight active;
        active.light = light;
        active.type = kLightPoint;
        active.onScreen = true;
        active.cullingMask = ~0u;
        active.screenRect = Rectf(0.4f, 0.4f, 0.2f, 0.2f);
        lights.lights.push_back(active);
    }
    lights.numOnScreenPointLights = 8;
    for (auto _ : state)
    {
        RenderObjectQueue* leftOver = nullptr;
        RenderTexture *depth = nullptr, *depthNormals = nullptr, *shadow = nullptr;
        bool separate = false;
        RunPrePassLoop(*loop, queue, leftOver, depth, depthNormals, shadow, lights, false, separate);
        delete leftOver;
        CameraRenderLoop::ReleaseTemporaryTextures(*loop);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * objects);
    CameraRenderLoop::Destroy(loop);
    GetRenderManager().SetCurrentCamera(nullptr);
}
} // namespace

BENCHMARK(BM_PrePassLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildShadowCollectorItems)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForwardPassSortOpaque)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForwardPassSortTransparent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdSortKeys)->Unit(benchmark::kMicrosecond);

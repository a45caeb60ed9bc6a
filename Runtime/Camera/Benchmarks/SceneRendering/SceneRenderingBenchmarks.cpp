// The halo manager's draw of 3,000 halos into the dynamic buffer against a plain loop that
// transforms the same points by the view matrix and writes 21 vertices each; the flare manager's
// brightness step for 100 flares with a ray-cast service that reports nothing; a projector's draw
// over 1,000 visible renderers. All on the recording device with its log off. Compare medians of
// interleaved repetitions (--benchmark_enable_random_interleaving --benchmark_repetitions=5).

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/SceneRenderingRegistration.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Lighting/LightingRegistration.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RenderersRegistration.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
struct World
{
    Camera* camera;
    HaloManager* halos;
    Material* material;
    GfxDeviceRecording* device;
};

World& Start()
{
    static World* world = nullptr;
    if (world)
        return *world;
    RegisterObjectModelStartupCallbacks();
    AddModuleClassRegistrationHook(&RegisterScriptingClasses);
    RegisterMaterialClasses();
    RegisterMeshClass();
    RegisterRendererClasses();
    RegisterLightingClasses();
    RegisterCameraClasses();
    RegisterSceneRenderingClasses();
    RunStaticInitCallbacks();
    InitializeObjectModel();
    RunClassStaticInitializers();
    InitializeObjectModelGraphics();
    static GfxDeviceRecording device;
    device.SetLogEnabled(false);
    SetGfxDevice(&device);
    device.CreateBackBuffer(1280, 720);
    Tintscript::InitShaderRuntime();
    GetRenderManager().SetWindowRect(Rectf(0, 0, 1280, 720));

    world = new World;
    world->device = &device;
    GameObject* eye = CreateGameObjectWithComponents("Eye", {"Transform", "Camera"});
    world->camera = static_cast<Camera*>(eye->QueryComponentExactClass(ClassID::Camera));
    world->halos = static_cast<HaloManager*>(Object::Produce(ClassID::HaloManager, 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerSlot::HaloManager, world->halos);
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemBaseObject, kCreateObjectDefault));
    shader->SetScript("Shader \"Bench\" { SubShader { Pass { Blend One One } } }");
    world->material = Material::CreateMaterial(shader, 0);
    SetHaloMaterial(world->material);
    GetFlareManager().SetMaterial(world->material);
    return *world;
}

std::vector<Vector3f> HaloPoints()
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> spread(-50.0f, 50.0f), depth(20.0f, 200.0f);
    std::vector<Vector3f> points(3000);
    for (Vector3f& p : points)
        p = Vector3f(spread(random), spread(random), depth(random));
    return points;
}

void BM_HaloManagerRender3000(benchmark::State& state)
{
    World& world = Start();
    static bool filled = false;
    if (!filled)
    {
        filled = true;
        for (const Vector3f& p : HaloPoints())
            world.halos->UpdateHalo(world.halos->AddHalo(), p, ColorRGBA32{200, 150, 100, 255}, 2.0f, 1u);
    }
    CullResults results;
    ScopedCurrentCamera current(world.camera);
    for (auto _ : state)
    {
        world.halos->RenderRenderable(results);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 3000);
}
BENCHMARK(BM_HaloManagerRender3000)->Unit(benchmark::kMicrosecond);

struct PlainHaloVertex
{
    Vector3f position;
    uint32_t color;
    float u, v;
};

void BM_PlainHaloLoop3000(benchmark::State& state)
{
    World& world = Start();
    const std::vector<Vector3f> points = HaloPoints();
    std::vector<PlainHaloVertex> out(points.size() * 21);
    const Matrix4x4f view = world.camera->GetWorldToCameraMatrix();
    for (auto _ : state)
    {
        PlainHaloVertex* p = out.data();
        for (const Vector3f& point : points)
        {
            const Vector3f v = view.MultiplyPoint3(point);
            for (int k = 0; k < 21; ++k)
                p[k] = PlainHaloVertex{Vector3f(v.x + float(k & 1), v.y, v.z), 0xffffffffu, 0.5f, 0.5f};
            p += 21;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 3000);
}
BENCHMARK(BM_PlainHaloLoop3000)->Unit(benchmark::kMicrosecond);

class ClearRaycast : public IRaycast
{
public:
    bool Raycast(const Vector3f&, const Vector3f&, float, uint32_t, RaycastHitRecord&) override { return false; }
    size_t BatchedRaycast(const PointPairRecord*, size_t, BatchedRaycastHitRecord*, uint32_t, bool) override { return 0; }
};

void BM_FlareUpdateBrightness100(benchmark::State& state)
{
    World& world = Start();
    static bool filled = false;
    if (!filled)
    {
        filled = true;
        FlareManager& flares = GetFlareManager();
        flares.AddCamera(*world.camera);
        std::mt19937 random(3);
        std::uniform_real_distribution<float> spread(-20.0f, 20.0f);
        for (int i = 0; i < 100; ++i)
            flares.UpdateFlare(flares.AddFlare(), PPtr<Flare>(), Vector3f(spread(random), spread(random), 50.0f), i % 10 == 0,
                               1.0f, ColorRGBA{1, 1, 1, 1}, 3.0f, 1u, 6u);
    }
    ClearRaycast raycast;
    SetPhysXRaycast(&raycast);
    for (auto _ : state)
        GetFlareManager().UpdateBrightness(*world.camera);
    SetPhysXRaycast(nullptr);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_FlareUpdateBrightness100)->Unit(benchmark::kMicrosecond);

void BM_ProjectorRender1000Renderers(benchmark::State& state)
{
    World& world = Start();
    static Projector* projector = nullptr;
    static CullResults* results = nullptr;
    if (!projector)
    {
        GameObject* owner = CreateGameObjectWithComponents("Projector", {"Transform", "Projector"});
        owner->GetTransformPtr()->SetPosition(Vector3f(0, 0, -10));
        projector = static_cast<Projector*>(owner->QueryComponentExactClass(ClassID::Projector));
        projector->SetMaterial(PPtr<Material>(world.material));
        results = new CullResults;
        std::mt19937 random(11);
        std::uniform_real_distribution<float> spread(-30.0f, 30.0f);
        for (int i = 0; i < 1000; ++i)
        {
            GameObject* go = CreateGameObjectWithComponents("Receiver", {"Transform", "MeshRenderer"});
            BaseRenderer* renderer = static_cast<MeshRenderer*>(go->QueryComponentExactClass(ClassID::MeshRenderer));
            static_cast<MeshRenderer*>(renderer)->SetMaterialCount(1);
            static_cast<MeshRenderer*>(renderer)->SetMaterial(PPtr<Material>(world.material), 0);
            VisibleRenderer visible = {};
            const Vector3f centre(spread(random), spread(random), 20.0f + spread(random));
            visible.worldMatrix.SetTranslate(centre);
            visible.worldAABB = AABB(centre, Vector3f(0.5f, 0.5f, 0.5f));
            visible.renderer = renderer;
            results->visibleRenderers.push_back(visible);
        }
    }
    ScopedCurrentCamera current(world.camera);
    for (auto _ : state)
        projector->RenderRenderable(*results);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ProjectorRender1000Renderers)->Unit(benchmark::kMicrosecond);
} // namespace

// Per-camera light culling (CullLights of 64 lights, then the candidate lists of 2,000 visible
// renderers), ComputeForwardLights for 2,000 renderers of 8 candidates each (with the live-block
// change it leaves, counted by the memory manager), and light-probe interpolation over a
// 1,000-probe grid (10 x 10 x 10, six cells per grid cube) along a random walk with the
// renderer's cell hint, and from a cold start. Run on the recording device with its log off.
// The shader warm-up over the built-in shaders of the game's Data folder on the ES 2.0 and ES 3.0
// devices (Mesa): cold (freshly made shaders, never drawn, Mesa's own shader cache off) and again
// once every variant has been drawn; and, for comparison, making those shaders.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESCallLayers.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightingRegistration.h"
#include "Runtime/Lighting/ShaderWarmup.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RenderersRegistration.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Runtime/Rendering/Tests/CullingTestSupport.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
GfxDeviceRecording* g_Device = nullptr;

void Start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RegisterObjectModelStartupCallbacks();
    AddModuleClassRegistrationHook(&RegisterScriptingClasses);
    RegisterMaterialClasses();
    RegisterMeshClass();
    RegisterRendererClasses();
    RegisterLightingClasses();
    RunStaticInitCallbacks();
    InitializeObjectModel();
    RunClassStaticInitializers();
    InitializeObjectModelGraphics();
    g_Device = new GfxDeviceRecording();
    g_Device->SetLogEnabled(false);
    SetGfxDevice(g_Device);
    Tintscript::InitShaderRuntime();
}

CullingParameters Camera()
{
    CullingParameters p = PerspectiveCullingParameters(60.0f, 1.5f, 0.3f, 200.0f);
    p.viewDirection = Vector3f(0, 0, -1);
    p.nearClip = 0.3f;
    p.farClip = 200.0f;
    return p;
}

struct LightScene
{
    std::vector<Light*> lights;
    std::vector<AABB> worldBoxes;
    MeshRenderer* renderer = nullptr;
};

LightScene& Scene()
{
    static LightScene scene;
    if (!scene.lights.empty())
        return scene;
    Start();
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 64; ++i)
    {
        GameObject* go = GameObject::Internal_CreateGameObject("Light");
        Transform* t = go->QueryComponent<Transform>();
        t->SetPosition(Vector3f(unit(rng) * 160 - 80, unit(rng) * 60 - 30, -unit(rng) * 190));
        t->SetRotation(EulerToQuaternion(Vector3f(unit(rng) * 6.28f, unit(rng) * 6.28f, 0)));
        Light* light = static_cast<Light*>(Object::Produce(ClassID::Light, 0, kMemBaseObject, kCreateObjectDefault));
        light->Reset();
        go->AddComponentInternal(*light);
        light->SetType(i < 4 ? kLightTypeDirectional : (i % 3 == 0 ? kLightSpot : kLightPoint));
        light->SetRange(5 + unit(rng) * 25);
        light->SetSpotAngle(20 + unit(rng) * 80);
        light->AfterLoad(0);
        scene.lights.push_back(light);
    }
    for (int i = 0; i < 2000; ++i)
    {
        const Vector3f c(unit(rng) * 160 - 80, unit(rng) * 60 - 30, -unit(rng) * 190);
        scene.worldBoxes.push_back(AABB(c, Vector3f(0.5f + unit(rng) * 2, 0.5f + unit(rng) * 2, 0.5f + unit(rng) * 2)));
    }
    GameObject* go = GameObject::Internal_CreateGameObject("Renderer");
    scene.renderer = static_cast<MeshRenderer*>(Object::Produce(ClassID::MeshRenderer, 0, kMemBaseObject, kCreateObjectDefault));
    scene.renderer->Reset();
    go->AddComponentInternal(*scene.renderer);
    return scene;
}

void BM_CullLightsAndRendererIndices(benchmark::State& state)
{
    LightScene& scene = Scene();
    const CullingParameters params = Camera();
    ActiveLights active;
    DynamicArray<uint32_t> indices(kMemCulling);
    indices.Reserve(scene.worldBoxes.size() * 8);
    size_t total = 0;
    for (auto _ : state)
    {
        CullLights(params, active);
        indices.clear();
        for (const AABB& box : scene.worldBoxes)
        {
            Matrix4x4f m;
            m.SetTranslate(box.GetCenter());
            ComputeRendererLightIndices(active, box, AABB(Vector3f(0, 0, 0), box.GetExtent()), m, 1.0f, kRendererMesh,
                                        1u, false, false, indices);
        }
        total = indices.size();
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["activeLights"] = double(active.lights.size());
    state.counters["indices"] = double(total);
}
BENCHMARK(BM_CullLightsAndRendererIndices)->Unit(benchmark::kMicrosecond);

void BM_ComputeForwardLights(benchmark::State& state)
{
    LightScene& scene = Scene();
    ActiveLights active;
    CullLights(Camera(), active);
    // Eight candidates per renderer from the on-screen lights, ascending.
    std::vector<uint32_t> candidates;
    const uint32_t onScreen = uint32_t(active.NumOnScreen());
    for (uint32_t i = 0; i < std::min(onScreen, 8u); ++i)
        candidates.push_back(i);
    std::vector<VisibleRenderer> records(scene.worldBoxes.size());
    for (size_t i = 0; i < records.size(); ++i)
    {
        VisibleRenderer& r = records[i];
        r.worldMatrix.SetTranslate(scene.worldBoxes[i].GetCenter());
        r.worldAABB = scene.worldBoxes[i];
        r.localAABB = AABB(Vector3f(0, 0, 0), scene.worldBoxes[i].GetExtent());
        r.invScale = 1.0f;
        r.transformType = 0;
        r.renderer = scene.renderer;
        r.lodFade = 0.0f;
    }
    DynamicArray<uint8_t> buffer(kMemCulling);
    // One pass to grow the buffer and the importance array to their working sizes.
    for (const VisibleRenderer& r : records)
        ComputeForwardLights(buffer, candidates.data(), int(candidates.size()), active, r, false, false, false, 4,
                             false, ColorRGBA(0.2f, 0.2f, 0.2f, 1));
    GetMemoryManager().SetLiveAllocationCounting(true);
    const int64_t before = GetMemoryManager().GetLiveAllocationCount(kMemCulling) +
                           GetMemoryManager().GetLiveAllocationCount(kMemDynamicArray);
    const uint8_t* data = buffer.data();
    bool moved = false;
    for (auto _ : state)
    {
        buffer.clear();
        for (const VisibleRenderer& r : records)
            ComputeForwardLights(buffer, candidates.data(), int(candidates.size()), active, r, false, false, false, 4,
                                 false, ColorRGBA(0.2f, 0.2f, 0.2f, 1));
        moved |= buffer.data() != data;
        benchmark::DoNotOptimize(buffer.data());
    }
    const int64_t after = GetMemoryManager().GetLiveAllocationCount(kMemCulling) +
                          GetMemoryManager().GetLiveAllocationCount(kMemDynamicArray);
    GetMemoryManager().SetLiveAllocationCounting(false);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(records.size()));
    state.counters["candidates"] = double(candidates.size());
    state.counters["liveBlockChange"] = double(after - before);
    state.counters["bufferMoved"] = moved ? 1.0 : 0.0;
}
BENCHMARK(BM_ComputeForwardLights)->Unit(benchmark::kMicrosecond);

// A 10 x 10 x 10 probe grid, each grid cube split into six cells around its main diagonal;
// faces on the hull name their own cell as the neighbour (the walks stay inside).
LightProbes* ProbeGrid()
{
    static LightProbes* probes = nullptr;
    if (probes)
        return probes;
    Start();
    const int n = 10;
    std::vector<Vector3f> positions;
    std::vector<LightProbeCoefficients> coefficients;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                positions.push_back(Vector3f(float(x), float(y), float(z)));
                LightProbeCoefficients c;
                for (int k = 0; k < 27; ++k)
                    c.sh[k] = 0.01f * float(k + x + y + z);
                coefficients.push_back(c);
            }
    auto index = [n](int x, int y, int z) { return x + n * (y + n * z); };
    std::vector<LightProbeTetrahedron> cells;
    const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int z = 0; z + 1 < n; ++z)
        for (int y = 0; y + 1 < n; ++y)
            for (int x = 0; x + 1 < n; ++x)
                for (const auto& perm : perms)
                {
                    int p[3] = {x, y, z};
                    LightProbeTetrahedron cell;
                    cell.indices[0] = index(p[0], p[1], p[2]);
                    for (int s = 0; s < 2; ++s)
                    {
                        ++p[perm[s]];
                        cell.indices[1 + s] = index(p[0], p[1], p[2]);
                    }
                    cell.indices[3] = index(x + 1, y + 1, z + 1);
                    const Vector3f& p3 = positions[size_t(cell.indices[3])];
                    const Vector3f e0 = positions[size_t(cell.indices[0])] - p3, e1 = positions[size_t(cell.indices[1])] - p3,
                                   e2 = positions[size_t(cell.indices[2])] - p3;
                    const float det = Dot(e0, Cross(e1, e2));
                    const Vector3f rows[3] = {Cross(e1, e2) / det, Cross(e2, e0) / det, Cross(e0, e1) / det};
                    for (int r = 0; r < 3; ++r)
                    {
                        cell.matrix.Get(r, 0) = rows[r].x;
                        cell.matrix.Get(r, 1) = rows[r].y;
                        cell.matrix.Get(r, 2) = rows[r].z;
                        cell.matrix.Get(r, 3) = 0;
                    }
                    cells.push_back(cell);
                }
    std::map<std::array<int, 3>, std::vector<std::pair<int, int>>> faces;
    for (size_t c = 0; c < cells.size(); ++c)
        for (int i = 0; i < 4; ++i)
        {
            std::array<int, 3> key;
            int k = 0;
            for (int j = 0; j < 4; ++j)
                if (j != i)
                    key[size_t(k++)] = cells[c].indices[j];
            std::sort(key.begin(), key.end());
            faces[key].push_back({int(c), i});
        }
    for (const auto& face : faces)
    {
        const auto& users = face.second;
        for (const auto& user : users)
        {
            int other = user.first;
            for (const auto& candidate : users)
                if (candidate.first != user.first)
                    other = candidate.first;
            cells[size_t(user.first)].neighbors[user.second] = other;
        }
    }
    std::vector<Vector3f> rays(positions.size(), Vector3f(0, 0, 1));
    probes = static_cast<LightProbes*>(Object::Produce(ClassID::LightProbes, 0, kMemBaseObject, kCreateObjectDefault));
    probes->SetData(positions, coefficients, cells, rays);
    return probes;
}

std::vector<Vector3f> RandomWalk(size_t count)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> step(-0.05f, 0.05f);
    std::vector<Vector3f> walk;
    Vector3f p(4.5f, 4.5f, 4.5f);
    for (size_t i = 0; i < count; ++i)
    {
        p = p + Vector3f(step(rng), step(rng), step(rng));
        p.x = std::min(std::max(p.x, 0.1f), 8.9f);
        p.y = std::min(std::max(p.y, 0.1f), 8.9f);
        p.z = std::min(std::max(p.z, 0.1f), 8.9f);
        walk.push_back(p);
    }
    return walk;
}

void BM_InterpolatedLightProbeWalk(benchmark::State& state)
{
    LightProbes* probes = ProbeGrid();
    const std::vector<Vector3f> walk = RandomWalk(10000);
    float sh[27], weights[4], t;
    for (auto _ : state)
    {
        int cell = -1;
        for (const Vector3f& p : walk)
        {
            probes->GetInterpolatedLightProbe(p, nullptr, sh, cell, weights, t);
            benchmark::DoNotOptimize(sh[0]);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(walk.size()));
    state.counters["cells"] = probes->GetCellCount();
}
BENCHMARK(BM_InterpolatedLightProbeWalk)->Unit(benchmark::kMicrosecond);

void BM_InterpolatedLightProbeCold(benchmark::State& state)
{
    LightProbes* probes = ProbeGrid();
    const std::vector<Vector3f> walk = RandomWalk(1000);
    float sh[27], weights[4], t;
    for (auto _ : state)
    {
        for (const Vector3f& p : walk)
        {
            int cell = -1; // every search starts at cell 0
            probes->GetInterpolatedLightProbe(p, nullptr, sh, cell, weights, t);
            benchmark::DoNotOptimize(sh[0]);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(walk.size()));
}
BENCHMARK(BM_InterpolatedLightProbeCold)->Unit(benchmark::kMicrosecond);

// The texts of the shaders the game's description builds into its Data folder ("source" lines
// naming a .shader file).
std::vector<std::string> BuiltinShaderTexts()
{
    const std::string folder = std::string(VOREL_SOURCE_DIR) + "/Game/Data/";
    std::ifstream description(folder + "Game.description");
    const std::string key = "source = \"";
    std::vector<std::string> texts;
    std::string line;
    while (std::getline(description, line))
    {
        size_t at = line.find(key);
        if (at == std::string::npos)
            continue;
        at += key.size();
        const std::string relative = line.substr(at, line.find('"', at) - at);
        if (relative.size() < 7 || relative.compare(relative.size() - 7, 7, ".shader") != 0)
            continue;
        std::ifstream file(folder + relative, std::ios::binary);
        texts.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    if (texts.empty())
        abort();
    return texts;
}

// One GL ES device of a level with its own context and target. The shaders are made while it is
// current and deleted before another device's benchmark runs, so a warm-up sees only its own.
struct WarmupDevice
{
    GLTestContext context;
    std::unique_ptr<GfxDevice> device;
    GraphicsCaps caps;
    GLESTestTarget target;
    std::vector<Shader*> shaders;

    static WarmupDevice& Get(int level)
    {
        static WarmupDevice* devices[4] = {};
        Start();
        if (!devices[level])
            devices[level] = new WarmupDevice(level);
        WarmupDevice& d = *devices[level];
        d.context.MakeCurrent();
        GetGraphicsCaps() = d.caps;
        SetGfxDevice(d.device.get());
        d.device->InvalidateState();
        d.target.Bind();
        d.device->SetViewport(0, 0, 64, 64);
        return d;
    }

    explicit WarmupDevice(int level)
    {
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        const GraphicsCaps saved = GetGraphicsCaps();
        device.reset(CreateBenchmarkDeviceGLES(context, level));
        caps = GetGraphicsCaps();
        GetGraphicsCaps() = saved;
        target.Create(64, 64);
    }

    void Load(const std::vector<std::string>& texts)
    {
        for (const std::string& text : texts)
        {
            Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemBaseObject, kCreateObjectDefault));
            shader->SetScript(text);
            shaders.push_back(shader);
        }
    }

    void Unload()
    {
        for (Shader* shader : shaders)
            DeleteObjectLocked(shader);
        shaders.clear();
        glFinish();
    }

    // Back to the recording device of the other benchmarks.
    void Leave(const GraphicsCaps& recordingCaps)
    {
        Unload();
        GetGraphicsCaps() = recordingCaps;
        SetGfxDevice(g_Device);
    }
};

void Report(benchmark::State& state, const ShaderWarmupResult& result)
{
    state.counters["shaders"] = result.shaders;
    state.counters["combinations"] = result.combinations;
}

// Every iteration warms up freshly parsed shaders: every variant's program is compiled and linked.
// The driver's one-time start-up (its first compile) happens in an untimed warm-up before, whose
// GL compiles, links and draws are counted.
void BM_WarmupAllShadersCold(benchmark::State& state)
{
    Start();
    const GraphicsCaps recordingCaps = GetGraphicsCaps();
    const std::vector<std::string> texts = BuiltinShaderTexts();
    WarmupDevice& d = WarmupDevice::Get(int(state.range(0)));
    d.Load(texts);
    GLESCountingLayer calls;
    calls.Install();
    ShaderWarmupResult result = WarmupAllShaders();
    glFinish();
    calls.Uninstall();
    state.counters["compiles"] = calls.Count(kGLESCall_CompileShader);
    state.counters["links"] = calls.Count(kGLESCall_LinkProgram);
    state.counters["draws"] = calls.Count(kGLESCall_DrawArrays) + calls.Count(kGLESCall_DrawElements);
    for (auto _ : state)
    {
        state.PauseTiming();
        d.Unload();
        d.Load(texts);
        state.ResumeTiming();
        result = WarmupAllShaders();
        glFinish();
    }
    if (!result.ran || result.shaders < int(texts.size()))
        state.SkipWithError("the warm-up did not reach every built-in shader");
    Report(state, result);
    d.Leave(recordingCaps);
}
BENCHMARK(BM_WarmupAllShadersCold)->Arg(2)->Arg(3)->ArgName("ES")->Unit(benchmark::kMillisecond)->UseRealTime();

// For comparison: making the same shaders (parsing, and compiling and linking their programs,
// which the devices do when a shader is made, not at the warm-up's draws).
void BM_LoadBuiltinShaders(benchmark::State& state)
{
    Start();
    const GraphicsCaps recordingCaps = GetGraphicsCaps();
    const std::vector<std::string> texts = BuiltinShaderTexts();
    WarmupDevice& d = WarmupDevice::Get(int(state.range(0)));
    for (auto _ : state)
    {
        state.PauseTiming();
        d.Unload();
        state.ResumeTiming();
        d.Load(texts);
        glFinish();
    }
    state.counters["shaders"] = double(texts.size());
    d.Leave(recordingCaps);
}
BENCHMARK(BM_LoadBuiltinShaders)->Arg(2)->Arg(3)->ArgName("ES")->Unit(benchmark::kMillisecond)->UseRealTime();

// The same shaders warmed up again: every program exists, so this is the cost of the draws alone.
void BM_WarmupAllShadersAgain(benchmark::State& state)
{
    Start();
    const GraphicsCaps recordingCaps = GetGraphicsCaps();
    const std::vector<std::string> texts = BuiltinShaderTexts();
    WarmupDevice& d = WarmupDevice::Get(int(state.range(0)));
    d.Load(texts);
    ShaderWarmupResult result = WarmupAllShaders();
    for (auto _ : state)
    {
        result = WarmupAllShaders();
        glFinish();
    }
    Report(state, result);
    d.Leave(recordingCaps);
}
BENCHMARK(BM_WarmupAllShadersAgain)->Arg(2)->Arg(3)->ArgName("ES")->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace

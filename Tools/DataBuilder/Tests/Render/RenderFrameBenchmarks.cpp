// RenderFrameBenchmarks [--level 2|3|0] [benchmark options]: a frame of 1,000 cubes (one material,
// one directional light, one camera) through RenderManager::RenderCameras, started by the player
// over the render test Data's small scene. On the ES 2.0 (2) and ES 3.0 (3) devices each frame ends
// with glFinish, and a raw loop of the same frame (the program the engine drew the cubes with, one
// matrix uniform and one glDrawElements per cube) runs in the same process as the reference. On the
// recording device (0, its log off) the frame measures the engine's CPU time per object. Without
// --level the program runs itself once per device, each in its own process.
//
// Counters: the shares of the frame spent culling (the camera's cull row), building the queues (the
// camera's render row outside the forward loop), sorting (the forward loop's sort of the frame's
// opaque passes, timed apart on the same queue) and drawing (the rest of the forward loop); what
// remains is the frame's set-up and glFinish.
//
// RenderCameras1000CubesHardShadow: the same frame with the directional light casting hard shadows
// (the quality level's shadow distance covers the field), each shadowed frame followed, untimed, by
// the frame with the light's shadows off, so both are measured in the same run: "shadowed ms" and
// "unshadowed ms" are their means, "shadows%" the shadowed frame's extra time as a share of it, and
// "shadowMap%" the share of the forward loop's shadow-map row (culling the casters into the map and
// drawing it); "draws" and "shadowMapDraws" count one shadowed frame's GL draws and those of the
// shadow-map row.
//
// RenderCameras50ParticleSystems: the render tests' particle level with 50 systems of 1,000
// billboards each in one material, sorted by distance, drawn by the same frame. The shares of the
// particle draw are timed apart on the same systems in the same process: "modules%" (the render
// modules filling colours and sizes: the gathering of a system without children), "sort%" (the
// distance sort of each system's live particles, already in order as they are every frame),
// "vertices%" (billboard generation into a scratch chunk); "submit%" is the rest of the frame: the
// dynamic chunks, the draws, culling, the frame's set-up and glFinish.

#include "Tools/DataBuilder/Tests/Render/RenderHost.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESCallLayers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Components/BuiltinPrimitives.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/RenderManager.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
enum { kColumns = 40, kRows = 25, kCubes = kColumns * kRows };

using Clock = std::chrono::steady_clock;

// Time spent in the camera rows of the render manager, summed over the measured frames.
struct RowTimes
{
    double cull = 0, render = 0, forward = 0;
    RenderManagerCameraHooks saved;
    RenderLoopEntries savedLoops;
    // The opaque queue of the last frame, for timing its sort apart.
    std::vector<RenderObjectEntry> opaqueQueue;
};
RowTimes g_Rows;

void TimedCull(RenderManagerCamera& camera, CullResults& results)
{
    const Clock::time_point start = Clock::now();
    g_Rows.saved.CameraCull(camera, results);
    g_Rows.cull += std::chrono::duration<double>(Clock::now() - start).count();
}

void TimedRender(RenderManagerCamera& camera, CullResults& results, int flags)
{
    const Clock::time_point start = Clock::now();
    g_Rows.saved.CameraRender(camera, results, flags);
    g_Rows.render += std::chrono::duration<double>(Clock::now() - start).count();
}

void TimedForward(CameraRenderLoop& loop, RenderObjectQueue& queue, bool opaque, bool afterPrePass,
                  RenderTexture* screenShadow, const ActiveLights& lights, bool linear, bool clearAfterShadows)
{
    const Clock::time_point start = Clock::now();
    g_Rows.savedLoops.forward(loop, queue, opaque, afterPrePass, screenShadow, lights, linear, clearAfterShadows);
    g_Rows.forward += std::chrono::duration<double>(Clock::now() - start).count();
    if (opaque && !queue.empty())
        g_Rows.opaqueQueue.assign(queue.begin(), queue.end());
}

// The forward loop's sort of the frame's opaque passes (one "FORWARDBASE" pass per cube, listed in
// queue order as the loop lists them), timed on its own: seconds per sort.
double TimeOpaqueSort()
{
    const std::vector<RenderObjectEntry>& queue = g_Rows.opaqueQueue;
    if (queue.empty())
        return 0.0;
    std::vector<ForwardPassEntry> listed(queue.size()), passes;
    for (size_t i = 0; i < queue.size(); ++i)
    {
        listed[i].objectIndex = int32_t(i);
        listed[i].flags = (uint32_t(Tintscript::kLightModeForwardBase) << ForwardPassEntry::kLightModeShift) |
                          ForwardPassEntry::kFirstPassOfObject;
    }
    const int rounds = 200;
    double total = 0;
    for (int r = 0; r < rounds; ++r)
    {
        passes = listed;
        const Clock::time_point start = Clock::now();
        SortForwardPasses(passes.data(), passes.size(), queue.data(), true);
        total += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(passes.data());
    }
    return total / rounds;
}

// The GL draws a counting layer saw.
int GLDraws(const GLESCountingLayer& counting)
{
    return counting.Count(kGLESCall_DrawElements) + counting.Count(kGLESCall_DrawArrays);
}

GameObject* FindGameObject(const char* name)
{
    std::vector<Object*> objects;
    FindObjectsOfClassID(ClassID::GameObject, &objects, false);
    for (Object* object : objects)
        if (std::strcmp(static_cast<GameObject*>(object)->GetName(), name) == 0)
            return static_cast<GameObject*>(object);
    return nullptr;
}

// The small scene's camera moved back to see a 40 x 25 grid of cubes in its material; the scene's
// own cube deactivated.
struct CubeField
{
    std::vector<GameObject*> cubes;
    Material* material = nullptr;
    Mesh* mesh = nullptr;
    std::vector<Matrix4x4f> worldMatrices;

    bool Build()
    {
        if (!RenderHost::LoadLevel(0))
            return false;
        GameObject* original = FindGameObject("Cube");
        GameObject* camera = FindGameObject("Camera");
        if (!original || !camera)
            return false;
        MeshRenderer* renderer = original->QueryComponent<MeshRenderer>();
        material = renderer ? renderer->GetMaterial(0).Get() : nullptr;
        mesh = original->QueryComponent<MeshFilter>()->GetSharedMesh().Get();
        if (!material || !mesh)
            return false;
        original->Activate(false);
        Transform* eye = camera->QueryComponent<Transform>();
        eye->SetPosition(Vector3f(0.0f, 0.0f, -30.0f));
        eye->SetRotation(Quaternionf::identity);
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
            {
                GameObject* cube = CreatePrimitive(kPrimitiveCube);
                Transform* transform = cube->QueryComponent<Transform>();
                transform->SetPosition(Vector3f((column - kColumns / 2) * 0.6f, (row - kRows / 2) * 0.6f, 0.0f));
                transform->SetLocalScale(Vector3f(0.4f, 0.4f, 0.4f));
                cube->QueryComponent<MeshRenderer>()->SetMaterial(PPtr<Material>(material), 0);
                worldMatrices.push_back(transform->GetLocalToWorldMatrix());
                cubes.push_back(cube);
            }
        // The renderers join the scene in the next frame.
        return RenderHost::RunFrame() && RenderHost::RunFrame();
    }
};
CubeField* g_Field = nullptr;

void RenderFrame()
{
    GfxDevice& device = GetGfxDevice();
    device.BeginFrame();
    RenderManager& manager = GetRenderManager();
    manager.RenderOffscreenCameras();
    manager.RenderCameras();
    device.EndFrame();
    if (RenderHost::Level() != 0)
        glFinish();
}

void BM_RenderCamerasFrame(benchmark::State& state)
{
    RenderManagerCameraHooks& hooks = GetRenderManagerCameraHooks();
    g_Rows = RowTimes();
    g_Rows.saved = hooks;
    if (hooks.CameraCull)
        hooks.CameraCull = &TimedCull;
    if (hooks.CameraRender)
        hooks.CameraRender = &TimedRender;
    RenderLoopEntries& loops = GetRenderLoopEntries();
    g_Rows.savedLoops = loops;
    if (loops.forward)
        loops.forward = &TimedForward;
    // One frame counted: the GL draws and all GL calls it makes.
    int draws = 0, calls = 0;
    if (RenderHost::Level() != 0)
    {
        GLESCountingLayer counting;
        counting.Install();
        RenderFrame();
        counting.Uninstall();
        draws = GLDraws(counting);
        calls = counting.Total();
    }
    else
        RenderFrame();
    g_Rows.cull = g_Rows.render = g_Rows.forward = 0;
    double total = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        RenderFrame();
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    hooks = g_Rows.saved;
    loops = g_Rows.savedLoops;
    // Culling; queue building (the camera's render outside the forward loop: set-up, clears, the
    // queues); the forward loop (its sorting and drawing); the rest of the frame (glFinish).
    const double share = total > 0 ? 100.0 / total : 0.0;
    state.counters["cull%"] = g_Rows.cull * share;
    state.counters["queues%"] = (g_Rows.render - g_Rows.forward) * share;
    const double sort = TimeOpaqueSort() * double(state.iterations());
    state.counters["sort%"] = sort * share;
    state.counters["draw%"] = (g_Rows.forward - sort) * share;
    state.counters["objects"] = double(g_Rows.opaqueQueue.size());
    if (RenderHost::Level() != 0)
    {
        state.counters["draws"] = double(draws);
        state.counters["glCalls"] = double(calls);
    }
    state.counters["us/object"] = benchmark::Counter(total * 1e6 / (double(state.iterations()) * kCubes));
}

double g_ShadowMapSeconds = 0;
CameraRenderHooks g_SavedCameraHooks;
// While a frame is counted: the GL draws made inside the shadow-map row.
GLESCountingLayer* g_ShadowCounting = nullptr;
int g_ShadowMapDraws = 0;
int CountedDraws()
{
    return g_ShadowCounting ? GLDraws(*g_ShadowCounting) : 0;
}
void TimedShadowMap(ForwardLoopCall& call, ShadowingLight& light, ShadowCullData& cullData, bool softShadows,
                    bool dualLightmaps, bool clearAfterShadows)
{
    const int drawsBefore = CountedDraws();
    const Clock::time_point start = Clock::now();
    g_SavedCameraHooks.RenderLightShadowMap(call, light, cullData, softShadows, dualLightmaps, clearAfterShadows);
    g_ShadowMapSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    g_ShadowMapDraws += CountedDraws() - drawsBefore;
}

void BM_RenderCamerasFrameHardShadow(benchmark::State& state)
{
    GameObject* sun = FindGameObject("Directional Light");
    Light* light = sun ? static_cast<Light*>(sun->QueryComponentExactClass(ClassID::Light)) : nullptr;
    CameraRenderHooks& hooks = GetCameraRenderHooks();
    if (!light || !hooks.RenderLightShadowMap)
    {
        state.SkipWithError(light ? "no forward shadows" : "no directional light");
        return;
    }
    g_SavedCameraHooks = hooks;
    hooks.RenderLightShadowMap = &TimedShadowMap;
    const int savedShadows = light->GetShadows();
    light->SetShadows(1);
    g_ShadowMapSeconds = 0;
    RenderFrame();
    if (g_ShadowMapSeconds <= 0)
    {
        light->SetShadows(savedShadows);
        hooks = g_SavedCameraHooks;
        state.SkipWithError("the frame rendered no shadow map");
        return;
    }
    // One shadowed frame counted: its GL draws (the casters' into the map and the scene's).
    int draws = -1;
    if (RenderHost::Level() != 0)
    {
        GLESCountingLayer counting;
        counting.Install();
        g_ShadowCounting = &counting;
        g_ShadowMapDraws = 0;
        RenderFrame();
        g_ShadowCounting = nullptr;
        counting.Uninstall();
        draws = GLDraws(counting);
    }
    g_ShadowMapSeconds = 0;
    double shadowed = 0, unshadowed = 0;
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        RenderFrame();
        shadowed += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        light->SetShadows(0);
        start = Clock::now();
        RenderFrame();
        unshadowed += std::chrono::duration<double>(Clock::now() - start).count();
        light->SetShadows(1);
        state.ResumeTiming();
    }
    light->SetShadows(savedShadows);
    hooks = g_SavedCameraHooks;
    const double frames = double(state.iterations());
    state.counters["shadowed ms"] = shadowed * 1e3 / frames;
    state.counters["unshadowed ms"] = unshadowed * 1e3 / frames;
    state.counters["shadows%"] = shadowed > 0 ? 100.0 * (shadowed - unshadowed) / shadowed : 0.0;
    state.counters["shadowMap%"] = shadowed > 0 ? 100.0 * g_ShadowMapSeconds / shadowed : 0.0;
    if (draws >= 0)
    {
        state.counters["draws"] = double(draws);
        state.counters["shadowMapDraws"] = double(g_ShadowMapDraws);
    }
}

Camera* FieldCamera()
{
    GameObject* eye = FindGameObject("Camera");
    return eye ? static_cast<Camera*>(eye->QueryComponentExactClass(ClassID::Camera)) : nullptr;
}

// The same frame with the camera on another path or with a depth texture (path, depthTextureMode
// from the arguments); compared with RenderCameras1000Cubes it gives the vertex-lit frame's ratio to
// the forward one and the depth pass's share of the frame.
void BM_RenderCamerasFrameWith(benchmark::State& state)
{
    Camera* camera = FieldCamera();
    if (!camera)
    {
        state.SkipWithError("no camera");
        return;
    }
    const int path = camera->GetRenderingPath(), mode = camera->GetDepthTextureMode();
    camera->SetRenderingPath(int(state.range(0)));
    camera->SetDepthTextureMode(int(state.range(1)));
    RenderFrame();
    for (auto _ : state)
        RenderFrame();
    camera->SetRenderingPath(path);
    camera->SetDepthTextureMode(mode);
    state.counters["us/object"] =
        benchmark::Counter(double(state.iterations()) * kCubes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One render of the cube-map room's camera (level 7: six quads around it) into the six faces of a
// 128 x 128 cube render texture. Loading the room ends the cube field, so this runs last.
void BM_RenderToCubemapRT(benchmark::State& state)
{
    if (!FindGameObject("Marker") && !(RenderHost::LoadLevel(7) && RenderHost::RunFrame()))
    {
        state.SkipWithError("the cube-map room did not load");
        return;
    }
    Camera* camera = FieldCamera();
    RenderTexture* cube =
        static_cast<RenderTexture*>(Object::Produce(ClassID::RenderTexture, 0, kMemTexture, kCreateObjectDefault));
    cube->Reset();
    cube->SetWidth(128);
    cube->SetHeight(128);
    cube->SetDimension(kTexDimCube);
    cube->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    if (!camera || !camera->Internal_RenderToCubemapRT(cube, 0x3F))
    {
        state.SkipWithError("no cube-map render on this device");
        DeleteObjectLocked(cube);
        return;
    }
    for (auto _ : state)
    {
        camera->Internal_RenderToCubemapRT(cube, 0x3F);
        glFinish();
    }
    DeleteObjectLocked(cube);
}

// The reference: the program the engine drew the cubes with, the cube mesh in buffers of our own,
// one matrix uniform and one glDrawElements per cube, a clear and glFinish per frame.
struct RawLoop
{
    GLuint program = 0, vertexBuffer = 0, indexBuffer = 0;
    GLint mvp = -1, position = -1, normal = -1, uv = -1;
    GLsizei indexCount = 0;
    Matrix4x4f viewProjection;

    bool Build()
    {
        GLint current = 0;
        RenderFrame();
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        program = GLuint(current);
        if (program == 0)
            return false;
        mvp = glGetUniformLocation(program, "glstate_matrix_mvp");
        position = glGetAttribLocation(program, "_glesVertex");
        normal = glGetAttribLocation(program, "_glesNormal");
        uv = glGetAttribLocation(program, "_glesMultiTexCoord0");
        // The lit "Diffuse" base pass: the program has the main light's colour.
        if (mvp < 0 || position < 0 || glGetUniformLocation(program, "_LightColor0") < 0)
            return false;
        // The mesh's positions and its 16-bit triangle list; the normal and uv inputs take constant
        // values (the per-vertex work is the same program's).
        const Mesh& mesh = *g_Field->mesh;
        std::vector<Vector3f> vertices(mesh.GetVertexCount());
        mesh.CopyVertexPositions(vertices.data());
        std::vector<uint32_t> wide;
        mesh.GetIndices(wide, 0);
        const std::vector<uint16_t> indices(wide.begin(), wide.end());
        indexCount = GLsizei(indices.size());
        glGenBuffers(1, &vertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vector3f)), vertices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &indexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        // The camera's view and projection (at (0, 0, -30) looking along +z), GL clip space.
        Matrix4x4f projection, view;
        projection.SetPerspective(60.0f, float(RenderHost::kWidth) / float(RenderHost::kHeight), 0.3f, 1000.0f);
        view.SetTranslate(Vector3f(0.0f, 0.0f, -30.0f));
        view.Get(2, 2) = -1.0f; // the camera looks along +z, GL's view space along -z
        view.Get(2, 3) = -30.0f;
        MultiplyMatrix4x4(&projection, &view, &viewProjection);
        // The reference must draw what the engine draws: cubes over the clear colour.
        Frame();
        const RenderHost::Picture picture = RenderHost::ReadBackBuffer();
        int covered = 0;
        for (size_t i = 0; i < picture.rgba.size(); i += 4)
            covered += std::abs(picture.rgba[i] - 26) > 8 || std::abs(picture.rgba[i + 2] - 77) > 8;
        return covered > int(picture.rgba.size() / 4 / 10);
    }

    void Frame()
    {
        RenderHost::BindBackBuffer();
        glViewport(0, 0, RenderHost::kWidth, RenderHost::kHeight);
        glClearColor(0.1f, 0.15f, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glUseProgram(program);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glEnableVertexAttribArray(GLuint(position));
        glVertexAttribPointer(GLuint(position), 3, GL_FLOAT, GL_FALSE, sizeof(Vector3f), nullptr);
        if (normal >= 0)
        {
            glDisableVertexAttribArray(GLuint(normal));
            glVertexAttrib3f(GLuint(normal), 0.0f, 0.0f, -1.0f);
        }
        if (uv >= 0)
        {
            glDisableVertexAttribArray(GLuint(uv));
            glVertexAttrib2f(GLuint(uv), 0.5f, 0.5f);
        }
        for (const Matrix4x4f& world : g_Field->worldMatrices)
        {
            Matrix4x4f matrix;
            MultiplyMatrix4x4(&viewProjection, &world, &matrix);
            glUniformMatrix4fv(mvp, 1, GL_FALSE, matrix.m_Data);
            glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
    }
};

void BM_RawLoopFrame(benchmark::State& state)
{
    RawLoop raw;
    if (!raw.Build())
    {
        state.SkipWithError("no program of the engine's frame to reuse");
        return;
    }
    for (auto _ : state)
        raw.Frame();
    // The device's view of the GL state is no longer true.
    GetGfxDevice().InvalidateState();
}

// 50 systems of 1,000 particles in a 10 x 5 grid 30 units before the particle level's camera.
struct ParticleField
{
    enum { kSystems = 50, kParticles = 1000 };
    std::vector<ParticleSystem*> systems;

    bool Build()
    {
        if (!RenderHost::LoadLevel(12))
            return false;
        GameObject* twin = FindGameObject("TwinA");
        auto* model = twin ? static_cast<ParticleSystemRenderer*>(twin->QueryComponentExactClass(ClassID::ParticleSystemRenderer))
                           : nullptr;
        if (model == nullptr)
            return false;
        const PPtr<Material> material = model->GetMaterial(0);
        uint32_t random = 12345u;
        const auto next = [&random] {
            random = random * 1664525u + 1013904223u;
            return float(random >> 8) / 16777216.0f;
        };
        std::vector<ParticleSystemParticle> records(kParticles);
        for (int k = 0; k < kSystems; ++k)
        {
            GameObject* go = CreateGameObjectWithComponents("Particle Field", {"Transform", "ParticleSystem"});
            go->QueryComponent<Transform>()->SetPosition(Vector3f(float(k % 10 - 5) * 3.0f + 1.5f, float(k / 10 - 2) * 3.0f, 30.0f));
            auto* renderer = static_cast<ParticleSystemRenderer*>(go->QueryComponentExactClass(ClassID::ParticleSystemRenderer));
            auto* system = static_cast<ParticleSystem*>(go->QueryComponentExactClass(ClassID::ParticleSystem));
            if (renderer == nullptr || system == nullptr)
                return false;
            renderer->SetMaterial(material, 0);
            renderer->SetSortMode(1);
            for (ParticleSystemParticle& p : records)
            {
                p = ParticleSystemParticle{};
                p.position = Vector3f(next() * 2.0f - 1.0f, next() * 2.0f - 1.0f, next() * 2.0f - 1.0f);
                p.rotationAxis = Vector3f(0.0f, 0.0f, 1.0f);
                p.size = 0.1f;
                p.color = ColorRGBA32{uint8_t(next() * 255), uint8_t(next() * 255), uint8_t(next() * 255), 255};
                p.randomSeed = random;
                p.lifetime = p.startLifetime = 86400.0f;
            }
            system->Stop();
            system->Clear();
            system->SetParticles(records.data(), kParticles);
            system->Pause();
            systems.push_back(system);
        }
        return RenderHost::RunFrame() && RenderHost::RunFrame();
    }
};

void BM_RenderCamerasParticles(benchmark::State& state)
{
    ParticleField field;
    if (!field.Build())
    {
        state.SkipWithError("the particle field could not be built");
        return;
    }
    int draws = 0;
    if (RenderHost::Level() != 0)
    {
        GLESCountingLayer counting;
        counting.Install();
        RenderFrame();
        counting.Uninstall();
        draws = GLDraws(counting);
    }
    else
        RenderFrame();
    double total = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        RenderFrame();
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    // The particle draw's steps on the same systems, as the draw runs them each frame.
    Camera* camera = FindGameObject("Camera")->QueryComponent<Camera>();
    const Matrix4x4f view = camera->GetWorldToCameraMatrix();
    ParticleCameraInfo cameraInfo{Vector3f(0.0f, 0.0f, 0.0f), 1.0f, camera->GetNear(), false};
    std::vector<ColorRGBA32> colors(ParticleField::kParticles);
    std::vector<float> sizes(ParticleField::kParticles);
    std::vector<ParticleVertex> vertices(size_t(ParticleField::kParticles) * 4);
    double modules = 0, sort = 0, generation = 0;
    const int rounds = 20;
    for (int r = 0; r < rounds; ++r)
        for (ParticleSystem* system : field.systems)
        {
            ParticleSystemParticles& own = system->GetParticlesStorage();
            const size_t n = own.GetCount();
            Matrix4x4f modelView = view;
            modelView.MultiplyAssign(system->GetTransformPtr()->GetLocalToWorldMatrixNoScale());
            Matrix3x3f sortView;
            sortView.FromMatrix4x4(modelView);
            Clock::time_point start = Clock::now();
            ParticleSystemRenderer::SortParticles(own, sortView, 1, nullptr);
            sort += std::chrono::duration<double>(Clock::now() - start).count();
            ParticleRenderData data;
            data.colors = colors.data();
            data.sizes = sizes.data();
            start = Clock::now();
            system->RunRenderModules(own, data.colors, data.sizes, data.sheetPositions, 0, n);
            modules += std::chrono::duration<double>(Clock::now() - start).count();
            auto* renderer = static_cast<ParticleSystemRenderer*>(
                system->GetGameObject().QueryComponentExactClass(ClassID::ParticleSystemRenderer));
            const ParticleDrawParams params = renderer->MakeDrawParams(view, cameraInfo, 1, 1, false);
            start = Clock::now();
            ParticleSystemRenderer::GenerateVertices(params, modelView, own, data, vertices.data(), 0, n, 0);
            generation += std::chrono::duration<double>(Clock::now() - start).count();
            benchmark::DoNotOptimize(vertices.data());
        }
    const double perFrame = double(rounds);
    const double frame = total / double(state.iterations());
    const double share = frame > 0 ? 100.0 / frame : 0.0;
    state.counters["modules%"] = modules / perFrame * share;
    state.counters["sort%"] = sort / perFrame * share;
    state.counters["vertices%"] = generation / perFrame * share;
    state.counters["submit%"] = (frame - (modules + sort + generation) / perFrame) * share;
    if (RenderHost::Level() != 0)
        state.counters["draws"] = double(draws);
}

int RunLevel(int level, int argc, char** argv)
{
    if (!RenderHost::Start(level, VOREL_RENDER_TEST_BUNDLE))
        return 1;
    CubeField field;
    g_Field = &field;
    if (!field.Build())
    {
        fprintf(stderr, "the cube field could not be built\n");
        return 1;
    }
    const std::string prefix = std::string(RenderHost::LevelName()) + "/";
    benchmark::RegisterBenchmark((prefix + "RenderCameras1000Cubes").c_str(), BM_RenderCamerasFrame)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "RenderCameras1000CubesVertexLit").c_str(), BM_RenderCamerasFrameWith)
        ->Args({0, 0})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "RenderCameras1000CubesDepthTexture").c_str(), BM_RenderCamerasFrameWith)
        ->Args({1, 1})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "RenderCameras1000CubesHardShadow").c_str(), BM_RenderCamerasFrameHardShadow)
        ->Unit(benchmark::kMillisecond);
    if (level != 0)
    {
        benchmark::RegisterBenchmark((prefix + "RawLoop1000Cubes").c_str(), BM_RawLoopFrame)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((prefix + "RenderToCubemapRT128").c_str(), BM_RenderToCubemapRT)
            ->Unit(benchmark::kMillisecond); // it replaces the cube field with the room
    }
    // Last: it loads the particle level.
    benchmark::RegisterBenchmark((prefix + "RenderCameras50ParticleSystems").c_str(), BM_RenderCamerasParticles)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_Field = nullptr;
    RenderHost::Stop();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--level") == 0)
        {
            const int level = atoi(argv[i + 1]);
            // Google Benchmark refuses options it does not know.
            for (int j = i; j + 2 <= argc; ++j)
                argv[j] = argv[j + 2];
            argc -= 2;
            return RunLevel(level, argc, argv);
        }
    int failed = 0;
    for (const char* level : {"2", "3", "0"})
    {
        fflush(stdout);
        const pid_t child = fork();
        if (child == 0)
        {
            std::vector<char*> arguments(argv, argv + argc);
            arguments.insert(arguments.begin() + 1, {const_cast<char*>("--level"), const_cast<char*>(level)});
            arguments.push_back(nullptr);
            execv("/proc/self/exe", arguments.data());
            _exit(127);
        }
        int status = 0;
        failed += child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    return failed ? 1 : 0;
}

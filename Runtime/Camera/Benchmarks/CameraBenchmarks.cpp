// Camera::WorldToScreenPoint over 10^5 points against a plain loop that makes the same matrix
// products (the camera-to-world inverse and the projection per point) and against the projection
// alone over inputs made once, and the camera part of
// the culling parameters, the camera-facing strip of 1,000 points and (in builds with the renderers)
// a trail's pending update with 1,000 points in its history, and the render manager's screen pass
// over four cameras whose rows do nothing. Compare medians of interleaved repetitions
// (--benchmark_enable_random_interleaving --benchmark_repetitions=5).
#include <benchmark/benchmark.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LineBuilder.h"
#include "Runtime/Camera/CameraServices.h"
#if VOREL_CAMERA_BENCH_RENDERERS
#include "Runtime/Camera/LineRenderer.h"
#include "Runtime/Camera/TrailRenderer.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Renderers/RenderersRegistration.h"
#endif
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullingParameters.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/Texture.h"

#include <cmath>
#include <random>
#include <vector>

namespace CameraBench
{
Camera* StartCamera()
{
    static Camera* camera = nullptr;
    if (camera)
        return camera;
    RegisterTextureClasses();
    RegisterCameraClasses();
#if VOREL_CAMERA_BENCH_RENDERERS
    RegisterRendererClasses();
    RegisterLineAndTrailRendererClasses();
#endif
    RegisterObjectModelStartupCallbacks();
    RunStaticInitCallbacks();
    InitializeObjectModel();
    RunClassStaticInitializers();
    InitializeObjectModelGraphics();
    static GfxDeviceRecording device;
    SetGfxDevice(&device);
    device.CreateBackBuffer(1280, 720);
    GetRenderManager().SetWindowRect(Rectf(0, 0, 1280, 720));
    GameObject* gameObject = CreateGameObjectWithComponents("Camera", {"Transform", "Camera"});
    camera = static_cast<Camera*>(gameObject->QueryComponentExactClass(ClassID::Camera));
    gameObject->GetTransformPtr()->SetPosition(Vector3f(3, 4, -20));
    gameObject->GetTransformPtr()->SetRotation(Normalize(Quaternionf(0.1f, 0.2f, 0.0f, 0.97f)));
    return camera;
}

const std::vector<Vector3f>& Points()
{
    static std::vector<Vector3f> points;
    if (points.empty())
    {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> spread(-30.0f, 30.0f);
        points.resize(100000);
        for (Vector3f& p : points)
            p = Vector3f(spread(random), spread(random), spread(random) + 30.0f);
    }
    return points;
}

// Converts every point per iteration, keeping each result alive.
template<class Convert>
void ConvertPoints(benchmark::State& state, Convert convert)
{
    const std::vector<Vector3f>& points = Points();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const Vector3f& p : points)
        {
            const Vector3f screen = convert(p);
            benchmark::DoNotOptimize(screen.y);
            benchmark::DoNotOptimize(screen.z);
            sum += screen.x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points.size()));
}

void BM_WorldToScreenPoint(benchmark::State& state)
{
    Camera* camera = StartCamera();
    ConvertPoints(state, [camera](const Vector3f& p) { return camera->WorldToScreenPoint(p); });
}
BENCHMARK(BM_WorldToScreenPoint)->Unit(benchmark::kMillisecond);

// The same work written out: per point the view's general inverse and the clip projection.
void BM_PlainProjectionLoop(benchmark::State& state)
{
    Camera* camera = StartCamera();
    const std::vector<Vector3f>& points = Points();
    const Matrix4x4f view = camera->GetWorldToCameraMatrix();
    const Matrix4x4f clip = camera->GetWorldToClipMatrix();
    const RectInt r = RectRoundToInt(camera->GetScreenViewportRect(true));
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const Vector3f& p : points)
        {
            Matrix4x4f cameraToWorld;
            InvertMatrix4x4Full(view, cameraToWorld);
            const Matrix4x4f& m = clip;
            const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
            if (std::fabs(w) <= 1e-7f)
                continue;
            const float x = r.x + r.width * ((m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]) / w + 1.0f) * 0.5f;
            const float y = r.y + r.height * ((m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]) / w + 1.0f) * 0.5f;
            const Vector3f d = p - Vector3f(cameraToWorld[12], cameraToWorld[13], cameraToWorld[14]);
            const float z = -(d.x * cameraToWorld[8] + d.y * cameraToWorld[9] + d.z * cameraToWorld[10]);
            benchmark::DoNotOptimize(y);
            benchmark::DoNotOptimize(z);
            sum += x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points.size()));
}
BENCHMARK(BM_PlainProjectionLoop)->Unit(benchmark::kMillisecond);

// The floor of a conversion: the projection alone over the inverse, clip matrix and rounded
// viewport made once. BM_WorldToScreenPoint above it is the camera's own per-call work (the cache
// checks and the viewport's inputs).
void BM_ProjectionOverMadeInputs(benchmark::State& state)
{
    Camera* camera = StartCamera();
    const Matrix4x4f cameraToWorld = camera->GetCameraToWorldMatrix();
    const Matrix4x4f clip = camera->GetWorldToClipMatrix();
    const RectInt r = RectRoundToInt(camera->GetScreenViewportRect(true));
    const int viewport[4] = {r.x, r.y, r.width, r.height};
    ConvertPoints(state, [&](const Vector3f& p) {
        Vector3f screen;
        ProjectPointToViewport(p, cameraToWorld, clip, viewport, screen);
        return screen;
    });
}
BENCHMARK(BM_ProjectionOverMadeInputs)->Unit(benchmark::kMillisecond);

void BM_FillCullingParameters(benchmark::State& state)
{
    Camera* camera = StartCamera();
    CullingParameters parameters;
    for (auto _ : state)
    {
        camera->FillCullingParameters(parameters);
        benchmark::DoNotOptimize(parameters.cullingPlanes[0].distance);
    }
}
BENCHMARK(BM_FillCullingParameters);
void BM_BuildLineStrip(benchmark::State& state)
{
    const int count = 1000;
    std::vector<Vector3f> points(count);
    for (int i = 0; i < count; ++i)
        points[i] = Vector3f(std::sin(i * 0.01f) * 10.0f, float(i) * 0.05f, std::cos(i * 0.02f) * 10.0f);
    std::vector<LineStripVertex> vertices(size_t(count) * 2);
    LineParameters parameters;
    parameters.worldToCamera.SetTRInverse(Vector3f(0, 0, -30), Quaternionf::identity);
    parameters.m_StartColor = ColorRGBA32{255, 255, 255, 255};
    parameters.m_EndColor = ColorRGBA32{0, 128, 255, 0};
    parameters.outVertices = vertices.data();
    float bounds[6];
    parameters.outBounds = bounds;
    for (auto _ : state)
    {
        bounds[0] = bounds[1] = bounds[2] = 1e30f;
        bounds[3] = bounds[4] = bounds[5] = -1e30f;
        BuildLineStrip(parameters, points.data(), count);
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_BuildLineStrip);
#if VOREL_CAMERA_BENCH_RENDERERS
double g_TrailClock = 0.0;
double TrailClock()
{
    return g_TrailClock;
}

// Each update moves the object by one unit and advances the clock by one second: one point joins
// at the front and the oldest leaves, so the history stays at 1,000 points.
void BM_TrailUpdateRenderer(benchmark::State& state)
{
    StartCamera();
    GetCameraServices().GetCurrentTime = &TrailClock;
    GameObject* gameObject = CreateGameObjectWithComponents("Comet", {"Transform", "TrailRenderer"});
    TrailRenderer* trail = static_cast<TrailRenderer*>(gameObject->QueryComponentExactClass(ClassID::TrailRenderer));
    Transform& transform = *gameObject->GetTransformPtr();
    trail->SetTime(999.5f);
    float x = 0.0f;
    for (int i = 0; i < 1000; ++i)
    {
        g_TrailClock += 1.0;
        transform.SetPosition(Vector3f(x += 1.0f, 0, 0));
        trail->UpdateRenderer();
    }
    if (trail->GetPoints().size() != 1000)
        state.SkipWithError("the history does not hold 1,000 points");
    for (auto _ : state)
    {
        g_TrailClock += 1.0;
        transform.SetPosition(Vector3f(x += 1.0f, 0, 0));
        trail->UpdateRenderer();
    }
    state.counters["points"] = double(trail->GetPoints().size());
    DestroyGameObjectHierarchy(*gameObject);
    GetCameraServices().GetCurrentTime = nullptr;
}
BENCHMARK(BM_TrailUpdateRenderer);

// The camera's built-in values (time, matrices, clip planes, projection and screen values) against
// a loop that writes the same fifteen vectors and two matrices it has computed in place.
void BM_SetBuiltinShaderValues(benchmark::State& state)
{
    Camera* camera = StartCamera();
    if (Tintscript::GetGlobalProperties() == nullptr)
        Tintscript::CreateGlobalProperties();
    static double s_Time = 2.0;
    GetCameraServices().GetTimeSinceSceneLoad = [] { return s_Time; };
    // The device's own cost (it records the frustum planes) stays out of the figure.
    GfxDeviceRecording& device = static_cast<GfxDeviceRecording&>(GetGfxDevice());
    device.SetLogEnabled(false);
    for (auto _ : state)
    {
        s_Time += 0.016;
        camera->SetBuiltinShaderValues();
        benchmark::ClobberMemory();
    }
    device.SetLogEnabled(true);
    GetCameraServices().GetTimeSinceSceneLoad = nullptr;
}
BENCHMARK(BM_SetBuiltinShaderValues);

void BM_BuiltinValuesPlainWrites(benchmark::State& state)
{
    Camera* camera = StartCamera();
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    const Matrix4x4f view = camera->GetWorldToCameraMatrix();
    const Matrix4x4f toWorld = camera->GetCameraToWorldMatrix();
    float t = 2.0f;
    for (auto _ : state)
    {
        t += 0.016f;
        values.SetVectorParam(63, Vector4f(t / 20, t, 2 * t, 3 * t));
        values.SetVectorParam(64, Vector4f(std::sin(t / 8), std::sin(t / 4), std::sin(t / 2), std::sin(t)));
        values.SetVectorParam(65, Vector4f(std::cos(t / 8), std::cos(t / 4), std::cos(t / 2), std::cos(t)));
        values.SetVectorParam(66, Vector4f(std::fmod(t, 3.14159f), std::fmod(2 * t, 3.14159f),
                                           std::fmod(3 * t, 3.14159f), std::fmod(4 * t, 3.14159f)));
        for (int i = 0; i < 11; ++i)
            values.SetVectorParam(35 + i, Vector4f(t, 1, 2, 3));
        values.SetMatrixParam(3, view);
        values.SetMatrixParam(4, toWorld);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuiltinValuesPlainWrites);
#endif

// One screen pass over four cameras whose rows do nothing: the manager's own bookkeeping per
// camera (lookup, current camera, culling record, the scene's camera begin and end).
void NoCull(RenderManagerCamera&, CullResults&) {}
void NoRender(RenderManagerCamera&, CullResults&, int) {}

void BM_RenderCamerasFourEmptyCameras(benchmark::State& state)
{
    StartCamera();
    std::vector<GameObject*> extra;
    for (int i = 0; i < 3; ++i)
    {
        extra.push_back(CreateGameObjectWithComponents("Extra", {"Transform", "Camera"}));
        static_cast<Camera*>(extra.back()->QueryComponentExactClass(ClassID::Camera))->SetDepth(float(i + 1));
    }
    RenderManagerCameraHooks& hooks = GetRenderManagerCameraHooks();
    const RenderManagerCameraHooks saved = hooks;
    hooks.CameraCull = &NoCull;
    hooks.CameraRender = &NoRender;
    if (GetRenderManager().GetOnscreenCameraIDs().size() != 4)
        state.SkipWithError("four screen cameras expected");
    for (auto _ : state)
        GetRenderManager().RenderCameras();
    hooks = saved;
    for (GameObject* gameObject : extra)
        DestroyGameObjectHierarchy(*gameObject);
    state.SetItemsProcessed(state.iterations() * 4);
    state.SetLabel("items = cameras");
}
BENCHMARK(BM_RenderCamerasFourEmptyCameras);
} // namespace CameraBench

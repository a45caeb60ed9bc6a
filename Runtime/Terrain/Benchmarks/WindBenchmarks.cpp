// The wind of 10 zones (5 directional, 5 spherical) at 10^4 boxes: ComputeWindForce over the zone
// list against a plain loop over an array of the same settings (positions and forward axes read
// once) with the same formulas. The difference is the list walk and the transform reads.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Runtime/Terrain/Benchmarks/WindZoneScope.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Textures/Texture.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

void RegisterCameraClasses();
void RegisterRendererClasses();

void EnsureTerrainBenchmarkEngine()
{
    static bool up = false;
    if (up)
        return;
    up = true;
    RegisterObjectModelStartupCallbacks();
    RegisterCameraClasses();
    RegisterWindZoneClass();
    RegisterMeshClass();
    // The tree rows' prefabs carry mesh filters and mesh renderers.
    RegisterRendererClasses();
    AddModuleClassRegistrationHook(&RegisterScriptingClasses);
    RegisterMaterialClasses();
    RegisterTextureClasses();
    // The detail rows build patch meshes.
    RegisterMeshClass();
    RunStaticInitCallbacks();
    InitializeObjectModel();
    RunClassStaticInitializers();
    InitializeObjectModelGraphics();
    // The materials and textures of the splat rows go to a recording device.
    GfxDeviceRecording* device = new GfxDeviceRecording();
    device->SetLogEnabled(false);
    SetGfxDevice(device);
    Tintscript::InitShaderRuntime();
}

namespace WindBenchmarksDetail
{
struct PlainZone
{
    int mode;
    Vector3f position;
    Vector3f forward;
    float radius, windMain, windTurbulence, pulseMagnitude, pulseFrequency;
};

// No time manager runs here: ComputeWindForce takes time 0, as the reference does.
const float kTime = 0.0f;

std::vector<WindZone*>& OwnZones()
{
    static std::vector<WindZone*> zones;
    return zones;
}

// Ten zones on game objects of their own, made once (OwnZones); the same settings as plain records.
const std::vector<PlainZone>& Zones()
{
    static std::vector<PlainZone> plain;
    if (!plain.empty())
        return plain;
    EnsureTerrainBenchmarkEngine();
    std::mt19937 random(182);
    std::uniform_real_distribution<float> place(-40.0f, 40.0f), angle(0.0f, 6.2831853f), unit(0.0f, 1.0f);
    for (int i = 0; i < 10; ++i)
    {
        GameObject* go = GameObject::Internal_CreateGameObject("Wind Zone");
        Transform* transform = go->GetTransformPtr();
        transform->SetPosition(Vector3f(place(random), place(random) * 0.25f, place(random)));
        transform->SetRotation(EulerToQuaternion(Vector3f(angle(random) * 0.1f, angle(random), 0.0f)));
        WindZone* zone =
            static_cast<WindZone*>(Object::Produce(ClassID::WindZone, 0, kMemBaseObject, kCreateObjectDefault));
        zone->Reset();
        zone->SetMode(i < 5 ? WindZone::kDirectional : WindZone::kSpherical);
        zone->SetRadius(20.0f + 30.0f * unit(random));
        zone->SetWindMain(0.5f + unit(random));
        zone->SetWindTurbulence(unit(random));
        zone->SetWindPulseMagnitude(unit(random));
        zone->SetWindPulseFrequency(0.05f * unit(random));
        go->AddComponentInternal(*zone);
        OwnZones().push_back(zone);
        const Vector3f forward = transform->TransformDirection(Vector3f(0, 0, 1));
        plain.push_back(PlainZone{zone->GetMode(), transform->GetPosition(), forward * (1.0f / Magnitude(forward)),
                                  zone->GetRadius(), zone->GetWindMain(), zone->GetWindTurbulence(),
                                  zone->GetWindPulseMagnitude(), zone->GetWindPulseFrequency()});
    }
    return plain;
}

const std::vector<AABB>& Boxes()
{
    static std::vector<AABB> boxes;
    if (!boxes.empty())
        return boxes;
    std::mt19937 random(193);
    std::uniform_real_distribution<float> place(-60.0f, 60.0f), size(0.5f, 4.0f);
    for (int i = 0; i < 10000; ++i)
    {
        const Vector3f centre(place(random), place(random) * 0.1f, place(random));
        boxes.emplace_back(centre, Vector3f(size(random), size(random) * 3.0f, size(random)));
    }
    return boxes;
}

Vector4f PlainWind(const std::vector<PlainZone>& zones, const AABB& box, float t)
{
    Vector4f sum(0, 0, 0, 0);
    const Vector3f& c = box.GetCenter();
    for (const PlainZone& z : zones)
    {
        const float a = 0.1f * c.z + (0.1f * c.x + 3.1415927f * t * z.pulseFrequency);
        const float p = 1.0f + z.pulseMagnitude * 0.333f * (std::cos(a) + std::cos(0.375f * a) + std::cos(0.05f * a));
        Vector4f w;
        if (z.mode == 0)
            w = Vector4f(p * z.windMain * z.forward.x, p * z.windMain * z.forward.y, p * z.windMain * z.forward.z,
                         p * z.windTurbulence);
        else
        {
            const float f = 1.0f - CalculateSqrDistancePointAABB(z.position, box) / (z.radius * z.radius);
            if (!(f > 0.0f))
                continue;
            const Vector3f target(c.x, c.y + 0.5f * box.GetExtent().y, c.z);
            const Vector3f d = target - z.position;
            const float n = Magnitude(d);
            const Vector3f u = n > 0.0f ? Vector3f(d.x / n, d.y / n, d.z / n) : Vector3f(0, 0, 0);
            const float s = p * f * z.windMain;
            w = Vector4f(s * u.x, s * u.y, s * u.z, p * f * z.windTurbulence);
        }
        if (!(std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z) && std::isfinite(w.w)))
            continue;
        sum.x += w.x;
        sum.y += w.y;
        sum.z += w.z;
        sum.w += w.w;
    }
    return sum;
}
} // namespace WindBenchmarksDetail

using namespace WindBenchmarksDetail;

void BM_WindForce10Zones_PlainReference(benchmark::State& state)
{
    const std::vector<PlainZone>& zones = Zones();
    const std::vector<AABB>& boxes = Boxes();
    float sum = 0;
    for (auto _ : state)
    {
        sum = 0;
        for (const AABB& box : boxes)
        {
            const Vector4f w = PlainWind(zones, box, kTime);
            sum += w.x + w.y + w.z + w.w;
        }
        benchmark::DoNotOptimize(sum);
    }
    if (!(std::isfinite(sum) && sum != 0))
        state.SkipWithError("the plain loop summed no wind");
}
BENCHMARK(BM_WindForce10Zones_PlainReference)->Unit(benchmark::kMicrosecond);

void BM_WindForce10Zones_ComputeWindForce(benchmark::State& state)
{
    Zones();
    // The list holds this row's ten zones only, whatever other rows made.
    const WindZoneScope own(OwnZones());
    const std::vector<AABB>& boxes = Boxes();
    const WindZoneListNode& list = WindZone::GetWindZoneList();
    if (WindZoneScope::Listed() != 10)
    {
        state.SkipWithError("the row's ten zones are not the listed ones");
        return;
    }
    // The row measures the same wind as the reference.
    for (const AABB& box : boxes)
    {
        const Vector4f a = ComputeWindForce(list, box), b = PlainWind(Zones(), box, kTime);
        if (std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) + std::fabs(a.w - b.w) > 1e-4f)
        {
            state.SkipWithError("the wind differs from the reference's");
            return;
        }
    }
    for (auto _ : state)
    {
        float sum = 0;
        for (const AABB& box : boxes)
        {
            const Vector4f w = ComputeWindForce(list, box);
            sum += w.x + w.y + w.z + w.w;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_WindForce10Zones_ComputeWindForce)->Unit(benchmark::kMicrosecond);

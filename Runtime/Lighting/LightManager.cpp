#include "Runtime/Lighting/LightManager.h"

#include "Platform/Occlusion/OcclusionRuntime.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/Frustum.h"
#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightWorkspace.h"
#include "Runtime/Lighting/LightingServices.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Shadows.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Renderers/Renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace LightManagerDetail
{
LightManager* s_Manager = nullptr;

int LightmapModeOf(const Light& light)
{
    if (light.GetType() == kLightArea)
        return 2;
    return light.GetActuallyLightmapped() ? light.GetLightmappingMode() : 0;
}

float MainLightImportance(const Light& light)
{
    if (light.GetRenderMode() == kLightRenderNotImportant)
        return 0.0f;
    const ColorRGBA& c = light.GetColor();
    float importance = light.GetIntensity() * (0.3f * c.r + 0.59f * c.g + 0.11f * c.b);
    if (light.GetShadows() != 0)
        importance *= 16.0f;
    return importance;
}

void FillCommon(ActiveLight& entry, Light& light)
{
    entry.light = &light;
    entry.shadow = nullptr;
    entry.lightmapMode = LightmapModeOf(light);
    entry.cullingMask = light.GetCullingMask();
    entry.hasCookie = light.HasCookie();
    entry.renderMode = light.GetRenderMode();
    entry.type = light.GetType();
}

void AddDirectional(ActiveLights& out, Light& light)
{
    ActiveLight entry;
    FillCommon(entry, light);
    entry.onScreen = true;
    entry.shadowVisible = true;
    entry.intersectsNear = entry.intersectsFar = false;
    const float inf = std::numeric_limits<float>::infinity();
    entry.bounds = AABB(Vector3f(0, 0, 0), Vector3f(inf, inf, inf));
    entry.screenRect = Rectf(0, 0, 1, 1);
    entry.offScreen = false;
    entry.fade = 1.0f;
    out.lights.push_back(entry);
}

void SetupActiveLight(const CullingParameters& params, Light& light, const Vector3f& center, float radius,
                      const Rectf& rect, bool onScreen, float fade, ActiveLights& out)
{
    ActiveLight entry;
    FillCommon(entry, light);
    entry.screenRect = rect;
    entry.onScreen = onScreen;
    entry.offScreen = !onScreen;
    entry.fade = fade;

    const Vector3f n = params.viewDirection;
    const float d = -Dot(n, params.position);
    const float z = Dot(n, center) + d;
    const float nearClip = params.nearClip, farClip = params.farClip;
    float nearestDepth;
    const float range = light.GetRange();
    if (light.GetType() == kLightPoint)
    {
        entry.bounds = AABB(center, Vector3f(range, range, range));
        entry.intersectsNear = z - 1.27f * radius <= nearClip * 1.001f;
        entry.intersectsFar = z + 1.27f * radius >= farClip * 0.999f;
        nearestDepth = z - radius;
    }
    else
    {
        Vector3f corners[5];
        CalculatePyramidCornersFromMatrix(range, light.GetCotanHalfSpotAngle(), light.GetLocalToWorldMatrixNoScale(),
                                          corners);
        MinMaxAABB box;
        float minDepth = std::numeric_limits<float>::infinity(), maxDepth = -minDepth;
        for (const Vector3f& c : corners)
        {
            box.Encapsulate(c);
            const float depth = Dot(n, c) + d;
            minDepth = std::min(minDepth, depth);
            maxDepth = std::max(maxDepth, depth);
        }
        entry.bounds = box.ToAABB();
        entry.intersectsNear = minDepth <= nearClip * 1.001f;
        entry.intersectsFar = maxDepth >= farClip * 0.999f;
        nearestDepth = std::max(minDepth, z - radius);
        if (nearestDepth > farClip)
        {
            entry.onScreen = false;
            entry.screenRect = Rectf(0, 0, 0, 0);
        }
    }

    const bool shadowsInRange = params.shadowDistance > nearClip;
    if (nearestDepth < params.shadowDistance)
    {
        entry.shadowVisible = shadowsInRange;
        // With a stable-fit sphere the light's sphere must overlap it and its bounds reach into it.
        if (params.hasShadowCullSphere && entry.shadowVisible)
        {
            const float sum = radius + params.shadowCullRadius;
            entry.shadowVisible = SqrMagnitude(center - params.shadowCullCenter) <= sum * sum &&
                                  IsBoundsWithinShadowSphere(params.shadowCullCenter, params.shadowCullRadius,
                                                             entry.bounds);
        }
    }
    else
        entry.shadowVisible = false;

    if (entry.lightmapMode == kLightmappingAuto && !entry.shadowVisible)
    {
        entry.onScreen = false;
        entry.screenRect = Rectf(0, 0, 0, 0);
    }
    out.lights.push_back(entry);
}

void AddQuad(Vector3f*& v, uint8_t*& counts, const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& d)
{
    *v++ = a;
    *v++ = b;
    *v++ = c;
    *v++ = d;
    *counts++ = 4;
}

void AddTriangle(Vector3f*& v, uint8_t*& counts, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    *v++ = a;
    *v++ = b;
    *v++ = c;
    *counts++ = 3;
}

// The renderer's light-probe use, for renderers that are scene renderer components.
bool UsesLightProbes(const BaseRenderer& renderer)
{
    if (renderer.GetRendererType() == kRendererIntermediate)
        return false;
    return static_cast<const Renderer&>(renderer).GetUseLightProbes();
}
} // namespace LightManagerDetail

using namespace LightManagerDetail;

LightManager::LightManager() : m_Head(nullptr), m_Tail(nullptr), m_Count(0), m_Workspace(new LightWorkspace()) {}

LightManager::~LightManager()
{
    delete m_Workspace;
    Light* light = m_Head;
    while (light)
    {
        Light* next = light->m_NextLight;
        light->m_PrevLight = light->m_NextLight = nullptr;
        light = next;
    }
}

void LightManager::AddLight(Light& light)
{
    if (light.IsInLightList())
        RemoveLight(light);
    // A linked light's previous link is never null: the head points back at itself.
    light.m_NextLight = nullptr;
    if (m_Tail)
    {
        m_Tail->m_NextLight = &light;
        light.m_PrevLight = m_Tail;
    }
    else
    {
        m_Head = &light;
        light.m_PrevLight = &light;
    }
    m_Tail = &light;
    ++m_Count;
}

void LightManager::RemoveLight(Light& light)
{
    if (!light.IsInLightList())
        return;
    Light* prev = light.m_PrevLight == &light ? nullptr : light.m_PrevLight;
    Light* next = light.m_NextLight;
    if (prev)
        prev->m_NextLight = next;
    else
        m_Head = next;
    if (next)
        next->m_PrevLight = prev ? prev : next;
    else
        m_Tail = prev;
    light.m_PrevLight = light.m_NextLight = nullptr;
    --m_Count;
}

Light* LightManager::First() const
{
    return m_Head;
}

Light* LightManager::Next(const Light& light) const
{
    return light.m_NextLight;
}

void LightManager::GetLights(int type, int layer, std::vector<Light*>& out) const
{
    out.clear();
    if (layer < 0 || layer > 31)
        return;
    const uint32_t bit = 1u << layer;
    for (Light* light = m_Head; light; light = light->m_NextLight)
        if (light->GetType() == type && (light->GetCullingMask() & bit))
            out.push_back(light);
}

void InitializeLightManager()
{
    if (!s_Manager)
        s_Manager = new LightManager();
}

void CleanupLightManager()
{
    delete s_Manager;
    s_Manager = nullptr;
}

LightManager& GetLightManager()
{
    InitializeLightManager();
    return *s_Manager;
}

LightManager* GetLightManagerPtr()
{
    return s_Manager;
}

bool CalculateLightScreenRect(const Matrix4x4f& worldToClip, const Light& light, const Matrix4x4f& lightToWorld,
                              Rectf& outRect)
{
    Vector3f vertices[24];
    uint8_t counts[6];
    Vector3f* v = vertices;
    uint8_t* c = counts;
    int faces;
    if (light.GetType() == kLightPoint)
    {
        const Vector3f p = light.GetWorldPosition();
        const float r = light.GetRange();
        Vector3f k[8];
        for (int i = 0; i < 8; ++i)
            k[i] = Vector3f(p.x + ((i & 1) ? r : -r), p.y + ((i & 2) ? r : -r), p.z + ((i & 4) ? r : -r));
        AddQuad(v, c, k[0], k[1], k[3], k[2]);
        AddQuad(v, c, k[4], k[6], k[7], k[5]);
        AddQuad(v, c, k[0], k[2], k[6], k[4]);
        AddQuad(v, c, k[1], k[5], k[7], k[3]);
        AddQuad(v, c, k[0], k[4], k[5], k[1]);
        AddQuad(v, c, k[2], k[3], k[7], k[6]);
        faces = 6;
    }
    else
    {
        Vector3f k[5];
        CalculatePyramidCornersFromMatrix(light.GetRange(), light.GetCotanHalfSpotAngle(), lightToWorld, k);
        AddQuad(v, c, k[1], k[2], k[3], k[4]);
        AddTriangle(v, c, k[0], k[1], k[2]);
        AddTriangle(v, c, k[0], k[2], k[3]);
        AddTriangle(v, c, k[0], k[3], k[4]);
        AddTriangle(v, c, k[0], k[4], k[1]);
        faces = 5;
    }
    // Near plane = row 3 + row 2 of the world-to-clip matrix, normalised, pulled back a little.
    Vector3f n(worldToClip.Get(3, 0) + worldToClip.Get(2, 0), worldToClip.Get(3, 1) + worldToClip.Get(2, 1),
               worldToClip.Get(3, 2) + worldToClip.Get(2, 2));
    float d = worldToClip.Get(3, 3) + worldToClip.Get(2, 3);
    const float length = Magnitude(n);
    if (length > 0.0f)
    {
        n = n / length;
        d /= length;
    }
    d -= 0.0001f * std::fabs(d);
    MinMaxAABB bounds;
    CalculateClippedScreenBounds(vertices, counts, faces, Plane(n, d), worldToClip, bounds);
    if (!(bounds.m_Max.x > bounds.m_Min.x || bounds.m_Max.y > bounds.m_Min.y))
    {
        outRect = Rectf(0, 0, 0, 0);
        return false;
    }
    outRect = Rectf((bounds.m_Min.x + 1.0f) * 0.5f, (bounds.m_Min.y + 1.0f) * 0.5f,
                    (bounds.m_Max.x - bounds.m_Min.x) * 0.5f, (bounds.m_Max.y - bounds.m_Min.y) * 0.5f);
    return true;
}

void CullLights(const CullingParameters& params, ActiveLights& out)
{
    out.Clear();
    LightManager* manager = GetLightManagerPtr();
    if (!manager)
        return;
    LightWorkspace& scratch = manager->GetWorkspace();
    scratch.directional.clear();
    scratch.visible.clear();
    scratch.offscreen.clear();
    const size_t count = size_t(manager->Count());
    scratch.directional.Reserve(count);
    scratch.visible.Reserve(count);
    scratch.offscreen.Reserve(count);
    out.lights.Reserve(count);

    for (Light* light = manager->First(); light; light = manager->Next(*light))
    {
        const int type = light->GetType();
        if (type == kLightArea)
            continue;
        if (light->GetActuallyLightmapped() && light->GetLightmappingMode() == kLightmappingBakedOnly)
            continue;
        if ((light->GetCullingMask() & params.cullingMask) == 0 || light->GetIntensity() < 0.01f ||
            !light->IsValidToRender())
            continue;
        if (type == kLightTypeDirectional)
        {
            scratch.directional.push_back(light);
            continue;
        }
        if (type != kLightSpot && type != kLightPoint)
        {
            VOREL_ERROR_OBJECT("Unsupported light type", light->GetInstanceID());
            continue;
        }
        const Vector3f center = light->GetWorldPosition();
        const float radius = type == kLightSpot ? light->GetRange() * light->GetInvCosHalfSpotAngle() : light->GetRange();
        const float dist = SmallestOutsideDistanceToPlanes(center, params.cullingPlanes, params.cullingPlaneCount);
        if (radius > dist)
            scratch.visible.push_back(CulledLight{light, center, radius, 1.0f});
        else if (dist < 2.0f * radius)
            scratch.offscreen.push_back(CulledLight{light, center, radius, 1.0f - (dist - radius) / radius});
    }

    if (params.useOcclusionCulling && params.occlusionQuery)
    {
        size_t kept = 0;
        for (size_t i = 0; i < scratch.visible.size(); ++i)
        {
            const CulledLight& l = scratch.visible[i];
            const Vector3f e(l.radius, l.radius, l.radius);
            if (OcclusionQueryTestBox(params.occlusionQuery, l.center - e, l.center + e))
                scratch.visible[kept++] = l;
        }
        scratch.visible.resize(kept);
    }

    // Main directional light: the first of the strictly greatest importance above 0.
    Light* main = nullptr;
    float best = 0.0f;
    for (Light* light : scratch.directional)
    {
        const float importance = MainLightImportance(*light);
        if (importance > best)
        {
            best = importance;
            main = light;
        }
    }
    if (main)
    {
        AddDirectional(out, *main);
        out.hasMainDirectional = true;
    }
    for (Light* light : scratch.directional)
        if (light != main)
            AddDirectional(out, *light);
    out.numDirLights = int(scratch.directional.size());

    for (int pass = 0; pass < 2; ++pass)
    {
        const int wanted = pass == 0 ? kLightSpot : kLightPoint;
        int& counter = pass == 0 ? out.numOnScreenSpotLights : out.numOnScreenPointLights;
        for (const CulledLight& l : scratch.visible)
        {
            if (l.light->GetType() != wanted)
                continue;
            Rectf rect;
            if (!CalculateLightScreenRect(params.worldToClipMatrix, *l.light, l.light->GetLocalToWorldMatrixNoScale(), rect))
            {
                scratch.offscreen.push_back(CulledLight{l.light, l.center, l.radius, 1.0f});
                continue;
            }
            if (rect.width > 1e-5f && rect.height > 1e-5f)
            {
                SetupActiveLight(params, *l.light, l.center, l.radius, rect, true, 1.0f, out);
                ++counter;
            }
        }
    }
    for (int pass = 0; pass < 2; ++pass)
    {
        const int wanted = pass == 0 ? kLightSpot : kLightPoint;
        int& counter = pass == 0 ? out.numOffScreenSpotLights : out.numOffScreenPointLights;
        for (const CulledLight& l : scratch.offscreen)
        {
            if (l.light->GetType() != wanted)
                continue;
            SetupActiveLight(params, *l.light, l.center, l.radius, Rectf(0, 0, 0, 0), false, l.fade, out);
            ++counter;
        }
    }
}

void ComputeRendererLightIndices(const ActiveLights& lights, const AABB& worldAABB, const AABB& localAABB,
                                 const Matrix4x4f& localToWorld, float invScale, int rendererType,
                                 uint32_t layerMask, bool usesBakedLighting, bool dualLightmaps,
                                 DynamicArray<uint32_t>& out)
{
    const bool skipAutoBaked = usesBakedLighting && !dualLightmaps;
    const size_t count = lights.lights.size();
    const size_t dirEnd = size_t(lights.numDirLights);
    for (size_t i = 0; i < count; ++i)
    {
        const ActiveLight& light = lights.lights[i];
        if (skipAutoBaked && light.lightmapMode == kLightmappingAuto)
            continue;
        if ((light.cullingMask & layerMask) == 0)
            continue;
        if (i < dirEnd)
        {
            out.push_back(uint32_t(i));
            continue;
        }
        if (!IntersectAABBAABB(worldAABB, light.bounds))
            continue;
        const Light& l = *light.light;
        if (light.type == kLightSpot)
        {
            const float range = l.GetRange();
            Matrix4x4f projection;
            projection.SetPerspectiveCotan(l.GetCotanHalfSpotAngle(), std::max(range * 0.00001f, 0.0001f), range);
            Matrix4x4f flip;
            flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
            Matrix4x4f view, clip, temp;
            MultiplyMatrix4x4(&flip, &l.GetWorldToLocalMatrix(), &view);
            MultiplyMatrix4x4(&projection, &view, &temp);
            MultiplyMatrix4x4(&temp, &localToWorld, &clip);
            Plane planes[kPlaneFrustumCount];
            ExtractProjectionPlanes(clip, planes);
            if (IntersectAABBFrustumFull(localAABB, planes))
                out.push_back(uint32_t(i));
        }
        else
        {
            if (rendererType == kRendererSprite)
            {
                out.push_back(uint32_t(i));
                continue;
            }
            const Vector3f offset = l.GetWorldPosition() - localToWorld.GetPosition();
            const float s2 = invScale * invScale;
            const Vector3f local(Dot(localToWorld.GetAxis(0), offset) * s2, Dot(localToWorld.GetAxis(1), offset) * s2,
                                 Dot(localToWorld.GetAxis(2), offset) * s2);
            if (IntersectAABBSphere(localAABB, Sphere(local, l.GetRange() * invScale)))
                out.push_back(uint32_t(i));
        }
    }
}

void SetLightScissorRect(const Rectf& rect, const Rectf& viewport, bool intoRenderTexture, GfxDevice& device)
{
    float x = rect.x * viewport.width, y = rect.y * viewport.height;
    if (!intoRenderTexture)
    {
        x += viewport.x;
        y += viewport.y;
    }
    RectInt scissor;
    scissor.x = int(std::floor(x + 0.5f));
    scissor.y = int(std::floor(y + 0.5f));
    scissor.width = int(std::floor(rect.width * viewport.width + 0.5f));
    scissor.height = int(std::floor(rect.height * viewport.height + 0.5f));
    FlipRectForDevice(device, scissor);
    device.SetScissorRect(scissor.x, scissor.y, scissor.width, scissor.height);
}

void SetOrDisableScissor(int enable, const RectInt& rect, GfxDevice& device)
{
    if (enable == 1)
        device.SetScissorRect(rect.x, rect.y, rect.width, rect.height);
    else
        device.DisableScissor();
}

void SetupLightsAndShadows(const CullingParameters& params, CullResults& results)
{
    CullLights(params, results.activeLights);
    results.UpdateVisibleTransforms(params);

    const size_t visibleCount = results.visibleRenderers.size();
    if (params.cullLightLists)
    {
        results.lightIndices.clear();
        results.lightIndices.Reserve(visibleCount * 3);
        results.lightOffsets.resize(visibleCount + 1);
        const LightmapSettings* lightmaps = GetLightmapSettings();
        const bool dual = lightmaps && lightmaps->GetLightmapsMode() == kDualLightmapsMode;
        const LightProbes* probes = GetCurrentLightProbes();
        const bool probesExist = probes && probes->GetProbeCount() > 0;
        for (size_t i = 0; i < visibleCount; ++i)
        {
            results.lightOffsets[i] = uint32_t(results.lightIndices.size());
            const VisibleRenderer& record = results.visibleRenderers[i];
            const BaseRenderer* renderer = record.renderer;
            if (!renderer)
                continue;
            const uint32_t layerMask = 1u << (uint32_t(renderer->GetLayer()) & 31u);
            bool baked = renderer->IsLightmapped();
            if (!baked && params.renderingPath != 0 && !dual && probesExist)
                baked = UsesLightProbes(*renderer);
            ComputeRendererLightIndices(results.activeLights, record.worldAABB, record.localAABB, record.worldMatrix,
                                        record.invScale, renderer->GetRendererType(), layerMask, baked, dual,
                                        results.lightIndices);
        }
        results.lightOffsets[visibleCount] = uint32_t(results.lightIndices.size());
    }

    results.shadowedLights.clear();
    DynamicArray<ActiveLight>& active = results.activeLights.lights;
    if (GetQualityShadows() != 0)
    {
        results.shadowedLights.Reserve(active.size());
        for (size_t i = 0; i < active.size(); ++i)
        {
            ActiveLight& light = active[i];
            if (light.onScreen && light.shadowVisible && light.light->GetShadows() != 0)
            {
                results.shadowedLights.push_back(uint32_t(i));
                light.shadow = &results.shadowedLights.back();
            }
            else
                light.shadow = nullptr;
        }
    }
    else
        for (size_t i = 0; i < active.size(); ++i)
            active[i].shadow = nullptr;
}

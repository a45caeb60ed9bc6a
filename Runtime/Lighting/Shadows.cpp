#include "Runtime/Lighting/Shadows.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingServices.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <cmath>

const ShadowKeywordIDs& GetShadowKeywordIDs()
{
    static const ShadowKeywordIDs ids = {ShaderKeywordMap::Create("SHADOWS_OFF"),
                                         ShaderKeywordMap::Create("SHADOWS_DEPTH"),
                                         ShaderKeywordMap::Create("SHADOWS_SCREEN"),
                                         ShaderKeywordMap::Create("SHADOWS_CUBE"),
                                         ShaderKeywordMap::Create("SHADOWS_SOFT"),
                                         ShaderKeywordMap::Create("SHADOWS_SPLIT_SPHERES"),
                                         ShaderKeywordMap::Create("SHADOWS_NATIVE"),
                                         FastPropertyName("_ShadowProjectionParams").index};
    return ids;
}

bool SystemSupportsShadows()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.shaderCaps >= 20 && RenderTexture::IsSupported() && caps.supportsRenderTextureFormat[kRTFormatDepth] &&
           caps.hasRenderToCubemap && caps.npotRT > 0;
}

bool AreSoftShadowsAllowed()
{
    return !GetGraphicsCaps().disableSoftShadows && GetQualityShadows() >= 2 && GetQualityShadowDistance() > 0.0f;
}

void SetNoShadowsKeywords()
{
    const ShadowKeywordIDs& k = GetShadowKeywordIDs();
    ShaderKeywordSet& set = GetGlobalShaderKeywords();
    set.Enable(k.off);
    set.Disable(k.depth);
    set.Disable(k.screen);
    set.Disable(k.cube);
    set.Disable(k.soft);
    set.Disable(k.splitSpheres);
    set.Disable(k.native);
}

void SetShadowKeywords(int lightType, int shadowType, bool screenSpace, bool softAllowed)
{
    const ShadowKeywordIDs& k = GetShadowKeywordIDs();
    const GraphicsCaps& caps = GetGraphicsCaps();
    ShaderKeywordSet& set = GetGlobalShaderKeywords();
    set.Disable(k.off);
    set.Disable(k.native);
    if (shadowType == 2 && softAllowed)
        set.Enable(k.soft);
    else
        set.Disable(k.soft);
    if (shadowType != 0 && lightType == kLightTypeDirectional && GetQualityShadowProjection() == 1)
        set.Enable(k.splitSpheres);
    else
        set.Disable(k.splitSpheres);
    if (screenSpace)
    {
        set.Enable(k.screen);
        set.Disable(k.depth);
        set.Disable(k.cube);
        if (caps.hasNativeShadowMap && !caps.preferFilteredNativeShadowMap)
            set.Enable(k.native);
    }
    else if (lightType == kLightPoint)
    {
        set.Enable(k.cube);
        set.Disable(k.depth);
        set.Disable(k.screen);
    }
    else
    {
        set.Enable(k.depth);
        set.Disable(k.cube);
        set.Disable(k.screen);
        if (caps.hasNativeShadowMap && !(lightType == kLightSpot && caps.noSpotNativeShadowMap))
            set.Enable(k.native);
    }
}

bool IsBoundsWithinShadowSphere(const Vector3f& centre, float radius, const AABB& worldBounds)
{
    if (SqrMagnitude(worldBounds.GetCenter() - centre) < radius * radius)
        return true;
    Sphere sphere;
    sphere.center = centre;
    sphere.radius = radius;
    return IntersectAABBSphere(worldBounds, sphere);
}

bool IsObjectWithinShadowRange(const ShadowCullData& data, const AABB& worldBounds)
{
    if (data.useSphere)
    {
        if (SqrMagnitude(worldBounds.GetCenter() - data.sphereCentre) < data.sphereRadiusSq)
            return true;
        Sphere sphere;
        sphere.center = data.sphereCentre;
        sphere.radius = data.sphereRadius;
        return IntersectAABBSphere(worldBounds, sphere);
    }
    return IntersectAABBPlaneBounds(worldBounds, &data.cullPlanes[5], 1);
}

float CalculateShadowSphereOffset(float fieldOfView)
{
    const float t = 1.0f - fieldOfView / 180.0f;
    return t < 0.0f ? 0.0f : std::min(t * 0.4f, 0.4f);
}

namespace ShadowPlanesDetail
{
// Clip-space direction of each volume plane: left, right, bottom, top, near, far.
const Vector3f kAxis[6] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, -1, 0),
                           Vector3f(0, 1, 0),  Vector3f(0, 0, -1), Vector3f(0, 0, 1)};
const int kSideCycle[4] = {0, 2, 1, 3};

struct Builder
{
    const Plane* planes;
    const Matrix4x4f* clipToWorld;
    Vector3f position;
    float nearScale, farScale;
    bool directional;
    Vector3f light;
    ShadowCullPlanes* out;

    bool Full() const { return out->count >= ShadowCullPlanes::kMaxPlanes; }
    void Add(const Plane& plane)
    {
        if (!Full())
            out->planes[out->count++] = plane;
    }

    Vector3f EndPoint(const Vector3f& clip) const
    {
        const Matrix4x4f& m = *clipToWorld;
        const float x = m[0] * clip.x + m[4] * clip.y + m[8] * clip.z + m[12];
        const float y = m[1] * clip.x + m[5] * clip.y + m[9] * clip.z + m[13];
        const float z = m[2] * clip.x + m[6] * clip.y + m[10] * clip.z + m[14];
        const float w = m[3] * clip.x + m[7] * clip.y + m[11] * clip.z + m[15];
        Vector3f p(0, 0, 0);
        if (std::fabs(w) > 1e-7f)
            p = Vector3f(x / w, y / w, z / w);
        const float scale = clip.z < 0.0f ? nearScale : farScale;
        return position + (p - position) * scale;
    }

    // The plane through the edge of volume planes a and b (ends set by plane c) and the light.
    void AddSilhouette(int a, int b, int c)
    {
        if (Full())
            return;
        const Vector3f mid = kAxis[a] + kAxis[b];
        const Vector3f e0 = EndPoint(mid + kAxis[c]);
        const Vector3f e1 = EndPoint(mid - kAxis[c]);
        Vector3f n;
        if (directional)
        {
            Vector3f edge = e1 - e0;
            const float length = Magnitude(edge);
            edge = length > 0.0f ? edge / length : Vector3f(0, 0, 0);
            n = Cross(edge, light);
            const float nl = Magnitude(n);
            if (nl < 0.001f)
                return;
            n = n / nl;
        }
        else
        {
            n = Cross(e1 - e0, light - e0);
            const float nl = Magnitude(n);
            n = nl > 0.0f ? n / nl : Vector3f(0, 0, 0);
        }
        if (Dot(n, planes[a].normal + planes[b].normal) < 0.0f)
            n = -n;
        Add(Plane(n, -Dot(n, e0)));
    }
};
} // namespace ShadowPlanesDetail

void CalculateShadowCasterCullPlanes(const Plane planes[6], const Matrix4x4f& clipToWorld,
                                     const Vector3f& cameraPosition, float nearScale, float farScale, int lightType,
                                     const Vector3f& lightVector, ShadowCullPlanes& out, const bool skip[6])
{
    using namespace ShadowPlanesDetail;
    out.count = 0;
    Builder b{planes, &clipToWorld, cameraPosition, nearScale, farScale, lightType == kLightTypeDirectional, lightVector,
              &out};
    bool facing[6], valid[6];
    for (int i = 0; i < 6; ++i)
    {
        if (b.directional)
        {
            facing[i] = Dot(planes[i].normal, lightVector) < 0.0f;
            valid[i] = true;
            if (facing[i] && !skip[i])
                b.Add(planes[i]);
            continue;
        }
        const float d = Dot(planes[i].normal, lightVector) + planes[i].distance;
        valid[i] = true;
        facing[i] = false;
        if (d > -0.01f)
        {
            facing[i] = true;
            valid[i] = d >= 0.01f;
            Plane plane = planes[i];
            if (d < 0.0f)
                plane.distance -= d;
            if (!skip[i])
                b.Add(plane);
        }
    }
    for (int i = 0; i < 4; ++i)
    {
        const int a = kSideCycle[i], next = kSideCycle[(i + 1) & 3];
        if (!skip[a] && facing[a] != facing[next] && valid[a] && valid[next])
            b.AddSilhouette(a, next, 4);
    }
    for (int p = 4; p <= 5; ++p)
    {
        if (skip[p])
            continue;
        for (int i = 0; i < 4; ++i)
        {
            const int k = kSideCycle[i], next = kSideCycle[(i + 1) & 3];
            if (facing[p] != facing[k] && valid[p] && valid[k])
                b.AddSilhouette(p, k, next);
        }
    }
}

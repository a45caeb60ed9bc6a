#include "Runtime/Camera/Shadows/CameraShadows.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Frustum.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingServices.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/SceneCulling.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"

#include <algorithm>
#include <cstring>

namespace ShadowCullingDetail
{
Vector3f UnitOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0, 0, 0);
}

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrix4x4(&a, &b, &out);
    return out;
}

// The camera's world-to-clip matrix is not a plain frustum (an oblique or otherwise custom
// projection) when a far corner does not lie on the ray from the camera through its near corner.
bool IsPlainFrustum(const Matrix4x4f& clipToWorld, const Vector3f& position, float projectionNear,
                    float projectionFar)
{
    Vector3f corners[8];
    GetFrustumCornersFromMatrix(clipToWorld, corners);
    const float ratio = projectionNear != 0.0f ? projectionFar / projectionNear : 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& n = corners[i];
        const Vector3f& f = corners[i + 4];
        const Vector3f predicted = position + (n - position) * ratio;
        if (SqrMagnitude(predicted - f) > 0.01f * SqrMagnitude(f - n))
            return false;
    }
    return true;
}

void RefreshRenderer(BaseRenderer& renderer)
{
    if (renderer.IsTransformDirty() || renderer.IsBoundsDirty())
    {
        renderer.UpdateTransformInfo();
        renderer.ClearDirtyFlags();
    }
}

const Transform* LightTransform(const Light& light)
{
    return light.GetGameObjectPtr() ? light.GetTransformPtr() : nullptr;
}
} // namespace ShadowCullingDetail

using namespace ShadowCullingDetail;

bool CalculateShadowSphere(const Camera& camera, Vector3f& centre, float& radius)
{
    if (GetQualityShadowProjection() == 0)
        return false;
    const float r = std::min(GetQualityShadowDistance(), camera.GetFar());
    const float k = CalculateShadowSphereOffset(camera.GetFieldOfView());
    centre = camera.GetPosition() + camera.GetCameraToWorldMatrix().MultiplyVector3(Vector3f(0.0f, 0.0f, -k * r));
    radius = r * (1.0f - k);
    return true;
}

void SetupShadowCullData(Camera& camera, const Vector3f& cameraPosition, Shader* replacementShader,
                         int replacementTag, bool hasReplacementTag, const CullingParameters* cullingParameters,
                         ShadowCullData& out)
{
    out.camera = &camera;
    const Rectf viewport = camera.GetScreenViewportRect();
    out.viewWidth = viewport.width;
    out.viewHeight = viewport.height;
    out.shadowRange = std::min(GetQualityShadowDistance(), camera.GetFar());

    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    out.viewDir = -UnitOrZero(cameraToWorld.GetAxis(2));
    out.position = cameraPosition;

    out.projectionNear = camera.GetProjectionNear();
    out.projectionFar = camera.GetProjectionFar();
    out.rangeOverFar = out.projectionFar != 0.0f ? out.shadowRange / out.projectionFar : 0.0f;

    out.worldToClip = camera.GetWorldToClipMatrix();
    InvertMatrix4x4Full(out.worldToClip, out.clipToWorld);
    if (IsPlainFrustum(out.clipToWorld, cameraPosition, out.projectionNear, out.projectionFar))
        out.worldToClipShadow = out.worldToClip;
    else
    {
        out.worldToClipShadow = Multiply(camera.GetFieldProjectionMatrix(camera.GetNear(), camera.GetFar()),
                                         camera.GetWorldToCameraMatrix());
        InvertMatrix4x4Full(out.worldToClipShadow, out.clipToWorld);
    }

    ExtractProjectionPlanes(out.worldToClipShadow, out.cullPlanes);
    out.farPlaneBase = Dot(out.viewDir, cameraPosition);
    out.cullPlanes[kPlaneFrustumNear] = Plane(out.viewDir, -out.farPlaneBase - camera.GetNear());
    out.cullPlanes[kPlaneFrustumFar] = Plane(-out.viewDir, out.farPlaneBase + out.shadowRange);
    std::memcpy(out.shadowPlanes, out.cullPlanes, sizeof(out.cullPlanes));
    out.farClipPlaneDistance = out.farPlaneBase + camera.GetFar();

    out.sphereCentre = Vector3f(0, 0, 0);
    out.sphereRadius = 1e15f;
    out.useSphere = CalculateShadowSphere(camera, out.sphereCentre, out.sphereRadius);
    out.sphereRadiusSq = out.sphereRadius * out.sphereRadius;

    std::memcpy(out.layerCullDistances, camera.GetLayerCullDistances(), sizeof(out.layerCullDistances));
    out.layerCullSpherical = camera.GetLayerCullSpherical();
    out.replacementShader = replacementShader;
    out.replacementTag = replacementTag;
    out.hasReplacementTag = hasReplacementTag;
    out.cullingParameters = cullingParameters;
    out.cullResults = nullptr;
}

void CalculateLightShadowCullPlanes(const Plane planes[6], const Matrix4x4f& clipToWorld,
                                    const Vector3f& cameraPosition, float nearScale, float farScale, const Light& light,
                                    ShadowCullPlanes& out)
{
    const Transform* transform = LightTransform(light);
    Vector3f lightVector = light.GetWorldPosition();
    if (light.GetType() == kLightTypeDirectional)
        lightVector = transform ? transform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
    else if (transform)
        lightVector = transform->GetPosition();
    const bool skip[6] = {false, false, false, false, false, false};
    CalculateShadowCasterCullPlanes(planes, clipToWorld, cameraPosition, nearScale, farScale, light.GetType(),
                                    lightVector, out, skip);
}

bool IsShadowCasterCandidate(const ShadowCullData& data, bool excludeLightmapped, uint32_t layerMask,
                             const SceneNode& node, const AABB& worldBounds)
{
    const BaseRenderer* renderer = node.renderer;
    if (!renderer || !renderer->GetCastShadows())
        return false;
    if (excludeLightmapped && renderer->HasLightmapIndex())
        return false;
    if (((layerMask >> (node.layer & 31)) & 1u) == 0)
        return false;
    const float distance = data.layerCullDistances[node.layer & 31];
    if (distance == 0.0f)
        return true;
    if (data.layerCullSpherical)
        return SqrMagnitude(worldBounds.GetCenter() - data.position) <= distance * distance;
    const Plane far(data.cullPlanes[kPlaneFrustumFar].normal, data.farPlaneBase + distance);
    return IntersectAABBPlaneBounds(worldBounds, &far, 1);
}

void CullShadowCasters(const Light& light, const ShadowCullData& data, bool excludeLightmapped,
                       VisibleNodeList lists[kVisibleListCount])
{
    ShadowCullPlanes planes;
    CalculateLightShadowCullPlanes(data.cullPlanes, data.clipToWorld, data.position, 1.0f, data.rangeOverFar, light,
                                   planes);
    CullingParameters parameters = *data.cullingParameters;
    data.camera->WriteCullingCameraValues(parameters, planes.planes, planes.count);
    const Transform* transform = LightTransform(light);
    const int type = light.GetType();
    if (type == kLightTypeDirectional)
    {
        parameters.lightDir = transform ? transform->TransformDirection(Vector3f(0, 0, -1)) : Vector3f(0, 0, -1);
        if (parameters.useShadowCasterOcclusion)
            CullShadowCastersWithOcclusion(parameters, lists);
        else
            CullNodesAgainstPlanes(parameters, lists);
    }
    else
        CullNodesAgainstPlanes(parameters, lists);

    const uint32_t layerMask = data.camera->GetCullingMask() & light.GetCullingMask();
    Plane spotPlanes[6];
    Matrix4x4f spotMatrix;
    if (type == kLightSpot)
    {
        Matrix4x4f projection, flip, view;
        projection.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), 0.0001f, light.GetRange());
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        view = transform ? transform->GetWorldToLocalMatrixNoScale() : Matrix4x4f().SetIdentity();
        spotMatrix = Multiply(projection, Multiply(flip, view));
        ExtractProjectionPlanes(spotMatrix, spotPlanes);
    }
    Sphere pointSphere;
    pointSphere.center = transform ? transform->GetPosition() : light.GetWorldPosition();
    pointSphere.radius = light.GetRange();

    for (int l = 0; l < kVisibleListCount; ++l)
    {
        const CullingNodeSource& source = parameters.sources[l];
        VisibleNodeList& list = lists[l];
        int kept = 0;
        for (int i = 0; i < list.count; ++i)
        {
            const int index = list.indices[i];
            const SceneNode& node = source.nodes[index];
            const AABB& bounds = source.bounds[index];
            if (!IsShadowCasterCandidate(data, excludeLightmapped, layerMask, node, bounds))
                continue;
            if (type == kLightSpot)
            {
                if (!IntersectAABBFrustumFull(bounds, spotPlanes))
                    continue;
                RefreshRenderer(*node.renderer);
                Plane localPlanes[6];
                ExtractProjectionPlanes(Multiply(spotMatrix, node.renderer->GetWorldMatrix()), localPlanes);
                if (!IntersectAABBFrustumFull(node.renderer->GetLocalAABB(), localPlanes))
                    continue;
            }
            else if (type == kLightPoint && !IntersectAABBSphere(bounds, pointSphere))
                continue;
            list.indices[kept++] = index;
        }
        list.count = kept;
    }
}

namespace ShadowCullingDetail
{
// The caster part a material gives (shader and subshader), remembered for the last material seen:
// neighbouring renderers mostly share their material.
struct CasterMaterialMemo
{
    int instanceID = 0;
    Material* material = nullptr;
    Shader* shader = nullptr;
    int subShader = -1;
    bool casts = false;
};

void ResolveCasterMaterial(const ShadowCullData& data, int instanceID, CasterMaterialMemo& memo)
{
    memo.instanceID = instanceID;
    memo.casts = false;
    memo.material = PPtr<Material>(instanceID).Get();
    Material* material = memo.material;
    if (!material)
        return;
    Shader* own = material->GetShader();
    Shader* replacement = data.replacementShader;
    Shader* shader = own;
    int subShader = -1;
    if (!replacement)
    {
        if (!own)
            return;
        subShader = own->GetActiveSubShaderIndex();
    }
    else
    {
        shader = replacement;
        if (data.hasReplacementTag)
        {
            if (!own || !own->GetRuntimeShader())
                return;
            const int32_t value = own->GetRuntimeShader()->GetActiveSubShader().GetTag(data.replacementTag);
            if (value < 0)
                return;
            subShader = replacement->FindSubShaderWithTagValue(data.replacementTag, value);
        }
        else
            subShader = 0;
    }
    if (subShader < 0 || !shader->GetRuntimeShader() || subShader >= shader->GetRuntimeShader()->GetSubShaderCount())
        return;
    memo.shader = shader;
    memo.subShader = subShader;
    memo.casts = shader->GetShadowCasterPassToUse(subShader) != nullptr;
}
} // namespace ShadowCullingDetail

void CollectShadowCasters(const Light& light, const ShadowCullData& data, const VisibleNodeList lists[kVisibleListCount],
                          MinMaxAABB& casterBounds, ShadowCasters& casters, ShadowCasterParts& parts)
{
    const bool directional = light.GetType() == kLightTypeDirectional;
    CasterMaterialMemo memo;
    for (int l = 0; l < kVisibleListCount; ++l)
    {
        const CullingNodeSource& source = data.cullingParameters->sources[l];
        for (int i = 0; i < lists[l].count; ++i)
        {
            const int index = lists[l].indices[i];
            const SceneNode& node = source.nodes[index];
            const AABB& bounds = source.bounds[index];
            BaseRenderer* renderer = node.renderer;
            if (!renderer)
                continue;
            const int firstPart = int(parts.size());
            const int materialCount = renderer->GetMaterialCount();
            for (int m = 0; m < materialCount; ++m)
            {
                const int id = renderer->GetMaterial(m).GetInstanceID();
                if (id == 0)
                    continue;
                // A material destroyed since the last look-up is looked up again.
                if (id != memo.instanceID || !memo.material)
                    ResolveCasterMaterial(data, id, memo);
                if (!memo.casts)
                    continue;
                ShadowCasterPart part = {renderer->GetSubsetIndex(m), memo.subShader, memo.shader, memo.material};
                parts.push_back(part);
            }
            const int endPart = int(parts.size());
            if (endPart == firstPart)
                continue;
            ShadowCaster caster = {&node, &bounds, firstPart, endPart, 1};
            casters.push_back(caster);
            if (directional && IntersectAABBFrustumFull(bounds, data.shadowPlanes))
            {
                casterBounds.Encapsulate(bounds.GetMin());
                casterBounds.Encapsulate(bounds.GetMax());
            }
        }
    }
}

void CullShadowCastersPerCascade(ShadowCasters& casters, const ShadowCascade* cascades, int cascadeCount,
                                 const Matrix4x4f& lightRotation, const Vector3f& lightDirection,
                                 const ShadowCullData& data)
{
    const int projection = GetQualityShadowProjection();
    if (projection == 0 && cascadeCount == 1)
        return;
    const bool stable = projection == 1;
    const Vector3f r = lightRotation.GetAxis(0), u = lightRotation.GetAxis(1);
    Vector3f circles[4];
    ShadowCullPlanes planes[4];
    for (int j = 0; j < cascadeCount; ++j)
    {
        const ShadowCascade& cascade = cascades[j];
        if (!cascade.rendered)
            continue;
        if (stable)
            circles[j] = Vector3f(Dot(cascade.sphereCentre, r), Dot(cascade.sphereCentre, u), cascade.sphereRadius);
        if (cascadeCount > 1)
        {
            Plane volume[6];
            std::memcpy(volume, data.cullPlanes, sizeof(volume));
            const float cameraNear = data.camera ? data.camera->GetNear() : data.projectionNear;
            volume[kPlaneFrustumNear].distance += cascade.sliceNear - cameraNear;
            volume[kPlaneFrustumFar].distance += cascade.sliceFar - data.shadowRange;
            const bool skip[6] = {true, true, true, true, j == 0, j == cascadeCount - 1};
            CalculateShadowCasterCullPlanes(volume, data.clipToWorld, data.position,
                                            cascade.sliceNear / data.projectionNear,
                                            cascade.sliceFar / data.projectionFar, kLightTypeDirectional,
                                            lightDirection, planes[j], skip);
        }
    }
    for (ShadowCaster& caster : casters)
    {
        int mask = (1 << cascadeCount) - 1;
        const AABB& bounds = *caster.worldBounds;
        const Vector3f centre = bounds.GetCenter();
        const float radius = Magnitude(bounds.GetExtent());
        const float cx = Dot(centre, r), cy = Dot(centre, u);
        for (int j = 0; j < cascadeCount; ++j)
        {
            if (!cascades[j].rendered)
                continue;
            if (stable)
            {
                const float dx = cx - circles[j].x, dy = cy - circles[j].y, sum = radius + circles[j].z;
                if (dx * dx + dy * dy > sum * sum)
                    mask &= ~(1 << j);
            }
            if (cascadeCount > 1 && !IntersectAABBPlaneBounds(bounds, planes[j].planes, planes[j].count))
                mask &= ~(1 << j);
        }
        caster.cascadeMask = mask;
    }
}

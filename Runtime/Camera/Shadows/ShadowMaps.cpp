#include "Runtime/Camera/Shadows/CameraShadows.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Frustum.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingServices.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/ActiveLights.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Renderers/DrawBatcher.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace ShadowMapsDetail
{
Matrix4x4f MatrixProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrix4x4(&a, &b, &out);
    return out;
}

int NextPowerOfTwo(int x)
{
    int p = 1;
    while (p < x && p < (1 << 30))
        p <<= 1;
    return p;
}

// Texture space: x, y and z from -1..1 to 0..1.
Matrix4x4f TextureSpaceMatrix()
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = m.Get(1, 1) = m.Get(2, 2) = 0.5f;
    m.Get(0, 3) = m.Get(1, 3) = m.Get(2, 3) = 0.5f;
    return m;
}

void SetProjectionParams(float nearPlane, float farPlane)
{
    static const FastPropertyName name("_ShadowProjectionParams");
    if (Tintscript::PropertySheet* sheet = Tintscript::GetGlobalProperties())
        sheet->SetVector(name, Vector4f(0.0f, nearPlane, farPlane, 0.0f));
}

void SetViewProjection(GfxDevice& device, const Matrix4x4f& projection, const Matrix4x4f& view)
{
    device.SetProjectionMatrix(projection.m_Data);
    device.SetViewMatrix(view.m_Data);
    UpdateDeviceFrustumPlanes();
}

void ClearShadowTarget(GfxDevice& device)
{
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    device.Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, white, 1.0f, 0);
}

struct ScopedLists
{
    explicit ScopedLists(const CullingParameters& parameters)
    {
        for (int i = 0; i < kVisibleListCount; ++i)
        {
            storage[i].resize(size_t(std::max(parameters.sources[i].count, 0)) + 1);
            lists[i].indices = storage[i].data();
            lists[i].count = 0;
            lists[i].capacity = parameters.sources[i].count;
        }
    }
    std::vector<int> storage[kVisibleListCount];
    VisibleNodeList lists[kVisibleListCount];
};

void RefreshCasterRenderer(BaseRenderer& renderer)
{
    if (renderer.IsTransformDirty() || renderer.IsBoundsDirty())
    {
        renderer.UpdateTransformInfo();
        renderer.ClearDirtyFlags();
    }
}

// The rows of the basis of each cube face's view.
const float kFaceBasis[6][3][3] = {{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
                                   {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                                   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};

struct LightFrame
{
    Vector3f position;
    Vector3f right, up, forward;
    Matrix4x4f rotation; // columns right, up, forward
};

LightFrame GetLightFrame(const Light& light)
{
    LightFrame frame;
    const Transform* transform = light.GetGameObjectPtr() ? light.GetTransformPtr() : nullptr;
    frame.position = transform ? transform->GetPosition() : light.GetWorldPosition();
    frame.right = transform ? transform->TransformDirection(Vector3f(1, 0, 0)) : Vector3f(1, 0, 0);
    frame.up = transform ? transform->TransformDirection(Vector3f(0, 1, 0)) : Vector3f(0, 1, 0);
    frame.forward = transform ? transform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
    frame.rotation.SetIdentity();
    for (int r = 0; r < 3; ++r)
    {
        frame.rotation.Get(r, 0) = (&frame.right.x)[r];
        frame.rotation.Get(r, 1) = (&frame.up.x)[r];
        frame.rotation.Get(r, 2) = (&frame.forward.x)[r];
    }
    return frame;
}

void RenderPointLight(GfxDevice& device, RenderTexture& target, const Light& light, const LightFrame& frame,
                      ShadowCasters& casters, const ShadowCasterParts& parts, const ShadowCullData& data)
{
    const float range = light.GetRange();
    const Vector3f& position = frame.position;
    device.GetBuiltinParamValues().SetVectorParamByName("_LightPositionRange",
                                                        Vector4f(position.x, position.y, position.z, 1.0f / range));
    const float nearPlane = std::min(0.01f, 0.01f * range), farPlane = 1.01f * range;
    Matrix4x4f projection;
    projection.SetPerspective(90.0f, 1.0f, nearPlane, farPlane);
    for (int face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(&target, 0, face);
        ClearShadowTarget(device);
        Matrix4x4f view;
        view.SetIdentity();
        for (int r = 0; r < 3; ++r)
        {
            const float* b = kFaceBasis[face][r];
            view.Get(r, 0) = b[0];
            view.Get(r, 1) = b[1];
            view.Get(r, 2) = b[2];
            view.Get(r, 3) = -(b[0] * frame.position.x + b[1] * frame.position.y + b[2] * frame.position.z);
        }
        SetViewProjection(device, projection, view);
        SetProjectionParams(nearPlane, farPlane);
        Plane planes[6];
        ExtractProjectionPlanes(MatrixProduct(projection, view), planes);
        for (ShadowCaster& caster : casters)
            caster.cascadeMask = IntersectAABBPlaneBounds(*caster.worldBounds, planes, 4) ? 1 : 0;
        RenderShadowCasters(0, casters, parts, data);
    }
}

void RenderSpotLight(GfxDevice& device, RenderTexture& target, const Light& light, ShadowCasters& casters,
                     const ShadowCasterParts& parts, const ShadowCullData& data, Matrix4x4f outMatrices[4])
{
    RenderTexture::SetActive(&target);
    ClearShadowTarget(device);
    const Transform* transform = light.GetGameObjectPtr() ? light.GetTransformPtr() : nullptr;
    Matrix4x4f flip, view;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    view = MatrixProduct(flip, transform ? transform->GetWorldToLocalMatrixNoScale() : Matrix4x4f().SetIdentity());
    const float range = light.GetRange();
    const float nearPlane = 0.04f * range, farPlane = range;
    Matrix4x4f projection;
    projection.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), nearPlane, farPlane);
    SetViewProjection(device, projection, view);
    device.GetBuiltinParamValues().SetVectorParamByName("vorel_LightShadowBias",
                                                        Vector4f(light.GetShadowSettings().m_Bias, 0, 0, 0));
    outMatrices[0] = MatrixProduct(TextureSpaceMatrix(), MatrixProduct(projection, view));
    SetProjectionParams(nearPlane, farPlane);
    RenderShadowCasters(0, casters, parts, data);
}

// Fits cascade i of a directional light; false when it covers no depth or no receivers.
bool FitCascade(int i, const ShadowCullData& data, const ShadowCascadeInfo& info, const LightFrame& frame,
                const MinMaxAABB& casterBounds, const MinMaxAABB& receiverBounds, int tileWidth, int tileHeight,
                ShadowCascade& cascade)
{
    const Camera& camera = *data.camera;
    const int fit = GetQualityShadowProjection();
    const float n = data.projectionNear, f = data.projectionFar, s = data.shadowRange;
    Matrix4x4f implicitInverse;
    InvertMatrix4x4Full(camera.GetFieldProjectionMatrix(n, f), implicitInverse);
    float t = 1.0f;
    if (fit == 1)
    {
        Vector3f corner(0, 0, 0);
        const Matrix4x4f& m = implicitInverse;
        const float x = m[0] + m[4] + m[8] + m[12], y = m[1] + m[5] + m[9] + m[13];
        const float z = m[2] + m[6] + m[10] + m[14], w = m[3] + m[7] + m[11] + m[15];
        if (std::fabs(w) > 1e-7f)
            corner = Vector3f(x / w, y / w, z / w);
        const float c = Magnitude(corner) / f;
        const float k = CalculateShadowSphereOffset(camera.GetFieldOfView());
        t = c > 0.0f ? (k + std::sqrt(k * k + c * c * (1.0f - 2.0f * k))) / (c * c) : 1.0f;
    }
    const float frac = (s * t - n) / (f - n);
    if (!(frac > 1e-5f))
        return false;

    Vector3f corners[8], slice[8];
    GetFrustumCornersFromMatrix(fit == 1 ? implicitInverse : data.clipToWorld, corners);
    const float a = frac * info.splitPercentages[i], b = frac * info.splitPercentages[i + 1];
    GetFrustumSliceCorners(corners, a, b, slice);
    cascade.sliceNear = n + (f - n) * a;
    cascade.sliceFar = n + (f - n) * b;

    std::vector<Vector3f> points;
    if (fit == 0)
    {
        ClipFrustumToBoundsAndExtrude(slice, frame.forward, receiverBounds, points);
        if (points.empty())
        {
            cascade.lightToWorld.SetIdentity();
            cascade.projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
            return false;
        }
    }

    const Vector3f& R = frame.right;
    const Vector3f& U = frame.up;
    const Vector3f& F = frame.forward;
    const Vector3f casterCentre = casterBounds.GetCenter();
    const Vector3f P = casterCentre - F * (1.2f * Magnitude(casterBounds.GetExtent()));
    MinMaxAABB all = CombineMinMaxAABB(casterBounds, receiverBounds);
    Vector3f boxCorners[8];
    all.GetCorners(boxCorners);
    float depthExtent = 0.0f;
    for (const Vector3f& c : boxCorners)
        depthExtent = std::max(depthExtent, Dot(c - P, F));
    const float halfDepth = 0.5f * depthExtent;

    float minX, maxX, minY, maxY, minZ, maxZ;
    if (fit == 1)
    {
        Vector3f centre;
        float radius;
        CalculateFrustumBoundingSphere(slice, centre, radius);
        cascade.sliceFar = std::min(s, std::fabs(centre.z) + radius);
        const Vector3f world = camera.GetCameraToWorldMatrix().MultiplyPoint3(centre);
        cascade.sphereCentre = world;
        cascade.sphereRadius = radius;
        const Vector3f rel = world - P;
        const float cx = Dot(rel, R), cy = Dot(rel, U), cz = Dot(rel, F);
        minX = cx - radius, maxX = cx + radius, minY = cy - radius, maxY = cy + radius;
        minZ = cz - radius, maxZ = cz + radius;
    }
    else
    {
        const Vector3f* begin = fit == 0 ? points.data() : slice;
        const size_t count = fit == 0 ? points.size() : 8;
        const float inf = std::numeric_limits<float>::infinity();
        minX = minY = minZ = inf;
        maxX = maxY = maxZ = -inf;
        for (size_t p = 0; p < count; ++p)
        {
            const Vector3f rel = begin[p] - P;
            const float x = Dot(rel, R), y = Dot(rel, U), z = Dot(rel, F);
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
            minZ = std::min(minZ, z), maxZ = std::max(maxZ, z);
        }
    }
    const float W = maxX - minX, H = maxY - minY;
    const double cx = 0.5 * (double(minX) + maxX), cy = 0.5 * (double(minY) + maxY);
    // Along F the box is placed at the middle of the casters and receivers (halfDepth from P),
    // not at the middle of its own depth: the depth range (0.1 to 2.2 halfDepth from the final
    // position) then runs from P through all of them. The box's own middle, a split sphere's
    // centre tens of units ahead, left casters near the camera outside the range.
    const double cz = double(halfDepth);
    (void)minZ;
    (void)maxZ;

    // Keep the map's position a whole number of texels along R and U so that it does not
    // shimmer while the camera moves.
    double pos[3], r[3] = {R.x, R.y, R.z}, u[3] = {U.x, U.y, U.z}, fw[3] = {F.x, F.y, F.z};
    for (int k = 0; k < 3; ++k)
        pos[k] = double((&P.x)[k]) + r[k] * cx + u[k] * cy + fw[k] * cz;
    const double texelW = double(W) / double(std::max(tileWidth, 1));
    const double texelH = double(H) / double(std::max(tileHeight, 1));
    const double alongR = pos[0] * r[0] + pos[1] * r[1] + pos[2] * r[2];
    const double alongU = pos[0] * u[0] + pos[1] * u[1] + pos[2] * u[2];
    const double snapR = texelW > 0.0 ? std::fmod(alongR, texelW) : 0.0;
    const double snapU = texelH > 0.0 ? std::fmod(alongU, texelH) : 0.0;
    for (int k = 0; k < 3; ++k)
        pos[k] -= r[k] * snapR + u[k] * snapU + fw[k] * 1.1 * double(halfDepth);
    const Vector3f finalPosition{float(pos[0]), float(pos[1]), float(pos[2])};

    cascade.projectionNear = 0.1f * halfDepth;
    cascade.projectionFar = 2.2f * halfDepth;
    cascade.projection.SetOrtho(-0.5f * W, 0.5f * W, -0.5f * H, 0.5f * H, cascade.projectionNear,
                                cascade.projectionFar);
    cascade.lightToWorld = frame.rotation;
    cascade.lightToWorld.Get(0, 3) = finalPosition.x;
    cascade.lightToWorld.Get(1, 3) = finalPosition.y;
    cascade.lightToWorld.Get(2, 3) = finalPosition.z;
    // The inverse of the orthonormal frame with its forward axis negated (views look down -z).
    Matrix4x4f view;
    view.SetIdentity();
    const Vector3f rows[3] = {R, U, -F};
    for (int row = 0; row < 3; ++row)
    {
        view.Get(row, 0) = rows[row].x;
        view.Get(row, 1) = rows[row].y;
        view.Get(row, 2) = rows[row].z;
        view.Get(row, 3) = -Dot(rows[row], finalPosition);
    }
    cascade.view = view;
    cascade.viewProjection = MatrixProduct(cascade.projection, view);
    cascade.worldToShadow = MatrixProduct(TextureSpaceMatrix(), cascade.viewProjection);
    cascade.rendered = true;
    return true;
}

void RenderDirectionalLight(GfxDevice& device, RenderTexture& target, const Light& light, const LightFrame& frame,
                            ShadowCullData& data, ShadowCascadeInfo& info, const MinMaxAABB& casterBounds,
                            const MinMaxAABB& receiverBounds, ShadowCasters& casters, const ShadowCasterParts& parts,
                            Matrix4x4f outMatrices[4])
{
    RenderTexture::SetActive(&target);
    ClearShadowTarget(device);
    const int count = info.cascadeCount;
    int columns = 1, rows = 1;
    if (count == 2)
        columns = 2;
    else if (count == 4)
        columns = rows = 2;
    const int tileWidth = target.GetWidth() / columns, tileHeight = target.GetHeight() / rows;

    ShadowCascade cascades[4];
    Matrix4x4f identity;
    identity.SetIdentity();
    for (int i = 0; i < count; ++i)
    {
        const bool fitted = FitCascade(i, data, info, frame, casterBounds, receiverBounds, tileWidth, tileHeight,
                                       cascades[i]);
        outMatrices[i] = fitted ? cascades[i].worldToShadow : identity;
        if (fitted)
        {
            const float r = cascades[i].sphereRadius;
            info.splitSpheres[i] = r > -1e9f ? Vector4f(cascades[i].sphereCentre.x, cascades[i].sphereCentre.y,
                                                        cascades[i].sphereCentre.z, r * r)
                                             : Vector4f(0.0f, 0.0f, 0.0f, 1e18f);
        }
    }
    CullShadowCastersPerCascade(casters, cascades, count, frame.rotation, frame.forward, data);

    const float bias = light.GetShadowSettings().m_Bias;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
        {
            const int i = row * columns + column;
            if (i >= count)
                continue;
            const ShadowCascade& cascade = cascades[i];
            if (!cascade.rendered)
            {
                outMatrices[i] = identity;
                continue;
            }
            SetViewProjection(device, cascade.projection, cascade.view);
            device.GetBuiltinParamValues().SetVectorParamByName(
                "vorel_LightShadowBias", Vector4f(-cascade.projection.Get(2, 2) * bias, 1.0f, 0.0f, 0.0f));
            SetProjectionParams(cascade.projectionNear, cascade.projectionFar);
            Matrix4x4f tile;
            tile.SetIdentity();
            tile.Get(0, 0) = 1.0f / float(columns);
            tile.Get(1, 1) = 1.0f / float(rows);
            tile.Get(0, 3) = float(column) / float(columns);
            tile.Get(1, 3) = float(row) / float(rows);
            outMatrices[i] = MatrixProduct(tile, cascade.worldToShadow);
            const int x = column * tileWidth, y = row * tileHeight;
            if (count == 1)
                device.SetViewport(x + 1, y + 1, tileWidth - 2, tileHeight - 2);
            else
                device.SetViewport(x, y, tileWidth, tileHeight);
            RenderShadowCasters(i, casters, parts, data);
        }
}
} // namespace ShadowMapsDetail

using namespace ShadowMapsDetail;

int CalculateCascadeSplits(float nearClip, float farClip, int count, float distances[5], float percentages[5])
{
    if (count == 3)
        count = 2;
    count = std::max(1, std::min(count, 4));
    percentages[0] = 0.0f;
    percentages[count] = 1.0f;
    if (count == 2)
        percentages[1] = 1.0f / 3.0f;
    else if (count == 4)
    {
        percentages[1] = 1.0f / 15.0f;
        percentages[2] = 3.0f / 15.0f;
        percentages[3] = 7.0f / 15.0f;
    }
    distances[0] = nearClip;
    distances[count] = farClip;
    for (int i = 1; i < count; ++i)
        distances[i] = nearClip + (farClip - nearClip) * percentages[i];
    for (int i = count + 1; i < 5; ++i)
    {
        distances[i] = distances[i - 1] * 1.1f;
        percentages[i] = percentages[i - 1] * 1.1f;
    }
    return count;
}

int GetShadowCascadeCount(int rendererKind)
{
    if (rendererKind == kGfxRendererGLES20 || rendererKind == kGfxRendererGLES30 || rendererKind == 12)
        return 1;
    const int count = GetQualityShadowCascades();
    if (count == 3)
        return 2;
    return std::max(1, std::min(count, 4));
}

void CalculateShadowMapSize(int lightType, float viewWidth, float viewHeight, float rectWidth, float rectHeight,
                            int resolutionShift, int cascadeCount, const GraphicsCaps& caps, int& width, int& height)
{
    const bool large = caps.videoMemoryMB >= 480.0f;
    int size, minimum, maximum, limit;
    if (lightType == kLightSpot)
    {
        size = NextPowerOfTwo(int(2.0f * std::max(viewWidth * rectWidth, viewHeight * rectHeight)));
        maximum = large ? 2048 : 1024;
        minimum = 16;
        limit = caps.maxRenderTextureSize;
    }
    else if (lightType == kLightPoint)
    {
        size = NextPowerOfTwo(int(std::max(viewWidth * rectWidth, viewHeight * rectHeight)));
        maximum = large ? 1024 : 512;
        minimum = 16;
        limit = caps.maxCubeMapSize;
    }
    else
    {
        size = NextPowerOfTwo(int(float(int(std::max(viewWidth, viewHeight))) * 3.8f));
        maximum = large ? 4096 : 2048;
        minimum = 32;
        limit = caps.maxRenderTextureSize;
    }
    size >>= std::max(0, resolutionShift);
    size = std::max(size, minimum);
    size = std::min(size, maximum);
    size = std::min(size, limit);
    width = height = size;
    if (cascadeCount == 2)
        height /= 2;
}

int GetShadowMapFormat(int lightType, const GraphicsCaps& caps)
{
    if (lightType == kLightPoint)
        return caps.hasRenderToCubemap ? kRTFormatARGB32 : -1;
    if (caps.hasNativeShadowMap && !(lightType == kLightSpot && caps.noSpotNativeShadowMap))
        return kRTFormatShadowMap;
    return kRTFormatDepth;
}

bool FitShadowMapToMemory(int& width, int& height, int format, bool cube, const GraphicsCaps& caps,
                          int64_t usedBytes)
{
    // An unknown amount of video memory (0) counts as 256 MB rather than refusing every map.
    const float videoMemory = caps.videoMemoryMB > 0.0f ? caps.videoMemoryMB : 256.0f;
    const int64_t freeKB = int64_t(int(videoMemory * 1024.0)) - usedBytes / 1024;
    const int64_t budget = int64_t(double(freeKB) * 0.3);
    for (;;)
    {
        const int64_t kilobytes =
            EstimateRenderTextureMemory(width, height, 1, format, kDepthFormat16, cube ? kTexDimCube : kTexDim2D,
                                        false) /
            1024;
        if (kilobytes < budget)
            break;
        const bool last = width < 10 || height < 10;
        width /= 2;
        height /= 2;
        if (last)
            break;
    }
    return width >= 5 && height >= 5;
}

RenderTexture* RenderShadowMaps(ShadowCullData& data, ShadowCascadeInfo& info, const ActiveLight& active,
                                const MinMaxAABB& receiverBounds, Matrix4x4f outMatrices[4])
{
    if (!receiverBounds.IsValid() || !active.light || !data.camera || !data.cullingParameters)
        return nullptr;
    const Light& light = *active.light;
    Camera& camera = *data.camera;
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int lightType = light.GetType();

    info.resolutionShift = std::max(0, std::min(3, 3 - light.GetShadowResolution()));
    const float inf = std::numeric_limits<float>::infinity();
    for (Vector4f& sphere : info.splitSpheres)
        sphere = Vector4f(0.0f, 0.0f, 0.0f, -inf);
    std::memset(outMatrices, 0, sizeof(Matrix4x4f) * 4);
    if (lightType == kLightTypeDirectional && !camera.GetOrthographic())
        info.cascadeCount = CalculateCascadeSplits(camera.GetNear(), data.shadowRange,
                                                   GetShadowCascadeCount(device.GetRenderer()),
                                                   info.splitDistances, info.splitPercentages);
    else
        info.cascadeCount =
            CalculateCascadeSplits(camera.GetNear(), data.shadowRange, 1, info.splitDistances, info.splitPercentages);

    const int format = GetShadowMapFormat(lightType, caps);
    if (format < 0)
        return nullptr;
    int width, height;
    CalculateShadowMapSize(lightType, data.viewWidth, data.viewHeight, active.screenRect.width,
                           active.screenRect.height, info.resolutionShift, info.cascadeCount, caps, width, height);
    const bool cube = lightType == kLightPoint;
    if (!FitShadowMapToMemory(width, height, format, cube, caps, device.GetFrameStats().extraMemory))
        return nullptr;

    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* target = pool.GetTempBuffer(width, height, kDepthFormat16, format, cube ? kTempBufferCube : 0,
                                               kTempBufferReadWriteLinear, 1);
    if (!target)
        return nullptr;
    const bool bilinear = format == kRTFormatShadowMap &&
                          (caps.preferFilteredNativeShadowMap || light.GetShadowSettings().m_Type == 2) &&
                          !caps.noBilinearNativeShadowMap;
    target->GetSettings().m_FilterMode = bilinear ? 1 : 0;
    target->ApplySettings();
    if (!target->IsCreated() && !target->Create())
    {
        pool.ReleaseTempBuffer(target);
        return nullptr;
    }

    ShadowCasters casters(kMemTempAlloc);
    ShadowCasterParts parts(kMemTempAlloc);
    MinMaxAABB casterBounds;
    {
        ScopedLists lists(*data.cullingParameters);
        CullShadowCasters(light, data, data.cullingParameters->excludeLightmappedShadowCasters, lists.lists);
        const VisibleNodeList& statics = lists.lists[kStaticRenderers];
        const VisibleNodeList& dynamics = lists.lists[kDynamicRenderers];
        GetRendererScene().NotifyVisible(statics.indices, statics.count, dynamics.indices, dynamics.count);
        casters.Reserve(64);
        parts.Reserve(64);
        CollectShadowCasters(light, data, lists.lists, casterBounds, casters, parts);
    }
    if (casters.empty())
    {
        pool.ReleaseTempBuffer(target);
        return nullptr;
    }
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    if (!casterBounds.IsValid())
        casterBounds = receiverBounds;
    const LightFrame frame = GetLightFrame(light);

    if (lightType == kLightPoint)
        RenderPointLight(device, *target, light, frame, casters, parts, data);
    else if (lightType == kLightSpot)
        RenderSpotLight(device, *target, light, casters, parts, data, outMatrices);
    else
        RenderDirectionalLight(device, *target, light, frame, data, info, casterBounds, receiverBounds, casters,
                               parts, outMatrices);

    device.SetWireframe(wireframe);
    return target;
}

uint32_t MakeShadowCasterSortKey(uint32_t meshKey, int transformType, float depth)
{
    uint32_t quantised;
    if (!(depth == depth) || depth > 1.0f)
        quantised = 16383u;
    else
        quantised = uint32_t(std::max(depth, 0.0f) * 16383.0f);
    return ((meshKey & 0xFFFFu) << 16) | (uint32_t(transformType & 3) << 14) | (quantised & 0x3FFFu);
}

void SortShadowCasterData(ShadowCasterSortData* data, size_t count)
{
    if (count < 64)
    {
        std::sort(data, data + count,
                  [](const ShadowCasterSortData& a, const ShadowCasterSortData& b) { return a.Value() < b.Value(); });
        return;
    }
    // Least-significant-digit radix sort over the eight bytes of the value, all histograms
    // counted in one walk; a byte that is equal in every record costs no pass.
    std::vector<ShadowCasterSortData> scratch(count);
    ShadowCasterSortData* from = data;
    ShadowCasterSortData* to = scratch.data();
    uint32_t histogram[8][256];
    std::memset(histogram, 0, sizeof(histogram));
    for (size_t i = 0; i < count; ++i)
    {
        const uint64_t v = data[i].Value();
        for (int d = 0; d < 8; ++d)
            ++histogram[d][(v >> (d * 8)) & 0xFFu];
    }
    for (int d = 0; d < 8; ++d)
    {
        const int shift = d * 8;
        uint32_t* h = histogram[d];
        if (h[(from[0].Value() >> shift) & 0xFFu] == count)
            continue;
        uint32_t sum = 0;
        for (int b = 0; b < 256; ++b)
        {
            const uint32_t c = h[b];
            h[b] = sum;
            sum += c;
        }
        for (size_t i = 0; i < count; ++i)
            to[h[(from[i].Value() >> shift) & 0xFFu]++] = from[i];
        std::swap(from, to);
    }
    if (from != data)
        std::memcpy(data, from, count * sizeof(ShadowCasterSortData));
}

void RenderShadowCasters(int passIndex, ShadowCasters& casters, const ShadowCasterParts& parts,
                         const ShadowCullData& data)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f savedView, savedWorld;
    std::memcpy(savedView.m_Data, device.GetViewMatrix(), sizeof(savedView.m_Data));
    std::memcpy(savedWorld.m_Data, device.GetWorldMatrix(), sizeof(savedWorld.m_Data));
    device.SetInverseScale(1.0f);

    enum { kStackRecords = 124 };
    ShadowCasterSortData stackRecords[kStackRecords];
    std::vector<ShadowCasterSortData> heapRecords;
    size_t total = 0;
    for (const ShadowCaster& caster : casters)
        if (caster.cascadeMask & (1 << passIndex))
            total += size_t(caster.endPart - caster.firstPart);
    ShadowCasterSortData* records = stackRecords;
    if (total > kStackRecords)
    {
        heapRecords.resize(total);
        records = heapRecords.data();
    }
    size_t count = 0;
    const Matrix4x4f& clip = data.worldToClipShadow;
    for (size_t c = 0; c < casters.size(); ++c)
    {
        const ShadowCaster& caster = casters[c];
        if (!(caster.cascadeMask & (1 << passIndex)))
            continue;
        BaseRenderer& renderer = *caster.node->renderer;
        RefreshCasterRenderer(renderer);
        const Vector3f p = caster.worldBounds->GetCenter();
        const float z = clip[2] * p.x + clip[6] * p.y + clip[10] * p.z + clip[14];
        const float w = clip[3] * p.x + clip[7] * p.y + clip[11] * p.z + clip[15];
        const uint32_t key = MakeShadowCasterSortKey(renderer.GetMeshID(), renderer.GetTransformType(), z / w);
        for (int part = caster.firstPart; part < caster.endPart; ++part)
        {
            Material& material = *parts[part].material;
            if (!material.GetPropertySheet())
                material.BuildPropertySheet();
            ShadowCasterSortData& record = records[count++];
            record.key = key;
            record.stateHash = material.GetShadowCasterHash();
            record.casterIndex = int(c);
            record.partIndex = part;
        }
    }
    SortShadowCasterData(records, count);
    device.GetFrameStats().counters.shadowCasters += int32_t(count);

    DrawBatcher batcher;
    const ChannelAssigns* channels = nullptr;
    uint32_t previousKey = 0, previousHash = 0, previousProperties = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const ShadowCasterSortData& record = records[i];
        const ShadowCaster& caster = casters[record.casterIndex];
        const ShadowCasterPart& part = parts[record.partIndex];
        BaseRenderer& renderer = *caster.node->renderer;
        RefreshCasterRenderer(renderer);
        if (renderer.GetPropertyBlockPtr())
            renderer.ApplyPropertyBlock(*part.material, part.shader, part.subShaderIndex);
        const uint32_t key = record.key & ~0x3FFFu;
        const uint32_t properties = renderer.GetPropertiesHash();
        if (i == 0 || key != previousKey || record.stateHash != previousHash || properties != previousProperties)
        {
            batcher.Flush();
            channels = part.material->SetShadowCasterPassWithShader(part.shader, part.subShaderIndex);
        }
        previousKey = key;
        previousHash = record.stateHash;
        previousProperties = properties;
        if (channels)
            batcher.Add(renderer, part.subsetIndex, *channels, renderer.GetWorldMatrix(), renderer.GetTransformType());
    }
    batcher.Flush();
    BaseRenderer::RestoreAppliedPropertyBlock();
    device.SetViewMatrix(savedView.m_Data);
    device.SetWorldMatrix(savedWorld.m_Data);
}

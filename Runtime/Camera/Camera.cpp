#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullingParameters.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Camera)
VOREL_IMPLEMENT_CLASS(Camera, &Camera::InitializeClass, nullptr, &Camera::CleanupClass)

namespace CameraDetail
{
const char* const kMixedColorBuffers = "You're trying to mix color buffers from RenderTexture and from screen.";
const char* const kMixedDepthBuffer = "You're trying to mix color and depth buffers from RenderTexture and from screen.";
const char* const kBufferSizes = "Camera.SetTargetBuffers can only accept RenderBuffers with same size.";
const char* const kBufferCount = "Invalid color buffer count for SetTargetBuffers";
const char* const kHDRWithMSAA =
    "HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This camera will render without "
    "HDR buffers. Disable Antialiasing in the Quality settings if you want to use HDR.";
const char* const kHDRFormatUnsupported =
    "HDR RenderTexture format is not supported on this platform. This camera will render without HDR buffers.";

RenderSurfaceHandle BackBufferColor()
{
    return IsGfxDeviceCreated() ? GetGfxDevice().GetBackBufferColorSurface() : nullptr;
}

RenderSurfaceHandle BackBufferDepth()
{
    return IsGfxDeviceCreated() ? GetGfxDevice().GetBackBufferDepthSurface() : nullptr;
}

bool IsScreenSurface(RenderSurfaceHandle surface)
{
    return surface == nullptr || surface->backBuffer;
}

void HandleTransformChanged(Object* receiver, int, MessageData&)
{
    static_cast<Camera*>(receiver)->TransformChanged();
}

// The forward axis: the negated, normalized third column of the camera-to-world matrix; zero
// when that column is (nearly) zero.
Vector3f ForwardOf(const Matrix4x4f& cameraToWorld)
{
    const Vector3f column(cameraToWorld[8], cameraToWorld[9], cameraToWorld[10]);
    const float length = Magnitude(column);
    if (length <= 0.00001f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return column * (-1.0f / length);
}

bool SupportsHDRFormat()
{
    if (!IsGfxDeviceCreated())
        return false;
    const int format = GetGfxDevice().GetDefaultHDRRTFormat();
    return format >= 0 && format < kRTFormatCount && GetGraphicsCaps().supportsRenderTextureFormat[format];
}
} // namespace CameraDetail

using namespace CameraDetail;

void RegisterCameraClassImplementation()
{
    RegisterClassImplementation(Camera::GetClassImplementation());
}

void RegisterCameraClasses()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    AddModuleClassRegistrationHook(&RegisterCameraClassImplementation);
}

void Camera::InitializeClass()
{
    RegisterMessageHandler(ClassID::Camera, Messages::OnTransformChanged, &HandleTransformChanged, kMessageParamInt);
    RegisterSerializedFieldRename("Camera", "is ortho graphic", "orthographic");
}

void Camera::CleanupClass() {}

Camera::Camera(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_TargetColorBufferCount(1), m_TargetDepthBuffer(nullptr),
      m_TargetBuffersOwner(nullptr), m_DepthTexture(nullptr), m_DepthNormalsTexture(nullptr),
      m_CurrentTargetTexture(nullptr), m_TargetDisplay(0), m_ClearFlags(0), m_BackGroundColor(0, 0, 0, 0),
      m_NormalizedViewPortRect(0.0f, 0.0f, 1.0f, 1.0f), m_CullingMask(0xFFFFFFFFu), m_EventMask(0xFFFFFFFFu),
      m_Depth(0.0f), m_Velocity(0.0f, 0.0f, 0.0f), m_LastPosition(0.0f, 0.0f, 0.0f), m_OrthographicSize(5.0f),
      m_FieldOfView(60.0f), m_NearClip(0.3f), m_FarClip(1000.0f), m_RenderingPath(-1), m_Aspect(1.0f), m_SortMode(0),
      m_TargetCubeFace(-1), m_DepthTextureMode(0), m_ViewDirty(1), m_ProjectionDirty(1), m_ClipDirty(1), m_AutoView(1),
      m_AutoProjection(1), m_AutoFrustum(1), m_AutoAspect(1), m_Orthographic(false), m_OcclusionCulling(true),
      m_LayerCullSpherical(false), m_HDR(false), m_UsingHDR(false), m_IsRendering(false), m_IsCulling(false),
      m_ClearStencilAfterLightingPass(false), m_StereoSeparation(0.022f), m_StereoConvergence(10.0f),
      m_RenderLoop(nullptr)
{
    m_WorldToCameraMatrix.SetIdentity();
    m_CameraToWorldMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldToClipMatrix.SetIdentity();
    m_CustomFrustum.SetIdentity();
    for (RenderSurfaceHandle& color : m_TargetColorBuffers)
        color = nullptr;
    for (float& distance : m_LayerCullDistances)
        distance = 0.0f;
}

namespace
{
CameraRenderLoopDestroyFunction s_DestroyRenderLoop = nullptr;
}

void SetCameraRenderLoopDestroyFunction(CameraRenderLoopDestroyFunction function)
{
    s_DestroyRenderLoop = function;
}

Camera::~Camera()
{
    if (m_RenderLoop && s_DestroyRenderLoop)
        s_DestroyRenderLoop(m_RenderLoop);
    m_RenderLoop = nullptr;
    if (m_DepthTexture)
        GetRenderBufferManager().ReleaseTempBuffer(m_DepthTexture);
    if (m_DepthNormalsTexture)
        GetRenderBufferManager().ReleaseTempBuffer(m_DepthNormalsTexture);
    m_DepthTexture = m_DepthNormalsTexture = nullptr;
    // A camera never stays listed past its life, whatever path destroyed it; inside a pass its
    // entries read as destroyed until the pass end removes them.
    GetRenderManager().RemoveCamera(this);
    GetRenderManager().ForgetCamera(this);
    if (GetRenderManager().GetCurrentCamera() == static_cast<CameraView*>(this))
        GetRenderManager().SetCurrentCamera(nullptr);
}

void Camera::Reset()
{
    Super::Reset();
    m_ClearFlags = kCameraClearSkybox;
    m_BackGroundColor = ColorRGBA(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_Depth = 0.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = kRenderPathUsePlayerSettings;
    m_Aspect = 1.0f;
    m_Orthographic = false;
    m_HDR = false;
    m_SortMode = 0;
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    m_TargetDisplay = 0;
    m_ViewDirty = m_ProjectionDirty = m_ClipDirty = 1;
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::min(std::max(m_RenderingPath, -1), 2);
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    if ((mode & kAwakeDidLoadFromDisk) == 0 && IsAddedToManager())
    {
        GetRenderManager().RemoveCamera(this);
        GetRenderManager().AddCamera(this);
    }
    m_ViewDirty = m_ProjectionDirty = m_ClipDirty = 1;
    if (m_AutoAspect)
        ResetAspect();
    if (m_HDR)
        CheckHDRSupport();
}

void Camera::CheckHDRSupport() const
{
    if (CameraService::QualityAntiAliasing() > 0 && CalculateRenderingPath() == kRenderPathForward)
        VOREL_WARNING_OBJECT(kHDRWithMSAA, GetInstanceID());
    if (!SupportsHDRFormat())
        VOREL_WARNING_OBJECT(kHDRFormatUnsupported, GetInstanceID());
}

void Camera::AddToManager()
{
    GetRenderManager().AddCamera(this);
    if (m_AutoAspect)
        ResetAspect();
    Transform* transform = GetTransformPtr();
    m_LastPosition = transform ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    if ((int)m_TargetDisplay >= CameraService::DisplayCount())
        SetEnabled(false);
}

void Camera::RemoveFromManager()
{
    GetRenderManager().RemoveCamera(this);
    if (GetRenderManager().GetCurrentCamera() == static_cast<CameraView*>(this))
        GetRenderManager().SetCurrentCamera(nullptr);
}

void Camera::ReAddToManagerIfAdded()
{
    if (!IsAddedToManager())
        return;
    GetRenderManager().RemoveCamera(this);
    GetRenderManager().AddCamera(this);
}

void Camera::TransformChanged()
{
    m_ViewDirty = 1;
    m_ClipDirty = 1;
}

// ---- matrices ----

void Camera::StoreViewMatrix(const Matrix4x4f& matrix) const
{
    m_WorldToCameraMatrix = matrix;
    m_CameraToWorldStale = true;
}

const Matrix4x4f& Camera::RebuildViewMatrix() const
{
    Vector3f position(0.0f, 0.0f, 0.0f);
    Quaternionf rotation = Quaternionf::identity;
    if (const Transform* transform = GetTransformPtr())
        transform->GetPositionAndRotation(position, rotation);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4f worldToLocal;
    worldToLocal.SetTRInverse(position, rotation);
    Matrix4x4f view;
    MultiplyMatrix4x4(&flip, &worldToLocal, &view);
    StoreViewMatrix(view);
    m_ViewDirty = 0;
    ++m_RecomputeCounts.view;
    return m_WorldToCameraMatrix;
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_ProjectionDirty && m_AutoProjection)
    {
        if (m_Orthographic)
            m_ProjectionMatrix.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect,
                                        -m_OrthographicSize, m_OrthographicSize, m_NearClip, m_FarClip);
        else
            m_ProjectionMatrix.SetPerspective(m_FieldOfView, m_Aspect, m_NearClip, m_FarClip);
        m_ProjectionDirty = 0;
        ++m_RecomputeCounts.projection;
    }
    return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::RebuildWorldToClipMatrix() const
{
    const Matrix4x4f projection = GetProjectionMatrix();
    const Matrix4x4f view = ViewMatrix();
    MultiplyMatrix4x4(&projection, &view, &m_WorldToClipMatrix);
    m_ClipDirty = 0;
    ++m_RecomputeCounts.clip;
    return m_WorldToClipMatrix;
}

const Matrix4x4f& Camera::RebuildCameraToWorldMatrix(const Matrix4x4f& view) const
{
    InvertMatrix4x4Full(view, m_CameraToWorldMatrix);
    m_CameraToWorldStale = false;
    return m_CameraToWorldMatrix;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const { return CameraToWorld(); }

Vector3f Camera::GetPosition() const
{
    const Transform* transform = GetTransformPtr();
    return transform ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    StoreViewMatrix(matrix);
    m_ClipDirty = 1;
    m_AutoView = 0;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_AutoView = 1;
    m_ViewDirty = 1;
    m_ClipDirty = 1;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_AutoProjection = 0;
    m_ClipDirty = 1;
    // Only a frustum of the standard layout can be re-planed for the skybox; an oblique one
    // (row 2 of the first two columns set) leaves the previous one.
    if (matrix[2] == 0.0f && matrix[6] == 0.0f)
    {
        m_CustomFrustum = matrix;
        m_AutoFrustum = 0;
    }
}

void Camera::ResetProjectionMatrix()
{
    m_AutoProjection = 1;
    m_ProjectionDirty = 1;
    m_ClipDirty = 1;
    m_AutoFrustum = 1;
}

void Camera::MarkProjectionDirty()
{
    m_ProjectionDirty = 1;
    m_ClipDirty = 1;
}

Matrix4x4f Camera::GetFieldProjectionMatrix(float nearPlane, float farPlane) const
{
    Matrix4x4f matrix;
    if (m_Orthographic)
        matrix.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize,
                        m_OrthographicSize, nearPlane, farPlane);
    else
        matrix.SetPerspective(m_FieldOfView, m_Aspect, nearPlane, farPlane);
    return matrix;
}

Matrix4x4f Camera::GetSkyboxProjectionMatrix(float nearPlane) const
{
    if (!m_AutoFrustum)
    {
        const Matrix4x4f& m = m_CustomFrustum;
        const float c = m_NearClip;
        const float scale = nearPlane / c;
        const float left = c * (m[8] - 1.0f) / m[0] * scale;
        const float right = c * (m[8] + 1.0f) / m[0] * scale;
        const float bottom = c * (m[9] - 1.0f) / m[5] * scale;
        const float top = c * (m[9] + 1.0f) / m[5] * scale;
        Matrix4x4f matrix;
        matrix.SetFrustum(left, right, top, bottom, nearPlane, m_FarClip);
        return matrix;
    }
    return GetFieldProjectionMatrix(nearPlane, m_FarClip);
}

namespace CameraDetail
{
bool IsUpperBlockDiagonal(const Matrix4x4f& m)
{
    return m.Get(0, 1) == 0.0f && m.Get(0, 2) == 0.0f && m.Get(1, 0) == 0.0f && m.Get(1, 2) == 0.0f &&
           m.Get(2, 0) == 0.0f && m.Get(2, 1) == 0.0f;
}

// Row 3 plus (sign 1) or minus (sign -1) row 2: (normal, d).
float ClipPlaneDistance(const Matrix4x4f& m, float sign, bool nearPlane)
{
    const Vector3f n(m.Get(3, 0) + sign * m.Get(2, 0), m.Get(3, 1) + sign * m.Get(2, 1),
                     m.Get(3, 2) + sign * m.Get(2, 2));
    const float d = m.Get(3, 3) + sign * m.Get(2, 3);
    const float length = Magnitude(n);
    return nearPlane ? -d / length : d / length;
}
} // namespace CameraDetail

float Camera::GetProjectionNear() const
{
    if (m_AutoProjection || !IsUpperBlockDiagonal(m_ProjectionMatrix))
        return m_NearClip;
    return ClipPlaneDistance(m_ProjectionMatrix, 1.0f, true);
}

float Camera::GetProjectionFar() const
{
    if (m_AutoProjection || !IsUpperBlockDiagonal(m_ProjectionMatrix))
        return m_FarClip;
    return ClipPlaneDistance(m_ProjectionMatrix, -1.0f, false);
}

// ---- projection fields ----

void Camera::SetFieldOfView(float degrees)
{
    m_FieldOfView = degrees;
    MarkProjectionDirty();
}

void Camera::SetNearClipPlane(float value)
{
    m_NearClip = value;
    MarkProjectionDirty();
}

void Camera::SetFarClipPlane(float value)
{
    m_FarClip = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool orthographic)
{
    m_Orthographic = orthographic;
    MarkProjectionDirty();
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_AutoAspect = 0;
    MarkProjectionDirty();
}

void Camera::ResetAspect()
{
    const Rectf rect = GetScreenViewportRect(true);
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    m_AutoAspect = 1;
    MarkProjectionDirty();
}

void Camera::ResetAspectIfAuto()
{
    if (m_AutoAspect)
        ResetAspect();
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    if (IsActiveInHierarchy() && GetEnabled())
    {
        GetRenderManager().RemoveCamera(this);
        GetRenderManager().AddCamera(this);
    }
}

void Camera::SetLayerCullDistances(const float distances[kLayerCount])
{
    std::memcpy(m_LayerCullDistances, distances, sizeof(m_LayerCullDistances));
}

void Camera::SetReplacementShader(PPtr<Shader> shader, const std::string& tag)
{
    m_ReplacementShader = shader;
    m_ReplacementTag = tag;
}

// ---- rectangles ----

Rectf Camera::GetCameraTargetRect(bool zeroOrigin) const
{
    if (const RenderTexture* texture = GetTargetTexture())
        return Rectf(0.0f, 0.0f, (float)texture->GetWidth(), (float)texture->GetHeight());
    const RenderSurfaceHandle first = m_TargetColorBuffers[0];
    if (first && !first->backBuffer)
        return Rectf(0.0f, 0.0f, (float)first->width, (float)first->height);
    int width = 0, height = 0;
    if (m_TargetDisplay != 0 && CameraService::TargetDisplaySize((int)m_TargetDisplay, width, height))
        return Rectf(0.0f, 0.0f, (float)width, (float)height);
    Rectf window = GetRenderManager().GetWindowRect();
    if (zeroOrigin)
        window.x = window.y = 0.0f;
    return window;
}

namespace
{
// The normalized rectangle n placed in the target rectangle t and intersected with it.
Rectf ViewportInTarget(const Rectf& t, const Rectf& n)
{
    Rectf r(n.x * t.width + t.x, n.y * t.height + t.y, n.width * t.width, n.height * t.height);
    // Intersect with the target.
    const float right = std::min(r.x + r.width, t.x + t.width);
    const float top = std::min(r.y + r.height, t.y + t.height);
    r.x = std::max(r.x, t.x);
    r.y = std::max(r.y, t.y);
    r.width = std::max(right - r.x, 0.0f);
    r.height = std::max(top - r.y, 0.0f);
    return r;
}
}

Rectf Camera::GetScreenViewportRect(bool zeroOrigin) const
{
    return ViewportInTarget(GetCameraTargetRect(zeroOrigin), m_NormalizedViewPortRect);
}

Rectf Camera::GetRenderRect() const
{
    if (m_CurrentTargetTexture && m_CurrentTargetTexture != GetTargetTexture())
        return Rectf(0.0f, 0.0f, (float)m_CurrentTargetTexture->GetWidth(), (float)m_CurrentTargetTexture->GetHeight());
    return GetScreenViewportRect(false);
}

void Camera::SetPixelRect(const Rectf& rect)
{
    const Rectf t = GetCameraTargetRect(true);
    if (t.width > 0.0f && t.height > 0.0f)
        m_NormalizedViewPortRect =
            Rectf((rect.x - t.x) / t.width, (rect.y - t.y) / t.height, rect.width / t.width, rect.height / t.height);
    else
        m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    if (m_AutoAspect)
        ResetAspect();
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    if (m_AutoAspect)
        ResetAspect();
}

bool Camera::CanRender() const
{
    const Rectf& n = m_NormalizedViewPortRect;
    if (n.width <= 0.00001f || n.height <= 0.00001f)
        return false;
    if (n.x >= 1.0f || n.x + n.width <= 0.0f || n.y >= 1.0f || n.y + n.height <= 0.0f)
        return false;
    if (m_NearClip >= m_FarClip)
        return false;
    if (!m_Orthographic && m_NearClip <= 0.0f)
        return false;
    return m_Orthographic ? std::fabs(m_OrthographicSize) >= 0.000001f : std::fabs(m_FieldOfView) >= 0.000001f;
}

Rectf GetCameraScreenRect(const Camera* camera)
{
    if (camera)
        return camera->GetScreenViewportRect(true);
    const Rectf window = GetRenderManager().GetWindowRect();
    return Rectf(0.0f, 0.0f, window.width, window.height);
}

// ---- targets ----

RenderTexture* Camera::GetTargetTexture() const
{
    // Most cameras draw to the screen: skip the instance-ID lookup for the null reference.
    return m_TargetTexture.IsNull() ? nullptr : m_TargetTexture.Get();
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    RenderSurfaceHandle colors[kMaxColorBuffers] = {};
    RenderSurfaceHandle depth;
    if (texture)
    {
        colors[0] = texture->GetColorSurfaceHandle();
        depth = texture->GetDepthSurfaceHandle();
    }
    else
    {
        colors[0] = BackBufferColor();
        depth = BackBufferDepth();
    }
    SetTarget(texture, 1, colors, depth, nullptr);
}

bool Camera::SetTargetBuffers(int count, const CameraRenderBuffer* colorBuffers, const CameraRenderBuffer& depthBuffer)
{
    if (count < 1 || count > kMaxColorBuffers || colorBuffers == nullptr)
    {
        VOREL_ERROR_OBJECT(kBufferCount, GetInstanceID());
        return false;
    }
    RenderSurfaceHandle colors[kMaxColorBuffers] = {};
    for (int i = 0; i < count; ++i)
        colors[i] = colorBuffers[i].surface ? colorBuffers[i].surface : BackBufferColor();
    const RenderSurfaceHandle depth = depthBuffer.surface ? depthBuffer.surface : BackBufferDepth();

    const bool firstFromTexture = colorBuffers[0].texture != nullptr;
    for (int i = 1; i < count; ++i)
    {
        if ((colorBuffers[i].texture != nullptr) != firstFromTexture)
        {
            VOREL_ERROR_OBJECT(kMixedColorBuffers, GetInstanceID());
            return false;
        }
    }
    if ((depthBuffer.texture != nullptr) != firstFromTexture)
    {
        VOREL_ERROR_OBJECT(kMixedDepthBuffer, GetInstanceID());
        return false;
    }
    // Sizes compare only where the surfaces are known (the back buffer may not exist yet).
    const auto sameSize = [](RenderSurfaceHandle a, RenderSurfaceHandle b) {
        return a == nullptr || b == nullptr || (a->width == b->width && a->height == b->height);
    };
    for (int i = 1; i < count; ++i)
    {
        if (!sameSize(colors[0], colors[i]))
        {
            VOREL_ERROR_OBJECT(kBufferSizes, GetInstanceID());
            return false;
        }
    }
    if (!sameSize(colors[0], depth))
    {
        VOREL_ERROR_OBJECT(kBufferSizes, GetInstanceID());
        return false;
    }
    SetTarget(nullptr, count, colors, depth, colorBuffers[0].texture);
    return true;
}

RenderSurfaceHandle Camera::GetTargetColorBuffer(int index) const
{
    const RenderSurfaceHandle stored = m_TargetColorBuffers[index];
    return stored == nullptr && index < m_TargetColorBufferCount ? BackBufferColor() : stored;
}

RenderSurfaceHandle Camera::GetTargetDepthBuffer() const
{
    return m_TargetDepthBuffer ? m_TargetDepthBuffer : BackBufferDepth();
}

void Camera::SetTarget(RenderTexture* texture, int count, const RenderSurfaceHandle* given,
                       RenderSurfaceHandle depth, RenderTexture* owner)
{
    RenderTexture* const previousTexture = GetTargetTexture();
    if (texture != nullptr && texture == previousTexture)
        return;
    // The back buffer is kept as null (see m_TargetColorBuffers).
    const RenderSurfaceHandle backColor = BackBufferColor(), backDepth = BackBufferDepth();
    RenderSurfaceHandle colors[kMaxColorBuffers] = {};
    for (int i = 0; i < count && i < kMaxColorBuffers; ++i)
        colors[i] = given[i] == backColor ? nullptr : given[i];
    if (depth == backDepth)
        depth = nullptr;
    if (texture == nullptr && previousTexture == nullptr && count == m_TargetColorBufferCount &&
        depth == m_TargetDepthBuffer && std::equal(colors, colors + count, m_TargetColorBuffers))
        return;
    const bool hadTarget = previousTexture != nullptr || m_TargetBuffersOwner != nullptr;

    m_TargetTexture = PPtr<RenderTexture>(texture);
    for (int i = 0; i < kMaxColorBuffers; ++i)
        m_TargetColorBuffers[i] = i < count ? colors[i] : nullptr;
    m_TargetColorBufferCount = count;
    m_TargetDepthBuffer = depth;
    m_TargetBuffersOwner = owner;

    // The render manager keeps screen and texture cameras apart: re-enter the list (a removal
    // hands the current camera on, so remember whether this one was it).
    const bool wasCurrent = GetRenderManager().GetCurrentCamera() == static_cast<CameraView*>(this);
    ReAddToManagerIfAdded();
    if (!wasCurrent || !hadTarget)
        return;
    if (texture != nullptr || owner != nullptr)
        GetRenderManager().SetCurrentCamera(this);
}

void Camera::ReleaseCamerasOnDisplay(RenderSurfaceHandle colorBuffer, RenderSurfaceHandle depthBuffer)
{
    std::vector<Object*> cameras;
    FindObjectsOfClassID(ClassID::Camera, &cameras, false);
    for (Object* object : cameras)
    {
        Camera& camera = *static_cast<Camera*>(object);
        if (camera.GetTargetTexture() == nullptr && camera.GetTargetColorBuffer(0) == colorBuffer &&
            camera.GetTargetDepthBuffer() == depthBuffer)
            camera.SetTargetTexture(nullptr);
    }
}

// ---- rendering options ----

int Camera::CalculateRenderingPath() const
{
    int path = m_RenderingPath == kRenderPathUsePlayerSettings ? CameraService::PlayerRenderingPath() : m_RenderingPath;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Without a registered pre-pass loop, path 2 draws as forward.
    if (path == kRenderPathPrePass && (!caps.hasPrePassRenderLoop || !CameraRenderHook::HasPrePassLoop() ||
                                       m_Orthographic || !caps.hasRenderToTexture))
        path = kRenderPathForward;
    if (path == kRenderPathForward && caps.shaderCaps < 20)
        path = kRenderPathVertex;
    return std::min(std::max(path, 0), 2);
}

bool Camera::GetHDR() const
{
    if (!m_HDR || !SupportsHDRFormat())
        return false;
    return CameraService::QualityAntiAliasing() == 0 || CalculateRenderingPath() == kRenderPathPrePass;
}

bool Camera::GetStereoEnabled() const
{
    if (GetTargetTexture() != nullptr)
        return false;
    return IsGfxDeviceCreated() && GetGfxDevice().GetStereoMode() != 0;
}

void Camera::UpdateVelocity()
{
    const Vector3f position = GetPosition();
    m_Velocity = (position - m_LastPosition) * CameraService::InverseDeltaTime();
    m_LastPosition = position;
}

void Camera::CopyFrom(const Camera& other)
{
    Transform* transform = GetTransformPtr();
    const Transform* otherTransform = other.GetTransformPtr();
    if (transform && otherTransform)
    {
        transform->SetLocalScale(otherTransform->GetLocalScale());
        transform->SetPosition(otherTransform->GetPosition());
        transform->SetRotation(Normalize(otherTransform->GetRotation()));
    }
    GameObject* gameObject = GetGameObjectPtr();
    const GameObject* otherGameObject = other.GetGameObjectPtr();
    if (gameObject && otherGameObject)
        gameObject->SetLayer(otherGameObject->GetLayer());

    m_ClearFlags = other.m_ClearFlags;
    m_BackGroundColor = other.m_BackGroundColor;
    m_NormalizedViewPortRect = other.m_NormalizedViewPortRect;
    m_CullingMask = other.m_CullingMask;
    m_EventMask = other.m_EventMask;
    m_Depth = other.m_Depth;
    m_Velocity = other.m_Velocity;
    m_LastPosition = other.m_LastPosition;
    m_OrthographicSize = other.m_OrthographicSize;
    m_FieldOfView = other.m_FieldOfView;
    m_NearClip = other.m_NearClip;
    m_FarClip = other.m_FarClip;
    m_Aspect = other.m_Aspect;
    StoreViewMatrix(other.m_WorldToCameraMatrix);
    m_ProjectionMatrix = other.m_ProjectionMatrix;
    m_WorldToClipMatrix = other.m_WorldToClipMatrix;
    m_ViewDirty = other.m_ViewDirty;
    m_ProjectionDirty = other.m_ProjectionDirty;
    m_ClipDirty = other.m_ClipDirty;
    m_AutoView = other.m_AutoView;
    m_AutoAspect = other.m_AutoAspect;
    m_AutoProjection = other.m_AutoProjection;
    m_Orthographic = other.m_Orthographic;
    m_TargetTexture = other.m_TargetTexture;
    m_CurrentTargetTexture = other.m_CurrentTargetTexture;
    std::copy(other.m_TargetColorBuffers, other.m_TargetColorBuffers + kMaxColorBuffers, m_TargetColorBuffers);
    m_TargetColorBufferCount = other.m_TargetColorBufferCount;
    m_TargetDepthBuffer = other.m_TargetDepthBuffer;
    m_TargetBuffersOwner = other.m_TargetBuffersOwner;
    m_ReplacementShader = other.m_ReplacementShader;
    m_ReplacementTag = other.m_ReplacementTag;
    m_DepthTextureMode = other.m_DepthTextureMode;
    m_ClearStencilAfterLightingPass = other.m_ClearStencilAfterLightingPass;
    m_StereoSeparation = other.m_StereoSeparation;
    m_StereoConvergence = other.m_StereoConvergence;
    m_TargetDisplay = other.m_TargetDisplay;
    m_RenderingPath = other.m_RenderingPath;
    std::memcpy(m_LayerCullDistances, other.m_LayerCullDistances, sizeof(m_LayerCullDistances));
    m_SortMode = other.m_SortMode;
    m_LayerCullSpherical = other.m_LayerCullSpherical;
    m_OcclusionCulling = other.m_OcclusionCulling;
}

// ---- conversions ----

const int* Camera::UpdateScreenViewport() const
{
    const Rectf target = GetCameraTargetRect(true);
    if (!m_ScreenViewportMade || std::memcmp(&target, &m_ScreenViewportTarget, sizeof(Rectf)) != 0 ||
        std::memcmp(&m_NormalizedViewPortRect, &m_ScreenViewportNormalized, sizeof(Rectf)) != 0)
    {
        const RectInt r = RectRoundToInt(ViewportInTarget(target, m_NormalizedViewPortRect));
        m_ScreenViewport[0] = r.x;
        m_ScreenViewport[1] = r.y;
        m_ScreenViewport[2] = r.width;
        m_ScreenViewport[3] = r.height;
        m_ScreenViewportTarget = target;
        m_ScreenViewportNormalized = m_NormalizedViewPortRect;
        m_ScreenViewportMade = true;
    }
    // The same choice as GetCameraTargetRect's last case, from fields the inline check compares.
    const RenderSurfaceHandle first = m_TargetColorBuffers[0];
    const bool window = m_TargetTexture.IsNull() && m_TargetDisplay == 0 && (!first || first->backBuffer);
    m_ScreenViewportWindowVersion = window ? GetRenderManager().GetWindowRectVersion() : 0;
    m_ScreenViewportColorBuffer = first;
    return m_ScreenViewport;
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& point, bool* success) const
{
    const int* viewport = ScreenViewport();
    Vector3f result;
    const bool ok = ProjectPointToViewport(point, CameraToWorld(), GetWorldToClipMatrix(), viewport, result);
    if (success)
        *success = ok;
    return result;
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& point) const
{
    const int* viewport = ScreenViewport();
    Matrix4x4f clipToWorld;
    InvertMatrix4x4Full(GetWorldToClipMatrix(), clipToWorld);
    Vector3f result;
    if (!UnprojectViewportPoint(point, GetCameraToWorldMatrix(), clipToWorld, viewport, result))
        return Vector3f(0.0f, 0.0f, 0.0f);
    return result;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point) const
{
    const int* viewport = ScreenViewport();
    const Vector3f screen = WorldToScreenPoint(point);
    return Vector3f((screen.x - float(viewport[0])) / float(viewport[2]),
                    (screen.y - float(viewport[1])) / float(viewport[3]), screen.z);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& point) const
{
    const int* viewport = ScreenViewport();
    return ScreenToWorldPoint(Vector3f(float(viewport[0]) + point.x * float(viewport[2]),
                                       float(viewport[1]) + point.y * float(viewport[3]), point.z));
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf v = GetScreenViewportRect(true);
    return Vector3f((point.x - v.x) / v.width, (point.y - v.y) / v.height, point.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& point) const
{
    const Rectf v = GetScreenViewportRect(true);
    return Vector3f(v.x + point.x * v.width, v.y + point.y * v.height, point.z);
}

CameraRay Camera::ScreenPointToRay(const Vector3f& point) const
{
    const int* viewport = ScreenViewport();
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    Matrix4x4f clipToWorld;
    InvertMatrix4x4Full(GetWorldToClipMatrix(), clipToWorld);
    Vector3f nearPoint, farPoint;
    const bool nearOK = UnprojectViewportPoint(Vector3f(point.x, point.y, m_NearClip), cameraToWorld, clipToWorld,
                                               viewport, nearPoint);
    const bool farOK = UnprojectViewportPoint(Vector3f(point.x, point.y, m_NearClip + 1.0f), cameraToWorld,
                                              clipToWorld, viewport, farPoint);
    CameraRay ray;
    const Vector3f difference = farPoint - nearPoint;
    if (!nearOK || !farOK || SqrMagnitude(difference) == 0.0f)
    {
        ray.origin = GetPosition();
        ray.direction = Vector3f(0.0f, 0.0f, 1.0f);
        return ray;
    }
    ray.origin = nearPoint;
    ray.direction = Normalize(difference);
    return ray;
}

CameraRay Camera::ViewportPointToRay(const Vector3f& point) const
{
    const int* viewport = ScreenViewport();
    return ScreenPointToRay(Vector3f(float(viewport[0]) + point.x * float(viewport[2]),
                                     float(viewport[1]) + point.y * float(viewport[3]), point.z));
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& point) const
{
    const float t = (point.z - m_NearClip) / m_FarClip;
    const float cx = 2.0f * point.x - 1.0f;
    const float cy = 2.0f * point.y - 1.0f;
    const float cz = 2.0f * t - 1.0f;
    Matrix4x4f inverse;
    InvertMatrix4x4Full(GetProjectionMatrix(), inverse);
    const float x = inverse[0] * cx + inverse[4] * cy + inverse[8] * cz + inverse[12];
    const float y = inverse[1] * cx + inverse[5] * cy + inverse[9] * cz + inverse[13];
    const float w = inverse[3] * cx + inverse[7] * cy + inverse[11] * cz + inverse[15];
    if (std::fabs(w) > 1.0e-7f)
        return Vector3f(x / w, y / w, point.z);
    return Vector3f(0.0f, 0.0f, point.z);
}

float Camera::GetProjectedPixelScale() const
{
    const Rectf v = GetScreenViewportRect(true);
    const Vector3f left = ScreenToWorldPoint(Vector3f(v.x, v.y, m_FarClip));
    const Vector3f right = ScreenToWorldPoint(Vector3f(v.x + v.width, v.y, m_FarClip));
    return Magnitude(right - left);
}

// ---- culling ----

void Camera::ComputeCullingPlanes(const Matrix4x4f& worldToClip, float farDistance, bool forceExact,
                                  Plane outPlanes[6], float& outBase) const
{
    ExtractProjectionPlanes(worldToClip, outPlanes);
    if (m_AutoView || forceExact)
    {
        const Vector3f forward = ForwardOf(GetCameraToWorldMatrix());
        const Vector3f position = GetPosition();
        const Vector3f nearPoint = position + forward * m_NearClip;
        const Vector3f farPoint = position + forward * farDistance;
        outPlanes[kPlaneFrustumNear] = Plane(forward, -Dot(forward, nearPoint));
        outPlanes[kPlaneFrustumFar] = Plane(forward * -1.0f, Dot(forward, farPoint));
        outBase = Dot(forward, position);
    }
    else
        outBase = outPlanes[kPlaneFrustumFar].distance - farDistance;
}

void Camera::WriteCullingCameraValues(CullingParameters& parameters, const Plane* planes, int planeCount) const
{
    const Vector3f position = GetPosition();
    parameters.lodPosition = position;
    parameters.lodFieldOfView = m_FieldOfView;
    parameters.orthoSize = m_OrthographicSize;
    parameters.cameraPixelHeight = (int)GetScreenViewportRect(false).height;
    const int count = std::min(std::max(planeCount, 0), (int)CullingParameters::kMaxCullingPlanes);
    for (int i = 0; i < count; ++i)
        parameters.cullingPlanes[i] = planes[i];
    parameters.cullingPlaneCount = count;
    parameters.layerCull = kLayerCullNone;
    parameters.isOrthographic = m_Orthographic;
    parameters.cullingMask = m_CullingMask;
    parameters.worldToClipMatrix = GetWorldToClipMatrix();
    parameters.position = position;
    // The camera looks down its local -z axis.
    parameters.viewDirection = GetCameraToWorldMatrix().MultiplyVector3(Vector3f(0.0f, 0.0f, -1.0f));
    parameters.nearClip = m_NearClip;
    parameters.farClip = m_FarClip;
    parameters.renderingPath = m_RenderingPath;
}

void Camera::FillCullingParameters(CullingParameters& parameters) const
{
    Plane planes[6];
    float base = 0.0f;
    ComputeCullingPlanes(GetWorldToClipMatrix(), m_FarClip, false, planes, base);
    WriteCullingCameraValues(parameters, planes, 6);
    if (m_LayerCullSpherical)
    {
        std::memcpy(parameters.layerFarCullDistances, m_LayerCullDistances, sizeof(m_LayerCullDistances));
        parameters.layerCull = kLayerCullSpherical;
    }
    else
    {
        for (int i = 0; i < kLayerCount; ++i)
            parameters.layerFarCullDistances[i] =
                base + (m_LayerCullDistances[i] == 0.0f ? m_FarClip : m_LayerCullDistances[i]);
        parameters.layerCull = kLayerCullPlanar;
    }
}

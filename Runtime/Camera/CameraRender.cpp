// The camera's render path: culling with its re-entry guard, the render with its set-up (target,
// viewport, matrices, built-in values), clears, on-demand renders and the image-effect lists. The
// render loop itself is CameraRenderLoop; what lies above the loops goes through CameraRenderHooks.

#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Shadows.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace CameraRenderDetail
{
const char* const kRecursiveCulling = "Recursive culling with the same camera is not possible.";
const char* const kRecursiveRendering =
    "Attempting to render from a camera that is currently rendering. Create a copy of the camera "
    "(Camera.CopyFrom) if you wish to do this.";

uint64_t NowNanoseconds()
{
    return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void DestroyLoop(CameraRenderLoop* loop)
{
    CameraRenderLoop::Destroy(loop);
}

// Begins a device frame for an on-demand render when none is open; false, with that frame ended
// again, when the device cannot render. `began` tells whether EndOnDemandFrame must close it.
bool BeginOnDemandFrame(GfxDevice& device, bool& began)
{
    began = false;
    if (device.IsInsideFrame())
        return true;
    device.BeginFrame();
    if (!device.IsValidState())
    {
        device.EndFrame();
        return false;
    }
    began = true;
    return true;
}

// Ends the device frame an on-demand render began. The GL ES devices bind the back buffer at the
// end of a frame while the active render texture stays recorded: a texture that is active then
// (the restored one, or the camera's target when nothing is restored) is bound again, so that
// what renders next lands where RenderTexture::GetActive says. The viewport stays.
void EndOnDemandFrame(GfxDevice& device)
{
    RenderTexture* active = RenderTexture::GetActive();
    device.EndFrame();
    if (active != nullptr && (device.GetActiveRenderColorSurface(0) != active->GetColorSurfaceHandle() ||
                              device.GetActiveRenderDepthSurface() != active->GetDepthSurfaceHandle()))
        RenderTexture::SetActive(active, 0, -1, kRTActiveKeepViewport);
}

struct BuiltinIndices
{
    int worldSpaceCameraPos = FindBuiltinVectorParam("_WorldSpaceCameraPos");
    int time = FindBuiltinVectorParam("_Time");
    int sinTime = FindBuiltinVectorParam("_SinTime");
    int cosTime = FindBuiltinVectorParam("_CosTime");
    int piTime = FindBuiltinVectorParam("_PiTime");
    int deltaTime = FindBuiltinVectorParam("vorel_DeltaTime");
    int projectionParams = FindBuiltinVectorParam("_ProjectionParams");
    int screenParams = FindBuiltinVectorParam("_ScreenParams");
    int zBufferParams = FindBuiltinVectorParam("_ZBufferParams");
    int colorSpaceGrey = FindBuiltinVectorParam("vorel_ColorSpaceGrey");
    int clipPlanes = FindBuiltinVectorParam("vorel_CameraWorldClipPlanes0");
    int worldToCamera = FindBuiltinMatrixParam("_WorldToCamera");
    int cameraToWorld = FindBuiltinMatrixParam("_CameraToWorld");
};

const BuiltinIndices& Builtins()
{
    static const BuiltinIndices indices;
    return indices;
}

void SetVector(BuiltinShaderParamValues& values, int index, float x, float y, float z, float w)
{
    if (index >= 0)
        values.SetVectorParam(index, Vector4f(x, y, z, w));
}

// A delta for vorel_DeltaTime: below 0.005 it becomes 0.005, and it is at most 0.2.
float ClampDelta(float delta)
{
    if (!(delta >= 0.005f))
        delta = 0.005f;
    return std::min(delta, 0.2f);
}

// Frustum planes of the device's projection x view into the device and the six built-in plane
// vectors.
void UpdateWorldClipPlanes()
{
    UpdateDeviceFrustumPlanes();
    GfxDevice& device = GetGfxDevice();
    float planes[24];
    device.GetFrustumPlanes(planes);
    const int first = Builtins().clipPlanes;
    if (first < 0)
        return;
    for (int i = 0; i < 6; ++i)
        SetVector(device.GetBuiltinParamValues(), first + i, planes[i * 4], planes[i * 4 + 1], planes[i * 4 + 2],
                  planes[i * 4 + 3]);
}

bool IsLinear()
{
    return GetActiveColorSpace() == 1;
}

bool MultisamplingActive()
{
    return GetGraphicsCaps().hasMultiSample && CameraService::QualityAntiAliasing() > 1;
}

// The clear bits of the render loops' clear for the clear flags.
uint32_t ClearBitsForFlags(int clearFlags)
{
    switch (clearFlags)
    {
    case kCameraClearSkybox:
    case kCameraClearSolidColor:
        return kGfxClearColor | kGfxClearDepth | kGfxClearStencil;
    case kCameraClearDepth:
        return kGfxClearDepth | kGfxClearStencil;
    case kCameraClearNothing:
        return 0;
    default:
        return kGfxClearColor | kGfxClearDepth | kGfxClearStencil;
    }
}
} // namespace CameraRenderDetail

using namespace CameraRenderDetail;

// ---- loop and image-effect lists ----

CameraRenderLoop& Camera::GetRenderLoop()
{
    if (m_RenderLoop == nullptr)
    {
        SetCameraRenderLoopDestroyFunction(&DestroyLoop);
        m_RenderLoop = CameraRenderLoop::Create(*this);
    }
    return *m_RenderLoop;
}

void Camera::AddImageFilter(const ImageFilter& filter)
{
    ImageFilters::Add(CameraRenderLoop::GetImageFilters(GetRenderLoop()), filter);
}

void Camera::RemoveImageFilter(const ImageFilter& filter)
{
    ImageFilters::Remove(CameraRenderLoop::GetImageFilters(GetRenderLoop()), filter);
}

// ---- set-up ----

bool Camera::UsesIntermediateTarget() const
{
    if (CalculateRenderingPath() == kRenderPathPrePass)
        return true;
    if (MultisamplingActive())
        return false;
    return m_RenderLoop != nullptr && m_RenderLoop->imageFilters.HasAfterOpaque();
}

int Camera::GetTargetAntiAliasing() const
{
    RenderTexture* target = GetTargetTexture();
    if (target && GetGraphicsCaps().hasMultiSample && CalculateRenderingPath() != kRenderPathPrePass)
        return std::max(target->GetAntiAliasing(), 1);
    return 1;
}

bool Camera::RendersToBackBuffer(bool usesIntermediateTarget) const
{
    if (usesIntermediateTarget || GetTargetTexture() != nullptr)
        return false;
    const RenderSurfaceHandle first = GetTargetColorBuffer(0);
    if (first == nullptr || !first->backBuffer)
        return false;
    if (MultisamplingActive())
        return true;
    return m_ClearFlags != kCameraClearSkybox && m_ClearFlags != kCameraClearSolidColor;
}

void Camera::SetupRender(int renderFlags)
{
    GfxDevice& device = GetGfxDevice();
    m_UsingHDR = GetHDR();
    const bool intermediate = UsesIntermediateTarget();
    ImageFilters& filters = CameraRenderLoop::GetImageFilters(GetRenderLoop());
    if (renderFlags & kRenderFlagPrepareImageFilters)
        CameraRenderHook::ImageFiltersPrepare(filters, intermediate, m_UsingHDR, GetTargetAntiAliasing());

    RenderTexture* const target = GetTargetTexture();
    m_CurrentTargetTexture = nullptr;
    if (!RendersToBackBuffer(intermediate))
    {
        m_CurrentTargetTexture = (renderFlags & kRenderFlagSetRenderTargetFinal) ? filters.lastActiveTexture
                                                                                  : filters.firstTexture;
        if (m_CurrentTargetTexture == nullptr)
            m_CurrentTargetTexture = target;
    }

    const Rectf pixelRect = GetScreenViewportRect(false);
    GetRenderManager().SetWindowPixelRect(RectRoundToInt(pixelRect));

    if (renderFlags & kRenderFlagSetRenderTarget)
    {
        int displayWidth = 0, displayHeight = 0;
        if (m_TargetDisplay != 0 && CameraService::TargetDisplaySize((int)m_TargetDisplay, displayWidth, displayHeight))
            device.SetTargetDisplay((int)m_TargetDisplay);
        if (m_CurrentTargetTexture)
        {
            RenderTexture::CreateIfNeeded(m_CurrentTargetTexture);
            const int face = m_CurrentTargetTexture->GetDimension() == kTexDimCube ? m_TargetCubeFace : -1;
            RenderTexture::SetActive(m_CurrentTargetTexture, 0, face);
        }
        else
        {
            RenderSurfaceHandle colors[kMaxColorBuffers];
            for (int i = 0; i < kMaxColorBuffers; ++i)
                colors[i] = GetTargetColorBuffer(i);
            RenderTexture::SetActiveBuffers(m_TargetColorBufferCount, colors, GetTargetDepthBuffer(),
                                            m_TargetBuffersOwner, 0, -1, 0);
            m_CurrentTargetTexture = m_TargetBuffersOwner;
        }
        if (m_TargetDisplay == 0)
        {
            const RenderSurfaceHandle active = device.GetActiveRenderColorSurface(0);
            RectInt viewport = RectRoundToInt(active && active->backBuffer ? pixelRect : GetRenderRect());
            FlipRectForDevice(device, viewport);
            device.SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
        }
    }

    device.SetProjectionMatrix(GetProjectionMatrix().m_Data);
    device.SetViewMatrix(GetWorldToCameraMatrix().m_Data);
    SetBuiltinShaderValues();
}

void Camera::SetupCurrent()
{
    GetRenderManager().SetCurrentCamera(this);
    SetupRender(kRenderFlagStandalone | kRenderFlagSetRenderTarget);
}

void Camera::SetBuiltinShaderValues() const
{
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const BuiltinIndices& b = Builtins();

    const Vector3f position = GetPosition();
    SetVector(values, b.worldSpaceCameraPos, position.x, position.y, position.z, 0.0f);

    Matrix4x4f worldToCamera, cameraToWorld;
    if (const Transform* transform = GetTransformPtr())
    {
        worldToCamera = transform->GetWorldToLocalMatrixNoScale();
        cameraToWorld = transform->GetLocalToWorldMatrixNoScale();
    }
    else
    {
        worldToCamera.SetIdentity();
        cameraToWorld.SetIdentity();
    }
    if (b.worldToCamera >= 0)
        values.SetMatrixParam(b.worldToCamera, worldToCamera);
    if (b.cameraToWorld >= 0)
        values.SetMatrixParam(b.cameraToWorld, cameraToWorld);
    Matrix4x4f rotation = cameraToWorld;
    rotation[12] = rotation[13] = rotation[14] = 0.0f;
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
    Matrix4x4f reflection;
    MultiplyMatrix4x4(&rotation, &flip, &reflection);
    if (Tintscript::PropertySheet* globals = Tintscript::GetGlobalProperties())
    {
        static const FastPropertyName kReflection("_Reflection");
        globals->SetMatrix(kReflection, 16, reflection.m_Data);
    }
    UpdateWorldClipPlanes();

    const float t = (float)CameraService::TimeSinceSceneLoad();
    SetVector(values, b.time, t / 20.0f, t, t * 2.0f, t * 3.0f);
    SetVector(values, b.sinTime, std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t));
    SetVector(values, b.cosTime, std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t));
    const float pi = 3.14159265358979f;
    SetVector(values, b.piTime, std::fmod(t, pi), std::fmod(2.0f * t, pi), std::fmod(3.0f * t, pi),
              std::fmod(4.0f * t, pi));
    const float d = ClampDelta(CameraService::DeltaTime());
    const float s = ClampDelta(CameraService::SmoothDeltaTime());
    SetVector(values, b.deltaTime, d, 1.0f / d, s, 1.0f / s);

    const float nearPlane = GetProjectionNear();
    const float farPlane = GetProjectionFar();
    SetVector(values, b.projectionParams, device.GetInvertProjectionMatrix() ? -1.0f : 1.0f, nearPlane, farPlane,
              1.0f / farPlane);
    const Rectf screen = GetScreenViewportRect(true);
    SetVector(values, b.screenParams, screen.width, screen.height, 1.0f + 1.0f / screen.width,
              1.0f + 1.0f / screen.height);
    const float ratio = farPlane / nearPlane;
    SetVector(values, b.zBufferParams, 1.0f - ratio, ratio, (1.0f - ratio) / farPlane, ratio / farPlane);
    const float grey = IsLinear() ? std::pow((0.5f + 0.055f) / 1.055f, 2.4f) : 0.5f;
    SetVector(values, b.colorSpaceGrey, grey, grey, grey, 0.5f);
}

// ---- clears ----

void Camera::ClearRect(uint32_t clearBits, const Rectf& rect, const ColorRGBA& color)
{
    GfxDevice& device = GetGfxDevice();
    const uint64_t start = NowNanoseconds();
    RectInt scissor = RectRoundToInt(rect);
    FlipRectForDevice(device, scissor);
    device.SetScissorRect(scissor.x, scissor.y, scissor.width, scissor.height);
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    device.Clear(clearBits, rgba, 1.0f, 0);
    device.DisableScissor();
    device.GetFrameStats().counters.clearTime += NowNanoseconds() - start;
}

void Camera::DoClear()
{
    uint32_t bits = 0;
    switch (m_ClearFlags)
    {
    case kCameraClearSkybox:
        bits = GetSkyboxMaterial() ? (kGfxClearDepth | kGfxClearStencil)
                                   : (kGfxClearColor | kGfxClearDepth | kGfxClearStencil);
        break;
    case kCameraClearSolidColor:
        bits = kGfxClearColor | kGfxClearDepth | kGfxClearStencil;
        break;
    case kCameraClearDepth:
        bits = kGfxClearDepth | kGfxClearStencil;
        break;
    default:
        break;
    }
    if (bits != 0)
        ClearRect(bits, GetRenderRect(), m_BackGroundColor);
    RenderSkybox();
}

void Camera::Clear(bool colorOnly)
{
    uint32_t bits = ClearBitsForFlags((int)m_ClearFlags);
    if (colorOnly)
        bits &= kGfxClearColor;
    if (bits == 0)
        return;
    ColorRGBA color = m_BackGroundColor;
    if (IsLinear())
    {
        color.r = GammaToLinearSpace(color.r);
        color.g = GammaToLinearSpace(color.g);
        color.b = GammaToLinearSpace(color.b);
    }
    ClearRect(bits, GetRenderRect(), color);
}

Material* Camera::GetSkyboxMaterial() const
{
    return CameraRenderHook::GetSkyboxMaterial(*this);
}

void Camera::RenderSkybox()
{
    if (m_ClearFlags != kCameraClearSkybox)
        return;
    if (Material* material = GetSkyboxMaterial())
        CameraRenderHook::RenderSkybox(material, *this);
}

void GL::ClearWithSkybox(bool clearDepth, Camera* camera)
{
    if (camera == nullptr)
        return;
    Material* material = camera->GetSkyboxMaterial();
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(camera->GetSkyboxProjectionMatrix(camera->GetNear()).m_Data);
    device.SetViewMatrix(camera->GetWorldToCameraMatrix().m_Data);
    UpdateWorldClipPlanes();
    if (clearDepth)
    {
        const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        device.Clear(kGfxClearDepth | kGfxClearStencil, black, 1.0f, 0);
    }
    CameraRenderHook::RenderSkybox(material, *camera);
}

// ---- culling ----

void Camera::Cull(CullResults& results)
{
    CameraCullRequest request;
    request.camera = this;
    request.cullFlags = kCullFlagNeedsShadowCasters | (m_OcclusionCulling ? kCullFlagOcclusionCull : 0);
    RunCulling(request, results);
}

void Camera::StandaloneCull(Shader* replacementShader, const std::string& replacementTag, CullResults& results)
{
    CameraCullRequest request;
    request.camera = this;
    request.replacementShader = replacementShader;
    request.replacementTagID = replacementShader ? GetShaderTagID(replacementTag) : 0;
    request.hasReplacementTag = replacementShader != nullptr && !replacementTag.empty();
    request.cullFlags = kCullFlagForceEvenIfCameraIsNotActive | kCullFlagNeedsShadowCasters |
                        (m_OcclusionCulling ? kCullFlagOcclusionCull : 0);
    RunCulling(request, results);
}

void Camera::RunCulling(const CameraCullRequest& request, CullResults& results)
{
    if (m_IsCulling)
    {
        VOREL_ERROR_OBJECT(kRecursiveCulling, GetInstanceID());
        return;
    }
    if (!CanRender())
        return;
    // Guarded from here on, so a cull requested from "OnPreCull" is refused too.
    m_IsCulling = true;
    MessageData data;
    SendMessage(Messages::OnPreCull, data);
    const bool activeAndEnabled = IsActiveInHierarchy() && GetEnabled();
    if (!activeAndEnabled && (request.cullFlags & kCullFlagForceEvenIfCameraIsNotActive) == 0)
    {
        m_IsCulling = false;
        return;
    }

    ITerrainManager* terrains = GetTerrainManager();
    if (m_CullingMask != 0 && terrains)
        terrains->CullAllTerrains(m_CullingMask);
    GetRendererScene().ApplyPendingBoundsUpdates();

    CullingParameters parameters;
    FillCullingInput(request, CalculateRenderingPath(), parameters, results);

    if (request.replacementShader)
    {
        results.replacementShader = request.replacementShader;
        results.replacementTagID = request.replacementTagID;
        results.hasReplacementTag = request.hasReplacementTag;
    }
    else if (Shader* own = m_ReplacementShader.IsNull() ? nullptr : m_ReplacementShader.Get())
    {
        results.replacementShader = own;
        results.replacementTagID = GetShaderTagID(m_ReplacementTag);
        results.hasReplacementTag = !m_ReplacementTag.empty();
    }
    else
    {
        results.replacementShader = nullptr;
        results.replacementTagID = 0;
        results.hasReplacementTag = false;
    }

    if (request.cullFlags & kCullFlagNeedsShadowCasters)
    {
        if (results.shadowCullData)
            CameraRenderHook::DestroyShadowCullData(results.shadowCullData);
        results.shadowCullData = CameraRenderHook::CreateShadowCullData(
            *this, GetPosition(), results.replacementShader, results.replacementTagID, results.hasReplacementTag,
            parameters);
        // The light culling decides each light's shadow visibility by the record's shadow range and
        // stable-fit sphere.
        if (const ShadowCullData* shadows = results.shadowCullData)
        {
            parameters.shadowDistance = shadows->shadowRange;
            parameters.hasShadowCullSphere = shadows->useSphere;
            parameters.shadowCullCenter = shadows->sphereCentre;
            parameters.shadowCullRadius = shadows->sphereRadius;
        }
    }

    CullScene(parameters, results);
    results.isCulled = true;
    m_IsCulling = false;
}

void Camera::FillCullingInput(const CameraCullRequest& request, int renderingPath, CullingParameters& parameters,
                              CullResults& results)
{
    RendererScene& scene = GetRendererScene();
    results.treeNodes.clear();
    results.treeBounds.clear();
    if (ITerrainManager* terrains = GetTerrainManager())
        terrains->CollectTreeRenderers(results.treeNodes, results.treeBounds);
    IntermediateRendererList& sceneIntermediates = scene.GetIntermediateRenderers();
    SetRendererSceneSources(parameters, scene);
    parameters.sources[kSceneIntermediates] = {sceneIntermediates.GetBounds(), sceneIntermediates.GetNodes(),
                                               (int)sceneIntermediates.GetCount()};
    parameters.sources[kCameraIntermediates] = {m_IntermediateRenderers.GetBounds(), m_IntermediateRenderers.GetNodes(),
                                                (int)m_IntermediateRenderers.GetCount()};
    parameters.sources[kTreeRenderers] = {results.treeBounds.data(), results.treeNodes.data(),
                                          (int)results.treeNodes.size()};

    FillCullingParameters(parameters);
    parameters.renderingPath = renderingPath;
    results.renderingPath = renderingPath;

    const OcclusionTome* tome = nullptr;
    if (request.cullFlags & kCullFlagOcclusionCull)
    {
        tome = scene.GetOcclusionData();
        parameters.occlusionData = tome;
        parameters.occlusionQuery = scene.GetOcclusionQuery();
        parameters.gateStates = scene.GetGateStates();
    }
    parameters.useOcclusionCulling = tome != nullptr;
    parameters.cullLights = true;
    parameters.cullLightLists = true;
    // Shadow casters are culled by the shadow-culling record the request asks for.
    parameters.useShadowCasterOcclusion = tome != nullptr && (request.cullFlags & kCullFlagNeedsShadowCasters);
    const LightmapSettings* lightmaps = GetLightmapSettings();
    parameters.excludeLightmappedShadowCasters =
        renderingPath == kRenderPathForward && !(lightmaps && lightmaps->UseDualLightmapsInForward());

    results.lodMasks.clear();
    results.lodFades.clear();
    if (LODGroupManager* lod = GetLODGroupManager())
    {
        const int count = lod->GetGroupCount();
        results.lodMasks.resize_uninitialized((size_t)count);
        results.lodFades.resize_uninitialized((size_t)count);
        LODParameters lodParameters;
        lodParameters.worldPosition = GetPosition();
        lodParameters.fieldOfView = m_FieldOfView;
        lodParameters.orthoSize = m_OrthographicSize;
        lodParameters.isOrthographic = m_Orthographic;
        lod->ComputeLODMasks(lodParameters, results.lodMasks.data(), results.lodFades.data());
        parameters.lodMasks = results.lodMasks.data();
        parameters.lodFades = results.lodFades.data();
        parameters.lodGroupCount = count;
    }

    if (tome)
        results.SetupOcclusion(tome, parameters);
    else
        results.AllocateVisibleLists(parameters);
}

// ---- rendering ----

void Camera::Render(CullResults& results, int renderFlags)
{
    if (!CanRender() || !results.isCulled)
        return;
    if (m_IsRendering)
    {
        VOREL_WARNING_OBJECT(kRecursiveRendering, GetInstanceID());
        return;
    }
    m_IsRendering = true;
    UpdateVelocity();
    GetRenderManager().SetCurrentCamera(this);

    RenderCameraDepthTextures(results);
    SetupRender(renderFlags | kRenderFlagPrepareImageFilters);
    RenderScene(results, nullptr, renderFlags);

    const bool onDemandOrEnabled = (renderFlags & kRenderFlagStandalone) != 0 || GetEnabled();
    RenderTexture* const target = GetTargetTexture();
    if (onDemandOrEnabled)
    {
        if (results.replacementShader == nullptr)
        {
            CameraRenderHook::RenderCameraFlares(*this);
            GetRenderManager().InvokeOnRenderObjectCallbacks();
        }
        CameraRenderLoop::RenderImageFilters(GetRenderLoop(), target, false);
    }
    m_CurrentTargetTexture = target;
    m_IsRendering = false;

    if ((renderFlags & kRenderFlagExplicitShaderReplace) == 0 && onDemandOrEnabled)
        RenderGUILayer();

    m_IntermediateRenderers.Clear();
    CameraRenderLoop::ReleaseTemporaryTextures(GetRenderLoop());
    if (m_DepthTexture)
        GetRenderBufferManager().ReleaseTempBuffer(m_DepthTexture);
    if (m_DepthNormalsTexture)
        GetRenderBufferManager().ReleaseTempBuffer(m_DepthNormalsTexture);
    m_DepthTexture = m_DepthNormalsTexture = nullptr;
}

void Camera::RenderScene(CullResults& results, CameraCustomRenderFunction function, int renderFlags)
{
    if (!CanRender())
        return;
    const bool messages = (renderFlags & kRenderFlagExplicitShaderReplace) == 0;
    if (messages)
    {
        MessageData data;
        SendMessage(Messages::OnPreRender, data);
    }
    CameraRenderLoop& loop = GetRenderLoop();
    if (function)
        function(*this, loop, results);
    else
        CameraRenderLoop::RenderCulledScene(loop, results.renderingPath, results, false);
    if (messages)
    {
        MessageData data;
        SendMessage(Messages::OnPostRender, data);
    }
    GetGfxDevice().SetTransformFlags(0, false);
    Shader::ReplaceQueuedShadersWithDefault();
}

void Camera::RenderGUILayer()
{
    CameraRenderHook::RenderGUILayer(*this);
}

// ---- on-demand renders ----

void Camera::SaveRenderState(CameraRenderStateBackup& backup) const
{
    GfxDevice& device = GetGfxDevice();
    device.GetViewport(backup.viewport);
    backup.activeRenderTexture = RenderTexture::GetActive();
    backup.currentCamera = GetRenderManager().GetStoredCurrentCamera();
    backup.currentCameraID = GetRenderManager().GetCurrentCameraInstanceID();
    std::memcpy(backup.world.m_Data, device.GetWorldMatrix(), sizeof(backup.world.m_Data));
    std::memcpy(backup.view.m_Data, device.GetViewMatrix(), sizeof(backup.view.m_Data));
    std::memcpy(backup.projection.m_Data, device.GetProjectionMatrix(), sizeof(backup.projection.m_Data));
}

void Camera::RestoreRenderState(const CameraRenderStateBackup& backup)
{
    GfxDevice& device = GetGfxDevice();
    RenderManager& manager = GetRenderManager();
    manager.RestoreCurrentCamera(backup.currentCamera, backup.currentCameraID);
    if (Camera* current = dynamic_cast<Camera*>(manager.GetCurrentCamera()))
        current->SetupRender(0);
    RenderTexture::SetActive(backup.activeRenderTexture);
    device.SetViewport(backup.viewport[0], backup.viewport[1], backup.viewport[2], backup.viewport[3]);
    device.SetViewMatrix(backup.view.m_Data);
    device.SetWorldMatrix(backup.world.m_Data);
    device.SetProjectionMatrix(backup.projection.m_Data);
    UpdateWorldClipPlanes();
}

void Camera::StandaloneRender(int renderFlags, Shader* replacementShader, const std::string& replacementTag)
{
    CameraService::PrepareRenderersForFrame();
    const bool restore = (renderFlags & kRenderFlagDontRestoreRenderState) == 0;
    CameraRenderStateBackup backup;
    if (restore)
        SaveRenderState(backup);
    GetRenderManager().SetCurrentCamera(this);
    if (m_AutoAspect)
        ResetAspect();

    CullResults results;
    StandaloneCull(replacementShader, replacementTag, results);

    GfxDevice& device = GetGfxDevice();
    bool beganFrame = false;
    if (!CameraRenderDetail::BeginOnDemandFrame(device, beganFrame))
        return;
    Render(results, renderFlags | kRenderFlagStandalone |
                        (replacementShader ? kRenderFlagExplicitShaderReplace : 0));
    if (restore)
        RestoreRenderState(backup);
    if (beganFrame)
        CameraRenderDetail::EndOnDemandFrame(device);
}

// ---- depth textures ----

Shader* Camera::GetDepthTextureShader()
{
    const ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper ? mapper->FindShader("Hidden/Camera-DepthTexture") : nullptr;
    return shader && shader->IsSupported() ? shader : nullptr;
}

Shader* Camera::GetDepthNormalsTextureShader()
{
    const ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper ? mapper->FindShader("Hidden/Camera-DepthNormalTexture") : nullptr;
    return shader && shader->IsSupported() ? shader : nullptr;
}

void Camera::RenderCameraDepthTextures(CullResults& results)
{
    static const int softParticles = ShaderKeywordMap::Create("SOFTPARTICLES_ON");
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    keywords.Disable(softParticles);
    const int path = CalculateRenderingPath();
    const bool soft = CameraService::QualitySoftParticles();
    if (soft && path == kRenderPathPrePass)
        keywords.Enable(softParticles);

    const GraphicsCaps& caps = GetGraphicsCaps();
    int mode = m_DepthTextureMode;
    if (path == kRenderPathPrePass)
    {
        // The pre-pass loop makes the depth-normals texture itself, and its depth texture where
        // the device has depth textures with packed depth-stencil.
        mode &= ~kDepthTextureDepthNormals;
        if (caps.hasNativeDepthTexture && caps.gles.hasPackedDepthStencil)
            mode &= ~kDepthTextureDepth;
        else
            mode |= kDepthTextureDepth;
    }
    if (mode == 0 || !caps.hasRenderToTexture || caps.shaderCaps < 20 ||
        !caps.supportsRenderTextureFormat[kRTFormatDepth])
        return;
    if (soft && (mode & kDepthTextureDepth))
        keywords.Enable(softParticles);
    if (!CanRender())
        return;
    bool rendered = false;
    if (mode & kDepthTextureDepth)
        rendered |= RenderDepthTexture(results, m_DepthTexture, kRTFormatDepth, GetDepthTextureShader(),
                                       ColorRGBA(1, 1, 1, 1), "_CameraDepthTexture");
    if (mode & kDepthTextureDepthNormals)
        rendered |= RenderDepthTexture(results, m_DepthNormalsTexture, kRTFormatARGB32, GetDepthNormalsTextureShader(),
                                       ColorRGBA(0.5f, 0.5f, 1, 1), "_CameraDepthNormalsTexture");
    const int renderer = GetGfxDevice().GetRenderer();
    const bool gles =
        renderer == kGfxRendererGLES20 || renderer == kGfxRendererGLES20Alt || renderer == kGfxRendererGLES30;
    if (rendered && gles)
        RenderTexture::SetActive(m_CurrentTargetTexture);
}

bool Camera::RenderDepthTexture(CullResults& results, RenderTexture*& slot, int format, Shader* shader,
                                const ColorRGBA& clearColor, const char* globalTextureName)
{
    if (shader == nullptr)
        return false;
    RenderBufferManager& pool = GetRenderBufferManager();
    if (slot)
    {
        pool.ReleaseTempBuffer(slot);
        slot = nullptr;
    }
    RenderTexture* texture = pool.GetTempBuffer(-1, -1, 24, format, 0, kTempBufferReadWriteLinear, 1);
    if (texture == nullptr)
        return false;
    slot = texture;
    RenderTexture::SetActive(texture);
    GfxDevice& device = GetGfxDevice();
    const float rgba[4] = {clearColor.r, clearColor.g, clearColor.b, clearColor.a};
    device.Clear(7, rgba, 1.0f, 0);
    SetupRender(0);
    RenderNodeListShaderReplacement(results.visibleRenderers, shader, "RenderType");
    device.SetTransformFlags(0, false);
    if (Tintscript::PropertySheet* globals = Tintscript::GetGlobalProperties())
        globals->SetTexture(FastPropertyName(globalTextureName), texture);
    return true;
}

// ---- cube-map renders ----

namespace CameraRenderDetail
{
// Rows x, y and z of each face's view rotation.
const float kCubeFaceBasis[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

// The face's basis times the translation by -position.
Matrix4x4f CubeFaceView(int face, const Vector3f& position)
{
    Matrix4x4f view;
    view.SetIdentity();
    const float p[3] = {position.x, position.y, position.z};
    for (int r = 0; r < 3; ++r)
    {
        float t = 0.0f;
        for (int c = 0; c < 3; ++c)
        {
            view.Get(r, c) = kCubeFaceBasis[face][r][c];
            t -= kCubeFaceBasis[face][r][c] * p[c];
        }
        view.Get(r, 3) = t;
    }
    return view;
}
} // namespace CameraRenderDetail

struct CameraCubeRenderFields
{
    RenderTexture* target;
    int path;
    float fieldOfView;
    float aspect;
    uint8_t autoAspect;
    int cubeFace;
};

bool Camera::Internal_RenderToCubemapRT(RenderTexture* texture, int faceMask)
{
    if (texture == nullptr || texture->GetDimension() != kTexDimCube)
    {
        VOREL_ERROR_OBJECT("Render texture must be a cubemap", GetInstanceID());
        return false;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasRenderToTexture || !caps.hasRenderToCubemap || caps.disableRenderToCubemap)
        return false;
    // As every on-demand render: renderers made or moved since the last frame join the scene first.
    CameraService::PrepareRenderersForFrame();
    return RenderCubeFaces(texture, nullptr, faceMask);
}

bool Camera::Internal_RenderToCubemapTexture(Cubemap* cubemap, int faceMask)
{
    if (cubemap == nullptr)
    {
        VOREL_ERROR("Cubemap is null");
        return false;
    }
    const TextureFormat format = cubemap->GetTextureFormat();
    if (format != kTexFormatARGB32 && format != kTexFormatRGB24)
    {
        VOREL_ERROR_OBJECT("Unsupported cubemap format - needs to be ARGB32 or RGB24", GetInstanceID());
        return false;
    }
    if (!GetGraphicsCaps().hasRenderToTexture)
        return false;
    CameraService::PrepareRenderersForFrame();
    const int size = cubemap->GetDataWidth();
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* temporary = pool.GetTempBuffer(size, size, 24, kRTFormatARGB32, 0, kTempBufferReadWriteDefault, 1);
    if (temporary == nullptr)
    {
        VOREL_ERROR_OBJECT("Error while rendering to cubemap - failed to get temporary render texture",
                           GetInstanceID());
        return false;
    }
    const bool done = RenderCubeFaces(temporary, cubemap, faceMask);
    pool.ReleaseTempBuffer(temporary);
    if (!done)
        return false;
    cubemap->SetStoredColorSpaceNoApply(1);
    cubemap->Apply(true, false);
    return true;
}

// Both cube-map renders: the camera as a 90-degree square view per face. Into a cube texture each
// face is made active in turn; with a cubemap to read into, the (2D) texture stays active and each
// face's pixels are read back into the cubemap after its render.
bool Camera::RenderCubeFaces(RenderTexture* texture, Cubemap* readInto, int faceMask)
{
    using namespace CameraRenderDetail;
    CameraRenderStateBackup backup;
    SaveRenderState(backup);
    GetRenderManager().SetCurrentCamera(this);
    CameraCubeRenderFields saved = {GetTargetTexture(), m_RenderingPath, m_FieldOfView, m_Aspect, m_AutoAspect,
                                    m_TargetCubeFace};
    SetTargetTexture(texture);
    m_FieldOfView = 90.0f;
    m_Aspect = 1.0f;
    m_AutoAspect = 0;
    MarkProjectionDirty();
    if (CalculateRenderingPath() == kRenderPathPrePass)
        m_RenderingPath = kRenderPathForward;

    auto restoreFields = [&]() {
        ResetWorldToCameraMatrix();
        m_RenderingPath = saved.path;
        m_FieldOfView = saved.fieldOfView;
        m_Aspect = saved.aspect;
        m_AutoAspect = saved.autoAspect;
        m_TargetCubeFace = saved.cubeFace;
        MarkProjectionDirty();
        SetTargetTexture(saved.target);
    };

    GfxDevice& device = GetGfxDevice();
    bool beganFrame = false;
    if (!BeginOnDemandFrame(device, beganFrame))
    {
        restoreFields();
        return false;
    }
    if (readInto)
        RenderTexture::SetActive(texture);
    const int size = readInto ? readInto->GetDataWidth() : 0;
    for (int face = 0; face < 6; ++face)
    {
        if ((faceMask & (1 << face)) == 0)
            continue;
        if (!readInto)
        {
            m_TargetCubeFace = face;
            RenderTexture::SetActive(texture, 0, face);
        }
        device.SetUserBackfaceMode(true);
        SetWorldToCameraMatrix(CubeFaceView(face, GetPosition()));
        CullResults results;
        StandaloneCull(nullptr, std::string(), results);
        Render(results, kRenderFlagStandalone);
        if (readInto)
            readInto->ReadPixels(face, 0, 0, size, size, 0, 0, device.GetInvertProjectionMatrix(), false);
    }
    restoreFields();
    RestoreRenderState(backup);
    device.SetUserBackfaceMode(false);
    if (beganFrame)
        EndOnDemandFrame(device);
    return true;
}

// ---- stereo ----

void Camera::RenderStereo(int renderFlags)
{
    RenderStereoEyes(renderFlags, GetGfxDevice().GetStereoMode());
}

void Camera::RenderStereoEyes(int renderFlags, int stereoMode)
{
    GfxDevice& device = GetGfxDevice();
    const float separation = m_StereoSeparation;
    const float convergence = m_StereoConvergence;
    const float fieldOfView = m_FieldOfView;
    const float aspect = m_Aspect;
    const uint8_t autoAspect = m_AutoAspect, autoView = m_AutoView, autoProjection = m_AutoProjection,
                  autoFrustum = m_AutoFrustum;
    const Matrix4x4f view = GetWorldToCameraMatrix();
    const Matrix4x4f savedCustomFrustum = m_CustomFrustum;
    RenderTexture* const target = GetTargetTexture();
    RenderTexture* const currentTarget = m_CurrentTargetTexture;
    RenderTexture* const active = RenderTexture::GetActive();

    const Rectf pixels = GetScreenViewportRect(false);
    if (stereoMode == 8 && pixels.height > 0.0f)
        SetAspect(pixels.width / (pixels.height * 0.5f));
    const Matrix4x4f projection = GetProjectionMatrix();

    int width = int(pixels.width), height = int(pixels.height);
    if (stereoMode == 2)
        width /= 2;
    else if (stereoMode == 4 || stereoMode == 8)
        height /= 2;
    RenderBufferManager& pool = GetRenderBufferManager();
    const int format = GetHDR() ? kRTFormatARGBHalf : kRTFormatDefault;
    RenderTexture* eyes[2] = {pool.GetTempBuffer(width, height, 24, format, 0, kTempBufferReadWriteDefault, 1),
                              pool.GetTempBuffer(width, height, 24, format, 0, kTempBufferReadWriteDefault, 1)};

    const float tanHalf = std::tan(fieldOfView * 0.5f * 3.14159265358979f / 180.0f);
    const float denominator = 2.0f * convergence * tanHalf * GetAspect();
    const float shift = denominator != 0.0f ? separation / denominator : 0.0f;
    auto setEye = [&](float side) {
        // side -1: left eye, +1: right eye.
        Matrix4x4f eyeView = view;
        eyeView.Get(0, 3) += side * separation * 0.5f;
        Matrix4x4f eyeProjection = projection;
        eyeProjection.m_Data[8] -= side * shift;
        SetWorldToCameraMatrix(eyeView);
        SetProjectionMatrix(eyeProjection);
    };
    const bool linear = GetActiveColorSpace() == 1;

    CullResults left, right;
    setEye(-1.0f);
    Cull(left);
    const bool render = GetEnabled();
    if (render)
    {
        SetTargetTexture(eyes[0]);
        device.SetSRGBWrite(linear);
        Render(left, renderFlags | kRenderFlagLeftEye);
        CameraRenderHook::GUIManagerDoRepaint();
        setEye(1.0f);
        Cull(right);
        SetTargetTexture(eyes[1]);
        device.SetSRGBWrite(linear);
        Render(right, renderFlags | kRenderFlagRightEye);
        CameraRenderHook::GUIManagerDoRepaint();
    }
    // The camera as it was.
    SetTargetTexture(target);
    m_CurrentTargetTexture = currentTarget;
    RenderTexture::SetActive(active);
    m_Aspect = aspect;
    m_AutoAspect = autoAspect;
    StoreViewMatrix(view);
    m_ProjectionMatrix = projection;
    m_CustomFrustum = savedCustomFrustum;
    m_AutoView = autoView;
    m_AutoProjection = autoProjection;
    m_AutoFrustum = autoFrustum;
    m_ViewDirty = m_ProjectionDirty = m_ClipDirty = 1;
    if (render && eyes[0] && eyes[1])
        device.SetStereoSurfaces(eyes[0]->GetColorSurfaceHandle(), eyes[1]->GetColorSurfaceHandle());
    pool.ReleaseTempBuffer(eyes[0]);
    pool.ReleaseTempBuffer(eyes[1]);
}

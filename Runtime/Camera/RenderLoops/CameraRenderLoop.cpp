#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/GfxDevice/OverdrawCategory.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace CameraRenderLoopDetail
{
const int kOpaqueQueueLast = 2500;

void FreeWorkingStorage(RenderLoopWorkingStorage& working)
{
    if (working.forward && working.destroyForward)
        working.destroyForward(working.forward);
    if (working.prePass && working.destroyPrePass)
        working.destroyPrePass(working.prePass);
    working = RenderLoopWorkingStorage();
}

// Runs the forward loop, or the vertex-lit loop for path 0 once one is registered (until then
// path 0 is drawn by the forward loop).
void RunPathLoop(CameraRenderLoop& loop, int path, RenderObjectQueue& queue, bool opaque, bool afterPrePass,
                 RenderTexture* screenShadow, const ActiveLights& lights, bool linear, bool clear)
{
    const RenderLoopEntries& entries = GetRenderLoopEntries();
    if (path == kRenderPathVertex && entries.vertexLit)
    {
        entries.vertexLit(loop, queue, opaque, lights, linear, clear);
        return;
    }
    if (entries.forward)
        entries.forward(loop, queue, opaque, afterPrePass, screenShadow, lights, linear, clear);
}

// Resolves the slot's subshader for the replacement shader; false when the slot makes no entry.
bool ChooseSubShader(Shader* replacement, bool hasTag, int tagID, Shader* materialShader, int& outIndex)
{
    if (replacement == nullptr)
    {
        outIndex = -1;
        return true;
    }
    if (!hasTag)
    {
        outIndex = 0;
        return true;
    }
    const Tintscript::RuntimeShader* runtime = materialShader ? materialShader->GetRuntimeShader() : nullptr;
    const int32_t value = runtime ? runtime->GetTag(tagID, true) : -1;
    if (value == -1)
        return false;
    outIndex = replacement->FindSubShaderWithTagValue(tagID, value);
    return outIndex >= 0;
}

int EntryQueue(const Material& material, Shader* replacement, int subShaderIndex)
{
    if (material.GetCustomRenderQueue() >= 0)
        return material.GetCustomRenderQueue();
    if (replacement)
    {
        const Tintscript::RuntimeShader* runtime = replacement->GetRuntimeShader();
        if (runtime && subShaderIndex >= 0 && subShaderIndex < runtime->GetSubShaderCount())
            return runtime->GetSubShaderQueue(subShaderIndex);
        return runtime ? runtime->m_Queue : 2000;
    }
    return material.GetRenderQueue();
}

void BuildQueues(CameraRenderLoop& loop, const CullResults& results)
{
    Shader* const replacement = results.replacementShader;
    const bool hasTag = results.hasReplacementTag;
    const int tagID = results.replacementTagID;
    const Matrix4x4f& view = loop.worldToCamera;
    for (size_t n = 0; n < results.visibleRenderers.size(); ++n)
    {
        const VisibleRenderer& node = results.visibleRenderers[n];
        if (!std::isfinite(node.invScale) || node.renderer == nullptr)
            continue;
        BaseRenderer& renderer = *node.renderer;
        const Vector3f& center = node.worldAABB.m_Center;
        const float cameraZ = view[2] * center.x + view[6] * center.y + view[10] * center.z + view[14];
        const float bias = renderer.GetSortingFudge();
        float sortDistance;
        if (loop.orthographicSort)
            sortDistance = cameraZ;
        else
        {
            const Vector3f d = center - loop.cameraPosition;
            sortDistance = -(d.x * d.x + d.y * d.y + d.z * d.z);
        }
        sortDistance -= bias;
        const int lightmapIndex = renderer.GetLightmapIndex();
        const int materialCount = renderer.GetMaterialCount();
        for (int i = 0; i < materialCount; ++i)
        {
            Material* material = renderer.GetMaterial(i);
            if (material == nullptr)
                material = GetDefaultEmptyMaterial();
            if (material == nullptr)
                continue;
            Shader* const materialShader = material->GetShader();
            int subShaderIndex = -1;
            if (!ChooseSubShader(replacement, hasTag, tagID, materialShader, subShaderIndex))
                continue;
            Shader* const shader = replacement ? replacement : materialShader;
            if (shader == nullptr)
                continue;
            const int queue = EntryQueue(*material, replacement, subShaderIndex);
            RenderObjectQueue& target = queue <= kOpaqueQueueLast ? loop.opaqueQueue : loop.transparentQueue;
            RenderObjectEntry& entry = *target.Append();
            entry.material = material;
            entry.renderQueue = (int16_t)queue;
            entry.subsetIndex = (uint16_t)renderer.GetSubsetIndex(i);
            entry.subShaderIndex = (int16_t)subShaderIndex;
            entry.materialIndex = (uint16_t)i;
            entry.lightmapIndex = (uint16_t)(lightmapIndex < 0 ? 255 : lightmapIndex);
            entry.staticBatchIndex = (uint32_t)renderer.GetStaticBatchIndex();
            entry.sortDistance = sortDistance;
            entry.viewDepth = -cameraZ;
            entry.node = &node;
            entry.shader = shader;
            entry.layeringValue = renderer.GetLayeringValue();
        }
    }
}
} // namespace CameraRenderLoopDetail

using namespace CameraRenderLoopDetail;

RenderLoopEntries& GetRenderLoopEntries()
{
    static RenderLoopEntries entries;
    return entries;
}

CameraRenderLoop::CameraRenderLoop(Camera& owner)
    : camera(&owner), cullResults(nullptr), shadowCullData(nullptr), renderRect(0.0f, 0.0f, 0.0f, 0.0f),
      cameraPosition(0.0f, 0.0f, 0.0f), orthographicSort(false), skipQueuePositionedRenderables(false),
      hasReplacementShader(false), queueFirst(0), queueLast(0), queueHookCursor(INT_MIN),
      temporaryTextures(kMemRenderer)
{
    worldToCamera.SetIdentity();
}

CameraRenderLoop::~CameraRenderLoop()
{
    FreeWorkingStorage(working);
}

CameraRenderLoop* CameraRenderLoop::Create(Camera& camera)
{
    return new CameraRenderLoop(camera);
}

void CameraRenderLoop::Destroy(CameraRenderLoop* loop)
{
    if (loop == nullptr)
        return;
    // Textures still listed (a render that never finished) go back to the pool while it exists.
    if (IsRenderBufferManagerCreated())
        for (size_t i = 0; i < loop->temporaryTextures.size(); ++i)
            GetRenderBufferManager().ReleaseTempBuffer(loop->temporaryTextures[i]);
    delete loop;
}

void CameraRenderLoop::Setup(CameraRenderLoop& loop, bool skipQueuePositionedRenderables, bool hasReplacementShader)
{
    Camera& camera = *loop.camera;
    loop.worldToCamera = camera.GetWorldToCameraMatrix();
    loop.renderRect = camera.GetRenderRect();
    loop.cameraPosition = camera.GetPosition();
    const int sortMode = camera.GetSortMode();
    loop.orthographicSort = sortMode == 2 ? true : sortMode == 1 ? false : camera.GetOrthographic();
    loop.skipQueuePositionedRenderables = skipQueuePositionedRenderables;
    loop.hasReplacementShader = hasReplacementShader;
    loop.queueHookCursor = INT_MIN;
    loop.opaqueQueue.clear();
    loop.transparentQueue.clear();
    loop.temporaryTextures.clear();
}

void CameraRenderLoop::RenderCulledScene(CameraRenderLoop& loop, int renderingPath, CullResults& results,
                                         bool skipQueuePositionedRenderables)
{
    GfxDevice& device = GetGfxDevice();
    loop.cullResults = &results;
    loop.shadowCullData = results.shadowCullData;
    const bool wireframe = device.GetWireframe();
    Setup(loop, skipQueuePositionedRenderables, results.replacementShader != nullptr);
    BuildQueues(loop, results);
    // An orthographic camera draws the HUD; a perspective one files its draws by queue (the loops).
    const bool hud = loop.camera->GetOrthographic();
    ScopedOverdrawCategory category(hud ? kOverdrawHUD : kOverdrawOpaque);

    int path = renderingPath;
    if (path == kRenderPathPrePass && !CameraRenderHook::HasPrePassLoop())
        path = kRenderPathForward;
    const bool linear = GetActiveColorSpace() == 1;
    const ActiveLights& lights = results.activeLights;

    loop.queueFirst = 0;
    loop.queueLast = kOpaqueQueueLast + 1;
    RenderTexture* prePassDepth = nullptr;
    RenderTexture* prePassDepthNormals = nullptr;
    bool prePassSeparateDepth = false;
    if (path == kRenderPathPrePass)
    {
        RenderObjectQueue* leftOver = nullptr;
        RenderTexture* depthTexture = nullptr;
        RenderTexture* depthNormalsTexture = nullptr;
        RenderTexture* screenShadow = nullptr;
        bool separateDepthTexture = false;
        CameraRenderHook::RunPrePassLoop(loop, loop.opaqueQueue, leftOver, depthTexture, depthNormalsTexture,
                                         screenShadow, lights, linear, separateDepthTexture);
        if (leftOver)
        {
            if (!leftOver->empty())
            {
                RunPathLoop(loop, kRenderPathForward, *leftOver, true, true, screenShadow, lights, linear, false);
                RenderDepthTexturesForQueue(*loop.camera, depthTexture, depthNormalsTexture, *leftOver,
                                            separateDepthTexture, true, true);
            }
            delete leftOver;
        }
        prePassDepth = depthTexture;
        prePassDepthNormals = depthNormalsTexture;
        prePassSeparateDepth = separateDepthTexture;
    }
    else
        RunPathLoop(loop, path, loop.opaqueQueue, true, false, nullptr, lights, linear, true);

    if (linear)
        device.SetSRGBWrite(true);
    {
        ScopedOverdrawCategory sky(hud ? kOverdrawHUD : kOverdrawSky);
        loop.camera->RenderSkybox();
    }
    device.SetSRGBWrite(false);

    RenderImageFilters(loop, loop.camera->GetTargetTexture(), true);

    loop.queueFirst = kOpaqueQueueLast + 1;
    loop.queueLast = 5000;
    RunPathLoop(loop, path == kRenderPathVertex ? kRenderPathVertex : kRenderPathForward, loop.transparentQueue,
                false, false, nullptr, lights, linear, false);
    RenderDepthTexturesForQueue(*loop.camera, prePassDepth, prePassDepthNormals, loop.transparentQueue,
                                prePassSeparateDepth, false, false);

    loop.cullResults = nullptr;
    loop.shadowCullData = nullptr;
    device.SetWireframe(wireframe);
}

void CameraRenderLoop::RenderImageFilters(CameraRenderLoop& loop, RenderTexture* targetTexture, bool afterOpaque)
{
    Camera& camera = *loop.camera;
    ImageFilters& filters = loop.imageFilters;
    const bool intermediate = camera.UsesIntermediateTarget();
    const bool grabFromScreen = filters.HasAny() && camera.RendersToBackBuffer(intermediate);
    if (grabFromScreen)
    {
        RenderTexture* source = afterOpaque ? filters.firstTexture
                                            : (filters.HasAfterOpaque() && intermediate ? filters.secondTexture
                                                                                       : filters.firstTexture);
        if (source)
        {
            const RectInt rect = RectRoundToInt(camera.GetScreenViewportRect(false));
            const int width = std::min(rect.width, source->GetDataWidth());
            const int height = std::min(rect.height, source->GetDataHeight());
            source->GrabPixels(rect.x, rect.y, width, height);
            source->CorrectVerticalTexelSize(true);
        }
    }
    CameraRenderHook::ImageFiltersRender(filters, targetTexture, intermediate, afterOpaque, grabFromScreen,
                                         camera.GetUsingHDR());
    filters.lastActiveTexture = RenderTexture::GetActive();
    if (afterOpaque && !grabFromScreen)
        camera.SetCurrentTargetTexture(ImageFilters::GetTargetAfterOpaque(filters, intermediate, false));
}

void CameraRenderLoop::RenderDepthTexturesForQueue(Camera& camera, RenderTexture* depthTexture,
                                                   RenderTexture* depthNormalsTexture, const RenderObjectQueue& queue,
                                                   bool separateDepthTexture, bool skipDepthTexture, bool finalSetup)
{
    if (depthTexture == nullptr || queue.empty())
        return;
    const int setupFlags = finalSetup ? kRenderFlagSetRenderTarget
                                      : (kRenderFlagSetRenderTarget | kRenderFlagSetRenderTargetFinal);
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int mode = camera.GetDepthTextureMode();
    RenderTexture* current = camera.GetCurrentTargetTexture();
    RenderSurfaceHandle targetDepth =
        current ? current->GetDepthSurfaceHandle() : GetGfxDevice().GetBackBufferDepthSurface();
    if (caps.hasNativeDepthTexture && caps.gles.hasPackedDepthStencil && !skipDepthTexture &&
        (mode & kDepthTextureDepth))
    {
        if (Shader* shader = Camera::GetDepthTextureShader())
        {
            if (separateDepthTexture)
                RenderTexture::SetActive(depthTexture);
            else
            {
                RenderSurfaceHandle color = depthTexture->GetColorSurfaceHandle();
                RenderTexture::SetActiveBuffers(1, &color, targetDepth, depthTexture, 0, -1, 0);
            }
            RenderQueueShaderReplacement(queue, shader, "RenderType");
            camera.SetupRender(setupFlags);
        }
    }
    if (depthNormalsTexture && (mode & kDepthTextureDepthNormals))
    {
        if (Shader* shader = Camera::GetDepthNormalsTextureShader())
        {
            RenderSurfaceHandle color = depthNormalsTexture->GetColorSurfaceHandle();
            RenderTexture::SetActiveBuffers(1, &color, targetDepth, depthNormalsTexture, 0, -1, 0);
            RenderQueueShaderReplacement(queue, shader, "RenderType");
            camera.SetupRender(setupFlags);
        }
    }
}

void CameraRenderLoop::AddTemporaryTexture(CameraRenderLoop& loop, RenderTexture* texture)
{
    if (texture)
        loop.temporaryTextures.push_back(texture);
}

void CameraRenderLoop::ReleaseTemporaryTextures(CameraRenderLoop& loop)
{
    for (size_t i = 0; i < loop.temporaryTextures.size(); ++i)
        GetRenderBufferManager().ReleaseTempBuffer(loop.temporaryTextures[i]);
    loop.temporaryTextures.clear();
    Tintscript::ReleaseGrabTextures();
}

void CameraRenderLoop::RunQueueHooksBelow(CameraRenderLoop& loop, int belowPosition)
{
    if (belowPosition <= loop.queueHookCursor || loop.cullResults == nullptr)
        return;
    const std::multimap<int, Renderable*>& hooks = GetRenderManager().GetRenderables();
    for (auto it = hooks.lower_bound(loop.queueHookCursor); it != hooks.end() && it->first < belowPosition; ++it)
        it->second->RenderRenderable(*loop.cullResults);
    loop.queueHookCursor = belowPosition;
}

void CameraRenderLoop::FinishQueueHooks(CameraRenderLoop& loop)
{
    if (loop.skipQueuePositionedRenderables)
        return;
    if (loop.queueHookCursor < loop.queueFirst)
        loop.queueHookCursor = loop.queueFirst;
    RunQueueHooksBelow(loop, loop.queueLast);
}

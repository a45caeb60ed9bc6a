#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Camera/Shadows/CameraShadows.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapBinding.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/Shadows.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Rendering/ActiveLights.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/ObjectMatrix.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

using Tintscript::kLightModePrePassBase;
using Tintscript::kLightModePrePassFinal;

namespace PrePassRenderLoopDetail
{
const float kScaleEpsilon = 1e-6f;
const float kBaseLODFadeEpsilon = 0.0625f;
const float kFinalLODFadeEpsilon = 1e-6f;
const int kPrePassPath = 3; // the shader's deferred subshader slot
const int kFirstNonLightmapIndex = 254;

FastPropertyName g_LightBuffer;
FastPropertyName g_CameraDepthNormalsTexture;
int g_HDRKeyword = -1;

int16_t LayerIndex(uint32_t layering) { return int16_t(layering & 0xFFFFu); }
int16_t LayerOrder(uint32_t layering) { return int16_t(layering >> 16); }

RenderSurfaceHandle TargetDepthSurface(RenderTexture* target)
{
    return target ? target->GetDepthSurfaceHandle() : GetGfxDevice().GetBackBufferDepthSurface();
}

bool LightProbesPresent()
{
    const LightmapSettings* settings = GetLightmapSettings();
    const LightProbes* probes = settings ? settings->GetLightProbes() : nullptr;
    return probes && probes->GetProbeCount() > 0;
}

bool RendererUsesLightProbes(const BaseRenderer& renderer)
{
    return renderer.GetRendererType() != kRendererIntermediate &&
           static_cast<const Renderer&>(renderer).GetUseLightProbes();
}

// Unless the object reaches into the shadow distance along the view axis.
bool IsBeyondShadowDistance(const CameraRenderLoop& loop, const RenderObjectEntry& entry)
{
    const ShadowCullData* data = loop.shadowCullData;
    if (!data)
        return false;
    const float distance = data->shadowRange;
    if (!(entry.viewDepth > distance))
        return false;
    const float* m = loop.worldToCamera.m_Data;
    const Vector3f& e = entry.node->worldAABB.GetExtent();
    const float extent = std::fabs(m[2]) * e.x + std::fabs(m[6]) * e.y + std::fabs(m[10]) * e.z;
    return entry.viewDepth - extent > distance;
}

// The state a run of statically batched objects shares.
struct RunState
{
    int transformType = -1;
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    int subShader = -1;
    float invScale = 0.0f;
    float lodFade = 0.0f;
    uint32_t propertiesHash = 0;
    int lightmapIndex = -1;
    Vector4f tiling = Vector4f(0, 0, 0, 0);
    bool valid = false;

    // Whether the statically batched entry continues the run; when not, the run starts over at the
    // entry. A null tiling leaves the lightmap index and tiling out of the comparison.
    bool Continue(const RenderObjectEntry& entry, int sub, uint32_t hash, float lodFadeEpsilon, const Vector4f* lightmapTiling)
    {
        const VisibleRenderer& node = *entry.node;
        const bool same = entry.staticBatchIndex != 0 && valid && transformType == node.transformType &&
                          material == entry.material && shader == entry.shader && subShader == sub &&
                          (!lightmapTiling || (lightmapIndex == entry.lightmapIndex && tiling == *lightmapTiling)) &&
                          std::fabs(invScale - node.invScale) <= kScaleEpsilon &&
                          std::fabs(lodFade - node.lodFade) <= lodFadeEpsilon && propertiesHash == hash;
        if (same)
            return true;
        valid = true;
        transformType = node.transformType;
        material = entry.material;
        shader = entry.shader;
        subShader = sub;
        if (lightmapTiling)
        {
            lightmapIndex = entry.lightmapIndex;
            tiling = *lightmapTiling;
        }
        invScale = node.invScale;
        lodFade = node.lodFade;
        propertiesHash = hash;
        return false;
    }
};

const DeviceStencilState* BaseStencilState(GfxDevice& device)
{
    GfxStencilState s;
    s.stencilEnable = 1;
    s.readMask = 0xFF;
    s.writeMask = 0xEF;
    s.stencilFuncFront = s.stencilFuncBack = kFuncAlways;
    s.stencilPassOpFront = s.stencilPassOpBack = kStencilOpReplace;
    s.stencilFailOpFront = s.stencilFailOpBack = kStencilOpKeep;
    s.stencilZFailOpFront = s.stencilZFailOpBack = kStencilOpKeep;
    return device.CreateStencilState(s);
}
} // namespace PrePassRenderLoopDetail

namespace ppd = PrePassRenderLoopDetail;

void BuildLightingLayers(uint32_t excludedLayerMask, LightingLayers& out)
{
    out.layerMask = excludedLayerMask;
    out.layerCount = 0;
    int nextBit = LightingLayers::kStencilBitCount - 1;
    for (int layer = 0; layer < 32; ++layer)
    {
        out.stencilBits[layer] = -1;
        if (!(excludedLayerMask & (1u << layer)))
            continue;
        ++out.layerCount;
        if (nextBit >= 0)
            out.stencilBits[layer] = nextBit--;
    }
}

uint32_t GetLightsExcludedLayerMask()
{
    LightManager* manager = GetLightManagerPtr();
    if (!manager || manager->Count() == 0)
        return 0;
    uint32_t common = 0xFFFFFFFFu;
    for (Light* light = manager->First(); light; light = manager->Next(*light))
        if (light->GetCullingMask() != 0)
            common &= light->GetCullingMask();
    return ~common;
}

void PrePassReceiverBounds::Reset()
{
    const float inf = std::numeric_limits<float>::infinity();
    min = Vector3f(inf, inf, inf);
    max = Vector3f(-inf, -inf, -inf);
}

bool PrePassReceiverBounds::IsEmpty() const
{
    const float inf = std::numeric_limits<float>::infinity();
    return min == Vector3f(inf, inf, inf) && max == Vector3f(-inf, -inf, -inf);
}

void PrePassReceiverBounds::Merge(const Vector3f& lo, const Vector3f& hi)
{
    min = Vector3f(std::min(min.x, lo.x), std::min(min.y, lo.y), std::min(min.z, lo.z));
    max = Vector3f(std::max(max.x, hi.x), std::max(max.y, hi.y), std::max(max.z, hi.z));
}

uint8_t PrePassBaseStencilValue(bool lightmapped, bool lightProbes, bool beyondShadowDistance, int layerStencilBit)
{
    uint32_t value = (lightmapped || lightProbes) ? 0x80u : 0xC0u;
    if (beyondShadowDistance)
        value += 0x20u;
    if (layerStencilBit >= 0)
        value += 1u << layerStencilBit;
    return uint8_t(value);
}

PrePassLoopCall::PrePassLoopCall(CameraRenderLoop& owner, RenderObjectQueue& drawn)
    : loop(owner), queue(drawn), order(MemoryLabel(57))
{
}

bool PrePassObjectLess(const RenderObjectEntry& a, const RenderObjectEntry& b)
{
    const int16_t la = ppd::LayerIndex(a.layeringValue), lb = ppd::LayerIndex(b.layeringValue);
    if (la != lb)
        return la < lb;
    const int16_t oa = ppd::LayerOrder(a.layeringValue), ob = ppd::LayerOrder(b.layeringValue);
    if (oa != ob)
        return oa < ob;
    if (a.renderQueue != b.renderQueue)
        return a.renderQueue < b.renderQueue;
    if (a.lightmapIndex != b.lightmapIndex)
        return a.lightmapIndex < b.lightmapIndex;
    const int32_t sa = int32_t(a.staticBatchIndex), sb = int32_t(b.staticBatchIndex);
    if (sa != sb)
        return sa > sb;
    const int ma = a.material ? a.material->GetInstanceID() : 0;
    const int mb = b.material ? b.material->GetInstanceID() : 0;
    if (ma != mb)
        return ma < mb;
    return a.sortDistance > b.sortDistance;
}

void SortPrePassObjects(PrePassLoopCall& call)
{
    const size_t count = call.queue.size();
    call.order.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        call.order[i] = int32_t(i);
    if (count < 2)
        return;
    const RenderObjectEntry* entries = call.queue.data();
    auto less = [entries](int32_t a, int32_t b) { return PrePassObjectLess(entries[a], entries[b]); };
    RenderLoopSort::IntroSort(call.order.begin(), call.order.end(), less);
}

int GetPrePassSubShader(const RenderObjectEntry& entry)
{
    const Tintscript::RuntimeShader* shader = entry.shader ? entry.shader->GetRuntimeShader() : nullptr;
    if (!shader)
        return -1;
    const int index = entry.subShaderIndex >= 0 ? entry.subShaderIndex : shader->m_PathSubShaders[ppd::kPrePassPath];
    return index >= 0 && index < shader->GetSubShaderCount() ? index : -1;
}

RenderTexture* RenderPrePassBase(PrePassLoopCall& call, RenderTexture* target, RenderObjectQueue& leftOver,
                                 const LightingLayers& layers, PrePassReceiverBounds& receivers)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *call.loop.camera;
    device.SetInverseScale(1.0f);
    const DeviceStencilState* stencil = ppd::BaseStencilState(device);

    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* normals =
        pool.GetTempBuffer(-1, -1, kDepthFormatNone, kRTFormatARGB32, 0, kTempBufferReadWriteDefault, 1);
    if (!normals)
        return nullptr;
    normals->SetFilterMode(kTexFilterNearest);
    if (!normals->IsCreated())
        normals->Create();
    const bool keepDepth = camera.GetClearFlags() == 4;
    RenderSurfaceHandle colour = normals->GetColorSurfaceHandle();
    RenderTexture::SetActiveBuffers(1, &colour, ppd::TargetDepthSurface(target), normals, 0, -1, keepDepth ? 4u : 12u);
    CameraRenderLoop::AddTemporaryTexture(call.loop, normals);
    const float clear[4] = {0, 0, 0, 0};
    device.Clear(keepDepth ? uint32_t(kGfxClearColor) : uint32_t(kGfxClearColor | kGfxClearDepth | kGfxClearStencil),
                 clear, 1.0f, 0);
    device.SetViewMatrix(call.loop.worldToCamera.m_Data);

    const LightmapSettings* lightmaps = GetLightmapSettings();
    const bool probesCount =
        ppd::LightProbesPresent() && !(lightmaps && lightmaps->GetLightmapsMode() == kDualLightmapsMode);

    ppd::RunState run;
    int runCount = 0;
    int previousPass = -1;
    int previousStencil = -1;
    const ChannelAssigns* channels = nullptr;
    for (int32_t index : call.order)
    {
        const RenderObjectEntry& entry = call.queue[size_t(index)];
        const VisibleRenderer& node = *entry.node;
        if (!node.renderer || !entry.material)
            continue;
        BaseRenderer& renderer = *node.renderer;
        const int subShader = GetPrePassSubShader(entry);
        const bool beyond = ppd::IsBeyondShadowDistance(call.loop, entry);
        if (subShader < 0)
        {
            *leftOver.Append() = entry;
            if (!beyond && renderer.GetReceiveShadows())
                receivers.Merge(node.worldAABB.GetMin(), node.worldAABB.GetMax());
            continue;
        }

        if (run.Continue(entry, subShader, renderer.GetPropertiesHash(), ppd::kBaseLODFadeEpsilon, nullptr))
            ++runCount;
        else
        {
            call.batcher.Flush();
            runCount = 0;
        }

        SetupObjectLODFadeAndScale(device, node.lodFade, node.invScale);
        renderer.ApplyPropertyBlock(*entry.material, entry.shader, subShader);

        const bool probes = probesCount && ppd::RendererUsesLightProbes(renderer);
        const bool lightmapped = entry.lightmapIndex < ppd::kFirstNonLightmapIndex;
        const int layer = renderer.GetLayer();
        const int layerBit = layer >= 0 && layer < 32 ? layers.stencilBits[layer] : -1;
        const int value = PrePassBaseStencilValue(lightmapped, probes, beyond, layerBit);

        const Tintscript::SubShader& sub = entry.shader->GetRuntimeShader()->GetSubShader(subShader);
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            if (sub.GetPass(p)->GetLightMode() != kLightModePrePassBase)
                continue;
            if (!(p == previousPass && value == previousStencil && runCount >= 2))
            {
                if (p != previousPass || value != previousStencil)
                {
                    call.batcher.Flush();
                    runCount = 0;
                }
                device.SetStencilState(stencil, value);
                channels = entry.material->SetPassWithShader(p, entry.shader, subShader);
                previousPass = p;
                previousStencil = value;
            }
            receivers.Merge(node.worldAABB.GetMin(), node.worldAABB.GetMax());
            if (channels)
                call.batcher.Add(renderer, entry.subsetIndex, *channels, node.worldMatrix, node.transformType);
        }
    }
    call.batcher.Flush();
    return normals;
}

void RenderPrePassFinal(PrePassLoopCall& call, RenderTexture* target, RenderTexture* lightBuffer, bool hdr, bool linear)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *call.loop.camera;
    device.SetInverseScale(1.0f);
    RenderTexture::SetActive(target);
    if (!hdr && linear && (target == nullptr || target->GetSRGBReadWrite()))
        device.SetSRGBWrite(true);
    camera.Clear(true);

    if (Tintscript::PropertySheet* globals = Tintscript::GetGlobalProperties())
    {
        Texture* bound = lightBuffer;
        if (!bound)
            bound = hdr ? static_cast<Texture*>(GetBlackTexture()) : static_cast<Texture*>(GetWhiteTexture());
        globals->SetTextureWithScaleOffset(ppd::g_LightBuffer, bound, 1.0f, 1.0f, 0.0f, 0.0f);
    }
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    if (hdr)
        keywords.Enable(ppd::g_HDRKeyword);
    else
        keywords.Disable(ppd::g_HDRKeyword);

    const bool probesCount = ppd::LightProbesPresent();
    const ColorRGBA ambient = GetAmbientForLighting(linear);
    const float kAmbientScale = 3.5449077f;
    const LightmapSettings* lightmaps = GetLightmapSettings();
    LightProbes* probes = lightmaps ? lightmaps->GetLightProbes() : nullptr;

    ppd::RunState run;
    int runCount = 0;
    int previousPass = -1;
    const ChannelAssigns* channels = nullptr;
    for (int32_t index : call.order)
    {
        const RenderObjectEntry& entry = call.queue[size_t(index)];
        const VisibleRenderer& node = *entry.node;
        if (!node.renderer || !entry.material)
            continue;
        const int subShader = GetPrePassSubShader(entry);
        if (subShader < 0)
            continue;
        BaseRenderer& renderer = *node.renderer;
        const Vector4f tiling = entry.staticBatchIndex != 0 ? Vector4f(1.0f, 1.0f, 0.0f, 0.0f) : renderer.GetLightmapST();

        if (run.Continue(entry, subShader, renderer.GetPropertiesHash(), ppd::kFinalLODFadeEpsilon, &tiling))
            ++runCount;
        else
        {
            call.batcher.Flush();
            runCount = 0;
        }

        SetupObjectLODFadeAndScale(device, node.lodFade, node.invScale);
        renderer.ApplyPropertyBlock(*entry.material, entry.shader, subShader);

        const Tintscript::SubShader& sub = entry.shader->GetRuntimeShader()->GetSubShader(subShader);
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            if (sub.GetPass(p)->GetLightMode() != kLightModePrePassFinal)
                continue;
            if (!(p == previousPass && runCount >= 2))
            {
                if (p != previousPass)
                {
                    call.batcher.Flush();
                    runCount = 0;
                }
                SetupLightmaps(lightmaps, entry.lightmapIndex, &tiling.x, false, device);
                float sh[27] = {};
                if (probesCount && probes && ppd::RendererUsesLightProbes(renderer))
                {
                    Renderer& scene = static_cast<Renderer&>(renderer);
                    const Vector3f position = scene.GetLightProbeInterpolationPosition(node.worldAABB.GetCenter());
                    float weights[4];
                    float t = 0.0f;
                    int cell = -1;
                    probes->GetInterpolatedLightProbe(position, &scene, sh, cell, weights, t);
                }
                sh[0] += ambient.r * kAmbientScale;
                sh[1] += ambient.g * kAmbientScale;
                sh[2] += ambient.b * kAmbientScale;
                SetSHConstants(sh, device);
                channels = entry.material->SetPassWithShader(p, entry.shader, subShader);
                previousPass = p;
            }
            if (channels)
                call.batcher.Add(renderer, entry.subsetIndex, *channels, node.worldMatrix, node.transformType);
        }
    }
    call.batcher.Flush();
    device.SetSRGBWrite(false);
}

namespace PrePassRenderLoopDetail
{
// The objects drawn a second time into the separate depth texture: each pre-pass object's
// "PREPASSBASE" passes, directly and without stencil.
void DrawSeparateDepth(PrePassLoopCall& call, const DeviceStencilState* noStencil)
{
    GfxDevice& device = GetGfxDevice();
    for (int32_t index : call.order)
    {
        const RenderObjectEntry& entry = call.queue[size_t(index)];
        const VisibleRenderer& node = *entry.node;
        const int subShader = GetPrePassSubShader(entry);
        if (subShader < 0 || !node.renderer || !entry.material)
            continue;
        BaseRenderer& renderer = *node.renderer;
        SetupObjectLODFadeAndScale(device, node.lodFade, node.invScale);
        renderer.ApplyPropertyBlock(*entry.material, entry.shader, subShader);
        const Tintscript::SubShader& sub = entry.shader->GetRuntimeShader()->GetSubShader(subShader);
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            if (sub.GetPass(p)->GetLightMode() != kLightModePrePassBase)
                continue;
            device.SetStencilState(noStencil, 0);
            if (const ChannelAssigns* channels = entry.material->SetPassWithShader(p, entry.shader, subShader))
            {
                SetupObjectMatrix(node.worldMatrix, node.transformType);
                renderer.Render(entry.subsetIndex, *channels);
            }
        }
    }
}

bool MainLightCastsDirectionalShadows(const ActiveLights& lights)
{
    if (!lights.hasMainDirectional || lights.lights.empty())
        return false;
    const ActiveLight& main = lights.lights[0];
    return main.light && main.type == kLightTypeDirectional && main.light->GetShadows() != 0;
}

bool HasForwardSubShader(const RenderObjectEntry& entry)
{
    const Tintscript::RuntimeShader* shader = entry.shader ? entry.shader->GetRuntimeShader() : nullptr;
    return shader && shader->m_PathSubShaders[2] >= 0;
}
} // namespace PrePassRenderLoopDetail

void RunPrePassLoop(CameraRenderLoop& loop, RenderObjectQueue& opaque, RenderObjectQueue*& leftOver,
                    RenderTexture*& depthTexture, RenderTexture*& depthNormalsTexture, RenderTexture*& screenShadow,
                    const ActiveLights& lights, bool linear, bool& separateDepthTexture)
{
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    Camera& camera = *loop.camera;
    RenderBufferManager& pool = GetRenderBufferManager();

    delete leftOver;
    leftOver = new RenderObjectQueue();
    leftOver->Reserve(opaque.size() / 16);
    depthTexture = depthNormalsTexture = screenShadow = nullptr;
    separateDepthTexture = false;

    PrePassLoopCall call(loop, opaque);
    SortPrePassObjects(call);

    Vector4f fade, fadeCentre;
    CalculateLightShadowFade(camera, 1.0f, fade, fadeCentre);
    BuiltinShaderParamValues& params = device.GetBuiltinParamValues();
    params.SetVectorParamByName("vorel_LightmapFade", fade);
    params.SetVectorParamByName("vorel_ShadowFadeCenterAndType", fadeCentre);
    const ColorRGBA ambient = GetAmbientForLighting(linear);
    params.SetVectorParamByName("vorel_Ambient", Vector4f(ambient.r, ambient.g, ambient.b, ambient.a));

    RenderTexture* target = camera.GetCurrentTargetTexture();
    if (target && !target->IsCreated())
        target->Create();

    LightingLayers layers;
    BuildLightingLayers(GetLightsExcludedLayerMask(), layers);

    SetRenderLoopStencilEnabled(false);
    PrePassReceiverBounds receivers;
    receivers.Reset();

    RenderTexture* normals = RenderPrePassBase(call, target, *leftOver, layers, receivers);
    depthTexture = normals;

    // The target of the left-over objects' depth.
    RenderSurfaceHandle depthColour = normals ? normals->GetColorSurfaceHandle() : RenderSurfaceHandle();
    RenderSurfaceHandle depthDepth = ppd::TargetDepthSurface(target);
    RenderTexture* depthOwner = normals;
    const int renderer = device.GetRenderer();
    if (renderer == kGfxRendererGLES20 || renderer == kGfxRendererGLES20Alt)
    {
        RenderTexture* separate =
            pool.GetTempBuffer(-1, -1, kDepthFormat24, kRTFormatDepth, 0, kTempBufferReadWriteDefault, 1);
        if (separate)
        {
            separate->SetFilterMode(kTexFilterNearest);
            if (!separate->IsCreated())
                separate->Create();
            RenderTexture::SetActive(separate);
            CameraRenderLoop::AddTemporaryTexture(loop, separate);
            const float black[4] = {0, 0, 0, 0};
            device.Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, black, 1.0f, 0);
            device.SetViewMatrix(loop.worldToCamera.m_Data);
            GfxStencilState off;
            ppd::DrawSeparateDepth(call, device.CreateStencilState(off));
            depthTexture = separate;
            separateDepthTexture = true;
            depthColour = separate->GetColorSurfaceHandle();
            depthDepth = separate->GetDepthSurfaceHandle();
            depthOwner = separate;
        }
    }

    if (caps.gles.hasDepthStencilTexture && !leftOver->empty() &&
        ((camera.GetDepthTextureMode() & kDepthTextureDepth) || ppd::MainLightCastsDirectionalShadows(lights)))
    {
        if (Shader* depthShader = Camera::GetDepthTextureShader())
        {
            const bool all = (camera.GetDepthTextureMode() & kDepthTextureDepth) != 0;
            RenderObjectQueue drawn;
            for (const RenderObjectEntry& entry : *leftOver)
                if (all || (entry.node->renderer && entry.node->renderer->GetReceiveShadows() &&
                            ppd::HasForwardSubShader(entry)))
                    *drawn.Append() = entry;
            if (!drawn.empty())
            {
                RenderTexture::SetActiveBuffers(1, &depthColour, depthDepth, depthOwner, 0, -1, 0);
                RenderQueueShaderReplacement(drawn, depthShader, "RenderType");
            }
        }
    }

    if (renderer == kGfxRendererGLES30)
    {
        const int depthFormat = target ? target->GetDepthFormat() : kDepthFormat24;
        RenderTexture* copy = pool.GetTempBuffer(-1, -1, depthFormat, kRTFormatDepth, kTempBufferDepthSurfaceHint,
                                                 kTempBufferReadWriteDefault, 1);
        if (copy)
        {
            copy->SetFilterMode(kTexFilterNearest);
            if (!copy->IsCreated())
                copy->Create();
            CameraRenderLoop::AddTemporaryTexture(loop, copy);
            device.ResolveDepthIntoTexture(copy->GetColorSurfaceHandle(), copy->GetDepthSurfaceHandle());
            depthTexture = copy;
            separateDepthTexture = true;
        }
    }

    TextureID depthID = 0;
    if (separateDepthTexture)
        depthID = depthTexture->GetTextureID();
    else if (target)
        depthID = target->GetSecondaryTextureID();
    RenderTexture* lightBuffer = nullptr;
    RenderPrePassLighting(call, lights, target, depthID, normals, lightBuffer, fade, layers, receivers, screenShadow);

    SetRenderLoopStencilEnabled(true);
    if (camera.GetClearStencilAfterLightingPass())
    {
        const float black[4] = {0, 0, 0, 0};
        device.Clear(kGfxClearStencil, black, 1.0f, 0);
    }

    RenderPrePassFinal(call, target, lightBuffer, camera.GetUsingHDR(), linear);
    CameraRenderLoop::AddTemporaryTexture(loop, lightBuffer);

    if (camera.GetDepthTextureMode() & kDepthTextureDepthNormals)
    {
        if (Material* combine = GetPrePassCombineMaterial(true))
        {
            RenderTexture* combined =
                pool.GetTempBuffer(-1, -1, kDepthFormatNone, kRTFormatARGB32, 0, kTempBufferReadWriteDefault, 1);
            if (combined)
            {
                RenderTexture::SetActive(combined);
                const float clear[4] = {0.5f, 0.5f, 1.0f, 1.0f};
                device.Clear(kGfxClearColor, clear, 1.0f, 0);
                ImageFilters::BlitWithMaterial(nullptr, combined, *combine, 0, true);
                CameraRenderLoop::AddTemporaryTexture(loop, combined);
                if (Tintscript::PropertySheet* globals = Tintscript::GetGlobalProperties())
                    globals->SetTexture(ppd::g_CameraDepthNormalsTexture, combined);
                depthNormalsTexture = combined;
                RenderTexture::SetActive(target);
            }
        }
    }

    device.SetViewMatrix(loop.worldToCamera.m_Data);
    device.SetInverseScale(1.0f);
}

namespace PrePassRenderLoopDetail
{
void InitLoopPropertyNames()
{
    ppd::g_LightBuffer = FastPropertyName("_LightBuffer");
    ppd::g_CameraDepthNormalsTexture = FastPropertyName("_CameraDepthNormalsTexture");
    ppd::g_HDRKeyword = ShaderKeywordMap::Create("HDR_LIGHT_PREPASS_ON");
}
} // namespace PrePassRenderLoopDetail

void RegisterPrePassRenderLoop()
{
    ppd::InitLoopPropertyNames();
    InitPrePassPropertyNames();
    GetCameraRenderHooks().RunPrePassLoop = &RunPrePassLoop;
}

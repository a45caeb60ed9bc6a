#include "Runtime/Camera/RenderLoops/ForwardLoopShadows.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/Shadows/CameraShadows.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Rendering/ActiveLights.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <vector>

namespace ForwardLoopShadowsDetail
{
FastPropertyName g_ShadowMapTexture;

bool ItemLess(const ShadowCollectorItem& a, const ShadowCollectorItem& b)
{
    if (a.collectorHash != b.collectorHash)
        return a.collectorHash < b.collectorHash;
    return a.key < b.key;
}

void RefreshTransform(BaseRenderer& renderer)
{
    if (renderer.IsTransformDirty() || renderer.IsBoundsDirty())
    {
        renderer.UpdateTransformInfo();
        renderer.ClearDirtyFlags();
    }
}
} // namespace ForwardLoopShadowsDetail

namespace fls = ForwardLoopShadowsDetail;

uint32_t QuantizeShadowCollectorDepth(float depth)
{
    // Not-a-number fails the first test and lands at the far end too.
    if (!(depth <= 1.0f))
        return 0x3FFFu;
    return uint32_t(std::max(depth, 0.0f) * 16383.0f) & 0x3FFFu;
}

void SortShadowCollectorItems(ShadowCollectorItem* items, size_t count)
{
    std::sort(items, items + count, &fls::ItemLess);
}

size_t BuildShadowCollectorItems(ForwardLoopCall& call, ShadowCollectorItem* items)
{
    const Matrix4x4f& worldToClip = call.loop.camera->GetWorldToClipMatrix();
    size_t count = 0;
    for (int32_t objectIndex : call.shadowRangeObjects)
    {
        const RenderObjectEntry& entry = call.queue[objectIndex];
        const int subShader = call.objectInfos[objectIndex].subShaderIndex;
        if (subShader < 0 || !entry.shader || !entry.shader->GetShadowCollectorPassToUse(subShader))
            continue;
        const VisibleRenderer& node = *entry.node;
        if (!node.renderer)
            continue;
        fls::RefreshTransform(*node.renderer);
        const Vector3f centre = node.worldAABB.GetCenter();
        float clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = worldToClip.Get(r, 0) * centre.x + worldToClip.Get(r, 1) * centre.y +
                      worldToClip.Get(r, 2) * centre.z + worldToClip.Get(r, 3);
        const float depth = clip[2] / clip[3];
        entry.material->EnsurePropertySheet();
        ShadowCollectorItem& item = items[count++];
        item.key = ((node.renderer->GetMeshID() & 0xFFFFu) << 16) | (uint32_t(node.transformType & 3) << 14) |
                   QuantizeShadowCollectorDepth(depth);
        item.collectorHash = entry.material->GetShadowCollectorHash();
        item.objectIndex = objectIndex;
    }
    SortShadowCollectorItems(items, count);
    return count;
}

void SetupShadowReceiverProperties(Camera& camera, Light& light, RenderTexture* shadowTexture,
                                   const Matrix4x4f& worldToShadow, bool noFade)
{
    BuiltinShaderParamValues& params = GetGfxDevice().GetBuiltinParamValues();
    params.SetMatrixParamByName("_World2Shadow", worldToShadow);
    if (Tintscript::PropertySheet* globals = Tintscript::GetGlobalProperties())
        globals->SetTexture(fls::g_ShadowMapTexture, shadowTexture);
    if (light.GetType() == kLightPoint)
    {
        const Vector3f& p = light.GetWorldPosition();
        params.SetVectorParamByName("_LightPositionRange", Vector4f(p.x, p.y, p.z, 1.0f / light.GetRange()));
    }
    Vector4f fade, centreAndType;
    CalculateLightShadowFade(camera, light.GetShadowSettings().m_Strength, fade, centreAndType);
    params.SetVectorParamByName("vorel_LightmapFade", fade);
    Vector4f data = fade;
    if (noFade)
        data.z = data.w = 0.0f;
    params.SetVectorParamByName("_LightShadowData", data);
    params.SetVectorParamByName("vorel_ShadowFadeCenterAndType", centreAndType);

    const float dx = shadowTexture ? 0.5f / float(shadowTexture->GetWidth()) : 0.0f;
    const float dy = shadowTexture ? 0.5f / float(shadowTexture->GetHeight()) : 0.0f;
    params.SetVectorParamByName("_ShadowOffsets0", Vector4f(-dx, -dy, 0.0f, 0.0f));
    params.SetVectorParamByName("_ShadowOffsets1", Vector4f(dx, -dy, 0.0f, 0.0f));
    params.SetVectorParamByName("_ShadowOffsets2", Vector4f(-dx, dy, 0.0f, 0.0f));
    params.SetVectorParamByName("_ShadowOffsets3", Vector4f(dx, dy, 0.0f, 0.0f));
}

RenderTexture* CollectScreenSpaceShadows(ForwardLoopCall& call, RenderTexture* shadowMap, Light& light,
                                         const Matrix4x4f worldToShadow[4], const float splitDistances[5],
                                         const Vector4f splitSpheres[4], bool softShadows, bool dualLightmaps,
                                         bool clearAfterShadows)
{
    Camera& camera = *call.loop.camera;
    GfxDevice& device = GetGfxDevice();
    RenderBufferManager& pool = GetRenderBufferManager();

    ShadowCollectorItem stackItems[kShadowCollectorStackItems];
    std::vector<ShadowCollectorItem> heapItems;
    ShadowCollectorItem* items = stackItems;
    if (call.shadowRangeObjects.size() > size_t(kShadowCollectorStackItems))
    {
        heapItems.resize(call.shadowRangeObjects.size());
        items = heapItems.data();
    }
    const size_t count = BuildShadowCollectorItems(call, items);

    // The camera's depth buffer holds the scene already when its target has one and is not
    // anti-aliased; an anti-aliased depth cannot be shared with the single-sample collection.
    RenderTexture* target = camera.GetTargetTexture();
    const bool reuseDepth = target && target->GetDepthFormat() != kDepthFormatNone && target->GetAntiAliasing() <= 1;
    if (reuseDepth && !target->IsCreated())
        target->Create();

    RenderTexture* collected = pool.GetTempBuffer(-1, -1, reuseDepth ? kDepthFormatNone : kDepthFormat24,
                                                  kRTFormatARGB32, 0, kTempBufferReadWriteDefault, 1);
    if (!collected)
    {
        pool.ReleaseTempBuffer(shadowMap);
        return nullptr;
    }
    if (reuseDepth)
    {
        if (!collected->IsCreated())
            collected->Create();
        RenderSurfaceHandle colour = collected->GetColorSurfaceHandle();
        RenderTexture::SetActiveBuffers(1, &colour, target->GetDepthSurfaceHandle(), collected, 0, -1, 0);
    }
    else
        RenderTexture::SetActive(collected);

    const float white[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    const uint32_t clearFlags = (reuseDepth && !clearAfterShadows)
                                    ? uint32_t(kGfxClearColor)
                                    : uint32_t(kGfxClearColor | kGfxClearDepth | kGfxClearStencil);
    device.Clear(clearFlags, white, 1.0f, 0);

    camera.SetupRender(0);
    SetupShadowReceiverProperties(camera, light, shadowMap, worldToShadow[0], dualLightmaps);
    SetCascadedShadowParams(worldToShadow, splitDistances, splitSpheres);
    light.SetShaderColorAndTexture(device, 1.0f);
    device.SetViewMatrix(call.loop.worldToCamera.m_Data);
    device.SetInverseScale(1.0f);
    call.batcher.Flush();

    // The first item's pass is current before the walk; a later item sets it again when the
    // collector state or the mesh group changes.
    uint32_t previousBlockHash = 0;
    uint32_t previousCollectorHash = count > 0 ? items[0].collectorHash : 0;
    uint32_t previousMeshPart = count > 0 ? items[0].key >> 14 : 0;
    const ChannelAssigns* channels = nullptr;
    if (count > 0)
    {
        const RenderObjectEntry& first = call.queue[items[0].objectIndex];
        channels = first.material->SetShadowCollectorPassWithShader(
            first.shader, call.objectInfos[items[0].objectIndex].subShaderIndex);
    }
    for (size_t i = 0; i < count; ++i)
    {
        const ShadowCollectorItem& item = items[i];
        const RenderObjectEntry& entry = call.queue[item.objectIndex];
        const VisibleRenderer& node = *entry.node;
        BaseRenderer& renderer = *node.renderer;
        const int subShader = call.objectInfos[item.objectIndex].subShaderIndex;
        if (renderer.IsTransformDirty())
        {
            renderer.UpdateTransformInfo();
            renderer.ClearDirtyFlags();
        }
        renderer.ApplyPropertyBlock(*entry.material, entry.shader, subShader);
        const uint32_t blockHash = renderer.GetPropertiesHash();
        const uint32_t meshPart = item.key >> 14;
        if (blockHash != previousBlockHash || reuseDepth)
        {
            // Drawn alone: its own constants, or the shared depth the batcher must not reorder.
            call.batcher.Flush();
            channels = entry.material->SetShadowCollectorPassWithShader(entry.shader, subShader);
            if (channels)
            {
                device.SetWorldMatrixAndType(node.worldMatrix.m_Data, node.transformType);
                renderer.Render(entry.subsetIndex, *channels);
            }
        }
        else
        {
            if (item.collectorHash != previousCollectorHash || meshPart != previousMeshPart)
            {
                call.batcher.Flush();
                channels = entry.material->SetShadowCollectorPassWithShader(entry.shader, subShader);
            }
            if (channels)
                call.batcher.Add(renderer, entry.subsetIndex, *channels, node.worldMatrix, node.transformType);
        }
        previousBlockHash = blockHash;
        previousCollectorHash = item.collectorHash;
        previousMeshPart = meshPart;
    }
    call.batcher.Flush();
    pool.ReleaseTempBuffer(shadowMap);

    if (light.GetShadows() == 2 && softShadows)
        return BlurScreenShadowMap(collected, camera.GetFar(), light.GetShadowSettings().m_Softness,
                                   light.GetShadowSettings().m_SoftnessFade);
    return collected;
}

void RenderLightShadowMap(ForwardLoopCall& call, ShadowingLight& entry, ShadowCullData& cullData, bool softShadows,
                          bool dualLightmaps, bool clearAfterShadows)
{
    (void)dualLightmaps; // the caster pass takes lightmapped casters from the cull's parameters
    const ActiveLight& active = *entry.light;
    Light& light = *active.light;
    GfxDevice& device = GetGfxDevice();
    CameraRenderHook::SetShadowKeywords(light.GetType(), light.GetShadows(), false, softShadows);
    device.SetViewMatrix(call.loop.worldToCamera.m_Data);

    ShadowCascadeInfo cascades;
    Matrix4x4f matrices[4];
    MinMaxAABB receivers(entry.receiverMin, entry.receiverMax);
    entry.shadowTexture = RenderShadowMaps(cullData, cascades, active, receivers, matrices);
    if (entry.shadowTexture)
        entry.worldToShadow = matrices[0];

    if (GetGraphicsCaps().hasShadowCollectorPass && entry.shadowTexture && light.GetType() == kLightTypeDirectional)
    {
        CameraRenderHook::SetShadowKeywords(kLightTypeDirectional, light.GetShadows(), false, softShadows);
        entry.shadowTexture =
            CollectScreenSpaceShadows(call, entry.shadowTexture, light, matrices, cascades.splitDistances,
                                      cascades.splitSpheres, softShadows, dualLightmaps, clearAfterShadows);
    }
    else
        CameraRenderHook::SetNoShadowsKeywords();
}

void InitForwardShadowPropertyNames()
{
    fls::g_ShadowMapTexture = FastPropertyName("_ShadowMapTexture");
}

void RegisterForwardShadowHooks()
{
    InitForwardShadowPropertyNames();
    CameraRenderHooks& hooks = GetCameraRenderHooks();
    hooks.RenderLightShadowMap = &RenderLightShadowMap;
    hooks.SetupShadowReceiverProperties = &SetupShadowReceiverProperties;
}

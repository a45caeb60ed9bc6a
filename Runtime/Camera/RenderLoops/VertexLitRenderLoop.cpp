#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/GfxDevice/OverdrawCategory.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/LightingServices.h"
#include "Runtime/Lighting/LightmapBinding.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using Tintscript::kLightModeAlways;
using Tintscript::kLightModeVertex;
using Tintscript::kLightModeVertexLM;
using Tintscript::kLightModeVertexLMRGBM;

namespace VertexLitDetail
{
const float kScaleEpsilon = 1e-6f;
const float kLODFadeEpsilon = 0.0625f;

int16_t LayerIndex(uint32_t layering) { return int16_t(layering & 0xFFFFu); }
int16_t LayerOrder(uint32_t layering) { return int16_t(layering >> 16); }

template <class T>
int Compare(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareLayersAndQueue(const RenderObjectEntry& a, const RenderObjectEntry& b)
{
    if (int c = Compare(LayerIndex(a.layeringValue), LayerIndex(b.layeringValue)))
        return c;
    if (int c = Compare(LayerOrder(a.layeringValue), LayerOrder(b.layeringValue)))
        return c;
    return Compare(a.renderQueue, b.renderQueue);
}

// Set before clear.
int CompareFirstBit(uint32_t a, uint32_t b)
{
    const bool fa = (a & VertexLitPassEntry::kFirstPassOfObject) != 0;
    const bool fb = (b & VertexLitPassEntry::kFirstPassOfObject) != 0;
    return fa == fb ? 0 : (fa ? -1 : 1);
}

// Static batch ascending; the material slot when neither object is batched.
int CompareBatch(const RenderObjectEntry& a, const RenderObjectEntry& b)
{
    if (int c = Compare(a.staticBatchIndex, b.staticBatchIndex))
        return c;
    if (a.staticBatchIndex == 0)
        return Compare(a.materialIndex, b.materialIndex);
    return 0;
}

int CompareMaterial(const RenderObjectEntry& a, const RenderObjectEntry& b)
{
    const int ia = a.material ? a.material->GetInstanceID() : 0;
    const int ib = b.material ? b.material->GetInstanceID() : 0;
    return Compare(ia, ib);
}

bool IsLightmapped(const LightmapSettings* settings, int lightmapIndex)
{
    if (settings == nullptr || lightmapIndex < 0)
        return false;
    const std::vector<LightmapData>& maps = settings->GetLightmaps();
    return size_t(lightmapIndex) < maps.size() && static_cast<Texture2D*>(maps[size_t(lightmapIndex)].m_Lightmap);
}
} // namespace VertexLitDetail

bool VertexLitStateKey::Equals(const VertexLitStateKey& a, const VertexLitStateKey& b)
{
    if (a.rendererType != b.rendererType || a.transformType != b.transformType || a.material != b.material ||
        a.shader != b.shader)
        return false;
    if (a.lightList == nullptr || b.lightList == nullptr)
        return false;
    const int count = GetVertexLitLightCount(a.lightList);
    if (count != GetVertexLitLightCount(b.lightList) ||
        std::memcmp(GetVertexLitLights(a.lightList), GetVertexLitLights(b.lightList),
                    sizeof(const ActiveLight*) * size_t(count)) != 0)
        return false;
    if (a.subShaderIndex != b.subShaderIndex || a.passIndex != b.passIndex)
        return false;
    if (!(std::fabs(a.invScale - b.invScale) < VertexLitDetail::kScaleEpsilon) ||
        !(std::fabs(a.lodFade - b.lodFade) < VertexLitDetail::kLODFadeEpsilon))
        return false;
    return a.lightmapIndex == b.lightmapIndex && a.lightmapST.x == b.lightmapST.x && a.lightmapST.y == b.lightmapST.y &&
           a.lightmapST.z == b.lightmapST.z && a.lightmapST.w == b.lightmapST.w && a.propertiesHash == b.propertiesHash;
}

bool VertexLitPassFilter(uint32_t optionMask, uint32_t passOptions, int lightMode, bool lightmapped, bool rgbmPasses)
{
    if ((passOptions & optionMask) != passOptions)
        return false;
    switch (lightMode)
    {
    case kLightModeAlways: return true;
    case kLightModeVertex: return !lightmapped;
    case kLightModeVertexLM: return lightmapped && !rgbmPasses;
    case kLightModeVertexLMRGBM: return lightmapped && rgbmPasses;
    default: return false;
    }
}

bool VertexLitOpaqueLess::operator()(const VertexLitPassEntry& pa, const VertexLitPassEntry& pb) const
{
    const RenderObjectEntry& a = queue[pa.objectIndex];
    const RenderObjectEntry& b = queue[pb.objectIndex];
    if (int c = VertexLitDetail::CompareLayersAndQueue(a, b))
        return c < 0;
    if (int c = VertexLitDetail::CompareFirstBit(pa.word, pb.word))
        return c < 0;
    if (int c = VertexLitDetail::Compare(a.lightmapIndex, b.lightmapIndex))
        return c < 0;
    if (int c = VertexLitDetail::CompareBatch(a, b))
        return c < 0;
    if (int c = VertexLitDetail::CompareMaterial(a, b))
        return c < 0;
    if (int c = VertexLitDetail::Compare(pa.GetPassIndex(), pb.GetPassIndex()))
        return c < 0;
    if (a.sortDistance != b.sortDistance)
        return a.sortDistance > b.sortDistance;
    return pa.objectIndex < pb.objectIndex;
}

bool VertexLitTransparentLess::operator()(const VertexLitPassEntry& pa, const VertexLitPassEntry& pb) const
{
    const RenderObjectEntry& a = queue[pa.objectIndex];
    const RenderObjectEntry& b = queue[pb.objectIndex];
    if (int c = VertexLitDetail::CompareLayersAndQueue(a, b))
        return c < 0;
    if (a.sortDistance != b.sortDistance)
        return a.sortDistance < b.sortDistance;
    if (int c = VertexLitDetail::CompareFirstBit(pa.word, pb.word))
        return c < 0;
    if (int c = VertexLitDetail::Compare(a.lightmapIndex, b.lightmapIndex))
        return c < 0;
    if (int c = VertexLitDetail::CompareBatch(a, b))
        return c < 0;
    if (int c = VertexLitDetail::CompareMaterial(a, b))
        return c < 0;
    if (int c = VertexLitDetail::Compare(pa.GetPassIndex(), pb.GetPassIndex()))
        return c < 0;
    return pa.objectIndex < pb.objectIndex;
}

int GetVertexLitLightCount(const uint8_t* list)
{
    int32_t count;
    std::memcpy(&count, list, sizeof(count));
    return count;
}

const ActiveLight* const* GetVertexLitLights(const uint8_t* list)
{
    return reinterpret_cast<const ActiveLight* const*>(list + sizeof(const ActiveLight*));
}

VertexLitLoopCall::VertexLitLoopCall(CameraRenderLoop& owner, RenderObjectQueue& drawn)
    : loop(owner), queue(drawn), objectInfos(kMemTempAlloc), passes(kMemTempAlloc), lightData(kMemTempAlloc)
{
}

void VertexLitLoopCall::DrawPasses(bool sRGBWrite, bool clear)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *loop.camera;
    device.SetViewMatrix(loop.worldToCamera.m_Data);
    if (sRGBWrite)
        device.SetSRGBWrite(true);
    if (clear)
        camera.Clear(false);

    const RenderSettings* renderSettings = GetRenderSettings();
    const LightmapSettings* lightmaps = GetLightmapSettings();
    Matrix4x4f identity;
    identity.SetIdentity();

    VertexLitStateKey last;
    std::memset(&last, 0, sizeof(last));
    const ChannelAssigns* channels = nullptr;
    int currentQueue = loop.queueFirst;
    const RenderObjectEntry* entries = queue.data();

    for (const VertexLitPassEntry& pass : passes)
    {
        const RenderObjectEntry& entry = entries[pass.objectIndex];
        const VisibleRenderer& node = *entry.node;
        BaseRenderer& renderer = *node.renderer;
        const VertexLitObjectInfo& info = objectInfos[size_t(pass.objectIndex)];
        const bool staticBatched = entry.staticBatchIndex != 0;

        if (entry.renderQueue > currentQueue)
        {
            batcher.Flush();
            if (!loop.skipQueuePositionedRenderables)
                CameraRenderLoop::RunQueueHooksBelow(loop, int(entry.renderQueue) + 1);
            currentQueue = entry.renderQueue;
            if (!loop.camera->GetOrthographic())
                SetOverdrawCategory(OverdrawCategoryOfQueue(currentQueue));
        }

        VertexLitStateKey key;
        key.rendererType = renderer.GetRendererType();
        key.transformType = node.transformType;
        key.invScale = info.invScale;
        key.lodFade = info.lodFade;
        key.material = entry.material;
        key.shader = entry.shader;
        key.subShaderIndex = info.subShaderIndex;
        key.passIndex = pass.GetPassIndex();
        key.lightList = lightData.data() + info.lightListOffset;
        key.lightmapIndex = entry.lightmapIndex;
        key.lightmapST = staticBatched ? Vector4f(1.0f, 1.0f, 0.0f, 0.0f) : renderer.GetLightmapST();
        key.propertiesHash = renderer.GetPropertiesHash();

        bool firstOfRun = false;
        if ((!staticBatched && (pass.word & VertexLitPassEntry::kObjectHasManyPasses)) ||
            !VertexLitStateKey::Equals(key, last))
        {
            batcher.Flush();
            last = key;
            firstOfRun = true;
        }

        device.SetWorldMatrix(identity.m_Data);
        if (renderSettings)
            renderSettings->SetupAmbient(device);
        SetupObjectLODFadeAndScale(device, info.lodFade, info.invScale);
        renderer.ApplyPropertyBlock(*entry.material, entry.shader, info.subShaderIndex);

        if (firstOfRun)
        {
            SetupLightmaps(lightmaps, entry.lightmapIndex, &key.lightmapST.x, true, device);
            SetVertexLightsForObject(device, GetVertexLitLightCount(key.lightList), GetVertexLitLights(key.lightList));
            channels = entry.material->SetPassWithShader(key.passIndex, entry.shader, info.subShaderIndex);
        }
        if (channels)
            batcher.Add(renderer, entry.subsetIndex, *channels, node.worldMatrix, node.transformType);
    }

    batcher.Flush();
    device.SetSRGBWrite(false);
    device.SetViewMatrix(loop.worldToCamera.m_Data);
    CameraRenderLoop::FinishQueueHooks(loop);
}

void RunVertexLitLoop(CameraRenderLoop& loop, RenderObjectQueue& queue, bool opaque, const ActiveLights& lights,
                      bool linear, bool clear)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const uint32_t optionMask = GetSoftVegetation() ? 1u : 0u;
    const bool rgbm = caps.maxTexUnits >= 3 && caps.hasRGBMLightmaps;
    const LightmapSettings* lightmaps = GetLightmapSettings();
    const CullResults* results = loop.cullResults;

    VertexLitLoopCall call(loop, queue);
    const size_t count = queue.size();
    call.objectInfos.Reserve(count);
    call.passes.Reserve(count);
    call.lightData.Reserve(count * 3 * sizeof(const ActiveLight*));

    for (size_t i = 0; i < count; ++i)
    {
        const RenderObjectEntry& entry = queue[i];
        const VisibleRenderer& node = *entry.node;
        VertexLitObjectInfo info;
        info.invScale = node.invScale;
        info.lodFade = node.lodFade;
        info.lightListOffset = 0;
        info.subShaderIndex = -1;
        call.objectInfos.push_back(info);

        const Tintscript::RuntimeShader* shader = entry.shader ? entry.shader->GetRuntimeShader() : nullptr;
        if (!shader || !node.renderer || !entry.material)
            continue;
        const int lightmapIndex = entry.lightmapIndex == 255 ? -1 : int(entry.lightmapIndex);
        const bool lightmapped = VertexLitDetail::IsLightmapped(lightmaps, lightmapIndex);
        const int subShader =
            entry.subShaderIndex != -1 ? int(entry.subShaderIndex) : shader->m_PathSubShaders[lightmapped ? 1 : 0];
        if (subShader < 0 || subShader >= shader->GetSubShaderCount())
            continue;

        const uint32_t* candidates = nullptr;
        int candidateCount = 0;
        if (results)
        {
            const size_t nodeIndex = size_t(&node - results->visibleRenderers.data());
            if (nodeIndex < results->visibleRenderers.size() && nodeIndex + 1 < results->lightOffsets.size())
            {
                const uint32_t start = results->lightOffsets[nodeIndex];
                candidates = results->lightIndices.data() + start;
                candidateCount = int(results->lightOffsets[nodeIndex + 1] - start);
            }
        }
        VertexLitObjectInfo& stored = call.objectInfos.back();
        stored.subShaderIndex = subShader;
        stored.lightListOffset =
            uint32_t(CollectVertexLitLights(call.lightData, candidates, candidateCount, lights, node));

        const Tintscript::SubShader& sub = shader->GetSubShader(subShader);
        const int passCount = sub.GetPassCount();
        int used = 0;
        for (int p = 0; p < passCount && used < 2; ++p)
        {
            const Tintscript::Pass& pass = *sub.GetPass(p);
            if (VertexLitPassFilter(optionMask, uint32_t(pass.m_LightModeBits) & 0xFFFFu, pass.GetLightMode(),
                                    lightmapped, rgbm))
                ++used;
        }
        bool first = true;
        for (int p = 0; p < passCount; ++p)
        {
            const Tintscript::Pass& pass = *sub.GetPass(p);
            if (!VertexLitPassFilter(optionMask, uint32_t(pass.m_LightModeBits) & 0xFFFFu, pass.GetLightMode(),
                                     lightmapped, rgbm))
                continue;
            VertexLitPassEntry added;
            added.objectIndex = int32_t(i);
            added.word = uint32_t(p) & VertexLitPassEntry::kPassIndexMask;
            if (first)
                added.word |= VertexLitPassEntry::kFirstPassOfObject;
            if (used >= 2)
                added.word |= VertexLitPassEntry::kObjectHasManyPasses;
            first = false;
            call.passes.push_back(added);
        }
    }

    if (opaque)
        std::sort(call.passes.begin(), call.passes.end(), VertexLitOpaqueLess{queue.data()});
    else
        std::sort(call.passes.begin(), call.passes.end(), VertexLitTransparentLess{queue.data()});

    RenderTexture* target = loop.camera->GetCurrentTargetTexture();
    const bool sRGBWrite = linear && (target == nullptr || target->GetSRGBReadWrite());
    call.DrawPasses(sRGBWrite, clear);
    BaseRenderer::RestoreAppliedPropertyBlock();
}

void RegisterVertexLitRenderLoop()
{
    GetRenderLoopEntries().vertexLit = &RunVertexLitLoop;
}

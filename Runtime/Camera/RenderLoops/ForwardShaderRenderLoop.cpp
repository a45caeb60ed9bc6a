#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/GfxDevice/OverdrawCategory.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightingServices.h"
#include "Runtime/Lighting/LightmapBinding.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/ObjectMatrix.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

using Tintscript::kLightModeAlways;
using Tintscript::kLightModeForwardAdd;
using Tintscript::kLightModeForwardBase;
using Tintscript::kLightModeVertex;
using Tintscript::kLightModeVertexLM;
using Tintscript::kLightModeVertexLMRGBM;

namespace
{
const float kLightFadeEpsilon = 1e-6f;
const float kScaleEpsilon = 1e-6f;
const float kLODFadeEpsilon = 0.0625f;
// Lightmap indices from 254 up are not lightmaps.
const int kFirstNonLightmapIndex = 254;

bool LightBlocksEqual(const ForwardLightsBlock& a, const ForwardLightsBlock& b)
{
    if (&a == &b)
        return true;
    if (a.mainLight != b.mainLight || a.addLightCount != b.addLightCount || a.vertexLightCount != b.vertexLightCount)
        return false;
    if (std::fabs(a.lastAddLightBlend - b.lastAddLightBlend) > kLightFadeEpsilon ||
        std::fabs(a.lastVertexLightBlend - b.lastVertexLightBlend) > kLightFadeEpsilon)
        return false;
    if (std::memcmp(a.sh, b.sh, sizeof(a.sh)) != 0)
        return false;
    const int count = a.addLightCount + a.vertexLightCount;
    return std::memcmp(a.GetLights(), b.GetLights(), sizeof(const ActiveLight*) * size_t(count)) == 0;
}

int16_t LayerIndex(uint32_t layering) { return int16_t(layering & 0xFFFFu); }
int16_t LayerOrder(uint32_t layering) { return int16_t(layering >> 16); }

// The keys both orderings share in front: layer, order, queue. Answers -1, 0 or 1.
int CompareLayersAndQueue(const RenderObjectEntry& a, const RenderObjectEntry& b)
{
    if (a.layeringValue != b.layeringValue)
    {
        const int16_t la = LayerIndex(a.layeringValue), lb = LayerIndex(b.layeringValue);
        if (la != lb)
            return la < lb ? -1 : 1;
        const int16_t oa = LayerOrder(a.layeringValue), ob = LayerOrder(b.layeringValue);
        if (oa != ob)
            return oa < ob ? -1 : 1;
    }
    if (a.renderQueue != b.renderQueue)
        return a.renderQueue < b.renderQueue ? -1 : 1;
    return 0;
}

// Lightmap, static batch (descending, signed), material slot when neither is batched, shader,
// material. Answers -1, 0 or 1.
int CompareStateGroup(const RenderObjectEntry& a, const RenderObjectEntry& b)
{
    if (a.lightmapIndex != b.lightmapIndex)
        return a.lightmapIndex < b.lightmapIndex ? -1 : 1;
    const int32_t sa = int32_t(a.staticBatchIndex), sb = int32_t(b.staticBatchIndex);
    if (sa != sb)
        return sa > sb ? -1 : 1;
    if (sa == 0 && a.materialIndex != b.materialIndex)
        return a.materialIndex < b.materialIndex ? -1 : 1;
    if (a.shader != b.shader)
    {
        const int ia = a.shader ? a.shader->GetInstanceID() : 0;
        const int ib = b.shader ? b.shader->GetInstanceID() : 0;
        if (ia != ib)
            return ia < ib ? -1 : 1;
    }
    if (a.material != b.material)
    {
        const int ia = a.material ? a.material->GetInstanceID() : 0;
        const int ib = b.material ? b.material->GetInstanceID() : 0;
        if (ia != ib)
            return ia < ib ? -1 : 1;
    }
    return 0;
}

// Set before clear.
int CompareFirstBit(uint32_t a, uint32_t b)
{
    const uint32_t fa = a & ForwardPassEntry::kFirstPassOfObject, fb = b & ForwardPassEntry::kFirstPassOfObject;
    if (fa != fb)
        return fa ? -1 : 1;
    return 0;
}

bool IsInShadowRange(const ShadowCullData* data, const VisibleRenderer& node)
{
    return data != nullptr && CameraRenderHook::IsObjectWithinShadowRange(*data, node.worldAABB);
}

bool LightCastsShadows(const ActiveLight* light)
{
    return light != nullptr && light->light != nullptr && light->light->GetShadows() != 0;
}

void MergeBounds(const AABB& box, Vector3f& min, Vector3f& max)
{
    const Vector3f lo = box.GetMin(), hi = box.GetMax();
    min = Vector3f(std::min(min.x, lo.x), std::min(min.y, lo.y), std::min(min.z, lo.z));
    max = Vector3f(std::max(max.x, hi.x), std::max(max.y, hi.y), std::max(max.z, hi.z));
}

void GrowBounds(Vector3f& min, Vector3f& max)
{
    const Vector3f d(0.01f, 0.01f, 0.01f);
    min = min - d;
    max = max + d;
}

ShadowingLight* FindShadowingLight(DynamicArray<ShadowingLight>& list, const ActiveLight* light)
{
    for (ShadowingLight& s : list)
        if (s.light == light)
            return &s;
    return nullptr;
}

void SetIdentityWorldMatrix(GfxDevice& device)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrix(identity.m_Data);
}
} // namespace

bool ForwardStateKey::Equals(const ForwardStateKey& a, const ForwardStateKey& b)
{
    if (&a == &b)
        return true;
    if (a.rendererType != b.rendererType || a.transformType != b.transformType || a.material != b.material ||
        a.shader != b.shader)
        return false;
    if (a.lightBlock == nullptr || b.lightBlock == nullptr || !LightBlocksEqual(*a.lightBlock, *b.lightBlock))
        return false;
    if (a.subShaderIndex != b.subShaderIndex || a.lightMode != b.lightMode || a.passIndex != b.passIndex)
        return false;
    if (std::fabs(a.invScale - b.invScale) > kScaleEpsilon || std::fabs(a.lodFade - b.lodFade) > kLODFadeEpsilon)
        return false;
    return a.receiveShadows == b.receiveShadows && a.lightmapIndex == b.lightmapIndex &&
           a.lightmapST.x == b.lightmapST.x && a.lightmapST.y == b.lightmapST.y && a.lightmapST.z == b.lightmapST.z &&
           a.lightmapST.w == b.lightmapST.w && a.propertiesHash == b.propertiesHash;
}

bool IsForwardPassUsed(uint32_t optionsMask, uint32_t requiredOptions, int lightMode, bool lightmapped,
                       bool rgbmLightmaps, bool vertexLitFallback, bool hasAdditionalLights)
{
    if ((requiredOptions & optionsMask) != requiredOptions)
        return false;
    if (vertexLitFallback)
    {
        switch (lightMode)
        {
        case kLightModeAlways: return true;
        case kLightModeVertex: return !lightmapped;
        case kLightModeVertexLM: return lightmapped && !rgbmLightmaps;
        case kLightModeVertexLMRGBM: return lightmapped && rgbmLightmaps;
        default: return false;
        }
    }
    switch (lightMode)
    {
    case kLightModeAlways:
    case kLightModeForwardBase: return true;
    case kLightModeForwardAdd: return hasAdditionalLights;
    default: return false;
    }
}

bool ForwardOpaquePassLess::operator()(const ForwardPassEntry& pa, const ForwardPassEntry& pb) const
{
    const RenderObjectEntry& a = queue[pa.objectIndex];
    const RenderObjectEntry& b = queue[pb.objectIndex];
    if (int c = CompareLayersAndQueue(a, b))
        return c < 0;
    if (int c = CompareFirstBit(pa.flags, pb.flags))
        return c < 0;
    if (int c = CompareStateGroup(a, b))
        return c < 0;
    const int passA = pa.GetPassIndex(), passB = pb.GetPassIndex();
    if (passA != passB)
        return passA < passB;
    if (a.sortDistance != b.sortDistance)
        return a.sortDistance > b.sortDistance;
    return pa.objectIndex < pb.objectIndex;
}

bool ForwardTransparentPassLess::operator()(const ForwardPassEntry& pa, const ForwardPassEntry& pb) const
{
    const RenderObjectEntry& a = queue[pa.objectIndex];
    const RenderObjectEntry& b = queue[pb.objectIndex];
    if (int c = CompareLayersAndQueue(a, b))
        return c < 0;
    if (a.sortDistance != b.sortDistance)
        return a.sortDistance < b.sortDistance;
    if (int c = CompareFirstBit(pa.flags, pb.flags))
        return c < 0;
    if (int c = CompareStateGroup(a, b))
        return c < 0;
    const int passA = pa.GetPassIndex(), passB = pb.GetPassIndex();
    if (passA != passB)
        return passA < passB;
    return pa.objectIndex < pb.objectIndex;
}

namespace
{
// One pass entry with its ordering keys read out of the queue once, so that the sort compares
// packed words instead of following the queue and the objects for every comparison. The words
// are compared in order and reproduce ForwardOpaquePassLess / ForwardTransparentPassLess.
struct PassSortRecord
{
    uint64_t words[4];
    int32_t objectIndex;
    uint32_t flags;
};

inline bool RecordLess(const PassSortRecord& a, const PassSortRecord& b)
{
    for (int i = 0; i < 4; ++i)
        if (a.words[i] != b.words[i])
            return a.words[i] < b.words[i];
    return a.objectIndex < b.objectIndex;
}

// Order-preserving unsigned forms of signed values and floats.
inline uint64_t Biased16(int16_t v) { return uint64_t(uint16_t(v) ^ 0x8000u); }
inline uint64_t Biased32(int32_t v) { return uint64_t(uint32_t(v) ^ 0x80000000u); }
inline uint64_t FloatKey(float f)
{
    if (f == 0.0f)
        f = 0.0f; // -0 and +0 are equal
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return uint64_t((bits & 0x80000000u) ? ~bits : (bits | 0x80000000u));
}

// The state group after the lightmap index in both orderings: static batch (descending) and material
// slot (0 for batched objects, whose slots are never compared) in one word, shader and material
// instance IDs in the other.
inline void StateGroupWords(const RenderObjectEntry& e, uint64_t& batchWord, uint64_t& idWord)
{
    const uint64_t batchDescending = 0xFFFFFFFFu - Biased32(int32_t(e.staticBatchIndex));
    const uint64_t slot = e.staticBatchIndex == 0 ? e.materialIndex : 0u;
    batchWord = (batchDescending << 32) | (slot << 16);
    const int shaderID = e.shader ? e.shader->GetInstanceID() : 0;
    const int materialID = e.material ? e.material->GetInstanceID() : 0;
    idWord = (Biased32(shaderID) << 32) | Biased32(materialID);
}
} // namespace

void SortForwardPasses(ForwardPassEntry* entries, size_t count, const RenderObjectEntry* queue, bool opaque)
{
    if (count < 2)
        return;
    // The packed words hold lightmap indices in 15 bits; larger values (not made by renderers,
    // whose indices are bytes) sort through the comparators themselves.
    for (size_t i = 0; i < count; ++i)
        if (queue[entries[i].objectIndex].lightmapIndex > 0x7FFFu)
        {
            if (opaque)
                RenderLoopSort::IntroSort(entries, entries + count, ForwardOpaquePassLess{queue});
            else
                RenderLoopSort::IntroSort(entries, entries + count, ForwardTransparentPassLess{queue});
            return;
        }

    DynamicArray<PassSortRecord> records(kMemTempAlloc);
    records.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
    {
        const ForwardPassEntry& pass = entries[i];
        const RenderObjectEntry& e = queue[pass.objectIndex];
        PassSortRecord& r = records[i];
        r.objectIndex = pass.objectIndex;
        r.flags = pass.flags;
        const uint64_t layers = (Biased16(LayerIndex(e.layeringValue)) << 48) |
                                (Biased16(LayerOrder(e.layeringValue)) << 32) | (Biased16(e.renderQueue) << 16);
        const uint64_t notFirst = (pass.flags & ForwardPassEntry::kFirstPassOfObject) ? 0u : 1u;
        const uint64_t passIndex = uint64_t(pass.GetPassIndex());
        uint64_t batchWord, idWord;
        StateGroupWords(e, batchWord, idWord);
        if (opaque)
        {
            r.words[0] = layers | (notFirst << 15) | e.lightmapIndex;
            r.words[1] = batchWord;
            r.words[2] = idWord;
            // Nearest (largest distance) first.
            r.words[3] = (passIndex << 32) | (0xFFFFFFFFu - FloatKey(e.sortDistance));
        }
        else
        {
            r.words[0] = layers;
            r.words[1] = (FloatKey(e.sortDistance) << 32) | (notFirst << 31) | (uint64_t(e.lightmapIndex) << 16);
            r.words[2] = batchWord;
            r.words[3] = idWord; // then the pass index and the object index (below)
        }
    }
    if (opaque)
        RenderLoopSort::IntroSort(records.begin(), records.end(),
                  [](const PassSortRecord& a, const PassSortRecord& b) { return RecordLess(a, b); });
    else
        RenderLoopSort::IntroSort(records.begin(), records.end(), [](const PassSortRecord& a, const PassSortRecord& b) {
            for (int i = 0; i < 4; ++i)
                if (a.words[i] != b.words[i])
                    return a.words[i] < b.words[i];
            const uint32_t pa = a.flags & ForwardPassEntry::kPassIndexMask, pb = b.flags & ForwardPassEntry::kPassIndexMask;
            if (pa != pb)
                return pa < pb;
            return a.objectIndex < b.objectIndex;
        });
    for (size_t i = 0; i < count; ++i)
    {
        entries[i].objectIndex = records[i].objectIndex;
        entries[i].flags = records[i].flags;
    }
}

ForwardLoopCall::ForwardLoopCall(CameraRenderLoop& owner, RenderObjectQueue& drawn)
    : loop(owner), queue(drawn), objectInfos(kMemTempAlloc), lightBlocks(kMemTempAlloc), passes(kMemTempAlloc),
      shadowedLights(kMemTempAlloc), shadowRangeObjects(kMemTempAlloc)
{
    Init();
}

void ForwardLoopCall::Init()
{
    objectInfos.clear();
    lightBlocks.clear();
    passes.clear();
    shadowedLights.clear();
    shadowRangeObjects.clear();
    const float inf = std::numeric_limits<float>::infinity();
    mainReceiverMin = Vector3f(inf, inf, inf);
    mainReceiverMax = Vector3f(-inf, -inf, -inf);
}

const ForwardLightsBlock& ForwardLoopCall::GetLightBlock(int objectIndex) const
{
    return GetForwardLightsBlock(lightBlocks, size_t(objectInfos[size_t(objectIndex)].lightBlockOffset));
}

void ForwardLoopCall::DrawPasses(const ActiveLight* mainShadowLight, RenderTexture* prePassShadow,
                                 ShadowCullData* shadowCullData, bool afterPrePass, bool sRGBWrite,
                                 bool clearAfterShadows)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *loop.camera;

    // Shadow keywords off; the scissor as the camera left it.
    CameraRenderHook::SetNoShadowsKeywords();
    int savedScissor[4];
    device.GetScissorRect(savedScissor);
    const RectInt savedScissorRect(savedScissor[0], savedScissor[1], savedScissor[2], savedScissor[3]);
    const int savedScissorEnabled = device.IsScissorEnabled() ? 1 : 0;
    const bool softShadows = CameraRenderHook::AreSoftShadowsAllowed();
    const LightmapSettings* lightmaps = GetLightmapSettings();
    const bool dualInForward = lightmaps && lightmaps->UseDualLightmapsInForward();

    // The main light's shadow: the pre-pass's screen-space texture where the device collects
    // shadows in screen space, else its own map over the receivers' bounds.
    ShadowingLight mainShadow;
    mainShadow.light = mainShadowLight;
    mainShadow.shadowTexture = nullptr;
    mainShadow.worldToShadow.SetIdentity();
    mainShadow.receiverMin = mainReceiverMin;
    mainShadow.receiverMax = mainReceiverMax;
    const bool shadowsRendered = mainShadowLight != nullptr || !shadowedLights.empty();
    if (mainShadowLight)
    {
        if (prePassShadow && GetGraphicsCaps().hasShadowCollectorPass)
            mainShadow.shadowTexture = prePassShadow;
        else if (shadowCullData)
        {
            GrowBounds(mainShadow.receiverMin, mainShadow.receiverMax);
            CameraRenderHook::RenderLightShadowMap(*this, mainShadow, *shadowCullData, softShadows, dualInForward,
                                                   clearAfterShadows);
        }
        if (!mainShadow.shadowTexture)
            mainShadow.light = nullptr;
    }
    for (ShadowingLight& light : shadowedLights)
    {
        GrowBounds(light.receiverMin, light.receiverMax);
        if (shadowCullData)
            CameraRenderHook::RenderLightShadowMap(*this, light, *shadowCullData, softShadows, false, clearAfterShadows);
    }
    // Shadow maps moved the target: the camera's again.
    if (shadowsRendered)
    {
        camera.SetupRender(2);
        CameraRenderHook::SetNoShadowsKeywords();
    }

    device.SetViewMatrix(loop.worldToCamera.m_Data);
    if (sRGBWrite)
        device.SetSRGBWrite(true);
    if (clearAfterShadows)
        camera.Clear(false);

    const RenderSettings* renderSettings = GetRenderSettings();
    const bool intoRenderTexture = camera.GetCurrentTargetTexture() != nullptr;
    const float zeroSH[27] = {};
    const float unitTiling[4] = {1.0f, 1.0f, 0.0f, 0.0f};

    ForwardStateKey last;
    std::memset(&last, 0, sizeof(last));
    const ChannelAssigns* channels = nullptr;
    int currentQueue = loop.queueFirst;
    const RenderObjectEntry* entries = queue.data();

    for (const ForwardPassEntry& pass : passes)
    {
        const RenderObjectEntry& entry = entries[pass.objectIndex];
        const VisibleRenderer& node = *entry.node;
        BaseRenderer& renderer = *node.renderer;
        const ForwardObjectInfo& info = objectInfos[size_t(pass.objectIndex)];
        const ForwardLightsBlock& block = GetLightBlock(pass.objectIndex);
        const int lightMode = pass.GetLightMode();
        const int passIndex = pass.GetPassIndex();
        const bool staticBatched = entry.staticBatchIndex != 0;

        // Crossing into a later render queue: the queue hooks up to it run first.
        if (entry.renderQueue > currentQueue)
        {
            batcher.Flush();
            if (!loop.skipQueuePositionedRenderables)
                CameraRenderLoop::RunQueueHooksBelow(loop, int(entry.renderQueue) + 1);
            currentQueue = entry.renderQueue;
            if (!loop.camera->GetOrthographic())
                SetOverdrawCategory(OverdrawCategoryOfQueue(currentQueue));
        }

        ForwardStateKey key;
        key.rendererType = renderer.GetRendererType();
        key.transformType = node.transformType;
        key.invScale = info.invScale;
        key.lodFade = info.lodFade;
        key.material = entry.material;
        key.shader = entry.shader;
        key.subShaderIndex = info.subShaderIndex;
        key.lightMode = lightMode;
        key.passIndex = passIndex;
        key.lightBlock = &block;
        key.receiveShadows =
            shadowsRendered && renderer.GetReceiveShadows() && IsInShadowRange(shadowCullData, node) ? 1 : 0;
        key.lightmapIndex = entry.lightmapIndex;
        key.lightmapST = staticBatched ? Vector4f(1.0f, 1.0f, 0.0f, 0.0f) : renderer.GetLightmapST();
        key.propertiesHash = renderer.GetPropertiesHash();

        bool setup = false;
        if (lightMode == kLightModeForwardAdd || !ForwardStateKey::Equals(key, last))
        {
            batcher.Flush();
            last = key;
            setup = true;
        }
        else if (!staticBatched && (afterPrePass || (pass.flags & ForwardPassEntry::kObjectHasManyPasses) ||
                                    (mainShadow.light && renderer.GetCastShadows())))
            batcher.Flush();

        if (renderSettings)
            renderSettings->SetupAmbient(device);
        SetupObjectLODFadeAndScale(device, info.lodFade, info.invScale);
        renderer.ApplyPropertyBlock(*entry.material, entry.shader, info.subShaderIndex);

        const float* tiling = staticBatched ? unitTiling : &key.lightmapST.x;
        if (lightMode == kLightModeForwardAdd)
        {
            // One direct draw per additional light, each within its light's screen rectangle.
            const ActiveLight* const* lights = block.GetLights();
            for (int i = 0; i < block.addLightCount; ++i)
            {
                const ActiveLight& light = *lights[i];
                const bool local = light.type != kLightTypeDirectional;
                const bool shadowed = key.receiveShadows && LightCastsShadows(&light);
                SetupForwardAddPassLight(light, i == block.addLightCount - 1 ? block.lastAddLightBlend : 1.0f, device);
                if (local)
                    SetLightScissorRect(light.screenRect, loop.renderRect, intoRenderTexture, device);
                if (shadowed)
                {
                    ShadowingLight* shadow = FindShadowingLight(shadowedLights, &light);
                    if (shadow && shadow->shadowTexture)
                    {
                        CameraRenderHook::SetupShadowReceiverProperties(camera, *light.light, shadow->shadowTexture,
                                                                        shadow->worldToShadow, false);
                        CameraRenderHook::SetShadowKeywords(light.type, light.light->GetShadows(), !local,
                                                            softShadows);
                    }
                }
                if (const ChannelAssigns* drawn = entry.material->SetPassWithShader(passIndex, entry.shader,
                                                                                  info.subShaderIndex))
                {
                    SetupObjectMatrix(node.worldMatrix, node.transformType);
                    renderer.Render(entry.subsetIndex, *drawn);
                }
                if (shadowed)
                    CameraRenderHook::SetNoShadowsKeywords();
                if (local)
                    SetOrDisableScissor(savedScissorEnabled, savedScissorRect, device);
            }
            channels = nullptr;
            continue;
        }

        if (setup)
        {
            switch (lightMode)
            {
            case kLightModeVertex:
            case kLightModeVertexLM:
            case kLightModeVertexLMRGBM:
                SetIdentityWorldMatrix(device);
                SetupLightmaps(lightmaps, entry.lightmapIndex, tiling, true, device);
                SetVertexLightsForObject(device, block.vertexLightCount, block.GetLights());
                break;
            case kLightModeForwardBase:
                SetIdentityWorldMatrix(device);
                SetupForwardBasePassLights(block, device);
                SetupLightmaps(lightmaps, entry.lightmapIndex, tiling, false, device);
                if (key.receiveShadows && mainShadow.light && block.mainLight == mainShadow.light)
                {
                    CameraRenderHook::SetupShadowReceiverProperties(camera, *mainShadow.light->light,
                                                                    mainShadow.shadowTexture, mainShadow.worldToShadow,
                                                                    false);
                    CameraRenderHook::SetShadowKeywords(mainShadow.light->type, mainShadow.light->light->GetShadows(),
                                                        true, softShadows);
                }
                break;
            default: // "ALWAYS"
                device.DisableLights(0);
                SetSHConstants(zeroSH, device);
                SetupLightmaps(lightmaps, entry.lightmapIndex, tiling, false, device);
                break;
            }
            channels = entry.material->SetPassWithShader(passIndex, entry.shader, info.subShaderIndex);
        }

        if (channels)
            batcher.Add(renderer, entry.subsetIndex, *channels, node.worldMatrix, node.transformType);
        if (lightMode == kLightModeForwardBase)
            CameraRenderHook::SetNoShadowsKeywords();
    }

    batcher.Flush();
    CameraRenderHook::SetNoShadowsKeywords();
    SetOrDisableScissor(savedScissorEnabled, savedScissorRect, device);
    RenderBufferManager& pool = GetRenderBufferManager();
    if (mainShadow.shadowTexture && mainShadow.shadowTexture != prePassShadow)
        pool.ReleaseTempBuffer(mainShadow.shadowTexture);
    for (ShadowingLight& light : shadowedLights)
        if (light.shadowTexture)
        {
            pool.ReleaseTempBuffer(light.shadowTexture);
            light.shadowTexture = nullptr;
        }
    CameraRenderLoop::FinishQueueHooks(loop);
    device.SetSRGBWrite(false);
    device.SetViewMatrix(loop.worldToCamera.m_Data);
}

void RunForwardLoop(CameraRenderLoop& loop, RenderObjectQueue& queue, bool opaque, bool afterPrePass,
                    RenderTexture* prePassShadow, const ActiveLights& lights, bool linear, bool clearAfterShadows)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool useShadows = opaque && CameraRenderHook::SystemSupportsShadows() && GetQualityShadows() != 0 &&
                            GetQualityShadowDistance() > 0.0f;
    const bool localLightShadows = useShadows;
    const float shadowDistance = GetQualityShadowDistance();
    const uint32_t optionsMask = GetSoftVegetation() ? 1u : 0u;
    const bool rgbm = caps.maxTexUnits >= 3 && caps.hasRGBMLightmaps;
    const int pixelLightLimit = GetQualityPixelLightCount();
    const ColorRGBA ambient = GetAmbientForLighting(linear);
    const LightmapSettings* lightmaps = GetLightmapSettings();
    const bool dualLightmaps = lightmaps && lightmaps->GetLightmapsMode() == kDualLightmapsMode;
    const CullResults* results = loop.cullResults;
    ShadowCullData* shadowCullData = loop.shadowCullData;

    ForwardLoopCall call(loop, queue);
    const size_t count = queue.size();
    call.objectInfos.Reserve(count);
    call.lightBlocks.Reserve(count * (sizeof(ForwardLightsBlock) + 3 * sizeof(const ActiveLight*)));
    const ActiveLight* mainShadowLight = nullptr;

    for (size_t i = 0; i < count; ++i)
    {
        const RenderObjectEntry& entry = queue[i];
        const VisibleRenderer& node = *entry.node;
        ForwardObjectInfo info;
        info.invScale = node.invScale;
        info.lodFade = node.lodFade;
        info.lightBlockOffset = -1;
        info.subShaderIndex = -1;
        call.objectInfos.push_back(info);

        const Tintscript::RuntimeShader* shader = entry.shader ? entry.shader->GetRuntimeShader() : nullptr;
        if (!shader || !node.renderer || !entry.material)
            continue;
        const bool lightmapped = entry.lightmapIndex < kFirstNonLightmapIndex;
        int subShader = entry.subShaderIndex;
        bool fallback = false;
        if (subShader < 0)
        {
            subShader = shader->m_PathSubShaders[2];
            if (subShader < 0)
            {
                subShader = shader->m_PathSubShaders[lightmapped ? 1 : 0];
                fallback = true;
            }
        }
        if (subShader < 0 || subShader >= shader->GetSubShaderCount())
            continue;
        const Tintscript::SubShader& sub = shader->GetSubShader(subShader);
        const bool noAddPass = !fallback && !sub.m_HasForwardAddPass;

        // The object's lights; the culling results list them per visible record.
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
        const size_t offset = ComputeForwardLights(call.lightBlocks, candidates, candidateCount, lights, node,
                                                   lightmapped, dualLightmaps, fallback, pixelLightLimit, noAddPass,
                                                   ambient);
        ForwardObjectInfo& stored = call.objectInfos.back();
        stored.lightBlockOffset = int32_t(offset);
        stored.subShaderIndex = subShader;
        const ForwardLightsBlock& block = GetForwardLightsBlock(call.lightBlocks, offset);

        if (useShadows && IsInShadowRange(shadowCullData, node))
        {
            call.shadowRangeObjects.push_back(int32_t(i));
            if (node.renderer->GetReceiveShadows())
            {
                if (LightCastsShadows(block.mainLight) && (!mainShadowLight || mainShadowLight == block.mainLight))
                {
                    mainShadowLight = block.mainLight;
                    MergeBounds(node.worldAABB, call.mainReceiverMin, call.mainReceiverMax);
                }
                if (localLightShadows && sub.m_ForwardAddUsesShadows)
                {
                    const ActiveLight* const* blockLights = block.GetLights();
                    for (int l = 0; l < block.addLightCount; ++l)
                    {
                        const ActiveLight* light = blockLights[l];
                        if (!LightCastsShadows(light))
                            continue;
                        if (ShadowingLight* known = FindShadowingLight(call.shadowedLights, light))
                        {
                            MergeBounds(node.worldAABB, known->receiverMin, known->receiverMax);
                            continue;
                        }
                        if (light->type != kLightTypeDirectional)
                        {
                            const Vector3f view = loop.worldToCamera.MultiplyPoint3(light->light->GetWorldPosition());
                            if (-view.z - light->light->GetRange() > shadowDistance)
                                continue;
                        }
                        ShadowingLight added;
                        added.light = light;
                        added.shadowTexture = nullptr;
                        added.worldToShadow.SetIdentity();
                        added.receiverMin = node.worldAABB.GetMin();
                        added.receiverMax = node.worldAABB.GetMax();
                        call.shadowedLights.push_back(added);
                    }
                }
            }
        }

        // The passes to draw, each marked when the object draws two or more.
        const bool hasAdditionalLights = block.addLightCount > 0;
        const int passCount = sub.GetPassCount();
        int used = 0;
        for (int p = 0; p < passCount && used < 2; ++p)
        {
            const Tintscript::Pass& pass = *sub.GetPass(p);
            if (IsForwardPassUsed(optionsMask, uint32_t(pass.m_LightModeBits) & 0xFFFFu, pass.GetLightMode(),
                                  lightmapped, rgbm, fallback, hasAdditionalLights))
                ++used;
        }
        bool first = true;
        for (int p = 0; p < passCount; ++p)
        {
            const Tintscript::Pass& pass = *sub.GetPass(p);
            const int mode = pass.GetLightMode();
            if (!IsForwardPassUsed(optionsMask, uint32_t(pass.m_LightModeBits) & 0xFFFFu, mode, lightmapped, rgbm,
                                   fallback, hasAdditionalLights))
                continue;
            ForwardPassEntry added;
            added.objectIndex = int32_t(i);
            added.flags = uint32_t(p) | (uint32_t(mode) << ForwardPassEntry::kLightModeShift);
            if (first)
                added.flags |= ForwardPassEntry::kFirstPassOfObject;
            if (used >= 2)
                added.flags |= ForwardPassEntry::kObjectHasManyPasses;
            first = false;
            call.passes.push_back(added);
        }
    }

    SortForwardPasses(call.passes.data(), call.passes.size(), queue.data(), opaque);

    RenderTexture* target = loop.camera->GetCurrentTargetTexture();
    const bool sRGBWrite = linear && (target == nullptr || target->GetSRGBReadWrite());
    call.DrawPasses(mainShadowLight, prePassShadow, shadowCullData, afterPrePass, sRGBWrite, clearAfterShadows);
    BaseRenderer::RestoreAppliedPropertyBlock();
}

void RegisterForwardRenderLoop()
{
    GetRenderLoopEntries().forward = &RunForwardLoop;
}

#include "Runtime/Lighting/ForwardLights.h"

#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightWorkspace.h"

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Renderers/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ForwardLightsDetail
{
struct BuiltinIndices
{
    int shA[3], shB[3], shC;
    int lightColor[4];
    int posX, posY, posZ, atten;
    int worldSpaceLightPos, lightColor0;
    int lightMatrix;
    int vertexLightKeyword;

    BuiltinIndices()
    {
        const char* const a[3] = {"vorel_SHAr", "vorel_SHAg", "vorel_SHAb"};
        const char* const b[3] = {"vorel_SHBr", "vorel_SHBg", "vorel_SHBb"};
        const char* const colors[4] = {"vorel_LightColor0", "vorel_LightColor1", "vorel_LightColor2",
                                       "vorel_LightColor3"};
        for (int i = 0; i < 3; ++i)
        {
            shA[i] = FindBuiltinVectorParam(a[i]);
            shB[i] = FindBuiltinVectorParam(b[i]);
        }
        shC = FindBuiltinVectorParam("vorel_SHC");
        for (int i = 0; i < 4; ++i)
            lightColor[i] = FindBuiltinVectorParam(colors[i]);
        posX = FindBuiltinVectorParam("vorel_4LightPosX0");
        posY = FindBuiltinVectorParam("vorel_4LightPosY0");
        posZ = FindBuiltinVectorParam("vorel_4LightPosZ0");
        atten = FindBuiltinVectorParam("vorel_4LightAtten0");
        worldSpaceLightPos = FindBuiltinVectorParam("_WorldSpaceLightPos0");
        lightColor0 = FindBuiltinVectorParam("_LightColor0");
        lightMatrix = FindBuiltinMatrixParam("_LightMatrix0");
        vertexLightKeyword = ShaderKeywordMap::Create("VERTEXLIGHT_ON");
    }
};

const BuiltinIndices& Indices()
{
    static const BuiltinIndices indices;
    return indices;
}

float LightImportanceOf(const ActiveLight& active, const Vector3f& objectPosition)
{
    const Light& light = *active.light;
    const ColorRGBA& c = light.GetColor();
    float importance = light.GetIntensity() * (0.3f * c.r + 0.59f * c.g + 0.11f * c.b);
    if (active.type == kLightTypeDirectional)
    {
        if (light.GetShadows() != 0)
            importance *= 16.0f;
    }
    else
        importance *= light.AttenuateSquaredDistance(SqrMagnitude(objectPosition - light.GetWorldPosition()));
    if (active.renderMode == kLightRenderImportant)
        importance += 1000.0f;
    else if (active.renderMode == kLightRenderNotImportant)
        importance -= 1000.0f;
    return importance;
}

bool UsesLightProbes(const VisibleRenderer& renderer)
{
    const BaseRenderer* base = renderer.renderer;
    if (!base || base->GetRendererType() == kRendererIntermediate)
        return false;
    if (!static_cast<const Renderer*>(base)->GetUseLightProbes())
        return false;
    const LightProbes* probes = GetCurrentLightProbes();
    return probes && probes->GetProbeCount() > 0;
}

template<class T>
T* Append(DynamicArray<uint8_t>& buffer, size_t bytes, size_t& offset)
{
    offset = buffer.size();
    buffer.resize_uninitialized(offset + bytes);
    return reinterpret_cast<T*>(buffer.data() + offset);
}

bool Blends(const LightImportance* sorted, int n, int t)
{
    return t >= 1 && t < n - 1 && sorted[t - 1].importance - sorted[t + 1].importance < 1000.0f;
}

float BlendFade(const LightImportance* sorted, int t)
{
    const float fade = (sorted[t].importance - sorted[t + 1].importance) /
                       (sorted[t - 1].importance - sorted[t + 1].importance + 0.001f);
    return std::min(std::max(fade, 0.0f), 1.0f);
}

ColorRGBA LinearColor(const Light& light)
{
    return ToActiveColorSpace(light.GetColor());
}

Vector3f WorldLightDirection(const Light& light)
{
    return light.GetForward() * -1.0f;
}
} // namespace ForwardLightsDetail

using namespace ForwardLightsDetail;

void EvaluateSHBasis(const Vector3f& d, float out[9])
{
    out[0] = 0.2820948f;
    out[1] = -0.4886025f * d.y;
    out[2] = 0.4886025f * d.z;
    out[3] = -0.4886025f * d.x;
    out[4] = 1.0925485f * d.x * d.y;
    out[5] = -1.0925485f * d.y * d.z;
    out[6] = 0.9461747f * (d.z * d.z - 1.0f / 3.0f);
    out[7] = -1.0925485f * d.x * d.z;
    out[8] = 0.5462742f * (d.x * d.x - d.y * d.y);
}

void SortLightsByImportance(const uint32_t* candidates, int count, const ActiveLights& lights,
                            const Vector3f& objectPosition, LightImportance* out)
{
    for (int i = 0; i < count; ++i)
    {
        out[i].index = int(candidates[i]);
        out[i].importance = LightImportanceOf(lights.lights[candidates[i]], objectPosition);
    }
    std::sort(out, out + count,
              [](const LightImportance& a, const LightImportance& b) { return a.importance > b.importance; });
}

void AddLightToSH(const VisibleRenderer& renderer, const ActiveLight& active, float sh[27], float weight)
{
    const Light& light = *active.light;
    const Vector3f center = renderer.worldAABB.GetCenter();
    Vector3f direction;
    float intensity = light.GetIntensity();
    if (active.type == kLightTypeDirectional)
        direction = WorldLightDirection(light);
    else
    {
        const Vector3f toLight = light.GetWorldPosition() - center;
        const float sqrDistance = SqrMagnitude(toLight);
        const float length = std::sqrt(sqrDistance);
        direction = length > 1e-5f ? toLight / length : Vector3f(0, 0, 0);
        const float scale = renderer.invScale != 0.0f ? 1.0f / renderer.invScale : 1.0f;
        const float r2 = SqrMagnitude(renderer.localAABB.GetExtent() * scale);
        const float range = light.GetRange();
        if (r2 > range * range)
            intensity *= range * range / r2;
        intensity *= light.AttenuateSquaredDistance(std::max(sqrDistance, r2));
    }
    const ColorRGBA color = LinearColor(light);
    const float k = intensity * 2.0f * weight * 2.9567931f;
    const float rgb[3] = {color.r * k, color.g * k, color.b * k};
    float basis[9];
    EvaluateSHBasis(direction, basis);
    for (int i = 0; i < 9; ++i)
        for (int c = 0; c < 3; ++c)
            sh[3 * i + c] += rgb[c] * basis[i];
}

size_t ComputeForwardLights(DynamicArray<uint8_t>& buffer, const uint32_t* candidates, int count,
                            const ActiveLights& lights, const VisibleRenderer& renderer, bool lightmapped,
                            bool dualLightmaps, bool vertexLit, int pixelLightLimit, bool disableAddLights,
                            const ColorRGBA& ambient)
{
    const bool useProbes = UsesLightProbes(renderer);

    // On-screen candidates come first (the indices ascend through the groups).
    int considered = count;
    if (!vertexLit)
    {
        const uint32_t onScreenEnd = uint32_t(lights.NumOnScreen());
        considered = 0;
        while (considered < count && candidates[considered] < onScreenEnd)
            ++considered;
    }
    // The manager's array, reused between calls: no allocation per renderer once it has grown.
    LightManager* manager = GetLightManagerPtr();
    DynamicArray<LightImportance> local(kMemCulling);
    DynamicArray<LightImportance>& sorted = manager ? manager->GetWorkspace().importance : local;
    sorted.resize_uninitialized(size_t(considered));
    SortLightsByImportance(candidates, considered, lights, renderer.worldAABB.GetCenter(), sorted.data());

    // The block and room for every considered light (at most one more than the vertex limit of 4
    // is never kept, and pixel plus vertex lights never exceed the considered count + 1).
    size_t blockOffset;
    const size_t maxPointers = size_t(considered) + 1;
    Append<uint8_t>(buffer, sizeof(ForwardLightsBlock) + maxPointers * sizeof(const ActiveLight*), blockOffset);
    ForwardLightsBlock* block = reinterpret_cast<ForwardLightsBlock*>(buffer.data() + blockOffset);
    std::memset(block->sh, 0, sizeof(block->sh));
    block->mainLight = nullptr;
    block->addLightCount = 0;
    block->vertexLightCount = 0;
    block->lastAddLightBlend = 1.0f;
    block->lastVertexLightBlend = 1.0f;
    const ActiveLight** pointers = reinterpret_cast<const ActiveLight**>(block + 1);

    if (vertexLit)
    {
        const int n = std::min(considered, std::min(GetGraphicsCaps().maxLights, 8));
        for (int i = 0; i < n; ++i)
            pointers[i] = &lights.lights[size_t(sorted[i].index)];
        block->vertexLightCount = n;
        buffer.resize_uninitialized(blockOffset + sizeof(ForwardLightsBlock) + size_t(n) * sizeof(const ActiveLight*));
        return blockOffset;
    }

    if (lights.hasMainDirectional && !lights.lights.empty())
    {
        const ActiveLight& main = lights.lights[0];
        const bool probeBaked = useProbes && !dualLightmaps && main.lightmapMode == kLightmappingAuto;
        if ((main.cullingMask & (1u << (uint32_t(renderer.renderer ? renderer.renderer->GetLayer() : 0) & 31u))) &&
            !main.hasCookie && !probeBaked)
            block->mainLight = &main;
    }

    block->sh[0] = ambient.r * 3.5449077f;
    block->sh[1] = ambient.g * 3.5449077f;
    block->sh[2] = ambient.b * 3.5449077f;

    // Pixel lights go to the front of the pointer list; vertex lights are gathered apart (at most
    // four, plus the transition light) and copied after them.
    const ActiveLight* vertexLights[5];
    int pixelCount = 0, vertexCount = 0, transition = -1;
    for (int p = 0; p < considered; ++p)
    {
        const int index = sorted[p].index;
        const ActiveLight& light = lights.lights[size_t(index)];
        const bool realtimeOnLightmapped = lightmapped && light.lightmapMode == kLightmappingRealtimeOnly;
        if (index == 0 && block->mainLight && !realtimeOnLightmapped)
            continue;
        if (!block->mainLight && light.type == kLightTypeDirectional && light.renderMode != kLightRenderNotImportant &&
            !light.hasCookie && !realtimeOnLightmapped)
        {
            block->mainLight = &light;
            continue;
        }
        const bool pixelCandidate = light.renderMode == kLightRenderImportant ||
                                    (light.renderMode == kLightRenderAuto && pixelCount < pixelLightLimit);
        if (pixelCandidate && !disableAddLights)
        {
            pointers[pixelCount++] = &light;
            if (pixelCount == pixelLightLimit && light.renderMode == kLightRenderAuto)
                transition = p;
            continue;
        }
        if (lightmapped)
            continue;
        if (light.type == kLightTypeDirectional || vertexCount >= 4)
            AddLightToSH(renderer, light, block->sh, 1.0f);
        else
            vertexLights[vertexCount++] = &light;
    }

    const int pixelBefore = pixelCount, vertexBefore = vertexCount;
    bool dropped = false;
    if (transition >= 0 && Blends(sorted.data(), considered, transition))
    {
        block->lastAddLightBlend = BlendFade(sorted.data(), transition);
        if (!lightmapped)
        {
            const ActiveLight& light = lights.lights[size_t(sorted[transition].index)];
            const float weight = 1.0f - block->lastAddLightBlend;
            if (light.type == kLightTypeDirectional)
                AddLightToSH(renderer, light, block->sh, weight);
            else
            {
                for (int i = vertexCount; i > 0; --i)
                    vertexLights[i] = vertexLights[i - 1];
                vertexLights[0] = &light;
                ++vertexCount;
                if (vertexCount == 5)
                {
                    vertexCount = 4;
                    dropped = true;
                }
            }
        }
    }
    if (vertexCount > 0)
    {
        const int v = pixelBefore + vertexBefore - 1 - (dropped ? 1 : 0);
        block->lastVertexLightBlend = Blends(sorted.data(), considered, v) ? BlendFade(sorted.data(), v) : 1.0f;
    }
    for (int i = 0; i < vertexCount; ++i)
        pointers[pixelCount + i] = vertexLights[i];
    block->addLightCount = pixelCount;
    block->vertexLightCount = vertexCount;

    if (useProbes)
    {
        const Renderer* sceneRenderer = static_cast<const Renderer*>(renderer.renderer);
        const Vector3f position = sceneRenderer->GetLightProbeInterpolationPosition(renderer.worldAABB.GetCenter());
        Renderer* mutableRenderer = const_cast<Renderer*>(sceneRenderer);
        float probeSH[27];
        float weights[4];
        float t = 0.0f;
        int cell = -1;
        GetCurrentLightProbes()->GetInterpolatedLightProbe(position, mutableRenderer, probeSH, cell, weights, t);
        for (int i = 0; i < 27; ++i)
            block->sh[i] += probeSH[i];
    }

    buffer.resize_uninitialized(blockOffset + sizeof(ForwardLightsBlock) +
                                size_t(pixelCount + vertexCount) * sizeof(const ActiveLight*));
    return blockOffset;
}

size_t CollectVertexLitLights(DynamicArray<uint8_t>& buffer, const uint32_t* candidates, int count,
                              const ActiveLights& lights, const VisibleRenderer& renderer)
{
    LightManager* manager = GetLightManagerPtr();
    DynamicArray<LightImportance> local(kMemCulling);
    DynamicArray<LightImportance>& sorted = manager ? manager->GetWorkspace().importance : local;
    sorted.resize_uninitialized(size_t(count));
    SortLightsByImportance(candidates, count, lights, renderer.worldAABB.GetCenter(), sorted.data());
    const int n = std::min(count, std::min(GetGraphicsCaps().maxLights, 8));
    size_t offset;
    Append<uint8_t>(buffer, sizeof(const ActiveLight*) * size_t(n + 1), offset);
    uint8_t* base = buffer.data() + offset;
    const int32_t stored = n;
    std::memset(base, 0, sizeof(const ActiveLight*));
    std::memcpy(base, &stored, sizeof(stored));
    const ActiveLight** pointers = reinterpret_cast<const ActiveLight**>(base + sizeof(const ActiveLight*));
    for (int i = 0; i < n; ++i)
        pointers[i] = &lights.lights[size_t(sorted[i].index)];
    return offset;
}

void SetVertexLightsForObject(GfxDevice& device, int count, const ActiveLight* const* lights)
{
    const int n = std::min(count, GetGraphicsCaps().maxLights);
    for (int i = 0; i < n; ++i)
        lights[i]->light->SetupVertexLight(device, i, lights[i]->fade);
    device.DisableLights(n);
}

void SetSHConstants(const float sh[27], GfxDevice& device)
{
    const float sqrtPi = 1.7724539f;
    const float c0 = 1.0f / (2.0f * sqrtPi);
    const float c1 = std::sqrt(3.0f) / (3.0f * sqrtPi);
    const float cb = std::sqrt(5.0f) / (16.0f * sqrtPi);
    const float c2 = std::sqrt(15.0f) / (8.0f * sqrtPi);
    const BuiltinIndices& ids = Indices();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    for (int c = 0; c < 3; ++c)
    {
        values.SetVectorParam(ids.shA[c], Vector4f(-c1 * sh[9 + c], -c1 * sh[3 + c], c1 * sh[6 + c],
                                                   c0 * sh[c] - cb * sh[18 + c]));
        values.SetVectorParam(ids.shB[c], Vector4f(c2 * sh[12 + c], -c2 * sh[15 + c], 3.0f * cb * sh[18 + c],
                                                   -c2 * sh[21 + c]));
    }
    values.SetVectorParam(ids.shC, Vector4f(c2 * 0.5f * sh[24], c2 * 0.5f * sh[25], c2 * 0.5f * sh[26], 1.0f));
}

void SetupForwardBasePassLights(const ForwardLightsBlock& block, GfxDevice& device)
{
    SetSHConstants(block.sh, device);
    const BuiltinIndices& ids = Indices();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const ActiveLight* const* vertexLights = block.GetLights() + block.addLightCount;
    const int count = std::min(block.vertexLightCount, 4);
    Vector4f px(0, 0, 0, 0), py(0, 0, 0, 0), pz(0, 0, 0, 0), atten(1, 1, 1, 1);
    for (int i = 0; i < 4; ++i)
    {
        if (i >= count)
        {
            values.SetVectorParam(ids.lightColor[i], Vector4f(0, 0, 0, 0));
            continue;
        }
        const Light& light = *vertexLights[i]->light;
        float k = 2.0f * light.GetIntensity();
        if (i == 0 && block.lastAddLightBlend != 1.0f)
            k *= 1.0f - block.lastAddLightBlend;
        else if (i == count - 1)
            k *= block.lastVertexLightBlend;
        const ColorRGBA color = LinearColor(light);
        values.SetVectorParam(ids.lightColor[i], Vector4f(color.r * k, color.g * k, color.b * k, color.a * k));
        const Vector3f& p = light.GetWorldPosition();
        px[i] = p.x;
        py[i] = p.y;
        pz[i] = p.z;
        atten[i] = LightQuadraticAttenuation(light.GetRange());
    }
    values.SetVectorParam(ids.posX, px);
    values.SetVectorParam(ids.posY, py);
    values.SetVectorParam(ids.posZ, pz);
    values.SetVectorParam(ids.atten, atten);
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    if (count > 0)
        keywords.Enable(ids.vertexLightKeyword);
    else
        keywords.Disable(ids.vertexLightKeyword);

    if (block.mainLight)
    {
        const Light& light = *block.mainLight->light;
        const Vector3f d = WorldLightDirection(light);
        values.SetVectorParam(ids.worldSpaceLightPos, Vector4f(d.x, d.y, d.z, 0.0f));
        Matrix4x4f matrix;
        if (light.GetLightTextureMode() != kLightTextureNone)
        {
            light.GetLightMatrix(light.GetWorldToLocalMatrix(), matrix);
            values.SetMatrixParam(ids.lightMatrix, matrix);
        }
        light.SetLightKeyword();
        light.SetShaderColorAndTexture(device, 1.0f);
    }
    else
        values.SetVectorParam(ids.lightColor0, Vector4f(0, 0, 0, 0));
}

void SetupForwardAddPassLight(const ActiveLight& active, float factor, GfxDevice& device)
{
    const BuiltinIndices& ids = Indices();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const Light& light = *active.light;
    if (active.type == kLightTypeDirectional)
    {
        const Vector3f d = WorldLightDirection(light);
        values.SetVectorParam(ids.worldSpaceLightPos, Vector4f(d.x, d.y, d.z, 0.0f));
    }
    else
    {
        const Vector3f& p = light.GetWorldPosition();
        values.SetVectorParam(ids.worldSpaceLightPos, Vector4f(p.x, p.y, p.z, 1.0f));
    }
    if (light.GetLightTextureMode() != kLightTextureNone)
    {
        Matrix4x4f matrix;
        light.GetLightMatrix(light.GetWorldToLocalMatrix(), matrix);
        values.SetMatrixParam(ids.lightMatrix, matrix);
    }
    light.SetLightKeyword();
    light.SetShaderColorAndTexture(device, factor);
}

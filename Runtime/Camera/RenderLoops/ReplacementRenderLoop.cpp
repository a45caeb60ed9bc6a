#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/ObjectMatrix.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"

#include <algorithm>
#include <cstring>

namespace
{
Matrix4x4f CurrentCameraView()
{
    if (Camera* camera = dynamic_cast<Camera*>(GetRenderManager().GetCurrentCamera()))
        return camera->GetWorldToCameraMatrix();
    Matrix4x4f view;
    std::memcpy(view.m_Data, GetGfxDevice().GetViewMatrix(), sizeof(view.m_Data));
    return view;
}
} // namespace

bool ReplacementEntryLess(const ReplacementRenderEntry& a, const ReplacementRenderEntry& b)
{
    const int16_t layerA = int16_t(a.layeringValue & 0xFFFFu), layerB = int16_t(b.layeringValue & 0xFFFFu);
    if (layerA != layerB)
        return layerA < layerB;
    const int16_t orderA = int16_t(a.layeringValue >> 16), orderB = int16_t(b.layeringValue >> 16);
    if (orderA != orderB)
        return orderA < orderB;
    if (a.subShaderIndex != b.subShaderIndex)
        return a.subShaderIndex < b.subShaderIndex;
    return a.distance > b.distance;
}

void AddReplacementEntry(DynamicArray<ReplacementRenderEntry>& entries, Material* material, Shader* replacement,
                         bool noTag, int tagID, const VisibleRenderer* node, int materialIndex, uint32_t layeringValue,
                         float distance)
{
    if (material == nullptr)
        material = GetDefaultEmptyMaterial();
    if (material == nullptr || replacement == nullptr)
        return;
    int subShader = 0;
    if (!noTag)
    {
        const Shader* own = material->GetShader();
        const Tintscript::RuntimeShader* runtime = own ? own->GetRuntimeShader() : nullptr;
        const int32_t value = runtime ? runtime->GetTag(tagID, true) : -1;
        if (value == -1)
            return;
        subShader = replacement->FindSubShaderWithTagValue(tagID, value);
        if (subShader < 0)
            return;
    }
    ReplacementRenderEntry entry;
    entry.distance = distance;
    entry.subShaderIndex = subShader;
    entry.material = material;
    entry.node = node;
    entry.shader = replacement;
    entry.materialIndex = materialIndex;
    entry.layeringValue = layeringValue;
    entries.push_back(entry);
}

void DrawReplacementEntries(const Matrix4x4f& worldToCamera, DynamicArray<ReplacementRenderEntry>& entries)
{
    // std::sort is an introspective sort; equal entries keep no particular order.
    std::sort(entries.begin(), entries.end(), &ReplacementEntryLess);
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(worldToCamera.m_Data);
    for (const ReplacementRenderEntry& entry : entries)
    {
        const VisibleRenderer& node = *entry.node;
        BaseRenderer* renderer = node.renderer;
        const Tintscript::RuntimeShader* runtime = entry.shader->GetRuntimeShader();
        if (renderer == nullptr || runtime == nullptr || entry.subShaderIndex >= runtime->GetSubShaderCount())
            continue;
        // The per-object scale back to 1 (the LOD fade word with it).
        device.SetInverseScale(1.0f);
        renderer->ApplyPropertyBlock(*entry.material, entry.shader, entry.subShaderIndex);
        const int passCount = runtime->GetSubShader(entry.subShaderIndex).GetPassCount();
        for (int pass = 0; pass < passCount; ++pass)
        {
            const ChannelAssigns* channels =
                entry.material->SetPassWithShader(pass, entry.shader, entry.subShaderIndex);
            if (channels == nullptr)
                continue;
            SetupObjectMatrix(node.worldMatrix, node.transformType);
            renderer->Render(renderer->GetSubsetIndex(entry.materialIndex), *channels);
        }
    }
}

void RenderNodeListShaderReplacement(const DynamicArray<VisibleRenderer>& nodes, Shader* replacement,
                                     const std::string& tagName)
{
    if (replacement == nullptr)
        return;
    const int tagID = GetShaderTagID(tagName);
    const bool noTag = tagName.empty();
    const Matrix4x4f view = CurrentCameraView();
    DynamicArray<ReplacementRenderEntry> entries(kMemTempAlloc);
    entries.Reserve(nodes.size() / 4);
    for (const VisibleRenderer& node : nodes)
    {
        BaseRenderer* renderer = node.renderer;
        if (renderer == nullptr)
            continue;
        const Vector3f& c = node.worldAABB.m_Center;
        const float distance = view[2] * c.x + view[6] * c.y + view[10] * c.z + view[14];
        const int count = renderer->GetMaterialCount();
        for (int i = 0; i < count; ++i)
            AddReplacementEntry(entries, renderer->GetMaterial(i), replacement, noTag, tagID, &node, i,
                                renderer->GetLayeringValue(), distance);
    }
    DrawReplacementEntries(view, entries);
}

void RenderQueueShaderReplacement(const RenderObjectQueue& queue, Shader* replacement, const std::string& tagName)
{
    if (replacement == nullptr)
        return;
    const int tagID = GetShaderTagID(tagName);
    const bool noTag = tagName.empty();
    const Matrix4x4f view = CurrentCameraView();
    DynamicArray<ReplacementRenderEntry> entries(kMemTempAlloc);
    entries.Reserve(queue.size() / 4);
    for (const RenderObjectEntry& e : queue)
    {
        if (e.node == nullptr || e.node->renderer == nullptr)
            continue;
        BaseRenderer& renderer = *e.node->renderer;
        AddReplacementEntry(entries, renderer.GetMaterial(e.materialIndex), replacement, noTag, tagID, e.node,
                            e.materialIndex, renderer.GetLayeringValue(), e.sortDistance);
    }
    DrawReplacementEntries(view, entries);
}

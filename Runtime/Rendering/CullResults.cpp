#include "Runtime/Rendering/CullResults.h"

#include "Platform/Occlusion/OcclusionRuntime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/SceneCulling.h"

#include <limits>
#include <new>

namespace
{
SendWillRenderObjectFn s_SendWillRenderObject = nullptr;
SetupLightsAndShadowsFn s_SetupLightsAndShadows = nullptr;
const size_t kOcclusionBufferSize = 67584;
} // namespace

CullResults::CullResults()
    : occlusionVisibility(nullptr), visibleRenderers(kMemCulling), visibleSources(kMemCulling),
      visibleNodeIndices(kMemCulling), lightIndices(kMemCulling),
      lightOffsets(kMemCulling), shadowedLights(kMemCulling), renderingPath(1), replacementShader(nullptr),
      replacementTagID(0), hasReplacementTag(false), shadowCullData(nullptr), isCulled(false),
      lodMasks(kMemCulling), lodFades(kMemCulling), treeNodes(kMemCulling), treeBounds(kMemCulling),
      m_OcclusionBuffer(nullptr)
{
}

CullResults::~CullResults()
{
    if (shadowCullData)
        CameraRenderHook::DestroyShadowCullData(shadowCullData);
    shadowCullData = nullptr;
    if (occlusionVisibility)
    {
        VOREL_FREE(kMemCulling, occlusionVisibility->clusters);
        VOREL_FREE(kMemCulling, m_OcclusionBuffer);
        occlusionVisibility->~OcclusionVisibility();
        VOREL_FREE(kMemCulling, occlusionVisibility);
        occlusionVisibility = nullptr;
    }
    FreeVisibleLists();
}

void CullResults::FreeVisibleLists()
{
    for (VisibleNodeList& list : visibleLists)
    {
        if (list.indices)
            VOREL_FREE(kMemCulling, list.indices);
        list = VisibleNodeList();
    }
}

void CullResults::AllocateVisibleLists(const CullingParameters& params)
{
    FreeVisibleLists();
    for (int s = 0; s < kVisibleListCount; ++s)
    {
        const int capacity = params.sources[s].count;
        visibleLists[s].indices =
            static_cast<int*>(VOREL_MALLOC_ALIGNED(kMemCulling, sizeof(int) * size_t(capacity > 0 ? capacity : 1), 16));
        visibleLists[s].capacity = capacity;
        visibleLists[s].count = 0;
    }
}

void CullResults::SetupOcclusion(const OcclusionTome* tome, const CullingParameters& params)
{
    AllocateVisibleLists(params);
    if (tome == nullptr || occlusionVisibility != nullptr)
        return;
    const int clusterCount = GetOcclusionClusterCount(tome);
    void* storage = VOREL_MALLOC_ALIGNED(kMemCulling, sizeof(OcclusionVisibility), 16);
    occlusionVisibility = new (storage) OcclusionVisibility();
    occlusionVisibility->clusters = static_cast<int*>(
        VOREL_MALLOC_ALIGNED(kMemCulling, sizeof(int) * size_t(clusterCount > 0 ? clusterCount : 1), 16));
    occlusionVisibility->clusterCapacity = clusterCount;
    // The query writes the visible objects straight into the static list.
    occlusionVisibility->objects = visibleLists[kStaticRenderers].indices;
    occlusionVisibility->objectCapacity = visibleLists[kStaticRenderers].capacity;
    m_OcclusionBuffer = VOREL_MALLOC_ALIGNED(kMemCulling, kOcclusionBufferSize, 16);
}

void CullResults::UpdateVisibleTransforms(const CullingParameters& params)
{
    for (size_t i = 0; i < visibleRenderers.size(); ++i)
    {
        VisibleRenderer& record = visibleRenderers[i];
        const SceneNode& node = params.sources[visibleSources[i]].nodes[visibleNodeIndices[i]];
        if (node.renderer == nullptr)
        {
            record.renderer = nullptr;
            record.invScale = std::numeric_limits<float>::quiet_NaN();
            continue;
        }
        BaseRenderer* renderer = record.renderer;
        if (renderer->IsTransformDirty() || renderer->IsBoundsDirty())
        {
            renderer->UpdateTransformInfo();
            renderer->ClearDirtyFlags();
        }
        record.worldMatrix = renderer->GetWorldMatrix();
        record.worldAABB = renderer->GetWorldAABBCached();
        record.localAABB = renderer->GetLocalAABB();
        record.invScale = renderer->GetInverseScale();
        record.transformType = renderer->GetTransformType();
    }
}

void SetSendWillRenderObjectHook(SendWillRenderObjectFn hook)
{
    s_SendWillRenderObject = hook;
}

void SetSetupLightsAndShadowsHook(SetupLightsAndShadowsFn hook)
{
    s_SetupLightsAndShadows = hook;
}

SetupLightsAndShadowsFn GetSetupLightsAndShadowsHook()
{
    return s_SetupLightsAndShadows;
}

void SendWillRenderObject(const DynamicArray<BaseRenderer*>& renderers)
{
    if (renderers.empty())
        return;
    RendererScene& scene = GetRendererScene();
    scene.SetPreventAddRemoveRenderer(true);
    if (s_SendWillRenderObject)
        for (BaseRenderer* renderer : renderers)
            s_SendWillRenderObject(renderer);
    scene.SetPreventAddRemoveRenderer(false);
}

void CullScene(CullingParameters& params, CullResults& results)
{
    if (results.visibleLists[0].indices == nullptr)
        results.AllocateVisibleLists(params);
    if (params.useOcclusionCulling && params.occlusionQuery && results.occlusionVisibility)
        CullNodesWithOcclusion(params, *results.occlusionVisibility, results.visibleLists);
    else
        CullNodesAgainstPlanes(params, results.visibleLists);

    DynamicArray<BaseRenderer*> willRender(kMemTempAlloc);
    size_t total = 0;
    for (const VisibleNodeList& list : results.visibleLists)
        total += size_t(list.count);
    results.visibleRenderers.Reserve(total);
    results.visibleSources.Reserve(total);
    results.visibleNodeIndices.Reserve(total);
    for (int s = 0; s < kVisibleListCount; ++s)
    {
        const VisibleNodeList& list = results.visibleLists[s];
        for (int i = 0; i < list.count; ++i)
        {
            const SceneNode& node = params.sources[s].nodes[list.indices[i]];
            if (node.wantsWillRender)
                willRender.push_back(node.renderer);
            VisibleRenderer record;
            record.renderer = node.renderer;
            record.invScale = 1.0f;
            record.transformType = 0;
            record.worldMatrix.SetIdentity();
            record.worldAABB = record.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
            record.lodFade = (node.lodGroup > 0 && params.lodFades && node.lodGroup < params.lodGroupCount)
                                 ? params.lodFades[node.lodGroup]
                                 : 0.0f;
            results.visibleRenderers.push_back(record);
            results.visibleSources.push_back(s);
            results.visibleNodeIndices.push_back(list.indices[i]);
        }
    }
    if (params.cullLights && s_SetupLightsAndShadows)
        s_SetupLightsAndShadows(params, results);
    const VisibleNodeList& statics = results.visibleLists[kStaticRenderers];
    const VisibleNodeList& dynamics = results.visibleLists[kDynamicRenderers];
    GetRendererScene().NotifyVisible(statics.indices, statics.count, dynamics.indices, dynamics.count);
    SendWillRenderObject(willRender);
    results.UpdateVisibleTransforms(params);
}

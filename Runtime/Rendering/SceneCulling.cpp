#include "Runtime/Rendering/SceneCulling.h"

#include "Platform/Occlusion/OcclusionRuntime.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Rendering/RendererScene.h"

#include <cstdlib>
#include <vector>

bool IsNodeVisible(const SceneNode& node, const AABB& bounds, const CullingParameters& params)
{
    const unsigned layer = unsigned(node.layer);
    if (layer >= 32u || (params.cullingMask & (1u << layer)) == 0)
        return false;
    if (node.renderer == nullptr || node.removalPending)
        return false;
    if (node.lodMask != 0)
    {
        const uint32_t active = (params.lodMasks && node.lodGroup >= 0 && node.lodGroup < params.lodGroupCount)
                                    ? params.lodMasks[node.lodGroup]
                                    : 0;
        if ((node.lodMask & active) == 0)
            return false;
    }
    const float d = params.layerFarCullDistances[layer];
    if (params.layerCull == kLayerCullSpherical)
    {
        if (d == 0.0f)
            return true;
        return SqrMagnitude(bounds.GetCenter() - params.position) <= d * d;
    }
    if (params.layerCull == kLayerCullPlanar)
    {
        const Plane far(params.cullingPlanes[5].normal, d);
        return IntersectAABBPlaneBounds(bounds, &far, 1);
    }
    return true;
}

void FilterVisibleNodes(VisibleNodeList& list, const SceneNode* nodes, const AABB* bounds,
                        const CullingParameters& params)
{
    int kept = 0;
    for (int i = 0; i < list.count; ++i)
    {
        const int k = list.indices[i];
        if (IsNodeVisible(nodes[k], bounds[k], params))
            list.indices[kept++] = k;
    }
    list.count = kept;
}

void CullNodesAgainstPlanes(const CullingParameters& params, VisibleNodeList lists[kVisibleListCount])
{
    for (int s = 0; s < kVisibleListCount; ++s)
    {
        const CullingNodeSource& source = params.sources[s];
        VisibleNodeList& list = lists[s];
        // The plane test and the node filter in one pass: the same entries in the same order as
        // the plane list filtered afterwards. Six planes (the common case) get an unrolled test.
        int count = 0;
        if (params.cullingPlaneCount == 6)
        {
            for (int k = 0; k < source.count; ++k)
                if (IntersectAABBPlaneBounds(source.bounds[k], params.cullingPlanes, 6) &&
                    IsNodeVisible(source.nodes[k], source.bounds[k], params))
                    list.indices[count++] = k;
        }
        else
        {
            for (int k = 0; k < source.count; ++k)
                if (IntersectAABBPlaneBounds(source.bounds[k], params.cullingPlanes, params.cullingPlaneCount) &&
                    IsNodeVisible(source.nodes[k], source.bounds[k], params))
                    list.indices[count++] = k;
        }
        list.count = count;
    }
}

void SetupOcclusionQueryPlanes(const CullingParameters& params, OcclusionQueryCamera& camera)
{
    float extra[CullingParameters::kMaxCullingPlanes * 4];
    int extraCount = 0;
    for (int i = 6; i < params.cullingPlaneCount; ++i, ++extraCount)
    {
        const Plane& p = params.cullingPlanes[i];
        extra[extraCount * 4 + 0] = p.normal.x;
        extra[extraCount * 4 + 1] = p.normal.y;
        extra[extraCount * 4 + 2] = p.normal.z;
        extra[extraCount * 4 + 3] = p.distance;
    }
    SetOcclusionQueryCamera(camera, params.worldToClipMatrix.m_Data, extra, extraCount, params.position);
}

void CullNodesWithOcclusion(CullingParameters& params, OcclusionVisibility& visibility,
                            VisibleNodeList lists[kVisibleListCount])
{
    OcclusionQueryCamera camera;
    SetupOcclusionQueryPlanes(params, camera);
    AttachOcclusionGateStates(params.occlusionQuery, params.gateStates);
    const int error = OcclusionQueryVisibility(params.occlusionQuery, camera, params.occlusionQueryFlags | 2, visibility);
    if (error == kOcclusionErrorOutOfMemory)
    {
        params.useOcclusionCulling = false;
        params.useShadowCasterOcclusion = false;
        CullNodesAgainstPlanes(params, lists);
        return;
    }
    VisibleNodeList& statics = lists[kStaticRenderers];
    const CullingNodeSource& staticSource = params.sources[kStaticRenderers];
    int count = 0;
    for (int i = 0; i < visibility.objectCount && count < statics.capacity; ++i)
        if (visibility.objects[i] < staticSource.count)
            statics.indices[count++] = visibility.objects[i];
    statics.count = count;
    FilterVisibleNodes(statics, staticSource.nodes, staticSource.bounds, params);
    for (int s = kDynamicRenderers; s < kVisibleListCount; ++s)
    {
        const CullingNodeSource& source = params.sources[s];
        VisibleNodeList& list = lists[s];
        int n = 0;
        for (int k = 0; k < source.count; ++k)
            if (OcclusionQueryTestBox(params.occlusionQuery, source.bounds[k].GetMin(), source.bounds[k].GetMax()))
                list.indices[n++] = k;
        list.count = n;
        FilterVisibleNodes(list, source.nodes, source.bounds, params);
    }
}

void CullShadowCastersWithOcclusion(const CullingParameters& params, VisibleNodeList lists[kVisibleListCount])
{
    OcclusionQueryCamera camera;
    SetupOcclusionQueryPlanes(params, camera);
    int total = 0;
    for (int s = kDynamicRenderers; s < kVisibleListCount; ++s)
        total += params.sources[s].count;
    // Boxes (min, max) of the four dynamic sources in order, and the query's answer.
    const int kStackCount = 256;
    Vector3f stackBoxes[kStackCount * 2];
    int stackOut[kStackCount];
    Vector3f* boxes = stackBoxes;
    int* dynamicOut = stackOut;
    if (total > kStackCount)
    {
        boxes = static_cast<Vector3f*>(std::malloc(sizeof(Vector3f) * 2 * size_t(total)));
        dynamicOut = static_cast<int*>(std::malloc(sizeof(int) * size_t(total)));
    }
    int n = 0;
    for (int s = kDynamicRenderers; s < kVisibleListCount; ++s)
        for (int k = 0; k < params.sources[s].count; ++k, ++n)
        {
            boxes[n * 2] = params.sources[s].bounds[k].GetMin();
            boxes[n * 2 + 1] = params.sources[s].bounds[k].GetMax();
        }
    AttachOcclusionGateStates(params.occlusionQuery, params.gateStates);
    void* work = std::malloc(kOcclusionShadowWorkSize);
    int staticCount = 0, dynamicCount = 0;
    VisibleNodeList& statics = lists[kStaticRenderers];
    const int error = OcclusionQueryShadowCasters(params.occlusionQuery, camera, params.lightDir, boxes, total, work,
                                                  kOcclusionShadowWorkSize, statics.indices, statics.capacity,
                                                  staticCount, dynamicOut, dynamicCount);
    std::free(work);
    if (error != 0)
        staticCount = dynamicCount = 0;
    statics.count = 0;
    for (int i = 0; i < staticCount; ++i)
        if (statics.indices[i] < params.sources[kStaticRenderers].count)
            statics.indices[statics.count++] = statics.indices[i];
    for (int s = kDynamicRenderers; s < kVisibleListCount; ++s)
        lists[s].count = 0;
    for (int i = 0; i < dynamicCount; ++i)
    {
        // Running totals of the source sizes name the source.
        int index = dynamicOut[i];
        int s = kDynamicRenderers;
        while (s < kVisibleListCount && index >= params.sources[s].count)
            index -= params.sources[s++].count;
        if (s < kVisibleListCount)
            lists[s].indices[lists[s].count++] = index;
    }
    for (int s = 0; s < kVisibleListCount; ++s)
        FilterVisibleNodes(lists[s], params.sources[s].nodes, params.sources[s].bounds, params);
    if (boxes != stackBoxes)
    {
        std::free(boxes);
        std::free(dynamicOut);
    }
}

#include "Runtime/Rendering/RendererScene.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/CullingParameters.h"
#include "Runtime/Rendering/IntermediateRendererList.h"
#include "Platform/Occlusion/OcclusionRuntime.h"

#include <cstdlib>
#include <vector>

#include <algorithm>

RendererScene::RendererScene()
    : m_PendingRemoval(kMemRenderer), m_RendererNodes(kMemRenderer), m_BoundingBoxes(kMemRenderer),
      m_VisibilityBits(kMemRenderer), m_DirtyAABBList(kMemRenderer),
      m_IntermediateRenderers(new IntermediateRendererList()), m_OcclusionQuery(nullptr),
      m_OcclusionQueryBlock(nullptr), m_GateStates(nullptr), m_OcclusionData(nullptr), m_PreventAddRemoveRenderer(0),
      m_OcclusionDataDirty(false), m_StaticObjectCount(0), m_HasSource(false),
      m_StaticPartGeneration(0)
{
}

RendererScene::~RendererScene()
{
    delete m_IntermediateRenderers;
    DestroyOcclusionQuery(m_OcclusionQuery);
    std::free(m_OcclusionQueryBlock);
    std::free(m_GateStates);
}

namespace
{
ResolveSceneRendererFn s_ResolveRenderer = nullptr;
AttachOcclusionPortalFn s_AttachPortal = nullptr;
} // namespace

void RendererScene::SetOcclusionHooks(ResolveSceneRendererFn resolveRenderer, AttachOcclusionPortalFn attachPortal)
{
    s_ResolveRenderer = resolveRenderer;
    s_AttachPortal = attachPortal;
}

namespace
{
RendererScene* s_RendererScene = nullptr;
} // namespace

void CreateRendererScene()
{
    if (!s_RendererScene)
        s_RendererScene = new RendererScene();
}

void DestroyRendererScene()
{
    delete s_RendererScene;
    s_RendererScene = nullptr;
}

RendererScene& GetRendererScene()
{
    // Code that runs before the class start-up (or after the clean-up) still finds a scene.
    if (!s_RendererScene)
        CreateRendererScene();
    return *s_RendererScene;
}

void SetRendererSceneSources(CullingParameters& parameters, RendererScene& scene)
{
    parameters.sources[kStaticRenderers] = {scene.GetBoundingBoxes(), scene.GetRendererNodes(), scene.GetStaticObjectCount()};
    parameters.sources[kDynamicRenderers] = {scene.GetDynamicBounds(), scene.GetDynamicNodes(), scene.GetDynamicObjectCount()};
}

int RendererScene::AddRenderer(BaseRenderer* renderer)
{
    if (m_PreventAddRemoveRenderer != 0)
        return -1;
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    return AddNode(renderer, renderer->GetLayer(), bounds);
}

int RendererScene::AddNode(BaseRenderer* renderer, int layer, const AABB& worldBounds)
{
    SceneNode node;
    node.renderer = renderer;
    node.layer = layer;
    m_RendererNodes.push_back(node);
    m_BoundingBoxes.push_back(worldBounds);
    m_VisibilityBits.push_back(0);
    return int(m_RendererNodes.size()) - 1;
}

BaseRenderer* RendererScene::RemoveRenderer(int handle)
{
    if (handle < 0 || handle >= GetNodeCount())
    {
        VOREL_ERROR("Invalid SceneHandle");
        return nullptr;
    }
    SceneNode& node = m_RendererNodes[handle];
    BaseRenderer* renderer = node.renderer;
    if (m_PreventAddRemoveRenderer != 0)
    {
        if (!node.removalPending)
        {
            node.removalPending = true;
            m_PendingRemoval.push_back(handle);
        }
        return renderer;
    }
    if (handle < m_StaticObjectCount)
    {
        // The slot belongs to the occlusion data and stays as a placeholder.
        m_VisibilityBits[handle] = 0;
        node.renderer = nullptr;
        node.dirtyAABB = false;
        node.removalPending = false;
        return renderer;
    }
    const int last = GetNodeCount() - 1;
    if (handle != last)
    {
        SceneNode& moved = m_RendererNodes[handle];
        moved = m_RendererNodes[last];
        m_BoundingBoxes[handle] = m_BoundingBoxes[last];
        m_VisibilityBits[handle] = m_VisibilityBits[last];
        // The queued old handle becomes invalid (past the end); queue the new one.
        if (moved.dirtyAABB)
            m_DirtyAABBList.push_back(handle);
        if (moved.removalPending)
        {
            // Its renderer has already left (handle -1); only the pending entry follows the node.
            for (int& pendingHandle : m_PendingRemoval)
                if (pendingHandle == last)
                    pendingHandle = handle;
        }
        else if (moved.renderer)
            moved.renderer->SetSceneHandle(handle);
    }
    m_RendererNodes.pop_back();
    m_BoundingBoxes.pop_back();
    m_VisibilityBits.pop_back();
    return renderer;
}

void RendererScene::SetDirtyAABB(int handle)
{
    if (!HasNode(handle))
        return;
    SceneNode& node = m_RendererNodes[handle];
    if (node.dirtyAABB)
        return;
    node.dirtyAABB = true;
    m_DirtyAABBList.push_back(handle);
}

void RendererScene::ApplyPendingBoundsUpdates()
{
    const int count = GetNodeCount();
    for (int handle : m_DirtyAABBList)
    {
        if (handle >= count)
            continue;
        SceneNode& node = m_RendererNodes[handle];
        if (!node.dirtyAABB)
            continue;
        node.dirtyAABB = false;
        // A node whose removal is pending may hold a renderer that has gone.
        if (node.renderer && !node.removalPending)
            node.renderer->GetWorldAABB(m_BoundingBoxes[handle]);
    }
    m_DirtyAABBList.clear();
}

void RendererScene::SetPreventAddRemoveRenderer(bool prevent)
{
    m_PreventAddRemoveRenderer += prevent ? 1 : -1;
}

void RendererScene::EndCameraRender()
{
    if (m_PendingRemoval.empty())
        return;
    // Highest first, so moving the last node never disturbs a lower pending handle.
    std::sort(m_PendingRemoval.begin(), m_PendingRemoval.end());
    DynamicArray<int> pending(kMemRenderer);
    pending.swap(m_PendingRemoval);
    const int locks = m_PreventAddRemoveRenderer;
    m_PreventAddRemoveRenderer = 0;
    for (size_t i = pending.size(); i-- > 0;)
        if (pending[i] < GetNodeCount())
            RemoveRenderer(pending[i]);
    m_PreventAddRemoveRenderer = locks;
}

void RendererScene::ForgetPendingRenderer(BaseRenderer* renderer)
{
    for (int handle : m_PendingRemoval)
        if (handle < GetNodeCount() && m_RendererNodes[handle].renderer == renderer)
            m_RendererNodes[handle].renderer = nullptr;
}

void RendererScene::BeginCameraRender()
{
    if (!m_OcclusionDataDirty)
        return;
    m_OcclusionDataDirty = false;
    RebuildStaticPart();
}

void RendererScene::SetOcclusionSource(const RendererSceneOcclusionSource* source)
{
    m_HasSource = source != nullptr && source->tome != nullptr;
    if (m_HasSource)
        m_Source = *source;
    else
        m_Source = RendererSceneOcclusionSource();
    SetOcclusionDataDirty();
}

void RendererScene::SetOcclusionDataDirty()
{
    m_OcclusionDataDirty = true;
    DropStaticPart();
}

void RendererScene::SwapNodes(int a, int b)
{
    std::swap(m_RendererNodes[a], m_RendererNodes[b]);
    std::swap(m_BoundingBoxes[a], m_BoundingBoxes[b]);
    std::swap(m_VisibilityBits[a], m_VisibilityBits[b]);
    // Queued entries follow their nodes.
    for (int& handle : m_PendingRemoval)
        handle = handle == a ? b : (handle == b ? a : handle);
    if (m_RendererNodes[a].dirtyAABB)
        m_DirtyAABBList.push_back(a);
    if (m_RendererNodes[b].dirtyAABB)
        m_DirtyAABBList.push_back(b);
    if (m_RendererNodes[a].renderer && !m_RendererNodes[a].removalPending)
        m_RendererNodes[a].renderer->SetSceneHandle(a);
    if (m_RendererNodes[b].renderer && !m_RendererNodes[b].removalPending)
        m_RendererNodes[b].renderer->SetSceneHandle(b);
}

void RendererScene::DropStaticPart()
{
    ++m_StaticPartGeneration;
    ApplyPendingBoundsUpdates();
    m_OcclusionData = nullptr;
    DestroyOcclusionQuery(m_OcclusionQuery);
    m_OcclusionQuery = nullptr;
    std::free(m_OcclusionQueryBlock);
    m_OcclusionQueryBlock = nullptr;
    std::free(m_GateStates);
    m_GateStates = nullptr;
    const int oldStatic = m_StaticObjectCount;
    m_StaticObjectCount = 0;
    for (SceneNode& node : m_RendererNodes)
        node.staticIndex = -1;
    // Placeholders of the old data go; nodes whose removal is pending keep their entries.
    for (int i = std::min(oldStatic, GetNodeCount()); i-- > 0;)
    {
        const SceneNode& node = m_RendererNodes[i];
        // Under the lock (the data changed from a script callback) they wait for the end step
        // like any other removal, so that the tables being walked keep still.
        if (node.renderer == nullptr && !node.removalPending)
            RemoveRenderer(i);
    }
}

void RendererScene::RebuildStaticPart()
{
    DropStaticPart();
    if (!m_HasSource)
        return;
    const OcclusionTome* tome = m_Source.tome;
    const int objectCount = GetOcclusionObjectCount(tome);
    for (int i = 0; i < objectCount; ++i)
    {
        const int user = GetOcclusionObjectUserIndex(tome, i);
        if (user < 0 || user >= m_Source.pvsObjectCount)
            continue;
        int handle = s_ResolveRenderer ? s_ResolveRenderer(m_Source.pvsObjects[user]) : -1;
        if (handle < 0 || handle >= GetNodeCount() || m_RendererNodes[handle].renderer == nullptr ||
            m_RendererNodes[handle].removalPending)
            handle = AddNode(nullptr, 0, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
        // Two objects naming one renderer: the later one wins the node.
        m_RendererNodes[handle].staticIndex = i;
    }
    // Objects without a node (user index out of range, or their renderer won by a later object)
    // get a placeholder, so that node i of the static part has static index i.
    std::vector<char> hasNode(size_t(objectCount), 0);
    for (const SceneNode& node : m_RendererNodes)
        if (node.staticIndex >= 0)
            hasNode[size_t(node.staticIndex)] = 1;
    for (int i = 0; i < objectCount; ++i)
        if (!hasNode[size_t(i)])
            m_RendererNodes[AddNode(nullptr, 0, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)))].staticIndex = i;
    // Place every node with static index p at index p.
    const int count = GetNodeCount();
    for (int i = 0; i < count; ++i)
    {
        for (;;)
        {
            const int p = m_RendererNodes[i].staticIndex;
            if (p == -1 || p == i)
                break;
            SwapNodes(i, p);
        }
    }
    m_StaticObjectCount = objectCount;
    m_OcclusionData = tome;

    m_OcclusionQueryBlock = std::malloc(kOcclusionQueryBlockSize);
    m_OcclusionQuery = CreateOcclusionQuery(m_OcclusionQueryBlock, kOcclusionQueryBlockSize, tome);
    const int gateCount = GetOcclusionGateCount(tome);
    if (gateCount > 0 && m_Source.pvsPortalCount > 0)
    {
        m_GateStates = static_cast<uint32_t*>(std::calloc(GetOcclusionGateStateSize(tome), 1));
        for (int g = 0; g < gateCount; ++g)
        {
            const int portal = GetOcclusionGateUserIndex(tome, g) - m_Source.pvsObjectCount;
            if (portal < 0 || portal >= m_Source.pvsPortalCount || s_AttachPortal == nullptr)
                continue;
            bool open = false;
            if (s_AttachPortal(m_Source.pvsPortals[portal], g, &open))
                SetOcclusionGateState(m_GateStates, g, open);
        }
        AttachOcclusionGateStates(m_OcclusionQuery, m_GateStates);
    }
}

void RendererScene::NotifyVisible(const int* staticHandles, int staticCount, const int* dynamicIndices,
                                  int dynamicCount)
{
    const int nodeCount = GetNodeCount();
    uint8_t* bits = m_VisibilityBits.data();
    for (int i = 0; i < staticCount; ++i)
        if (staticHandles[i] >= 0 && staticHandles[i] < m_StaticObjectCount)
            bits[staticHandles[i]] |= 1;
    for (int i = 0; i < dynamicCount; ++i)
    {
        const int handle = m_StaticObjectCount + dynamicIndices[i];
        if (dynamicIndices[i] >= 0 && handle < nodeCount)
            bits[handle] |= 1;
    }
    SetPreventAddRemoveRenderer(true);
    // The lock keeps the arrays still while scripts run.
    for (int i = 0; i < nodeCount; ++i)
    {
        if (bits[i] != 1)
            continue;
        bits[i] |= 4;
        if (BaseRenderer* renderer = m_RendererNodes[i].renderer)
            renderer->RendererBecameVisible();
    }
    SetPreventAddRemoveRenderer(false);
}

void RendererScene::NotifyInvisible()
{
    SetPreventAddRemoveRenderer(true);
    const int nodeCount = GetNodeCount();
    uint8_t* bits = m_VisibilityBits.data();
    for (int i = 0; i < nodeCount; ++i)
    {
        if (bits[i] == 2)
            if (BaseRenderer* renderer = m_RendererNodes[i].renderer)
                renderer->RendererBecameInvisible();
        bits[i] = uint8_t((bits[i] & 1) << 1);
    }
    SetPreventAddRemoveRenderer(false);
    // Removals asked for by the notices' scripts.
    if (m_PreventAddRemoveRenderer == 0)
        EndCameraRender();
}

void RendererScene::EndFrame()
{
    m_IntermediateRenderers->Clear(0);
    if (m_PreventAddRemoveRenderer == 0)
        EndCameraRender();
}

void RendererScene::SetPortalState(int gate, bool open)
{
    if (m_OcclusionQuery == nullptr)
        return;
    if (gate < 0 || gate >= GetOcclusionGateCount(m_OcclusionData))
    {
        VOREL_ERROR("Invalid portal index");
        return;
    }
    if (m_GateStates)
        SetOcclusionGateState(m_GateStates, gate, open);
}

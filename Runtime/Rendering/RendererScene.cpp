#include "Runtime/Rendering/RendererScene.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Rendering/BaseRenderer.h"

#include <algorithm>

RendererScene::RendererScene()
    : m_PendingRemoval(kMemRenderer), m_RendererNodes(kMemRenderer), m_BoundingBoxes(kMemRenderer),
      m_VisibilityBits(kMemRenderer), m_DirtyAABBList(kMemRenderer), m_PreventAddRemoveRenderer(0),
      m_StaticObjectCount(0)
{
}

RendererScene::~RendererScene() = default;

RendererScene& GetRendererScene()
{
    static RendererScene* scene = new RendererScene(); // lives to process exit
    return *scene;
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

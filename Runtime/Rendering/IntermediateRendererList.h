#pragma once

// Transient renderers queued for one frame (the renderer scene's shared list) or for one render of
// one camera (the camera's own list): scene nodes and world bounds in parallel arrays that culling
// reads next to the scene's own. The list owns its renderers and deletes them when cleared.
// Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Rendering/RendererScene.h"

class IntermediateRendererList
{
public:
    IntermediateRendererList();
    ~IntermediateRendererList();
    IntermediateRendererList(const IntermediateRendererList&) = delete;
    IntermediateRendererList& operator=(const IntermediateRendererList&) = delete;

    // Appends a node (static index -1, no LOD, flags clear) with the renderer's world bounds.
    void Add(BaseRenderer* renderer, int layer);
    // Deletes the renderers from position first on and shortens both arrays to first.
    void Clear(size_t first = 0);

    size_t GetCount() const { return m_Nodes.size(); }
    const SceneNode* GetNodes() const { return m_Nodes.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }

private:
    DynamicArray<SceneNode> m_Nodes;
    DynamicArray<AABB> m_Bounds;
};

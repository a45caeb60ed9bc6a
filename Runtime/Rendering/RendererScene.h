#pragma once

// The flat table of every renderer that cameras cull: one node per renderer in the scene, with
// its world bounds and visibility byte in parallel arrays, a queue of nodes whose bounds must be
// refreshed before the next cull, and removals deferred while the add/remove lock is held (culling
// holds it while scripts run from its callbacks). A node's handle is its index; the scene tells a
// renderer its new handle whenever it moves the node. Main thread only.
//
// The first part of the table (the static part) follows the objects of the scene's occlusion data,
// so that the occlusion runtime's object indices are node indices; node i of the static part has
// static index i. It is rebuilt at the first on-screen camera after the data changed.
//
// Visibility byte of a node: 1 = seen by a camera in this frame, 2 = seen in the previous frame,
// 4 = the became-visible notice already sent in this frame.
//
// Invariants: the three arrays have equal length; every node whose removal is not pending holds a
// renderer whose handle is the node's index.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/AABB.h"

#include <cstdint>

class BaseRenderer;
class IntermediateRendererList;
struct CullingParameters;
struct OcclusionTome;
struct OcclusionQuery;

// What the scene settings hand the scene: the occlusion data and the two arrays its user indices
// name (instance IDs of renderers, then of occlusion portals). The settings own all of it.
struct RendererSceneOcclusionSource
{
    const OcclusionTome* tome = nullptr;
    const int* pvsObjects = nullptr;
    int pvsObjectCount = 0;
    const int* pvsPortals = nullptr;
    int pvsPortalCount = 0;
};

// Filled from above (the renderers and the occlusion portals): the scene handle of the loaded
// renderer with this instance ID (-1 when none is loaded, or it is no renderer); and, for a loaded
// occlusion portal, records its gate index and answers true with its effective open state.
typedef int (*ResolveSceneRendererFn)(int instanceID);
typedef bool (*AttachOcclusionPortalFn)(int instanceID, int gate, bool* outOpen);

struct SceneNode
{
    BaseRenderer* renderer;  // null for a placeholder of the static part
    int layer;
    int staticIndex;         // -1 for a dynamic node
    int lodGroup;            // 0 = none
    uint32_t lodMask;
    bool wantsWillRender;    // the game object has a receiver of "OnWillRenderObject"
    bool dirtyAABB;          // queued in the dirty-bounds list
    bool removalPending;     // queued in the pending removals

    SceneNode()
        : renderer(nullptr), layer(0), staticIndex(-1), lodGroup(0), lodMask(0), wantsWillRender(false),
          dirtyAABB(false), removalPending(false)
    {
    }
};

class RendererScene
{
public:
    RendererScene();
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    // The renderer's handle, or -1 while the add/remove lock is held.
    int AddRenderer(BaseRenderer* renderer);
    // Appends a node (static index -1, no LOD, flags clear) and returns its index.
    int AddNode(BaseRenderer* renderer, int layer, const AABB& worldBounds);
    // The node's former renderer; null (and the error "Invalid SceneHandle") for a bad handle.
    // Under the lock the node stays until EndCameraRender.
    BaseRenderer* RemoveRenderer(int handle);
    // Queues the node for a bounds refresh (once).
    void SetDirtyAABB(int handle);
    // Recomputes the world bounds of every queued node from its renderer.
    void ApplyPendingBoundsUpdates();
    // Increments (true) or decrements (false) the add/remove lock.
    void SetPreventAddRemoveRenderer(bool prevent);
    bool IsPreventAddRemoveRenderer() const { return m_PreventAddRemoveRenderer != 0; }
    // Applies the deferred removals, highest handle first.
    void EndCameraRender();
    // A destroyed renderer whose removal is pending leaves its node without a renderer.
    void ForgetPendingRenderer(BaseRenderer* renderer);

    // Around each on-screen camera: the begin step rebuilds the static part when the occlusion
    // data changed. EndCameraRender (above) also runs after off-screen cameras and at EndFrame, so
    // deferred removals never wait for an on-screen camera.
    void BeginCameraRender();
    // The settings' data changed (loaded or destroyed): the static part is dropped now and rebuilt
    // at the next on-screen camera. A null source means no occlusion data.
    void SetOcclusionSource(const RendererSceneOcclusionSource* source);
    void SetOcclusionDataDirty();
    bool IsOcclusionDataDirty() const { return m_OcclusionDataDirty; }
    static void SetOcclusionHooks(ResolveSceneRendererFn resolveRenderer, AttachOcclusionPortalFn attachPortal);

    // Marks the listed static handles and dynamic indices seen, then, under the add/remove lock,
    // announces each node first seen in this frame.
    void NotifyVisible(const int* staticHandles, int staticCount, const int* dynamicIndices, int dynamicCount);
    // Start of frame: announces the nodes seen last frame and not since, then ages the bytes.
    void NotifyInvisible();
    // End of frame: clears the shared intermediate renderers and applies removals still deferred.
    void EndFrame();
    // Renderers queued for this frame without a camera; every camera of the frame sees them.
    IntermediateRendererList& GetIntermediateRenderers() { return *m_IntermediateRenderers; }
    // Opens or closes an occlusion gate; nothing without occlusion data.
    void SetPortalState(int gate, bool open);

    const OcclusionTome* GetOcclusionData() const { return m_OcclusionData; }
    // The tome of the current source (also before the rebuild), or null.
    const OcclusionTome* GetOcclusionSourceTome() const { return m_HasSource ? m_Source.tome : nullptr; }
    // Changes whenever the static part is dropped: gate indices given out under an older value
    // are stale.
    unsigned GetStaticPartGeneration() const { return m_StaticPartGeneration; }
    OcclusionQuery* GetOcclusionQuery() const { return m_OcclusionQuery; }
    const uint32_t* GetGateStates() const { return m_GateStates; }

    int GetNodeCount() const { return int(m_RendererNodes.size()); }
    int GetStaticObjectCount() const { return m_StaticObjectCount; }
    int GetDynamicObjectCount() const { return GetNodeCount() - m_StaticObjectCount; }
    SceneNode* GetRendererNodes() { return m_RendererNodes.data(); }
    SceneNode* GetDynamicNodes() { return m_RendererNodes.data() + m_StaticObjectCount; }
    AABB* GetBoundingBoxes() { return m_BoundingBoxes.data(); }
    AABB* GetDynamicBounds() { return m_BoundingBoxes.data() + m_StaticObjectCount; }
    const uint8_t* GetVisibilityBytes() const { return m_VisibilityBits.data(); }
    size_t GetVisibilityCount() const { return m_VisibilityBits.size(); }
    size_t GetBoundsCount() const { return m_BoundingBoxes.size(); }
    const DynamicArray<int>& GetPendingRemovals() const { return m_PendingRemoval; }
    const DynamicArray<int>& GetDirtyAABBList() const { return m_DirtyAABBList; }
    bool HasNode(int handle) const { return handle >= 0 && handle < GetNodeCount(); }

private:
    DynamicArray<int> m_PendingRemoval;
    DynamicArray<SceneNode> m_RendererNodes;
    DynamicArray<AABB> m_BoundingBoxes;
    DynamicArray<uint8_t> m_VisibilityBits;
    DynamicArray<int> m_DirtyAABBList;
    void DropStaticPart();
    void RebuildStaticPart();
    void SwapNodes(int a, int b);

    IntermediateRendererList* m_IntermediateRenderers;
    OcclusionQuery* m_OcclusionQuery;
    void* m_OcclusionQueryBlock;
    uint32_t* m_GateStates;
    const OcclusionTome* m_OcclusionData;
    int m_PreventAddRemoveRenderer;
    bool m_OcclusionDataDirty;
    int m_StaticObjectCount;
    RendererSceneOcclusionSource m_Source;
    bool m_HasSource;
    unsigned m_StaticPartGeneration;
};

// The scene settings' class start-up creates the scene and its clean-up destroys it; the accessor
// creates one when there is none.
void CreateRendererScene();
void DestroyRendererScene();
RendererScene& GetRendererScene();
// Points the static and dynamic renderer sources of a cull at the scene's lists.
void SetRendererSceneSources(CullingParameters& parameters, RendererScene& scene);

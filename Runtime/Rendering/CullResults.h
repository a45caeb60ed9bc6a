#pragma once

// What one camera render culls into: the visible node indices of the five sources, the occlusion
// query's output for this render, and one flat record per visible renderer that the render loops
// read without touching the renderers again. The light lists are added by the lighting code.
// Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Rendering/ActiveLights.h"
#include "Runtime/Rendering/CullingParameters.h"
#include "Runtime/Rendering/RendererScene.h"

class BaseRenderer;
class Shader;
struct OcclusionVisibility;
struct ShadowCullData;

struct VisibleRenderer
{
    Matrix4x4f worldMatrix;
    AABB worldAABB;
    AABB localAABB;
    float invScale;     // non-finite when the renderer went away during this render
    int transformType;
    BaseRenderer* renderer; // null when the renderer went away during this render
    float lodFade;      // 0 outside a LOD group, else the group's fade
};

class CullResults
{
public:
    CullResults();
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // One index list per source with capacity for each of its nodes (16-byte aligned).
    void AllocateVisibleLists(const CullingParameters& params);
    // The visible lists, and with a tome the occlusion visibility over the static list and the
    // tome's clusters.
    void SetupOcclusion(const OcclusionTome* tome, const CullingParameters& params);
    // Refreshes dirty renderers and copies their transform data into the records; a record whose
    // node lost its renderer (destroyed in "OnWillRenderObject") gets a null renderer.
    void UpdateVisibleTransforms(const CullingParameters& params);

    VisibleNodeList visibleLists[kVisibleListCount];
    OcclusionVisibility* occlusionVisibility;
    DynamicArray<VisibleRenderer> visibleRenderers;
    // Source and index of each record's node, parallel to visibleRenderers.
    DynamicArray<int> visibleSources;
    DynamicArray<int> visibleNodeIndices;
    // The camera's lights; per visible renderer the ascending indices of the lights that touch
    // it, back to back, starting at lightOffsets[i] (visible count + 1 entries, the last the
    // total); the indices of the active lights that cast shadows in this render.
    ActiveLights activeLights;
    DynamicArray<uint32_t> lightIndices;
    DynamicArray<uint32_t> lightOffsets;
    DynamicArray<uint32_t> shadowedLights;

    // What the camera writes: the effective rendering path, the replacement shader with its tag
    // ID and has-tag flag, the shadow-cull record (freed with the results through the shadow-
    // culling row), and culled, which Camera::Render requires.
    int renderingPath;
    Shader* replacementShader;
    int replacementTagID;
    bool hasReplacementTag;
    ShadowCullData* shadowCullData;
    bool isCulled;
    // Storage the culling input points into for this render: the LOD masks and fades of every LOD
    // group, and the tree renderers the terrain manager collects.
    DynamicArray<uint32_t> lodMasks;
    DynamicArray<float> lodFades;
    DynamicArray<SceneNode> treeNodes;
    DynamicArray<AABB> treeBounds;

private:
    void FreeVisibleLists();
    void* m_OcclusionBuffer;
};

// Sends "OnWillRenderObject" to a renderer's component; filled from above by the renderers.
typedef void (*SendWillRenderObjectFn)(BaseRenderer* renderer);
void SetSendWillRenderObjectHook(SendWillRenderObjectFn hook);
// Under the renderer scene's add/remove lock, "OnWillRenderObject" to each renderer in order.
void SendWillRenderObject(const DynamicArray<BaseRenderer*>& renderers);

// The light step of CullScene (lights, per-renderer light lists, shadowed lights); filled from
// above by the lighting code. Without it CullScene culls no lights.
typedef void (*SetupLightsAndShadowsFn)(const CullingParameters& params, CullResults& results);
void SetSetupLightsAndShadowsHook(SetupLightsAndShadowsFn hook);
SetupLightsAndShadowsFn GetSetupLightsAndShadowsHook();

// Node culling (with occlusion when the flag is set), the visible records, the scene's visibility
// notices, "OnWillRenderObject", then the transform copy.
void CullScene(CullingParameters& params, CullResults& results);

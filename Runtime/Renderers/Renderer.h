#pragma once

// Class 25, the base of every scene renderer component: the material list, the static-batching
// subset indices and root, light-probe use, sorting layer and order, membership in the renderer
// scene and the became-visible/invisible notifications. Renderers never enter or leave the scene
// inside a setter that could run during culling: they queue themselves in the pending-update list,
// which UpdateAllPendingRenderers walks once per frame before the cameras render. Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/ObjectListNode.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/BaseRenderer.h"

#include <string>

class LODGroup;
class Material;
struct MaterialPropertyBlock;

// Material counts and subset indices are held in 16 bits by the render queues.
enum { kMaxRendererMaterialCount = 65535 };

class Renderer : public Component, public BaseRenderer
{
    VOREL_OBJECT_CLASS(Renderer, Component)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    Renderer(RendererType type, MemoryLabel label, ObjectCreationMode mode);
    ~Renderer() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    // Reset after create: one material slot.
    void ResetAfterCreate() override;
    void MessageMaskChanged(uint32_t mask) override;
    void Deactivate(int operation) override;

    // BaseRenderer operations.
    void RendererBecameVisible() override { BecameVisible(); }
    void RendererBecameInvisible() override { BecameInvisible(); }
    int GetLayer() const override;
    void UpdateTransformInfo() override;
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    // No bounds check: callers check the count.
    PPtr<Material> GetMaterial(int index) const override { return m_Materials[index]; }
    int GetSubsetIndex(int materialIndex) const override;
    void SetSceneHandle(int handle) override { m_SceneHandle = handle; }

    virtual void BecameVisible();
    virtual void BecameInvisible();
    // Recomputes the local bounds; each concrete renderer supplies its own.
    virtual void UpdateLocalAABB() {}
    virtual void SetSubsetIndex(int materialIndex, int subset);
    // The pending-update step: joins, refreshes or leaves the scene.
    virtual void UpdateRenderer();

    // Materials.
    void SetMaterialCount(int count);
    // An index outside 0 .. count - 1 logs an error and writes nothing.
    void SetMaterial(PPtr<Material> material, int index);
    // This renderer's own instance of the material at index, stored there (growing the count).
    Material* GetMaterialInstance(int index, bool quiet);
    const DynamicArray<PPtr<Material>>& GetMaterialArray() const { return m_Materials; }
    const DynamicArray<uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }
    // The script form: grows the count to index + 1 (refused above the 16-bit limit).
    void ScriptSetSubsetIndex(int index, int subset);
    void ClearSubsetIndices();

    // Static batching and transforms.
    PPtr<Transform> GetStaticBatchRoot() const { return m_StaticBatchRoot; }
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; }
    bool IsPartOfStaticBatch() const { return !m_SubsetIndices.empty(); }
    Transform& GetTransformForRendering() const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    static Transform* GetIdentityTransform();

    // Light probes.
    bool GetUseLightProbes() const { return m_UseLightProbes; }
    void SetUseLightProbes(bool use) { m_UseLightProbes = use; }
    PPtr<Transform> GetLightProbeAnchor() const { return m_LightProbeAnchor; }
    void SetLightProbeAnchor(PPtr<Transform> anchor) { m_LightProbeAnchor = anchor; }
    Vector3f GetLightProbeInterpolationPosition(const Vector3f& worldPosition) const;
    int& GetLastLightProbeTetIndex() { return m_LastLightProbeTetIndex; }

    // Property block.
    MaterialPropertyBlock& EnsurePropertyBlock();
    void SetPropertyBlock(const MaterialPropertyBlock& block);
    void GetPropertyBlock(MaterialPropertyBlock& out) const;
    void ClearPropertyBlock();

    // Lightmap.
    void SetLightmapIndexInt(int index) { BaseRenderer::SetLightmapIndex(index); }
    void SetLightmapTilingOffset(const Vector4f& tilingOffset);

    // Sorting.
    uint32_t GetSortingLayerID() const;
    void SetSortingLayerID(uint32_t userID);
    std::string GetSortingLayerName() const;
    void SetSortingLayerName(const std::string& name);
    int GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int order);
    int GetSortingLayerIndex() const { return m_SortingLayerIndex; }
    uint32_t GetSortingLayerUniqueID() const { return m_SortingLayerID; }

    // Scene membership.
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    bool GetSceneVisibility() const { return m_SceneVisibility; }
    void SetSceneVisibility(bool visible);
    void SetInUpdateList(bool inList);
    bool IsInUpdateList() const { return m_RenderersListNode.IsInList(); }
    // Marks the bounds dirty and queues the scene node for a refresh.
    void SetDirty();
    void SetTransformDirty() { m_TransformDirty = true; }
    bool IsVisibleInScene() const { return m_IsVisibleInScene; }
    bool IsInScene() const { return m_SceneHandle != -1; }
    int GetSceneHandle() const { return m_SceneHandle; }
    bool ShouldBeInScene() const;
    void RemoveFromScene();
    void UpdateSceneNode();
    LODGroup* GetLODGroup() const { return m_LODGroup; }
    void SetLODGroup(LODGroup* group) { m_LODGroup = group; }
    // The renderer's bounds in its own space (before the rendering transform's scale), for the
    // bounds of LOD groups.
    bool GetObjectLocalBounds(AABB& out);

    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();

    template<class TransferFunction>
    void TransferRendererFields(TransferFunction& transfer);

private:
    void UpdateLayeringValue();
    void ApplySubsetIndexRule();

    int m_SceneHandle;
    ObjectListNode<Renderer> m_RenderersListNode;
    DynamicArray<PPtr<Material>> m_Materials;
    DynamicArray<uint32_t> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    LODGroup* m_LODGroup;
    bool m_Enabled;
    bool m_SceneVisibility;
    bool m_UseLightProbes;
    PPtr<Transform> m_LightProbeAnchor;
    int m_LastLightProbeTetIndex;
    uint32_t m_SortingLayerID;
    int16_t m_SortingOrder;
    int16_t m_SortingLayerIndex;
};

// Walks the pending-update list once; a renderer that relinks itself is updated at the next walk.
void UpdateAllPendingRenderers();
// Renderers waiting for UpdateAllPendingRenderers (tests and diagnostics).
int GetPendingRendererCount();

// Class 17: an empty component kept so that old scene data still loads.
class Pipeline : public Component
{
    VOREL_OBJECT_CLASS(Pipeline, Component)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    Pipeline(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
};

template<class TransferFunction>
void Pipeline::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferRendererFields(transfer);
}

template<class TransferFunction>
void Renderer::TransferRendererFields(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled", kMetaHideInEditor);
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", 0x800001u);
    transfer.Transfer(m_LightmapST, "m_LightmapTilingOffset", 0x800001u);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", kMetaHideInEditor);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kMetaHideInEditor);
    transfer.Transfer(m_UseLightProbes, "m_UseLightProbes");
    transfer.Align();
    transfer.Transfer(m_LightProbeAnchor, "m_LightProbeAnchor");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kMetaHideInEditor);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kMetaHideInEditor);
    transfer.Align();
}

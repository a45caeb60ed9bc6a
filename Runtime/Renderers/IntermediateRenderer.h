#pragma once

// Transient renderers for immediate draws: one mesh subset with one material at a fixed matrix,
// living for one frame (queued without a camera) or one render of one camera. They are never
// components and never enter the renderer scene; their list deletes them when it is cleared.
// Main thread only.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/ObjectUsers.h"

class IntermediateRendererList;
class Mesh;

class IntermediateRenderer : public BaseRenderer, public ObjectUser
{
public:
    explicit IntermediateRenderer(RendererType type);
    ~IntermediateRenderer() override;

    // Matrix, bounds, material, layer (0 unless 0..31) and shadow flags; counts as visible at once
    // and never recomputes its bounds.
    void Initialize(const Matrix4x4f& matrix, const AABB& localBounds, PPtr<Material> material, int layer,
                    bool castShadows, bool receiveShadows);
    // Copies the block into the renderer's own and points the base at it.
    void SetPropertyBlock(const MaterialPropertyBlock& block);

    void UpdateTransformInfo() override {}
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return m_Material; }
    uint32_t GetLayerMask() const { return unsigned(m_Layer) < 32u ? 1u << m_Layer : 0u; }
    bool IsVisible() const { return m_IsVisibleInScene; }

protected:
    PPtr<Material> m_Material;
    MaterialPropertyBlock m_Properties;
    int m_Layer;
};

class MeshIntermediateRenderer : public IntermediateRenderer
{
public:
    MeshIntermediateRenderer();
    ~MeshIntermediateRenderer() override;

    // Links the renderer into the mesh's user list; a negative submesh, or one not below the
    // mesh's submesh count, becomes 0.
    void Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds, PPtr<Material> material,
                    int layer, bool castShadows, bool receiveShadows, int submeshIndex);
    // Draws the renderer's own submesh (the argument is not used); nothing without a mesh.
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    // The mesh is being destroyed: the renderer stays and draws nothing.
    void OnAssetDeleted() override { m_Mesh = nullptr; }

    Mesh* GetMesh() const { return m_Mesh; }
    int GetSubmeshIndex() const { return m_SubmeshIndex; }

    // Storage from the "MeshIntermediateRenderer" pool (65,536-byte bubbles).
    static void* operator new(size_t size);
    static void operator delete(void* block);
    // Blocks taken from the pool and not yet returned.
    static size_t GetLiveBlockCount();

private:
    Mesh* m_Mesh;
    int m_SubmeshIndex;
};

// Queues a mesh draw into the camera's own list, or into the renderer scene's shared list when
// cameraList is null. The layer is stored unclamped in the node's list entry only after the
// renderer clamped it (the node records the renderer's layer).
MeshIntermediateRenderer* DrawMeshIntermediate(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material,
                                               int layer, bool castShadows, bool receiveShadows, int submeshIndex,
                                               IntermediateRendererList* cameraList);

#pragma once

// Class 23: draws the filter's mesh with the renderer's materials, one submesh per slot. It
// watches the mesh for changes, keeps its bounds, draws single subsets for the render loops and
// runs of subsets collected by the draw batcher as static batches, dynamic batches or single
// draws. Under a non-uniform scale it draws a private copy with the scale baked in.
// Main thread only. Final: the batching loops call its accessors directly.

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/Renderer.h"

struct BatchEntry;

class MeshRenderer final : public Renderer
{
    VOREL_OBJECT_CLASS(MeshRenderer, Renderer)

public:
    MeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~MeshRenderer() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void Deactivate(int operation) override;
    void UpdateLocalAABB() override;
    void SetSubsetIndex(int materialIndex, int subset) override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    int GetStaticBatchIndex() const override;
    uint32_t GetMeshID() const override;

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_MeshReference; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    // The mesh actually drawn: the cached mesh, or its scaled copy under a non-uniform scale.
    Mesh* GetMeshForRendering()
    {
        // Without a copy and with the scale unchanged the cached mesh is drawn (the batcher asks
        // for every entry).
        if (!m_ScaledMeshDirty && !m_ScaledMesh)
            return m_CachedMesh;
        return UpdateMeshForRendering();
    }
    // The scaled copy, null when there is none (tests and diagnostics).
    Mesh* GetScaledMesh() const;
    // Draws a run of batcher entries (all mesh renderers) with one channel assignment.
    static void RenderMultiple(const BatchEntry* entries, size_t count, const ChannelAssigns& channels);

    void UpdateCachedMesh();
    void DestroyScaledMesh();
    void OnTransformChanged(int mask);
    void OnMeshModified(bool contentsChanged);
    void OnMeshDeleted() { m_CachedMesh = nullptr; }

    static void InitializeClass();

private:
    struct ScaledMesh;

    Mesh* UpdateMeshForRendering();

    ObjectListNode<Object> m_MeshNode;
    Mesh* m_CachedMesh;
    PPtr<Mesh> m_MeshReference;
    ScaledMesh* m_ScaledMesh;
    bool m_ScaledMeshDirty;
    bool m_MeshWasModified;
};

// Whether a mesh's submesh may join a dynamic batch: no stream compression, indices present, at
// most 300 vertices and at most 900 vertex attributes.
bool CanDynamicBatch(const Mesh& mesh, uint32_t sourceChannels, uint32_t vertexCount);
// The submesh at the index, clamped to the last one.
const SubMesh& GetMeshSubMesh(const Mesh& mesh, int index);

#pragma once

// The tree renderer of one terrain and camera: its record, and the billboards it draws for far
// trees. Each tree gives four vertices at its own world position; the billboard shader
// ("Hidden/TerrainEngine/BillboardTree") spreads them with the imposter camera's basis, which
// SetBillboardCameraParameters puts into the property block. A far leaf of the spatial tree keeps
// one pre-built mesh (UseLeafBillboardMesh), re-ordered far-to-near only when the camera enters
// another of the leaf's nine view sectors (SortLeafBillboards); single billboards are rebuilt in
// every pass into one dynamic mesh per 16,384 trees (the 16-bit index limit). The camera pass that
// classifies trees, the mesh trees and the renderer's creation and reloads live beside these
// members. Main thread only.

#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/ChunkedAllocator.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Terrain/TreeBinaryTree.h"
#include "Runtime/Terrain/TreeImposterAtlas.h"

#include <memory>
#include <vector>

class Camera;
class Light;
class Material;
class Mesh;
class TreeDatabase;

// A mesh-tree renderer: an intermediate renderer that lives in its tree renderer's chunked
// storage and is destroyed in place, never freed on its own.
class TreeMeshIntermediateRenderer : public MeshIntermediateRenderer
{
public:
    static void* operator new(size_t, void* storage) { return storage; }
    static void operator delete(void*, void*) {}
    static void operator delete(void*) {}
    // Kept across passes, the renderer takes each pass's layer.
    void SetLayer(int layer) { m_Layer = layer; }
};

class TreeRenderer
{
public:
    // Trees of one single-billboard mesh: four vertices each stay within 16-bit indices.
    enum
    {
        kMaxBillboardsPerMesh = 16384,
        kBillboardMeshHideFlags = 4,
        kMaxTreesPerLeaf = 500
    };

    // Per view sector 0-8 (3 x 3 around a leaf's box, 4 inside): the sort direction in x and z.
    static const Vector3f kViewSectorDirections[9];
    // The sector of a camera position against a box: column 0-2 along x, row 0/3/6 along z
    // (larger z first).
    static int ComputeViewSector(const Vector3f& cameraPosition, const AABB& box);

    TreeRenderer() = default;

    // The camera pass and its data. Construct fills the record for a database (nothing to draw
    // without prototypes that have a material); Destroy frees every mesh, material, renderer and
    // chunk it holds. Render classifies the trees for one camera, sets the tree lights, draws the
    // billboards and re-parameterises the mesh trees that CollectTreeRenderers hands to the camera.
    void Construct(TreeDatabase* database, const Vector3f& terrainSize, const Vector3f& terrainPosition,
                   int lightmapIndex);
    void Destroy();
    void Render(Camera& camera, const std::vector<Light*>& lights, float billboardDistance, float treeDistance,
                float crossFadeLength, int maxFullLODCount, int layer);
    // The classification step of Render (the root and database must be there): fills meshTrees,
    // billboardLeaves and the single billboards for the camera; true when the atlas is valid.
    bool ClassifyTrees(Camera& camera, float billboardDistance, float treeDistance, float crossFadeLength);
    void ReloadTrees();
    void InjectTree();
    void CollectTreeRenderers(DynamicArray<SceneNode>& nodes, DynamicArray<AABB>& bounds) const;

    // One renderer record per instance (in index order), its renderers from rendererStorage.
    void CreateMeshTreeRenderers(int instanceIndex);
    void DestroyMeshTreeRenderers();
    void UpdateMeshTrees(Camera& camera, int layer);
    // The eight global tree-light properties from the first four lights.
    static void SetTreeLights(const std::vector<Light*>& lights);

    // Single billboards of the last pass (farthest first), for inspection.
    const std::vector<int>& GetLastSingleBillboards() const { return m_SingleBillboards; }
    // Destroys the mesh-tree renderers, the owned meshes, the billboard material, the spatial tree
    // and the atlas.
    ~TreeRenderer();
    TreeRenderer(const TreeRenderer&) = delete;
    TreeRenderer& operator=(const TreeRenderer&) = delete;

    // Fills mesh with the billboards of the instance list (four vertices per tree, bounds from
    // the trees' boxes); with withTriangles also submesh 0's triangles in list order.
    void GenerateBillboardMesh(Mesh& mesh, const std::vector<int>& instanceList, bool withTriangles);
    // Makes sure the leaf has its billboard mesh (built without triangles, to be sorted) and
    // records it as drawn in this pass.
    void UseLeafBillboardMesh(TreeBinaryTree& leaf);
    // Orders the leaf mesh's triangles for its view sector, farthest trees first; nothing when
    // they are already ordered for that sector.
    void SortLeafBillboards(TreeBinaryTree& leaf);
    // The single billboards of this pass (farthest first) drawn through the renderer's dynamic
    // meshes; an empty list makes no mesh. Only with a supported atlas.
    void DrawSingleBillboards(const std::vector<int>& instanceList, Camera& camera, int layer);
    // The camera basis, the pitch factors and the tree distance for the billboard draws; an
    // unsupported atlas leaves the block as it was.
    void SetBillboardCameraParameters(Camera& camera);
    // Queues the mesh for this camera only with the billboard material and a copy of the block.
    void DrawBillboardMesh(Mesh& mesh, Camera& camera, int layer);

    // Index writes of SortLeafBillboards since creation (a re-order costs one).
    int GetLeafSortCount() const { return m_LeafSortCount; }

    // The record (read and written by the camera pass).
    MaterialPropertyBlock propertyBlock;
    TreeDatabase* database = nullptr;
    Material* billboardMaterial = nullptr;
    Vector3f terrainSize = Vector3f(0, 0, 0);
    Vector3f terrainPosition = Vector3f(0, 0, 0);
    std::unique_ptr<TreeBinaryTree> root;
    float sqrTreeDistance = 0;
    float crossFadeLength = 0;
    float sqrMeshDistance = 0;
    int lightmapIndex = -1;
    // The first single-billboard mesh; passes with more than 16,384 single billboards add the
    // further ones in order.
    Mesh* singleBillboardMesh = nullptr;
    std::vector<Mesh*> moreSingleBillboardMeshes;
    std::vector<int> meshTrees;
    std::vector<TreeBinaryTree*> billboardLeaves;
    std::unique_ptr<TreeImposterAtlas> imposterAtlas;
    // The mesh-tree renderers of each instance: (first node index, count), (-1, 0) for none.
    struct InstanceRenderers
    {
        int firstNode = -1;
        int count = 0;
    };
    std::vector<SceneNode> sceneNodes;
    std::vector<AABB> rendererBounds;
    std::vector<InstanceRenderers> instanceRenderers;
    ChunkedAllocator rendererStorage{8192, kMemTerrain};

private:
    void Classify(TreeBinaryTree* node, const Vector3f& cameraPosition, const Plane* planes);
    Mesh* NewBillboardMesh(bool dynamic);

    std::vector<uint16_t> m_Indices;
    std::vector<std::pair<float, int>> m_SortKeys;
    int m_LeafSortCount = 0;
    std::vector<int> m_SingleBillboards;
    std::vector<Mesh*> m_PrototypeMeshes;  // UpdateMeshTrees' per-pass resolves
};

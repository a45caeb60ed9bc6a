#pragma once

// Draws the heightmap of one terrain data for one camera: one record per quad-tree node, a
// per-frame selection of the drawn nodes from the camera distance, the node's geometric error and
// the allowed pixel error, balancing that keeps neighbouring patches (also of linked terrains) at
// most one level apart, and one queued patch renderer per drawn node and material. Node vertex
// buffers live across frames and go back to a pool. Main thread only.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainPatch.h"

#include <memory>
#include <vector>

class Camera;
class Material;
class SplatMaterialSet;
class TerrainData;
class VBO;

enum TerrainNodeState
{
    kNodeHidden = 0,
    kNodeSplit = 1,
    kNodeDrawn = 2
};

enum TerrainNodeFlags
{
    kNodeNear = 1,          // drawn with the splat materials rather than the base map
    kNodeVerticesDirty = 2,
    kNodeIndicesDirty = 4
};

struct TerrainNode
{
    VBO* buffer = nullptr;
    PatchDrawRecord draw;
    int stitchFlags = -1; // the flags built into the buffer's indices
    float error = 0;
    uint8_t state = kNodeHidden;
    uint8_t previousState = kNodeHidden;
    int x = 0, y = 0, level = 0;
    AABB worldBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    uint8_t flags = 0;
};

class TerrainRenderer
{
public:
    TerrainRenderer(int terrainDataInstanceID, const Vector3f& position, int lightmapIndex);
    ~TerrainRenderer();
    TerrainRenderer(const TerrainRenderer&) = delete;
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    void SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right, TerrainRenderer* bottom);
    void SelectLOD(Camera& camera, int maximumLOD, float pixelError, float basemapDistance);
    // After every linked terrain has selected.
    void FixNeighborLevels();
    void Render(Camera* camera, int layer, bool castShadows, Material* templateMaterial);

    // The node, following neighbour links outside this terrain; null past the links or when the
    // terrain holding the place has fewer levels.
    TerrainNode* FindNode(int x, int y, int level);
    TerrainNode* FindNode(int x, int y, int level, TerrainRenderer*& owner);
    // The stitch flags a drawn node gets from its neighbours' states.
    int ComputeStitchFlags(const TerrainNode& node);
    // The node of the same level in the direction (0 left, 1 right, 2 top, 3 bottom), through the
    // links across the border; null where FindNode finds none.
    const TerrainNode* FindSameLevelNeighbor(const TerrainNode& node, int direction)
    {
        // Inside this terrain a direct lookup in the node's level; across the border the links lead.
        static const int kDX[4] = {-1, 1, 0, 0}, kDY[4] = {0, 0, 1, -1};
        const int x = node.x + kDX[direction], y = node.y + kDY[direction];
        const int side = 1 << (m_Levels - node.level);
        if (unsigned(x) < unsigned(side) && unsigned(y) < unsigned(side))
            return &m_Nodes[size_t(m_LevelOffset[node.level] + x + y * side)];
        return FindNode(x, y, node.level);
    }

    void ReloadAll();
    void RefreshErrors();
    void RefreshBounds();
    void ReleaseBuffers();
    void RestoreBuffers() {}

    // The buffer a queued patch draws from, its vertices and indices brought up to date.
    VBO* PrepareNode(TerrainNode& node);

    int GetLevels() const { return m_Levels; }
    int GetFinestLevel() const { return m_FinestLevel; }
    float GetDistanceScale() const { return m_DistanceScale; }
    std::vector<TerrainNode>& GetNodes() { return m_Nodes; }
    TerrainNode* GetRoot() { return m_Nodes.empty() ? nullptr : &m_Nodes.back(); }
    TerrainNode* GetNode(int x, int y, int level)
    {
        if (unsigned(level) > unsigned(m_Levels) || m_Nodes.empty())
            return nullptr;
        const int side = 1 << (m_Levels - level);
        if (unsigned(x) >= unsigned(side) || unsigned(y) >= unsigned(side))
            return nullptr;
        return &m_Nodes[size_t(m_LevelOffset[level] + x + y * side)];
    }
    size_t GetFreeBufferCount() const { return m_FreeBuffers.size(); }
    const std::vector<VBO*>& GetFreeBuffers() const { return m_FreeBuffers; }
    // The patch renderers queued by this renderer and still alive.
    size_t GetQueuedCount() const { return m_Link->renderers; }
    QueuedPatchLink& GetQueuedLink() { return *m_Link; }
    HeightmapNeighbors GetNeighborIDs() const;
    int GetTerrainDataID() const { return m_TerrainData; }
    // The index the patches queued from now on carry.
    void SetLightmapIndex(int index) { m_LightmapIndex = index; }
    int GetLightmapIndex() const { return m_LightmapIndex; }
    TerrainRenderer* GetNeighbor(int direction) const { return m_Neighbors[direction]; }

private:
    // Unbinds every patch renderer queued so far (a new link for those queued from now on).
    void DetachQueued();

    TerrainData* ResolveTerrainData() const;
    void BuildNodes();
    void SelectNode(TerrainNode& node);
    void HideDescendants(const TerrainNode& node);
    void MarkDrawn(TerrainNode& node);
    void FixNode(TerrainNode& node);
    // Makes a hidden node drawn, splitting its parent first when needed.
    void ForceDrawn(TerrainRenderer& owner, TerrainNode& node);
    // stitch: the node's stitch flags (used when it is drawn), known from its parent's walk.
    void RenderNode(TerrainNode& node, int stitch);
    void ReleaseDescendants(const TerrainNode& node);
    void QueueNode(TerrainNode& node);
    void ReturnBuffer(TerrainNode& node);
    VBO* TakeBuffer();
    void DeletePooledBuffers();
    // Child i of a node above level 0.
    TerrainNode* Child(const TerrainNode& node, int i)
    {
        const int level = node.level - 1;
        const int side = 1 << (m_Levels - level);
        return &m_Nodes[size_t(m_LevelOffset[level] + 2 * node.x + (i & 1) + (2 * node.y + (i >> 1)) * side)];
    }

    // By stitch direction: left (-x), right (+x), top (+z), bottom (-z).
    TerrainRenderer* m_Neighbors[4] = {};
    Vector3f m_Scale = Vector3f(1, 1, 1);
    int m_Levels = 0;
    int m_LevelOffset[Heightmap::kMaxLevels + 1] = {};
    std::vector<TerrainNode> m_Nodes;
    std::unique_ptr<SplatMaterialSet> m_SplatMaterials;
    Vector3f m_Position;
    // Per-frame selection.
    Vector3f m_CameraPosition = Vector3f(0, 0, 0);
    int m_FinestLevel = 0;
    float m_DistanceScale = 0;
    float m_SqrBasemapDistance = 0;
    // Per-frame rendering.
    int m_Layer = 0;
    Camera* m_Camera = nullptr;
    bool m_CastShadows = false;
    Material* m_BasemapMaterial = nullptr;
    int m_SplatMaterialCount = 0;
    Material** m_SplatMaterialArray = nullptr;
    Matrix4x4f m_Matrix; // translation by the terrain position

    int m_TerrainData;
    int m_LightmapIndex;
    std::vector<VBO*> m_FreeBuffers;
    // Shared with the patch renderers queued since the node records were built.
    QueuedPatchLink* m_Link;
};

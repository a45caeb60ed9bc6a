#pragma once

// Terrain patches: every drawn quad-tree node is a grid of 17 x 17 vertices (vertex (x, z) has
// index 17 * x + z) in its own vertex buffer, drawn with one of 16 shared index strips. A strip's
// flags hold one bit per edge: set, the edge is at full resolution; clear, the neighbour across it
// is one level coarser and the edge uses only its even vertices. Main thread only.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Renderers/IntermediateRenderer.h"

#include <cstdint>
#include <vector>

class Camera;
class Heightmap;
class TerrainRenderer;
class VBO;
struct HeightmapNeighbors;
struct TerrainNode;

enum TerrainPatchEdge
{
    kPatchEdgeLeft = 1,   // x = 0
    kPatchEdgeRight = 2,  // x = 16
    kPatchEdgeTop = 4,    // z = 16
    kPatchEdgeBottom = 8, // z = 0
    kPatchEdgesAll = 15
};

enum
{
    kPatchSide = 17,
    kPatchVertexCount = kPatchSide * kPatchSide,
    // Position, normal and texture coordinate, all floats.
    kPatchVertexStride = 32
};

// What a node's vertex buffer draws with.
struct PatchDrawRecord
{
    const uint16_t* indices = nullptr;
    int indexCount = 0;
    GfxPrimitiveType topology = kPrimitiveTriangleStrip;
    int vertexCount = 0;
    AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
};

// The triangle list of the flags (& 15) before it becomes a strip: three vertex indices per
// triangle, all with one winding.
void BuildPatchTriangleList(int flags, std::vector<uint32_t>& out);
// The cached strip of the flags (& 15), built on first use; null with count 0 when the list could
// not be turned into a strip.
const uint16_t* GetPatchIndexStrip(int flags, int& count);
// Fills the interleaved vertices of node (x, y, level) into the buffer (positions relative to the
// terrain origin) and the draw record's vertex count and box.
void BuildPatchVertices(const Heightmap& heightmap, VBO& buffer, PatchDrawRecord& record, int x, int y, int level,
                        const HeightmapNeighbors& neighbors);
// Writes the same vertices into out (kPatchVertexCount x 8 floats): the upload's source.
void WritePatchVertices(const Heightmap& heightmap, float* out, int x, int y, int level,
                        const HeightmapNeighbors& neighbors);
// Uploads the flags' strip as the buffer's indices and stores it in the record.
void BuildPatchIndices(VBO& buffer, PatchDrawRecord& record, int flags);

// What the patch renderers a terrain renderer queued share with it: the terrain renderer (null
// once it is gone or has rebuilt its node records) and how many of them are alive. The last of
// owner and renderers to let go frees it.
struct QueuedPatchLink
{
    TerrainRenderer* owner = nullptr;
    size_t renderers = 0;
};

// Draws one patch of one terrain renderer's node with one material, for one frame.
class QuadTreeNodeRenderer : public MeshIntermediateRenderer
{
public:
    QuadTreeNodeRenderer() {}
    ~QuadTreeNodeRenderer() override;

    // Made in the pool, initialized without a mesh (submesh 0) and added to the camera's list (the
    // shared list without a camera) with its layer.
    static QuadTreeNodeRenderer* Create(const Matrix4x4f& matrix, const AABB& bounds, PPtr<Material> material,
                                        int layer, bool castShadows, bool receiveShadows, Camera* camera);
    // Binds the renderer to its terrain renderer and node; null for either draws nothing. The
    // renderer holds the terrain renderer's link, so it is unbound when the terrain renderer goes.
    void SetNode(TerrainRenderer* owner, TerrainNode* node);
    TerrainRenderer* GetOwner() const { return m_Link ? m_Link->owner : nullptr; }
    TerrainNode* GetNode() const { return GetOwner() ? m_Node : nullptr; }

    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // Storage from the "QuadTreeNodeRenderer" pool (65,536-byte bubbles).
    static void* operator new(size_t size);
    static void operator delete(void* block);
    static size_t GetLiveBlockCount();

private:
    void ReleaseLink();

    QueuedPatchLink* m_Link = nullptr;
    TerrainNode* m_Node = nullptr;
};

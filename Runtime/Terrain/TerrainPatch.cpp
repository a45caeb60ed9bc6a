#include "Runtime/Terrain/TerrainPatch.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Memory/MemoryPool.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Geometry/VertexRecords.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Meshes/TriangleStrip.h"
#include "Runtime/Rendering/IntermediateRendererList.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainRenderer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace TerrainPatchDetail
{
struct Strip
{
    uint16_t* indices = nullptr;
    int count = 0;
    bool built = false;
};
Strip* s_Strips = nullptr;

MemoryPool* s_Pool = nullptr;
size_t s_LiveBlocks = 0;

void CreateTables()
{
    if (s_Strips == nullptr)
        s_Strips = new Strip[16];
    if (s_Pool == nullptr)
        s_Pool = new MemoryPool(true, "QuadTreeNodeRenderer", sizeof(QuadTreeNodeRenderer), 65536, kMemRenderer);
}

void DestroyTables()
{
    if (s_Strips)
    {
        for (int i = 0; i < 16; ++i)
            delete[] s_Strips[i].indices;
        delete[] s_Strips;
        s_Strips = nullptr;
    }
    // Renderers still queued (a list not yet cleared) keep the pool.
    if (s_LiveBlocks == 0)
    {
        delete s_Pool;
        s_Pool = nullptr;
    }
}

struct Registration
{
    Registration() { AddStaticInitCleanupCallbacks(&CreateTables, &DestroyTables); }
} s_Registration;

inline uint32_t Vertex(int x, int z)
{
    return uint32_t(kPatchSide * x + z);
}

// Appends the triangle with the interior triangles' winding: (x, z) coordinates turning clockwise
// seen from +y, as (0, 0), (0, 1), (1, 1) does.
void AddTriangle(std::vector<uint32_t>& out, int ax, int az, int bx, int bz, int cx, int cz)
{
    const int cross = (bx - ax) * (cz - az) - (bz - az) * (cx - ax);
    if (cross > 0)
        std::swap(bx, cx), std::swap(bz, cz);
    out.push_back(Vertex(ax, az));
    out.push_back(Vertex(bx, bz));
    out.push_back(Vertex(cx, cz));
}

// Edge e's coordinates: s along the edge, d the depth from it.
void EdgePoint(int edge, int s, int d, int& x, int& z)
{
    switch (edge)
    {
    case 0: x = d, z = s; break;       // x = 0
    case 1: x = 16 - d, z = s; break;  // x = 16
    case 2: x = s, z = 16 - d; break;  // z = 16
    default: x = s, z = d; break;      // z = 0
    }
}
} // namespace TerrainPatchDetail

using namespace TerrainPatchDetail;

void BuildPatchTriangleList(int flags, std::vector<uint32_t>& out)
{
    out.clear();
    flags &= 15;
    const bool stitched[4] = {(flags & 1) == 0, (flags & 2) == 0, (flags & 4) == 0, (flags & 8) == 0};
    // Interior quads: those no stitched edge row covers.
    for (int x = 0; x < 16; ++x)
        for (int z = 0; z < 16; ++z)
        {
            if ((x == 0 && stitched[0]) || (x == 15 && stitched[1]) || (z == 15 && stitched[2]) ||
                (z == 0 && stitched[3]))
                continue;
            AddTriangle(out, x, z, x, z + 1, x + 1, z + 1);
            AddTriangle(out, x, z, x + 1, z + 1, x + 1, z);
        }
    // The edge at s = 0 and at s = 16 of each edge meets these edges (both stitched: a corner).
    static const int kStartEdge[4] = {3, 3, 0, 0};
    static const int kEndEdge[4] = {2, 2, 1, 1};
    for (int e = 0; e < 4; ++e)
    {
        if (!stitched[e])
            continue;
        for (int k = 0; k < 8; ++k)
        {
            if ((k == 0 && stitched[kStartEdge[e]]) || (k == 7 && stitched[kEndEdge[e]]))
                continue;
            int i0x, i0z, e0x, e0z, i1x, i1z, e2x, e2z, i2x, i2z;
            EdgePoint(e, 2 * k, 1, i0x, i0z);
            EdgePoint(e, 2 * k, 0, e0x, e0z);
            EdgePoint(e, 2 * k + 1, 1, i1x, i1z);
            EdgePoint(e, 2 * k + 2, 0, e2x, e2z);
            EdgePoint(e, 2 * k + 2, 1, i2x, i2z);
            AddTriangle(out, i0x, i0z, e0x, e0z, i1x, i1z);
            AddTriangle(out, e0x, e0z, e2x, e2z, i1x, i1z);
            AddTriangle(out, e2x, e2z, i2x, i2z, i1x, i1z);
        }
    }
    // Corners of two stitched edges: a fan around (1, 1) over the chain.
    static const int kCorners[4][2] = {{0, 3}, {1, 3}, {0, 2}, {1, 2}}; // the x edge, the z edge
    for (const auto& corner : kCorners)
    {
        if (!stitched[corner[0]] || !stitched[corner[1]])
            continue;
        const int cx = corner[0] == 0 ? 0 : 16, cz = corner[1] == 3 ? 0 : 16;
        const int sx = cx == 0 ? 1 : -1, sz = cz == 0 ? 1 : -1;
        static const int kChain[5][2] = {{1, 2}, {0, 2}, {0, 0}, {2, 0}, {2, 1}};
        for (int k = 0; k < 4; ++k)
            AddTriangle(out, cx + sx, cz + sz, cx + sx * kChain[k][0], cz + sz * kChain[k][1],
                        cx + sx * kChain[k + 1][0], cz + sz * kChain[k + 1][1]);
    }
}

const uint16_t* GetPatchIndexStrip(int flags, int& count)
{
    CreateTables();
    Strip& strip = s_Strips[flags & 15];
    if (!strip.built)
    {
        strip.built = true;
        std::vector<uint32_t> list, result;
        BuildPatchTriangleList(flags, list);
        if (Stripify(list.data(), list.size(), result) && !result.empty())
        {
            strip.indices = new uint16_t[result.size()];
            for (size_t i = 0; i < result.size(); ++i)
                strip.indices[i] = uint16_t(result[i]);
            strip.count = int(result.size());
        }
    }
    count = strip.count;
    return strip.indices;
}

void WritePatchVertices(const Heightmap& heightmap, float* out, int x, int y, int level,
                        const HeightmapNeighbors& neighbors)
{
    const int r = 1 << level;
    const Vector3f scale = heightmap.GetScale();
    const int width = heightmap.GetWidth(), height = heightmap.GetHeight();
    const std::vector<int16_t>& samples = heightmap.GetSamples();
    const float heightScale = scale.y / float(Heightmap::kMaxSample);
    const float du = width > 1 ? 1.0f / float(width - 1) : 0.0f;
    const float dv = height > 1 ? 1.0f / float(height - 1) : 0.0f;
    const int baseX = x * 16 * r, baseY = y * 16 * r;
    for (int t = 0; t < kPatchSide; ++t)
    {
        const int sx = baseX + t * r;
        const int cx = sx < 0 ? 0 : (sx >= width ? width - 1 : sx);
        for (int i = 0; i < kPatchSide; ++i, out += 8)
        {
            const int sy = baseY + i * r;
            const int cy = sy < 0 ? 0 : (sy >= height ? height - 1 : sy);
            out[0] = float(r * (x * 16 + t)) * scale.x;
            out[1] = samples.empty() ? 0.0f : float(samples[size_t(cx) * height + cy]) * heightScale;
            out[2] = float(r * (y * 16 + i)) * scale.z;
            if (sx > 0 && sy > 0 && sx < width - 1 && sy < height - 1)
            {
                // Inside the grid the Sobel normal reads only this map's samples: read them directly
                // (the same sums as the heightmap's own, so the border and the interior agree).
                const int16_t* c = samples.data() + size_t(sx) * height + sy;
                auto h = [&](ptrdiff_t dx, ptrdiff_t dy) { return float(c[dx * height + dy]) * scale.y / float(Heightmap::kMaxSample); };
                const float gx = (h(1, -1) + 2 * h(1, 0) + h(1, 1) - h(-1, -1) - 2 * h(-1, 0) - h(-1, 1)) / scale.x;
                const float gz = (h(-1, 1) + 2 * h(0, 1) + h(1, 1) - h(-1, -1) - 2 * h(0, -1) - h(1, -1)) / scale.z;
                const float nx = -gx, ny = 8, nz = -gz;
                const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
                out[3] = nx / length, out[4] = ny / length, out[5] = nz / length;
            }
            else
            {
                const Vector3f n = heightmap.GetNormalWithNeighbors(sx, sy, neighbors);
                out[3] = n.x, out[4] = n.y, out[5] = n.z;
            }
            out[6] = float(baseX) * du + float(t * r) * du;
            out[7] = float(baseY) * dv + float(i * r) * dv;
        }
    }
}

void BuildPatchVertices(const Heightmap& heightmap, VBO& buffer, PatchDrawRecord& record, int x, int y, int level,
                        const HeightmapNeighbors& neighbors)
{
    alignas(32) static float scratch[kPatchVertexCount * 8];
    WritePatchVertices(heightmap, scratch, x, y, level, neighbors);

    VertexBufferData data;
    std::memset(&data, 0, sizeof data);
    data.channels[kVertexChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    data.channels[kVertexChannelNormal] = ChannelInfo{0, 12, kChannelFormatFloat, 3};
    data.channels[kVertexChannelTexCoord0] = ChannelInfo{0, 24, kChannelFormatFloat, 2};
    // The second texture coordinates read the first.
    data.channels[kVertexChannelTexCoord1] = ChannelInfo{0, 24, kChannelFormatFloat, 2};
    data.streams[0].channelMask = kVertexMaskVertex | kVertexMaskNormal | kVertexMaskTexCoord0 | kVertexMaskTexCoord1;
    data.streams[0].stride = kPatchVertexStride;
    data.buffer = reinterpret_cast<uint8_t*>(scratch);
    data.bufferSize = int(sizeof scratch);
    data.vertexCount = kPatchVertexCount;
    buffer.UpdateVertexData(data);
    record.vertexCount = kPatchVertexCount;
    record.bounds = heightmap.GetPatchBounds(x, y, level);
}

void BuildPatchIndices(VBO& buffer, PatchDrawRecord& record, int flags)
{
    int count = 0;
    const uint16_t* strip = GetPatchIndexStrip(flags, count);
    IndexBufferData data;
    data.indices = strip;
    data.count = count;
    data.topologyMask = 1u << kPrimitiveTriangleStrip;
    buffer.UpdateIndexData(data);
    record.indices = strip;
    record.indexCount = count;
    record.topology = kPrimitiveTriangleStrip;
}

QuadTreeNodeRenderer::~QuadTreeNodeRenderer()
{
    ReleaseLink();
}

void QuadTreeNodeRenderer::ReleaseLink()
{
    if (m_Link && --m_Link->renderers == 0 && m_Link->owner == nullptr)
        delete m_Link;
    m_Link = nullptr;
}

QuadTreeNodeRenderer* QuadTreeNodeRenderer::Create(const Matrix4x4f& matrix, const AABB& bounds,
                                                   PPtr<Material> material, int layer, bool castShadows,
                                                   bool receiveShadows, Camera* camera)
{
    QuadTreeNodeRenderer* renderer = new QuadTreeNodeRenderer;
    renderer->Initialize(matrix, nullptr, bounds, material, layer, castShadows, receiveShadows, 0);
    IntermediateRendererList& list =
        camera ? camera->GetIntermediateRenderers() : GetRendererScene().GetIntermediateRenderers();
    list.Add(renderer, renderer->GetLayer());
    return renderer;
}

void QuadTreeNodeRenderer::SetNode(TerrainRenderer* owner, TerrainNode* node)
{
    QueuedPatchLink* link = owner ? &owner->GetQueuedLink() : nullptr;
    if (link != m_Link)
    {
        ReleaseLink();
        m_Link = link;
        if (m_Link)
            ++m_Link->renderers;
    }
    m_Node = node;
}

void QuadTreeNodeRenderer::Render(int, const ChannelAssigns& channels)
{
    TerrainRenderer* owner = GetOwner();
    if (owner == nullptr || m_Node == nullptr)
        return;
    VBO* buffer = owner->PrepareNode(*m_Node);
    if (buffer == nullptr)
        return;
    if (m_CustomProperties)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    const PatchDrawRecord& record = m_Node->draw;
    if (record.indices == nullptr || record.indexCount == 0)
        return;
    buffer->DrawVBO(channels, 0, uint32_t(record.indexCount), record.topology, 0, uint32_t(record.vertexCount));
}

void* QuadTreeNodeRenderer::operator new(size_t size)
{
    if (s_Pool == nullptr)
        CreateTables();
    void* block = s_Pool->Allocate(size);
    if (block == nullptr)
        throw std::bad_alloc();
    ++s_LiveBlocks;
    return block;
}

void QuadTreeNodeRenderer::operator delete(void* block)
{
    if (block == nullptr)
        return;
    s_Pool->Deallocate(block);
    --s_LiveBlocks;
}

size_t QuadTreeNodeRenderer::GetLiveBlockCount()
{
    return s_LiveBlocks;
}

// One detail patch turned into one mesh per render mode. The placement is deterministic: every
// cell re-seeds the database's Xorshift128 generator from the patch, the layer position and the
// cell, so a patch dropped and rebuilt looks the same. Counts are dithered with an 8 x 8 Bayer
// matrix so that a density below 1 thins the grass evenly.

#include "Runtime/Terrain/DetailDatabase.h"

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/PerlinNoise.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Geometry/VertexRecords.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DetailMeshDetail
{
const uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21}};

const int kDetailMeshHideFlags = 13;
const uint32_t kBillboardChannels = 0x3F;
const uint32_t kMeshChannels = 0x1F;

inline float Dither(int j, int i) { return (float(kBayer[j & 7][i & 7]) + 0.5f) / 64.0f; }

// The objects a cell of count c gets at density rho, before the vertex budget.
inline int DitheredCount(int c, float rho, int j, int i) { return int(std::floor(float(c) * rho + Dither(j, i))); }

struct DetailRandom
{
    uint32_t x, y, z, w;
    void Seed(uint32_t s)
    {
        x = s;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
    float Unit() { return float(Next() & 0x7FFFFFu) * (1.0f / 8388608.0f); }
};

inline uint8_t DetailColorByte(float v)
{
    const float c = !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v);
    return uint8_t(c * 255.0f + 0.5f);
}

inline uint8_t TintDetailChannel(uint8_t prototype, uint8_t color) { return uint8_t((unsigned(prototype) * (unsigned(color) + 1u)) >> 8); }

// The scratch arrays of one build, carved from one block.
struct DetailScratch
{
    Vector3f* positions;
    Vector3f* normals;
    ColorRGBA32* colors;
    Vector2f* uv0;
    Vector2f* uv1;
    Vector4f* tangents;
    uint16_t* indices;

    static size_t Bytes(size_t V, size_t I, bool tangents)
    {
        return V * (2 * sizeof(Vector3f) + sizeof(ColorRGBA32) + 2 * sizeof(Vector2f) +
                    (tangents ? sizeof(Vector4f) : 0)) +
               I * sizeof(uint16_t);
    }
    void Carve(uint8_t* block, size_t V, bool withTangents)
    {
        // Widest elements first: every array stays aligned to its element.
        tangents = withTangents ? reinterpret_cast<Vector4f*>(block) : nullptr;
        block += withTangents ? V * sizeof(Vector4f) : 0;
        positions = reinterpret_cast<Vector3f*>(block);
        block += V * sizeof(Vector3f);
        normals = reinterpret_cast<Vector3f*>(block);
        block += V * sizeof(Vector3f);
        uv0 = reinterpret_cast<Vector2f*>(block);
        block += V * sizeof(Vector2f);
        uv1 = reinterpret_cast<Vector2f*>(block);
        block += V * sizeof(Vector2f);
        colors = reinterpret_cast<ColorRGBA32*>(block);
        block += V * sizeof(ColorRGBA32);
        indices = reinterpret_cast<uint16_t*>(block);
    }
};

int g_ScratchHeapBuilds = 0;
} // namespace DetailMeshDetail

using namespace DetailMeshDetail;

int DetailDatabase::GetScratchHeapBuildCount() { return g_ScratchHeapBuilds; }

const DetailPrototype* DetailDatabase::LayerPrototype(const DetailPatch& patch, size_t k, int renderMode) const
{
    const size_t index = patch.layerIndices[k];
    if (index >= m_DetailPrototypes.size())
        return nullptr;
    const DetailPrototype& p = m_DetailPrototypes[index];
    if (p.renderMode != renderMode || p.vertices.empty())
        return nullptr;
    // A billboard carries the quad's four corner offsets: any other mesh has none.
    if (renderMode == 0 && p.vertices.size() != 4)
        return nullptr;
    // Sizes that are not finite would give no finite vertex.
    if (!std::isfinite(p.minWidth) || !std::isfinite(p.maxWidth) || !std::isfinite(p.minHeight) ||
        !std::isfinite(p.maxHeight))
        return nullptr;
    return &p;
}

void DetailDatabase::ComputePatchMeshSize(int px, int py, int renderMode, float density, int& vertexCount,
                                          int& indexCount) const
{
    vertexCount = indexCount = 0;
    if (px < 0 || py < 0 || px >= m_PatchCount || py >= m_PatchCount)
        return;
    const DetailPatch& patch = GetPatch(px, py);
    const int S = m_PatchSamples;
    for (size_t k = 0; k < patch.layerIndices.size(); ++k)
    {
        const DetailPrototype* p = LayerPrototype(patch, k, renderMode);
        if (!p)
            continue;
        const uint8_t* counts = patch.numberOfObjects.data() + k * size_t(S) * S;
        int64_t total = 0;
        for (int j = 0; j < S; ++j)
            for (int i = 0; i < S; ++i)
                if (const int c = counts[j * S + i])
                    total += DitheredCount(c, density, j, i);
        const int vpo = int(p->vertices.size());
        const int64_t n = std::min<int64_t>(total, (kMaxPatchMeshVertices - vertexCount) / vpo);
        vertexCount += int(n) * vpo;
        indexCount += int(n) * int(p->triangles.size());
    }
}

Mesh* DetailDatabase::BuildPatchMesh(int px, int py, const Vector3f& size, int renderMode, float density)
{
    int V = 0, I = 0;
    ComputePatchMeshSize(px, py, renderMode, density, V, I);
    if (V == 0 || I == 0)
        return nullptr;
    Mesh* mesh = NewMeshObject(kAwakeInstantiateOrCreateFromCode, kMemBaseObject);
    if (!mesh)
        return nullptr;
    mesh->SetHideFlags(kDetailMeshHideFlags);
    GeneratePatchMesh(*mesh, px, py, size, renderMode, density, V, I);
    return mesh;
}

void DetailDatabase::GeneratePatchMesh(Mesh& mesh, int px, int py, const Vector3f& size, int renderMode, float density,
                                       int vertexCount, int indexCount)
{
    if (px < 0 || py < 0 || px >= m_PatchCount || py >= m_PatchCount || vertexCount < 0 || indexCount < 0)
        return;
    const bool billboard = renderMode == 0;
    const size_t V = size_t(vertexCount), I = size_t(indexCount);
    const size_t bytes = DetailScratch::Bytes(V, I, billboard);
    alignas(16) uint8_t stackBlock[kPatchScratchStackBytes];
    void* heapBlock = nullptr;
    uint8_t* block = stackBlock;
    if (bytes > kPatchScratchStackBytes)
    {
        heapBlock = MemAlloc(bytes, 16, kMemTempAlloc);
        block = static_cast<uint8_t*>(heapBlock);
        ++g_ScratchHeapBuilds;
    }
    DetailScratch s;
    s.Carve(block, V, billboard);

    const DetailPatch& patch = GetPatch(px, py);
    const Heightmap& heightmap = m_TerrainData->GetHeightmap();
    const int P = m_PatchCount, S = m_PatchSamples;
    const float cellsPerSide = float(P * S);
    DetailRandom random;
    size_t written = 0, indicesWritten = 0;
    float largestHalfWidth = 0, largestHeight = 0;

    for (size_t k = 0; k < patch.layerIndices.size(); ++k)
    {
        const DetailPrototype* p = LayerPrototype(patch, k, renderMode);
        if (!p)
            continue;
        const size_t vpo = p->vertices.size(), ipo = p->triangles.size();
        const float spread = std::isfinite(p->noiseSpread) ? p->noiseSpread : 0.0f;
        const uint8_t* counts = patch.numberOfObjects.data() + k * size_t(S) * S;
        for (int j = 0; j < S; ++j)
            for (int i = 0; i < S; ++i)
            {
                const int c = counts[j * S + i];
                if (c == 0)
                    continue;
                // The counting pass's own per-cell count, stopped at what it reserved: the mesh
                // never holds more than its arrays.
                int n = DitheredCount(c, density, j, i);
                const size_t roomV = (V - written) / vpo;
                const size_t roomI = ipo ? (I - indicesWritten) / ipo : roomV;
                n = int(std::min<size_t>(size_t(std::max(n, 0)), std::min(roomV, roomI)));
                if (n < 1)
                    continue;
                random.Seed((uint32_t(P) * uint32_t(px) + uint32_t(py)) * 1013u +
                            (uint32_t(k) * uint32_t(S) + uint32_t(j)) * uint32_t(S) + uint32_t(i));
                const float ox = float(px) / float(P) + float(i) / cellsPerSide;
                const float oz = float(py) / float(P) + float(j) / cellsPerSide;
                for (int o = 0; o < n; ++o)
                {
                    const uint32_t base = uint32_t(written);
                    const float f1 = random.Unit();
                    const float f2 = random.Unit();
                    const float nx = ox + f1 / cellsPerSide;
                    const float nz = oz + f2 / cellsPerSide;
                    const Vector3f foot(size.x * nx, heightmap.GetInterpolatedHeight(nx, nz), size.z * nz);
                    const float sx = spread * foot.x, sz = spread * foot.z;
                    const float noise = std::isfinite(sx) && std::isfinite(sz) ? PerlinNoise2D(sx, sz) : 0.0f;
                    const float t = (noise + 0.69f) / 1.483f;
                    const ColorRGBA32 color{
                        DetailColorByte(p->healthyColor.r * t + p->dryColor.r * (1 - t)),
                        DetailColorByte(p->healthyColor.g * t + p->dryColor.g * (1 - t)),
                        DetailColorByte(p->healthyColor.b * t + p->dryColor.b * (1 - t)),
                        DetailColorByte(p->healthyColor.a * t + p->dryColor.a * (1 - t))};
                    for (size_t v = 0; v < vpo; ++v)
                        s.uv1[base + v] = Vector2f(nx, nz);
                    if (billboard)
                    {
                        const float hb = p->minHeight + (p->maxHeight - p->minHeight) * t;
                        const float hw = (p->minWidth + (p->maxWidth - p->minWidth) * t) * 0.5f;
                        largestHeight = std::max(largestHeight, hb);
                        largestHalfWidth = std::max(largestHalfWidth, hw);
                        const Vector3f normal = heightmap.GetInterpolatedNormal(nx, nz);
                        s.tangents[base + 0] = Vector4f(-hw, 0, 0, 0);
                        s.tangents[base + 1] = Vector4f(-hw, hb, 0, 0);
                        s.tangents[base + 2] = Vector4f(hw, hb, 0, 0);
                        s.tangents[base + 3] = Vector4f(hw, 0, 0, 0);
                        for (size_t v = 0; v < 4; ++v)
                        {
                            s.positions[base + v] = foot;
                            s.normals[base + v] = normal;
                            s.uv0[base + v] = p->uvs[v];
                        }
                    }
                    else
                    {
                        const float angle = random.Unit() * 2.0f * float(M_PI);
                        const Quaternionf q(0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f));
                        const float w = p->minWidth * (1 - t) + p->maxWidth * t;
                        const float hm = p->minHeight * (1 - t) + p->maxHeight * t;
                        Matrix4x4f m;
                        m.SetTRS(foot, q, Vector3f(w, hm, w));
                        const bool ownNormals = renderMode == 1 && p->normals.size() == vpo;
                        const Vector3f terrainNormal = ownNormals ? Vector3f(0, 1, 0) : heightmap.GetInterpolatedNormal(nx, nz);
                        for (size_t v = 0; v < vpo; ++v)
                        {
                            s.positions[base + v] = m.MultiplyPoint3(p->vertices[v]);
                            s.normals[base + v] = ownNormals ? RotateVectorByQuat(q, p->normals[v]) : terrainNormal;
                            s.uv0[base + v] = p->uvs[v];
                        }
                    }
                    for (size_t v = 0; v < vpo; ++v)
                    {
                        const ColorRGBA32 pc = p->colors[v];
                        s.colors[base + v] = ColorRGBA32{TintDetailChannel(pc.r, color.r), TintDetailChannel(pc.g, color.g), TintDetailChannel(pc.b, color.b),
                                                         TintDetailChannel(pc.a, color.a)};
                    }
                    for (size_t x = 0; x < ipo; ++x)
                        s.indices[indicesWritten + x] = uint16_t(p->triangles[x] + base);
                    written += vpo;
                    indicesWritten += ipo;
                }
            }
    }

    // Whatever the counting pass reserved and the building pass left unused (never, with the
    // same per-cell counts) collapses onto the first vertex.
    for (size_t v = written; v < V; ++v)
    {
        s.positions[v] = written ? s.positions[0] : Vector3f(0, 0, 0);
        s.normals[v] = Vector3f(0, 1, 0);
        s.colors[v] = ColorRGBA32{0, 0, 0, 0};
        s.uv0[v] = s.uv1[v] = Vector2f(0, 0);
        if (billboard)
            s.tangents[v] = Vector4f(0, 0, 0, 0);
    }
    for (size_t x = indicesWritten; x < I; ++x)
        s.indices[x] = 0;

    mesh.Clear(true);
    mesh.ResizeVertices(uint32_t(V), billboard ? kBillboardChannels : kMeshChannels, mesh.GetStreamsLayout(),
                        mesh.GetChannelsLayout());
    {
        VertexData& data = mesh.GetVertexData();
        StrideIterator<Vector3f> positions = data.MakeChannelIterator<Vector3f>(kVertexChannelVertex);
        StrideIterator<Vector3f> normals = data.MakeChannelIterator<Vector3f>(kVertexChannelNormal);
        StrideIterator<ColorRGBA32> colors = data.MakeChannelIterator<ColorRGBA32>(kVertexChannelColor);
        StrideIterator<Vector2f> uv0 = data.MakeChannelIterator<Vector2f>(kVertexChannelTexCoord0);
        StrideIterator<Vector2f> uv1 = data.MakeChannelIterator<Vector2f>(kVertexChannelTexCoord1);
        if (positions && normals && colors && uv0 && uv1)
            for (size_t v = 0; v < V; ++v)
            {
                positions[v] = s.positions[v];
                normals[v] = s.normals[v];
                colors[v] = s.colors[v];
                uv0[v] = s.uv0[v];
                uv1[v] = s.uv1[v];
            }
        if (billboard)
        {
            StrideIterator<Vector4f> tangents = data.MakeChannelIterator<Vector4f>(kVertexChannelTangent);
            for (size_t v = 0; tangents && v < V; ++v)
                tangents[v] = s.tangents[v];
        }
    }
    mesh.SetIndexData(s.indices, I, 0, kPrimitiveTriangles, kMeshIndices16Bit);
    mesh.SetChannelsDirty(mesh.GetAvailableChannels(), true);
    mesh.RecalculateBounds();
    if (billboard)
    {
        // The corners sit around the foot points: the bounds grow by the largest billboard.
        AABB bounds = mesh.GetBounds();
        const float e = std::max(largestHalfWidth, largestHeight);
        Vector3f extent = bounds.GetExtent(), center = bounds.GetCenter();
        extent.x += e;
        extent.z += e;
        extent.y += largestHeight * 0.5f;
        center.y += largestHeight * 0.5f;
        mesh.SetBounds(AABB(center, extent));
    }
    if (heapBlock)
        MemFree(heapBlock, kMemTempAlloc);
}

#pragma once

// Shared fixtures of the navigation tests: grids of quads written by the tile writer, meshes
// loaded from them, owned 16-byte aligned blobs, a recording polygon visitor, link listings and
// the random meshes (fixed seeds) the query tests compare against brute force.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Navigation/NavMesh/NavMeshMemory.h"
#include "Runtime/Navigation/NavMesh/NavTileData.h"
#include "Runtime/Navigation/NavMesh/OffMeshConnections.h"
#include "Runtime/Navigation/NavMesh/TiledNavMesh.h"
#include "Tools/NavTileWriter/NavTileWriter.h"

struct TiledNavMeshTestAccess
{
    static void SetChangeCounter(TiledNavMesh& mesh, uint32_t value) { mesh.m_ChangeCounter = value; }
};

namespace navtest
{
struct MeshDeleter
{
    void operator()(TiledNavMesh* mesh) const { DestroyTiledNavMesh(mesh); }
};
typedef std::unique_ptr<TiledNavMesh, MeshDeleter> MeshPtr;

inline MeshPtr NewMesh() { return MeshPtr(CreateTiledNavMesh()); }

// A 16-byte aligned copy of bytes from the navigation allocator; Release hands it to a mesh.
class AlignedBlob
{
public:
    explicit AlignedBlob(const std::vector<uint8_t>& bytes) : m_Size(int(bytes.size()))
    {
        m_Data = static_cast<uint8_t*>(NavMeshAlloc(bytes.size()));
        if (!bytes.empty())
            std::memcpy(m_Data, bytes.data(), bytes.size());
    }
    ~AlignedBlob() { NavMeshFree(m_Data); }
    AlignedBlob(const AlignedBlob&) = delete;
    AlignedBlob& operator=(const AlignedBlob&) = delete;
    uint8_t* Data() const { return m_Data; }
    int Size() const { return m_Size; }
    uint8_t* Release()
    {
        uint8_t* data = m_Data;
        m_Data = nullptr;
        return data;
    }

private:
    uint8_t* m_Data;
    int m_Size;
};

inline NavTileWriterInput Grid(float tileSize, int maxTiles = 0, int maxPolys = 0)
{
    NavTileWriterInput input;
    input.tileWidth = input.tileHeight = tileSize;
    input.maxTiles = maxTiles;
    input.maxPolys = maxPolys;
    return input;
}

inline NavTileWriterPolygon Quad(float x0, float z0, float x1, float z1, float y = 0.0f, uint8_t area = 0)
{
    NavTileWriterPolygon poly;
    poly.vertices = {Vector3f(x0, y, z0), Vector3f(x0, y, z1), Vector3f(x1, y, z1), Vector3f(x1, y, z0)};
    poly.area = area;
    return poly;
}

// A tile of the grid's cell (tx, ty) covered by cellsX x cellsZ quads at height y.
inline NavTileWriterTile GridTile(const NavTileWriterInput& grid, int tx, int ty, int cellsX, int cellsZ, float y = 0.0f,
                                  int layer = 0)
{
    NavTileWriterTile tile;
    tile.x = tx;
    tile.y = ty;
    tile.layer = layer;
    const float x0 = grid.origin[0] + tx * grid.tileWidth, z0 = grid.origin[2] + ty * grid.tileHeight;
    const float dx = grid.tileWidth / cellsX, dz = grid.tileHeight / cellsZ;
    for (int j = 0; j < cellsZ; ++j)
        for (int i = 0; i < cellsX; ++i)
            tile.polygons.push_back(Quad(x0 + i * dx, z0 + j * dz, i + 1 == cellsX ? x0 + grid.tileWidth : x0 + (i + 1) * dx,
                                         j + 1 == cellsZ ? z0 + grid.tileHeight : z0 + (j + 1) * dz, y));
    return tile;
}

inline std::vector<uint8_t> WriteSet(const NavTileWriterInput& input)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(WriteNavTileSet(input, bytes, error)) << error;
    return bytes;
}

inline std::vector<uint8_t> WriteTile(const NavTileWriterInput& grid, const NavTileWriterTile& tile)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(WriteNavTile(grid, tile, bytes, error)) << error;
    return bytes;
}

inline MeshPtr LoadSet(const std::vector<uint8_t>& bytes, NavMeshStatus* status = nullptr)
{
    MeshPtr mesh = NewMesh();
    const NavMeshStatus s = mesh->LoadTileSet(bytes.data(), bytes.size());
    if (status != nullptr)
        *status = s;
    else
        EXPECT_EQ(kNavMeshSuccess, s);
    return mesh;
}

struct CollectVisitor : NavMeshPolygonVisitor
{
    void Visit(const NavMeshTile*, const NavMeshPolyRef* r, const NavPolygon* const*, int count) override
    {
        batches.push_back(count);
        refs.insert(refs.end(), r, r + count);
    }
    std::vector<NavMeshPolyRef> refs;
    std::vector<int> batches;
};

inline std::vector<NavPolyLink> StaticLinks(const NavMeshTile* tile, int poly)
{
    std::vector<NavPolyLink> links;
    for (uint32_t i = tile->polys[poly].firstLink; i != kNavNullLink && links.size() < 1000; i = tile->links[i].next)
        links.push_back(tile->links[i]);
    return links;
}

inline std::vector<NavPolyLink> RuntimeLinks(const TiledNavMesh& mesh, const NavMeshTile* tile, NavMeshPolyRef ref)
{
    std::vector<NavPolyLink> links;
    for (const NavPolyLink* l = FirstRuntimeLink(&mesh, tile, ref); l != nullptr && links.size() < 1000;
         l = NextRuntimeLink(&mesh, tile, l))
        links.push_back(*l);
    return links;
}

inline const float* Vertex(const NavMeshTile* tile, const NavPolygon& poly, int k) { return &tile->verts[poly.verts[k] * 3]; }

// A random tile: a k x k grid of irregular convex quads (interior points jittered in x/z, heights
// random), some split into triangles, with detail triangles (fans round a raised centre point)
// unless fans is set.
inline NavTileWriterTile RandomTile(const NavTileWriterInput& grid, int tx, int ty, std::mt19937& random, bool fans, int k)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    NavTileWriterTile tile;
    tile.x = tx;
    tile.y = ty;
    tile.walkableClimb = 0.75f;
    tile.boundsTree = unit(random) < 0.75f;
    const float x0 = grid.origin[0] + tx * grid.tileWidth, z0 = grid.origin[2] + ty * grid.tileHeight;
    std::vector<Vector3f> points(size_t((k + 1) * (k + 1)));
    for (int j = 0; j <= k; ++j)
        for (int i = 0; i <= k; ++i)
        {
            float fx = float(i) / k, fz = float(j) / k;
            if (i > 0 && i < k)
                fx += (unit(random) - 0.5f) * 0.3f / k;
            if (j > 0 && j < k)
                fz += (unit(random) - 0.5f) * 0.3f / k;
            points[size_t(j * (k + 1) + i)] =
                Vector3f(i == k ? x0 + grid.tileWidth : x0 + fx * grid.tileWidth, unit(random) * 0.5f,
                         j == k ? z0 + grid.tileHeight : z0 + fz * grid.tileHeight);
        }
    auto at = [&](int i, int j) { return points[size_t(j * (k + 1) + i)]; };
    auto addDetail = [&](NavTileWriterPolygon& poly) {
        if (fans)
            return;
        Vector3f c(0, 0, 0);
        for (const Vector3f& v : poly.vertices)
            c += v;
        c /= float(poly.vertices.size());
        c.y += unit(random) * 0.3f;
        for (size_t n = 0; n < poly.vertices.size(); ++n)
        {
            poly.detailTriangles.push_back(poly.vertices[n]);
            poly.detailTriangles.push_back(poly.vertices[(n + 1) % poly.vertices.size()]);
            poly.detailTriangles.push_back(c);
        }
    };
    for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i)
        {
            const Vector3f a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
            NavTileWriterPolygon poly;
            poly.area = uint8_t(random() % 4);
            if (unit(random) < 0.3f)
            {
                NavTileWriterPolygon other = poly;
                poly.vertices = {a, b, c};
                other.vertices = {a, c, d};
                addDetail(poly);
                addDetail(other);
                tile.polygons.push_back(poly);
                tile.polygons.push_back(other);
            }
            else
            {
                poly.vertices = {a, b, c, d};
                addDetail(poly);
                tile.polygons.push_back(poly);
            }
        }
    return tile;
}

// A 3 x 3 grid of random tiles (seeded), fans on every third tile.
inline NavTileWriterInput RandomGrid(uint32_t seed)
{
    std::mt19937 random(seed);
    NavTileWriterInput grid = Grid(8.0f);
    for (int ty = 0; ty < 3; ++ty)
        for (int tx = 0; tx < 3; ++tx)
            grid.tiles.push_back(RandomTile(grid, tx, ty, random, (tx + ty) % 3 == 0, 2 + int(random() % 6)));
    return grid;
}
}

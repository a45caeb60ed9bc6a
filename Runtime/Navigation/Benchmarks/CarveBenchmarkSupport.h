#pragma once

// The carving benchmarks' tile: 15 x 10 unit cells cut into 300 triangles, five obstacle boxes
// over it, and the timing of one CarveTile on a restored copy of the tile.

#include <chrono>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Navigation/NavMesh/TileCarving.h"
#include "Runtime/Navigation/NavMesh/TiledNavMesh.h"
#include "Tools/NavTileWriter/NavTileWriter.h"

namespace carvebench
{
inline NavTileWriterPolygon Triangle(float x0, float z0, float x1, float z1, float x2, float z2)
{
    NavTileWriterPolygon poly;
    poly.vertices = {Vector3f(x0, 0, z0), Vector3f(x1, 0, z1), Vector3f(x2, 0, z2)};
    return poly;
}

inline NavTileWriterInput TriangleGrid()
{
    NavTileWriterInput grid;
    grid.tileWidth = grid.tileHeight = 15.0f;
    NavTileWriterTile tile;
    for (int z = 0; z < 10; ++z)
        for (int x = 0; x < 15; ++x)
        {
            tile.polygons.push_back(Triangle(float(x), float(z), float(x + 1), float(z), float(x + 1), float(z + 1)));
            tile.polygons.push_back(Triangle(float(x), float(z), float(x + 1), float(z + 1), float(x), float(z + 1)));
        }
    grid.tiles.push_back(tile);
    return grid;
}

inline CarveObstacle Box(float cx, float cz, float hx, float hz, float yawDegrees)
{
    CarveObstacle o;
    const float a = yawDegrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    const float m[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, cx, 0, cz, 1};
    for (int i = 0; i < 16; ++i)
        o.matrix[i] = m[i];
    o.halfExtents = Vector3f(hx, 1, hz);
    const float ex = std::fabs(c) * hx + std::fabs(s) * hz, ez = std::fabs(s) * hx + std::fabs(c) * hz;
    o.boundsMin = Vector3f(cx - ex, -1, cz - ez);
    o.boundsMax = Vector3f(cx + ex, 1, cz + ez);
    return o;
}

inline std::vector<CarveObstacle> FiveObstacles()
{
    return {Box(2.5f, 2.5f, 1.0f, 0.6f, 30.0f), Box(7.3f, 6.1f, 0.8f, 1.4f, 0.0f), Box(11.2f, 3.4f, 1.5f, 0.5f, 45.0f),
            Box(4.4f, 7.8f, 0.5f, 0.5f, 10.0f), Box(12.6f, 8.2f, 1.1f, 0.9f, 70.0f)};
}

// The 300-triangle tile loaded into a mesh of its own, restorable from its set.
struct CarveFixture
{
    CarveFixture()
    {
        std::string error;
        grid = TriangleGrid();
        ok = WriteNavTileSet(grid, set, error) && (mesh = CreateTiledNavMesh()) != nullptr &&
             NavMeshStatusSucceeded(mesh->LoadTileSet(set.data(), set.size()));
        obstacles = FiveObstacles();
    }
    ~CarveFixture() { DestroyTiledNavMesh(mesh); }
    CarveFixture(const CarveFixture&) = delete;
    CarveFixture& operator=(const CarveFixture&) = delete;

    // Restores the baked tile (not timed), then times one carve.
    double TimedCarve(CarveTileResult* result = nullptr)
    {
        mesh->ReloadTileFromSet(set.data(), set.size(), 0);
        const auto a = std::chrono::steady_clock::now();
        const CarveTileResult r = CarveTile(*mesh, 0, obstacles.data(), int(obstacles.size()));
        const auto b = std::chrono::steady_clock::now();
        if (result)
            *result = r;
        return std::chrono::duration<double>(b - a).count();
    }

    NavTileWriterInput grid;
    std::vector<uint8_t> set;
    TiledNavMesh* mesh = nullptr;
    std::vector<CarveObstacle> obstacles;
    bool ok = false;
};
} // namespace carvebench

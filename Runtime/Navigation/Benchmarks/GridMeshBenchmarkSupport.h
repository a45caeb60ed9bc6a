#pragma once

// The flat grid meshes of the navigation benchmark rows: tiles x tiles square tiles, each covered by
// cells x cells square quads of cellSize, tile (0, 0) at the origin.

#include "Runtime/Navigation/NavMesh/TiledNavMesh.h"
#include "Tools/NavTileWriter/NavTileWriter.h"

#include <string>
#include <vector>

// The grid written as a tile set into bytes; false when the writer refuses it.
inline bool WriteGridTileSet(int tiles, int cells, float cellSize, std::vector<uint8_t>& bytes)
{
    NavTileWriterInput grid;
    grid.tileWidth = grid.tileHeight = float(cells) * cellSize;
    for (int ty = 0; ty < tiles; ++ty)
        for (int tx = 0; tx < tiles; ++tx)
        {
            NavTileWriterTile tile;
            tile.x = tx;
            tile.y = ty;
            for (int j = 0; j < cells; ++j)
                for (int i = 0; i < cells; ++i)
                {
                    const float x0 = float(tx * cells + i) * cellSize, z0 = float(ty * cells + j) * cellSize;
                    NavTileWriterPolygon poly;
                    poly.vertices = {Vector3f(x0, 0, z0), Vector3f(x0, 0, z0 + cellSize),
                                     Vector3f(x0 + cellSize, 0, z0 + cellSize), Vector3f(x0 + cellSize, 0, z0)};
                    tile.polygons.push_back(poly);
                }
            grid.tiles.push_back(tile);
        }
    std::string error;
    return WriteNavTileSet(grid, bytes, error);
}

// A mesh of the grid; null when the tile set is not written or not loaded.
inline TiledNavMesh* CreateGridNavMesh(int tiles, int cells, float cellSize)
{
    std::vector<uint8_t> bytes;
    if (!WriteGridTileSet(tiles, cells, cellSize, bytes))
        return nullptr;
    TiledNavMesh* mesh = CreateTiledNavMesh();
    if (mesh != nullptr && mesh->LoadTileSet(bytes.data(), bytes.size()) != kNavMeshSuccess)
    {
        DestroyTiledNavMesh(mesh);
        return nullptr;
    }
    return mesh;
}

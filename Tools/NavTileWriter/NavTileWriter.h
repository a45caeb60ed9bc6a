#pragma once

// Writes nav-mesh tile sets and tiles from convex polygons given in world coordinates, for the
// tests and the content builder. It derives everything the runtime links by: neighbour codes from
// shared edges, border codes for edges on the tile's bounds, detail meshes (the given triangles,
// or tile flag bit 0 for polygon fans), a quantised bounds-volume tree in depth-first order, and
// the off-mesh connection polygons after the ground polygons. Input it cannot write consistently
// is refused with a message; every blob it wrote is re-read with the runtime's loader. The same
// input always gives the same bytes.

#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Core/Math/Vector3.h"

struct NavTileWriterPolygon
{
    // 3 to 6 vertices, convex in x/z, in either winding (stored in the runtime's winding).
    std::vector<Vector3f> vertices;
    // 0 to 31.
    uint8_t area = 0;
    uint32_t flags = 1;
    // Optional detail surface: three points per triangle, over the polygon in x/z. A point equal
    // to a polygon vertex names that vertex.
    std::vector<Vector3f> detailTriangles;
};

struct NavTileWriterConnection
{
    // The start lies inside the tile; the end inside it or a neighbour cell.
    Vector3f start = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f end = Vector3f(0.0f, 0.0f, 0.0f);
    float radius = 0.5f;
    bool bidirectional = false;
    uint8_t area = 0;
    uint32_t userId = 0;
    // Negative: the area cost applies (stored as -1.0).
    float costOverride = -1.0f;
    uint16_t connectionType = 0;
};

struct NavTileWriterTile
{
    int x = 0;
    int y = 0;
    int layer = 0;
    uint32_t userValue = 0;
    float walkableHeight = 2.0f;
    float walkableRadius = 0.5f;
    float walkableClimb = 0.5f;
    // False writes the tile without a bounds-volume tree.
    bool boundsTree = true;
    std::vector<NavTileWriterPolygon> polygons;
    std::vector<NavTileWriterConnection> connections;
};

struct NavTileWriterInput
{
    float origin[3] = {0.0f, 0.0f, 0.0f};
    float tileWidth = 1.0f;
    float tileHeight = 1.0f;
    // 0: the number of tiles.
    int maxTiles = 0;
    // 0: the largest polygon count of a tile plus 256, room for run-time connections.
    int maxPolys = 0;
    std::vector<NavTileWriterTile> tiles;
};

// One tile blob of the grid's cell (tile.x, tile.y).
bool WriteNavTile(const NavTileWriterInput& grid, const NavTileWriterTile& tile, std::vector<uint8_t>& out,
                  std::string& error);
// The tile set of every tile: entry i has tile index i and salt 1.
bool WriteNavTileSet(const NavTileWriterInput& input, std::vector<uint8_t>& out, std::string& error);

// The text form the command-line front end reads, one record per line ('#' starts a comment):
//   grid <origin x y z> <tile width> <tile height> [<max tiles> <max polygons>]
//   tile <x> <y> <layer> [<walkable height> <walkable radius> <walkable climb> [<user value>]]
//   notree
//   poly <area> <flags> <x y z> x 3..6
//   detail <x y z> <x y z> <x y z>                  (a detail triangle of the last polygon)
//   offmesh <start x y z> <end x y z> <radius> <bidirectional 0|1> <area> <user id> [<cost> [<type>]]
bool ParseNavTileWriterText(const std::string& text, NavTileWriterInput& input, std::string& error);

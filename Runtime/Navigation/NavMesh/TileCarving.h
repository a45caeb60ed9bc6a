#pragma once

// Cutting obstacles out of one tile at run time. Each obstacle box (grown by the tile's agent
// size) becomes a convex hull of planes; the tile's ground polygons are copied into an editable
// CarveMesh, every hull is subtracted from every polygon, the remaining pieces are merged back into
// convex polygons of at most six vertices and relinked, and a new tile blob replaces the old tile
// under the old tile reference. All coordinates of a carve are relative to the tile centre and
// snapped to a 0.01 grid so that shared points weld by exact comparison. Main thread only.

#include <cstdint>
#include <vector>
#include "Runtime/Core/Math/Vector3.h"

class TiledNavMesh;
struct NavMeshTile;

// One obstacle as the carving sees it: its local-to-world matrix (column-major, scale included),
// the half extents of its box in local space and the world box of the grown-up shape.
struct CarveObstacle
{
    float matrix[16];
    Vector3f halfExtents;
    Vector3f boundsMin;
    Vector3f boundsMax;
};

struct CarvePlane
{
    Vector3f normal;
    float offset;
};

// A point is inside when normal . p + offset <= 0 for every plane.
struct CarveHull
{
    enum { kMaxPlanes = 12 };
    CarvePlane planes[kMaxPlanes];
    int planeCount = 0;
};

struct CarvePolygon
{
    // 0 = none, else the neighbour polygon's index + 1; slot e is the edge from vertex e to e + 1.
    uint16_t neighbours[6];
    uint16_t vertices[6];
    int32_t vertexCount;
    // 0 copied from the tile, 1 a piece made by a subtraction.
    int32_t carved;
};

// A vertex loop of a polygon being cut (clipping a hexagon by twelve planes leaves at most 18).
struct CarveLoop
{
    enum { kCapacity = 24 };
    Vector3f points[kCapacity];
    int count = 0;
    void Add(const Vector3f& p)
    {
        if (count < kCapacity)
            points[count++] = p;
    }
};

class CarveMesh
{
public:
    // Subtracts every hull in order; true when any polygon was cut. Pieces a hull makes are not
    // tested against that hull again.
    bool Subtract(const std::vector<CarveHull>& hulls);
    // Welds the loop's points into the vertices; a degenerate loop adds nothing.
    void AddPolygon(const CarveLoop& loop, int32_t data, int32_t carved);
    void RemoveDegeneratePolygons();
    void FindNeighbors();
    // False once a vertex or polygon index would not fit the tile's 16-bit fields.
    bool FitsIndices() const { return !m_Overflow; }

    void LoopOf(int polygon, CarveLoop& loop) const;

    std::vector<CarvePolygon> polygons;
    std::vector<Vector3f> vertices;
    // Per polygon: the index of the tile polygon it came from.
    std::vector<int32_t> polygonData;

private:
    bool m_Overflow = false;
};

// The 0.01 grid, halves rounded up.
float QuantizeCarveValue(float v);
// x/z cross product used by all the carving geometry: u.z * v.x - u.x * v.z.
inline float CarveCross(const Vector3f& u, const Vector3f& v) { return u.z * v.x - u.x * v.z; }
// Positive area (in the runtime's winding) that is not negligible against the loop's size.
bool IsCarveLoopDegenerate(const Vector3f* points, int count);

// The hull of the obstacle's box grown by [-r, r] x [-h, 0] x [-r, r], relative to centre; false
// (no hull) for an axis of squared length below 1e-8 or any non-finite input.
bool BuildCarveHull(const CarveObstacle& obstacle, const Vector3f& centre, float agentRadius, float agentHeight,
                    CarveHull& hull);
// Copies the tile's ground polygons and all its vertices; false when the tile has no header.
bool BuildCarveMeshFromTile(const NavMeshTile& tile, CarveMesh& mesh, const Vector3f& centre);

void ClipPolygonByPlane(const CarveLoop& in, const CarvePlane& plane, CarveLoop& out);
void ClipPolygonByPlanes(const CarveLoop& in, const CarveHull& hull, CarveLoop& out);
// Triangles covering outer minus inner (inner lies inside outer, both in the runtime's winding).
void SplitPolygonByHull(const CarveLoop& outer, const CarveLoop& inner, std::vector<CarveLoop>& triangles);
bool TryMergePolygons(const CarveLoop& a, const CarveLoop& b, CarveLoop& merged);
void MergePolygons(std::vector<CarveLoop>& loops);

// A new tile blob (from NavMeshAlloc, size in bytes) for the mesh, keeping the old tile's header
// fields and off-mesh connections; null when it cannot be allocated or the mesh does not fit the
// tile's 16-bit indices.
uint8_t* BuildCarvedTileData(const CarveMesh& mesh, const NavMeshTile& oldTile, const Vector3f& centre, int& size);

enum CarveTileResult
{
    // Nothing was cut (or there was nothing to cut with): the tile is the same object.
    kCarveTileUnchanged,
    kCarveTileReplaced,
    // A cut was made but could not be put in place (no memory, indices that do not fit, the mesh
    // refused the blob): the old tile stays, under its old reference.
    kCarveTileFailed,
};

// Cuts the obstacles out of the tile of slot tileIndex. The new tile replaces the old one only
// once it is built and attached; when the attach fails the old blob goes back in its place.
CarveTileResult CarveTile(TiledNavMesh& navMesh, int tileIndex, const CarveObstacle* obstacles, int obstacleCount);

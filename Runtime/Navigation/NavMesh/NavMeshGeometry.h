#pragma once

// Allocation-free float routines of the tiled mesh, the queries and the crowd. Points are three
// floats (x, y, z) with y up; the 2D routines work in the x/z plane and ignore y. Polygons are a
// flat array of vertex triples in the winding of the baked tiles. Pure functions over caller
// memory: any thread may call them.

#include <cstdint>

// The point of triangle abc (3D) nearest to p.
void ClosestPointOnTriangle(float* closest, const float* p, const float* a, const float* b, const float* c);

// True when p lies over the triangle in x/z (with a 0.0001 tolerance, so points on shared edges
// get a height); then height is the triangle's y at p. Otherwise height is left alone.
bool ClosestHeightOnTriangle(const float* p, const float* a, const float* b, const float* c, float& height);

// True when the segment p0 -> p1 crosses or lies in the convex polygon; tmin and tmax bound the
// part inside, entryEdge and exitEdge name the edges (starting at that vertex) it enters and
// leaves through, -1 when it starts or ends inside.
bool IntersectSegmentPoly2D(const float* p0, const float* p1, const float* verts, int count, float& tmin,
                            float& tmax, int& entryEdge, int& exitEdge);

// Squared 2D distance from point to the segment p -> q; t is the parameter of the nearest point
// (0 for a degenerate segment).
float DistancePointSegmentSqr2D(const float* point, const float* p, const float* q, float& t);

// A point on an edge counts as inside.
bool PointInConvexPoly2D(const float* point, const float* verts, int count);

// Inside by the even-odd rule; distances[k] and parameters[k] for edge k (vertex k to k + 1).
bool DistancePointPolyEdgesSqr(const float* point, const float* verts, int count, float* distances, float* parameters);

// Separating-axis test with a 0.0001 tolerance.
bool OverlapConvexPolys2D(const float* vertsA, int countA, const float* vertsB, int countB);

// Minimum and maximum of axis.x * x + axis.z * z over the vertices.
void ProjectPoly2D(const float* axis, const float* verts, int count, float& outMin, float& outMax);

// The border direction (0 +x, 1 +x+z, 2 +z, 3 -x+z, 4 -x, 5 -x-z, 6 -z, 7 +x-z) of the tile a
// point outside the bounds lies towards, or 0xFF for a point inside (the minimum counts as inside,
// the maximum as outside).
uint8_t ClassifyPointToTileBounds(const float* point, const float* boundsMin, const float* boundsMax);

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
// Inline: every height and closest-point query of the searches runs it per triangle.
inline bool ClosestHeightOnTriangle(const float* p, const float* a, const float* b, const float* c, float& height)
{
    const float e0x = c[0] - a[0], e0z = c[2] - a[2];
    const float e1x = b[0] - a[0], e1z = b[2] - a[2];
    const float e2x = p[0] - a[0], e2z = p[2] - a[2];
    const float dot00 = e0x * e0x + e0z * e0z;
    const float dot01 = e0x * e1x + e0z * e1z;
    const float dot02 = e0x * e2x + e0z * e2z;
    const float dot11 = e1x * e1x + e1z * e1z;
    const float dot12 = e1x * e2x + e1z * e2z;
    const float inv = 1.0f / (dot00 * dot11 - dot01 * dot01);
    const float u = (dot11 * dot02 - dot01 * dot12) * inv;
    const float v = (dot00 * dot12 - dot01 * dot02) * inv;
    const float tolerance = 1e-4f;
    if (u >= -tolerance && v >= -tolerance && (u + v) <= 1.0f + tolerance)
    {
        height = a[1] + (c[1] - a[1]) * u + (b[1] - a[1]) * v;
        return true;
    }
    return false;
}

// True when the segment p0 -> p1 crosses or lies in the convex polygon; tmin and tmax bound the
// part inside, entryEdge and exitEdge name the edges (starting at that vertex) it enters and
// leaves through, -1 when it starts or ends inside.
bool IntersectSegmentPoly2D(const float* p0, const float* p1, const float* verts, int count, float& tmin,
                            float& tmax, int& entryEdge, int& exitEdge);

// Squared 2D distance from point to the segment p -> q; t is the parameter of the nearest point
// (0 for a degenerate segment). Inline: the closest-point query runs it per polygon edge.
inline float DistancePointSegmentSqr2D(const float* point, const float* p, const float* q, float& t)
{
    const float pqx = q[0] - p[0], pqz = q[2] - p[2];
    float dx = point[0] - p[0], dz = point[2] - p[2];
    const float d = pqx * pqx + pqz * pqz;
    t = 0.0f;
    if (d > 0.0f)
    {
        t = (pqx * dx + pqz * dz) / d;
        if (t < 0.0f)
            t = 0.0f;
        else if (t > 1.0f)
            t = 1.0f;
    }
    else
        return dx * dx + dz * dz;
    dx = p[0] + t * pqx - point[0];
    dz = p[2] + t * pqz - point[2];
    return dx * dx + dz * dz;
}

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

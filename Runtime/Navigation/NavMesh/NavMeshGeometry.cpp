#include "Runtime/Navigation/NavMesh/NavMeshGeometry.h"

#include <cmath>

namespace
{
inline float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline void Sub3(float* out, const float* a, const float* b)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}
inline void MulAdd3(float* out, const float* a, const float* d, float s)
{
    out[0] = a[0] + d[0] * s;
    out[1] = a[1] + d[1] * s;
    out[2] = a[2] + d[2] * s;
}
inline void Copy3(float* out, const float* a)
{
    out[0] = a[0];
    out[1] = a[1];
    out[2] = a[2];
}
}

void ClosestPointOnTriangle(float* closest, const float* p, const float* a, const float* b, const float* c)
{
    // Voronoi regions of the vertices, then the edges, then the face, in that order.
    float ab[3], ac[3], ap[3];
    Sub3(ab, b, a);
    Sub3(ac, c, a);
    Sub3(ap, p, a);
    const float d1 = Dot3(ab, ap);
    const float d2 = Dot3(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
    {
        Copy3(closest, a);
        return;
    }
    float bp[3];
    Sub3(bp, p, b);
    const float d3 = Dot3(ab, bp);
    const float d4 = Dot3(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
    {
        Copy3(closest, b);
        return;
    }
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
    {
        MulAdd3(closest, a, ab, d1 / (d1 - d3));
        return;
    }
    float cp[3];
    Sub3(cp, p, c);
    const float d5 = Dot3(ab, cp);
    const float d6 = Dot3(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
    {
        Copy3(closest, c);
        return;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
    {
        MulAdd3(closest, a, ac, d2 / (d2 - d6));
        return;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
    {
        float bc[3];
        Sub3(bc, c, b);
        MulAdd3(closest, b, bc, (d4 - d3) / ((d4 - d3) + (d5 - d6)));
        return;
    }
    const float denom = 1.0f / (va + vb + vc);
    const float v = vb * denom;
    const float w = vc * denom;
    closest[0] = a[0] + ab[0] * v + ac[0] * w;
    closest[1] = a[1] + ab[1] * v + ac[1] * w;
    closest[2] = a[2] + ab[2] * v + ac[2] * w;
}

bool IntersectSegmentPoly2D(const float* p0, const float* p1, const float* verts, int count, float& tmin,
                            float& tmax, int& entryEdge, int& exitEdge)
{
    tmin = 0.0f;
    tmax = 1.0f;
    entryEdge = -1;
    exitEdge = -1;
    const float dirX = p1[0] - p0[0], dirZ = p1[2] - p0[2];
    for (int i = 0, j = count - 1; i < count; j = i++)
    {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        const float edgeX = vi[0] - vj[0], edgeZ = vi[2] - vj[2];
        const float diffX = p0[0] - vj[0], diffZ = p0[2] - vj[2];
        const float n = edgeZ * diffX - edgeX * diffZ;
        const float d = dirZ * edgeX - dirX * edgeZ;
        if (std::fabs(d) < 1e-8f)
        {
            // Parallel to the edge: outside it means no crossing at all.
            if (n < 0.0f)
                return false;
            continue;
        }
        const float t = n / d;
        if (d < 0.0f)
        {
            if (t > tmin)
            {
                tmin = t;
                entryEdge = j;
                if (tmin > tmax)
                    return false;
            }
        }
        else if (t < tmax)
        {
            tmax = t;
            exitEdge = j;
            if (tmax < tmin)
                return false;
        }
    }
    return true;
}

bool PointInConvexPoly2D(const float* point, const float* verts, int count)
{
    for (int i = 0, j = count - 1; i < count; j = i++)
    {
        const float* a = &verts[j * 3];
        const float* b = &verts[i * 3];
        if ((point[0] - a[0]) * (b[2] - a[2]) < (point[2] - a[2]) * (b[0] - a[0]))
            return false;
    }
    return true;
}

bool DistancePointPolyEdgesSqr(const float* point, const float* verts, int count, float* distances, float* parameters)
{
    bool inside = false;
    for (int i = 0, j = count - 1; i < count; j = i++)
    {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        if (((vi[2] > point[2]) != (vj[2] > point[2])) &&
            (point[0] < (vj[0] - vi[0]) * (point[2] - vi[2]) / (vj[2] - vi[2]) + vi[0]))
            inside = !inside;
        distances[j] = DistancePointSegmentSqr2D(point, vj, vi, parameters[j]);
    }
    return inside;
}

void ProjectPoly2D(const float* axis, const float* verts, int count, float& outMin, float& outMax)
{
    outMin = outMax = axis[0] * verts[0] + axis[2] * verts[2];
    for (int i = 1; i < count; ++i)
    {
        const float d = axis[0] * verts[i * 3] + axis[2] * verts[i * 3 + 2];
        if (d < outMin)
            outMin = d;
        if (d > outMax)
            outMax = d;
    }
}

namespace
{
// True when some edge of a separates the two polygons.
bool HasSeparatingEdge(const float* a, int countA, const float* b, int countB)
{
    const float tolerance = 1e-4f;
    for (int i = 0, j = countA - 1; i < countA; j = i++)
    {
        const float* va = &a[j * 3];
        const float* vb = &a[i * 3];
        const float axis[3] = {vb[2] - va[2], 0.0f, -(vb[0] - va[0])};
        float amin, amax, bmin, bmax;
        ProjectPoly2D(axis, a, countA, amin, amax);
        ProjectPoly2D(axis, b, countB, bmin, bmax);
        if (bmax < amin + tolerance || bmin > amax - tolerance)
            return true;
    }
    return false;
}
}

bool OverlapConvexPolys2D(const float* vertsA, int countA, const float* vertsB, int countB)
{
    return !HasSeparatingEdge(vertsA, countA, vertsB, countB) && !HasSeparatingEdge(vertsB, countB, vertsA, countA);
}

uint8_t ClassifyPointToTileBounds(const float* point, const float* boundsMin, const float* boundsMax)
{
    unsigned outcode = 0;
    outcode |= point[0] >= boundsMax[0] ? 1u : 0u;
    outcode |= point[2] >= boundsMax[2] ? 2u : 0u;
    outcode |= point[0] < boundsMin[0] ? 4u : 0u;
    outcode |= point[2] < boundsMin[2] ? 8u : 0u;
    switch (outcode)
    {
        case 1: return 0;
        case 3: return 1;
        case 2: return 2;
        case 6: return 3;
        case 4: return 4;
        case 12: return 5;
        case 8: return 6;
        case 9: return 7;
        default: return 0xFF;
    }
}

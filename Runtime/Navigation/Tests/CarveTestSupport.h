#pragma once

// Fixtures of the carving tests: obstacle boxes turned about y, a tile of triangles written by the
// tile writer, and plain x/z polygon geometry (point in polygon, clipping, area) that the tests
// use to check carved tiles independently of the carving code.

#include <cmath>
#include <vector>
#include "Runtime/Navigation/NavMesh/TileCarving.h"
#include "Runtime/Navigation/Tests/NavTestSupport.h"

namespace carvetest
{
// A box of half extents (hx, hy, hz) at (cx, cy, cz) turned yaw degrees about y, optionally scaled.
inline CarveObstacle Box(float cx, float cy, float cz, float hx, float hy, float hz, float yawDegrees = 0.0f,
                         float scale = 1.0f)
{
    CarveObstacle o;
    const float a = yawDegrees * 3.14159265f / 180.0f, c = std::cos(a) * scale, s = std::sin(a) * scale;
    const float m[16] = {c, 0, -s, 0, 0, scale, 0, 0, s, 0, c, 0, cx, cy, cz, 1};
    for (int i = 0; i < 16; ++i)
        o.matrix[i] = m[i];
    o.halfExtents = Vector3f(hx, hy, hz);
    const float ex = std::fabs(c) * hx + std::fabs(s) * hz, ez = std::fabs(s) * hx + std::fabs(c) * hz;
    o.boundsMin = Vector3f(cx - ex, cy - hy * scale, cz - ez);
    o.boundsMax = Vector3f(cx + ex, cy + hy * scale, cz + ez);
    return o;
}

inline NavTileWriterPolygon Triangle(float x0, float z0, float x1, float z1, float x2, float z2)
{
    NavTileWriterPolygon poly;
    poly.vertices = {Vector3f(x0, 0, z0), Vector3f(x1, 0, z1), Vector3f(x2, 0, z2)};
    return poly;
}

// One tile of width x depth unit cells, each cut into two triangles (2 x width x depth polygons).
inline NavTileWriterInput TriangleTile(int width, int depth)
{
    NavTileWriterInput grid = navtest::Grid(float(std::max(width, depth)));
    NavTileWriterTile tile;
    for (int z = 0; z < depth; ++z)
        for (int x = 0; x < width; ++x)
        {
            tile.polygons.push_back(Triangle(float(x), float(z), float(x + 1), float(z), float(x + 1), float(z + 1)));
            tile.polygons.push_back(Triangle(float(x), float(z), float(x + 1), float(z + 1), float(x), float(z + 1)));
        }
    grid.tiles.push_back(tile);
    return grid;
}

struct Point2
{
    double x, z;
};
typedef std::vector<Point2> Polygon2;

inline double Area(const Polygon2& p)
{
    double a = 0.0;
    for (size_t i = 0; i < p.size(); ++i)
    {
        const Point2& u = p[i];
        const Point2& v = p[(i + 1) % p.size()];
        a += u.x * v.z - v.x * u.z;
    }
    return std::fabs(a) * 0.5;
}

// Keeps the side where a.x * x + a.z * z <= d (Sutherland-Hodgman).
inline Polygon2 ClipHalfPlane(const Polygon2& in, double nx, double nz, double d)
{
    Polygon2 out;
    for (size_t i = 0; i < in.size(); ++i)
    {
        const Point2& p = in[(i + in.size() - 1) % in.size()];
        const Point2& q = in[i];
        const double dp = nx * p.x + nz * p.z - d, dq = nx * q.x + nz * q.z - d;
        if ((dp < 0) != (dq < 0) && dp != dq)
        {
            const double t = dp / (dp - dq);
            out.push_back(Point2{p.x + (q.x - p.x) * t, p.z + (q.z - p.z) * t});
        }
        if (dq <= 0)
            out.push_back(q);
    }
    return out;
}

// The obstacle's cross-section at floor level grown by the agent's square [-r, r]^2: the turned
// rectangle's four sides pushed out by the square's reach along their normals, and, unless a side
// is within 10 degrees of a world axis, the bounding box grown by r.
struct Section
{
    std::vector<double> nx, nz, d;
    bool Contains(double x, double z, double margin = 0.0) const
    {
        for (size_t i = 0; i < d.size(); ++i)
            if (nx[i] * x + nz[i] * z - d[i] > -margin)
                return false;
        return true;
    }
    Polygon2 Clip(Polygon2 poly) const
    {
        for (size_t i = 0; i < d.size() && !poly.empty(); ++i)
            poly = ClipHalfPlane(poly, nx[i], nz[i], d[i]);
        return poly;
    }
};

inline Section GrownSection(const CarveObstacle& o, double r)
{
    Section s;
    const double ax[2] = {o.matrix[0], o.matrix[2]}, az[2] = {o.matrix[8], o.matrix[10]};
    const double axes[2][2] = {{ax[0], ax[1]}, {az[0], az[1]}};
    const double e[2] = {o.halfExtents.x, o.halfExtents.z};
    const double cx = o.matrix[12], cz = o.matrix[14];
    bool nearX = false, nearZ = false;
    for (int i = 0; i < 2; ++i)
    {
        const double len = std::sqrt(axes[i][0] * axes[i][0] + axes[i][1] * axes[i][1]);
        const double nx = axes[i][0] / len, nz = axes[i][1] / len;
        const double reach = e[i] * len + r * (std::fabs(nx) + std::fabs(nz));
        const double centre = nx * cx + nz * cz;
        s.nx.push_back(nx), s.nz.push_back(nz), s.d.push_back(centre + reach);
        s.nx.push_back(-nx), s.nz.push_back(-nz), s.d.push_back(-(centre - reach));
        nearX = nearX || std::fabs(nx) > 0.9848077;
        nearZ = nearZ || std::fabs(nz) > 0.9848077;
    }
    if (!nearX)
    {
        s.nx.push_back(1), s.nz.push_back(0), s.d.push_back(o.boundsMax.x + r);
        s.nx.push_back(-1), s.nz.push_back(0), s.d.push_back(-(o.boundsMin.x - r));
    }
    if (!nearZ)
    {
        s.nx.push_back(0), s.nz.push_back(1), s.d.push_back(o.boundsMax.z + r);
        s.nx.push_back(0), s.nz.push_back(-1), s.d.push_back(-(o.boundsMin.z - r));
    }
    return s;
}

inline Polygon2 TilePolygon(const NavMeshTile* tile, const NavPolygon& poly)
{
    Polygon2 out;
    for (int k = 0; k < poly.vertCount; ++k)
        out.push_back(Point2{tile->verts[poly.verts[k] * 3], tile->verts[poly.verts[k] * 3 + 2]});
    return out;
}

// Strictly inside a convex polygon of either winding, by more than margin from every edge.
inline bool InsideConvex(const Polygon2& p, double x, double z, double margin)
{
    int sign = 0;
    for (size_t i = 0; i < p.size(); ++i)
    {
        const Point2& a = p[i];
        const Point2& b = p[(i + 1) % p.size()];
        const double ex = b.x - a.x, ez = b.z - a.z, len = std::sqrt(ex * ex + ez * ez);
        const double c = (ex * (z - a.z) - ez * (x - a.x)) / len;
        const int s = c > margin ? 1 : c < -margin ? -1 : 0;
        if (s == 0 || (sign != 0 && s != sign))
            return false;
        sign = s;
    }
    return true;
}

inline double DistanceToEdges(const Polygon2& p, double x, double z)
{
    double best = 1e30;
    for (size_t i = 0; i < p.size(); ++i)
    {
        const Point2& a = p[i];
        const Point2& b = p[(i + 1) % p.size()];
        const double ex = b.x - a.x, ez = b.z - a.z, l2 = ex * ex + ez * ez;
        double t = l2 > 0 ? ((x - a.x) * ex + (z - a.z) * ez) / l2 : 0.0;
        t = std::max(0.0, std::min(1.0, t));
        const double dx = a.x + ex * t - x, dz = a.z + ez * t - z;
        best = std::min(best, std::sqrt(dx * dx + dz * dz));
    }
    return best;
}

inline int GroundPolygonCount(const NavMeshTile* tile)
{
    return tile->header->polyCount - tile->header->offMeshConCount;
}
} // namespace carvetest

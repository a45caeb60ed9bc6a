#include "Runtime/Navigation/NavMesh/TileCarving.h"

#include <cmath>
#include <cstring>
#include "Runtime/Navigation/NavMesh/NavMeshMemory.h"
#include "Runtime/Navigation/NavMesh/NavTileData.h"
#include "Runtime/Navigation/NavMesh/TiledNavMesh.h"

namespace
{
float CarveLengthSquared(const Vector3f& a) { return Dot(a, a); }
bool CarveFinite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vector3f CarveQuantize(const Vector3f& v)
{
    return Vector3f(QuantizeCarveValue(v.x), QuantizeCarveValue(v.y), QuantizeCarveValue(v.z));
}

const Vector3f& CarveAt(const CarveLoop& loop, int i)
{
    const int n = loop.count;
    return loop.points[((i % n) + n) % n];
}

void AddCarvePlane(CarveHull& hull, const Vector3f& normal, float offset)
{
    if (hull.planeCount < CarveHull::kMaxPlanes)
        hull.planes[hull.planeCount++] = CarvePlane{normal, offset};
}

// A candidate triangle of a split survives both degeneracy tests, before and after its inner
// vertex is snapped to the grid.
void AddSplitTriangle(const Vector3f& a, const Vector3f& b, const Vector3f& c, bool aInner, bool bInner, bool cInner,
                      std::vector<CarveLoop>& out, bool& survived)
{
    Vector3f t[3] = {a, b, c};
    survived = false;
    if (IsCarveLoopDegenerate(t, 3))
        return;
    if (aInner)
        t[0] = CarveQuantize(t[0]);
    if (bInner)
        t[1] = CarveQuantize(t[1]);
    if (cInner)
        t[2] = CarveQuantize(t[2]);
    if (IsCarveLoopDegenerate(t, 3))
        return;
    CarveLoop loop;
    loop.Add(t[0]);
    loop.Add(t[1]);
    loop.Add(t[2]);
    out.push_back(loop);
    survived = true;
}

bool CarveNearlyEqual(float a, float b, float c, float d)
{
    return std::fmax(std::fabs(a - c), std::fabs(b - d)) < 0.01f;
}
} // namespace

float QuantizeCarveValue(float v) { return std::floor(v * 100.0f + 0.5f) * 0.01f; }

bool IsCarveLoopDegenerate(const Vector3f* p, int n)
{
    if (n < 3)
        return true;
    float area = 0.0f;
    float largest = 0.0f;
    for (int i = 1; i < n; ++i)
    {
        largest = std::fmax(largest, CarveLengthSquared(p[i] - p[0]));
        if (i <= n - 2)
            area += CarveCross(p[i] - p[0], p[i + 1] - p[0]);
    }
    return !(area > 0.0f && area * area > largest * 9.999999e-9f);
}

bool BuildCarveHull(const CarveObstacle& obstacle, const Vector3f& c, float r, float h, CarveHull& hull)
{
    hull.planeCount = 0;
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(obstacle.matrix[i]))
            return false;
    if (!CarveFinite(obstacle.halfExtents) || !CarveFinite(obstacle.boundsMin) || !CarveFinite(obstacle.boundsMax) || !CarveFinite(c) ||
        !std::isfinite(r) || !std::isfinite(h))
        return false;
    const float* m = obstacle.matrix;
    const Vector3f p = Vector3f(m[12], m[13], m[14]) - c;
    Vector3f normals[3];
    for (int i = 0; i < 3; ++i)
    {
        const Vector3f axis(m[i * 4 + 0], m[i * 4 + 1], m[i * 4 + 2]);
        const float lengthSquared = CarveLengthSquared(axis);
        if (!(lengthSquared >= 1e-8f) || !std::isfinite(lengthSquared))
        {
            hull.planeCount = 0;
            return false;
        }
        const Vector3f n = axis / std::sqrt(lengthSquared);
        normals[i] = n;
        const float e = obstacle.halfExtents[i];
        const Vector3f qMinus = p - axis * e + Vector3f(n.x > 0 ? -r : r, n.y > 0 ? -h : 0.0f, n.z > 0 ? -r : r);
        AddCarvePlane(hull, -n, Dot(n, qMinus));
        const Vector3f qPlus = p + axis * e + Vector3f(n.x < 0 ? -r : r, n.y < 0 ? -h : 0.0f, n.z < 0 ? -r : r);
        AddCarvePlane(hull, n, -Dot(n, qPlus));
    }
    // Bevels along the world axes no face is close to, so that a turned box does not reach out
    // beyond its bounds at the grown corners.
    const Vector3f lmin = obstacle.boundsMin - c, lmax = obstacle.boundsMax - c;
    for (int w = 0; w < 3; ++w)
    {
        bool near = false;
        for (int i = 0; i < 3; ++i)
            near = near || std::fabs(normals[i][w]) > 0.9848077f;
        if (near)
            continue;
        Vector3f axis(0.0f, 0.0f, 0.0f);
        axis[w] = 1.0f;
        const float g = w == 1 ? h : r;
        const float g2 = w == 1 ? 0.0f : r;
        AddCarvePlane(hull, -axis, Dot(axis, lmin - axis * g));
        AddCarvePlane(hull, axis, -Dot(axis, lmax + axis * g2));
    }
    return true;
}

bool BuildCarveMeshFromTile(const NavMeshTile& tile, CarveMesh& mesh, const Vector3f& c)
{
    if (tile.header == nullptr)
        return false;
    const NavTileHeader& header = *tile.header;
    mesh.vertices.clear();
    mesh.polygons.clear();
    mesh.polygonData.clear();
    mesh.vertices.reserve(size_t(header.vertCount) + 32);
    mesh.polygons.reserve(size_t(header.polyCount) + 32);
    mesh.polygonData.reserve(size_t(header.polyCount) + 32);
    for (int i = 0; i < header.vertCount; ++i)
    {
        const float* v = &tile.verts[i * 3];
        mesh.vertices.push_back(CarveQuantize(Vector3f(v[0], v[1], v[2]) - c));
    }
    for (int i = 0; i < header.polyCount; ++i)
    {
        const NavPolygon& poly = tile.polys[i];
        if (poly.areaAndType > 0x3F)
            continue;
        CarvePolygon out;
        std::memset(&out, 0, sizeof(out));
        std::memcpy(out.vertices, poly.verts, sizeof(out.vertices));
        out.vertexCount = poly.vertCount;
        mesh.polygons.push_back(out);
        mesh.polygonData.push_back(i);
    }
    return true;
}

void CarveMesh::LoopOf(int polygon, CarveLoop& loop) const
{
    const CarvePolygon& poly = polygons[size_t(polygon)];
    loop.count = 0;
    for (int i = 0; i < poly.vertexCount && i < 6; ++i)
        loop.Add(vertices[poly.vertices[i]]);
}

void CarveMesh::AddPolygon(const CarveLoop& loop, int32_t data, int32_t carved)
{
    if (loop.count > 6 || IsCarveLoopDegenerate(loop.points, loop.count))
        return;
    CarvePolygon poly;
    std::memset(&poly, 0, sizeof(poly));
    Vector3f welded[6];
    for (int i = 0; i < loop.count; ++i)
    {
        size_t index = 0;
        while (index < vertices.size() && vertices[index] != loop.points[i])
            ++index;
        if (index == vertices.size())
        {
            // Vertex indices are 16-bit in the tile.
            if (vertices.size() >= 0xFFFF)
            {
                m_Overflow = true;
                return;
            }
            vertices.push_back(loop.points[i]);
        }
        poly.vertices[i] = uint16_t(index);
        welded[i] = vertices[index];
    }
    poly.vertexCount = loop.count;
    poly.carved = carved;
    if (IsCarveLoopDegenerate(welded, loop.count))
        return;
    // Neighbour codes are polygon index + 1 below the border bit.
    if (polygons.size() >= 0x7FFF)
    {
        m_Overflow = true;
        return;
    }
    polygons.push_back(poly);
    polygonData.push_back(data);
}

bool CarveMesh::Subtract(const std::vector<CarveHull>& hulls)
{
    bool cut = false;
    CarveLoop loop, inner;
    std::vector<CarveLoop> pieces;
    for (const CarveHull& hull : hulls)
    {
        size_t count = polygons.size();
        size_t j = 0;
        while (j < count)
        {
            LoopOf(int(j), loop);
            ClipPolygonByPlanes(loop, hull, inner);
            if (inner.count == 0)
            {
                ++j;
                continue;
            }
            pieces.clear();
            SplitPolygonByHull(loop, inner, pieces);
            MergePolygons(pieces);
            const int32_t data = polygonData[j];
            polygons.erase(polygons.begin() + std::ptrdiff_t(j));
            polygonData.erase(polygonData.begin() + std::ptrdiff_t(j));
            --count;
            cut = true;
            for (const CarveLoop& piece : pieces)
                AddPolygon(piece, data, 1);
        }
    }
    return cut;
}

void CarveMesh::RemoveDegeneratePolygons()
{
    size_t out = 0;
    Vector3f points[6];
    for (size_t i = 0; i < polygons.size(); ++i)
    {
        const CarvePolygon& poly = polygons[i];
        bool keep = poly.vertexCount >= 3 && poly.vertexCount <= 6;
        if (keep)
        {
            for (int k = 0; k < poly.vertexCount; ++k)
                points[k] = vertices[poly.vertices[k]];
            keep = !IsCarveLoopDegenerate(points, poly.vertexCount);
        }
        if (!keep)
            continue;
        polygons[out] = poly;
        polygonData[out] = polygonData[i];
        ++out;
    }
    polygons.resize(out);
    polygonData.resize(out);
}

void CarveMesh::FindNeighbors()
{
    struct Edge
    {
        uint16_t low, high, first, second, firstSlot, secondSlot;
    };
    std::vector<Edge> edges;
    // Edges by their lower vertex: a chain per vertex keeps the lookup linear in the edge count.
    std::vector<int> heads(vertices.size(), -1);
    std::vector<int> next;
    edges.reserve(polygons.size() * 6);
    next.reserve(polygons.size() * 6);
    for (size_t p = 0; p < polygons.size(); ++p)
    {
        CarvePolygon& poly = polygons[p];
        std::memset(poly.neighbours, 0, sizeof(poly.neighbours));
        if (poly.vertexCount < 3)
            continue;
        for (int e = 0; e < poly.vertexCount; ++e)
        {
            uint16_t a = poly.vertices[e], b = poly.vertices[(e + 1) % poly.vertexCount];
            if (a > b)
                std::swap(a, b);
            int found = -1;
            for (int k = heads[a]; k != -1; k = next[size_t(k)])
                if (edges[size_t(k)].high == b && edges[size_t(k)].second == 0xFFFF)
                {
                    found = k;
                    break;
                }
            if (found != -1)
            {
                edges[size_t(found)].second = uint16_t(p);
                edges[size_t(found)].secondSlot = uint16_t(e);
                continue;
            }
            edges.push_back(Edge{a, b, uint16_t(p), 0xFFFF, uint16_t(e), 0xFFFF});
            next.push_back(heads[a]);
            heads[a] = int(edges.size() - 1);
        }
    }
    for (const Edge& edge : edges)
        if (edge.second != 0xFFFF)
        {
            polygons[edge.first].neighbours[edge.firstSlot] = uint16_t(edge.second + 1);
            polygons[edge.second].neighbours[edge.secondSlot] = uint16_t(edge.first + 1);
        }
}

void ClipPolygonByPlane(const CarveLoop& in, const CarvePlane& plane, CarveLoop& out)
{
    out.count = 0;
    const int n = in.count;
    if (n == 0)
        return;
    float d[CarveLoop::kCapacity];
    for (int i = 0; i < n; ++i)
        d[i] = Dot(plane.normal, in.points[i]) + plane.offset;
    for (int i = 0, previous = n - 1; i < n; previous = i++)
    {
        if ((d[i] < 0.0f && d[previous] > 0.0f) || (d[i] > 0.0f && d[previous] < 0.0f))
        {
            const float t = d[previous] / (d[previous] - d[i]);
            out.Add(in.points[previous] + (in.points[i] - in.points[previous]) * t);
        }
        if (d[i] <= 0.0f)
            out.Add(in.points[i]);
    }
}

void ClipPolygonByPlanes(const CarveLoop& in, const CarveHull& hull, CarveLoop& out)
{
    CarveLoop scratch = in;
    out.count = 0;
    for (int i = 0; i < hull.planeCount; ++i)
    {
        ClipPolygonByPlane(scratch, hull.planes[i], out);
        if (out.count == 0)
            return;
        scratch = out;
    }
    out = scratch;
}

void SplitPolygonByHull(const CarveLoop& o, const CarveLoop& q, std::vector<CarveLoop>& out)
{
    const int n = o.count, m = q.count;
    bool survived = false;
    if (n == 0 || m == 0)
        return;
    if (m == 1)
    {
        for (int i = 0; i < n; ++i)
            AddSplitTriangle(o.points[i], CarveAt(o, i + 1), q.points[0], false, false, true, out, survived);
        return;
    }
    int first[CarveLoop::kCapacity], last[CarveLoop::kCapacity];
    bool used[CarveLoop::kCapacity];
    for (int j = 0; j < m; ++j)
        first[j] = last[j] = -1;
    for (int k = 0; k < n; ++k)
        used[k] = false;
    for (int j = 0; j < m; ++j)
    {
        const int jp = (j + m - 1) % m;
        const Vector3f edge = q.points[jp] - q.points[j];
        int best = -1;
        float bestValue = 0.0f;
        for (int k = 0; k < n; ++k)
        {
            const float value = CarveCross(edge, o.points[k] - q.points[j]);
            if (value > bestValue)
            {
                bestValue = value;
                best = k;
            }
        }
        if (best == -1)
            continue;
        first[j] = best;
        last[jp] = best;
        AddSplitTriangle(q.points[j], q.points[jp], o.points[best], true, true, false, out, survived);
    }
    for (int j = 0; j < m; ++j)
    {
        if (first[j] != -1)
        {
            int k = first[j];
            for (int step = 0; step < n && k != last[j]; ++step)
            {
                const int k1 = (k + 1) % n;
                if (!used[k])
                {
                    AddSplitTriangle(o.points[k], o.points[k1], q.points[j], false, false, true, out, survived);
                    if (!survived)
                        break;
                    used[k] = true;
                }
                k = k1;
            }
        }
        if (last[j] != -1)
        {
            int k = last[j];
            for (int step = 0; step < n && k != first[j]; ++step)
            {
                const int k0 = (k + n - 1) % n;
                if (!used[k0])
                {
                    AddSplitTriangle(o.points[k0], o.points[k], q.points[j], false, false, true, out, survived);
                    if (!survived)
                        break;
                    used[k0] = true;
                }
                k = k0;
            }
        }
    }
}

bool TryMergePolygons(const CarveLoop& a, const CarveLoop& b, CarveLoop& merged)
{
    const int na = a.count, nb = b.count;
    if (na < 3 || nb < 3 || na + nb - 2 > 6)
        return false;
    for (int i = 0; i < na; ++i)
        for (int j = 0; j < nb; ++j)
        {
            if (a.points[i] != b.points[j] || CarveAt(a, i + 1) != CarveAt(b, j - 1))
                continue;
            // The first shared edge decides.
            if (!(CarveCross(a.points[i] - CarveAt(a, i - 1), CarveAt(b, j + 1) - CarveAt(a, i - 1)) > 0.0f))
                return false;
            if (!(CarveCross(CarveAt(a, i + 2) - CarveAt(a, i + 1), CarveAt(b, j - 2) - CarveAt(a, i + 1)) > 0.0f))
                return false;
            CarveLoop result;
            for (int k = 1; k < na; ++k)
                result.Add(CarveAt(a, i + k));
            for (int k = 0; k < nb - 1; ++k)
                result.Add(CarveAt(b, j + k));
            for (int k = 0; k < result.count; ++k)
                if (!(CarveCross(CarveAt(result, k) - CarveAt(result, k - 1), CarveAt(result, k + 1) - CarveAt(result, k - 1)) > 0.0f))
                    return false;
            merged = result;
            return true;
        }
    return false;
}

void MergePolygons(std::vector<CarveLoop>& loops)
{
    CarveLoop merged;
    for (size_t i = 0; i < loops.size(); ++i)
        for (size_t k = loops.size(); k-- > i + 1;)
            if (TryMergePolygons(loops[i], loops[k], merged))
            {
                loops[i] = merged;
                loops.erase(loops.begin() + std::ptrdiff_t(k));
            }
}

uint8_t* BuildCarvedTileData(const CarveMesh& mesh, const NavMeshTile& oldTile, const Vector3f& c, int& outSize)
{
    outSize = 0;
    if (oldTile.header == nullptr || !mesh.FitsIndices())
        return nullptr;
    const NavTileHeader& old = *oldTile.header;
    const int64_t V = int64_t(mesh.vertices.size()), P = int64_t(mesh.polygons.size()), E = old.offMeshConCount;
    const bool fans = (old.flags & kNavTileFlagPolygonFans) != 0;
    // 16-bit vertex and neighbour indices, including the renumbered connection end points.
    if (V + 2 * E > 0xFFFF || P + E > 0x7FFF)
        return nullptr;
    int64_t D = 0, DV = 0, DT = 0;
    for (int64_t i = 0; i < P; ++i)
    {
        const CarvePolygon& poly = mesh.polygons[size_t(i)];
        D += poly.vertexCount;
        const int32_t source = mesh.polygonData[size_t(i)];
        if (!fans && poly.carved)
            DT += poly.vertexCount - 2;
        else if (source < old.detailMeshCount)
        {
            DV += oldTile.detailMeshes[source].vertCount;
            DT += oldTile.detailMeshes[source].triCount;
        }
    }
    const int64_t size = 104 + (V + 2 * E) * 12 + (P + E) * 36 + (D + 4 * E) * 12 + P * 12 + DV * 12 + DT * 8 + E * 40;
    if (size > 0x7FFFFFFF)
        return nullptr;
    uint8_t* data = static_cast<uint8_t*>(NavMeshAlloc(size_t(size)));
    if (data == nullptr)
        return nullptr;
    std::memset(data, 0, size_t(size));

    NavTileHeader& header = *reinterpret_cast<NavTileHeader*>(data);
    header = old;
    header.polyCount = int32_t(P + E);
    header.vertCount = int32_t(V + 2 * E);
    header.maxLinkCount = int32_t(D + 4 * E);
    header.detailMeshCount = int32_t(P);
    header.detailVertCount = int32_t(DV);
    header.detailTriCount = int32_t(DT);
    header.bvNodeCount = 0;
    header.offMeshConCount = int32_t(E);
    header.offMeshBase = int32_t(P);
    const NavTileSectionOffsets s = NavTileSections(header);
    float* verts = reinterpret_cast<float*>(data + s.verts);
    NavPolygon* polys = reinterpret_cast<NavPolygon*>(data + s.polys);
    NavDetailMesh* detailMeshes = reinterpret_cast<NavDetailMesh*>(data + s.detailMeshes);
    float* detailVerts = reinterpret_cast<float*>(data + s.detailVerts);
    NavDetailTriangle* detailTris = reinterpret_cast<NavDetailTriangle*>(data + s.detailTris);
    NavOffMeshConnection* cons = reinterpret_cast<NavOffMeshConnection*>(data + s.offMeshCons);

    for (int64_t i = 0; i < V; ++i)
    {
        const Vector3f v = mesh.vertices[size_t(i)] + c;
        verts[i * 3 + 0] = v.x;
        verts[i * 3 + 1] = v.y;
        verts[i * 3 + 2] = v.z;
    }
    for (int64_t i = 0; i < E; ++i)
    {
        const NavPolygon& con = oldTile.polys[old.offMeshBase + i];
        for (int k = 0; k < 2; ++k)
            std::memcpy(&verts[(V + 2 * i + k) * 3], &oldTile.verts[con.verts[k] * 3], 12);
    }

    for (int64_t i = 0; i < P; ++i)
    {
        const CarvePolygon& cp = mesh.polygons[size_t(i)];
        NavPolygon& poly = polys[i];
        const uint8_t area = oldTile.polys[mesh.polygonData[size_t(i)]].GetArea();
        poly.firstLink = kNavNullLink;
        poly.vertCount = uint8_t(cp.vertexCount);
        poly.areaAndType = area;
        poly.flags = area < 32 ? 1u << area : 0u;
        for (int k = 0; k < cp.vertexCount; ++k)
        {
            poly.verts[k] = cp.vertices[k];
            poly.neis[k] = cp.neighbours[k];
            if (poly.neis[k] != 0)
                continue;
            const float* a = &verts[cp.vertices[k] * 3];
            const float* b = &verts[cp.vertices[(k + 1) % cp.vertexCount] * 3];
            if (CarveNearlyEqual(a[0], b[0], old.bmax[0], old.bmax[0]))
                poly.neis[k] = kNavBorderEdge | kNavSidePosX;
            else if (CarveNearlyEqual(a[2], b[2], old.bmax[2], old.bmax[2]))
                poly.neis[k] = kNavBorderEdge | kNavSidePosZ;
            else if (CarveNearlyEqual(a[0], b[0], old.bmin[0], old.bmin[0]))
                poly.neis[k] = kNavBorderEdge | kNavSideNegX;
            else if (CarveNearlyEqual(a[2], b[2], old.bmin[2], old.bmin[2]))
                poly.neis[k] = kNavBorderEdge | kNavSideNegZ;
        }
    }
    for (int64_t i = 0; i < E; ++i)
    {
        NavPolygon& poly = polys[P + i];
        poly = oldTile.polys[old.offMeshBase + i];
        poly.firstLink = kNavNullLink;
        poly.verts[0] = uint16_t(V + 2 * i);
        poly.verts[1] = uint16_t(V + 2 * i + 1);
    }

    uint32_t vertBase = 0, triBase = 0;
    for (int64_t i = 0; i < P; ++i)
    {
        const CarvePolygon& cp = mesh.polygons[size_t(i)];
        NavDetailMesh& dm = detailMeshes[i];
        dm.vertBase = vertBase;
        dm.triBase = triBase;
        const int32_t source = mesh.polygonData[size_t(i)];
        if (!fans && cp.carved)
        {
            const int triangles = cp.vertexCount - 2;
            for (int k = 0; k < triangles; ++k)
            {
                NavDetailTriangle& tri = detailTris[triBase + uint32_t(k)];
                tri.v[0] = 0;
                tri.v[1] = uint16_t(k + 1);
                tri.v[2] = uint16_t(k + 2);
                tri.unused = uint16_t(4 + (k == 0 ? 1 : 0) + (k == triangles - 1 ? 16 : 0));
            }
            dm.triCount = uint16_t(triangles);
            triBase += uint32_t(triangles);
            continue;
        }
        if (source >= old.detailMeshCount)
            continue;
        const NavDetailMesh& src = oldTile.detailMeshes[source];
        const int sourceVerts = oldTile.polys[source].vertCount;
        std::memcpy(&detailVerts[size_t(vertBase) * 3], &oldTile.detailVerts[size_t(src.vertBase) * 3],
                    size_t(src.vertCount) * 12);
        for (int t = 0; t < src.triCount; ++t)
        {
            NavDetailTriangle tri = oldTile.detailTris[src.triBase + uint32_t(t)];
            if (fans)
            {
                // Detail vertices move with the polygon's new vertex count; polygon corners stay
                // corners of the piece.
                for (int k = 0; k < 3; ++k)
                    tri.v[k] = tri.v[k] >= sourceVerts ? uint16_t(tri.v[k] - sourceVerts + cp.vertexCount)
                                                       : uint16_t(std::min<int>(tri.v[k], cp.vertexCount - 1));
                tri.unused = 0;
            }
            detailTris[triBase + uint32_t(t)] = tri;
        }
        dm.vertCount = src.vertCount;
        dm.triCount = src.triCount;
        vertBase += src.vertCount;
        triBase += src.triCount;
    }

    for (int64_t i = 0; i < E; ++i)
    {
        cons[i] = oldTile.offMeshCons[i];
        cons[i].poly = uint16_t(P + i);
    }
    outSize = int(size);
    return data;
}

CarveTileResult CarveTile(TiledNavMesh& navMesh, int tileIndex, const CarveObstacle* obstacles, int obstacleCount)
{
    NavMeshTile* tile = navMesh.TileAtIndex(tileIndex);
    if (obstacleCount <= 0 || obstacles == nullptr || tile == nullptr || tile->header == nullptr)
        return kCarveTileUnchanged;
    const NavTileHeader& header = *tile->header;
    const float r = header.walkableRadius, h = header.walkableHeight;
    const Vector3f c((header.bmin[0] + header.bmax[0]) * 0.5f, (header.bmin[1] + header.bmax[1]) * 0.5f,
                     (header.bmin[2] + header.bmax[2]) * 0.5f);
    std::vector<CarveHull> hulls;
    hulls.reserve(size_t(obstacleCount));
    for (int i = 0; i < obstacleCount; ++i)
    {
        CarveHull hull;
        if (BuildCarveHull(obstacles[i], c, r, h, hull))
            hulls.push_back(hull);
    }
    if (hulls.empty())
        return kCarveTileUnchanged;
    CarveMesh mesh;
    BuildCarveMeshFromTile(*tile, mesh, c);
    if (!mesh.Subtract(hulls))
        return kCarveTileUnchanged;
    mesh.RemoveDegeneratePolygons();
    mesh.FindNeighbors();

    // The new blob first: when it cannot be made the old tile simply stays.
    int size = 0;
    uint8_t* data = BuildCarvedTileData(mesh, *tile, c, size);
    if (data == nullptr)
        return kCarveTileFailed;
    const NavMeshPolyRef reference = navMesh.TileReference(tile);
    const uint32_t oldFlags = tile->flags;
    uint8_t* oldData = nullptr;
    int oldSize = 0;
    if (NavMeshStatusFailed(navMesh.DetachTileKeepingData(reference, &oldData, &oldSize)))
    {
        NavMeshFree(data);
        return kCarveTileFailed;
    }
    if (NavMeshStatusSucceeded(navMesh.AttachTile(data, size, kNavTileFreeData, reference, nullptr)))
    {
        if (oldFlags & kNavTileFreeData)
            NavMeshFree(oldData);
        return kCarveTileReplaced;
    }
    NavMeshFree(data);
    // The old blob goes back under its old reference and ownership; should even that fail, the
    // blob is not leaked.
    if (NavMeshStatusFailed(navMesh.AttachTile(oldData, oldSize, int(oldFlags & kNavTileFreeData), reference, nullptr)) &&
        (oldFlags & kNavTileFreeData))
        NavMeshFree(oldData);
    return kCarveTileFailed;
}

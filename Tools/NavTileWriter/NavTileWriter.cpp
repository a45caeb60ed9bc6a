#include "Tools/NavTileWriter/NavTileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include "Runtime/Navigation/NavMesh/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMesh/NavMeshMemory.h"
#include "Runtime/Navigation/NavMesh/NavTileData.h"
#include "Runtime/Navigation/NavMesh/TiledNavMesh.h"

namespace
{
// How far a vertex may lie off the tile's bounds and still count as on them.
const float kBoundsTolerance = 1e-3f;

bool Finite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

uint32_t BitsFor(int count)
{
    uint32_t bits = 0;
    while ((uint64_t(1) << bits) < uint64_t(count))
        ++bits;
    return bits;
}

template<class T>
void Append(std::vector<uint8_t>& out, const T& value)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

std::string TileName(const NavTileWriterTile& tile)
{
    std::ostringstream s;
    s << "tile (" << tile.x << ", " << tile.y << ", layer " << tile.layer << ")";
    return s.str();
}

// Twice the signed area in x/z; the runtime's winding has it negative.
float SignedArea2(const std::vector<Vector3f>& v)
{
    float a = 0.0f;
    for (size_t i = 0; i < v.size(); ++i)
    {
        const Vector3f& p = v[i];
        const Vector3f& q = v[(i + 1) % v.size()];
        a += p.x * q.z - q.x * p.z;
    }
    return a;
}

struct QuantisedItem
{
    uint16_t bmin[3];
    uint16_t bmax[3];
    int32_t poly;
};

void Subdivide(std::vector<QuantisedItem>& items, int imin, int imax, std::vector<NavBoundsNode>& nodes)
{
    const int count = imax - imin;
    const size_t current = nodes.size();
    nodes.push_back(NavBoundsNode());
    NavBoundsNode node = {};
    if (count == 1)
    {
        std::memcpy(node.bmin, items[imin].bmin, sizeof(node.bmin));
        std::memcpy(node.bmax, items[imin].bmax, sizeof(node.bmax));
        node.index = items[imin].poly;
        nodes[current] = node;
        return;
    }
    for (int k = 0; k < 3; ++k)
    {
        node.bmin[k] = 0xFFFF;
        node.bmax[k] = 0;
    }
    for (int i = imin; i < imax; ++i)
        for (int k = 0; k < 3; ++k)
        {
            node.bmin[k] = std::min(node.bmin[k], items[i].bmin[k]);
            node.bmax[k] = std::max(node.bmax[k], items[i].bmax[k]);
        }
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (node.bmax[k] - node.bmin[k] > node.bmax[axis] - node.bmin[axis])
            axis = k;
    std::stable_sort(items.begin() + imin, items.begin() + imax, [axis](const QuantisedItem& a, const QuantisedItem& b) {
        return std::make_tuple(a.bmin[axis], a.poly) < std::make_tuple(b.bmin[axis], b.poly);
    });
    const int split = imin + count / 2;
    Subdivide(items, imin, split, nodes);
    Subdivide(items, split, imax, nodes);
    // The escape offset: the nodes of this subtree, itself included.
    node.index = -int32_t(nodes.size() - current);
    nodes[current] = node;
}

uint16_t QuantiseDown(float v) { return uint16_t(std::min(65535.0f, std::max(0.0f, std::floor(v)))); }
uint16_t QuantiseUp(float v) { return uint16_t(std::min(65535.0f, std::max(0.0f, std::ceil(v)))); }

struct PreparedPolygon
{
    std::vector<uint16_t> verts;
    std::vector<uint16_t> neis;
    // Detail triangles as indices (polygon vertices first, then the polygon's detail vertices).
    std::vector<uint16_t> triangles;
    std::vector<Vector3f> detailVerts;
};
}

bool WriteNavTile(const NavTileWriterInput& grid, const NavTileWriterTile& tile, std::vector<uint8_t>& out,
                  std::string& error)
{
    out.clear();
    const std::string name = TileName(tile);
    if (!(grid.tileWidth > 0.0f) || !(grid.tileHeight > 0.0f) || !std::isfinite(grid.tileWidth) ||
        !std::isfinite(grid.tileHeight) || !std::isfinite(grid.origin[0]) || !std::isfinite(grid.origin[1]) ||
        !std::isfinite(grid.origin[2]))
    {
        error = "the grid needs a finite origin and tile sizes above 0";
        return false;
    }
    if (!std::isfinite(tile.walkableHeight) || !std::isfinite(tile.walkableRadius) || !std::isfinite(tile.walkableClimb) ||
        tile.walkableRadius < 0.0f || tile.walkableClimb < 0.0f)
    {
        error = name + ": walkable height, radius and climb must be finite, radius and climb not negative";
        return false;
    }
    const int groundCount = int(tile.polygons.size());
    const int polyCount = groundCount + int(tile.connections.size());
    if (groundCount > 0x7FFE || polyCount > 0xFFFF)
    {
        error = name + ": too many polygons (at most 32,766 ground polygons and 65,535 in all)";
        return false;
    }
    float bmin[3] = {grid.origin[0] + float(tile.x) * grid.tileWidth, 0.0f, grid.origin[2] + float(tile.y) * grid.tileHeight};
    float bmax[3] = {bmin[0] + grid.tileWidth, 0.0f, bmin[2] + grid.tileHeight};

    // Welded vertices, polygons in the runtime's winding.
    std::vector<Vector3f> verts;
    std::map<std::tuple<float, float, float>, uint16_t> vertexIndex;
    auto weld = [&](const Vector3f& v) -> int {
        const auto key = std::make_tuple(v.x, v.y, v.z);
        auto found = vertexIndex.find(key);
        if (found != vertexIndex.end())
            return found->second;
        if (verts.size() >= 0xFFFF)
            return -1;
        verts.push_back(v);
        vertexIndex[key] = uint16_t(verts.size() - 1);
        return int(verts.size() - 1);
    };
    bool haveY = false;
    auto growY = [&](const Vector3f& v) {
        bmin[1] = haveY ? std::min(bmin[1], v.y) : v.y;
        bmax[1] = haveY ? std::max(bmax[1], v.y) : v.y;
        haveY = true;
    };

    std::vector<PreparedPolygon> prepared(static_cast<size_t>(groundCount));
    bool anyDetail = false;
    for (int i = 0; i < groundCount; ++i)
    {
        const NavTileWriterPolygon& in = tile.polygons[size_t(i)];
        const std::string pname = name + " polygon " + std::to_string(i);
        if (in.vertices.size() < 3 || in.vertices.size() > size_t(kNavMaxPolygonVertices))
        {
            error = pname + ": needs 3 to 6 vertices, has " + std::to_string(in.vertices.size());
            return false;
        }
        if (in.area >= kNavMaxAreas)
        {
            error = pname + ": area " + std::to_string(in.area) + " is above 31";
            return false;
        }
        std::vector<Vector3f> v = in.vertices;
        for (const Vector3f& p : v)
        {
            if (!Finite(p))
            {
                error = pname + ": a vertex is not finite";
                return false;
            }
            if (p.x < bmin[0] - kBoundsTolerance || p.x > bmax[0] + kBoundsTolerance || p.z < bmin[2] - kBoundsTolerance ||
                p.z > bmax[2] + kBoundsTolerance)
            {
                error = pname + ": a vertex lies outside the tile's cell";
                return false;
            }
        }
        const float area2 = SignedArea2(v);
        if (std::fabs(area2) < 1e-8f)
        {
            error = pname + ": the polygon has no area in x/z";
            return false;
        }
        if (area2 > 0.0f)
            std::reverse(v.begin(), v.end());
        const size_t n = v.size();
        for (size_t k = 0; k < n; ++k)
        {
            const Vector3f& a = v[k];
            const Vector3f& b = v[(k + 1) % n];
            const Vector3f& c = v[(k + 2) % n];
            const float cross = (b.x - a.x) * (c.z - b.z) - (b.z - a.z) * (c.x - b.x);
            if (cross > 1e-7f)
            {
                error = pname + ": the polygon is not convex";
                return false;
            }
        }
        PreparedPolygon& p = prepared[size_t(i)];
        for (const Vector3f& q : v)
        {
            const int index = weld(q);
            if (index < 0)
            {
                error = name + ": more than 65,535 vertices";
                return false;
            }
            for (uint16_t existing : p.verts)
                if (existing == index)
                {
                    error = pname + ": a vertex appears twice";
                    return false;
                }
            p.verts.push_back(uint16_t(index));
            growY(q);
        }
        if (!in.detailTriangles.empty())
        {
            anyDetail = true;
            if (in.detailTriangles.size() % 3 != 0 || in.detailTriangles.size() / 3 > 0xFFFF)
            {
                error = pname + ": detail triangles come as three points each";
                return false;
            }
            float flat[kNavMaxPolygonVertices * 3];
            for (size_t k = 0; k < n; ++k)
            {
                flat[k * 3] = v[k].x;
                flat[k * 3 + 1] = v[k].y;
                flat[k * 3 + 2] = v[k].z;
            }
            for (const Vector3f& q : in.detailTriangles)
            {
                if (!Finite(q))
                {
                    error = pname + ": a detail point is not finite";
                    return false;
                }
                int index = -1;
                for (size_t k = 0; k < n; ++k)
                    if (v[k] == q)
                        index = int(k);
                if (index < 0)
                {
                    // Over the polygon (or on its outline).
                    const float pt[3] = {q.x, q.y, q.z};
                    bool near = PointInConvexPoly2D(pt, flat, int(n));
                    for (size_t k = 0; k < n && !near; ++k)
                    {
                        float t;
                        near = DistancePointSegmentSqr2D(pt, &flat[k * 3], &flat[((k + 1) % n) * 3], t) <= 1e-6f;
                    }
                    if (!near)
                    {
                        error = pname + ": a detail point lies outside the polygon";
                        return false;
                    }
                    for (size_t k = 0; k < p.detailVerts.size() && index < 0; ++k)
                        if (p.detailVerts[k] == q)
                            index = int(n + k);
                    if (index < 0)
                    {
                        if (n + p.detailVerts.size() >= 0xFFFF)
                        {
                            error = pname + ": too many detail points";
                            return false;
                        }
                        p.detailVerts.push_back(q);
                        growY(q);
                        index = int(n + p.detailVerts.size() - 1);
                    }
                }
                p.triangles.push_back(uint16_t(index));
            }
        }
    }

    // Neighbour codes: the reverse of an edge names the polygon across it; an unshared edge on
    // the tile's bounds is a border edge facing out.
    std::map<std::pair<uint16_t, uint16_t>, int> edgeOwner;
    for (int i = 0; i < groundCount; ++i)
    {
        const std::vector<uint16_t>& pv = prepared[size_t(i)].verts;
        for (size_t k = 0; k < pv.size(); ++k)
        {
            const auto edge = std::make_pair(pv[k], pv[(k + 1) % pv.size()]);
            if (!edgeOwner.emplace(edge, i).second)
            {
                error = name + " polygon " + std::to_string(i) + ": shares an edge in the same direction with polygon " +
                        std::to_string(edgeOwner[edge]) + " (the polygons overlap)";
                return false;
            }
        }
    }
    int internalEdges = 0, borderEdges = 0;
    for (int i = 0; i < groundCount; ++i)
    {
        PreparedPolygon& p = prepared[size_t(i)];
        for (size_t k = 0; k < p.verts.size(); ++k)
        {
            const uint16_t a = p.verts[k], b = p.verts[(k + 1) % p.verts.size()];
            auto across = edgeOwner.find(std::make_pair(b, a));
            if (across != edgeOwner.end())
            {
                p.neis.push_back(uint16_t(across->second + 1));
                ++internalEdges;
                continue;
            }
            const Vector3f& va = verts[a];
            const Vector3f& vb = verts[b];
            auto on = [](float p, float q, float bound) {
                return std::fabs(p - bound) <= kBoundsTolerance && std::fabs(q - bound) <= kBoundsTolerance;
            };
            int side = -1;
            if (on(va.x, vb.x, bmax[0]))
                side = kNavSidePosX;
            else if (on(va.z, vb.z, bmax[2]))
                side = kNavSidePosZ;
            else if (on(va.x, vb.x, bmin[0]))
                side = kNavSideNegX;
            else if (on(va.z, vb.z, bmin[2]))
                side = kNavSideNegZ;
            if (side >= 0)
            {
                p.neis.push_back(uint16_t(kNavBorderEdge | side));
                ++borderEdges;
            }
            else
                p.neis.push_back(0);
        }
    }

    // Off-mesh connections: two vertices and a polygon each, after the ground polygons.
    for (size_t i = 0; i < tile.connections.size(); ++i)
    {
        const NavTileWriterConnection& c = tile.connections[i];
        const std::string cname = name + " off-mesh connection " + std::to_string(i);
        if (!Finite(c.start) || !Finite(c.end) || !std::isfinite(c.radius) || c.radius < 0.0f)
        {
            error = cname + ": positions and radius must be finite, the radius not negative";
            return false;
        }
        if (c.area >= kNavMaxAreas)
        {
            error = cname + ": area " + std::to_string(c.area) + " is above 31";
            return false;
        }
        if (ClassifyPointToTileBounds(&c.start.x, bmin, bmax) != kNavInsideTile)
        {
            error = cname + ": the start lies outside the tile's cell";
            return false;
        }
        if (verts.size() + 2 > 0xFFFF)
        {
            error = name + ": more than 65,535 vertices";
            return false;
        }
    }
    if (!haveY)
        bmin[1] = bmax[1] = 0.0f;

    // Bounds-volume tree over the ground polygons (and their detail points).
    std::vector<NavBoundsNode> nodes;
    float maxExtent = 0.0f;
    for (int k = 0; k < 3; ++k)
        maxExtent = std::max(maxExtent, bmax[k] - bmin[k]);
    const float factor = maxExtent > 0.0f ? 65534.0f / maxExtent : 1.0f;
    if (tile.boundsTree && groundCount > 0)
    {
        std::vector<QuantisedItem> items(static_cast<size_t>(groundCount));
        for (int i = 0; i < groundCount; ++i)
        {
            const PreparedPolygon& p = prepared[size_t(i)];
            float lo[3], hi[3];
            for (int k = 0; k < 3; ++k)
                lo[k] = hi[k] = verts[p.verts[0]][k];
            auto grow = [&](const Vector3f& q) {
                for (int k = 0; k < 3; ++k)
                {
                    lo[k] = std::min(lo[k], q[k]);
                    hi[k] = std::max(hi[k], q[k]);
                }
            };
            for (uint16_t index : p.verts)
                grow(verts[index]);
            for (const Vector3f& q : p.detailVerts)
                grow(q);
            for (int k = 0; k < 3; ++k)
            {
                items[size_t(i)].bmin[k] = QuantiseDown((std::max(lo[k], bmin[k]) - bmin[k]) * factor);
                items[size_t(i)].bmax[k] = QuantiseUp((std::min(hi[k], bmax[k]) - bmin[k]) * factor);
            }
            items[size_t(i)].poly = i;
        }
        Subdivide(items, 0, groundCount, nodes);
    }

    // The header and the sections in stored order.
    NavTileHeader header = {};
    header.magic = kNavTileMagic;
    header.version = kNavTileVersion;
    header.x = tile.x;
    header.y = tile.y;
    header.layer = tile.layer;
    header.userId = tile.userValue;
    header.polyCount = polyCount;
    header.vertCount = int32_t(verts.size() + 2 * tile.connections.size());
    header.maxLinkCount = internalEdges + 4 * borderEdges + 4 * int(tile.connections.size()) + 2 * groundCount;
    header.detailMeshCount = anyDetail ? groundCount : 0;
    for (const PreparedPolygon& p : prepared)
    {
        if (!anyDetail)
            break;
        header.detailVertCount += int32_t(p.detailVerts.size());
        header.detailTriCount += int32_t(p.triangles.empty() ? p.verts.size() - 2 : p.triangles.size() / 3);
    }
    header.bvNodeCount = int32_t(nodes.size());
    header.offMeshConCount = int32_t(tile.connections.size());
    header.offMeshBase = groundCount;
    header.flags = anyDetail ? 0u : kNavTileFlagPolygonFans;
    header.walkableHeight = tile.walkableHeight;
    header.walkableRadius = tile.walkableRadius;
    header.walkableClimb = tile.walkableClimb;
    std::memcpy(header.bmin, bmin, sizeof(bmin));
    std::memcpy(header.bmax, bmax, sizeof(bmax));
    header.bvQuantFactor = factor;
    Append(out, header);

    for (const Vector3f& v : verts)
        Append(out, v);
    for (const NavTileWriterConnection& c : tile.connections)
    {
        Append(out, c.start);
        Append(out, c.end);
    }
    for (int i = 0; i < groundCount; ++i)
    {
        const PreparedPolygon& p = prepared[size_t(i)];
        NavPolygon poly = {};
        poly.firstLink = kNavNullLink;
        for (size_t k = 0; k < p.verts.size(); ++k)
        {
            poly.verts[k] = p.verts[k];
            poly.neis[k] = p.neis[k];
        }
        poly.flags = tile.polygons[size_t(i)].flags;
        poly.vertCount = uint8_t(p.verts.size());
        poly.SetArea(tile.polygons[size_t(i)].area);
        poly.SetType(kNavPolygonGround);
        Append(out, poly);
    }
    for (size_t i = 0; i < tile.connections.size(); ++i)
    {
        const NavTileWriterConnection& c = tile.connections[i];
        NavPolygon poly = {};
        poly.firstLink = kNavNullLink;
        poly.verts[0] = uint16_t(verts.size() + 2 * i);
        poly.verts[1] = uint16_t(verts.size() + 2 * i + 1);
        poly.verts[5] = c.connectionType;
        poly.flags = 1u << c.area;
        poly.vertCount = 2;
        poly.SetArea(c.area);
        poly.SetType(kNavPolygonOffMeshConnection);
        Append(out, poly);
    }
    for (int32_t i = 0; i < header.maxLinkCount; ++i)
    {
        NavPolyLink link = {};
        link.next = kNavNullLink;
        Append(out, link);
    }
    if (anyDetail)
    {
        uint32_t vertBase = 0, triBase = 0;
        for (const PreparedPolygon& p : prepared)
        {
            NavDetailMesh dm = {};
            dm.vertBase = vertBase;
            dm.triBase = triBase;
            dm.vertCount = uint16_t(p.detailVerts.size());
            dm.triCount = uint16_t(p.triangles.empty() ? p.verts.size() - 2 : p.triangles.size() / 3);
            vertBase += dm.vertCount;
            triBase += dm.triCount;
            Append(out, dm);
        }
        for (const PreparedPolygon& p : prepared)
            for (const Vector3f& v : p.detailVerts)
                Append(out, v);
        for (const PreparedPolygon& p : prepared)
        {
            if (p.triangles.empty())
                for (size_t k = 1; k + 1 < p.verts.size(); ++k)
                {
                    const NavDetailTriangle tri = {{0, uint16_t(k), uint16_t(k + 1)}, 0};
                    Append(out, tri);
                }
            else
                for (size_t k = 0; k < p.triangles.size(); k += 3)
                {
                    const NavDetailTriangle tri = {{p.triangles[k], p.triangles[k + 1], p.triangles[k + 2]}, 0};
                    Append(out, tri);
                }
        }
    }
    for (const NavBoundsNode& node : nodes)
        Append(out, node);
    for (size_t i = 0; i < tile.connections.size(); ++i)
    {
        const NavTileWriterConnection& c = tile.connections[i];
        NavOffMeshConnection con = {};
        std::memcpy(con.pos, &c.start.x, 12);
        std::memcpy(con.pos + 3, &c.end.x, 12);
        con.radius = c.radius;
        con.costOverride = c.costOverride >= 0.0f ? c.costOverride : -1.0f;
        con.poly = uint16_t(groundCount + int(i));
        con.flags = c.bidirectional ? kNavOffMeshBidirectional : 0;
        con.side = ClassifyPointToTileBounds(&c.end.x, bmin, bmax);
        con.userId = c.userId;
        Append(out, con);
    }

    // Read back as the runtime will.
    void* aligned = NavMeshAlloc(out.size());
    if (aligned == nullptr)
    {
        error = name + ": out of memory";
        return false;
    }
    std::memcpy(aligned, out.data(), out.size());
    const NavMeshStatus status = ValidateNavTileData(aligned, out.size());
    NavMeshFree(aligned);
    if (NavMeshStatusFailed(status))
    {
        error = name + ": the runtime refuses the written tile";
        out.clear();
        return false;
    }
    return true;
}

bool WriteNavTileSet(const NavTileWriterInput& input, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    const int tileCount = int(input.tiles.size());
    int largest = 0;
    std::set<std::tuple<int, int, int>> cells;
    for (const NavTileWriterTile& tile : input.tiles)
    {
        largest = std::max(largest, int(tile.polygons.size() + tile.connections.size()));
        if (!cells.emplace(tile.x, tile.y, tile.layer).second)
        {
            error = TileName(tile) + ": two tiles share the cell and layer";
            return false;
        }
    }
    const int maxTiles = input.maxTiles > 0 ? input.maxTiles : std::max(tileCount, 1);
    const int maxPolys = input.maxPolys > 0 ? input.maxPolys : largest + 256;
    if (maxTiles < tileCount)
    {
        error = "max tiles " + std::to_string(maxTiles) + " is below the " + std::to_string(tileCount) + " tiles";
        return false;
    }
    if (maxPolys < largest)
    {
        error = "max polygons " + std::to_string(maxPolys) + " is below a tile's " + std::to_string(largest);
        return false;
    }
    const uint32_t tileBits = BitsFor(maxTiles);
    const uint32_t polyBits = BitsFor(maxPolys);
    if (tileBits + polyBits > 22)
    {
        error = "max tiles and max polygons leave fewer than 10 bits of salt in a reference";
        return false;
    }
    NavTileSetHeader header = {};
    header.magic = kNavTileSetMagic;
    header.version = kNavTileSetVersion;
    header.tileCount = tileCount;
    std::memcpy(header.params.origin, input.origin, sizeof(input.origin));
    header.params.tileWidth = input.tileWidth;
    header.params.tileHeight = input.tileHeight;
    header.params.maxTiles = maxTiles;
    header.params.maxPolys = maxPolys;
    Append(out, header);
    for (int i = 0; i < tileCount; ++i)
    {
        std::vector<uint8_t> blob;
        if (!WriteNavTile(input, input.tiles[size_t(i)], blob, error))
        {
            out.clear();
            return false;
        }
        NavTileSetEntryHeader entry;
        entry.tileRef = (uint32_t(1) << (tileBits + polyBits)) | (uint32_t(i) << polyBits);
        entry.dataSize = int32_t(blob.size());
        Append(out, entry);
        out.insert(out.end(), blob.begin(), blob.end());
    }

    // Read back: the whole set loads and every tile attaches.
    TiledNavMesh* mesh = CreateTiledNavMesh();
    if (mesh == nullptr)
    {
        error = "out of memory";
        out.clear();
        return false;
    }
    const NavMeshStatus status = mesh->LoadTileSet(out.data(), out.size());
    const int attached = mesh->GetTileCount();
    DestroyTiledNavMesh(mesh);
    if (NavMeshStatusFailed(status) || attached != tileCount)
    {
        std::ostringstream s;
        s << "the runtime refuses the written tile set (status 0x" << std::hex << status << std::dec << ", " << attached
          << " of " << tileCount << " tiles attached)";
        error = s.str();
        out.clear();
        return false;
    }
    return true;
}

bool ParseNavTileWriterText(const std::string& text, NavTileWriterInput& input, std::string& error)
{
    input = NavTileWriterInput();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    bool haveGrid = false;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(lines, line))
    {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword))
            continue;
        std::vector<double> values;
        std::string word;
        while (words >> word)
        {
            char* end = nullptr;
            const double value = std::strtod(word.c_str(), &end);
            if (end == word.c_str() || *end != '\0' || !std::isfinite(value))
                return fail("\"" + word + "\" is not a finite number");
            values.push_back(value);
        }
        auto point = [&](size_t at) { return Vector3f(float(values[at]), float(values[at + 1]), float(values[at + 2])); };
        auto integral = [&](size_t at, double lo, double hi) {
            return values[at] == std::floor(values[at]) && values[at] >= lo && values[at] <= hi;
        };
        if (keyword == "grid")
        {
            if (values.size() != 5 && values.size() != 7)
                return fail("grid takes an origin, the tile width and height, and optionally max tiles and polygons");
            for (int k = 0; k < 3; ++k)
                input.origin[k] = float(values[size_t(k)]);
            input.tileWidth = float(values[3]);
            input.tileHeight = float(values[4]);
            if (values.size() == 7)
            {
                if (!integral(5, 1, 1 << 22) || !integral(6, 1, 1 << 22))
                    return fail("max tiles and max polygons are whole numbers from 1 to 4,194,304");
                input.maxTiles = int(values[5]);
                input.maxPolys = int(values[6]);
            }
            haveGrid = true;
        }
        else if (keyword == "tile")
        {
            if (values.size() != 3 && values.size() != 6 && values.size() != 7)
                return fail("tile takes x, y and layer, optionally the walkable height, radius and climb and a user value");
            if (!integral(0, INT32_MIN, INT32_MAX) || !integral(1, INT32_MIN, INT32_MAX) || !integral(2, INT32_MIN, INT32_MAX))
                return fail("the tile's x, y and layer are whole numbers");
            NavTileWriterTile tile;
            tile.x = int(values[0]);
            tile.y = int(values[1]);
            tile.layer = int(values[2]);
            if (values.size() >= 6)
            {
                tile.walkableHeight = float(values[3]);
                tile.walkableRadius = float(values[4]);
                tile.walkableClimb = float(values[5]);
            }
            if (values.size() == 7)
            {
                if (!integral(6, 0, 4294967295.0))
                    return fail("the user value is a whole number from 0 to 4,294,967,295");
                tile.userValue = uint32_t(values[6]);
            }
            input.tiles.push_back(tile);
        }
        else if (keyword == "notree" || keyword == "poly" || keyword == "detail" || keyword == "offmesh")
        {
            if (input.tiles.empty())
                return fail(keyword + " comes after a tile");
            NavTileWriterTile& tile = input.tiles.back();
            if (keyword == "notree")
            {
                if (!values.empty())
                    return fail("notree takes nothing");
                tile.boundsTree = false;
            }
            else if (keyword == "poly")
            {
                if (values.size() < 2 + 9 || values.size() > 2 + 18 || (values.size() - 2) % 3 != 0)
                    return fail("poly takes an area, flags and 3 to 6 points");
                if (!integral(0, 0, 255) || !integral(1, 0, 4294967295.0))
                    return fail("the area is a whole number from 0 to 255 and the flags one from 0 to 4,294,967,295");
                NavTileWriterPolygon poly;
                poly.area = uint8_t(values[0]);
                poly.flags = uint32_t(values[1]);
                for (size_t at = 2; at < values.size(); at += 3)
                    poly.vertices.push_back(point(at));
                tile.polygons.push_back(poly);
            }
            else if (keyword == "detail")
            {
                if (tile.polygons.empty())
                    return fail("detail comes after a poly");
                if (values.size() != 9)
                    return fail("detail takes three points");
                for (size_t at = 0; at < 9; at += 3)
                    tile.polygons.back().detailTriangles.push_back(point(at));
            }
            else
            {
                if (values.size() < 10 || values.size() > 12)
                    return fail("offmesh takes a start, an end, a radius, bidirectional, an area, a user id, "
                                "optionally a cost and a type");
                if (!integral(7, 0, 1) || !integral(8, 0, 255) || !integral(9, 0, 4294967295.0) ||
                    (values.size() == 12 && !integral(11, 0, 65535)))
                    return fail("bidirectional is 0 or 1, the area 0 to 255, the user id 0 to 4,294,967,295, the type 0 to 65,535");
                NavTileWriterConnection con;
                con.start = point(0);
                con.end = point(3);
                con.radius = float(values[6]);
                con.bidirectional = values[7] == 1;
                con.area = uint8_t(values[8]);
                con.userId = uint32_t(values[9]);
                if (values.size() >= 11)
                    con.costOverride = float(values[10]);
                if (values.size() == 12)
                    con.connectionType = uint16_t(values[11]);
                tile.connections.push_back(con);
            }
        }
        else
            return fail("unknown record \"" + keyword + "\"");
    }
    if (!haveGrid)
    {
        error = "no grid record";
        return false;
    }
    return true;
}

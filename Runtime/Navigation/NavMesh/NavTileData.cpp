#include "Runtime/Navigation/NavMesh/NavTileData.h"

#include <cmath>
#include <cstring>

NavTileSectionOffsets NavTileSections(const NavTileHeader& header)
{
    NavTileSectionOffsets s;
    s.verts = sizeof(NavTileHeader);
    s.polys = s.verts + uint64_t(header.vertCount) * 12;
    s.links = s.polys + uint64_t(header.polyCount) * sizeof(NavPolygon);
    s.detailMeshes = s.links + uint64_t(header.maxLinkCount) * sizeof(NavPolyLink);
    s.detailVerts = s.detailMeshes + uint64_t(header.detailMeshCount) * sizeof(NavDetailMesh);
    s.detailTris = s.detailVerts + uint64_t(header.detailVertCount) * 12;
    s.bvTree = s.detailTris + uint64_t(header.detailTriCount) * sizeof(NavDetailTriangle);
    s.offMeshCons = s.bvTree + uint64_t(header.bvNodeCount) * sizeof(NavBoundsNode);
    s.end = s.offMeshCons + uint64_t(header.offMeshConCount) * sizeof(NavOffMeshConnection);
    return s;
}

namespace
{
const NavMeshStatus kTileRefused = kNavMeshFailure | kNavMeshInvalidParam;

bool AllFinite(const float* values, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

bool NeighbourCodeValid(uint16_t code, const NavPolygon* polys, int32_t polyCount)
{
    if (code == 0)
        return true;
    if (code & kNavBorderEdge)
        return (code & 0x7F00) == 0 && (code & 0xFF) <= 7;
    const int32_t target = int32_t(code) - 1;
    return target < polyCount && polys[target].GetType() == kNavPolygonGround;
}
}

NavMeshStatus ValidateNavTileData(const void* data, size_t size)
{
    if (data == nullptr || (reinterpret_cast<uintptr_t>(data) & 3) != 0 || size < 8)
        return kTileRefused;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const NavTileHeader* header = static_cast<const NavTileHeader*>(data);
    if (header->magic != kNavTileMagic)
        return kNavMeshFailure | kNavMeshWrongMagic;
    if (header->version != kNavTileVersion)
        return kNavMeshFailure | kNavMeshWrongVersion;
    if (size < sizeof(NavTileHeader))
        return kTileRefused;
    const NavTileHeader& h = *header;
    if (h.polyCount < 0 || h.vertCount < 0 || h.maxLinkCount < 0 || h.detailMeshCount < 0 || h.detailVertCount < 0 ||
        h.detailTriCount < 0 || h.bvNodeCount < 0 || h.offMeshConCount < 0 || h.offMeshBase < 0)
        return kTileRefused;
    const NavTileSectionOffsets s = NavTileSections(h);
    if (s.end > size)
        return kTileRefused;
    if (uint64_t(h.offMeshBase) + uint64_t(h.offMeshConCount) > uint64_t(h.polyCount))
        return kTileRefused;
    const float walkable[3] = {h.walkableHeight, h.walkableRadius, h.walkableClimb};
    if (!AllFinite(walkable, 3) || !AllFinite(h.bmin, 3) || !AllFinite(h.bmax, 3) || !std::isfinite(h.bvQuantFactor) ||
        h.bvQuantFactor < 0.0f || h.walkableRadius < 0.0f || h.walkableClimb < 0.0f)
        return kTileRefused;
    for (int k = 0; k < 3; ++k)
        if (h.bmin[k] > h.bmax[k])
            return kTileRefused;

    const float* verts = reinterpret_cast<const float*>(bytes + s.verts);
    const NavPolygon* polys = reinterpret_cast<const NavPolygon*>(bytes + s.polys);
    const NavDetailMesh* detailMeshes = reinterpret_cast<const NavDetailMesh*>(bytes + s.detailMeshes);
    const float* detailVerts = reinterpret_cast<const float*>(bytes + s.detailVerts);
    const NavDetailTriangle* detailTris = reinterpret_cast<const NavDetailTriangle*>(bytes + s.detailTris);
    const NavBoundsNode* nodes = reinterpret_cast<const NavBoundsNode*>(bytes + s.bvTree);
    const NavOffMeshConnection* cons = reinterpret_cast<const NavOffMeshConnection*>(bytes + s.offMeshCons);

    if (!AllFinite(verts, uint64_t(h.vertCount) * 3) || !AllFinite(detailVerts, uint64_t(h.detailVertCount) * 3))
        return kTileRefused;

    const bool fans = (h.flags & kNavTileFlagPolygonFans) != 0;
    for (int32_t i = 0; i < h.polyCount; ++i)
    {
        const NavPolygon& poly = polys[i];
        const bool offMesh = i >= h.offMeshBase && i < h.offMeshBase + h.offMeshConCount;
        if (poly.GetType() != (offMesh ? kNavPolygonOffMeshConnection : kNavPolygonGround))
            return kTileRefused;
        if (poly.GetArea() >= kNavMaxAreas)
            return kTileRefused;
        if (offMesh ? poly.vertCount != 2 : (poly.vertCount < 3 || poly.vertCount > kNavMaxPolygonVertices))
            return kTileRefused;
        for (int k = 0; k < poly.vertCount; ++k)
            if (poly.verts[k] >= h.vertCount)
                return kTileRefused;
        if (offMesh)
            continue;
        for (int k = 0; k < poly.vertCount; ++k)
            if (!NeighbourCodeValid(poly.neis[k], polys, h.polyCount))
                return kTileRefused;
        if (!fans && i >= h.detailMeshCount)
            return kTileRefused;
    }

    for (int32_t i = 0; i < h.detailMeshCount; ++i)
    {
        const NavDetailMesh& dm = detailMeshes[i];
        if (uint64_t(dm.vertBase) + dm.vertCount > uint64_t(h.detailVertCount) ||
            uint64_t(dm.triBase) + dm.triCount > uint64_t(h.detailTriCount))
            return kTileRefused;
        if (i >= h.polyCount)
            continue;
        const uint32_t indexLimit = uint32_t(polys[i].vertCount) + dm.vertCount;
        for (uint32_t t = 0; t < dm.triCount; ++t)
        {
            const NavDetailTriangle& tri = detailTris[dm.triBase + t];
            for (int k = 0; k < 3; ++k)
                if (tri.v[k] >= indexLimit)
                    return kTileRefused;
        }
    }

    for (int32_t i = 0; i < h.bvNodeCount; ++i)
    {
        const int32_t index = nodes[i].index;
        if (index >= 0)
        {
            if (index >= h.polyCount || polys[index].GetType() != kNavPolygonGround)
                return kTileRefused;
        }
        else if (index == INT32_MIN || int64_t(i) - int64_t(index) > int64_t(h.bvNodeCount))
            return kTileRefused;
    }

    for (int32_t k = 0; k < h.offMeshConCount; ++k)
    {
        const NavOffMeshConnection& con = cons[k];
        if (int32_t(con.poly) != h.offMeshBase + k)
            return kTileRefused;
        if (con.side > 7 && con.side != kNavInsideTile)
            return kTileRefused;
        if (!AllFinite(con.pos, 6) || !std::isfinite(con.radius) || con.radius < 0.0f)
            return kTileRefused;
    }
    return kNavMeshSuccess;
}

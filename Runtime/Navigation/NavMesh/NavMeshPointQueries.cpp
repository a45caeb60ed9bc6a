// The point and line queries of NavMeshQuery: nearest polygon, closest points and heights,
// portals, string pulling and the two ray walks along the surface. None allocates.

#include <cfloat>
#include <cmath>
#include <cstring>
#include "Runtime/Navigation/NavMesh/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMesh/NavMeshQuery.h"
#include "Runtime/Navigation/NavMesh/NavMeshQueryInternal.h"
#include "Runtime/Navigation/NavMesh/OffMeshConnections.h"

using namespace navquery;

namespace
{
// Points closer than 1/16384 are one corner of a straight path.
const float kCornerEqualDistanceSq = 1.0f / (16384.0f * 16384.0f);
// Ray walks longer than this check their bound against the mesh's polygon count.
const uint32_t kCheapWalkSteps = 256;

float TriArea2D(const float* a, const float* b, const float* c)
{
    return (c[0] - a[0]) * (b[2] - a[2]) - (b[0] - a[0]) * (c[2] - a[2]);
}

bool CornerEqual(const float* a, const float* b) { return QDistanceSq3(a, b) < kCornerEqualDistanceSq; }

// The flag of a corner the funnel emits at one of its sides: the path's end when the side has no
// polygon, an off-mesh connection's start, or none.
uint8_t FunnelCornerFlag(NavMeshPolyRef sideRef, uint8_t sideType)
{
    return sideRef == 0 ? kStraightPathEnd : sideType == kNavPolygonOffMeshConnection ? kStraightPathOffMeshConnection : 0;
}

const float* PolyVertex(const NavMeshTile* tile, const NavPolygon* poly, int k) { return &tile->verts[poly->verts[k] * 3]; }

// The ground polygon's point nearest to pos in x/z (pos itself when inside), y from the edge or pos.
// One pass over the polygon's own vertices: the crossing test of DistancePointPolyEdgesSqr and
// the nearest edge (the lowest index among equals) with its parameter by DistancePointSegmentSqr2D.
void ClosestPointOnEdges(const NavMeshTile* tile, const NavPolygon* poly, const float* pos, float* closest)
{
    const int count = poly->vertCount <= kNavMaxPolygonVertices ? poly->vertCount : kNavMaxPolygonVertices;
    bool inside = false;
    int best = 0;
    float bestDistance = 0.0f, bestT = 0.0f;
    for (int i = 0, j = count - 1; i < count; j = i++)
    {
        const float* vi = &tile->verts[poly->verts[i] * 3];
        const float* vj = &tile->verts[poly->verts[j] * 3];
        if (((vi[2] > pos[2]) != (vj[2] > pos[2])) && (pos[0] < (vj[0] - vi[0]) * (pos[2] - vi[2]) / (vj[2] - vi[2]) + vi[0]))
            inside = !inside;
        // The edge from vertex j to vertex i.
        float t;
        const float distance = DistancePointSegmentSqr2D(pos, vj, vi, t);
        if (i == 0 || distance < bestDistance || (distance == bestDistance && j < best))
        {
            best = j;
            bestDistance = distance;
            bestT = t;
        }
    }
    if (inside)
    {
        QCopy3(closest, pos);
        return;
    }
    const float* a = &tile->verts[poly->verts[best] * 3];
    const float* b = &tile->verts[poly->verts[(best + 1) % count] * 3];
    for (int k = 0; k < 3; ++k)
        closest[k] = a[k] + (b[k] - a[k]) * bestT;
}

void ClosestOffMeshVertex(const NavMeshTile* tile, const NavPolygon* poly, const float* pos, float* closest)
{
    const float* v0 = PolyVertex(tile, poly, 0);
    const float* v1 = PolyVertex(tile, poly, 1);
    QCopy3(closest, QDistanceSq3(pos, v0) < QDistanceSq3(pos, v1) ? v0 : v1);
}

// The detail surface's height under pos: success, 0x80000000 for a tile of fans, 0x80000008 for no
// triangle or no hit.
NavMeshStatus DetailHeight(const NavMeshTile* tile, const NavPolygon* poly, const float* pos, float* height)
{
    if ((tile->header->flags & kNavTileFlagPolygonFans) != 0)
        return kNavMeshFailure;
    const int index = int(poly - tile->polys);
    if (tile->detailMeshes == nullptr || index >= tile->header->detailMeshCount)
        return kQueryBadParam;
    const NavDetailMesh& detail = tile->detailMeshes[index];
    if (detail.triCount == 0)
        return kQueryBadParam;
    for (int k = 0; k < detail.triCount; ++k)
    {
        const NavDetailTriangle& tri = tile->detailTris[detail.triBase + uint32_t(k)];
        const float* v[3];
        for (int m = 0; m < 3; ++m)
            v[m] = tri.v[m] < poly->vertCount
                       ? PolyVertex(tile, poly, tri.v[m])
                       : &tile->detailVerts[(detail.vertBase + uint32_t(tri.v[m] - poly->vertCount)) * 3];
        float h;
        if (ClosestHeightOnTriangle(pos, v[0], v[1], v[2], h))
        {
            if (height != nullptr)
                *height = h;
            return kNavMeshSuccess;
        }
    }
    return kQueryBadParam;
}

// The fan (vertex 0, i - 1, i) height under pos; false when no triangle holds it.
bool FanHeight(const NavMeshTile* tile, const NavPolygon* poly, const float* pos, float& height)
{
    for (int i = 2; i < poly->vertCount; ++i)
        if (ClosestHeightOnTriangle(pos, PolyVertex(tile, poly, 0), PolyVertex(tile, poly, i - 1),
                                    PolyVertex(tile, poly, i), height))
            return true;
    return false;
}

struct NearestVisitor : NavMeshPolygonVisitor
{
    const NavMeshQuery* query;
    const float* centre;
    uint32_t includeMask;
    NavMeshPolyRef nearestRef = 0;
    float nearestDistanceSq = FLT_MAX;
    float nearestPoint[3] = {0.0f, 0.0f, 0.0f};

    void Visit(const NavMeshTile*, const NavMeshPolyRef* refs, const NavPolygon* const* polys, int count) override;
};
}

void NearestVisitor::Visit(const NavMeshTile*, const NavMeshPolyRef* refs, const NavPolygon* const* polys, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if ((polys[i]->flags & includeMask) == 0)
            continue;
        float point[3];
        if (NavMeshStatusFailed(query->ClosestPointOnPolygon(refs[i], centre, point)))
            continue;
        const float d = QDistanceSq3(centre, point);
        if (d < nearestDistanceSq)
        {
            nearestDistanceSq = d;
            nearestRef = refs[i];
            QCopy3(nearestPoint, point);
        }
    }
}

NavMeshStatus NavMeshQuery::NearestPolygon(const float* centre, const float* extents, const NavMeshQueryFilter* filter,
                                           NavMeshPolyRef* nearestRef, float* nearestPoint) const
{
    if (nearestRef != nullptr)
        *nearestRef = 0;
    if (centre == nullptr || extents == nullptr || filter == nullptr || !QFinite3(centre) || !QFinite3(extents) ||
        extents[0] < 0.0f || extents[1] < 0.0f || extents[2] < 0.0f)
        return kQueryBadParam;
    NearestVisitor visitor;
    visitor.query = this;
    visitor.centre = centre;
    visitor.includeMask = filter->includeMask;
    const NavMeshStatus status = m_Mesh->CollectPolygonsInBox(centre, extents, visitor);
    if (NavMeshStatusFailed(status))
        return status;
    if (nearestRef != nullptr)
        *nearestRef = visitor.nearestRef;
    if (nearestPoint != nullptr)
        QCopy3(nearestPoint, visitor.nearestPoint);
    return status;
}

NavMeshStatus NavMeshQuery::ClosestPointOnPolygon(NavMeshPolyRef ref, const float* pos, float* closest) const
{
    const NavMeshTile* tile = nullptr;
    const NavPolygon* poly = nullptr;
    if (pos == nullptr || closest == nullptr || !QFinite3(pos) || NavMeshStatusFailed(m_Mesh->ResolvePolygon(ref, &tile, &poly)))
        return kQueryBadParam;
    ClosestPointOnResolved(tile, poly, pos, closest);
    return kNavMeshSuccess;
}

void NavMeshQuery::ClosestPointOnResolved(const NavMeshTile* tile, const NavPolygon* poly, const float* pos,
                                          float* closest) const
{
    if (poly->GetType() == kNavPolygonOffMeshConnection)
    {
        ClosestOffMeshVertex(tile, poly, pos, closest);
        return;
    }
    ClosestPointOnEdges(tile, poly, pos, closest);
    float h;
    if (PolygonHeightResolved(tile, poly, closest, &h) == kNavMeshSuccess)
        closest[1] = h;
    else if ((tile->header->flags & kNavTileFlagPolygonFans) != 0 && FanHeight(tile, poly, closest, h))
        closest[1] = h;
}

NavMeshStatus NavMeshQuery::ClosestPointInPolygon2D(NavMeshPolyRef ref, const float* pos, float* closest) const
{
    const NavMeshTile* tile = nullptr;
    const NavPolygon* poly = nullptr;
    if (pos == nullptr || closest == nullptr || !QFinite3(pos) || NavMeshStatusFailed(m_Mesh->ResolvePolygon(ref, &tile, &poly)))
        return kQueryBadParam;
    if (poly->GetType() == kNavPolygonOffMeshConnection)
        ClosestOffMeshVertex(tile, poly, pos, closest);
    else
        ClosestPointOnEdges(tile, poly, pos, closest);
    return kNavMeshSuccess;
}

NavMeshStatus NavMeshQuery::PolygonHeight(NavMeshPolyRef ref, const float* pos, float* height) const
{
    const NavMeshTile* tile = nullptr;
    const NavPolygon* poly = nullptr;
    if (pos == nullptr || !QFinite3(pos) || NavMeshStatusFailed(m_Mesh->ResolvePolygon(ref, &tile, &poly)))
        return kQueryBadParam;
    return PolygonHeightResolved(tile, poly, pos, height);
}

NavMeshStatus NavMeshQuery::PolygonHeightResolved(const NavMeshTile* tile, const NavPolygon* poly, const float* pos,
                                                  float* height) const
{
    if (poly->GetType() == kNavPolygonOffMeshConnection)
    {
        const float* a = PolyVertex(tile, poly, 0);
        const float* b = PolyVertex(tile, poly, 1);
        const float da = std::sqrt(QDistanceSq3(pos, a)), db = std::sqrt(QDistanceSq3(pos, b));
        // Both ends in one point: its height.
        const float h = da + db > 0.0f ? a[1] + (b[1] - a[1]) * da / (da + db) : a[1];
        if (height != nullptr)
            *height = h;
        return kNavMeshSuccess;
    }
    if (m_HeightQuery != nullptr)
    {
        float h = 0.0f;
        const NavMeshStatus status = m_HeightQuery->GetHeight(tile, poly, pos, &h);
        if (height != nullptr && !NavMeshStatusFailed(status))
            *height = h;
        return status;
    }
    return DetailHeight(tile, poly, pos, height);
}

NavMeshStatus NavMeshQuery::PortalBetween(NavMeshPolyRef from, NavMeshPolyRef to, float* left, float* right,
                                          uint8_t* fromType, uint8_t* toType) const
{
    if (left == nullptr || right == nullptr)
        return kQueryBadParam;
    const NavMeshTile* fromTile = nullptr;
    const NavPolygon* fromPoly = nullptr;
    const NavMeshTile* toTile = nullptr;
    const NavPolygon* toPoly = nullptr;
    if (NavMeshStatusFailed(m_Mesh->ResolvePolygon(from, &fromTile, &fromPoly)))
    {
        fromPoly = nullptr;
        fromTile = m_Mesh->ResolveTile(from);
        if (fromTile == nullptr || fromTile->header == nullptr)
            return kQueryBadParam;
    }
    if (NavMeshStatusFailed(m_Mesh->ResolvePolygon(to, &toTile, &toPoly)))
    {
        toPoly = nullptr;
        toTile = m_Mesh->ResolveTile(to);
        if (toTile == nullptr || toTile->header == nullptr)
            return kQueryBadParam;
    }
    return PortalBetweenResolved(from, fromTile, fromPoly, to, toTile, toPoly, left, right, fromType, toType);
}

NavMeshStatus NavMeshQuery::PortalBetweenResolved(NavMeshPolyRef from, const NavMeshTile* fromTile,
                                                  const NavPolygon* fromPoly, NavMeshPolyRef to,
                                                  const NavMeshTile* toTile, const NavPolygon* toPoly, float* left,
                                                  float* right, uint8_t* fromType, uint8_t* toType) const
{
    const uint8_t fromKind = fromPoly != nullptr ? fromPoly->GetType() : kNavPolygonOffMeshConnection;
    const uint8_t toKind = toPoly != nullptr ? toPoly->GetType() : kNavPolygonOffMeshConnection;

    if (fromPoly != nullptr && toPoly != nullptr)
    {
        const NavPolyLink* link = nullptr;
        for (uint32_t i = fromPoly->firstLink; i != kNavNullLink; i = fromTile->links[i].next)
            if (fromTile->links[i].ref == to)
            {
                link = &fromTile->links[i];
                break;
            }
        if (link == nullptr)
            return kQueryBadParam;
        if (fromKind == kNavPolygonOffMeshConnection)
        {
            if (link->edge >= fromPoly->vertCount)
                return kQueryBadParam;
            QCopy3(left, PolyVertex(fromTile, fromPoly, link->edge));
            QCopy3(right, left);
        }
        else if (toKind == kNavPolygonOffMeshConnection)
        {
            const NavPolyLink* back = nullptr;
            for (uint32_t i = toPoly->firstLink; i != kNavNullLink; i = toTile->links[i].next)
                if (toTile->links[i].ref == from)
                {
                    back = &toTile->links[i];
                    break;
                }
            if (back == nullptr || back->edge >= toPoly->vertCount)
                return kQueryBadParam;
            QCopy3(left, PolyVertex(toTile, toPoly, back->edge));
            QCopy3(right, left);
        }
        else
        {
            if (link->edge >= fromPoly->vertCount)
                return kQueryBadParam;
            const float* a = PolyVertex(fromTile, fromPoly, link->edge);
            const float* b = PolyVertex(fromTile, fromPoly, (link->edge + 1) % fromPoly->vertCount);
            if (link->side == kNavInsideTile || (link->bmin == 0 && link->bmax == 255))
            {
                QCopy3(left, a);
                QCopy3(right, b);
            }
            else
            {
                const uint8_t lo = link->bmin < link->bmax ? link->bmin : link->bmax;
                const uint8_t hi = link->bmin < link->bmax ? link->bmax : link->bmin;
                float s0 = lo / 255.0f, s1 = hi / 255.0f;
                s0 = s0 > 0.0f ? s0 : 0.0f;
                s1 = s1 < 1.0f ? s1 : 1.0f;
                for (int k = 0; k < 3; ++k)
                {
                    left[k] = a[k] + (b[k] - a[k]) * s0;
                    right[k] = a[k] + (b[k] - a[k]) * s1;
                }
            }
        }
    }
    else
    {
        const NavPolyLink* link = nullptr;
        for (const NavPolyLink* l = FirstRuntimeLink(m_Mesh, fromTile, from); l != nullptr;
             l = NextRuntimeLink(m_Mesh, fromTile, l))
            if (l->ref == to)
            {
                link = l;
                break;
            }
        if (link == nullptr)
            return kNavMeshFailure;
        const RuntimeOffMeshConnection* con =
            FindRuntimeOffMeshConnection(m_Mesh, fromPoly == nullptr ? from : to);
        if (con == nullptr || link->edge > 1)
            return kNavMeshFailure;
        QCopy3(left, link->edge == 0 ? con->startLanding : con->endLanding);
        QCopy3(right, left);
    }
    if (fromType != nullptr)
        *fromType = fromKind;
    if (toType != nullptr)
        *toType = toKind;
    return kNavMeshSuccess;
}

namespace
{
// The corners of a straight path as they are written.
struct CornerWriter
{
    float* corners;
    uint8_t* flags;
    NavMeshPolyRef* refs;
    int count;
    int capacity;

    void Write(const float* point, uint8_t flag, NavMeshPolyRef ref)
    {
        QCopy3(&corners[count * 3], point);
        if (flags != nullptr)
            flags[count] = flag;
        if (refs != nullptr)
            refs[count] = ref;
        ++count;
    }

    // In progress while the walk may go on, else the walk's final status.
    NavMeshStatus Append(const float* point, uint8_t flag, NavMeshPolyRef ref)
    {
        if (count > 0 && CornerEqual(&corners[(count - 1) * 3], point))
        {
            if (flags != nullptr)
                flags[count - 1] = flag;
            if (refs != nullptr)
                refs[count - 1] = ref;
            return kNavMeshInProgress;
        }
        Write(point, flag, ref);
        if (count >= capacity)
            return kNavMeshSuccess | kNavMeshBufferTooSmall;
        if (flag == kStraightPathEnd)
            return kNavMeshSuccess;
        return kNavMeshInProgress;
    }
};
}

NavMeshStatus NavMeshQuery::StraightenPath(const float* startPos, const float* endPos, const NavMeshPolyRef* path,
                                           int pathCount, float* corners, uint8_t* cornerFlags,
                                           NavMeshPolyRef* cornerRefs, int* cornerCount, int capacity) const
{
    if (cornerCount == nullptr)
        return kQueryBadParam;
    *cornerCount = 0;
    if (startPos == nullptr || endPos == nullptr || path == nullptr || pathCount <= 0 || corners == nullptr ||
        capacity <= 0 || !QFinite3(startPos) || !QFinite3(endPos) || path[0] == 0)
        return kQueryBadParam;
    CornerWriter out{corners, cornerFlags, cornerRefs, 0, capacity};
    out.Write(startPos, kStraightPathStart, path[0]);
    *cornerCount = 1;

    if (pathCount >= 2 && out.count < capacity)
    {
        float apex[3], left[3], right[3];
        QCopy3(apex, startPos);
        QCopy3(left, startPos);
        QCopy3(right, startPos);
        int apexIndex = 0, leftIndex = 0, rightIndex = 0;
        uint8_t leftType = 0, rightType = 0;
        NavMeshPolyRef leftRef = path[0], rightRef = path[0];
        // Every restart emits a corner or moves the apex on; this bounds damaged input all the same.
        int64_t steps = 0;
        const int64_t maxSteps = int64_t(pathCount) * (pathCount + 2) + 16;
        for (int i = 0; i < pathCount && steps < maxSteps; ++i, ++steps)
        {
            float newLeft[3], newRight[3];
            uint8_t toType = 0;
            if (i + 1 < pathCount)
            {
                uint8_t fromType = 0;
                if (NavMeshStatusFailed(PortalBetween(path[i], path[i + 1], newLeft, newRight, &fromType, &toType)))
                {
                    // The rest of the path is unusable: end at the point of this polygon nearest the end.
                    float closestEnd[3];
                    if (NavMeshStatusFailed(ClosestPointInPolygon2D(path[i], endPos, closestEnd)))
                    {
                        *cornerCount = 0;
                        return kQueryBadParam;
                    }
                    out.Write(closestEnd, 0, path[i]);
                    *cornerCount = out.count;
                    return kNavMeshSuccess | kNavMeshPartialResult |
                           (out.count >= capacity ? kNavMeshBufferTooSmall : 0u);
                }
                if (i == 0)
                {
                    float t;
                    if (DistancePointSegmentSqr2D(apex, newLeft, newRight, t) < 0.001f * 0.001f)
                        continue;
                }
            }
            else
            {
                QCopy3(newLeft, endPos);
                QCopy3(newRight, endPos);
                toType = 0;
            }
            const NavMeshPolyRef nextRef = i + 1 < pathCount ? path[i + 1] : 0;

            if (TriArea2D(apex, right, newRight) <= 0.0f)
            {
                if (CornerEqual(apex, right) || TriArea2D(apex, left, newRight) > 0.0f)
                {
                    QCopy3(right, newRight);
                    rightRef = nextRef;
                    rightType = toType;
                    rightIndex = i;
                }
                else
                {
                    const uint8_t flag = FunnelCornerFlag(leftRef, leftType);
                    const NavMeshStatus status = out.Append(left, flag, leftRef);
                    *cornerCount = out.count;
                    if (status != kNavMeshInProgress)
                        return status;
                    QCopy3(apex, left);
                    apexIndex = leftIndex;
                    QCopy3(right, apex);
                    leftIndex = rightIndex = apexIndex;
                    i = apexIndex;
                    continue;
                }
            }
            if (TriArea2D(apex, left, newLeft) >= 0.0f)
            {
                if (CornerEqual(apex, left) || TriArea2D(apex, right, newLeft) < 0.0f)
                {
                    QCopy3(left, newLeft);
                    leftRef = nextRef;
                    leftType = toType;
                    leftIndex = i;
                }
                else
                {
                    const uint8_t flag = FunnelCornerFlag(rightRef, rightType);
                    const NavMeshStatus status = out.Append(right, flag, rightRef);
                    *cornerCount = out.count;
                    if (status != kNavMeshInProgress)
                        return status;
                    QCopy3(apex, right);
                    apexIndex = rightIndex;
                    QCopy3(left, apex);
                    leftIndex = rightIndex = apexIndex;
                    i = apexIndex;
                    continue;
                }
            }
        }
    }

    if (out.count >= 1 && CornerEqual(&corners[(out.count - 1) * 3], endPos))
        --out.count;
    if (out.count < capacity)
        out.Write(endPos, kStraightPathEnd, 0);
    *cornerCount = out.count;
    return kNavMeshSuccess | (out.count >= capacity ? kNavMeshBufferTooSmall : 0u);
}

uint32_t NavMeshQuery::PolygonFlags(NavMeshPolyRef ref) const
{
    const NavMeshTile* tile = nullptr;
    const NavPolygon* poly = nullptr;
    if (NavMeshStatusFailed(m_Mesh->ResolvePolygon(ref, &tile, &poly)))
        return 0xFFFFu;
    return poly->flags;
}

bool NavMeshQuery::PolygonEdge(NavMeshPolyRef ref, int edge, float* a, float* b) const
{
    const NavMeshTile* tile = nullptr;
    const NavPolygon* poly = nullptr;
    if (a == nullptr || b == nullptr || NavMeshStatusFailed(m_Mesh->ResolvePolygon(ref, &tile, &poly)) || edge < 0 ||
        edge >= poly->vertCount)
        return false;
    QCopy3(a, PolyVertex(tile, poly, edge));
    QCopy3(b, PolyVertex(tile, poly, (edge + 1) % poly->vertCount));
    return true;
}

NavMeshStatus NavMeshQuery::CastRayWithCost(NavMeshPolyRef startRef, const float* startPos, const float* endPos,
                                            const NavMeshQueryFilter* filter, float* t, float* normal, uint32_t* mask,
                                            float* cost, float* height) const
{
    if (t == nullptr || mask == nullptr || startPos == nullptr || endPos == nullptr || filter == nullptr ||
        !QFinite3(startPos) || !QFinite3(endPos) || startRef == 0 || !m_Mesh->IsPolygonReferenceValid(startRef))
        return kQueryBadParam;
    const float dx = endPos[0] - startPos[0], dz = endPos[2] - startPos[2];
    const float length = std::sqrt(dx * dx + dz * dz);
    const float lengthSq = dx * dx + dz * dz;
    float tt = 0.0f, totalCost = 0.0f;
    float edgeX = 0.0f, edgeZ = 0.0f;
    uint32_t stopMask = 0;
    NavMeshPolyRef cur = startRef;
    uint32_t steps = 0, maxSteps = 0;
    for (;;)
    {
        // A cycle of links (damaged data, or edges that never advance t) stops the walk where it is.
        if (++steps > kCheapWalkSteps)
        {
            if (maxSteps == 0)
                maxSteps = MaxWalkSteps();
            if (steps > maxSteps)
            {
                stopMask = 0;
                break;
            }
        }
        const NavMeshTile* tile = nullptr;
        const NavPolygon* poly = nullptr;
        if (NavMeshStatusFailed(m_Mesh->ResolvePolygon(cur, &tile, &poly)))
            break;
        if ((poly->flags & filter->includeMask) == 0)
        {
            totalCost = FLT_MAX;
            stopMask = poly->flags;
            break;
        }
        float verts[kNavMaxPolygonVertices * 3];
        const int count = QGatherVertices(tile, poly, verts);
        for (int k = 0; k < count; ++k)
        {
            verts[k * 3 + 0] -= startPos[0];
            verts[k * 3 + 2] -= startPos[2];
        }
        float exitS = 1.0f;
        int exitEdge = -1;
        NavMeshPolyRef neighbour = 0;
        float exitEdgeX = 0.0f, exitEdgeZ = 0.0f;
        for (int i = 0, j = count - 1; i < count; j = i++)
        {
            const float* prev = &verts[j * 3];
            const float* next = &verts[i * 3];
            const float sp = dx * prev[2] - dz * prev[0];
            const float sn = dx * next[2] - dz * next[0];
            const bool crossed = (sp > 0.0001f && sn <= 0.0f) || (sp >= 0.0f && sn < -0.0001f);
            if (!crossed)
                continue;
            const float s = (sp * (dx * next[0] + dz * next[2]) - sn * (dx * prev[0] + dz * prev[2])) / (sp - sn) / lengthSq;
            if (exitEdge >= 0 && !(s < exitS) && !(s == exitS && neighbour == 0))
                continue;
            exitS = s;
            exitEdge = j;
            exitEdgeX = next[0] - prev[0];
            exitEdgeZ = next[2] - prev[2];
            neighbour = 0;
            for (uint32_t l = poly->firstLink; l != kNavNullLink; l = tile->links[l].next)
                if (tile->links[l].edge == j)
                {
                    neighbour = tile->links[l].ref;
                    break;
                }
        }
        if (exitEdge >= 0)
        {
            edgeX = exitEdgeX;
            edgeZ = exitEdgeZ;
        }
        totalCost += length * (exitS - tt) * filter->areaCost[poly->GetArea() & (kNavMaxAreas - 1)];
        if (exitS > 0.9999f)
        {
            tt = 1.0f;
            stopMask = poly->flags;
            break;
        }
        tt = exitS > 0.0f ? exitS : 0.0f;
        if (neighbour == 0)
        {
            stopMask = 0;
            break;
        }
        cur = neighbour;
    }
    *t = tt;
    *mask = stopMask;
    if (normal != nullptr)
    {
        const float edgeLength = std::sqrt(edgeX * edgeX + edgeZ * edgeZ);
        if (tt == 1.0f || !(edgeLength > 0.0f))
            normal[0] = normal[1] = normal[2] = 0.0f;
        else
        {
            normal[0] = edgeZ / edgeLength;
            normal[1] = 0.0f;
            normal[2] = -edgeX / edgeLength;
        }
    }
    if (cost != nullptr)
        *cost = totalCost;
    if (height != nullptr)
    {
        const float at[3] = {startPos[0] + (endPos[0] - startPos[0]) * tt, startPos[1] + (endPos[1] - startPos[1]) * tt,
                             startPos[2] + (endPos[2] - startPos[2]) * tt};
        float h;
        if (!NavMeshStatusFailed(PolygonHeight(cur, at, &h)))
            *height = h;
    }
    return kNavMeshSuccess;
}

NavMeshStatus NavMeshQuery::CastRayThroughPolygons(NavMeshPolyRef startRef, const float* startPos, const float* endPos,
                                                   const NavMeshQueryFilter* filter, float* t, float* hitPos,
                                                   float* normal, NavMeshPolyRef* path, int* pathCount,
                                                   int capacity) const
{
    if (t == nullptr)
        return kQueryBadParam;
    *t = 0.0f;
    if (pathCount != nullptr)
        *pathCount = 0;
    if (startRef == 0 || !m_Mesh->IsPolygonReferenceValid(startRef) || startPos == nullptr || endPos == nullptr ||
        filter == nullptr || hitPos == nullptr || normal == nullptr || !QFinite3(startPos) || !QFinite3(endPos) ||
        (path == nullptr && capacity > 0))
        return kQueryBadParam;
    normal[0] = normal[1] = normal[2] = 0.0f;
    NavMeshStatus status = kNavMeshSuccess;
    int n = 0;
    NavMeshPolyRef cur = startRef;
    uint32_t steps = 0, maxSteps = 0;
    while (cur != 0)
    {
        if (++steps > kCheapWalkSteps)
        {
            if (maxSteps == 0)
                maxSteps = MaxWalkSteps();
            if (steps > maxSteps)
            {
                status |= kNavMeshPartialResult;
                break;
            }
        }
        const NavMeshTile* tile = nullptr;
        const NavPolygon* poly = nullptr;
        if (NavMeshStatusFailed(m_Mesh->ResolvePolygon(cur, &tile, &poly)))
            break;
        float verts[kNavMaxPolygonVertices * 3];
        const int count = QGatherVertices(tile, poly, verts);
        float tmin, tmax;
        int entryEdge, exitEdge;
        const bool clipped = IntersectSegmentPoly2D(startPos, endPos, verts, count, tmin, tmax, entryEdge, exitEdge);
        if (!clipped && exitEdge != -1)
            break;
        if (tmax > *t)
            *t = tmax;
        if (n < capacity)
            path[n++] = cur;
        else
            status |= kNavMeshBufferTooSmall;
        if (exitEdge == -1)
        {
            *t = FLT_MAX;
            break;
        }
        NavMeshPolyRef next = 0;
        for (uint32_t l = poly->firstLink; l != kNavNullLink && next == 0; l = tile->links[l].next)
        {
            const NavPolyLink& link = tile->links[l];
            if (link.edge != exitEdge)
                continue;
            const NavMeshTile* nextTile = nullptr;
            const NavPolygon* nextPoly = nullptr;
            if (NavMeshStatusFailed(m_Mesh->ResolvePolygon(link.ref, &nextTile, &nextPoly)) ||
                nextPoly->GetType() == kNavPolygonOffMeshConnection || (nextPoly->flags & filter->includeMask) == 0)
                continue;
            if (link.side == kNavInsideTile || (link.bmin == 0 && link.bmax == 255))
            {
                next = link.ref;
                continue;
            }
            int axis;
            if (link.side == kNavSidePosX || link.side == kNavSideNegX)
                axis = 2;
            else if (link.side == kNavSidePosZ || link.side == kNavSideNegZ)
                axis = 0;
            else
                continue;
            const float* a = &verts[exitEdge * 3];
            const float* b = &verts[((exitEdge + 1) % count) * 3];
            const float along = startPos[axis] + (endPos[axis] - startPos[axis]) * tmax;
            float lmin = a[axis] + (b[axis] - a[axis]) * (link.bmin / 255.0f);
            float lmax = a[axis] + (b[axis] - a[axis]) * (link.bmax / 255.0f);
            if (lmin > lmax)
            {
                const float swap = lmin;
                lmin = lmax;
                lmax = swap;
            }
            if (along >= lmin && along <= lmax)
                next = link.ref;
        }
        if (next == 0)
        {
            const float* va = &verts[exitEdge * 3];
            const float* vb = &verts[((exitEdge + 1) % count) * 3];
            const float ex = vb[0] - va[0], ez = vb[2] - va[2];
            const float edgeLength = std::sqrt(ex * ex + ez * ez);
            if (edgeLength > 0.0f)
            {
                normal[0] = ez / edgeLength;
                normal[1] = 0.0f;
                normal[2] = -ex / edgeLength;
            }
            for (int k = 0; k < 3; ++k)
                hitPos[k] = startPos[k] + (endPos[k] - startPos[k]) * *t;
            if (edgeLength > 0.0f)
            {
                const float s = ((hitPos[0] - va[0]) * ex + (hitPos[2] - va[2]) * ez) / edgeLength;
                hitPos[1] = va[1] + (vb[1] - va[1]) * s / edgeLength;
            }
            else
                hitPos[1] = va[1];
            break;
        }
        cur = next;
    }
    if (pathCount != nullptr)
        *pathCount = n;
    return status;
}

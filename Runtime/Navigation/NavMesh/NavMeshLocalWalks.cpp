// The local walks of NavMeshQuery: sliding along the surface, the non-overlapping neighbourhood
// within a radius, a polygon's wall and portal segments, and the nearest boundary edge. The first
// two use the small node pool, the boundary search the main pool and open list.

#include <cfloat>
#include <cmath>
#include <cstring>
#include "Runtime/Navigation/NavMesh/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMesh/NavMeshQuery.h"
#include "Runtime/Navigation/NavMesh/NavMeshQueryInternal.h"

using namespace navquery;

namespace
{
const int kMaxEdgeNeighbours = 8;
const int kMaxEdgeIntervals = 16;

// A first-in first-out list of at most 48 nodes.
struct NodeStack
{
    SearchNode* nodes[NavMeshQuery::kLocalStackSize];
    int size = 0;

    bool Full() const { return size >= NavMeshQuery::kLocalStackSize; }
    void Push(SearchNode* node) { nodes[size++] = node; }
    SearchNode* TakeFront()
    {
        SearchNode* front = nodes[0];
        std::memmove(nodes, nodes + 1, sizeof(SearchNode*) * size_t(size - 1));
        --size;
        return front;
    }
};

struct EdgeInterval
{
    NavMeshPolyRef ref;
    int16_t tmin;
    int16_t tmax;
};

// Keeps the list ordered: the new interval goes before the first whose tmin is at or beyond its tmax.
void InsertInterval(EdgeInterval* intervals, int& count, int capacity, int tmin, int tmax, NavMeshPolyRef ref)
{
    if (count >= capacity)
        return;
    int at = 0;
    while (at < count && tmax > intervals[at].tmin)
        ++at;
    std::memmove(intervals + at + 1, intervals + at, sizeof(EdgeInterval) * size_t(count - at));
    intervals[at].ref = ref;
    intervals[at].tmin = int16_t(tmin);
    intervals[at].tmax = int16_t(tmax);
    ++count;
}

struct SegmentWriter
{
    float* segments;
    NavMeshPolyRef* refs;
    int count;
    int capacity;
    NavMeshStatus details;

    void Store(const float* a, const float* b, float t0, float t1, NavMeshPolyRef ref)
    {
        if (count >= capacity)
        {
            details |= kNavMeshBufferTooSmall;
            return;
        }
        float* out = &segments[count * 6];
        for (int k = 0; k < 3; ++k)
        {
            out[k] = a[k] + (b[k] - a[k]) * t0;
            out[3 + k] = a[k] + (b[k] - a[k]) * t1;
        }
        if (refs != nullptr)
            refs[count] = ref;
        ++count;
    }
};
}

NavMeshStatus NavMeshQuery::SlideAlongSurface(NavMeshPolyRef startRef, const float* startPos, const float* endPos,
                                              const NavMeshQueryFilter* filter, float* resultPos,
                                              NavMeshPolyRef* visited, int* visitedCount, int capacity)
{
    if (visitedCount == nullptr)
        return kQueryBadParam;
    *visitedCount = 0;
    if (startPos == nullptr || endPos == nullptr || filter == nullptr || resultPos == nullptr ||
        (visited == nullptr && capacity > 0) || !QFinite3(startPos) || !QFinite3(endPos) || startRef == 0 ||
        !m_Mesh->IsPolygonReferenceValid(startRef))
        return kQueryBadParam;
    const NavMeshTile* startTile = nullptr;
    const NavPolygon* startPoly = nullptr;
    m_Mesh->ResolvePolygonUnchecked(startRef, &startTile, &startPoly);
    if ((startPoly->flags & filter->includeMask) == 0)
        return kNavMeshFailure;

    m_SmallPool->ClearNodes();
    SearchNode* start = m_SmallPool->GetNode(startRef);
    start->parentAndState = kSearchNodeClosed;
    start->cost = start->total = 0.0f;
    NodeStack stack;
    stack.Push(start);

    float bestPos[3];
    QCopy3(bestPos, startPos);
    float bestDistance = FLT_MAX;
    SearchNode* bestNode = nullptr;
    const float centre[3] = {(startPos[0] + endPos[0]) * 0.5f, (startPos[1] + endPos[1]) * 0.5f,
                             (startPos[2] + endPos[2]) * 0.5f};
    const float dx = endPos[0] - startPos[0], dy = endPos[1] - startPos[1], dz = endPos[2] - startPos[2];
    const float radius = std::sqrt(dx * dx + dy * dy + dz * dz) * 0.5f + 0.001f;
    const float radiusSq = radius * radius;

    while (stack.size > 0)
    {
        SearchNode* cur = stack.TakeFront();
        const NavMeshTile* tile = nullptr;
        const NavPolygon* poly = nullptr;
        m_Mesh->ResolvePolygonUnchecked(cur->ref, &tile, &poly);
        float verts[kNavMaxPolygonVertices * 3];
        const int count = QGatherVertices(tile, poly, verts);
        if (PointInConvexPoly2D(endPos, verts, count))
        {
            bestNode = cur;
            QCopy3(bestPos, endPos);
            break;
        }
        for (int i = 0, j = count - 1; i < count; j = i++)
        {
            NavMeshPolyRef neighbours[kMaxEdgeNeighbours];
            int neighbourCount = 0;
            const uint16_t code = poly->neis[j];
            if ((code & kNavBorderEdge) != 0)
            {
                for (uint32_t l = poly->firstLink; l != kNavNullLink && neighbourCount < kMaxEdgeNeighbours;
                     l = tile->links[l].next)
                {
                    const NavPolyLink& link = tile->links[l];
                    if (link.edge == j && link.ref != 0 && PolygonPassesFilter(*m_Mesh, link.ref, *filter))
                        neighbours[neighbourCount++] = link.ref;
                }
            }
            else if (code != 0 && int(code) - 1 < tile->header->polyCount)
            {
                const NavPolygon& other = tile->polys[code - 1];
                if ((other.flags & filter->includeMask) != 0)
                    neighbours[neighbourCount++] = m_Mesh->PolyRefBase(tile) | NavMeshPolyRef(code - 1);
            }
            const float* vj = &verts[j * 3];
            const float* vi = &verts[i * 3];
            float t;
            const float d = DistancePointSegmentSqr2D(endPos, vj, vi, t);
            if (d < bestDistance)
            {
                for (int k = 0; k < 3; ++k)
                    bestPos[k] = vj[k] + (vi[k] - vj[k]) * t;
                bestDistance = d;
                bestNode = cur;
            }
            for (int k = 0; k < neighbourCount; ++k)
            {
                SearchNode* node = m_SmallPool->GetNode(neighbours[k]);
                if (node == nullptr || node->IsClosed())
                    continue;
                float tc;
                if (DistancePointSegmentSqr2D(centre, vj, vi, tc) > radiusSq)
                    continue;
                if (!stack.Full())
                {
                    node->parentAndState = kSearchNodeClosed | m_SmallPool->NodeIndex(cur);
                    stack.Push(node);
                }
            }
        }
    }
    QCopy3(resultPos, bestPos);
    if (bestNode == nullptr)
        return kNavMeshSuccess;
    if (capacity <= 0)
        return kNavMeshSuccess | kNavMeshBufferTooSmall;
    return kNavMeshSuccess | WritePathChain(m_SmallPool, bestNode, visited, visitedCount, capacity);
}

NavMeshStatus NavMeshQuery::CollectLocalPolygons(NavMeshPolyRef startRef, const float* centre, float radius,
                                                 const NavMeshQueryFilter* filter, NavMeshPolyRef* refs,
                                                 NavMeshPolyRef* parents, int* count, int capacity)
{
    if (count == nullptr)
        return kQueryBadParam;
    *count = 0;
    if (centre == nullptr || filter == nullptr || (refs == nullptr && capacity > 0) || !QFinite3(centre) ||
        !std::isfinite(radius) || startRef == 0 || !m_Mesh->IsPolygonReferenceValid(startRef))
        return kQueryBadParam;
    const float radiusSq = radius * radius;
    m_SmallPool->ClearNodes();
    SearchNode* start = m_SmallPool->GetNode(startRef);
    start->parentAndState = kSearchNodeClosed;
    NodeStack stack;
    stack.Push(start);
    NavMeshStatus status = kNavMeshSuccess | kNavMeshBufferTooSmall;
    int n = 0;
    if (capacity > 0)
    {
        refs[0] = startRef;
        if (parents != nullptr)
            parents[0] = 0;
        n = 1;
        status = kNavMeshSuccess;
    }
    while (stack.size > 0)
    {
        SearchNode* cur = stack.TakeFront();
        const NavMeshTile* tile = nullptr;
        const NavPolygon* poly = nullptr;
        m_Mesh->ResolvePolygonUnchecked(cur->ref, &tile, &poly);
        for (uint32_t l = poly->firstLink; l != kNavNullLink; l = tile->links[l].next)
        {
            const NavMeshPolyRef r = tile->links[l].ref;
            if (r == 0)
                continue;
            SearchNode* node = m_SmallPool->GetNode(r);
            if (node == nullptr || node->IsClosed())
                continue;
            const NavMeshTile* nextTile = nullptr;
            const NavPolygon* nextPoly = nullptr;
            if (NavMeshStatusFailed(m_Mesh->ResolvePolygon(r, &nextTile, &nextPoly)) ||
                nextPoly->GetType() == kNavPolygonOffMeshConnection || (nextPoly->flags & filter->includeMask) == 0)
                continue;
            float left[3], right[3];
            if (NavMeshStatusFailed(PortalBetween(cur->ref, r, left, right, nullptr, nullptr)))
                continue;
            float t;
            if (DistancePointSegmentSqr2D(centre, left, right, t) > radiusSq)
                continue;
            // Closed before the overlap test, so a rejected polygon is not looked at again.
            node->parentAndState = kSearchNodeClosed | m_SmallPool->NodeIndex(cur);

            float verts[kNavMaxPolygonVertices * 3];
            const int vertCount = QGatherVertices(nextTile, nextPoly, verts);
            bool overlaps = false;
            for (int k = 0; k < n && !overlaps; ++k)
            {
                bool connected = false;
                for (uint32_t m = poly->firstLink; m != kNavNullLink; m = tile->links[m].next)
                    if (tile->links[m].ref == refs[k])
                    {
                        connected = true;
                        break;
                    }
                if (connected)
                    continue;
                const NavMeshTile* pastTile = nullptr;
                const NavPolygon* pastPoly = nullptr;
                m_Mesh->ResolvePolygonUnchecked(refs[k], &pastTile, &pastPoly);
                float pastVerts[kNavMaxPolygonVertices * 3];
                const int pastCount = QGatherVertices(pastTile, pastPoly, pastVerts);
                overlaps = OverlapConvexPolys2D(verts, vertCount, pastVerts, pastCount);
            }
            if (overlaps)
                continue;
            if (n < capacity)
            {
                refs[n] = r;
                if (parents != nullptr)
                    parents[n] = cur->ref;
                ++n;
            }
            else
                status |= kNavMeshBufferTooSmall;
            if (!stack.Full())
                stack.Push(node);
        }
    }
    *count = n;
    return status;
}

NavMeshStatus NavMeshQuery::CollectWallSegments(NavMeshPolyRef ref, const NavMeshQueryFilter* filter, float* segments,
                                                NavMeshPolyRef* segmentRefs, int* count, int capacity) const
{
    if (count == nullptr)
        return kQueryBadParam;
    *count = 0;
    const NavMeshTile* tile = nullptr;
    const NavPolygon* poly = nullptr;
    if (filter == nullptr || (segments == nullptr && capacity > 0) ||
        NavMeshStatusFailed(m_Mesh->ResolvePolygon(ref, &tile, &poly)))
        return kQueryBadParam;
    SegmentWriter out{segments, segmentRefs, 0, capacity > 0 ? capacity : 0, 0};
    const bool storePortals = segmentRefs != nullptr;
    const NavMeshPolyRef base = m_Mesh->PolyRefBase(tile);
    for (int i = 0, j = poly->vertCount - 1; i < poly->vertCount; j = i++)
    {
        const float* vj = &tile->verts[poly->verts[j] * 3];
        const float* vi = &tile->verts[poly->verts[i] * 3];
        const uint16_t code = poly->neis[j];
        if ((code & kNavBorderEdge) != 0)
        {
            EdgeInterval intervals[kMaxEdgeIntervals + 2];
            int intervalCount = 0;
            for (uint32_t l = poly->firstLink; l != kNavNullLink; l = tile->links[l].next)
            {
                const NavPolyLink& link = tile->links[l];
                if (link.edge != j || link.ref == 0 || !PolygonPassesFilter(*m_Mesh, link.ref, *filter))
                    continue;
                InsertInterval(intervals, intervalCount, kMaxEdgeIntervals, link.bmin, link.bmax, link.ref);
            }
            // The sentinels always fit: the list holds two more than the links may fill.
            InsertInterval(intervals, intervalCount, kMaxEdgeIntervals + 2, -1, 0, 0);
            InsertInterval(intervals, intervalCount, kMaxEdgeIntervals + 2, 255, 256, 0);
            for (int k = 1; k < intervalCount; ++k)
            {
                if (storePortals && intervals[k].ref != 0)
                    out.Store(vj, vi, intervals[k].tmin / 255.0f, intervals[k].tmax / 255.0f, intervals[k].ref);
                if (intervals[k - 1].tmax != intervals[k].tmin)
                    out.Store(vj, vi, intervals[k - 1].tmax / 255.0f, intervals[k].tmin / 255.0f, 0);
            }
        }
        else
        {
            NavMeshPolyRef neighbour = 0;
            bool passes = false;
            if (code != 0 && int(code) - 1 < tile->header->polyCount)
            {
                neighbour = base | NavMeshPolyRef(code - 1);
                passes = (tile->polys[code - 1].flags & filter->includeMask) != 0;
            }
            if (storePortals)
                out.Store(vj, vi, 0.0f, 1.0f, neighbour);
            else if (!(neighbour != 0 && passes))
                out.Store(vj, vi, 0.0f, 1.0f, 0);
        }
    }
    *count = out.count;
    return kNavMeshSuccess | out.details;
}

NavMeshStatus NavMeshQuery::FindNearestBoundaryEdge(NavMeshPolyRef startRef, const float* centre,
                                                    const NavMeshQueryFilter* filter, uint32_t* mask, float* normal,
                                                    float* hitPos)
{
    // The search needs the main pool: a query made with 0 nodes has none.
    if (m_NodePool == nullptr || m_OpenList == nullptr || centre == nullptr || filter == nullptr || mask == nullptr ||
        normal == nullptr || hitPos == nullptr || !QFinite3(centre))
        return kQueryBadParam;
    if (startRef == 0 || !m_Mesh->IsPolygonReferenceValid(startRef))
        return kNavMeshFailure;
    m_NodePool->ClearNodes();
    m_OpenList->Clear();

    // The edge a node was reached through is kept in its first position word.
    auto offer = [&](NavMeshPolyRef r, float d, SearchNode* parent, int edge) {
        SearchNode* node = m_NodePool->FindNode(r);
        if (node != nullptr)
        {
            if (node->IsClosed() || d >= node->total)
                return;
            node->total = d;
            node->pos[0] = float(edge);
            node->SetParent(m_NodePool->NodeIndex(parent));
            m_OpenList->RaiseNode(node);
            return;
        }
        node = m_NodePool->GetNode(r);
        if (node == nullptr)
            return;
        node->total = d;
        node->pos[0] = float(edge);
        node->parentAndState = kSearchNodeOpen | m_NodePool->NodeIndex(parent);
        m_OpenList->PushNode(node);
    };
    offer(startRef, 0.0f, nullptr, -1);

    while (!m_OpenList->Empty())
    {
        SearchNode* best = m_OpenList->PopNode();
        best->parentAndState = (best->parentAndState & ~kSearchNodeOpen) | kSearchNodeClosed;
        uint32_t boundaryMask = 0;
        bool boundary = false;
        const NavMeshTile* tile = nullptr;
        const NavPolygon* poly = nullptr;
        if (best->ref == 0)
            boundary = true;
        else
        {
            m_Mesh->ResolvePolygonUnchecked(best->ref, &tile, &poly);
            if ((poly->flags & filter->includeMask) == 0)
            {
                boundary = true;
                boundaryMask = poly->flags;
            }
        }
        if (boundary)
        {
            const SearchNode* parent = m_NodePool->NodeAtIndex(best->Parent());
            if (parent == nullptr)
            {
                // The start itself may not be walked: the agent stands on the boundary.
                QCopy3(hitPos, centre);
                normal[0] = normal[1] = normal[2] = 0.0f;
                *mask = boundaryMask;
                return kNavMeshSuccess;
            }
            float a[3], b[3];
            if (!PolygonEdge(parent->ref, int(best->pos[0]), a, b))
                return kNavMeshFailure;
            const float ex = b[0] - a[0], ez = b[2] - a[2];
            const float lengthSq = ex * ex + ez * ez;
            float t = lengthSq > 0.0f ? ((centre[0] - a[0]) * ex + (centre[2] - a[2]) * ez) / lengthSq : 0.0f;
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            for (int k = 0; k < 3; ++k)
                hitPos[k] = a[k] + (b[k] - a[k]) * t;
            const float length = std::sqrt(lengthSq);
            if (length > 0.0f)
            {
                normal[0] = ez / length;
                normal[1] = 0.0f;
                normal[2] = -ex / length;
            }
            else
                normal[0] = normal[1] = normal[2] = 0.0f;
            *mask = boundaryMask;
            return kNavMeshSuccess;
        }
        NavMeshPolyRef neighbours[kNavMaxPolygonVertices] = {0, 0, 0, 0, 0, 0};
        for (uint32_t l = poly->firstLink; l != kNavNullLink; l = tile->links[l].next)
            if (tile->links[l].edge < poly->vertCount)
                neighbours[tile->links[l].edge] = tile->links[l].ref;
        for (int i = 0, j = poly->vertCount - 1; i < poly->vertCount; j = i++)
        {
            const NavMeshPolyRef neighbour = neighbours[j];
            const SearchNode* existing = m_NodePool->FindNode(neighbour);
            if (existing != nullptr && existing->IsClosed())
                continue;
            const float* vj = &tile->verts[poly->verts[j] * 3];
            const float* vi = &tile->verts[poly->verts[i] * 3];
            const float ex = vi[0] - vj[0], ez = vi[2] - vj[2];
            const float lengthSq = ex * ex + ez * ez;
            float t = lengthSq > 0.0f ? ((centre[0] - vj[0]) * ex + (centre[2] - vj[2]) * ez) / lengthSq : 0.0f;
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            float p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = vj[k] + (vi[k] - vj[k]) * t;
            const float px = p[0] - centre[0], py = p[1] - centre[1], pz = p[2] - centre[2];
            offer(neighbour, std::sqrt(px * px + py * py + pz * pz), best, j);
        }
    }
    return kNavMeshSuccess;
}

#include "Runtime/Navigation/NavMesh/PolygonCorridor.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include "Runtime/Navigation/NavMesh/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMesh/NavMeshMemory.h"
#include "Runtime/Navigation/NavMesh/OffMeshConnections.h"
#include "Runtime/Navigation/NavMesh/TiledNavMesh.h"

namespace polygoncorridor
{
bool CorridorFinite3(const float* v)
{
    return v != nullptr && std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// The path entry (scanning from the end) that occurs in visited, with its earliest occurrence there.
bool FindFurthestCommon(const NavMeshPolyRef* path, int count, const NavMeshPolyRef* visited, int visitedCount,
                        int& pathIndex, int& visitedIndex)
{
    for (int i = count - 1; i >= 0; --i)
    {
        bool found = false;
        for (int j = visitedCount - 1; j >= 0; --j)
            if (path[i] == visited[j])
            {
                pathIndex = i;
                visitedIndex = j;
                found = true;
            }
        if (found)
            return true;
    }
    return false;
}

// One end of the corridor moved to reached, at the height of polygon ref there (its old height
// when the polygon answers none).
void PlaceOnPolygon(float* end, const float* reached, NavMeshPolyRef ref, NavMeshQuery& query)
{
    const float oldHeight = end[1];
    std::memcpy(end, reached, 3 * sizeof(float));
    float height = 0.0f;
    end[1] = NavMeshStatusFailed(query.PolygonHeight(ref, reached, &height)) ? oldHeight : height;
}
} // namespace polygoncorridor

using namespace polygoncorridor;

int MergeStartMoved(NavMeshPolyRef* path, int count, int capacity, const NavMeshPolyRef* visited, int visitedCount)
{
    int furthestPath = -1, furthestVisited = -1;
    if (path == nullptr || visited == nullptr || capacity <= 0 ||
        !FindFurthestCommon(path, count, visited, visitedCount, furthestPath, furthestVisited))
        return count;
    int required = visitedCount - furthestVisited;
    if (required > capacity)
        required = capacity;
    const int orig = furthestPath + 1;
    int size = count - orig;
    if (required + size > capacity)
        size = capacity - required;
    if (size > 0)
        std::memmove(path + required, path + orig, sizeof(NavMeshPolyRef) * size_t(size));
    for (int i = 0; i < required; ++i)
        path[i] = visited[visitedCount - 1 - i];
    return required + (size > 0 ? size : 0);
}

int MergeEndMoved(NavMeshPolyRef* path, int count, int capacity, const NavMeshPolyRef* visited, int visitedCount)
{
    if (path == nullptr || visited == nullptr || capacity <= 0)
        return count;
    int furthestPath = -1, furthestVisited = -1;
    for (int i = 0; i < count && furthestPath < 0; ++i)
        for (int j = visitedCount - 1; j >= 0; --j)
            if (path[i] == visited[j])
            {
                furthestPath = i;
                furthestVisited = j;
            }
    if (furthestPath < 0)
        return count;
    const int pathPos = furthestPath + 1;
    const int visitedPos = furthestVisited + 1;
    int copy = visitedCount - visitedPos;
    if (pathPos + copy > capacity)
        copy = capacity - pathPos;
    if (copy > 0)
        std::memmove(path + pathPos, visited + visitedPos, sizeof(NavMeshPolyRef) * size_t(copy));
    return pathPos + (copy > 0 ? copy : 0);
}

int MergeStartShortcut(NavMeshPolyRef* path, int count, int capacity, const NavMeshPolyRef* visited, int visitedCount)
{
    int furthestPath = -1, furthestVisited = -1;
    if (path == nullptr || visited == nullptr || capacity <= 0 ||
        !FindFurthestCommon(path, count, visited, visitedCount, furthestPath, furthestVisited) || furthestVisited <= 0)
        return count;
    int required = furthestVisited;
    if (required > capacity)
        required = capacity;
    const int orig = furthestPath;
    int size = count - orig;
    if (required + size > capacity)
        size = capacity - required;
    if (size > 0)
        std::memmove(path + required, path + orig, sizeof(NavMeshPolyRef) * size_t(size));
    for (int i = 0; i < required; ++i)
        path[i] = visited[i];
    return required + (size > 0 ? size : 0);
}

bool PolygonCorridor::Init(const TiledNavMesh* mesh, int capacity)
{
    Release();
    if (mesh == nullptr || capacity <= 0)
        return false;
    m_Path = static_cast<NavMeshPolyRef*>(NavMeshAlloc(sizeof(NavMeshPolyRef) * size_t(capacity)));
    if (m_Path == nullptr)
        return false;
    m_Mesh = mesh;
    m_PathCapacity = capacity;
    m_PathCount = 0;
    m_Flags = kValid;
    m_MeshStamp = mesh->GetChangeCounter();
    return true;
}

void PolygonCorridor::Release()
{
    NavMeshFree(m_Path);
    m_Path = nullptr;
    m_PathCount = 0;
    m_PathCapacity = 0;
}

void PolygonCorridor::Reset(NavMeshPolyRef ref, const float* position)
{
    if (m_Path == nullptr || !CorridorFinite3(position))
        return;
    std::memcpy(m_Position, position, sizeof(m_Position));
    std::memcpy(m_Target, position, sizeof(m_Target));
    m_Path[0] = ref;
    m_PathCount = 1;
    m_Flags = kValid;
    m_MeshStamp = m_Mesh->GetChangeCounter();
}

bool PolygonCorridor::SetCorridor(const float* target, const NavMeshQuery& query, const NavMeshPolyRef* path,
                                  int count, bool partial)
{
    if (m_Path == nullptr || !CorridorFinite3(target) || count < 0 || (path == nullptr && count > 0))
        return false;
    if (count > m_PathCapacity)
        count = m_PathCapacity;
    std::memcpy(m_Target, target, sizeof(m_Target));
    if (count > 0)
        std::memmove(m_Path, path, sizeof(NavMeshPolyRef) * size_t(count));
    m_PathCount = count;
    m_Flags = uint8_t((count > 0 ? kValid : 0) | (partial ? kPartial : 0));
    if (count > 0)
    {
        float height = 0.0f;
        if (!NavMeshStatusFailed(query.PolygonHeight(m_Path[count - 1], m_Target, &height)))
            m_Target[1] = height;
    }
    return true;
}

bool PolygonCorridor::MovePosition(const float* position, NavMeshQuery& query, const NavMeshQueryFilter& filter)
{
    if (m_PathCount <= 0 || !CorridorFinite3(position))
        return false;
    const float dx = position[0] - m_Position[0], dz = position[2] - m_Position[2];
    if (dx * dx + dz * dz == 0.0f)
        return true;
    float reached[3];
    NavMeshPolyRef visited[kMaxMoveVisited];
    int visitedCount = 0;
    const NavMeshStatus status = query.SlideAlongSurface(m_Path[0], m_Position, position, &filter, reached, visited,
                                                         &visitedCount, kMaxMoveVisited);
    if (NavMeshStatusFailed(status))
    {
        SetValid(false);
        return false;
    }
    m_PathCount = MergeStartMoved(m_Path, m_PathCount, m_PathCapacity, visited, visitedCount);
    PlaceOnPolygon(m_Position, reached, m_Path[0], query);
    return true;
}

bool PolygonCorridor::MoveTargetPosition(const float* position, NavMeshQuery& query, const NavMeshQueryFilter& filter)
{
    if (m_PathCount <= 0 || !CorridorFinite3(position))
        return false;
    float reached[3];
    NavMeshPolyRef visited[kMaxMoveVisited];
    int visitedCount = 0;
    const NavMeshStatus status = query.SlideAlongSurface(m_Path[m_PathCount - 1], m_Target, position, &filter,
                                                         reached, visited, &visitedCount, kMaxMoveVisited);
    if (NavMeshStatusFailed(status))
    {
        SetValid(false);
        return false;
    }
    m_PathCount = MergeEndMoved(m_Path, m_PathCount, m_PathCapacity, visited, visitedCount);
    PlaceOnPolygon(m_Target, reached, m_Path[m_PathCount - 1], query);
    return true;
}

void PolygonCorridor::ArriveAtTarget()
{
    std::memcpy(m_Position, m_Target, sizeof(m_Position));
    if (m_PathCount > 1)
    {
        m_Path[0] = m_Path[m_PathCount - 1];
        m_PathCount = 1;
    }
}

NavMeshStatus PolygonCorridor::FindCorners(float* positions, uint8_t* flags, NavMeshPolyRef* polygons, int* count,
                                           int maxCorners, const NavMeshQuery& query) const
{
    if (count == nullptr)
        return kNavMeshFailure | kNavMeshInvalidParam;
    *count = 0;
    if (m_PathCount <= 0 || positions == nullptr || flags == nullptr || polygons == nullptr || maxCorners <= 0)
        return kNavMeshFailure | kNavMeshInvalidParam;
    int n = 0;
    const NavMeshStatus status =
        query.StraightenPath(m_Position, m_Target, m_Path, m_PathCount, positions, flags, polygons, &n, maxCorners);
    if (NavMeshStatusFailed(status))
        return status;
    if (n == 0)
        return kNavMeshSuccess;
    // Corners the agent already stands on are dropped; an off-mesh connection is kept so the
    // agent still takes it.
    int first = 0;
    while (first < n && (flags[first] & kStraightPathOffMeshConnection) == 0)
    {
        const float dx = positions[first * 3 + 0] - m_Position[0], dz = positions[first * 3 + 2] - m_Position[2];
        if (dx * dx + dz * dz >= 0.0001f)
            break;
        ++first;
    }
    if (first > 0)
    {
        n -= first;
        std::memmove(positions, positions + first * 3, sizeof(float) * 3 * size_t(n));
        std::memmove(flags, flags + first, size_t(n));
        std::memmove(polygons, polygons + first, sizeof(NavMeshPolyRef) * size_t(n));
    }
    for (int i = 0; i < n; ++i)
        if ((flags[i] & kStraightPathOffMeshConnection) != 0)
        {
            n = i + 1;
            break;
        }
    *count = n;
    return kNavMeshSuccess | (status & kNavMeshPartialResult);
}

void PolygonCorridor::OptimizeVisibility(const float* next, const NavMeshQuery& query, const NavMeshQueryFilter& filter)
{
    if (m_PathCount <= 0 || !CorridorFinite3(next))
        return;
    NavMeshPolyRef visited[kMaxRayVisited];
    int visitedCount = 0;
    float t = 0.0f, hit[3], normal[3];
    const NavMeshStatus status = query.CastRayThroughPolygons(m_Path[0], m_Position, next, &filter, &t, hit, normal,
                                                              visited, &visitedCount, kMaxRayVisited);
    if (NavMeshStatusFailed(status))
        return;
    if (visitedCount > 1 && t > 0.99f)
        m_PathCount = MergeStartShortcut(m_Path, m_PathCount, m_PathCapacity, visited, visitedCount);
}

bool PolygonCorridor::OptimizeTopology(NavMeshQuery& query, const NavMeshQueryFilter& filter)
{
    if (m_PathCount < 3)
        return false;
    NavMeshPolyRef result[kMaxTopologyPolygons];
    int resultCount = 0;
    NavMeshStatus status = query.StartPathSearch(m_Path[0], m_Path[m_PathCount - 1], m_Position, m_Target, &filter);
    if (NavMeshStatusFailed(status))
        return false;
    int done = 0;
    query.ContinuePathSearch(kTopologyIterations, &done);
    status = query.FinishPartialPathSearch(m_Path, m_PathCount, result, &resultCount, kMaxTopologyPolygons);
    if (NavMeshStatusFailed(status) || resultCount <= 0)
        return false;
    m_PathCount = MergeStartShortcut(m_Path, m_PathCount, m_PathCapacity, result, resultCount);
    return true;
}

bool PolygonCorridor::MoveOverOffMeshConnection(NavMeshPolyRef link, float* start, float* end,
                                                const NavMeshQuery& query)
{
    (void)query;
    if (m_PathCount <= 0 || link == 0)
        return false;
    NavMeshPolyRef previous = 0;
    int at = 0;
    while (at < m_PathCount && m_Path[at] != link)
    {
        previous = m_Path[at];
        ++at;
    }
    if (at >= m_PathCount - 1)
        return false;
    // The end points are taken before anything is removed, so a failure leaves the path whole.
    Vector3f from, to;
    if (NavMeshStatusFailed(OffMeshConnectionEndPoints(m_Mesh, previous, link, from, to)))
        return false;
    if (at > 0)
    {
        const int removed = at + 1;
        std::memmove(m_Path, m_Path + removed, sizeof(NavMeshPolyRef) * size_t(m_PathCount - removed));
        m_PathCount -= removed;
    }
    if (start != nullptr)
    {
        start[0] = from.x;
        start[1] = from.y;
        start[2] = from.z;
    }
    if (end != nullptr)
    {
        end[0] = to.x;
        end[1] = to.y;
        end[2] = to.z;
    }
    m_Position[0] = to.x;
    m_Position[1] = to.y;
    m_Position[2] = to.z;
    return true;
}

void PolygonCorridor::CheckValidity(const NavMeshQuery& query, const NavMeshQueryFilter& filter,
                                    NavMeshPolyRef lookahead)
{
    (void)query;
    if (!IsValid() || m_PathCount <= 0)
        return;
    if (lookahead == 0)
        lookahead = m_PathCount > 1 ? m_Path[1] : m_Path[0];
    if (lookahead == 0)
        return;
    bool valid = true;
    for (int i = 0; i < m_PathCount && valid; ++i)
    {
        if (!PolygonPassesFilter(*m_Mesh, m_Path[i], filter))
            valid = false;
        else if (m_Path[i] == lookahead)
        {
            if (i >= 1 && !IsLinkedToRuntimeConnection(m_Mesh, m_Path[i - 1], m_Path[i]))
                valid = false;
            break;
        }
    }
    SetValid(valid);
}

void PolygonCorridor::MarkStale(bool stale)
{
    m_MeshStamp = stale || m_Mesh == nullptr ? 0u : m_Mesh->GetChangeCounter();
}

bool PolygonCorridor::IsStale() const
{
    return m_MeshStamp == 0 || m_Mesh == nullptr || m_MeshStamp != m_Mesh->GetChangeCounter();
}

void WallSegmentCache::Reset()
{
    m_Centre[0] = m_Centre[1] = m_Centre[2] = FLT_MAX;
    m_SegmentCount = 0;
}

void WallSegmentCache::AddSegment(float distanceSqr, const float* segment)
{
    if (segment == nullptr || !std::isfinite(distanceSqr))
        return;
    int at = m_SegmentCount;
    if (m_SegmentCount > 0 && distanceSqr < m_Segments[m_SegmentCount - 1].distanceSqr)
    {
        at = 0;
        while (at < m_SegmentCount && m_Segments[at].distanceSqr < distanceSqr)
            ++at;
    }
    if (at >= kMaxSegments)
        return;
    const int moved = (m_SegmentCount < kMaxSegments ? m_SegmentCount : kMaxSegments - 1) - at;
    if (moved > 0)
        std::memmove(&m_Segments[at + 1], &m_Segments[at], sizeof(WallSegment) * size_t(moved));
    WallSegment& stored = m_Segments[at];
    std::memcpy(stored.start, segment, sizeof(stored.start));
    std::memcpy(stored.end, segment + 3, sizeof(stored.end));
    stored.distanceSqr = distanceSqr;
    if (m_SegmentCount < kMaxSegments)
        ++m_SegmentCount;
}

void WallSegmentCache::Update(NavMeshPolyRef ref, const float* position, float range, NavMeshQuery& query,
                              const NavMeshQueryFilter& filter)
{
    if (ref == 0 || !CorridorFinite3(position) || !std::isfinite(range))
    {
        Reset();
        return;
    }
    std::memcpy(m_Centre, position, sizeof(m_Centre));
    m_SegmentCount = 0;
    NavMeshPolyRef polygons[kMaxLocalPolygons];
    int polygonCount = 0;
    if (NavMeshStatusFailed(query.CollectLocalPolygons(ref, position, range, &filter, polygons, nullptr,
                                                       &polygonCount, kMaxLocalPolygons)))
        return;
    const TiledNavMesh* mesh = query.GetMesh();
    const float rangeSqr = range * range;
    float segments[kMaxPolygonEdges * 6];
    NavMeshPolyRef neighbours[kMaxPolygonEdges];
    for (int k = 0; k < polygonCount; ++k)
    {
        int segmentCount = 0;
        if (NavMeshStatusFailed(query.CollectWallSegments(polygons[k], &filter, segments, neighbours, &segmentCount,
                                                          kMaxPolygonEdges)))
            continue;
        for (int j = 0; j < segmentCount; ++j)
        {
            const float* segment = &segments[j * 6];
            if (neighbours[j] != 0)
            {
                const NavMeshTile* tile = nullptr;
                const NavPolygon* poly = nullptr;
                if (NavMeshStatusSucceeded(mesh->ResolvePolygon(neighbours[j], &tile, &poly)) &&
                    (poly->flags & filter.includeMask) != 0)
                    continue;
            }
            float t = 0.0f;
            const float distanceSqr = DistancePointSegmentSqr2D(position, segment, segment + 3, t);
            if (distanceSqr <= rangeSqr)
                AddSegment(distanceSqr, segment);
        }
    }
}

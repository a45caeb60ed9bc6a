#pragma once

// The corridor of polygons an agent follows from the polygon it stands in to the polygon of its
// target, kept valid while both ends move, shortened when a ray or a short local search proves a
// shortcut, and yielding the next corners of the string-pulled path. Also the cache of the walls
// nearest an agent, and the merges that splice a walked list of polygons into a path.

#include <cstdint>
#include "Runtime/Navigation/NavMesh/NavMeshQuery.h"

// The merges answer the new path count; the path never grows beyond capacity.
int MergeStartMoved(NavMeshPolyRef* path, int count, int capacity, const NavMeshPolyRef* visited, int visitedCount);
int MergeEndMoved(NavMeshPolyRef* path, int count, int capacity, const NavMeshPolyRef* visited, int visitedCount);
int MergeStartShortcut(NavMeshPolyRef* path, int count, int capacity, const NavMeshPolyRef* visited, int visitedCount);

class PolygonCorridor
{
public:
    enum : uint8_t { kValid = 1, kPartial = 2 };
    enum { kDefaultCapacity = 256, kMaxMoveVisited = 16, kMaxRayVisited = 32, kMaxTopologyPolygons = 8,
           kTopologyIterations = 8 };

    PolygonCorridor() = default;
    ~PolygonCorridor() { Release(); }
    PolygonCorridor(const PolygonCorridor&) = delete;
    PolygonCorridor& operator=(const PolygonCorridor&) = delete;

    bool Init(const TiledNavMesh* mesh, int capacity = kDefaultCapacity);
    void Release();
    void Reset(NavMeshPolyRef ref, const float* position);
    // Paths longer than the capacity are cut; a non-finite target or a null path is refused.
    bool SetCorridor(const float* target, const NavMeshQuery& query, const NavMeshPolyRef* path, int count, bool partial);
    bool MovePosition(const float* position, NavMeshQuery& query, const NavMeshQueryFilter& filter);
    bool MoveTargetPosition(const float* position, NavMeshQuery& query, const NavMeshQueryFilter& filter);
    void ArriveAtTarget();
    NavMeshStatus FindCorners(float* positions, uint8_t* flags, NavMeshPolyRef* polygons, int* count, int maxCorners,
                              const NavMeshQuery& query) const;
    void OptimizeVisibility(const float* next, const NavMeshQuery& query, const NavMeshQueryFilter& filter);
    bool OptimizeTopology(NavMeshQuery& query, const NavMeshQueryFilter& filter);
    bool MoveOverOffMeshConnection(NavMeshPolyRef link, float* start, float* end, const NavMeshQuery& query);
    // lookahead: the polygon of the agent's first corner, or 0.
    void CheckValidity(const NavMeshQuery& query, const NavMeshQueryFilter& filter, NavMeshPolyRef lookahead);

    void SetValid(bool valid) { m_Flags = valid ? uint8_t(m_Flags | kValid) : uint8_t(m_Flags & ~kValid); }
    void SetPartial(bool partial) { m_Flags = partial ? uint8_t(m_Flags | kPartial) : uint8_t(m_Flags & ~kPartial); }
    void MarkStale(bool stale);
    bool IsStale() const;
    bool IsValid() const { return (m_Flags & kValid) != 0; }
    bool IsPartial() const { return (m_Flags & kPartial) != 0; }

    const float* GetPosition() const { return m_Position; }
    const float* GetTarget() const { return m_Target; }
    const NavMeshPolyRef* GetPath() const { return m_Path; }
    int GetPathCount() const { return m_PathCount; }
    int GetCapacity() const { return m_PathCapacity; }
    NavMeshPolyRef GetFirstPolygon() const { return m_PathCount > 0 ? m_Path[0] : 0; }
    NavMeshPolyRef GetLastPolygon() const { return m_PathCount > 0 ? m_Path[m_PathCount - 1] : 0; }
    uint32_t GetMeshStamp() const { return m_MeshStamp; }
    // The mesh stamp of the search that produced the path (0: stale).
    void SetMeshStamp(uint32_t stamp) { m_MeshStamp = stamp; }

private:
    float m_Position[3] = {0.0f, 0.0f, 0.0f};
    float m_Target[3] = {0.0f, 0.0f, 0.0f};
    const TiledNavMesh* m_Mesh = nullptr;
    NavMeshPolyRef* m_Path = nullptr;
    int32_t m_PathCount = 0;
    int32_t m_PathCapacity = 0;
    uint8_t m_Flags = 0;
    uint32_t m_MeshStamp = 0;
};

struct WallSegment
{
    float start[3];
    float end[3];
    float distanceSqr;
};

class WallSegmentCache
{
public:
    enum { kMaxSegments = 8, kMaxLocalPolygons = 16, kMaxPolygonEdges = 18 };

    WallSegmentCache() { Reset(); }
    void Reset();
    void Update(NavMeshPolyRef ref, const float* position, float range, NavMeshQuery& query,
                const NavMeshQueryFilter& filter);
    // segment: start (3 floats) then end (3 floats).
    void AddSegment(float distanceSqr, const float* segment);

    const float* GetCentre() const { return m_Centre; }
    int GetSegmentCount() const { return m_SegmentCount; }
    const WallSegment& GetSegment(int i) const { return m_Segments[i]; }

private:
    float m_Centre[3];
    WallSegment m_Segments[kMaxSegments];
    int32_t m_SegmentCount;
};

#pragma once

// Runs up to eight path searches in slices on a query of its own, sharing an iteration budget per
// update, and keeps each finished result until its requester fetches it (or three updates pass).

#include <cstdint>
#include "Runtime/Navigation/NavMesh/NavMeshQuery.h"

struct PathRequest
{
    uint32_t handle;
    float startPos[3];
    float endPos[3];
    NavMeshPolyRef startRef;
    NavMeshPolyRef endRef;
    NavMeshPolyRef* path;
    int32_t pathCount;
    NavMeshStatus status;
    int32_t keepAlive;
    uint32_t meshStamp;
    NavMeshQueryFilter filter;
};

class PathRequestQueue
{
public:
    enum { kMaxRequests = 8, kMaxKeepAlive = 2 };

    PathRequestQueue();
    ~PathRequestQueue();
    PathRequestQueue(const PathRequestQueue&) = delete;
    PathRequestQueue& operator=(const PathRequestQueue&) = delete;

    bool Init(int pathCapacity, int searchNodes, const TiledNavMesh* mesh);
    // 0 when every slot is taken.
    uint32_t Request(NavMeshPolyRef startRef, NavMeshPolyRef endRef, const float* startPos, const float* endPos,
                     const NavMeshQueryFilter& filter);
    void Update(int iterationBudget);
    NavMeshStatus GetStatus(uint32_t handle) const;
    NavMeshStatus GetResult(uint32_t handle, NavMeshPolyRef* path, int* count, uint32_t* stamp, int maxPath);
    void MarkStale(uint32_t handle);

    int GetQueueHead() const { return m_QueueHead; }
    uint32_t GetNextHandle() const { return m_NextHandle; }
    // For tests of the handle counter's wrap.
    void SetNextHandle(uint32_t handle) { m_NextHandle = handle == 0 ? 1 : handle; }
    NavMeshQuery* GetQuery() { return m_Query; }

private:
    void Release();
    PathRequest* Find(uint32_t handle);
    const PathRequest* Find(uint32_t handle) const;

    PathRequest m_Requests[kMaxRequests];
    uint32_t m_NextHandle;
    int32_t m_PathCapacity;
    int32_t m_QueueHead;
    NavMeshQuery* m_Query;
};

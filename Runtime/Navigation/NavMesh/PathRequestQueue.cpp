#include "Runtime/Navigation/NavMesh/PathRequestQueue.h"

#include <cstring>
#include "Runtime/Navigation/NavMesh/NavMeshMemory.h"
#include "Runtime/Navigation/NavMesh/TiledNavMesh.h"

namespace pathrequestqueue
{
bool RequestFinished(NavMeshStatus status) { return (status & (kNavMeshSuccess | kNavMeshFailure)) != 0; }
} // namespace pathrequestqueue

using namespace pathrequestqueue;

PathRequestQueue::PathRequestQueue() : m_NextHandle(1), m_PathCapacity(0), m_QueueHead(0), m_Query(nullptr)
{
    std::memset(m_Requests, 0, sizeof(m_Requests));
    for (PathRequest& request : m_Requests)
        InitNavMeshQueryFilter(request.filter);
}

PathRequestQueue::~PathRequestQueue() { Release(); }

void PathRequestQueue::Release()
{
    DestroyNavMeshQuery(m_Query);
    m_Query = nullptr;
    for (PathRequest& request : m_Requests)
    {
        NavMeshFree(request.path);
        request.path = nullptr;
        request.handle = 0;
        request.status = 0;
        request.pathCount = 0;
    }
    m_PathCapacity = 0;
}

bool PathRequestQueue::Init(int pathCapacity, int searchNodes, const TiledNavMesh* mesh)
{
    Release();
    if (pathCapacity <= 0 || mesh == nullptr)
        return false;
    m_Query = CreateNavMeshQuery(mesh, searchNodes);
    if (m_Query == nullptr)
        return false;
    for (PathRequest& request : m_Requests)
    {
        request.path = static_cast<NavMeshPolyRef*>(NavMeshAlloc(sizeof(NavMeshPolyRef) * size_t(pathCapacity)));
        if (request.path == nullptr)
        {
            Release();
            return false;
        }
        request.handle = 0;
        request.status = 0;
        request.pathCount = 0;
        request.keepAlive = 0;
        request.meshStamp = 0;
        InitNavMeshQueryFilter(request.filter);
    }
    m_PathCapacity = pathCapacity;
    m_QueueHead = 0;
    return true;
}

uint32_t PathRequestQueue::Request(NavMeshPolyRef startRef, NavMeshPolyRef endRef, const float* startPos,
                                   const float* endPos, const NavMeshQueryFilter& filter)
{
    if (m_Query == nullptr || startPos == nullptr || endPos == nullptr)
        return 0;
    for (PathRequest& request : m_Requests)
    {
        if (request.handle != 0)
            continue;
        request.handle = m_NextHandle;
        if (++m_NextHandle == 0)
            m_NextHandle = 1;
        std::memcpy(request.startPos, startPos, sizeof(request.startPos));
        std::memcpy(request.endPos, endPos, sizeof(request.endPos));
        request.startRef = startRef;
        request.endRef = endRef;
        request.filter = filter;
        request.pathCount = 0;
        request.status = 0;
        request.keepAlive = 0;
        request.meshStamp = 0;
        return request.handle;
    }
    return 0;
}

void PathRequestQueue::Update(int iterationBudget)
{
    if (m_Query == nullptr)
        return;
    int budget = iterationBudget;
    for (int step = 0; step < kMaxRequests; ++step)
    {
        PathRequest& request = m_Requests[m_QueueHead % kMaxRequests];
        if (request.handle != 0)
        {
            if (RequestFinished(request.status))
            {
                if (++request.keepAlive > kMaxKeepAlive)
                {
                    request.handle = 0;
                    request.status = 0;
                }
            }
            else
            {
                if (request.status == 0)
                {
                    request.meshStamp = m_Query->GetMesh()->GetChangeCounter();
                    request.status = m_Query->StartPathSearch(request.startRef, request.endRef, request.startPos,
                                                              request.endPos, &request.filter);
                }
                if (NavMeshStatusInProgress(request.status))
                {
                    int done = 0;
                    request.status = m_Query->ContinuePathSearch(budget, &done);
                    budget -= done;
                }
                if (NavMeshStatusSucceeded(request.status))
                {
                    int count = 0;
                    request.status = m_Query->FinishPathSearch(request.path, &count, m_PathCapacity);
                    request.pathCount = count;
                }
                if (budget <= 0)
                    return;
            }
        }
        m_QueueHead = (m_QueueHead + 1) % kMaxRequests;
    }
}

PathRequest* PathRequestQueue::Find(uint32_t handle)
{
    if (handle == 0)
        return nullptr;
    for (PathRequest& request : m_Requests)
        if (request.handle == handle)
            return &request;
    return nullptr;
}

const PathRequest* PathRequestQueue::Find(uint32_t handle) const
{
    return const_cast<PathRequestQueue*>(this)->Find(handle);
}

NavMeshStatus PathRequestQueue::GetStatus(uint32_t handle) const
{
    const PathRequest* request = Find(handle);
    return request != nullptr ? request->status : kNavMeshFailure;
}

NavMeshStatus PathRequestQueue::GetResult(uint32_t handle, NavMeshPolyRef* path, int* count, uint32_t* stamp,
                                          int maxPath)
{
    PathRequest* request = Find(handle);
    if (request == nullptr)
        return kNavMeshFailure;
    const int n = path == nullptr || maxPath <= 0 ? 0 : (request->pathCount < maxPath ? request->pathCount : maxPath);
    if (n > 0)
        std::memcpy(path, request->path, sizeof(NavMeshPolyRef) * size_t(n));
    if (count != nullptr)
        *count = n;
    if (stamp != nullptr)
        *stamp = request->meshStamp;
    request->handle = 0;
    request->status = 0;
    return kNavMeshSuccess;
}

void PathRequestQueue::MarkStale(uint32_t handle)
{
    PathRequest* request = Find(handle);
    if (request != nullptr && NavMeshStatusInProgress(request->status))
        request->meshStamp = 0;
}

#include "Runtime/Navigation/NavMesh/CrowdManager.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include "Runtime/Navigation/NavMesh/NavMeshMemory.h"
#include "Runtime/Navigation/NavMesh/TiledNavMesh.h"

namespace
{
// Straightened-path corner flags.
const uint8_t kCrowdCornerEnd = 2;
const int kCrowdReplaceRayPolygons = 32;

NavMeshQuery* g_CrowdJobQueries[CrowdManager::kJobQueryCount] = {};

bool CrowdFinite3(const float* v)
{
    return v != nullptr && std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

bool CrowdParamsValid(const CrowdAgentParams& p)
{
    return std::isfinite(p.radius) && p.radius >= 0.0f && std::isfinite(p.height) && p.height >= 0.0f &&
           std::isfinite(p.maxAcceleration) && p.maxAcceleration >= 0.0f && std::isfinite(p.maxSpeed) &&
           p.maxSpeed >= 0.0f && p.avoidanceType < CrowdManager::kPresetCount;
}

void CrowdCopy3(float* dst, const float* src) { std::memcpy(dst, src, sizeof(float) * 3); }

template <typename T> T* CrowdGrow(T* old, int oldCount, int count)
{
    T* table = static_cast<T*>(NavMeshAlloc(sizeof(T) * size_t(count)));
    if (table == nullptr)
        return nullptr;
    if (old != nullptr && oldCount > 0)
        std::memcpy(table, old, sizeof(T) * size_t(oldCount));
    return table;
}

void ReleaseCrowdJobQueries()
{
    for (NavMeshQuery*& query : g_CrowdJobQueries)
    {
        DestroyNavMeshQuery(query);
        query = nullptr;
    }
}
}

NavMeshQuery* GetCrowdJobQuery(int i)
{
    return i >= 0 && i < CrowdManager::kJobQueryCount ? g_CrowdJobQueries[i] : nullptr;
}

CrowdManager::CrowdManager()
{
    for (AvoidancePreset& preset : m_Presets)
        preset = DefaultAvoidancePreset(0);
}

CrowdManager::~CrowdManager()
{
    Purge();
}

void CrowdManager::Purge()
{
    for (int i = 0; i < m_AgentCapacity; ++i)
    {
        m_Agents[i]->~CrowdAgent();
        NavMeshFree(m_Agents[i]);
    }
    NavMeshFree(m_Agents);
    NavMeshFree(m_Traversals);
    NavMeshFree(m_Filters);
    NavMeshFree(m_ActiveAgents);
    NavMeshFree(m_MoveRequests);
    NavMeshFree(m_ObstacleInUse);
    NavMeshFree(m_Obstacles);
    NavMeshFree(m_ActiveObstacles);
    NavMeshFree(m_PathResult);
    NavMeshFree(m_OccupiedLinks);
    if (m_Grid != nullptr)
    {
        m_Grid->~NeighbourGrid();
        NavMeshFree(m_Grid);
    }
    DestroyNavMeshQuery(m_Query);
    if (m_Query != nullptr)
        ReleaseCrowdJobQueries();
    m_Agents = nullptr;
    m_Traversals = nullptr;
    m_Filters = nullptr;
    m_ActiveAgents = nullptr;
    m_MoveRequests = nullptr;
    m_ObstacleInUse = nullptr;
    m_Obstacles = nullptr;
    m_ActiveObstacles = nullptr;
    m_PathResult = nullptr;
    m_OccupiedLinks = nullptr;
    m_Grid = nullptr;
    m_Query = nullptr;
    m_Mesh = nullptr;
    m_AgentCapacity = m_FreeHead = 0;
    m_ObstacleCapacity = m_ObstaclesInUse = m_ObstacleFreeHint = 0;
    m_OccupiedCapacity = m_OccupiedCount = 0;
    m_ActiveAgentCount = m_ActiveObstacleCount = 0;
    m_MoveRequestCount = 0;
}

bool CrowdManager::Init(int agentCapacity, int pathIterations)
{
    Purge();
    m_PathIterations = pathIterations;
    for (AvoidancePreset& preset : m_Presets)
        preset = DefaultAvoidancePreset(0);
    if (agentCapacity < 1)
        agentCapacity = 1;
    if (!GrowAgents(agentCapacity) || !GrowObstacles(agentCapacity))
        return false;
    m_PathResult = static_cast<NavMeshPolyRef*>(NavMeshAlloc(sizeof(NavMeshPolyRef) * kPathResultSize));
    return m_PathResult != nullptr;
}

bool CrowdManager::GrowAgents(int capacity)
{
    if (capacity <= m_AgentCapacity)
        return true;
    const int old = m_AgentCapacity;
    CrowdAgent** agents = CrowdGrow(m_Agents, old, capacity);
    OffMeshTraversal* traversals = CrowdGrow(m_Traversals, old, capacity);
    NavMeshQueryFilter* filters = CrowdGrow(m_Filters, old, capacity);
    int32_t* active = CrowdGrow(m_ActiveAgents, 0, capacity);
    MoveRequest* requests = CrowdGrow(m_MoveRequests, m_MoveRequestCount, capacity);
    // The links occupied at once are at most one per agent.
    NavMeshPolyRef* links = CrowdGrow(m_OccupiedLinks, m_OccupiedCount, capacity);
    bool ok = agents && traversals && filters && active && requests && links;
    int made = old;
    for (; ok && made < capacity; ++made)
    {
        void* memory = NavMeshAlloc(sizeof(CrowdAgent));
        if (memory == nullptr)
        {
            ok = false;
            break;
        }
        // Zeroed first so the padding of the plain fields is deterministic.
        std::memset(memory, 0, sizeof(CrowdAgent));
        agents[made] = new (memory) CrowdAgent();
    }
    if (!ok)
    {
        for (int i = old; i < made; ++i)
        {
            agents[i]->~CrowdAgent();
            NavMeshFree(agents[i]);
        }
        NavMeshFree(agents);
        NavMeshFree(traversals);
        NavMeshFree(filters);
        NavMeshFree(active);
        NavMeshFree(requests);
        NavMeshFree(links);
        return false;
    }
    for (int i = old; i < capacity; ++i)
    {
        CrowdAgent& agent = *agents[i];
        agent.walls.Reset();
        agent.active = 0;
        agent.neighbourCount = i + 1;
        std::memset(&traversals[i], 0, sizeof(OffMeshTraversal));
        InitNavMeshQueryFilter(filters[i]);
    }
    // The last new slot links to the old free list (the capacity when it was empty).
    agents[capacity - 1]->neighbourCount = m_FreeHead == old ? capacity : m_FreeHead;
    NavMeshFree(m_Agents);
    NavMeshFree(m_Traversals);
    NavMeshFree(m_Filters);
    NavMeshFree(m_ActiveAgents);
    NavMeshFree(m_MoveRequests);
    NavMeshFree(m_OccupiedLinks);
    m_Agents = agents;
    m_Traversals = traversals;
    m_Filters = filters;
    m_ActiveAgents = active;
    m_MoveRequests = requests;
    m_OccupiedLinks = links;
    m_OccupiedCapacity = capacity;
    m_AgentCapacity = capacity;
    m_FreeHead = old;
    RebuildGrid();
    return true;
}

bool CrowdManager::GrowObstacles(int capacity)
{
    if (capacity <= m_ObstacleCapacity)
        return true;
    const int old = m_ObstacleCapacity;
    uint8_t* inUse = CrowdGrow(m_ObstacleInUse, old, capacity);
    CrowdObstacle* obstacles = CrowdGrow(m_Obstacles, old, capacity);
    int32_t* active = CrowdGrow(m_ActiveObstacles, 0, capacity);
    if (!inUse || !obstacles || !active)
    {
        NavMeshFree(inUse);
        NavMeshFree(obstacles);
        NavMeshFree(active);
        return false;
    }
    std::memset(inUse + old, 0, size_t(capacity - old));
    std::memset(obstacles + old, 0, sizeof(CrowdObstacle) * size_t(capacity - old));
    NavMeshFree(m_ObstacleInUse);
    NavMeshFree(m_Obstacles);
    NavMeshFree(m_ActiveObstacles);
    m_ObstacleInUse = inUse;
    m_Obstacles = obstacles;
    m_ActiveObstacles = active;
    m_ObstacleCapacity = capacity;
    RebuildGrid();
    return true;
}

void CrowdManager::RebuildGrid()
{
    void* memory = NavMeshAlloc(sizeof(NeighbourGrid));
    if (memory == nullptr)
        return;
    NeighbourGrid* grid = new (memory) NeighbourGrid();
    if (!grid->Init(4 * (m_AgentCapacity + m_ObstacleCapacity)))
    {
        grid->~NeighbourGrid();
        NavMeshFree(memory);
        return;
    }
    if (m_Grid != nullptr)
    {
        m_Grid->~NeighbourGrid();
        NavMeshFree(m_Grid);
    }
    m_Grid = grid;
}

bool CrowdManager::SetNavMesh(const TiledNavMesh* mesh, float extentScale)
{
    if (mesh == nullptr || !std::isfinite(extentScale) || extentScale < 0.0f)
        return false;
    NavMeshQuery* query = CreateNavMeshQuery(mesh, kMainQueryNodes);
    if (query == nullptr)
        return false;
    NavMeshQuery* jobs[kJobQueryCount] = {};
    for (int i = 0; i < kJobQueryCount; ++i)
    {
        jobs[i] = CreateNavMeshQuery(mesh, 0);
        if (jobs[i] == nullptr)
        {
            for (int k = 0; k < i; ++k)
                DestroyNavMeshQuery(jobs[k]);
            DestroyNavMeshQuery(query);
            return false;
        }
    }
    // The queue last: a failure before it leaves the crowd on its previous mesh.
    if (!m_PathQueue.Init(kQueuePathCapacity, kQueueSearchNodes, mesh))
    {
        for (NavMeshQuery* job : jobs)
            DestroyNavMeshQuery(job);
        DestroyNavMeshQuery(query);
        m_Mesh = nullptr;
        return false;
    }
    const NavHeightQuery* height = m_Query != nullptr ? m_Query->GetHeightQuery() : nullptr;
    DestroyNavMeshQuery(m_Query);
    ReleaseCrowdJobQueries();
    m_Query = query;
    for (int i = 0; i < kJobQueryCount; ++i)
        g_CrowdJobQueries[i] = jobs[i];
    m_Mesh = mesh;
    m_QueryExtents[0] = 2.0f * extentScale;
    m_QueryExtents[1] = 1.5f * extentScale;
    m_QueryExtents[2] = 2.0f * extentScale;
    SetHeightQuery(height);
    return true;
}

bool CrowdManager::EnsureJobQueries()
{
    // Another crowd's mesh change or purge may have replaced or released the shared table.
    for (NavMeshQuery*& query : g_CrowdJobQueries)
    {
        if (query != nullptr && query->GetMesh() == m_Mesh)
            continue;
        NavMeshQuery* made = CreateNavMeshQuery(m_Mesh, 0);
        if (made == nullptr)
            return false;
        DestroyNavMeshQuery(query);
        query = made;
        query->SetHeightQuery(m_Query->GetHeightQuery());
    }
    return true;
}

void CrowdManager::SetHeightQuery(const NavHeightQuery* heightQuery)
{
    if (m_Query != nullptr)
        m_Query->SetHeightQuery(heightQuery);
    for (NavMeshQuery* query : g_CrowdJobQueries)
        if (query != nullptr)
            query->SetHeightQuery(heightQuery);
    if (m_PathQueue.GetQuery() != nullptr)
        m_PathQueue.GetQuery()->SetHeightQuery(heightQuery);
}

bool CrowdManager::ValidAgent(int index) const
{
    return index >= 0 && index < m_AgentCapacity && m_Agents[index]->active != 0;
}

int CrowdManager::AddAgent(const float* position, const CrowdAgentParams& params)
{
    if (!CrowdFinite3(position) || !CrowdParamsValid(params) || m_Query == nullptr || m_Mesh == nullptr)
        return -1;
    if (m_FreeHead >= m_AgentCapacity && !GrowAgents(m_AgentCapacity > 0 ? m_AgentCapacity * 2 : 1))
        return -1;
    const int index = m_FreeHead;
    CrowdAgent& agent = *m_Agents[index];
    NavMeshQueryFilter filter;
    InitNavMeshQueryFilter(filter);
    filter.includeMask = params.walkableMask;
    NavMeshPolyRef ref = 0;
    float nearest[3];
    const NavMeshStatus status = m_Query->NearestPolygon(position, m_QueryExtents, &filter, &ref, nearest);
    // A refused add leaves the slot at the head of the free list.
    if (NavMeshStatusFailed(status) || ref == 0 || !agent.corridor.Init(m_Mesh, kPathResultSize))
        return -1;
    m_FreeHead = agent.neighbourCount;

    agent.corridor.Reset(ref, nearest);
    agent.walls.Reset();
    // The per-agent state first, so the parameter step sees none of the slot's previous agent.
    agent.neighbourCount = 0;
    agent.cornerCount = 0;
    agent.pathPending = 0;
    agent.arrived = 0;
    agent.active = 1;
    UpdateAgentParameters(index, params);
    std::memset(agent.displacement, 0, sizeof(agent.displacement));
    std::memset(agent.dvel, 0, sizeof(agent.dvel));
    std::memset(agent.vel, 0, sizeof(agent.vel));
    std::memset(agent.nvel, 0, sizeof(agent.nvel));
    CrowdCopy3(agent.npos, nearest);
    agent.remainingDistance = -1.0f;
    agent.topologyTimer = 0.0f;
    agent.desiredSpeed = 0.0f;
    agent.state = kCrowdIdle;
    agent.stopped = 0;
    agent.braking = 0;
    m_Traversals[index].link = 0;
    return index;
}

void CrowdManager::RemoveAgent(int& index)
{
    if (!ValidAgent(index))
    {
        index = -1;
        return;
    }
    CompleteOffMeshLink(index);
    CrowdAgent& agent = *m_Agents[index];
    agent.active = 0;
    agent.corridor.Release();
    agent.pathPending = 0;
    // Its request goes now, so an agent that takes the slot before the next update does not
    // inherit it.
    for (int i = 0; i < m_MoveRequestCount; ++i)
        if (m_MoveRequests[i].agent == index)
        {
            std::memmove(&m_MoveRequests[i], &m_MoveRequests[i + 1], sizeof(MoveRequest) * size_t(m_MoveRequestCount - i - 1));
            --m_MoveRequestCount;
            break;
        }
    agent.neighbourCount = m_FreeHead;
    m_FreeHead = index;
    index = -1;
}

bool CrowdManager::UpdateAgentParameters(int index, const CrowdAgentParams& params)
{
    if (!ValidAgent(index) || !CrowdParamsValid(params))
        return false;
    m_Agents[index]->params = params;
    if (m_Filters[index].includeMask != params.walkableMask)
    {
        m_Filters[index].includeMask = params.walkableMask;
        FilterChanged(index);
    }
    return true;
}

CrowdAgent* CrowdManager::GetAgent(int index)
{
    return index >= 0 && index < m_AgentCapacity ? m_Agents[index] : nullptr;
}

const CrowdAgent* CrowdManager::GetAgent(int index) const
{
    return index >= 0 && index < m_AgentCapacity ? m_Agents[index] : nullptr;
}

NavMeshQueryFilter* CrowdManager::GetFilter(int index)
{
    return index >= 0 && index < m_AgentCapacity ? &m_Filters[index] : nullptr;
}

OffMeshTraversal* CrowdManager::GetTraversal(int index)
{
    return index >= 0 && index < m_AgentCapacity ? &m_Traversals[index] : nullptr;
}

void CrowdManager::SetTraversalLink(int index, NavMeshPolyRef ref)
{
    if (index >= 0 && index < m_AgentCapacity)
        m_Traversals[index].link = ref;
}

void CrowdManager::FilterChanged(int index)
{
    CrowdAgent& agent = *m_Agents[index];
    if (agent.cornerCount > 0 || agent.corridor.GetPathCount() > 1 || agent.corridor.IsPartial())
        agent.corridor.MarkStale(true);
    if (agent.pathPending == 0)
        return;
    for (int i = 0; i < m_MoveRequestCount; ++i)
        if (m_MoveRequests[i].agent == index && m_MoveRequests[i].handle != 0)
            m_PathQueue.MarkStale(m_MoveRequests[i].handle);
}

void CrowdManager::SetAreaCost(int index, int area, float cost)
{
    if (index < 0 || index >= m_AgentCapacity || area < 0 || area >= kNavMaxAreas || !std::isfinite(cost) || cost < 0.0f)
        return;
    if (m_Filters[index].areaCost[area] == cost)
        return;
    m_Filters[index].areaCost[area] = cost;
    FilterChanged(index);
}

void CrowdManager::SetAreaCostForAll(int area, float cost)
{
    for (int i = 0; i < m_AgentCapacity; ++i)
        SetAreaCost(i, area, cost);
}

void CrowdManager::SetAreaCosts(int index, const float* costs, int n)
{
    if (index < 0 || index >= m_AgentCapacity || costs == nullptr || n < 1)
        return;
    const int count = n < kNavMaxAreas ? n : kNavMaxAreas;
    for (int i = 0; i < count; ++i)
        if (std::isfinite(costs[i]) && costs[i] >= 0.0f)
            m_Filters[index].areaCost[i] = costs[i];
}

MoveRequest* CrowdManager::FindOrAppendRequest(int index, NavMeshPolyRef ref, const float* position, bool* appended)
{
    *appended = false;
    if (!ValidAgent(index) || !CrowdFinite3(position) || ref == 0)
        return nullptr;
    for (int i = 0; i < m_MoveRequestCount; ++i)
        if (m_MoveRequests[i].agent == index)
            return &m_MoveRequests[i];
    if (m_MoveRequestCount >= m_AgentCapacity)
        return nullptr;
    MoveRequest* request = &m_MoveRequests[m_MoveRequestCount++];
    std::memset(request, 0, sizeof(MoveRequest));
    request->agent = index;
    *appended = true;
    return request;
}

void CrowdManager::MarkPathPending(int index)
{
    CrowdAgent& agent = *m_Agents[index];
    if (agent.state != kCrowdOnLink)
        agent.state = kCrowdWalking;
    agent.pathPending = 1;
}

bool CrowdManager::RequestMoveTarget(int index, NavMeshPolyRef ref, const float* position)
{
    bool appended = false;
    MoveRequest* request = FindOrAppendRequest(index, ref, position, &appended);
    if (request == nullptr)
        return false;
    request->targetRef = ref;
    CrowdCopy3(request->targetPos, position);
    request->handle = 0;
    request->state = kMoveRequestRequesting;
    request->path[0] = ref;
    request->pathCount = 1;
    MarkPathPending(index);
    return true;
}

bool CrowdManager::AdjustMoveTarget(int index, NavMeshPolyRef ref, const float* position)
{
    bool appended = false;
    MoveRequest* request = FindOrAppendRequest(index, ref, position, &appended);
    if (request == nullptr)
        return false;
    if (appended)
        request->state = kMoveRequestAdjustOnly;
    request->adjustedRef = ref;
    CrowdCopy3(request->adjustedPos, position);
    MarkPathPending(index);
    return true;
}

bool CrowdManager::ResetMoveTarget(int index)
{
    if (!ValidAgent(index))
        return false;
    CompleteOffMeshLink(index);
    CrowdAgent& agent = *m_Agents[index];
    agent.cornerCount = 0;
    agent.pathPending = 0;
    agent.corridor.Reset(agent.corridor.GetFirstPolygon(), agent.npos);
    agent.state = kCrowdIdle;
    agent.remainingDistance = -1.0f;
    std::memset(agent.dvel, 0, sizeof(agent.dvel));
    agent.desiredSpeed = 0.0f;
    return true;
}

void CrowdManager::ResetCorridorInvalid(CrowdAgent& agent, NavMeshPolyRef first, const float* position)
{
    agent.corridor.Reset(first, position);
    agent.corridor.SetValid(false);
    agent.state = kCrowdIdle;
    agent.remainingDistance = -1.0f;
}

int CrowdManager::FindCorners(int index)
{
    CrowdAgent& agent = *m_Agents[index];
    agent.cornerCount = 0;
    int count = 0;
    agent.corridor.FindCorners(agent.cornerPositions, agent.cornerFlags, agent.cornerPolygons, &count,
                               CrowdAgent::kMaxCorners, *m_Query);
    agent.cornerCount = count;
    return count;
}

bool CrowdManager::SetPath(int index, const float* start, const float* end, const NavMeshPolyRef* polygons, int count,
                           bool partial)
{
    if (!ValidAgent(index) || count < 0 || (count > 0 && (polygons == nullptr || !CrowdFinite3(start) || !CrowdFinite3(end))))
        return false;
    CompleteOffMeshLink(index);
    CrowdAgent& agent = *m_Agents[index];
    agent.cornerCount = 0;
    const NavMeshPolyRef first = agent.corridor.GetFirstPolygon();
    float npos[3];
    CrowdCopy3(npos, agent.npos);
    if (count == 0)
    {
        ResetCorridorInvalid(agent, first, npos);
        return true;
    }
    int h = 0;
    while (h < count && polygons[h] != first)
        ++h;
    const NavMeshQueryFilter& filter = m_Filters[index];
    for (int i = h; i < count; ++i)
        if ((m_Query->PolygonFlags(polygons[i]) & filter.includeMask) == 0)
        {
            ResetCorridorInvalid(agent, first, npos);
            return true;
        }
    if (h < count)
    {
        agent.corridor.SetCorridor(end, *m_Query, polygons + h, count - h, partial);
    }
    else
    {
        // Start the corridor where the path starts, then walk it over the surface to the agent.
        agent.corridor.Reset(polygons[0], start);
        agent.corridor.SetCorridor(end, *m_Query, polygons, count, partial);
        agent.corridor.MovePosition(npos, *m_Query, filter);
        if (agent.corridor.GetFirstPolygon() != first)
        {
            ResetCorridorInvalid(agent, first, npos);
            return true;
        }
    }
    FindCorners(index);
    agent.state = kCrowdWalking;
    agent.remainingDistance = -1.0f;
    return true;
}

bool CrowdManager::SetAgentPosition(int index, const float* position)
{
    if (!ValidAgent(index) || !CrowdFinite3(position))
        return false;
    CrowdAgent& agent = *m_Agents[index];
    CrowdCopy3(agent.npos, position);
    agent.remainingDistance = -1.0f;
    if (agent.state == kCrowdIdle)
    {
        agent.corridor.MovePosition(position, *m_Query, m_Filters[index]);
        float at[3];
        CrowdCopy3(at, agent.corridor.GetPosition());
        agent.corridor.Reset(agent.corridor.GetFirstPolygon(), at);
        CrowdCopy3(agent.npos, at);
        agent.cornerCount = 0;
    }
    return true;
}

bool CrowdManager::MoveAgentTo(int index, const float* position)
{
    if (!ValidAgent(index) || !CrowdFinite3(position))
        return false;
    CrowdAgent& agent = *m_Agents[index];
    agent.corridor.MovePosition(position, *m_Query, m_Filters[index]);
    CrowdCopy3(agent.npos, agent.corridor.GetPosition());
    agent.remainingDistance = -1.0f;
    return true;
}

bool CrowdManager::Replace(int index)
{
    if (!ValidAgent(index))
        return false;
    CrowdAgent& agent = *m_Agents[index];
    const NavMeshQueryFilter& filter = m_Filters[index];
    NavMeshPolyRef ref = 0;
    float nearest[3];
    const NavMeshStatus status =
        m_Query->NearestPolygon(agent.corridor.GetPosition(), m_QueryExtents, &filter, &ref, nearest);
    if (NavMeshStatusFailed(status) || ref == 0)
    {
        ResetMoveTarget(index);
        agent.corridor.SetValid(false);
        agent.cornerCount = 0;
        return false;
    }
    CrowdCopy3(agent.npos, nearest);
    agent.corridor.Reset(ref, nearest);
    agent.corridor.MarkStale(true);
    agent.corridor.SetPartial(true);
    if (agent.cornerCount > 0)
    {
        float corner[3];
        CrowdCopy3(corner, agent.cornerPositions);
        agent.cornerCount = 1;
        float t = 0.0f, hit[3], normal[3];
        NavMeshPolyRef visited[kCrowdReplaceRayPolygons];
        int visitedCount = 0;
        m_Query->CastRayThroughPolygons(ref, nearest, corner, &filter, &t, hit, normal, visited, &visitedCount,
                                        kCrowdReplaceRayPolygons);
        if (visitedCount > 0)
        {
            const float f = t < 1.0f ? t : 1.0f;
            float target[3];
            for (int k = 0; k < 3; ++k)
                target[k] = nearest[k] + (corner[k] - nearest[k]) * f;
            agent.corridor.SetCorridor(target, *m_Query, visited, visitedCount, true);
            agent.corridor.MarkStale(true);
            CrowdCopy3(agent.cornerPositions, target);
            agent.cornerPolygons[0] = visited[visitedCount - 1];
        }
        else
        {
            CrowdCopy3(agent.cornerPositions, nearest);
            agent.cornerPolygons[0] = ref;
        }
        agent.cornerFlags[0] = kCrowdCornerEnd;
    }
    return true;
}

void CrowdManager::Stop(int index)
{
    if (ValidAgent(index))
        m_Agents[index]->stopped = 1;
}

void CrowdManager::Resume(int index)
{
    if (ValidAgent(index))
        m_Agents[index]->stopped = 0;
}

void CrowdManager::CompleteOffMeshLink(int index)
{
    if (index < 0 || index >= m_AgentCapacity)
        return;
    OffMeshTraversal& traversal = m_Traversals[index];
    if (traversal.link == 0)
        return;
    RemoveOccupiedLink(traversal.link);
    traversal.link = 0;
    CrowdAgent& agent = *m_Agents[index];
    agent.state = kCrowdWalking;
    CrowdCopy3(agent.npos, traversal.linkEnd);
}

bool CrowdManager::IsLinkOccupied(NavMeshPolyRef ref) const
{
    for (int i = 0; i < m_OccupiedCount; ++i)
        if (m_OccupiedLinks[i] == ref)
            return true;
    return false;
}

void CrowdManager::MarkLinkOccupied(NavMeshPolyRef ref)
{
    if (ref == 0 || IsLinkOccupied(ref) || m_OccupiedCount >= m_OccupiedCapacity)
        return;
    m_OccupiedLinks[m_OccupiedCount++] = ref;
}

void CrowdManager::RemoveOccupiedLink(NavMeshPolyRef ref)
{
    for (int i = 0; i < m_OccupiedCount; ++i)
        if (m_OccupiedLinks[i] == ref)
        {
            m_OccupiedLinks[i] = m_OccupiedLinks[--m_OccupiedCount];
            return;
        }
}

int CrowdManager::AddObstacle()
{
    int index = -1;
    if (m_ObstaclesInUse < m_ObstacleCapacity)
    {
        // Every slot below the hint is in use, so the scan starts there.
        for (int i = m_ObstacleFreeHint; i < m_ObstacleCapacity && index < 0; ++i)
            if (m_ObstacleInUse[i] == 0)
                index = i;
    }
    else
    {
        const int old = m_ObstacleCapacity;
        if (!GrowObstacles(old > 0 ? old * 2 : 1))
            return -1;
        index = old;
    }
    std::memset(&m_Obstacles[index], 0, sizeof(CrowdObstacle));
    m_ObstacleInUse[index] = 1;
    ++m_ObstaclesInUse;
    m_ObstacleFreeHint = index + 1;
    return index;
}

void CrowdManager::RemoveObstacle(int& index)
{
    if (index >= 0 && index < m_ObstacleCapacity && m_ObstacleInUse[index] != 0)
    {
        m_ObstacleInUse[index] = 0;
        --m_ObstaclesInUse;
        m_ObstacleFreeHint = index < m_ObstacleFreeHint ? index : m_ObstacleFreeHint;
    }
    index = -1;
}

bool CrowdManager::SetObstaclePosition(int index, const float* position)
{
    if (index < 0 || index >= m_ObstacleCapacity || m_ObstacleInUse[index] == 0 || !CrowdFinite3(position))
        return false;
    CrowdCopy3(m_Obstacles[index].position, position);
    return true;
}

bool CrowdManager::SetObstacleVelocity(int index, const float* velocity)
{
    if (index < 0 || index >= m_ObstacleCapacity || m_ObstacleInUse[index] == 0 || !CrowdFinite3(velocity))
        return false;
    CrowdCopy3(m_Obstacles[index].velocity, velocity);
    return true;
}

bool CrowdManager::SetObstacleShape(int index, float radius, float height)
{
    if (index < 0 || index >= m_ObstacleCapacity || m_ObstacleInUse[index] == 0 || !std::isfinite(radius) ||
        !std::isfinite(height) || radius < 0.0f || height < 0.0f)
        return false;
    m_Obstacles[index].radius = radius;
    m_Obstacles[index].height = height;
    return true;
}

const CrowdObstacle* CrowdManager::GetObstacle(int index) const
{
    return index >= 0 && index < m_ObstacleCapacity && m_ObstacleInUse[index] != 0 ? &m_Obstacles[index] : nullptr;
}

float CrowdManager::MeasureRemaining(const float* from, const float* corners, const uint8_t* flags, int count)
{
    // Only a path whose end is among the corners has a known length.
    if (count <= 0 || (flags[count - 1] & kCrowdCornerEnd) == 0)
        return std::numeric_limits<float>::infinity();
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float* to = &corners[i * 3];
        const float dx = to[0] - from[0], dy = to[1] - from[1], dz = to[2] - from[2];
        sum += std::sqrt(dx * dx + dy * dy + dz * dz);
        from = to;
    }
    return sum;
}

float CrowdManager::GetRemainingDistance(int index)
{
    if (!ValidAgent(index))
        return -1.0f;
    const CrowdAgent& agent = *m_Agents[index];
    if (agent.remainingDistance >= 0.0f)
        return agent.remainingDistance;
    if (agent.state == kCrowdOnLink)
        return std::numeric_limits<float>::infinity();
    float corners[CrowdAgent::kMaxCorners * 3];
    uint8_t flags[CrowdAgent::kMaxCorners];
    NavMeshPolyRef polygons[CrowdAgent::kMaxCorners];
    int count = 0;
    agent.corridor.FindCorners(corners, flags, polygons, &count, CrowdAgent::kMaxCorners, *m_Query);
    return MeasureRemaining(agent.npos, corners, flags, count);
}

void CrowdManager::SetAvoidancePreset(int i, const AvoidancePreset& preset)
{
    if (i >= 0 && i < kPresetCount)
        m_Presets[i] = preset;
}

const AvoidancePreset* CrowdManager::GetAvoidancePreset(int i) const
{
    return i >= 0 && i < kPresetCount ? &m_Presets[i] : nullptr;
}

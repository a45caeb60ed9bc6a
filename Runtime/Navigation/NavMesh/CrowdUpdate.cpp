// The crowd's frame update. The steps that touch several agents at once (requests, the grid, link
// triggers, collisions, traversal) run on the calling thread; the per-agent steps run in slices of
// the active list, as jobs on the scheduler's workers when there are enough agents. A job writes
// only the agents of its slice, and what it reads of other agents is not written during its step,
// so the result does not depend on the number of workers.

#include "Runtime/Navigation/NavMesh/CrowdManager.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Navigation/NavMesh/TiledNavMesh.h"

namespace
{
const int kUpdateMaxSlices = CrowdManager::kJobQueryCount;
const int kUpdateAgentsPerSlice = 50;
const int kUpdateGridQueryIds = 64;
const int kUpdateShortcutCorners = 3;
const int kUpdateCollisionIterations = 4;
const uint8_t kUpdateObstaclePriority = 255;
const float kUpdateTopologyDelay = 0.5f;

// The one table of slices for the process, and what its jobs share.
CrowdJobSlice g_UpdateSlices[kUpdateMaxSlices];
VelocitySampler g_UpdateSamplers[kUpdateMaxSlices];
struct UpdateJobContext
{
    CrowdManager* crowd;
    float dt;
};
UpdateJobContext g_UpdateContext;
std::atomic<bool> g_UpdateRunning{false};
std::atomic<bool> g_UpdateRefusalLogged{false};

int UpdateSliceIndex(const void* slice)
{
    return int(static_cast<const CrowdJobSlice*>(slice) - g_UpdateSlices);
}

float UpdateDistance2D(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dz * dz);
}

float UpdateDistanceSqr2D(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dz = b[2] - a[2];
    return dx * dx + dz * dz;
}

float UpdateDistance3D(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float UpdateLength3(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
float UpdateLengthSqr3(const float* v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

// Twice the signed area of the triangle abc in x/z.
float UpdateTriArea2D(const float* a, const float* b, const float* c)
{
    return (c[0] - a[0]) * (b[2] - a[2]) - (b[0] - a[0]) * (c[2] - a[2]);
}

// v moves toward target by at most maxDelta (length over all axes).
void UpdateApproach(float* v, const float* target, float maxDelta)
{
    float d[3] = {target[0] - v[0], target[1] - v[1], target[2] - v[2]};
    const float length = UpdateLength3(d);
    if (length > maxDelta)
    {
        const float scale = maxDelta / length;
        d[0] *= scale;
        d[1] *= scale;
        d[2] *= scale;
    }
    v[0] += d[0];
    v[1] += d[1];
    v[2] += d[2];
}

// Neighbour weights by priority: equal, own lower than the neighbour's, own higher.
float UpdatePriorityFactor(int32_t own, int32_t other, float equal, float lower, float higher)
{
    return own == other ? equal : (own < other ? lower : higher);
}

struct UpdateSection
{
    UpdateSection(CrowdProfiler* profiler, int section) : m_Profiler(profiler), m_Section(section)
    {
        if (m_Profiler != nullptr && m_Profiler->IsEnabled())
            m_Profiler->BeginSection(m_Section);
    }
    ~UpdateSection()
    {
        if (m_Profiler != nullptr && m_Profiler->IsEnabled())
            m_Profiler->EndSection(m_Section);
    }
    CrowdProfiler* m_Profiler;
    int m_Section;
};
} // namespace

const CrowdJobSlice* GetCrowdJobSlice(int k)
{
    return k >= 0 && k < kUpdateMaxSlices ? &g_UpdateSlices[k] : nullptr;
}

void CrowdManager::Update(float dt, CrowdProfiler* profiler)
{
    if (!std::isfinite(dt) || dt <= 0.0f || m_Query == nullptr || m_Mesh == nullptr || m_Agents == nullptr)
        return;
    bool expected = false;
    if (!g_UpdateRunning.compare_exchange_strong(expected, true, std::memory_order_acquire))
    {
        if (!g_UpdateRefusalLogged.exchange(true))
            VOREL_ERROR("Crowd update refused: another crowd's update is running");
        return;
    }
    struct Release
    {
        ~Release() { g_UpdateRunning.store(false, std::memory_order_release); }
    } release;

    BuildActiveLists();
    if (m_ActiveAgentCount == 0)
        return;
    if (!EnsureJobQueries())
    {
        VOREL_ERROR("Crowd update skipped: its job queries cannot be made");
        return;
    }
    RebuildOccupiedLinks();
    {
        UpdateSection section(profiler, CrowdProfiler::kSectionRequests);
        ProcessMoveRequests();
        OptimizeTopologies(dt);
    }
    {
        UpdateSection section(profiler, CrowdProfiler::kSectionNeighbourGrid);
        FillNeighbourGrid();
    }

    g_UpdateContext.crowd = this;
    g_UpdateContext.dt = dt;
    const int slices = SliceCount();
    int remaining = m_ActiveAgentCount;
    const int32_t* at = m_ActiveAgents;
    for (int k = 0; k < slices; ++k)
    {
        const int count = remaining / (slices - k);
        g_UpdateSlices[k] = CrowdJobSlice{m_Agents, m_Traversals, at, count};
        at += count;
        remaining -= count;
    }
    for (int k = slices; k < kUpdateMaxSlices; ++k)
        g_UpdateSlices[k] = CrowdJobSlice{nullptr, nullptr, nullptr, 0};
    m_LastSliceCount = slices;
    m_LastJobsSubmitted = 0;

    RunSlices(&CrowdManager::NeighboursAndCornersJob, slices);
    TriggerOffMeshLinks();
    RunSlices(&CrowdManager::SteeringJob, slices);
    ApplyArrivals();
    RunSlices(&CrowdManager::AvoidanceJob, slices);
    Integrate(dt);
    ResolveCollisions();
    TraverseOffMeshLinks(dt);
    RunSlices(&CrowdManager::FinaliseJob, slices);
    g_UpdateContext.crowd = nullptr;
}

void CrowdManager::BuildActiveLists()
{
    m_ActiveAgentCount = 0;
    for (int i = 0; i < m_AgentCapacity; ++i)
        if (m_Agents[i]->active == 1)
            m_ActiveAgents[m_ActiveAgentCount++] = i;
    m_ActiveObstacleCount = 0;
    for (int i = 0; i < m_ObstacleCapacity; ++i)
        if (m_ObstacleInUse[i] != 0)
            m_ActiveObstacles[m_ActiveObstacleCount++] = i;
}

void CrowdManager::RebuildOccupiedLinks()
{
    // The table holds one entry per agent slot, so every active agent's link fits.
    m_OccupiedCount = 0;
    for (int i = 0; i < m_ActiveAgentCount; ++i)
        MarkLinkOccupied(m_Traversals[m_ActiveAgents[i]].link);
}

void CrowdManager::ProcessMoveRequests()
{
    for (int r = 0; r < m_MoveRequestCount; ++r)
    {
        MoveRequest& request = m_MoveRequests[r];
        if (!ValidAgent(request.agent) || m_Agents[request.agent]->pathPending == 0)
        {
            request.state = kMoveRequestNone;
            continue;
        }
        CrowdAgent& agent = *m_Agents[request.agent];
        const NavMeshQueryFilter& filter = m_Filters[request.agent];
        if (request.adjustedRef != 0)
        {
            if (request.state == kMoveRequestAdjustOnly)
            {
                agent.corridor.MoveTargetPosition(request.adjustedPos, *m_Query, filter);
                request.state = kMoveRequestDone;
            }
            else
            {
                float reached[3];
                NavMeshPolyRef visited[PolygonCorridor::kMaxMoveVisited];
                int visitedCount = 0;
                const NavMeshPolyRef last = request.pathCount > 0 ? request.path[request.pathCount - 1] : request.targetRef;
                const NavMeshStatus status = m_Query->SlideAlongSurface(last, request.targetPos, request.adjustedPos,
                                                                        &filter, reached, visited, &visitedCount,
                                                                        PolygonCorridor::kMaxMoveVisited);
                if (NavMeshStatusSucceeded(status))
                {
                    request.pathCount = MergeEndMoved(request.path, request.pathCount, MoveRequest::kMaxPath, visited,
                                                      visitedCount);
                    std::memcpy(request.targetPos, reached, sizeof(reached));
                }
                request.adjustedRef = 0;
                std::memset(request.adjustedPos, 0, sizeof(request.adjustedPos));
            }
        }
        if (request.state == kMoveRequestRequesting)
        {
            float position[3];
            std::memcpy(position, agent.corridor.GetPosition(), sizeof(position));
            NavMeshPolyRef first = agent.corridor.GetFirstPolygon();
            // The polygon under the agent went away with its tile (a tile reloaded or re-carved):
            // the search starts from the polygon nearest to the agent's position instead.
            if (m_Mesh && !m_Mesh->IsPolygonReferenceValid(first))
            {
                NavMeshPolyRef nearestRef = 0;
                float nearest[3];
                if (NavMeshStatusSucceeded(m_Query->NearestPolygon(position, m_QueryExtents, &filter, &nearestRef, nearest)) &&
                    nearestRef != 0)
                {
                    agent.corridor.Reset(nearestRef, nearest);
                    std::memcpy(agent.npos, nearest, sizeof(nearest));
                    std::memcpy(position, nearest, sizeof(nearest));
                    first = nearestRef;
                }
            }
            request.handle = m_PathQueue.Request(first, request.targetRef, position, request.targetPos, filter);
            if (request.handle != 0)
            {
                // The agent stays where it is until the path comes back.
                agent.corridor.SetCorridor(position, *m_Query, &first, 1, false);
                request.state = kMoveRequestWaitingForQueue;
            }
        }
    }

    m_PathQueue.Update(m_PathIterations);

    for (int r = 0; r < m_MoveRequestCount; ++r)
    {
        MoveRequest& request = m_MoveRequests[r];
        if (request.state != kMoveRequestWaitingForQueue)
            continue;
        CrowdAgent& agent = *m_Agents[request.agent];
        const NavMeshStatus status = m_PathQueue.GetStatus(request.handle);
        if (NavMeshStatusFailed(status))
        {
            request.handle = 0;
            request.state = kMoveRequestNone;
            agent.corridor.SetValid(false);
            continue;
        }
        if (!NavMeshStatusSucceeded(status))
            continue;
        int count = 0;
        uint32_t stamp = 0;
        const NavMeshStatus result = m_PathQueue.GetResult(request.handle, m_PathResult, &count, &stamp, kPathResultSize);
        request.handle = 0;
        agent.corridor.SetMeshStamp(stamp);
        request.state = kMoveRequestNone;
        if (NavMeshStatusFailed(result) || count < 1)
            continue;
        // The target moved while the search ran: the walked polygons continue the result.
        if (request.pathCount >= 2)
            count = MergeEndMoved(m_PathResult, count, kPathResultSize, request.path, request.pathCount);
        if (m_PathResult[0] != agent.corridor.GetLastPolygon())
            continue;
        const int corridorCount = agent.corridor.GetPathCount();
        if (corridorCount >= 2)
        {
            // The corridor's polygons before its last one go in front; the result's tail is cut.
            const int front = corridorCount - 1;
            int kept = count;
            if (front + kept > kPathResultSize)
                kept = kPathResultSize - front;
            if (kept > 0)
                std::memmove(m_PathResult + front, m_PathResult, sizeof(NavMeshPolyRef) * size_t(kept));
            std::memcpy(m_PathResult, agent.corridor.GetPath(), sizeof(NavMeshPolyRef) * size_t(front));
            count = front + (kept > 0 ? kept : 0);
        }
        float target[3];
        std::memcpy(target, request.targetPos, sizeof(target));
        if (m_PathResult[count - 1] != request.targetRef)
        {
            // A partial path ends at the point of its last polygon nearest the goal.
            float clamped[3];
            if (NavMeshStatusFailed(m_Query->ClosestPointOnPolygon(m_PathResult[count - 1], target, clamped)))
                continue;
            std::memcpy(target, clamped, sizeof(target));
        }
        agent.corridor.SetCorridor(target, *m_Query, m_PathResult, count, (status & kNavMeshPartialResult) != 0);
        request.state = kMoveRequestDone;
    }

    int kept = 0;
    for (int r = 0; r < m_MoveRequestCount; ++r)
    {
        MoveRequest& request = m_MoveRequests[r];
        if (request.state == kMoveRequestNone || request.state == kMoveRequestDone)
        {
            if (ValidAgent(request.agent))
                m_Agents[request.agent]->pathPending = 0;
            continue;
        }
        if (kept != r)
            m_MoveRequests[kept] = request;
        ++kept;
    }
    m_MoveRequestCount = kept;
}

void CrowdManager::OptimizeTopologies(float dt)
{
    int best = -1;
    float bestTimer = kUpdateTopologyDelay;
    for (int i = 0; i < m_ActiveAgentCount; ++i)
    {
        CrowdAgent& agent = *m_Agents[m_ActiveAgents[i]];
        if (agent.state != kCrowdWalking || agent.corridor.GetPathCount() <= 2)
            continue;
        agent.topologyTimer += dt;
        if (agent.topologyTimer > bestTimer)
        {
            bestTimer = agent.topologyTimer;
            best = m_ActiveAgents[i];
        }
    }
    if (best < 0)
        return;
    m_Agents[best]->corridor.OptimizeTopology(*m_Query, m_Filters[best]);
    m_Agents[best]->topologyTimer = 0.0f;
}

void CrowdManager::FillNeighbourGrid()
{
    const int maxIds = NeighbourGrid::kMaxItems;
    const int agents = m_ActiveAgentCount < maxIds ? m_ActiveAgentCount : maxIds;
    const int obstacles = m_ActiveObstacleCount < maxIds - agents ? m_ActiveObstacleCount : maxIds - agents;
    m_GridAgentCount = agents;
    if (m_Grid == nullptr)
        return;
    float cellWidth = 0.0f, cellDepth = 0.0f;
    for (int k = 0; k < agents; ++k)
    {
        const CrowdAgent& agent = *m_Agents[m_ActiveAgents[k]];
        const float w = 2.0f * agent.params.radius + 2.0f * std::fabs(agent.vel[0]);
        const float d = 2.0f * agent.params.radius + 2.0f * std::fabs(agent.vel[2]);
        cellWidth = w > cellWidth ? w : cellWidth;
        cellDepth = d > cellDepth ? d : cellDepth;
    }
    for (int j = 0; j < obstacles; ++j)
    {
        const CrowdObstacle& obstacle = m_Obstacles[m_ActiveObstacles[j]];
        const float w = 2.0f * obstacle.radius + 2.0f * std::fabs(obstacle.velocity[0]);
        const float d = 2.0f * obstacle.radius + 2.0f * std::fabs(obstacle.velocity[2]);
        cellWidth = w > cellWidth ? w : cellWidth;
        cellDepth = d > cellDepth ? d : cellDepth;
    }
    m_Grid->Clear(cellWidth, cellDepth);
    const auto enter = [this](int id, const float* p, const float* v, float r) {
        const float ex = p[0] + 2.0f * v[0], ez = p[2] + 2.0f * v[2];
        m_Grid->AddItem(uint16_t(id), (p[0] < ex ? p[0] : ex) - r, (p[2] < ez ? p[2] : ez) - r,
                        (p[0] > ex ? p[0] : ex) + r, (p[2] > ez ? p[2] : ez) + r);
    };
    for (int k = 0; k < agents; ++k)
    {
        const CrowdAgent& agent = *m_Agents[m_ActiveAgents[k]];
        enter(k, agent.npos, agent.vel, agent.params.radius);
    }
    for (int j = 0; j < obstacles; ++j)
    {
        const CrowdObstacle& obstacle = m_Obstacles[m_ActiveObstacles[j]];
        enter(agents + j, obstacle.position, obstacle.velocity, obstacle.radius);
    }
}

int CrowdManager::SliceCount() const
{
    const JobScheduler* scheduler = GetJobScheduler();
    const int workers = scheduler != nullptr ? scheduler->GetWorkerCount() : 0;
    if (workers <= 0 || m_ActiveAgentCount < kUpdateAgentsPerSlice)
        return 1;
    int slices = 4 * workers + 4;
    slices = slices < kUpdateMaxSlices ? slices : kUpdateMaxSlices;
    const int bySize = m_ActiveAgentCount / kUpdateAgentsPerSlice;
    return slices < bySize ? slices : bySize;
}

void CrowdManager::RunSlices(void* (*function)(void*), int count)
{
    if (count <= 1)
    {
        function(&g_UpdateSlices[0]);
        return;
    }
    JobScheduler* scheduler = GetJobScheduler();
    // Without a free group the slices run here, one after the other, with the same result.
    const JobGroupID group = scheduler != nullptr ? scheduler->BeginGroup(count) : -1;
    for (int k = 0; k < count; ++k)
    {
        if (group >= 0 && scheduler->SubmitJob(group, function, &g_UpdateSlices[k], nullptr))
            ++m_LastJobsSubmitted;
        else
            function(&g_UpdateSlices[k]);
    }
    if (group >= 0)
        scheduler->WaitForGroup(group);
}

void* CrowdManager::NeighboursAndCornersJob(void* data)
{
    const CrowdJobSlice& slice = *static_cast<CrowdJobSlice*>(data);
    CrowdManager& crowd = *g_UpdateContext.crowd;
    NavMeshQuery& query = *GetCrowdJobQuery(UpdateSliceIndex(data));
    const int firstActive = int(slice.active - crowd.m_ActiveAgents);
    for (int i = 0; i < slice.count; ++i)
    {
        const int index = slice.active[i];
        CrowdAgent& agent = *slice.agents[index];
        if (agent.state != kCrowdOnLink)
        {
            if ((agent.params.updateFlags & kCrowdAvoidance) == 0)
                agent.neighbourCount = 0;
            else
            {
                crowd.FindNeighbours(firstActive + i, agent);
                crowd.UpdateWalls(index, agent, query);
            }
        }
        if (agent.state == kCrowdWalking)
            crowd.FindCornersAndShortcuts(index, agent, query);
        agent.corridor.CheckValidity(query, crowd.m_Filters[index], agent.cornerCount > 0 ? agent.cornerPolygons[0] : 0);
    }
    return nullptr;
}

void CrowdManager::FindNeighbours(int activeIndex, CrowdAgent& agent)
{
    agent.neighbourCount = 0;
    if (m_Grid == nullptr)
        return;
    const float* p = agent.npos;
    const float* v = agent.vel;
    const float r = agent.params.radius;
    const float ex = p[0] + 2.0f * v[0], ez = p[2] + 2.0f * v[2];
    uint16_t ids[kUpdateGridQueryIds];
    const int order = (v[0] < 0.0f ? 1 : 0) | (v[2] < 0.0f ? 2 : 0);
    const int found = m_Grid->QueryItems((p[0] < ex ? p[0] : ex) - r, (p[2] < ez ? p[2] : ez) - r,
                                         (p[0] > ex ? p[0] : ex) + r, (p[2] > ez ? p[2] : ez) + r, ids,
                                         kUpdateGridQueryIds, order);
    for (int n = 0; n < found; ++n)
    {
        const int id = ids[n];
        const float* position;
        const float* velocity;
        float radius, height;
        if (id < m_GridAgentCount)
        {
            if (id == activeIndex)
                continue;
            const CrowdAgent& other = *m_Agents[m_ActiveAgents[id]];
            if (other.params.priority < agent.params.priority)
                continue;
            position = other.npos;
            velocity = other.vel;
            radius = other.params.radius;
            height = other.params.height;
        }
        else if (id - m_GridAgentCount < m_ActiveObstacleCount)
        {
            const CrowdObstacle& obstacle = m_Obstacles[m_ActiveObstacles[id - m_GridAgentCount]];
            position = obstacle.position;
            velocity = obstacle.velocity;
            radius = obstacle.radius;
            height = obstacle.height;
        }
        else
            continue;
        if (p[1] + agent.params.height < position[1] || position[1] + height < p[1])
            continue;
        const float d = UpdateDistance2D(p, position);
        const float gap = d - r - radius;
        float time = 0.0f;
        if (gap > 0.00001f)
        {
            const float closing = (position[0] - p[0]) * (v[0] - velocity[0]) + (position[2] - p[2]) * (v[2] - velocity[2]);
            time = d * gap / closing;
            if (!(time >= 0.0f && time <= 2.0f))
                continue;
        }
        // Kept sorted by time; the ninth and later drop off.
        int at = agent.neighbourCount;
        while (at > 0 && agent.neighbours[at - 1].timeToContact > time)
            --at;
        if (at >= CrowdAgent::kMaxNeighbours)
            continue;
        const int last = agent.neighbourCount < CrowdAgent::kMaxNeighbours ? agent.neighbourCount : CrowdAgent::kMaxNeighbours - 1;
        for (int k = last; k > at; --k)
            agent.neighbours[k] = agent.neighbours[k - 1];
        agent.neighbours[at].id = id;
        agent.neighbours[at].timeToContact = time;
        if (agent.neighbourCount < CrowdAgent::kMaxNeighbours)
            ++agent.neighbourCount;
    }
}

void CrowdManager::UpdateWalls(int index, CrowdAgent& agent, NavMeshQuery& query)
{
    const PolygonCorridor& corridor = agent.corridor;
    const bool ending = agent.cornerCount > 0 &&
                        (agent.cornerFlags[0] & (kStraightPathEnd | kStraightPathOffMeshConnection)) != 0;
    if (corridor.GetPathCount() == 0 || corridor.GetFirstPolygon() == corridor.GetLastPolygon() || ending)
    {
        agent.walls.Reset();
        return;
    }
    const float range = 2.0f * UpdateLength3(agent.vel) + agent.params.radius;
    if (UpdateDistance2D(agent.walls.GetCentre(), agent.npos) >= 0.25f * range)
        agent.walls.Update(corridor.GetFirstPolygon(), agent.npos, range, query, m_Filters[index]);
}

void CrowdManager::FindCornersAndShortcuts(int index, CrowdAgent& agent, NavMeshQuery& query)
{
    PolygonCorridor& corridor = agent.corridor;
    const NavMeshQueryFilter& filter = m_Filters[index];
    int count = 0;
    const NavMeshStatus status = corridor.FindCorners(agent.cornerPositions, agent.cornerFlags, agent.cornerPolygons,
                                                      &count, kUpdateShortcutCorners, query);
    agent.cornerCount = count;
    const float* position = corridor.GetPosition();
    if (count == 1)
    {
        if ((status & kNavMeshPartialResult) != 0)
            corridor.SetValid(false);
        else if (UpdateDistanceSqr2D(position, agent.cornerPositions) >= 0.0001f)
            corridor.OptimizeVisibility(agent.cornerPositions, query, filter);
    }
    else if (count >= 2)
    {
        const float* first = agent.cornerPositions;
        const float* second = agent.cornerPositions + 3;
        if (UpdateDistanceSqr2D(position, second) < 0.0001f)
            return;
        float t = 0.0f, normal[3], cost = 0.0f, height = 0.0f;
        uint32_t mask = 0;
        NavMeshStatus s = query.CastRayWithCost(corridor.GetFirstPolygon(), position, second, &filter, &t, normal,
                                                &mask, &cost, &height);
        if (NavMeshStatusFailed(s) || t != 1.0f)
            return;
        const float direct = cost;
        float toFirst = 0.0f, fromFirst = 0.0f;
        s = query.CastRayWithCost(corridor.GetFirstPolygon(), position, first, &filter, &t, normal, &mask, &toFirst,
                                  &height);
        if (NavMeshStatusFailed(s))
            return;
        s = query.CastRayWithCost(agent.cornerPolygons[0], first, second, &filter, &t, normal, &mask, &fromFirst,
                                  &height);
        if (NavMeshStatusFailed(s))
            return;
        if (direct < toFirst + fromFirst)
            corridor.OptimizeVisibility(second, query, filter);
    }
}

void CrowdManager::TriggerOffMeshLinks()
{
    for (int i = 0; i < m_ActiveAgentCount; ++i)
    {
        const int index = m_ActiveAgents[i];
        CrowdAgent& agent = *m_Agents[index];
        if (agent.state == kCrowdOnLink)
            continue;
        const int last = agent.cornerCount - 1;
        const bool atLink = last >= 0 && (agent.cornerFlags[last] & kStraightPathOffMeshConnection) != 0 &&
                            UpdateDistance2D(agent.npos, &agent.cornerPositions[last * 3]) < 2.25f * agent.params.radius;
        if (!atLink)
        {
            if (agent.state == kCrowdWaitingForLink)
                agent.state = kCrowdWalking;
            continue;
        }
        agent.state = kCrowdWaitingForLink;
        const NavMeshPolyRef link = agent.cornerPolygons[last];
        if (IsLinkOccupied(link))
            continue;
        OffMeshTraversal& traversal = m_Traversals[index];
        float start[3], end[3];
        if (!agent.corridor.MoveOverOffMeshConnection(link, start, end, *m_Query))
        {
            agent.corridor.SetValid(false);
            continue;
        }
        MarkLinkOccupied(link);
        std::memcpy(traversal.initialPosition, agent.npos, sizeof(agent.npos));
        std::memcpy(traversal.linkStart, start, sizeof(start));
        std::memcpy(traversal.linkEnd, end, sizeof(end));
        traversal.link = link;
        traversal.t = 0.0f;
        traversal.tmax = UpdateDistance2D(start, end);
        agent.state = kCrowdOnLink;
        agent.cornerCount = 0;
        agent.neighbourCount = 0;
    }
}

void* CrowdManager::SteeringJob(void* data)
{
    const CrowdJobSlice& slice = *static_cast<CrowdJobSlice*>(data);
    for (int i = 0; i < slice.count; ++i)
        g_UpdateContext.crowd->Steer(*slice.agents[slice.active[i]], g_UpdateContext.dt);
    return nullptr;
}

void CrowdManager::Steer(CrowdAgent& agent, float dt)
{
    agent.braking = 0;
    if (agent.state == kCrowdIdle || agent.state == kCrowdOnLink)
    {
        agent.desiredSpeed = 0.0f;
        std::memset(agent.dvel, 0, sizeof(agent.dvel));
        return;
    }
    const PolygonCorridor& corridor = agent.corridor;
    const bool walking = agent.state == kCrowdWalking;
    float direction[3] = {0.0f, 0.0f, 0.0f};
    if (walking && (agent.cornerCount > 0 || corridor.GetPathCount() > 0))
    {
        const float* to = agent.cornerCount > 0 ? agent.cornerPositions : corridor.GetTarget();
        direction[0] = to[0] - agent.npos[0];
        direction[2] = to[2] - agent.npos[2];
        const float length = std::sqrt(direction[0] * direction[0] + direction[2] * direction[2]);
        if (length > 0.0f)
        {
            direction[0] /= length;
            direction[2] /= length;
        }
    }
    agent.desiredSpeed = agent.stopped != 0 || !walking ? 0.0f : agent.params.maxSpeed;

    if ((agent.params.updateFlags & kCrowdAutoBraking) != 0)
    {
        const float range = 2.0f * agent.params.radius;
        // The distance to the path end, unknown (infinite) while the end is not among the corners.
        float toGoal = std::numeric_limits<float>::infinity();
        const int last = agent.cornerCount - 1;
        if (agent.cornerCount == 0)
            toGoal = UpdateDistance2D(agent.npos, corridor.GetTarget());
        else if ((agent.cornerFlags[last] & kStraightPathEnd) != 0)
            toGoal = UpdateDistance2D(agent.npos, &agent.cornerPositions[last * 3]);
        const float g = toGoal < range ? toGoal : range;
        const float s = UpdateLength3(agent.vel);
        const float step = s * dt;
        if ((step + 0.0001f > g && g < range) || (step > range && toGoal < step))
        {
            agent.desiredSpeed = 0.0f;
            agent.corridor.ArriveAtTarget();
            agent.arrived = 1;
            agent.walls.Reset();
            agent.braking = 1;
        }
        else if (g < range && g * agent.params.maxSpeed < range * s)
        {
            agent.desiredSpeed = s - s * s * dt / (2.0f * g);
            agent.walls.Reset();
            agent.braking = 1;
        }
    }

    agent.dvel[0] = direction[0] * agent.desiredSpeed;
    agent.dvel[1] = 0.0f;
    agent.dvel[2] = direction[2] * agent.desiredSpeed;

    if (agent.neighbourCount <= 0)
        return;
    const float range = 2.5f * agent.params.radius;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    float count = 0.0f;
    for (int n = 0; n < agent.neighbourCount; ++n)
    {
        const int id = agent.neighbours[n].id;
        if (id >= m_GridAgentCount)
            continue;
        const CrowdAgent& other = *m_Agents[m_ActiveAgents[id]];
        const float diff[2] = {agent.npos[0] - other.npos[0], agent.npos[2] - other.npos[2]};
        const float distanceSqr = diff[0] * diff[0] + diff[1] * diff[1];
        if (distanceSqr < 0.00001f || distanceSqr > range * range)
            continue;
        const float distance = std::sqrt(distanceSqr);
        const float f = UpdatePriorityFactor(agent.params.priority, other.params.priority, 1.0f, 2.0f, 0.0f);
        const float ratio = distance / range;
        const float weight = 0.7f * (1.0f - ratio * ratio) * f / distance;
        sum[0] += diff[0] * weight;
        sum[2] += diff[1] * weight;
        count += 1.0f;
    }
    if (count <= 0.0001f)
        return;
    agent.dvel[0] += sum[0] / count;
    agent.dvel[2] += sum[2] / count;
    const float lengthSqr = UpdateLengthSqr3(agent.dvel);
    const float speedSqr = agent.desiredSpeed * agent.desiredSpeed;
    if (lengthSqr > speedSqr)
    {
        const float scale = speedSqr / lengthSqr;
        agent.dvel[0] *= scale;
        agent.dvel[1] *= scale;
        agent.dvel[2] *= scale;
    }
}

void CrowdManager::ApplyArrivals()
{
    for (int i = 0; i < m_ActiveAgentCount; ++i)
    {
        CrowdAgent& agent = *m_Agents[m_ActiveAgents[i]];
        if (agent.arrived == 0)
            continue;
        agent.arrived = 0;
        std::memcpy(agent.npos, agent.corridor.GetPosition(), sizeof(agent.npos));
        std::memset(agent.vel, 0, sizeof(agent.vel));
    }
}

void* CrowdManager::AvoidanceJob(void* data)
{
    const CrowdJobSlice& slice = *static_cast<CrowdJobSlice*>(data);
    VelocitySampler& sampler = g_UpdateSamplers[UpdateSliceIndex(data)];
    for (int i = 0; i < slice.count; ++i)
    {
        CrowdAgent& agent = *slice.agents[slice.active[i]];
        if (agent.state != kCrowdOnLink)
            g_UpdateContext.crowd->Avoid(agent, sampler);
    }
    return nullptr;
}

void CrowdManager::Avoid(CrowdAgent& agent, VelocitySampler& sampler)
{
    if ((agent.params.updateFlags & kCrowdAvoidance) == 0)
    {
        std::memcpy(agent.nvel, agent.dvel, sizeof(agent.nvel));
        return;
    }
    sampler.Reset();
    for (int n = 0; n < agent.neighbourCount; ++n)
    {
        const int id = agent.neighbours[n].id;
        if (id >= m_GridAgentCount)
        {
            const CrowdObstacle& obstacle = m_Obstacles[m_ActiveObstacles[id - m_GridAgentCount]];
            sampler.AddCircle(obstacle.position, obstacle.radius, 1.0f, obstacle.velocity, obstacle.velocity);
            continue;
        }
        const CrowdAgent& other = *m_Agents[m_ActiveAgents[id]];
        const float weight = UpdatePriorityFactor(agent.params.priority, other.params.priority, 0.5f, 1.0f, 0.0f);
        sampler.AddCircle(other.npos, other.params.radius, weight, other.vel, other.dvel);
    }
    for (int w = 0; w < agent.walls.GetSegmentCount(); ++w)
    {
        const WallSegment& segment = agent.walls.GetSegment(w);
        if (UpdateTriArea2D(agent.npos, segment.start, segment.end) >= 0.0f)
            sampler.AddSegment(segment.start, segment.end);
    }
    sampler.Sample(agent.npos, agent.params.radius, agent.desiredSpeed, agent.vel, agent.dvel,
                   m_Presets[agent.params.avoidanceType], agent.nvel);
}

void CrowdManager::Integrate(float dt)
{
    // On the calling thread: neighbours' positions and velocities were read by avoidance.
    for (int i = 0; i < m_ActiveAgentCount; ++i)
    {
        CrowdAgent& agent = *m_Agents[m_ActiveAgents[i]];
        std::memcpy(agent.previous, agent.npos, sizeof(agent.npos));
        if (agent.state == kCrowdOnLink)
            continue;
        for (int k = 0; k < 3; ++k)
            agent.npos[k] += agent.vel[k] * dt;
        const float maxDelta = agent.params.maxAcceleration * dt;
        if (agent.braking != 0 && UpdateLengthSqr3(agent.dvel) > UpdateLengthSqr3(agent.vel))
        {
            UpdateApproach(agent.vel, agent.dvel, maxDelta);
            std::memcpy(agent.dvel, agent.vel, sizeof(agent.vel));
            std::memcpy(agent.nvel, agent.vel, sizeof(agent.vel));
        }
        else if (agent.braking != 0)
        {
            std::memcpy(agent.vel, agent.dvel, sizeof(agent.vel));
            std::memcpy(agent.nvel, agent.dvel, sizeof(agent.vel));
        }
        else
            UpdateApproach(agent.vel, agent.nvel, maxDelta);
    }
}

void CrowdManager::ResolveCollisions()
{
    for (int iteration = 0; iteration < kUpdateCollisionIterations; ++iteration)
    {
        for (int i = 0; i < m_ActiveAgentCount; ++i)
        {
            const int index = m_ActiveAgents[i];
            CrowdAgent& agent = *m_Agents[index];
            if (agent.state == kCrowdOnLink)
                continue;
            float sum[2] = {0.0f, 0.0f};
            float count = 0.0f;
            for (int n = 0; n < agent.neighbourCount; ++n)
            {
                const int id = agent.neighbours[n].id;
                const float* position;
                float radius;
                int32_t priority;
                int otherIndex;
                if (id < m_GridAgentCount)
                {
                    const CrowdAgent& other = *m_Agents[m_ActiveAgents[id]];
                    position = other.npos;
                    radius = other.params.radius;
                    priority = other.params.priority;
                    otherIndex = m_ActiveAgents[id];
                }
                else
                {
                    const CrowdObstacle& obstacle = m_Obstacles[m_ActiveObstacles[id - m_GridAgentCount]];
                    position = obstacle.position;
                    radius = obstacle.radius;
                    priority = kUpdateObstaclePriority;
                    otherIndex = m_ActiveAgentCount;
                }
                float diff[2] = {agent.npos[0] - position[0], agent.npos[2] - position[2]};
                const float distanceSqr = diff[0] * diff[0] + diff[1] * diff[1];
                const float reach = agent.params.radius + radius;
                if (distanceSqr > reach * reach)
                    continue;
                const float distance = std::sqrt(distanceSqr);
                float push;
                if (distance < 0.0001f)
                {
                    // On top of each other: the two go opposite ways, across their desired velocities.
                    if (index > otherIndex)
                    {
                        diff[0] = -agent.dvel[2];
                        diff[1] = agent.dvel[0];
                    }
                    else
                    {
                        diff[0] = agent.dvel[2];
                        diff[1] = -agent.dvel[0];
                    }
                    push = 0.01f;
                }
                else
                {
                    const float f = UpdatePriorityFactor(agent.params.priority, priority, 0.5f, 1.0f, 0.0f);
                    push = (reach - distance) * f * 0.7f / distance;
                }
                sum[0] += diff[0] * push;
                sum[1] += diff[1] * push;
                count += 1.0f;
            }
            if (count > 0.0001f)
            {
                sum[0] /= count;
                sum[1] /= count;
            }
            agent.displacement[0] = sum[0];
            agent.displacement[1] = 0.0f;
            agent.displacement[2] = sum[1];
        }
        for (int i = 0; i < m_ActiveAgentCount; ++i)
        {
            CrowdAgent& agent = *m_Agents[m_ActiveAgents[i]];
            if (agent.state == kCrowdOnLink)
                continue;
            agent.npos[0] += agent.displacement[0];
            agent.npos[2] += agent.displacement[2];
        }
    }
}

void CrowdManager::TraverseOffMeshLinks(float dt)
{
    for (int i = 0; i < m_ActiveAgentCount; ++i)
    {
        const int index = m_ActiveAgents[i];
        CrowdAgent& agent = *m_Agents[index];
        OffMeshTraversal& traversal = m_Traversals[index];
        if (agent.stopped != 0 || traversal.link == 0 || (agent.params.updateFlags & kCrowdAutoTraverseLinks) == 0)
            continue;
        traversal.t += 2.0f * agent.params.maxSpeed * dt;
        const float t = traversal.t;
        if (t > traversal.tmax)
            CompleteOffMeshLink(index);
        const float ta0 = 2.25f * agent.params.radius, ta1 = 0.15f * traversal.tmax;
        const float ta = ta0 < ta1 ? ta0 : ta1;
        float heading[3];
        if (t < ta)
        {
            for (int k = 0; k < 3; ++k)
            {
                heading[k] = traversal.linkStart[k] - traversal.initialPosition[k];
                agent.npos[k] = traversal.initialPosition[k] + heading[k] * t / ta;
            }
        }
        else
        {
            // A link without horizontal length is crossed in one step.
            const float span = traversal.tmax - ta;
            const float u = span > 0.0f ? (t - ta) / span : 1.0f;
            for (int k = 0; k < 3; ++k)
            {
                heading[k] = traversal.linkEnd[k] - traversal.linkStart[k];
                agent.npos[k] = traversal.linkStart[k] + heading[k] * u;
            }
        }
        const float length = std::sqrt(heading[0] * heading[0] + heading[2] * heading[2]);
        const float scale = length > 0.0f ? agent.params.maxSpeed / length : agent.params.maxSpeed;
        agent.vel[0] = heading[0] * scale;
        agent.vel[1] = 0.0f;
        agent.vel[2] = heading[2] * scale;
    }
}

void* CrowdManager::FinaliseJob(void* data)
{
    const CrowdJobSlice& slice = *static_cast<CrowdJobSlice*>(data);
    NavMeshQuery& query = *GetCrowdJobQuery(UpdateSliceIndex(data));
    for (int i = 0; i < slice.count; ++i)
    {
        const int index = slice.active[i];
        g_UpdateContext.crowd->Finalise(index, *slice.agents[index], g_UpdateContext.dt, query);
    }
    return nullptr;
}

void CrowdManager::Finalise(int index, CrowdAgent& agent, float dt, NavMeshQuery& query)
{
    for (int k = 0; k < 3; ++k)
        agent.previous[k] = (agent.npos[k] - agent.previous[k]) / dt;
    if (agent.state == kCrowdOnLink)
    {
        agent.remainingDistance = std::numeric_limits<float>::infinity();
        return;
    }
    PolygonCorridor& corridor = agent.corridor;
    corridor.MovePosition(agent.npos, query, m_Filters[index]);
    std::memcpy(agent.npos, corridor.GetPosition(), sizeof(agent.npos));
    int count = 0;
    corridor.FindCorners(agent.cornerPositions, agent.cornerFlags, agent.cornerPolygons, &count, CrowdAgent::kMaxCorners,
                         query);
    agent.cornerCount = count;
    if (count > 0)
        agent.remainingDistance = MeasureRemaining(agent.npos, agent.cornerPositions, agent.cornerFlags, count);
    else if (corridor.GetPathCount() == 1)
        agent.remainingDistance = UpdateDistance3D(agent.npos, corridor.GetTarget());
    else
        agent.remainingDistance = std::numeric_limits<float>::infinity();
}

#pragma once

#include <cstdint>
#include "Runtime/Navigation/NavMesh/NavMeshQuery.h"
#include "Runtime/Navigation/NavMesh/NeighbourGrid.h"
#include "Runtime/Navigation/NavMesh/PathRequestQueue.h"
#include "Runtime/Navigation/NavMesh/PolygonCorridor.h"
#include "Runtime/Navigation/NavMesh/VelocitySampler.h"

class TiledNavMesh;

enum : uint8_t
{
    kCrowdAvoidance = 1,
    kCrowdAutoTraverseLinks = 2,
    kCrowdAutoBraking = 4,
};

enum : uint8_t
{
    kCrowdIdle = 0,
    kCrowdWalking = 1,
    kCrowdOnLink = 2,
    kCrowdWaitingForLink = 3,
};

// The parameters a component hands to its agent slot.
struct CrowdAgentParams
{
    float radius;
    float height;
    float maxAcceleration;
    float maxSpeed;
    // Higher is more important.
    int32_t priority;
    uint8_t updateFlags;
    uint8_t avoidanceType;
    uint32_t walkableMask;
};

struct CrowdNeighbour
{
    // The neighbour grid's id of the frame: below the agents entered, a position in the active agent
    // list; from there on, the agents entered plus a position in the active obstacle list.
    int32_t id;
    float timeToContact;
};

struct CrowdAgent
{
    enum { kMaxNeighbours = 8, kMaxCorners = 4 };

    PolygonCorridor corridor;
    WallSegmentCache walls;
    CrowdAgentParams params;
    CrowdNeighbour neighbours[kMaxNeighbours];
    // For a free slot: the index of the next free slot.
    int32_t neighbourCount;
    NavMeshPolyRef cornerPolygons[kMaxCorners];
    float cornerPositions[kMaxCorners * 3];
    uint8_t cornerFlags[kMaxCorners];
    int32_t cornerCount;
    float npos[3];
    float displacement[3];
    float dvel[3];
    float vel[3];
    float nvel[3];
    // The position before integration; after the frame the measured velocity.
    float previous[3];
    // -1: not computed since the last change; +inf: the path end is not among the corners.
    float remainingDistance;
    float topologyTimer;
    float desiredSpeed;
    uint8_t state;
    uint8_t active;
    uint8_t stopped;
    uint8_t braking;
    uint8_t pathPending;
    // Set by steering when the agent reached its target this frame; its position and velocity are
    // written once every slice has steered.
    uint8_t arrived;
};

struct OffMeshTraversal
{
    float initialPosition[3];
    float linkStart[3];
    float linkEnd[3];
    // 0 when the agent is not on a link.
    NavMeshPolyRef link;
    float t;
    float tmax;
};

struct CrowdObstacle
{
    float position[3];
    float velocity[3];
    float radius;
    float height;
};

enum : uint8_t
{
    kMoveRequestNone = 0,
    kMoveRequestDone = 1,
    kMoveRequestRequesting = 2,
    kMoveRequestWaitingForQueue = 3,
    kMoveRequestAdjustOnly = 4,
};

struct MoveRequest
{
    enum { kMaxPath = 32 };

    uint8_t state;
    int32_t agent;
    NavMeshPolyRef targetRef;
    float targetPos[3];
    uint32_t handle;
    NavMeshPolyRef adjustedRef;
    float adjustedPos[3];
    NavMeshPolyRef path[kMaxPath];
    int32_t pathCount;
};

// Receives the crowd update's numbered sections (6: move requests and topology, 4: the neighbour
// grid) while enabled. The hooks do nothing here; a profiling build overrides them.
class CrowdProfiler
{
public:
    enum { kSectionNeighbourGrid = 4, kSectionRequests = 6 };

    virtual ~CrowdProfiler() = default;
    virtual void BeginSection(int section) { (void)section; }
    virtual void EndSection(int section) { (void)section; }

    bool IsEnabled() const { return m_Enabled != 0; }
    void SetEnabled(bool enabled) { m_Enabled = enabled ? 1 : 0; }

private:
    uint8_t m_Enabled = 1;
};

// One slice of the active agents worked on by one job of the update (process-wide table; slice k
// uses job query k).
struct CrowdJobSlice
{
    CrowdAgent** agents;
    OffMeshTraversal* traversals;
    const int32_t* active;
    int32_t count;
};

// Moves the navigation agents over one mesh: agent and obstacle slots addressed by index, the
// agents' filters and link traversals, and the pending move requests.
class CrowdManager
{
public:
    enum { kPathResultSize = 256, kPresetCount = 5, kJobQueryCount = 16, kMainQueryNodes = 512,
           kQueueSearchNodes = 4096, kQueuePathCapacity = 256 };

    CrowdManager();
    ~CrowdManager();
    CrowdManager(const CrowdManager&) = delete;
    CrowdManager& operator=(const CrowdManager&) = delete;

    bool Init(int agentCapacity, int pathIterations);
    void Purge();
    bool SetNavMesh(const TiledNavMesh* mesh, float extentScale);
    void SetHeightQuery(const NavHeightQuery* heightQuery);

    // The slot index, or -1 when refused.
    int AddAgent(const float* position, const CrowdAgentParams& params);
    void RemoveAgent(int& index);
    bool UpdateAgentParameters(int index, const CrowdAgentParams& params);

    CrowdAgent* GetAgent(int index);
    const CrowdAgent* GetAgent(int index) const;
    NavMeshQueryFilter* GetFilter(int index);
    OffMeshTraversal* GetTraversal(int index);
    void SetTraversalLink(int index, NavMeshPolyRef ref);

    bool SetAgentPosition(int index, const float* position);
    bool MoveAgentTo(int index, const float* position);
    bool Replace(int index);

    bool RequestMoveTarget(int index, NavMeshPolyRef ref, const float* position);
    bool AdjustMoveTarget(int index, NavMeshPolyRef ref, const float* position);
    bool ResetMoveTarget(int index);
    bool SetPath(int index, const float* start, const float* end, const NavMeshPolyRef* polygons, int count,
                 bool partial);

    void Stop(int index);
    void Resume(int index);
    void CompleteOffMeshLink(int index);

    bool IsLinkOccupied(NavMeshPolyRef ref) const;
    void MarkLinkOccupied(NavMeshPolyRef ref);

    void SetAreaCost(int index, int area, float cost);
    void SetAreaCostForAll(int area, float cost);
    void SetAreaCosts(int index, const float* costs, int n);

    // The slot index, or -1 when the tables cannot grow.
    int AddObstacle();
    void RemoveObstacle(int& index);
    bool SetObstaclePosition(int index, const float* position);
    bool SetObstacleVelocity(int index, const float* velocity);
    bool SetObstacleShape(int index, float radius, float height);
    const CrowdObstacle* GetObstacle(int index) const;

    // Advances every active agent by dt seconds: move requests, neighbours, steering, avoidance,
    // integration, collisions and link traversal. Refused for a dt that is not a positive finite
    // number and while another crowd's update runs (the slice table is one for the process).
    void Update(float dt, CrowdProfiler* profiler);
    // The slices of the last update that got past its start, and the jobs it handed to workers.
    int GetLastSliceCount() const { return m_LastSliceCount; }
    int GetLastJobsSubmitted() const { return m_LastJobsSubmitted; }
    int GetActiveAgentCount() const { return m_ActiveAgentCount; }
    int GetActiveAgentIndex(int i) const { return i >= 0 && i < m_ActiveAgentCount ? m_ActiveAgents[i] : -1; }

    float GetRemainingDistance(int index);
    // The length along the corners from `from`; +inf unless the last corner is the path end.
    static float MeasureRemaining(const float* from, const float* corners, const uint8_t* flags, int count);

    void SetAvoidancePreset(int i, const AvoidancePreset& preset);
    const AvoidancePreset* GetAvoidancePreset(int i) const;
    const float* GetQueryExtents() const { return m_QueryExtents; }
    NavMeshQuery* GetNavQuery() { return m_Query; }
    PathRequestQueue& GetPathQueue() { return m_PathQueue; }
    const NeighbourGrid* GetNeighbourGrid() const { return m_Grid; }

    int GetAgentCapacity() const { return m_AgentCapacity; }
    int GetFreeHead() const { return m_FreeHead; }
    int GetObstacleCapacity() const { return m_ObstacleCapacity; }
    int GetObstaclesInUse() const { return m_ObstaclesInUse; }
    int GetMoveRequestCount() const { return m_MoveRequestCount; }
    const MoveRequest* GetMoveRequest(int i) const { return i >= 0 && i < m_MoveRequestCount ? &m_MoveRequests[i] : nullptr; }
    int GetOccupiedLinkCount() const { return m_OccupiedCount; }
    const TiledNavMesh* GetMesh() const { return m_Mesh; }

private:
    bool ValidAgent(int index) const;
    bool GrowAgents(int capacity);
    bool GrowObstacles(int capacity);
    void RebuildGrid();
    void FilterChanged(int index);
    // The move request of a valid agent for a finite target on a polygon, appended when it has none
    // (*appended set); null for a bad call or a full queue.
    MoveRequest* FindOrAppendRequest(int index, NavMeshPolyRef ref, const float* position, bool* appended);
    // The agent waits for its path and walks, unless it is crossing a link.
    void MarkPathPending(int index);
    void RemoveOccupiedLink(NavMeshPolyRef ref);
    void ResetCorridorInvalid(CrowdAgent& agent, NavMeshPolyRef first, const float* position);
    int FindCorners(int index);

    // The frame update's steps (CrowdUpdate.cpp).
    bool EnsureJobQueries();
    void BuildActiveLists();
    void RebuildOccupiedLinks();
    void ProcessMoveRequests();
    void OptimizeTopologies(float dt);
    void FillNeighbourGrid();
    int SliceCount() const;
    void RunSlices(void* (*function)(void*), int count);
    void TriggerOffMeshLinks();
    void ApplyArrivals();
    void Integrate(float dt);
    void ResolveCollisions();
    void TraverseOffMeshLinks(float dt);
    void FindNeighbours(int activeIndex, CrowdAgent& agent);
    void UpdateWalls(int index, CrowdAgent& agent, NavMeshQuery& query);
    void FindCornersAndShortcuts(int index, CrowdAgent& agent, NavMeshQuery& query);
    void Steer(CrowdAgent& agent, float dt);
    void Avoid(CrowdAgent& agent, VelocitySampler& sampler);
    void Finalise(int index, CrowdAgent& agent, float dt, NavMeshQuery& query);
    static void* NeighboursAndCornersJob(void* slice);
    static void* SteeringJob(void* slice);
    static void* AvoidanceJob(void* slice);
    static void* FinaliseJob(void* slice);

    int32_t m_AgentCapacity = 0;
    int32_t m_FreeHead = 0;
    int32_t m_PathIterations = 100;
    // One record per slot, each allocated once so growing keeps the corridors' buffers in place.
    CrowdAgent** m_Agents = nullptr;
    OffMeshTraversal* m_Traversals = nullptr;
    NavMeshQueryFilter* m_Filters = nullptr;
    PathRequestQueue m_PathQueue;
    AvoidancePreset m_Presets[kPresetCount];
    NeighbourGrid* m_Grid = nullptr;
    NavMeshPolyRef* m_PathResult = nullptr;
    NavMeshPolyRef* m_OccupiedLinks = nullptr;
    int32_t m_OccupiedCapacity = 0;
    int32_t m_OccupiedCount = 0;
    int32_t* m_ActiveAgents = nullptr;
    int32_t m_ActiveAgentCount = 0;
    int32_t* m_ActiveObstacles = nullptr;
    int32_t m_ActiveObstacleCount = 0;
    int32_t m_ObstacleCapacity = 0;
    int32_t m_ObstaclesInUse = 0;
    int32_t m_ObstacleFreeHint = 0;
    uint8_t* m_ObstacleInUse = nullptr;
    CrowdObstacle* m_Obstacles = nullptr;
    float m_QueryExtents[3] = {0.0f, 0.0f, 0.0f};
    MoveRequest* m_MoveRequests = nullptr;
    int32_t m_MoveRequestCount = 0;
    NavMeshQuery* m_Query = nullptr;
    const TiledNavMesh* m_Mesh = nullptr;
    // Agents entered into the neighbour grid this frame (ids from here on are obstacles).
    int32_t m_GridAgentCount = 0;
    int32_t m_LastSliceCount = 0;
    int32_t m_LastJobsSubmitted = 0;
};

// The process-wide queries of the frame update's job slices (made without a node pool).
NavMeshQuery* GetCrowdJobQuery(int i);
// Slice k of the last update's job table.
const CrowdJobSlice* GetCrowdJobSlice(int k);

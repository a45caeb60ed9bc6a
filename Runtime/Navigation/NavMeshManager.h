#pragma once

// The one run-time object of navigation (not an engine object): made by the start-up hook of the
// scene's nav-mesh settings class and destroyed by its clean-up hook, reached through
// GetNavMeshManager. It keeps the lists of registered agents, obstacles and off-mesh links, owns
// the crowd built for the loaded mesh, and runs the navigation frame from the player loop's
// navigation callback: carving, links, the crowd update and the agents' write-back. Main thread
// only; the crowd update uses worker jobs and returns when they are done.
//
// The components fill the lists through the three entry interfaces below; each entry keeps its
// own position in its list (-1 while not registered).

#include "Runtime/Navigation/NavMesh/CrowdManager.h"

#include <vector>

class TiledNavMesh;
class NavHeightQuery;
class CarvingManager;
class NavMeshQuery;

// What the manager asks of a registered agent.
class NavMeshManagedAgent
{
public:
    // Joins the crowd, or takes a new place on the crowd's (new) mesh.
    virtual void AddOrReplaceInCrowd() = 0;
    virtual void RemoveFromCrowd() = 0;
    // Around the links' update: the off-mesh connection the agent traverses is remembered, then
    // renewed from the link that now stands for it.
    virtual void RememberOffMeshLink() = 0;
    virtual void RenewOffMeshLink() = 0;
    // After the crowd update: stopping distance and automatic re-path.
    virtual void UpdateAfterCrowd() = 0;
    virtual void WriteBackToTransform() = 0;

    int m_ManagerIndex = -1;

protected:
    ~NavMeshManagedAgent() = default;
};

class NavMeshManagedObstacle
{
public:
    // Takes a crowd slot when it has none.
    virtual void AddToCrowdIfMissing() = 0;
    virtual void RemoveFromCrowd() = 0;
    virtual void MarkCarvingDirty() = 0;

    int m_ManagerIndex = -1;

protected:
    ~NavMeshManagedObstacle() = default;
};

class NavMeshManagedLink
{
public:
    // Forgets the run-time connection and marks it for re-creation (a new mesh, re-carved tiles).
    virtual void ResetDynamicConnection() = 0;
    // Forgets the run-time connection (it went with the mesh).
    virtual void ClearDynamicConnection() = 0;
    // Every frame: while the world plays the full update, else the end positions only.
    virtual void UpdateOffMeshLink() = 0;
    virtual void UpdatePositions() = 0;

    int m_ManagerIndex = -1;

protected:
    ~NavMeshManagedLink() = default;
};

// The carving of the obstacles into the mesh's tiles, installed by the obstacle module. Update
// answers whether tiles were re-carved this frame.
class NavMeshCarving
{
public:
    virtual ~NavMeshCarving() = default;
    virtual bool Update() = 0;
};

class NavMeshManager
{
public:
    enum { kCrowdAgentCapacity = 4, kCrowdPathIterations = 100 };

    NavMeshManager();
    virtual ~NavMeshManager();
    NavMeshManager(const NavMeshManager&) = delete;
    NavMeshManager& operator=(const NavMeshManager&) = delete;

    // The navigation frame; a frame without crowd (or without main query) does nothing.
    virtual void Update();

    void RegisterAgent(NavMeshManagedAgent& agent, int& index);
    // Moves the last entry into the freed position (updating its stored index); index becomes -1.
    void UnregisterAgent(int& index);
    void RegisterObstacle(NavMeshManagedObstacle& obstacle, int& index);
    void UnregisterObstacle(int& index);
    void RegisterOffMeshLink(NavMeshManagedLink& link, int& index);
    void UnregisterOffMeshLink(int& index);

    // A mesh with tiles and a first tile header gets the crowd (made on the first load and kept
    // afterwards) and every registered entry is re-placed; anything else unloads navigation.
    void LoadNavMesh(const TiledNavMesh* mesh, const NavHeightQuery* heightQuery);
    void UnloadNavMesh();
    // The mesh goes away: unloads first when the crowd works on it.
    void OnNavMeshDestroyed(const TiledNavMesh* mesh);

    NavMeshQuery* GetNavQuery();
    const TiledNavMesh* GetTiledNavMesh();
    CrowdManager* GetCrowd() { return m_Crowd; }
    CrowdProfiler& GetProfiler() { return m_Profiler; }
    // The cost is used as at least 0.0001 by the crowd.
    void SetAreaCostForAll(int area, float cost);

    // The carving the frame runs: the manager's own carving manager (the carving obstacles
    // register with it), or one installed in its place (not owned); null goes back to the own one.
    void SetCarving(NavMeshCarving* carving);
    NavMeshCarving* GetCarving() const { return m_Carving; }
    CarvingManager* GetCarvingManager() const { return m_CarvingManager; }

    const std::vector<NavMeshManagedAgent*>& GetAgents() const { return m_Agents; }
    const std::vector<NavMeshManagedObstacle*>& GetObstacles() const { return m_Obstacles; }
    const std::vector<NavMeshManagedLink*>& GetOffMeshLinks() const { return m_Links; }
    // Crowd updates run so far (a paused frame runs none).
    int GetCrowdUpdateCount() const { return m_CrowdUpdates; }

private:
    bool InitializeCrowd(const TiledNavMesh& mesh, const NavHeightQuery* heightQuery);
    void SetAvoidancePresets();
    void RefreshAfterCarving(const TiledNavMesh* mesh);

    std::vector<NavMeshManagedAgent*> m_Agents;
    std::vector<NavMeshManagedObstacle*> m_Obstacles;
    std::vector<NavMeshManagedLink*> m_Links;
    CarvingManager* m_CarvingManager = nullptr;
    NavMeshCarving* m_Carving = nullptr;
    CrowdManager* m_Crowd = nullptr;
    CrowdProfiler m_Profiler;
    int m_CrowdUpdates = 0;
};

// The process's manager, or null before the settings class started.
NavMeshManager* GetNavMeshManager();
// The settings class's start-up and clean-up hooks: make the manager and install the player
// loop's navigation callback; destroy it.
void InitializeNavMeshManager();
void CleanupNavMeshManager();

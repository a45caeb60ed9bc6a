#include "Runtime/Navigation/NavMeshManager.h"

#include "Runtime/Navigation/NavMesh/NavMeshMemory.h"
#include "Runtime/Navigation/NavMesh/NavMeshQuery.h"
#include "Runtime/Navigation/NavMesh/OffMeshConnections.h"
#include "Runtime/Navigation/NavMesh/TiledNavMesh.h"
#include "Runtime/Navigation/NavMesh/VelocitySampler.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimeManager.h"

#include <new>

namespace
{
NavMeshManager* g_Manager = nullptr;

template<class T, class... Args>
T* NewNavigationObject(Args&&... args)
{
    void* block = NavMeshAlloc(sizeof(T));
    return block ? new (block) T(static_cast<Args&&>(args)...) : nullptr;
}

template<class T>
void DeleteNavigationObject(T* object)
{
    if (!object)
        return;
    object->~T();
    NavMeshFree(object);
}

void NavigationFrame()
{
    if (g_Manager)
        g_Manager->Update();
}

// Appends entry and stores its position in it.
template<class T>
void RegisterEntry(std::vector<T*>& list, T& entry, int& index)
{
    list.push_back(&entry);
    index = int(list.size()) - 1;
}

// Moves the last entry into the freed position, updating its stored index.
template<class T>
void UnregisterEntry(std::vector<T*>& list, int& index)
{
    if (index < 0 || index >= int(list.size()))
    {
        index = -1;
        return;
    }
    T* last = list.back();
    list[size_t(index)] = last;
    last->m_ManagerIndex = index;
    list.pop_back();
    index = -1;
}
} // namespace

NavMeshManager* GetNavMeshManager()
{
    return g_Manager;
}

void InitializeNavMeshManager()
{
    if (g_Manager)
        return;
    g_Manager = NewNavigationObject<NavMeshManager>();
    GetPlayerLoopCallbacks().NavigationUpdate = &NavigationFrame;
}

void CleanupNavMeshManager()
{
    NavMeshManager* manager = g_Manager;
    g_Manager = nullptr;
    DeleteNavigationObject(manager);
}

NavMeshManager::NavMeshManager() : m_CarvingManager(NewNavigationObject<CarvingManager>())
{
    m_Carving = m_CarvingManager;
}

void NavMeshManager::SetCarving(NavMeshCarving* carving)
{
    m_Carving = carving ? carving : m_CarvingManager;
}

NavMeshManager::~NavMeshManager()
{
    if (m_Crowd)
    {
        m_Crowd->Purge();
        DeleteNavigationObject(m_Crowd);
        m_Crowd = nullptr;
    }
    // The entries are the components': they outlive the lists only as unregistered entries.
    for (NavMeshManagedAgent* agent : m_Agents)
        agent->m_ManagerIndex = -1;
    for (NavMeshManagedObstacle* obstacle : m_Obstacles)
        obstacle->m_ManagerIndex = -1;
    for (NavMeshManagedLink* link : m_Links)
        link->m_ManagerIndex = -1;
    DeleteNavigationObject(m_CarvingManager);
}

void NavMeshManager::RegisterAgent(NavMeshManagedAgent& agent, int& index) { RegisterEntry(m_Agents, agent, index); }
void NavMeshManager::UnregisterAgent(int& index) { UnregisterEntry(m_Agents, index); }
void NavMeshManager::RegisterObstacle(NavMeshManagedObstacle& obstacle, int& index) { RegisterEntry(m_Obstacles, obstacle, index); }
void NavMeshManager::UnregisterObstacle(int& index) { UnregisterEntry(m_Obstacles, index); }
void NavMeshManager::RegisterOffMeshLink(NavMeshManagedLink& link, int& index) { RegisterEntry(m_Links, link, index); }
void NavMeshManager::UnregisterOffMeshLink(int& index) { UnregisterEntry(m_Links, index); }

bool NavMeshManager::InitializeCrowd(const TiledNavMesh& mesh, const NavHeightQuery* heightQuery)
{
    if (!m_Crowd)
    {
        m_Crowd = NewNavigationObject<CrowdManager>();
        if (!m_Crowd)
            return false;
        if (!m_Crowd->Init(kCrowdAgentCapacity, kCrowdPathIterations))
        {
            DeleteNavigationObject(m_Crowd);
            m_Crowd = nullptr;
            return false;
        }
    }
    const NavMeshTile* first = mesh.TileAtIndex(0);
    if (!m_Crowd->SetNavMesh(&mesh, 10.0f * first->header->walkableRadius))
        return false;
    m_Crowd->SetHeightQuery(heightQuery);
    return true;
}

void NavMeshManager::SetAvoidancePresets()
{
    const AvoidancePreset* base = m_Crowd->GetAvoidancePreset(0);
    if (!base)
        return;
    const AvoidancePreset preset0 = *base;
    static const uint8_t kSampling[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 1; i < CrowdManager::kPresetCount; ++i)
    {
        AvoidancePreset preset = preset0;
        preset.divisions = kSampling[i - 1][0];
        preset.rings = kSampling[i - 1][1];
        preset.depth = kSampling[i - 1][2];
        m_Crowd->SetAvoidancePreset(i, preset);
    }
}

void NavMeshManager::LoadNavMesh(const TiledNavMesh* mesh, const NavHeightQuery* heightQuery)
{
    const NavMeshTile* first = mesh && mesh->GetMaxTiles() > 0 ? mesh->TileAtIndex(0) : nullptr;
    // Cuts waiting to be undone belong to the previous mesh; a new one is as baked.
    if (mesh != GetTiledNavMesh())
        m_CarvingManager->ForgetDirtyBounds();
    if (first && first->header && InitializeCrowd(*mesh, heightQuery))
    {
        SetAvoidancePresets();
        for (size_t i = 0; i < m_Agents.size(); ++i)
            m_Agents[i]->AddOrReplaceInCrowd();
        for (size_t i = 0; i < m_Obstacles.size(); ++i)
        {
            m_Obstacles[i]->AddToCrowdIfMissing();
            m_Obstacles[i]->MarkCarvingDirty();
        }
        for (size_t i = 0; i < m_Links.size(); ++i)
            m_Links[i]->ResetDynamicConnection();
        return;
    }
    UnloadNavMesh();
}

void NavMeshManager::UnloadNavMesh()
{
    m_CarvingManager->ForgetDirtyBounds();
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->RemoveFromCrowd();
    for (size_t i = 0; i < m_Obstacles.size(); ++i)
        m_Obstacles[i]->RemoveFromCrowd();
    for (size_t i = 0; i < m_Links.size(); ++i)
        m_Links[i]->ClearDynamicConnection();
    if (m_Crowd)
    {
        m_Crowd->Purge();
        DeleteNavigationObject(m_Crowd);
        m_Crowd = nullptr;
    }
}

void NavMeshManager::OnNavMeshDestroyed(const TiledNavMesh* mesh)
{
    if (mesh && GetTiledNavMesh() == mesh)
        UnloadNavMesh();
}

NavMeshQuery* NavMeshManager::GetNavQuery()
{
    return m_Crowd ? m_Crowd->GetNavQuery() : nullptr;
}

const TiledNavMesh* NavMeshManager::GetTiledNavMesh()
{
    NavMeshQuery* query = GetNavQuery();
    return query ? query->GetMesh() : nullptr;
}

void NavMeshManager::SetAreaCostForAll(int area, float cost)
{
    if (m_Crowd)
        m_Crowd->SetAreaCostForAll(area, NavSearchCost(cost));
}

void NavMeshManager::RefreshAfterCarving(const TiledNavMesh* mesh)
{
    if (!m_Carving || !m_Carving->Update())
        return;
    // The settings' mesh is the crowd's (the settings hand it over); the connections are the
    // mesh's to drop.
    NavMeshSettings* settings = GetNavMeshSettings();
    TiledNavMesh* sceneMesh = settings ? settings->GetTiledNavMesh() : nullptr;
    if (sceneMesh && sceneMesh == mesh)
        ResetRuntimeOffMeshConnections(sceneMesh);
    for (size_t i = 0; i < m_Links.size(); ++i)
        m_Links[i]->ResetDynamicConnection();
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->AddOrReplaceInCrowd();
}

void NavMeshManager::Update()
{
    if (!m_Crowd || !m_Crowd->GetNavQuery())
        return;
    const TiledNavMesh* mesh = GetTiledNavMesh();
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->RememberOffMeshLink();
    RefreshAfterCarving(mesh);
    const bool playing = IsWorldPlaying();
    // An entry's update may unregister it: walk by index over the list as it is now.
    for (size_t i = 0; i < m_Links.size(); ++i)
    {
        if (playing)
            m_Links[i]->UpdateOffMeshLink();
        else
            m_Links[i]->UpdatePositions();
    }
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->RenewOffMeshLink();
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time ? time->GetDeltaTime() : 0.0f;
    // A refresh above may have unloaded navigation.
    if (dt == 0.0f || !m_Crowd)
        return;
    // The crowd's workers sample the asset's terrains without loading them.
    if (NavMeshSettings* settings = GetNavMeshSettings())
        if (NavMesh* navMesh = settings->GetNavMesh())
            if (const HeightMeshQuery* heights = navMesh->GetHeightMeshQuery())
                heights->LoadTerrainData();
    m_Crowd->Update(dt, &m_Profiler);
    ++m_CrowdUpdates;
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->UpdateAfterCrowd();
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->WriteBackToTransform();
}

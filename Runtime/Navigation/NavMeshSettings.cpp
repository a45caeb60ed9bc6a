#include "Runtime/Navigation/NavMeshSettings.h"

#include "Runtime/Navigation/NavMesh/OffMeshConnections.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Objects/ManagerSlots.h"

NavMeshSettings* GetNavMeshSettings()
{
    return static_cast<NavMeshSettings*>(GetManagerFromContext(ManagerSlot::NavMeshSettings));
}

NavMeshSettings::NavMeshSettings(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}

NavMeshSettings::~NavMeshSettings()
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->UnloadNavMesh();
}

void NavMeshSettings::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    NavMeshManager* manager = GetNavMeshManager();
    if (NavMesh* navMesh = GetNavMesh())
    {
        navMesh->Create();
        // A rebuilt mesh the manager ran is handed over by the asset itself.
        if (manager && manager->GetTiledNavMesh() != navMesh->GetTiledNavMesh())
            manager->LoadNavMesh(navMesh->GetTiledNavMesh(), navMesh->GetHeightMeshQuery());
        return;
    }
    if (manager)
    {
        manager->UnloadNavMesh();
        manager->LoadNavMesh(nullptr, nullptr);
    }
}

NavMesh* NavMeshSettings::GetNavMesh() const
{
    return m_NavMesh.IsNull() ? nullptr : m_NavMesh.Get();
}

TiledNavMesh* NavMeshSettings::GetTiledNavMesh() const
{
    NavMesh* navMesh = GetNavMesh();
    return navMesh ? navMesh->GetTiledNavMesh() : nullptr;
}

bool NavMeshSettings::SetOffMeshConnectionUserValue(NavMeshPolyRef ref, uint32_t value)
{
    TiledNavMesh* mesh = GetTiledNavMesh();
    return mesh && ::SetOffMeshConnectionUserValue(mesh, ref, value) == kNavMeshSuccess;
}

NavMeshStatus NavMeshSettings::SetOffMeshConnectionCostModifier(NavMeshPolyRef ref, float cost)
{
    TiledNavMesh* mesh = GetTiledNavMesh();
    return mesh ? SetOffMeshConnectionCostOverride(mesh, ref, cost) : 0;
}

NavMeshStatus NavMeshSettings::SetOffMeshConnectionActive(NavMeshPolyRef ref, bool active)
{
    TiledNavMesh* mesh = GetTiledNavMesh();
    return mesh ? ::SetOffMeshConnectionActive(mesh, ref, active) : 0;
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(NavMeshSettings)
VOREL_IMPLEMENT_CLASS(NavMeshSettings, &InitializeNavMeshManager, nullptr, &CleanupNavMeshManager)

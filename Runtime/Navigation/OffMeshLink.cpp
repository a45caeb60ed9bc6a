#include "Runtime/Navigation/OffMeshLink.h"

#include "Runtime/Navigation/NavMesh/DynamicLinkTable.h"
#include "Runtime/Navigation/NavMesh/OffMeshConnections.h"
#include "Runtime/Navigation/NavMesh/TiledNavMesh.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
// The scene's run-time mesh, the one connections are added to.
TiledNavMesh* RuntimeMesh()
{
    NavMeshSettings* settings = GetNavMeshSettings();
    return settings ? settings->GetTiledNavMesh() : nullptr;
}

float DistanceSquared(const Vector3f& a, const float* b)
{
    const float dx = a.x - b[0], dy = a.y - b[1], dz = a.z - b[2];
    return dx * dx + dy * dy + dz * dz;
}
} // namespace

OffMeshLink::OffMeshLink(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}

OffMeshLink::~OffMeshLink() { RemoveDynamicConnection(true); }

void OffMeshLink::Register()
{
    if (m_ManagerIndex != -1)
        return;
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->RegisterOffMeshLink(*this, m_ManagerIndex);
}

void OffMeshLink::ApplyBakedActivation()
{
    if (NavMeshSettings* settings = GetNavMeshSettings())
        settings->SetOffMeshConnectionActive(m_BakedConnectionRef, m_Activated);
}

void OffMeshLink::RemoveDynamicConnection(bool unregister)
{
    if (unregister && m_ManagerIndex != -1)
    {
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->UnregisterOffMeshLink(m_ManagerIndex);
        m_ManagerIndex = -1;
    }
    if (m_DynamicConnection == 0)
        return;
    // A reference the mesh no longer knows is refused there, so this never removes another
    // link's connection.
    if (TiledNavMesh* mesh = RuntimeMesh())
        RemoveRuntimeOffMeshConnection(mesh, m_DynamicConnection);
    m_DynamicConnection = 0;
}

void OffMeshLink::AddDynamicConnection()
{
    Register();
    if (m_DynamicConnection != 0 || !m_Activated || m_NavMeshLayer == NavMeshLayers::kNotWalkableLayer)
        return;
    Transform* start = m_Start.Get();
    Transform* end = m_End.Get();
    TiledNavMesh* mesh = RuntimeMesh();
    if (!start || !end || !mesh)
        return;
    m_DynamicConnection = AddRuntimeOffMeshConnection(mesh, start->GetPosition(), end->GetPosition(),
                                                      uint32_t(GetInstanceID()), m_BiDirectional ? 1 : 0,
                                                      uint8_t(m_NavMeshLayer & 0xFFu));
    if (m_DynamicConnection != 0)
        SetOffMeshConnectionCostOverride(mesh, m_DynamicConnection, m_CostOverride);
}

bool OffMeshLink::EndPointsMoved() const
{
    Transform* start = m_Start.Get();
    Transform* end = m_End.Get();
    if (!start || !end)
        return false;
    if (m_DynamicConnection == 0)
        return true;
    const TiledNavMesh* mesh = RuntimeMesh();
    if (!mesh)
        return false;
    const RuntimeOffMeshConnection* connection = FindRuntimeOffMeshConnection(mesh, m_DynamicConnection);
    if (!connection)
        return true;
    const float r2 = connection->radius * connection->radius;
    return !(DistanceSquared(start->GetPosition(), connection->startPos) < r2) ||
           !(DistanceSquared(end->GetPosition(), connection->endPos) < r2);
}

void OffMeshLink::UpdatePositions()
{
    if (!GetGameObjectPtr() || !IsActiveInHierarchy())
        return;
    if (m_BakedConnectionRef != 0)
        if (NavMeshSettings* settings = GetNavMeshSettings())
            settings->SetOffMeshConnectionActive(m_BakedConnectionRef, false);
    RemoveDynamicConnection(false);
    AddDynamicConnection();
    m_Dirty = false;
}

void OffMeshLink::UpdateOffMeshLink()
{
    if (!m_Dirty && !m_AutoUpdatePositions)
        return;
    m_Dirty = EndPointsMoved();
    if (m_Dirty)
        UpdatePositions();
}

void OffMeshLink::ResetDynamicConnection()
{
    m_DynamicConnection = 0;
    m_Dirty = true;
}

void OffMeshLink::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    if (m_BakedConnectionRef == 0 || m_AutoUpdatePositions)
    {
        m_Dirty = true;
        Register();
        return;
    }
    RemoveDynamicConnection(true);
    NavMeshSettings* settings = GetNavMeshSettings();
    if (settings && settings->SetOffMeshConnectionUserValue(m_BakedConnectionRef, uint32_t(GetInstanceID())))
    {
        settings->SetOffMeshConnectionCostModifier(m_BakedConnectionRef, m_CostOverride);
        ApplyBakedActivation();
    }
}

void OffMeshLink::AddToManager()
{
    if (m_BakedConnectionRef != 0)
        ApplyBakedActivation();
    else
        UpdatePositions();
}

void OffMeshLink::RemoveFromManager()
{
    // Re-enables a baked connection that UpdatePositions switched off.
    if (m_BakedConnectionRef != 0)
        ApplyBakedActivation();
    RemoveDynamicConnection(true);
}

void OffMeshLink::SetActivated(bool activated)
{
    if (m_Activated == activated)
        return;
    m_Activated = activated;
    if (m_BakedConnectionRef != 0)
    {
        ApplyBakedActivation();
        return;
    }
    if (activated && m_DynamicConnection == 0)
        AddDynamicConnection();
    else if (!activated && m_DynamicConnection != 0)
        RemoveDynamicConnection(true);
}

void OffMeshLink::SetCostOverride(float cost)
{
    if (!std::isfinite(cost) || cost == m_CostOverride)
        return;
    const NavMeshPolyRef ref = m_BakedConnectionRef != 0 ? m_BakedConnectionRef : m_DynamicConnection;
    if (NavMeshSettings* settings = GetNavMeshSettings())
        settings->SetOffMeshConnectionCostModifier(ref, cost);
    m_CostOverride = cost;
}

void OffMeshLink::SetNavMeshLayer(uint32_t layer)
{
    if (layer == m_NavMeshLayer)
        return;
    m_NavMeshLayer = layer;
    UpdatePositions();
}

bool OffMeshLink::GetOccupied() const
{
    NavMeshManager* manager = GetNavMeshManager();
    CrowdManager* crowd = manager ? manager->GetCrowd() : nullptr;
    if (!crowd)
        return false;
    const NavMeshPolyRef ref = m_BakedConnectionRef != 0 ? m_BakedConnectionRef : m_DynamicConnection;
    return ref != 0 && crowd->IsLinkOccupied(ref);
}

bool RecordAgentOnOffMeshLink(CrowdManager& crowd, const TiledNavMesh& mesh, int crowdIndex, AgentOnOffMeshLink& record)
{
    const OffMeshTraversal* traversal = crowd.GetTraversal(crowdIndex);
    const NavMeshPolyRef ref = traversal ? traversal->link : 0;
    if (ref == 0)
        return false;
    record.crowdIndex = crowdIndex;
    record.tileIndex = int(mesh.DecodeTileIndex(ref));
    record.bakedIndex = OffMeshConnectionIndex(&mesh, ref);
    record.userValue = 0;
    if (record.bakedIndex >= 0)
        return true;
    uint32_t value = 0;
    if (NavMeshStatusFailed(GetOffMeshConnectionUserValue(&mesh, ref, value)))
        return false;
    record.userValue = value;
    return true;
}

void RestoreAgentOnOffMeshLink(CrowdManager& crowd, const TiledNavMesh& mesh, const AgentOnOffMeshLink& record)
{
    NavMeshPolyRef ref = 0;
    if (record.userValue != 0)
        if (OffMeshLink* link = InstanceIDToObjectOfClass<OffMeshLink>(int(record.userValue)))
            ref = link->GetDynamicConnection();
    // A baked link that has no run-time connection of its own still stands for the baked one.
    if (ref == 0 && record.bakedIndex >= 0)
        ref = OffMeshConnectionReference(&mesh, record.tileIndex, record.bakedIndex);
    if (ref != 0)
        crowd.SetTraversalLink(record.crowdIndex, ref);
}

void RecordAgentsOnOffMeshLinks(CrowdManager& crowd, const TiledNavMesh& mesh, const std::vector<int>& crowdIndices,
                                std::vector<AgentOnOffMeshLink>& records)
{
    records.clear();
    AgentOnOffMeshLink record;
    for (int index : crowdIndices)
        if (index >= 0 && RecordAgentOnOffMeshLink(crowd, mesh, index, record))
            records.push_back(record);
}

void RestoreAgentsOnOffMeshLinks(CrowdManager& crowd, const TiledNavMesh& mesh,
                                 const std::vector<AgentOnOffMeshLink>& records)
{
    for (const AgentOnOffMeshLink& record : records)
        RestoreAgentOnOffMeshLink(crowd, mesh, record);
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(OffMeshLink)
VOREL_IMPLEMENT_CLASS(OffMeshLink, nullptr, nullptr, nullptr)

#pragma once

// Class 191, a behaviour that joins two points of the nav mesh that no walkable polygons join (a
// jump, a ladder, a door), given by two transforms. A link either stands for a connection baked
// into the mesh (m_BakedConnectionRef) or adds a run-time connection of its own between its
// transforms' world positions; it keeps that connection's activation, cost and area in line with
// its fields and re-creates it when its ends move. The navigation manager holds the registered
// links and runs their update each frame (the full update while the world plays, the positions
// otherwise); RecordAgentsOnOffMeshLinks / RestoreAgentsOnOffMeshLinks keep agents that cross a
// re-created connection on it. Main thread only.
//
// Once a link has been through UpdatePositions it works through its run-time connection, even
// when it was baked (the baked one is switched off until the component is disabled).

#include "Runtime/Navigation/NavMesh/NavMeshTypes.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"

#include <cmath>
#include <vector>

class OffMeshLink : public Behaviour, public NavMeshManagedLink
{
    VOREL_OBJECT_CLASS(OffMeshLink, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    OffMeshLink(MemoryLabel label, ObjectCreationMode mode);
    // Drops the run-time connection and leaves the manager's list.
    ~OffMeshLink() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override {}
    void AddToManager() override;
    void RemoveFromManager() override;

    // The manager's entry.
    void ResetDynamicConnection() override;
    void ClearDynamicConnection() override { m_DynamicConnection = 0; }
    void UpdateOffMeshLink() override;
    void UpdatePositions() override;

    // Removes the run-time connection from the current mesh (and, with unregister, leaves the list).
    void RemoveDynamicConnection(bool unregister);
    // Registers, then adds the run-time connection when the link is activated, has both ends, is
    // not in the "Not Walkable" area and a mesh exists. A refused connection leaves 0, silently.
    void AddDynamicConnection();
    // True when the run-time connection must be re-created: none exists, the mesh lost it, or an
    // end is at least the connection's radius from where the connection was made.
    bool EndPointsMoved() const;

    bool GetActivated() const { return m_Activated; }
    void SetActivated(bool activated);
    float GetCostOverride() const { return m_CostOverride; }
    // A non-finite cost is refused (nothing changes).
    void SetCostOverride(float cost);
    bool GetBiDirectional() const { return m_BiDirectional; }
    // Reaches the mesh when the run-time connection is next made.
    void SetBiDirectional(bool biDirectional) { m_BiDirectional = biDirectional; }
    uint32_t GetNavMeshLayer() const { return m_NavMeshLayer; }
    void SetNavMeshLayer(uint32_t layer);
    bool GetAutoUpdatePositions() const { return m_AutoUpdatePositions; }
    void SetAutoUpdatePositions(bool autoUpdate) { m_AutoUpdatePositions = autoUpdate; }
    Transform* GetStartTransform() const { return m_Start.Get(); }
    Transform* GetEndTransform() const { return m_End.Get(); }
    void SetStartTransform(Transform* start) { m_Start = PPtr<Transform>(start); }
    void SetEndTransform(Transform* end) { m_End = PPtr<Transform>(end); }
    // Whether an agent currently uses the connection; false without a crowd.
    bool GetOccupied() const;

    NavMeshPolyRef GetBakedConnectionRef() const { return m_BakedConnectionRef; }
    void SetBakedConnectionRef(NavMeshPolyRef ref) { m_BakedConnectionRef = ref; }
    NavMeshPolyRef GetDynamicConnection() const { return m_DynamicConnection; }
    bool IsDirty() const { return m_Dirty; }
    int GetManagerIndex() const { return m_ManagerIndex; }

private:
    void Register();
    void ApplyBakedActivation();

    PPtr<Transform> m_Start;
    PPtr<Transform> m_End;
    uint32_t m_NavMeshLayer = 0;
    bool m_AutoUpdatePositions = false;
    bool m_Dirty = false;
    NavMeshPolyRef m_BakedConnectionRef = 0;
    NavMeshPolyRef m_DynamicConnection = 0;
    float m_CostOverride = -1.0f;
    bool m_BiDirectional = true;
    bool m_Activated = true;
};

// An agent found on an off-mesh connection before the links' update: its crowd slot, the tile of
// the connection, its index among the tile's baked connections (-1: a run-time one) and the
// connection's user value (the owning link's instance ID, 0 when unknown).
struct AgentOnOffMeshLink
{
    int crowdIndex;
    int tileIndex;
    int bakedIndex;
    uint32_t userValue;
};

// Before the links are updated: whether the crowd slot traverses a connection, and its record.
bool RecordAgentOnOffMeshLink(CrowdManager& crowd, const TiledNavMesh& mesh, int crowdIndex, AgentOnOffMeshLink& record);
// After the update: the recorded agent gets the reference that now stands for its connection (the
// owning link's run-time connection, else the baked one rebuilt from tile and index); nothing
// when neither resolves.
void RestoreAgentOnOffMeshLink(CrowdManager& crowd, const TiledNavMesh& mesh, const AgentOnOffMeshLink& record);
// The same over lists of crowd slots and records.
void RecordAgentsOnOffMeshLinks(CrowdManager& crowd, const TiledNavMesh& mesh, const std::vector<int>& crowdIndices,
                                std::vector<AgentOnOffMeshLink>& records);
void RestoreAgentsOnOffMeshLinks(CrowdManager& crowd, const TiledNavMesh& mesh,
                                 const std::vector<AgentOnOffMeshLink>& records);

template<class TransferFunction>
void OffMeshLink::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NavMeshLayer, "m_NavMeshLayer");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_End, "m_End");
    transfer.Transfer(m_BakedConnectionRef, "m_BakedConnectionRef", kMetaHideInEditor);
    transfer.Transfer(m_CostOverride, "m_CostOverride");
    transfer.Align();
    transfer.Transfer(m_BiDirectional, "m_BiDirectional");
    transfer.Transfer(m_Activated, "m_Activated");
    transfer.Transfer(m_AutoUpdatePositions, "m_AutoUpdatePositions");
    // A damaged cost means no override.
    if constexpr (TransferFunction::kIsReading)
        if (!std::isfinite(m_CostOverride))
            m_CostOverride = -1.0f;
}

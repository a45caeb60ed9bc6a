#pragma once

// Class 196, the scene manager of slot 21 that names the scene's nav-mesh asset. Loading the
// scene rebuilds the asset's run-time objects and hands its mesh and height query to the
// navigation manager; a scene without an asset empties the manager. It is also the one way the
// rest of navigation reaches the current run-time mesh. Its class start-up hook makes the
// navigation manager and its clean-up hook destroys it. Main thread only.

#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

class NavMeshSettings : public LevelGameManager
{
    VOREL_OBJECT_CLASS(NavMeshSettings, LevelGameManager)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    NavMeshSettings(MemoryLabel label, ObjectCreationMode mode);
    // Empties the navigation manager.
    ~NavMeshSettings() override;

    // Rebuilds the named asset's run-time objects and loads its mesh into the manager; without an
    // asset the manager is emptied.
    void AfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override {}

    // The asset (loaded when needed), or null.
    NavMesh* GetNavMesh() const;
    void SetNavMesh(NavMesh* navMesh) { m_NavMesh = PPtr<NavMesh>(navMesh); }
    // The asset's run-time mesh, or null.
    TiledNavMesh* GetTiledNavMesh() const;

    // True only when the mesh took the value (baked connections only).
    bool SetOffMeshConnectionUserValue(NavMeshPolyRef ref, uint32_t value);
    // The mesh's status, 0 without a mesh (nothing logged).
    NavMeshStatus SetOffMeshConnectionCostModifier(NavMeshPolyRef ref, float cost);
    NavMeshStatus SetOffMeshConnectionActive(NavMeshPolyRef ref, bool active);

private:
    PPtr<NavMesh> m_NavMesh;
};

// The settings of slot 21, or null.
NavMeshSettings* GetNavMeshSettings();

template<class TransferFunction>
void NavMeshSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_NavMesh, "m_NavMesh");
}

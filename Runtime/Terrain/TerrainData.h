#pragma once

// Class 156, the terrain asset: the splat database, the tree database, the detail database and
// the heightmap, and the set of game objects that use it (terrains, terrain colliders, script
// users), told about every change through the message "OnTerrainChanged" with TerrainChangedFlags.
// Loaded from serialized files or created by scripts; AfterLoad runs after both. Main thread only.

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TreeDatabase.h"

#include <set>

class GameObject;

// The bits that travel with "OnTerrainChanged".
namespace TerrainChangedFlags
{
enum Flags : int
{
    HeightsChanged = 1,
    TreesChanged = 2,
    HeightsChangedDelayLOD = 4,
    ReloadAll = 8,
    DetailsDropDirty = 16,
    DataDestroyed = 256
};
}

class TerrainData : public NamedObject
{
    VOREL_OBJECT_CLASS(TerrainData, NamedObject)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    TerrainData(MemoryLabel label, ObjectCreationMode mode);
    // Tells the users DataDestroyed, forgets them, then destroys the parts.
    ~TerrainData() override;

    // The alpha maps made whole, the detail database's prototypes marked dirty (and, for data read
    // on the loading thread, refreshed: the atlas packed there is finished), the tree records
    // rebuilt (ReloadAll), the users told ReloadAll, the heightmap's height field made or reloaded,
    // and a base map built on the loading thread registered and uploaded.
    void AfterLoad(AwakeFromLoadMode mode) override;
    // On the loading thread after reading: builds the base map and packs the detail atlas (neither
    // registered nor uploaded).
    void AwakeOnLoadingThread() override;
    // Removes the tree instances of invalid prototypes (logged).
    void CheckConsistency() override;

    SplatDatabase& GetSplatDatabase() { return m_SplatDatabase; }
    TreeDatabase& GetTreeDatabase() { return m_TreeDatabase; }
    DetailDatabase& GetDetailDatabase() { return m_DetailDatabase; }
    Heightmap& GetHeightmap() { return m_Heightmap; }
    const Heightmap& GetHeightmap() const { return m_Heightmap; }

    // The user set holds game-object instance IDs (0 for a null game object), ascending.
    void AddUser(GameObject* gameObject);
    void RemoveUser(GameObject* gameObject);
    bool HasUser(GameObject* gameObject) const;
    const std::set<int>& GetUsers() const { return m_Users; }

    // Sends "OnTerrainChanged" (flags) to every live user, in ascending ID order. The walk runs
    // over a copy: handlers may add and remove users; a user removed meanwhile gets nothing, one
    // added meanwhile waits for the next notice. IDs that resolve to nothing stay in the set.
    // DataDestroyed reaches loaded users only (nothing is loaded while the data is destroyed).
    void UpdateUsers(int flags);

private:
    // Runs once after every read: sizes the parts index by are made consistent.
    void MakeConsistentAfterRead();

    SplatDatabase m_SplatDatabase;
    TreeDatabase m_TreeDatabase;
    DetailDatabase m_DetailDatabase;
    Heightmap m_Heightmap;
    std::set<int> m_Users;
};

template<class TransferFunction>
void TerrainData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SplatDatabase, "m_SplatDatabase", kMetaHideInEditor);
    transfer.Transfer(m_DetailDatabase, "m_DetailDatabase", kMetaHideInEditor);
    transfer.Transfer(m_Heightmap, "m_Heightmap", kMetaHideInEditor);
    if constexpr (TransferFunction::kIsReading)
        MakeConsistentAfterRead();
}

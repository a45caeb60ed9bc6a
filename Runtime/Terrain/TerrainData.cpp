#include "Runtime/Terrain/TerrainData.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainManager.h"

#include <vector>

TerrainData::TerrainData(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_SplatDatabase(this), m_TreeDatabase(this), m_DetailDatabase(this, &m_TreeDatabase),
      m_Heightmap(this)
{
}

TerrainData::~TerrainData()
{
    UpdateUsers(TerrainChangedFlags::DataDestroyed);
    m_Users.clear();
}

void TerrainData::AfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AfterLoad(mode);
    m_SplatDatabase.AfterLoad(mode);
    m_DetailDatabase.SetDetailPrototypesDirty();
    // Read on the loading thread: the atlas packed there is finished now.
    if (mode & kAwakeDidLoadThreaded)
        m_DetailDatabase.RefreshPrototypesIfDirty();
    m_TreeDatabase.RefreshPrototypes();
    UpdateUsers(TerrainChangedFlags::ReloadAll);
    m_Heightmap.AfterLoad();
    if (mode & kAwakeDidLoadThreaded)
        m_SplatDatabase.UploadBasemap();
}

void TerrainData::AwakeOnLoadingThread()
{
    NamedObject::AwakeOnLoadingThread();
    m_SplatDatabase.RecalculateBasemap(false);
    m_DetailDatabase.SetDetailPrototypesDirty();
    m_DetailDatabase.PrepareAtlasOnLoadingThread();
}

void TerrainData::CheckConsistency()
{
    NamedObject::CheckConsistency();
    m_TreeDatabase.ValidateTrees();
}

void TerrainData::MakeConsistentAfterRead()
{
    m_SplatDatabase.MakeConsistentAfterRead(GetName());
    m_Heightmap.MakeConsistentAfterRead(GetName());
    m_DetailDatabase.MakeConsistentAfterRead(GetName());
}

void TerrainData::AddUser(GameObject* gameObject) { m_Users.insert(gameObject ? gameObject->GetInstanceID() : 0); }

void TerrainData::RemoveUser(GameObject* gameObject) { m_Users.erase(gameObject ? gameObject->GetInstanceID() : 0); }

bool TerrainData::HasUser(GameObject* gameObject) const
{
    return m_Users.count(gameObject ? gameObject->GetInstanceID() : 0) != 0;
}

void TerrainData::UpdateUsers(int flags)
{
    if (m_Users.empty())
        return;
    const std::vector<int> snapshot(m_Users.begin(), m_Users.end());
    for (int id : snapshot)
    {
        if (m_Users.count(id) == 0)
            continue;
        // While the terrain data is destroyed (level unloads, shut-down) nothing is loaded for it:
        // a user that is not loaded has nothing to release.
        GameObject* gameObject = flags == TerrainChangedFlags::DataDestroyed
                                     ? dynamic_cast<GameObject*>(InstanceIDToObjectNoLock(id))
                                     : PPtr<GameObject>(id).Get();
        if (!gameObject)
            continue;
        MessageData data(kMessageParamInt, intptr_t(flags));
        gameObject->SendMessage(Messages::OnTerrainChanged, data);
    }
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(TerrainData)
namespace TerrainDataClassDetail
{
// The terrain manager lives from the class's initialisation to its clean-up.
// The module's own manager; a test may publish a double in its place, which is never deleted here.
TerrainManager* s_Manager = nullptr;

void CreateTerrainManager()
{
    if (s_Manager == nullptr)
        s_Manager = new TerrainManager;
    if (GetTerrainManager() == nullptr)
        SetTerrainManager(s_Manager);
}

void DestroyTerrainManager()
{
    if (GetTerrainManager() == s_Manager)
        SetTerrainManager(nullptr);
    delete s_Manager;
    s_Manager = nullptr;
    // The detail caches' node pool, once no detail renderer holds a node.
    DetailRendererPool::Release();
}
} // namespace TerrainDataClassDetail

VOREL_IMPLEMENT_CLASS(TerrainData, &TerrainDataClassDetail::CreateTerrainManager, nullptr,
                      &TerrainDataClassDetail::DestroyTerrainManager)

#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"

void FakePersistentManager::AddFile(const std::string& path, const std::vector<SerializedObjectInfo>& objects)
{
    m_Files[path] = objects;
    for (const SerializedObjectInfo& info : objects)
        m_Stored[InstanceIDFromPathAndLocalID(path, info.localIdentifier)] = info.classID;
}

Object* FakePersistentManager::LoadAndAwakeObject(int instanceID)
{
    auto stored = m_Stored.find(instanceID);
    if (stored == m_Stored.end())
        return nullptr;
    ++m_LoadCount;
    Object* object = Object::Produce(stored->second, instanceID, kMemBaseObject, kCreateObjectDefault);
    if (object)
    {
        Object::SetIsPersistent(*object, true);
        object->AfterLoad(kAwakeDidLoadFromDisk);
    }
    return object;
}

void FakePersistentManager::InstanceIDToFileAndLocalID(int instanceID, int& fileIndex, int& localIdentifier)
{
    auto found = m_Pairs.find(instanceID);
    fileIndex = found == m_Pairs.end() ? 0 : found->second.first;
    localIdentifier = found == m_Pairs.end() ? 0 : found->second.second;
}

int FakePersistentManager::FileAndLocalIDToInstanceID(int fileIndex, int localIdentifier)
{
    auto found = m_IDs.find(std::make_pair(fileIndex, localIdentifier));
    if (found != m_IDs.end())
        return found->second;
    const int id = m_NextID;
    m_NextID += 2;
    m_IDs[std::make_pair(fileIndex, localIdentifier)] = id;
    m_Pairs[id] = std::make_pair(fileIndex, localIdentifier);
    return id;
}

int FakePersistentManager::InstanceIDFromPathAndLocalID(const std::string& path, int localIdentifier)
{
    auto index = m_FileIndices.insert(std::make_pair(path, int(m_FileIndices.size()) + 1)).first->second;
    return FileAndLocalIDToInstanceID(index, localIdentifier);
}

void FakePersistentManager::ReserveStartupInstanceIDs()
{
    m_ReservedStartupIDs = true;
    if (m_NextID < 10000)
        m_NextID = 10000;
    LowerRuntimeInstanceIDCounter();
}

bool FakePersistentManager::GetSerializedFileObjects(const std::string& path, std::vector<SerializedObjectInfo>& objects)
{
    auto found = m_Files.find(path);
    if (found == m_Files.end())
        return false;
    objects = found->second;
    return true;
}

namespace
{
// A manager of any class ID whose subsystem is not built: GetClassID answers the ID it stands for.
template<int ID, class Base>
class StandInManager : public Base
{
public:
    StandInManager(MemoryLabel label, ObjectCreationMode mode) : Base(label, mode) {}
    int GetClassID() const override { return ID; }
    void Reset() override { ++resetCount; }
    int resetCount = 0;
};

template<int ID, class Base>
Object* ProduceStandIn(MemoryLabel label, ObjectCreationMode mode)
{
    void* memory = AllocateObjectRecord(sizeof(StandInManager<ID, Base>), label);
    return new (memory) StandInManager<ID, Base>(label, mode);
}

template<int ID, class Base>
void RegisterStandIn()
{
    RegisterClassImplementation(ClassImplementation{ID, sizeof(StandInManager<ID, Base>), &ProduceStandIn<ID, Base>,
                                                    nullptr, nullptr, nullptr});
}

void RegisterStandIns()
{
    RegisterStandIn<ClassID::PlayerSettings, GlobalGameManager>();
    RegisterStandIn<ClassID::InputManager, GlobalGameManager>();
    RegisterStandIn<ClassID::AudioManager, GlobalGameManager>();
    RegisterStandIn<ClassID::ScriptMapper, GlobalGameManager>();
    RegisterStandIn<ClassID::MonoManager, GlobalGameManager>();
    RegisterStandIn<ClassID::GraphicsSettings, GlobalGameManager>();
    RegisterStandIn<ClassID::TimeManager, GlobalGameManager>();
    RegisterStandIn<ClassID::PhysicsManager, GlobalGameManager>();
    RegisterStandIn<ClassID::BuildSettings, GlobalGameManager>();
    RegisterStandIn<ClassID::QualitySettings, GlobalGameManager>();
    RegisterStandIn<ClassID::ResourceManager, GlobalGameManager>();
    RegisterStandIn<ClassID::NetworkManager, GlobalGameManager>();
    RegisterStandIn<ClassID::MasterServerInterface, GlobalGameManager>();
    RegisterStandIn<ClassID::NavMeshLayers, GlobalGameManager>();
    RegisterStandIn<ClassID::Physics2DSettings, GlobalGameManager>();
    RegisterStandIn<ClassID::SceneSettings, LevelGameManager>();
    RegisterStandIn<ClassID::RenderSettings, LevelGameManager>();
    RegisterStandIn<ClassID::HaloManager, LevelGameManager>();
    RegisterStandIn<ClassID::LightmapSettings, LevelGameManager>();
    RegisterStandIn<ClassID::NavMeshSettings, LevelGameManager>();
}
}

void RegisterTestManagerImplementations() { AddModuleClassRegistrationHook(&RegisterStandIns); }

void DeleteAllManagers()
{
    std::vector<Object*> managers;
    FindObjectsOfClassID(ClassID::GameManager, &managers, false);
    for (Object* manager : managers)
        DeleteObjectLocked(manager);
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        SetManagerPtrInContext(slot, nullptr);
}

void RestoreMessageHandlerRegistry()
{
    DestroyMessageIdentifierList();
    CreateMessageHandlerRegistry();
    RunClassStaticInitializers();
    FinalizeMessageHandlers();
}

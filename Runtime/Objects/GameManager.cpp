#include "Runtime/Objects/GameManager.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/AwakeQueue.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/PersistentManager.h"

#include <algorithm>
#include <map>

ManagerContext ManagerContextDetail::g_Context = {
    {}, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}};

namespace
{
ManagerContext& s_Context = ManagerContextDetail::g_Context;
bool s_IsWorldPlaying = true;

const char* const kManagerSlotClassNames[kManagerSlotCount] = {
#define VOREL_MANAGER_SLOT_NAME(slot, name) #name,
    VOREL_MANAGER_SLOT_LIST(VOREL_MANAGER_SLOT_NAME)
#undef VOREL_MANAGER_SLOT_NAME
};

void DefaultDestroyObjectImmediate(Object* object, bool)
{
    if (!object)
        return;
    if (GetDisableImmediateDestruction())
    {
        VOREL_ERROR("Destroying object immediately is not permitted during physics trigger/contact, animation "
                    "event callbacks or OnValidate. You must use Destroy instead.");
        return;
    }
    DeleteObjectAndUnpersist(object);
}

DestroyObjectImmediateFunction s_DestroyObjectImmediate = &DefaultDestroyObjectImmediate;

typedef std::vector<std::pair<int, int>> SortedManagerList;  // (class ID, instance ID)

SortedManagerList BuildSortedManagerList(const std::string& path)
{
    SortedManagerList list;
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (!persistent)
        return list;
    persistent->Lock();
    std::vector<SerializedObjectInfo> objects;
    if (persistent->GetSerializedFileObjects(path, objects))
    {
        for (const SerializedObjectInfo& info : objects)
            if (IsDerivedFrom(info.classID, ClassID::GlobalGameManager))
                list.push_back(std::make_pair(info.classID,
                                              persistent->InstanceIDFromPathAndLocalID(path, info.localIdentifier)));
    }
    persistent->Unlock();
    std::stable_sort(list.begin(), list.end(),
                     [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
    return list;
}

Object* FindManagerInList(const SortedManagerList& list, int classID)
{
    auto found = std::lower_bound(list.begin(), list.end(), classID,
                                  [](const std::pair<int, int>& entry, int id) { return entry.first < id; });
    if (found == list.end() || found->first != classID)
        return nullptr;
    Object* object = DereferencePPtr(found->second);
    return object && object->IsDerivedFromClassID(classID) ? object : nullptr;
}

// A slot whose class is outside the build (unregistered name) or has no factory in this build:
// its manager can be neither loaded nor created, so the slot stays empty and loading goes on.
bool IsManagerSlotClassBuilt(int classID)
{
    if (classID == -1)
        return false;
    const ClassRecord* record = FindClassRecord(classID);
    return record && record->factory;
}
}

GameManager::~GameManager()
{
    for (Object*& manager : s_Context.managers)
        if (manager == this)
            manager = nullptr;
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(LevelGameManager)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(GlobalGameManager)
VOREL_IMPLEMENT_ABSTRACT_CLASS(GameManager, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_ABSTRACT_CLASS(LevelGameManager, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_ABSTRACT_CLASS(GlobalGameManager, nullptr, nullptr, nullptr)

ManagerContext& GetManagerContext() { return s_Context; }

void SetManagerPtrInContext(int slot, Object* manager)
{
    if (slot >= 0 && slot < kManagerSlotCount)
        s_Context.managers[slot] = manager;
}

bool IsWorldPlaying() { return s_IsWorldPlaying; }
void SetIsWorldPlaying(bool playing) { s_IsWorldPlaying = playing; }

void InitializeManagerClassIDs()
{
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        s_Context.classIDs[slot] = -1;
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        s_Context.classIDs[slot] = ManagerNameToClassID(kManagerSlotClassNames[slot]);
}

Object* CreateGameManagerFromCode(int classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (!object)
        return nullptr;
    object->Reset();
    object->AfterLoad(kAwakeDefault);
    object->SetName(GetClassName(classID));
    return object;
}

void PreloadGlobalGameManagers(std::string& error, const std::string& path)
{
    error.clear();
    const SortedManagerList list = BuildSortedManagerList(path);
    for (int i = 0; i < 5; ++i)
    {
        const int slot = kPreloadManagerSlots[i];
        if (!IsManagerSlotClassBuilt(s_Context.classIDs[slot]))
        {
            s_Context.managers[slot] = nullptr;
            continue;
        }
        Object* manager = FindManagerInList(list, s_Context.classIDs[slot]);
        s_Context.managers[slot] = manager;
        if (!manager)
        {
            error = FormatString("Could..... not preload global game manager #%i   i=%i", slot, i);
            return;
        }
    }
}

void PlayerLoadGlobalManagers(std::string& error, const std::string& path)
{
    error.clear();
    const SortedManagerList list = BuildSortedManagerList(path);
    // Every global manager of the file is loaded, so that a second instance of a class is found
    // by the count below instead of staying unread.
    for (const std::pair<int, int>& entry : list)
        DereferencePPtr(entry.second);
    for (int slot = 0; slot < kGlobalManagerSlotCount; ++slot)
    {
        const int classID = s_Context.classIDs[slot];
        if (!IsManagerSlotClassBuilt(classID))
        {
            s_Context.managers[slot] = nullptr;
            continue;
        }
        Object* manager = FindManagerInList(list, classID);
        if (!manager)
        {
            manager = CreateGameManagerFromCode(classID);
            PrintConsole("Loading manager failed, creating from code %d\n", classID);
        }
        s_Context.managers[slot] = manager;
    }

    std::vector<Object*> candidates;
    FindObjectsOfClassID(ClassID::GameManager, &candidates, false);
    std::string problems;
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
    {
        s_Context.managers[slot] = nullptr;
        const int classID = s_Context.classIDs[slot];
        if (!IsManagerSlotClassBuilt(classID))
            continue;
        Object* match = nullptr;
        int count = 0;
        for (Object* candidate : candidates)
            if (candidate->IsDerivedFromClassID(classID))
            {
                match = candidate;
                ++count;
            }
        if (count == 1)
            s_Context.managers[slot] = match;
        else if (slot < kGlobalManagerSlotCount)
        {
            problems += count > 1 ? " Too many instances of " : " Missing ";
            problems += GetClassName(classID);
        }
    }
    if (!problems.empty())
    {
        error = FormatString("PlayerLoadGlobalManagers: %s\n", problems.c_str());
        return;
    }
    if (PersistentManager* persistent = GetPersistentManagerPtr())
        persistent->ReserveStartupInstanceIDs();
    else
        LowerRuntimeInstanceIDCounter();
}

void BindGlobalManagersToContext(AwakeQueue& queue)
{
    queue.SortAndAwake(0, kAwakeDidLoadFromDisk | kAwakeDidLoadThreaded);
    queue.ClearBucket(0);

    std::vector<Object*> managers;
    FindObjectsOfClassID(ClassID::GameManager, &managers, false);
    std::map<int, std::vector<Object*>> byClass;
    for (Object* manager : managers)
        byClass[manager->GetCachedClassID()].push_back(manager);

    for (int slot = 0; slot < kManagerSlotCount; ++slot)
    {
        s_Context.managers[slot] = nullptr;
        const int classID = s_Context.classIDs[slot];
        if (classID == -1)
            continue;
        auto group = byClass.find(classID);
        if (group == byClass.end() || group->second.empty())
        {
            s_Context.managers[slot] = CreateGameManagerFromCode(classID);
            continue;
        }
        std::vector<Object*>& objects = group->second;
        if (objects.size() > 1)
            VOREL_ERROR(std::string("Multiple managers are loaded of type: ") + GetClassName(classID));
        s_Context.managers[slot] = *std::min_element(objects.begin(), objects.end(), std::less<Object*>());
    }
}

void CollectGlobalManagers(std::vector<int>& output)
{
    for (Object* manager : s_Context.managers)
        if (manager && manager->IsDerivedFromClassID(ClassID::LevelGameManager))
            output.push_back(manager->GetInstanceID());
}

void CleanupGlobalManagers()
{
    std::vector<int> ids;
    CollectGlobalManagers(ids);
    for (int id : ids)
        if (Object* object = InstanceIDToObjectNoLock(id))
            DestroyObjectImmediate(object, false);
}

void SetDestroyObjectImmediateFunction(DestroyObjectImmediateFunction function)
{
    s_DestroyObjectImmediate = function ? function : &DefaultDestroyObjectImmediate;
}

void DestroyObjectImmediate(Object* object, bool allowDestroyingAssets)
{
    s_DestroyObjectImmediate(object, allowDestroyingAssets);
}

#include "Runtime/Objects/Object.h"
#include "Runtime/Core/Threads/RawCallGuard.h"

#include "Runtime/Core/Containers/IntHashMap.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventList.h"
#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Objects/ScriptingHooks.h"

#include <atomic>
#include <algorithm>
#include <new>

namespace
{
typedef IntHashMap<Object*> InstanceIDMap;

const int32_t kInstanceIDMapEmpty = -1;
const int32_t kInstanceIDMapDeleted = -2;
const size_t kInstanceIDMapInitialBuckets = 131072;
const int kRuntimeCounterStart = -10;
const int kLoweredRuntimeCounter = -10000;

// Guards the map and the run-time counter for callers off the main thread. Exists from static
// initialisation on (constant storage, constructed on first use).
Mutex& RegistryMutex()
{
    static Mutex* mutex = new Mutex();
    return *mutex;
}

InstanceIDMap* s_InstanceIDMap = nullptr;
int s_RuntimeCounter = kRuntimeCounterStart;
bool s_DisableImmediateDestruction = false;
std::atomic<uint32_t> s_RemovalCount{0};
ThreadId s_MainThread;
bool s_MainThreadSet = false;

PersistentManager* s_PersistentManager = nullptr;
std::atomic<size_t> s_LoadAttemptCount{0};
ScriptingObjectHooks s_ScriptingHooks = {nullptr, nullptr, nullptr, nullptr};

InstanceIDMap& IDMap()
{
    if (!s_InstanceIDMap)
        CreateObjectRegistries();
    return *s_InstanceIDMap;
}

void UnlinkManagedWrapper(Object& object, void*& wrapper, uint32_t& handle)
{
    if (!wrapper)
        return;
    if (s_ScriptingHooks.setCachedPtr)
        s_ScriptingHooks.setCachedPtr(wrapper, nullptr);
    if (handle && s_ScriptingHooks.gcHandleFree)
        s_ScriptingHooks.gcHandleFree(handle);
    wrapper = nullptr;
    handle = 0;
}

template<class Output, class Convert>
size_t CollectObjectsOfClass(int classID, Output* output, bool sort, Convert convert)
{
    size_t count = 0;
    for (InstanceIDMap::const_iterator it = IDMap().begin(); it != IDMap().end(); ++it)
    {
        Object* object = it->second;
        if (!object || !IsDerivedFrom(object->GetCachedClassID(), classID))
            continue;
        ++count;
        if (output)
            output->push_back(convert(it->first, object));
    }
    return count;
}
}

void CreateObjectRegistries()
{
    if (s_InstanceIDMap)
        return;
    void* memory = VOREL_MALLOC(kMemBaseObject, sizeof(InstanceIDMap));
    s_InstanceIDMap = new (memory) InstanceIDMap(kInstanceIDMapEmpty, kInstanceIDMapDeleted);
    s_InstanceIDMap->resize(kInstanceIDMapInitialBuckets);
}

void DestroyObjectRegistries()
{
    if (s_InstanceIDMap)
    {
        s_InstanceIDMap->~InstanceIDMap();
        MemFree(s_InstanceIDMap, kMemBaseObject);
        s_InstanceIDMap = nullptr;
    }
    s_RemovalCount.fetch_add(1, std::memory_order_relaxed);
    ResetClassRegistry();
}

Object::Object(MemoryLabel label, ObjectCreationMode)
    : m_InstanceID(0), m_Flags(uint32_t(label) & kMemLabelBits), m_EventList(nullptr), m_ScriptingHandle(0),
      m_ManagedWrapper(nullptr)
{
}

Object::~Object()
{
    UnlinkManagedWrapper(*this, m_ManagedWrapper, m_ScriptingHandle);
}

void Object::SetHideFlags(int flags)
{
    m_Flags = (m_Flags & ~uint32_t(kHideFlagsMask)) | ((uint32_t(flags) & 0xFu) << kHideFlagsShift);
}

const char* Object::GetClassName() const { return ::GetClassName(GetCachedClassID()); }

bool Object::IsDerivedFromClassID(int baseClassID) const { return IsDerivedFrom(GetCachedClassID(), baseClassID); }

void Object::WriteClassIDIntoFlags(int classID)
{
    m_Flags = (m_Flags & ((1u << kClassIDShift) - 1)) | (uint32_t(classID) << kClassIDShift);
}

void Object::SetCachedScriptingObject(Object& object, void* wrapper)
{
    UnlinkManagedWrapper(object, object.m_ManagedWrapper, object.m_ScriptingHandle);
    if (!wrapper)
        return;
    object.m_ScriptingHandle = s_ScriptingHooks.gcHandleNewPinned ? s_ScriptingHooks.gcHandleNewPinned(wrapper) : 0;
    object.m_ManagedWrapper = wrapper;
}

void Object::SetIsPersistent(Object& object, bool persistent)
{
    if (persistent)
        object.m_Flags |= kPersistentBit;
    else
        object.m_Flags &= ~uint32_t(kPersistentBit);
}

void Object::InsertIntoInstanceIDMap(Object& object)
{
    IDMap().insert(object.m_InstanceID, &object);
}

void Object::AllocateInstanceID(Object& object)
{
    MutexLock lock(RegistryMutex());
    s_RuntimeCounter -= 2;
    object.m_InstanceID = s_RuntimeCounter;
    object.WriteClassIDIntoFlags(object.GetClassID());
    InsertIntoInstanceIDMap(object);
}

Object* Object::Produce(int classID, int instanceID, MemoryLabel label, ObjectCreationMode mode)
{
    const ClassRecord* record = FindClassRecord(classID);
    if (!record || !record->factory)
        return nullptr;
    Object* object = record->factory(label, mode);
    if (!object)
        return nullptr;
    if (instanceID != 0)
    {
        object->m_InstanceID = instanceID;
        object->WriteClassIDIntoFlags(object->GetClassID());
        if (mode == kCreateObjectDefaultNoLock)
            InsertIntoInstanceIDMap(*object);
        else if (mode == kCreateObjectDefault)
        {
            MutexLock lock(RegistryMutex());
            InsertIntoInstanceIDMap(*object);
        }
        return object;
    }
    if (mode == kCreateObjectDefaultNoLock)
    {
        s_RuntimeCounter -= 2;
        object->m_InstanceID = s_RuntimeCounter;
        object->WriteClassIDIntoFlags(object->GetClassID());
        InsertIntoInstanceIDMap(*object);
    }
    else
        AllocateInstanceID(*object);
    return object;
}

void Object::UnregisterFromRegistry(Object& object)
{
    if (object.m_EventList)
    {
        EventList::InvokeEventCallbacks(object, kEventWillDestroy);
        EventList::FreeEventList(object);
    }
    if (object.m_InstanceID != 0 && s_InstanceIDMap)
    {
        // Erase only the entry of this object: a second object given the same ID was never entered.
        InstanceIDMap::iterator found = s_InstanceIDMap->find(object.m_InstanceID);
        if (found != s_InstanceIDMap->end() && found->second == &object)
        {
            s_InstanceIDMap->erase(object.m_InstanceID);
            s_RemovalCount.fetch_add(1, std::memory_order_relaxed);
        }
    }
    object.m_InstanceID = 0;
}

void RegisterLoadedObject(Object& object)
{
    MutexLock lock(RegistryMutex());
    Object::InsertIntoInstanceIDMap(object);
}

void RegisterObjectWithClassID(Object& object)
{
    object.WriteClassIDIntoFlags(object.GetClassID());
    Object::InsertIntoInstanceIDMap(object);
}

void* AllocateObjectRecord(size_t size, MemoryLabel label)
{
    return MemAlloc(size, kDefaultMemoryAlignment, label, kAllocateOptionNone, "", __LINE__);
}

void FreeObjectRecord(void* record, MemoryLabel label) { MemFree(record, label); }

void DestroyObjectMemory(Object* object)
{
    if (!object)
        return;
    // The class gives its device and engine resources back before its memory goes: a base-class
    // destructor cannot reach the overrides of the classes derived from it.
    object->CleanupBeforeDestroy();
    const MemoryLabel label = object->GetMemoryLabel();
    object->~Object();
    FreeObjectRecord(object, label);
}

void DeleteObjectUnlocked(Object* object)
{
    if (!object)
        return;
    Object::UnregisterFromRegistry(*object);
    DestroyObjectMemory(object);
}

void DeleteObjectLocked(Object* object)
{
    if (!object)
        return;
    MutexLock lock(RegistryMutex());
    DeleteObjectUnlocked(object);
}

void DeleteObjectAndUnpersist(Object* object)
{
    if (!object)
        return;
    if (object->IsPersistent() && s_PersistentManager)
        s_PersistentManager->MakeObjectUnpersistent(object->GetInstanceID(), 1);
    DeleteObjectLocked(object);
}

void DestroyObjectByInstanceID(int instanceID)
{
    if (instanceID == 0)
        return;
    if (s_PersistentManager)
        s_PersistentManager->MakeObjectUnpersistent(instanceID, 0);
    MutexLock lock(RegistryMutex());
    DeleteObjectUnlocked(InstanceIDToObjectNoLock(instanceID));
}

void LockObjectCreation() { RegistryMutex().Lock(); }
bool IsObjectCreationLockedByOtherThread() { return RegistryMutex().IsHeldByOtherThread(); }
void UnlockObjectCreation() { RegistryMutex().Unlock(); }
void SetDisableImmediateDestruction(bool disable) { s_DisableImmediateDestruction = disable; }
bool GetDisableImmediateDestruction() { return s_DisableImmediateDestruction; }

Object* InstanceIDToObjectNoLock(int instanceID)
{
    if (instanceID == 0 || !s_InstanceIDMap)
        return nullptr;
    InstanceIDMap::const_iterator found = s_InstanceIDMap->find(instanceID);
    return found == s_InstanceIDMap->end() ? nullptr : found->second;
}

Object* InstanceIDToObjectThreadSafe(int instanceID)
{
    MutexLock lock(RegistryMutex());
    return InstanceIDToObjectNoLock(instanceID);
}

Object* LoadObjectByInstanceID(int instanceID)
{
    CheckNotInsideRawCall("LoadObjectByInstanceID");
    if (instanceID <= 0 || !s_PersistentManager)
        return nullptr;
    s_LoadAttemptCount.fetch_add(1, std::memory_order_relaxed);
    return s_PersistentManager->LoadAndAwakeObject(instanceID);
}

size_t GetObjectLoadAttemptCount() { return s_LoadAttemptCount.load(std::memory_order_relaxed); }

Object* DereferencePPtr(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = InstanceIDToObjectNoLock(instanceID))
        return object;
    return LoadObjectByInstanceID(instanceID);
}

Object* LoadObjectFromInstanceIDThreaded(int instanceID)
{
    if (IsObjectModelMainThread())
        return DereferencePPtr(instanceID);
    {
        MutexLock lock(RegistryMutex());
        if (Object* object = InstanceIDToObjectNoLock(instanceID))
            return object;
    }
    if (instanceID <= 0 || !s_PersistentManager)
        return nullptr;
    return s_PersistentManager->LoadObject(instanceID);
}

uint32_t GetObjectRemovalCount() { return s_RemovalCount.load(std::memory_order_relaxed); }

bool IsObjectAvailable(int instanceID)
{
    if (InstanceIDToObjectNoLock(instanceID))
        return true;
    return s_PersistentManager && instanceID != 0 && s_PersistentManager->IsObjectAvailable(instanceID);
}

void ClearLoadedInstanceIDs(int* instanceIDs, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (InstanceIDToObjectNoLock(instanceIDs[i]))
            instanceIDs[i] = 0;
}

void InstanceIDToFileAndLocalID(int instanceID, int& fileIndex, int& localID)
{
    fileIndex = 0;
    localID = 0;
    if (s_PersistentManager && instanceID != 0)
        s_PersistentManager->InstanceIDToFileAndLocalID(instanceID, fileIndex, localID);
}

int FileAndLocalIDToInstanceID(int fileIndex, int localID)
{
    return s_PersistentManager ? s_PersistentManager->FileAndLocalIDToInstanceID(fileIndex, localID) : 0;
}

size_t FindObjectIDsOfClassID(int classID, std::vector<int>* output, bool sort)
{
    const size_t count = CollectObjectsOfClass(classID, output, sort, [](int id, Object*) { return id; });
    if (output && sort && count)
        std::sort(output->end() - count, output->end());
    return count;
}

size_t FindObjectsOfClassID(int classID, std::vector<Object*>* output, bool sort)
{
    const size_t count = CollectObjectsOfClass(classID, output, sort, [](int, Object* object) { return object; });
    if (output && sort && count)
        std::sort(output->end() - count, output->end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    return count;
}

size_t GetLiveObjectCount() { return s_InstanceIDMap ? s_InstanceIDMap->size() : 0; }

void LowerRuntimeInstanceIDCounter()
{
    MutexLock lock(RegistryMutex());
    if (s_RuntimeCounter > kLoweredRuntimeCounter)
        s_RuntimeCounter = kLoweredRuntimeCounter;
}

int GetRuntimeInstanceIDCounter()
{
    MutexLock lock(RegistryMutex());
    return s_RuntimeCounter;
}

void SetRuntimeInstanceIDCounterForTests(int value)
{
    MutexLock lock(RegistryMutex());
    s_RuntimeCounter = value;
}

void SetObjectModelMainThread()
{
    s_MainThread = Thread::GetCurrentThreadID();
    s_MainThreadSet = true;
}

bool IsObjectModelMainThread() { return !s_MainThreadSet || Thread::EqualsCurrentThreadID(s_MainThread); }

PersistentManager* GetPersistentManagerPtr() { return s_PersistentManager; }
void SetPersistentManager(PersistentManager* manager) { s_PersistentManager = manager; }

void SetScriptingObjectHooks(const ScriptingObjectHooks* hooks)
{
    s_ScriptingHooks = hooks ? *hooks : ScriptingObjectHooks{nullptr, nullptr, nullptr, nullptr};
}

const ScriptingObjectHooks& GetScriptingObjectHooks() { return s_ScriptingHooks; }

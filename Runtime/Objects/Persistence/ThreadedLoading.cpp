// The threaded-load half of the persistent manager: objects read on a loading thread wait in a
// list of entries until the main thread enters them in the instance-ID map and awakes them.

#include "Runtime/Objects/Persistence/FilePersistentManager.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/ScriptingHooks.h"
#include "Runtime/Objects/Serialize/SerializedFile.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <vector>

namespace
{
double IntegrationClockSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}

ThreadedLoadEntry* FilePersistentManager::AddThreadedEntry(int instanceID)
{
    OrderedLock lock(m_IntegrationMutex);
    ThreadedLoadEntry* entry = static_cast<ThreadedLoadEntry*>(m_ListPool.AllocateBlock());
    entry->instanceID = instanceID;
    entry->object = nullptr;
    entry->completed = false;
    entry->previous = m_ThreadedTail;
    entry->next = nullptr;
    if (m_ThreadedTail)
        m_ThreadedTail->next = entry;
    else
        m_ThreadedHead = entry;
    m_ThreadedTail = entry;
    ++m_ThreadedCount;
    m_ThreadedIndex[instanceID] = entry;
    return entry;
}

void FilePersistentManager::RemoveThreadedEntry(ThreadedLoadEntry* entry)
{
    ThreadedIndex::iterator indexed = m_ThreadedIndex.find(entry->instanceID);
    if (indexed != m_ThreadedIndex.end() && indexed->second == entry)
        m_ThreadedIndex.erase(indexed);
    (entry->previous ? entry->previous->next : m_ThreadedHead) = entry->next;
    (entry->next ? entry->next->previous : m_ThreadedTail) = entry->previous;
    --m_ThreadedCount;
    if (!m_ThreadedHead)
    {
        {
            std::lock_guard<std::mutex> lock(m_ListEmptiedMutex);
            ++m_ListEmptiedCount;
        }
        m_ListEmptied.notify_all();
    }
}

void FilePersistentManager::CompleteEntry(ThreadedLoadEntry* entry)
{
    // Setting the flag under the integration mutex publishes the object to the main thread.
    OrderedLock lock(m_IntegrationMutex);
    entry->completed = true;
}

void FilePersistentManager::FinishThreadedEntry(ThreadedLoadEntry* entry)
{
    Object* object = entry->object;
    m_ListPool.Deallocate(entry);
    if (object)
    {
        ObjectCreationLock creation;
        Object::InsertIntoInstanceIDMap(*object);
    }
    m_IntegrationMutex.Unlock();
    if (object)
        RepairAndAwake(*object, kAwakeThreadedIntegrated);
}

Object* FilePersistentManager::ReadThreadedEntry(SerializedFile& file, int32_t pathID, ThreadedLoadEntry& entry,
                                                 bool persistent)
{
    // The entry holds the object from its production on, so references back to it met while
    // its fields are read resolve to it. An object whose read did not match its stored size is
    // not awakened here: its loading-thread work (base maps, atlases) would size itself from
    // misread fields. Nothing a damaged object throws leaves this thread: the entry is completed in
    // any case, since the main thread waits for it. The main thread's after-load step still runs
    // (objects of a hierarchy link their pointers there).
    try
    {
        if (file.ReadObject(pathID, entry.instanceID, kCreateObjectFromNonMainThread, persistent, nullptr, entry.object) &&
            entry.object)
            entry.object->AwakeOnLoadingThread();
    }
    catch (const std::exception& failure)
    {
        VOREL_ERROR(FormatString("Loading the object of path ID %d failed: %s", int(pathID), failure.what()));
    }
    catch (...)
    {
        VOREL_ERROR(FormatString("Loading the object of path ID %d failed", int(pathID)));
    }
    Object* object = entry.object;
    // Once completed, the main thread may integrate the entry and free its node at any moment.
    CompleteEntry(&entry);
    return object;
}

Object* FilePersistentManager::LoadObjectThreaded(int instanceID)
{
    OrderedLock lock(m_Mutex);
    {
        OrderedLock integration(m_IntegrationMutex);
        ThreadedIndex::const_iterator found = m_ThreadedIndex.find(instanceID);
        if (found != m_ThreadedIndex.end() && found->second->object)
            return found->second->object;
    }
    FileObjectKey key;
    if (!m_Remapper->InstanceIDToKey(instanceID, key) || key.serializedFileIndex == -1)
        return nullptr;
    SerializedFile* file = GetStream(key.serializedFileIndex);
    if (!file)
        return nullptr;
    ActiveFileScope active(m_ActiveFiles, key.serializedFileIndex);
    ThreadedLoadEntry* entry = AddThreadedEntry(instanceID);
    {
        OrderedLock integration(m_IntegrationMutex);
        m_LoadingSet.insert(instanceID);
    }
    const bool persistent = !m_Remapper->IsInPreallocatedRange(instanceID);
    return ReadThreadedEntry(*file, key.pathID, *entry, persistent);
}

void FilePersistentManager::SkipLoadedInstanceIDs(int* instanceIDs, size_t count)
{
    {
        OrderedLock integration(m_IntegrationMutex);
        for (size_t i = 0; i < count; ++i)
            if (m_ThreadedIndex.count(instanceIDs[i]))
                instanceIDs[i] = 0;
    }
    ObjectCreationLock creation;
    ClearLoadedInstanceIDs(instanceIDs, count);
}

void FilePersistentManager::LoadObjectsThreaded(const int* instanceIDs, size_t count, LoadingProgress* progress)
{
    if (count == 0)
        return;
    OrderedLock lock(m_Mutex);
    std::vector<int> ids(instanceIDs, instanceIDs + count);
    SkipLoadedInstanceIDs(ids.data(), ids.size());
    for (int id : ids)
    {
        bool skip = id == 0;
        if (!skip)
        {
            OrderedLock integration(m_IntegrationMutex);
            skip = m_LoadingSet.count(id) != 0;
        }
        FileObjectKey key;
        SerializedFile* file = nullptr;
        if (!skip && m_Remapper->InstanceIDToKey(id, key) && key.serializedFileIndex != -1)
            file = GetStream(key.serializedFileIndex);
        if (file)
        {
            ActiveFileScope active(m_ActiveFiles, key.serializedFileIndex);
            ReadThreadedEntry(*file, key.pathID, *AddThreadedEntry(id), true);
        }
        if (progress)
            progress->Add(1.0f);
    }
    OrderedLock integration(m_IntegrationMutex);
    m_LoadingSet.clear();
}

bool FilePersistentManager::LoadFileCompletelyThreaded(const std::string& path, const int32_t* pathIDs,
                                                       int* instanceIDs, int count, bool preallocate,
                                                       LoadingProgress* progress)
{
    OrderedLock lock(m_Mutex);
    const int fileIndex = PathToIndex(path, true);
    if (fileIndex == -1)
        return true;
    SerializedFile* file = GetStream(fileIndex);
    if (!file)
        return true;

    std::vector<int32_t> allPathIDs;
    std::vector<int> ownIDs;
    if (count == -1)
    {
        file->GetAllPathIDs(allPathIDs);
        pathIDs = allPathIDs.data();
        count = int(allPathIDs.size());
        if (progress)
            progress->AddTotal(float(count));
        ownIDs.assign(size_t(count), 0);
        instanceIDs = ownIDs.data();
    }
    if (count < 0 || (count > 0 && (!pathIDs || !instanceIDs)))
        return true;

    if (preallocate)
    {
        int32_t largest = 0;
        for (int i = 0; i < count; ++i)
        {
            if (pathIDs[i] <= 0)
            {
                VOREL_ERROR(FormatString("'%s' holds the path ID %d, which cannot be given a preallocated instance ID",
                                         path.c_str(), int(pathIDs[i])));
                return true;
            }
            largest = std::max(largest, pathIDs[i]);
        }
        // The span grows with the object count, not with the largest path ID: one object stored
        // at a path ID near 2^30 must not use up the instance-ID space. Path IDs above the span
        // get IDs through the maps.
        const int32_t spanned = int32_t(std::min<int64_t>(largest, kPreallocatedPathIDsPerObject * int64_t(count) +
                                                                      kPreallocatedPathIDSlack));
        int start = 0;
        if (!m_Remapper->PreallocateRange(fileIndex, spanned, start))
        {
            VOREL_ERROR(FormatString("No free instance IDs for the %d objects of '%s'", count, path.c_str()));
            return true;
        }
        for (int i = 0; i < count; ++i)
            instanceIDs[i] = pathIDs[i] <= spanned ? start + 2 * pathIDs[i]
                                                   : m_Remapper->GetOrCreateInstanceID(FileObjectKey(fileIndex, pathIDs[i]));
    }
    else
    {
        for (int i = 0; i < count; ++i)
            instanceIDs[i] = m_Remapper->GetOrCreateInstanceID(FileObjectKey(fileIndex, pathIDs[i]));
        SkipLoadedInstanceIDs(instanceIDs, size_t(count));
    }

    {
        ActiveFileScope active(m_ActiveFiles, fileIndex);
        for (int i = 0; i < count; ++i)
        {
            bool skip = instanceIDs[i] == 0;
            if (!skip)
            {
                OrderedLock integration(m_IntegrationMutex);
                skip = m_LoadingSet.count(instanceIDs[i]) != 0;
            }
            if (!skip)
                ReadThreadedEntry(*file, pathIDs[i], *AddThreadedEntry(instanceIDs[i]), !preallocate);
            if (progress)
                progress->Add(1.0f);
        }
    }
    {
        OrderedLock integration(m_IntegrationMutex);
        m_LoadingSet.clear();
    }
    if (preallocate)
        m_Remapper->ClearPreallocatedRange();
    return false;
}

void FilePersistentManager::AllowIntegrationAndWait()
{
#if VOREL_LOCK_ORDER_CHECKS
    if (LockOrder::HeldCount(kLockManager) > 0)
        VOREL_ERROR("AllowIntegrationAndWait is called with the persistent manager locked: the main thread cannot integrate");
#endif
    {
        OrderedLock integration(m_IntegrationMutex);
        m_IntegrationAllowed = true;
    }
    // Checks at least every 0.1 s, and at once when the main thread integrates the last entry.
    for (;;)
    {
        unsigned seen;
        {
            std::lock_guard<std::mutex> lock(m_ListEmptiedMutex);
            seen = m_ListEmptiedCount;
        }
        {
            OrderedLock integration(m_IntegrationMutex);
            if (!m_ThreadedHead)
                break;
        }
        std::unique_lock<std::mutex> lock(m_ListEmptiedMutex);
        m_ListEmptied.wait_for(lock, std::chrono::milliseconds(100), [&] { return m_ListEmptiedCount != seen; });
    }
    OrderedLock integration(m_IntegrationMutex);
    m_IntegrationAllowed = false;
}

void FilePersistentManager::SetIntegrationAllowed(bool allowed)
{
    OrderedLock integration(m_IntegrationMutex);
    m_IntegrationAllowed = allowed;
}

void FilePersistentManager::IntegrateThreadedObjects(float budgetSeconds)
{
    if (!m_IntegrationMutex.TryLock())
        return;
    if (!m_IntegrationAllowed || !m_ThreadedHead)
    {
        m_IntegrationMutex.Unlock();
        return;
    }
    const double start = IntegrationClockSeconds();
    const double budget = double(budgetSeconds);
    for (;;)
    {
        ThreadedLoadEntry* entry = m_ThreadedHead;
        if (!entry->completed)
        {
            VOREL_ERROR("Stalling Integration because ThreadAwake for object is not completed");
            m_IntegrationMutex.Unlock();
            return;
        }
        RemoveThreadedEntry(entry);
        FinishThreadedEntry(entry);  // releases the integration mutex
        if (!m_IntegrationMutex.TryLock())
            return;
        if (!m_IntegrationAllowed || !m_ThreadedHead || IntegrationClockSeconds() - start > budget)
        {
            m_IntegrationMutex.Unlock();
            return;
        }
    }
}

Object* FilePersistentManager::ActivateThreadedObject(int instanceID)
{
    m_IntegrationMutex.Lock();
    ThreadedIndex::iterator found = m_ThreadedIndex.find(instanceID);
    if (found == m_ThreadedIndex.end())
    {
        m_IntegrationMutex.Unlock();
        return nullptr;
    }
    ThreadedLoadEntry* entry = found->second;
    if (!entry->completed)
    {
        VOREL_ERROR("Internal thread activation error. Activating object that has not been fully thread loaded.");
        m_IntegrationMutex.Unlock();
        return nullptr;
    }
    Object* object = entry->object;
    RemoveThreadedEntry(entry);
    FinishThreadedEntry(entry);
    return object;
}

void FilePersistentManager::MoveThreadedObjectsToAwakeQueue(AwakeQueue& queue)
{
    OrderedLock integration(m_IntegrationMutex);
    // Entries still being read stay: their reader owns them until it marks them completed.
    for (ThreadedLoadEntry* entry = m_ThreadedHead; entry;)
    {
        ThreadedLoadEntry* next = entry->next;
        if (entry->completed)
        {
            if (entry->object)
                queue.Add(*entry->object);
            RemoveThreadedEntry(entry);
            m_ListPool.Deallocate(entry);
        }
        entry = next;
    }
}

void FilePersistentManager::IntegrateAllThreadedObjects()
{
    AwakeQueue queue;
    queue.Init(kMemTempAlloc);
    MoveThreadedObjectsToAwakeQueue(queue);
    RegisterAwakeQueueInstanceIDs(queue);
    RepairAndAwakeQueue(queue);
}

void FilePersistentManager::AwakeThreadedQueue(AwakeQueue& queue) { RepairAndAwakeQueue(queue); }

bool FilePersistentManager::HasThreadedObjectsToIntegrate()
{
    OrderedLock integration(m_IntegrationMutex);
    return m_ThreadedHead != nullptr;
}

Object* FilePersistentManager::FindThreadedObject(int instanceID)
{
    OrderedLock integration(m_IntegrationMutex);
    ThreadedIndex::const_iterator found = m_ThreadedIndex.find(instanceID);
    return found != m_ThreadedIndex.end() && found->second->completed ? found->second->object : nullptr;
}

bool FilePersistentManager::HasThreadedEntry(int instanceID)
{
    OrderedLock integration(m_IntegrationMutex);
    return m_ThreadedIndex.count(instanceID) != 0;
}

bool FilePersistentManager::IsInThreadedLoad(int instanceID)
{
    OrderedLock integration(m_IntegrationMutex);
    return m_ThreadedIndex.count(instanceID) != 0 || m_LoadingSet.count(instanceID) != 0;
}

void RegisterAwakeQueueInstanceIDs(AwakeQueue& queue)
{
    ObjectCreationLock creation;
    for (int bucket = 0; bucket < AwakeQueue::kBucketCount; ++bucket)
        for (const AwakeQueue::Entry& entry : queue.GetBucket(bucket))
            RegisterObjectWithClassID(*entry.object);
}

void AwakeQueueAllByInstanceID(AwakeQueue& queue, int awakeMode)
{
    for (int bucket = 0; bucket < AwakeQueue::kBucketCount; ++bucket)
        queue.SortAndAwake(bucket, awakeMode);
}

int AwakeQueueExecutionOrderOf(int instanceID)
{
    Object* object = DereferencePPtr(instanceID);
    if (!object || !object->IsDerivedFromClassID(ClassID::MonoBehaviour))
        return 0;
    int (*order)(Object*) = GetScriptingObjectHooks().getScriptExecutionOrder;
    return order ? order(object) : 0;
}

bool AwakeQueueLessByExecutionOrder(int a, int b)
{
    const int orderA = AwakeQueueExecutionOrderOf(a);
    const int orderB = AwakeQueueExecutionOrderOf(b);
    return orderA != orderB ? orderA < orderB : a < b;
}

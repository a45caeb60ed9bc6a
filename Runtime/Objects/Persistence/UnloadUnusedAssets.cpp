#include "Runtime/Objects/Persistence/UnloadUnusedAssets.h"

#include "Runtime/Core/Containers/IntHashMap.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Utilities/TimeTicks.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Objects/Persistence/LockOrder.h"
#include "Runtime/Objects/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Objects/Serialize/SerializeTraits.h"
#include "Runtime/Objects/Transform.h"

#include <ctime>

namespace
{
UnusedAssetScriptingHooks s_UnusedAssetHooks = {nullptr, nullptr, nullptr, nullptr, nullptr};

// Classes whose objects hold no references the pass follows: they are marked but never walked.
bool IsLeafClass(int classID)
{
    switch (classID)
    {
    case ClassID::Texture: case ClassID::Texture2D: case ClassID::Mesh: case ClassID::MonoScript:
    case ClassID::Texture3D: case ClassID::WebCamTexture: case ClassID::SparseTexture: case ClassID::TagManager:
    case ClassID::RenderTexture: case ClassID::Cubemap: case ClassID::ScriptMapper: case ClassID::AssetBundle:
    case ClassID::ResourceManager: case ClassID::NetworkManager: case ClassID::PreloadData:
        return true;
    default:
        return false;
    }
}

// Instance IDs to object indices; -1 is the empty key (odd IDs are never issued).
const int kNoUnloadIndex = -1;
typedef IntHashMap<int> UnloadIndexMap;

enum : uint32_t
{
    kEntryClassMask = (1u << 29) - 1,
    kEntryMarked = 1u << 29,
    kEntryPersistent = 1u << 30
};

struct UnloadCollectorEntry
{
    Object* object;
    uint32_t bits;
};

class UnloadCollector;

// Marks every reference the general reference pass visits.
class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    explicit GenericSlowGarbageCollector(UnloadCollector& collector) : m_Collector(collector) {}
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override;

private:
    UnloadCollector& m_Collector;
};

class UnloadCollector
{
public:
    UnloadCollector() : m_Functor(*this), m_Pass(kTransferGarbageCollectorPass | kTransferGarbageCollectorPassExtra, false)
    {
        m_Pass.SetFunctor(&m_Functor);
    }

    std::vector<UnloadCollectorEntry> objects;
    std::vector<int> markStack;
    UnloadIndexMap indexMap{kNoUnloadIndex};
    std::vector<int> indexTable;
    bool useTable = false;
    void* walk = nullptr;

    void MarkIndex(int index)
    {
        UnloadCollectorEntry& entry = objects[size_t(index)];
        if (entry.bits & kEntryMarked)
            return;
        entry.bits |= kEntryMarked;
        if (!IsLeafClass(int(entry.bits & kEntryClassMask)))
            markStack.push_back(index);
    }

    void MarkInstanceID(int instanceID)
    {
        if (instanceID == 0)
            return;
        int index = -1;
        if (instanceID > 0 && useTable)
            index = size_t(instanceID) < indexTable.size() ? indexTable[size_t(instanceID)] : -1;
        else
        {
            UnloadIndexMap::const_iterator found = indexMap.find(instanceID);
            index = found != indexMap.end() ? found->second : -1;
        }
        if (index >= 0)
            MarkIndex(index);
    }

    void MarkObject(Object* object)
    {
        if (object)
            MarkInstanceID(object->GetInstanceID());
    }

    void MarkReferencesOf(int index)
    {
        UnloadCollectorEntry entry = objects[size_t(index)];
        Object& object = *entry.object;
        const int classID = int(entry.bits & kEntryClassMask);
        if (classID == ClassID::GameObject)
        {
            GameObject& gameObject = static_cast<GameObject&>(object);
            for (int i = 0; i < gameObject.GetComponentCount(); ++i)
                MarkObject(gameObject.GetComponentPtrAtIndex(i));
        }
        else if (classID == ClassID::Transform)
        {
            Transform& transform = static_cast<Transform&>(object);
            MarkObject(transform.GetGameObjectPtr());
            for (int i = 0; i < transform.GetChildrenCount(); ++i)
                MarkObject(transform.GetChild(i));
            MarkObject(transform.GetParent());
        }
        else if (classID == ClassID::MonoBehaviour)
        {
            MarkObject(static_cast<Component&>(object).GetGameObjectPtr());
            if (walk && s_UnusedAssetHooks.walkScriptComponent)
                s_UnusedAssetHooks.walkScriptComponent(walk, object);
        }
        else
            object.TransferRemap(m_Pass);
    }

private:
    GenericSlowGarbageCollector m_Functor;
    PPtrRemapTransfer m_Pass;
};

int32_t GenericSlowGarbageCollector::GenerateInstanceID(int32_t instanceID, uint32_t)
{
    m_Collector.MarkInstanceID(instanceID);
    return instanceID;
}

void MarkFromManagedHeap(int instanceID, void* collector) { static_cast<UnloadCollector*>(collector)->MarkInstanceID(instanceID); }

float TicksToMilliseconds(uint64_t from, uint64_t to)
{
    return float(double(TimeTicksToNanoseconds(to - from)) * 1e-9) * 1000.0f;
}
}

void SetUnusedAssetScriptingHooks(const UnusedAssetScriptingHooks* hooks)
{
    s_UnusedAssetHooks = hooks ? *hooks : UnusedAssetScriptingHooks{nullptr, nullptr, nullptr, nullptr, nullptr};
}

void DeleteObjectBatch(std::vector<Object*>& objects)
{
    {
        ObjectCreationLock creation;
        for (Object* object : objects)
            if (object)
                DeleteObjectUnlocked(object);
    }
    std::vector<Object*>().swap(objects);
}

void DeleteObjectsByInstanceID(const int* instanceIDs, size_t count)
{
    std::vector<Object*> objects;
    objects.reserve(count);
    for (size_t i = 0; i < count; ++i)
        if (Object* object = InstanceIDToObjectNoLock(instanceIDs[i]))
            objects.push_back(object);
    DeleteObjectBatch(objects);
}

size_t UnloadUnusedAssetsImmediate()
{
    const uint64_t t0 = GetTimeTicks();
    const size_t before = GetLiveObjectCount();
    UnloadCollector collector;
    const uint64_t t1 = GetTimeTicks();

    // Object list.
    std::vector<Object*> live;
    live.reserve(before);
    FindObjectsOfClassID(ClassID::Object, &live, false);
    collector.objects.reserve(live.size());
    for (Object* object : live)
        collector.objects.push_back(UnloadCollectorEntry{
            object, (uint32_t(object->GetCachedClassID()) & kEntryClassMask) | (object->IsPersistent() ? kEntryPersistent : 0u)});
    collector.markStack.reserve(collector.objects.size());

    // Roots.
    for (size_t i = 0; i < collector.objects.size();)
    {
        UnloadCollectorEntry& entry = collector.objects[i];
        const int classID = int(entry.bits & kEntryClassMask);
        const bool persistent = (entry.bits & kEntryPersistent) != 0;
        if (!persistent && (classID == ClassID::GameObject || classID == ClassID::Transform))
        {
            // Scene hierarchy objects are neither roots nor candidates.
            entry = collector.objects.back();
            collector.objects.pop_back();
            continue;
        }
        bool root;
        if (!persistent && classID == ClassID::MonoBehaviour)
            root = static_cast<Component*>(entry.object)->GetGameObjectPtr() != nullptr;
        else if (!persistent)
            root = IsDerivedFrom(classID, ClassID::Component) || classID == ClassID::AssetBundle;
        else if (classID == ClassID::AssetBundle)
            root = true;
        else
            root = false;
        if (!root)
            root = (entry.object->GetHideFlags() & 4) != 0;
        if (root)
            collector.MarkIndex(int(i));
        ++i;
    }
    const uint64_t t2 = GetTimeTicks();
    const uint64_t t3 = t2;

    // Index mapping of the candidates.
    int largest = 0;
    size_t unmarked = 0;
    for (const UnloadCollectorEntry& entry : collector.objects)
        if (!(entry.bits & kEntryMarked))
        {
            ++unmarked;
            largest = std::max(largest, entry.object->GetInstanceID());
        }
    collector.useTable = UnloadUsesDirectTable(largest);
    if (collector.useTable)
        collector.indexTable.assign(size_t(largest) + 1, -1);
    else
        collector.indexMap.resize(unmarked * 2);
    for (size_t i = 0; i < collector.objects.size(); ++i)
    {
        const UnloadCollectorEntry& entry = collector.objects[i];
        if (entry.bits & kEntryMarked)
            continue;
        const int id = entry.object->GetInstanceID();
        if (id > 0 && collector.useTable)
            collector.indexTable[size_t(id)] = int(i);
        else
            collector.indexMap.insert(id, int(i));
    }
    const uint64_t t4 = GetTimeTicks();
    const uint64_t t5 = t4;

    // Marking: global managers, the managed heap, then everything reachable.
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        collector.MarkObject(GetManagerPtrFromContext(slot));
    if (s_UnusedAssetHooks.beginLivenessWalk)
    {
        collector.walk = s_UnusedAssetHooks.beginLivenessWalk(collector.objects.size(), &MarkFromManagedHeap, &collector);
        if (collector.walk && s_UnusedAssetHooks.walkStatics)
            s_UnusedAssetHooks.walkStatics(collector.walk);
    }
    while (!collector.markStack.empty())
    {
        const int index = collector.markStack.back();
        collector.markStack.pop_back();
        collector.MarkReferencesOf(index);
    }
    if (collector.walk && s_UnusedAssetHooks.endLivenessWalk)
        s_UnusedAssetHooks.endLivenessWalk(collector.walk);
    const uint64_t t6 = GetTimeTicks();

    if (GetLiveObjectCount() != before)
        VOREL_ERROR("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");
    const uint64_t t7 = GetTimeTicks();

    // Deletion.
    std::vector<int> unused;
    std::vector<int> scripts;
    for (const UnloadCollectorEntry& entry : collector.objects)
        if (!(entry.bits & kEntryMarked))
        {
            unused.push_back(entry.object->GetInstanceID());
            if ((entry.bits & kEntryClassMask) == uint32_t(ClassID::MonoBehaviour))
                scripts.push_back(entry.object->GetInstanceID());
        }
    if (s_UnusedAssetHooks.notifyUnload)
        for (int id : scripts)
            if (Object* behaviour = InstanceIDToObjectNoLock(id))
                s_UnusedAssetHooks.notifyUnload(*behaviour);
    DeleteObjectsByInstanceID(unused.data(), unused.size());
    const uint64_t t8 = GetTimeTicks();

    if (FilePersistentManager* manager = GetPersistentManagerIfCreated())
        manager->UnloadUnusedStreams();
    const uint64_t t9 = GetTimeTicks();

    const size_t now = GetLiveObjectCount();
    const size_t deleted = before > now ? before - now : 0;
    PrintConsole("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n", int(deleted), int(now));
    PrintConsole("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n",
                 double(TicksToMilliseconds(t0, t9)), double(TicksToMilliseconds(t1, t2)),
                 double(TicksToMilliseconds(t3, t4)), double(TicksToMilliseconds(t5, t6)),
                 double(TicksToMilliseconds(t7, t8)));
    return deleted;
}

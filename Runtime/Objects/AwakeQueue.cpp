#include "Runtime/Objects/AwakeQueue.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ScriptingHooks.h"

#include <algorithm>

void AwakeQueue::Init(MemoryLabel label)
{
    m_Label = label;
    for (std::vector<Entry>& bucket : m_Buckets)
        bucket.clear();
}

int AwakeQueue::BucketForClassID(int classID)
{
    switch (classID)
    {
    case ClassID::Animator: return 5;
    case ClassID::MonoBehaviour: return 7;
    case ClassID::TerrainData: return 6;
    case ClassID::Rigidbody2D:
    case ClassID::Rigidbody: return 2;
    case ClassID::GameObject: return 4;
    case ClassID::Canvas: return 3;
    default: break;
    }
    if (IsDerivedFrom(classID, ClassID::Component))
        return 4;
    if (IsDerivedFrom(classID, ClassID::GameManager))
        return 0;
    return 1;
}

void AwakeQueue::Add(Object& object)
{
    const int classID = object.GetCachedClassID();
    m_Buckets[BucketForClassID(classID)].push_back(Entry{&object, object.GetInstanceID(), classID});
}

namespace
{
void AwakeEntries(const std::vector<AwakeQueue::Entry>& entries, int awakeMode)
{
    for (const AwakeQueue::Entry& entry : entries)
        if (Object* object = DereferencePPtr(entry.instanceID))
            object->AfterLoad(awakeMode);
}
}

void AwakeQueue::AwakeAll(int awakeMode)
{
    std::vector<Entry>& scripts = m_Buckets[7];
    if (!scripts.empty())
    {
        int (*order)(Object*) = GetScriptingObjectHooks().getScriptExecutionOrder;
        std::vector<std::pair<int, Entry>> keyed;
        keyed.reserve(scripts.size());
        for (const Entry& entry : scripts)
        {
            Object* object = DereferencePPtr(entry.instanceID);
            keyed.push_back(std::make_pair(order && object ? order(object) : 0, entry));
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const std::pair<int, Entry>& a, const std::pair<int, Entry>& b) {
            if (a.first != b.first)
                return a.first < b.first;
            return a.second.instanceID > b.second.instanceID;
        });
        for (size_t i = 0; i < keyed.size(); ++i)
            scripts[i] = keyed[i].second;
    }
    for (const std::vector<Entry>& bucket : m_Buckets)
        AwakeEntries(bucket, awakeMode);
}

void AwakeQueue::SortAndAwake(int bucket, int awakeMode)
{
    if (bucket < 0 || bucket >= kBucketCount)
        return;
    std::vector<Entry>& entries = m_Buckets[bucket];
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.instanceID < b.instanceID; });
    AwakeEntries(entries, awakeMode);
}

void AwakeQueue::ClearBucket(int bucket)
{
    if (bucket >= 0 && bucket < kBucketCount)
        std::vector<Entry>().swap(m_Buckets[bucket]);
}

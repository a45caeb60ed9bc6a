#pragma once

// Objects of one load waiting for AfterLoad, in eight buckets by class so that managers wake
// first and script behaviours last: 0 managers, 1 other objects, 2 rigid bodies, 3 canvases,
// 4 game objects and components, 5 animators, 6 terrain data, 7 script behaviours. Entries are
// resolved by instance ID when awakened, so an object deleted meanwhile is skipped. Main thread.

#include "Runtime/Core/Memory/MemoryLabels.h"

#include <vector>

class Object;

class AwakeQueue
{
public:
    enum { kBucketCount = 8 };

    struct Entry
    {
        Object* object;
        int instanceID;
        int classID;
    };

    AwakeQueue() : m_Label(kMemDefault) {}
    // Empties the buckets; later storage is taken under the label.
    void Init(MemoryLabel label);
    void Add(Object& object);
    // Bucket 7 sorted by script execution order (ties: larger instance ID first), then every
    // bucket in order, every entry that still resolves, AfterLoad with the mode.
    void AwakeAll(int awakeMode);
    // One bucket sorted by instance ID, AfterLoad with the mode on each entry that resolves.
    void SortAndAwake(int bucket, int awakeMode);
    void ClearBucket(int bucket);

    static int BucketForClassID(int classID);
    const std::vector<Entry>& GetBucket(int bucket) const { return m_Buckets[bucket]; }

private:
    MemoryLabel m_Label;
    std::vector<Entry> m_Buckets[kBucketCount];
};

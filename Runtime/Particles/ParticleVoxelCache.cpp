#include "Runtime/Particles/ParticleVoxelCache.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cmath>

namespace
{
size_t EnlargeThresholdOf(size_t buckets) { return size_t(double(buckets) * 0.5); }
size_t ShrinkThresholdOf(size_t buckets) { return size_t(double(buckets) * 0.2); }
} // namespace

VoxelCacheKey ParticleVoxelCache::EmptyKey()
{
    static const int32_t cell[3] = {INT32_MAX, INT32_MAX, INT32_MAX};
    return HashCell(cell);
}

VoxelCacheKey ParticleVoxelCache::ErasedKey()
{
    static const int32_t cell[3] = {0, 0, 0};
    return HashCell(cell);
}

ParticleVoxelCache::ParticleVoxelCache()
    : m_Buckets(nullptr), m_Mask(0), m_EntryCount(0), m_EnlargeThreshold(0), m_ShrinkThreshold(0), m_EmptyKey(EmptyKey())
{
    Allocate(kMinBuckets);
}

ParticleVoxelCache::~ParticleVoxelCache() { Free(); }

ParticleVoxelCache::ParticleVoxelCache(const ParticleVoxelCache&) : ParticleVoxelCache() {}

ParticleVoxelCache& ParticleVoxelCache::operator=(const ParticleVoxelCache& other)
{
    if (this != &other)
        Clear();
    return *this;
}

void ParticleVoxelCache::Allocate(size_t buckets)
{
    m_Buckets = static_cast<Entry*>(VOREL_MALLOC_ALIGNED(kMemSTL, buckets * sizeof(Entry), 16));
    for (size_t i = 0; i < buckets; ++i)
        m_Buckets[i].key = m_EmptyKey;
    m_Mask = buckets - 1;
    m_EntryCount = 0;
    m_EnlargeThreshold = EnlargeThresholdOf(buckets);
    m_ShrinkThreshold = ShrinkThresholdOf(buckets);
}

void ParticleVoxelCache::Free()
{
    VOREL_FREE(kMemSTL, m_Buckets);
    m_Buckets = nullptr;
}

void ParticleVoxelCache::Clear()
{
    if (m_EntryCount == 0 && GetBucketCount() == kMinBuckets)
        return;
    Free();
    Allocate(kMinBuckets);
}

void ParticleVoxelCache::MakeRoomForOneMore()
{
    // Never beyond the table the largest cache needs.
    const size_t wanted = std::min<size_t>(m_EntryCount + 1, kMaxEntries);
    if (wanted <= m_EnlargeThreshold)
        return;
    size_t buckets = kMinBuckets;
    while (buckets / 2 <= wanted)
        buckets *= 2;
    if (buckets <= GetBucketCount())
        return;
    Entry* old = m_Buckets;
    const size_t oldCount = GetBucketCount();
    const size_t entries = m_EntryCount;
    Allocate(buckets);
    for (size_t i = 0; i < oldCount; ++i)
        if (old[i].key != m_EmptyKey)
            *const_cast<Entry*>(Probe(old[i].key)) = old[i];
    m_EntryCount = entries;
    VOREL_FREE(kMemSTL, old);
}

bool ParticleVoxelCache::Insert(const Vector3f& origin, const Vector3f& direction, const Plane& plane, int32_t colliderID,
                                int32_t receiverID, float voxelSize)
{
    return InsertKey(ComputeKey(origin, direction, voxelSize), plane, colliderID, receiverID);
}

bool ParticleVoxelCache::InsertKey(VoxelCacheKey key, const Plane& plane, int32_t colliderID, int32_t receiverID)
{
    // The empty marker cannot be stored (its bucket would read as empty).
    if (key == m_EmptyKey)
        return false;
    // A table that would pass its limit starts over rather than grow without bound.
    if (m_EntryCount >= kMaxEntries && Probe(key)->key != key)
        Clear();
    MakeRoomForOneMore();
    Entry* entry = const_cast<Entry*>(Probe(key));
    if (entry->key != key)
    {
        entry->key = key;
        ++m_EntryCount;
    }
    entry->plane = plane;
    entry->colliderID = colliderID;
    entry->receiverID = receiverID;
    return true;
}

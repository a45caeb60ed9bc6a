#include "Runtime/Particles/ParticleVoxelCache.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/Hash.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const uint64_t kCellSeed = (uint64_t(0xDEADBEEFu) << 32) | 0x186726FEu;
const float kDefaultVoxelSize = 0.5f;

int32_t SaturatedCell(float value)
{
    const float f = std::floor(value);
    // Beyond the int32 range (and NaN) the conversion is undefined: saturate instead.
    if (f >= 2147483520.0f)
        return INT32_MAX;
    if (f > -2147483648.0f)
        return int32_t(f);
    return INT32_MIN;
}

size_t EnlargeThresholdOf(size_t buckets) { return size_t(double(buckets) * 0.5); }
size_t ShrinkThresholdOf(size_t buckets) { return size_t(double(buckets) * 0.2); }
} // namespace

int ParticleVoxelCache::DirectionClass(const Vector3f& v)
{
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    if (ax >= ay && ax >= az)
        return v.x > 0.0f ? 0 : 1;
    if (ay >= az)
        return v.y > 0.0f ? 2 : 3;
    return v.z > 0.0f ? 4 : 5;
}

void ParticleVoxelCache::CellOf(const Vector3f& point, float voxelSize, int32_t cell[3])
{
    const float s = voxelSize > 0.0f ? voxelSize : kDefaultVoxelSize;
    cell[0] = SaturatedCell(point.x / s);
    cell[1] = SaturatedCell(point.y / (4.0f * s));
    cell[2] = SaturatedCell(point.z / s);
}

VoxelCacheKey ParticleVoxelCache::HashCell(const int32_t cell[3])
{
    // The three cells as 12 little-endian bytes (the engine's targets are little-endian).
    unsigned char bytes[12];
    std::memcpy(bytes, cell, sizeof(bytes));
    return MurmurHash64A(bytes, sizeof(bytes), kCellSeed);
}

VoxelCacheKey ParticleVoxelCache::ComputeKey(const Vector3f& point, const Vector3f& direction, float voxelSize)
{
    int32_t cell[3];
    CellOf(point, voxelSize, cell);
    return HashCell(cell) ^ VoxelCacheKey(DirectionClass(direction));
}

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

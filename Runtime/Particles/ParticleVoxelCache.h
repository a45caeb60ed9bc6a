#pragma once

// The surfaces the world ray casts of one collision module have hit, filed under the coarse grid
// cell in which each ray started and the main axis and sign of its direction, so that particles
// which cast no ray in a step still collide. Open addressing over a power-of-two table (at least
// 32 buckets, half full at most) with triangular probing; entries are only added or overwritten.
// A cache that would pass kMaxEntries entries starts over empty instead of growing.
//
// Threads: owned by one collision module and used only on its system's update job; no lock.

#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstddef>
#include <cstdint>

typedef uint64_t VoxelCacheKey;

class ParticleVoxelCache
{
public:
    enum
    {
        kMinBuckets = 32,
        kMaxEntries = 65536
    };

    struct Entry
    {
        VoxelCacheKey key;
        Plane plane;
        int32_t colliderID;
        int32_t receiverID;
    };

    ParticleVoxelCache();
    ~ParticleVoxelCache();
    // The cache is run-time state: a copy starts empty, an assignment empties the target.
    ParticleVoxelCache(const ParticleVoxelCache&);
    ParticleVoxelCache& operator=(const ParticleVoxelCache&);

    // 0 / 1: dominant +x / -x, 2 / 3: y, 4 / 5: z (ties go to the earlier axis).
    static int DirectionClass(const Vector3f& direction);
    // The grid cell of a point: floor(x / s), floor(y / 4s), floor(z / s), saturated into int32
    // (NaN gives the lowest cell). A voxel size that is not above 0 (or NaN) counts as 0.5.
    static void CellOf(const Vector3f& point, float voxelSize, int32_t cell[3]);
    static VoxelCacheKey HashCell(const int32_t cell[3]);
    static VoxelCacheKey ComputeKey(const Vector3f& point, const Vector3f& direction, float voxelSize);

    // Files the surface under the key of (origin, direction); a known key gets the new surface.
    bool Insert(const Vector3f& origin, const Vector3f& direction, const Plane& plane, int32_t colliderID, int32_t receiverID,
                float voxelSize);
    bool InsertKey(VoxelCacheKey key, const Plane& plane, int32_t colliderID, int32_t receiverID);
    // The surface filed under the key of (point, direction), when there is one.
    bool Find(const Vector3f& point, const Vector3f& direction, float voxelSize, Plane& plane, int32_t& colliderID,
              int32_t& receiverID) const
    {
        return FindKey(ComputeKey(point, direction, voxelSize), plane, colliderID, receiverID);
    }
    bool FindKey(VoxelCacheKey key, Plane& plane, int32_t& colliderID, int32_t& receiverID) const
    {
        const Entry* entry = Probe(key);
        // An empty bucket carries the empty marker: that key is never stored.
        if (entry->key != key || key == m_EmptyKey)
            return false;
        plane = entry->plane;
        colliderID = entry->colliderID;
        receiverID = entry->receiverID;
        return true;
    }
    // Back to 32 empty buckets.
    void Clear();

    size_t GetEntryCount() const { return m_EntryCount; }
    size_t GetBucketCount() const { return m_Mask + 1; }
    size_t GetEnlargeThreshold() const { return m_EnlargeThreshold; }
    size_t GetShrinkThreshold() const { return m_ShrinkThreshold; }
    // The bucket that holds the key, or the empty bucket where it would go.
    size_t BucketOf(VoxelCacheKey key) const { return size_t(Probe(key) - m_Buckets); }
    static size_t StartBucket(VoxelCacheKey key, size_t bucketCount) { return size_t(key >> 32) & (bucketCount - 1); }
    static VoxelCacheKey EmptyKey();
    static VoxelCacheKey ErasedKey();

private:
    // The bucket holding key, or the empty bucket that ends its probe.
    const Entry* Probe(VoxelCacheKey key) const
    {
        size_t bucket = size_t(key >> 32) & m_Mask;
        for (size_t step = 1;; ++step)
        {
            const Entry* entry = m_Buckets + bucket;
            if (entry->key == key || entry->key == m_EmptyKey)
                return entry;
            bucket = (bucket + step) & m_Mask;
        }
    }
    void Allocate(size_t buckets);
    void Free();
    void MakeRoomForOneMore();

    Entry* m_Buckets;
    size_t m_Mask;
    size_t m_EntryCount;
    size_t m_EnlargeThreshold;
    size_t m_ShrinkThreshold;
    VoxelCacheKey m_EmptyKey;
};

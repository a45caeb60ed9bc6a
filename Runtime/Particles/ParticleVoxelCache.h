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
#include "Runtime/Core/Utilities/Hash.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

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
    static int DirectionClass(const Vector3f& v)
    {
        const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
        if (ax >= ay && ax >= az)
            return v.x > 0.0f ? 0 : 1;
        if (ay >= az)
            return v.y > 0.0f ? 2 : 3;
        return v.z > 0.0f ? 4 : 5;
    }
    // The grid cell of a point: floor(x / s), floor(y / 4s), floor(z / s), saturated into
    // [-2^31, 2^31 - 128] (NaN gives the lowest cell). A voxel size that is not above 0 (or NaN)
    // counts as 0.5.
    static void CellOf(const Vector3f& point, float voxelSize, int32_t cell[3])
    {
        const float s = voxelSize > 0.0f ? voxelSize : 0.5f;
        cell[0] = SaturatedCell(point.x / s);
        cell[1] = SaturatedCell(point.y / (4.0f * s));
        cell[2] = SaturatedCell(point.z / s);
    }
    // MurmurHash64A of the three cells as 12 little-endian bytes, with the cache's seed. x and y
    // are stored as one word: the hash reads them as one, and two narrow stores would not forward.
    static VoxelCacheKey HashCell(const int32_t cell[3])
    {
        const uint64_t xy = uint64_t(uint32_t(cell[0])) | (uint64_t(uint32_t(cell[1])) << 32);
        unsigned char bytes[12];
        std::memcpy(bytes, &xy, 8);
        std::memcpy(bytes + 8, &cell[2], 4);
        return MurmurHash64A(bytes, 12, kCellSeed);
    }
    static VoxelCacheKey ComputeKey(const Vector3f& point, const Vector3f& direction, float voxelSize)
    {
        int32_t cell[3];
        CellOf(point, voxelSize, cell);
        return HashCell(cell) ^ VoxelCacheKey(DirectionClass(direction));
    }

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
    static constexpr uint64_t kCellSeed = (uint64_t(0xDEADBEEFu) << 32) | 0x186726FEu;

    // floor(value) as int32. The conversion is undefined beyond the int32 range and for NaN, so
    // the value is first clamped into [-2^31, 2^31 - 128] (NaN goes low), without branches: no
    // point reaches the empty marker's cell.
    static int32_t SaturatedCell(float value)
    {
        const float low = -2147483648.0f, high = 2147483520.0f;
        float clamped = value > low ? value : low;
        clamped = clamped < high ? clamped : high;
        const int32_t truncated = int32_t(clamped);
        return truncated - (float(truncated) > clamped ? 1 : 0);
    }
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

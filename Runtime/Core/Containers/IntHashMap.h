#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

// Open-addressing map from 32-bit integer keys to a small trivially copyable value (an integer or a
// pointer), kept in one flat bucket array with triangular probing. Two keys are reserved: the empty
// marker (always) and the deleted marker (needed only by erase); neither can be stored. Erase marks
// a bucket deleted; the space comes back at the next grow or shrink, which runs on insert. Not
// synchronised: the owner serialises access (concurrent finds alone are safe). Iterators point into
// the bucket array: an insert may rebuild it; callers change only `second` through them.

namespace IntHashMapDetail
{
// Bucket storage under the "STL" memory label; sizes are byte counts.
void* AllocateBuckets(size_t bytes);
void FreeBuckets(void* buckets);

inline uint32_t JenkinsIntHash(uint32_t a)
{
    a = (a + 0x7ed55d16u) + (a << 12);
    a = (a ^ 0xc761c23cu) ^ (a >> 19);
    a = (a + 0x165667b1u) + (a << 5);
    a = (a + 0xd3a2646cu) ^ (a << 9);
    a = (a + 0xfd7046c5u) + (a << 3);
    a = (a ^ 0xb55a4f09u) ^ (a >> 16);
    return a;
}
}

template <typename T>
class IntHashMap
{
    static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value,
                  "IntHashMap stores plain values: integers, pointers or small trivial records");

public:
    typedef int32_t key_type;
    typedef T mapped_type;
    struct value_type
    {
        int32_t first;
        T second;
    };

    static const size_t kMinBucketCount = 32;

    template <typename Bucket>
    class Iterator
    {
    public:
        Iterator() : m_Map(nullptr), m_Bucket(nullptr) {}
        Bucket& operator*() const { return *m_Bucket; }
        Bucket* operator->() const { return m_Bucket; }
        Iterator& operator++()
        {
            ++m_Bucket;
            SkipUnused();
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_Bucket == other.m_Bucket; }
        bool operator!=(const Iterator& other) const { return m_Bucket != other.m_Bucket; }
        // A mutable iterator converts to a const one.
        operator Iterator<const value_type>() const { return Iterator<const value_type>(m_Map, m_Bucket); }

    private:
        friend class IntHashMap;
        template <typename> friend class Iterator;
        Iterator(const IntHashMap* map, Bucket* bucket) : m_Map(map), m_Bucket(bucket) {}
        void SkipUnused()
        {
            Bucket* end = m_Map->m_Buckets + m_Map->m_BucketCount;
            while (m_Bucket != end && !m_Map->IsLive(m_Bucket->first))
                ++m_Bucket;
        }
        const IntHashMap* m_Map;
        Bucket* m_Bucket;
    };
    typedef Iterator<value_type> iterator;
    typedef Iterator<const value_type> const_iterator;

    // Erase needs the deleted marker; a map built with the empty marker alone supports everything else.
    explicit IntHashMap(int32_t emptyKey) : IntHashMap(emptyKey, emptyKey, false) {}
    IntHashMap(int32_t emptyKey, int32_t deletedKey) : IntHashMap(emptyKey, deletedKey, true) {}
    ~IntHashMap() { IntHashMapDetail::FreeBuckets(m_Buckets); }

    IntHashMap(const IntHashMap&) = delete;
    IntHashMap& operator=(const IntHashMap&) = delete;

    iterator begin() { return MakeIterator(m_Buckets); }
    iterator end() { return iterator(this, m_Buckets + m_BucketCount); }
    const_iterator begin() const { return MakeIterator(m_Buckets); }
    const_iterator end() const { return const_iterator(this, m_Buckets + m_BucketCount); }

    size_t size() const { return m_Elements - m_Deleted; }
    bool empty() const { return size() == 0; }
    size_t bucket_count() const { return m_BucketCount; }

    iterator find(int32_t key) { return iterator(this, m_Buckets + FindIndex(key)); }
    const_iterator find(int32_t key) const { return const_iterator(this, m_Buckets + FindIndex(key)); }

    // Keeps the stored value when the key is present. A marker key is refused: (end, false).
    std::pair<iterator, bool> insert(int32_t key, const T& value)
    {
        if (IsMarker(key))
            return std::make_pair(end(), false);
        GrowCheck(1, 0);
        // Only when a rebuild found no memory (already reported): keep one bucket empty.
        if (m_Elements + 1 >= m_BucketCount)
            return std::make_pair(end(), false);
        Probe probe = ProbeFor(key);
        if (probe.found != kNone)
            return std::make_pair(iterator(this, m_Buckets + probe.found), false);
        value_type& bucket = m_Buckets[probe.insertAt];
        if (m_UseDeleted && m_Deleted > 0 && bucket.first == m_DeletedKey)
            --m_Deleted;
        else
            ++m_Elements;
        bucket.first = key;
        bucket.second = value;
        return std::make_pair(iterator(this, &bucket), true);
    }

    // True when the key was present. Needs the deleted marker (false without one).
    bool erase(int32_t key)
    {
        if (!m_UseDeleted || IsMarker(key))
            return false;
        size_t index = FindIndex(key);
        if (index == m_BucketCount)
            return false;
        m_Buckets[index].first = m_DeletedKey;
        m_Buckets[index].second = T();
        ++m_Deleted;
        m_ConsiderShrink = true;
        return true;
    }

    void clear()
    {
        if (Rebuild(kMinBucketCount, false))
            return;
        for (size_t i = 0; i < m_BucketCount; ++i)
            m_Buckets[i].first = m_EmptyKey;
        m_Elements = 0;
        m_Deleted = 0;
    }

    // Makes room for at least the given bucket count (rounded up to a power of two).
    void resize(size_t minimumBucketCount) { GrowCheck(0, minimumBucketCount); }

private:
    static const size_t kNone = ~size_t(0);
    struct Probe
    {
        size_t found;
        size_t insertAt;
    };

    IntHashMap(int32_t emptyKey, int32_t deletedKey, bool useDeleted)
        : m_Deleted(0), m_UseDeleted(useDeleted), m_DeletedKey(deletedKey),
          m_EmptyKey(emptyKey), m_Buckets(nullptr), m_BucketCount(0), m_Elements(0),
          m_ShrinkThreshold(0), m_EnlargeThreshold(0), m_ConsiderShrink(false)
    {
        Rebuild(kMinBucketCount, false);
    }

    bool IsMarker(int32_t key) const { return key == m_EmptyKey || (m_UseDeleted && key == m_DeletedKey); }
    bool IsLive(int32_t key) const
    {
        return key != m_EmptyKey && !(m_UseDeleted && m_Deleted > 0 && key == m_DeletedKey);
    }

    template <typename Bucket>
    Iterator<Bucket> MakeIterator(Bucket* bucket) const
    {
        Iterator<Bucket> it(this, bucket);
        it.SkipUnused();
        return it;
    }

    // The bucket index of the key, or the bucket count when absent.
    size_t FindIndex(int32_t key) const
    {
        if (m_Elements == m_Deleted || IsMarker(key))
            return m_BucketCount;
        size_t found = ProbeFor(key).found;
        return found == kNone ? m_BucketCount : found;
    }

    Probe ProbeFor(int32_t key) const
    {
        const size_t mask = m_BucketCount - 1;
        size_t bucket = IntHashMapDetail::JenkinsIntHash(static_cast<uint32_t>(key)) & mask;
        size_t firstDeleted = kNone;
        const bool checkDeleted = m_UseDeleted && m_Deleted > 0;
        for (size_t step = 1;; ++step)
        {
            const int32_t stored = m_Buckets[bucket].first;
            if (stored == m_EmptyKey)
                return Probe{kNone, firstDeleted != kNone ? firstDeleted : bucket};
            if (checkDeleted && stored == m_DeletedKey)
            {
                if (firstDeleted == kNone)
                    firstDeleted = bucket;
            }
            else if (stored == key)
                return Probe{bucket, kNone};
            bucket = (bucket + step) & mask;
        }
    }

    // The smallest power of two from 32 up that is at least minimumBuckets and keeps count below half.
    static size_t BucketsFor(size_t count, size_t minimumBuckets)
    {
        size_t buckets = kMinBucketCount;
        while (buckets < minimumBuckets || count >= buckets / 2)
            buckets *= 2;
        return buckets;
    }

    void GrowCheck(size_t delta, size_t minimumBuckets)
    {
        if (m_ConsiderShrink)
            ShrinkCheck();
        if (m_BucketCount > minimumBuckets && m_Elements + delta <= m_EnlargeThreshold)
            return;
        if (BucketsFor(m_Elements + delta, minimumBuckets) <= m_BucketCount)
            return;
        Rebuild(BucketsFor(m_Elements - m_Deleted + delta, minimumBuckets), true);
    }

    void ShrinkCheck()
    {
        m_ConsiderShrink = false;
        const size_t live = m_Elements - m_Deleted;
        if (live >= m_ShrinkThreshold || m_BucketCount <= kMinBucketCount)
            return;
        size_t buckets = m_BucketCount / 2;
        while (buckets > kMinBucketCount && live * 5 < buckets)
            buckets /= 2;
        Rebuild(buckets, true);
    }

    // False when the new array cannot be had: the map stays as it was.
    bool Rebuild(size_t bucketCount, bool keepContents)
    {
        value_type* fresh = static_cast<value_type*>(IntHashMapDetail::AllocateBuckets(bucketCount * sizeof(value_type)));
        if (!fresh)
            return false;
        value_type* old = m_Buckets;
        const size_t oldCount = m_BucketCount;
        const bool oldHadDeleted = m_UseDeleted && m_Deleted > 0;
        m_Buckets = fresh;
        for (size_t i = 0; i < bucketCount; ++i)
        {
            m_Buckets[i].first = m_EmptyKey;
            m_Buckets[i].second = T();
        }
        m_BucketCount = bucketCount;
        m_ShrinkThreshold = bucketCount / 5;
        m_EnlargeThreshold = bucketCount / 2;
        m_Elements = 0;
        m_Deleted = 0;
        m_ConsiderShrink = false;
        if (keepContents && old)
        {
            const size_t mask = bucketCount - 1;
            for (size_t i = 0; i < oldCount; ++i)
            {
                const int32_t key = old[i].first;
                if (key == m_EmptyKey || (oldHadDeleted && key == m_DeletedKey))
                    continue;
                size_t bucket = IntHashMapDetail::JenkinsIntHash(static_cast<uint32_t>(key)) & mask;
                for (size_t step = 1; m_Buckets[bucket].first != m_EmptyKey; ++step)
                    bucket = (bucket + step) & mask;
                m_Buckets[bucket] = old[i];
                ++m_Elements;
            }
        }
        IntHashMapDetail::FreeBuckets(old);
        return true;
    }

    size_t m_Deleted;
    bool m_UseDeleted;
    int32_t m_DeletedKey;
    int32_t m_EmptyKey;
    value_type* m_Buckets;
    size_t m_BucketCount;
    size_t m_Elements;
    size_t m_ShrinkThreshold;
    size_t m_EnlargeThreshold;
    bool m_ConsiderShrink;
};

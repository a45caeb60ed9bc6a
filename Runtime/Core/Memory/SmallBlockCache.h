#pragma once

// Per-thread lists of released small blocks of one allocator, so that a thread that frees and
// allocates blocks of one size class reuses them without the system heap and without the atomic
// marks of the owner's pointer bitmap. A cached block stays marked; its owner flags it (in its
// header or in the block) so that Contains still says no. Each list holds at most
// kBlocksPerClass blocks; a thread's lists go back to the owner when the thread cleans up its
// memory or exits. Sanitizer builds keep no blocks, so that the sanitizer sees every release.

#include <cstddef>
#include <cstdint>

class SmallBlockCache
{
public:
    static constexpr size_t kGranule = 16;
    static constexpr unsigned kClassCount = 16;
    // The largest request a class serves.
    static constexpr size_t kMaxSize = kGranule * kClassCount;
    static constexpr unsigned kBlocksPerClass = 16;
    // Caches the process can hold at once; further owners run without one.
    static constexpr unsigned kMaxCaches = 8;

    // Gives a block back to its owner for good (unmark it and return it to the system).
    typedef void (*ReleaseFunction)(void* owner, void* block);

    SmallBlockCache(void* owner, ReleaseFunction release);
    ~SmallBlockCache();
    SmallBlockCache(const SmallBlockCache&) = delete;
    SmallBlockCache& operator=(const SmallBlockCache&) = delete;

    bool Enabled() const { return m_Slot < kMaxCaches; }

    // The class serving a request of size bytes (1..kMaxSize) and the bytes a class block holds.
    static unsigned ClassFor(size_t size) { return size == 0 ? 0 : static_cast<unsigned>((size - 1) / kGranule); }
    static size_t ClassSize(unsigned sizeClass) { return (sizeClass + 1) * kGranule; }

    // A cached block of the class, taken off the calling thread's list; null when there is none.
    void* Pop(unsigned sizeClass)
    {
        ThreadLists& lists = t_Lists[m_Slot];
        if (lists.tag != m_Tag)
            return nullptr;
        CachedBlock* block = lists.heads[sizeClass];
        if (block == nullptr)
            return nullptr;
        lists.heads[sizeClass] = block->next;
        --lists.counts[sizeClass];
        return block;
    }

    // Keeps a released block of the class (at least kGranule bytes) on the calling thread's list;
    // false when the list is full or the thread keeps no blocks (then the owner releases it).
    bool Push(unsigned sizeClass, void* block)
    {
        ThreadLists& lists = t_Lists[m_Slot];
        if (lists.tag != m_Tag && !Adopt(lists))
            return false;
        if (lists.counts[sizeClass] >= kBlocksPerClass)
            return false;
        CachedBlock* cached = static_cast<CachedBlock*>(block);
        cached->next = lists.heads[sizeClass];
        lists.heads[sizeClass] = cached;
        ++lists.counts[sizeClass];
        return true;
    }

    // Releases every block the calling thread keeps for this owner.
    void FlushCallingThread();

    // A word an owner without block headers writes into a block it caches, to tell it from a live
    // one: derived from the address and a per-process random value, so live data does not match
    // it by chance.
    static uintptr_t BlockKey(const void* block) { return reinterpret_cast<uintptr_t>(block) ^ s_KeySecret; }

private:
    struct CachedBlock
    {
        CachedBlock* next;
    };
    struct ThreadLists
    {
        uint64_t tag;
        CachedBlock* heads[kClassCount];
        uint16_t counts[kClassCount];
    };

    // Takes the calling thread's lists of this slot for this owner (out of line: once per thread).
    bool Adopt(ThreadLists& lists);
    static void ReleaseLists(ThreadLists& lists, void* owner, ReleaseFunction release);
    static void FlushExitingThread(void*);

    static uintptr_t s_KeySecret;
    static thread_local ThreadLists t_Lists[kMaxCaches + 1] __attribute__((tls_model("initial-exec")));

    void* m_Owner;
    ReleaseFunction m_Release;
    // The slot of t_Lists this cache uses (kMaxCaches: none, a slot that is never adopted).
    unsigned m_Slot;
    // Never 0 and never reused, so a thread's lists left from an earlier owner of the slot do not match.
    uint64_t m_Tag;
};

#pragma once

// The allocator behind global new and delete: blocks come straight from the system heap. It keeps
// a pointer bitmap of the blocks it handed out, so Contains answers for any address without asking
// the system heap about memory it may not own. Thread-safe without a lock (the bitmap is atomic).
// With the thread cache on (the memory manager's instance), released blocks of up to
// SmallBlockCache::kMaxSize bytes stay with the releasing thread for reuse; such a block's second
// word holds SmallBlockCache::BlockKey, which keeps it out of Contains and of a second release.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/PointerBitmap.h"
#include "Runtime/Core/Memory/SmallBlockCache.h"

class IphoneNewLabelAllocator final : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name, bool threadCache = false);
    ~IphoneNewLabelAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* block) override;
    bool TryDeallocate(void* block) override;
    size_t GetPointerSize(const void* block) override { return GetSystemBlockSize(block); }
    void ThreadCleanup() override { m_Cache.FlushCallingThread(); }

    // The usable size of a block this allocator handed out; 0 for any other address.
    size_t GetSystemBlockSize(const void* block);

private:
    // Inline: it sits on the path of every global new (defined in the source file, used only there).
    static inline void* SystemAllocate(size_t size, size_t alignment);
    // Whether a marked block sits in a thread cache.
    bool IsCached(const void* block) const;
    // Keeps a released marked block in the calling thread's cache; false when it is not cacheable
    // or the cache is full.
    inline bool CacheBlock(void* block);
    static void ReleaseCachedBlock(void* owner, void* block);

    PointerBitmap m_Blocks;
    // After the bitmap: the cache's blocks are released (unmarked) before the bitmap goes.
    SmallBlockCache m_Cache;
};

#include "Runtime/Core/Memory/SystemAllocator.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace
{
// The system heap's own alignment; larger alignments go through posix_memalign.
const size_t kSystemHeapAlignment = 16;
// Blocks up to this size keep their address when they shrink.
const size_t kShrinkInPlaceBytes = 256;
// Where a cached block keeps its key: after the list link (the system heap's smallest block holds
// 24 bytes).
const size_t kSystemCacheKeyOffset = sizeof(void*);
}

IphoneNewLabelAllocator::IphoneNewLabelAllocator(const char* name, bool threadCache)
    : BaseAllocator(name)
    , m_Cache(threadCache ? this : nullptr, &IphoneNewLabelAllocator::ReleaseCachedBlock)
{
}

IphoneNewLabelAllocator::~IphoneNewLabelAllocator()
{
}

void* IphoneNewLabelAllocator::SystemAllocate(size_t size, size_t alignment)
{
    if (alignment <= kSystemHeapAlignment)
        return std::malloc(size);
    void* block = nullptr;
    return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

bool IphoneNewLabelAllocator::IsCached(const void* block) const
{
    if (!m_Cache.Enabled())
        return false;
    uintptr_t key;
    std::memcpy(&key, static_cast<const char*>(block) + kSystemCacheKeyOffset, sizeof(key));
    return key == SmallBlockCache::BlockKey(block);
}

bool IphoneNewLabelAllocator::CacheBlock(void* block)
{
    if (!m_Cache.Enabled())
        return false;
    // The class is what the block can hold; larger blocks go back to the system.
    const size_t usable = malloc_usable_size(block);
    if (usable < SmallBlockCache::kGranule || usable >= SmallBlockCache::kMaxSize + SmallBlockCache::kGranule)
        return false;
    const unsigned sizeClass = static_cast<unsigned>(usable / SmallBlockCache::kGranule) - 1;
    const uintptr_t key = SmallBlockCache::BlockKey(block);
    std::memcpy(static_cast<char*>(block) + kSystemCacheKeyOffset, &key, sizeof(key));
    return m_Cache.Push(sizeClass, block);
}

void IphoneNewLabelAllocator::ReleaseCachedBlock(void* owner, void* block)
{
    static_cast<IphoneNewLabelAllocator*>(owner)->m_Blocks.Clear(block);
    std::free(block);
}

void* IphoneNewLabelAllocator::Allocate(size_t size, size_t alignment)
{
    if (!CheckAllocationRequest(size, alignment, m_Name))
        return nullptr;
    if (alignment <= kSystemHeapAlignment && size <= SmallBlockCache::kMaxSize && m_Cache.Enabled())
    {
        const unsigned sizeClass = SmallBlockCache::ClassFor(size);
        if (void* cached = m_Cache.Pop(sizeClass))
        {
            // Still marked; without its key it is live again.
            std::memset(static_cast<char*>(cached) + kSystemCacheKeyOffset, 0, sizeof(uintptr_t));
            return cached;
        }
        size = SmallBlockCache::ClassSize(sizeClass);
    }
    void* block = SystemAllocate(size, alignment);
    if (block == nullptr)
        return nullptr;
    // The system heap may hand back a region this allocator once cached, key and all (it keeps
    // the second word of some free lists): a new block never carries the key.
    if (m_Cache.Enabled())
        std::memset(static_cast<char*>(block) + kSystemCacheKeyOffset, 0, sizeof(uintptr_t));
    if (!m_Blocks.Set(block))
    {
        std::free(block);
        return nullptr;
    }
    return block;
}

void* IphoneNewLabelAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    if (!CheckAllocationRequest(size, alignment, m_Name))
        return nullptr;
    // A block that still holds the size at an alignment it already has stays where it is.
    const size_t usable = malloc_usable_size(block);
    const bool aligned = (reinterpret_cast<uintptr_t>(block) & (alignment - 1)) == 0;
    if (aligned && size <= usable && (usable <= kShrinkInPlaceBytes || size >= usable / 2))
        return block;
    // Otherwise it moves by hand: the new block is marked before the old one is released, so a
    // failure leaves the old block valid and marked (the system's realloc would free it first).
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return aligned && size <= usable ? block : nullptr;
    std::memcpy(moved, block, usable < size ? usable : size);
    Deallocate(block);
    return moved;
}

void IphoneNewLabelAllocator::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    if (m_Blocks.Test(block) && (IsCached(block) || CacheBlock(block)))
        return;  // kept by a thread cache (a second release of a cached block changes nothing)
    m_Blocks.Clear(block);
    std::free(block);
}

bool IphoneNewLabelAllocator::TryDeallocate(void* block)
{
    // A marked block is this allocator's, so its words may be read.
    if (!m_Blocks.Test(block) || IsCached(block))
        return false;
    if (CacheBlock(block))
        return true;
    if (!m_Blocks.Clear(block))
        return false;
    std::free(block);
    return true;
}

bool IphoneNewLabelAllocator::Contains(const void* block)
{
    return m_Blocks.Test(block) && !IsCached(block);
}

size_t IphoneNewLabelAllocator::GetSystemBlockSize(const void* block)
{
    if (!Contains(block))
        return 0;
    return malloc_usable_size(const_cast<void*>(block));
}

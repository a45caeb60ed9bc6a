#include "Runtime/Core/Memory/MemoryPool.h"

#include <cstring>
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/Align.h"

namespace
{
inline void* PoolNextBlock(const void* block)
{
    void* next;
    std::memcpy(&next, block, sizeof(next));
    return next;
}

inline void PoolSetNextBlock(void* block, void* next)
{
    std::memcpy(block, &next, sizeof(next));
}

inline size_t PoolBlockSizeFor(size_t blockSize)
{
    const size_t word = sizeof(void*);
    return blockSize < word ? word : AlignUp(blockSize, word);
}
}

MemoryPool::MemoryPool(bool threadCheck, const char* name, size_t blockSize, size_t bubbleSize, MemoryLabel label)
    : m_BlockSize(PoolBlockSizeFor(blockSize))
    , m_BubbleSize(bubbleSize)
    , m_BlocksPerBubble(bubbleSize / PoolBlockSizeFor(blockSize))
    , m_Bubbles(nullptr)
    , m_BubbleCount(0)
    , m_BubbleCapacity(0)
    , m_FreeList(nullptr)
    , m_AllowGrowing(true)
    , m_Label(label)
{
}

MemoryPool::~MemoryPool()
{
    ReleaseBubbles();
    MemFree(m_Bubbles, m_Label);
}

void* MemoryPool::Allocate(size_t amount)
{
    if (amount > m_BlockSize)
    {
        VOREL_ERROR_FORMAT("requested larger amount than block size! requested: %d, blocksize: %d",
                           static_cast<int>(amount), static_cast<int>(m_BlockSize));
        return nullptr;
    }
    if (m_FreeList == nullptr)
    {
        AllocNewBubble();
        if (m_FreeList == nullptr)
            return nullptr;
    }
    void* block = m_FreeList;
    m_FreeList = PoolNextBlock(block);
    return block;
}

void MemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    PoolSetNextBlock(block, m_FreeList);
    m_FreeList = block;
}

void MemoryPool::AllocNewBubble()
{
    if (!m_AllowGrowing || m_BlocksPerBubble == 0)
        return;
    if (m_BubbleCount == m_BubbleCapacity)
    {
        const size_t capacity = m_BubbleCapacity != 0 ? m_BubbleCapacity * 2 : 4;
        void* grown = MemRealloc(m_Bubbles, capacity * sizeof(void*), kDefaultMemoryAlignment, m_Label,
                                 kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
        if (grown == nullptr)
        {
            VOREL_ERROR("out of memory!");
            return;
        }
        m_Bubbles = static_cast<void**>(grown);
        m_BubbleCapacity = capacity;
    }
    char* bubble = static_cast<char*>(
        MemAlloc(m_BubbleSize, kDefaultMemoryAlignment, m_Label, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    if (bubble == nullptr)
    {
        VOREL_ERROR("out of memory!");
        return;
    }
    m_Bubbles[m_BubbleCount++] = bubble;
    for (size_t i = 0; i + 1 < m_BlocksPerBubble; ++i)
        PoolSetNextBlock(bubble + i * m_BlockSize, bubble + (i + 1) * m_BlockSize);
    PoolSetNextBlock(bubble + (m_BlocksPerBubble - 1) * m_BlockSize, m_FreeList);
    m_FreeList = bubble;
}

void MemoryPool::ReleaseBubbles()
{
    for (size_t i = 0; i < m_BubbleCount; ++i)
        MemFree(m_Bubbles[i], m_Label);
    m_BubbleCount = 0;
    m_FreeList = nullptr;
}

void MemoryPool::DeallocateAll()
{
    ReleaseBubbles();
}

namespace
{
struct StaticMemoryPoolRegistry
{
    MemoryPool** pools;
    size_t count;
    size_t capacity;
};

StaticMemoryPoolRegistry g_StaticMemoryPools = {nullptr, 0, 0};
}

void StaticMemoryPoolsInitialize()
{
    g_StaticMemoryPools = {nullptr, 0, 0};
}

void RegisterStaticMemoryPool(MemoryPool* pool)
{
    StaticMemoryPoolRegistry& registry = g_StaticMemoryPools;
    if (registry.count == registry.capacity)
    {
        const size_t capacity = registry.capacity != 0 ? registry.capacity * 2 : 16;
        void* grown = MemRealloc(registry.pools, capacity * sizeof(MemoryPool*), kDefaultMemoryAlignment, kMemPoolAlloc,
                                 kAllocateOptionNone, "", __LINE__);
        if (grown == nullptr)
            return;
        registry.pools = static_cast<MemoryPool**>(grown);
        registry.capacity = capacity;
    }
    registry.pools[registry.count++] = pool;
}

void StaticMemoryPoolsCleanup()
{
    StaticMemoryPoolRegistry& registry = g_StaticMemoryPools;
    for (size_t i = 0; i < registry.count; ++i)
    {
        registry.pools[i]->~MemoryPool();
        MemFree(registry.pools[i], kMemPoolAlloc);
    }
    MemFree(registry.pools, kMemPoolAlloc);
    registry = {nullptr, 0, 0};
}

#pragma once

// Hands out blocks of one fixed size from bubbles taken from the memory manager, with a free list
// threaded through the free blocks: allocation and release are a pointer pop and push. Takes no
// lock; its owner serialises access. Memory goes back only with DeallocateAll or destruction.

#include <cstddef>
#include "Runtime/Core/Memory/MemoryLabels.h"

class MemoryPool
{
public:
    // Block sizes are rounded up to whole pointer-sized words (the free-list link lives in a free
    // block's first word, and blocks stay pointer-aligned). threadCheck and name are not kept.
    MemoryPool(bool threadCheck, const char* name, size_t blockSize, size_t bubbleSize, MemoryLabel label);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // Null (with an error logged) when amount exceeds the block size or memory is exhausted.
    void* Allocate(size_t amount);
    void* AllocateBlock() { return Allocate(m_BlockSize); }
    // Blocks are not checked against the pool; null is ignored.
    void Deallocate(void* block);
    void DeallocateAll();

    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_BubbleCount; }
    void SetAllowsGrowing(bool allow) { m_AllowGrowing = allow; }

private:
    void AllocNewBubble();
    void ReleaseBubbles();

    size_t m_BlockSize;
    size_t m_BubbleSize;
    size_t m_BlocksPerBubble;
    void** m_Bubbles;
    size_t m_BubbleCount;
    size_t m_BubbleCapacity;
    void* m_FreeList;
    bool m_AllowGrowing;
    MemoryLabel m_Label;
};

// Pools created on demand that the engine releases at shut-down. A registered pool must have been
// allocated under label "PoolAlloc".
void RegisterStaticMemoryPool(MemoryPool* pool);
// Called by the start-up and shut-down callbacks: the registry exists between the two; cleanup
// destroys and frees every registered pool.
void StaticMemoryPoolsInitialize();
void StaticMemoryPoolsCleanup();

#pragma once

// A standard allocator that takes single nodes from a shared MemoryPool, for node-based
// containers (std::map, std::set) whose nodes are allocated one at a time. Requests that do not
// fit a pool block go to the memory manager. The pool's owner serialises access, as for the pool.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/MemoryPool.h"

#include <cstddef>

template<class T>
class PoolAllocator
{
public:
    typedef T value_type;

    explicit PoolAllocator(MemoryPool& pool) : m_Pool(&pool) {}
    template<class U>
    PoolAllocator(const PoolAllocator<U>& other) : m_Pool(other.GetPool())
    {
    }

    T* allocate(size_t count)
    {
        const size_t bytes = count * sizeof(T);
        if (bytes <= m_Pool->GetBlockSize())
            return static_cast<T*>(m_Pool->AllocateBlock());
        return static_cast<T*>(VOREL_MALLOC(kMemPoolAlloc, bytes));
    }
    void deallocate(T* block, size_t count)
    {
        if (count * sizeof(T) <= m_Pool->GetBlockSize())
            m_Pool->Deallocate(block);
        else
            VOREL_FREE(kMemPoolAlloc, block);
    }

    MemoryPool* GetPool() const { return m_Pool; }
    template<class U>
    bool operator==(const PoolAllocator<U>& other) const { return m_Pool == other.GetPool(); }
    template<class U>
    bool operator!=(const PoolAllocator<U>& other) const { return m_Pool != other.GetPool(); }

private:
    MemoryPool* m_Pool;
};

// Block size for the nodes of a std::map / std::set with the given value type: the tree node
// header (three links and the colour, padded) plus the value.
template<class Value>
constexpr size_t TreeNodeBlockSize()
{
    return 4 * sizeof(void*) + ((sizeof(Value) + alignof(void*) - 1) / alignof(void*)) * alignof(void*);
}

#pragma once

// The allocators the animator runtime carves its blob records from. Every creation function of the
// runtime takes an Allocator and uses only its two operations; which memory serves them is the
// owner's choice: a chain of blocks that is dropped at once (constants of assets), the engine heap
// under the owner's label (per-animator records), or a buffer the owner already holds (state
// copies and recorded frames). None of them is synchronised: each belongs to one object and is used
// on the thread that builds or loads that object.

#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace Kinemor
{
namespace memory
{
class Allocator
{
public:
    // size bytes aligned to align (a power of two), or null when the memory cannot be had.
    virtual void* Allocate(size_t size, size_t align) = 0;
    // Gives a block of Allocate back; null is ignored. Bump allocators ignore it.
    virtual void Deallocate(void* block) = 0;

protected:
    // Owners destroy allocators by their own type: the interface has exactly the two operations.
    ~Allocator() = default;
};

// Bump allocation in a chain of blocks taken from the engine heap under label "Animation". Nothing
// is given back on its own: Reset frees every block at once, which the owner does when it is
// destroyed and before it replaces its constant.
class ChainedAllocator final : public Allocator
{
public:
    // One engine allocation: this header, then the data area at the first multiple of 16 after it.
    struct Block
    {
        Block* next;
        uint8_t* data;
        size_t capacity;
    };

    explicit ChainedAllocator(size_t blockSize = 4096) : m_BlockSize(blockSize) {}
    ~ChainedAllocator() { Reset(); }
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    // Set by the owner before first use; blocks made later take the new size.
    void SetBlockSize(size_t blockSize) { m_BlockSize = blockSize; }
    size_t GetBlockSize() const { return m_BlockSize; }

    // The first request makes the first block, of max(size, block size). Later requests that do not
    // fit the current block with align - 1 bytes to spare open a new block of max(size, block size).
    // Null (the chain as it was) when the block cannot be had. The bump itself is inline.
    void* Allocate(size_t size, size_t align) override
    {
        const size_t slack = align ? align - 1 : 0;
        const size_t left = m_End - m_Cursor; // 0 without a block
        if (m_Current && slack <= left && size <= left - slack)
        {
            uint8_t* result = reinterpret_cast<uint8_t*>((uintptr_t(m_Cursor) + slack) & ~uintptr_t(slack));
            m_Cursor = result + size;
            return result;
        }
        return AllocateInNewBlock(size, align);
    }
    void Deallocate(void*) override {}

    // Room for a whole constant of known size before it is read: size 0 does nothing; without a
    // block it makes the first one of exactly size bytes, else it links a new one of
    // max(size, block size). The cursor moves to the new block's data. False when the block cannot
    // be had (the chain as it was).
    bool Reserve(size_t size);

    // Frees every block; the allocator is empty again.
    void Reset();

    const Block* GetHead() const { return m_Head; }
    const Block* GetCurrent() const { return m_Current; }
    const uint8_t* GetCursor() const { return m_Cursor; }
    size_t GetBlockCount() const;

private:
    // A block of the given data capacity linked after the current one (or as the head) and made
    // current with the cursor at its data start; null when the engine heap refuses it.
    Block* AppendBlock(size_t capacity);
    // The request when the current block (if any) cannot hold it.
    void* AllocateInNewBlock(size_t size, size_t align);

    Block* m_Head = nullptr;
    Block* m_Current = nullptr;
    uint8_t* m_Cursor = nullptr;
    uint8_t* m_End = nullptr; // the current block's data end
    size_t m_BlockSize;
};

// Straight engine allocation and release under the owner's label.
class KinemorAllocator final : public Allocator
{
public:
    explicit KinemorAllocator(MemoryLabel label) : m_Label(label) {}

    void* Allocate(size_t size, size_t align) override;
    void Deallocate(void* block) override;
    MemoryLabel GetLabel() const { return m_Label; }

private:
    MemoryLabel m_Label;
};

// Bump allocation inside a buffer it does not own. When it answers null the owner replaces the
// buffer and starts again.
class InPlaceAllocator final : public Allocator
{
public:
    InPlaceAllocator(void* buffer, size_t capacity)
        : m_Cursor(static_cast<uint8_t*>(buffer)), m_Buffer(static_cast<uint8_t*>(buffer)), m_Capacity(capacity)
    {
    }

    // Null, the cursor unchanged, when the aligned request would end past the buffer.
    void* Allocate(size_t size, size_t align) override;
    void Deallocate(void*) override {}

    const uint8_t* GetCursor() const { return m_Cursor; }
    size_t GetUsed() const { return size_t(m_Cursor - m_Buffer); }

private:
    uint8_t* m_Cursor;
    uint8_t* m_Buffer;
    size_t m_Capacity;
};

// count default-constructed records of T from the allocator, aligned to at least alignof(T); null
// for a count of 0, a size that overflows, or a refused allocation. Blob records are trivially
// destructible: they go with their memory.
template<class T>
T* NewArray(Allocator& allocator, size_t count, size_t align = alignof(T))
{
    static_assert(std::is_trivially_destructible<T>::value, "blob records are dropped with their memory");
    if (count == 0 || count > SIZE_MAX / sizeof(T))
        return nullptr;
    void* block = allocator.Allocate(count * sizeof(T), align > alignof(T) ? align : alignof(T));
    if (!block)
        return nullptr;
    T* elements = static_cast<T*>(block);
    for (size_t index = 0; index < count; ++index)
        new (elements + index) T();
    return elements;
}

template<class T>
T* New(Allocator& allocator)
{
    return NewArray<T>(allocator, 1);
}
} // namespace memory
} // namespace Kinemor

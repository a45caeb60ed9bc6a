#include "Runtime/Animator/Kinemor/Memory.h"

#include "Runtime/Core/Memory/MemoryManager.h"

namespace Kinemor
{
namespace memory
{
namespace
{
const size_t kBlockAlignment = 16;

inline uintptr_t RoundUp(uintptr_t value, size_t align)
{
    return (value + (align - 1)) & ~uintptr_t(align - 1);
}

// The data capacity a fresh block needs to serve size bytes at align: its data start is 16-aligned,
// so only a wider alignment can cost more than the request. 0 when that overflows.
size_t CapacityFor(size_t size, size_t align)
{
    const size_t extra = align > kBlockAlignment ? align - kBlockAlignment : 0;
    return size > SIZE_MAX - extra ? 0 : size + extra;
}
} // namespace

size_t ChainedAllocator::GetBlockCount() const
{
    size_t count = 0;
    for (const Block* block = m_Head; block; block = block->next)
        ++count;
    return count;
}

ChainedAllocator::Block* ChainedAllocator::AppendBlock(size_t capacity)
{
    // The header, the padding to the next multiple of 16 and the capacity.
    const size_t overhead = sizeof(Block) + kBlockAlignment - 1;
    if (capacity == 0 || capacity > SIZE_MAX - overhead)
        return nullptr;
    void* memory = MemAlloc(capacity + overhead, kBlockAlignment, kMemAnimation, kAllocateOptionNone, "", __LINE__);
    if (!memory)
        return nullptr;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->data = reinterpret_cast<uint8_t*>(RoundUp(uintptr_t(memory) + sizeof(Block), kBlockAlignment));
    block->capacity = capacity;
    if (m_Current)
        m_Current->next = block;
    else
        m_Head = block;
    m_Current = block;
    m_Cursor = block->data;
    m_End = block->data + capacity;
    return block;
}

void* ChainedAllocator::AllocateInNewBlock(size_t size, size_t align)
{
    if (align == 0)
        align = 1;
    const size_t needed = CapacityFor(size, align);
    if (needed == 0 && size != 0)
        return nullptr;
    if (!AppendBlock(needed > m_BlockSize ? needed : m_BlockSize))
        return nullptr;
    // A fresh block's data start is 16-aligned and its capacity covers the wider alignments.
    uint8_t* result = reinterpret_cast<uint8_t*>(RoundUp(uintptr_t(m_Cursor), align));
    m_Cursor = result + size;
    return result;
}

bool ChainedAllocator::Reserve(size_t size)
{
    if (size == 0)
        return true;
    const size_t capacity = !m_Current || size > m_BlockSize ? size : m_BlockSize;
    return AppendBlock(capacity) != nullptr;
}

void ChainedAllocator::Reset()
{
    Block* block = m_Head;
    while (block)
    {
        Block* next = block->next;
        MemFree(block, kMemAnimation);
        block = next;
    }
    m_Head = m_Current = nullptr;
    m_Cursor = m_End = nullptr;
}

void* KinemorAllocator::Allocate(size_t size, size_t align)
{
    return MemAlloc(size, align < kBlockAlignment ? kBlockAlignment : align, m_Label, kAllocateOptionNone, "", __LINE__);
}

void KinemorAllocator::Deallocate(void* block)
{
    MemFree(block, m_Label);
}

void* InPlaceAllocator::Allocate(size_t size, size_t align)
{
    if (align == 0)
        align = 1;
    const uintptr_t result = RoundUp(uintptr_t(m_Cursor), align);
    const uintptr_t end = uintptr_t(m_Buffer) + m_Capacity;
    if (result < uintptr_t(m_Cursor) || result > end || size > end - result)
        return nullptr;
    m_Cursor = reinterpret_cast<uint8_t*>(result) + size;
    return reinterpret_cast<void*>(result);
}
} // namespace memory
} // namespace Kinemor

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
}

IphoneNewLabelAllocator::IphoneNewLabelAllocator(const char* name) : BaseAllocator(name)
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

void* IphoneNewLabelAllocator::Allocate(size_t size, size_t alignment)
{
    if (!CheckAllocationRequest(size, alignment, m_Name))
        return nullptr;
    void* block = SystemAllocate(size, alignment);
    if (block != nullptr && !m_Blocks.Set(block))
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
    m_Blocks.Clear(block);
    std::free(block);
}

bool IphoneNewLabelAllocator::TryDeallocate(void* block)
{
    if (!m_Blocks.Clear(block))
        return false;
    std::free(block);
    return true;
}

bool IphoneNewLabelAllocator::Contains(const void* block)
{
    return m_Blocks.Test(block);
}

size_t IphoneNewLabelAllocator::GetSystemBlockSize(const void* block)
{
    if (!Contains(block))
        return 0;
    return malloc_usable_size(const_cast<void*>(block));
}

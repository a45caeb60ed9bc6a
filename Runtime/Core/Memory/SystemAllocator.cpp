#include "Runtime/Core/Memory/SystemAllocator.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace
{
// The system heap's own alignment; larger alignments go through posix_memalign.
const size_t kSystemHeapAlignment = 16;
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
    if (alignment > kSystemHeapAlignment)
    {
        // The system's realloc keeps only its own alignment: move the block by hand.
        void* moved = Allocate(size, alignment);
        if (moved == nullptr)
            return nullptr;
        const size_t oldSize = malloc_usable_size(block);
        std::memcpy(moved, block, oldSize < size ? oldSize : size);
        Deallocate(block);
        return moved;
    }
    m_Blocks.Clear(block);
    void* moved = std::realloc(block, size);
    if (moved == nullptr)
    {
        m_Blocks.Set(block);
        return nullptr;
    }
    if (!m_Blocks.Set(moved))
    {
        std::free(moved);
        return nullptr;
    }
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

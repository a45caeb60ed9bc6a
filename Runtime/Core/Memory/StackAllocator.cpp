#include "Runtime/Core/Memory/StackAllocator.h"

#include <cstring>
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/Align.h"

StackAllocator::StackAllocator(size_t blockSize, const char* name)
    : BaseAllocator(name)
    , m_Block(static_cast<char*>(LowLevelAllocator::Malloc(blockSize)))
    , m_BlockSize(m_Block ? blockSize : 0)
    , m_Top(nullptr)
    , m_LiveBytes(0)
    , m_LiveCount(0)
{
    m_ReservedBytes = m_BlockSize;
}

StackAllocator::~StackAllocator()
{
    while (m_Top != nullptr)
        Deallocate(m_Top);
    LowLevelAllocator::Free(m_Block);
}

inline size_t StackAllocator::HeaderSpace(size_t alignment)
{
    return AlignUp<uintptr_t>(kHeaderWords * sizeof(void*), alignment);
}

inline uintptr_t StackAllocator::FreePosition() const
{
    if (m_Top == nullptr)
        return reinterpret_cast<uintptr_t>(m_Block);
    return reinterpret_cast<uintptr_t>(m_Top) + SizeOf(m_Top);
}

inline void StackAllocator::AddLive(size_t size, ptrdiff_t count)
{
    // Only the owning thread writes the counters; others may read them.
    m_LiveBytes.store(m_LiveBytes.load(std::memory_order_relaxed) + size, std::memory_order_relaxed);
    m_LiveCount.store(m_LiveCount.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
}

size_t StackAllocator::GetAllocatedBytesWithOverhead()
{
    return m_LiveBytes.load(std::memory_order_relaxed) +
           m_LiveCount.load(std::memory_order_relaxed) * kHeaderWords * sizeof(void*);
}

void* StackAllocator::Allocate(size_t size, size_t alignment)
{
    if (!CheckAllocationRequest(size, alignment, m_Name))
        return nullptr;
    const size_t headerSpace = HeaderSpace(alignment);
    const size_t total = AlignUp<uintptr_t>(size + headerSpace, alignment);
    const uintptr_t blockEnd = reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize;
    uintptr_t start = AlignUp<uintptr_t>(FreePosition(), alignment);
    const bool fits = start >= reinterpret_cast<uintptr_t>(m_Block) && start < blockEnd && total < blockEnd - start;
    if (!fits)
    {
        void* region = MemAlloc(total, alignment, kMemTempOverflow, kAllocateOptionNone, "", __LINE__);
        if (region == nullptr)
            return nullptr;
        start = reinterpret_cast<uintptr_t>(region);
    }
    char* user = reinterpret_cast<char*>(start + headerSpace);
    SizeWord(user) = size << 1;
    PreviousTop(user) = m_Top;
    RegionStart(user) = reinterpret_cast<char*>(start);
    m_Top = user;
    AddLive(size, 1);
    return user;
}

inline void StackAllocator::ReleaseRegion(char* user)
{
    AddLive(0 - SizeOf(user), -1);
    if (!IsInStackBlock(user))
        MemFree(RegionStart(user), kMemTempOverflow);
}

inline void StackAllocator::PopTop()
{
    do
    {
        char* top = m_Top;
        m_Top = PreviousTop(top);
        ReleaseRegion(top);
    } while (m_Top != nullptr && (SizeWord(m_Top) & 1) != 0);
}

void StackAllocator::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    if (block == m_Top)
        PopTop();
    else
        SizeWord(block) |= 1;
}

void* StackAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    if (!CheckAllocationRequest(size, alignment, m_Name))
        return nullptr;
    char* user = static_cast<char*>(block);
    const size_t oldSize = SizeOf(user);
    const uintptr_t address = reinterpret_cast<uintptr_t>(user);
    const bool isTop = user == m_Top;

    if ((oldSize >= size || isTop) && IsInStackBlock(user) && (address & (alignment - 1)) == 0)
    {
        // Room up to the block end, seen from this block: for the top its own bytes count too.
        const uintptr_t blockEnd = reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize;
        const uintptr_t freePosition = AlignUp<uintptr_t>(FreePosition(), alignment);
        const size_t room = (freePosition <= blockEnd ? blockEnd - freePosition : 0) + oldSize;
        if (size < room)
        {
            SizeWord(user) = (size << 1) | (SizeWord(user) & 1);
            AddLive(size - oldSize, 0);
            return user;
        }
    }

    if (!IsInStackBlock(user))
    {
        // An overflow region is resized in place of a copy; its chain link moves with it.
        const size_t headerSpace = HeaderSpace(alignment);
        char* oldStart = RegionStart(user);
        const size_t offset = static_cast<size_t>(user - oldStart);
        if (offset == headerSpace)
        {
            // The link that names the block is found before the region moves: a block missing from
            // the chain is refused untouched instead of leaving the chain pointing at freed memory.
            char* above = nullptr;
            if (m_Top != user)
            {
                above = m_Top;
                while (above != nullptr && PreviousTop(above) != user)
                    above = PreviousTop(above);
                if (above == nullptr)
                {
                    WriteLogEntry("Allocation no found in temp allocation list", 0, "", __LINE__, kLogModeOutOfMemory);
                    return nullptr;
                }
            }
            char* region = static_cast<char*>(MemRealloc(oldStart, AlignUp<uintptr_t>(size + headerSpace, alignment), alignment,
                                                         kMemTempOverflow, kAllocateOptionNone, "", __LINE__));
            if (region == nullptr)
                return nullptr;
            char* moved = region + headerSpace;
            SizeWord(moved) = (size << 1) | (SizeWord(moved) & 1);
            RegionStart(moved) = region;
            AddLive(size - oldSize, 0);
            if (above == nullptr)
                m_Top = moved;
            else
                PreviousTop(above) = moved;
            return moved;
        }
    }

    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, user, oldSize < size ? oldSize : size);
    Deallocate(user);
    return moved;
}

bool StackAllocator::Contains(const void* block)
{
    if (m_Top == nullptr)
        return false;
    if (block == m_Top || IsInStackBlock(block))
        return true;
    // Overflow allocations form an unbroken run at the top of the chain.
    for (char* p = m_Top; p != nullptr && !IsInStackBlock(p); p = PreviousTop(p))
    {
        if (p == block)
            return true;
    }
    return false;
}

size_t StackAllocator::GetPointerSize(const void* block)
{
    return SizeOf(block);
}

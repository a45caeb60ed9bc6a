#pragma once

// The rise of the engine allocators' peaks over what they held when the measure began, summed:
// what a call under test allocated at its worst, from the allocators' own counters.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <vector>

class PeakHeapRise
{
public:
    PeakHeapRise()
    {
        MemoryManager& manager = GetMemoryManager();
        for (int i = 0; i < manager.GetAllocatorCount(); ++i)
            Add(manager.GetAllocator(i));
        Add(manager.GetFallbackAllocator());
    }
    size_t Bytes() const
    {
        size_t rise = 0;
        for (const Entry& entry : m_Entries)
        {
            const size_t peak = entry.allocator->GetPeakAllocatedBytes();
            rise += peak > entry.before ? peak - entry.before : 0;
        }
        return rise;
    }

private:
    struct Entry
    {
        BaseAllocator* allocator;
        size_t before;
    };
    void Add(BaseAllocator* allocator)
    {
        if (!allocator)
            return;
        for (const Entry& entry : m_Entries)
            if (entry.allocator == allocator)
                return;
        allocator->ResetPeakAllocatedBytes();
        m_Entries.push_back(Entry{allocator, allocator->GetAllocatedBytes()});
    }
    std::vector<Entry> m_Entries;
};

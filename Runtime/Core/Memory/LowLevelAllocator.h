#pragma once

// The system-level primitive the heap allocators take their regions from: the system heap with a
// 16-byte prefix that records the region's size, so the system heap's 16-byte alignment is kept.
// Thread-safe as the system heap is; each call returns null when the system does.
// Malloc, Free and GetSize are inline: they sit on the allocation path of every default-allocator block.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace LowLevelAllocator
{
const size_t kPrefix = 16;

inline void* Malloc(size_t size)
{
    if (size > SIZE_MAX - kPrefix)
        return nullptr;
    char* region = static_cast<char*>(std::malloc(size + kPrefix));
    if (region == nullptr)
        return nullptr;
    std::memcpy(region, &size, sizeof(size));
    return region + kPrefix;
}

// count * size bytes, zero-filled; null when the product wraps.
void* Calloc(size_t count, size_t size);
void* Realloc(void* block, size_t size);

inline void Free(void* block)
{
    if (block != nullptr)
        std::free(static_cast<char*>(block) - kPrefix);
}

// The size recorded for a region of this primitive.
inline size_t GetSize(const void* block)
{
    size_t size;
    std::memcpy(&size, static_cast<const char*>(block) - kPrefix, sizeof(size));
    return size;
}
// The bytes the region can hold without moving (at least its recorded size).
size_t GetCapacity(const void* block);
}

#pragma once

// The system-level primitive the heap allocators take their regions from: the system heap with a
// 16-byte prefix that records the region's size, so the system heap's 16-byte alignment is kept.
// Thread-safe as the system heap is; each call returns null when the system does.

#include <cstddef>

namespace LowLevelAllocator
{
void* Malloc(size_t size);
// count * size bytes, zero-filled; null when the product wraps.
void* Calloc(size_t count, size_t size);
void* Realloc(void* block, size_t size);
void Free(void* block);
// The size recorded for a region of this primitive.
size_t GetSize(const void* block);
}

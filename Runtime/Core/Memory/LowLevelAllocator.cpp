#include "Runtime/Core/Memory/LowLevelAllocator.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace LowLevelAllocator
{
void* Calloc(size_t count, size_t size)
{
    if (size != 0 && count > (SIZE_MAX - kPrefix) / size)
        return nullptr;
    const size_t total = count * size;
    char* region = static_cast<char*>(std::calloc(1, total + kPrefix));
    if (region == nullptr)
        return nullptr;
    std::memcpy(region, &total, sizeof(total));
    return region + kPrefix;
}

void* Realloc(void* block, size_t size)
{
    if (block == nullptr)
        return Malloc(size);
    if (size > SIZE_MAX - kPrefix)
        return nullptr;
    char* region = static_cast<char*>(std::realloc(static_cast<char*>(block) - kPrefix,
                                                   size + kPrefix));
    if (region == nullptr)
        return nullptr;
    std::memcpy(region, &size, sizeof(size));
    return region + kPrefix;
}

size_t GetCapacity(const void* block)
{
    void* region = const_cast<char*>(static_cast<const char*>(block) - kPrefix);
    const size_t usable = malloc_usable_size(region);
    const size_t recorded = GetSize(block);
    return usable > kPrefix && usable - kPrefix > recorded ? usable - kPrefix : recorded;
}
}

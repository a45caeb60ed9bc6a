#include "Runtime/Core/Memory/LowLevelAllocator.h"

#include <cstdlib>
#include <cstring>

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

size_t GetSize(const void* block)
{
    size_t size;
    std::memcpy(&size, static_cast<const char*>(block) - kPrefix, sizeof(size));
    return size;
}
}

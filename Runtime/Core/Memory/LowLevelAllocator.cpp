#include "Runtime/Core/Memory/LowLevelAllocator.h"

#include <cstdlib>
#include <cstring>

namespace
{
const size_t kLowLevelPrefix = 16;
}

namespace LowLevelAllocator
{
void* Malloc(size_t size)
{
    if (size > SIZE_MAX - kLowLevelPrefix)
        return nullptr;
    char* region = static_cast<char*>(std::malloc(size + kLowLevelPrefix));
    if (region == nullptr)
        return nullptr;
    std::memcpy(region, &size, sizeof(size));
    return region + kLowLevelPrefix;
}

void* Calloc(size_t count, size_t size)
{
    if (size != 0 && count > (SIZE_MAX - kLowLevelPrefix) / size)
        return nullptr;
    const size_t total = count * size;
    char* region = static_cast<char*>(std::calloc(1, total + kLowLevelPrefix));
    if (region == nullptr)
        return nullptr;
    std::memcpy(region, &total, sizeof(total));
    return region + kLowLevelPrefix;
}

void* Realloc(void* block, size_t size)
{
    if (block == nullptr)
        return Malloc(size);
    if (size > SIZE_MAX - kLowLevelPrefix)
        return nullptr;
    char* region = static_cast<char*>(std::realloc(static_cast<char*>(block) - kLowLevelPrefix,
                                                   size + kLowLevelPrefix));
    if (region == nullptr)
        return nullptr;
    std::memcpy(region, &size, sizeof(size));
    return region + kLowLevelPrefix;
}

void Free(void* block)
{
    if (block != nullptr)
        std::free(static_cast<char*>(block) - kLowLevelPrefix);
}

size_t GetSize(const void* block)
{
    size_t size;
    std::memcpy(&size, static_cast<const char*>(block) - kLowLevelPrefix, sizeof(size));
    return size;
}
}

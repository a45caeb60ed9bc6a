#include "Runtime/Core/Containers/IntHashMap.h"

#include "Runtime/Core/Memory/MemoryManager.h"

void* IntHashMapDetail::AllocateBuckets(size_t bytes)
{
    return MemAlloc(bytes, kDefaultMemoryAlignment, kMemSTL, kAllocateOptionNone, "", __LINE__);
}

void IntHashMapDetail::FreeBuckets(void* buckets)
{
    MemFree(buckets, kMemSTL);
}

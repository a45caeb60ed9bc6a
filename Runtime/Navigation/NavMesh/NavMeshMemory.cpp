#include "Runtime/Navigation/NavMesh/NavMeshMemory.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Navigation/NavMesh/NavMeshTypes.h"

namespace
{
NavMeshAllocationHook g_AllocationHook = nullptr;
}

void* NavMeshAlloc(size_t size)
{
    if (g_AllocationHook != nullptr && !g_AllocationHook(size))
        return nullptr;
    return MemAlloc(size != 0 ? size : 1, kNavMeshAlignment, kMemNavigation, kAllocateOptionReturnNullIfOutOfMemory,
                    "", __LINE__);
}

void* NavMeshRealloc(void* block, size_t size)
{
    if (g_AllocationHook != nullptr && !g_AllocationHook(size))
        return nullptr;
    return MemRealloc(block, size != 0 ? size : 1, kNavMeshAlignment, kMemNavigation,
                      kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
}

void NavMeshFree(void* block)
{
    MemFree(block, kMemNavigation);
}

void SetNavMeshAllocationHook(NavMeshAllocationHook hook)
{
    g_AllocationHook = hook;
}

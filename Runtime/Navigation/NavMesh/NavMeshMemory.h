#pragma once

// Every block of the navigation runtime comes from the engine allocator under the label
// Navigation, 16-byte aligned; a block that cannot be had comes back null and the caller reports
// out of memory. Any thread may call these.

#include <cstddef>

void* NavMeshAlloc(size_t size);
// Null block: an allocation. Null when the block cannot be had; the old block stays valid.
void* NavMeshRealloc(void* block, size_t size);
void NavMeshFree(void* block);

// For the tests of the runtime's out-of-memory paths: while set, each allocation or reallocation
// asks the hook first and fails (null) when it answers false. Set and cleared on one thread while
// no other thread uses the runtime.
typedef bool (*NavMeshAllocationHook)(size_t size);
void SetNavMeshAllocationHook(NavMeshAllocationHook hook);

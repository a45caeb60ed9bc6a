#include "Runtime/Physics/PhysicsKitAdapters.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
const size_t kKitAlignment = 16;
}

void* PhysicsKitAllocator::mallocDEBUG(size_t size, const char*, int) { return malloc(size); }

void* PhysicsKitAllocator::malloc(size_t size) { return MemAlloc(size, kKitAlignment, kMemPhysics); }

void* PhysicsKitAllocator::realloc(void* memory, size_t size) { return MemRealloc(memory, size, kKitAlignment, kMemPhysics); }

void PhysicsKitAllocator::free(void* memory) { MemFree(memory, kMemPhysics); }

void ErrorStream::reportError(NxErrorCode code, const char* message, const char* file, int line)
{
    if (code == NXE_DB_WARNING)
        return;
    WriteLogEntry(message, 0, file ? file : "", line, kLogModeError);
}

NxAssertResponse ErrorStream::reportAssertViolation(const char* message, const char* file, int line)
{
    WriteLogEntry(message, 0, file ? file : "", line, kLogModeAssert);
    return NX_AR_CONTINUE;
}

void ErrorStream::print(const char* message) { WriteLogEntry(message, 0, "", 0, kLogModeLog); }

#pragma once

// The two objects the physics kit calls back into the engine through: every kit allocation goes
// to the engine allocator under the label Physics with 16-byte alignment, and every kit message
// goes to the engine log.

#include "Platform/PhysicsKit/NxPhysics.h"

// The kit's allocator: label Physics, 16-byte alignment for allocation and reallocation; the
// debug variant is served like the plain one. Thread-safe (the engine allocator is).
class PhysicsKitAllocator : public NxUserAllocator
{
public:
    void* mallocDEBUG(size_t size, const char* fileName, int line) override;
    void* malloc(size_t size) override;
    void* realloc(void* memory, size_t size) override;
    void free(void* memory) override;
};

// The kit's output stream: debug warnings (code 206) are dropped, other errors are logged as
// errors with the kit's file and line, assertions as asserts (answering "continue"), prints as
// plain log lines without a file.
class ErrorStream : public NxUserOutputStream
{
public:
    void reportError(NxErrorCode code, const char* message, const char* file, int line) override;
    NxAssertResponse reportAssertViolation(const char* message, const char* file, int line) override;
    void print(const char* message) override;
};

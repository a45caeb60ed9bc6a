// Global operator new and delete of the whole process go through the memory manager (label
// "NewDelete", 16-byte alignment). Sanitizer builds keep the sanitizer's own operators, which
// interpose on these anyway and check new/delete pairing.

#include <new>
#include "Runtime/Core/Memory/MemoryManager.h"

#if !defined(VOREL_SANITIZER_BUILD)

namespace
{
void* AllocateOrThrow(size_t size, bool array)
{
    void* block = array ? OverloadedNewArray(size) : OverloadedNew(size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void* AllocateAligned(size_t size, std::align_val_t alignment)
{
    return MemAlloc(size != 0 ? size : 4, static_cast<size_t>(alignment), kMemNewDelete, kAllocateOptionNone,
                    "Overloaded New", 0);
}
}

void* operator new(size_t size) { return AllocateOrThrow(size, false); }
void* operator new[](size_t size) { return AllocateOrThrow(size, true); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return OverloadedNew(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return OverloadedNewArray(size); }

void* operator new(size_t size, std::align_val_t alignment)
{
    void* block = AllocateAligned(size, alignment);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}
void* operator new[](size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, alignment);
}

void operator delete(void* block) noexcept { OverloadedDelete(block); }
void operator delete[](void* block) noexcept { OverloadedDeleteArray(block); }
void operator delete(void* block, size_t) noexcept { OverloadedDelete(block); }
void operator delete[](void* block, size_t) noexcept { OverloadedDeleteArray(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { OverloadedDelete(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { OverloadedDeleteArray(block); }
void operator delete(void* block, std::align_val_t) noexcept { OverloadedDelete(block); }
void operator delete[](void* block, std::align_val_t) noexcept { OverloadedDeleteArray(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { OverloadedDelete(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { OverloadedDeleteArray(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { OverloadedDelete(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { OverloadedDeleteArray(block); }

#endif

bool GlobalNewDeleteUsesMemoryManager()
{
#if defined(VOREL_SANITIZER_BUILD)
    return false;
#else
    return true;
#endif
}

#pragma once

// The allocator behind global new and delete: blocks come straight from the system heap. It keeps
// a pointer bitmap of the blocks it handed out, so Contains answers for any address without asking
// the system heap about memory it may not own. Thread-safe without a lock (the bitmap is atomic).

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/PointerBitmap.h"

class IphoneNewLabelAllocator final : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name);
    ~IphoneNewLabelAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* block) override;
    bool TryDeallocate(void* block) override;
    size_t GetPointerSize(const void* block) override { return GetSystemBlockSize(block); }

    // The usable size of a block this allocator handed out; 0 for any other address.
    size_t GetSystemBlockSize(const void* block);

private:
    // Inline: it sits on the path of every global new (defined in the source file, used only there).
    static inline void* SystemAllocate(size_t size, size_t alignment);

    PointerBitmap m_Blocks;
};

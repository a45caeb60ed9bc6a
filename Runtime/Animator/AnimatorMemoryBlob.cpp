#include "Runtime/Animator/AnimatorMemoryBlob.h"

#include "Runtime/Objects/Serialize/BlobBuilder.h"

#include <cstring>

void WriteAnimatorMemoryBlob(AnimatorMemory& memory, DynamicArray<uint8_t>& bytes)
{
    bytes.clear();
    BlobBuilder builder(bytes);
    builder.WriteRoot(memory);
}

AnimatorMemory* CompactAnimatorMemoryTree(AnimatorMemory& memory, Kinemor::memory::Allocator& allocator,
                                          size_t& size)
{
    DynamicArray<uint8_t> bytes(kMemDynamicArray);
    WriteAnimatorMemoryBlob(memory, bytes);
    void* block = allocator.Allocate(bytes.size(), 16);
    if (!block)
        return nullptr;
    std::memcpy(block, bytes.data(), bytes.size());
    size = bytes.size();
    return static_cast<AnimatorMemory*>(block);
}

bool CompactAnimatorMemory(AnimatorMemory*& memory, ControllerMemory*& controllerMemory, int32_t& compactedSize,
                           Kinemor::memory::Allocator& allocator)
{
    if (!memory || compactedSize != 0)
        return false;
    size_t size = 0;
    AnimatorMemory* block = CompactAnimatorMemoryTree(*memory, allocator, size);
    if (!block)
        return false;
    // The old tree goes record by record; the evaluation reads its controller memory from the block.
    DestroyControllerMemory(controllerMemory, allocator);
    DestroyAnimatorMemory(memory, allocator);
    memory = block;
    controllerMemory = block->m_ControllerMemory.Get();
    compactedSize = int32_t(size);
    return true;
}

bool RewriteAnimatorMemory(AnimatorMemory*& memory, ControllerMemory*& controllerMemory, int32_t& compactedSize,
                           const AnimatorMemory& frame, size_t frameSize, Kinemor::memory::Allocator& allocator)
{
    if (!memory || compactedSize <= 0 || frameSize == 0)
        return false;
    // The frame is a blob of the same layout: copying it is the in-place rewrite.
    if (frameSize <= size_t(compactedSize))
        std::memcpy(memory, &frame, frameSize);
    else
    {
        void* block = allocator.Allocate(frameSize, 16);
        if (!block)
            return false;
        std::memcpy(block, &frame, frameSize);
        allocator.Deallocate(memory);
        memory = static_cast<AnimatorMemory*>(block);
        compactedSize = int32_t(frameSize);
    }
    controllerMemory = memory->m_ControllerMemory.Get();
    return true;
}

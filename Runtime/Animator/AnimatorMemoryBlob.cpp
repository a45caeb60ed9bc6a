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

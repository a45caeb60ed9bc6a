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

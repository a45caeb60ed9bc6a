#include "Runtime/Objects/Serialize/BlobBuilder.h"

namespace BlobBuilderDetail
{
bool IsWidePointerTarget(int targetPlatform)
{
    return targetPlatform == 19 || targetPlatform == 22 || targetPlatform == 24 || targetPlatform == 25;
}


size_t RoundUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}
}

BlobBuilder::BlobBuilder(std::vector<uint8_t>& output, uint32_t transferFlags, int targetPlatform)
    : m_Flags(transferFlags), m_UserData(0), m_Vector(&output), m_Array(nullptr), m_TargetPlatform(targetPlatform),
      m_ReserveNext(true), m_WidePointers(BlobBuilderDetail::IsWidePointerTarget(targetPlatform)),
      m_SwapBytes((transferFlags & kTransferSwapEndianess) != 0)
{
}

BlobBuilder::BlobBuilder(DynamicArray<uint8_t>& output, uint32_t transferFlags, int targetPlatform)
    : m_Flags(transferFlags), m_UserData(0), m_Vector(nullptr), m_Array(&output), m_TargetPlatform(targetPlatform),
      m_ReserveNext(true), m_WidePointers(BlobBuilderDetail::IsWidePointerTarget(targetPlatform)),
      m_SwapBytes((transferFlags & kTransferSwapEndianess) != 0)
{
}

void BlobBuilder::GrowOutput(size_t size)
{
    if (m_Vector)
    {
        // The output grows to exactly what the blob needs.
        m_Vector->reserve(size);
        m_Vector->resize(size, 0);
        return;
    }
    if (size > m_Array->capacity())
        m_Array->Reserve(size > 2 * m_Array->capacity() ? size : 2 * m_Array->capacity());
    m_Array->resize(size, 0);
}

void BlobBuilder::Reserve(size_t size, const void* source, size_t alignment)
{
    const size_t start = BlobBuilderDetail::RoundUp(OutputSize(), alignment);
    m_Contexts.push_back(Context{int32_t(start), 0, source, int32_t(size)});
    // The alignment gap is zero-filled.
    GrowOutput(start + size);
    m_ReserveNext = false;
}

void BlobBuilder::AdvanceTo(size_t alignment)
{
    Context& context = m_Contexts.back();
    const size_t position = BlobBuilderDetail::RoundUp(size_t(context.offset + context.cursor), alignment);
    context.cursor = int32_t(position - size_t(context.offset));
}

void BlobBuilder::BeginOffsetPtr(bool notNull, OffsetPtrRecord* record, size_t alignment)
{
    m_ReserveNext = notNull;
    const size_t slotSize = PointerSlotSize();
    AdvanceTo(slotSize); // slots sit where the target platform's structures keep them
    Context& context = m_Contexts.back();
    const size_t target = BlobBuilderDetail::RoundUp(OutputSize(), alignment);
    const size_t slot = size_t(context.offset + context.cursor);
    const int64_t distance = notNull ? int64_t(target) - int64_t(slot) : 0;
    uint8_t* out = OutputData() + slot;
    if (UsesHostLayout())
    {
        // The running platform's OffsetPtr: one 64-bit distance.
        uint8_t bytes[8];
        std::memcpy(bytes, &distance, 8);
        if (m_SwapBytes)
            for (int i = 0; i < 4; ++i)
                std::swap(bytes[i], bytes[7 - i]);
        std::memcpy(out, bytes, 8);
    }
    else if (!m_WidePointers)
    {
        int32_t value = int32_t(distance);
        uint8_t bytes[4];
        std::memcpy(bytes, &value, 4);
        if (m_SwapBytes)
        {
            std::swap(bytes[0], bytes[3]);
            std::swap(bytes[1], bytes[2]);
        }
        std::memcpy(out, bytes, 4);
    }
    else
    {
        uint64_t value = uint64_t(uint32_t(distance));
        uint8_t bytes[8];
        std::memcpy(bytes, &value, 8);
        if (m_SwapBytes)
            for (int i = 0; i < 4; ++i)
                std::swap(bytes[i], bytes[7 - i]);
        std::memcpy(out, bytes, 8);
    }
    if (record)
    {
        if (notNull)
            *record = OffsetPtrRecord{uint32_t(slot), uint32_t(target), uint32_t(OutputSize())};
        else
            *record = OffsetPtrRecord{0xFFFFF, 0xFFFFF, 0xFFFFF};
    }
    context.cursor += int32_t(slotSize);
}

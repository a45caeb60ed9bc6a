#pragma once

// Builds relocatable blobs: one contiguous byte block in which structures point to each other with
// self-relative offsets (OffsetPtr), so that the block can be copied or loaded anywhere and used in
// place. A transfer-style visitor: a structure's Transfer(BlobBuilder&) visits its fields in order
// and the builder places them; a structure reached through an OffsetPtr gets its own block, sized
// first by a measuring visit (BlobSizer) of the same routine. One builder per blob, one thread.

#include "Runtime/Core/Containers/OffsetPtr.h"
#include "Runtime/Objects/Serialize/SerializeTraits.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <type_traits>
#include <vector>

class BlobBuilder
{
public:
    static const bool kIsReading = false;
    static const bool kIsWriting = true;
    static const bool kIsRemapping = false;
    static const bool kIsTypeTree = false;

    struct Context
    {
        int32_t offset;
        int32_t cursor;
        const void* source;
        int32_t size;
    };

    // Where an offset pointer and its target lie; 0xFFFFF three times for a null pointer.
    struct OffsetPtrRecord
    {
        uint32_t slotPosition;
        uint32_t targetOffset;
        uint32_t outputSizeBefore;
    };

    // The output is borrowed and should be empty. Transfer flag 0x200 writes big-endian values.
    BlobBuilder(std::vector<uint8_t>& output, uint32_t transferFlags = 0, int targetPlatform = -2);

    // Appends a zero-filled block for one structure at the next multiple of alignment and makes it
    // the block being filled.
    void Reserve(size_t size, const void* source, size_t alignment);
    void PopContext() { m_Contexts.pop_back(); }
    // Writes the current pointer slot, aiming it at the next block to be reserved.
    void BeginOffsetPtr(bool notNull, OffsetPtrRecord* record, size_t alignment);
    bool UsesHostLayout() const { return m_TargetPlatform == -2; }
    bool UsesWidePointers() const { return m_WidePointers; }
    // Bytes a pointer slot takes in the target layout; 8-byte slots start at a multiple of 8.
    size_t PointerSlotSize() const { return (m_WidePointers ? 8 : 4) + (UsesHostLayout() ? 4 : 0); }
    BlobBuilder& Self() { return *this; }
    uint32_t GetFlags() const { return m_Flags; }
    bool GetReserveNext() const { return m_ReserveNext; }
    const Context& Top() const { return m_Contexts.back(); }
    size_t ContextDepth() const { return m_Contexts.size(); }

    // A value of sizeof(T) bytes at the next multiple of alignment of the block being filled.
    template<class T>
    void WriteValue(const T& value, size_t alignment = alignof(T));

    // Basic values, nested structures (inline), and offset pointers to structures (own block).
    template<class T>
    void Transfer(T& data, const char* name = "", uint32_t metaFlags = 0);
    template<class T>
    void Transfer(OffsetPtr<T>& pointer, const char* name = "", uint32_t metaFlags = 0);
    // An offset pointer to count elements of T stored one after the other in their own block.
    template<class T>
    void TransferArray(OffsetPtr<T>& pointer, uint32_t count, const char* name = "");
    void Align() {}
    void SetVersion(int) {}

    // The whole blob for a root structure.
    template<class T>
    void WriteRoot(T& root);

private:
    template<class T>
    void TransferStructure(T& data);
    void AdvanceTo(size_t alignment);

    uint32_t m_Flags;
    uint32_t m_UserData;
    std::vector<uint8_t>& m_Output;
    int m_TargetPlatform;
    bool m_ReserveNext;
    bool m_WidePointers;
    bool m_SwapBytes;
    std::deque<Context> m_Contexts;
};

// The measuring visit: the size and alignment a structure takes in a builder's target layout.
class BlobSizer
{
public:
    static const bool kIsReading = false;
    static const bool kIsWriting = false;
    static const bool kIsRemapping = false;
    static const bool kIsTypeTree = false;

    explicit BlobSizer(const BlobBuilder& builder) : m_PointerSlot(builder.PointerSlotSize()) {}

    template<class T>
    void Transfer(T& data, const char* = "", uint32_t = 0)
    {
        if constexpr (std::is_arithmetic<T>::value || std::is_enum<T>::value)
        {
            m_Size = (m_Size + alignof(T) - 1) / alignof(T) * alignof(T) + sizeof(T);
        }
        else
            data.Transfer(*this);
    }
    template<class T>
    void Transfer(OffsetPtr<T>&, const char* = "", uint32_t = 0)
    {
        AddPointerSlot();
    }
    template<class T>
    void TransferArray(OffsetPtr<T>&, uint32_t, const char* = "")
    {
        AddPointerSlot();
    }
    void Align() {}
    void SetVersion(int) {}
    size_t Size() const { return m_Size; }

private:
    void AddPointerSlot()
    {
        m_Size = (m_Size + m_PointerSlot - 1) / m_PointerSlot * m_PointerSlot + m_PointerSlot;
    }

    size_t m_PointerSlot;
    size_t m_Size = 0;
};

template<class T>
void BlobBuilder::WriteValue(const T& value, size_t alignment)
{
    AdvanceTo(alignment);
    Context& context = m_Contexts.back();
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if (m_SwapBytes)
        for (size_t i = 0; i < sizeof(T) / 2; ++i)
            std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
    std::memcpy(m_Output.data() + context.offset + context.cursor, bytes, sizeof(T));
    context.cursor += int32_t(sizeof(T));
}

template<class T>
void BlobBuilder::TransferStructure(T& data)
{
    const bool reserved = m_ReserveNext;
    if (reserved)
    {
        BlobSizer sizer(*this);
        sizer.Transfer(data);
        Reserve(sizer.Size(), &data, alignof(T) > 4 ? 16 : 4);
    }
    data.Transfer(*this);
    if (reserved)
        PopContext();
}

template<class T>
void BlobBuilder::Transfer(T& data, const char*, uint32_t)
{
    if constexpr (std::is_arithmetic<T>::value || std::is_enum<T>::value)
        WriteValue(data);
    else
        TransferStructure(data);
}

template<class T>
void BlobBuilder::Transfer(OffsetPtr<T>& pointer, const char*, uint32_t)
{
    T* target = pointer.Get();
    BeginOffsetPtr(target != nullptr, nullptr, alignof(T) > 4 ? 16 : 4);
    if (target)
        TransferStructure(*target);
}

template<class T>
void BlobBuilder::TransferArray(OffsetPtr<T>& pointer, uint32_t count, const char*)
{
    T* elements = pointer.Get();
    const bool notNull = elements && count;
    const size_t alignment = alignof(T) > 4 ? 16 : 4;
    BeginOffsetPtr(notNull, nullptr, alignment);
    if (!notNull)
        return;
    BlobSizer sizer(*this);
    sizer.Transfer(elements[0]);
    const size_t stride = (sizer.Size() + alignof(T) - 1) / alignof(T) * alignof(T);
    Reserve(stride * count, elements, alignment);
    for (uint32_t index = 0; index < count; ++index)
    {
        m_Contexts.back().cursor = int32_t(stride * index);
        Transfer(elements[index]);
    }
    PopContext();
}

template<class T>
void BlobBuilder::WriteRoot(T& root)
{
    m_ReserveNext = true;
    TransferStructure(root);
}

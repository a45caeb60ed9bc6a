#pragma once

// Builds relocatable blobs: one contiguous byte block in which structures point to each other with
// self-relative offsets (OffsetPtr), so that the block can be copied or loaded anywhere and used in
// place. A transfer-style visitor: a structure's Transfer(BlobBuilder&) visits its fields in order
// and the builder places them; a structure reached through an OffsetPtr gets its own block, sized
// first by a measuring visit (BlobSizer) of the same routine. One builder per blob, one thread.
//
// In the running platform's layout (-2) every record lies as it lies in memory: each field at its
// own alignment, a nested record at its alignment and padded to it, so that a copied blob reads in
// place as the same records. Other layouts take the alignment of a record from its fields (records
// declared 16-aligned stay 16-aligned).

#include "Runtime/Core/Containers/DynamicArray.h"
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
    // The same into the engine's labelled array, which grows geometrically.
    BlobBuilder(DynamicArray<uint8_t>& output, uint32_t transferFlags = 0, int targetPlatform = -2);

    // Appends a zero-filled block for one structure at the next multiple of alignment and makes it
    // the block being filled.
    void Reserve(size_t size, const void* source, size_t alignment);
    void PopContext() { m_Contexts.pop_back(); }
    // Writes the current pointer slot, aiming it at the next block to be reserved.
    void BeginOffsetPtr(bool notNull, OffsetPtrRecord* record, size_t alignment);
    bool UsesHostLayout() const { return m_TargetPlatform == -2; }
    bool UsesWidePointers() const { return m_WidePointers; }
    // Bytes a pointer slot takes in the target layout; slots start at a multiple of their size.
    size_t PointerSlotSize() const { return (m_WidePointers ? 8 : 4) + (UsesHostLayout() ? 4 : 0); }
    BlobBuilder& Self() { return *this; }
    uint32_t GetFlags() const { return m_Flags; }
    bool GetReserveNext() const { return m_ReserveNext; }
    const Context& Top() const { return m_Contexts.back(); }
    size_t ContextDepth() const { return m_Contexts.size(); }
    // The bytes written so far.
    size_t OutputSize() const { return m_Vector ? m_Vector->size() : m_Array->size(); }

    // A value of sizeof(T) bytes at the next multiple of alignment of the block being filled.
    template<class T>
    void WriteValue(const T& value, size_t alignment = alignof(T));

    // Basic values, fixed-capacity arrays and nested structures (inline), and offset pointers to
    // structures (own block).
    template<class T>
    void Transfer(T& data, const char* name = "", uint32_t metaFlags = 0);
    template<class T>
    void Transfer(OffsetPtr<T>& pointer, const char* name = "", uint32_t metaFlags = 0);
    // An offset pointer to count elements of T stored one after the other in their own block.
    template<class T>
    void TransferArray(OffsetPtr<T>& pointer, uint32_t count, const char* name = "");
    // A blob array: its count field (unless shared with an earlier array), then TransferArray.
    template<class T>
    void TransferBlobArray(uint32_t& count, OffsetPtr<T>& data, const char* name = "",
                           BlobArrayCount countMode = kBlobArrayOwnCount);
    void Align() {}
    void SetVersion(int) {}

    // The whole blob for a root structure.
    template<class T>
    void WriteRoot(T& root);

    // Where the block of a record of type T starts: 16 for anything wider than 4, else 4.
    template<class T>
    static size_t BlockAlignment()
    {
        return alignof(T) > 4 ? 16 : 4;
    }

private:
    template<class T>
    void TransferStructure(T& data);
    // The fields of a record (a basic value target writes itself).
    template<class T>
    void TransferFields(T& data);
    template<class T>
    size_t RecordAlignment(T& data);
    void AdvanceTo(size_t alignment);
    uint8_t* OutputData() { return m_Vector ? m_Vector->data() : m_Array->data(); }
    // Zero-filled growth of the output to size bytes.
    void GrowOutput(size_t size);

    uint32_t m_Flags;
    uint32_t m_UserData;
    std::vector<uint8_t>* m_Vector;
    DynamicArray<uint8_t>* m_Array;
    int m_TargetPlatform;
    bool m_ReserveNext;
    bool m_WidePointers;
    bool m_SwapBytes;
    std::deque<Context> m_Contexts;
};

// The measuring visit: the size and alignment a structure takes in a builder's target layout. Fields
// are placed at their alignment; a nested record is placed at its alignment and padded to it.
class BlobSizer
{
public:
    static const bool kIsReading = false;
    static const bool kIsWriting = false;
    static const bool kIsRemapping = false;
    static const bool kIsTypeTree = false;

    explicit BlobSizer(const BlobBuilder& builder)
        : m_PointerSlot(builder.PointerSlotSize()), m_HostLayout(builder.UsesHostLayout())
    {
    }

    template<class T>
    void Transfer(T& data, const char* = "", uint32_t = 0)
    {
        if constexpr (std::is_arithmetic<T>::value || std::is_enum<T>::value)
            Place(sizeof(T), alignof(T));
        else if constexpr (SerializeTraits<T>::kKind == kSerializeStaticArray)
        {
            for (auto& element : data)
                Transfer(element);
        }
        else
        {
            BlobSizer inner(m_PointerSlot, m_HostLayout);
            TransferStructFields(data, inner);
            const size_t alignment = inner.RecordAlignment(alignof(T));
            Place((inner.m_Size + alignment - 1) / alignment * alignment, alignment);
        }
    }
    template<class T>
    void Transfer(OffsetPtr<T>&, const char* = "", uint32_t = 0)
    {
        Place(m_PointerSlot, m_PointerSlot);
    }
    template<class T>
    void TransferArray(OffsetPtr<T>&, uint32_t, const char* = "")
    {
        Place(m_PointerSlot, m_PointerSlot);
    }
    template<class T>
    void TransferBlobArray(uint32_t& count, OffsetPtr<T>& data, const char* = "",
                           BlobArrayCount countMode = kBlobArrayOwnCount)
    {
        if (countMode == kBlobArrayOwnCount)
            Transfer(count);
        TransferArray(data, count);
    }
    void Align() {}
    void SetVersion(int) {}
    size_t Size() const { return m_Size; }
    size_t Alignment() const { return m_Alignment; }

    // The alignment of a record whose fields were measured by this sizer and whose type has the
    // given alignment: the type's own in the running platform's layout (the record lies as in
    // memory), else its fields', with 16-aligned records kept at 16.
    size_t RecordAlignment(size_t typeAlignment) const
    {
        if (m_HostLayout)
            return typeAlignment > m_Alignment ? typeAlignment : m_Alignment;
        return typeAlignment >= 16 && m_Alignment < 16 ? 16 : m_Alignment;
    }

private:
    BlobSizer(size_t pointerSlot, bool hostLayout) : m_PointerSlot(pointerSlot), m_HostLayout(hostLayout) {}

    void Place(size_t size, size_t alignment)
    {
        m_Size = (m_Size + alignment - 1) / alignment * alignment + size;
        if (alignment > m_Alignment)
            m_Alignment = alignment;
    }

    size_t m_PointerSlot;
    bool m_HostLayout;
    size_t m_Size = 0;
    size_t m_Alignment = 1;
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
    std::memcpy(OutputData() + context.offset + context.cursor, bytes, sizeof(T));
    context.cursor += int32_t(sizeof(T));
}

template<class T>
size_t BlobBuilder::RecordAlignment(T& data)
{
    if (UsesHostLayout())
        return alignof(T);
    BlobSizer sizer(*this);
    sizer.Transfer(data);
    return sizer.Alignment();
}

template<class T>
void BlobBuilder::TransferFields(T& data)
{
    if constexpr (std::is_arithmetic<T>::value || std::is_enum<T>::value)
        WriteValue(data);
    else
        TransferStructFields(data, *this);
}

template<class T>
void BlobBuilder::TransferStructure(T& data)
{
    const bool reserved = m_ReserveNext;
    if (reserved)
    {
        // A block of its own: the measured size, padded to the record's alignment.
        BlobSizer sizer(*this);
        sizer.Transfer(data);
        Reserve(sizer.Size(), &data, BlockAlignment<T>());
        TransferFields(data);
        PopContext();
        return;
    }
    // Inline in the block being filled: at the record's alignment, and padded to it afterwards.
    const size_t alignment = RecordAlignment(data);
    AdvanceTo(alignment);
    TransferFields(data);
    AdvanceTo(alignment);
}

template<class T>
void BlobBuilder::Transfer(T& data, const char*, uint32_t)
{
    if constexpr (std::is_arithmetic<T>::value || std::is_enum<T>::value)
        WriteValue(data);
    else if constexpr (SerializeTraits<T>::kKind == kSerializeStaticArray)
    {
        for (auto& element : data)
            Transfer(element);
    }
    else
        TransferStructure(data);
}

template<class T>
void BlobBuilder::Transfer(OffsetPtr<T>& pointer, const char*, uint32_t)
{
    T* target = pointer.Get();
    BeginOffsetPtr(target != nullptr, nullptr, BlockAlignment<T>());
    if (target)
        TransferStructure(*target);
}

template<class T>
void BlobBuilder::TransferArray(OffsetPtr<T>& pointer, uint32_t count, const char*)
{
    T* elements = pointer.Get();
    const bool notNull = elements && count;
    const size_t alignment = BlockAlignment<T>();
    BeginOffsetPtr(notNull, nullptr, alignment);
    if (!notNull)
        return;
    BlobSizer sizer(*this);
    sizer.Transfer(elements[0]);
    const size_t stride = sizer.Size();
    Reserve(stride * count, elements, alignment);
    for (uint32_t index = 0; index < count; ++index)
    {
        m_Contexts.back().cursor = int32_t(stride * index);
        Transfer(elements[index]);
    }
    PopContext();
}

template<class T>
void BlobBuilder::TransferBlobArray(uint32_t& count, OffsetPtr<T>& data, const char* name, BlobArrayCount countMode)
{
    if (countMode == kBlobArrayOwnCount)
        Transfer(count);
    TransferArray(data, count, name);
}

template<class T>
void BlobBuilder::WriteRoot(T& root)
{
    m_ReserveNext = true;
    TransferStructure(root);
}

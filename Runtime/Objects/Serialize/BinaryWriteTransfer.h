#pragma once

// Writes an object's fields in the binary object-data layout through a CachedWriter: values
// little-endian without padding of their own; strings, arrays and maps as a u32 count then the
// elements; strings and typeless data followed by alignment to 4 of the stream position;
// references as (instance ID, 0) or, with transfer flag 0x1, as (file ID, path ID). Until the
// caller attaches a cacher (GetCachedWriter().InitWrite) it writes into a buffer of its own
// (GetBuffer). One writer per thread.
//
// Blob records: an offset pointer is written as its target's fields; a null one is first given a
// default target from the transfer's allocator, which stays linked (without an allocator, or when
// it refuses, a default record is written in its place and nothing is linked). Blob arrays and
// fixed-capacity arrays are a count and their items, fixed-capacity arrays always with their
// capacity as the count.

#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Objects/Serialize/CacheReader.h"
#include "Runtime/Objects/Serialize/Cachers.h"
#include "Runtime/Objects/Serialize/SerializeTraits.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

// How a file writer names the objects that references point to: (file ID, path ID) relative to
// the file being written. Without one, the persistent manager's mapping is used.
class WriteReferenceMapper
{
public:
    virtual ~WriteReferenceMapper() {}
    virtual void InstanceIDToLocalReference(int32_t instanceID, int32_t& fileID, int32_t& pathID) = 0;
};

class BinaryWriteTransfer
{
public:
    static const bool kIsReading = false;
    static const bool kIsWriting = true;
    static const bool kIsRemapping = false;
    static const bool kIsTypeTree = false;

    BinaryWriteTransfer() : BinaryWriteTransfer(0) {}
    // targetPlatform -2 is the running platform; the reserved word is kept for the caller.
    explicit BinaryWriteTransfer(uint32_t flags, int targetPlatform = -2, int reserved = 0);

    CachedWriter& GetCachedWriter() { return m_Writer; }
    uint32_t GetFlags() const { return m_Flags; }
    uint32_t GetUserData() const { return m_UserData; }
    int GetTargetPlatform() const { return m_TargetPlatform; }
    bool IsSerializingForFile() const { return (m_Flags & kTransferReadWriteFromSerializedFile) != 0; }
    void SetVersion(int) {}
    void SetReferenceMapper(WriteReferenceMapper* mapper) { m_ReferenceMapper = mapper; }
    WriteReferenceMapper* GetReferenceMapper() const { return m_ReferenceMapper; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0);
    // A blob array: its count, then the elements.
    template<class T>
    void TransferBlobArray(uint32_t& count, OffsetPtr<T>& data, const char* name,
                           BlobArrayCount countMode = kBlobArrayOwnCount);

    // The allocator that default targets of null offset pointers come from (none by default).
    void SetAllocator(Kinemor::memory::Allocator* allocator) { m_Allocator = allocator; }
    Kinemor::memory::Allocator* GetAllocator() const { return m_Allocator; }

    void WriteDirect(const void* bytes, size_t length)
    {
        if (length)
            m_Writer.Write(bytes, length);
    }
    void Align() { m_Writer.Align(); }
    void WriteTypelessSize(uint32_t count) { m_Writer.Write(count); }
    void WriteTypelessData(uint32_t count, const void* bytes)
    {
        WriteDirect(bytes, count);
        m_Writer.Align();
    }

    template<class T>
    void WriteValue(const T& value)
    {
        m_Writer.Write(&value, sizeof(T));
    }

    // An object reference (PPtr): the stored pair for an instance ID.
    void TransferReference(int32_t instanceID);

    // The bytes written into the writer's own buffer. Ends the write: call it once, last.
    const std::vector<uint8_t>& GetBuffer();

private:
    template<class T>
    void WriteOffsetPtr(OffsetPtr<T>& pointer);

    uint32_t m_Flags;
    uint32_t m_UserData;
    Kinemor::memory::Allocator* m_Allocator = nullptr;
    int m_TargetPlatform;
    int m_Reserved;
    WriteReferenceMapper* m_ReferenceMapper;
    bool m_OwnedBufferFinished;
    // Declared before the writer, which releases its block when destroyed.
    std::vector<uint8_t> m_OwnedBuffer;
    MemoryCacheWriter m_OwnedCacher;
    CachedWriter m_Writer;
};

template<class T>
void BinaryWriteTransfer::WriteOffsetPtr(OffsetPtr<T>& pointer)
{
    if (T* target = pointer.Get())
    {
        Transfer(*target, "data");
        return;
    }
    if (T* created = m_Allocator ? Kinemor::memory::New<T>(*m_Allocator) : nullptr)
    {
        pointer.Set(created);
        Transfer(*created, "data");
        return;
    }
    T standIn{};
    Transfer(standIn, "data");
}

template<class T>
void BinaryWriteTransfer::TransferBlobArray(uint32_t& count, OffsetPtr<T>& data, const char*, BlobArrayCount)
{
    // A count without elements is stored as an empty array: the stream never claims what it lacks.
    T* elements = data.Get();
    const uint32_t stored = elements ? count : 0;
    WriteValue(stored);
    if constexpr (std::is_arithmetic<T>::value && !std::is_same<T, bool>::value)
        WriteDirect(elements, size_t(stored) * sizeof(T));
    else
        for (uint32_t index = 0; index < stored; ++index)
            Transfer(elements[index], "data");
}

template<class T>
void BinaryWriteTransfer::Transfer(T& data, const char*, uint32_t)
{
    const SerializeKind kind = SerializeTraits<T>::kKind;
    if constexpr (kind == kSerializeBasic)
    {
        if constexpr (std::is_same<T, bool>::value)
        {
            const uint8_t byte = data ? 1 : 0;
            WriteValue(byte);
        }
        else
            WriteValue(data);
    }
    else if constexpr (kind == kSerializeString)
    {
        WriteValue(uint32_t(data.size()));
        WriteDirect(data.data(), data.size());
        Align();
    }
    else if constexpr (kind == kSerializeArray)
    {
        typedef typename SerializeTraits<T>::ElementType Element;
        WriteValue(uint32_t(data.size()));
        if constexpr (std::is_arithmetic<Element>::value && !std::is_same<Element, bool>::value)
            WriteDirect(data.data(), data.size() * sizeof(Element));
        else
            for (Element& element : data)
                Transfer(element, "data");
    }
    else if constexpr (kind == kSerializeMap)
    {
        WriteValue(uint32_t(data.size()));
        for (auto& element : data)
        {
            typename T::key_type key = element.first;
            Transfer(key, "first");
            Transfer(element.second, "second");
        }
    }
    else if constexpr (kind == kSerializeReference)
        data.Transfer(*this);
    else if constexpr (kind == kSerializeOffsetPtr)
        WriteOffsetPtr(data);
    else if constexpr (kind == kSerializeStaticArray)
    {
        typedef typename SerializeTraits<T>::ElementType Element;
        const uint32_t capacity = uint32_t(SerializeTraits<T>::kCapacity);
        WriteValue(capacity);
        if constexpr (std::is_arithmetic<Element>::value && !std::is_same<Element, bool>::value)
            WriteDirect(data, sizeof(data));
        else
            for (Element& element : data)
                Transfer(element, "data");
    }
    else
        TransferStructFields(data, *this);
}

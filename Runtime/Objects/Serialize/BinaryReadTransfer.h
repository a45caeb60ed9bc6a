#pragma once

// Reads an object's fields from the binary object-data layout (see BinaryWriteTransfer.h) through
// a CachedReader confined to the object's byte range. Never reads outside the range: a read past
// its end gives zeros and one "corrupted" message; a string, array or map whose stored count
// cannot fit in the bytes left in the range is read as empty, so nothing is allocated beyond what
// the input holds. Callers compare the bytes consumed with the expected size. One reader per thread.
//
// Blob records (offset pointers, blob arrays) are created from the transfer's current allocator,
// which the owner of the constant being read sets: a null offset pointer first receives a default
// target, a blob array is replaced by count new default elements (the old storage goes with the
// allocator's next reset). A record that cannot be allocated fails the read: one error, and every
// later read gives zeros, so the owner sees IsCorrupted() and drops the half-read constant.

#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Objects/Serialize/CacheReader.h"
#include "Runtime/Objects/Serialize/Cachers.h"
#include "Runtime/Objects/Serialize/SerializeTraits.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

class BinaryReadTransfer
{
public:
    static const bool kIsReading = true;
    static const bool kIsWriting = false;
    static const bool kIsRemapping = false;
    static const bool kIsTypeTree = false;

    // The caller starts the read on its own cacher: GetCachedReader().InitRead(...).
    explicit BinaryReadTransfer(uint32_t flags = 0) : m_Flags(flags), m_UserData(0), m_OwnedCacher(nullptr, 0) {}
    // Reads [data, data + size) as a stream of its own (position 0 = data). The bytes are borrowed.
    BinaryReadTransfer(const void* data, size_t size, uint32_t flags = 0);

    CachedReader& GetCachedReader() { return m_Reader; }
    uint32_t GetFlags() const { return m_Flags; }
    uint32_t GetUserData() const { return m_UserData; }
    bool IsSerializingForFile() const { return (m_Flags & kTransferReadWriteFromSerializedFile) != 0; }
    void SetVersion(int) {}

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0);
    // A blob array: the stored count, then that many elements into new storage from the allocator;
    // count 0 leaves a null pointer. An array sharing the count of an earlier one must store the
    // same count, or the read fails (and this array is left empty).
    template<class T>
    void TransferBlobArray(uint32_t& count, OffsetPtr<T>& data, const char* name,
                           BlobArrayCount countMode = kBlobArrayOwnCount);

    // The allocator blob records are created from while reading (none by default: a blob record to
    // create then fails the read).
    void SetAllocator(Kinemor::memory::Allocator* allocator) { m_Allocator = allocator; }
    Kinemor::memory::Allocator* GetAllocator() const { return m_Allocator; }

    // What a blob array read under a pending resource-image request took in place of its elements:
    // the element count and the data offset in the image (the array itself is left as it was).
    struct ResourceImageArray
    {
        uint32_t count = 0;
        uint32_t offset = 0;
        bool taken = false;
    };
    const ResourceImageArray& GetResourceImageArray() const { return m_ResourceImageArray; }

    // Ends the read with an error: logged once, IsCorrupted() from here on, every later read zeros.
    void FailRead(const std::string& message);

    void ReadDirect(void* destination, size_t length)
    {
        if (length)
            m_Reader.Read(destination, length);
    }
    void Align() { m_Reader.Align(); }
    void ReadTypelessSize(uint32_t& count) { m_Reader.Read(count); }
    // Count 0 does nothing; otherwise the bytes (skipped when destination is null), then alignment.
    void ReadTypelessData(uint32_t count, void* destination);

    template<class T>
    __attribute__((always_inline)) void ReadValue(T& value)
    {
        m_Reader.Read(&value, sizeof(T));
    }

    // An object reference (PPtr): the instance ID of the stored pair.
    int32_t TransferReference();

    // The stream position of the cursor, the bytes left in the range, and whether a read left it.
    size_t GetPosition() const { return m_Reader.GetPosition(); }
    size_t GetRemaining() const { return m_Reader.BytesLeft(); }
    bool IsCorrupted() const { return m_Reader.IsOutOfRange() || m_Failed; }
    bool CheckCount(uint64_t count, size_t elementSize) { return m_Reader.CheckCount(count, elementSize); }

private:
    template<class Array>
    void ReadArrayFromResourceImage(Array& data);
    // The active image's bytes at [offset, offset + bytes); null, with an error, when there is no
    // loaded image or the range does not lie inside it.
    const uint8_t* ResourceImagePayload(uint32_t offset, uint64_t bytes);
    template<class T, size_t N>
    void ReadStaticArray(T (&data)[N]);
    template<class T>
    void ReadOffsetPtr(OffsetPtr<T>& pointer);
    // The error of a blob record the allocator did not supply.
    void FailAllocation(const char* typeName, size_t count, size_t bytes);
    // The error of an array whose stored count differs from the count it shares.
    void FailSharedCount(const char* name, uint32_t stored, uint32_t shared);

    uint32_t m_Flags;
    uint32_t m_UserData;
    Kinemor::memory::Allocator* m_Allocator = nullptr;
    ResourceImageArray m_ResourceImageArray;
    bool m_Failed = false;
    MemoryCacheReader m_OwnedCacher; // declared before the reader, which releases its block last
    CachedReader m_Reader;
};

template<class Array>
void BinaryReadTransfer::ReadArrayFromResourceImage(Array& data)
{
    typedef typename SerializeTraits<Array>::ElementType E;
    // Stored as (size, offset): the elements lie in the active image, not in the stream.
    uint32_t size = 0, offset = 0;
    ReadValue(size);
    ReadValue(offset);
    data.clear();
    if (size)
        if (const uint8_t* source = ResourceImagePayload(offset, uint64_t(size) * sizeof(E)))
        {
            data.resize(size);
            std::memcpy(data.data(), source, size_t(size) * sizeof(E));
        }
    m_Reader.SetActiveResourceImage(-1);
}

template<class T, size_t N>
void BinaryReadTransfer::ReadStaticArray(T (&data)[N])
{
    uint32_t stored = 0;
    ReadValue(stored);
    if (!CheckCount(stored, MinimumStreamSize<T>()))
        return;
    // At most the capacity is kept, the surplus skipped; items past a smaller count keep their values.
    const size_t kept = std::min<size_t>(stored, N);
    if constexpr (std::is_arithmetic<T>::value && !std::is_same<T, bool>::value)
    {
        ReadDirect(data, kept * sizeof(T));
        if (stored > kept)
            m_Reader.Skip((stored - kept) * sizeof(T));
    }
    else
    {
        for (size_t index = 0; index < kept; ++index)
            Transfer(data[index], "data");
        for (size_t index = kept; index < stored && !IsCorrupted(); ++index)
        {
            T surplus{};
            Transfer(surplus, "data");
        }
    }
}

template<class T>
void BinaryReadTransfer::ReadOffsetPtr(OffsetPtr<T>& pointer)
{
    T* target = pointer.Get();
    if (!target)
    {
        // A read that has stopped makes no further records.
        if (IsCorrupted())
            return;
        target = m_Allocator ? Kinemor::memory::New<T>(*m_Allocator) : nullptr;
        if (!target)
        {
            FailAllocation(SerializeTraits<T>::GetTypeString(), 1, sizeof(T));
            return;
        }
        pointer.Set(target);
    }
    Transfer(*target, "data");
}

template<class T>
void BinaryReadTransfer::TransferBlobArray(uint32_t& count, OffsetPtr<T>& data, const char* name,
                                           BlobArrayCount countMode)
{
    if (m_Reader.GetActiveResourceImage())
    {
        // The elements lie in the image: the reader takes (count, offset) and the request ends.
        m_ResourceImageArray = ResourceImageArray();
        ReadValue(m_ResourceImageArray.count);
        ReadValue(m_ResourceImageArray.offset);
        m_ResourceImageArray.taken = true;
        m_Reader.SetActiveResourceImage(-1);
        return;
    }
    uint32_t stored = 0;
    ReadValue(stored);
    const uint32_t shared = count;
    count = 0;
    data.Set(nullptr);
    if (countMode == kBlobArraySharedCount && stored != shared && !IsCorrupted())
    {
        // The arrays of one count must agree, or the longer would be read past the shorter's end.
        FailSharedCount(name, stored, shared);
        return;
    }
    if (stored == 0 || !CheckCount(stored, MinimumStreamSize<T>()))
        return;
    constexpr bool kPacked = std::is_arithmetic<T>::value && !std::is_same<T, bool>::value;
    T* elements = nullptr;
    if (m_Allocator)
    {
        // Packed elements are all overwritten by the read: no default fill first.
        if constexpr (kPacked)
            elements = static_cast<T*>(m_Allocator->Allocate(size_t(stored) * sizeof(T), alignof(T)));
        else
            elements = Kinemor::memory::NewArray<T>(*m_Allocator, stored);
    }
    if (!elements)
    {
        FailAllocation(SerializeTraits<T>::GetTypeString(), stored, size_t(stored) * sizeof(T));
        return;
    }
    if constexpr (kPacked)
        ReadDirect(elements, size_t(stored) * sizeof(T));
    else
        for (uint32_t index = 0; index < stored; ++index)
            Transfer(elements[index], "data");
    count = stored;
    data.Set(elements);
}

template<class T>
void BinaryReadTransfer::Transfer(T& data, const char*, uint32_t)
{
    const SerializeKind kind = SerializeTraits<T>::kKind;
    if constexpr (kind == kSerializeBasic)
    {
        if constexpr (std::is_same<T, bool>::value)
        {
            uint8_t byte = 0;
            ReadValue(byte);
            data = byte != 0;
        }
        else
            ReadValue(data);
    }
    else if constexpr (kind == kSerializeString)
    {
        uint32_t length = 0;
        ReadValue(length);
        if (!CheckCount(length, 1))
            length = 0;
        data.resize(length);
        if (length)
            ReadDirect(&data[0], length);
        Align();
    }
    else if constexpr (kind == kSerializeArray)
    {
        typedef typename SerializeTraits<T>::ElementType Element;
        constexpr bool kPacked = std::is_arithmetic<Element>::value && !std::is_same<Element, bool>::value;
        if constexpr (kPacked)
        {
            if (m_Reader.GetActiveResourceImage())
            {
                ReadArrayFromResourceImage(data);
                return;
            }
        }
        uint32_t count = 0;
        ReadValue(count);
        data.clear();
        if (!CheckCount(count, MinimumStreamSize<Element>()))
            return;
        if constexpr (kPacked)
        {
            // Every element is overwritten by the read: the engine's array skips the fill.
            if constexpr (std::is_same<T, DynamicArray<Element>>::value)
                data.resize_uninitialized(count);
            else
                data.resize(count);
            ReadDirect(data.data(), size_t(count) * sizeof(Element));
        }
        else
        {
            data.resize(count);
            for (Element& element : data)
                Transfer(element, "data");
        }
    }
    else if constexpr (kind == kSerializeMap)
    {
        typedef typename T::key_type Key;
        typedef typename T::mapped_type Value;
        uint32_t count = 0;
        ReadValue(count);
        data.clear();
        if (!CheckCount(count, MinimumStreamSize<Key>() + MinimumStreamSize<Value>()))
            return;
        for (uint32_t index = 0; index < count; ++index)
        {
            std::pair<Key, Value> element;
            Transfer(element.first, "first");
            Transfer(element.second, "second");
            data.insert(std::move(element));
        }
    }
    else if constexpr (kind == kSerializeReference)
        data.Transfer(*this);
    else if constexpr (kind == kSerializeOffsetPtr)
        ReadOffsetPtr(data);
    else if constexpr (kind == kSerializeStaticArray)
        ReadStaticArray(data);
    else
        TransferStructFields(data, *this);
}

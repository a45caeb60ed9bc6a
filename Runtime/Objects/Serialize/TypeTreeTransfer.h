#pragma once

// Describes an object's fields as a tree of named, typed nodes by running the class's field walk.
// Byte sizes add up from the children (-1 when any child varies), alignment points mark the field
// before them (0x4000) and their parent (0x8000). One transfer per GenerateTypeTree call; the tree
// belongs to the caller.

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Objects/Serialize/SerializeTraits.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

class Object;

namespace TypeTreeAllocatorDetail
{
void* Allocate(size_t bytes);
void Free(void* pointer);
}

// Type-tree nodes and their strings are allocated under the "TypeTree" label.
template<class T>
struct TypeTreeAllocator
{
    typedef T value_type;
    TypeTreeAllocator() = default;
    template<class U>
    TypeTreeAllocator(const TypeTreeAllocator<U>&) {}
    T* allocate(size_t count);
    void deallocate(T* pointer, size_t) { TypeTreeAllocatorDetail::Free(pointer); }
    template<class U>
    bool operator==(const TypeTreeAllocator<U>&) const { return true; }
    template<class U>
    bool operator!=(const TypeTreeAllocator<U>&) const { return false; }
};

typedef std::basic_string<char, std::char_traits<char>, TypeTreeAllocator<char>> TypeTreeString;

// One node per field. Copies are deep and their father links point into the copy.
struct TypeTree
{
    TypeTree() = default;
    TypeTree(const TypeTree& other) { *this = other; }
    TypeTree(TypeTree&& other) noexcept { *this = std::move(other); }
    TypeTree& operator=(const TypeTree& other);
    TypeTree& operator=(TypeTree&& other) noexcept;

    std::list<TypeTree, TypeTreeAllocator<TypeTree>> children;
    TypeTree* father = nullptr;
    TypeTreeString type;
    TypeTreeString name;
    int32_t byteSize = -1;
    int32_t index = -1;
    int32_t isArray = 0;
    int32_t version = 1;
    uint32_t metaFlags = 0;
    int32_t byteOffset = -1;
    const void* directPointer = nullptr;
};

template<class T>
T* TypeTreeAllocator<T>::allocate(size_t count)
{
    return static_cast<T*>(TypeTreeAllocatorDetail::Allocate(count * sizeof(T)));
}

class TypeTreeTransfer
{
public:
    static const bool kIsReading = false;
    static const bool kIsWriting = false;
    static const bool kIsRemapping = false;
    static const bool kIsTypeTree = true;

    TypeTreeTransfer(TypeTree& root, uint32_t flags, const void* objectBase, size_t objectSize);

    uint32_t GetFlags() const { return m_Flags; }
    bool IsSerializingForFile() const { return (m_Flags & kTransferReadWriteFromSerializedFile) != 0; }

    void BeginField(const char* name, const char* typeName, const void* data, uint32_t metaFlags);
    void EndField();
    void BeginArray(const char* name, const char* typeName, const void* sizeData, uint32_t metaFlags);
    void EndArray();
    void SetVersion(int version);
    void Align();
    void SetCurrentByteSize(int32_t size);
    // The typeless-data shape (a "TypelessData" array of UInt8, aligned after); the closing call
    // adds nothing further.
    void TransferTypelessData(const char* name, const void* sizeData, uint32_t metaFlags);
    void EndTypelessData() {}

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0);
    // A blob array is described as a vector: "vector" -> "Array" (its "size") -> "data".
    template<class T>
    void TransferBlobArray(uint32_t& count, OffsetPtr<T>& data, const char* name,
                           BlobArrayCount countMode = kBlobArrayOwnCount);

    // Called by PPtr's transfer: the reference shape under a field already opened by Transfer.
    void TransferReferenceFields();

    TypeTree* GetCurrent() const { return m_Current; }

private:
    uint32_t m_Flags;
    TypeTree& m_Root;
    TypeTree* m_Current;
    const char* m_ObjectBase;
    size_t m_ObjectSize;
    int32_t m_NextIndex;
};

template<class T>
void TypeTreeTransfer::TransferBlobArray(uint32_t& count, OffsetPtr<T>& data, const char* name, BlobArrayCount)
{
    BeginField(name, "vector", &data, 0);
    BeginArray("Array", "Array", &count, 0);
    T element{};
    Transfer(element, "data");
    EndArray();
    EndField();
}

template<class T>
void TypeTreeTransfer::Transfer(T& data, const char* name, uint32_t metaFlags)
{
    const SerializeKind kind = SerializeTraits<T>::kKind;
    if constexpr (kind == kSerializeBasic)
    {
        BeginField(name, SerializeTraits<T>::GetTypeString(), &data, metaFlags);
        SetCurrentByteSize(int32_t(sizeof(T)));
        EndField();
    }
    else if constexpr (kind == kSerializeString)
    {
        BeginField(name, "string", &data, metaFlags);
        BeginArray("Array", "Array", nullptr, kMetaHideInEditor);
        char element = 0;
        Transfer(element, "data");
        EndArray();
        Align();
        EndField();
    }
    else if constexpr (kind == kSerializeArray)
    {
        typedef typename SerializeTraits<T>::ElementType Element;
        BeginField(name, SerializeTraits<T>::GetTypeString(), &data, metaFlags);
        BeginArray("Array", "Array", nullptr, 0);
        Element element{};
        Transfer(element, "data");
        EndArray();
        EndField();
    }
    else if constexpr (kind == kSerializeMap)
    {
        typename T::key_type key{};
        typename T::mapped_type value{};
        BeginField(name, SerializeTraits<T>::GetTypeString(), &data, metaFlags);
        BeginArray("Array", "Array", nullptr, 0);
        BeginField("data", "pair", nullptr, 0);
        Transfer(key, "first");
        Transfer(value, "second");
        EndField();
        EndArray();
        EndField();
    }
    else if constexpr (kind == kSerializeReference)
    {
        BeginField(name, data.GetTypeString().c_str(), &data, metaFlags);
        data.Transfer(*this);
        EndField();
    }
    else if constexpr (kind == kSerializeOffsetPtr)
    {
        // The target's fields in place, described by the target or, for a null pointer, a default.
        typedef typename SerializeTraits<T>::ElementType Target;
        BeginField(name, "OffsetPtr", &data, metaFlags);
        if (Target* target = data.Get())
            Transfer(*target, "data");
        else
        {
            Target standIn{};
            Transfer(standIn, "data");
        }
        EndField();
    }
    else if constexpr (kind == kSerializeStaticArray)
    {
        BeginField(name, "staticvector", &data, metaFlags);
        BeginArray("Array", "Array", nullptr, 0);
        Transfer(data[0], "data");
        EndArray();
        EndField();
    }
    else
    {
        BeginField(name, SerializeTraits<T>::GetTypeString(), &data, metaFlags);
        TransferStructFields(data, *this);
        EndField();
    }
}

// The fields of an object reference ("m_FileID", "m_PathID", both "int") under the reference's
// node, which the caller has opened with the type "PPtr<" + class name + ">".
void PPtrTransferTypeTree(TypeTreeTransfer& transfer);

// Resets the tree to one default node and fills it from the object's TransferTypeTree.
void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags);
// Null when a part of the dotted path names no child.
const TypeTree* FindTypeTreeByPath(const TypeTree& tree, const char* path);
// Equal byte sizes, names, types, versions and alignment flags (0x4000), node by node; indexes,
// offsets, pointers and other meta bits are not compared.
bool IsTypeTreeEqual(const TypeTree& a, const TypeTree& b);

#pragma once

// How the four transfer visitors see a field's type: a basic value with its type-tree name, a
// string, an array (std::vector), a map (std::map, elements std::pair "first"/"second"), an
// object reference (PPtr), a structure with its own
// `template<class TransferFunction> void Transfer(TransferFunction&)` walk and a static
// GetTypeString(), or one of the shapes of relocatable blob records: a self-relative pointer
// (OffsetPtr, stored as its target's fields in place) and an inline array of fixed capacity (a C
// array, stored as a count and its items). Blob arrays (a count field and an OffsetPtr to count
// elements) go through each visitor's TransferBlobArray. Visitors dispatch on
// SerializeTraits<T>::kKind at compile time.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/OffsetPtr.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <type_traits>
#include <vector>

// Transfer flags: one word per visitor instance, given by whoever starts the transfer.
enum TransferFlags : uint32_t
{
    kTransferNone = 0,
    kTransferReadWriteFromSerializedFile = 0x1,    // references as (m_FileID, m_PathID) pairs
    kTransferIgnoreIndexExemptFields = 0x20,
    kTransferLoadFromSerializedFile = 0x100,
    kTransferSwapEndianess = 0x200,
    kTransferGarbageCollectorPass = 0x2000,
    kTransferIgnoreHierarchyReferences = 0x4000,   // copying state between two live objects
    kTransferThreadedLoading = 0x800000,
    kTransferBuiltinResourceFile = 0x1000000,
    kTransferGarbageCollectorPassExtra = 0x2000000
};

// Meta flags: one word per field, recorded in the type tree.
enum TransferMetaFlags : uint32_t
{
    kMetaNone = 0,
    kMetaHideInEditor = 0x1,
    kMetaNotEditable = 0x10,
    kMetaStrongReference = 0x40,
    kMetaIndexExempt = 0x1000,
    kMetaAlignBytes = 0x4000,
    kMetaAnyChildUsesAlignBytes = 0x8000
};

enum SerializeKind
{
    kSerializeBasic,
    kSerializeString,
    kSerializeArray,
    kSerializeMap,
    kSerializeReference,
    kSerializeStruct,
    kSerializeOffsetPtr,
    kSerializeStaticArray
};

// Whether a blob array owns its count field or shares the one an earlier array of the same record
// laid out (a skeleton's node and ID arrays): streams store a count with each array either way, the
// blob layout holds the shared field once.
enum BlobArrayCount
{
    kBlobArrayOwnCount,
    kBlobArraySharedCount
};

template<class T, class Enable = void>
struct SerializeTraits
{
    static const SerializeKind kKind = kSerializeStruct;
    static const char* GetTypeString() { return T::GetTypeString(); }
};

#define VOREL_BASIC_SERIALIZE_TRAITS(type, typeName)                 \
    template<>                                                       \
    struct SerializeTraits<type>                                     \
    {                                                                \
        static const SerializeKind kKind = kSerializeBasic;          \
        static const char* GetTypeString() { return typeName; }      \
    };

VOREL_BASIC_SERIALIZE_TRAITS(float, "float")
VOREL_BASIC_SERIALIZE_TRAITS(double, "double")
VOREL_BASIC_SERIALIZE_TRAITS(int32_t, "int")
VOREL_BASIC_SERIALIZE_TRAITS(uint32_t, "unsigned int")
VOREL_BASIC_SERIALIZE_TRAITS(int16_t, "SInt16")
VOREL_BASIC_SERIALIZE_TRAITS(uint16_t, "UInt16")
VOREL_BASIC_SERIALIZE_TRAITS(int64_t, "SInt64")
VOREL_BASIC_SERIALIZE_TRAITS(uint64_t, "UInt64")
VOREL_BASIC_SERIALIZE_TRAITS(bool, "bool")
VOREL_BASIC_SERIALIZE_TRAITS(char, "char")
VOREL_BASIC_SERIALIZE_TRAITS(uint8_t, "UInt8")
VOREL_BASIC_SERIALIZE_TRAITS(int8_t, "SInt8")
#undef VOREL_BASIC_SERIALIZE_TRAITS

template<>
struct SerializeTraits<std::string>
{
    static const SerializeKind kKind = kSerializeString;
    static const char* GetTypeString() { return "string"; }
};

template<class T>
struct SerializeTraits<std::vector<T>>
{
    static const SerializeKind kKind = kSerializeArray;
    typedef T ElementType;
    static const char* GetTypeString() { return "vector"; }
};

// The engine's array of trivially copyable elements is stored as a vector.
template<class T>
struct SerializeTraits<DynamicArray<T>>
{
    static const SerializeKind kKind = kSerializeArray;
    typedef T ElementType;
    static const char* GetTypeString() { return "vector"; }
};

// Stored as the target's fields in place; the type tree shows "OffsetPtr" with one child "data".
template<class T>
struct SerializeTraits<OffsetPtr<T>>
{
    static const SerializeKind kKind = kSerializeOffsetPtr;
    typedef T ElementType;
    static const char* GetTypeString() { return "OffsetPtr"; }
};

// An inline array of fixed capacity: stored as a count and that many items, read into at most the
// capacity.
template<class T, size_t N>
struct SerializeTraits<T[N]>
{
    static const SerializeKind kKind = kSerializeStaticArray;
    typedef T ElementType;
    static const size_t kCapacity = N;
    static const char* GetTypeString() { return "staticvector"; }
};

template<class K, class V, class C, class A>
struct SerializeTraits<std::map<K, V, C, A>>
{
    static const SerializeKind kKind = kSerializeMap;
    typedef std::pair<K, V> ElementType;
    static const char* GetTypeString() { return "map"; }
};

// A multimap is stored as a map; equal keys keep the order in which they were read.
template<class K, class V, class C, class A>
struct SerializeTraits<std::multimap<K, V, C, A>>
{
    static const SerializeKind kKind = kSerializeMap;
    typedef std::pair<K, V> ElementType;
    static const char* GetTypeString() { return "map"; }
};

// A map element: a structure of "first" then "second".
template<class K, class V>
struct SerializeTraits<std::pair<K, V>>
{
    static const SerializeKind kKind = kSerializeStruct;
    static const char* GetTypeString() { return "pair"; }
};

// Whether a field of type T can hold an object reference: the remap visitor skips the rest.
template<class T, class Enable = void>
struct MayHoldReferences : std::integral_constant<bool, SerializeTraits<T>::kKind == kSerializeStruct ||
                                                            SerializeTraits<T>::kKind == kSerializeReference>
{
};

template<class T>
struct MayHoldReferences<std::vector<T>> : MayHoldReferences<T>
{
};

// As a vector: arrays of references (a renderer's materials) are visited, arrays of plain records
// (whose traits say they hold none) are skipped.
template<class T>
struct MayHoldReferences<DynamicArray<T>> : MayHoldReferences<T>
{
};

template<class T>
struct MayHoldReferences<OffsetPtr<T>> : MayHoldReferences<T>
{
};

template<class T, size_t N>
struct MayHoldReferences<T[N]> : MayHoldReferences<T>
{
};

template<class K, class V>
struct MayHoldReferences<std::pair<K, V>>
    : std::integral_constant<bool, MayHoldReferences<K>::value || MayHoldReferences<V>::value>
{
};

template<class K, class V, class C, class A>
struct MayHoldReferences<std::map<K, V, C, A>> : MayHoldReferences<std::pair<K, V>>
{
};

// A plain record stored field by field under its type name, holding no object reference (math
// values, mesh records): its traits in one line, at namespace scope.
#define VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(type, typeName)           \
    template<>                                                       \
    struct SerializeTraits<type>                                     \
    {                                                                \
        static const SerializeKind kKind = kSerializeStruct;         \
        static const char* GetTypeString() { return typeName; }      \
    };                                                               \
    template<>                                                       \
    struct MayHoldReferences<type> : std::false_type                 \
    {                                                                \
    };

template<class K, class V, class C, class A>
struct MayHoldReferences<std::multimap<K, V, C, A>> : MayHoldReferences<std::pair<K, V>>
{
};

// The fields of a structure: its own walk, or "first" and "second" of a pair.
template<class T, class TransferFunction>
inline void TransferStructFields(T& data, TransferFunction& transfer)
{
    data.Transfer(transfer);
}

template<class K, class V, class TransferFunction>
inline void TransferStructFields(std::pair<K, V>& data, TransferFunction& transfer)
{
    transfer.Transfer(data.first, "first");
    transfer.Transfer(data.second, "second");
}

template<class T>
size_t MinimumStreamSize();

// Adds up the fewest stream bytes of a structure's fields by running its field walk over a
// default value; alignment padding is not counted, so the sum never exceeds a real element.
class MinimumStreamSizeTransfer
{
public:
    static const bool kIsReading = false;
    static const bool kIsWriting = false;
    static const bool kIsRemapping = false;
    static const bool kIsTypeTree = false;

    uint32_t GetFlags() const { return kTransferReadWriteFromSerializedFile; }
    bool IsSerializingForFile() const { return true; }
    void SetVersion(int) {}
    void Align() {}
    template<class T>
    void Transfer(T&, const char*, uint32_t = 0)
    {
        m_Size += MinimumStreamSize<T>();
    }
    // A blob array stores its count and may hold no element.
    template<class T>
    void TransferBlobArray(uint32_t&, OffsetPtr<T>&, const char*, BlobArrayCount = kBlobArrayOwnCount)
    {
        m_Size += 4;
    }
    size_t GetSize() const { return m_Size; }

private:
    size_t m_Size = 0;
};

// The fewest stream bytes one value of T takes: the bound a stored element count is checked
// against before anything is allocated for it. Basic values take their size, strings, arrays and
// maps their count word, references their (file ID, path ID) pair, and a structure the sum over
// its fields (at least one byte), measured once per type; an offset pointer its target's (its
// target is stored in place), a fixed-capacity array its count word.
template<class T>
size_t MinimumStreamSize()
{
    if constexpr (std::is_same<T, bool>::value)
        return 1;
    else if constexpr (SerializeTraits<T>::kKind == kSerializeBasic)
        return sizeof(T);
    else if constexpr (SerializeTraits<T>::kKind == kSerializeReference)
        return 8;
    else if constexpr (SerializeTraits<T>::kKind == kSerializeOffsetPtr)
        return MinimumStreamSize<typename SerializeTraits<T>::ElementType>();
    else if constexpr (SerializeTraits<T>::kKind == kSerializeStruct)
    {
        static const size_t size = [] {
            T value{};
            MinimumStreamSizeTransfer measure;
            TransferStructFields(value, measure);
            return measure.GetSize() > 0 ? measure.GetSize() : size_t(1);
        }();
        return size;
    }
    else
        return 4;
}

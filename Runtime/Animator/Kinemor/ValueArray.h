#pragma once

// The description of a value array: one ValueConstant per value, naming it (m_ID), its kind
// (m_Type) and its slot in the storage of that kind (m_Index). A fresh ValueConstant is
// (0, 0, 10, 0): type 10 is the unset record, which has no storage. Blob records: the list is a
// blob array, stored in streams as a vector of four words per entry.

#include "Runtime/Animator/Kinemor/Math/Float4.h"
#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Core/Containers/OffsetPtr.h"

#include <cstddef>
#include <cstdint>

namespace Kinemor
{
struct ValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_TypeID = 0;
    uint32_t m_Type = 10;
    uint32_t m_Index = 0;

    static const char* GetTypeString() { return "ValueConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_TypeID, "m_TypeID");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Index, "m_Index");
    }
};

struct ValueArrayConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;

    // The index of the first record whose m_ID is id; -1 when there is none or constant is null.
    static int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);

    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferBlobArray(m_Count, m_ValueArray, "m_ValueArray");
    }
};

// The value types of m_Type. Booleans and triggers share the bool storage; any other type (2, 5,
// the unset 10 and above) has no storage and is never counted, copied or blended.
enum ValueType : uint32_t
{
    kFloatType = 1,
    kInt32Type = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9,
    kLastType = 10
};

// The storage kinds, in the order of the parts of ValueArray and ValueArrayMask.
enum ValueKind
{
    kBoolKind,
    kIntKind,
    kFloatKind,
    kPositionKind,
    kQuaternionKind,
    kScaleKind,
    kValueKindCount,
    kNoKind = -1
};

// The kind a type is stored in; kNoKind for a type without storage.
inline int GetValueKind(uint32_t type)
{
    switch (type)
    {
        case kFloatType: return kFloatKind;
        case kInt32Type: return kIntKind;
        case kBoolType:
        case kTriggerType: return kBoolKind;
        case kPositionType: return kPositionKind;
        case kQuaternionType: return kQuaternionKind;
        case kScaleType: return kScaleKind;
        default: return kNoKind;
    }
}

// The values of one animator (or one clip's sampled values), one typed part per kind, created from
// a ValueArrayConstant whose m_Index values are the slots. The float4 parts are 16-byte aligned.
struct ValueArray
{
    uint32_t m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_PositionCount = 0;
    OffsetPtr<float4> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float4> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float4> m_ScaleValues;

    static const char* GetTypeString() { return "ValueArray"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferBlobArray(m_BoolCount, m_BoolValues, "m_BoolValues");
        transfer.Align(); // the bools are bytes; the stream goes on at a 4-byte boundary
        transfer.TransferBlobArray(m_IntCount, m_IntValues, "m_IntValues");
        transfer.TransferBlobArray(m_FloatCount, m_FloatValues, "m_FloatValues");
        transfer.TransferBlobArray(m_PositionCount, m_PositionValues, "m_PositionValues");
        transfer.TransferBlobArray(m_QuaternionCount, m_QuaternionValues, "m_QuaternionValues");
        transfer.TransferBlobArray(m_ScaleCount, m_ScaleValues, "m_ScaleValues");
    }
};

// A selection of values: one byte (0 or 1) per value of the int, float, position, quaternion and
// scale parts. The bool part is always empty (count 0, null): operations on masks and every masked
// operation skip it, so booleans are never selected.
struct ValueArrayMask
{
    uint32_t m_BoolCount = 0;
    OffsetPtr<uint8_t> m_BoolValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<uint8_t> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<uint8_t> m_FloatValues;
    uint32_t m_PositionCount = 0;
    OffsetPtr<uint8_t> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<uint8_t> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<uint8_t> m_ScaleValues;
};

// count fresh records (0, 0, 10, 0) aligned to alignment; null for 0 or a refused allocation.
ValueConstant* AllocateValueConstantArray(memory::Allocator& allocator, uint32_t count, size_t alignment);

// A constant of count records of the given types with dense slots per kind in list order (types 4
// and 9 count together); m_ID and m_TypeID are 0 for the caller to fill. Null when the allocator
// refuses (nothing kept).
ValueArrayConstant* CreateValueArrayConstant(const uint32_t* types, uint32_t count, memory::Allocator& allocator);
// count records of one type with slots 0 .. count - 1 into constant (whose previous records are
// not freed). False, the constant empty, when the allocator refuses.
bool InitValueArrayConstant(ValueArrayConstant& constant, uint32_t type, uint32_t count, memory::Allocator& allocator);
ValueArrayConstant* CreateValueArrayConstantOfType(uint32_t type, uint32_t count, memory::Allocator& allocator);
// A constant of count records, a byte copy of the source's first ones (records past the source's
// count are fresh).
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& source, uint32_t count,
                                           memory::Allocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator);

// The counts per kind of a constant's records; masks leave booleans out.
void CountValueKinds(const ValueArrayConstant& constant, uint32_t counts[kValueKindCount]);

// The storage of a constant, every element at its initial value (false, 0, 0, (0, 0, 0, 0),
// (0, 0, 0, 1), (1, 1, 1, 1)). Null when the allocator refuses (nothing kept).
ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator);

// The first min(source, destination count) elements of each part.
void ValueArrayCopy(const ValueArray& source, ValueArray& destination);
// Element i of every part but the booleans where the mask selects it, i below the destination's
// count. Source and mask come from the destination's constant.
void ValueArrayCopyMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
// For every destination record d with map[d] != -1: the value of source record map[d] when the
// two records have the same type.
void ValueArrayCopyFromMap(const ValueArrayConstant& sourceConstant, const ValueArray& sourceValues,
                           const ValueArrayConstant& destinationConstant, ValueArray& destinationValues,
                           const int32_t* map);
// For every source record s with map[s] != -1: its value into destination record map[s] when the two
// records have the same type.
void ValueArrayCopyToMap(const ValueArrayConstant& sourceConstant, const ValueArray& sourceValues,
                         const ValueArrayConstant& destinationConstant, ValueArray& destinationValues,
                         const int32_t* map);

// A mask of the constant's int, float, position, quaternion and scale values, all bytes 0. Null
// when the allocator refuses (nothing kept).
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator);
void SetValueArrayMask(ValueArrayMask& mask, uint8_t value);
void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void OrValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void InvertValueArrayMask(ValueArrayMask& mask);
} // namespace Kinemor

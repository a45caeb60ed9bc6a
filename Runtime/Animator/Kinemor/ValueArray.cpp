#include "Runtime/Animator/Kinemor/ValueArray.h"

#include <cstring>

namespace Kinemor
{
int32_t ValueArrayConstant::FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (!constant)
        return -1;
    const ValueConstant* records = constant->m_ValueArray.Get();
    for (uint32_t i = 0; i < constant->m_Count; ++i)
    {
        if (records[i].m_ID == id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

ValueConstant* AllocateValueConstantArray(memory::Allocator& allocator, uint32_t count, size_t alignment)
{
    return memory::NewArray<ValueConstant>(allocator, count, alignment);
}

namespace
{
// The slot of every record in list order, one counter per kind; types without storage keep theirs.
void AssignSlots(ValueConstant* records, uint32_t count)
{
    uint32_t next[kValueKindCount] = {};
    for (uint32_t i = 0; i < count; ++i)
    {
        const int kind = GetValueKind(records[i].m_Type);
        if (kind != kNoKind)
            records[i].m_Index = next[kind]++;
    }
}
} // namespace

ValueArrayConstant* CreateValueArrayConstant(const uint32_t* types, uint32_t count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = memory::New<ValueArrayConstant>(allocator);
    if (!constant)
        return nullptr;
    if (count == 0)
        return constant;
    ValueConstant* records = AllocateValueConstantArray(allocator, count, 4);
    if (!records)
    {
        allocator.Deallocate(constant);
        return nullptr;
    }
    for (uint32_t i = 0; i < count; ++i)
        records[i].m_Type = types[i];
    AssignSlots(records, count);
    constant->m_Count = count;
    constant->m_ValueArray.Set(records);
    return constant;
}

bool InitValueArrayConstant(ValueArrayConstant& constant, uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    constant.m_Count = 0;
    constant.m_ValueArray.Set(nullptr);
    if (count == 0)
        return true;
    ValueConstant* records = AllocateValueConstantArray(allocator, count, 4);
    if (!records)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        records[i].m_Type = type;
        records[i].m_Index = i;
    }
    constant.m_Count = count;
    constant.m_ValueArray.Set(records);
    return true;
}

ValueArrayConstant* CreateValueArrayConstantOfType(uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = memory::New<ValueArrayConstant>(allocator);
    if (!constant)
        return nullptr;
    if (!InitValueArrayConstant(*constant, type, count, allocator))
    {
        allocator.Deallocate(constant);
        return nullptr;
    }
    return constant;
}

ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& source, uint32_t count,
                                           memory::Allocator& allocator)
{
    ValueArrayConstant* constant = memory::New<ValueArrayConstant>(allocator);
    if (!constant)
        return nullptr;
    if (count == 0)
        return constant;
    ValueConstant* records = AllocateValueConstantArray(allocator, count, 4);
    if (!records)
    {
        allocator.Deallocate(constant);
        return nullptr;
    }
    const uint32_t copied = count < source.m_Count ? count : source.m_Count;
    if (copied)
        std::memcpy(records, source.m_ValueArray.Get(), copied * sizeof(ValueConstant));
    constant->m_Count = count;
    constant->m_ValueArray.Set(records);
    return constant;
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator)
{
    if (!constant)
        return;
    if (constant->m_ValueArray.Get())
        allocator.Deallocate(constant->m_ValueArray.Get());
    allocator.Deallocate(constant);
}

void CountValueKinds(const ValueArrayConstant& constant, uint32_t counts[kValueKindCount])
{
    for (int kind = 0; kind < kValueKindCount; ++kind)
        counts[kind] = 0;
    const ValueConstant* records = constant.m_ValueArray.Get();
    for (uint32_t i = 0; i < constant.m_Count; ++i)
    {
        const int kind = GetValueKind(records[i].m_Type);
        if (kind != kNoKind)
            ++counts[kind];
    }
}

namespace
{
template<class T>
bool AllocatePart(memory::Allocator& allocator, uint32_t count, size_t align, const T& initial, uint32_t& outCount,
                  OffsetPtr<T>& outPtr)
{
    if (count == 0)
        return true;
    T* elements = memory::NewArray<T>(allocator, count, align);
    if (!elements)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        elements[i] = initial;
    outCount = count;
    outPtr.Set(elements);
    return true;
}

template<class T>
void FreePart(memory::Allocator& allocator, OffsetPtr<T>& part)
{
    if (part.Get())
        allocator.Deallocate(part.Get());
    part.Set(nullptr);
}

void FreeParts(ValueArray& values, memory::Allocator& allocator)
{
    FreePart(allocator, values.m_BoolValues);
    FreePart(allocator, values.m_IntValues);
    FreePart(allocator, values.m_FloatValues);
    FreePart(allocator, values.m_PositionValues);
    FreePart(allocator, values.m_QuaternionValues);
    FreePart(allocator, values.m_ScaleValues);
}

void FreeParts(ValueArrayMask& mask, memory::Allocator& allocator)
{
    FreePart(allocator, mask.m_BoolValues);
    FreePart(allocator, mask.m_IntValues);
    FreePart(allocator, mask.m_FloatValues);
    FreePart(allocator, mask.m_PositionValues);
    FreePart(allocator, mask.m_QuaternionValues);
    FreePart(allocator, mask.m_ScaleValues);
}
} // namespace

ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    uint32_t counts[kValueKindCount];
    CountValueKinds(constant, counts);
    ValueArray* values = memory::New<ValueArray>(allocator);
    if (!values)
        return nullptr;
    const bool ok =
        AllocatePart(allocator, counts[kBoolKind], 1, false, values->m_BoolCount, values->m_BoolValues) &&
        AllocatePart(allocator, counts[kIntKind], 4, int32_t(0), values->m_IntCount, values->m_IntValues) &&
        AllocatePart(allocator, counts[kFloatKind], 4, 0.0f, values->m_FloatCount, values->m_FloatValues) &&
        AllocatePart(allocator, counts[kPositionKind], 16, float4(0.0f, 0.0f, 0.0f, 0.0f), values->m_PositionCount,
                     values->m_PositionValues) &&
        AllocatePart(allocator, counts[kQuaternionKind], 16, float4(0.0f, 0.0f, 0.0f, 1.0f),
                     values->m_QuaternionCount, values->m_QuaternionValues) &&
        AllocatePart(allocator, counts[kScaleKind], 16, float4(1.0f, 1.0f, 1.0f, 1.0f), values->m_ScaleCount,
                     values->m_ScaleValues);
    if (!ok)
    {
        FreeParts(*values, allocator);
        allocator.Deallocate(values);
        return nullptr;
    }
    return values;
}

void DestroyValueArray(ValueArray* values, memory::Allocator& allocator)
{
    if (!values)
        return;
    FreeParts(*values, allocator);
    allocator.Deallocate(values);
}

namespace
{
template<class T>
void CopyPrefix(uint32_t sourceCount, const OffsetPtr<T>& source, uint32_t destinationCount, OffsetPtr<T>& destination)
{
    const uint32_t count = sourceCount < destinationCount ? sourceCount : destinationCount;
    if (count)
        std::memcpy(static_cast<void*>(destination.Get()), source.Get(), count * sizeof(T));
}

template<class T>
void CopyMaskedPart(const OffsetPtr<T>& source, uint32_t count, OffsetPtr<T>& destination,
                    const OffsetPtr<uint8_t>& mask)
{
    const uint8_t* selected = mask.Get();
    if (!selected) // an empty mask part selects nothing
        return;
    const T* from = source.Get();
    T* to = destination.Get();
    for (uint32_t i = 0; i < count; ++i)
    {
        if (selected[i])
            to[i] = from[i];
    }
}

// The value of (type, slot) from one array into another.
void CopyValue(uint32_t type, const ValueArray& source, uint32_t sourceIndex, ValueArray& destination,
               uint32_t destinationIndex)
{
    switch (GetValueKind(type))
    {
        case kBoolKind: destination.m_BoolValues[destinationIndex] = source.m_BoolValues[sourceIndex]; break;
        case kIntKind: destination.m_IntValues[destinationIndex] = source.m_IntValues[sourceIndex]; break;
        case kFloatKind: destination.m_FloatValues[destinationIndex] = source.m_FloatValues[sourceIndex]; break;
        case kPositionKind:
            destination.m_PositionValues[destinationIndex] = source.m_PositionValues[sourceIndex];
            break;
        case kQuaternionKind:
            destination.m_QuaternionValues[destinationIndex] = source.m_QuaternionValues[sourceIndex];
            break;
        case kScaleKind: destination.m_ScaleValues[destinationIndex] = source.m_ScaleValues[sourceIndex]; break;
        default: break;
    }
}
} // namespace

void ValueArrayCopy(const ValueArray& source, ValueArray& destination)
{
    CopyPrefix(source.m_BoolCount, source.m_BoolValues, destination.m_BoolCount, destination.m_BoolValues);
    CopyPrefix(source.m_IntCount, source.m_IntValues, destination.m_IntCount, destination.m_IntValues);
    CopyPrefix(source.m_FloatCount, source.m_FloatValues, destination.m_FloatCount, destination.m_FloatValues);
    CopyPrefix(source.m_PositionCount, source.m_PositionValues, destination.m_PositionCount,
               destination.m_PositionValues);
    CopyPrefix(source.m_QuaternionCount, source.m_QuaternionValues, destination.m_QuaternionCount,
               destination.m_QuaternionValues);
    CopyPrefix(source.m_ScaleCount, source.m_ScaleValues, destination.m_ScaleCount, destination.m_ScaleValues);
}

void ValueArrayCopyMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    // The bool part of a mask is empty: booleans stay as they are.
    CopyMaskedPart(source.m_IntValues, destination.m_IntCount, destination.m_IntValues, mask.m_IntValues);
    CopyMaskedPart(source.m_FloatValues, destination.m_FloatCount, destination.m_FloatValues, mask.m_FloatValues);
    CopyMaskedPart(source.m_PositionValues, destination.m_PositionCount, destination.m_PositionValues,
                   mask.m_PositionValues);
    CopyMaskedPart(source.m_QuaternionValues, destination.m_QuaternionCount, destination.m_QuaternionValues,
                   mask.m_QuaternionValues);
    CopyMaskedPart(source.m_ScaleValues, destination.m_ScaleCount, destination.m_ScaleValues, mask.m_ScaleValues);
}

void ValueArrayCopyFromMap(const ValueArrayConstant& sourceConstant, const ValueArray& sourceValues,
                           const ValueArrayConstant& destinationConstant, ValueArray& destinationValues,
                           const int32_t* map)
{
    const ValueConstant* sources = sourceConstant.m_ValueArray.Get();
    const ValueConstant* destinations = destinationConstant.m_ValueArray.Get();
    for (uint32_t d = 0; d < destinationConstant.m_Count; ++d)
    {
        if (map[d] == -1)
            continue;
        const ValueConstant& from = sources[map[d]];
        const ValueConstant& to = destinations[d];
        if (from.m_Type == to.m_Type)
            CopyValue(to.m_Type, sourceValues, from.m_Index, destinationValues, to.m_Index);
    }
}

void ValueArrayCopyToMap(const ValueArrayConstant& sourceConstant, const ValueArray& sourceValues,
                         const ValueArrayConstant& destinationConstant, ValueArray& destinationValues,
                         const int32_t* map)
{
    const ValueConstant* sources = sourceConstant.m_ValueArray.Get();
    const ValueConstant* destinations = destinationConstant.m_ValueArray.Get();
    for (uint32_t s = 0; s < sourceConstant.m_Count; ++s)
    {
        if (map[s] == -1)
            continue;
        const ValueConstant& from = sources[s];
        const ValueConstant& to = destinations[map[s]];
        if (from.m_Type == to.m_Type)
            CopyValue(to.m_Type, sourceValues, from.m_Index, destinationValues, to.m_Index);
    }
}

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    uint32_t counts[kValueKindCount];
    CountValueKinds(constant, counts);
    ValueArrayMask* mask = memory::New<ValueArrayMask>(allocator);
    if (!mask)
        return nullptr;
    const uint8_t zero = 0;
    const bool ok =
        AllocatePart(allocator, counts[kIntKind], 1, zero, mask->m_IntCount, mask->m_IntValues) &&
        AllocatePart(allocator, counts[kFloatKind], 1, zero, mask->m_FloatCount, mask->m_FloatValues) &&
        AllocatePart(allocator, counts[kPositionKind], 1, zero, mask->m_PositionCount, mask->m_PositionValues) &&
        AllocatePart(allocator, counts[kQuaternionKind], 1, zero, mask->m_QuaternionCount, mask->m_QuaternionValues) &&
        AllocatePart(allocator, counts[kScaleKind], 1, zero, mask->m_ScaleCount, mask->m_ScaleValues);
    if (!ok)
    {
        FreeParts(*mask, allocator);
        allocator.Deallocate(mask);
        return nullptr;
    }
    return mask;
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator)
{
    if (!mask)
        return;
    FreeParts(*mask, allocator);
    allocator.Deallocate(mask);
}

namespace
{
// op(destination byte, source byte) over the five selectable parts, by the destination's counts.
template<class Op>
void ForEachMaskByte(ValueArrayMask& destination, const ValueArrayMask* source, Op op)
{
    struct Part
    {
        uint32_t count;
        uint8_t* to;
        const uint8_t* from;
    };
    const Part parts[] = {
        {destination.m_IntCount, destination.m_IntValues.Get(), source ? source->m_IntValues.Get() : nullptr},
        {destination.m_FloatCount, destination.m_FloatValues.Get(), source ? source->m_FloatValues.Get() : nullptr},
        {destination.m_PositionCount, destination.m_PositionValues.Get(),
         source ? source->m_PositionValues.Get() : nullptr},
        {destination.m_QuaternionCount, destination.m_QuaternionValues.Get(),
         source ? source->m_QuaternionValues.Get() : nullptr},
        {destination.m_ScaleCount, destination.m_ScaleValues.Get(), source ? source->m_ScaleValues.Get() : nullptr},
    };
    for (const Part& part : parts)
    {
        if (!part.to || (source && !part.from))
            continue;
        // Separate unaliased loops per case, so that each is a straight vector loop.
        uint8_t* __restrict to = part.to;
        const uint32_t count = part.count;
        if (source)
        {
            const uint8_t* __restrict from = part.from;
            for (uint32_t i = 0; i < count; ++i)
                to[i] = op(to[i], from[i]);
        }
        else
        {
            for (uint32_t i = 0; i < count; ++i)
                to[i] = op(to[i], uint8_t(0));
        }
    }
}
} // namespace

void SetValueArrayMask(ValueArrayMask& mask, uint8_t value)
{
    ForEachMaskByte(mask, nullptr, [value](uint8_t, uint8_t) { return value; });
}

void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ForEachMaskByte(destination, &source, [](uint8_t, uint8_t from) { return from; });
}

void OrValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    // Mask bytes are 0 or 1, so the bitwise forms are the logical ones (and vectorise).
    ForEachMaskByte(destination, &source, [](uint8_t to, uint8_t from) { return uint8_t(to | from); });
}

void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ForEachMaskByte(destination, &source, [](uint8_t to, uint8_t from) { return uint8_t(to & from); });
}

void InvertValueArrayMask(ValueArrayMask& mask)
{
    ForEachMaskByte(mask, nullptr, [](uint8_t to, uint8_t) { return uint8_t(to ^ 1u); });
}
} // namespace Kinemor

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

// A constant of count fresh records (none for 0); null, nothing kept, when the allocator refuses.
ValueArrayConstant* NewValueArrayConstant(uint32_t count, memory::Allocator& allocator)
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
    constant->m_Count = count;
    constant->m_ValueArray.Set(records);
    return constant;
}
} // namespace

ValueArrayConstant* CreateValueArrayConstant(const uint32_t* types, uint32_t count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = NewValueArrayConstant(count, allocator);
    if (!constant || count == 0)
        return constant;
    ValueConstant* records = constant->m_ValueArray.Get();
    for (uint32_t i = 0; i < count; ++i)
        records[i].m_Type = types[i];
    AssignSlots(records, count);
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
    ValueArrayConstant* constant = NewValueArrayConstant(count, allocator);
    if (!constant || count == 0)
        return constant;
    const uint32_t copied = count < source.m_Count ? count : source.m_Count;
    if (copied)
        std::memcpy(constant->m_ValueArray.Get(), source.m_ValueArray.Get(), copied * sizeof(ValueConstant));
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

// f(kind, part of a, part of b, ...) for the six parts of value arrays or masks, in kind order;
// a part is its count and its elements.
template<class C, class P>
struct Part
{
    C& count;
    P& values;
};

template<class C, class P>
Part<C, P> PartOf(C& count, P& values)
{
    return Part<C, P>{count, values};
}

template<class F, class... Arrays>
void ForEachPart(F f, Arrays&... arrays)
{
    f(kBoolKind, PartOf(arrays.m_BoolCount, arrays.m_BoolValues)...);
    f(kIntKind, PartOf(arrays.m_IntCount, arrays.m_IntValues)...);
    f(kFloatKind, PartOf(arrays.m_FloatCount, arrays.m_FloatValues)...);
    f(kPositionKind, PartOf(arrays.m_PositionCount, arrays.m_PositionValues)...);
    f(kQuaternionKind, PartOf(arrays.m_QuaternionCount, arrays.m_QuaternionValues)...);
    f(kScaleKind, PartOf(arrays.m_ScaleCount, arrays.m_ScaleValues)...);
}

template<class Parts>
void FreeParts(Parts& parts, memory::Allocator& allocator)
{
    ForEachPart([&](int, auto part) { FreePart(allocator, part.values); }, parts);
}

// A value array or mask of a constant's counts: allocate(record, counts) makes its parts; null,
// with everything made freed, when the allocator refuses.
template<class Parts, class AllocateParts>
Parts* CreateParts(const ValueArrayConstant& constant, memory::Allocator& allocator, AllocateParts allocate)
{
    uint32_t counts[kValueKindCount];
    CountValueKinds(constant, counts);
    Parts* parts = memory::New<Parts>(allocator);
    if (!parts)
        return nullptr;
    if (!allocate(*parts, counts))
    {
        FreeParts(*parts, allocator);
        allocator.Deallocate(parts);
        return nullptr;
    }
    return parts;
}

template<class Parts>
void DestroyParts(Parts* parts, memory::Allocator& allocator)
{
    if (!parts)
        return;
    FreeParts(*parts, allocator);
    allocator.Deallocate(parts);
}
} // namespace

ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    return CreateParts<ValueArray>(constant, allocator, [&](ValueArray& values, const uint32_t* counts) {
        return AllocatePart(allocator, counts[kBoolKind], 1, false, values.m_BoolCount, values.m_BoolValues) &&
               AllocatePart(allocator, counts[kIntKind], 4, int32_t(0), values.m_IntCount, values.m_IntValues) &&
               AllocatePart(allocator, counts[kFloatKind], 4, 0.0f, values.m_FloatCount, values.m_FloatValues) &&
               AllocatePart(allocator, counts[kPositionKind], 16, float4(0.0f, 0.0f, 0.0f, 0.0f),
                            values.m_PositionCount, values.m_PositionValues) &&
               AllocatePart(allocator, counts[kQuaternionKind], 16, float4(0.0f, 0.0f, 0.0f, 1.0f),
                            values.m_QuaternionCount, values.m_QuaternionValues) &&
               AllocatePart(allocator, counts[kScaleKind], 16, float4(1.0f, 1.0f, 1.0f, 1.0f), values.m_ScaleCount,
                            values.m_ScaleValues);
    });
}

void DestroyValueArray(ValueArray* values, memory::Allocator& allocator)
{
    DestroyParts(values, allocator);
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
    ForEachPart([](int, auto from, auto to) { CopyPrefix(from.count, from.values, to.count, to.values); }, source,
                destination);
}

void ValueArrayCopyMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    ForEachPart(
        [](int kind, auto from, auto to, auto selected) {
            // The bool part of a mask is empty: booleans stay as they are.
            if (kind != kBoolKind)
                CopyMaskedPart(from.values, to.count, to.values, selected.values);
        },
        source, destination, mask);
}

namespace
{
// The value of every record pair (source, destination) the map names when the two have the same
// type: map is indexed by destination records (kByDestination) or by source records.
template<bool kByDestination>
void CopyMapped(const ValueArrayConstant& sourceConstant, const ValueArray& sourceValues,
                const ValueArrayConstant& destinationConstant, ValueArray& destinationValues, const int32_t* map)
{
    const ValueConstant* sources = sourceConstant.m_ValueArray.Get();
    const ValueConstant* destinations = destinationConstant.m_ValueArray.Get();
    const uint32_t count = kByDestination ? destinationConstant.m_Count : sourceConstant.m_Count;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (map[i] == -1)
            continue;
        const ValueConstant& from = sources[kByDestination ? uint32_t(map[i]) : i];
        const ValueConstant& to = destinations[kByDestination ? i : uint32_t(map[i])];
        if (from.m_Type == to.m_Type)
            CopyValue(to.m_Type, sourceValues, from.m_Index, destinationValues, to.m_Index);
    }
}
} // namespace

void ValueArrayCopyFromMap(const ValueArrayConstant& sourceConstant, const ValueArray& sourceValues,
                           const ValueArrayConstant& destinationConstant, ValueArray& destinationValues,
                           const int32_t* map)
{
    CopyMapped<true>(sourceConstant, sourceValues, destinationConstant, destinationValues, map);
}

void ValueArrayCopyToMap(const ValueArrayConstant& sourceConstant, const ValueArray& sourceValues,
                         const ValueArrayConstant& destinationConstant, ValueArray& destinationValues,
                         const int32_t* map)
{
    CopyMapped<false>(sourceConstant, sourceValues, destinationConstant, destinationValues, map);
}

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    return CreateParts<ValueArrayMask>(constant, allocator, [&](ValueArrayMask& mask, const uint32_t* counts) {
        bool ok = true;
        ForEachPart(
            [&](int kind, auto part) {
                // A mask never selects booleans: its bool part stays empty.
                if (kind != kBoolKind)
                    ok = ok && AllocatePart(allocator, counts[kind], 1, uint8_t(0), part.count, part.values);
            },
            mask);
        return ok;
    });
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator)
{
    DestroyParts(mask, allocator);
}

namespace
{
// op(destination byte, source byte) over the five selectable parts, by the destination's counts;
// without a source every source byte is 0. Each part is a separate unaliased loop (the count read
// once), so that each is a straight vector loop.
template<class Op>
void ForEachMaskByte(ValueArrayMask& destination, Op op)
{
    ForEachPart(
        [&](int kind, auto to) {
            uint8_t* __restrict bytes = to.values.Get();
            const uint32_t count = to.count;
            if (kind == kBoolKind || !bytes)
                return;
            for (uint32_t i = 0; i < count; ++i)
                bytes[i] = op(bytes[i], uint8_t(0));
        },
        destination);
}

template<class Op>
void ForEachMaskByte(ValueArrayMask& destination, const ValueArrayMask& source, Op op)
{
    ForEachPart(
        [&](int kind, auto to, auto from) {
            uint8_t* __restrict bytes = to.values.Get();
            const uint8_t* __restrict sourceBytes = from.values.Get();
            const uint32_t count = to.count;
            if (kind == kBoolKind || !bytes || !sourceBytes)
                return;
            for (uint32_t i = 0; i < count; ++i)
                bytes[i] = op(bytes[i], sourceBytes[i]);
        },
        destination, source);
}
} // namespace

void SetValueArrayMask(ValueArrayMask& mask, uint8_t value)
{
    ForEachMaskByte(mask, [value](uint8_t, uint8_t) { return value; });
}

void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ForEachMaskByte(destination, source, [](uint8_t, uint8_t from) { return from; });
}

void OrValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    // Mask bytes are 0 or 1, so the bitwise forms are the logical ones (and vectorise).
    ForEachMaskByte(destination, source, [](uint8_t to, uint8_t from) { return uint8_t(to | from); });
}

void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ForEachMaskByte(destination, source, [](uint8_t to, uint8_t from) { return uint8_t(to & from); });
}

void InvertValueArrayMask(ValueArrayMask& mask)
{
    ForEachMaskByte(mask, [](uint8_t to, uint8_t) { return uint8_t(to ^ 1u); });
}
} // namespace Kinemor

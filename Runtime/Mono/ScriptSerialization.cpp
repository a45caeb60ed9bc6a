#include "Runtime/Mono/ScriptSerialization.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRegistries.h"
#include "Runtime/Mono/SerializedWrappers.h"
#include "Runtime/Objects/GUIStyle.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Objects/Serialize/PPtrTransfer.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>
#include <mono/metadata/mono-gc.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <atomic>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <type_traits>

// File-local helpers: a named namespace (unity batches share translation units) around an unnamed
// one, so that the handlers have internal linkage and the compiler calls them directly and inlines
// them where it pays.
namespace ScriptSerializationDetail
{
namespace
{
// Type-tree meta flags of script fields.
enum : uint32_t
{
    kScriptFieldMeta = 0x800,
    kBooleanMeta = 0x100,
    kVectorMeta = 0x200000,
    kHiddenMeta = 0x1
};

enum : uint32_t
{
    kFieldStatic = 0x10,
    kFieldInitOnly = 0x20,
    kFieldNotSerialized = 0x80,
    kClassSerializable = 0x2000,
    kClassAbstract = 0x80,
    kClassInterface = 0x20
};

enum { kMaxSerializationDepth = 8 };

// The kinds of a single value, for fields and array elements alike.
enum ValueKind
{
    kKindNone,
    kKindByte,
    kKindInt,
    kKindFloat,
    kKindDouble,
    kKindVector2,
    kKindVector3,
    kKindVector4,
    kKindRect,
    kKindQuaternion,
    kKindMatrix,
    kKindBounds,
    kKindColor,
    kKindColor32,
    kKindLayerMask,
    kKindString,
    kKindCurve,
    kKindGradient,
    kKindRectOffset,
    kKindStyle,
    kKindReference,
    kKindNested,
    kKindCount
};

// The fewest stream bytes of one value of each kind; for the plain kinds also their exact stream
// and managed storage size.
constexpr uint32_t kPlainSize[kKindCount] = {0, 1, 4, 4, 8, 8, 12, 16, 16, 16, 64, 24, 16, 4, 4, 4, 12, 66, 16, 308, 8, 0};

constexpr bool IsPlainKind(ValueKind kind) { return kind >= kKindByte && kind <= kKindLayerMask; }
// Plain values whose stream bytes are their storage bytes, with no alignment or conversion.
constexpr bool IsBlockKind(ValueKind kind) { return IsPlainKind(kind) && kind != kKindByte && kind != kKindMatrix; }
constexpr bool IsWrappedKind(ValueKind kind) { return kind >= kKindCurve && kind <= kKindStyle; }

// The native value behind each kind of script handle and its type-tree name.
template<ValueKind K>
struct WrappedValue;
template<>
struct WrappedValue<kKindCurve>
{
    typedef AnimationCurve Type;
    static const char* Name() { return "AnimationCurve"; }
};
template<>
struct WrappedValue<kKindGradient>
{
    typedef GradientNEW Type;
    static const char* Name() { return "GradientNEW"; }
};
template<>
struct WrappedValue<kKindRectOffset>
{
    typedef RectOffset Type;
    static const char* Name() { return "RectOffset"; }
};
template<>
struct WrappedValue<kKindStyle>
{
    typedef GUIStyle Type;
    static const char* Name() { return "GUIStyle"; }
};

// The value's own transfer: the children of its node for the type tree.
template<class Value, class T>
void TransferWrappedValue(Value& value, T& transfer)
{
    if constexpr (std::is_same<Value, GUIStyle>::value)
    {
        if constexpr (std::is_same<T, BinaryReadTransfer>::value)
            value.TransferRead(transfer);
        else if constexpr (std::is_same<T, BinaryWriteTransfer>::value)
            value.TransferWrite(transfer);
        else if constexpr (std::is_same<T, TypeTreeTransfer>::value)
            value.TransferTypeTree(transfer);
        else
            value.TransferRemap(transfer);
    }
    else
        TransferStructFields(value, transfer);
}

template<ValueKind K>
void TreeWrapped(TypeTreeTransfer& transfer, const char* name, uint32_t meta)
{
    typename WrappedValue<K>::Type value;
    transfer.BeginField(name, WrappedValue<K>::Name(), nullptr, meta);
    TransferWrappedValue(value, transfer);
    transfer.EndField();
}

// The handle in a slot, made with its constructor run (and stored) when the slot is null.
MonoObject* GetOrCreateHandle(MonoObject** slot, MonoClass* klass)
{
    MonoObject* handle = *slot;
    if (!handle)
    {
        handle = mono_object_new(mono_domain_get(), klass);
        RunDefaultConstructor(handle);
        mono_gc_wbarrier_generic_store(slot, handle);
    }
    return handle;
}

// Reads one wrapped value into the handle in the slot.
template<ValueKind K>
void ReadWrapped(BinaryReadTransfer& transfer, MonoObject** slot, MonoClass* klass)
{
    typedef typename WrappedValue<K>::Type Value;
    Value value;
    TransferWrappedValue(value, transfer);
    if (Value* native = GetWrappedNative<Value>(GetOrCreateHandle(slot, klass)))
        *native = value;
}

// A null handle is written as the default value.
template<ValueKind K>
void WriteWrapped(BinaryWriteTransfer& transfer, MonoObject* handle)
{
    typedef typename WrappedValue<K>::Type Value;
    if (Value* native = GetWrappedNative<Value>(handle))
        TransferWrappedValue(*native, transfer);
    else
    {
        Value value;
        TransferWrappedValue(value, transfer);
    }
}

// The nine references of a style through the remap function; stored back only when it writes back.
void RemapStyle(PPtrRemapTransfer& transfer, MonoObject** slot, MonoClass* klass)
{
    GUIStyle* native = GetWrappedNative<GUIStyle>(*slot);
    GUIStyle style = native ? *native : GUIStyle();
    style.TransferRemap(transfer);
    if (!transfer.GetWriteBack())
        return;
    if (GUIStyle* target = GetWrappedNative<GUIStyle>(GetOrCreateHandle(slot, klass)))
        *target = style;
}

inline char* FieldAddress(const SerializationCommand& command, const TransferFrame& frame)
{
    return frame.data + command.offset - (frame.isObject ? 0 : sizeof(MonoObject));
}

// Every store of a managed reference into managed memory (objects, arrays, value-type storage
// inside either) goes through the collector's barrier. A slot that already holds the reference
// (an array or list read back into the storage it came from) is left as it is.
inline void StoreReference(void* slot, MonoObject* value)
{
    if (*static_cast<MonoObject* const*>(slot) != value)
        mono_gc_wbarrier_generic_store(slot, value);
}

const char* InternName(const std::string& text)
{
    static Mutex mutex;
    static std::set<std::string> names;
    MutexLock lock(mutex);
    return names.insert(text).first->c_str();
}

ScriptingClassPtr Common(int index) { return GetCommonScriptingClass(index); }

bool DerivesFrom(MonoClass* klass, MonoClass* base)
{
    return klass && base && (klass == base || mono_class_is_subclass_of(klass, base, false));
}

bool IsArrayOrListClass(MonoClass* klass, int typeCode)
{
    return typeCode == MONO_TYPE_SZARRAY || IsGenericListClass(klass);
}

int ClassTypeCode(MonoClass* klass) { return mono_type_get_type(mono_class_get_type(klass)); }

// ---------------------------------------------------------------------------------------------
// Type-tree shapes

void TreeLeaf(TypeTreeTransfer& transfer, const char* name, const char* type, int32_t size, uint32_t meta = 0,
              const void* data = nullptr)
{
    transfer.BeginField(name, type, data, meta);
    transfer.SetCurrentByteSize(size);
    transfer.EndField();
}

// data: the first float's storage inside the instance, or null (the others follow it).
void TreeFloats(TypeTreeTransfer& transfer, const char* const* names, int count, const char* data = nullptr)
{
    for (int i = 0; i < count; ++i)
        TreeLeaf(transfer, names[i], "float", 4, 0, data ? data + i * sizeof(float) : nullptr);
}

const char* const kXYZW[4] = {"x", "y", "z", "w"};

void TreeVector3(TypeTreeTransfer& transfer, const char* name, uint32_t meta, const char* data = nullptr)
{
    transfer.BeginField(name, "Vector3f", data, meta);
    TreeFloats(transfer, kXYZW, 3, data);
    transfer.EndField();
}

void TreeReference(TypeTreeTransfer& transfer, const char* name, const char* type, uint32_t meta)
{
    transfer.BeginField(name, type, nullptr, meta);
    TreeLeaf(transfer, "m_FileID", "int", 4, kHiddenMeta);
    TreeLeaf(transfer, "m_PathID", "int", 4, kHiddenMeta);
    transfer.EndField();
}

void TreeString(TypeTreeTransfer& transfer, const char* name, uint32_t meta)
{
    transfer.BeginField(name, "string", nullptr, meta);
    transfer.BeginArray("Array", "Array", nullptr, kHiddenMeta);
    TreeLeaf(transfer, "data", "char", 1);
    transfer.EndArray();
    transfer.Align();
    transfer.EndField();
}

// The shared record's node (its own type name and children).
template<class Record>
void TreeRecord(TypeTreeTransfer& transfer, const char* name, uint32_t meta)
{
    Record record{};
    transfer.Transfer(record, name, meta);
}

// One value's node. asElement: an array's "data" node (bytes align after the array instead).
// data: the value's storage inside the instance (fields of the instance or of value types inline
// in it), null otherwise; the leaves and the float records point at it, which is what animation
// binding finds fields by.
void TreeValue(TypeTreeTransfer& transfer, ValueKind kind, const char* name, const char* referenceType, uint32_t meta,
               bool asElement, const char* data = nullptr)
{
    switch (kind)
    {
    case kKindByte:
        TreeLeaf(transfer, name, "UInt8", 1, meta, data);
        if (!asElement)
            transfer.Align();
        break;
    case kKindInt: TreeLeaf(transfer, name, "int", 4, meta, data); break;
    case kKindFloat: TreeLeaf(transfer, name, "float", 4, meta, data); break;
    case kKindDouble: TreeLeaf(transfer, name, "double", 8, meta, data); break;
    case kKindVector2:
        transfer.BeginField(name, "Vector2f", data, meta | kVectorMeta);
        TreeFloats(transfer, kXYZW, 2, data);
        transfer.EndField();
        break;
    case kKindVector3: TreeVector3(transfer, name, meta | kVectorMeta, data); break;
    case kKindVector4:
        transfer.BeginField(name, "Vector4f", data, meta | kVectorMeta);
        TreeFloats(transfer, kXYZW, 4, data);
        transfer.EndField();
        break;
    case kKindQuaternion:
        transfer.BeginField(name, "Quaternionf", data, meta | kVectorMeta);
        TreeFloats(transfer, kXYZW, 4, data);
        transfer.EndField();
        break;
    case kKindRect:
    {
        static const char* const kNames[4] = {"x", "y", "width", "height"};
        transfer.BeginField(name, "Rectf", nullptr, meta);
        transfer.SetVersion(2);
        TreeFloats(transfer, kNames, 4);
        transfer.EndField();
        break;
    }
    case kKindMatrix: TreeRecord<Matrix4x4f>(transfer, name, meta); break;
    case kKindBounds: TreeRecord<AABB>(transfer, name, meta); break;
    case kKindColor:
        // Inline in the instance the leaves point at the field's own floats, so that clips bind
        // "color.r" and the like; otherwise the record's shape alone.
        if (data)
            transfer.Transfer(*reinterpret_cast<ColorRGBA*>(const_cast<char*>(data)), name, meta);
        else
            TreeRecord<ColorRGBA>(transfer, name, meta);
        break;
    case kKindColor32:
        transfer.BeginField(name, "ColorRGBA", nullptr, meta);
        TransferColorRGBA32TypeTree(transfer);
        transfer.EndField();
        break;
    case kKindLayerMask: TransferBitFieldTypeTree(transfer, name, meta); break;
    case kKindString: TreeString(transfer, name, meta); break;
    case kKindCurve: TreeWrapped<kKindCurve>(transfer, name, meta); break;
    case kKindGradient: TreeWrapped<kKindGradient>(transfer, name, meta); break;
    case kKindRectOffset: TreeWrapped<kKindRectOffset>(transfer, name, meta); break;
    case kKindStyle: TreeWrapped<kKindStyle>(transfer, name, meta); break;
    case kKindReference: TreeReference(transfer, name, referenceType, meta); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Plain bytes. Blocks of fields and short arrays are a few dozen bytes of a size known only at run
// time: 16-byte moves (the last one overlapping) copy them where a library call would cost more
// than the copy; long runs go to memcpy.

enum { kShortCopyBytes = 256 };

inline uint64_t LoadBytes8(const char* bytes)
{
    uint64_t value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

inline uint32_t LoadBytes4(const char* bytes)
{
    uint32_t value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

inline void CopyShort(char* to, const char* from, size_t size)
{
#if defined(__SSE2__)
    if (size >= 16)
    {
        for (size_t i = 0; i + 16 <= size; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + size - 16),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + size - 16)));
        return;
    }
#endif
    if (size >= 8)
    {
        const uint64_t head = LoadBytes8(from), tail = LoadBytes8(from + size - 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + size - 8, &tail, 8);
    }
    else if (size >= 4)
    {
        const uint32_t head = LoadBytes4(from), tail = LoadBytes4(from + size - 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + size - 4, &tail, 4);
    }
    else
        for (size_t i = 0; i < size; ++i)
            to[i] = from[i];
}

// size stream bytes into storage (the reader's own path across block ends and past the range).
inline void ReadBytes(BinaryReadTransfer& transfer, char* storage, size_t size)
{
    CachedReader& reader = transfer.GetCachedReader();
    const uint8_t* at = size <= kShortCopyBytes ? reader.TakeInBlock(size) : nullptr;
    if (at)
        CopyShort(storage, reinterpret_cast<const char*>(at), size);
    else if (size)
        reader.Read(storage, size);
}

inline void WriteBytes(BinaryWriteTransfer& transfer, const char* storage, size_t size)
{
    CachedWriter& writer = transfer.GetCachedWriter();
    uint8_t* at = size <= kShortCopyBytes ? writer.Reserve(size) : nullptr;
    if (at)
        CopyShort(reinterpret_cast<char*>(at), storage, size);
    else if (size)
        writer.Write(storage, size);
}

// ---------------------------------------------------------------------------------------------
// Plain values: straight between the stream and the managed storage. The managed matrix has the
// native matrix's column-major layout; its stream holds it row by row through the shared routine.

void ReadMatrix(BinaryReadTransfer& transfer, float* matrix)
{
    TransferStructFields(*reinterpret_cast<Matrix4x4f*>(matrix), transfer);
}

void WriteMatrix(BinaryWriteTransfer& transfer, const float* matrix)
{
    Matrix4x4f copy;
    std::memcpy(&copy, matrix, sizeof(copy));
    TransferStructFields(copy, transfer);
}

template<ValueKind K>
void ReadPlain(BinaryReadTransfer& transfer, char* storage, size_t count, bool boolean)
{
    if constexpr (K == kKindMatrix)
    {
        for (size_t i = 0; i < count; ++i)
            ReadMatrix(transfer, reinterpret_cast<float*>(storage + i * 64));
    }
    else
    {
        ReadBytes(transfer, storage, count * kPlainSize[K]);
        if constexpr (K == kKindByte)
            if (boolean)
                for (size_t i = 0; i < count; ++i)
                    storage[i] = storage[i] != 0;
    }
}

template<ValueKind K>
void WritePlain(BinaryWriteTransfer& transfer, const char* storage, size_t count)
{
    if constexpr (K == kKindMatrix)
    {
        for (size_t i = 0; i < count; ++i)
            WriteMatrix(transfer, reinterpret_cast<const float*>(storage + i * 64));
    }
    else
        WriteBytes(transfer, storage, count * kPlainSize[K]);
}

// ---------------------------------------------------------------------------------------------
// Strings and references

// Short ASCII text, the common case, goes straight between the stream and the managed string's
// characters; anything else through the checked UTF-8 conversions (invalid text reads as "").
enum { kDirectStringBytes = 256 };

// Whether every byte is below 0x80, eight at a time (the last word overlapping the ones seen).
inline bool IsAsciiBytes(const char* text, size_t length)
{
    uint64_t any = 0;
    if (length >= 8)
    {
        for (size_t i = 0; i + 8 <= length; i += 8)
            any |= LoadBytes8(text + i);
        any |= LoadBytes8(text + length - 8);
    }
    else if (length >= 4)
        any = LoadBytes4(text) | LoadBytes4(text + length - 4);
    else
        for (size_t i = 0; i < length; ++i)
            any |= static_cast<unsigned char>(text[i]);
    return (any & 0x8080808080808080ull) == 0;
}

// Widens count bytes to UTF-16 units, eight at a time.
inline void WidenBytes(const char* bytes, uint32_t count, mono_unichar2* units)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(units + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(units + i + 8), _mm_unpackhi_epi8(v, zero));
    }
    for (; i + 8 <= count; i += 8)
    {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(units + i), _mm_unpacklo_epi8(v, zero));
    }
    // The last few bytes of a longer text: the eight that end it, overlapping the ones written.
    if (i < count && count >= 8)
    {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + count - 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(units + count - 8), _mm_unpacklo_epi8(v, zero));
        i = count;
    }
#endif
    for (; i < count; ++i)
        units[i] = static_cast<unsigned char>(bytes[i]);
}

// Whether every one of count UTF-16 units is below 0x80.
inline bool AreAsciiUnits(const mono_unichar2* units, int32_t count)
{
    int32_t i = 0;
    uint16_t any = 0;
#if defined(__SSE2__)
    __m128i anyVector = _mm_setzero_si128();
    for (; i + 8 <= count; i += 8)
        anyVector = _mm_or_si128(anyVector, _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i)));
    // The last few units of a longer text: the eight that end it, overlapping the ones seen.
    if (i < count && count >= 8)
    {
        anyVector = _mm_or_si128(anyVector, _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + count - 8)));
        i = count;
    }
    const __m128i high = _mm_and_si128(anyVector, _mm_set1_epi16(static_cast<int16_t>(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF)
        return false;
#endif
    for (; i < count; ++i)
        any |= units[i];
    return any < 0x80;
}

// Narrows count ASCII UTF-16 units to bytes, eight at a time.
inline void NarrowAsciiUnits(const mono_unichar2* units, int32_t count, uint8_t* bytes)
{
    int32_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= count; i += 8)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + i), _mm_packus_epi16(v, v));
    }
    if (i < count && count >= 8)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + count - 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + count - 8), _mm_packus_epi16(v, v));
        i = count;
    }
#endif
    for (; i < count; ++i)
        bytes[i] = uint8_t(units[i]);
}

// Whether the units are the bytes, widened.
inline bool UnitsEqualBytes(const mono_unichar2* units, const char* bytes, uint32_t count)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const auto equalAt = [&](uint32_t at) {
        const __m128i wide = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + at)), zero);
        const __m128i have = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        return _mm_movemask_epi8(_mm_cmpeq_epi16(wide, have)) == 0xFFFF;
    };
    for (; i + 8 <= count; i += 8)
        if (!equalAt(i))
            return false;
    // The last few units of a longer text: the eight that end it, overlapping the ones compared.
    if (i < count && count >= 8)
        return equalAt(count - 8);
#endif
    for (; i < count; ++i)
        if (units[i] != static_cast<unsigned char>(bytes[i]))
            return false;
    return true;
}

// The string of short text: current when it holds the text already (strings do not change, so
// nothing but a new object would come of making it again), else a new one.
inline MonoString* ShortScriptString(const char* text, uint32_t length, MonoString* current)
{
    if (!IsAsciiBytes(text, length))
        return RangeToScriptingString(text, length);
    if (current && uint32_t(ScriptingStringLength(current)) == length &&
        UnitsEqualBytes(ScriptingStringUnits(current), text, length))
        return current;
    MonoString* result = mono_string_new_size(mono_domain_get(), int32_t(length));
    WidenBytes(text, length, mono_string_chars(result));
    return result;
}

// The string read; current is the string the field holds now.
MonoString* ReadScriptString(BinaryReadTransfer& transfer, MonoString* current = nullptr)
{
    uint32_t length = 0;
    transfer.ReadValue(length);
    // Short text lying whole in the reader's block is looked at where it lies; the block ends at
    // the range end, so such a length needs no count check.
    const char* text = nullptr;
    if (length <= kDirectStringBytes)
        text = reinterpret_cast<const char*>(transfer.GetCachedReader().TakeInBlock(length));
    char buffer[kDirectStringBytes];
    if (!text)
    {
        if (!transfer.CheckCount(length, 1))
            length = 0;
        if (length <= kDirectStringBytes)
        {
            transfer.ReadDirect(buffer, length);
            text = buffer;
        }
    }
    MonoString* result;
    if (text)
        result = ShortScriptString(text, length, current);
    else
    {
        std::string longText(length, '\0');
        transfer.ReadDirect(&longText[0], length);
        result = RangeToScriptingString(longText.data(), length);
    }
    transfer.Align();
    return result;
}

void WriteScriptString(BinaryWriteTransfer& transfer, MonoString* string)
{
    const int32_t units = string ? ScriptingStringLength(string) : 0;
    if (units <= kDirectStringBytes)
    {
        const mono_unichar2* characters = string ? ScriptingStringUnits(string) : nullptr;
        if (AreAsciiUnits(characters, units))
        {
            // The count, the bytes and the padding to the next multiple of 4 in one piece of the
            // writer's block when it has room.
            CachedWriter& writer = transfer.GetCachedWriter();
            const size_t padding = (4 - ((writer.GetPosition() + size_t(units)) & 3)) & 3;
            if (uint8_t* at = writer.Reserve(sizeof(uint32_t) + size_t(units) + padding))
            {
                const uint32_t count = uint32_t(units);
                std::memcpy(at, &count, sizeof(count));
                NarrowAsciiUnits(characters, units, at + sizeof(count));
                std::memset(at + sizeof(count) + units, 0, padding);
                return;
            }
            transfer.WriteValue(uint32_t(units));
            if (uint8_t* at = writer.Reserve(size_t(units)))
                NarrowAsciiUnits(characters, units, at);
            else
            {
                uint8_t buffer[kDirectStringBytes];
                NarrowAsciiUnits(characters, units, buffer);
                transfer.WriteDirect(buffer, size_t(units));
            }
            transfer.Align();
            return;
        }
    }
    const std::string text = MonoStringToUTF8String(string);
    transfer.WriteValue(uint32_t(text.size()));
    transfer.WriteDirect(text.data(), text.size());
    transfer.Align();
}

inline bool IsThreadedRead(BinaryReadTransfer& transfer) { return (transfer.GetFlags() & kTransferThreadedLoading) != 0; }

inline int WrapperInstanceID(MonoObject* wrapper) { return wrapper ? GetScriptingObjectInstanceID(wrapper) : 0; }

// A stored element count against the bytes left: count × the element's fewest bytes; for elements
// that take no bytes, the size of the object's data. A larger count is the reader's corruption.
inline bool CheckStoredCount(BinaryReadTransfer& transfer, uint32_t count, uint32_t elementMinSize)
{
    if (elementMinSize)
        return transfer.CheckCount(count, elementMinSize);
    CachedReader& reader = transfer.GetCachedReader();
    if (count <= reader.GetRangeEnd() - reader.GetRangeStart())
        return true;
    return transfer.CheckCount(count, 1);
}

// A pending resource-image request replaces the elements by (size, offset) in the image.
inline bool ConsumeResourceImageRequest(BinaryReadTransfer& transfer)
{
    CachedReader& reader = transfer.GetCachedReader();
    if (!reader.GetActiveResourceImage())
        return false;
    uint32_t size = 0, offset = 0;
    transfer.ReadValue(size);
    transfer.ReadValue(offset);
    reader.SetActiveResourceImage(-1);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Running lists

inline void RunCommands(SerializationCommandIterator& iterator, TransferFrame& frame)
{
    while (iterator.current != iterator.end)
    {
        const SerializationCommand& command = *iterator.current++;
        command.handler(command, frame);
    }
}

// Runs the sub-commands of command over one object or value-type storage.
inline void RunSubCommands(const SerializationCommandIterator& sub, const TransferFrame& outer, bool isObject, char* data,
                           ScriptingClassPtr valueClass)
{
    SerializationCommandIterator iterator = sub;
    TransferFrame frame = {isObject, data, valueClass, &iterator, outer.transfer};
    RunCommands(iterator, frame);
}

// Takes the command's sub-commands off the shared iterator.
inline SerializationCommandIterator TakeSubCommands(const SerializationCommand& command, TransferFrame& frame)
{
    SerializationCommandIterator sub = {frame.iterator->current, frame.iterator->current + command.subCommandCount};
    frame.iterator->current = sub.end;
    return sub;
}

template<class T>
T& TransferOf(const TransferFrame& frame)
{
    return *static_cast<T*>(frame.transfer);
}

// ---------------------------------------------------------------------------------------------
// Single fields

template<class T, ValueKind K>
void FieldHandler(const SerializationCommand& command, TransferFrame& frame)
{
    T& transfer = TransferOf<T>(frame);
    if constexpr (std::is_same<T, TypeTreeTransfer>::value)
        TreeValue(transfer, K, command.name, command.elementTypeName, command.metaFlags, false,
                  frame.data ? FieldAddress(command, frame) : nullptr);
    else
    {
        char* storage = FieldAddress(command, frame);
        (void)storage;
        if constexpr (IsPlainKind(K))
        {
            // One value: a copy of a size known here (the matrix through its shared routine).
            if constexpr (K == kKindMatrix)
            {
                if constexpr (std::is_same<T, BinaryReadTransfer>::value)
                    ReadMatrix(transfer, reinterpret_cast<float*>(storage));
                else if constexpr (std::is_same<T, BinaryWriteTransfer>::value)
                    WriteMatrix(transfer, reinterpret_cast<const float*>(storage));
            }
            else if constexpr (std::is_same<T, BinaryReadTransfer>::value)
            {
                transfer.GetCachedReader().Read(storage, kPlainSize[K]);
                if constexpr (K == kKindByte)
                    if (command.metaFlags & kBooleanMeta)
                        storage[0] = storage[0] != 0;
            }
            else if constexpr (std::is_same<T, BinaryWriteTransfer>::value)
                transfer.GetCachedWriter().Write(storage, kPlainSize[K]);
            if constexpr (K == kKindByte)
                transfer.Align();
        }
        else if constexpr (K == kKindString)
        {
            MonoString** slot = reinterpret_cast<MonoString**>(storage);
            if constexpr (std::is_same<T, BinaryReadTransfer>::value)
            {
                MonoString* current = *slot;
                MonoString* read = ReadScriptString(transfer, current);
                if (read != current)
                    StoreReference(slot, reinterpret_cast<MonoObject*>(read));
            }
            else if constexpr (std::is_same<T, BinaryWriteTransfer>::value)
                WriteScriptString(transfer, *slot);
        }
        else if constexpr (IsWrappedKind(K))
        {
            MonoObject** slot = reinterpret_cast<MonoObject**>(storage);
            if constexpr (std::is_same<T, BinaryReadTransfer>::value)
                ReadWrapped<K>(transfer, slot, command.fieldClass);
            else if constexpr (std::is_same<T, BinaryWriteTransfer>::value)
                WriteWrapped<K>(transfer, *slot);
            else if constexpr (K == kKindStyle)
            {
                if (command.metaFlags)
                    transfer.PushMetaFlag(command.metaFlags);
                RemapStyle(transfer, slot, command.fieldClass);
                if (command.metaFlags)
                    transfer.PopMetaFlag();
            }
        }
        else if constexpr (K == kKindReference)
        {
            MonoObject** slot = reinterpret_cast<MonoObject**>(storage);
            if constexpr (std::is_same<T, BinaryReadTransfer>::value)
            {
                const int id = PPtrTransferRead(transfer);
                StoreReference(slot, InstanceIDToScriptingObject(id, command.fieldClass, IsThreadedRead(transfer)));
            }
            else if constexpr (std::is_same<T, BinaryWriteTransfer>::value)
                PPtrTransferWrite(WrapperInstanceID(*slot), transfer);
            else
            {
                if (command.metaFlags)
                    transfer.PushMetaFlag(command.metaFlags);
                const int id = PPtrTransferRemap(WrapperInstanceID(*slot), transfer);
                if (command.metaFlags)
                    transfer.PopMetaFlag();
                if (transfer.GetWriteBack())
                    StoreReference(slot, InstanceIDToScriptingObject(id, command.fieldClass, false));
            }
        }
    }
}

// Consecutive plain fields that lie back to back in the object: one copy of all their bytes (the
// stream holds them back to back as well).
template<class T>
void BlockHandler(const SerializationCommand& command, TransferFrame& frame)
{
    char* storage = FieldAddress(command, frame);
    if constexpr (std::is_same<T, BinaryReadTransfer>::value)
        ReadBytes(TransferOf<T>(frame), storage, command.elementSize);
    else
        WriteBytes(TransferOf<T>(frame), storage, command.elementSize);
}

// A field of a nested serializable class: its sub-commands run on the value in place or on the
// object in the field (made, constructor run, and stored when the field is null).
template<class T>
void NestedHandler(const SerializationCommand& command, TransferFrame& frame)
{
    const SerializationCommandIterator sub = TakeSubCommands(command, frame);
    T& transfer = TransferOf<T>(frame);
    if constexpr (std::is_same<T, TypeTreeTransfer>::value)
    {
        // A value type lies inline in the instance: its fields are described at their storage.
        char* data = frame.data && command.typeCode == MONO_TYPE_VALUETYPE ? FieldAddress(command, frame) : nullptr;
        transfer.BeginField(command.name, command.typeName, data, command.metaFlags);
        if (data)
            RunSubCommands(sub, frame, false, data, command.fieldClass);
        else
            RunSubCommands(sub, frame, true, nullptr, nullptr);
        transfer.EndField();
    }
    else
    {
        if (!frame.data)
            return;
        bool isObject = true;
        char* data = nullptr;
        ScriptingClassPtr valueClass = nullptr;
        if (command.typeCode == MONO_TYPE_VALUETYPE)
        {
            isObject = false;
            data = FieldAddress(command, frame);
            valueClass = command.fieldClass;
        }
        else
            data = reinterpret_cast<char*>(GetOrCreateFieldObject(command.field, frame.data, !frame.isObject, 1));
        if (!data)
            return;
        if constexpr (std::is_same<T, PPtrRemapTransfer>::value)
        {
            if (command.metaFlags)
                transfer.PushMetaFlag(command.metaFlags);
            RunSubCommands(sub, frame, isObject, data, valueClass);
            if (command.metaFlags)
                transfer.PopMetaFlag();
        }
        else
            RunSubCommands(sub, frame, isObject, data, valueClass);
    }
}

// The serialization callbacks: OnAfterDeserialize after reading (and after a remap that writes
// back), OnBeforeSerialize before writing and before a remap.
template<class T>
void CallbackHandler(const SerializationCommand& command, TransferFrame& frame)
{
    if (!frame.isObject || !frame.data)
        return;
    bool run = false;
    if constexpr (std::is_same<T, BinaryReadTransfer>::value)
        run = command.after != 0;
    else if constexpr (std::is_same<T, BinaryWriteTransfer>::value)
        run = command.before != 0;
    else if constexpr (std::is_same<T, PPtrRemapTransfer>::value)
        run = command.before != 0 || (command.after != 0 && TransferOf<T>(frame).GetWriteBack());
    if (!run)
        return;
    ScriptingObjectPtr exception = nullptr;
    ScriptingMethodInvoke(command.method, reinterpret_cast<MonoObject*>(frame.data), nullptr, &exception);
    if (exception)
        LogScriptingExceptionWithPrefix(reinterpret_cast<MonoException*>(exception), 0, std::string());
}

// ---------------------------------------------------------------------------------------------
// Arrays and lists

inline char* ElementAddress(MonoArray* array, uint32_t elementSize, size_t index)
{
    return mono_array_addr_with_size(array, int(elementSize), uintptr_t(index));
}

// An array field's array and element count (for a list, its backing array and size).
struct ScriptArrayRef
{
    ScriptingArrayPtr array;
    int64_t count;  // -1: no array
};

// The array that receives count read elements: the existing one when its count matches, else new.
inline void PrepareReadArray(ScriptArrayRef& ref, ScriptingClassPtr elementClass, uint32_t count)
{
    if (!ref.array || ref.count != int64_t(count))
        ref.array = mono_array_new(mono_domain_get(), elementClass, count);
    ref.count = count;
}

// The elements of one array (ref) of kind K through the visitor.
template<class T, ValueKind K>
void TransferElements(const SerializationCommand& command, T& transfer, ScriptArrayRef& ref)
{
    if constexpr (std::is_same<T, TypeTreeTransfer>::value)
    {
        transfer.BeginField(command.name, "vector", nullptr, command.metaFlags);
        transfer.BeginArray("Array", "Array", nullptr, 0);
        TreeValue(transfer, K, "data", command.elementTypeName, 0, true);
        transfer.EndArray();
        if constexpr (K == kKindByte)
            transfer.Align();
        transfer.EndField();
    }
    else if constexpr (std::is_same<T, BinaryReadTransfer>::value)
    {
        uint32_t count = 0;
        if constexpr (IsPlainKind(K))
            if (ConsumeResourceImageRequest(transfer))
            {
                PrepareReadArray(ref, command.itemClass, 0);
                return;
            }
        transfer.ReadValue(count);
        if (!CheckStoredCount(transfer, count, command.elementMinStreamSize))
            count = 0;
        PrepareReadArray(ref, command.itemClass, count);
        if constexpr (IsPlainKind(K))
        {
            if (count)
                ReadPlain<K>(transfer, ElementAddress(ref.array, kPlainSize[K], 0), count,
                             (command.metaFlags & kBooleanMeta) != 0);
            if constexpr (K == kKindByte)
                transfer.Align();
        }
        else if constexpr (K == kKindString)
        {
            for (uint32_t i = 0; i < count; ++i)
            {
                MonoString* current = mono_array_get(ref.array, MonoString*, i);
                MonoString* read = ReadScriptString(transfer, current);
                if (read != current)
                    mono_array_setref(ref.array, i, reinterpret_cast<MonoObject*>(read));
            }
        }
        else if constexpr (IsWrappedKind(K))
        {
            for (uint32_t i = 0; i < count; ++i)
                ReadWrapped<K>(transfer, reinterpret_cast<MonoObject**>(ElementAddress(ref.array, sizeof(void*), i)),
                               command.itemClass);
        }
        else if constexpr (K == kKindReference)
        {
            const bool threaded = IsThreadedRead(transfer);
            for (uint32_t i = 0; i < count; ++i)
            {
                const int id = PPtrTransferRead(transfer);
                mono_array_setref(ref.array, i, InstanceIDToScriptingObject(id, command.itemClass, threaded));
            }
        }
    }
    else if constexpr (std::is_same<T, BinaryWriteTransfer>::value)
    {
        const uint32_t count = uint32_t(ref.count);
        transfer.WriteValue(count);
        if constexpr (IsPlainKind(K))
        {
            if (count)
                WritePlain<K>(transfer, ElementAddress(ref.array, kPlainSize[K], 0), count);
            if constexpr (K == kKindByte)
                transfer.Align();
        }
        else if constexpr (K == kKindString)
        {
            for (uint32_t i = 0; i < count; ++i)
                WriteScriptString(transfer, mono_array_get(ref.array, MonoString*, i));
        }
        else if constexpr (IsWrappedKind(K))
        {
            for (uint32_t i = 0; i < count; ++i)
                WriteWrapped<K>(transfer, mono_array_get(ref.array, MonoObject*, i));
        }
        else if constexpr (K == kKindReference)
        {
            for (uint32_t i = 0; i < count; ++i)
                PPtrTransferWrite(WrapperInstanceID(mono_array_get(ref.array, MonoObject*, i)), transfer);
        }
    }
    else if constexpr (K == kKindStyle)
    {
        if (command.metaFlags)
            transfer.PushMetaFlag(command.metaFlags);
        for (int64_t i = 0; i < ref.count; ++i)
            RemapStyle(transfer, reinterpret_cast<MonoObject**>(ElementAddress(ref.array, sizeof(void*), size_t(i))),
                       command.itemClass);
        if (command.metaFlags)
            transfer.PopMetaFlag();
    }
    else if constexpr (K == kKindReference)
    {
        const size_t count = size_t(ref.count);
        if (command.metaFlags)
            transfer.PushMetaFlag(command.metaFlags);
        std::vector<int> ids(count);
        for (size_t i = 0; i < count; ++i)
            ids[i] = PPtrTransferRemap(WrapperInstanceID(mono_array_get(ref.array, MonoObject*, i)), transfer);
        if (command.metaFlags)
            transfer.PopMetaFlag();
        if (transfer.GetWriteBack())
            for (size_t i = 0; i < count; ++i)
                mono_array_setref(ref.array, i, InstanceIDToScriptingObject(ids[i], command.itemClass, false));
    }
}

// Arrays of nested classes: the sub-commands run on every element (value types in place; class
// elements as objects, a null slot getting a new object with its constructor run).
template<class T>
void TransferNestedElements(const SerializationCommand& command, const TransferFrame& frame,
                            const SerializationCommandIterator& sub, ScriptArrayRef& ref)
{
    T& transfer = TransferOf<T>(frame);
    if constexpr (std::is_same<T, TypeTreeTransfer>::value)
    {
        transfer.BeginField(command.name, command.elementTypeName, nullptr, command.metaFlags);
        transfer.BeginArray("Array", "Array", nullptr, 0);
        transfer.BeginField("data", "Generic Mono", nullptr, 0);
        RunSubCommands(sub, frame, true, nullptr, nullptr);
        transfer.EndField();
        transfer.EndArray();
        transfer.EndField();
        return;
    }
    else
    {
        uint32_t count = uint32_t(ref.count < 0 ? 0 : ref.count);
        if constexpr (std::is_same<T, BinaryReadTransfer>::value)
        {
            if (ConsumeResourceImageRequest(transfer))
                return;
            transfer.ReadValue(count);
            if (!CheckStoredCount(transfer, count, command.elementMinStreamSize))
                count = 0;
            PrepareReadArray(ref, command.itemClass, count);
        }
        else if constexpr (std::is_same<T, BinaryWriteTransfer>::value)
            transfer.WriteValue(count);
        else if (command.metaFlags)
            transfer.PushMetaFlag(command.metaFlags);
        const bool valueElements = command.itemTypeCode == MONO_TYPE_VALUETYPE;
        for (uint32_t i = 0; i < count; ++i)
        {
            char* element = ElementAddress(ref.array, command.elementSize, i);
            if (valueElements)
                RunSubCommands(sub, frame, false, element, command.itemClass);
            else
            {
                MonoObject* object = *reinterpret_cast<MonoObject**>(element);
                if (!object)
                {
                    object = mono_object_new(mono_domain_get(), command.itemClass);
                    RunDefaultConstructor(object);
                    mono_array_setref(ref.array, i, object);
                }
                RunSubCommands(sub, frame, true, reinterpret_cast<char*>(object), nullptr);
            }
        }
        if constexpr (std::is_same<T, PPtrRemapTransfer>::value)
            if (command.metaFlags)
                transfer.PopMetaFlag();
    }
}

// The array field's own handler: finds the array (for a list, its backing array and count),
// transfers its elements of kind K and stores what reading produced.
template<class T, ValueKind K>
void ArrayHandler(const SerializationCommand& command, TransferFrame& frame)
{
    SerializationCommandIterator sub = TakeSubCommands(command, frame);
    ScriptArrayRef ref = {nullptr, -1};
    char* fieldStorage = nullptr;
    MonoObject* list = nullptr;
    if constexpr (!std::is_same<T, TypeTreeTransfer>::value)
    {
        if (frame.data)
        {
            fieldStorage = FieldAddress(command, frame);
            if (command.isList)
            {
                list = *reinterpret_cast<MonoObject**>(fieldStorage);
                if (!list)
                    list = mono_object_new(mono_domain_get(), command.fieldClass);
                char* base = reinterpret_cast<char*>(list);
                ref.array = *reinterpret_cast<MonoArray**>(base + command.listItemsOffset);
                if (ref.array)
                {
                    const int32_t size = *reinterpret_cast<int32_t*>(base + command.listSizeOffset);
                    const uintptr_t length = mono_array_length(ref.array);
                    ref.count = size < 0 ? 0 : (uintptr_t(size) > length ? int64_t(length) : size);
                }
            }
            else
            {
                ref.array = *reinterpret_cast<MonoArray**>(fieldStorage);
                if (ref.array)
                    ref.count = int64_t(mono_array_length(ref.array));
            }
        }
        if constexpr (std::is_same<T, BinaryWriteTransfer>::value || std::is_same<T, PPtrRemapTransfer>::value)
            if (ref.count == -1)
            {
                ref.array = mono_array_new(mono_domain_get(), command.itemClass, 0);
                ref.count = 0;
            }
    }
    if constexpr (K == kKindNested)
        TransferNestedElements<T>(command, frame, sub, ref);
    else
        TransferElements<T, K>(command, TransferOf<T>(frame), ref);

    bool store = false;
    if constexpr (std::is_same<T, BinaryReadTransfer>::value)
        store = true;
    else if constexpr (std::is_same<T, PPtrRemapTransfer>::value)
        store = TransferOf<T>(frame).GetWriteBack();
    if (!store || !fieldStorage || ref.count == -1)
        return;
    if (command.isList)
    {
        char* base = reinterpret_cast<char*>(list);
        StoreReference(base + command.listItemsOffset, reinterpret_cast<MonoObject*>(ref.array));
        *reinterpret_cast<int32_t*>(base + command.listSizeOffset) = int32_t(ref.count);
        StoreReference(fieldStorage, list);
    }
    else
        StoreReference(fieldStorage, reinterpret_cast<MonoObject*>(ref.array));
}

// ---------------------------------------------------------------------------------------------
// Handler selection

template<class T>
SerializationCommandHandler FieldHandlerOf(ValueKind kind)
{
    switch (kind)
    {
    case kKindByte: return &FieldHandler<T, kKindByte>;
    case kKindInt: return &FieldHandler<T, kKindInt>;
    case kKindFloat: return &FieldHandler<T, kKindFloat>;
    case kKindDouble: return &FieldHandler<T, kKindDouble>;
    case kKindVector2: return &FieldHandler<T, kKindVector2>;
    case kKindVector3: return &FieldHandler<T, kKindVector3>;
    case kKindVector4: return &FieldHandler<T, kKindVector4>;
    case kKindRect: return &FieldHandler<T, kKindRect>;
    case kKindQuaternion: return &FieldHandler<T, kKindQuaternion>;
    case kKindMatrix: return &FieldHandler<T, kKindMatrix>;
    case kKindBounds: return &FieldHandler<T, kKindBounds>;
    case kKindColor: return &FieldHandler<T, kKindColor>;
    case kKindColor32: return &FieldHandler<T, kKindColor32>;
    case kKindLayerMask: return &FieldHandler<T, kKindLayerMask>;
    case kKindString: return &FieldHandler<T, kKindString>;
    case kKindCurve: return &FieldHandler<T, kKindCurve>;
    case kKindGradient: return &FieldHandler<T, kKindGradient>;
    case kKindRectOffset: return &FieldHandler<T, kKindRectOffset>;
    case kKindStyle: return &FieldHandler<T, kKindStyle>;
    case kKindReference: return &FieldHandler<T, kKindReference>;
    case kKindNested: return &NestedHandler<T>;
    default: return nullptr;
    }
}

template<class T>
SerializationCommandHandler ArrayHandlerOf(ValueKind kind)
{
    switch (kind)
    {
    case kKindByte: return &ArrayHandler<T, kKindByte>;
    case kKindInt: return &ArrayHandler<T, kKindInt>;
    case kKindFloat: return &ArrayHandler<T, kKindFloat>;
    case kKindDouble: return &ArrayHandler<T, kKindDouble>;
    case kKindVector2: return &ArrayHandler<T, kKindVector2>;
    case kKindVector3: return &ArrayHandler<T, kKindVector3>;
    case kKindVector4: return &ArrayHandler<T, kKindVector4>;
    case kKindRect: return &ArrayHandler<T, kKindRect>;
    case kKindQuaternion: return &ArrayHandler<T, kKindQuaternion>;
    case kKindMatrix: return &ArrayHandler<T, kKindMatrix>;
    case kKindBounds: return &ArrayHandler<T, kKindBounds>;
    case kKindColor: return &ArrayHandler<T, kKindColor>;
    case kKindColor32: return &ArrayHandler<T, kKindColor32>;
    case kKindLayerMask: return &ArrayHandler<T, kKindLayerMask>;
    case kKindString: return &ArrayHandler<T, kKindString>;
    case kKindCurve: return &ArrayHandler<T, kKindCurve>;
    case kKindGradient: return &ArrayHandler<T, kKindGradient>;
    case kKindRectOffset: return &ArrayHandler<T, kKindRectOffset>;
    case kKindStyle: return &ArrayHandler<T, kKindStyle>;
    case kKindReference: return &ArrayHandler<T, kKindReference>;
    case kKindNested: return &ArrayHandler<T, kKindNested>;
    default: return nullptr;
    }
}

enum HandlerRole
{
    kRoleField,
    kRoleArray,  // an array or list field with elements of the kind
    kRoleCallback
};

template<class T>
SerializationCommandHandler HandlerFor(HandlerRole role, ValueKind kind)
{
    switch (role)
    {
    case kRoleField: return FieldHandlerOf<T>(kind);
    case kRoleArray: return ArrayHandlerOf<T>(kind);
    default: return &CallbackHandler<T>;
    }
}

SerializationCommandHandler SelectHandler(SerializationKey key, HandlerRole role, ValueKind kind)
{
    switch (key.visitor)
    {
    case kSerializationVisitorRead: return HandlerFor<BinaryReadTransfer>(role, kind);
    case kSerializationVisitorWrite: return HandlerFor<BinaryWriteTransfer>(role, kind);
    case kSerializationVisitorTypeTree: return HandlerFor<TypeTreeTransfer>(role, kind);
    case kSerializationVisitorRemap: return HandlerFor<PPtrRemapTransfer>(role, kind);
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Building

struct ScriptFieldInfo
{
    MonoClassField* field;
    MonoClass* fieldClass;
    MonoType* type;
    int typeCode;
    uint32_t attributes;
    const char* name;
    uint32_t metaFlags;
    int depth;
};

void LogUnsupportedEnum(MonoClass* enumClass, MonoClassField* field)
{
    char* typeName = mono_type_get_name(mono_class_get_type(enumClass));
    VOREL_ERROR_FORMAT("Unsupported enum type '%s' used for field '%s' in class '%s'", typeName ? typeName : "",
                       mono_field_get_name(field), mono_class_get_name(mono_field_get_parent(field)));
    mono_free(typeName);
}

// The kind of one value of class klass (type code typeCode), in the field dispatch's order.
ValueKind ClassifyValue(int typeCode, MonoClass* klass, uint32_t& metaFlags, MonoClassField* field)
{
    switch (typeCode)
    {
    case MONO_TYPE_BOOLEAN: metaFlags |= kBooleanMeta; return kKindByte;
    case MONO_TYPE_U1: return kKindByte;
    case MONO_TYPE_I4: return kKindInt;
    case MONO_TYPE_R4: return kKindFloat;
    case MONO_TYPE_R8: return kKindDouble;
    case MONO_TYPE_STRING: return kKindString;
    default: break;
    }
    struct Identity
    {
        int entry;
        ValueKind kind;
    };
    static const Identity kIdentities[] = {{4, kKindVector3},    {3, kKindVector2}, {5, kKindVector4},
                                           {6, kKindRect},       {8, kKindQuaternion}, {9, kKindMatrix},
                                           {10, kKindBounds},    {13, kKindColor},  {14, kKindColor32},
                                           {21, kKindLayerMask}};
    for (const Identity& identity : kIdentities)
        if (klass == Common(identity.entry) && klass)
            return identity.kind;
    if (mono_class_is_enum(klass))
    {
        const int base = mono_type_get_type(mono_class_enum_basetype(klass));
        if (base == MONO_TYPE_I4)
            return kKindInt;
        if (base == MONO_TYPE_U1)
            return kKindByte;
        LogUnsupportedEnum(klass, field);
    }
    if (klass == Common(65) && klass)
        return kKindCurve;
    if (klass == Common(101) && klass)
        return kKindGradient;
    if (klass == Common(7) && klass)
        return kKindRectOffset;
    if (klass == Common(63) && klass)
        return kKindStyle;
    if (typeCode == MONO_TYPE_CLASS && DerivesFrom(klass, Common(51)))
        return kKindReference;
    if (typeCode == MONO_TYPE_VALUETYPE || typeCode == MONO_TYPE_CLASS)
        return kKindNested;
    return kKindNone;
}

bool IsSerializableNestedClass(MonoClass* klass)
{
    const uint32_t flags = mono_class_get_flags(klass);
    if (!(flags & kClassSerializable) || (flags & kClassAbstract) || (flags & kClassInterface))
        return false;
    if (ScriptingClassIsInterfaceOrGenericParameter(klass))
        return false;
    MonoImage* image = mono_class_get_image(klass);
    if (image == mono_get_corlib())
        return false;
    MonoManager* manager = GetMonoManagerPtr();
    return manager && manager->GetImageIndex(image) != -1;
}

uint32_t ListMinStreamSize(const SerializationCommandList& list)
{
    uint32_t total = 0;
    for (size_t i = 0; i < list.commands.size(); i += 1 + size_t(list.commands[i].subCommandCount))
        total += list.commands[i].minStreamSize;
    return total;
}

// Builds the nested class's own list at depth + 1; false when it adds nothing under the key. The
// depth warning is shared with the list under construction, so it is logged once per list.
bool BuildNestedList(MonoClass* klass, int depth, SerializationKey key, SerializationCommandList& parent,
                     SerializationCommandList& nested)
{
    if (!IsSerializableNestedClass(klass))
        return false;
    nested.depthWarningLogged = parent.depthWarningLogged;
    BuildSerializationCommands(klass, depth + 1, key, nested, false);
    parent.depthWarningLogged = nested.depthWarningLogged;
    return !key.referencesOnly || !nested.commands.empty();
}

void AppendWithSubCommands(SerializationCommandList& list, SerializationCommand command, const SerializationCommandList& nested)
{
    command.subCommandCount = int32_t(nested.commands.size());
    list.commands.push_back(command);
    for (const SerializationCommand& sub : nested.commands)
        list.commands.push_back(sub);
}

void AddArrayFieldCommand(const ScriptFieldInfo& info, SerializationCommand command, SerializationKey key,
                          SerializationCommandList& list)
{
    MonoClass* elementClass = nullptr;
    if (info.typeCode == MONO_TYPE_SZARRAY)
        elementClass = mono_class_get_element_class(info.fieldClass);
    else
    {
        MonoClassField* items = GetGenericListItemsField(info.fieldClass);
        MonoClassField* size = mono_class_get_field_from_name(info.fieldClass, "_size");
        if (!items || !size)
            return;
        elementClass = mono_class_get_element_class(mono_class_from_mono_type(mono_field_get_type(items)));
        command.isList = 1;
        command.listItemsOffset = mono_field_get_offset(items);
        command.listSizeOffset = mono_field_get_offset(size);
    }
    if (!elementClass)
        return;
    command.minStreamSize = 4;  // the count word
    const int elementCode = ClassTypeCode(elementClass);
    const ValueKind kind = ClassifyValue(elementCode, elementClass, command.metaFlags, info.field);
    if (kind == kKindNone)
        return;
    if (key.referencesOnly && kind != kKindReference && kind != kKindNested && kind != kKindStyle)
        return;
    command.itemClass = elementClass;
    command.itemTypeCode = elementCode;
    command.elementSize = uint32_t(mono_class_array_element_size(elementClass));
    command.handler = SelectHandler(key, kRoleArray, kind);
    if (kind == kKindReference)
        command.elementTypeName = InternName(std::string("PPtr<$") + mono_class_get_name(elementClass) + ">");
    if (kind == kKindNested)
    {
        SerializationCommandList nested;
        if (!BuildNestedList(elementClass, info.depth, key, list, nested))
            return;
        command.elementTypeName = mono_class_get_name(elementClass);
        command.elementMinStreamSize = ListMinStreamSize(nested);
        AppendWithSubCommands(list, command, nested);
        return;
    }
    command.elementMinStreamSize = kPlainSize[kind];
    list.commands.push_back(command);
}

void AddFieldCommand(const ScriptFieldInfo& info, SerializationKey key, SerializationCommandList& list)
{
    SerializationCommand command;
    std::memset(&command, 0, sizeof(command));
    command.field = info.field;
    command.name = info.name;
    command.typeName = mono_class_get_name(info.fieldClass);
    command.fieldClass = info.fieldClass;
    command.typeCode = info.typeCode;
    command.offset = mono_field_get_offset(info.field);
    command.metaFlags = info.metaFlags;
    command.itemClass = info.fieldClass;
    command.itemTypeCode = info.typeCode;
    if (IsArrayOrListClass(info.fieldClass, info.typeCode))
    {
        AddArrayFieldCommand(info, command, key, list);
        return;
    }
    const ValueKind kind = ClassifyValue(info.typeCode, info.fieldClass, command.metaFlags, info.field);
    if (kind == kKindNone)
        return;
    if (key.referencesOnly && kind != kKindReference && kind != kKindNested && kind != kKindStyle)
        return;
    command.handler = SelectHandler(key, kRoleField, kind);
    if (kind == kKindReference)
        command.elementTypeName = InternName(std::string("PPtr<$") + command.typeName + ">");
    if (kind == kKindNested)
    {
        SerializationCommandList nested;
        if (!BuildNestedList(info.fieldClass, info.depth, key, list, nested))
            return;
        command.minStreamSize = ListMinStreamSize(nested);
        AppendWithSubCommands(list, command, nested);
        return;
    }
    command.minStreamSize = kPlainSize[kind];
    if (IsBlockKind(kind) && (key.visitor == kSerializationVisitorRead || key.visitor == kSerializationVisitorWrite))
    {
        // Read and write lists join a plain field to the block before it when their bytes touch.
        command.elementSize = kPlainSize[kind];
        command.handler = key.visitor == kSerializationVisitorRead ? &BlockHandler<BinaryReadTransfer>
                                                                    : &BlockHandler<BinaryWriteTransfer>;
        if (list.openBlock >= 0 && size_t(list.openBlock) + 1 == list.commands.size())
        {
            SerializationCommand& block = list.commands[size_t(list.openBlock)];
            if (block.offset + block.elementSize == command.offset)
            {
                block.elementSize += command.elementSize;
                block.minStreamSize += command.minStreamSize;
                return;
            }
        }
        list.commands.push_back(command);
        list.openBlock = int32_t(list.commands.size()) - 1;
        return;
    }
    list.commands.push_back(command);
}

bool IsFieldSerialized(SerializationCommandList& list, MonoClass* walked, ScriptFieldInfo& info)
{
    info.metaFlags = kScriptFieldMeta;
    if (info.attributes & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized))
        return false;
    if (info.typeCode == MONO_TYPE_CLASS)
    {
        if (DerivesFrom(info.fieldClass, Common(30)))
            return false;
        if (info.fieldClass == mono_field_get_parent(info.field) && !DerivesFrom(info.fieldClass, Common(51)))
            return false;
    }
    if (info.depth >= kMaxSerializationDepth &&
        (info.typeCode == MONO_TYPE_CLASS || IsArrayOrListClass(info.fieldClass, info.typeCode)))
    {
        if (!list.depthWarningLogged)
        {
            VOREL_ERROR_FORMAT("Serialization depth limit exceeded at '%s::%s'. There may be an object composition cycle "
                               "in one or more of your serialized classes.",
                               mono_class_get_namespace(walked), mono_class_get_name(walked));
            list.depthWarningLogged = 1;
        }
        return false;
    }
    if (std::strchr(info.name, '.'))
        return false;
    if (IsPublicFieldAttributes(int(info.attributes)))
        return true;
    if (MonoClass* privateMarker = Common(53))
        if (ScriptingClassHasAttribute(walked, privateMarker))
            return true;
    MonoClass* serializeField = Common(22);
    return serializeField && ScriptingFieldHasAttribute(walked, info.field, serializeField);
}

void AddSerializationCallbackCommand(MonoClass* klass, SerializationKey key, SerializationCommandList& list, bool isAfter)
{
    MonoClass* receiver = Common(54);
    ScriptingMethod* interfaceMethod = GetCommonScriptingMethod(isAfter ? 56 : 55);
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (!receiver || !interfaceMethod || !manager || mono_class_is_valuetype(klass) ||
        !mono_class_is_assignable_from(receiver, klass))
        return;
    MonoObject* probe = mono_object_new(mono_domain_get(), klass);
    if (!probe)
        return;
    ScriptingMethod* method = GetVirtualScriptingMethod(probe, interfaceMethod, manager->GetMethodRegistry());
    if (!method)
        return;
    SerializationCommand command;
    std::memset(&command, 0, sizeof(command));
    command.handler = SelectHandler(key, kRoleCallback, kKindNone);
    command.method = method;
    command.before = isAfter ? 0 : 1;
    command.after = isAfter ? 1 : 0;
    list.commands.push_back(command);
}

// A cache block holds the four lists in this order.
constexpr SerializationKey kCacheKeys[4] = {kSerializationKeyRead, kSerializationKeyWrite, kSerializationKeyTypeTree,
                                            kSerializationKeyRemap};

constexpr int CacheSlot(SerializationKey key)
{
    for (int i = 0; i < 4; ++i)
        if (kCacheKeys[i] == key)
            return i;
    return -1;
}

// The cache's list for the key: straight from the installed block once it is there.
inline const SerializationCommandList* CachedCommands(MonoScriptCache* cache, SerializationKey key)
{
    const int slot = CacheSlot(key);
    const SerializationCommandCache* installed = cache->serializationCommands.load(std::memory_order_acquire);
    if (installed && slot >= 0 && cache->klass)
        return &installed->entries[slot].list;
    return GetSerializationCommands(cache, key);
}

template<class T>
void RunCommandList(T& transfer, const SerializationCommandList& list, ScriptingObjectPtr instance)
{
    if (list.commands.empty())
        return;
    SerializationCommandIterator iterator = {list.commands.begin(), list.commands.end()};
    TransferFrame frame = {true, reinterpret_cast<char*>(instance), nullptr, &iterator, &transfer};
    RunCommands(iterator, frame);
}

template<class T>
void TransferScriptFieldsOf(T& transfer, SerializationKey key, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                            MonoScriptCache* cache)
{
    if (!instance)
        return;
    if (cache)
    {
        if (const SerializationCommandList* list = CachedCommands(cache, key))
            RunCommandList(transfer, *list, instance);
        return;
    }
    if (!klass)
        return;
    SerializationCommandList temporary;
    BuildSerializationCommands(klass, 0, key, temporary, false);
    RunCommandList(transfer, temporary, instance);
}

void DestroyCache(SerializationCommandCache* cache)
{
    if (!cache)
        return;
    cache->~SerializationCommandCache();
    VOREL_FREE(kMemMono, cache);
}
}  // namespace
}  // namespace ScriptSerializationDetail

using namespace ScriptSerializationDetail;

void BuildSerializationCommands(ScriptingClassPtr klass, int depth, SerializationKey key, SerializationCommandList& list, bool isBase)
{
    if (!klass)
        return;
    if (!isBase)
        AddSerializationCallbackCommand(klass, key, list, false);
    MonoClass* parent = mono_class_get_parent(klass);
    if (parent && parent != Common(0) && parent != Common(2) && parent != Common(25) && parent != mono_get_object_class())
        BuildSerializationCommands(parent, depth, key, list, true);
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        ScriptFieldInfo info;
        info.field = field;
        info.type = mono_field_get_type(field);
        info.fieldClass = mono_class_from_mono_type(info.type);
        info.typeCode = mono_type_get_type(info.type);
        info.attributes = mono_field_get_flags(field);
        info.name = mono_field_get_name(field);
        info.metaFlags = 0;
        info.depth = depth;
        if (info.fieldClass && IsFieldSerialized(list, klass, info))
            AddFieldCommand(info, key, list);
    }
    if (!isBase)
        AddSerializationCallbackCommand(klass, key, list, true);
}

const SerializationCommandList* GetSerializationCommands(MonoScriptCache* cache, SerializationKey key)
{
    if (!cache || !cache->klass)
        return nullptr;
    SerializationCommandCache* installed = cache->serializationCommands.load(std::memory_order_acquire);
    if (!installed)
    {
        void* block = VOREL_MALLOC_ALIGNED(kMemMono, sizeof(SerializationCommandCache), 16);
        SerializationCommandCache* built = new (block) SerializationCommandCache();
        built->count = 0;
        for (auto& entry : built->entries)
            entry.key = SerializationKey{0, 0};
        for (const SerializationKey& buildKey : kCacheKeys)
        {
            SerializationCommandCache::Entry& entry = built->entries[built->count++];
            BuildSerializationCommands(cache->klass, 0, buildKey, entry.list, false);
            entry.key = buildKey;
        }
        SerializationCommandCache* expected = nullptr;
        if (cache->serializationCommands.compare_exchange_strong(expected, built, std::memory_order_seq_cst))
            installed = built;
        else
        {
            DestroyCache(built);
            installed = expected;
        }
    }
    for (uint32_t i = 0; i < installed->count; ++i)
        if (installed->entries[i].key == key)
            return &installed->entries[i].list;
    return nullptr;
}

void ReleaseSerializationCommands(SerializationCommandCache* cache) { DestroyCache(cache); }

ScriptingObjectPtr InstanceIDToScriptingObject(int instanceID, ScriptingClassPtr fieldClass, bool threaded)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = nullptr;
    if (threaded)
    {
        LockObjectCreation();
        object = InstanceIDToObjectNoLock(instanceID);
        UnlockObjectCreation();
        if (!object)
            object = LoadObjectFromInstanceIDThreaded(instanceID);
    }
    else
        object = InstanceIDToObjectOrLoad(instanceID);
    if (!object)
        return nullptr;
    ScriptingObjectPtr wrapper = ObjectToManagedWrapper(object);
    if (wrapper && fieldClass && !mono_object_isinst(wrapper, fieldClass))
        return nullptr;
    return wrapper;
}

void TransferScriptFields(BinaryReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache)
{
    TransferScriptFieldsOf(transfer, kSerializationKeyRead, instance, klass, cache);
}

void TransferScriptFields(BinaryWriteTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache)
{
    TransferScriptFieldsOf(transfer, kSerializationKeyWrite, instance, klass, cache);
}

void TransferScriptFields(PPtrRemapTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache)
{
    TransferScriptFieldsOf(transfer, kSerializationKeyRemap, instance, klass, cache);
}

void TransferScriptFields(TypeTreeTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache)
{
    TransferScriptFieldsOf(transfer, kSerializationKeyTypeTree, instance, klass, cache);
}

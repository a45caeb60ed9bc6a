#include "Runtime/Mono/ScriptingConversions.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRegistries.h"
#include "Runtime/Mono/ScriptingRuntime.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// The fast path: ASCII strings of at most kFastStringUnits units, copied on the stack. Answers
// false (nothing written) for other strings.
bool FastAsciiCopy(MonoString* string, std::string& out)
{
    const int length = ScriptingStringLength(string);
    if (length > kFastStringUnits)
        return false;
    out.resize(size_t(length));
    if (!CopyAsciiUTF16ToChars(&out[0], ScriptingStringUnits(string), length))
    {
        out.clear();
        return false;
    }
    return true;
}

// The runtime's conversion; false for a string that is not valid UTF-16 (the runtime answers null).
bool RuntimeUTF8Copy(MonoString* string, std::string& out)
{
    char* text = mono_string_to_utf8(string);
    if (!text)
        return false;
    out.assign(text);
    mono_free(text);
    return true;
}

// The runtime accepts malformed UTF-8 (it substitutes characters), so the engine checks first.
bool IsValidUTF8(const unsigned char* text, size_t length)
{
    size_t i = 0;
    while (i < length)
    {
        unsigned char c = text[i];
        size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
        if (extra == 4)
            return false;
        uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
        for (size_t k = 1; k <= extra; ++k)
        {
            if (i + k >= length || (text[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (text[i + k] & 0x3F);
        }
        static const uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// Each conversion function remembers the round in which it last logged for an unattached thread;
// a new round (ResetUnattachedConversionReportsForTests) lets every one of them log again.
std::atomic<unsigned> gUnattachedReportRound{1};

// The calling thread's domain. A thread that is not attached has none, and a managed value made
// for it would land in another domain than the scripts': converting there is a programming error,
// logged once per conversion function (by its name), and the conversion answers null.
MonoDomain* CurrentDomain(const char* caller, std::atomic<unsigned>& reportedInRound)
{
    if (MonoDomain* domain = mono_domain_get())
        return domain;
    const unsigned round = gUnattachedReportRound.load(std::memory_order_relaxed);
    if (reportedInRound.exchange(round, std::memory_order_relaxed) != round)
        VOREL_ERROR_FORMAT("%s was called on a thread that is not attached to the scripting runtime; it answers null",
                           caller);
    return nullptr;
}
}

void ResetUnattachedConversionReportsForTests()
{
    gUnattachedReportRound.fetch_add(1, std::memory_order_relaxed);
}

// Declares `domain` as the calling thread's domain, or returns `answer` from the conversion.
#define VOREL_ATTACHED_DOMAIN_OR_RETURN(answer)                                    \
    static std::atomic<unsigned> s_ReportedUnattachedInRound{0};                   \
    MonoDomain* const domain = CurrentDomain(__func__, s_ReportedUnattachedInRound); \
    if (!domain)                                                                   \
        return answer

bool IsAsciiUTF16(const uint16_t* units, int count)
{
    for (int i = 0; i < count; ++i)
        if (units[i] >= 128)
            return false;
    return true;
}

bool CopyAsciiUTF16ToChars(char* destination, const uint16_t* units, int count, int* beforeNul)
{
    int nul = count;
    int i = 0;
#if defined(__SSE2__)
    // Sixteen units at a time: any unit with a bit above the low seven refuses the string, the
    // rest narrow to bytes, and the first zero byte is the first NUL.
    const __m128i high = _mm_set1_epi16(int16_t(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
        const __m128i over = _mm_and_si128(_mm_or_si128(a, b), high);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(over, zero)) != 0xFFFF)
            return false;
        const __m128i bytes = _mm_packus_epi16(a, b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), bytes);
        const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero));
        if (zeros != 0 && nul == count)
            nul = i + __builtin_ctz(unsigned(zeros));
    }
#endif
    for (; i < count; ++i)
    {
        if (units[i] >= 128)
            return false;
        destination[i] = char(units[i]);
        if (units[i] == 0 && nul == count)
            nul = i;
    }
    if (beforeNul)
        *beforeNul = nul;
    return true;
}

std::string MonoStringToUTF8String(ScriptingStringPtr string)
{
    std::string out;
    if (!string || FastAsciiCopy(string, out))
        return out;
    if (!RuntimeUTF8Copy(string, out))
    {
        VOREL_ERROR("A managed string that is not valid UTF-16 was converted to an empty string");
        out.clear();
    }
    return out;
}

ICallString::ICallString(ScriptingStringPtr string) : m_Text(m_Inline), m_Size(0)
{
    m_Inline[0] = '\0';
    if (!string)
        return;
    const int length = ScriptingStringLength(string);
    int beforeNul = 0;
    if (length <= kFastStringUnits && CopyAsciiUTF16ToChars(m_Inline, ScriptingStringUnits(string), length, &beforeNul))
    {
        m_Size = size_t(beforeNul);
        m_Inline[m_Size] = '\0';
        return;
    }
    if (!RuntimeUTF8Copy(string, m_Converted))
        RaiseArgumentException("The string argument is not valid UTF-16 (it holds an unpaired surrogate)");
    m_Text = m_Converted.c_str();
    m_Size = m_Converted.size();
}

int GetScriptingStringLength(ScriptingStringPtr* argument)
{
    return argument && *argument ? ScriptingStringLength(*argument) : 0;
}

ScriptingStringLayout g_ScriptingStringLayout;

void ReadScriptingStringLayout()
{
    MonoClass* klass = mono_get_string_class();
    MonoClassField* length = klass ? mono_class_get_field_from_name(klass, "_stringLength") : nullptr;
    MonoClassField* first = klass ? mono_class_get_field_from_name(klass, "_firstChar") : nullptr;
    g_ScriptingStringLayout = ScriptingStringLayout();
    if (length && first)
    {
        g_ScriptingStringLayout.lengthOffset = mono_field_get_offset(length);
        g_ScriptingStringLayout.unitsOffset = mono_field_get_offset(first);
    }
}

int ScriptingStringLengthFromRuntime(ScriptingStringPtr string) { return mono_string_length(string); }
const uint16_t* ScriptingStringUnitsFromRuntime(ScriptingStringPtr string)
{
    return reinterpret_cast<const uint16_t*>(mono_string_chars(string));
}

ScriptingStringPtr NewScriptingStringOrEmpty(const char* text)
{
    VOREL_ATTACHED_DOMAIN_OR_RETURN(nullptr);
    MonoString* string = nullptr;
    if (text && IsValidUTF8(reinterpret_cast<const unsigned char*>(text), strlen(text)))
        string = mono_string_new(domain, text);
    return string ? string : mono_string_empty(domain);
}

ScriptingStringPtr UTF16ToScriptingString(const uint16_t* text)
{
    VOREL_ATTACHED_DOMAIN_OR_RETURN(nullptr);
    MonoString* string = text ? mono_string_from_utf16(const_cast<mono_unichar2*>(reinterpret_cast<const mono_unichar2*>(text))) : nullptr;
    return string ? string : mono_string_empty(domain);
}

ScriptingStringPtr RangeToScriptingString(const char* text, size_t byteCount)
{
    VOREL_ATTACHED_DOMAIN_OR_RETURN(nullptr);
    MonoString* string = nullptr;
    if (text && IsValidUTF8(reinterpret_cast<const unsigned char*>(text), byteCount))
        string = mono_string_new_len(domain, text, unsigned(byteCount));
    return string ? string : mono_string_empty(domain);
}

bool ScriptingRuntimeAcceptsText(const char* text, size_t byteCount)
{
    if (!text || !IsValidUTF8(reinterpret_cast<const unsigned char*>(text), byteCount))
        return false;
    VOREL_ATTACHED_DOMAIN_OR_RETURN(false);
    return mono_string_new_len(domain, text, unsigned(byteCount)) != nullptr;
}

size_t GetScriptingArrayLength(ScriptingArrayPtr array) { return array ? mono_array_length(array) : 0; }
size_t GetScriptingArrayLengthUnchecked(ScriptingArrayPtr array) { return mono_array_length(array); }

char* GetScriptingArrayElementAddress(ScriptingArrayPtr array, size_t index, size_t elementSize)
{
    if (!array || index >= mono_array_length(array))
        RaiseIndexOutOfRange("Index was outside the bounds of the array.");
    return mono_array_addr_with_size(array, int(elementSize), uintptr_t(index));
}

ScriptingObjectPtr* GetScriptingArrayReferenceSlot(ScriptingArrayPtr array, size_t index)
{
    return reinterpret_cast<ScriptingObjectPtr*>(mono_array_addr_with_size(array, sizeof(void*), uintptr_t(index)));
}

void SetScriptingArrayElement(ScriptingArrayPtr array, size_t index, ScriptingObjectPtr value)
{
    mono_gc_wbarrier_set_arrayref(array, GetScriptingArrayReferenceSlot(array, index), value);
}

void SetScriptingArrayStringElement(ScriptingArrayPtr array, size_t index, ScriptingStringPtr value)
{
    SetScriptingArrayElement(array, index, reinterpret_cast<MonoObject*>(value));
}

ScriptingObjectPtr GetScriptingArrayObjectElement(ScriptingArrayPtr array, size_t index)
{
    return *GetScriptingArrayReferenceSlot(array, index);
}

ScriptingStringPtr GetScriptingArrayStringElement(ScriptingArrayPtr array, size_t index)
{
    return reinterpret_cast<MonoString*>(*GetScriptingArrayReferenceSlot(array, index));
}

ScriptingArrayPtr NewScriptingArray(ScriptingClassPtr elementClass, size_t length)
{
    VOREL_ATTACHED_DOMAIN_OR_RETURN(nullptr);
    return mono_array_new(domain, elementClass, uintptr_t(length));
}

ScriptingArrayPtr NewScriptingArray2D(size_t length0, size_t length1, ScriptingClassPtr elementClass)
{
    VOREL_ATTACHED_DOMAIN_OR_RETURN(nullptr);
    uintptr_t lengths[] = {length0, length1};
    return mono_array_new_full(domain, mono_array_class_get(elementClass, 2), lengths, nullptr);
}

ScriptingArrayPtr NewScriptingArray3D(size_t length0, size_t length1, size_t length2, ScriptingClassPtr elementClass)
{
    VOREL_ATTACHED_DOMAIN_OR_RETURN(nullptr);
    uintptr_t lengths[] = {length0, length1, length2};
    return mono_array_new_full(domain, mono_array_class_get(elementClass, 3), lengths, nullptr);
}

ScriptingObjectPtr NewScriptingObject(ScriptingClassPtr klass)
{
    if (!klass)
        return nullptr;
    VOREL_ATTACHED_DOMAIN_OR_RETURN(nullptr);
    return mono_object_new(domain, klass);
}
ScriptingClassPtr GetScriptingObjectClass(ScriptingObjectPtr object) { return object ? mono_object_get_class(object) : nullptr; }

bool IsBoxedBooleanTrue(ScriptingObjectPtr object)
{
    if (!object)
        return false;
    if (mono_type_get_type(mono_class_get_type(mono_object_get_class(object))) != MONO_TYPE_BOOLEAN)
        return false;
    return *static_cast<const uint8_t*>(mono_object_unbox(object)) != 0;
}

void InvokeParameterlessConstructor(ScriptingObjectPtr object, ScriptingObjectPtr* exception)
{
    if (exception)
        *exception = nullptr;
    MonoClass* klass = mono_object_get_class(object);
    void* iterator = nullptr;
    MonoMethod* constructor = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        if (strcmp(mono_method_get_name(method), ".ctor") != 0)
            continue;
        MonoMethodSignature* signature = mono_method_signature(method);
        if (!signature)
        {
            VOREL_ERROR_FORMAT("Error looking up signature for method %s.%s", mono_class_get_name(klass), mono_method_get_name(method));
            continue;
        }
        if (mono_signature_get_param_count(signature) == 0)
        {
            constructor = method;
            break;
        }
    }
    if (!constructor)
        return;
    if (!CheckThreadAttachedToScriptingRuntime())
        return;
    CheckNotInsideRawInternalCall("a managed constructor call");
    mono_runtime_invoke(constructor, object, nullptr, exception);
}

void RunDefaultConstructor(ScriptingObjectPtr object)
{
    if (!object)
        return;
    ScriptingObjectPtr exception = nullptr;
    InvokeParameterlessConstructor(object, &exception);
    if (exception)
        LogScriptingExceptionWithPrefix(reinterpret_cast<MonoException*>(exception), 0, std::string());
}

size_t GetScriptingObjectHeaderSize() { return sizeof(MonoObject); }

ScriptingObjectPtr GetOrCreateFieldObject(ScriptingFieldPtr field, void* instance, bool isValueTypeData, int mode)
{
    if (!instance)
        return nullptr;
    size_t offset = mono_field_get_offset(field);
    if (isValueTypeData)
        offset -= sizeof(MonoObject);
    MonoObject** slot = reinterpret_cast<MonoObject**>(static_cast<char*>(instance) + offset);
    if (*slot)
        return *slot;
    MonoObject* created = NewScriptingObject(GetFieldClass(field));
    RunDefaultConstructor(created);
    if (mode == 1)
    {
        if (isValueTypeData)
            // Raw value-type storage may live outside the managed heap: the generic barrier applies.
            mono_gc_wbarrier_generic_store(slot, created);
        else
            mono_gc_wbarrier_set_field(static_cast<MonoObject*>(instance), slot, created);
    }
    return created;
}

void SetScriptingObjectReferenceField(ScriptingObjectPtr object, ScriptingFieldPtr field, ScriptingObjectPtr value)
{
    void* slot = reinterpret_cast<char*>(object) + mono_field_get_offset(field);
    mono_gc_wbarrier_set_field(object, slot, value);
}

ScriptingGCHandle ScriptingGCHandleNewPinned(ScriptingObjectPtr object) { return mono_gchandle_new(object, 1); }
void ScriptingGCHandleFree(ScriptingGCHandle handle) { mono_gchandle_free(handle); }
ScriptingObjectPtr ScriptingGCHandleGetTarget(ScriptingGCHandle handle) { return mono_gchandle_get_target(handle); }

const char* ScriptingClassGetName(ScriptingClassPtr klass) { return mono_class_get_name(klass); }
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass) { return mono_class_get_namespace(klass); }
const char* ScriptingClassGetImageName(ScriptingClassPtr klass) { return mono_image_get_name(mono_class_get_image(klass)); }
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass) { return mono_class_get_parent(klass); }
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr other) { return mono_class_is_subclass_of(klass, other, 1) != 0; }
bool ScriptingClassIsEnum(ScriptingClassPtr klass) { return mono_class_is_enum(klass) != 0; }

bool ScriptingClassIsInterfaceOrGenericParameter(ScriptingClassPtr klass)
{
    if (mono_class_get_flags(klass) & MONO_TYPE_ATTR_INTERFACE)
        return true;
    int type = mono_type_get_type(mono_class_get_type(klass));
    return type == MONO_TYPE_VAR || type == MONO_TYPE_MVAR;
}

bool ScriptingClassIsAbstract(ScriptingClassPtr klass) { return (mono_class_get_flags(klass) & MONO_TYPE_ATTR_ABSTRACT) != 0; }
ScriptingClassPtr ScriptingTypeGetClass(ScriptingTypePtr type) { return mono_class_from_mono_type(type); }

ScriptingClassPtr ScriptingClassFromSystemType(ScriptingSystemTypeObjectPtr type)
{
    if (!type)
        return nullptr;
    MonoClass* native = mono_class_from_mono_type(mono_reflection_type_get_type(type));
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetTypeRegistry().GetTypeForNative(native) : native;
}

ScriptingSystemTypeObjectPtr ScriptingClassToSystemType(ScriptingClassPtr klass)
{
    if (!klass)
        return nullptr;
    VOREL_ATTACHED_DOMAIN_OR_RETURN(nullptr);
    return mono_type_get_object(domain, mono_class_get_type(klass));
}

ScriptingClassPtr GetFieldClass(ScriptingFieldPtr field) { return mono_class_from_mono_type(mono_field_get_type(field)); }
ScriptingFieldPtr ScriptingClassGetField(ScriptingClassPtr klass, const char* name) { return klass ? mono_class_get_field_from_name(klass, name) : nullptr; }
size_t ScriptingFieldGetOffset(ScriptingFieldPtr field) { return mono_field_get_offset(field); }

namespace
{
bool AttributesHave(MonoCustomAttrInfo* attributes, MonoClass* attribute)
{
    if (!attributes)
        return false;
    bool found = mono_custom_attrs_has_attr(attributes, attribute) != 0;
    mono_custom_attrs_free(attributes);
    return found;
}
}

bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attribute)
{
    return AttributesHave(mono_custom_attrs_from_class(klass), attribute);
}

bool ScriptingFieldHasAttribute(ScriptingClassPtr owner, ScriptingFieldPtr field, ScriptingClassPtr attribute)
{
    return AttributesHave(mono_custom_attrs_from_field(owner, field), attribute);
}

bool ScriptingMethodHasAttribute(ScriptingMethod* method, ScriptingClassPtr attribute)
{
    return AttributesHave(mono_custom_attrs_from_method(method->method), attribute);
}

bool IsGenericListClass(ScriptingClassPtr klass)
{
    return klass && strcmp(mono_class_get_name(klass), "List`1") == 0 && mono_class_get_image(klass) == mono_get_corlib();
}

ScriptingFieldPtr GetGenericListItemsField(ScriptingClassPtr klass)
{
    // The class library names the backing array "_items"; the field order is not relied on.
    return IsGenericListClass(klass) ? mono_class_get_field_from_name(klass, "_items") : nullptr;
}

ScriptingClassPtr GetEngineClassByName(const char* name, bool optional) { return GetEngineScriptingClass(name, optional); }

void FormatUnsupportedEnumFieldMessage(std::string& text, ScriptingFieldPtr field)
{
    char* typeName = mono_type_get_name(mono_field_get_type(field));
    text = FormatString("Unsupported enum type '%s' used for field '%s' in class '%s'", typeName,
                        mono_field_get_name(field), mono_class_get_name(mono_field_get_parent(field)));
    mono_free(typeName);
}

const char* ScriptingMethodGetName(ScriptingMethod* method) { return mono_method_get_name(method->method); }
int ScriptingMethodGetParamCount(ScriptingMethod* method) { return method->parameterCount; }
bool ScriptingMethodIsInstance(ScriptingMethod* method) { return method->isInstance; }

ScriptingClassPtr ScriptingMethodGetParamType(ScriptingMethod* method, int index)
{
    MonoMethodSignature* signature = method ? mono_method_signature(method->method) : nullptr;
    if (!signature || index < 0 || uint32_t(index) >= mono_signature_get_param_count(signature))
        return nullptr;
    void* iterator = nullptr;
    MonoType* type = nullptr;
    for (int i = 0; i <= index; ++i)
        type = mono_signature_get_params(signature, &iterator);
    return type ? mono_class_from_mono_type(type) : nullptr;
}

ScriptingClassPtr ScriptingMethodGetReturnClass(ScriptingMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method->method);
    return signature ? mono_class_from_mono_type(mono_signature_get_return_type(signature)) : nullptr;
}

ScriptingClassPtr ScriptingMethodGetFirstParamClass(ScriptingMethod* method, ScriptingTypeRegistry& types)
{
    MonoMethodSignature* signature = mono_method_signature(method->method);
    if (!signature || mono_signature_get_param_count(signature) == 0)
        return nullptr;
    void* iterator = nullptr;
    MonoType* first = mono_signature_get_params(signature, &iterator);
    return first ? types.GetTypeForNative(mono_class_from_mono_type(first)) : nullptr;
}

void GetScriptingClassMethods(ScriptingClassPtr klass, ScriptingMethodRegistry& registry, std::vector<ScriptingMethod*>& out)
{
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        if (ScriptingMethod* record = registry.GetMethodRecord(method))  // null: unreadable signature
            out.push_back(record);
}

ScriptingMethod* GetVirtualScriptingMethod(ScriptingObjectPtr object, ScriptingMethod* method, ScriptingMethodRegistry& registry)
{
    MonoMethod* resolved = mono_object_get_virtual_method(object, method->method);
    return resolved ? registry.GetMethodRecord(resolved) : nullptr;
}

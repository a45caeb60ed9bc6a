#include "Classes/Notifications/NotificationScripting.h"

#if VOREL_HAS_SCRIPTING
#include "Runtime/Mono/ScriptingExceptions.h"

#include <cmath>
#include <cstring>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>

namespace
{
// Ticks (100 ns) of the reference date 2001-01-01 00:00:00 UTC.
const int64_t kReferenceDateTicks = 631139040000000000LL;

[[noreturn]] void RaiseInvalidType()
{
    RaiseEngineException("Invalid key/value type.");
}

MonoClass* CorlibClass(const char* ns, const char* name)
{
    return mono_class_from_name(mono_get_corlib(), ns, name);
}

// An interface method by name, searched in the interface and the interfaces it extends.
MonoMethod* InterfaceMethod(MonoClass* iface, const char* name, int params)
{
    if (MonoMethod* m = mono_class_get_method_from_name(iface, name, params))
        return m;
    void* iter = nullptr;
    while (MonoClass* parent = mono_class_get_interfaces(iface, &iter))
        if (MonoMethod* m = InterfaceMethod(parent, name, params))
            return m;
    return nullptr;
}

// Calls the object's implementation of the interface method (public or explicit: the runtime
// resolves it through the interface); a value-type receiver is unboxed first.
MonoObject* CallInterface(MonoObject* object, MonoClass* iface, const char* name, void** args = nullptr, int params = 0)
{
    MonoMethod* declared = InterfaceMethod(iface, name, params);
    MonoMethod* method = declared ? mono_object_get_virtual_method(object, declared) : nullptr;
    if (!method)
        RaiseInvalidType();
    void* self = mono_class_is_valuetype(mono_object_get_class(object)) ? mono_object_unbox(object) : object;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, self, args, &exception);
    if (exception)
        RaiseInvalidType();
    return result;
}

MonoObject* CallByName(MonoObject* object, MonoClass* klass, const char* name, void** args, int params)
{
    MonoMethod* method = nullptr;
    for (MonoClass* k = klass; k && !method; k = mono_class_get_parent(k))
        method = mono_class_get_method_from_name(k, name, params);
    if (!method)
        RaiseInvalidType();
    void* self = mono_class_is_valuetype(mono_object_get_class(object)) ? mono_object_unbox(object) : object;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, self, args, &exception);
    if (exception)
        RaiseInvalidType();
    return result;
}

bool Implements(MonoClass* klass, MonoClass* iface)
{
    return iface && mono_class_is_assignable_from(iface, klass);
}

std::string StringToUTF8(MonoString* string)
{
    char* utf8 = mono_string_to_utf8(string);
    if (!utf8)
        RaiseInvalidType();
    std::string text(utf8);
    mono_free(utf8);
    return text;
}

template<class T>
T Unbox(MonoObject* boxed)
{
    T value;
    memcpy(&value, mono_object_unbox(boxed), sizeof(T));
    return value;
}

PlatformValue ListToNSObject(MonoObject* list)
{
    MonoClass* collection = CorlibClass("System.Collections", "ICollection");
    MonoClass* ilist = CorlibClass("System.Collections", "IList");
    MonoClass* enumerable = CorlibClass("System.Collections", "IEnumerable");
    MonoClass* enumeratorClass = CorlibClass("System.Collections", "IEnumerator");
    const int count = Unbox<int32_t>(CallInterface(list, collection, "get_Count"));
    bool bytes = false;
    if (count > 0)
    {
        int32_t zero = 0;
        void* args[] = {&zero};
        MonoObject* first = CallInterface(list, ilist, "get_Item", args, 1);
        bytes = first && mono_object_get_class(first) == mono_get_byte_class();
    }
    MonoObject* enumerator = CallInterface(list, enumerable, "GetEnumerator");
    if (!enumerator)
        RaiseInvalidType();
    if (bytes)
    {
        std::string data;
        data.reserve(size_t(count));
        while (Unbox<MonoBoolean>(CallInterface(enumerator, enumeratorClass, "MoveNext")) && data.size() < size_t(count))
        {
            MonoObject* element = CallInterface(enumerator, enumeratorClass, "get_Current");
            if (!element || mono_object_get_class(element) != mono_get_byte_class())
                RaiseInvalidType();
            data.push_back(char(Unbox<uint8_t>(element)));
        }
        // The data has the list's count; elements the enumeration did not give stay zero.
        data.resize(size_t(count), '\0');
        return PlatformValue::Data(data.data(), data.size());
    }
    PlatformValue array = PlatformValue::MakeArray();
    while (Unbox<MonoBoolean>(CallInterface(enumerator, enumeratorClass, "MoveNext")))
    {
        PlatformValue element = ScriptObjectToNSObject(CallInterface(enumerator, enumeratorClass, "get_Current"));
        if (!element.IsNone())
            array.Append(element);
    }
    return array;
}
}

PlatformValue ScriptDictionaryToNSDictionary(ScriptingObjectPtr dictionary)
{
    PlatformValue result = PlatformValue::MakeDictionary();
    if (!dictionary)
        return result;
    MonoClass* idictionary = CorlibClass("System.Collections", "IDictionary");
    MonoClass* dictEnumerator = CorlibClass("System.Collections", "IDictionaryEnumerator");
    MonoClass* enumeratorClass = CorlibClass("System.Collections", "IEnumerator");
    MonoObject* enumerator = CallInterface(dictionary, idictionary, "GetEnumerator");
    if (!enumerator)
        RaiseInvalidType();
    while (Unbox<MonoBoolean>(CallInterface(enumerator, enumeratorClass, "MoveNext")))
    {
        MonoObject* key = CallInterface(enumerator, dictEnumerator, "get_Key");
        if (!key || mono_object_get_class(key) != mono_get_string_class())
            RaiseInvalidType();
        MonoObject* value = CallInterface(enumerator, dictEnumerator, "get_Value");
        if (!value)
            continue;
        const std::string keyText = StringToUTF8(reinterpret_cast<MonoString*>(key));
        PlatformValue converted = ScriptObjectToNSObject(value);
        if (!converted.IsNone())
            result.Set(keyText, converted);
    }
    return result;
}

PlatformValue ScriptObjectToNSObject(ScriptingObjectPtr object)
{
    if (!object)
        return PlatformValue();
    MonoClass* klass = mono_object_get_class(object);
    if (Implements(klass, CorlibClass("System.Collections", "IDictionary")))
        return ScriptDictionaryToNSDictionary(object);
    if (Implements(klass, CorlibClass("System.Collections", "IList")))
        return ListToNSObject(object);
    if (klass == mono_get_string_class())
        return PlatformValue::String(StringToUTF8(reinterpret_cast<MonoString*>(object)));
    if (klass == CorlibClass("System", "DateTime"))
    {
        MonoObject* universal = CallByName(object, klass, "ToUniversalTime", nullptr, 0);
        const int64_t ticks = Unbox<int64_t>(CallByName(universal, klass, "get_Ticks", nullptr, 0));
        return PlatformValue::Date(double(ticks - kReferenceDateTicks) / 10000000.0);
    }
    if (klass == mono_get_int32_class())
        return PlatformValue::Int(Unbox<int32_t>(object));
    if (klass == mono_get_int64_class())
        return PlatformValue::LongLong(Unbox<int64_t>(object)); // all 64 bits: the platform integer is 64 bits here
    if (klass == mono_get_single_class())
        return PlatformValue::Float(Unbox<float>(object));
    if (klass == mono_get_double_class())
        return PlatformValue::Double(Unbox<double>(object));
    if (klass == mono_get_boolean_class())
        return PlatformValue::Bool(Unbox<MonoBoolean>(object) != 0);
    RaiseInvalidType();
}

ScriptingObjectPtr NSDictionaryToScriptHashtable(const PlatformValue* dictionary)
{
    MonoDomain* domain = mono_domain_get();
    MonoClass* hashtableClass = CorlibClass("System.Collections", "Hashtable");
    MonoObject* table = mono_object_new(domain, hashtableClass);
    mono_runtime_object_init(table);
    if (!dictionary || dictionary->GetType() != PlatformValue::kDictionary)
        return table;
    MonoMethod* add = mono_class_get_method_from_name(hashtableClass, "Add", 2);
    for (const auto& entry : dictionary->GetDictionary())
    {
        MonoString* key = mono_string_new_len(domain, entry.first.data(), unsigned(entry.first.size()));
        MonoObject* value = NSObjectToScriptObject(entry.second);
        if (!key || !value)
            continue;
        void* args[] = {key, value};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(add, table, args, &exception);
        if (exception)
            RaiseInvalidType();
    }
    return table;
}

ScriptingObjectPtr NSObjectToScriptObject(const PlatformValue& value)
{
    MonoDomain* domain = mono_domain_get();
    switch (value.GetType())
    {
    case PlatformValue::kNone:
        return nullptr;
    case PlatformValue::kDictionary:
        return NSDictionaryToScriptHashtable(&value);
    case PlatformValue::kArray:
    case PlatformValue::kData:
    {
        MonoClass* listClass = CorlibClass("System.Collections", "ArrayList");
        MonoObject* list = mono_object_new(domain, listClass);
        mono_runtime_object_init(list);
        MonoMethod* add = mono_class_get_method_from_name(listClass, "Add", 1);
        const bool data = value.GetType() == PlatformValue::kData;
        const size_t count = data ? value.GetBytes().size() : value.GetCount();
        for (size_t i = 0; i < count; ++i)
        {
            MonoObject* element;
            if (data)
            {
                uint8_t byte = uint8_t(value.GetBytes()[i]);
                element = mono_value_box(domain, mono_get_byte_class(), &byte);
            }
            else
                element = NSObjectToScriptObject(value.At(i));
            if (!element)
                continue;
            void* args[] = {element};
            MonoObject* exception = nullptr;
            mono_runtime_invoke(add, list, args, &exception);
            if (exception)
                RaiseInvalidType();
        }
        return list;
    }
    case PlatformValue::kString:
        return reinterpret_cast<MonoObject*>(
            mono_string_new_len(domain, value.GetBytes().data(), unsigned(value.GetBytes().size())));
    case PlatformValue::kDate:
    {
        MonoClass* dateClass = CorlibClass("System", "DateTime");
        int64_t ticks = int64_t(std::trunc(value.GetDate() * 10000000.0)) + kReferenceDateTicks;
        // DateTime(long ticks): the one-argument constructor sets the ticks with an unspecified kind.
        MonoObject* boxed = mono_object_new(domain, dateClass);
        MonoMethod* ctor = nullptr;
        void* iter = nullptr;
        while (MonoMethod* m = mono_class_get_methods(dateClass, &iter))
        {
            MonoMethodSignature* sig = mono_method_signature(m);
            if (strcmp(mono_method_get_name(m), ".ctor") != 0 || mono_signature_get_param_count(sig) != 1)
                continue;
            void* piter = nullptr;
            MonoType* param = mono_signature_get_params(sig, &piter);
            if (mono_type_get_type(param) == MONO_TYPE_I8)
                ctor = m;
        }
        if (!ctor)
            RaiseInvalidType();
        void* args[] = {&ticks};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(ctor, mono_object_unbox(boxed), args, &exception);
        if (exception)
            RaiseInvalidType();
        return boxed;
    }
    case PlatformValue::kNumber:
        switch (value.GetEncoding())
        {
        case 'c':
        {
            MonoBoolean b = value.BoolValue() ? 1 : 0;
            return mono_value_box(domain, mono_get_boolean_class(), &b);
        }
        case 'd':
        {
            double d = value.DoubleValue();
            return mono_value_box(domain, mono_get_double_class(), &d);
        }
        case 'f':
        {
            float f = value.FloatValue();
            return mono_value_box(domain, mono_get_single_class(), &f);
        }
        case 'i':
        {
            int32_t i = value.IntValue();
            return mono_value_box(domain, mono_get_int32_class(), &i);
        }
        case 'q':
        {
            int64_t q = value.LongLongValue();
            return mono_value_box(domain, mono_get_int64_class(), &q);
        }
        default:
            return nullptr;
        }
    }
    RaiseInvalidType();
}

ScriptingObjectPtr GetLocalNotificationUserInfo(const LocalNotificationHolder& holder)
{
    if (!holder.notification)
        return nullptr;
    const PlatformValue info = GetLocalNotificationUserInfoValue(holder);
    return NSDictionaryToScriptHashtable(info.IsNone() ? nullptr : &info);
}

void SetLocalNotificationUserInfo(LocalNotificationHolder& holder, ScriptingObjectPtr dictionary)
{
    if (!holder.notification)
        return;
    // A null dictionary clears the user info (there is nothing to enumerate).
    SetLocalNotificationUserInfoValue(holder, dictionary ? ScriptDictionaryToNSDictionary(dictionary) : PlatformValue());
}

ScriptingObjectPtr GetRemoteNotificationUserInfo(const RemoteNotificationRecord& record)
{
    return NSDictionaryToScriptHashtable(record.userInfo.IsNone() ? nullptr : &record.userInfo);
}
#endif

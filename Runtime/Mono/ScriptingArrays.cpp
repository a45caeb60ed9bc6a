#include "Runtime/Mono/ScriptingArrays.h"

#include "Runtime/Core/Log/LogAssert.h"

#include <mono/metadata/class.h>

#include <cstdint>
#include <mono/metadata/object.h>

ScriptingArrayPtr StringVectorToScriptingArray(const std::vector<std::string>& strings)
{
    ScriptingArrayPtr array = NewScriptingArray(mono_get_string_class(), strings.size());
    for (size_t i = 0; i < strings.size(); ++i)
        SetScriptingArrayStringElement(array, i, RangeToScriptingString(strings[i].data(), strings[i].size()));
    return array;
}

void LogScriptingSoftError(const std::string& message, int line) { WriteLogEntry(message.c_str(), 0, "", line, kLogModeError); }

ScriptingValueLayout::ScriptingValueLayout(ScriptingClassPtr klass)
    : valueClass(klass), elementSize(klass ? size_t(mono_class_array_element_size(klass)) : 0)
{
}

size_t ScriptingValueLayout::FieldOffset(const char* name) const
{
    MonoClassField* field = valueClass ? mono_class_get_field_from_name(valueClass, name) : nullptr;
    // Field offsets of a value type count the object header that its boxed form has.
    return field ? size_t(mono_field_get_offset(field)) - sizeof(MonoObject) : SIZE_MAX;
}

void StoreScriptingReference(void* slot, ScriptingObjectPtr value) { mono_gc_wbarrier_generic_store(slot, value); }

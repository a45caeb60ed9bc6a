#include "Runtime/Mono/ScriptingArrays.h"

#include "Runtime/Core/Log/LogAssert.h"

#include <mono/metadata/object.h>

ScriptingArrayPtr StringVectorToScriptingArray(const std::vector<std::string>& strings)
{
    ScriptingArrayPtr array = NewScriptingArray(mono_get_string_class(), strings.size());
    for (size_t i = 0; i < strings.size(); ++i)
        SetScriptingArrayStringElement(array, i, RangeToScriptingString(strings[i].data(), strings[i].size()));
    return array;
}

void LogScriptingSoftError(const std::string& message, int line) { WriteLogEntry(message.c_str(), 0, "", line, kLogModeError); }

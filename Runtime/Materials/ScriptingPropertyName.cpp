#include "Runtime/Materials/ScriptingPropertyName.h"

#include "Runtime/Mono/ScriptingConversions.h"

#include <mono/metadata/object.h>

FastPropertyName ScriptingStringToPropertyName(ScriptingStringPtr string)
{
    FastPropertyName name;
    if (!string)
        return name;
    MonoString* text = reinterpret_cast<MonoString*>(string);
    const int length = ScriptingStringLength(text);
    const uint16_t* units = ScriptingStringUnits(text);
    char buffer[256];
    if (length <= 255 && CopyAsciiUTF16ToChars(buffer, units, length))
    {
        buffer[length] = '\0';
        name.Init(buffer);
        return name;
    }
    name.Init(MonoStringToUTF8String(string).c_str());
    return name;
}

#include "Runtime/ScriptBindings/ScriptGUIContent.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstring>

namespace
{
// The three fields of the content class (or of a class derived from it), looked up once per class.
struct ContentFields
{
    MonoClass* klass = nullptr;
    MonoClassField* text = nullptr;
    MonoClassField* image = nullptr;
    MonoClassField* tooltip = nullptr;
};

const ContentFields& FieldsOf(MonoObject* content)
{
    static ContentFields cached;
    MonoClass* klass = mono_object_get_class(content);
    if (cached.klass != klass)
    {
        cached.klass = klass;
        cached.text = mono_class_get_field_from_name(klass, "m_Text");
        cached.image = mono_class_get_field_from_name(klass, "m_Image");
        cached.tooltip = mono_class_get_field_from_name(klass, "m_Tooltip");
    }
    return cached;
}

template<class T>
T* ReadReference(MonoObject* object, MonoClassField* field)
{
    T* value = nullptr;
    if (field)
        mono_field_get_value(object, field, &value);
    return value;
}
}

void CopyScriptStringToUTF16(ScriptingStringPtr string, UTF16String& target, uint16_t* inlineUnits, int inlineCount)
{
    const int length = string ? ScriptingStringLength(string) : 0;
    if (length <= 0)
        return;
    const uint16_t* units = ScriptingStringUnits(string);
    if (length <= inlineCount)
    {
        std::memcpy(inlineUnits, units, sizeof(uint16_t) * length);
        target.m_Data = inlineUnits;
        target.m_Length = length;
        target.m_Owns = false;
        return;
    }
    UTF16String borrowed;
    borrowed.BorrowScriptString(string);
    target.Assign(borrowed);
}

ScriptGUIContent::ScriptGUIContent(ScriptingObjectPtr content)
{
    if (!content)
    {
        VOREL_WARNING("GUIContent is null. Use GUIContent.none.");
        return;
    }
    const ContentFields& fields = FieldsOf(content);
    CopyScriptStringToUTF16(ReadReference<MonoString>(content, fields.text), m_Content.m_Text, m_TextUnits,
                            kInlineUnits);
    CopyScriptStringToUTF16(ReadReference<MonoString>(content, fields.tooltip), m_Content.m_Tooltip,
                            m_TooltipUnits, kInlineUnits);
    MonoObject* image = ReadReference<MonoObject>(content, fields.image);
    m_Content.m_Image = image ? ScriptingObjectToInstanceID(image) : 0;
}

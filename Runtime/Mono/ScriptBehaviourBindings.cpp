// Internal calls of the script API's MonoBehaviour GUI flag and of TextAsset.

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/TextAsset.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "ICallPrototypes.gen.h"

#include <cstring>

namespace ScriptBehaviourBindingsDetail
{
template<class T>
T& NativeOrThrow(MonoObject* self)
{
    // A null, destroyed or foreign handle raises NullReferenceException.
    T* object = dynamic_cast<T*>(ScriptingObjectToObjectOrThrow(self));
    if (!object)
        RaiseNullReferenceExceptionEmpty();
    return *object;
}
}

using namespace ScriptBehaviourBindingsDetail;

MonoBoolean ICall_VorelEngine_MonoBehaviour_get_useGUILayout(MonoObject* self)
{
    return NativeOrThrow<MonoBehaviour>(self).GetUseGUILayout() ? 1 : 0;
}

void ICall_VorelEngine_MonoBehaviour_set_useGUILayout(MonoObject* self, MonoBoolean value)
{
    NativeOrThrow<MonoBehaviour>(self).SetUseGUILayout(value != 0);
}

MonoString* ICall_VorelEngine_TextAsset_get_text(MonoObject* self)
{
    const std::string& text = NativeOrThrow<TextAsset>(self).GetText();
    // The text ends at its first zero byte, or at the end of the data when it holds none.
    const size_t length = strnlen(text.data(), text.size());
    MonoString* string = mono_string_new_len(mono_domain_get(), text.data(), unsigned(length));
    // A text kept as is that is not valid UTF-8 cannot become a string: the script gets an empty one.
    return string ? string : NewScriptingStringOrEmpty("");
}

MonoArray* ICall_VorelEngine_TextAsset_get_bytes(MonoObject* self)
{
    const std::string& text = NativeOrThrow<TextAsset>(self).GetText();
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_byte_class(), text.size());
    if (!text.empty())
        std::memcpy(mono_array_addr_with_size(array, 1, 0), text.data(), text.size());
    return array;
}

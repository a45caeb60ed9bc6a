#include "Runtime/ScriptBindings/OperationHandles.h"

#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/AsyncOperation.h"

#include <mono/metadata/class.h>

namespace
{
MonoClassField* OperationPointerField(MonoObject* handle)
{
    return mono_class_get_field_from_name(mono_object_get_class(handle), "m_Ptr");
}
}

AsyncOperation* OperationOfHandle(MonoObject* handle)
{
    void* pointer = nullptr;
    if (MonoClassField* field = handle ? OperationPointerField(handle) : nullptr)
        mono_field_get_value(handle, field, &pointer);
    return static_cast<AsyncOperation*>(pointer);
}

MonoObject* WrapOperationInHandle(AsyncOperation* operation, int commonClass)
{
    if (!operation)
        return nullptr;
    MonoClass* klass = reinterpret_cast<MonoClass*>(GetCommonScriptingClass(commonClass));
    MonoObject* wrapper =
        klass ? reinterpret_cast<MonoObject*>(NewScriptingObject(reinterpret_cast<ScriptingClassPtr>(klass))) : nullptr;
    MonoClassField* field = wrapper ? OperationPointerField(wrapper) : nullptr;
    if (!field)
    {
        ThreadSharedObjectRelease(operation);
        return nullptr;
    }
    void* pointer = operation;
    mono_field_set_value(wrapper, field, &pointer);
    return wrapper;
}

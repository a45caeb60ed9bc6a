// Invoking a script event's listener list (VorelEngine.WeakListenerBindings): the handle holds an
// array of method handles, each invoked on the target with the argument array; an exception of
// one is logged and the next is still invoked.

#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingConversions.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>

namespace
{
const char* const kInvokePrefix = "Error Invoking VorelEvent";
const uint32_t kMethodAttributeStatic = 0x10;

void LogInvokeError(MonoObject* exception)
{
    LogScriptingExceptionWithPrefix(reinterpret_cast<ScriptingExceptionPtr>(exception), 0, kInvokePrefix);
}

// The runtime's array invoke trusts the arguments: check the count and each argument's class first,
// so a listener of another signature is refused instead of reading the wrong memory.
MonoException* CheckArguments(MonoMethod* method, MonoArray* parameters)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    const uint32_t expected = mono_signature_get_param_count(signature);
    const uintptr_t given = parameters ? mono_array_length(parameters) : 0;
    if (given != expected)
        return mono_get_exception_argument("parameters", "The argument count does not match the listener method");
    void* iterator = nullptr;
    for (uintptr_t i = 0; i < given; ++i)
    {
        MonoType* type = mono_signature_get_params(signature, &iterator);
        MonoObject* argument = mono_array_get(parameters, MonoObject*, i);
        if (!argument || mono_type_is_byref(type))
            continue;
        if (!mono_object_isinst(argument, mono_class_from_mono_type(type)))
            return mono_get_exception_argument("parameters", "An argument is not of the listener method's parameter type");
    }
    return nullptr;
}
}

void ICall_VorelEngine_WeakListenerBindings_InvokeCallbacks(MonoObject* inst, ScriptingGCHandleRecord gchandle,
                                                              MonoArray* parameters)
{
    if (!inst)
        return;
    MonoObject* target = gchandle.handle ? mono_gchandle_get_target(uint32_t(gchandle.handle)) : nullptr;
    if (!target)
        return;
    MonoClass* arrayClass = mono_object_get_class(target);
    MonoClass* methodHandleClass = mono_class_from_name(mono_get_corlib(), "System", "RuntimeMethodHandle");
    if (mono_class_get_rank(arrayClass) != 1 || mono_class_get_element_class(arrayClass) != methodHandleClass)
    {
        LogInvokeError(reinterpret_cast<MonoObject*>(
            mono_get_exception_argument("gchandle", "The handle's target is not an array of method handles")));
        return;
    }
    MonoArray* methods = reinterpret_cast<MonoArray*>(target);
    const uintptr_t count = mono_array_length(methods);
    for (uintptr_t i = 0; i < count; ++i)
    {
        MonoMethod* method = mono_array_get(methods, MonoMethod*, i);
        if (!method)
        {
            LogInvokeError(reinterpret_cast<MonoObject*>(mono_get_exception_argument_null("method")));
            continue;
        }
        const bool isStatic = (mono_method_get_flags(method, nullptr) & kMethodAttributeStatic) != 0;
        if (!isStatic && !mono_object_isinst(inst, mono_method_get_class(method)))
        {
            LogInvokeError(reinterpret_cast<MonoObject*>(
                mono_get_exception_argument("inst", "The target is not of the listener method's class")));
            continue;
        }
        if (MonoException* refused = CheckArguments(method, parameters))
        {
            LogInvokeError(reinterpret_cast<MonoObject*>(refused));
            continue;
        }
        MonoObject* exception = nullptr;
        mono_runtime_invoke_array(method, inst, parameters, &exception);
        if (exception)
            LogInvokeError(exception);
    }
}

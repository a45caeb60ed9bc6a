#include "Runtime/Mono/ScriptingInvocation.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingRegistries.h"
#include "Runtime/Mono/ScriptingRuntime.h"

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <cstring>

void ScriptingArguments::Clear() { memset(this, 0, sizeof(*this)); }

void ScriptingArguments::AddBoolean(bool value)
{
    values[count] = value ? 1 : 0;
    arguments[count] = &values[count];
    kinds[count++] = kBoolean;
}

void ScriptingArguments::AddInt(int value)
{
    values[count] = uint32_t(value);
    arguments[count] = &values[count];
    kinds[count++] = kInt;
}

void ScriptingArguments::AddFloat(float value)
{
    memcpy(&values[count], &value, sizeof(float));
    arguments[count] = &values[count];
    kinds[count++] = kFloat;
}

void ScriptingArguments::AddString(const char* text)
{
    arguments[count] = NewScriptingStringOrEmpty(text);
    kinds[count++] = kString;
}

void ScriptingArguments::AddObject(ScriptingObjectPtr object)
{
    arguments[count] = object;
    kinds[count++] = kObject;
}

void ScriptingArguments::AddArray(ScriptingArrayPtr array)
{
    arguments[count] = array;
    kinds[count++] = kArray;
}

bool ScriptingArguments::MatchesMethod(ScriptingMethod* method) const
{
    if (count != method->parameterCount)
        return false;
    MonoMethodSignature* signature = mono_method_signature(method->method);
    if (!signature)
        return false;
    void* iterator = nullptr;
    for (int i = 0; i < count; ++i)
    {
        MonoType* parameter = mono_signature_get_params(signature, &iterator);
        if (kinds[i] != kObject || !arguments[i])
            continue;
        MonoClass* expected = mono_class_from_mono_type(parameter);
        MonoClass* actual = mono_object_get_class(static_cast<MonoObject*>(arguments[i]));
        if (!mono_class_is_subclass_of(actual, expected, 0))
            return false;
    }
    return true;
}

void ScriptingArguments::ClampToMethod(ScriptingMethod* method)
{
    if (method && count > method->parameterCount)
        count = method->parameterCount;
}

ScriptingObjectPtr ScriptingMethodInvoke(ScriptingMethod* method, ScriptingObjectPtr object, void** arguments,
                                         ScriptingObjectPtr* exceptionOut)
{
    CheckNotInsideRawInternalCall("ScriptingMethodInvoke");
    if (exceptionOut)
        *exceptionOut = nullptr;
    if (!CheckThreadAttachedToScriptingRuntime())
        return nullptr;
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(method->method, object, arguments, &thrown);
    if (exceptionOut)
        *exceptionOut = thrown;
    return thrown ? nullptr : result;
}

namespace
{
typedef void (*VoidThunk)(MonoObject* self, MonoException** exception);
// The method attribute bit of abstract methods (the runtime's public headers do not name it).
const uint32_t kMethodAttributeAbstract = 0x0400;

// Whether the record can be called through its direct entry point: an instance method of a class
// (not a value type, whose methods take an unboxed self), without parameters, returning nothing.
bool TakesVoidThunk(ScriptingMethod* method)
{
    if (!method->isInstance || method->parameterCount != 0)
        return false;
    MonoClass* klass = mono_method_get_class(method->method);
    if (!klass || mono_class_is_valuetype(klass))
        return false;
    if (mono_method_get_flags(method->method, nullptr) & kMethodAttributeAbstract)
        return false;
    MonoMethodSignature* signature = mono_method_signature(method->method);
    if (!signature || mono_signature_get_param_count(signature) != 0)
        return false;
    MonoType* result = mono_signature_get_return_type(signature);
    if (!result || mono_type_get_type(result) != MONO_TYPE_VOID)
        return false;
    // A generic method definition ("Class:Name<T> ()") is left to the runtime invoke, which refuses it.
    char* fullName = mono_method_full_name(method->method, false);
    const char* member = fullName ? std::strrchr(fullName, ':') : nullptr;
    const bool generic = !member || std::strchr(member, '<') != nullptr;
    mono_free(fullName);
    return !generic;
}
}

ScriptingObjectPtr ScriptingMethodInvokeVoid(ScriptingMethod* method, ScriptingObjectPtr object,
                                             ScriptingObjectPtr* exceptionOut)
{
    if (method->voidThunkState == 0)
    {
        void* thunk = TakesVoidThunk(method) ? mono_method_get_unmanaged_thunk(method->method) : nullptr;
        method->voidThunk = thunk;
        method->voidThunkState = thunk ? 2 : 1;
    }
    if (method->voidThunkState != 2 || !object)
        return ScriptingMethodInvoke(method, object, nullptr, exceptionOut);
    CheckNotInsideRawInternalCall("ScriptingMethodInvoke");
    if (exceptionOut)
        *exceptionOut = nullptr;
    if (!CheckThreadAttachedToScriptingRuntime())
        return nullptr;
    MonoException* thrown = nullptr;
    reinterpret_cast<VoidThunk>(method->voidThunk)(object, &thrown);
    if (exceptionOut)
        *exceptionOut = reinterpret_cast<ScriptingObjectPtr>(thrown);
    return nullptr;
}

ScriptingObjectPtr ScriptingInvocationNoArgs::InvokeWith(void** argumentPointers, ScriptingObjectPtr* exceptionOut)
{
    ScriptingObjectPtr thrown = nullptr;
    ScriptingObjectPtr result = ScriptingMethodInvoke(method, object, argumentPointers, &thrown);
    if (exceptionOut)
        *exceptionOut = thrown;
    exception = thrown;
    if (thrown)
    {
        if (logException)
            LogScriptingExceptionWithPrefix(reinterpret_cast<MonoException*>(thrown), logObject, std::string());
        return nullptr;
    }
    return result;
}

ScriptingObjectPtr ScriptingInvocationNoArgs::Invoke(ScriptingObjectPtr* exceptionOut)
{
    void* none[kScriptingMaxArguments] = {};
    return InvokeWith(none, exceptionOut);
}

bool ScriptingInvocationNoArgs::Check()
{
    if (!method)
    {
        VOREL_ERROR("Failed to call function because it was null");
        return false;
    }
    if (method->isInstance && !object)
    {
        VOREL_ERROR_OBJECT(FormatString("Failed to call instance function %s because the no object was provided",
                                        ScriptingMethodGetName(method)), logObject);
        return false;
    }
    if (!method->isInstance && object)
    {
        VOREL_ERROR_OBJECT(FormatString("Failed to call static function %s because an object was provided",
                                        ScriptingMethodGetName(method)), logObject);
        return false;
    }
    return true;
}

void ScriptingInvocation::InitWithMethodName(ScriptingClassPtr klass, const char* methodName)
{
    MonoManager* manager = GetMonoManagerPtr();
    method = manager ? manager->GetMethodRegistry().GetMethod(klass, methodName, 0) : nullptr;
}

ScriptingObjectPtr ScriptingInvocation::Invoke(ScriptingObjectPtr* exceptionOut)
{
    return InvokeWith(arguments.arguments, exceptionOut);
}

bool ScriptingInvocation::Check()
{
    if (!ScriptingInvocationNoArgs::Check())
        return false;
    return arguments.MatchesMethod(method);
}

ScriptingObjectPtr ScriptingInvocationInvoke(ScriptingInvocationNoArgs& invocation)
{
    ScriptingObjectPtr exception = nullptr;
    return invocation.Invoke(&exception);
}

bool ScriptingInvocationInvokeBoolean(ScriptingInvocationNoArgs& invocation, ScriptingObjectPtr* exceptionOut)
{
    ScriptingObjectPtr result = invocation.Invoke(exceptionOut);
    if (exceptionOut && *exceptionOut)
        return false;
    return result && *static_cast<const uint8_t*>(mono_object_unbox(result)) != 0;
}

ScriptingObjectPtr ScriptingInvocationCheckAndInvoke(ScriptingInvocationNoArgs& invocation)
{
    return invocation.Check() ? ScriptingInvocationInvoke(invocation) : nullptr;
}

void ScriptingInvocationClampArguments(ScriptingInvocation& invocation) { invocation.arguments.ClampToMethod(invocation.method); }

ScriptingObjectPtr InvokeStaticScriptingMethod(MonoMethod* method, void** arguments, ScriptingObjectPtr* exceptionOut)
{
    CheckNotInsideRawInternalCall("InvokeStaticScriptingMethod");
    if (exceptionOut)
        *exceptionOut = nullptr;
    if (!CheckThreadAttachedToScriptingRuntime())
        return nullptr;
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &thrown);
    if (exceptionOut)
        *exceptionOut = thrown;
    if (thrown)
    {
        LogScriptingExceptionWithPrefix(reinterpret_cast<MonoException*>(thrown), 0, std::string());
        return nullptr;
    }
    return result;
}

ScriptingObjectPtr FindScriptingMethod(ScriptingClassPtr klass, const char* methodName, void** arguments)
{
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    if (!method)
    {
        VOREL_ERROR_FORMAT("Couldn't call method %s in class %s because it wasn't found.", methodName,
                           klass ? mono_class_get_name(klass) : "");
        return nullptr;
    }
    return InvokeStaticScriptingMethod(method, arguments, nullptr);
}

ScriptingObjectPtr CallEngineStaticMethod(const char* className, const char* methodName, void** arguments)
{
    MonoMethod* method = FindEngineMethod(className, methodName);
    if (!method)
    {
        VOREL_ERROR_FORMAT("Couldn't call method %s because the class %s or method couldn't be found.", methodName, className);
        return nullptr;
    }
    return InvokeStaticScriptingMethod(method, arguments, nullptr);
}

void ScriptingPostprocessStacktrace(const char* text, std::string& result)
{
    MonoManager* manager = GetMonoManagerPtr();
    ScriptingMethod* method = manager ? GetCommonScriptingMethod(kCommonStackTraceUtilityPostprocessStacktrace) : nullptr;
    if (!method)
        return;
    if (!CheckThreadAttachedToScriptingRuntime())
        return;
    MonoString* argument = NewScriptingStringOrEmpty(text);
    MonoBoolean strip = 1;
    void* arguments[] = {argument, &strip};
    MonoObject* thrown = nullptr;
    MonoObject* processed = mono_runtime_invoke(method->method, nullptr, arguments, &thrown);
    if (thrown)
    {
        PrintConsole("Failed to postprocess stacktrace\n");
        return;
    }
    result = ScriptingStringToUTF8(reinterpret_cast<MonoString*>(processed));
}

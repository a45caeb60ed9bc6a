#pragma once

// Calls from native code into managed methods: typed argument lists, checked invocations and
// static calls by name. Exceptions never propagate into native code: they are returned, kept in
// the invocation and, by default, logged.

#include "Runtime/Mono/ScriptingTypes.h"

#include <cstdint>
#include <string>

struct ScriptingMethod;

enum { kScriptingMaxArguments = 10 };

struct ScriptingArguments
{
    enum Kind
    {
        kBoolean = 0,
        kInt = 1,
        kFloat = 2,
        kString = 3,
        kObject = 4,
        kArray = 6
    };

    uint32_t values[kScriptingMaxArguments];
    void* arguments[kScriptingMaxArguments];
    int kinds[kScriptingMaxArguments];
    int count;

    ScriptingArguments() { Clear(); }
    void Clear();
    void AddBoolean(bool value);
    void AddInt(int value);
    void AddFloat(float value);
    void AddString(const char* text);
    void AddObject(ScriptingObjectPtr object);
    void AddArray(ScriptingArrayPtr array);
    // The count matches the method's and every non-null object argument is of its parameter's
    // class or derives from it.
    bool MatchesMethod(ScriptingMethod* method) const;
    void ClampToMethod(ScriptingMethod* method);
};

class ScriptingInvocationNoArgs
{
public:
    ScriptingInvocationNoArgs() = default;
    explicit ScriptingInvocationNoArgs(ScriptingMethod* method) : method(method) {}
    virtual ~ScriptingInvocationNoArgs() {}

    virtual ScriptingObjectPtr Invoke(ScriptingObjectPtr* exceptionOut);
    virtual bool Check();

    ScriptingMethod* method = nullptr;
    ScriptingObjectPtr object = nullptr;
    int logObject = 0;
    bool logException = true;
    ScriptingObjectPtr exception = nullptr;

protected:
    ScriptingObjectPtr InvokeWith(void** argumentPointers, ScriptingObjectPtr* exceptionOut);
};

class ScriptingInvocation : public ScriptingInvocationNoArgs
{
public:
    ScriptingInvocation() = default;
    explicit ScriptingInvocation(ScriptingMethod* method) : ScriptingInvocationNoArgs(method) {}
    void InitWithMethodName(ScriptingClassPtr klass, const char* methodName);

    ScriptingObjectPtr Invoke(ScriptingObjectPtr* exceptionOut) override;
    bool Check() override;

    ScriptingArguments arguments;
};

ScriptingObjectPtr ScriptingInvocationInvoke(ScriptingInvocationNoArgs& invocation);
bool ScriptingInvocationInvokeBoolean(ScriptingInvocationNoArgs& invocation, ScriptingObjectPtr* exceptionOut);
ScriptingObjectPtr ScriptingInvocationCheckAndInvoke(ScriptingInvocationNoArgs& invocation);
void ScriptingInvocationClampArguments(ScriptingInvocation& invocation);

// The runtime's invoke; a thrown exception goes to exceptionOut. Boxed results for value types.
ScriptingObjectPtr ScriptingMethodInvoke(ScriptingMethod* method, ScriptingObjectPtr object, void** arguments,
                                         ScriptingObjectPtr* exceptionOut);
// The same call of an instance method taking no arguments on a reference-type object, through the
// method's direct entry point when it returns nothing (the runtime invoke otherwise). Main thread.
ScriptingObjectPtr ScriptingMethodInvokeVoid(ScriptingMethod* method, ScriptingObjectPtr object,
                                             ScriptingObjectPtr* exceptionOut);
// Static call on an attached thread; an exception is logged and gives null.
ScriptingObjectPtr InvokeStaticScriptingMethod(MonoMethod* method, void** arguments, ScriptingObjectPtr* exceptionOut);
ScriptingObjectPtr FindScriptingMethod(ScriptingClassPtr klass, const char* methodName, void** arguments);
ScriptingObjectPtr CallEngineStaticMethod(const char* className, const char* methodName, void** arguments);

// The log's stack-trace post-processing through StackTraceUtility.PostprocessStacktrace.
void ScriptingPostprocessStacktrace(const char* text, std::string& result);

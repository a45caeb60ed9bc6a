#pragma once

// Exceptions raised into scripts from internal calls, and reports of script exceptions that reach
// the engine. A Raise* function throws ScriptingRaise, which the internal call's generated thunk
// turns into a pending managed exception once the body's frames have unwound (destructors run).

#include "Runtime/Mono/ScriptingICallSupport.h"
#include "Runtime/Mono/ScriptingTypes.h"

#include <cstdarg>
#include <string>

enum { kScriptingRaiseBufferSize = 5120 };

[[noreturn]] void RaiseScriptingExceptionByName(const char* namespaze, const char* className, const char* format, va_list args);
[[noreturn]] void RaiseSystemException(const char* className, const char* format, va_list args);
[[noreturn]] void RaiseEngineException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseIndexOutOfRange(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullReferenceExceptionEmpty();

template<class T>
T* CheckNotNullOrRaise(T* pointer)
{
    if (!pointer)
        RaiseNullException("(null)");
    return pointer;
}
template<class T>
T* CheckArgNotNullOrRaise(T* pointer)
{
    return CheckNotNullOrRaise(pointer);
}

struct ScriptingExceptionInfo
{
    std::string message;
    std::string processedStackTrace;
    std::string stackTrace;
    int errorNum = 0;
    std::string file;
    int line = -1;
};

void ExtractScriptingExceptionInfo(ScriptingExceptionPtr exception, ScriptingExceptionInfo& info);
// The first frame's "(at file:line)"; an absolute path outside the base directory yields to the
// first later frame with a relative path. Line -1 and an empty file when there is none.
void ParseStackTraceLocation(const std::string& stackTrace, int& line, std::string& file);
// One exception entry (mode 0x20104) against the object; a prefix goes before the message.
void LogScriptingExceptionWithPrefix(ScriptingExceptionPtr exception, int instanceID, const std::string& prefix);

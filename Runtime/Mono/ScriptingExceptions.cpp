#include "Runtime/Mono/ScriptingExceptions.h"

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <cstdio>
#include <cstdlib>

namespace
{
std::string FormatRaiseMessage(const char* format, va_list args)
{
    char buffer[kScriptingRaiseBufferSize];
    vsnprintf(buffer, sizeof(buffer), format, args);
    return buffer;
}

[[noreturn]] void Raise(const char* namespaze, const char* className, int image, const char* format, va_list args)
{
    throw ScriptingRaise(namespaze, className, image, FormatRaiseMessage(format, args));
}

}

void RaiseScriptingExceptionByName(const char* namespaze, const char* className, const char* format, va_list args)
{
    Raise(namespaze, className, ScriptingRaise::kCoreLibraryImage, format, args);
}

void RaiseSystemException(const char* className, const char* format, va_list args)
{
    Raise("System", className, ScriptingRaise::kCoreLibraryImage, format, args);
}

#define VOREL_DEFINE_RAISE(name, namespaze, className, image) \
    void name(const char* format, ...)                        \
    {                                                         \
        va_list args;                                         \
        va_start(args, format);                               \
        std::string message = FormatRaiseMessage(format, args); \
        va_end(args);                                         \
        throw ScriptingRaise(namespaze, className, image, std::move(message)); \
    }

VOREL_DEFINE_RAISE(RaiseEngineException, "VorelEngine", "VorelException", ScriptingRaise::kEngineImage)
VOREL_DEFINE_RAISE(RaiseIndexOutOfRange, "System", "IndexOutOfRangeException", ScriptingRaise::kCoreLibraryImage)
VOREL_DEFINE_RAISE(RaiseNullException, "System", "NullReferenceException", ScriptingRaise::kCoreLibraryImage)
VOREL_DEFINE_RAISE(RaiseArgumentException, "System", "ArgumentException", ScriptingRaise::kCoreLibraryImage)
VOREL_DEFINE_RAISE(RaiseSecurityException, "System.Security", "SecurityException", ScriptingRaise::kCoreLibraryImage)
#undef VOREL_DEFINE_RAISE

void RaiseNullReferenceExceptionEmpty()
{
    throw ScriptingRaise("System", "NullReferenceException", ScriptingRaise::kCoreLibraryImage, std::string());
}

void SetPendingScriptingRaise(const ScriptingRaise& raise) noexcept
{
    MonoImage* image = mono_get_corlib();
    if (raise.GetImage() == ScriptingRaise::kEngineImage)
    {
        MonoManager* manager = GetMonoManagerPtr();
        MonoImage* engine = manager ? manager->GetEngineImage() : nullptr;
        if (engine)
            image = engine;
        else
            image = nullptr;
    }
    MonoException* exception = nullptr;
    if (image && mono_class_from_name(image, raise.GetNamespace(), raise.GetClassName()))
        exception = mono_exception_from_name_msg(image, raise.GetNamespace(), raise.GetClassName(), raise.GetMessage().c_str());
    else
        // The engine assembly is not loaded: the script still gets an exception with the text.
        exception = mono_get_exception_execution_engine(raise.GetMessage().c_str());
    mono_runtime_set_pending_exception(exception, 0);
}

void SetPendingICallFailure(const char* callName, const char* what) noexcept
{
    try
    {
        RaiseEngineException("%s failed: %s", callName, what ? what : "unknown native exception");
    }
    catch (const ScriptingRaise& raise)
    {
        SetPendingScriptingRaise(raise);
    }
    catch (...)
    {
        mono_runtime_set_pending_exception(mono_get_exception_execution_engine(callName), 0);
    }
}

void RegisterInternalCall(const char* name, const void* function) { mono_add_internal_call(name, function); }
void RegisterRawInternalCall(const char* name, const void* function) { mono_dangerous_add_raw_internal_call(name, function); }

#if VOREL_RAW_CALL_GUARD
ICallScope::ICallScope(const char* name, bool raw) : m_Previous(RawCallNameOfThisThread()), m_Raw(raw)
{
    if (raw)
        RawCallNameOfThisThread() = name;
}

ICallScope::~ICallScope()
{
    if (m_Raw)
        RawCallNameOfThisThread() = m_Previous;
}
#endif

void ParseStackTraceLocation(const std::string& stackTrace, int& line, std::string& file)
{
    line = -1;
    file.clear();
    static const char kAt[] = "(at ";
    size_t at = stackTrace.find(kAt);
    if (at == std::string::npos)
        return;
    auto frameAt = [&](size_t start, std::string& path, int& number) -> size_t {
        size_t colon = stackTrace.find(':', start + 4);
        if (colon == std::string::npos)
            return std::string::npos;
        path = stackTrace.substr(start + 4, colon - start - 4);
        for (char& c : path)
            if (c == '\\')
                c = '/';
        number = atoi(stackTrace.c_str() + colon + 1);
        return colon;
    };
    size_t colon = frameAt(at, file, line);
    if (colon == std::string::npos)
        return;
    const std::string& base = GetBaseDirectoryString();
    bool inBase = !base.empty() && file.compare(0, base.size(), base) == 0;
    if (inBase || file.empty() || file[0] != '/')
        return;
    for (size_t next = stackTrace.find(kAt, colon); next != std::string::npos; next = stackTrace.find(kAt, next + 4))
    {
        std::string path;
        int number = -1;
        size_t end = frameAt(next, path, number);
        if (end == std::string::npos)
            break;
        if (path.empty() || path[0] != '/')
        {
            file = path;
            line = number;
            return;
        }
    }
}

namespace
{
// The wrapper of a method's direct entry point catches whatever the method throws, so its frame
// can only close the trace of an exception that reached it: the frame is dropped, and the trace
// reads as through the runtime invoke (whose wrapper the runtime leaves out itself).
void DropEntryPointWrapperFrames(std::string& trace)
{
    static const char kWrapperFrame[] = "at (wrapper native-to-managed) ";
    if (trace.find(kWrapperFrame) == std::string::npos)
        return;
    std::string kept;
    kept.reserve(trace.size());
    size_t start = 0;
    while (start < trace.size())
    {
        const size_t end = trace.find('\n', start);
        const size_t next = end == std::string::npos ? trace.size() : end + 1;
        const size_t first = trace.find_first_not_of(" \t", start);
        const bool wrapper = first != std::string::npos && first < next &&
                             trace.compare(first, sizeof(kWrapperFrame) - 1, kWrapperFrame) == 0;
        if (!wrapper)
            kept.append(trace, start, next - start);
        start = next;
    }
    trace.swap(kept);
}
}

void ExtractScriptingExceptionInfo(ScriptingExceptionPtr exception, ScriptingExceptionInfo& info)
{
    info = ScriptingExceptionInfo();
    MonoManager* manager = GetMonoManagerPtr();
    ScriptingMethod* extract = manager ? GetCommonScriptingMethod(kCommonStackTraceUtilityExtractStringFromExceptionInternal) : nullptr;
    if (!extract || !exception)
        return;
    MonoString* message = nullptr;
    MonoString* stackTrace = nullptr;
    void* args[] = {exception, &message, &stackTrace};
    MonoObject* thrown = nullptr;
    ScriptingMethodInvoke(extract, nullptr, args, &thrown);
    if (thrown)
    {
        std::string text = "Couldn't extract exception string from exception (another exception of class '";
        text += mono_class_get_name(mono_object_get_class(thrown));
        text += "' was thrown while processing the stack trace)";
        WriteLogEntry(text.c_str(), 0, "", __LINE__, kLogModeError, 0, 0);
        return;
    }
    info.message = ScriptingStringToUTF8(message);
    info.stackTrace = ScriptingStringToUTF8(stackTrace);
    DropEntryPointWrapperFrames(info.stackTrace);
    if (!info.stackTrace.empty())
    {
        ScriptingPostprocessStacktrace(info.stackTrace.c_str(), info.processedStackTrace);
        ParseStackTraceLocation(info.processedStackTrace, info.line, info.file);
    }
}

void LogScriptingExceptionWithPrefix(ScriptingExceptionPtr exception, int instanceID, const std::string& prefix)
{
    ScriptingExceptionInfo info;
    ExtractScriptingExceptionInfo(exception, info);
    if (!prefix.empty())
        info.message = prefix + info.message;
    LogEntryCore(info.message.c_str(), info.processedStackTrace.c_str(), info.stackTrace.c_str(), info.errorNum,
                 info.file.c_str(), info.line, kLogModeManagedException, instanceID, 0);
}

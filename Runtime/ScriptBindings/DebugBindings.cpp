// Bodies of the VorelEngine.Debug internal calls: one log entry per call, with the mode bits of
// the script API's levels (0 plain message, 1 warning, 2 or more error) and the script's trace.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Player/BuildSettings.h"

#include "ICallPrototypes.gen.h"

#include <string>

namespace
{
// The calling script's stack trace (StackTraceUtility.ExtractStackTrace, which leaves the Debug
// frames without a source position), empty when the runtime cannot give one.
std::string CurrentScriptStackTrace()
{
    ScriptingMethod* extract = GetMonoManagerPtr() ? GetCommonScriptingMethod(kCommonStackTraceUtilityExtractStackTrace) : nullptr;
    if (!extract)
        return std::string();
    MonoObject* thrown = nullptr;
    MonoObject* trace = ScriptingMethodInvoke(extract, nullptr, nullptr, &thrown);
    return trace && !thrown ? MonoStringToUTF8String(reinterpret_cast<MonoString*>(trace)) : std::string();
}
}

void ICall_VorelEngine_Debug_Internal_Log(int32_t level, MonoString* message, MonoObject* context)
{
    const uint32_t mode = level <= 0 ? uint32_t(kLogModeScriptApiLog)
                          : level == 1 ? uint32_t(kLogModeScriptApiWarning)
                                       : uint32_t(kLogModeScriptApiError);
    const std::string text = message ? MonoStringToUTF8String(message) : std::string();
    const int instanceID = context ? ScriptingObjectToInstanceID(context) : 0;
    // The entry points at the script line that logged: the first frame of the trace with a
    // source position; without one it keeps the bindings' own position.
    std::string scriptStackTrace = CurrentScriptStackTrace();
    std::string consoleStackTrace;
    std::string file = "DebugBindings.cpp";
    int line = 49;
    std::string parsedFile;
    int parsedLine = -1;
    ParseStackTraceLocation(scriptStackTrace, parsedLine, parsedFile);
    if (parsedLine >= 0 && !parsedFile.empty())
    {
        file = parsedFile;
        line = parsedLine;
    }
    if (LogPreprocessHook hook = GetLogPreprocessHook())
        hook(text.c_str(), scriptStackTrace, consoleStackTrace, 0, file, line, mode, instanceID);
    LogEntryCore(text.c_str(), scriptStackTrace.c_str(), consoleStackTrace.empty() ? nullptr : consoleStackTrace.c_str(), 0,
                 file.c_str(), line, mode, instanceID, 0);
}

void ICall_VorelEngine_Debug_Internal_LogException(MonoObject* exception, MonoObject* context)
{
    LogScriptingExceptionWithPrefix(reinterpret_cast<MonoException*>(exception), context ? ScriptingObjectToInstanceID(context) : 0, std::string());
}

// The player has no debug drawing, no pause-on-break and no developer console.
void ICall_VorelEngine_Debug_INTERNAL_CALL_DrawLine(Vector3f*, Vector3f*, ColorRGBA*, float, MonoBoolean) {}
void ICall_VorelEngine_Debug_Break() {}
void ICall_VorelEngine_Debug_DebugBreak() {}
void ICall_VorelEngine_Debug_ClearDeveloperConsole() {}
MonoBoolean ICall_VorelEngine_Debug_get_developerConsoleVisible() { return false; }
void ICall_VorelEngine_Debug_set_developerConsoleVisible(MonoBoolean) {}

MonoBoolean ICall_VorelEngine_Debug_get_isDebugBuild()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings && settings->isDebugBuild;
}

void ICall_VorelEngine_Debug_OpenConsoleFile() { VOREL_ERROR("Opening Console File is not supported on this platform."); }

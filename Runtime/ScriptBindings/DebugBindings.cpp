// Bodies of the VorelEngine.Debug internal calls: one log entry per call, with the mode bits of
// the script API's levels (0 plain message, 1 warning, 2 or more error).

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Player/BuildSettings.h"

#include "ICallPrototypes.gen.h"

#include <string>

void ICall_VorelEngine_Debug_Internal_Log(int32_t level, MonoString* message, MonoObject* context)
{
    const uint32_t mode = level <= 0 ? uint32_t(kLogModeScriptApiLog)
                          : level == 1 ? uint32_t(kLogModeScriptApiWarning)
                                       : uint32_t(kLogModeScriptApiError);
    const std::string text = message ? MonoStringToUTF8String(message) : std::string();
    WriteLogEntry(text.c_str(), 0, "DebugBindings.cpp", 49, mode, context ? ScriptingObjectToInstanceID(context) : 0);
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

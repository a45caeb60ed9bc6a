// Bodies of the VorelEngine.Debug internal calls: one log entry per call, with the mode bits of
// the script API's levels (0 plain message, 1 warning, 2 or more error).

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"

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

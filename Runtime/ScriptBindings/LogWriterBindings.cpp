// The script console writer's output (VorelEngine.VorelLogWriter): console text, no log entry.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/ScriptingConversions.h"

#include "ICallPrototypes.gen.h"

void ICall_VorelEngine_VorelLogWriter_WriteStringToVorelLog(MonoString* text)
{
    if (!text)
        return;
    PrintConsole("%s", MonoStringToUTF8String(text).c_str());
}

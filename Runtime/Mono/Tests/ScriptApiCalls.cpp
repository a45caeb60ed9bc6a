// Bodies of the test assembly's VorelTests.ScriptApiCalls: native views of the time manager, the
// script random generator and the preference store.

#include "Platform/Host/UserDefaults.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/ScriptBindings/ScriptRandom.h"

#include "ICallPrototypes.gen.h"

double ICall_VorelTests_ScriptApiCalls_NativeTime(int32_t which)
{
    const TimeManager* manager = GetTimeManagerPtr();
    if (!manager)
        return -1.0;
    switch (which)
    {
    case 0: return manager->GetCurTime();
    case 1: return manager->GetTimeSinceSceneLoad();
    case 2: return manager->GetDeltaTime();
    case 3: return manager->GetFixedTime();
    case 4: return manager->GetRealtimeAtFrameStart();
    case 5: return manager->GetUnscaledDeltaTime();
    case 6: return manager->GetFixedDeltaTime();
    case 7: return manager->GetMaximumDeltaTime();
    case 8: return manager->GetSmoothDeltaTime();
    case 9: return manager->GetTimeScale();
    case 10: return manager->GetFrameCount();
    case 11: return manager->GetRenderedFrameCount();
    case 12: return manager->GetCaptureFramerate();
    default: return -1.0;
    }
}

void ICall_VorelTests_ScriptApiCalls_PlaceFrameClock(double levelLoadTime, double frameTime)
{
    if (TimeManager* manager = GetTimeManagerPtr())
    {
        manager->AdvanceFrameClockTo(levelLoadTime);
        manager->NoteSceneLoaded();
        manager->AdvanceFrameClockTo(frameTime);
    }
}

uint32_t ICall_VorelTests_ScriptApiCalls_RandomWord(int32_t index)
{
    const ScriptRandomState& state = GetScriptRandomState();
    const uint32_t words[] = {state.x, state.y, state.z, state.w};
    return index >= 0 && index < 4 ? words[index] : 0;
}

void ICall_VorelTests_ScriptApiCalls_UsePreferencesFile(MonoString* path)
{
    UserDefaults::SetStandardUserDefaultsPath(ICallStringToStdString(&path));
}

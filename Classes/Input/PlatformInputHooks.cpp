#include "Classes/Input/InputScriptEvents.h"
#include "Classes/Input/MotionSensors.h"
#include "Classes/Input/TouchSlots.h"
#include "Classes/Vorel/PlatformEntryPoints.h"
#include "Runtime/Player/PlayerLoopHooks.h"

namespace
{
// The frame's input step: the touch events held since the last frame reach the views first.
void PlatformInputUpdateMotionSensors()
{
    FlushHostTouchEvents();
    UpdateMotionSensors();
}
}

void RegisterPlatformInputHooks()
{
    PlayerLoopHooks& player = GetPlayerLoopHooks();
    player.ClearTouchSlots = &ClearTouchSlots;
    player.ResetPlatformInput = &ResetPlatformInput;

    PlatformEngineHooks& platform = GetPlatformEngineHooks();
    platform.UpdateMotionSensors = &PlatformInputUpdateMotionSensors;
    platform.UpdateTouchSlots = &UpdateTouchSlots;
    platform.ProcessTouchEvent = &ProcessTouches;
    platform.StartMotionSensors = &StartMotionSensors;
    platform.StopMotionSensors = &StopMotionSensors;
    platform.ResetTouchSlots = &ResetTouchSlots;

    RegisterInputHostEvents();
}

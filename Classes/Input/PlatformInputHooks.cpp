#include "Classes/Input/GameControllers.h"
#include "Classes/Input/InputScriptEvents.h"
#include "Classes/Input/MotionSensors.h"
#include "Classes/Input/TouchSlots.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/AppState/PlatformEngineHooks.h"
#include "Runtime/Player/KeyNames.h"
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

void ForwardJoystickAxis(int joystick, int axis, float value)
{
    SetJoystickAxisValue(joystick, axis, value);
}

void ForwardJoystickKey(int keyCode, bool held)
{
    SetKeyStateFromPlatform(keyCode, held);
}

int KeyCodeFromName(const char* name)
{
    return name ? StringToKeyCode(name) : 0;
}

void RegisterPlatformInputHooks()
{
    PlayerLoopHooks& player = GetPlayerLoopHooks();
    player.ClearTouchSlots = &ClearTouchSlots;
    player.ResetPlatformInput = &ResetPlatformInput;
    player.HideOnScreenKeyboard = &HideOnScreenKeyboard;

    PlatformEngineHooks& platform = GetPlatformEngineHooks();
    platform.UpdateMotionSensors = &PlatformInputUpdateMotionSensors;
    platform.UpdateTouchSlots = &UpdateTouchSlots;
    platform.ProcessTouchEvent = &ProcessTouches;
    platform.StartMotionSensors = &StartMotionSensors;
    platform.StopMotionSensors = &StopMotionSensors;
    platform.ResetTouchSlots = &ResetTouchSlots;
    platform.KeyboardInitialize = &KeyboardDelegate::Initialize;
    platform.KeyboardStartReorientation = &KeyboardDelegate::StartReorientation;
    platform.KeyboardFinishReorientation = &KeyboardDelegate::FinishReorientation;

    RegisterInputHostEvents();
}

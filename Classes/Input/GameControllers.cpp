#include "Classes/Input/GameControllers.h"

#include "Platform/UIKit/GameController.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/KeyNames.h"

#include <cstdio>
#include <cstring>

namespace
{
bool gGameControllersLoaded = false;
bool gGameControllerClass = false;
// Joysticks 1 to 4; a fifth or later controller has no flag and reports its pause released.
bool gPauseFlags[4] = {false, false, false, false};

// The key codes of "joystick %d button %d" (row = joystick) and "joystick button %d" (row 0), looked
// up by name once: the names never change, and the poll sets over a hundred keys per frame.
const int kJoystickKeyRows = 17, kJoystickKeyButtons = 20;
int gJoystickKeyCodes[kJoystickKeyRows][kJoystickKeyButtons];
bool gJoystickKeyCodesReady = false;

int JoystickButtonKey(int joystick, int button)
{
    char name[128];
    if (joystick == 0)
        std::snprintf(name, sizeof(name), "joystick button %d", button);
    else
        std::snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
    return StringToKeyCode(name);
}

int CachedJoystickButtonKey(int joystick, int button)
{
    if (joystick < 0 || joystick >= kJoystickKeyRows || button < 0 || button >= kJoystickKeyButtons)
        return JoystickButtonKey(joystick, button);
    if (!gJoystickKeyCodesReady)
    {
        for (int j = 0; j < kJoystickKeyRows; ++j)
            for (int b = 0; b < kJoystickKeyButtons; ++b)
                gJoystickKeyCodes[j][b] = JoystickButtonKey(j, b);
        gJoystickKeyCodesReady = true;
    }
    return gJoystickKeyCodes[joystick][button];
}

void PauseHandler(GCController* controller)
{
    const int index = GCController::IndexOfController(controller);
    if (index >= 0 && index < 4)
        gPauseFlags[index] = !gPauseFlags[index];
}
}

void LoadGameControllerFramework()
{
    if (gGameControllersLoaded)
        return;
    gGameControllersLoaded = true;
    gGameControllerClass = GCController::LoadFramework();
}

int GetJoystickCount()
{
    return gGameControllerClass ? (int)GCController::Controllers().size() : 0;
}

void FormatJoystickName(int index, char* buffer, int size)
{
    if (size <= 0)
        return;
    const std::vector<GCController*>& list = GCController::Controllers();
    if (!gGameControllerClass || index < 0 || index >= (int)list.size())
    {
        std::strncpy(buffer, "unknown", (size_t)size);
        return;
    }
    const GCController* c = list[index];
    std::snprintf(buffer, (size_t)size, "[%s,%s] joystick %d by %s", c->extendedGamepad ? "extended" : "basic",
                  c->attachedToDevice ? "wired" : "wireless", index + 1, c->vendorName.c_str());
}

void GetJoystickNames(std::vector<std::string>& names)
{
    names.clear();
    const int count = GetJoystickCount();
    for (int i = 0; i < count; ++i)
    {
        char buffer[128];
        std::memset(buffer, 0, sizeof(buffer));
        FormatJoystickName(i, buffer, sizeof(buffer));
        names.push_back(buffer);
    }
}

void SetKeyStateFromPlatform(int keyCode, bool down)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetKeyState(keyCode, down);
}

void SetJoystickAxisValue(int joystick, int axis, float value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetJoystickAxis(joystick, axis, value);
}

void SetJoystickButtonState(int joystick, int button, bool pressed)
{
    SetKeyStateFromPlatform(CachedJoystickButtonKey(joystick, button), pressed);
    SetKeyStateFromPlatform(CachedJoystickButtonKey(0, button), pressed);
}

void UpdateJoysticks()
{
    if (!gGameControllerClass)
        return;
    const std::vector<GCController*>& list = GCController::Controllers();
    for (int j = 1; j - 1 < (int)list.size(); ++j)
    {
        GCController* c = list[j - 1];
        if (!c->pausedHandler)
            c->pausedHandler = &PauseHandler;
        const GCControllerElements& e = c->elements;
        if (c->extendedGamepad)
        {
            SetJoystickAxisValue(j, 0, e.leftX);
            SetJoystickAxisValue(j, 1, -e.leftY);
            SetJoystickAxisValue(j, 2, e.rightX);
            SetJoystickAxisValue(j, 3, -e.rightY);
        }
        else
        {
            SetJoystickAxisValue(j, 0, e.dpadX);
            SetJoystickAxisValue(j, 1, -e.dpadY);
        }
        SetJoystickButtonState(j, 4, e.dpadUp);
        SetJoystickButtonState(j, 5, e.dpadRight);
        SetJoystickButtonState(j, 6, e.dpadDown);
        SetJoystickButtonState(j, 7, e.dpadLeft);
        SetJoystickButtonState(j, 14, e.buttonA);
        SetJoystickButtonState(j, 13, e.buttonB);
        SetJoystickButtonState(j, 12, e.buttonY);
        SetJoystickButtonState(j, 15, e.buttonX);
        SetJoystickButtonState(j, 8, e.leftShoulder);
        SetJoystickButtonState(j, 9, e.rightShoulder);
        if (c->extendedGamepad)
        {
            SetJoystickButtonState(j, 10, e.leftTrigger);
            SetJoystickButtonState(j, 11, e.rightTrigger);
        }
        // Nothing is read past the four pause flags.
        const bool paused = j <= 4 && gPauseFlags[j - 1];
        SetJoystickButtonState(j, 0, paused);
        if (j <= 4)
            gPauseFlags[j - 1] = false;
    }
}

void ResetGameControllers()
{
    gGameControllersLoaded = false;
    gGameControllerClass = false;
    for (bool& f : gPauseFlags)
        f = false;
}

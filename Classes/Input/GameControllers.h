#pragma once

// Game controllers as joysticks 1, 2, ...: sticks and directional pad as axes, buttons as joystick
// buttons of the input manager, the pause button as button 0 for one frame per press. Main thread.

#include <string>
#include <vector>

void LoadGameControllerFramework();
int GetJoystickCount();
void FormatJoystickName(int index, char* buffer, int size);
void GetJoystickNames(std::vector<std::string>& names);
void UpdateJoysticks();
void SetJoystickButtonState(int joystick, int button, bool pressed);
void SetJoystickAxisValue(int joystick, int axis, float value);
void SetKeyStateFromPlatform(int keyCode, bool down);
// Forgets the load and the pause flags (tests).
void ResetGameControllers();

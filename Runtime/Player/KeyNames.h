#pragma once

// Key codes and their names. A key code is 0..569: keys, mouse button n as 323 + n (n 0..6) and
// joystick button b of joystick j as 330 + 20 * j + b (j 0..11, joystick 0 meaning any joystick);
// 0 means no key. Names are lower-case ASCII, compared exactly. The two process-wide tables are
// created by the input manager's class start-up, filled once and freed at its clean-up; they are
// read-only in between.

#include <string>

enum : int
{
    kKeyCodeCount = 570,
    kMouseButtonKeyCode = 323,       // mouse button 0
    kMouseButtonCount = 7,
    kJoystickButtonKeyCode = 330,    // button 0 of any joystick
    kJoystickCount = 12,             // 0 = any joystick, 1..11
    kJoystickButtonCount = 20
};

constexpr int JoystickButtonKeyCode(int joystick, int button)
{
    return kJoystickButtonKeyCode + kJoystickButtonCount * joystick + button;
}

// 0 for an unknown or empty name.
int StringToKeyCode(const std::string& name);
// The empty text for a code without a name.
const std::string& KeyCodeToString(int code);

// Creates the two empty tables (before BuildKeyNameTables) and frees them.
void CreateKeyNameTables();
void DestroyKeyNameTables();
// Fills the tables; a second call changes nothing.
void BuildKeyNameTables();
// The number of named codes (478 once built).
size_t GetKeyNameCount();

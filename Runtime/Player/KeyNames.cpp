#include "Runtime/Player/KeyNames.h"

#include <cstdio>
#include <map>

namespace
{
std::map<int, std::string>* s_KeyToName = nullptr;
std::map<std::string, int>* s_NameToKey = nullptr;
bool s_KeyNamesBuilt = false;
const std::string s_NoKeyName;

void AddKeyName(int code, const std::string& name) { (*s_KeyToName)[code] = name; }

void AddKeyNameRange(int firstCode, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
        AddKeyName(firstCode + i, names[i]);
}
}

void CreateKeyNameTables()
{
    if (!s_KeyToName)
        s_KeyToName = new std::map<int, std::string>();
    if (!s_NameToKey)
        s_NameToKey = new std::map<std::string, int>();
}

void DestroyKeyNameTables()
{
    delete s_KeyToName;
    delete s_NameToKey;
    s_KeyToName = nullptr;
    s_NameToKey = nullptr;
    s_KeyNamesBuilt = false;
}

void BuildKeyNameTables()
{
    if (s_KeyNamesBuilt)
        return;
    CreateKeyNameTables();
    s_KeyNamesBuilt = true;

    static const char* const kControlNames[] = {"backspace", "tab", "clear", "return", "pause", "escape", "space"};
    static const int kControlCodes[] = {8, 9, 12, 13, 19, 27, 32};
    for (int i = 0; i < 7; ++i)
        AddKeyName(kControlCodes[i], kControlNames[i]);
    // The printable ASCII codes name themselves; 37 has no name, upper-case letters have no codes.
    for (int code = 33; code <= 64; ++code)
        if (code != 37)
            AddKeyName(code, std::string(1, char(code)));
    for (int code = 91; code <= 122; ++code)
        AddKeyName(code, std::string(1, char(code)));
    AddKeyName(127, "delete");

    char name[32];
    for (int n = 0; n < 96; ++n)
    {
        std::snprintf(name, sizeof(name), "world %d", n);
        AddKeyName(160 + n, name);
    }
    for (int n = 0; n < 10; ++n)
    {
        std::snprintf(name, sizeof(name), "[%d]", n);
        AddKeyName(256 + n, name);
    }
    static const char* const kKeypadNames[] = {"[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals"};
    AddKeyNameRange(266, kKeypadNames, 7);
    static const char* const kNavigationNames[] = {"up",   "down", "right",   "left",     "insert",
                                                   "home", "end",  "page up", "page down"};
    AddKeyNameRange(273, kNavigationNames, 9);
    for (int n = 1; n <= 15; ++n)
    {
        std::snprintf(name, sizeof(name), "f%d", n);
        AddKeyName(281 + n, name);
    }
    static const char* const kModifierNames[] = {
        "numlock",  "caps lock", "scroll lock", "right shift", "left shift",   "right ctrl", "left ctrl", "right alt",
        "left alt", "right cmd", "left cmd",    "left super",  "right super",  "alt gr",     "compose",   "help",
        "print screen", "sys req", "break",     "menu",        "power",        "euro",       "undo"};
    AddKeyNameRange(300, kModifierNames, 23);
    for (int n = 0; n < kMouseButtonCount; ++n)
    {
        std::snprintf(name, sizeof(name), "mouse %d", n);
        AddKeyName(kMouseButtonKeyCode + n, name);
    }
    for (int joystick = 0; joystick < kJoystickCount; ++joystick)
        for (int button = 0; button < kJoystickButtonCount; ++button)
        {
            if (joystick == 0)
                std::snprintf(name, sizeof(name), "joystick button %d", button);
            else
                std::snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
            AddKeyName(JoystickButtonKeyCode(joystick, button), name);
        }

    s_NameToKey->clear();
    for (const auto& entry : *s_KeyToName)
        (*s_NameToKey)[entry.second] = entry.first;
}

int StringToKeyCode(const std::string& name)
{
    if (!s_NameToKey)
        return 0;
    auto found = s_NameToKey->find(name);
    return found == s_NameToKey->end() ? 0 : found->second;
}

const std::string& KeyCodeToString(int code)
{
    if (!s_KeyToName)
        return s_NoKeyName;
    auto found = s_KeyToName->find(code);
    return found == s_KeyToName->end() ? s_NoKeyName : found->second;
}

size_t GetKeyNameCount() { return s_KeyToName ? s_KeyToName->size() : 0; }

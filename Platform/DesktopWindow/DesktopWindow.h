#pragma once

// The desktop window stand-in: one X11 window of the main screen's pixels (scaled down to fit the X
// screen) that shows the GL layer of the main view (EAGL draws into it, fitted and centred) and reports the person's mouse, keys, resizes and the
// close button. Headless runs never open it. Main thread only.

#include <string>
#include <vector>

struct DesktopWindowEvent
{
    enum Kind
    {
        kButtonDown,
        kButtonUp,
        kPointerMove,
        kKeyDown,
        kKeyUp,
        kResize,
        kClose, // the window manager's close button
        kLost   // the X server went away
    };
    enum
    {
        kModifierShift = 1,
        kModifierControl = 2
    };
    Kind kind = kPointerMove;
    int x = 0, y = 0;       // pointer events: window pixels from the top left
    int button = 0;         // kButtonDown/Up: 1 left, 2 middle, 3 right
    unsigned modifiers = 0; // held when the event happened
    std::string key;        // key events: the engine's key name ("a", "up", "left shift"), empty when unnamed
    std::string text;       // kKeyDown: the UTF-8 characters the key types (may be empty)
    bool repeat = false;    // kKeyDown: an auto-repeat of a held key
    int width = 0, height = 0; // kResize: the window's new size in pixels
};

namespace DesktopWindow
{
// Whether an X server answers at $DISPLAY (the connection is closed again); false with the reason.
bool CanConnect(std::string& error);
// Connects to the X server of $DISPLAY, makes the GL contexts' display the X one (before any
// context exists), and maps a window of width x height pixels with the title; a size larger than
// the X screen is scaled down to fit it, keeping the aspect (one console line says so; GetWidth
// and GetHeight give the size opened). False with the reason when there is no X server to reach,
// EGL cannot use it or the window does not map.
bool Open(int width, int height, const std::string& title, std::string& error);
bool IsOpen();
// Every event since the last call, in order; resizes are folded into the last size. After the
// server has gone, one kLost and nothing more.
void Poll(std::vector<DesktopWindowEvent>& events);
void SetTitle(const std::string& title);
// The size of the window in pixels as last reported.
int GetWidth();
int GetHeight();
bool IsConnectionLost();
// Unmaps and destroys the window (the connection stays for the GL display's lifetime).
void Close();
}

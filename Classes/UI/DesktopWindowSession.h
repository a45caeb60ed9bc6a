#pragma once

// The player on a desktop window ("-window"): the window opens before the launch at the main
// screen's pixels, shows the main view's layer, and its mouse, keys, resizes and close button
// reach the engine as input-script events through the host's one delivery path (so a recorded
// window session replays headless). Main thread.

#include "Platform/DesktopWindow/DesktopWindow.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/InputScript.h"

#include <set>
#include <string>
#include <vector>

// Window events into script events. Buttons and pointer: the left button is finger 0 at the
// pointer; the right button holds two fingers side by side (finger 1 kTwoFingerOffset points to
// the right of finger 0) for two-finger drags; Ctrl with the left button holds two fingers
// mirrored through the view's centre for pinches. Keys: "key <name> down|up" by the engine's key
// names; while the on-screen keyboard is up, typed characters are "text" and Return is "return".
// A resize offers the orientation its aspect gives (landscape left when wider, else portrait) when
// it differs from the last one offered, then "screen main <w>x<h>@<scale>" in points; the close
// button and a lost server "terminate".
class WindowInputTranslator
{
public:
    static constexpr float kTwoFingerOffset = 40.0f;

    // The window's pixels per point of the main screen and the view's size in points (the pinch's
    // centre).
    void SetScale(float scale) { m_Scale = scale > 0.0f ? scale : 1.0f; }
    // The main screen's scale a resize keeps ("screen main ...@<scale>"); until set, the window's.
    // They differ when the window was scaled down to fit the X screen.
    void SetScreenScale(float scale) { m_ScreenScale = scale > 0.0f ? scale : 0.0f; }
    void SetViewSize(float width, float height);
    // The orientation last offered, at first the window's aspect's: a resize offers only a change.
    void SetOrientation(int orientation) { m_Orientation = orientation; }

    // Appends the script events of one window event. keyboardUp: the on-screen keyboard has a
    // first responder (typing goes to it).
    void Translate(const DesktopWindowEvent& event, bool keyboardUp, std::vector<InputScriptEvent>& out);

    bool IsTouching() const { return m_Gesture != kNone; }

private:
    enum Gesture
    {
        kNone,
        kOneFinger,
        kTwoFingerDrag,
        kPinch
    };
    void Touch(const char* phase, int finger, float x, float y, std::vector<InputScriptEvent>& out) const;
    void Fingers(const char* phase, float x, float y, std::vector<InputScriptEvent>& out) const;

    float m_Scale = 1.0f;
    float m_ScreenScale = 0.0f;
    float m_ViewWidth = 0.0f, m_ViewHeight = 0.0f;
    int m_Orientation = 1;
    Gesture m_Gesture = kNone;
    int m_Button = 0;
    std::set<std::string> m_HeldKeys;
};

// A number as an input-script argument: integers without a fraction, else the shortest text that
// reads back as the same float.
std::string FormatScriptNumber(float value);
// A text as the quoted script word of "text" (\" and \\ escaped).
std::string QuoteScriptText(const std::string& text);

// The starts a desktop player refuses, checked before the player prints anything: a
// "-record-input" file that cannot be written ("cannot record the input: <file>: <reason>"), then
// "-window" without an X server ("cannot open a window: <reason>"). False with that one line; the
// host's own checks at the launch stay (this one only makes the refusal the run's only output).
bool CheckDesktopStart(int argc, const char* const* argv, std::string& refusal);
// The host's pre-launch step for "-window" (installed by RegisterDesktopWindowSession): opens the
// window or refuses the start with "cannot open a window: <reason>".
bool OpenDesktopWindowSession(const HostOptions& options, std::string& message);
// Installs the pre-launch step.
void RegisterDesktopWindowSession();
// Closes the window after the run (nothing without one).
void CloseDesktopWindowSession();

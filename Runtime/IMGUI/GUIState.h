#pragma once

// The one global record every immediate-mode GUI call reads and writes while an OnGUI call runs:
// colours, the enabled and changed flags, depth, keyboard and hot control, tooltips, the clip stack
// and the current event. Each behaviour (and each GUI window) owns an ObjectGUIState that hands
// out control IDs that stay the same pass after pass while the sequence of control kinds does,
// and that tracks the keyboard-focusable controls for tab navigation.
//
// The state is made by CreateGUIState (the GUI manager's start-up) and lives until DestroyGUIState.
// Per OnGUI call: GUIClipState::BeginOnGUI, GUIState::BeginOnGUI, the managed pass,
// GUIState::EndOnGUI, GUIClipState::EndOnGUI (after a script exception the clip stack is reset
// instead of ended). Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/IMGUI/GUIClip.h"

#include <map>
#include <string>
#include <vector>

struct InputEvent;
struct UTF16String;
struct GUIState;
struct GUIWindowState;

// Focus types of GetControlID: 0 and 2 are not keyboard-focusable; 2 also takes no name.
enum GUIFocusType
{
    kGUIFocusPassive = 0,
    kGUIFocusKeyboard = 1,
    kGUIFocusNative = 2
};

struct GUIControlIDEntry
{
    int hint; // the caller's hash of the control kind
    int id;
    bool focusable;
    Rectf rect; // (-1, -1, -1, -1) until a rect form records one
};

// The process-wide ID counter and hot control, made on first request and never freed.
struct GUIControlIDState
{
    int m_NextPermanentID = 1;
    int m_HotControl = 0;     // the control that captured the mouse; 0 none
    bool m_HoverAllowed = true; // a control under the mouse may show its hover look (windows set it)
};
GUIControlIDState& GetGUIControlIDState();

struct ObjectGUIState
{
    enum TabState
    {
        kTabBeforeKeyboardControl = 1,
        kTabAtKeyboardControl = 2,
        kTabPastKeyboardControl = 3
    };

    int m_TabState = kTabBeforeKeyboardControl;
    int m_FirstFocusableID = -1;
    int m_LastFocusableID = -1;
    int m_PreviousFocusableID = -1; // just before the keyboard control
    int m_NextFocusableID = -1;     // just after the keyboard control
    bool m_HasKeyboardControl = false;
    DynamicArray<GUIControlIDEntry> m_IDList; // in the order of the controls
    int m_IDCursor = 0;                       // where the next lookup starts

    // Resets the pass fields; the ID list stays.
    void BeginOnGUI();
    // The ID for the next control of the kind (hint) in this pass, or -1 during a used event. The
    // rect, when given, is recorded for focusable controls outside layout and used events.
    int GetControlID(GUIState& state, int hint, int focusType, const Rectf* rect);
};

typedef std::map<std::string, std::pair<int, int>> GUINamedControls; // name -> (control ID, window ID)

struct GUIState
{
    int m_KeyboardControl = 0;
    GUINamedControls* m_NamedControls = nullptr; // made on first use, freed with the state
    GUIWindowState* m_Windows = nullptr;         // the GUI windows; null until the first
    ColorRGBA m_Color = ColorRGBA(1, 1, 1, 1);
    ColorRGBA m_BackgroundColor = ColorRGBA(1, 1, 1, 1);
    ColorRGBA m_ContentColor = ColorRGBA(1, 1, 1, 1);
    int m_Enabled = 1;
    int m_Changed = 0;
    int m_Depth = 0;
    int m_ShowKeyboardFocus = 1;
    std::string* m_NextControlName = nullptr; // owned
    UTF16String* m_MouseTooltip = nullptr;    // owned
    UTF16String* m_KeyboardTooltip = nullptr; // owned
    ObjectGUIState* m_ObjectGUIState = nullptr; // the behaviour or window whose GUI code runs
    GUIClipState m_ClipState;
    int m_MouseUsed = 0;
    GUIControlIDState* m_IDState = nullptr;
    InputEvent* m_CurrentEvent = nullptr; // the event being processed; scripts may point it elsewhere
    int m_OnGUIDepth = 0;                 // nesting of running OnGUI calls and window functions

    // Binds the object state (null: none) and starts a pass: white colours, enabled, unchanged,
    // depth 1. Answers the new nesting depth.
    int BeginOnGUI(ObjectGUIState* objectState);
    // Frees the next control name and both tooltips, unbinds the object state, one level less.
    void EndOnGUI();

    // Outside any behaviour a permanent ID; else the bound state's ID, named when a next control
    // name is set (unless the focus type is 2).
    int GetControlID(int hint, int focusType);
    int GetControlIDWithRect(int hint, int focusType, const Rectf& rect);
    void SetNextControlName(const std::string& name);
    // The first name in name order registered for the keyboard control; "" when none.
    std::string GetNameOfFocusedControl() const;
    // The registered control gets keyboard focus; an unknown name clears it.
    void FocusControl(const std::string& name);
    void SetMouseTooltip(const UTF16String& tooltip);
    void SetKeyboardTooltip(const UTF16String& tooltip);

    // The event's type as GUI code must see it: ignore (11) for what the disabled GUI or a mouse
    // outside the clip hides.
    int GetEventType(const InputEvent& event) const;
    // The type as one control must see it: with a hot control, keyboard and scroll types reach the
    // hot and the keyboard control, mouse types outside the clip only the hot control.
    int GetEventTypeForControl(const InputEvent& event, int controlID) const;
    // Runs the managed "Internal_MakeMasterEventCurrent" when the common class table has it, then
    // copies the event into the record m_CurrentEvent points at.
    void SetEvent(const InputEvent& event);
    void SetCurrentEvent(InputEvent* event) { m_CurrentEvent = event; }
    // Moves the keyboard control to the next (or previous) focusable control across the states,
    // wrapping; 0 when no state has one.
    void CycleKeyboardFocus(const std::vector<ObjectGUIState*>& states, bool forward);
};

// The global state; null before CreateGUIState and after DestroyGUIState.
GUIState* GetGUIStatePtr();
GUIState& GetGUIState();
// The state's own event record (null without a state): where m_CurrentEvent points unless a
// script pointed it elsewhere.
InputEvent* GetGUIStateOwnEvent();
// Makes the state with its own current event (type ignore) and the shared ID state; a second
// call keeps the existing state.
void CreateGUIState();
// Frees the state with its event, tooltips, next name, named controls and clip stack.
void DestroyGUIState();

// The ID of the window whose function runs (-1 outside window functions); the windows set it.
int GetCurrentGUIWindowID();
void SetCurrentGUIWindowID(int windowID);

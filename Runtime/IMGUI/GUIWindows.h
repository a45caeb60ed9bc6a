#pragma once

// Immediate-mode GUI windows: floating panels that scripts declare every frame by ID. One record
// per ID lives across frames with its rectangle (which the user may drag), stacking order, window
// focus and at most one modal window; input goes to the window under the mouse or with focus, the
// windows are laid out and drawn in order, and a window not declared in a layout pass is dropped.
// The set lives in the GUI manager between dispatches and is lent to the GUI state. Also the three
// native controls: label, button and toggle. Main thread only.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Text/UTF16String.h"

#include <vector>

struct GUIContent;
struct GUIStyle;

struct GUIWindow
{
    GUIWindow();
    ~GUIWindow();
    GUIWindow(const GUIWindow&) = delete;
    GUIWindow& operator=(const GUIWindow&) = delete;

    // Frees the handles of the function, skin and style.
    void ReleaseScriptObjects();

    int m_ID = 0;
    ObjectGUIState m_ObjectGUIState;
    Rectf m_Position = Rectf(0, 0, 0, 0);
    int m_Order = -1; // after sorting, the index in the list (0 = front)
    UTF16String m_Title;
    UTF16String m_Tooltip;
    int m_Image = 0;
    bool m_Used = false;
    bool m_Moved = false; // changed natively; the next declaration keeps the rectangle
    bool m_ForceRect = false;
    ScriptingGCHandle m_Function = 0;
    ScriptingGCHandle m_Skin = 0;
    ScriptingGCHandle m_Style = 0;
    GUIStyle* m_NativeStyle = nullptr; // the frame style of the declaration, valid for one event
    void* m_NativeFunction = nullptr;  // a native window function (tests), valid for one event
    ColorRGBA m_Color = ColorRGBA(1, 1, 1, 1);
    ColorRGBA m_BackgroundColor = ColorRGBA(1, 1, 1, 1);
    ColorRGBA m_ContentColor = ColorRGBA(1, 1, 1, 1);
    Matrix4x4f m_Matrix;
    bool m_Enabled = true;
};

struct GUIWindowState
{
    ~GUIWindowState();

    GUIWindow* FindWindowWithID(int id) const;
    // Orders the list by m_Order (stable) and renumbers the orders from 0.
    void SortWindows();

    std::vector<GUIWindow*> m_WindowList; // owned; front first after sorting
    int m_FocusedWindowID = -1;
    bool m_NeedsSort = false;
    GUIWindow* m_CurrentWindow = nullptr;
    GUIWindow* m_ModalWindow = nullptr; // owned, kept out of the list
};

// Declares the window for this event and answers its rectangle. function, skin and style are
// script objects (null in native use); nativeStyle draws the frame on repaint; nativeFunction
// stands for a window function that the delegate invoker knows (a window runs when it has either).
Rectf DoWindow(GUIState& state, int id, const Rectf& rect, ScriptingObjectPtr function, const GUIContent& title,
               GUIStyle* nativeStyle, ScriptingObjectPtr style, ScriptingObjectPtr skin, bool forceRect, bool modal,
               void* nativeFunction = nullptr);
void DragWindow(GUIState& state, const Rectf& dragRect);
void BeginWindows(GUIState& state, bool setupClip, bool ignoreModal);
void EndWindows(GUIState& state, bool ignoreModal);
void RepaintModalWindow(GUIState& state);
void BringWindowToFront(GUIState& state, int id);
void BringWindowToBack(GUIState& state, int id);
void FocusWindow(GUIState& state, int id);
Rectf GetWindowRect(GUIState& state, int id);
void MoveWindow(GUIState& state, int id, const Rectf& rect);
Rectf GetWindowsBounds(GUIState& state);
void DoWindowCallback(GUIWindow& window, GUIState& state);
void ReleaseWindowScriptObjects(GUIWindowState& windows);
// True while the global GUI state's window set has a modal window (the input manager then eats
// key presses).
bool HasModalGUIWindow();

void DoLabel(GUIState& state, const Rectf& rect, const GUIContent& content, GUIStyle& style);
bool DoButton(GUIState& state, const Rectf& rect, const GUIContent& content, GUIStyle& style);
bool DoToggle(GUIState& state, const Rectf& rect, bool value, const GUIContent& content, GUIStyle& style,
              int controlID);

// Runs a window's function for the current event; answers the exception it raised, or null. The
// default calls the managed "CallWindowDelegate" with the function, ID, skin, force-rect flag,
// width, height and style; tests install a native recorder.
typedef ScriptingObjectPtr (*GUIWindowDelegateInvoker)(GUIWindow& window, float width, float height);
void SetGUIWindowDelegateInvoker(GUIWindowDelegateInvoker invoker); // null: the default
// Handles an exception of a window function: the default asks "EndGUIFromException" and logs the
// exception unless that answered true. Tests install a recorder.
typedef void (*GUIWindowExceptionHandler)(ScriptingObjectPtr exception);
void SetGUIWindowExceptionHandler(GUIWindowExceptionHandler handler); // null: the default

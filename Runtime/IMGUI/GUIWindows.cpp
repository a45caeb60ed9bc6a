#include "Runtime/IMGUI/GUIWindows.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/GUIStyle.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Player/InputManager.h"

#include <algorithm>
#include <mono/metadata/object.h>

namespace
{
const char kWindowSource[] = "Runtime/IMGUI/GUIWindows";
const int kCommonGUICallWindowDelegate = 82;
const int kButtonHint = 2001146706;

// Shared by every window: where the mouse grabbed the dragged window and its size then.
Vector2f s_DragOffset(0, 0);
Vector2f s_DragSize(0, 0);

void LogWindowError(const char* message, int line) { WriteLogEntry(message, 0, kWindowSource, line, kLogModeEngineError); }

ScriptingGCHandle Retain(ScriptingObjectPtr object) { return object ? mono_gchandle_new(object, 0) : 0; }

void Release(ScriptingGCHandle& handle)
{
    if (handle)
        mono_gchandle_free(handle);
    handle = 0;
}

ScriptingObjectPtr Target(ScriptingGCHandle handle) { return handle ? mono_gchandle_get_target(handle) : nullptr; }

ScriptingObjectPtr CallWindowDelegate(GUIWindow& window, float width, float height)
{
    ScriptingMethod* method = GetCommonScriptingMethod(kCommonGUICallWindowDelegate);
    if (!method)
        return nullptr;
    int32_t id = window.m_ID;
    // The managed function takes the flag as a 32-bit integer.
    int32_t forceRect = window.m_ForceRect ? 1 : 0;
    void* arguments[7] = {Target(window.m_Function), &id, Target(window.m_Skin), &forceRect, &width, &height,
                          Target(window.m_Style)};
    ScriptingObjectPtr exception = nullptr;
    ScriptingMethodInvoke(method, nullptr, arguments, &exception);
    return exception;
}

void HandleWindowException(ScriptingObjectPtr exception)
{
    if (!CallEndGUIFromException(exception))
        LogScriptingExceptionWithPrefix(reinterpret_cast<ScriptingExceptionPtr>(exception), 0, "");
}

GUIWindowDelegateInvoker s_Invoker = &CallWindowDelegate;
GUIWindowExceptionHandler s_ExceptionHandler = &HandleWindowException;

Vector2f WindowMapPoint(const Matrix4x4f& m, const Vector2f& p)
{
    const Vector3f v = m.MultiplyPoint3(Vector3f(p.x, p.y, 0.0f));
    return Vector2f(v.x, v.y);
}

bool WindowContains(const Rectf& r, const Vector2f& p) { return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height; }

InputEvent& CurrentEvent(GUIState& state) { return *state.m_CurrentEvent; }

// The GUI values BeginWindows and EndWindows put back.
struct SavedGUIValues
{
    explicit SavedGUIValues(GUIState& state)
        : matrix(state.m_ClipState.m_Matrix), color(state.m_Color), background(state.m_BackgroundColor),
          content(state.m_ContentColor), enabled(state.m_Enabled)
    {
    }
    void Restore(GUIState& state) const
    {
        state.m_ClipState.SetMatrix(CurrentEvent(state), matrix);
        state.m_Color = color;
        state.m_BackgroundColor = background;
        state.m_ContentColor = content;
        state.m_Enabled = enabled;
    }
    Matrix4x4f matrix;
    ColorRGBA color, background, content;
    int enabled;
};

GUIWindow* FindWindowUnderMouse(GUIWindowState& windows, GUIState& state)
{
    InputEvent copy = CurrentEvent(state);
    if (windows.m_ModalWindow && WindowContains(windows.m_ModalWindow->m_Position, copy.m_MousePosition))
        return windows.m_ModalWindow;
    for (GUIWindow* window : windows.m_WindowList)
    {
        state.m_ClipState.SetMatrix(copy, window->m_Matrix);
        if (WindowContains(window->m_Position, copy.m_MousePosition))
            return window;
    }
    return nullptr;
}

bool IsAlive(const GUIWindowState& windows, const GUIWindow* window)
{
    return window == windows.m_ModalWindow ||
           std::find(windows.m_WindowList.begin(), windows.m_WindowList.end(), window) != windows.m_WindowList.end();
}
}

void SetGUIWindowDelegateInvoker(GUIWindowDelegateInvoker invoker) { s_Invoker = invoker ? invoker : &CallWindowDelegate; }

void SetGUIWindowExceptionHandler(GUIWindowExceptionHandler handler)
{
    s_ExceptionHandler = handler ? handler : &HandleWindowException;
}

GUIWindow::GUIWindow() { m_Matrix.SetIdentity(); }

GUIWindow::~GUIWindow() { ReleaseScriptObjects(); }

void GUIWindow::ReleaseScriptObjects()
{
    Release(m_Function);
    Release(m_Skin);
    Release(m_Style);
    m_NativeStyle = nullptr;
    m_NativeFunction = nullptr;
}

GUIWindowState::~GUIWindowState()
{
    for (GUIWindow* window : m_WindowList)
        delete window;
    delete m_ModalWindow;
}

GUIWindow* GUIWindowState::FindWindowWithID(int id) const
{
    for (GUIWindow* window : m_WindowList)
        if (window->m_ID == id)
            return window;
    return nullptr;
}

void GUIWindowState::SortWindows()
{
    std::stable_sort(m_WindowList.begin(), m_WindowList.end(),
                     [](const GUIWindow* a, const GUIWindow* b) { return a->m_Order < b->m_Order; });
    for (size_t i = 0; i < m_WindowList.size(); ++i)
        m_WindowList[i]->m_Order = (int)i;
    m_NeedsSort = false;
}

Rectf DoWindow(GUIState& state, int id, const Rectf& rect, ScriptingObjectPtr function, const GUIContent& title,
               GUIStyle* nativeStyle, ScriptingObjectPtr style, ScriptingObjectPtr skin, bool forceRect, bool modal,
               void* nativeFunction)
{
    if (!state.m_Windows)
        state.m_Windows = new GUIWindowState();
    GUIWindowState& windows = *state.m_Windows;
    GUIWindow* window = windows.FindWindowWithID(id);
    bool isModal = false;
    if (!window && windows.m_ModalWindow && windows.m_ModalWindow->m_ID == id)
    {
        window = windows.m_ModalWindow;
        isModal = true;
    }
    if (!window)
    {
        if (modal && windows.m_ModalWindow)
        {
            LogWindowError("You cannot show two modal windows at once", 145);
            return rect;
        }
        window = new GUIWindow();
        window->m_ID = id;
        window->m_Order = -1;
        if (modal)
            windows.m_ModalWindow = window;
        else
        {
            windows.m_WindowList.push_back(window);
            windows.m_NeedsSort = true;
        }
    }
    else if (modal && !isModal)
    {
        if (!windows.m_ModalWindow)
        {
            windows.m_ModalWindow = window;
            windows.m_WindowList.erase(std::find(windows.m_WindowList.begin(), windows.m_WindowList.end(), window));
            windows.m_NeedsSort = true;
        }
        else
            LogWindowError("Attempting to show modal windows at once; the newer windows will not be modal", 183);
    }

    if (window->m_Moved)
        window->m_Moved = false;
    else
        window->m_Position = rect;
    window->m_Title = title.m_Text;
    window->m_Tooltip = title.m_Tooltip;
    window->m_Image = title.m_Image;
    window->ReleaseScriptObjects();
    window->m_Style = Retain(style);
    window->m_Function = Retain(function);
    window->m_Skin = Retain(skin);
    window->m_NativeStyle = nativeStyle;
    window->m_NativeFunction = nativeFunction;
    window->m_Used = true;
    window->m_Enabled = state.m_Enabled != 0;
    window->m_Color = state.m_Color;
    window->m_BackgroundColor = state.m_BackgroundColor;
    window->m_ContentColor = state.m_ContentColor;
    window->m_Matrix = state.m_ClipState.m_Matrix;
    window->m_ForceRect = forceRect;
    return window->m_Position;
}

void DoWindowCallback(GUIWindow& window, GUIState& state)
{
    GUIWindowState& windows = *state.m_Windows;
    InputEvent& event = CurrentEvent(state);
    state.m_Color = window.m_Color;
    state.m_BackgroundColor = window.m_BackgroundColor;
    state.m_ContentColor = window.m_ContentColor;
    state.m_Enabled = window.m_Enabled;
    state.m_ClipState.SetMatrix(event, window.m_Matrix);
    windows.m_CurrentWindow = &window;
    const bool repaint = event.m_Type == InputEvent::kRepaint;
    const bool mouseInside = WindowContains(window.m_Position, event.m_MousePosition);
    if (repaint && mouseInside)
        state.m_MouseUsed = 1;
    const int showKeyboardFocus = state.m_ShowKeyboardFocus;
    const bool focused = windows.m_FocusedWindowID == window.m_ID;
    if (window.m_NativeStyle && repaint)
    {
        GUIContent title;
        title.m_Text = window.m_Title;
        title.m_Tooltip = window.m_Tooltip;
        title.m_Image = window.m_Image;
        window.m_NativeStyle->Draw(state, window.m_Position, title, mouseInside, false, focused, false);
    }
    state.m_ClipState.Push(event, window.m_Position, Vector2f(0, 0), Vector2f(0, 0), false);
    ObjectGUIState* keptObjectState = state.m_ObjectGUIState;
    const int keptWindowID = GetCurrentGUIWindowID();
    state.BeginOnGUI(&window.m_ObjectGUIState);
    SetCurrentGUIWindowID(window.m_ID);
    state.m_ShowKeyboardFocus = focused;
    ScriptingObjectPtr exception = s_Invoker(window, window.m_Position.width, window.m_Position.height);
    if (exception)
        s_ExceptionHandler(exception);
    state.EndOnGUI();
    state.m_ObjectGUIState = keptObjectState;
    SetCurrentGUIWindowID(keptWindowID);
    state.m_ClipState.Pop(CurrentEvent(state));
    if (state.m_Windows)
        state.m_Windows->m_CurrentWindow = nullptr;
    state.m_ShowKeyboardFocus = showKeyboardFocus;
}

void BeginWindows(GUIState& state, bool setupClip, bool ignoreModal)
{
    if (!state.m_Windows)
        return;
    GUIWindowState& windows = *state.m_Windows;
    InputEvent& event = CurrentEvent(state);
    const SavedGUIValues saved(state);
    if (setupClip)
        state.m_ClipState.BeginOnGUI(event);
    if (windows.m_NeedsSort)
        windows.SortWindows();
    GUIWindow* modal = ignoreModal ? nullptr : windows.m_ModalWindow;
    const int hot = state.m_IDState ? state.m_IDState->m_HotControl : GetGUIControlIDState().m_HotControl;
    GUIWindow* target = nullptr;
    bool deliver = true;
    switch (event.m_Type)
    {
    case InputEvent::kMouseDown:
        windows.m_FocusedWindowID = -1;
        target = modal ? modal : FindWindowUnderMouse(windows, state);
        if (target)
        {
            target->m_Order = -1;
            windows.m_FocusedWindowID = target->m_ID;
            windows.SortWindows();
        }
        else
            deliver = false;
        break;
    case InputEvent::kMouseUp:
    case InputEvent::kMouseMove:
    case InputEvent::kMouseDrag:
        if (modal)
            target = modal;
        else if (hot != 0)
            target = windows.FindWindowWithID(windows.m_FocusedWindowID);
        else
            target = FindWindowUnderMouse(windows, state);
        break;
    case InputEvent::kScrollWheel:
    case InputEvent::kDragUpdated:
    case InputEvent::kDragPerform:
    case InputEvent::kDragExited:
        target = modal ? modal : FindWindowUnderMouse(windows, state);
        break;
    case InputEvent::kRepaint:
    {
        const bool underMouse = FindWindowUnderMouse(windows, state) != nullptr;
        GetGUIControlIDState().m_HoverAllowed = (ignoreModal || !windows.m_ModalWindow) && !underMouse;
        saved.Restore(state);
        if (setupClip)
            state.m_ClipState.EndOnGUI(event);
        return;
    }
    case InputEvent::kLayout:
        for (GUIWindow* window : windows.m_WindowList)
            window->m_Used = false;
        if (!ignoreModal && windows.m_ModalWindow)
            windows.m_ModalWindow->m_Used = false;
        deliver = false;
        break;
    default:
        target = modal ? modal : windows.FindWindowWithID(windows.m_FocusedWindowID);
        break;
    }
    if (deliver)
    {
        if (target && (target->m_Function || target->m_NativeFunction))
            DoWindowCallback(*target, state);
        if (modal)
        {
            const int type = event.m_Type;
            if (type == InputEvent::kMouseDown || type == InputEvent::kScrollWheel)
                event.m_Type = InputEvent::kIgnore;
            else if ((type == InputEvent::kMouseUp || type == InputEvent::kMouseMove || type == InputEvent::kMouseDrag) &&
                     GetGUIControlIDState().m_HotControl == 0)
                event.m_Type = InputEvent::kIgnore;
        }
    }
    saved.Restore(state);
    if (setupClip)
        state.m_ClipState.EndOnGUI(event);
}

void EndWindows(GUIState& state, bool ignoreModal)
{
    if (!state.m_Windows)
        return;
    GUIWindowState& windows = *state.m_Windows;
    InputEvent& event = CurrentEvent(state);
    const SavedGUIValues saved(state);
    if (event.m_Type == InputEvent::kRepaint)
    {
        GUIWindow* hover = windows.m_ModalWindow ? windows.m_ModalWindow : FindWindowUnderMouse(windows, state);
        // A copy: a window function may declare windows while the list is walked.
        const std::vector<GUIWindow*> walk(windows.m_WindowList);
        for (size_t i = walk.size(); i-- > 0;)
        {
            if (!state.m_Windows || !IsAlive(windows, walk[i]))
                continue;
            GetGUIControlIDState().m_HoverAllowed = walk[i] == hover && !windows.m_ModalWindow;
            DoWindowCallback(*walk[i], state);
        }
        GetGUIControlIDState().m_HoverAllowed = ignoreModal || !windows.m_ModalWindow;
    }
    else if (event.m_Type == InputEvent::kLayout)
    {
        for (size_t i = windows.m_WindowList.size(); i-- > 0;)
        {
            GUIWindow* window = windows.m_WindowList[i];
            if (!window->m_Used)
            {
                delete window;
                windows.m_WindowList.erase(windows.m_WindowList.begin() + i);
                windows.m_NeedsSort = true;
            }
        }
        if (!ignoreModal && windows.m_ModalWindow && !windows.m_ModalWindow->m_Used)
        {
            delete windows.m_ModalWindow;
            windows.m_ModalWindow = nullptr;
        }
        if (!windows.FindWindowWithID(windows.m_FocusedWindowID))
            windows.m_FocusedWindowID = -1;
        if (windows.m_NeedsSort)
            windows.SortWindows();
        if (!ignoreModal && windows.m_ModalWindow)
            DoWindowCallback(*windows.m_ModalWindow, state);
        const std::vector<GUIWindow*> walk(windows.m_WindowList);
        for (GUIWindow* window : walk)
            if (IsAlive(windows, window))
                DoWindowCallback(*window, state);
    }
    if (event.m_Type != InputEvent::kLayout && (ignoreModal || !windows.m_ModalWindow))
        ReleaseWindowScriptObjects(windows);
    saved.Restore(state);
}

void RepaintModalWindow(GUIState& state)
{
    if (!state.m_Windows)
        return;
    GUIWindowState& windows = *state.m_Windows;
    InputEvent& event = CurrentEvent(state);
    if (event.m_Type == InputEvent::kRepaint)
    {
        if (windows.m_ModalWindow)
        {
            GetGUIControlIDState().m_HoverAllowed = true;
            DoWindowCallback(*windows.m_ModalWindow, state);
        }
        else
            ReleaseWindowScriptObjects(windows);
    }
    if (event.m_Type != InputEvent::kLayout)
        ReleaseWindowScriptObjects(windows);
}

void BringWindowToFront(GUIState& state, int id)
{
    GUIWindowState* windows = state.m_Windows;
    GUIWindow* window = windows ? windows->FindWindowWithID(id) : nullptr;
    if (!window)
        return;
    int smallest = 0;
    for (GUIWindow* w : windows->m_WindowList)
        smallest = std::min(smallest, w->m_Order);
    window->m_Order = smallest - 1;
    windows->m_NeedsSort = true;
}

void BringWindowToBack(GUIState& state, int id)
{
    GUIWindowState* windows = state.m_Windows;
    GUIWindow* window = windows ? windows->FindWindowWithID(id) : nullptr;
    if (!window)
        return;
    int largest = 0;
    for (GUIWindow* w : windows->m_WindowList)
        largest = std::max(largest, w->m_Order);
    window->m_Order = largest + 1;
    windows->m_NeedsSort = true;
}

void FocusWindow(GUIState& state, int id)
{
    GUIWindowState* windows = state.m_Windows;
    if (!windows)
        return;
    if (!windows->m_ModalWindow || windows->m_ModalWindow->m_ID == id)
        windows->m_FocusedWindowID = id;
}

Rectf GetWindowRect(GUIState& state, int id)
{
    GUIWindowState* windows = state.m_Windows;
    if (!windows)
        return Rectf(0, 0, 0, 0);
    GUIWindow* window = windows->FindWindowWithID(id);
    if (!window && windows->m_ModalWindow && windows->m_ModalWindow->m_ID == id)
        window = windows->m_ModalWindow;
    return window ? window->m_Position : Rectf(0, 0, 0, 0);
}

void MoveWindow(GUIState& state, int id, const Rectf& rect)
{
    GUIWindowState* windows = state.m_Windows;
    if (!windows)
        return;
    GUIWindow* window = windows->FindWindowWithID(id);
    if (!window && windows->m_ModalWindow && windows->m_ModalWindow->m_ID == id)
        window = windows->m_ModalWindow;
    if (window && window->m_Position != rect)
    {
        window->m_Position = rect;
        window->m_Moved = true;
    }
}

Rectf GetWindowsBounds(GUIState& state)
{
    GUIWindowState* windows = state.m_Windows;
    if (!windows)
        return Rectf(0, 0, 0, 0);
    float x = 3.4028235e38f, y = 3.4028235e38f, width = -3.4028235e38f, height = -3.4028235e38f;
    auto add = [&](const Rectf& r) {
        const float right = std::max(x + width, r.x + r.width);
        x = std::min(x, r.x);
        width = right - x;
        const float bottom = std::max(y + height, r.y + r.height);
        y = std::min(y, r.y);
        height = bottom - y;
    };
    for (GUIWindow* window : windows->m_WindowList)
        add(window->m_Position);
    if (windows->m_ModalWindow)
        add(windows->m_ModalWindow->m_Position);
    return Rectf(x, y, width, height);
}

void DragWindow(GUIState& state, const Rectf& dragRect)
{
    GUIWindowState* windows = state.m_Windows;
    GUIWindow* window = windows ? windows->m_CurrentWindow : nullptr;
    if (!window)
    {
        LogWindowError("Dragwindow can only be called within a window callback", 222);
        return;
    }
    InputEvent& event = CurrentEvent(state);
    const int id = state.GetControlID(0, kGUIFocusNative);
    GUIControlIDState& ids = GetGUIControlIDState();
    switch (state.GetEventTypeForControl(event, id))
    {
    case InputEvent::kMouseDown:
        if (WindowContains(dragRect, event.m_MousePosition))
        {
            ids.m_HotControl = id;
            event.m_Type = InputEvent::kUsed;
            const Vector2f origin = WindowMapPoint(window->m_Matrix, Vector2f(window->m_Position.x, window->m_Position.y));
            s_DragOffset = Vector2f(state.m_ClipState.m_AbsoluteMousePosition.x - origin.x,
                                    state.m_ClipState.m_AbsoluteMousePosition.y - origin.y);
            s_DragSize = Vector2f(window->m_Position.width, window->m_Position.height);
        }
        break;
    case InputEvent::kMouseUp:
        if (ids.m_HotControl == id)
        {
            ids.m_HotControl = 0;
            event.m_Type = InputEvent::kUsed;
        }
        break;
    case InputEvent::kMouseDrag:
        if (ids.m_HotControl == id)
        {
            Matrix4x4f inverse;
            InvertMatrix4x4Full(window->m_Matrix, inverse);
            const Vector2f absolute = state.m_ClipState.m_AbsoluteMousePosition;
            const Vector2f p = WindowMapPoint(inverse, Vector2f(absolute.x - s_DragOffset.x, absolute.y - s_DragOffset.y));
            window->m_Position = Rectf(p.x, p.y, s_DragSize.x, s_DragSize.y);
            window->m_Moved = true;
            event.m_Type = InputEvent::kUsed;
        }
        break;
    default:
        break;
    }
}

void ReleaseWindowScriptObjects(GUIWindowState& windows)
{
    for (GUIWindow* window : windows.m_WindowList)
        window->ReleaseScriptObjects();
    if (windows.m_ModalWindow)
        windows.m_ModalWindow->ReleaseScriptObjects();
}

bool HasModalGUIWindow()
{
    GUIState* state = GetGUIStatePtr();
    if (!state)
        return false;
    const GUIWindowState* windows = state->m_Windows;
    return windows && windows->m_ModalWindow;
}

void DoLabel(GUIState& state, const Rectf& rect, const GUIContent& content, GUIStyle& style)
{
    InputEvent& event = CurrentEvent(state);
    if (event.m_Type != InputEvent::kRepaint)
        return;
    style.Draw(state, rect, content, false, false, false, false);
    const Rectf& visible = state.m_ClipState.m_VisibleRect;
    if (!content.m_Tooltip.IsEmpty() && WindowContains(rect, event.m_MousePosition) && WindowContains(visible, event.m_MousePosition))
        state.SetMouseTooltip(content.m_Tooltip);
}

namespace
{
// The button's behaviour for the given ID; true on a click.
bool DoButtonLogic(GUIState& state, const Rectf& rect, const GUIContent& content, GUIStyle& style, int id, bool on)
{
    InputEvent& event = CurrentEvent(state);
    GUIControlIDState& ids = GetGUIControlIDState();
    const bool inside = WindowContains(rect, event.m_MousePosition);
    bool clicked = false;
    switch (state.GetEventTypeForControl(event, id))
    {
    case InputEvent::kMouseDown:
        if (inside)
        {
            ids.m_HotControl = id;
            event.m_Type = InputEvent::kUsed;
        }
        break;
    case InputEvent::kMouseUp:
        if (ids.m_HotControl == id)
        {
            ids.m_HotControl = 0;
            event.m_Type = InputEvent::kUsed;
            clicked = inside;
        }
        break;
    case InputEvent::kMouseDrag:
        if (ids.m_HotControl == id)
            event.m_Type = InputEvent::kUsed;
        break;
    case InputEvent::kKeyDown:
        if (event.m_Character == 32 && state.m_KeyboardControl == id)
        {
            event.m_Type = InputEvent::kUsed;
            clicked = true;
        }
        break;
    case InputEvent::kRepaint:
        style.DrawWithControlID(state, rect, content, id, on);
        break;
    default:
        break;
    }
    if (clicked)
        state.m_Changed = 1;
    return clicked;
}
}

bool DoButton(GUIState& state, const Rectf& rect, const GUIContent& content, GUIStyle& style)
{
    const int id = state.GetControlIDWithRect(kButtonHint, kGUIFocusPassive, rect);
    return DoButtonLogic(state, rect, content, style, id, false);
}

bool DoToggle(GUIState& state, const Rectf& rect, bool value, const GUIContent& content, GUIStyle& style, int controlID)
{
    return DoButtonLogic(state, rect, content, style, controlID, value) ? !value : value;
}

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"

#include "Runtime/Text/UTF16String.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Player/InputEvent.h"

namespace GUIStateDetail
{
// Row of the common class table: VorelEngine.Event's "Internal_MakeMasterEventCurrent".
const int kCommonEventMakeMasterEventCurrent = 96;

GUIState* s_GUIState = nullptr;
InputEvent* s_OwnEvent = nullptr; // the state's own event; m_CurrentEvent may point elsewhere
GUIControlIDState* s_IDState = nullptr;
int s_CurrentWindowID = -1;

bool IsFocusable(int focusType) { return focusType != kGUIFocusPassive && focusType != kGUIFocusNative; }

void FreeTooltip(UTF16String*& tooltip)
{
    delete tooltip;
    tooltip = nullptr;
}

void ReplaceTooltip(UTF16String*& tooltip, const UTF16String& value)
{
    if (!tooltip)
        tooltip = new UTF16String(value);
    else
        tooltip->Assign(value);
}
}

using namespace GUIStateDetail;

GUIControlIDState& GetGUIControlIDState()
{
    if (!s_IDState)
        s_IDState = new GUIControlIDState();
    return *s_IDState;
}

void ObjectGUIState::BeginOnGUI()
{
    m_TabState = kTabBeforeKeyboardControl;
    m_FirstFocusableID = m_LastFocusableID = m_PreviousFocusableID = m_NextFocusableID = -1;
    m_HasKeyboardControl = false;
    m_IDCursor = 0;
}

int ObjectGUIState::GetControlID(GUIState& state, int hint, int focusType, const Rectf* rect)
{
    const int type = state.m_CurrentEvent->m_Type;
    if (type == InputEvent::kUsed)
        return -1;
    const bool focusable = IsFocusable(focusType);

    // The first entry of the kind from the cursor on; a mismatch in front gets a fresh ID.
    int id = 0;
    int index = -1;
    const int count = (int)m_IDList.size();
    for (int i = m_IDCursor; i < count; ++i)
    {
        if (m_IDList[i].hint == hint)
        {
            index = i;
            break;
        }
    }
    if (index >= 0 && m_IDList[index].id != 0)
    {
        id = m_IDList[index].id;
        m_IDCursor = index + 1;
    }
    else
    {
        id = state.m_IDState->m_NextPermanentID++;
        GUIControlIDEntry entry = {hint, id, focusable, Rectf(-1.0f, -1.0f, -1.0f, -1.0f)};
        m_IDList.push_back(entry);
        index = (int)m_IDList.size() - 1;
        m_IDCursor = (int)m_IDList.size();
    }

    if (type == InputEvent::kKeyDown && state.m_Enabled && focusable)
    {
        if (m_TabState == kTabAtKeyboardControl)
        {
            m_NextFocusableID = id;
            m_TabState = kTabPastKeyboardControl;
        }
        else if (m_TabState == kTabBeforeKeyboardControl)
        {
            if (m_FirstFocusableID == -1)
                m_FirstFocusableID = id;
            if (id == state.m_KeyboardControl)
            {
                m_TabState = kTabAtKeyboardControl;
                m_HasKeyboardControl = true;
            }
            else
                m_PreviousFocusableID = id;
        }
        m_LastFocusableID = id;
    }

    if (rect && type != InputEvent::kLayout && focusable)
        m_IDList[index].rect = *rect;
    return id;
}

int GUIState::BeginOnGUI(ObjectGUIState* objectState)
{
    m_Color = m_BackgroundColor = m_ContentColor = ColorRGBA(1, 1, 1, 1);
    m_Enabled = 1;
    m_Changed = 0;
    m_Depth = 1;
    m_ObjectGUIState = objectState;
    if (objectState)
        objectState->BeginOnGUI();
    return ++m_OnGUIDepth;
}

void GUIState::EndOnGUI()
{
    delete m_NextControlName;
    m_NextControlName = nullptr;
    FreeTooltip(m_MouseTooltip);
    FreeTooltip(m_KeyboardTooltip);
    m_ObjectGUIState = nullptr;
    --m_OnGUIDepth;
}

namespace GUIStateDetail
{
int ControlID(GUIState& state, int hint, int focusType, const Rectf* rect)
{
    if (!state.m_ObjectGUIState)
        return state.m_IDState->m_NextPermanentID++;
    const int id = state.m_ObjectGUIState->GetControlID(state, hint, focusType, rect);
    // A used event hands out no control, so the name waits for the next one.
    if (id != -1 && focusType != kGUIFocusNative && state.m_NextControlName)
    {
        if (!state.m_NamedControls)
            state.m_NamedControls = new GUINamedControls();
        (*state.m_NamedControls)[*state.m_NextControlName] = std::make_pair(id, GetCurrentGUIWindowID());
        delete state.m_NextControlName;
        state.m_NextControlName = nullptr;
    }
    return id;
}
}

int GUIState::GetControlID(int hint, int focusType) { return ControlID(*this, hint, focusType, nullptr); }

int GUIState::GetControlIDWithRect(int hint, int focusType, const Rectf& rect)
{
    return ControlID(*this, hint, focusType, &rect);
}

void GUIState::SetNextControlName(const std::string& name)
{
    if (m_NextControlName)
        *m_NextControlName = name;
    else
        m_NextControlName = new std::string(name);
}

std::string GUIState::GetNameOfFocusedControl() const
{
    if (!m_NamedControls)
        return std::string();
    for (const auto& named : *m_NamedControls)
        if (named.second.first == m_KeyboardControl)
            return named.first;
    return std::string();
}

void GUIState::FocusControl(const std::string& name)
{
    if (m_NamedControls)
    {
        GUINamedControls::const_iterator found = m_NamedControls->find(name);
        if (found != m_NamedControls->end())
        {
            m_KeyboardControl = found->second.first;
            // A control inside a window brings window focus with it.
            FocusWindow(*this, found->second.second);
            return;
        }
    }
    m_KeyboardControl = 0;
}

void GUIState::SetMouseTooltip(const UTF16String& tooltip) { ReplaceTooltip(m_MouseTooltip, tooltip); }

void GUIState::SetKeyboardTooltip(const UTF16String& tooltip) { ReplaceTooltip(m_KeyboardTooltip, tooltip); }

int GUIState::GetEventType(const InputEvent& event) const
{
    const int type = event.m_Type;
    if (!m_Enabled)
        return type == InputEvent::kRepaint || type == InputEvent::kLayout || type == InputEvent::kUsed ? type
                                                                                                       : (int)InputEvent::kIgnore;
    if (m_ClipState.m_Enabled)
        return type;
    const bool hiddenOutside = type == InputEvent::kMouseDown || type == InputEvent::kMouseUp ||
                               type == InputEvent::kDragUpdated || type == InputEvent::kDragPerform;
    return hiddenOutside ? (int)InputEvent::kIgnore : type;
}

int GUIState::GetEventTypeForControl(const InputEvent& event, int controlID) const
{
    const int hot = m_IDState ? m_IDState->m_HotControl : 0;
    if (hot == 0)
        return GetEventType(event);
    const int type = event.m_Type;
    if (type >= InputEvent::kKeyDown && type <= InputEvent::kScrollWheel)
    {
        if (!m_Enabled)
            return InputEvent::kIgnore;
        return m_ClipState.m_Enabled || controlID == hot || controlID == m_KeyboardControl ? type : (int)InputEvent::kIgnore;
    }
    if (type >= InputEvent::kMouseDown && type <= InputEvent::kMouseDrag)
    {
        if (!m_Enabled)
            return InputEvent::kIgnore;
        return m_ClipState.m_Enabled || controlID == hot ? type : (int)InputEvent::kIgnore;
    }
    return type;
}

void GUIState::SetEvent(const InputEvent& event)
{
    if (ScriptingMethod* method = GetCommonScriptingMethod(kCommonEventMakeMasterEventCurrent))
    {
        ScriptingInvocationNoArgs invocation(method);
        ScriptingInvocationInvoke(invocation);
    }
    m_CurrentEvent->Assign(event);
}

void GUIState::CycleKeyboardFocus(const std::vector<ObjectGUIState*>& states, bool forward)
{
    const int count = (int)states.size();
    int current = -1;
    for (int i = 0; i < count; ++i)
        if (states[i]->m_HasKeyboardControl)
        {
            current = i;
            break;
        }
    int result = 0;
    if (forward)
    {
        if (current >= 0 && states[current]->m_NextFocusableID != -1)
            result = states[current]->m_NextFocusableID;
        else if (count > 0)
        {
            const int start = current >= 0 ? (current + 1) % count : 0;
            for (int step = 0; step < count; ++step)
            {
                const int id = states[(start + step) % count]->m_FirstFocusableID;
                if (id != -1)
                {
                    result = id;
                    break;
                }
            }
        }
    }
    else
    {
        if (current >= 0 && states[current]->m_PreviousFocusableID != -1)
            result = states[current]->m_PreviousFocusableID;
        else if (count > 0)
        {
            // From the state before the current one backwards, the current one last.
            const int from = current >= 0 ? current : count;
            for (int step = 1; step <= count; ++step)
            {
                const int id = states[((from - step) % count + count) % count]->m_LastFocusableID;
                if (id != -1)
                {
                    result = id;
                    break;
                }
            }
        }
    }
    m_KeyboardControl = result;
}

GUIState* GetGUIStatePtr() { return s_GUIState; }

GUIState& GetGUIState() { return *s_GUIState; }

InputEvent* GetGUIStateOwnEvent() { return s_OwnEvent; }

void CreateGUIState()
{
    if (s_GUIState)
        return;
    s_GUIState = new GUIState();
    s_OwnEvent = new InputEvent();
    s_GUIState->m_CurrentEvent = s_OwnEvent;
    s_GUIState->m_IDState = &GetGUIControlIDState();
}

void DestroyGUIState()
{
    GUIState* state = s_GUIState;
    if (!state)
        return;
    s_GUIState = nullptr;
    delete state->m_NextControlName;
    FreeTooltip(state->m_MouseTooltip);
    FreeTooltip(state->m_KeyboardTooltip);
    delete state->m_NamedControls;
    state->m_ClipState.m_Stack.ClearAndFree();
    delete s_OwnEvent;
    s_OwnEvent = nullptr;
    delete state;
}

int GetCurrentGUIWindowID() { return s_CurrentWindowID; }

void SetCurrentGUIWindowID(int windowID) { s_CurrentWindowID = windowID; }

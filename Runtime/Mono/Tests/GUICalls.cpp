// Test internal calls of the GUI tests: the GUI state inside OnGUI, the input event queue and the
// rows start-up fills.

#include "Runtime/Mono/Tests/GUICalls.h"

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/IMGUIRegistration.h"
#include "Runtime/Mono/ScriptingNeighbourHooks.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#include "ICallPrototypes.gen.h"

GUIPassRecord& GetGUIPassRecord()
{
    static GUIPassRecord record;
    return record;
}

void ICall_VorelTests_GUICalls_RecordPass()
{
    GUIPassRecord& record = GetGUIPassRecord();
    ++record.calls;
    GUIState* state = GetGUIStatePtr();
    if (!state)
        return;
    const ColorRGBA white(1, 1, 1, 1);
    record.depth = state->m_Depth;
    record.coloursWhite = state->m_Color == white && state->m_BackgroundColor == white && state->m_ContentColor == white;
    record.objectState = state->m_ObjectGUIState;
    record.onGUIDepth = state->m_OnGUIDepth;
    for (int i = 0; i < record.pushLevels; ++i)
        state->m_ClipState.Push(*state->m_CurrentEvent, Rectf(1, 1, 50, 50), Vector2f(0, 0), Vector2f(0, 0), false);
}

void ICall_VorelTests_GUICalls_QueueMouseDown(float x, float y)
{
    InputEvent event;
    event.m_Type = InputEvent::kMouseDown;
    event.m_MousePosition = Vector2f(x, y);
    GetInputEventQueue().QueueEvent(event);
}

int32_t ICall_VorelTests_GUICalls_QueuedEventCount() { return GetInputEventQueue().GetCount(); }

MonoBoolean ICall_VorelTests_GUICalls_QueueRowClears()
{
    return GetPlayerLoopHooks().ProcessInputEventQueue == &ClearInputEventQueue;
}

MonoBoolean ICall_VorelTests_GUICalls_GUIRowsFilled()
{
    const ScriptingNeighbourHooks& hooks = GetScriptingNeighbourHooks();
    return hooks.CreateObjectGUIState == &IMGUIHook::CreateObjectGUIState &&
           hooks.DestroyObjectGUIState == &IMGUIHook::DestroyObjectGUIState &&
           hooks.GUIClipStateBeginOnGUI == &IMGUIHook::GUIClipStateBeginOnGUI &&
           hooks.GUIClipStateEndOnGUI == &IMGUIHook::GUIClipStateEndOnGUI &&
           hooks.GUIClipStateResetStack == &IMGUIHook::GUIClipStateResetStack &&
           hooks.GUIStateBeginOnGUI == &IMGUIHook::GUIStateBeginOnGUI &&
           hooks.GUIStateEndOnGUI == &IMGUIHook::GUIStateEndOnGUI &&
           hooks.GUIStateGetCurrentEventType == &IMGUIHook::GUIStateGetCurrentEventType;
}

#include "Runtime/IMGUI/IMGUIRegistration.h"

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/ScriptingNeighbourHooks.h"
#include "Runtime/Player/InputEvent.h"

namespace IMGUIHook
{
ObjectGUIState* CreateObjectGUIState() { return new ObjectGUIState(); }

void DestroyObjectGUIState(ObjectGUIState* state) { delete state; }

void GUIClipStateBeginOnGUI()
{
    if (GUIState* state = GetGUIStatePtr())
        state->m_ClipState.BeginOnGUI(*state->m_CurrentEvent);
}

void GUIClipStateEndOnGUI()
{
    if (GUIState* state = GetGUIStatePtr())
        state->m_ClipState.EndOnGUI(*state->m_CurrentEvent);
}

void GUIClipStateResetStack()
{
    if (GUIState* state = GetGUIStatePtr())
        state->m_ClipState.ResetStack();
}

void GUIStateBeginOnGUI(ObjectGUIState* objectState)
{
    if (GUIState* state = GetGUIStatePtr())
        state->BeginOnGUI(objectState);
}

void GUIStateEndOnGUI()
{
    if (GUIState* state = GetGUIStatePtr())
        state->EndOnGUI();
}

int GUIStateGetCurrentEventType()
{
    GUIState* state = GetGUIStatePtr();
    return state ? state->m_CurrentEvent->m_Type : -1;
}
}

void RegisterIMGUIScriptingHooks()
{
    ScriptingNeighbourHooks& hooks = GetScriptingNeighbourHooks();
    hooks.CreateObjectGUIState = &IMGUIHook::CreateObjectGUIState;
    hooks.DestroyObjectGUIState = &IMGUIHook::DestroyObjectGUIState;
    hooks.GUIClipStateBeginOnGUI = &IMGUIHook::GUIClipStateBeginOnGUI;
    hooks.GUIClipStateEndOnGUI = &IMGUIHook::GUIClipStateEndOnGUI;
    hooks.GUIClipStateResetStack = &IMGUIHook::GUIClipStateResetStack;
    hooks.GUIStateBeginOnGUI = &IMGUIHook::GUIStateBeginOnGUI;
    hooks.GUIStateEndOnGUI = &IMGUIHook::GUIStateEndOnGUI;
    hooks.GUIStateGetCurrentEventType = &IMGUIHook::GUIStateGetCurrentEventType;
}

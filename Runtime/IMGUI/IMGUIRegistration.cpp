#include "Runtime/IMGUI/IMGUIRegistration.h"

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Objects/GUIStyle.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Text/Font.h"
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

void GUIManagerAddGUIScript(BehaviourListNode& node) { GetGUIManager().AddGUIScript(node); }

void GUIManagerSendQueuedEvents() { GetGUIManager().SendQueuedEvents(); }

void GUIManagerDoRepaint() { GetGUIManager().DoRepaint(); }

int GUIManagerGetMouseUsed()
{
    GUIManager* manager = GetGUIManagerPtr();
    return manager && manager->GetMouseUsed() ? 1 : 0;
}

void GUIStyleSetDefaultFont(Object* font)
{
    GUIStyle::SetDefaultFont(font && font->IsDerivedFromClassID(ClassID::Font) ? static_cast<Font*>(font) : nullptr);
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
    hooks.GUIManagerAddGUIScript = &IMGUIHook::GUIManagerAddGUIScript;
}

void RegisterGUIManagerHooks()
{
    RegisterIMGUIScriptingHooks();
    PlayerLoopHooks& player = GetPlayerLoopHooks();
    player.InitGUIManager = &InitGUIManager;
    player.CleanupGUIManager = &CleanupGUIManager;
    player.GUIManagerSendQueuedEvents = &IMGUIHook::GUIManagerSendQueuedEvents;
    // The player's repaint stands back while the eyes of a stereo render repaint.
    player.GUIManagerDoRepaint = &GUIManagerDoRepaintUnlessStereo;
    player.GUIManagerGetMouseUsed = &IMGUIHook::GUIManagerGetMouseUsed;
    player.GUIStyleSetDefaultFont = &IMGUIHook::GUIStyleSetDefaultFont;
    GetCameraRenderHooks().GUIManagerDoRepaint = &IMGUIHook::GUIManagerDoRepaint;
    // Key presses are eaten while a modal window is open.
    SetGUIModalWindowQuery(&HasModalGUIWindow);
}

#pragma once

// Fills the immediate-mode GUI's rows of the scripting runtime's neighbour hooks (the per-behaviour
// GUI state and the framing of every OnGUI call). Called once by the player's start-up, after the
// scripting runtime's own registration.
void RegisterIMGUIScriptingHooks();

struct ObjectGUIState;

// The row functions. Until the GUI state exists they frame nothing and the current event's type
// reads as -1 (what an empty row answers).
namespace IMGUIHook
{
ObjectGUIState* CreateObjectGUIState();
void DestroyObjectGUIState(ObjectGUIState* state);
void GUIClipStateBeginOnGUI();
void GUIClipStateEndOnGUI();
void GUIClipStateResetStack();
void GUIStateBeginOnGUI(ObjectGUIState* state);
void GUIStateEndOnGUI();
int GUIStateGetCurrentEventType();
}

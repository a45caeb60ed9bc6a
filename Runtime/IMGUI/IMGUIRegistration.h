#pragma once

// Fills the immediate-mode GUI's rows of the scripting runtime's neighbour hooks (the per-behaviour
// GUI state and the framing of every OnGUI call). Called once by the player's start-up, after the
// scripting runtime's own registration.
void RegisterIMGUIScriptingHooks();

// The GUI manager's rows: the player loop's gui rows, the camera render's GUI repaint, the
// scripting runtime's GUI rows (this calls RegisterIMGUIScriptingHooks) and the modal-window
// query of the input manager. Called once by the player's start-up.
void RegisterGUIManagerHooks();

class Object;
struct ObjectGUIState;
template<class T>
class ObjectListNode;
class Behaviour;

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
void GUIManagerAddGUIScript(ObjectListNode<Behaviour>& node);
void GUIManagerSendQueuedEvents();
// GUIManager::DoRepaint always (the camera's row).
void GUIManagerDoRepaint();
int GUIManagerGetMouseUsed();
void GUIStyleSetDefaultFont(Object* font);
}

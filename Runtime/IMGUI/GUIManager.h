#pragma once

// The driver of the immediate-mode GUI. It keeps the behaviours that have OnGUI and, per frame,
// turns the queued input events into OnGUI calls (each event after a layout pass, front to back by
// GUI depth until one is used, interleaved with the GUI windows) and sends one repaint, drawn back
// to front. Between dispatches it keeps the keyboard focus, the named controls and the windows,
// which it lends to the GUI state for one dispatch. While a user-authorization request is pending
// only the authorization dialog gets GUI events. Main thread only.

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Player/InputEvent.h"

#include <vector>

class Behaviour;
class MemoryPool;

// What survives between dispatches.
struct GUIKeyboardState
{
    int m_KeyboardControl = 0;
    int m_ShowKeyboardFocus = 1;
    GUIWindowState* m_Windows = nullptr;         // owned
    GUINamedControls* m_NamedControls = nullptr; // owned
};

// How one behaviour takes part in a dispatch. Entries hold the behaviour's instance ID, which is
// resolved before every call: a behaviour destroyed by an earlier OnGUI of the same dispatch is
// skipped.
struct GUIDispatchEntry
{
    int m_InstanceID = 0;
    // Runs OnGUI with a layout mode and a skin mode; true when the event was used.
    bool (*m_DoGUI)(Behaviour& behaviour, int layoutMode, int skinMode) = nullptr;
    ObjectGUIState* (*m_GetObjectGUIState)(Behaviour& behaviour) = nullptr;
};

struct GUIDispatchNode
{
    GUIDispatchNode* m_Prev = nullptr;
    GUIDispatchNode* m_Next = nullptr;
    int m_Depth = 0; // the GUI depth the behaviour left after its layout call
    GUIDispatchEntry m_Entry;
};

// Fills the entry for a linked behaviour and says whether it uses GUI layout; false leaves the
// behaviour out. The default describes script behaviours (MonoBehaviour::DoGUI,
// MonoBehaviour::GetObjectGUIState, the script's layout flag); tests install their own.
typedef bool (*GUIDispatchDescriber)(Behaviour& behaviour, GUIDispatchEntry& entry, bool& useLayout);

class GUIManager
{
public:
    GUIManager();
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    // Unlinks the node from any list and links it at the end of the behaviour list.
    void AddGUIScript(BehaviourListNode& node);
    // Per frame, after the input manager: every queued event but mouse moves, repaints and
    // layouts, front to back.
    void SendQueuedEvents();
    // Per rendered view: a repaint made from the frame's last event, back to front.
    void DoRepaint();
    void DoGUIEvent(InputEvent& event, bool frontToBack);

    float GetLastInputEventTime() const { return m_LastInputEventTime; }
    void SetDidGUIWindowsEatLastEvent(bool value) { m_DidGUIWindowsEatLastEvent = value; }
    bool GetDidGUIWindowsEatLastEvent() const { return m_DidGUIWindowsEatLastEvent; }
    bool GetMouseUsed() const { return m_MouseUsed; }
    const InputEvent& GetLastEvent() const { return m_LastEvent; }
    GUIKeyboardState& GetKeyboardState() { return m_KeyboardState; }
    // The sorted nodes of the last dispatch with layout behaviours, from the smallest depth.
    std::vector<int> GetSortedDepths() const;

    static void SetDispatchDescriber(GUIDispatchDescriber describer);
    static GUIDispatchDescriber GetDispatchDescriber();

private:
    void FreeSortedNodes();
    void AppendSorted(int depth, const GUIDispatchEntry& entry);
    void SortByDepth();
    void LoadKeyboardState(GUIState& state);
    void SaveKeyboardState(GUIState& state);

    BehaviourListNode m_GUIBehaviours;
    bool m_MouseUsed = false;
    bool m_DidGUIWindowsEatLastEvent = false;
    GUIDispatchNode m_Sorted; // sentinel of the sorted list
    int m_SortedCount = 0;
    float m_LastInputEventTime = 0.0f;
    InputEvent m_LastEvent;
    GUIKeyboardState m_KeyboardState;
    std::vector<GUIDispatchEntry> m_Entries;
};

// Creates the manager and the global GUI state; a second call keeps both.
void InitGUIManager();
// Destroys the GUI state and the manager, unlinking every behaviour node.
void CleanupGUIManager();
GUIManager& GetGUIManager();
GUIManager* GetGUIManagerPtr();

// The process-wide pool of the dispatch nodes ("mempoolalloc", 32 KB bubbles, label PoolAlloc),
// made on first use and registered for shut-down.
MemoryPool& GetGUIDispatchNodePool();

// The repaint of the player's rendering step: nothing while the device renders stereo in mode 1,
// 2, 4 or 8 (the eyes' camera renders repaint then), else GUIManager::DoRepaint.
void GUIManagerDoRepaintUnlessStereo();

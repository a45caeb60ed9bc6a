#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/GfxDevice/OverdrawCategory.h"

#include "Runtime/Core/Memory/MemoryPool.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/Components/UserAuthorization.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/TimeManager.h"

#include <new>

namespace
{
GUIManager* s_Manager = nullptr;
MemoryPool* s_NodePool = nullptr;

bool DoScriptGUI(Behaviour& behaviour, int layoutMode, int skinMode)
{
    return static_cast<MonoBehaviour&>(behaviour).DoGUI(layoutMode, skinMode);
}

ObjectGUIState* GetScriptGUIState(Behaviour& behaviour)
{
    return static_cast<MonoBehaviour&>(behaviour).GetObjectGUIState();
}

bool DescribeScriptBehaviour(Behaviour& behaviour, GUIDispatchEntry& entry, bool& useLayout)
{
    if (!behaviour.IsDerivedFromClassID(ClassID::MonoBehaviour))
        return false;
    entry.m_InstanceID = behaviour.GetInstanceID();
    entry.m_DoGUI = &DoScriptGUI;
    entry.m_GetObjectGUIState = &GetScriptGUIState;
    useLayout = static_cast<MonoBehaviour&>(behaviour).GetUseGUILayout();
    return true;
}

GUIDispatchDescriber s_Describer = &DescribeScriptBehaviour;

Behaviour* Resolve(const GUIDispatchEntry& entry)
{
    Object* object = InstanceIDToObjectNoLock(entry.m_InstanceID);
    return object && object->IsDerivedFromClassID(ClassID::Behaviour) ? static_cast<Behaviour*>(object) : nullptr;
}

// Runs the entry's OnGUI when its behaviour still exists; a gone behaviour counts as unused.
bool Call(const GUIDispatchEntry& entry, int layoutMode)
{
    Behaviour* behaviour = Resolve(entry);
    return behaviour && entry.m_DoGUI(*behaviour, layoutMode, 0);
}
}

MemoryPool& GetGUIDispatchNodePool()
{
    if (!s_NodePool)
    {
        s_NodePool = new MemoryPool(true, "mempoolalloc", sizeof(GUIDispatchNode), 0x8000, kMemPoolAlloc);
        RegisterStaticMemoryPool(s_NodePool);
    }
    return *s_NodePool;
}

void GUIManager::SetDispatchDescriber(GUIDispatchDescriber describer)
{
    s_Describer = describer ? describer : &DescribeScriptBehaviour;
}

GUIDispatchDescriber GUIManager::GetDispatchDescriber() { return s_Describer; }

GUIManager::GUIManager() : m_GUIBehaviours(nullptr)
{
    m_Sorted.m_Prev = m_Sorted.m_Next = &m_Sorted;
}

GUIManager::~GUIManager()
{
    delete m_KeyboardState.m_Windows;
    delete m_KeyboardState.m_NamedControls;
    FreeSortedNodes();
    while (!m_GUIBehaviours.IsEmpty())
        m_GUIBehaviours.First()->Unlink();
}

void GUIManager::AddGUIScript(BehaviourListNode& node) { m_GUIBehaviours.PushBack(node); }

void GUIManager::FreeSortedNodes()
{
    GUIDispatchNode* node = m_Sorted.m_Next;
    while (node != &m_Sorted)
    {
        GUIDispatchNode* next = node->m_Next;
        node->~GUIDispatchNode();
        GetGUIDispatchNodePool().Deallocate(node);
        node = next;
    }
    m_Sorted.m_Prev = m_Sorted.m_Next = &m_Sorted;
    m_SortedCount = 0;
}

void GUIManager::AppendSorted(int depth, const GUIDispatchEntry& entry)
{
    void* memory = GetGUIDispatchNodePool().AllocateBlock();
    if (!memory)
        return;
    GUIDispatchNode* node = new (memory) GUIDispatchNode();
    node->m_Depth = depth;
    node->m_Entry = entry;
    node->m_Prev = m_Sorted.m_Prev;
    node->m_Next = &m_Sorted;
    m_Sorted.m_Prev->m_Next = node;
    m_Sorted.m_Prev = node;
    ++m_SortedCount;
}

namespace
{
// Stable merge sort of a null-terminated singly linked chain by ascending depth.
GUIDispatchNode* MergeSort(GUIDispatchNode* head, int count)
{
    if (count <= 1)
    {
        if (head)
            head->m_Next = nullptr;
        return head;
    }
    const int half = count / 2;
    GUIDispatchNode* middle = head;
    for (int i = 1; i < half; ++i)
        middle = middle->m_Next;
    GUIDispatchNode* second = middle->m_Next;
    middle->m_Next = nullptr;
    GUIDispatchNode* a = MergeSort(head, half);
    GUIDispatchNode* b = MergeSort(second, count - half);
    GUIDispatchNode result;
    GUIDispatchNode* tail = &result;
    while (a && b)
    {
        // Equal depths keep the first half's node first.
        if (b->m_Depth < a->m_Depth)
        {
            tail->m_Next = b;
            b = b->m_Next;
        }
        else
        {
            tail->m_Next = a;
            a = a->m_Next;
        }
        tail = tail->m_Next;
    }
    tail->m_Next = a ? a : b;
    return result.m_Next;
}
}

void GUIManager::SortByDepth()
{
    if (m_SortedCount < 2)
        return;
    m_Sorted.m_Prev->m_Next = nullptr;
    GUIDispatchNode* head = MergeSort(m_Sorted.m_Next, m_SortedCount);
    GUIDispatchNode* previous = &m_Sorted;
    for (GUIDispatchNode* node = head; node; node = node->m_Next)
    {
        node->m_Prev = previous;
        previous->m_Next = node;
        previous = node;
    }
    previous->m_Next = &m_Sorted;
    m_Sorted.m_Prev = previous;
}

std::vector<int> GUIManager::GetSortedDepths() const
{
    std::vector<int> depths;
    for (const GUIDispatchNode* node = m_Sorted.m_Next; node != &m_Sorted; node = node->m_Next)
        depths.push_back(node->m_Depth);
    return depths;
}

void GUIManager::LoadKeyboardState(GUIState& state)
{
    state.m_KeyboardControl = m_KeyboardState.m_KeyboardControl;
    state.m_NamedControls = m_KeyboardState.m_NamedControls;
    state.m_Windows = m_KeyboardState.m_Windows;
    state.m_ShowKeyboardFocus = m_KeyboardState.m_ShowKeyboardFocus;
    m_KeyboardState.m_Windows = nullptr;
    m_KeyboardState.m_NamedControls = nullptr;
}

void GUIManager::SaveKeyboardState(GUIState& state)
{
    m_KeyboardState.m_KeyboardControl = state.m_KeyboardControl;
    m_KeyboardState.m_NamedControls = state.m_NamedControls;
    m_KeyboardState.m_Windows = state.m_Windows;
    m_KeyboardState.m_ShowKeyboardFocus = state.m_ShowKeyboardFocus;
    state.m_NamedControls = nullptr;
    state.m_Windows = nullptr;
}

void GUIManager::SendQueuedEvents()
{
    InputEventQueue& queue = GetInputEventQueue();
    const int count = queue.GetCount();
    if (count > 0)
        m_LastEvent = queue.GetEvent(count - 1);
    for (int i = 0; i < count && i < queue.GetCount(); ++i)
    {
        InputEvent event = queue.GetEvent(i);
        // Mouse moves only feed the next repaint's mouse position; repaints and layouts come from
        // the rendering step alone, so a queued one would make a second repaint of the frame.
        if (event.m_Type == InputEvent::kMouseMove || event.m_Type == InputEvent::kRepaint ||
            event.m_Type == InputEvent::kLayout)
            continue;
        if (event.m_Type == InputEvent::kMouseDown || event.m_Type == InputEvent::kMouseUp ||
            event.m_Type == InputEvent::kKeyDown)
        {
            if (TimeManager* time = GetTimeManagerPtr())
                m_LastInputEventTime = (float)time->GetRealtimeSinceStartup();
        }
        DoGUIEvent(event, true);
    }
}

void GUIManager::DoRepaint()
{
    ScopedOverdrawCategory hud(kOverdrawHUD);
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(false);
    InputEvent event = m_LastEvent;
    event.m_Type = InputEvent::kRepaint;
    DoGUIEvent(event, false);
}

void GUIManager::DoGUIEvent(InputEvent& sourceEvent, bool frontToBack)
{
    CreateGUIState();
    GUIState& state = GetGUIState();
    state.SetEvent(sourceEvent);
    InputEvent& event = *state.m_CurrentEvent;
    LoadKeyboardState(state);

    Component* dialog = GetUserAuthorizationManager().CreateUserAuthorizationDialog();
    if (m_GUIBehaviours.IsEmpty() && !dialog)
    {
        m_MouseUsed = false;
        SaveKeyboardState(state);
        return;
    }

    const int eventType = event.m_Type;
    int tabDirection = 0;
    if (eventType == InputEvent::kKeyDown && (event.m_Character == 9 || event.m_Character == 25))
        tabDirection = (event.m_Modifiers & 1) ? -1 : 1;

    m_Entries.clear();
    bool usedWithoutLayout = false;
    if (dialog)
    {
        GUIDispatchEntry entry;
        bool useLayout = true;
        if (s_Describer(*static_cast<Behaviour*>(dialog), entry, useLayout))
            m_Entries.push_back(entry);
    }
    else
    {
        // Every node moves to a local list; each visited node goes back to the end of the
        // manager's list before its behaviour runs, so OnGUI may unlink any node.
        BehaviourListNode pending(nullptr);
        pending.SpliceBack(m_GUIBehaviours);
        while (!pending.IsEmpty())
        {
            BehaviourListNode* node = pending.First();
            m_GUIBehaviours.PushBack(*node);
            Behaviour* behaviour = node->GetOwner();
            GUIDispatchEntry entry;
            bool useLayout = false;
            if (!behaviour || !s_Describer(*behaviour, entry, useLayout))
                continue;
            if (useLayout)
                m_Entries.push_back(entry);
            else if (!usedWithoutLayout)
                usedWithoutLayout = Call(entry, 0);
        }
        while (!pending.IsEmpty())
            pending.First()->Unlink();
    }

    const bool hasModal = state.m_Windows && state.m_Windows->m_ModalWindow;
    const bool ignoreModal = !hasModal;
    FreeSortedNodes();

    if (!m_Entries.empty())
    {
        event.m_Type = InputEvent::kLayout;
        BeginWindows(state, true, ignoreModal);
        for (const GUIDispatchEntry& entry : m_Entries)
        {
            Call(entry, 1);
            AppendSorted(state.m_Depth, entry);
        }
        state.m_ClipState.BeginOnGUI(event);
        EndWindows(state, ignoreModal);
        state.m_ClipState.EndOnGUI(event);
        SortByDepth();
        event.m_Type = eventType;
    }

    bool used = usedWithoutLayout;
    if (frontToBack)
    {
        state.m_MouseUsed = m_MouseUsed;
        if (!usedWithoutLayout && m_SortedCount > 0)
        {
            bool windowsHadEvent = false;
            int index = 1;
            for (GUIDispatchNode* node = m_Sorted.m_Next; node != &m_Sorted; node = node->m_Next, ++index)
            {
                bool ranWindows = false;
                if (!windowsHadEvent && (hasModal || index == m_SortedCount || node->m_Depth >= 1))
                {
                    BeginWindows(state, true, ignoreModal);
                    windowsHadEvent = ranWindows = true;
                }
                used = Call(node->m_Entry, 1);
                if (ranWindows)
                    EndWindows(state, ignoreModal);
                if (used)
                    break;
            }
        }
        if (eventType == InputEvent::kMouseDown && !used)
            state.m_KeyboardControl = 0;
        if ((eventType == InputEvent::kMouseDown || eventType == InputEvent::kMouseUp) && used)
            state.m_MouseUsed = 1;
    }
    else
    {
        state.m_MouseUsed = 0;
        m_MouseUsed = false;
        BeginWindows(state, true, ignoreModal);
        bool windowsDrawn = false;
        for (GUIDispatchNode* node = m_Sorted.m_Prev; node != &m_Sorted; node = node->m_Prev)
        {
            Call(node->m_Entry, 1);
            // The windows sit in front of the nodes at depth 1 or more and behind the others.
            if (!windowsDrawn && (node->m_Prev == &m_Sorted || node->m_Prev->m_Depth < 1))
            {
                windowsDrawn = true;
                state.m_ClipState.BeginOnGUI(event);
                EndWindows(state, ignoreModal);
                state.m_ClipState.EndOnGUI(event);
            }
        }
        if (hasModal)
        {
            state.m_ClipState.BeginOnGUI(event);
            RepaintModalWindow(state);
            state.m_ClipState.EndOnGUI(event);
        }
    }

    if (tabDirection != 0 && !used && m_SortedCount > 0)
    {
        std::vector<ObjectGUIState*> states;
        GUIWindow* focused = state.m_Windows ? state.m_Windows->FindWindowWithID(state.m_Windows->m_FocusedWindowID)
                                             : nullptr;
        if (focused)
            states.push_back(&focused->m_ObjectGUIState);
        else
        {
            for (GUIDispatchNode* node = m_Sorted.m_Next; node != &m_Sorted; node = node->m_Next)
                if (Behaviour* behaviour = Resolve(node->m_Entry))
                    if (ObjectGUIState* objectState = node->m_Entry.m_GetObjectGUIState(*behaviour))
                        states.push_back(objectState);
        }
        state.CycleKeyboardFocus(states, tabDirection == 1);
    }

    SaveKeyboardState(state);
    if (m_KeyboardState.m_Windows)
        ReleaseWindowScriptObjects(*m_KeyboardState.m_Windows);
    m_MouseUsed = state.m_MouseUsed != 0;
}

void InitGUIManager()
{
    if (!s_Manager)
        s_Manager = new GUIManager();
    CreateGUIState();
}

void CleanupGUIManager()
{
    DestroyGUIState();
    delete s_Manager;
    s_Manager = nullptr;
}

GUIManager& GetGUIManager()
{
    if (!s_Manager)
        InitGUIManager();
    return *s_Manager;
}

GUIManager* GetGUIManagerPtr() { return s_Manager; }

void GUIManagerDoRepaintUnlessStereo()
{
    if (IsGfxDeviceCreated())
    {
        const int mode = GetGfxDevice().GetStereoMode();
        if (mode == 1 || mode == 2 || mode == 4 || mode == 8)
            return;
    }
    GetGUIManager().DoRepaint();
}

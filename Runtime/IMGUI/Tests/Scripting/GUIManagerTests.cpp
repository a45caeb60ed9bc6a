// The GUI manager's dispatch: the order in which behaviours and windows see input and draw, the
// keyboard focus kept between dispatches, behaviours destroyed mid-dispatch, the node pool, the
// authorization dialog, and the rows start-up fills. Behaviours are script components whose
// dispatch entries a native recorder replaces (so each can set its depth and use events on
// request); the last cases run the real MonoBehaviour::DoGUI.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/MemoryPool.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/Objects/GUIStyle.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIRegistration.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingNeighbourHooks.h"
#include "Runtime/Mono/Tests/GUICalls.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/Components/UserAuthorization.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Rendering/CameraRenderHooks.h"

#include <mono/metadata/class.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

Component* AddScriptComponentForTests(GameObject& gameObject, MonoClass* klass, std::string& error);
MonoManager* GetTestMonoManager();

namespace
{
// One native stand-in behaviour: what its OnGUI does.
struct Recorded
{
    std::string name;
    bool layout = true;
    int depth = 1;
    std::set<int> useTypes; // event types it uses
    std::function<void(GUIState&, int type)> action;
    ObjectGUIState objectState;
};

std::map<int, Recorded*>* g_Behaviours = nullptr;
std::vector<std::string>* g_Log = nullptr;
int g_Calls = 0;
std::function<void()>* g_OnCall = nullptr;

void Log(const std::string& entry)
{
    if (g_Log)
        g_Log->push_back(entry);
}

bool RecordDoGUI(Behaviour& behaviour, int layoutMode, int)
{
    Recorded& r = *(*g_Behaviours)[behaviour.GetInstanceID()];
    GUIState& state = GetGUIState();
    const int type = state.m_CurrentEvent->m_Type;
    state.m_ClipState.BeginOnGUI(*state.m_CurrentEvent);
    state.BeginOnGUI(&r.objectState);
    ++g_Calls;
    if (g_OnCall)
        (*g_OnCall)();
    if (g_Log)
        Log(r.name + " " + std::to_string(type) + " " + std::to_string(layoutMode));
    if (r.action)
        r.action(state, type);
    state.m_Depth = r.depth;
    const bool used = r.useTypes.count(type) != 0;
    if (used)
        state.m_CurrentEvent->m_Type = InputEvent::kUsed;
    state.EndOnGUI();
    state.m_ClipState.EndOnGUI(*state.m_CurrentEvent);
    return used;
}

ObjectGUIState* RecordState(Behaviour& behaviour) { return &(*g_Behaviours)[behaviour.GetInstanceID()]->objectState; }

bool DescribeRecorded(Behaviour& behaviour, GUIDispatchEntry& entry, bool& useLayout)
{
    std::map<int, Recorded*>::iterator found = g_Behaviours->find(behaviour.GetInstanceID());
    if (found == g_Behaviours->end())
        return false;
    entry.m_InstanceID = behaviour.GetInstanceID();
    entry.m_DoGUI = &RecordDoGUI;
    entry.m_GetObjectGUIState = &RecordState;
    useLayout = found->second->layout;
    return true;
}

ScriptingObjectPtr RecordWindow(GUIWindow& window, float, float)
{
    Log("win" + std::to_string(window.m_ID) + " " + std::to_string(GetGUIState().m_CurrentEvent->m_Type));
    return nullptr;
}

MonoClass* ProbeClass() { return GetTestMonoManager()->GetScriptClass("VorelScriptingTests.dll", "VorelTests", "GUIPassProbe"); }

class GUIManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedScripting = GetScriptingNeighbourHooks();
        m_SavedPlayer = GetPlayerLoopHooks();
        m_SavedCamera = GetCameraRenderHooks();
        m_PreviousDevice = IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
        SetGfxDevice(&m_Device);
        RegisterGUIManagerHooks();
        InitGUIManager();
        g_Behaviours = &m_Behaviours;
        g_Log = &m_Log;
        GUIManager::SetDispatchDescriber(&DescribeRecorded);
        SetGUIWindowDelegateInvoker(&RecordWindow);
        GetGUIControlIDState().m_HotControl = 0;
        GetInputEventQueue().Clear();
    }
    void TearDown() override
    {
        for (int id : m_ObjectIDs)
            if (Object* alive = InstanceIDToObjectNoLock(id))
                DestroyObjectImmediateWithRules(alive, false);
        CleanupGUIManager();
        GUIManager::SetDispatchDescriber(nullptr);
        SetGUIWindowDelegateInvoker(nullptr);
        GetInputEventQueue().Clear();
        GetGUIControlIDState().m_HotControl = 0;
        g_Behaviours = nullptr;
        g_Log = nullptr;
        GetScriptingNeighbourHooks() = m_SavedScripting;
        GetPlayerLoopHooks() = m_SavedPlayer;
        GetCameraRenderHooks() = m_SavedCamera;
        SetGfxDevice(m_PreviousDevice);
    }

public:
    Recorded& Add(const char* name, int depth = 1, bool layout = true)
    {
        GameObject* go = CreateGameObject(name, true, 0, {});
        m_Objects.push_back(go);
        m_ObjectIDs.push_back(go->GetInstanceID());
        std::string error;
        Component* c = AddScriptComponentForTests(*go, ProbeClass(), error);
        EXPECT_NE(c, nullptr) << error;
        m_Records.emplace_back(new Recorded());
        Recorded& r = *m_Records.back();
        r.name = name;
        r.depth = depth;
        r.layout = layout;
        m_Behaviours[c->GetInstanceID()] = &r;
        m_Components.push_back(c);
        return r;
    }
    static InputEvent Event(int type, float x = 10, float y = 10)
    {
        InputEvent e;
        e.m_Type = type;
        e.m_MousePosition = Vector2f(x, y);
        return e;
    }
    std::vector<std::string> Dispatch(InputEvent e, bool frontToBack)
    {
        m_Log.clear();
        GetGUIManager().DoGUIEvent(e, frontToBack);
        return m_Log;
    }
    // The entries of the event pass (layout calls dropped).
    std::vector<std::string> EventPass(int type, bool frontToBack, float x = 10, float y = 10)
    {
        std::vector<std::string> all = Dispatch(Event(type, x, y), frontToBack), out;
        for (const std::string& s : all)
            if (s.find(" 8") == std::string::npos)
                out.push_back(s);
        return out;
    }
    // A behaviour that declares window 5 at (0, 0, 50, 50) in every layout pass.
    void DeclaresWindow(Recorded& r, int id = 5, Rectf rect = Rectf(0, 0, 50, 50), bool modal = false)
    {
        std::function<void(GUIState&, int)> previous = r.action;
        r.action = [=](GUIState& state, int type) {
            if (previous)
                previous(state, type);
            if (type == InputEvent::kLayout)
                DoWindow(state, id, rect, nullptr, GUIContent(), nullptr, nullptr, nullptr, false, modal, (void*)1);
        };
    }

    std::map<int, Recorded*> m_Behaviours;
    std::vector<std::unique_ptr<Recorded>> m_Records;
    std::vector<GameObject*> m_Objects;
    std::vector<int> m_ObjectIDs;
    std::vector<Component*> m_Components;
    std::vector<std::string> m_Log;
    ScriptingNeighbourHooks m_SavedScripting;
    PlayerLoopHooks m_SavedPlayer;
    CameraRenderHooks m_SavedCamera;
    GfxDeviceRecording m_Device;
    GfxDevice* m_PreviousDevice = nullptr;
};

typedef std::vector<std::string> Lines;

struct DispatchCase
{
    const char* label;
    std::function<void(GUIManagerTest&)> check;
};
void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.label; }

class GUIDispatchEdgeTest : public GUIManagerTest, public ::testing::WithParamInterface<DispatchCase>
{
};

TEST_P(GUIDispatchEdgeTest, Case) { GetParam().check(*this); }

const int kDown = InputEvent::kMouseDown, kRepaint = InputEvent::kRepaint;

INSTANTIATE_TEST_SUITE_P(
    Table, GUIDispatchEdgeTest,
    ::testing::Values(
        DispatchCase{"NoBehaviourAndNoDialogOnlyClearsTheMouseUsedFlag",
                     [](GUIManagerTest& t) {
                         Recorded& a = t.Add("A");
                         a.useTypes = {kDown};
                         t.Dispatch(t.Event(kDown), true);
                         ASSERT_TRUE(GetGUIManager().GetMouseUsed());
                         GetGUIManager().GetKeyboardState().m_KeyboardControl = 77;
                         DestroyObjectImmediateWithRules(t.m_Objects[0], false);
                         EXPECT_EQ(t.Dispatch(t.Event(kDown), true), Lines{});
                         EXPECT_FALSE(GetGUIManager().GetMouseUsed());
                         EXPECT_EQ(GetGUIManager().GetKeyboardState().m_KeyboardControl, 77)
                             << "an unused mouse-down clears focus only when something ran";
                     }},
        DispatchCase{"DepthsZeroAndTwoWithAWindow",
                     [](GUIManagerTest& t) {
                         t.DeclaresWindow(t.Add("A", 0));
                         t.Add("B", 2);
                         EXPECT_EQ(t.EventPass(kDown, true, 200, 200), (Lines{"A 0 1", "B 0 1"}))
                             << "no window under the mouse";
                         EXPECT_EQ(t.EventPass(InputEvent::kKeyDown, true), (Lines{"A 4 1", "B 4 1"}))
                             << "the clicked window lost focus";
                         t.EventPass(kDown, true, 10, 10);
                         EXPECT_EQ(t.EventPass(InputEvent::kKeyDown, true), (Lines{"A 4 1", "win5 4", "B 4 1"}));
                         EXPECT_EQ(t.EventPass(kRepaint, false), (Lines{"B 7 1", "win5 7", "A 7 1"}));
                     }},
        DispatchCase{"AllAtDepthZeroTheWindowsComeBeforeTheBackMost",
                     [](GUIManagerTest& t) {
                         t.DeclaresWindow(t.Add("A", 0));
                         t.Add("B", 0);
                         t.Add("C", 0);
                         t.EventPass(kDown, true);
                         EXPECT_EQ(t.EventPass(InputEvent::kKeyDown, true),
                                   (Lines{"A 4 1", "B 4 1", "win5 4", "C 4 1"}));
                         EXPECT_EQ(t.EventPass(kRepaint, false), (Lines{"C 7 1", "win5 7", "B 7 1", "A 7 1"}));
                     }},
        DispatchCase{"TheDefaultDepthPutsTheWindowsFirstAndOnTop",
                     [](GUIManagerTest& t) {
                         t.DeclaresWindow(t.Add("A"));
                         t.Add("B");
                         t.EventPass(kDown, true);
                         EXPECT_EQ(t.EventPass(InputEvent::kKeyDown, true), (Lines{"win5 4", "A 4 1", "B 4 1"}));
                         EXPECT_EQ(t.EventPass(kRepaint, false), (Lines{"B 7 1", "A 7 1", "win5 7"}));
                     }},
        DispatchCase{"ANonLayoutBehaviourUsingAMouseDownStopsTheOthers",
                     [](GUIManagerTest& t) {
                         t.Add("L1", 1, true);
                         t.Add("N1", 1, false).useTypes = {kDown};
                         t.Add("N2", 1, false);
                         t.Add("L2", 1, true);
                         EXPECT_EQ(t.Dispatch(t.Event(kDown), true), (Lines{"N1 0 0", "L1 8 1", "L2 8 1"}));
                         EXPECT_TRUE(GetGUIManager().GetMouseUsed());
                         EXPECT_EQ(t.Dispatch(t.Event(kRepaint), false),
                                   (Lines{"N1 7 0", "N2 7 0", "L1 8 1", "L2 8 1", "L2 7 1", "L1 7 1"}))
                             << "non-layout behaviours draw first, in link order";
                     }},
        DispatchCase{"AnUnusedMouseDownClearsTheKeyboardControl",
                     [](GUIManagerTest& t) {
                         t.Add("A");
                         GetGUIManager().GetKeyboardState().m_KeyboardControl = 42;
                         t.Dispatch(t.Event(InputEvent::kMouseUp), true);
                         EXPECT_EQ(GetGUIManager().GetKeyboardState().m_KeyboardControl, 42);
                         t.Dispatch(t.Event(kDown), true);
                         EXPECT_EQ(GetGUIManager().GetKeyboardState().m_KeyboardControl, 0);
                         EXPECT_FALSE(GetGUIManager().GetMouseUsed());
                     }},
        DispatchCase{"AMouseMoveIsNeverDispatchedButMovesTheNextRepaint",
                     [](GUIManagerTest& t) {
                         Vector2f seen(-1, -1);
                         t.Add("A").action = [&](GUIState& state, int type) {
                             if (type == kRepaint)
                                 seen = state.m_CurrentEvent->m_MousePosition;
                         };
                         GetInputEventQueue().QueueEvent(t.Event(InputEvent::kMouseMove, 33, 44));
                         t.m_Log.clear();
                         GetGUIManager().SendQueuedEvents();
                         EXPECT_EQ(t.m_Log, Lines{});
                         GetGUIManager().DoRepaint();
                         EXPECT_EQ(seen, Vector2f(33, 44));
                     }},
        DispatchCase{"ShiftTabMovesFocusBackAndAUsedTabMovesNothing",
                     [](GUIManagerTest& t) {
                         std::vector<int> ids;
                         Recorded& a = t.Add("A");
                         a.action = [&](GUIState& state, int type) {
                             ids.clear();
                             for (int i = 0; i < 3; ++i)
                                 ids.push_back(state.GetControlID(100 + i, kGUIFocusKeyboard));
                         };
                         t.Dispatch(t.Event(InputEvent::kLayout), true);
                         ASSERT_EQ(ids.size(), 3u);
                         GUIKeyboardState& keys = GetGUIManager().GetKeyboardState();
                         keys.m_KeyboardControl = ids[1];
                         InputEvent tab = t.Event(InputEvent::kKeyDown);
                         tab.m_Character = 9;
                         tab.m_Modifiers = 1;
                         GetGUIManager().DoGUIEvent(tab, true);
                         EXPECT_EQ(keys.m_KeyboardControl, ids[0]);
                         tab.m_Modifiers = 0;
                         GetGUIManager().DoGUIEvent(tab, true);
                         EXPECT_EQ(keys.m_KeyboardControl, ids[1]);
                         a.useTypes = {InputEvent::kKeyDown};
                         GetGUIManager().DoGUIEvent(tab, true);
                         EXPECT_EQ(keys.m_KeyboardControl, ids[1]) << "a used tab moves nothing";
                     }},
        DispatchCase{"APendingAuthorizationRequestShowsOnlyTheDialog",
                     [](GUIManagerTest& t) {
                         t.Add("A");
                         {
                             // Makes the dialog's script known by its class name.
                             GameObject* holder = CreateGameObject("Holder", true, 0, {});
                             t.m_ObjectIDs.push_back(holder->GetInstanceID());
                             std::string error;
                             AddScriptComponentForTests(
                                 *holder,
                                 GetTestMonoManager()->GetScriptClass("VorelScriptingTests.dll", "VorelTests",
                                                                      "UserAuthorizationDialog"),
                                 error);
                         }
                         UserAuthorizationManager& auth = GetUserAuthorizationManager();
                         const int right = 64; // outside the granted set
                         ASSERT_FALSE(auth.HasUserAuthorization(right));
                         AsyncOperation* op = auth.RequestUserAuthorization(right);
                         Component* dialog = auth.CreateUserAuthorizationDialog();
                         ASSERT_NE(dialog, nullptr) << "the test assembly has a dialog script";
                         Recorded d;
                         d.name = "Dialog";
                         // The reply destroys the dialog: keep its ID, not the pointer.
                         const int dialogID = dialog->GetInstanceID();
                         t.m_Behaviours[dialogID] = &d;
                         EXPECT_EQ(t.EventPass(kDown, true), Lines{"Dialog 0 1"});
                         EXPECT_EQ(t.EventPass(kRepaint, false), Lines{"Dialog 7 1"});
                         auth.ReplyToUserAuthorizationRequest(false, false);
                         EXPECT_EQ(t.EventPass(kRepaint, false), Lines{"A 7 1"});
                         t.m_Behaviours.erase(dialogID);
                         ThreadSharedObjectRelease(op);
                     }}));

TEST_F(GUIManagerTest, QueuedEventsReachOnGUIInQueueOrderWithTheirTimesButNoQueuedRepaint)
{
    Add("A");
    const int types[] = {InputEvent::kKeyDown, InputEvent::kRepaint, InputEvent::kMouseDown, InputEvent::kLayout,
                         InputEvent::kMouseUp, InputEvent::kScrollWheel};
    for (int type : types)
        GetInputEventQueue().QueueEvent(Event(type));
    m_Log.clear();
    GetGUIManager().SendQueuedEvents();
    EXPECT_EQ(m_Log, (Lines{"A 8 1", "A 4 1", "A 8 1", "A 0 1", "A 8 1", "A 1 1", "A 8 1", "A 6 1"}));
    EXPECT_EQ(GetGUIManager().GetLastEvent().m_Type, InputEvent::kScrollWheel);
    m_Log.clear();
    GetGUIManager().DoRepaint();
    EXPECT_EQ(m_Log, (Lines{"A 8 1", "A 7 1"})) << "exactly one repaint";
}

TEST_F(GUIManagerTest, ABehaviourDestroyedByAnotherIsNotCalledAgainInTheSameDispatch)
{
    Recorded& a = Add("A", 0);
    Add("B", 2);
    a.action = [this](GUIState&, int type) {
        if (type == InputEvent::kLayout)
            if (Object* b = InstanceIDToObjectNoLock(m_ObjectIDs[1]))
                DestroyObjectImmediateWithRules(b, false);
    };
    EXPECT_EQ(Dispatch(Event(kRepaint), false), (Lines{"A 8 1", "A 7 1"}));
    EXPECT_EQ(GetGUIManager().GetSortedDepths().size(), 2u) << "the gone behaviour's node stays for the sort";
    EXPECT_EQ(Dispatch(Event(kDown), true), (Lines{"A 8 1", "A 0 1"}));
}

TEST_F(GUIManagerTest, ADispatchToTwentyBehavioursTakesItsNodesFromThePool)
{
    for (int i = 0; i < 20; ++i)
        Add(("B" + std::to_string(i)).c_str(), i % 3);
    m_Device.SetLogEnabled(false); // the device's log is no part of the dispatch
    GetGUIManager().DoRepaint(); // the entry vector reaches its size once
    MemoryManager& memory = GetMemoryManager();
    auto heapBlocks = [&] { return memory.GetLiveAllocationCount(kMemDefault) + memory.GetLiveAllocationCount(kMemNewDelete); };
    memory.SetLiveAllocationCounting(true);
    const int64_t before = heapBlocks();
    int64_t most = before;
    // Read at every call, while the dispatch holds its nodes and entries.
    std::function<void()> probe = [&] { most = std::max(most, heapBlocks()); };
    g_OnCall = &probe;
    g_Log = nullptr;
    g_Calls = 0;
    InputEvent e = Event(kRepaint);
    GetGUIManager().DoGUIEvent(e, false);
    g_OnCall = nullptr;
    const int64_t after = heapBlocks();
    memory.SetLiveAllocationCounting(false);
    EXPECT_EQ(g_Calls, 40);
    EXPECT_EQ(most, before) << "no heap block was held during the dispatch";
    EXPECT_EQ(after, before);
    MemoryPool& pool = GetGUIDispatchNodePool();
    EXPECT_EQ(pool.GetBlockSize(), sizeof(GUIDispatchNode));
    EXPECT_EQ(pool.GetBlocksPerBubble(), 0x8000 / sizeof(GUIDispatchNode));
    EXPECT_EQ(GetGUIManager().GetSortedDepths().size(), 20u);
    const std::vector<int> depths = GetGUIManager().GetSortedDepths();
    EXPECT_TRUE(std::is_sorted(depths.begin(), depths.end()));
}

TEST_F(GUIManagerTest, StartUpRowsHoldTheManagersFunctions)
{
    const PlayerLoopHooks& player = GetPlayerLoopHooks();
    EXPECT_EQ(player.InitGUIManager, &InitGUIManager);
    EXPECT_EQ(player.CleanupGUIManager, &CleanupGUIManager);
    EXPECT_EQ(player.GUIManagerSendQueuedEvents, &IMGUIHook::GUIManagerSendQueuedEvents);
    EXPECT_EQ(player.GUIManagerDoRepaint, &GUIManagerDoRepaintUnlessStereo);
    EXPECT_EQ(player.GUIManagerGetMouseUsed, &IMGUIHook::GUIManagerGetMouseUsed);
    EXPECT_EQ(player.GUIStyleSetDefaultFont, &IMGUIHook::GUIStyleSetDefaultFont);
    EXPECT_EQ(GetScriptingNeighbourHooks().GUIManagerAddGUIScript, &IMGUIHook::GUIManagerAddGUIScript);
    EXPECT_EQ(GetCameraRenderHooks().GUIManagerDoRepaint, &IMGUIHook::GUIManagerDoRepaint);
}

// The player's repaint row stands back in the stereo modes whose eyes repaint; the camera's row
// always repaints.
TEST_F(GUIManagerTest, ThePlayersRepaintSkipsStereoModesTheCamerasRowNever)
{
    Add("A");
    GfxDeviceRecording& device = m_Device;
    for (int mode : {0, 1, 2, 3, 4, 8, 16})
    {
        SCOPED_TRACE(mode);
        device.SetStereoMode(mode);
        m_Log.clear();
        GetPlayerLoopHooks().GUIManagerDoRepaint();
        const bool skipped = mode == 1 || mode == 2 || mode == 4 || mode == 8;
        EXPECT_EQ(m_Log.size(), skipped ? 0u : 2u);
        m_Log.clear();
        GetCameraRenderHooks().GUIManagerDoRepaint();
        EXPECT_EQ(m_Log, (Lines{"A 8 1", "A 7 1"}));
    }
    device.SetStereoMode(0);
}

TEST_F(GUIManagerTest, TheMouseUsedRowIsTheDispatchsFlag)
{
    Recorded& a = Add("A");
    a.useTypes = {InputEvent::kMouseUp};
    Dispatch(Event(InputEvent::kMouseUp), true);
    EXPECT_EQ(GetPlayerLoopHooks().GUIManagerGetMouseUsed(), 1);
    Dispatch(Event(kDown), true);
    EXPECT_EQ(GetPlayerLoopHooks().GUIManagerGetMouseUsed(), 1) << "the input pass never clears it";
    Dispatch(Event(kRepaint), false);
    EXPECT_EQ(GetPlayerLoopHooks().GUIManagerGetMouseUsed(), 0);
}

TEST_F(GUIManagerTest, TheKeyPressTimeIsTheRealTimeOfTheLastMouseOrKeyEvent)
{
    Add("A");
    GetInputEventQueue().QueueEvent(Event(InputEvent::kKeyDown));
    GetInputEventQueue().QueueEvent(Event(InputEvent::kScrollWheel));
    GetGUIManager().SendQueuedEvents();
    TimeManager* time = GetTimeManagerPtr();
    if (time)
        EXPECT_NEAR(GetGUIManager().GetLastInputEventTime(), (float)time->GetRealtimeSinceStartup(), 0.5f);
    else
        EXPECT_EQ(GetGUIManager().GetLastInputEventTime(), 0.0f);
}

// Through MonoBehaviour::DoGUI: the behaviours the scripting runtime links in get one layout and
// one repaint call each, and a behaviour destroyed meanwhile is skipped.
TEST_F(GUIManagerTest, ScriptBehavioursRunThroughDoGUI)
{
    GUIManager::SetDispatchDescriber(nullptr);
    Add("S1");
    Add("S2");
    GetGUIPassRecord() = GUIPassRecord();
    GetGUIManager().DoRepaint();
    EXPECT_EQ(GetGUIPassRecord().calls, 4);
    DestroyObjectImmediateWithRules(m_Objects[0], false);
    GetGUIManager().DoRepaint();
    EXPECT_EQ(GetGUIPassRecord().calls, 6);
}
}

namespace
{
// This executable has no built-in resources: every font lookup of a style fails. The style then
// lays out nothing (no request with a null font reaches the text cache) and says why.
TEST_F(GUIManagerTest, AStyleWithoutAnyFontLogsAndLaysOutNoText)
{
    GUIStyle::SetDefaultFont(nullptr);
    GUIStyle style;
    GUIContent content;
    content.m_Text.InitFromUTF8("no font");
    const size_t made = TextMeshGenerator::GetGenerateCount();
    const size_t entries = TextMeshGenerator::GetEntryCount();
    LogRecorder log;
    EXPECT_EQ(style.GetCurrentFont(), nullptr);
    EXPECT_EQ(style.GetTextGenerator(Rectf(0, 0, 100, 20), content, ColorRGBA(1, 1, 1, 1)), nullptr);
    CreateGUIState();
    GUIState& state = GetGUIState();
    state.m_CurrentEvent->m_Type = InputEvent::kRepaint;
    state.m_ClipState.BeginOnGUI(*state.m_CurrentEvent);
    style.Draw(state, Rectf(0, 0, 100, 20), content, false, false, false, false);
    EXPECT_EQ(style.CalcSize(content), Vector2f(0, 0)) << "no text and no line height";
    state.m_ClipState.EndOnGUI(*state.m_CurrentEvent);
    EXPECT_EQ(TextMeshGenerator::GetGenerateCount(), made);
    EXPECT_EQ(TextMeshGenerator::GetEntryCount(), entries);
    EXPECT_GE(log.CountExact("Couldn't load default font or font material!"), 3u);
}
}

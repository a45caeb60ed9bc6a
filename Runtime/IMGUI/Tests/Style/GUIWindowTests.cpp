// GUI windows and the native controls, with a recorder in place of the managed window delegate:
// declaration and removal, stacking and focus, the modal window, dragging, the three misuse
// reports, the window list changed while it is walked, and the button and toggle.

#include "Runtime/IMGUI/Tests/Style/GUIStyleTestSupport.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Player/InputManager.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

namespace
{
std::vector<std::string>* g_Calls = nullptr;
std::map<int, std::function<void(GUIState&)>>* g_Functions = nullptr;
std::vector<int>* g_Throwing = nullptr;
std::vector<ScriptingObjectPtr>* g_Exceptions = nullptr;

ScriptingObjectPtr RecordWindow(GUIWindow& window, float, float)
{
    GUIState& state = GetGUIState();
    if (g_Calls)
        g_Calls->push_back("win" + std::to_string(window.m_ID) + " " + std::to_string(state.m_CurrentEvent->m_Type));
    if (g_Functions)
    {
        std::map<int, std::function<void(GUIState&)>>::iterator f = g_Functions->find(window.m_ID);
        if (f != g_Functions->end())
            f->second(state);
    }
    if (g_Throwing && std::find(g_Throwing->begin(), g_Throwing->end(), window.m_ID) != g_Throwing->end())
        return reinterpret_cast<ScriptingObjectPtr>(uintptr_t(window.m_ID));
    return nullptr;
}

void RecordException(ScriptingObjectPtr exception)
{
    if (g_Exceptions)
        g_Exceptions->push_back(exception);
}

class GUIWindowTest : public GUIStyleTest
{
public:
    void SetUp() override
    {
        GUIStyleTest::SetUp();
        g_Calls = &calls;
        g_Functions = &functions;
        g_Throwing = &throwing;
        g_Exceptions = &exceptions;
        SetGUIWindowDelegateInvoker(&RecordWindow);
        SetGUIWindowExceptionHandler(&RecordException);
        log.emplace(LogRecorder::kPreprocess);
    }
    void TearDown() override
    {
        log.reset();
        SetGUIWindowDelegateInvoker(nullptr);
        SetGUIWindowExceptionHandler(nullptr);
        g_Calls = nullptr;
        g_Functions = nullptr;
        g_Throwing = nullptr;
        g_Exceptions = nullptr;
        delete state->m_Windows;
        state->m_Windows = nullptr;
        GUIStyleTest::TearDown();
    }

    void Declare(int id, Rectf rect, bool modal = false)
    {
        DoWindow(*state, id, rect, nullptr, GUIContent(), nullptr, nullptr, nullptr, false, modal, (void*)1);
    }
    // One dispatch as the GUI manager runs it for one behaviour (depth 1) that declares the
    // windows: the layout pass, then the event given to the windows before the behaviour.
    // Answers the event type the behaviour would see.
    int Dispatch(int type, Vector2f mouse, const std::function<void()>& declare)
    {
        InputEvent& event = *state->m_CurrentEvent;
        event.m_Type = type;
        event.m_MousePosition = mouse;
        const bool hasModal = state->m_Windows && state->m_Windows->m_ModalWindow;
        calls.clear();
        event.m_Type = InputEvent::kLayout;
        BeginWindows(*state, true, !hasModal);
        declare();
        state->m_ClipState.BeginOnGUI(event);
        EndWindows(*state, !hasModal);
        state->m_ClipState.EndOnGUI(event);
        event.m_Type = type;
        event.m_MousePosition = mouse;
        layoutCalls = calls;
        calls.clear();
        BeginWindows(*state, true, !hasModal);
        const int seen = event.m_Type;
        if (type == InputEvent::kRepaint)
        {
            state->m_ClipState.BeginOnGUI(event);
            EndWindows(*state, !hasModal);
            state->m_ClipState.EndOnGUI(event);
            if (hasModal)
            {
                state->m_ClipState.BeginOnGUI(event);
                RepaintModalWindow(*state);
                state->m_ClipState.EndOnGUI(event);
            }
        }
        else
            EndWindows(*state, !hasModal);
        return seen;
    }
    GUIWindowState& Windows() { return *state->m_Windows; }
    GUIState& State() { return *state; }
    void MoveWindowTo(int id, const Rectf& rect) { MoveWindow(*state, id, rect); }
    std::vector<int> Order()
    {
        std::vector<int> ids;
        for (GUIWindow* w : Windows().m_WindowList)
            ids.push_back(w->m_ID);
        return ids;
    }
    int Count(const std::string& message, int line)
    {
        int n = 0;
        for (const LogRecorder::Entry& e : log->Entries())
            n += e.message == message && e.line == line && e.file == "Runtime/IMGUI/GUIWindows";
        return n;
    }

    std::vector<std::string> calls, layoutCalls;
    std::map<int, std::function<void(GUIState&)>> functions;
    std::vector<int> throwing;
    std::vector<ScriptingObjectPtr> exceptions;
    std::optional<LogRecorder> log;
};

const int kDown = InputEvent::kMouseDown, kUp = InputEvent::kMouseUp, kDrag = InputEvent::kMouseDrag;

struct WindowCase
{
    const char* label;
    std::function<void(GUIWindowTest&)> check;
};
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.label; }

class GUIWindowEdgeTest : public GUIWindowTest, public ::testing::WithParamInterface<WindowCase>
{
};

TEST_P(GUIWindowEdgeTest, Case) { GetParam().check(*this); }

INSTANTIATE_TEST_SUITE_P(
    Table, GUIWindowEdgeTest,
    ::testing::Values(
        WindowCase{"AWindowNotDeclaredIsRemovedAndComesBackFresh",
                   [](GUIWindowTest& t) {
                       t.Dispatch(kUp, Vector2f(300, 300), [&] { t.Declare(5, Rectf(0, 0, 50, 50)); });
                       ASSERT_NE(t.Windows().FindWindowWithID(5), nullptr);
                       t.MoveWindowTo(5, Rectf(70, 0, 50, 50));
                       t.Dispatch(kUp, Vector2f(300, 300), [] {});
                       EXPECT_EQ(t.Windows().FindWindowWithID(5), nullptr);
                       t.Declare(5, Rectf(1, 2, 3, 4));
                       GUIWindow* again = t.Windows().FindWindowWithID(5);
                       ASSERT_NE(again, nullptr);
                       EXPECT_EQ(again->m_Order, -1);
                       EXPECT_EQ(again->m_Position, Rectf(1, 2, 3, 4)) << "nothing of the moved record is left";
                   }},
        WindowCase{"ClickingABackWindowBringsItForwardWithFocusAndOutsideUnfocuses",
                   [](GUIWindowTest& t) {
                       auto both = [&] {
                           t.Declare(1, Rectf(0, 0, 50, 50));
                           t.Declare(2, Rectf(100, 0, 50, 50));
                       };
                       t.Dispatch(kUp, Vector2f(300, 300), both);
                       EXPECT_EQ(t.Order(), (std::vector<int>{1, 2}));
                       t.Dispatch(kDown, Vector2f(110, 10), both);
                       EXPECT_EQ(t.calls, std::vector<std::string>{"win2 0"});
                       EXPECT_EQ(t.Order(), (std::vector<int>{2, 1}));
                       EXPECT_EQ(t.Windows().m_FocusedWindowID, 2);
                       t.Dispatch(kDown, Vector2f(300, 300), both);
                       EXPECT_EQ(t.Windows().m_FocusedWindowID, -1);
                       EXPECT_EQ(t.calls, std::vector<std::string>{});
                   }},
        WindowCase{"AModalWindowTurnsClicksOutsideIntoIgnoreButADragOnAHotControlGoesOn",
                   [](GUIWindowTest& t) {
                       auto declare = [&] {
                           t.Declare(1, Rectf(0, 0, 50, 50));
                           t.Declare(9, Rectf(60, 0, 50, 50), true);
                       };
                       t.Dispatch(kUp, Vector2f(300, 300), declare);
                       ASSERT_NE(t.Windows().m_ModalWindow, nullptr);
                       EXPECT_EQ(t.Dispatch(kDown, Vector2f(10, 10), declare), InputEvent::kIgnore);
                       EXPECT_EQ(t.calls, std::vector<std::string>{"win9 0"}) << "the modal window gets it";
                       EXPECT_EQ(t.Dispatch(InputEvent::kScrollWheel, Vector2f(10, 10), declare), InputEvent::kIgnore);
                       EXPECT_EQ(t.Dispatch(kDrag, Vector2f(10, 10), declare), InputEvent::kIgnore);
                       GetGUIControlIDState().m_HotControl = 1234;
                       EXPECT_EQ(t.Dispatch(kDrag, Vector2f(10, 10), declare), kDrag);
                       EXPECT_EQ(t.Dispatch(kUp, Vector2f(10, 10), declare), kUp);
                       GetGUIControlIDState().m_HotControl = 0;
                       EXPECT_EQ(t.Dispatch(InputEvent::kKeyDown, Vector2f(10, 10), declare), InputEvent::kKeyDown);
                       EXPECT_TRUE(HasModalGUIWindow());
                   }},
        WindowCase{"ADraggedWindowKeepsTheUsersRectangle",
                   [](GUIWindowTest& t) {
                       t.functions[3] = [](GUIState& state) { DragWindow(state, Rectf(0, 0, 50, 20)); };
                       // The script declares its old rectangle and keeps what the declaration answers.
                       Rectf answered;
                       auto declare = [&] {
                           answered = DoWindow(t.State(), 3, Rectf(0, 0, 50, 50), nullptr, GUIContent(), nullptr,
                                               nullptr, nullptr, false, false, (void*)1);
                       };
                       t.Dispatch(kUp, Vector2f(300, 300), declare);
                       EXPECT_EQ(t.Dispatch(kDown, Vector2f(10, 5), declare), InputEvent::kUsed);
                       EXPECT_EQ(t.Dispatch(kDrag, Vector2f(30, 25), declare), InputEvent::kUsed);
                       EXPECT_EQ(GetWindowRect(t.State(), 3), Rectf(20, 20, 50, 50));
                       EXPECT_EQ(t.Dispatch(kUp, Vector2f(30, 25), declare), InputEvent::kUsed);
                       EXPECT_EQ(answered, Rectf(20, 20, 50, 50)) << "the declaration after the drag keeps it";
                       EXPECT_EQ(GetGUIControlIDState().m_HotControl, 0);
                       EXPECT_FALSE(t.Windows().FindWindowWithID(3)->m_Moved);
                   }},
        WindowCase{"BringingTheModalWindowToTheFrontChangesNothing",
                   [](GUIWindowTest& t) {
                       auto declare = [&] {
                           t.Declare(1, Rectf(0, 0, 50, 50));
                           t.Declare(2, Rectf(0, 0, 50, 50));
                           t.Declare(9, Rectf(60, 0, 50, 50), true);
                       };
                       t.Dispatch(kUp, Vector2f(300, 300), declare);
                       BringWindowToFront(t.State(), 9);
                       EXPECT_FALSE(t.Windows().m_NeedsSort);
                       EXPECT_EQ(t.Windows().m_ModalWindow->m_Order, -1);
                       BringWindowToFront(t.State(), 2);
                       EXPECT_TRUE(t.Windows().m_NeedsSort);
                       t.Windows().SortWindows();
                       EXPECT_EQ(t.Order(), (std::vector<int>{2, 1}));
                       BringWindowToBack(t.State(), 2);
                       t.Windows().SortWindows();
                       EXPECT_EQ(t.Order(), (std::vector<int>{1, 2}));
                       FocusWindow(t.State(), 1);
                       EXPECT_EQ(t.Windows().m_FocusedWindowID, -1) << "only the modal window takes focus";
                       FocusWindow(t.State(), 9);
                       EXPECT_EQ(t.Windows().m_FocusedWindowID, 9);
                   }},
        WindowCase{"AWindowMadeModalStaysModalUntilALayoutWithoutIt",
                   [](GUIWindowTest& t) {
                       t.Dispatch(kUp, Vector2f(300, 300), [&] { t.Declare(7, Rectf(0, 0, 50, 50)); });
                       EXPECT_EQ(t.Windows().m_ModalWindow, nullptr);
                       t.Dispatch(kUp, Vector2f(300, 300), [&] { t.Declare(7, Rectf(0, 0, 50, 50), true); });
                       ASSERT_NE(t.Windows().m_ModalWindow, nullptr);
                       EXPECT_EQ(t.Windows().m_ModalWindow->m_ID, 7);
                       EXPECT_EQ(t.Order(), std::vector<int>{}) << "taken out of the list";
                       t.Dispatch(kUp, Vector2f(300, 300), [&] { t.Declare(7, Rectf(0, 0, 50, 50)); });
                       ASSERT_NE(t.Windows().m_ModalWindow, nullptr);
                       EXPECT_EQ(t.Windows().m_ModalWindow->m_ID, 7);
                       t.Dispatch(kUp, Vector2f(300, 300), [] {});
                       EXPECT_EQ(t.Windows().m_ModalWindow, nullptr);
                   }}));

TEST_F(GUIWindowTest, TheThreeMisuseReportsCarryTheirLinesOncePerMisuse)
{
    Dispatch(kUp, Vector2f(300, 300), [&] {
        Declare(1, Rectf(0, 0, 10, 10), true);
        Declare(2, Rectf(0, 0, 10, 10), true); // a second new modal window
        Declare(3, Rectf(0, 0, 10, 10));
    });
    EXPECT_EQ(Count("You cannot show two modal windows at once", 145), 1);
    EXPECT_EQ(Windows().FindWindowWithID(2), nullptr) << "not created";
    Dispatch(kUp, Vector2f(300, 300), [&] {
        Declare(1, Rectf(0, 0, 10, 10), true);
        Declare(3, Rectf(0, 0, 10, 10), true); // an existing window asks to be modal too
    });
    EXPECT_EQ(Count("Attempting to show modal windows at once; the newer windows will not be modal", 183), 1);
    EXPECT_EQ(Windows().m_ModalWindow->m_ID, 1);
    EXPECT_NE(Windows().FindWindowWithID(3), nullptr) << "stays in the list";
    DragWindow(*state, Rectf(0, 0, 10, 10));
    EXPECT_EQ(Count("Dragwindow can only be called within a window callback", 222), 1);
    EXPECT_EQ(log->Size(), 3u);
    // The input manager eats key presses while the modal window exists.
    SetGUIModalWindowQuery(&HasModalGUIWindow);
    EXPECT_TRUE(IsGUIModalWindowOpen());
    Dispatch(kUp, Vector2f(300, 300), [] {});
    EXPECT_FALSE(IsGUIModalWindowOpen());
    SetGUIModalWindowQuery(nullptr);
}

TEST_F(GUIWindowTest, WindowsDeclaredOrThrowingDuringTheWalkLeaveTheOthersRunningInOrder)
{
    auto declare = [&] {
        Declare(1, Rectf(0, 0, 50, 50));
        Declare(2, Rectf(0, 0, 50, 50));
        Declare(3, Rectf(0, 0, 50, 50));
    };
    Dispatch(kUp, Vector2f(300, 300), declare);
    // Window 1 declares many windows while the list is walked (the array grows and moves); 2 throws.
    functions[1] = [&](GUIState& s) {
        for (int id = 100; id < 140; ++id)
            DoWindow(s, id, Rectf(0, 0, 5, 5), nullptr, GUIContent(), nullptr, nullptr, nullptr, false, false, (void*)1);
    };
    throwing = {2};
    exceptions.clear();
    Dispatch(InputEvent::kRepaint, Vector2f(300, 300), declare);
    EXPECT_EQ(layoutCalls, (std::vector<std::string>{"win1 8", "win2 8", "win3 8"}))
        << "windows declared during the walk take part from the next walk";
    ASSERT_EQ(calls.size(), 43u);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
              (std::vector<std::string>{"win3 7", "win2 7", "win1 7"}))
        << "back to front, each once";
    EXPECT_EQ(exceptions.size(), 2u) << "window 2 threw in the layout pass and in the repaint";
    EXPECT_EQ(state->m_OnGUIDepth, 0);
    EXPECT_EQ(state->m_ClipState.GetCount(), 0);
    EXPECT_EQ(Windows().m_CurrentWindow, nullptr);
}

TEST_F(GUIWindowTest, WindowsBoundsAndMoves)
{
    EXPECT_EQ(GetWindowsBounds(*state), Rectf(0, 0, 0, 0));
    Dispatch(kUp, Vector2f(300, 300), [&] {
        Declare(1, Rectf(10, 20, 30, 40));
        Declare(2, Rectf(-5, 30, 10, 100));
        Declare(9, Rectf(50, 0, 5, 5), true);
    });
    EXPECT_EQ(GetWindowsBounds(*state), Rectf(-5, 0, 60, 130));
    MoveWindow(*state, 1, Rectf(10, 20, 30, 40));
    EXPECT_FALSE(Windows().FindWindowWithID(1)->m_Moved) << "an unchanged rect is no move";
    MoveWindow(*state, 1, Rectf(11, 20, 30, 40));
    EXPECT_TRUE(Windows().FindWindowWithID(1)->m_Moved);
    EXPECT_EQ(GetWindowRect(*state, 42), Rectf(0, 0, 0, 0));
}

// The native button and toggle over the event types they react to.
class GUIControlTest : public GUIWindowTest
{
public:
    bool Button(int type, Vector2f mouse, int character = 0)
    {
        InputEvent& e = *state->m_CurrentEvent;
        e.m_Type = type;
        e.m_MousePosition = mouse;
        e.m_Character = (uint16_t)character;
        state->m_ClipState.BeginOnGUI(e);
        state->BeginOnGUI(&object);
        const bool clicked = DoButton(*state, Rectf(10, 10, 40, 20), Text("OK"), style);
        lastID = object.m_IDList.size() ? object.m_IDList[0].id : -1;
        state->EndOnGUI();
        state->m_ClipState.EndOnGUI(e);
        return clicked;
    }
    GUIStyle style;
    ObjectGUIState object;
    int lastID = -1;
};

TEST_F(GUIControlTest, AButtonClicksOnReleaseInsideOrOnSpaceWhenFocused)
{
    EXPECT_FALSE(Button(kDown, Vector2f(20, 20)));
    EXPECT_EQ(state->m_CurrentEvent->m_Type, InputEvent::kUsed);
    EXPECT_EQ(GetGUIControlIDState().m_HotControl, lastID);
    EXPECT_FALSE(Button(kDrag, Vector2f(200, 200)));
    EXPECT_EQ(state->m_CurrentEvent->m_Type, InputEvent::kUsed);
    EXPECT_FALSE(Button(kUp, Vector2f(200, 200))) << "released outside";
    EXPECT_EQ(state->m_CurrentEvent->m_Type, InputEvent::kUsed);
    EXPECT_EQ(GetGUIControlIDState().m_HotControl, 0);
    EXPECT_FALSE(state->m_Changed);

    Button(kDown, Vector2f(20, 20));
    EXPECT_TRUE(Button(kUp, Vector2f(25, 25)));
    EXPECT_TRUE(state->m_Changed);
    EXPECT_FALSE(Button(kUp, Vector2f(25, 25))) << "not hot any more";

    EXPECT_FALSE(Button(InputEvent::kKeyDown, Vector2f(0, 0), 32)) << "space without focus";
    state->m_KeyboardControl = lastID;
    EXPECT_FALSE(Button(InputEvent::kKeyDown, Vector2f(0, 0), 13));
    EXPECT_TRUE(Button(InputEvent::kKeyDown, Vector2f(0, 0), 32));
    EXPECT_EQ(state->m_CurrentEvent->m_Type, InputEvent::kUsed);
    EXPECT_FALSE(Button(kDown, Vector2f(200, 200))) << "a click outside does nothing";
    EXPECT_EQ(state->m_CurrentEvent->m_Type, kDown);
}

TEST_F(GUIControlTest, AToggleAnswersItsInvertedValueOnAClick)
{
    struct Row
    {
        bool value;
        Vector2f up;
        bool expected;
    };
    for (const Row& row : {Row{false, Vector2f(20, 20), true}, Row{true, Vector2f(20, 20), false},
                           Row{true, Vector2f(300, 20), true}, Row{false, Vector2f(300, 20), false}})
    {
        InputEvent& e = *state->m_CurrentEvent;
        const int id = 555;
        e.m_MousePosition = Vector2f(20, 20);
        e.m_Type = kDown;
        EXPECT_EQ(DoToggle(*state, Rectf(10, 10, 40, 20), row.value, Text("T"), style, id), row.value);
        e.m_Type = kUp;
        e.m_MousePosition = row.up;
        EXPECT_EQ(DoToggle(*state, Rectf(10, 10, 40, 20), row.value, Text("T"), style, id), row.expected);
    }
}

TEST_F(GUIControlTest, ALabelDrawsOnlyOnRepaintAndSetsItsTooltipUnderTheMouse)
{
    GUIContent content = Text("L");
    content.m_Tooltip.InitFromUTF8("tip");
    for (int type : {kDown, (int)InputEvent::kRepaint})
    {
        BeginRepaint(Vector2f(15, 15));
        state->m_CurrentEvent->m_Type = type;
        DoLabel(*state, Rectf(10, 10, 40, 20), content, style);
        EXPECT_EQ(TakeDraws().size(), type == InputEvent::kRepaint ? 1u : 0u);
        EXPECT_EQ(state->m_MouseTooltip != nullptr, type == InputEvent::kRepaint);
        EndRepaint();
    }
}
}

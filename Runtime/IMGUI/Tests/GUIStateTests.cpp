// The GUI state: control IDs that stay the same pass after pass, names, the event-type filters
// over every combination that matters, tab navigation across behaviours, and the pass framing.

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Text/UTF16String.h"
#include "Runtime/Player/InputEvent.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
class GUIStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateGUIState();
        state = &GetGUIState();
        state->m_CurrentEvent->m_Type = InputEvent::kLayout;
        GetGUIControlIDState().m_HotControl = 0;
        SetCurrentGUIWindowID(-1);
    }
    void TearDown() override
    {
        GetGUIControlIDState().m_HotControl = 0;
        DestroyGUIState();
    }

    void Event(int type) { state->m_CurrentEvent->m_Type = type; }
    // One pass of controls with the given hints (focus type 1) on the object state.
    std::vector<int> Pass(ObjectGUIState& object, const std::vector<int>& hints, int type = InputEvent::kLayout)
    {
        Event(type);
        state->BeginOnGUI(&object);
        std::vector<int> ids;
        for (int hint : hints)
            ids.push_back(state->GetControlID(hint, kGUIFocusKeyboard));
        state->EndOnGUI();
        return ids;
    }

    GUIState* state = nullptr;
};

// ---- the edge cases ----

class GUIStateEdgeTest;

struct StateEdgeCase
{
    const char* label;
    std::function<void(GUIStateEdgeTest&, GUIState&)> check;
};
void PrintTo(const StateEdgeCase& c, std::ostream* os) { *os << c.label; }

class GUIStateEdgeTest : public GUIStateTest, public ::testing::WithParamInterface<StateEdgeCase>
{
public:
    using GUIStateTest::Event;
    using GUIStateTest::Pass;
};

TEST_P(GUIStateEdgeTest, Case) { GetParam().check(*this, *state); }

const int kButton = 11, kToggle = 22, kField = 33;

INSTANTIATE_TEST_SUITE_P(
    Table, GUIStateEdgeTest,
    ::testing::Values(
        StateEdgeCase{"SamePassesSameIDs",
                      [](GUIStateEdgeTest& t, GUIState&) {
                          ObjectGUIState object;
                          const std::vector<int> first = t.Pass(object, {kButton, kToggle, kButton});
                          const std::vector<int> second = t.Pass(object, {kButton, kToggle, kButton}, InputEvent::kRepaint);
                          EXPECT_EQ(first, second);
                          EXPECT_NE(first[0], first[2]);
                          EXPECT_EQ(object.m_IDList.size(), 3u);
                      }},
        StateEdgeCase{"InsertedKindInFrontGivesFreshIDs",
                      [](GUIStateEdgeTest& t, GUIState&) {
                          ObjectGUIState object;
                          const std::vector<int> first = t.Pass(object, {kButton, kToggle});
                          const int next = GetGUIControlIDState().m_NextPermanentID;
                          const std::vector<int> second = t.Pass(object, {kField, kButton, kToggle});
                          // The field finds no entry of its kind: it and everything after it are new.
                          EXPECT_EQ(second[0], next);
                          EXPECT_EQ(second[1], next + 1);
                          EXPECT_EQ(second[2], next + 2);
                          EXPECT_EQ(object.m_IDList.size(), 5u);
                          // A pass with the old order finds the first entries again.
                          EXPECT_EQ(t.Pass(object, {kButton, kToggle}), first);
                      }},
        StateEdgeCase{"OutsideAnyBehaviourPermanentIDs",
                      [](GUIStateEdgeTest&, GUIState& s) {
                          const int next = GetGUIControlIDState().m_NextPermanentID;
                          EXPECT_EQ(s.GetControlID(kButton, kGUIFocusKeyboard), next);
                          EXPECT_EQ(s.GetControlID(kButton, kGUIFocusKeyboard), next + 1);
                          EXPECT_EQ(GetGUIControlIDState().m_NextPermanentID, next + 2);
                      }},
        StateEdgeCase{"TwoNamesOneIDAnswerTheFirstInNameOrder",
                      [](GUIStateEdgeTest& t, GUIState& s) {
                          ObjectGUIState object;
                          t.Event(InputEvent::kLayout);
                          s.BeginOnGUI(&object);
                          s.SetNextControlName("zeta");
                          const int id = s.GetControlID(kField, kGUIFocusKeyboard);
                          s.EndOnGUI();
                          s.BeginOnGUI(&object);
                          s.SetNextControlName("alpha");
                          EXPECT_EQ(s.GetControlID(kField, kGUIFocusKeyboard), id);
                          EXPECT_EQ(s.m_NextControlName, nullptr);
                          s.EndOnGUI();
                          EXPECT_EQ(s.GetNameOfFocusedControl(), "");
                          s.m_KeyboardControl = id;
                          EXPECT_EQ(s.GetNameOfFocusedControl(), "alpha");
                          ASSERT_NE(s.m_NamedControls, nullptr);
                          EXPECT_EQ(s.m_NamedControls->at("zeta"), std::make_pair(id, -1));
                      }},
        StateEdgeCase{"DisabledGUIHidesMouseDownNotRepaint",
                      [](GUIStateEdgeTest&, GUIState& s) {
                          s.m_Enabled = 0;
                          InputEvent e;
                          e.m_Type = InputEvent::kMouseDown;
                          EXPECT_EQ(s.GetEventType(e), InputEvent::kIgnore);
                          e.m_Type = InputEvent::kRepaint;
                          EXPECT_EQ(s.GetEventType(e), InputEvent::kRepaint);
                      }},
        StateEdgeCase{"HotControlOutsideTheClipDragsAlone",
                      [](GUIStateEdgeTest&, GUIState& s) {
                          GetGUIControlIDState().m_HotControl = 7;
                          s.m_ClipState.m_Enabled = 0;
                          InputEvent e;
                          e.m_Type = InputEvent::kMouseDrag;
                          EXPECT_EQ(s.GetEventTypeForControl(e, 7), InputEvent::kMouseDrag);
                          EXPECT_EQ(s.GetEventTypeForControl(e, 8), InputEvent::kIgnore);
                      }},
        StateEdgeCase{"TabForwardGoesToTheNextStateAndWraps",
                      [](GUIStateEdgeTest& t, GUIState& s) {
                          ObjectGUIState front, back;
                          const std::vector<int> a = t.Pass(front, {kField, kField});
                          const std::vector<int> b = t.Pass(back, {kField, kButton});
                          s.m_KeyboardControl = a[1];
                          t.Pass(front, {kField, kField}, InputEvent::kKeyDown);
                          t.Pass(back, {kField, kButton}, InputEvent::kKeyDown);
                          s.CycleKeyboardFocus({&front, &back}, true);
                          EXPECT_EQ(s.m_KeyboardControl, b[0]);
                          t.Pass(front, {kField, kField}, InputEvent::kKeyDown);
                          t.Pass(back, {kField, kButton}, InputEvent::kKeyDown);
                          s.CycleKeyboardFocus({&front, &back}, true);
                          EXPECT_EQ(s.m_KeyboardControl, b[1]);
                          t.Pass(front, {kField, kField}, InputEvent::kKeyDown);
                          t.Pass(back, {kField, kButton}, InputEvent::kKeyDown);
                          s.CycleKeyboardFocus({&front, &back}, true);
                          EXPECT_EQ(s.m_KeyboardControl, a[0]) << "wraps to the first state";
                      }},
        StateEdgeCase{"NoFocusableControlClearsTheKeyboardControl",
                      [](GUIStateEdgeTest& t, GUIState& s) {
                          ObjectGUIState one, two;
                          s.m_KeyboardControl = 99;
                          t.Event(InputEvent::kKeyDown);
                          for (ObjectGUIState* o : {&one, &two})
                          {
                              s.BeginOnGUI(o);
                              s.GetControlID(kButton, kGUIFocusPassive);
                              s.GetControlID(kButton, kGUIFocusNative);
                              s.EndOnGUI();
                          }
                          s.CycleKeyboardFocus({&one, &two}, true);
                          EXPECT_EQ(s.m_KeyboardControl, 0);
                          s.m_KeyboardControl = 99;
                          s.CycleKeyboardFocus({&one, &two}, false);
                          EXPECT_EQ(s.m_KeyboardControl, 0);
                          s.m_KeyboardControl = 99;
                          s.CycleKeyboardFocus({}, true);
                          EXPECT_EQ(s.m_KeyboardControl, 0);
                      }}),
    [](const ::testing::TestParamInfo<StateEdgeCase>& info) { return std::string(info.param.label); });

// ---- the event-type filters ----

// What each type is: the groups the filters treat alike.
enum Group
{
    kMouseButtons, // 0, 1: hidden outside the clip
    kMouseMotion,  // 2, 3
    kKeyScroll,    // 4, 5, 6
    kAlwaysShown,  // 7, 8, 12: pass a disabled GUI
    kDragTypes,    // 9, 10: hidden outside the clip
    kOthers        // 11, 13-16
};

Group GroupOf(int type)
{
    static const Group groups[17] = {kMouseButtons, kMouseButtons, kMouseMotion, kMouseMotion, kKeyScroll, kKeyScroll,
                                     kKeyScroll,    kAlwaysShown,  kAlwaysShown, kDragTypes,   kDragTypes, kOthers,
                                     kAlwaysShown,  kOthers,       kOthers,      kOthers,      kOthers};
    return groups[type];
}

struct FilterCase
{
    bool enabled, inside, hot;
    int role; // 0: another control, 1: the hot control, 2: the keyboard control
    int type;
};

// The expected reading, from the groups: true when the type shows, false when it reads as ignore.
bool ShowsToGUI(const FilterCase& c)
{
    const Group g = GroupOf(c.type);
    if (!c.enabled)
        return g == kAlwaysShown;
    return c.inside || !(g == kMouseButtons || g == kDragTypes);
}

bool ShowsToControl(const FilterCase& c)
{
    if (!c.hot)
        return ShowsToGUI(c);
    const Group g = GroupOf(c.type);
    if (g == kKeyScroll)
        return c.enabled && (c.inside || c.role != 0);
    if (g == kMouseButtons || g == kMouseMotion)
        return c.enabled && (c.inside || c.role == 1);
    return true;
}

std::vector<FilterCase> AllFilterCases()
{
    std::vector<FilterCase> cases;
    for (int bits = 0; bits < 8; ++bits)
        for (int role = 0; role < 3; ++role)
            for (int type = 0; type <= 16; ++type)
                cases.push_back({(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, role, type});
    return cases;
}

TEST_F(GUIStateTest, EventTypesAsTheGUIAndEachControlSeeThem)
{
    const int kHot = 5, kKeyboard = 6, kOther = 9;
    int checked = 0;
    for (const FilterCase& c : AllFilterCases())
    {
        SCOPED_TRACE(::testing::Message() << "enabled " << c.enabled << " inside " << c.inside << " hot " << c.hot
                                          << " role " << c.role << " type " << c.type);
        state->m_Enabled = c.enabled;
        state->m_ClipState.m_Enabled = c.inside;
        state->m_KeyboardControl = kKeyboard;
        GetGUIControlIDState().m_HotControl = c.hot ? kHot : 0;
        InputEvent e;
        e.m_Type = c.type;
        const int id = c.role == 1 ? kHot : c.role == 2 ? kKeyboard : kOther;
        EXPECT_EQ(state->GetEventType(e), ShowsToGUI(c) ? c.type : (int)InputEvent::kIgnore);
        EXPECT_EQ(state->GetEventTypeForControl(e, id), ShowsToControl(c) ? c.type : (int)InputEvent::kIgnore);
        ++checked;
    }
    EXPECT_EQ(checked, 8 * 3 * 17);
}

// ---- control IDs during used events, rects, tab bookkeeping ----

TEST_F(GUIStateTest, UsedEventsGetMinusOneAndChangeNoList)
{
    ObjectGUIState object;
    const std::vector<int> ids = Pass(object, {kButton, kToggle});
    const int next = GetGUIControlIDState().m_NextPermanentID;
    Event(InputEvent::kUsed);
    state->BeginOnGUI(&object);
    state->SetNextControlName("used");
    EXPECT_EQ(state->GetControlID(kField, kGUIFocusKeyboard), -1);
    EXPECT_EQ(state->GetControlIDWithRect(kButton, kGUIFocusKeyboard, Rectf(1, 2, 3, 4)), -1);
    EXPECT_EQ(object.m_IDCursor, 0);
    EXPECT_EQ(state->m_NamedControls, nullptr);
    state->EndOnGUI();
    EXPECT_EQ(object.m_IDList.size(), 2u);
    EXPECT_EQ(object.m_IDList[0].rect, Rectf(-1, -1, -1, -1));
    EXPECT_EQ(GetGUIControlIDState().m_NextPermanentID, next);
    EXPECT_EQ(Pass(object, {kButton, kToggle}), ids);
}

struct RectCase
{
    const char* label;
    int type;
    int focusType;
    bool recorded;
};
void PrintTo(const RectCase& c, std::ostream* os) { *os << c.label; }

class GUIRectTest : public GUIStateTest, public ::testing::WithParamInterface<RectCase>
{
};

TEST_P(GUIRectTest, RecordsTheRectOnlyForFocusableControlsOutsideLayout)
{
    const RectCase& c = GetParam();
    ObjectGUIState object;
    Pass(object, {kField});
    Event(c.type);
    state->BeginOnGUI(&object);
    const int id = state->GetControlIDWithRect(kField, c.focusType, Rectf(10, 20, 30, 40));
    state->EndOnGUI();
    EXPECT_EQ(id, object.m_IDList[0].id);
    EXPECT_EQ(object.m_IDList[0].rect, c.recorded ? Rectf(10, 20, 30, 40) : Rectf(-1, -1, -1, -1));
}

INSTANTIATE_TEST_SUITE_P(Table, GUIRectTest,
                         ::testing::Values(RectCase{"RepaintKeyboard", InputEvent::kRepaint, kGUIFocusKeyboard, true},
                                           RectCase{"MouseDownKeyboard", InputEvent::kMouseDown, kGUIFocusKeyboard, true},
                                           RectCase{"LayoutKeyboard", InputEvent::kLayout, kGUIFocusKeyboard, false},
                                           RectCase{"RepaintPassive", InputEvent::kRepaint, kGUIFocusPassive, false},
                                           RectCase{"RepaintNative", InputEvent::kRepaint, kGUIFocusNative, false},
                                           RectCase{"RepaintOtherFocusType", InputEvent::kRepaint, 3, true}),
                         [](const ::testing::TestParamInfo<RectCase>& info) { return std::string(info.param.label); });

TEST_F(GUIStateTest, KeyDownPassesRecordTheFocusableNeighboursOfTheKeyboardControl)
{
    ObjectGUIState object;
    const std::vector<int> ids = Pass(object, {kField, kButton, kField, kField, kField});
    state->m_KeyboardControl = ids[2];
    Event(InputEvent::kKeyDown);
    state->BeginOnGUI(&object);
    state->GetControlID(kField, kGUIFocusKeyboard);
    state->GetControlID(kButton, kGUIFocusPassive); // not focusable: skipped
    state->GetControlID(kField, kGUIFocusKeyboard);
    state->GetControlID(kField, kGUIFocusKeyboard);
    state->GetControlID(kField, kGUIFocusKeyboard);
    EXPECT_TRUE(object.m_HasKeyboardControl);
    EXPECT_EQ(object.m_TabState, ObjectGUIState::kTabPastKeyboardControl);
    EXPECT_EQ(object.m_FirstFocusableID, ids[0]);
    EXPECT_EQ(object.m_PreviousFocusableID, ids[0]);
    EXPECT_EQ(object.m_NextFocusableID, ids[3]);
    EXPECT_EQ(object.m_LastFocusableID, ids[4]);
    state->EndOnGUI();

    std::vector<ObjectGUIState*> states = {&object};
    state->CycleKeyboardFocus(states, true);
    EXPECT_EQ(state->m_KeyboardControl, ids[3]);
    state->m_KeyboardControl = ids[2];
    state->CycleKeyboardFocus(states, false);
    EXPECT_EQ(state->m_KeyboardControl, ids[0]);

    // A disabled GUI or another event type does no bookkeeping.
    state->BeginOnGUI(&object);
    state->m_Enabled = 0;
    state->GetControlID(kField, kGUIFocusKeyboard);
    EXPECT_EQ(object.m_FirstFocusableID, -1);
    state->EndOnGUI();
}

TEST_F(GUIStateTest, TabBackwardFromTheFirstControlWrapsToTheLastOfThePreviousState)
{
    ObjectGUIState a, b, c;
    const std::vector<int> ia = Pass(a, {kField, kField});
    Pass(b, {kButton});
    const std::vector<int> ic = Pass(c, {kField, kField});
    state->m_KeyboardControl = ic[0];
    for (ObjectGUIState* o : {&a, &b, &c})
        Pass(*o, o == &b ? std::vector<int>{kButton} : std::vector<int>{kField, kField}, InputEvent::kKeyDown);
    // b's button is focusable too; clear it so that the walk must skip a state.
    b.m_FirstFocusableID = b.m_LastFocusableID = -1;
    state->CycleKeyboardFocus({&a, &b, &c}, false);
    EXPECT_EQ(state->m_KeyboardControl, ia[1]);
    // Without a current state the walk starts from the end.
    c.m_HasKeyboardControl = false;
    state->CycleKeyboardFocus({&a, &b, &c}, false);
    EXPECT_EQ(state->m_KeyboardControl, ic[1]);
}

TEST_F(GUIStateTest, FocusControlByNameAndPassFraming)
{
    ObjectGUIState object;
    Event(InputEvent::kLayout);
    state->m_Color = ColorRGBA(1, 0, 0, 1);
    state->m_Enabled = 0;
    state->m_Changed = 1;
    EXPECT_EQ(state->BeginOnGUI(&object), 1);
    EXPECT_EQ(state->m_Color, ColorRGBA(1, 1, 1, 1));
    EXPECT_EQ(state->m_Enabled, 1);
    EXPECT_EQ(state->m_Changed, 0);
    EXPECT_EQ(state->m_Depth, 1);
    EXPECT_EQ(state->m_ObjectGUIState, &object);
    SetCurrentGUIWindowID(4);
    state->SetNextControlName("name");
    const int id = state->GetControlID(kField, kGUIFocusKeyboard);
    state->SetNextControlName("native");
    state->GetControlID(kButton, kGUIFocusNative);
    EXPECT_NE(state->m_NextControlName, nullptr) << "a native control takes no name";
    state->SetMouseTooltip(UTF16String("tip"));
    state->SetKeyboardTooltip(UTF16String("key"));
    state->SetMouseTooltip(UTF16String("tip2"));
    ASSERT_NE(state->m_MouseTooltip, nullptr);
    EXPECT_EQ(state->m_MouseTooltip->m_Length, 4);
    // Nested pass (a window function).
    ObjectGUIState window;
    EXPECT_EQ(state->BeginOnGUI(&window), 2);
    state->EndOnGUI();
    EXPECT_EQ(state->m_OnGUIDepth, 1);
    state->EndOnGUI();
    EXPECT_EQ(state->m_OnGUIDepth, 0);
    EXPECT_EQ(state->m_ObjectGUIState, nullptr);
    EXPECT_EQ(state->m_NextControlName, nullptr);
    EXPECT_EQ(state->m_MouseTooltip, nullptr);
    EXPECT_EQ(state->m_KeyboardTooltip, nullptr);

    ASSERT_NE(state->m_NamedControls, nullptr);
    EXPECT_EQ(state->m_NamedControls->at("name"), std::make_pair(id, 4));
    EXPECT_EQ(state->m_NamedControls->count("native"), 0u);
    state->FocusControl("name");
    EXPECT_EQ(state->m_KeyboardControl, id);
    state->FocusControl("missing");
    EXPECT_EQ(state->m_KeyboardControl, 0);
}

TEST_F(GUIStateTest, SetEventCopiesIntoTheCurrentRecordWithoutAScriptRow)
{
    InputEvent e;
    e.m_Type = InputEvent::kKeyDown;
    e.m_KeyCode = 13;
    e.SetCommandName("Copy");
    state->SetEvent(e);
    EXPECT_EQ(state->m_CurrentEvent->m_Type, InputEvent::kKeyDown);
    EXPECT_EQ(state->m_CurrentEvent->m_KeyCode, 13);
    ASSERT_NE(state->m_CurrentEvent->m_CommandName, nullptr);
    EXPECT_NE(state->m_CurrentEvent->m_CommandName, e.m_CommandName);

    InputEvent other;
    InputEvent* own = state->m_CurrentEvent;
    state->SetCurrentEvent(&other);
    state->SetEvent(e);
    EXPECT_EQ(other.m_KeyCode, 13);
    state->SetCurrentEvent(own);
}
}

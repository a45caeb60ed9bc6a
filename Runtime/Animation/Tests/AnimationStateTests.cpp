// Animation states: initial values, fades, the automatic stop, the clock, the wrap-mode error, the
// event cursor with callbacks that move the state, the clip hook, mixing transforms and damaged
// input. Events go to a recording dispatch; time is given to each update.

#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/AnimationWrap.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Animation/Tests/BindingTestSupport.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Runtime/Renderers/Tests/RenderersTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <vector>

namespace AnimationStateTestsDetail
{
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Fired
{
    float time;
    AnimationState* state;
    int update;
};

std::vector<Fired> s_Fired;
int s_Update = 0;
// Runs inside the recording dispatch for the nth fired event (0 = first).
std::function<void(AnimationState&, int)> s_Callback;

bool RecordEvent(AnimationEvent& event, AnimationState* state, Component&)
{
    s_Fired.push_back(Fired{event.time, state, s_Update});
    if (s_Callback && state)
        s_Callback(*state, int(s_Fired.size()) - 1);
    return true;
}

class AnimationStateTest : public RenderersTest
{
protected:
    void SetUp() override
    {
        RenderersTest::SetUp();
        s_Fired.clear();
        s_Update = 0;
        s_Callback = nullptr;
        SetAnimationEventDispatch(&RecordEvent);
        m_Object = MakeGameObject("Owner");
        m_Owner = AddComponentOfClass(*m_Object, ClassID::OffMeshLink);
    }
    void TearDown() override
    {
        SetAnimationEventDispatch(nullptr);
        s_Callback = nullptr;
        RenderersTest::TearDown();
    }

    // A clip whose range is [0, length], with events at the times given.
    void MakeClip(float length, std::vector<float> events = {})
    {
        AnimationCurve curve = LinearCurve({{0.0f, 0.0f}, {length, 1.0f}});
        m_Clip->SetCurve("", 23, PPtr<MonoScript>(), "a", &curve);
        for (float t : events)
        {
            AnimationEvent e;
            e.time = t;
            m_Clip->AddEvent(e);
        }
    }
    void Start(AnimationState& state, int mode, float speed = 1.0f)
    {
        state.Init("Take", &*m_Clip, m_Now, mode, false);
        state.SetFlag(AnimationState::kEnabled, true);
        state.SetWeight(1.0f);
        state.SetSpeed(speed);
    }
    // One update of step seconds, as the component runs it (only enabled states advance).
    bool Step(AnimationState& state, double step)
    {
        m_Now += step;
        ++s_Update;
        return state.GetEnabled() && state.UpdateAnimation(m_Now, *m_Owner);
    }
    std::vector<int> FiredUpdates() const
    {
        std::vector<int> updates;
        for (const Fired& f : s_Fired)
            updates.push_back(f.update);
        return updates;
    }

    ScopedClip m_Clip;
    GameObject* m_Object = nullptr;
    Component* m_Owner = nullptr;
    double m_Now = 10.0;
};

// ------------------------------------------------------------------------------------ Init

struct InitCase
{
    int mode;
    float speed;
    float stopTime;
};
class StateInit : public AnimationStateTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(StateInit, SetsTheStartValuesAndTheStopTimeByModeAndDirection)
{
    MakeClip(2.0f, {0.5f});
    AnimationState state;
    state.Init("Walk", &*m_Clip, 3.0, GetParam().mode, false);
    EXPECT_EQ(state.GetWeight(), 0.0f);
    EXPECT_EQ(state.GetTime(), 0.0);
    EXPECT_EQ(state.GetLayer(), 0);
    EXPECT_EQ(state.GetSpeed(), 1.0f);
    EXPECT_EQ(state.GetSyncedSpeed(), 1.0f);
    EXPECT_EQ(state.GetDirtyMask(), 3u);
    EXPECT_EQ(state.GetCursorState(), AnimationState::kCursorSearchAgain);
    EXPECT_TRUE(state.HasFlag(AnimationState::kHasEvents));
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_TRUE(state.IsLinkedToClip());
    EXPECT_EQ(state.GetName(), "Walk");
    EXPECT_FLOAT_EQ(state.GetLength(), 2.0f);
    state.SetSpeed(GetParam().speed);
    EXPECT_EQ(state.GetStopTime(), GetParam().stopTime);
}

INSTANTIATE_TEST_SUITE_P(Modes, StateInit, ::testing::Values(
    InitCase{0, 1.0f, 2.0f}, InitCase{1, 1.0f, 2.0f}, InitCase{1, -1.0f, 0.0f}, InitCase{0, 0.0f, 2.0f},
    InitCase{2, 1.0f, kInf}, InitCase{4, 0.0f, kInf}, InitCase{8, 1.0f, kInf},
    InitCase{2, -1.0f, -kInf}, InitCase{4, -0.5f, -kInf}, InitCase{8, -2.0f, -kInf}));

// ------------------------------------------------------------------------------------ fades

struct FadeCase
{
    const char* name;
    std::function<void(AnimationState&)> setup;
    double step;
    std::vector<float> weights;  // after each update
    bool stops;                  // the last update stops the state and reports it
};
class StateFade : public AnimationStateTest, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(StateFade, MovesTheWeightToTheTarget)
{
    MakeClip(10.0f);
    AnimationState state;
    Start(state, kWrapLoop);
    state.SetWeight(0.0f);
    GetParam().setup(state);
    bool stopped = false;
    for (size_t i = 0; i < GetParam().weights.size(); ++i)
    {
        ASSERT_FALSE(stopped) << "stopped before update " << i;
        stopped = Step(state, GetParam().step);
        EXPECT_NEAR(state.GetWeight(), GetParam().weights[i], 1e-5f) << "update " << i;
    }
    EXPECT_EQ(stopped, GetParam().stops);
    EXPECT_EQ(state.GetEnabled(), !GetParam().stops);
    EXPECT_FALSE(state.IsFading());
}

INSTANTIATE_TEST_SUITE_P(Cases, StateFade, ::testing::Values(
    FadeCase{"QuarterSecond", [](AnimationState& s) { s.SetupFade(1.0f, 0.25f, false); }, 0.1, {0.4f, 0.8f, 1.0f}, false},
    FadeCase{"ShortFadeCompletesAtOnce", [](AnimationState& s) { s.SetupFade(1.0f, 0.001f, false); }, 0.01, {1.0f}, false},
    FadeCase{"ZeroLength", [](AnimationState& s) { s.SetupFade(0.5f, 0.0f, false); }, 0.01, {0.5f}, false},
    // The second request (length 1) towards nearly the same target keeps the running speed 4.
    FadeCase{"NearTargetKeepsTheFasterSpeed", [](AnimationState& s) { s.SetupFade(1.0f, 0.25f, false); s.SetupFade(1.00005f, 1.0f, false); },
             0.1, {0.4f, 0.8f, 1.00005f}, false},
    // No weight change to make: the speed becomes +100000 and the fade ends at the next update.
    FadeCase{"NoChangeCompletesAtTheNextUpdate", [](AnimationState& s) { s.SetupFade(0.0f, 5.0f, false); }, 0.1, {0.0f}, false},
    FadeCase{"StopWhenFaded", [](AnimationState& s) { s.SetWeight(1.0f); s.SetupFade(0.0f, 0.2f, true); }, 0.15, {0.25f, 0.0f}, true}),
    [](const ::testing::TestParamInfo<FadeCase>& info) { return std::string(info.param.name); });

TEST_F(AnimationStateTest, FadeSpeedsBelowTheFloorBecomeFast)
{
    MakeClip(1.0f);
    AnimationState state;
    Start(state, kWrapLoop);
    state.SetWeight(0.5f);
    state.SetupFade(0.50001f, 1.0f, false);
    EXPECT_EQ(state.GetFadeSpeed(), 100000.0f);
    state.SetupFade(0.25f, 0.5f, false);
    EXPECT_FLOAT_EQ(state.GetFadeSpeed(), -0.5f);
}

// ---------------------------------------------------------------------------- automatic stop

TEST_F(AnimationStateTest, OnceStateFadesOutBeforeItsEndAndStops)
{
    MakeClip(2.0f);
    AnimationState state;
    Start(state, kWrapOnce);
    state.SetFadeOutLength(0.3f);
    state.SetTime(1.5);
    double fadeStartedAt = -1.0, stoppedAt = -1.0;
    for (int i = 0; i < 10 && stoppedAt < 0.0; ++i)
    {
        const bool stopped = Step(state, 0.1);
        const double time = 1.5 + 0.1 * (i + 1);
        if (fadeStartedAt < 0.0 && state.HasFlag(AnimationState::kAutoStopStarted))
            fadeStartedAt = time;
        if (stopped)
            stoppedAt = time;
        if (!stopped && fadeStartedAt < 0.0)
            EXPECT_EQ(state.GetWeight(), 1.0f) << "at " << time;
    }
    EXPECT_GE(fadeStartedAt, 1.7 - 1e-6);
    EXPECT_LE(fadeStartedAt, 1.8 + 1e-6);
    EXPECT_GT(stoppedAt, fadeStartedAt);
    EXPECT_LE(stoppedAt, 2.0 + 1e-6);
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_EQ(state.GetWeight(), 0.0f);
    EXPECT_EQ(state.GetTime(), 0.0);
}

TEST_F(AnimationStateTest, WithoutFadeOutTheStateStopsInTheUpdatePassingTheEnd)
{
    MakeClip(2.0f);
    AnimationState state;
    Start(state, kWrapOnce);
    state.SetTime(1.5);
    std::vector<bool> stops;
    for (int i = 0; i < 4; ++i)
        stops.push_back(Step(state, 0.2));  // 1.7, 1.9, 2.1 (stops), -
    EXPECT_EQ(stops, (std::vector<bool>{false, false, true, false}));
    EXPECT_FLOAT_EQ(state.GetStoppedTime(), 2.0f);
}

TEST_F(AnimationStateTest, ClampForeverNeverStops)
{
    MakeClip(1.0f);
    AnimationState state;
    Start(state, kWrapClampForever);
    for (int i = 0; i < 50; ++i)
        ASSERT_FALSE(Step(state, 0.1)) << "update " << i;
    EXPECT_TRUE(state.GetEnabled());
    EXPECT_EQ(state.GetWrappedTime(), 1.0f);
    EXPECT_EQ(state.GetWeight(), 1.0f);
}

// ------------------------------------------------------------------------------------ clock

TEST_F(AnimationStateTest, EnablingDoesNotCatchUpTheTimeSpentDisabled)
{
    ScopedManager<TimeManager> time(ManagerSlot::TimeManager);
    ASSERT_NE(time.Get(), nullptr);
    MakeClip(100.0f);
    AnimationState state;
    state.Init("Take", &*m_Clip, m_Now, kWrapLoop, false);
    time->AdvanceFrameClockTo(m_Now + 5.0);
    m_Now += 5.0;
    state.SetEnabled(true);
    Step(state, 0.5);
    EXPECT_DOUBLE_EQ(state.GetTime(), 0.5);
    state.SetEnabled(true);  // already enabled: the clock is not reset
    time->AdvanceFrameClockTo(m_Now + 2.0);
    Step(state, 0.5);
    EXPECT_DOUBLE_EQ(state.GetTime(), 1.0);
}

TEST_F(AnimationStateTest, UnknownWrapModeIsReportedOnEveryUpdateThatMovesTime)
{
    MakeClip(1.0f, {0.1f});
    AnimationState state;
    Start(state, 3);
    LogRecorder log;
    Step(state, 0.25);
    Step(state, 0.0);
    state.SetSpeed(0.0f);
    Step(state, 0.25);
    state.SetSpeed(1.0f);
    Step(state, 0.25);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Unknown wrapMode", "Unknown wrapMode"}));
    EXPECT_DOUBLE_EQ(state.GetTime(), 0.5);
    EXPECT_TRUE(s_Fired.empty());
}

TEST_F(AnimationStateTest, SpeedSignChangesSearchAgainAndZeroKeepsTheCursor)
{
    MakeClip(1.0f, {0.1f, 0.6f});
    AnimationState state;
    Start(state, kWrapLoop);
    Step(state, 0.25);
    ASSERT_EQ(state.GetCursorState(), 0);
    const int cursor = state.GetEventCursor();
    state.SetSpeed(2.0f);
    EXPECT_EQ(state.GetCursorState(), 0);
    state.SetSpeed(0.0f);
    EXPECT_EQ(state.GetCursorState(), AnimationState::kCursorSearchAgain);
    Step(state, 0.25);  // does not move: the cursor is kept
    EXPECT_EQ(state.GetEventCursor(), cursor);
    state.SetSpeed(-1.0f);
    EXPECT_EQ(state.GetCursorState(), AnimationState::kCursorSearchAgain);
}

// ----------------------------------------------------------------------------- event cursor

enum Callback
{
    kNoCallback,
    kSetTimeTwoTenths,  // the first callback calls SetTime(0.2)
    kPause,             // the first callback sets speed 0
    kReverse            // the first callback sets speed -1
};

struct CursorCase
{
    const char* name;
    std::vector<float> events;
    int mode;
    float speed;
    Callback callback;
    int setTimeAfter;           // after this update (0: never) SetTime(0.5) from outside
    std::vector<int> fired;     // the updates (1-based) in which an event fired
    std::vector<float> wrapped; // the wrapped time after each of the 8 updates
};
class StateEventCursor : public AnimationStateTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(StateEventCursor, FiresTheEventsThePlayTimePasses)
{
    const CursorCase& c = GetParam();
    MakeClip(1.0f, c.events);
    AnimationState state;
    Start(state, c.mode, c.speed);
    s_Callback = [&c](AnimationState& s, int index) {
        if (index != 0)
            return;
        if (c.callback == kSetTimeTwoTenths)
            s.SetTime(0.2);
        else if (c.callback == kPause)
            s.SetSpeed(0.0f);
        else if (c.callback == kReverse)
            s.SetSpeed(-1.0f);
    };
    std::vector<float> wrapped;
    for (int i = 1; i <= 8; ++i)
    {
        Step(state, 0.25);
        if (i == c.setTimeAfter)
            state.SetTime(0.5);
        wrapped.push_back(state.GetWrappedTime());
    }
    EXPECT_EQ(FiredUpdates(), c.fired);
    EXPECT_EQ(wrapped, c.wrapped);
    for (const Fired& f : s_Fired)
        EXPECT_EQ(f.state, &state);
    if (c.callback == kPause)
    {
        // Resuming plays on from the event without firing it again.
        state.SetSpeed(1.0f);
        Step(state, 0.25);
        Step(state, 0.25);
        EXPECT_EQ(s_Fired.size(), c.fired.size());
        EXPECT_EQ(state.GetWrappedTime(), 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StateEventCursor, ::testing::Values(
    CursorCase{"LoopFiresTheEndOncePerLoop", {1.0f}, kWrapLoop, 1.0f, kNoCallback, 0, {4, 8},
               {0.25f, 0.5f, 0.75f, 0.0f, 0.25f, 0.5f, 0.75f, 0.0f}},
    CursorCase{"PingPongTurnFiresOnce", {1.0f}, kWrapPingPong, 1.0f, kNoCallback, 0, {4},
               {0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f}},
    CursorCase{"LoopBackwardsOncePerLoop", {0.5f}, kWrapLoop, -1.0f, kNoCallback, 0, {2, 6},
               {0.75f, 0.5f, 0.25f, 0.0f, 0.75f, 0.5f, 0.25f, 0.0f}},
    CursorCase{"SetTimeInTheCallbackStopsFiringAndPlaysOnFromThere", {0.5f}, kWrapOnce, 1.0f, kSetTimeTwoTenths, 0, {2, 4},
               {0.25f, 0.2f, 0.45f, 0.7f, 0.95f, 0.0f, 0.0f, 0.0f}},
    CursorCase{"SpeedZeroPausesOnTheEvent", {0.5f}, kWrapOnce, 1.0f, kPause, 0, {2},
               {0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
    CursorCase{"ReversePlacesOnTheEventAndPlaysBack", {0.5f}, kWrapOnce, 1.0f, kReverse, 0, {2},
               {0.25f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    CursorCase{"NothingAheadAfterAJumpFiresNothing", {0.2f}, kWrapOnce, 1.0f, kNoCallback, 1, {1},
               {0.5f, 0.75f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    // After the wrap the cursor is back on 0.2; the jump to 0.5 leaves nothing ahead in this loop,
    // so 0.2 fires only when the next loop passes it.
    CursorCase{"AStaleCursorNeverFiresAnEventJumpedOver", {0.2f}, kWrapLoop, 1.0f, kNoCallback, 4, {1, 7},
               {0.25f, 0.5f, 0.75f, 0.5f, 0.75f, 0.0f, 0.25f, 0.5f}}),
    [](const ::testing::TestParamInfo<CursorCase>& info) { return std::string(info.param.name); });

struct PlacementCase
{
    const char* name;
    int mode;
    float event;
    double placedTime;  // the play time at which the wrapped time equals the event in that cycle
};
class StatePlacement : public AnimationStateTest, public ::testing::WithParamInterface<PlacementCase> {};

// The second firing reverses the state; it is placed on the event at the play time of the cycle
// it fired in and plays back from there without firing it again.
TEST_P(StatePlacement, ReversedStateTakesThePlayTimeOfTheEventInItsCycle)
{
    const PlacementCase& c = GetParam();
    MakeClip(1.0f, {c.event});
    AnimationState state;
    Start(state, c.mode);
    s_Callback = [](AnimationState& s, int index) {
        if (index == 1)
            s.SetSpeed(-1.0f);
    };
    for (int i = 0; i < 5; ++i)
        Step(state, 0.4);
    ASSERT_EQ(s_Fired.size(), 2u);
    EXPECT_NEAR(state.GetTime(), c.placedTime, 1e-5);
    EXPECT_EQ(state.GetWrappedTime(), c.event);
    Step(state, 0.1);
    EXPECT_EQ(s_Fired.size(), 2u);
    EXPECT_NEAR(state.GetTime(), c.placedTime - 0.1, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Cases, StatePlacement, ::testing::Values(
    // Fired at 0.9 and at 1.9, in the update that wraps past the end: the loop it fired in counts.
    PlacementCase{"LoopAcrossTheEnd", kWrapLoop, 0.9f, 1.9},
    PlacementCase{"PingPongWayBack", kWrapPingPong, 0.25f, 1.75}),  // at 0.25 and on the way back
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

// A callback that adds events to the clip (the list may move): the cursor is found again past the
// fired event, so the events after it in this update still fire, each once.
TEST_F(AnimationStateTest, EventsAddedByACallbackAreFoundAgain)
{
    MakeClip(1.0f, {0.2f, 0.3f});
    AnimationState state;
    Start(state, kWrapOnce);
    ScopedClip& clip = m_Clip;
    s_Callback = [&clip](AnimationState&, int index) {
        if (index != 0)
            return;
        for (float t : {0.25f, 0.6f, 0.7f, 0.8f})
        {
            AnimationEvent e;
            e.time = t;
            clip->AddEvent(e);
        }
    };
    Step(state, 0.5);  // 0.2, then (the list changed) 0.25 and 0.3
    Step(state, 0.3);
    std::vector<float> times;
    for (const Fired& f : s_Fired)
        times.push_back(f.time);
    EXPECT_EQ(times, (std::vector<float>{0.2f, 0.25f, 0.3f, 0.6f, 0.7f, 0.8f}));
    EXPECT_EQ(FiredUpdates(), (std::vector<int>{1, 1, 1, 2, 2, 2}));
}

// ------------------------------------------------------------------------------ clip hook

TEST_F(AnimationStateTest, ClipChangesReachTheStates)
{
    MakeClip(1.0f);
    AnimationState a, b;
    a.Init("A", &*m_Clip, m_Now, kWrapOnce, false);
    b.Init("B", &*m_Clip, m_Now, kWrapLoop, false);
    a.ClearDirtyMask();
    b.ClearDirtyMask();
    AnimationState::DidModifyClip(&*m_Clip, m_Clip->GetStateList());  // nothing changed yet
    EXPECT_EQ(a.GetDirtyMask(), AnimationState::kDirtyBindings);
    a.ClearDirtyMask();

    AnimationCurve longer = LinearCurve({{0.0f, 0.0f}, {3.0f, 1.0f}});
    m_Clip->SetCurve("", 23, PPtr<MonoScript>(), "b", &longer);
    AnimationEvent e;
    e.time = 0.5f;
    m_Clip->GetEventsForLoading().push_back(e);
    AnimationState::DidModifyClip(&*m_Clip, m_Clip->GetStateList());
    for (AnimationState* s : {&a, &b})
    {
        EXPECT_FLOAT_EQ(s->GetLength(), 3.0f);
        EXPECT_TRUE(s->HasFlag(AnimationState::kHasEvents));
        EXPECT_EQ(s->GetDirtyMask() & AnimationState::kDirtyBindings, AnimationState::kDirtyBindings);
    }
    EXPECT_FLOAT_EQ(a.GetStopTime(), 3.0f);

    AnimationState::DidModifyClip(nullptr, m_Clip->GetStateList());
    EXPECT_TRUE(m_Clip->GetStateList().IsEmpty());
    for (AnimationState* s : {&a, &b})
    {
        EXPECT_EQ(s->GetClip(), nullptr);
        EXPECT_FALSE(s->HasFlag(AnimationState::kHasEvents));
        EXPECT_FALSE(s->IsLinkedToClip());
    }
}

TEST_F(AnimationStateTest, DestroyedClipLeavesTheStatePlayingTimeWithoutEvents)
{
    const AnimationClipStateHook previous = GetAnimationClipStateHook();
    SetAnimationClipStateHook(&AnimationState::DidModifyClip);
    MakeClip(1.0f, {0.1f});
    AnimationState state;
    Start(state, kWrapLoop);
    m_Clip.Release();
    SetAnimationClipStateHook(previous);
    EXPECT_EQ(state.GetClip(), nullptr);
    EXPECT_FALSE(state.IsLinkedToClip());
    Step(state, 0.25);
    EXPECT_DOUBLE_EQ(state.GetTime(), 0.25);
    EXPECT_TRUE(s_Fired.empty());
}

// ------------------------------------------------------------------------- mixing transforms

class StateMixing : public BindingTest
{
protected:
    std::map<std::string, bool> Mixes(const AnimationState& state)
    {
        return {{"Root", state.ShouldMixTransform(*root->GetTransformPtr())},
                {"Arm", state.ShouldMixTransform(*arm->GetTransformPtr())},
                {"Hand", state.ShouldMixTransform(*hand->GetTransformPtr())}};
    }
};

TEST_F(StateMixing, EntriesLimitTheTransformsAnimated)
{
    AnimationState state;
    state.Init("Mix", nullptr, 0.0, kWrapLoop, false);
    EXPECT_EQ(Mixes(state), (std::map<std::string, bool>{{"Root", true}, {"Arm", true}, {"Hand", true}}));

    state.ClearDirtyMask();
    state.AddMixingTransform(*arm->GetTransformPtr(), true);
    EXPECT_EQ(state.GetDirtyMask(), AnimationState::kDirtyBindings);
    EXPECT_EQ(Mixes(state), (std::map<std::string, bool>{{"Root", false}, {"Arm", true}, {"Hand", true}}));

    AnimationState only;
    only.Init("Only", nullptr, 0.0, kWrapLoop, false);
    only.AddMixingTransform(*hand->GetTransformPtr(), false);
    EXPECT_EQ(Mixes(only), (std::map<std::string, bool>{{"Root", false}, {"Arm", false}, {"Hand", true}}));
    // A non-recursive entry on an ancestor does not reach the children.
    only.AddMixingTransform(*root->GetTransformPtr(), false);
    EXPECT_EQ(Mixes(only), (std::map<std::string, bool>{{"Root", true}, {"Arm", false}, {"Hand", true}}));
}

TEST_F(StateMixing, RemovingAnAbsentTransformIsReportedAndStillMarksTheBindings)
{
    AnimationState state;
    state.Init("Mix", nullptr, 0.0, kWrapLoop, false);
    state.AddMixingTransform(*arm->GetTransformPtr(), true);
    state.ClearDirtyMask();
    LogRecorder log;
    state.RemoveMixingTransform(*hand->GetTransformPtr());
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{
        "RemoveMixingTransform couldn't find transform 'Hand' in a list of mixing transforms. You can only remove "
        "transforms that have been added through AddMixingTransform"}));
    EXPECT_EQ(state.GetDirtyMask(), AnimationState::kDirtyBindings);
    state.ClearDirtyMask();
    state.RemoveMixingTransform(*arm->GetTransformPtr());
    EXPECT_EQ(log.Size(), 1u);
    EXPECT_EQ(state.GetDirtyMask(), AnimationState::kDirtyBindings);
    EXPECT_TRUE(state.ShouldMixTransform(*root->GetTransformPtr()));
}

// ----------------------------------------------------------------------------- damaged input

TEST_F(AnimationStateTest, UnsortedEventsKeepTheCursorInTheListAndFireEachAtMostOncePerUpdate)
{
    MakeClip(1.0f);
    for (float t : {0.9f, 0.1f, 0.5f, 0.3f})
    {
        AnimationEvent e;
        e.time = t;
        m_Clip->GetEventsForLoading().push_back(e);  // as a damaged file stores them
    }
    AnimationState state;
    Start(state, kWrapLoop);
    AnimationState::DidModifyClip(&*m_Clip, m_Clip->GetStateList());
    for (int i = 0; i < 12; ++i)
    {
        const size_t before = s_Fired.size();
        Step(state, 0.3);
        std::map<float, int> counts;
        for (size_t k = before; k < s_Fired.size(); ++k)
            EXPECT_EQ(++counts[s_Fired[k].time], 1) << "update " << i;
        EXPECT_GE(state.GetEventCursor(), -1);
        EXPECT_LE(state.GetEventCursor(), 4);
    }
}

TEST_F(AnimationStateTest, LoadingSortsTheEventsStably)
{
    MakeClip(1.0f);
    std::vector<std::pair<float, std::string>> stored = {{0.9f, "a"}, {0.1f, "b"}, {0.5f, "c"}, {0.1f, "d"}};
    for (const auto& s : stored)
    {
        AnimationEvent e;
        e.time = s.first;
        e.functionName = s.second;
        m_Clip->GetEventsForLoading().push_back(e);
    }
    m_Clip->AfterLoad(AwakeFromLoadMode(0));
    std::vector<std::string> names;
    for (const AnimationEvent& e : m_Clip->GetEvents())
        names.push_back(e.functionName);
    EXPECT_EQ(names, (std::vector<std::string>{"b", "d", "c", "a"}));
}

struct BadCase
{
    const char* name;
    double time;
    float speed;
    float rangeStart, rangeStop;  // the clip's curve keys
    int mode;
};
class StateBadInput : public AnimationStateTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(StateBadInput, UpdatesEndFireNothingTwiceAndWrapInsideTheRange)
{
    const BadCase& c = GetParam();
    AnimationCurve curve = LinearCurve({{c.rangeStart, 0.0f}, {c.rangeStop, 1.0f}});
    m_Clip->SetCurve("", 23, PPtr<MonoScript>(), "a", &curve);
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        AnimationEvent e;
        e.time = t;
        m_Clip->AddEvent(e);
    }
    AnimationState state;
    Start(state, c.mode, c.speed);
    state.SetTime(c.time);
    const float start = state.GetRangeStart(), stop = state.GetRangeStop();
    for (int i = 0; i < 20; ++i)
    {
        const size_t before = s_Fired.size();
        Step(state, 0.1);
        std::map<float, int> counts;
        for (size_t k = before; k < s_Fired.size(); ++k)
            EXPECT_EQ(++counts[s_Fired[k].time], 1) << "update " << i;
        const float w = state.GetWrappedTime();
        if (start <= stop && std::isfinite(state.GetTime()) && std::isfinite(state.GetSpeed()))
        {
            EXPECT_TRUE(std::isfinite(w)) << "update " << i;
            if (c.mode != kWrapDefault)
            {
                EXPECT_GE(w, start);
                EXPECT_LE(w, stop);
            }
        }
        else
            EXPECT_FALSE(std::isinf(w)) << "update " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StateBadInput, ::testing::Values(
    BadCase{"NaNTimeLoop", double(kNaN), 1.0f, 0.0f, 1.0f, kWrapLoop},
    BadCase{"NaNTimePingPong", double(kNaN), 1.0f, 0.0f, 1.0f, kWrapPingPong},
    BadCase{"NaNSpeedLoop", 0.0, kNaN, 0.0f, 1.0f, kWrapLoop},
    BadCase{"NaNSpeedOnce", 0.0, kNaN, 0.0f, 1.0f, kWrapOnce},
    BadCase{"InfiniteSpeedLoop", 0.0, kInf, 0.0f, 1.0f, kWrapLoop},
    BadCase{"InfiniteSpeedPingPong", 0.0, -kInf, 0.0f, 1.0f, kWrapPingPong},
    BadCase{"HugeTimeLoop", 1e30, 1.0f, 0.0f, 1.0f, kWrapLoop},
    BadCase{"EmptyRangeLoop", 0.0, 1.0f, 0.5f, 0.5f, kWrapLoop},
    BadCase{"EmptyRangePingPong", 0.0, -1.0f, 0.5f, 0.5f, kWrapPingPong}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// A damaged clip without curves whose events are stored out of order has a range that starts after
// it stops.
TEST_F(AnimationStateTest, InvertedRangeEndsEveryUpdateAndFiresEachEventAtMostOnce)
{
    for (float t : {0.9f, 0.5f, 0.1f})
    {
        AnimationEvent e;
        e.time = t;
        m_Clip->GetEventsForLoading().push_back(e);
    }
    m_Clip->ClipWasModified(false);
    AnimationState state;
    for (int mode : {kWrapDefault, kWrapLoop, kWrapPingPong, kWrapOnce, kWrapClampForever})
    {
        Start(state, mode);
        ASSERT_GT(state.GetRangeStart(), state.GetRangeStop());
        for (int i = 0; i < 8 && state.GetEnabled(); ++i)
        {
            const size_t before = s_Fired.size();
            Step(state, 0.3);
            std::map<float, int> counts;
            for (size_t k = before; k < s_Fired.size(); ++k)
                EXPECT_EQ(++counts[s_Fired[k].time], 1) << "mode " << mode << " update " << i;
            EXPECT_FALSE(std::isnan(state.GetWrappedTime()));
        }
    }
}
} // namespace AnimationStateTestsDetail

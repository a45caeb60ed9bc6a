// Time manager over a manual clock: the first frames after a reset, the branches of the frame
// update (clamped stall, tiny delta, real time, scaled), capture frame rate, pause changes, the
// fixed-step loop, the setters' clamps and refusals, and the delayed-call manager reading its time
// and frame count from the time manager.

#include "Runtime/Player/TimeManager.h"

#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
const double kFrame = 1.0 / 64.0;

class TimeManagerTest : public ::testing::Test
{
protected:
    TimeManagerTest() : m_Time(ManagerSlot::TimeManager) {}

    // Advances the clock, updates and runs the fixed-step loop; the number of steps.
    int Frame(double seconds = kFrame)
    {
        m_Clock.Advance(seconds);
        m_Time->Update();
        return RunFixedSteps();
    }
    int RunFixedSteps()
    {
        int steps = 0;
        while (m_Time->NextFixedStep())
            if (++steps > 20000000)
            {
                ADD_FAILURE() << "the fixed-step loop does not end";
                break;
            }
        return steps;
    }
    // The reset frame and the first-frame step after it, both on the default 0.02.
    void SkipFirstFrames()
    {
        Frame();
        Frame();
    }
    double Now() const { return m_Time->GetCurTime(); }

    ManualClock m_Clock;
    ScopedManager<TimeManager> m_Time;
};
}

TEST_F(TimeManagerTest, TheFirstUpdateAfterAResetLeavesTimeAtZeroAndRunsOneFixedStepThere)
{
    m_Clock.Advance(3.0);
    m_Time->Update();
    EXPECT_EQ(Now(), 0.0);
    EXPECT_EQ(m_Time->GetFrameCount(), 1);
    ASSERT_TRUE(m_Time->NextFixedStep());
    EXPECT_TRUE(m_Time->IsInsideFixedStep());
    EXPECT_EQ(m_Time->GetFixedTime(), 0.0);
    EXPECT_EQ(m_Time->GetCurTime(), 0.0);
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f);  // the fixed clock is visible inside the step
    EXPECT_FALSE(m_Time->NextFixedStep());
    EXPECT_FALSE(m_Time->IsInsideFixedStep());
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f);  // the frame clock's reset delta while playing
    EXPECT_FLOAT_EQ(m_Time->GetInverseDeltaTime(), 50.0f);
}

TEST_F(TimeManagerTest, TheSecondFrameAdvancesOnePauseStepAndSmoothingTakesTheFirstDeltaAsIs)
{
    Frame();
    m_Clock.Advance(5.0);
    m_Time->Update();  // the first-frame flag set by the reset
    EXPECT_DOUBLE_EQ(Now(), double(0.02f));
    EXPECT_EQ(m_Time->GetSmoothDeltaTime(), m_Time->GetDeltaTime());
    EXPECT_EQ(m_Time->GetFrameClock().smoothingWarmup, 0.0f);

    Frame(0.05);
    const float first = m_Time->GetDeltaTime();
    EXPECT_NEAR(first, 0.05f, 1e-6f);
    EXPECT_EQ(m_Time->GetSmoothDeltaTime(), first);  // weight 0.2 after the warm-up was cleared

    Frame(0.01);
    const float second = m_Time->GetDeltaTime();
    const float k = 0.2f / (0.2f * 0.8f + 0.2f);
    EXPECT_FLOAT_EQ(m_Time->GetSmoothDeltaTime(), second * k + (1.0f - k) * first);
}

namespace
{
struct ScaleCase
{
    const char* name;
    float timeScale;
    double elapsed;
    double expectedAdvance;
    int minimumSteps;
    int maximumSteps;
};

class TimeManagerFrameBranch : public TimeManagerTest, public ::testing::WithParamInterface<ScaleCase>
{
};

// 1/64 + 2^-31 is exact in a double but not in a float: the real-time branch keeps it, the scaled
// branch rounds it to 1/64.
const double kOddFrame = 1.0 / 64.0 + std::ldexp(1.0, -31);
// Time differences are compared to within the rounding of clock values near 1000 s.
const double kTimeTolerance = 1e-12;
}

TEST_P(TimeManagerFrameBranch, AdvancesTheFrameClockByTheBranchesRule)
{
    const ScaleCase& c = GetParam();
    Time::SetTimeScale(*m_Time, c.timeScale);
    SkipFirstFrames();
    Frame();
    for (int frame = 0; frame < 3; ++frame)
    {
        const double before = Now();
        const int steps = Frame(c.elapsed);
        EXPECT_NEAR(Now() - before, c.expectedAdvance, kTimeTolerance) << frame;
        EXPECT_GE(steps, c.minimumSteps);
        EXPECT_LE(steps, c.maximumSteps);
        EXPECT_EQ(m_Time->GetFixedTime() <= Now(), true);
        EXPECT_GT(m_Time->GetFixedTime() + 0.02f, Now());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Branches, TimeManagerFrameBranch,
    ::testing::Values(
        // A stall is clamped to the maximum timestep times the scale.
        ScaleCase{"StallAtScale1", 1.0f, 2.0, double(0.33333334f), 16, 17},
        ScaleCase{"StallAtScaleHalf", 0.5f, 2.0, double(0.33333334f * 0.5f), 8, 9},
        ScaleCase{"StallAtScale2", 2.0f, 2.0, double(0.33333334f * 2.0f), 33, 34},
        // Time scale 0: the frame clock stands still, no fixed step runs.
        ScaleCase{"ScaleZero", 0.0f, kFrame, 0.0, 0, 0},
        ScaleCase{"ScaleZeroStall", 0.0f, 2.0, 0.0, 0, 0},
        // Within 0.000001 of 1 the frame clock follows real time exactly.
        ScaleCase{"ScaleNearOne", 1.0000005f, kOddFrame, kOddFrame, 0, 1},
        ScaleCase{"ScaleOne", 1.0f, kOddFrame, kOddFrame, 0, 1},
        // Otherwise the float product of the delta and the scale.
        ScaleCase{"ScaleOnePointZeroOne", 1.01f, kOddFrame, double(float(kOddFrame) * 1.01f), 0, 1},
        ScaleCase{"ScaleThree", 3.0f, 0.1, double(float(0.1) * 3.0f), 14, 16},
        // Below 0.00001 the frame advances by the scale times 0.00001.
        ScaleCase{"TinyDelta", 1.0f, 0.000001, double(1.0f * 0.00001f), 0, 1}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

TEST_F(TimeManagerTest, TimeScaleZeroGivesDeltaZeroAndInverseOne)
{
    Time::SetTimeScale(*m_Time, 0.0f);
    m_Clock.Advance(kFrame);
    m_Time->Update();
    EXPECT_EQ(RunFixedSteps(), 1);  // the step after the reset, at time 0
    int steps = 0;
    for (int frame = 0; frame < 100; ++frame)
    {
        steps += Frame(frame % 2 ? 0.0 : kFrame);
        EXPECT_EQ(m_Time->GetDeltaTime(), 0.0f);
        EXPECT_EQ(m_Time->GetInverseDeltaTime(), 1.0f);
    }
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(Now(), 0.0);
    EXPECT_EQ(m_Time->GetFrameCount(), 101);
}

namespace
{
class TimeManagerCapture : public TimeManagerTest, public ::testing::WithParamInterface<float>
{
};
}

TEST_P(TimeManagerCapture, ThirtyFramesPerSecondAdvanceExactlyOneThirtiethTimesTheScale)
{
    Time::SetTimeScale(*m_Time, GetParam());
    m_Time->SetCaptureFramerate(30);
    const double step = double((1.0f / 30.0f) * GetParam());
    for (double elapsed : {0.0, kFrame, 2.0, 0.5, 100.0})
    {
        const double before = Now();
        Frame(elapsed);
        EXPECT_NEAR(Now() - before, step, 1e-12) << elapsed;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, TimeManagerCapture, ::testing::Values(1.0f, 0.5f, 2.0f, 0.0f));

TEST_F(TimeManagerTest, APauseChangeAdvancesExactlyOnePauseStepAndRealTimeRunsWhilePaused)
{
    Time::SetTimeScale(*m_Time, 0.5f);
    SkipFirstFrames();
    Frame();
    const double time = Now();
    const double realtime = m_Time->GetRealtimeSinceStartup();
    m_Time->MarkPauseChange();
    m_Clock.Advance(30.0);  // paused: no frames run
    EXPECT_DOUBLE_EQ(m_Time->GetRealtimeSinceStartup() - realtime, 30.0);
    EXPECT_EQ(Now(), time);
    m_Time->MarkPauseChange();
    Frame(0.25);
    EXPECT_NEAR(Now() - time, double(0.02f * 0.5f), 1e-12);
    EXPECT_EQ(m_Time->GetFrameClock().smoothingWarmup, 0.0f);
    // The frame after it measures from the resumed clock, not from before the pause.
    const double resumed = Now();
    Frame(kFrame);
    EXPECT_NEAR(Now() - resumed, double(float(kFrame) * 0.5f), 1e-12);
}

TEST_F(TimeManagerTest, UnscaledTimeAndSceneLoadOffsetFollowTheClock)
{
    SkipFirstFrames();
    Frame();
    m_Clock.Advance(0.5);
    m_Time->Update();
    EXPECT_NEAR(m_Time->GetUnscaledDeltaTime(), 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(m_Time->GetRealtimeAtFrameStart(), m_Time->GetRealtimeSinceStartup());
    m_Time->NoteSceneLoaded();
    EXPECT_EQ(m_Time->GetTimeSinceSceneLoad(), 0.0);
    EXPECT_TRUE(m_Time->IsFirstFrameAfterReset());
    const double loaded = Now();
    Frame(1.0);
    EXPECT_EQ(Now(), loaded);  // the scene's first frame does not move time
    Frame(1.0);                // then the first-frame step
    EXPECT_DOUBLE_EQ(m_Time->GetTimeSinceSceneLoad(), double(0.02f));
}

namespace
{
struct FixedStepCase
{
    const char* name;
    float value;
    float expectedFixed;
    float expectedMaximum;
    bool refused;
};

class TimeManagerFixedDeltaTime : public TimeManagerTest, public ::testing::WithParamInterface<FixedStepCase>
{
};
}

TEST_P(TimeManagerFixedDeltaTime, IsClampedOrRefused)
{
    const FixedStepCase& c = GetParam();
    LogRecorder log;
    Time::SetFixedDeltaTime(*m_Time, c.value);
    EXPECT_EQ(m_Time->GetFixedDeltaTime(), c.expectedFixed);
    EXPECT_EQ(m_Time->GetFixedClock().smoothDeltaTime, c.expectedFixed);
    EXPECT_EQ(m_Time->GetFixedClock().inverseDeltaTime, 1.0f / c.expectedFixed);
    EXPECT_EQ(m_Time->GetMaximumDeltaTime(), c.expectedMaximum);
    EXPECT_EQ(log.Count("Time.fixedDeltaTime needs to be a finite number."), c.refused ? 1u : 0u);
    SkipFirstFrames();
    EXPECT_LT(Frame(kFrame), 200);
}

INSTANTIATE_TEST_SUITE_P(
    Values, TimeManagerFixedDeltaTime,
    ::testing::Values(FixedStepCase{"Zero", 0.0f, 0.0001f, 0.33333334f, false},
                      FixedStepCase{"Negative", -1.0f, 0.0001f, 0.33333334f, false},
                      FixedStepCase{"Twenty", 20.0f, 10.0f, 10.0f, false},
                      FixedStepCase{"Half", 0.5f, 0.5f, 0.5f, false},
                      FixedStepCase{"Common", 0.01f, 0.01f, 0.33333334f, false},
                      FixedStepCase{"NaN", std::nanf(""), 0.02f, 0.33333334f, true},
                      FixedStepCase{"Infinity", std::numeric_limits<float>::infinity(), 0.02f, 0.33333334f, true},
                      FixedStepCase{"MinusInfinity", -std::numeric_limits<float>::infinity(), 0.02f, 0.33333334f,
                                    true}),
    [](const ::testing::TestParamInfo<FixedStepCase>& info) { return std::string(info.param.name); });

TEST_F(TimeManagerTest, TheMaximumDeltaTimeNeverFallsBelowTheFixedTimestepAndRefusesNonFiniteValues)
{
    LogRecorder log;
    m_Time->SetMaximumDeltaTime(0.01f);
    EXPECT_EQ(m_Time->GetMaximumDeltaTime(), 0.02f);
    m_Time->SetMaximumDeltaTime(1.5f);
    EXPECT_EQ(m_Time->GetMaximumDeltaTime(), 1.5f);
    m_Time->SetMaximumDeltaTime(std::nanf(""));
    m_Time->SetMaximumDeltaTime(std::numeric_limits<float>::infinity());
    EXPECT_EQ(m_Time->GetMaximumDeltaTime(), 1.5f);
    EXPECT_EQ(log.Count("Time.maximumDeltaTime needs to be a finite number."), 2u);
}

namespace
{
struct TimeScaleCase
{
    float value;
    bool stored;
};

class TimeManagerTimeScale : public TimeManagerTest, public ::testing::WithParamInterface<TimeScaleCase>
{
};
}

TEST_P(TimeManagerTimeScale, IsStoredInsideZeroToHundredAndRefusedOtherwise)
{
    LogRecorder log;
    Time::SetTimeScale(*m_Time, 0.25f);
    Time::SetTimeScale(*m_Time, GetParam().value);
    if (GetParam().stored)
        EXPECT_EQ(m_Time->GetTimeScale(), GetParam().value);
    else
        EXPECT_EQ(m_Time->GetTimeScale(), 0.25f);
    EXPECT_EQ(log.Count("Time.timeScale is out of range. Needs to be between 0 and 100."),
              GetParam().stored ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Values, TimeManagerTimeScale,
                         ::testing::Values(TimeScaleCase{0.0f, true}, TimeScaleCase{100.0f, true},
                                           TimeScaleCase{1.5f, true}, TimeScaleCase{-0.001f, false},
                                           TimeScaleCase{100.001f, false}, TimeScaleCase{std::nanf(""), false},
                                           TimeScaleCase{std::numeric_limits<float>::infinity(), false}));

TEST(InverseOrOne, IsOneAtOrBelowTheTinyDelta)
{
    EXPECT_EQ(InverseOrOne(0.0f), 1.0f);
    EXPECT_EQ(InverseOrOne(0.00001f), 1.0f);
    EXPECT_EQ(InverseOrOne(-3.0f), 1.0f);
    EXPECT_EQ(InverseOrOne(0.5f), 2.0f);
}

// The landed delayed-call cases again, with the time manager as the clock.
namespace
{
int s_DelayedRuns = 0;
void CountDelayedRun(Object*, void*) { ++s_DelayedRuns; }

class DelayedCallsOverTheTimeManager : public TimeManagerTest
{
protected:
    DelayedCallsOverTheTimeManager() : m_Calls(ManagerSlot::DelayedCallManager)
    {
        s_DelayedRuns = 0;
        m_Target = Object::Produce(ClassID::EditorExtension, 0, kMemBaseObject, kCreateObjectDefault);
    }
    ~DelayedCallsOverTheTimeManager() override { DeleteObjectLocked(m_Target); }

    ScopedManager<DelayedCallManager> m_Calls;
    Object* m_Target;
};
}

TEST_F(DelayedCallsOverTheTimeManager, ARepeatingCallAdvancesByItsRateOnGameTime)
{
    m_Time->SetCaptureFramerate(4);  // 0.25 s of game time per frame
    m_Calls->CallDelayed(&CountDelayedRun, m_Target->GetInstanceID(), 1.0f, nullptr, 0.5f, nullptr,
                         DelayedCallManager::kRunDynamicFrameRate);
    for (int frame = 0; frame < 8; ++frame)
    {
        Frame(100.0);  // real time plays no part while capturing
        m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    }
    EXPECT_EQ(Now(), 2.0);
    EXPECT_EQ(s_DelayedRuns, 3);  // due at 1.0, 1.5 and 2.0
}

TEST_F(DelayedCallsOverTheTimeManager, ANextFrameCallWaitsForTheTimeManagersNextFrame)
{
    SkipFirstFrames();
    m_Calls->CallDelayed(&CountDelayedRun, m_Target->GetInstanceID(), 0.0f, nullptr, 0.0f, nullptr,
                         DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame);
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(s_DelayedRuns, 0);
    Frame();
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(s_DelayedRuns, 1);
}

TEST(DelayedCallClock, ReadsZeroWithoutATimeManager)
{
    ASSERT_EQ(GetTimeManagerPtr(), nullptr);
    ScopedManager<DelayedCallManager> calls(ManagerSlot::DelayedCallManager);
    Object* target = Object::Produce(ClassID::EditorExtension, 0, kMemBaseObject, kCreateObjectDefault);
    s_DelayedRuns = 0;
    calls->CallDelayed(&CountDelayedRun, target->GetInstanceID(), 0.5f, nullptr, 0.0f, nullptr,
                       DelayedCallManager::kRunDynamicFrameRate);
    calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(s_DelayedRuns, 0);
    DeleteObjectLocked(target);
}

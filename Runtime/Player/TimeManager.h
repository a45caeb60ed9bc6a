#pragma once

// Class 5, the global manager that owns the engine's clocks (slot 7): the frame clock that advances
// once per frame, the fixed-step clock that the fixed-update phase steps through until it has
// caught up with the frame clock, and the unscaled real-time clock. It turns the monotonic system
// clock into scaled, clamped and smoothed times. Stored settings: "Fixed Timestep", "Maximum
// Allowed Timestep", "m_TimeScale". Main thread only.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/GameManager.h"

// 1 / x when x is above 0.00001, else 1.
float InverseOrOne(float x);

// The system clock the time manager reads, in seconds. Null restores GetTimeSinceStartup; tests
// and hosts with a virtual clock install their own.
typedef double (*TimeManagerClock)();
void SetTimeManagerClock(TimeManagerClock clock);

class TimeManager;

namespace Time
{
// Clamped to [0.0001, 10]; a value that is not finite is refused with an error. Raises the
// maximum timestep to the value when it is below.
void SetFixedDeltaTime(TimeManager& manager, float value);
// 0..100; anything else is refused with an error.
void SetTimeScale(TimeManager& manager, float value);
}

class TimeManager : public GlobalGameManager
{
    VOREL_OBJECT_CLASS(TimeManager, GlobalGameManager)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    struct TimeHolder
    {
        double currentTime;
        double previousTime;
        float deltaTime;
        float smoothDeltaTime;
        float smoothingWarmup;  // 0 after a reset, tends to 1
        float inverseDeltaTime;
    };

    static constexpr float kDefaultFixedTimestep = 0.02f;
    static constexpr float kDefaultMaximumTimestep = 0.33333334f;

    // All fields 0, then time scale 1, fixed timestep 0.02, maximum timestep 1/3, then ResetClocks.
    TimeManager(MemoryLabel label, ObjectCreationMode mode);

    void AfterLoad(AwakeFromLoadMode mode) override;
    // Replaces stored values that would stop the fixed-step loop from ending: a non-finite fixed
    // timestep becomes 0.02, then it is clamped to [0.0001, 10]; a non-finite maximum becomes the
    // fixed timestep and a smaller one is raised to it; a time scale outside 0..100 is clamped
    // into it (not a number: 1).
    void CheckConsistency() override;

    // Advances the frame clock; once per frame.
    virtual void Update();
    // True while one more fixed step is to run this frame (the fixed clock has then advanced).
    bool NextFixedStep();
    void ResetClocks();
    void AdvanceFrameClockTo(double time);
    // The next Update advances by exactly 0.02 * time scale.
    void MarkPauseChange() { m_JustResumed = true; }
    // Restarts the time since the scene load; the next Update is a first frame.
    void NoteSceneLoaded();

    // The larger of the value and the fixed timestep; a value that is not finite is refused.
    void SetMaximumDeltaTime(float value);
    void SetCaptureFramerate(int value) { m_CaptureFramerate = value; }

    double GetRealtimeSinceStartup() const;
    double GetCurTime() const { return m_VisibleClock.currentTime; }
    double GetTimeSinceSceneLoad() const { return m_VisibleClock.currentTime + m_SceneLoadOffset; }
    float GetDeltaTime() const { return m_VisibleClock.deltaTime; }
    float GetSmoothDeltaTime() const { return m_VisibleClock.smoothDeltaTime; }
    float GetInverseDeltaTime() const { return m_VisibleClock.inverseDeltaTime; }
    double GetFixedTime() const { return m_FixedClock.currentTime; }
    float GetFixedDeltaTime() const { return m_FixedClock.deltaTime; }
    float GetMaximumDeltaTime() const { return m_MaximumAllowedTimestep; }
    float GetTimeScale() const { return m_TimeScale; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderedFrameCount() const { return m_RenderedFrameCount; }
    int GetCaptureFramerate() const { return m_CaptureFramerate; }
    double GetRealtimeAtFrameStart() const { return m_RealtimeAtFrameStart; }
    double GetUnscaledDeltaTime() const { return m_UnscaledDeltaTime; }
    bool IsInsideFixedStep() const { return m_InsideFixedStep; }
    bool IsFirstFrameAfterReset() const { return m_JustReset; }

    const TimeHolder& GetFrameClock() const { return m_FrameClock; }
    const TimeHolder& GetFixedClock() const { return m_FixedClock; }
    const TimeHolder& GetVisibleClock() const { return m_VisibleClock; }

private:
    friend void Time::SetFixedDeltaTime(TimeManager& manager, float value);
    friend void Time::SetTimeScale(TimeManager& manager, float value);

    void SmoothFrameDelta();
    void SetFixedTimestepFields(float value);

    TimeHolder m_FixedClock;
    TimeHolder m_FrameClock;
    TimeHolder m_VisibleClock;
    bool m_JustReset;
    bool m_JustResumed;
    bool m_FixedJustReset;
    int m_FrameCount;
    int m_RenderedFrameCount;
    int m_CaptureFramerate;
    double m_GameClockBase;
    double m_ResetClockValue;
    double m_SceneLoadOffset;
    double m_RealtimeAtFrameStart;
    double m_UnscaledDeltaTime;
    bool m_InsideFixedStep;
    float m_TimeScale;
    float m_MaximumAllowedTimestep;
};

template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsReading)
    {
        float fixedTimestep = 0.0f, maximumTimestep = 0.0f, timeScale = 0.0f;
        transfer.Transfer(fixedTimestep, "Fixed Timestep", 0x800);
        transfer.Transfer(maximumTimestep, "Maximum Allowed Timestep", 0x800);
        transfer.Transfer(timeScale, "m_TimeScale", 0x800);
        // Truncated data leaves the settings as they were.
        if (transfer.IsCorrupted())
        {
            VOREL_ERROR_OBJECT("TimeManager data is corrupted: the time settings are left unchanged", GetInstanceID());
            return;
        }
        m_FixedClock.deltaTime = fixedTimestep;
        m_MaximumAllowedTimestep = maximumTimestep;
        m_TimeScale = timeScale;
    }
    else
    {
        transfer.Transfer(m_FixedClock.deltaTime, "Fixed Timestep", 0x800);
        transfer.Transfer(m_MaximumAllowedTimestep, "Maximum Allowed Timestep", 0x800);
        transfer.Transfer(m_TimeScale, "m_TimeScale", 0x800);
    }
}

// The manager of slot 7, or null.
TimeManager* GetTimeManagerPtr();
TimeManager& GetTimeManager();

// Installs the time manager of slot 7 as the delayed-call manager's clock (time and frame count;
// 0 while there is none) and removes it.
void InstallTimeManagerFrameClock();
void RemoveTimeManagerFrameClock();

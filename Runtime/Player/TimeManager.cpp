#include "Runtime/Player/TimeManager.h"

#include "Runtime/HostServices/PlatformUtilities.h"
#include "Runtime/Objects/DelayedCallManager.h"

#include <cmath>

namespace
{
TimeManagerClock s_TimeManagerClock = &GetTimeSinceStartup;

double ReadTimeManagerClock() { return s_TimeManagerClock(); }

const float kMinimumFixedTimestep = 0.0001f;
const float kMaximumFixedTimestep = 10.0f;
const float kPauseStep = 0.02f;
const float kTinyDelta = 0.00001f;

double DelayedCallClockTime()
{
    const TimeManager* manager = GetTimeManagerPtr();
    return manager ? manager->GetCurTime() : 0.0;
}

int DelayedCallClockFrame()
{
    const TimeManager* manager = GetTimeManagerPtr();
    return manager ? manager->GetFrameCount() : 0;
}
}

float InverseOrOne(float x) { return x > kTinyDelta ? 1.0f / x : 1.0f; }

void SetTimeManagerClock(TimeManagerClock clock) { s_TimeManagerClock = clock ? clock : &GetTimeSinceStartup; }

TimeManager::TimeManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_FixedClock()
    , m_FrameClock()
    , m_VisibleClock()
    , m_JustReset(false)
    , m_JustResumed(false)
    , m_FixedJustReset(false)
    , m_FrameCount(0)
    , m_RenderedFrameCount(0)
    , m_CaptureFramerate(0)
    , m_GameClockBase(0.0)
    , m_ResetClockValue(0.0)
    , m_SceneLoadOffset(0.0)
    , m_RealtimeAtFrameStart(0.0)
    , m_UnscaledDeltaTime(0.0)
    , m_InsideFixedStep(false)
    , m_TimeScale(1.0f)
    , m_MaximumAllowedTimestep(kDefaultMaximumTimestep)
{
    SetFixedTimestepFields(kDefaultFixedTimestep);
    ResetClocks();
}

void TimeManager::SetFixedTimestepFields(float value)
{
    m_FixedClock.deltaTime = value;
    m_FixedClock.smoothDeltaTime = value;
    m_FixedClock.inverseDeltaTime = 1.0f / value;
}

void TimeManager::ResetClocks()
{
    m_FrameClock.currentTime = m_FrameClock.previousTime = 0.0;
    if (IsWorldPlaying())
    {
        m_FrameClock.deltaTime = 0.02f;
        m_FrameClock.inverseDeltaTime = 50.0f;
    }
    else
        m_FrameClock.deltaTime = m_FrameClock.inverseDeltaTime = 0.0f;
    m_FrameClock.smoothDeltaTime = m_FrameClock.smoothingWarmup = 0.0f;

    m_FixedClock.currentTime = m_FixedClock.previousTime = 0.0;
    m_FixedClock.inverseDeltaTime = 1.0f / m_FixedClock.deltaTime;

    m_VisibleClock = m_FrameClock;
    m_JustReset = m_JustResumed = m_FixedJustReset = true;
    m_FrameCount = m_RenderedFrameCount = 0;
    m_GameClockBase = m_ResetClockValue = ReadTimeManagerClock();
    m_CaptureFramerate = 0;
    m_SceneLoadOffset = m_RealtimeAtFrameStart = m_UnscaledDeltaTime = 0.0;
}

void TimeManager::SmoothFrameDelta()
{
    TimeHolder& clock = m_FrameClock;
    const float delta = clock.deltaTime;
    clock.inverseDeltaTime = InverseOrOne(delta);
    clock.smoothingWarmup = clock.smoothingWarmup * 0.8f + 0.2f;
    const float k = 0.2f / clock.smoothingWarmup;
    clock.smoothDeltaTime = delta * k + (1.0f - k) * clock.smoothDeltaTime;
}

void TimeManager::AdvanceFrameClockTo(double time)
{
    m_FrameClock.previousTime = m_FrameClock.currentTime;
    m_FrameClock.currentTime = time;
    m_FrameClock.deltaTime = float(time - m_FrameClock.previousTime);
    SmoothFrameDelta();
    m_VisibleClock = m_FrameClock;
    m_GameClockBase = ReadTimeManagerClock() - time;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderedFrameCount;
    if (m_CaptureFramerate >= 1)
    {
        AdvanceFrameClockTo(m_FrameClock.currentTime + (1.0f / float(m_CaptureFramerate)) * m_TimeScale);
        return;
    }
    if (m_JustReset)
    {
        m_JustReset = false;
        return;
    }
    if (m_JustResumed)
    {
        m_JustResumed = false;
        AdvanceFrameClockTo(m_FrameClock.currentTime + kPauseStep * m_TimeScale);
        m_VisibleClock.smoothingWarmup = 0.0f;
        m_FrameClock.smoothingWarmup = 0.0f;
        return;
    }

    const double now = ReadTimeManagerClock();
    const double realtime = now - m_ResetClockValue;
    m_UnscaledDeltaTime = realtime - m_RealtimeAtFrameStart;
    m_RealtimeAtFrameStart = realtime;

    const double gameTime = now - m_GameClockBase;
    const double delta = gameTime - m_FrameClock.currentTime;
    if (delta > m_MaximumAllowedTimestep)
        AdvanceFrameClockTo(m_FrameClock.currentTime + m_MaximumAllowedTimestep * m_TimeScale);
    else if (delta < kTinyDelta)
        AdvanceFrameClockTo(m_FrameClock.currentTime + m_TimeScale * kTinyDelta);
    else if (std::fabs(m_TimeScale - 1.0f) < 0.000001f)
    {
        // Real time exactly, without re-basing the game clock.
        m_FrameClock.previousTime = m_FrameClock.currentTime;
        m_FrameClock.currentTime = gameTime;
        m_FrameClock.deltaTime = float(delta);
        SmoothFrameDelta();
        m_VisibleClock = m_FrameClock;
    }
    else
        AdvanceFrameClockTo(m_FrameClock.currentTime + float(delta) * m_TimeScale);
}

bool TimeManager::NextFixedStep()
{
    const double next = m_FixedClock.currentTime + m_FixedClock.deltaTime;
    if (next > m_FrameClock.currentTime && !m_FixedJustReset)
    {
        m_VisibleClock = m_FrameClock;
        m_InsideFixedStep = false;
        return false;
    }
    m_FixedClock.previousTime = m_FixedClock.currentTime;
    if (!m_FixedJustReset)
        m_FixedClock.currentTime = next;
    m_VisibleClock = m_FixedClock;
    m_InsideFixedStep = true;
    m_FixedJustReset = false;
    return true;
}

void TimeManager::NoteSceneLoaded()
{
    m_SceneLoadOffset = -m_FrameClock.currentTime;
    m_JustReset = true;
    m_JustResumed = true;
}

double TimeManager::GetRealtimeSinceStartup() const { return ReadTimeManagerClock() - m_ResetClockValue; }

void Time::SetFixedDeltaTime(TimeManager& manager, float value)
{
    if (!std::isfinite(value))
    {
        VOREL_ERROR("Time.fixedDeltaTime needs to be a finite number.");
        return;
    }
    value = std::min(std::max(value, kMinimumFixedTimestep), kMaximumFixedTimestep);
    manager.SetFixedTimestepFields(value);
    if (manager.m_MaximumAllowedTimestep < value)
        manager.m_MaximumAllowedTimestep = value;
}

void Time::SetTimeScale(TimeManager& manager, float value)
{
    if (value >= 0.0f && value <= 100.0f)
        manager.m_TimeScale = value;
    else
        VOREL_ERROR("Time.timeScale is out of range. Needs to be between 0 and 100.");
}

void TimeManager::SetMaximumDeltaTime(float value)
{
    if (!std::isfinite(value))
    {
        VOREL_ERROR("Time.maximumDeltaTime needs to be a finite number.");
        return;
    }
    m_MaximumAllowedTimestep = std::max(value, m_FixedClock.deltaTime);
}

void TimeManager::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    m_FixedClock.inverseDeltaTime = 1.0f / m_FixedClock.deltaTime;
    m_FixedClock.smoothDeltaTime = m_FixedClock.deltaTime;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    float fixedTimestep = m_FixedClock.deltaTime;
    if (!std::isfinite(fixedTimestep))
        fixedTimestep = kDefaultFixedTimestep;
    m_FixedClock.deltaTime = std::min(std::max(fixedTimestep, kMinimumFixedTimestep), kMaximumFixedTimestep);
    if (!std::isfinite(m_MaximumAllowedTimestep) || m_MaximumAllowedTimestep < m_FixedClock.deltaTime)
        m_MaximumAllowedTimestep = m_FixedClock.deltaTime;
    if (std::isnan(m_TimeScale))
        m_TimeScale = 1.0f;
    m_TimeScale = std::min(std::max(m_TimeScale, 0.0f), 100.0f);
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(TimeManager)
VOREL_IMPLEMENT_CLASS(TimeManager, &InstallTimeManagerFrameClock, nullptr, &RemoveTimeManagerFrameClock)

TimeManager* GetTimeManagerPtr()
{
    return static_cast<TimeManager*>(GetManagerFromContext(ManagerSlot::TimeManager));
}

TimeManager& GetTimeManager() { return *GetTimeManagerPtr(); }

void InstallTimeManagerFrameClock()
{
    const FrameClock clock = {&DelayedCallClockTime, &DelayedCallClockFrame};
    SetDelayedCallClock(&clock);
}

void RemoveTimeManagerFrameClock() { SetDelayedCallClock(nullptr); }

// Bodies of the VorelEngine.Time internal calls over the time manager. The getters are raw (plain
// reads; 0 before the manager exists); the setters log refused values and are regular.

#include "Runtime/Player/TimeManager.h"

#include "ICallPrototypes.gen.h"

namespace
{
template<class Read>
auto ReadTime(Read read) -> decltype(read(*GetTimeManagerPtr()))
{
    const TimeManager* manager = GetTimeManagerPtr();
    return manager ? read(*manager) : decltype(read(*manager))();
}
}

float ICall_VorelEngine_Time_get_time() { return ReadTime([](const TimeManager& m) { return float(m.GetCurTime()); }); }
float ICall_VorelEngine_Time_get_timeSinceLevelLoad()
{
    // Frame time plus the level-load offset, summed in double precision and rounded once.
    return ReadTime([](const TimeManager& m) { return float(m.GetTimeSinceSceneLoad()); });
}
float ICall_VorelEngine_Time_get_deltaTime() { return ReadTime([](const TimeManager& m) { return m.GetDeltaTime(); }); }
float ICall_VorelEngine_Time_get_fixedTime() { return ReadTime([](const TimeManager& m) { return float(m.GetFixedTime()); }); }
float ICall_VorelEngine_Time_get_unscaledTime()
{
    return ReadTime([](const TimeManager& m) { return float(m.GetRealtimeAtFrameStart()); });
}
float ICall_VorelEngine_Time_get_unscaledDeltaTime()
{
    return ReadTime([](const TimeManager& m) { return float(m.GetUnscaledDeltaTime()); });
}
float ICall_VorelEngine_Time_get_fixedDeltaTime() { return ReadTime([](const TimeManager& m) { return m.GetFixedDeltaTime(); }); }
float ICall_VorelEngine_Time_get_maximumDeltaTime() { return ReadTime([](const TimeManager& m) { return m.GetMaximumDeltaTime(); }); }
float ICall_VorelEngine_Time_get_smoothDeltaTime() { return ReadTime([](const TimeManager& m) { return m.GetSmoothDeltaTime(); }); }
float ICall_VorelEngine_Time_get_timeScale() { return ReadTime([](const TimeManager& m) { return m.GetTimeScale(); }); }
int32_t ICall_VorelEngine_Time_get_frameCount() { return ReadTime([](const TimeManager& m) { return int32_t(m.GetFrameCount()); }); }
int32_t ICall_VorelEngine_Time_get_renderedFrameCount()
{
    return ReadTime([](const TimeManager& m) { return int32_t(m.GetRenderedFrameCount()); });
}
float ICall_VorelEngine_Time_get_realtimeSinceStartup()
{
    return ReadTime([](const TimeManager& m) { return float(m.GetRealtimeSinceStartup()); });
}
int32_t ICall_VorelEngine_Time_get_captureFramerate()
{
    return ReadTime([](const TimeManager& m) { return int32_t(m.GetCaptureFramerate()); });
}

void ICall_VorelEngine_Time_set_fixedDeltaTime(float value)
{
    if (TimeManager* manager = GetTimeManagerPtr())
        Time::SetFixedDeltaTime(*manager, value);
}

void ICall_VorelEngine_Time_set_maximumDeltaTime(float value)
{
    if (TimeManager* manager = GetTimeManagerPtr())
        manager->SetMaximumDeltaTime(value);
}

void ICall_VorelEngine_Time_set_timeScale(float value)
{
    if (TimeManager* manager = GetTimeManagerPtr())
        Time::SetTimeScale(*manager, value);
}

void ICall_VorelEngine_Time_set_captureFramerate(int32_t value)
{
    if (TimeManager* manager = GetTimeManagerPtr())
        manager->SetCaptureFramerate(value);
}

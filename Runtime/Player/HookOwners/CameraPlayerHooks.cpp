#include "Runtime/Player/HookOwners/CameraPlayerHooks.h"
#include "Runtime/Player/HookOwners/RenderManagerPlayerHooks.h"

#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/TimeManager.h"

namespace CameraPlayerHooksDetail
{
int PlayerRenderingPath()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings ? settings->m_RenderingPath : 1;
}

int QualityAntiAliasing()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality ? quality->GetCurrent().antiAliasing : 0;
}

bool QualitySoftParticles()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality ? quality->GetCurrent().softParticles : false;
}

double CurrentTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetCurTime() : 0.0;
}

float InverseDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetInverseDeltaTime() : 0.0f;
}
double TimeSinceSceneLoad()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetTimeSinceSceneLoad() : 0.0;
}

float DeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetDeltaTime() : 0.0f;
}

float SmoothDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetSmoothDeltaTime() : 0.0f;
}
} // namespace CameraPlayerHooksDetail

void RegisterCameraPlayerHooks()
{
    CameraServices& services = GetCameraServices();
    services.GetPlayerRenderingPath = &CameraPlayerHooksDetail::PlayerRenderingPath;
    services.GetQualityAntiAliasing = &CameraPlayerHooksDetail::QualityAntiAliasing;
    services.GetQualitySoftParticles = &CameraPlayerHooksDetail::QualitySoftParticles;
    services.GetCurrentTime = &CameraPlayerHooksDetail::CurrentTime;
    services.GetInverseDeltaTime = &CameraPlayerHooksDetail::InverseDeltaTime;
    services.PrepareRenderersForFrame = &PrepareRenderersForFrame;
    services.GetTimeSinceSceneLoad = &CameraPlayerHooksDetail::TimeSinceSceneLoad;
    services.GetDeltaTime = &CameraPlayerHooksDetail::DeltaTime;
    services.GetSmoothDeltaTime = &CameraPlayerHooksDetail::SmoothDeltaTime;
}

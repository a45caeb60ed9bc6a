#include "Runtime/Camera/CameraServices.h"

CameraServices& GetCameraServices()
{
    static CameraServices services = {};
    return services;
}

namespace CameraService
{
int PlayerRenderingPath()
{
    return GetCameraServices().GetPlayerRenderingPath ? GetCameraServices().GetPlayerRenderingPath() : 1;
}

int QualityAntiAliasing()
{
    return GetCameraServices().GetQualityAntiAliasing ? GetCameraServices().GetQualityAntiAliasing() : 0;
}

bool QualitySoftParticles()
{
    return GetCameraServices().GetQualitySoftParticles ? GetCameraServices().GetQualitySoftParticles() : false;
}

double CurrentTime()
{
    return GetCameraServices().GetCurrentTime ? GetCameraServices().GetCurrentTime() : 0.0;
}

float InverseDeltaTime()
{
    return GetCameraServices().GetInverseDeltaTime ? GetCameraServices().GetInverseDeltaTime() : 0.0f;
}

double TimeSinceSceneLoad()
{
    return GetCameraServices().GetTimeSinceSceneLoad ? GetCameraServices().GetTimeSinceSceneLoad() : 0.0;
}

float DeltaTime()
{
    return GetCameraServices().GetDeltaTime ? GetCameraServices().GetDeltaTime() : 0.0f;
}

float SmoothDeltaTime()
{
    return GetCameraServices().GetSmoothDeltaTime ? GetCameraServices().GetSmoothDeltaTime() : 0.0f;
}

void PrepareRenderersForFrame()
{
    if (GetCameraServices().PrepareRenderersForFrame)
        GetCameraServices().PrepareRenderersForFrame();
}

int DisplayCount()
{
    return GetCameraServices().GetDisplayCount ? GetCameraServices().GetDisplayCount() : 1;
}

bool TargetDisplaySize(int displayIndex, int& width, int& height)
{
    return GetCameraServices().GetTargetDisplaySize &&
           GetCameraServices().GetTargetDisplaySize(displayIndex, &width, &height);
}
} // namespace CameraService

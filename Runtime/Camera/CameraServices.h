#pragma once

// What the camera asks of the floors above it: the player settings' rendering path, the current
// quality level's anti-aliasing, the time manager's clock and the connected displays. The player
// (Runtime/Player/HookOwners/CameraPlayerHooks.cpp) and the platform layer fill the rows at
// start-up; an empty row answers the value named beside it. Main thread only.

struct CameraServices
{
    // PlayerSettings::m_RenderingPath; empty: 1 (forward).
    int (*GetPlayerRenderingPath)();
    // QualitySettings::GetCurrent().antiAliasing; empty: 0.
    int (*GetQualityAntiAliasing)();
    // TimeManager::GetCurTime; empty: 0.
    double (*GetCurrentTime)();
    // TimeManager::GetInverseDeltaTime; empty: 0.
    float (*GetInverseDeltaTime)();
    // TimeManager::GetTimeSinceSceneLoad; empty: 0.
    double (*GetTimeSinceSceneLoad)();
    // TimeManager::GetDeltaTime and GetSmoothDeltaTime; empty: 0.
    float (*GetDeltaTime)();
    float (*GetSmoothDeltaTime)();
    // PrepareRenderersForFrame (before an on-demand render); empty: nothing.
    void (*PrepareRenderersForFrame)();
    // QualitySettings::GetCurrent().softParticles; empty: false.
    bool (*GetQualitySoftParticles)();
    // The number of connected displays; empty: 1.
    int (*GetDisplayCount)();
    // The rendering size of the display with the index when it has a surface of its own; false
    // (nothing written) otherwise. Empty: false.
    bool (*GetTargetDisplaySize)(int displayIndex, int* width, int* height);
};

CameraServices& GetCameraServices();

namespace CameraService
{
int PlayerRenderingPath();
int QualityAntiAliasing();
bool QualitySoftParticles();
double CurrentTime();
float InverseDeltaTime();
double TimeSinceSceneLoad();
float DeltaTime();
float SmoothDeltaTime();
void PrepareRenderersForFrame();
int DisplayCount();
bool TargetDisplaySize(int displayIndex, int& width, int& height);
} // namespace CameraService

#include "Classes/PlatformPlayerHooks.h"

#include "Classes/GameCenter/GameCenterQueue.h"
#include "Classes/Input/TouchSlots.h"
#include "Classes/PlatformEvents.h"
#include "Classes/AppState/PlatformEngineHooks.h"
#include "Classes/Vorel/DisplayManager.h"
#include "Classes/Vorel/GlesHelper.h"
#include "Classes/Vorel/PlatformEntryPoints.h"
#include "Classes/Vorel/VideoTexture.h"

#include "Classes/DownloadHooks.h"
#include "Classes/HardwareStats.h"
#include "Runtime/HostServices/PlayerPrefs.h"
#include "Classes/SendMessageQueue.h"
#include "Classes/ScreenManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/Screenshot.h"
#if defined(VOREL_HAS_SCRIPTING)
#include "Runtime/Audio/AudioModule.h"
#endif

namespace
{
int PlayerPrefsGetIntHook(const char* key, int defaultValue) { return PlayerPrefsGetInt(key, defaultValue); }
void PlayerPrefsSetIntHook(const char* key, int value) { PlayerPrefsSetInt(key, value); }

// The screen manager's pending request and current values; without one, no request is pending.
int RequestedWidthHook() { return GetScreenManager() ? GetScreenManager()->GetRequestedWidth() : -1; }
int RequestedHeightHook() { return GetScreenManager() ? GetScreenManager()->GetRequestedHeight() : -1; }
int RequestedFullScreenHook() { return GetScreenManager() ? GetScreenManager()->GetRequestedFullScreen() : -1; }
int RequestedRefreshRateHook() { return GetScreenManager() ? GetScreenManager()->GetRequestedRefreshRate() : -1; }
bool IsFullScreenHook() { return GetScreenManager() && GetScreenManager()->IsFullScreen(); }
void ProcessSendMessageQueueHook() { ProcessSendMessageQueue(GetSendMessageQueue()); }
void SendHardwareStatsHook() { SendHardwareStats(GetHardwareStatsDownloadSlot()); }
void ReleaseHardwareStatsDownloadHook() { ReleaseHardwareStatsDownload(GetHardwareStatsDownloadSlot()); }
int CurrentRefreshRateHook() { return GetScreenManager() ? GetScreenManager()->GetCurrentResolution().refreshRate : 0; }
}

namespace PlatformCameraHooks
{
// The main display always counts, so a camera on display 0 stays enabled before it connects.
int DisplayCount()
{
    const int count = GetDisplayCount();
    return count > 1 ? count : 1;
}

// A display with a surface of its own reports its screen's rendering size; the others (all of
// them today) leave the camera on the main display's surface.
bool TargetDisplaySize(int displayIndex, int* width, int* height)
{
    void* screen = GetTargetDisplaySurface(displayIndex);
    if (!screen)
        return false;
    GetDisplayRenderingSize(screen, width, height);
    return true;
}

void ReleaseCamerasOnDisplay(void* colorBuffer, void* depthBuffer)
{
    Camera::ReleaseCamerasOnDisplay(static_cast<RenderSurfaceHandle>(colorBuffer),
                                    static_cast<RenderSurfaceHandle>(depthBuffer));
}
} // namespace PlatformCameraHooks

void RegisterPlatformPlayerHooks()
{
    CameraServices& cameraServices = GetCameraServices();
    cameraServices.GetDisplayCount = &PlatformCameraHooks::DisplayCount;
    cameraServices.GetTargetDisplaySize = &PlatformCameraHooks::TargetDisplaySize;
    GetPlatformEngineHooks().ReleaseCamerasOnDisplay = &PlatformCameraHooks::ReleaseCamerasOnDisplay;
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.InitializeScreenManager = &InitializeScreenManager;
    hooks.ReleaseScreenManager = &ReleaseScreenManager;
    hooks.ScreenManagerUpdate = &UpdateScreenManager;
    hooks.ScreenManagerSetShowCursor = &ScreenManagerSetShowCursor;
    hooks.ScreenManagerSetLockCursor = &ScreenManagerSetLockCursor;
    hooks.ScreenManagerSetCursorInside = &ScreenManagerSetCursorInside;
    hooks.ScreenManagerGetWidth = &ScreenManagerGetWidth;
    hooks.ScreenManagerGetHeight = &ScreenManagerGetHeight;
    hooks.ScreenManagerSetAllowCursorLock = &ScreenManagerSetAllowCursorLock;
    hooks.PlayerPrefsSync = &PlayerPrefsSync;
    hooks.PlayerPrefsGetInt = &PlayerPrefsGetIntHook;
    hooks.PlayerPrefsSetInt = &PlayerPrefsSetIntHook;
    hooks.ScreenManagerRequestResolution = &ScreenManagerRequestResolution;
    hooks.ScreenManagerGetRequestedWidth = &RequestedWidthHook;
    hooks.ScreenManagerGetRequestedHeight = &RequestedHeightHook;
    hooks.ScreenManagerGetRequestedFullScreen = &RequestedFullScreenHook;
    hooks.ScreenManagerGetRequestedRefreshRate = &RequestedRefreshRateHook;
    hooks.ScreenManagerIsFullScreen = &IsFullScreenHook;
    hooks.ScreenManagerGetCurrentRefreshRate = &CurrentRefreshRateHook;
    hooks.SendPlatformNotificationsToScripts = &SendPlatformNotificationsToScripts;
    hooks.NotifyTargetFrameRateChange = &NotifyTargetFrameRateChange;
    hooks.ProcessGameCenterCallbacks = &ProcessGameCenterCallbacks;
    hooks.ProcessSendMessageQueue = &ProcessSendMessageQueueHook;
    hooks.SendHardwareStats = &SendHardwareStatsHook;
    hooks.ReleaseHardwareStatsDownload = &ReleaseHardwareStatsDownloadHook;
    RegisterPlatformInputHooks();
    RegisterDownloadScriptingHooks();
#if defined(VOREL_HAS_SCRIPTING)
    // The audio module's three video-texture operations: at quit, per frame, before a level load.
    SetAudioVideoTextureHooks(AudioVideoTextureHooks{&StopAllVideoTextures, &UpdateAllVideoTextures, &PauseAllVideoTextures});
#endif
    // The present step takes the screenshot a script asked for.
    ScreenshotHooks& screenshots = GetScreenshotHooks();
    screenshots.IsScreenshotRequested = &IsScreenshotPending;
    screenshots.TakePendingScreenshot = &TakeScreenshot;
}

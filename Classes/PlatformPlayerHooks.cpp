#include "Classes/PlatformPlayerHooks.h"

#include "Classes/PlatformEvents.h"
#include "Classes/Vorel/PlatformEntryPoints.h"

#include "Classes/PlayerPrefs.h"
#include "Classes/ScreenManager.h"
#include "Runtime/Player/PlayerLoopHooks.h"

void RegisterPlatformPlayerHooks()
{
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
    hooks.SendPlatformNotificationsToScripts = &SendPlatformNotificationsToScripts;
    hooks.NotifyTargetFrameRateChange = &NotifyTargetFrameRateChange;
}

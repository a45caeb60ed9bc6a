#include "Classes/AppState/ApplicationState.h"

#include "Classes/AppState/PlatformEngineHooks.h"
#include "Platform/Host/HostDevice.h"
#include "Runtime/HostServices/PlayerPrefs.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"

namespace ApplicationStateDetail
{
ApplicationObjects* gObjects = nullptr;
VorelPlatformFlags gPlatformFlags;
bool gSystemVersionFlags[kSystemVersionFlagCount];
bool gGyroscopeEnabled = true;
bool gDirectCodePointers = true;

const PlayerSettings* Settings()
{
    return GetPlayerSettingsPtr();
}
} // namespace ApplicationStateDetail

using namespace ApplicationStateDetail;

VorelPlatformFlags& GetVorelPlatformFlags()
{
    return gPlatformFlags;
}

void SetApplicationObjects(ApplicationObjects* objects)
{
    gObjects = objects;
}

ApplicationObjects* GetApplicationObjects()
{
    return gObjects;
}

UIWindow* GetMainWindow()
{
    return gObjects ? gObjects->GetWindow() : nullptr;
}

UIViewController* GetRootViewController()
{
    return gObjects ? gObjects->GetRootViewController() : nullptr;
}

VorelView* GetVorelView()
{
    return gObjects ? gObjects->GetVorelView() : nullptr;
}

int GetContentOrientation()
{
    return gObjects ? gObjects->GetContentOrientation() : 0;
}

void SetPlayerPaused(bool paused)
{
    SetPlayerPause(paused ? kPlayerPausedBySystem : kPlayerRunning);
    PlayerPrefsSync();
}

bool GetUse32BitDisplayBuffer()
{
    return Settings() ? Settings()->use32BitDisplayBuffer : true;
}

bool GetUse24BitDepthBuffer()
{
    return Settings() ? Settings()->use24BitDepthBuffer : true;
}

bool GetUseOSAutorotation()
{
    return Settings() ? Settings()->useOSAutorotation : true;
}

int GetTargetResolutionSetting()
{
    return Settings() ? Settings()->targetResolution : 0;
}

int GetActivityIndicatorStyleSetting()
{
    return Settings() ? Settings()->iosShowActivityIndicatorOnLoading : -1;
}

int GetAccelerometerFrequency()
{
    return Settings() ? Settings()->accelerometerFrequency : 60;
}

int GetDefaultScreenOrientationSetting()
{
    return Settings() ? Settings()->defaultScreenOrientation : 4;
}

int ClampMSAASamples(int antiAliasing)
{
    return antiAliasing < 0 ? 0 : (antiAliasing > 4 ? 4 : antiAliasing);
}

int GetWantedMSAASamples()
{
    return ClampMSAASamples(GetPlatformEngineHooks().GetQualityAntiAliasing ? GetPlatformEngineHooks().GetQualityAntiAliasing() : 0);
}

void SetSystemVersionFlags(const char* v)
{
    static const char* const kVersions[kSystemVersionFlagCount] = {"4.2", "4.3", "5.0", "6.0", "7.0", "8.0"};
    for (int i = 0; i < kSystemVersionFlagCount; ++i)
        gSystemVersionFlags[i] = CompareNumericStrings(v, kVersions[i]) >= 0;
}

bool GetSystemVersionFlag(int flag)
{
    return flag >= 0 && flag < kSystemVersionFlagCount && gSystemVersionFlags[flag];
}

bool GetGyroscopeEnableFlag()
{
    return gGyroscopeEnabled;
}

bool GetDirectCodePointerFlag()
{
    return gDirectCodePointers;
}

void ClearModuleRegistrationFlags()
{
    gGyroscopeEnabled = false;
    gDirectCodePointers = false;
}

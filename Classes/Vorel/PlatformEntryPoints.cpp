#include "Classes/Vorel/PlatformEntryPoints.h"
#include "Classes/Vorel/VideoTexture.h"

#include "Runtime/HostServices/PlatformUtilities.h"
#include "Runtime/HostServices/PlayerPrefs.h"
#include "Classes/ScreenManager.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Classes/UI/VorelView.h"
#include "Classes/VorelAppController.h"
#include "Classes/Vorel/DisplayManager.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerStartup.h"

#include <cstdlib>

namespace EntryPointsDetail
{
PlatformEngineHooks gHooks;
PlatformExitFunction gExit = nullptr;

void Fail(const char* text)
{
    PrintConsole("   %s\n", text);
    PlatformExit(1);
}

const PlayerSettings* Settings()
{
    return GetPlayerSettingsPtr();
}
}

using namespace EntryPointsDetail;

PlatformEngineHooks& GetPlatformEngineHooks()
{
    return gHooks;
}

void SetPlatformExitFunction(PlatformExitFunction function)
{
    gExit = function;
}

void PlatformExit(int status)
{
    fflush(stdout);
    if (gExit)
        gExit(status);
    else
        exit(status);
}

bool InitRuntimeAndCommandLine(int argc, const char* const* argv)
{
    RuntimeInitialize();
    SetupCommandLine(argc, argv);
    return true;
}

void StartPlayerWithoutGraphics(const char* applicationFolder)
{
    const std::string dataFolder = AppendPathName(applicationFolder, "Data");
    const std::string managedFolder = AppendPathName(dataFolder, "Managed");
    const bool monoStarted = gHooks.InitializeScriptingRuntime
                                 ? gHooks.InitializeScriptingRuntime(managedFolder, managedFolder)
                                 : false;
    if (!monoStarted)
        return Fail("mono intialization failed");
    // The camera texture class joins the class registry that the engine initialisation builds.
    RegisterVideoTextureClasses();
    if (!PlayerInitEngineNoGraphics(dataFolder, applicationFolder))
        return Fail("engine intialization failed");
    ApplyAutorotationSettings();
    static const int kRequests[5] = {kPortrait, kPortraitUpsideDown, kLandscapeRight, kLandscapeLeft, kAutoRotation};
    const int setting = GetDefaultScreenOrientationSetting();
    if (setting >= 0 && setting <= 4 && GetScreenManager())
        GetScreenManager()->RequestOrientation(kRequests[setting]);
}

void StartPlayerGraphics()
{
    const bool created = gHooks.InitializeGfxDevice ? gHooks.InitializeGfxDevice() : InitializeGfxDevice();
    if (!created || !IsGfxDeviceCreated())
        return Fail("gfx device intialization failed");
    NotifyGfxInited();
    if (!PlayerInitEngineGraphics())
        return Fail("gfx intialization failed");
    if (gHooks.StartMotionSensors)
        gHooks.StartMotionSensors();
    if (gHooks.ResetTouchSlots)
        gHooks.ResetTouchSlots();
}

void PlayerLoadFirstScene()
{
    if (gHooks.LoadFirstLevel)
        gHooks.LoadFirstLevel();
    else
        LoadFirstLevel();
    if (IsGfxDeviceCreated())
        GetGfxDevice().ResetFrameStats();
}

int RunPlayerFrame()
{
    const int pause = GetPlayerPause();
    if (pause != kPlayerRunning)
        return pause;
    PlayerLoop(false, true, nullptr);
    InputManager* input = GetInputManagerPtr();
    if (input && input->GetQuitRequested())
    {
        PlayerCleanup(true, true);
        RuntimeCleanup();
        PlatformExit(0);
    }
    return 0;
}

void ProcessFrameInput()
{
    if (GetPlayerPause() != kPlayerRunning)
        return;
    if (gHooks.UpdateMotionSensors)
        gHooks.UpdateMotionSensors();
    if (gHooks.UpdateTouchSlots)
        gHooks.UpdateTouchSlots();
}

void SetPlayerPaused(bool paused)
{
    SetPlayerPause(paused ? kPlayerPausedBySystem : kPlayerRunning);
    PlayerPrefsSync();
}

void ShutdownPlayer()
{
    PlayerCleanup(true, true);
    RuntimeCleanup();
}

void FinishGraphicsWork()
{
    if (IsGfxDeviceCreated())
        GetGfxDevice().FinishRendering();
}

void NotifyGfxInited()
{
    if (VorelAppController* app = GetVorelAppController())
        app->CallbackGfxInited();
}

void NotifyPresentCallback()
{
    if (GetVorelPlatformFlags().skipPresent || GetVorelPlatformFlags().inactive)
        return;
    if (VorelAppController* app = GetVorelAppController())
    {
        // The phase timings and the device's frame statistics, for subclasses that read them.
        uint32_t stats[29] = {};
        const FrameTimings* t = GetFrameTimings();
        const uint64_t phases[8] = {t->fixedBehaviourUpdate, t->physicsSteps, t->behaviourUpdate, t->delayedCalls,
                                    t->skinnedMeshes,        t->animation,    t->rendering,       t->present};
        for (int i = 0; i < 8; ++i)
            stats[i] = (uint32_t)phases[i];
        stats[8] = (uint32_t)t->fixedStepCount;
        app->CallbackPresent(stats);
    }
}

void NotifyTargetFrameRateChange(int frameRate)
{
    if (VorelAppController* app = GetVorelAppController())
        app->CallbackFramerateChange(frameRate);
}

int GetDisplayLinkTargetFrameRate()
{
    const int target = Application::GetTargetFrameRate();
    return target < 1 ? 30 : (target > 60 ? 60 : target);
}

UIWindow* GetMainWindow()
{
    VorelAppController* app = GetVorelAppController();
    return app ? app->GetWindow() : nullptr;
}

UIViewController* GetRootViewController()
{
    VorelAppController* app = GetVorelAppController();
    return app ? app->GetRootViewController() : nullptr;
}

VorelView* GetVorelView()
{
    VorelAppController* app = GetVorelAppController();
    return app ? app->GetVorelView() : nullptr;
}

int GetContentOrientation()
{
    VorelView* view = GetVorelView();
    return view ? view->GetContentOrientation() : 0;
}

void CallRenderDelegate(RenderDelegateSelector selector)
{
    CallRenderDelegateWithArg(selector, nullptr);
}

void CallRenderDelegateWithArg(RenderDelegateSelector selector, void* argument)
{
    VorelAppController* app = GetVorelAppController();
    PluginObject* d = app ? app->GetRenderDelegate() : nullptr;
    if (d && d->RespondsTo((unsigned)selector))
        d->Perform((unsigned)selector, argument);
}

int GetRequestedOrientation()
{
    return GetIPhoneScreenState().requestedOrientation;
}

bool IsAutorotationEnabled(int bit)
{
    ScreenManager* sm = GetScreenManager();
    return sm && sm->IsOrientationEnabled(bit);
}

void GetRequestedRenderingSize(int* width, int* height)
{
    const IPhoneScreenState& s = GetIPhoneScreenState();
    if (width)
        *width = s.requestedWidth > 0 ? s.requestedWidth : s.currentWidth;
    if (height)
        *height = s.requestedHeight > 0 ? s.requestedHeight : s.currentHeight;
}

void GetSystemSurfaceSize(int* width, int* height)
{
    const IPhoneScreenState& s = GetIPhoneScreenState();
    if (width)
        *width = s.systemWidth;
    if (height)
        *height = s.systemHeight;
}

void ReportSystemSurfaceSize(int width, int height, int orientation)
{
    UpdateScreenSizeAndOrientation(width, height, orientation);
}

void ReportRenderingSize(int width, int height)
{
    SetCurrentScreenSize(width, height);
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
    return ClampMSAASamples(gHooks.GetQualityAntiAliasing ? gHooks.GetQualityAntiAliasing() : 0);
}

bool IsAdBannerTypeAvailable(int type)
{
    if (type == 0)
        return true;
    if (type == 1)
        return IsSystemVersionAtLeast("6.0");
    return false;
}

void PlatformEngineInitHook()
{
}

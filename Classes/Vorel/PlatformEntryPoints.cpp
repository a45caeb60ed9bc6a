#include "Classes/Vorel/PlatformEntryPoints.h"
#include "Classes/PlatformPlayerHooks.h"
#include "Classes/Vorel/VideoTexture.h"

#include "Runtime/HostServices/PlatformUtilities.h"
#include "Runtime/HostServices/PlayerPrefs.h"
#include "Classes/ScreenManager.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Classes/UI/VorelView.h"
#include "Classes/VorelAppController.h"
#include "Classes/Vorel/DisplayManager.h"
#include "Platform/Host/HostApplication.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Startup/PlayerStartup.h"

#include <cstdlib>

namespace EntryPointsDetail
{
PlatformExitFunction gExit = nullptr;

PlatformEngineHooks& Hooks() { return GetPlatformEngineHooks(); }

void Fail(const char* text)
{
    PrintConsole("   %s\n", text);
    PlatformExit(1);
}
}

using namespace EntryPointsDetail;

void SetPlatformExitFunction(PlatformExitFunction function)
{
    gExit = function;
}

void PlatformExit(int status)
{
    status = FinishFrameDump(status);
    fflush(stdout);
    if (gExit)
        gExit(status);
    else
        exit(status);
}

bool InitRuntimeAndCommandLine(int argc, const char* const* argv)
{
    RuntimeInitialize();
    // The platform layer's rows of the player hooks, beside the engine owners' that RuntimeInitialize filled.
    RegisterPlatformPlayerHooks();
    SetupCommandLine(argc, argv);
    return true;
}

void StartPlayerWithoutGraphics(const char* applicationFolder)
{
    const std::string dataFolder = AppendPathName(applicationFolder, "Data");
    const std::string managedFolder = AppendPathName(dataFolder, "Managed");
    // Nothing can start without the Data folder: say where it was looked for.
    if (!IsDirectoryCreated(dataFolder))
    {
        PrintConsole("No Data folder at \"%s\" (the application folder is \"%s\")\n", dataFolder.c_str(), applicationFolder);
        return Fail("mono intialization failed");
    }
    const bool monoStarted = Hooks().InitializeScriptingRuntime
                                 ? Hooks().InitializeScriptingRuntime(managedFolder, managedFolder)
                                 : false;
    if (!monoStarted)
        return Fail("mono intialization failed");
    // After the runtime's own handlers, so that Ctrl-C and kill end the run through its terminate
    // path instead of being swallowed.
    HostApp::InstallTerminationSignalHandlers();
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
    const bool created = Hooks().InitializeGfxDevice ? Hooks().InitializeGfxDevice() : InitializeGfxDevice();
    if (!created || !IsGfxDeviceCreated())
        return Fail("gfx device intialization failed");
    NotifyGfxInited();
    if (!PlayerInitEngineGraphics())
        return Fail("gfx intialization failed");
    if (Hooks().StartMotionSensors)
        Hooks().StartMotionSensors();
    if (Hooks().ResetTouchSlots)
        Hooks().ResetTouchSlots();
}

void PlayerLoadFirstScene()
{
    if (Hooks().LoadFirstLevel)
        Hooks().LoadFirstLevel();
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
    if (Hooks().UpdateMotionSensors)
        Hooks().UpdateMotionSensors();
    if (Hooks().UpdateTouchSlots)
        Hooks().UpdateTouchSlots();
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

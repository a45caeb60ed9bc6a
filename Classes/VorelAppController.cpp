#include "Classes/VorelAppController.h"

#include "Classes/ScreenManager.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/UI/VorelView.h"
#include "Classes/Vorel/DisplayManager.h"
#include "Classes/Vorel/PlatformEntryPoints.h"
#include "Runtime/Core/Files/PlatformFolders.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/Host/HostNotifications.h"
#include "Platform/Host/NotificationCenter.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Classes/VorelMain.h"

#include <cstdio>

namespace
{
VorelAppController* gAppController = nullptr;

HostApplicationDelegate* MakeController()
{
    return new VorelAppController();
}

void WriteLine(const char* text)
{
    printf("%s\n", text);
    fflush(stdout);
}
}


VorelAppController* GetVorelAppController()
{
    return gAppController;
}

void RegisterVorelAppControllerClass()
{
    RegisterHostApplicationDelegateClass("VorelAppController", &MakeController);
}

VorelAppController::VorelAppController()
{
    gAppController = this;
    SetApplicationObjects(this);
    GetVorelPlatformFlags() = VorelPlatformFlags();
}

VorelAppController::~VorelAppController()
{
    if (GetPlatformEngineHooks().StopMotionSensors)
        GetPlatformEngineHooks().StopMotionSensors();
    ReleaseViewHierarchy();
    if (m_HasDisplayLink)
        HostRunLoop::SetTickCallback(nullptr);
    delete m_RootController;
    if (gAppController == this)
    {
        gAppController = nullptr;
        SetApplicationObjects(nullptr);
    }
}

int VorelAppController::GetContentOrientation() const
{
    return m_VorelView ? m_VorelView->GetContentOrientation() : 0;
}

bool VorelAppController::DidFinishLaunching(const PlatformValue& launchOptions)
{
    WriteLine("-> applicationDidFinishLaunching()");
    // The host has set the device profile by now: the flags follow its system version.
    SetSystemVersionFlags(HostDevice::Current().GetProfile().systemVersion.c_str());
    HostRunLoop::SetFreeRunning(HasCommandLineArgument("batchmode"));
    // The launch options name the local notification; the object itself is the host's.
    if (launchOptions.Find("UIApplicationLaunchOptionsLocalNotificationKey") && GetLaunchLocalNotification() &&
        GetPlatformEngineHooks().AddReceivedLocalNotification)
        GetPlatformEngineHooks().AddReceivedLocalNotification(GetLaunchLocalNotification());
    if (launchOptions.Find("UIApplicationLaunchOptionsRemoteNotificationKey") &&
        GetPlatformEngineHooks().AddReceivedRemoteNotification)
        GetPlatformEngineHooks().AddReceivedRemoteNotification(launchOptions.Find("UIApplicationLaunchOptionsRemoteNotificationKey"));
    if (!HostDevice::Current().IsGeneratingDeviceOrientationNotifications())
        HostDevice::Current().BeginGeneratingDeviceOrientationNotifications();
    DisplayManager::Initialize();
    m_MainDisplay = DisplayManager::Instance().GetMainDisplay();
    m_MainDisplay->CreateView(true, false);
    m_Window = m_MainDisplay->GetWindow();
    if (GetPlatformEngineHooks().KeyboardInitialize)
        GetPlatformEngineHooks().KeyboardInitialize();
    CreateViewHierarchy();
    PreStartVorel();
    StartPlayerWithoutGraphics(GetBundlePath().c_str());
    return true;
}

void VorelAppController::DidBecomeActive()
{
    WriteLine("-> applicationDidBecomeActive()");
    if (!GetVorelPlatformFlags().started)
        HostRunLoop::PerformAfterDelay([this]() { StartVorel(); }, 0.0);
    else if (GetVorelPlatformFlags().inactive)
        SetPlayerPaused(false);
    GetVorelPlatformFlags().inactive = false;
}

void VorelAppController::WillResignActive()
{
    WriteLine("-> applicationWillResignActive()");
    if (GetVorelPlatformFlags().started)
    {
        SetPlayerPaused(true);
        if (GetPlatformEngineHooks().StopFullScreenMovie)
            GetPlatformEngineHooks().StopFullScreenMovie();
    }
    GetVorelPlatformFlags().inactive = true;
}

void VorelAppController::DidEnterBackground()
{
    WriteLine("-> applicationDidEnterBackground()");
}

void VorelAppController::WillEnterForeground()
{
    WriteLine("-> applicationWillEnterForeground()");
    if (m_VorelView)
        m_VorelView->RecreateGLESSurfaceIfNeeded();
}

void VorelAppController::DidReceiveMemoryWarning()
{
    WriteLine("WARNING -> applicationDidReceiveMemoryWarning()");
}

void VorelAppController::WillTerminate()
{
    WriteLine("-> applicationWillTerminate()");
    printf("-> frames: %lld, mean frame time: %.3f ms\n", (long long)m_TickFrames,
           m_TickFrames ? (double)GetTickFrameNanoseconds() / (double)m_TickFrames / 1e6 : 0.0);
    fflush(stdout);
    ShutdownPlayer();
}

bool VorelAppController::OpenURL(const std::string& url, const std::string& sourceApplication)
{
    return OpenURLWithAnnotation(&url, sourceApplication.empty() ? nullptr : &sourceApplication, nullptr);
}

bool VorelAppController::OpenURLWithAnnotation(const std::string* url, const std::string* sourceApplication,
                                               const PlatformValue* annotation)
{
    PlatformValue info = PlatformValue::MakeDictionary();
    if (url)
        info.Set("url", PlatformValue::String(*url));
    if (sourceApplication)
        info.Set("sourceApplication", PlatformValue::String(*sourceApplication));
    if (annotation)
        info.Set("annotation", *annotation);
    NotificationCenter::Default().Post("kVorelOnOpenURL", this, info);
    return true;
}

void VorelAppController::DidReceiveLocalNotification(const void* notification)
{
    NotificationCenter::Default().Post("kVorelDidReceiveLocalNotification", this);
    if (GetPlatformEngineHooks().AddReceivedLocalNotification)
        GetPlatformEngineHooks().AddReceivedLocalNotification(notification);
}

void VorelAppController::DidReceiveRemoteNotification(const void* payload)
{
    NotificationCenter::Default().Post("kVorelDidReceiveRemoteNotification", this);
    if (GetPlatformEngineHooks().AddReceivedRemoteNotification)
        GetPlatformEngineHooks().AddReceivedRemoteNotification(payload);
}

void VorelAppController::DidRegisterForRemoteNotifications(const void* token)
{
    NotificationCenter::Default().Post("kVorelDidRegisterForRemoteNotificationsWithDeviceToken", this);
    if (GetPlatformEngineHooks().SetRemoteNotificationDeviceToken)
        GetPlatformEngineHooks().SetRemoteNotificationDeviceToken(token);
}

void VorelAppController::DidFailToRegisterForRemoteNotifications(const void* error)
{
    NotificationCenter::Default().Post("kVorelDidFailToRegisterForRemoteNotificationsWithError", this);
    if (GetPlatformEngineHooks().SetRemoteNotificationRegistrationError)
        GetPlatformEngineHooks().SetRemoteNotificationRegistrationError(error);
}

void VorelAppController::StartVorel()
{
    StartPlayerGraphics();
    // No usage-analytics client on this platform: nothing to start or ask for updates.
    DisplayManager::Instance().UpdateDisplayListInVorel();
    UpdateOrientationFromController(SplashScreenController::Instance());
    PlayerLoadFirstScene();
    ShowGameUI();
    CreateDisplayLink();
}

void VorelAppController::ShowGameUI()
{
    HideActivityIndicator();
    HideSplashScreen();
    UpdateOrientationFromController(m_RootController);
    if (m_VorelView)
        m_VorelView->RecreateGLESSurface();
    if (m_Window && m_RootView)
    {
        m_Window->AddSubview(m_RootView);
        m_Window->SetRootViewController(m_RootController);
        m_Window->BringSubviewToFront(m_RootView);
    }
    GetVorelPlatformFlags().started = true;
    GetVorelPlatformFlags().skipPresent = true;
    BindSurfaceAsBackBuffer(m_MainDisplay->GetSurface());
    RunPlayerFrame();
    GetVorelPlatformFlags().skipPresent = false;
    Repaint();
    UIViewSetAnimationsEnabled(true);
}

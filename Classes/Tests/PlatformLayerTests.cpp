// Table tests of the platform layer's rules: display-link intervals, orientation masks and the
// controller methods added at run time, launch-image names, system-version flags, ad banner types,
// anti-aliasing samples, platform events, the player hook rows, the bridge symbols.

#include "Classes/PlatformEvents.h"
#include "Classes/PlatformPlayerHooks.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Classes/ScreenManager.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/UI/VorelView.h"
#include "Classes/VorelAppController.h"
#include "Classes/VorelMain.h"
#include "Classes/Vorel/PlatformEntryPoints.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/Host/HostObject.h"
#include "Platform/Host/InfoDictionary.h"
#include "Platform/Host/NotificationCenter.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace
{
void SetSystemVersion(const char* version)
{
    HostDeviceProfile p = HostDevice::Current().GetProfile();
    p.systemVersion = version;
    HostDevice::Current().SetProfile(p);
}

void SetInfo(const std::string& text)
{
    std::string error;
    ASSERT_TRUE(GetMainBundleInfoDictionary().Parse(text.data(), text.size(), "Info", error)) << error;
}

class PlatformLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HostDevice::Current().SetProfile(HostDeviceProfile());
        ResetUIKitState();
        ResetStatusBarStyleForTests();
        InitializeScreenManager();
        GetMainBundleInfoDictionary().Clear();
    }
    void TearDown() override
    {
        ReleaseScreenManager();
        HostDevice::Current().SetProfile(HostDeviceProfile());
        ResetUIKitState();
        ResetStatusBarStyleForTests();
        GetMainBundleInfoDictionary().Clear();
        memset(&GetPlatformEngineHooks(), 0, sizeof(PlatformEngineHooks));
    }
};

std::vector<std::string> gRecorded;
void RecordAssertion(const char* file, int line, const char* text)
{
    gRecorded.push_back(std::string(file) + ": " + text);
}

std::vector<int> gLayerInvoked;
void RecordLayerInvocation(int entry)
{
    gLayerInvoked.push_back(entry);
}
} // namespace

TEST(DisplayLinkTest, IntervalsAtCreationAndOnChange)
{
    const struct
    {
        int target, interval;
    } creation[] = {{0, 2}, {-1, 2}, {100, 1}, {60, 1}, {45, 1}, {30, 2}, {25, 2}, {20, 3}, {1, 60}};
    for (const auto& c : creation)
        EXPECT_EQ(c.interval, DisplayLinkIntervalAtCreation(c.target)) << c.target;
    const struct
    {
        int target, interval;
    } change[] = {{7, 8}, {0, 1}, {-5, 1}, {120, 1}, {30, 2}, {45, 1}};
    for (const auto& c : change)
        EXPECT_EQ(c.interval, DisplayLinkIntervalOnChange(c.target)) << c.target;
}

TEST_F(PlatformLayerTest, RequestedOrientationsGiveTheirMasks)
{
    struct Case
    {
        int requested;
        int enabledBits;
        unsigned mask;
        bool autorotate;
    };
    const Case cases[] = {
        {kLandscapeLeft, 0, 8, false},   {kAutoRotation, 4 | 8, 24, true}, {0, 0, 2, false},
        {kPortrait, 15, 2, false},       {kLandscapeRight, 0, 16, false},  {kAutoRotation, 1 | 2 | 4 | 8, 30, true},
    };
    for (const Case& c : cases)
    {
        for (int bit : {1, 2, 4, 8})
            GetScreenManager()->SetIsOrientationEnabled(bit, (c.enabledBits & bit) ? 1 : 0);
        GetScreenManager()->RequestOrientation(c.requested);
        EXPECT_EQ(c.mask, SupportedInterfaceOrientationsImpl()) << c.requested;
        EXPECT_EQ(c.autorotate, ShouldAutorotateImpl()) << c.requested;
    }
    GetScreenManager()->RequestOrientation(kLandscapeLeft);
    for (int o = 0; o <= 5; ++o)
        EXPECT_EQ(o == 3, ShouldAutorotateToInterfaceOrientationImpl(o)) << o;
}

TEST_F(PlatformLayerTest, TheLegacyRotationSelectorExistsOnlyBelowSixAndAdditionsNeverReplace)
{
    for (const char* version : {"5.1.1", "6.0", "10.0"})
    {
        SetSystemVersion(version);
        UIViewControllerClass cls("TestController", &GetUIViewControllerBaseClass());
        ASSERT_TRUE(cls.AddMethod("shouldAutorotate", [](UIViewController*, int) { return 42; }));
        AddViewControllerMethods(cls);
        const bool legacy = strcmp(version, "5.1.1") == 0;
        EXPECT_EQ(legacy, cls.HasOwnMethod("shouldAutorotateToInterfaceOrientation:")) << version;
        EXPECT_TRUE(cls.HasOwnMethod("supportedInterfaceOrientations"));
        EXPECT_TRUE(cls.HasOwnMethod("prefersStatusBarHidden"));
        UIViewController controller(&cls);
        EXPECT_EQ(42, controller.Perform("shouldAutorotate")) << "an existing entry is kept";
    }
}

TEST_F(PlatformLayerTest, StatusBarAnswersFollowTheInfoFile)
{
    EXPECT_TRUE(PrefersStatusBarHiddenImpl());
    SetInfo("UIStatusBarHidden = false\n");
    EXPECT_FALSE(PrefersStatusBarHiddenImpl());
    EXPECT_EQ(0, PreferredStatusBarStyleImpl());
    SetInfo("UIStatusBarStyle = UIStatusBarStyleBlackOpaque\n");
    EXPECT_EQ(1, PreferredStatusBarStyleImpl());
    // Once seen, the black style stays.
    SetInfo("UIStatusBarStyle = UIStatusBarStyleDefault\n");
    EXPECT_EQ(1, PreferredStatusBarStyleImpl());
}

TEST_F(PlatformLayerTest, ThePlayerSettingsDefaultOrientationRequests)
{
    const struct
    {
        int setting, requested;
    } cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 3}, {7, 0}};
    for (const auto& c : cases)
    {
        GetScreenManager()->RequestOrientation(0);
        RequestOrientationFromSetting(c.setting);
        EXPECT_EQ(c.requested, GetRequestedOrientation()) << c.setting;
    }
}

TEST(OrientationTest, InterfaceAndScreenOrientations)
{
    const struct
    {
        int interfaceOrientation, screen, bit;
    } cases[] = {{0, 1, 1}, {1, 1, 1}, {2, 2, 2}, {3, 3, 4}, {4, 4, 8}, {5, 1, 1}, {-3, 1, 1}};
    for (const auto& c : cases)
    {
        int bit = 0;
        EXPECT_EQ(c.screen, InterfaceToScreenOrientationWithMask(c.interfaceOrientation, &bit));
        EXPECT_EQ(c.bit, bit);
        EXPECT_EQ(c.screen, InterfaceToScreenOrientation(c.interfaceOrientation));
    }
}

TEST(SplashScreenTest, LaunchImageNames)
{
    struct Case
    {
        bool system7, pad;
        float height, scale;
        int orientation;
        bool portrait, landscape;
        const char* name;
    };
    const Case cases[] = {
        {true, false, 568, 2, 1, true, false, "LaunchImage-700-568h@2x"},
        {false, false, 480, 2, 1, true, false, "LaunchImage@2x"},
        {false, false, 480, 1, 1, true, false, "LaunchImage"},
        {true, true, 1024, 2, 3, true, true, "LaunchImage-700-Landscape@2x~ipad"},
        {true, true, 1024, 2, 1, true, true, "LaunchImage-700-Portrait@2x~ipad"},
        // Only landscape supported: landscape even in portrait.
        {false, true, 1024, 1, 1, false, true, "LaunchImage-Landscape~ipad"},
        // Only portrait supported: portrait even in landscape.
        {false, true, 1024, 1, 3, true, false, "LaunchImage-Portrait~ipad"},
        {true, false, 568, 1, 3, true, true, "LaunchImage-700-568h"},
    };
    for (const Case& c : cases)
    {
        LaunchImageQuery q;
        q.systemAtLeast7 = c.system7;
        q.isPad = c.pad;
        q.screenHeight = c.height;
        q.scale = c.scale;
        q.orientation = c.orientation;
        q.flags.portrait = c.portrait;
        q.flags.landscapeLeft = c.landscape;
        EXPECT_EQ(c.name, LaunchImageName(q));
    }
}

TEST_F(PlatformLayerTest, ASplashWithAMissingImageAndAPortraitOnlyInfoFile)
{
    SetInfo("UISupportedInterfaceOrientations = UIInterfaceOrientationPortrait\n");
    UIWindow window(UIScreen::MainScreen()->GetBounds());
    ShowSplashScreen(&window);
    ASSERT_NE(nullptr, SplashScreen::Instance());
    EXPECT_EQ(nullptr, SplashScreen::Instance()->GetImage());
    SplashScreenController* controller = SplashScreenController::Instance();
    ASSERT_NE(nullptr, controller);
    EXPECT_EQ(0, controller->Perform("shouldAutorotate", 0, -1));
    EXPECT_EQ(2, controller->Perform("supportedInterfaceOrientations", 0, -1));
    EXPECT_EQ(controller, window.GetRootViewController());
    HideSplashScreen();
    EXPECT_EQ(nullptr, SplashScreen::Instance());
    EXPECT_EQ(nullptr, SplashScreenController::Instance());
}

TEST_F(PlatformLayerTest, AnIndicatorOfNegativeStyleShowsNothingAndALaterStyleCreatesIt)
{
    UIView parent(UIScreen::MainScreen()->GetBounds());
    ShowActivityIndicator(&parent, -1);
    EXPECT_EQ(nullptr, ActivityIndicator::Instance());
    ShowActivityIndicator(&parent, 0);
    ASSERT_NE(nullptr, ActivityIndicator::Instance());
    EXPECT_TRUE(ActivityIndicator::Instance()->IsAnimating());
    EXPECT_FLOAT_EQ(parent.GetBounds().width * 0.5f, ActivityIndicator::Instance()->GetCenterX());
    ActivityIndicator* first = ActivityIndicator::Instance();
    ShowActivityIndicator(&parent, 1);
    EXPECT_EQ(first, ActivityIndicator::Instance());
    HideActivityIndicator();
    EXPECT_EQ(nullptr, ActivityIndicator::Instance());
    EXPECT_TRUE(parent.GetSubviews().empty());
}

TEST(SystemVersionTest, FlagsCompareNumerically)
{
    const struct
    {
        const char* version;
        bool flags[kSystemVersionFlagCount];
    } cases[] = {{"7.0.6", {true, true, true, true, true, false}},
                 {"4.3.5", {true, true, false, false, false, false}},
                 {"10.0", {true, true, true, true, true, true}},
                 {"4.1", {false, false, false, false, false, false}}};
    for (const auto& c : cases)
    {
        SetSystemVersionFlags(c.version);
        for (int i = 0; i < kSystemVersionFlagCount; ++i)
            EXPECT_EQ(c.flags[i], GetSystemVersionFlag(i)) << c.version << " flag " << i;
    }
}

TEST_F(PlatformLayerTest, AdBannerTypesAndAntiAliasingSamples)
{
    const struct
    {
        const char* version;
        int type;
        bool available;
    } banners[] = {{"5.1", 0, true}, {"5.1", 1, false}, {"6.0", 1, true}, {"10.0", 2, false}, {"6.0", -1, false}};
    for (const auto& c : banners)
    {
        SetSystemVersion(c.version);
        EXPECT_EQ(c.available, IsAdBannerTypeAvailable(c.type)) << c.version << " type " << c.type;
    }
    const struct
    {
        int antiAliasing, samples;
    } samples[] = {{8, 4}, {-1, 0}, {2, 2}, {4, 4}, {0, 0}};
    for (const auto& c : samples)
        EXPECT_EQ(c.samples, ClampMSAASamples(c.antiAliasing)) << c.antiAliasing;
    EXPECT_EQ(0, GetWantedMSAASamples());
    GetPlatformEngineHooks().GetQualityAntiAliasing = []() { return 8; };
    EXPECT_EQ(4, GetWantedMSAASamples());
}

TEST_F(PlatformLayerTest, PlatformEventsAreDeliveredOncePerFrameInTableOrder)
{
    GetPlatformEngineHooks().InvokeCommonScriptMethod = &RecordLayerInvocation;
    // Events an earlier case raised without a frame to deliver them go out first.
    SendPlatformNotificationsToScripts();
    gLayerInvoked.clear();
    NotifyBannerLoaded();
    NotifyBannerLoaded();
    SendPlatformNotificationsToScripts();
    EXPECT_EQ(std::vector<int>({126}), gLayerInvoked);
    gLayerInvoked.clear();
    NotifyInterstitialLoaded();
    NotifyDisplaysUpdated();
    NotifyBannerClicked();
    SendPlatformNotificationsToScripts();
    EXPECT_EQ(std::vector<int>({122, 125, 127}), gLayerInvoked);
    gLayerInvoked.clear();
    SendPlatformNotificationsToScripts();
    EXPECT_TRUE(gLayerInvoked.empty());
}

TEST(PlatformHooksTest, ThePlatformFillsItsPlayerHookRows)
{
    const PlayerLoopHooks saved = GetPlayerLoopHooks();
    ClearPlayerLoopHooks();
    RegisterPlatformPlayerHooks();
    EXPECT_EQ(&SendPlatformNotificationsToScripts, GetPlayerLoopHooks().SendPlatformNotificationsToScripts);
    EXPECT_EQ(&NotifyTargetFrameRateChange, GetPlayerLoopHooks().NotifyTargetFrameRateChange);
    GetPlayerLoopHooks() = saved;
}

TEST(BridgeSymbolsTest, ResolveByNameAndAnswerNullObjects)
{
    typedef int (*CodeFn)(void*);
    typedef const char* (*TextFn)(void*);
    typedef void* (*RetainFn)(void*);
    typedef void (*ReleaseFn)(void*);
    CodeFn code = (CodeFn)dlsym(RTLD_DEFAULT, "VorelNSError_Code");
    TextFn description = (TextFn)dlsym(RTLD_DEFAULT, "VorelNSError_Description");
    TextFn reason = (TextFn)dlsym(RTLD_DEFAULT, "VorelNSError_Reason");
    TextFn name = (TextFn)dlsym(RTLD_DEFAULT, "VorelNSNotification_Name");
    RetainFn retain = (RetainFn)dlsym(RTLD_DEFAULT, "VorelNSObject_RetainObject");
    ReleaseFn release = (ReleaseFn)dlsym(RTLD_DEFAULT, "VorelNSObject_ReleaseObject");
    ASSERT_TRUE(code && description && reason && name && retain && release);
    HostError* error = new HostError(-1009, "offline", "no network");
    EXPECT_EQ(-1009, code(error));
    EXPECT_STREQ("offline", description(error));
    EXPECT_STREQ("no network", reason(error));
    EXPECT_EQ(error, retain(error));
    EXPECT_EQ(2, error->GetRetainCount());
    release(error);
    EXPECT_EQ(1, error->GetRetainCount());
    release(error);
    HostNotification* n = new HostNotification("kVorelOnOpenURL", nullptr, PlatformValue());
    EXPECT_STREQ("kVorelOnOpenURL", name(n));
    n->Release();
    EXPECT_EQ(0, code(nullptr));
    EXPECT_EQ(nullptr, description(nullptr));
    EXPECT_EQ(nullptr, reason(nullptr));
    EXPECT_EQ(nullptr, name(nullptr));
    EXPECT_EQ(nullptr, retain(nullptr));
}

namespace
{
// A render delegate that implements only mainDisplayInited:, and one that changes the sample count.
class InitOnlyDelegate : public RenderPluginDelegate
{
public:
    void MainDisplayInited(VorelRenderingSurface* s) override { ++inits; (void)s; }
    void OnFrameResolved() override { ++others; }
    int inits = 0, others = 0;
};

class NotADelegate : public PluginObject
{
};
}

TEST_F(PlatformLayerTest, ArrayDelegatesCallOnlyWhatElementsRespondToAndRefuseOthers)
{
    InitOnlyDelegate a, b;
    PluginObject* elements[2] = {&a, &b};
    RenderPluginArrayDelegate array;
    array.delegateArray = elements;
    array.delegateCount = 2;
    array.Perform(kSelMainDisplayInited, nullptr);
    array.Perform(kSelOnFrameResolved, nullptr);
    int orientation = 3;
    array.Perform(kSelOnOrientationChange, &orientation);
    EXPECT_EQ(1, a.inits);
    EXPECT_EQ(1, b.inits);
    EXPECT_EQ(0, a.others);

    gRecorded.clear();
    SetUIAssertionHandler(&RecordAssertion);
    NotADelegate stranger;
    PluginObject* mixed[1] = {&stranger};
    array.delegateArray = mixed;
    array.delegateCount = 1;
    array.Perform(kSelOnFrameResolved, nullptr);
    SetUIAssertionHandler(nullptr);
    ASSERT_EQ(1u, gRecorded.size());
    EXPECT_EQ("Classes/PluginBase/RenderPluginDelegate: only render delegates can be added to RenderPluginArrayDelegate",
              gRecorded[0]);
}

namespace
{
class LifeCycleRecorder : public RenderPluginDelegate
{
public:
    unsigned GetRespondedSelectors() const override
    {
        return kSelMainDisplayInited | kSelDidFinishLaunching | kSelDidBecomeActive | kSelWillResignActive |
               kSelDidEnterBackground | kSelWillEnterForeground | kSelWillTerminate;
    }
    void OnLifeCycle(unsigned selector, const HostNotification& n) override { heard.push_back(n.GetName()); }
    std::vector<std::string> heard;
};
}

TEST_F(PlatformLayerTest, LifeCycleListenersHearTheSixApplicationNotifications)
{
    LifeCycleRecorder recorder;
    const int before = NotificationCenter::Default().GetObserverCount();
    recorder.MainDisplayInited(nullptr);
    EXPECT_EQ(before + 6, NotificationCenter::Default().GetObserverCount());
    const char* names[] = {"UIApplicationDidFinishLaunchingNotification", "UIApplicationDidBecomeActiveNotification",
                           "UIApplicationWillResignActiveNotification", "UIApplicationDidEnterBackgroundNotification",
                           "UIApplicationWillEnterForegroundNotification", "UIApplicationWillTerminateNotification",
                           "UIApplicationDidReceiveMemoryWarningNotification"};
    for (const char* n : names)
        NotificationCenter::Default().Post(n);
    EXPECT_EQ(std::vector<std::string>(names, names + 6), recorder.heard);
    NotificationCenter::Default().RemoveAllObservers();
}

TEST_F(PlatformLayerTest, OpenURLPostsOnlyTheGivenEntries)
{
    VorelAppController controller;
    PlatformValue info;
    const int token = NotificationCenter::Default().AddObserver("kVorelOnOpenURL", [&info](const HostNotification& n) {
        info = n.GetUserInfo();
    });
    const std::string url = "vorel://open";
    const PlatformValue annotation = PlatformValue::String("note");
    EXPECT_TRUE(controller.OpenURLWithAnnotation(&url, nullptr, &annotation));
    EXPECT_NE(nullptr, info.Find("url"));
    EXPECT_EQ(nullptr, info.Find("sourceApplication"));
    EXPECT_NE(nullptr, info.Find("annotation"));
    const std::string source = "com.example";
    controller.OpenURLWithAnnotation(&url, &source, nullptr);
    EXPECT_NE(nullptr, info.Find("sourceApplication"));
    EXPECT_EQ(nullptr, info.Find("annotation"));
    NotificationCenter::Default().RemoveObserver(token);
}

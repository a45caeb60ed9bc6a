// Banner and interstitial ads over the iAd stand-in: placement by layout code, the content sizes,
// the player pause around ad actions, the event flags, failures and the touch registration.
#include "Classes/Ads/VorelAds.h"
#include "Classes/Input/TouchSlots.h"
#include "Platform/UIKit/UITouch.h"
#include "Classes/PlatformEvents.h"
#include "Classes/ScreenManager.h"
#include "Classes/Vorel/PlatformEntryPoints.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/Host/InputScript.h"
#include "Runtime/Core/Tests/LogConsoleCapture.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
std::vector<int> gInvoked;
void RecordInvocation(int entry)
{
    gInvoked.push_back(entry);
}

class AdTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The player's managers, for the build settings the pause needs.
        if (!HasClassImplementation(ClassID::BuildSettings))
        {
            RegisterPlayerManagerClasses();
            ResetClassRegistry();
            RegisterAllClasses();
            InitializeClassRegistry();
        }
    }
    void SetUp() override
    {
        m_SavedProfile = HostDevice::Current().GetProfile();
        m_SavedHooks = GetPlatformEngineHooks();
        ReleaseScreenManager();
        InitializeScreenManager();
        for (int bit : {1, 2, 4, 8})
            GetScreenManager()->SetIsOrientationEnabled(bit, 1);
        m_Settings.reset(new ScopedManager<BuildSettings>(ManagerSlot::BuildSettings));
        ASSERT_NE(nullptr, GetBuildSettingsPtr());
        SetPlayerPause(kPlayerRunning);
        gInvoked.clear();
        GetPlatformEngineHooks().InvokeCommonScriptMethod = &RecordInvocation;
        SendPlatformNotificationsToScripts();
        gInvoked.clear();
    }
    void TearDown() override
    {
        SetPlayerPause(kPlayerRunning);
        m_Settings.reset();
        ReleaseScreenManager();
        HostDevice::Current().SetProfile(m_SavedProfile);
        GetPlatformEngineHooks() = m_SavedHooks;
    }
    void SetSystem(const char* version, int idiom = kHostIdiomPhone)
    {
        HostDeviceProfile p = HostDevice::Current().GetProfile();
        p.systemVersion = version;
        p.idiom = idiom;
        HostDevice::Current().SetProfile(p);
    }
    // Position and size of the banner as fractions of the 320 x 480 parent.
    static void Frame(VorelADBanner& b, float& x, float& y, float& w, float& h)
    {
        GetAdBannerPosition(&b, &x, &y);
        GetAdBannerSize(&b, &w, &h);
    }

    HostDeviceProfile m_SavedProfile;
    PlatformEngineHooks m_SavedHooks;
    // The player pauses only with its build settings in place.
    std::unique_ptr<ScopedManager<BuildSettings>> m_Settings;
    UIView m_Parent{CGRect{0, 0, 320, 480}};
};
}

TEST_F(AdTest, LayoutCodesPlaceTheBannerAndTheMediumRectangle)
{
    SetSystem("7.1");
    const struct
    {
        int type, layout;
        float centerX, centerY; // in points
    } cases[] = {
        {kADAdTypeBanner, 0, 160, 25},           // top
        {kADAdTypeBanner, 9, 160, 455},          // bottom; horizontal bits ignored: centred
        {kADAdTypeBanner, 2, 160, 25},           // the centre bit means nothing to a banner
        {kADAdTypeMediumRectangle, 10, 160, 240}, // centre, centre
        {kADAdTypeMediumRectangle, 1, 150, 355}, // bottom left
        {kADAdTypeMediumRectangle, 4, 170, 125}, // top right
    };
    for (const auto& c : cases)
    {
        VorelADBanner banner(&m_Parent, c.layout, c.type);
        ShowAdBanner(&banner, true);
        EXPECT_FLOAT_EQ(c.centerX, banner.GetView()->GetCenterX()) << c.type << "/" << c.layout;
        EXPECT_FLOAT_EQ(c.centerY, banner.GetView()->GetCenterY()) << c.type << "/" << c.layout;
        float x, y, w, h;
        Frame(banner, x, y, w, h);
        EXPECT_FLOAT_EQ(c.type ? 300.0f / 320.0f : 1.0f, w);
        EXPECT_FLOAT_EQ((c.centerX - w * 320 / 2) / 320, x);
    }
}

TEST_F(AdTest, HiddenBannersSitBelowAndAManualMoveKeepsTheBannerCentred)
{
    VorelADBanner banner(&m_Parent, 0);
    float x, y, w, h;
    Frame(banner, x, y, w, h);
    EXPECT_GT(y, 1.0f); // starts hidden below the parent
    EXPECT_FALSE(IsAdBannerVisible(&banner));
    ShowAdBanner(&banner, true);
    MoveAdBanner(&banner, 0.8f, 0.5f);
    EXPECT_EQ(-1, banner.GetLayout());
    Frame(banner, x, y, w, h);
    EXPECT_FLOAT_EQ(0.0f, x); // centred: a full-width banner starts at 0
    EXPECT_FLOAT_EQ(160.0f, banner.GetView()->GetCenterX());
    EXPECT_FLOAT_EQ(0.5f, y);
    ShowAdBanner(&banner, false);
    Frame(banner, x, y, w, h);
    EXPECT_GT(y, 1.0f);
}

TEST_F(AdTest, RequiredContentSizesFollowTheAllowedRotationsAndTheSystem)
{
    SetSystem("7.1");
    GetScreenManager()->SetIsOrientationEnabled(1, 0);
    GetScreenManager()->SetIsOrientationEnabled(2, 0);
    {
        VorelADBanner banner(&m_Parent, 0);
        EXPECT_EQ(std::set<std::string>{kADBannerContentSizeIdentifierLandscape},
                  banner.GetView()->GetRequiredContentSizeIdentifiers());
    }
    SetSystem("4.1");
    GetScreenManager()->SetIsOrientationEnabled(1, 1);
    GetScreenManager()->SetIsOrientationEnabled(4, 0);
    GetScreenManager()->SetIsOrientationEnabled(8, 0);
    VorelADBanner old(&m_Parent, 0, kADAdTypeMediumRectangle);
    EXPECT_EQ(std::set<std::string>{kADBannerContentSizeIdentifier320x50}, old.GetView()->GetRequiredContentSizeIdentifiers());
    EXPECT_FALSE(old.GetView()->RespondsToAdType()); // before 6.0 the type is not asked for: a standard banner
    ShowAdBanner(&old, true);
    float x, y, w, h;
    Frame(old, x, y, w, h);
    EXPECT_FLOAT_EQ(50.0f / 480.0f, h);
}

TEST_F(AdTest, ABannerActionPausesThePlayerAndItsFinishResumesAndRaisesTheClick)
{
    VorelADBanner banner(&m_Parent, 1);
    banner.GetView()->ReceiveAd();
    EXPECT_TRUE(IsAdBannerLoaded(&banner));
    SendPlatformNotificationsToScripts();
    EXPECT_EQ(std::vector<int>({126}), gInvoked); // FireBannerWasLoaded
    gInvoked.clear();
    ASSERT_TRUE(banner.GetView()->Tap(false));
    EXPECT_EQ(kPlayerPausedBySystem, GetPlayerPause());
    banner.GetView()->FinishAction();
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_TRUE(gInvoked.empty());
    SendPlatformNotificationsToScripts();
    EXPECT_EQ(std::vector<int>({125}), gInvoked); // FireBannerWasClicked on the next frame
    // An action that leaves the application does not pause.
    ASSERT_TRUE(banner.GetView()->Tap(true));
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    banner.GetView()->FinishAction();
}

TEST_F(AdTest, AFailedBannerPrintsItsErrorAndHides)
{
    VorelADBanner banner(&m_Parent, 1);
    ShowAdBanner(&banner, true);
    ConsolePipeCapture console;
    banner.GetView()->FailToReceiveAd("no inventory");
    EXPECT_NE(std::string::npos, console.Finish().find("ADBannerView error: no inventory\n"));
    EXPECT_FALSE(IsAdBannerVisible(&banner));
    float x, y, w, h;
    Frame(banner, x, y, w, h);
    EXPECT_GT(y, 1.0f);
}

TEST_F(AdTest, InterstitialsExistOnlyOnAPadFromSystem4Point3)
{
    const struct
    {
        const char* version;
        int idiom;
        bool available;
    } cases[] = {{"7.1", kHostIdiomPhone, false}, {"4.2", kHostIdiomPad, false}, {"4.3", kHostIdiomPad, true}};
    for (const auto& c : cases)
    {
        SetSystem(c.version, c.idiom);
        EXPECT_EQ(c.available, IsInterstitialAdAvailable()) << c.version;
    }
    SetSystem("7.1", kHostIdiomPhone);
    ConsolePipeCapture console;
    EXPECT_EQ(nullptr, CreateInterstitialAd(true));
    EXPECT_NE(std::string::npos, console.Finish().find("ADInterstitialAd is not available.\n"));
    EXPECT_FALSE(IsInterstitialAdLoaded(nullptr));
    ShowInterstitialAd(nullptr);
    ReloadInterstitialAd(nullptr);
    DestroyInterstitialAd(nullptr);
}

TEST_F(AdTest, AnInterstitialPausesWhileShownAndReloadsAfterwardsWhenAsked)
{
    UIViewController presenter;
    for (bool autoReload : {true, false})
    {
        VorelInterstitialAd ad(&presenter, autoReload);
        ad.GetView()->ReceiveAd();
        EXPECT_TRUE(IsInterstitialAdLoaded(&ad));
        ShowInterstitialAd(&ad);
        EXPECT_EQ(kPlayerPausedBySystem, GetPlayerPause());
        EXPECT_NE(nullptr, presenter.GetPresentedViewController());
        ADInterstitialAd* shown = ad.GetView();
        shown->FinishAction();
        EXPECT_EQ(kPlayerRunning, GetPlayerPause());
        EXPECT_EQ(nullptr, presenter.GetPresentedViewController());
        // Auto-reload: a new, not yet loaded ad; otherwise none until ReloadInterstitialAd.
        EXPECT_EQ(autoReload, ad.GetView() != nullptr) << autoReload;
        EXPECT_FALSE(IsInterstitialAdLoaded(&ad));
        ReloadInterstitialAd(&ad);
        ASSERT_NE(nullptr, ad.GetView());
        ConsolePipeCapture console;
        ad.GetView()->FailToReceiveAd("offline");
        EXPECT_NE(std::string::npos, console.Finish().find("ADInterstitialAd error: offline\n"));
        EXPECT_NE(nullptr, ad.GetView()); // a failure loads a new ad at once
    }
    EXPECT_EQ(0, GetLiveInterstitialAdCount());
}

TEST_F(AdTest, TheInputScriptDrivesEveryLiveBanner)
{
    RegisterAdInputScriptEvents();
    VorelADBanner banner(&m_Parent, 1);
    std::vector<InputScriptEvent> events;
    std::string error;
    const std::string script = "@1 ad banner load\n@2 ad banner tap\n@3 ad banner finish\n@4 ad banner fail no fill\n";
    ASSERT_TRUE(ParseInputScript(script.data(), script.size(), "ads", events, error)) << error;
    for (const char* bad : {"@1 ad banner\n", "@1 ad poster load\n", "@1 ad interstitial tap\n", "@1 ad banner fail\n"})
    {
        std::vector<InputScriptEvent> refused;
        EXPECT_FALSE(ParseInputScript(bad, strlen(bad), "ads", refused, error)) << bad;
    }
    ShowAdBanner(&banner, true);
    GetInputScriptEventHandler("ad")(events[0]);
    EXPECT_TRUE(IsAdBannerLoaded(&banner));
    GetInputScriptEventHandler("ad")(events[1]);
    EXPECT_EQ(kPlayerPausedBySystem, GetPlayerPause());
    GetInputScriptEventHandler("ad")(events[2]);
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    ConsolePipeCapture console;
    GetInputScriptEventHandler("ad")(events[3]);
    EXPECT_NE(std::string::npos, console.Finish().find("ADBannerView error: no fill\n"));
    DestroyAdBanner(new VorelADBanner(&m_Parent, 0));
    EXPECT_EQ(1, GetLiveBannerViewCount());
}

TEST_F(AdTest, BannerTouchesAreLocatedInTheGameViewNotInTheBanner)
{
    // Without an application there is no game view: a touch located there keeps its window point,
    // while one located in the banner would be relative to the banner's top edge (y 430).
    ResetTouchSlots();
    auto rawY = [](UIView* view) {
        UITouch touch;
        touch.view = view;
        touch.windowLocation = CGPoint{160.0f, 470.0f};
        touch.previousWindowLocation = touch.windowLocation;
        UITouchSet set{&touch};
        ProcessTouches(&set, &set);
        float y = -1.0f;
        for (int i = 0; i < kMaxTouchSlots; ++i)
            if (GetTouchSlot(i).touch == &touch)
                y = GetTouchSlot(i).record.rawPosition.y;
        touch.phase = kUITouchPhaseEnded;
        ProcessTouches(&set, &set);
        ResetTouchSlots();
        return y;
    };
    {
        VorelADBanner banner(&m_Parent, 1);
        ShowAdBanner(&banner, true);
        EXPECT_FLOAT_EQ(430.0f, banner.GetView()->GetFrame().y);
        EXPECT_FLOAT_EQ(470.0f, rawY(banner.GetView()));
        ADBannerView plain;
        m_Parent.AddSubview(&plain);
        plain.SetFrame(banner.GetView()->GetFrame());
        EXPECT_FLOAT_EQ(40.0f, rawY(&plain)); // an unregistered view locates in itself
        plain.RemoveFromSuperview();
    }
}

TEST_F(AdTest, TheInputScriptDrivesInterstitials)
{
    RegisterAdInputScriptEvents();
    UIViewController presenter;
    VorelInterstitialAd ad(&presenter, false);
    std::vector<InputScriptEvent> events;
    std::string error;
    const std::string script = "@1 ad interstitial load\n@2 ad interstitial finish\n@3 ad interstitial unload\n";
    ASSERT_TRUE(ParseInputScript(script.data(), script.size(), "ads", events, error)) << error;
    GetInputScriptEventHandler("ad")(events[0]);
    EXPECT_TRUE(IsInterstitialAdLoaded(&ad));
    SendPlatformNotificationsToScripts();
    EXPECT_EQ(std::vector<int>({127}), gInvoked); // FireInterstitialWasLoaded
    ShowInterstitialAd(&ad);
    EXPECT_EQ(kPlayerPausedBySystem, GetPlayerPause());
    GetInputScriptEventHandler("ad")(events[1]);
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_EQ(nullptr, ad.GetView()); // no auto-reload: unloaded until reloaded
    ReloadInterstitialAd(&ad);
    GetInputScriptEventHandler("ad")(events[0]);
    ShowInterstitialAd(&ad);
    GetInputScriptEventHandler("ad")(events[2]); // the ad went away while shown
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_EQ(nullptr, presenter.GetPresentedViewController());
}

#include <gtest/gtest.h>

#include "Classes/ScreenManager.h"
#include "Platform/Host/HostApplication.h"
#include "Runtime/Core/Tests/LogConsoleCapture.h"

#include <string>
#include <vector>

namespace
{
class ScreenManagerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ReleaseScreenManager();
        InitializeScreenManager();
    }
    void TearDown() override { ReleaseScreenManager(); }
    ScreenManager& Screen() { return *GetScreenManager(); }
};

// One scenario: steps on the screen manager and the view's reports, then the state they leave.
struct ScreenScenario
{
    const char* name;
    void (*steps)(ScreenManager&);
    int requestedWidth, requestedHeight;
    int width, height; // -1: not checked
    int orientation;   // -1: not checked
};

class ScreenManagerRules : public ScreenManagerFixture, public ::testing::WithParamInterface<ScreenScenario>
{
};

TEST_P(ScreenManagerRules, LeaveTheExpectedSizeAndOrientation)
{
    const ScreenScenario& c = GetParam();
    c.steps(Screen());
    const IPhoneScreenState& s = GetIPhoneScreenState();
    EXPECT_EQ(c.requestedWidth, s.requestedWidth);
    EXPECT_EQ(c.requestedHeight, s.requestedHeight);
    if (c.width >= 0)
    {
        EXPECT_EQ(c.width, Screen().GetWidth());
        EXPECT_EQ(c.height, Screen().GetHeight());
    }
    if (c.orientation >= 0)
    {
        EXPECT_EQ(c.orientation, Screen().GetScreenOrientation());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenManagerRules,
    ::testing::Values(
        ScreenScenario{"PortraitRequestIsTurnedUpright",
                       [](ScreenManager& m) {
                           m.RequestOrientation(kPortrait);
                           m.RequestResolution(1024, 768, true, 0);
                       },
                       768, 1024, -1, -1, -1},
        ScreenScenario{"PortraitRequestAfterTheNextSurfaceUpdate",
                       [](ScreenManager& m) {
                           m.RequestOrientation(kPortrait);
                           m.RequestResolution(1024, 768, true, 0);
                           UpdateScreenSizeAndOrientation(320, 480, kPortrait);
                       },
                       768, 1024, 768, 1024, kPortrait},
        ScreenScenario{"LandscapeRequestSwappedAtOnceByAPortraitRequest",
                       [](ScreenManager& m) {
                           UpdateScreenSizeAndOrientation(480, 320, kLandscapeLeft);
                           m.RequestOrientation(kLandscapeLeft);
                           m.RequestResolution(800, 600, true, 0);
                           m.RequestOrientation(kPortrait);
                       },
                       600, 800, -1, -1, -1},
        ScreenScenario{"LandscapeRequestKeptInLandscape",
                       [](ScreenManager& m) {
                           m.RequestOrientation(kLandscapeRight);
                           m.RequestResolution(800, 600, true, 0);
                       },
                       800, 600, -1, -1, -1},
        ScreenScenario{"AutoRotationUsesTheCurrentOrientationAndNeverSwaps",
                       [](ScreenManager& m) {
                           UpdateScreenSizeAndOrientation(480, 320, kLandscapeLeft);
                           m.RequestOrientation(kAutoRotation);
                           m.RequestResolution(600, 800, true, 0);
                           m.RequestOrientation(kAutoRotation);
                       },
                       800, 600, -1, -1, -1},
        ScreenScenario{"WideSurfaceInPortraitIsLandscapeLeft",
                       [](ScreenManager&) { UpdateScreenSizeAndOrientation(1024, 768, kPortrait); }, -1, -1, 1024, 768,
                       kLandscapeLeft},
        ScreenScenario{"WideSurfaceUpsideDownIsLandscapeRight",
                       [](ScreenManager&) { UpdateScreenSizeAndOrientation(1024, 768, kPortraitUpsideDown); }, -1, -1,
                       1024, 768, kLandscapeRight},
        ScreenScenario{"TallSurfaceInLandscapeLeftIsUpsideDown",
                       [](ScreenManager&) { UpdateScreenSizeAndOrientation(768, 1024, kLandscapeLeft); }, -1, -1, 768,
                       1024, kPortraitUpsideDown},
        ScreenScenario{"TallSurfaceInLandscapeRightIsPortrait",
                       [](ScreenManager&) { UpdateScreenSizeAndOrientation(768, 1024, kLandscapeRight); }, -1, -1, 768,
                       1024, kPortrait},
        ScreenScenario{"SurfaceUpdateTurnsTheRequestToItsOrientation",
                       [](ScreenManager& m) {
                           m.RequestOrientation(kPortrait);
                           m.RequestResolution(600, 800, true, 0);
                           UpdateScreenSizeAndOrientation(1024, 768, kLandscapeLeft);
                       },
                       800, 600, 800, 600, kLandscapeLeft},
        ScreenScenario{"ZeroRequestRemovesTheRequestedSize",
                       [](ScreenManager& m) {
                           m.RequestOrientation(kPortrait);
                           m.RequestResolution(600, 800, true, 0);
                           m.RequestResolution(0, 0, true, 0);
                           UpdateScreenSizeAndOrientation(320, 480, kPortrait);
                       },
                       0, 0, 320, 480, kPortrait},
        ScreenScenario{"SetCurrentScreenSizeStoresTheSize",
                       [](ScreenManager&) {
                           UpdateScreenSizeAndOrientation(320, 480, kPortrait);
                           SetCurrentScreenSize(640, 960);
                       },
                       -1, -1, 640, 960, kPortrait}),
    [](const ::testing::TestParamInfo<ScreenScenario>& info) { return std::string(info.param.name); });

TEST_F(ScreenManagerFixture, ResolutionsAndCurrentResolution)
{
    UpdateScreenSizeAndOrientation(640, 960, kPortrait);
    const Resolution r = Screen().GetCurrentResolution();
    EXPECT_EQ(640, r.width);
    EXPECT_EQ(960, r.height);
    EXPECT_EQ(60, r.refreshRate);
    EXPECT_TRUE(Screen().GetResolutions().empty());
    EXPECT_TRUE(Screen().SetResolutionImmediate(1, 1, true, 0));
    EXPECT_EQ(640, Screen().GetWidth());
}

int gRotationAttempts = 0;

TEST_F(ScreenManagerFixture, OnlyExactlyOneEnablesAnOrientationAndEveryChangeAsksTheViewToRotate)
{
    gRotationAttempts = 0;
    HostApp::SetAttemptRotationHandler([] { ++gRotationAttempts; });
    Screen().SetIsOrientationEnabled(4, 1);
    Screen().SetIsOrientationEnabled(8, 1);
    EXPECT_EQ(12, Screen().GetAutorotationMask());
    Screen().SetIsOrientationEnabled(4, 2);
    EXPECT_FALSE(Screen().IsOrientationEnabled(4));
    EXPECT_TRUE(Screen().IsOrientationEnabled(8));
    Screen().SetIsOrientationEnabled(1, 2);
    EXPECT_FALSE(Screen().IsOrientationEnabled(1));
    EXPECT_EQ(4, gRotationAttempts);
    HostApp::SetAttemptRotationHandler(nullptr);
}

TEST_F(ScreenManagerFixture, SleepTimeoutMinusOneKeepsTheScreenOnAndOtherValuesReadFifteen)
{
    Screen().SetSleepTimeout(-1);
    EXPECT_TRUE(HostApp::IsIdleTimerDisabled());
    EXPECT_EQ(-1, Screen().GetSleepTimeout());
    Screen().SetSleepTimeout(30);
    EXPECT_FALSE(HostApp::IsIdleTimerDisabled());
    EXPECT_EQ(15, Screen().GetSleepTimeout());
    Screen().SetSleepTimeout(0);
    EXPECT_EQ(15, Screen().GetSleepTimeout());
}

TEST_F(ScreenManagerFixture, SetScreenOrientationOnlyPrintsItsMessage)
{
    UpdateScreenSizeAndOrientation(320, 480, kPortrait);
    ConsolePipeCapture capture;
    Screen().SetScreenOrientation(kLandscapeLeft);
    EXPECT_EQ("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n", capture.Finish());
    EXPECT_EQ(kPortrait, Screen().GetScreenOrientation());
    EXPECT_EQ(320, Screen().GetWidth());
}

TEST(ScreenManagerLifetime, PlainFunctionsReachTheManagerAndAnswerNothingWithoutOne)
{
    ReleaseScreenManager();
    ScreenManagerRequestResolution(640, 480, true, 0);
    EXPECT_FALSE(UpdateScreenManager());
    EXPECT_EQ(0, ScreenManagerGetWidth());
    EXPECT_FALSE(ScreenManagerGetShowCursor());
    InitializeScreenManager();
    UpdateScreenSizeAndOrientation(320, 480, kPortrait);
    EXPECT_EQ(320, ScreenManagerGetWidth());
    EXPECT_EQ(480, ScreenManagerGetHeight());
    ScreenManagerSetCursorInside(true);
    EXPECT_TRUE(GetScreenManager()->GetCursorInside());
    ScreenManagerSetAllowCursorLock(false);
    EXPECT_FALSE(GetScreenManager()->GetAllowCursorLock());
    EXPECT_TRUE(ScreenManagerGetShowCursor());
    GetScreenManager()->RequestOrientation(kPortrait);
    ScreenManagerRequestResolution(480, 320, true, 0); // portrait keeps it upright
    EXPECT_EQ(320, GetIPhoneScreenState().requestedWidth);
    EXPECT_EQ(1, GetScreenManager()->GetRequestedFullScreen());
    EXPECT_TRUE(UpdateScreenManager());
    EXPECT_EQ(-1, GetScreenManager()->GetRequestedWidth());
    ReleaseScreenManager();
}

TEST(ScreenManagerLifetime, ExistsBetweenInitialisationAndRelease)
{
    ReleaseScreenManager();
    EXPECT_EQ(nullptr, GetScreenManager());
    InitializeScreenManager();
    ASSERT_NE(nullptr, GetScreenManager());
    EXPECT_NE(nullptr, dynamic_cast<ScreenManagerIPhone*>(GetScreenManager()));
    ReleaseScreenManager();
    EXPECT_EQ(nullptr, GetScreenManager());
}

// The base class's behaviour, observed through a manager that records the calls it makes.
class RecordingScreenManager : public ScreenManager
{
public:
    bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override
    {
        calls.push_back("immediate " + std::to_string(width) + "x" + std::to_string(height) + (fullScreen ? " full " : " window ") +
                        std::to_string(refreshRate));
        return false;
    }
    void SetShowCursor(bool show) override { calls.push_back(show ? "show" : "hide"); }
    void SetLockCursor(bool lock) override { calls.push_back(lock ? "lock" : "unlock"); }
    void SetFullScreenField(bool full) { m_FullScreen = full; }
    std::vector<std::string> calls;
};

struct UpdateCase
{
    const char* name;
    void (*requests)(RecordingScreenManager&);
    bool found;
    std::vector<std::string> calls;
};

class ScreenManagerUpdate : public ::testing::TestWithParam<UpdateCase>
{
};

TEST_P(ScreenManagerUpdate, AppliesPendingRequests)
{
    RecordingScreenManager m;
    m.SetSize(319.6f, 480.4f);
    GetParam().requests(m);
    EXPECT_EQ(GetParam().found, m.Update());
    EXPECT_EQ(GetParam().calls, m.calls);
    EXPECT_EQ(-1, m.GetRequestedWidth());
    EXPECT_EQ(-1, m.GetRequestedHeight());
    EXPECT_EQ(-1, m.GetRequestedFullScreen());
    EXPECT_EQ(-1, m.GetRequestedRefreshRate());
    EXPECT_FALSE(m.Update());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenManagerUpdate,
    ::testing::Values(
        UpdateCase{"Nothing", [](RecordingScreenManager&) {}, false, {}},
        UpdateCase{"Size", [](RecordingScreenManager& m) { m.RequestResolution(640, 480, true, 50); }, true,
                   {"immediate 640x480 full 50"}},
        UpdateCase{"SizeInAWindow", [](RecordingScreenManager& m) { m.RequestResolution(800, 600, false, 0); }, true,
                   {"immediate 800x600 window 0"}},
        UpdateCase{"FullScreenOn", [](RecordingScreenManager& m) { m.RequestFullScreen(1); }, true,
                   {"immediate 320x480 full 0"}},
        UpdateCase{"FullScreenAlreadyOff", [](RecordingScreenManager& m) { m.RequestFullScreen(0); }, true, {}},
        UpdateCase{"FullScreenOff",
                   [](RecordingScreenManager& m) {
                       m.SetFullScreenField(true);
                       m.RequestFullScreen(0);
                   },
                   true,
                   {"immediate 320x480 window 0"}},
        UpdateCase{"SizeWinsOverAnEarlierFullScreenRequest",
                   [](RecordingScreenManager& m) {
                       m.RequestFullScreen(0);
                       m.RequestResolution(100, 200, true, 30);
                   },
                   true,
                   {"immediate 100x200 full 30"}}),
    [](const ::testing::TestParamInfo<UpdateCase>& info) { return std::string(info.param.name); });

TEST(ScreenManagerCursor, InsideRestatesTheCursorAndForbiddingTheLockUnlocks)
{
    RecordingScreenManager m;
    EXPECT_FALSE(m.GetCursorInside());
    m.SetCursorInside(true);
    EXPECT_TRUE(m.GetCursorInside());
    m.SetAllowCursorLock(true);
    EXPECT_TRUE(m.GetAllowCursorLock());
    m.SetAllowCursorLock(false);
    EXPECT_FALSE(m.GetAllowCursorLock());
    m.SetCursorInside(false);
    EXPECT_EQ((std::vector<std::string>{"show", "unlock", "show"}), m.calls);
    EXPECT_TRUE(m.GetShowCursor());
    EXPECT_FALSE(m.GetLockCursor());
    EXPECT_EQ(0.0f, m.GetDPI());
}
}

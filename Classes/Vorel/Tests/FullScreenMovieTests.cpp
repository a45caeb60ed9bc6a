// Full-screen movies over the movie view controller stand-in: the movie's URL from the path, the
// control modes, the engine paused from the start until the movie view has disappeared, the end by
// the movie's duration on the virtual clock, by "movie-finish", by a touch, by a stop, and starts
// that make no movie.
#include "Classes/Input/InputScriptEvents.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/Vorel/FullScreenMovie.h"
#include "Classes/Vorel/PlatformEntryPoints.h"
#include "Runtime/Core/Files/PlatformFolders.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/InputScript.h"
#include "Platform/Media/RawVideo.h"
#include "Platform/UIKit/UITouch.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace
{
const unsigned char kGrey[4] = {51, 102, 153, 255};
const uint64_t kMovieMillisecond = 1000000;

class FullScreenMovieTest : public ::testing::Test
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
        if (!IsHostVirtualClockEnabled())
            SetHostVirtualClockEnabled(true);
    }
    void SetUp() override
    {
        m_Settings.reset(new ScopedManager<BuildSettings>(ManagerSlot::BuildSettings));
        ASSERT_NE(nullptr, GetBuildSettingsPtr());
        SetPlayerPause(kPlayerRunning);
        m_Bundle = ::testing::TempDir() + "movie_bundle";
        mkdir(m_Bundle.c_str(), 0755);
        mkdir((m_Bundle + "/Data").c_str(), 0755);
        mkdir((m_Bundle + "/Data/Raw").c_str(), 0755);
        mkdir((m_Bundle + "/movies").c_str(), 0755);
        RawVideoHeader header;
        header.width = 4;
        header.height = 2;
        header.frameCount = 3;
        header.frameDurationMicroseconds = 100000; // 0.3 s in all
        auto fill = [](uint32_t frame, uint8_t* bgra) { memset(bgra, int(frame), 4 * 2 * 4); };
        ASSERT_TRUE(WriteRawVideoFile(m_Bundle + "/Data/Raw/intro.vraw", header, fill));
        ASSERT_TRUE(WriteRawVideoFile(m_Bundle + "/movies/outro.vraw", header, fill));
        SetBundlePath(m_Bundle);
        SetFullScreenMovieHostForTests(&m_Root, &m_Window);
        RegisterFullScreenMovie();
    }
    void TearDown() override
    {
        StopFullScreenMovie();
        HostRunLoop::RunDeferredCallsNow();
        SetMoviePlayerViewControllersWithoutPlayer(false);
        SetFullScreenMovieHostForTests(nullptr, nullptr);
        SetBundlePath("");
        SetPlayerPause(kPlayerRunning);
        m_Settings.reset();
    }
    // Starts a movie and runs the deferred start; the movie shown, or null.
    MPMoviePlayerController* Start(const char* path, int controlMode = 0, int scalingMode = 1)
    {
        EXPECT_EQ(1, PlayFullScreenMovie(path, kGrey, controlMode, scalingMode));
        HostRunLoop::RunDeferredCallsNow();
        MoviePlayerContext* context = MoviePlayerContext::CurrentPlayingContext();
        return context ? context->GetMoviePlayer() : nullptr;
    }
    void Advance(uint64_t nanoseconds)
    {
        AdvanceHostVirtualClock(nanoseconds);
        PollMoviePlayers();
    }
    bool Shown() const { return dynamic_cast<VorelVideoViewController*>(m_Root.GetPresentedViewController()) != nullptr; }

    std::unique_ptr<ScopedManager<BuildSettings>> m_Settings;
    std::string m_Bundle;
    UIViewController m_Root;
    UIWindow m_Window{CGRect{0, 0, 320, 480}};
};
}

TEST_F(FullScreenMovieTest, PathsBecomeBundleFilesOrURLs)
{
    const struct
    {
        const char* path;
        bool file;
        std::string expected; // the path of a file URL, else the URL's text
    } cases[] = {
        {"intro.vraw", true, "/Data/Raw/intro.vraw"},
        {"/movies/outro.vraw", true, "/movies/outro.vraw"},
        {"http://example.com/trailer.mp4", false, "http://example.com/trailer.mp4"},
    };
    for (const auto& c : cases)
    {
        MPMoviePlayerController* player = Start(c.path);
        ASSERT_NE(nullptr, player) << c.path;
        EXPECT_EQ(c.file, player->GetContentURL().IsFileURL()) << c.path;
        if (c.file)
            EXPECT_EQ(m_Bundle + c.expected, player->GetContentURL().Path());
        else
            EXPECT_EQ(c.expected, player->GetContentURL().AbsoluteString());
        StopFullScreenMovie();
        EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    }
    // One separator between the bundle path and the movie path.
    SetBundlePath(m_Bundle + "/");
    EXPECT_EQ(m_Bundle + "/x.vraw", MakeMovieURL("/x.vraw", false).Path());
    EXPECT_EQ(m_Bundle + "/x.vraw", MakeMovieURL("x.vraw", false).Path());
}

TEST_F(FullScreenMovieTest, TheEnginePausesUntilTheMovieViewHasDisappearedAfterTheMoviesDuration)
{
    EXPECT_EQ(1, PlayFullScreenMovie("intro.vraw", kGrey, 0, 2));
    // Paused and playing at once; the movie itself starts from the run loop.
    EXPECT_TRUE(MoviePlayerContext::IsPlaying());
    EXPECT_EQ(kPlayerPausedBySystem, GetPlayerPause());
    EXPECT_FALSE(Shown());
    HostRunLoop::RunDeferredCallsNow();
    ASSERT_TRUE(Shown());
    MPMoviePlayerController* player = MoviePlayerContext::CurrentPlayingContext()->GetMoviePlayer();
    EXPECT_EQ(kMPMovieControlStyleFullscreen, player->controlStyle);
    EXPECT_EQ(kMPMovieScalingModeAspectFill, player->scalingMode);
    EXPECT_FLOAT_EQ(0.2f, player->GetBackgroundView()->backgroundColor.r);
    EXPECT_FLOAT_EQ(0.4f, player->GetBackgroundView()->backgroundColor.g);
    EXPECT_FLOAT_EQ(0.6f, player->GetBackgroundView()->backgroundColor.b);
    EXPECT_DOUBLE_EQ(0.3, player->GetDuration());
    EXPECT_TRUE(player->IsPlaying());

    int finishes = 0;
    const auto token = NotificationCenter::Default().AddObserver(kMPMoviePlayerPlaybackDidFinishNotification,
                                                                 [&](const HostNotification&) { ++finishes; });
    Advance(299 * kMovieMillisecond);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(kPlayerPausedBySystem, GetPlayerPause());
    Advance(1 * kMovieMillisecond);
    NotificationCenter::Default().RemoveObserver(token);
    EXPECT_EQ(1, finishes);
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    EXPECT_EQ(nullptr, MoviePlayerContext::CurrentPlayingContext());
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_EQ(0, GetLiveMoviePlayerCount());
}

TEST_F(FullScreenMovieTest, ControlModesChooseTheStyleAndWhetherATouchEnds)
{
    const struct
    {
        int mode, style;
        bool cancel;
    } cases[] = {{0, 2, false}, {1, 1, false}, {2, 0, true}, {3, 0, false}};
    for (const auto& c : cases)
    {
        MPMoviePlayerController* player = Start("intro.vraw", c.mode);
        ASSERT_NE(nullptr, player) << c.mode;
        EXPECT_EQ(c.style, player->controlStyle) << c.mode;
        MoviePlayerContext* context = MoviePlayerContext::CurrentPlayingContext();
        EXPECT_EQ(c.cancel, context->GetCancelOnTouch()) << c.mode;
        EXPECT_EQ(c.cancel ? 1u : 0u, m_Window.GetSubviews().size()) << c.mode;
        // A touch on the window, as the input script delivers it: the cancel view takes it and
        // its end finishes the movie.
        SetHostTouchWindow(&m_Window);
        QueueHostTouchEvent(kUITouchPhaseBegan, 1, 100, 100, 1);
        FlushHostTouchEvents();
        EXPECT_TRUE(Shown()) << c.mode;
        QueueHostTouchEvent(kUITouchPhaseEnded, 1, 100, 100, 1);
        FlushHostTouchEvents();
        SetHostTouchWindow(nullptr);
        EXPECT_EQ(!c.cancel, Shown()) << c.mode;
        EXPECT_EQ(c.cancel ? kPlayerRunning : kPlayerPausedBySystem, GetPlayerPause()) << c.mode;
        EXPECT_TRUE(m_Window.GetSubviews().empty()) << c.mode;
        StopFullScreenMovie();
        EXPECT_EQ(kPlayerRunning, GetPlayerPause()) << c.mode;
    }
}

TEST_F(FullScreenMovieTest, ASecondStartWhilePlayingAndAnEmptyPathAreIgnored)
{
    EXPECT_EQ(1, PlayFullScreenMovie("", kGrey, 0, 1));
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    MPMoviePlayerController* first = Start("intro.vraw");
    ASSERT_NE(nullptr, first);
    MoviePlayerContext* context = MoviePlayerContext::CurrentPlayingContext();
    EXPECT_EQ(first, Start("/movies/outro.vraw"));
    EXPECT_EQ(context, MoviePlayerContext::CurrentPlayingContext());
    EXPECT_EQ(m_Bundle + "/Data/Raw/intro.vraw", context->GetMoviePlayer()->GetContentURL().Path());
    EXPECT_EQ(1, GetLiveMoviePlayerCount());
}

TEST_F(FullScreenMovieTest, MovieFinishAndTheResignActiveStopEndTheMovie)
{
    // A URL has no known duration: it plays until the input script finishes it.
    const std::string script = "@1 movie-finish\n";
    std::vector<InputScriptEvent> events;
    std::string error;
    ASSERT_TRUE(ParseInputScript(script.data(), script.size(), "movies", events, error)) << error;
    EXPECT_FALSE(ParseInputScript("@1 movie-finish now\n", 20, "movies", events, error));
    ASSERT_NE(nullptr, Start("http://example.com/trailer.mp4"));
    Advance(3600ull * 1000 * kMovieMillisecond);
    EXPECT_TRUE(Shown());
    GetInputScriptEventHandler("movie-finish")(events[0]);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());

    // The application controller's resign-active calls the hook.
    ASSERT_NE(nullptr, Start("intro.vraw", 3));
    ASSERT_NE(nullptr, GetPlatformEngineHooks().StopFullScreenMovie);
    GetPlatformEngineHooks().StopFullScreenMovie();
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
}

TEST_F(FullScreenMovieTest, AStartThatMakesNoMovieStillResumesTheEngine)
{
    // A missing file gives no controller; a controller without a player; a stop before the
    // deferred start. Each leaves nothing current, nothing playing and the engine running.
    for (int row = 0; row < 3; ++row)
    {
        SetMoviePlayerViewControllersWithoutPlayer(row == 1);
        const char* path = row == 0 ? "missing.vraw" : "intro.vraw";
        EXPECT_EQ(1, PlayFullScreenMovie(path, kGrey, 2, 1));
        EXPECT_EQ(kPlayerPausedBySystem, GetPlayerPause()) << row;
        if (row == 2)
            StopFullScreenMovie();
        HostRunLoop::RunDeferredCallsNow();
        EXPECT_FALSE(Shown()) << row;
        EXPECT_FALSE(MoviePlayerContext::IsPlaying()) << row;
        EXPECT_EQ(nullptr, MoviePlayerContext::CurrentPlayingContext()) << row;
        EXPECT_EQ(kPlayerRunning, GetPlayerPause()) << row;
        EXPECT_TRUE(m_Window.GetSubviews().empty()) << row;
    }
    SetMoviePlayerViewControllersWithoutPlayer(false);
    EXPECT_NE(nullptr, Start("intro.vraw")); // and the next movie plays
}

TEST_F(FullScreenMovieTest, TheKeyboardIsHiddenAtTheStart)
{
    KeyboardShowParam param = {"text", "", 0, 0, 0, 0, 0};
    KeyboardDelegate::Instance()->Show(param);
    ASSERT_TRUE(KeyboardDelegate::Instance()->IsActive());
    ASSERT_NE(nullptr, Start("intro.vraw"));
    EXPECT_FALSE(KeyboardDelegate::Instance()->IsActive());
    KeyboardDelegate::Destroy();
}

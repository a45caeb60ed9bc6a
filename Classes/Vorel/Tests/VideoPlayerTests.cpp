// The video player over the asset, item, player and reader stand-ins: readiness after the
// asynchronous key load, textures read back against the raw file's frames on the virtual clock,
// the frame cache within one player time, pause, seek, a second movie, the end, streams that play
// only to a view, asset failures and the audio-route change.
#include "Classes/Vorel/Tests/VideoTestSupport.h"

#include "Classes/Vorel/VideoPlayer.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/InputScript.h"
#include "Platform/Media/MoviePlayer.h"

#include <cstdio>
#include <cstring>

namespace
{
const uint64_t kMillisecond = 1000000;
const uint32_t kFrameCount = 30; // 100 ms each: 3 s

// Frame i is a solid BGRA colour: blue 8 i, green 255 - 8 i, red 200.
void FillFrame(uint32_t frame, uint8_t* bgra, size_t pixels)
{
    for (size_t p = 0; p < pixels; ++p)
    {
        bgra[4 * p + 0] = uint8_t(8 * frame);
        bgra[4 * p + 1] = uint8_t(255 - 8 * frame);
        bgra[4 * p + 2] = 200;
        bgra[4 * p + 3] = 255;
    }
}

struct RecordingDelegate : VideoPlayerDelegate
{
    int ready = 0, finished = 0;
    void OnPlayerReady() override { ++ready; }
    void OnPlayerDidFinishPlayingVideo() override { ++finished; }
};

class VideoPlayerTest : public VideoTest
{
protected:
    void SetUp() override
    {
        VideoTest::SetUp();
        ResetAudioRouteChangedForTests();
        RawVideoHeader header;
        header.width = 8;
        header.height = 4;
        header.frameCount = kFrameCount;
        header.frameDurationMicroseconds = 100000;
        header.audioTrackCount = 2;
        m_Path = ::testing::TempDir() + "video_player_movie.vraw";
        ASSERT_TRUE(WriteRawVideoFile(m_Path, header, [](uint32_t f, uint8_t* p) { FillFrame(f, p, 32); }));
        m_Player.SetDelegate(&m_Delegate);
    }
    void TearDown() override
    {
        m_Player.UnloadPlayer();
        WaitForAVAssetLoads();
        HostRunLoop::RunDeferredCallsNow();
        ResetAudioRouteChangedForTests();
        VideoTest::TearDown();
    }
    // The key load finishes on its thread; its completion and the item's readiness run from the run loop.
    void Load(const MediaURL& url)
    {
        ASSERT_TRUE(m_Player.LoadVideo(url));
        WaitForAVAssetLoads();
        HostRunLoop::RunDeferredCallsNow();
        HostRunLoop::RunDeferredCallsNow();
    }
    void Advance(uint64_t nanoseconds)
    {
        AdvanceHostVirtualClock(nanoseconds);
        PollAVPlayers();
    }
    // The frame index whose colour a texture holds (-1 for another picture).
    int FrameInTexture(unsigned name)
    {
        const std::vector<uint8_t> rgba = ReadTexture(name, 8, 4);
        if (rgba.empty())
            return -1;
        for (size_t p = 0; p < rgba.size(); p += 4)
            if (rgba[p] != rgba[0] || rgba[p + 1] != rgba[1] || rgba[p + 2] != rgba[2])
                return -1;
        const int frame = rgba[2] / 8;
        return rgba[0] == 200 && rgba[1] == 255 - 8 * frame && rgba[2] == 8 * frame ? frame : -1;
    }
    static std::string Stdout(const std::function<void()>& run)
    {
        fflush(stdout);
        ::testing::internal::CaptureStdout();
        run();
        fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }

    std::string m_Path;
    RecordingDelegate m_Delegate;
    VideoPlayer m_Player;
};
}

TEST_F(VideoPlayerTest, TexturesFollowTheFramesOnThePlayersClock)
{
    Load(MediaURL::FileURLWithPath(m_Path));
    ASSERT_TRUE(m_Player.ReadyToPlay());
    EXPECT_EQ(1, m_Delegate.ready);
    EXPECT_FLOAT_EQ(3.0f, m_Player.DurationSeconds());
    EXPECT_FLOAT_EQ(8.0f, m_Player.VideoSize().width);
    EXPECT_FLOAT_EQ(4.0f, m_Player.VideoSize().height);
    EXPECT_TRUE(VideoPlayer::CanPlayToTexture(MediaURL::FileURLWithPath(m_Path)));
    EXPECT_EQ(0u, m_Player.CurFrameTexture()); // no reader before playing
    ASSERT_TRUE(m_Player.PlayToTexture());
    EXPECT_TRUE(m_Player.IsPlaying());

    // Each request reads up to the first frame presented after the player's time and shows it.
    for (int step = 0; step < 6; ++step)
    {
        Advance(step == 0 ? 50 * kMillisecond : 100 * kMillisecond); // 0.05 s, 0.15 s, ...
        const unsigned texture = m_Player.CurFrameTexture();
        ASSERT_NE(0u, texture) << step;
        EXPECT_EQ(step + 1, FrameInTexture(texture)) << step;
        // A second request at the same player time answers the same texture and reads nothing.
        const int read = m_Player.GetReader()->GetSamplesRead();
        EXPECT_EQ(texture, m_Player.CurFrameTexture()) << step;
        EXPECT_EQ(read, m_Player.GetReader()->GetSamplesRead()) << step;
    }

    // Paused, the time stands and the last texture stays.
    const unsigned last = m_Player.CurFrameTexture();
    m_Player.Pause();
    EXPECT_FALSE(m_Player.IsPlaying());
    const int read = m_Player.GetReader()->GetSamplesRead();
    Advance(500 * kMillisecond);
    EXPECT_EQ(last, m_Player.CurFrameTexture());
    EXPECT_EQ(6, FrameInTexture(last));
    EXPECT_EQ(read, m_Player.GetReader()->GetSamplesRead());

    // seekTo: takes whole seconds.
    m_Player.SeekTo(2.4f);
    EXPECT_EQ(2 * 1000 * kMillisecond, uint64_t(CMTimeGetNanoseconds(m_Player.GetAVPlayer()->CurrentTime())));
    EXPECT_EQ(0, CMTimeCompare(CMTimeMake(2, 1), m_Player.GetAVPlayer()->CurrentTime()));

    // Resumed, the movie runs to its end and the delegate hears of it once; the player stays ready.
    m_Player.Resume();
    Advance(999 * kMillisecond);
    EXPECT_EQ(0, m_Delegate.finished);
    Advance(1 * kMillisecond);
    EXPECT_EQ(1, m_Delegate.finished);
    Advance(100 * kMillisecond);
    EXPECT_EQ(1, m_Delegate.finished);
    EXPECT_TRUE(m_Player.ReadyToPlay());
    EXPECT_FALSE(m_Player.IsPlaying());

    EXPECT_TRUE(m_Player.SetAudioVolume(0.5f));
    ASSERT_EQ(2u, m_Player.GetPlayerItem()->GetAudioMix().inputParameters.size());
    EXPECT_EQ(3, m_Player.GetPlayerItem()->GetAudioMix().inputParameters[1].trackID);
    EXPECT_FLOAT_EQ(0.5f, m_Player.GetPlayerItem()->GetAudioMix().inputParameters[1].volume);
}

TEST_F(VideoPlayerTest, AStreamPlaysOnlyToAView)
{
    const MediaURL url = MediaURL::URLWithString("http://example.com/movie.mp4");
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture(url));
    Load(url);
    ASSERT_TRUE(m_Player.ReadyToPlay());
    EXPECT_FLOAT_EQ(0.0f, m_Player.DurationSeconds());
    std::string out = Stdout([&] { EXPECT_TRUE(m_Player.PlayToTexture()); });
    EXPECT_EQ("[prepareReader]Error: non-file url. no video to texture.\n", out);
    Advance(100 * kMillisecond);
    EXPECT_EQ(0u, m_Player.CurFrameTexture());
    VideoPlayerView view(CGRect{0, 0, 320, 240});
    EXPECT_TRUE(m_Player.PlayToView(&view));
    EXPECT_EQ(m_Player.GetAVPlayer(), view.GetPlayer());
    EXPECT_TRUE(m_Player.IsPlaying());
}

TEST_F(VideoPlayerTest, AssetFailuresLeaveThePlayerNotReady)
{
    const std::string notRaw = ::testing::TempDir() + "video_player_not_raw.vraw";
    FILE* f = fopen(notRaw.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fputs("not a movie", f);
    fclose(f);
    for (const std::string& path : {::testing::TempDir() + "video_player_missing.vraw", notRaw})
    {
        const std::string out = Stdout([&] { Load(MediaURL::FileURLWithPath(path)); });
        EXPECT_EQ(0u, out.find("[prepareAsset]Error: Cannot Open\n")) << out;
        EXPECT_FALSE(m_Player.ReadyToPlay()) << path;
        EXPECT_FALSE(m_Player.PlayToTexture()) << path;
        EXPECT_EQ(0u, m_Player.CurFrameTexture()) << path;
    }
    EXPECT_EQ(0, m_Delegate.ready);
    EXPECT_FALSE(m_Player.LoadVideo(MediaURL()));

    // A file gone between the key load and the item's readiness fails the item.
    const std::string gone = ::testing::TempDir() + "video_player_gone.vraw";
    RawVideoHeader header;
    header.width = header.height = header.frameCount = 1;
    header.frameDurationMicroseconds = 1000;
    ASSERT_TRUE(WriteRawVideoFile(gone, header, [](uint32_t, uint8_t* p) { memset(p, 0, 4); }));
    ASSERT_TRUE(m_Player.LoadVideo(MediaURL::FileURLWithPath(gone)));
    WaitForAVAssetLoads();
    HostRunLoop::RunDeferredCallsNow();
    ASSERT_NE(nullptr, m_Player.GetPlayerItem());
    remove(gone.c_str());
    const std::string out = Stdout([&] { HostRunLoop::RunDeferredCallsNow(); });
    EXPECT_EQ("[prepareAsset]Error: The operation could not be completed\nThe file can no longer be opened.\n", out);
    EXPECT_EQ(kAVPlayerItemStatusFailed, m_Player.GetPlayerItem()->GetStatus());
    EXPECT_FALSE(m_Player.ReadyToPlay());
    EXPECT_EQ(0, m_Delegate.ready);
}

TEST_F(VideoPlayerTest, ASecondMovieBecomesTheCurrentItem)
{
    Load(MediaURL::FileURLWithPath(m_Path));
    ASSERT_TRUE(m_Player.PlayToTexture());
    AVPlayer* player = m_Player.GetAVPlayer();
    AVPlayerItem* first = m_Player.GetPlayerItem();
    Load(MediaURL::FileURLWithPath(m_Path));
    EXPECT_EQ(player, m_Player.GetAVPlayer());
    EXPECT_NE(first, m_Player.GetPlayerItem());
    EXPECT_EQ(m_Player.GetPlayerItem(), m_Player.GetAVPlayer()->GetCurrentItem());
    // An unload before the key load completes drops that load.
    m_Player.UnloadPlayer();
    ASSERT_TRUE(m_Player.LoadVideo(MediaURL::FileURLWithPath(m_Path)));
    m_Player.UnloadPlayer();
    WaitForAVAssetLoads();
    HostRunLoop::RunDeferredCallsNow();
    HostRunLoop::RunDeferredCallsNow();
    EXPECT_EQ(nullptr, m_Player.GetAVPlayer());
}

TEST_F(VideoPlayerTest, AfterAnAudioRouteChangeATextureRequestRestartsAStoppedPlayer)
{
    RegisterMediaInputScriptEvents();
    std::vector<InputScriptEvent> events;
    std::string error;
    const std::string script = "@1 audio-route-change\n";
    ASSERT_TRUE(ParseInputScript(script.data(), script.size(), "route", events, error)) << error;
    Load(MediaURL::FileURLWithPath(m_Path));
    ASSERT_TRUE(m_Player.PlayToTexture());
    m_Player.Pause();
    m_Player.CurFrameTexture();
    EXPECT_FALSE(m_Player.IsPlaying());
    GetInputScriptEventHandler("audio-route-change")(events[0]);
    EXPECT_TRUE(HasAudioRouteChanged());
    m_Player.CurFrameTexture();
    EXPECT_TRUE(m_Player.IsPlaying());
}

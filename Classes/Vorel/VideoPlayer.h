#pragma once

// The platform layer's movie player for native code and plug-ins: loads a movie from a URL, plays
// it into a view or into GL textures the caller asks for each frame (read with an asset reader in
// step with the player's clock and turned into textures by the video-sampling record), and reports
// readiness and the end to a delegate. Main thread; curFrameTexture on the GL context's thread.

#include "Classes/Vorel/CMVideoSampling.h"
#include "Platform/Host/NotificationCenter.h"
#include "Platform/Media/AVPlayer.h"

#include <memory>
#include <vector>

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() {}
    virtual void OnPlayerReady() = 0;
    virtual void OnPlayerDidFinishPlayingVideo() = 0;
};

// A view showing a player (its layer is a player layer).
class VideoPlayerView : public UIView
{
public:
    explicit VideoPlayerView(const CGRect& frame) : UIView(frame) {}
    ~VideoPlayerView() override { SetPlayer(nullptr); }
    AVPlayer* GetPlayer() const { return m_Player; }
    void SetPlayer(AVPlayer* player) { m_Player = player; }

private:
    AVPlayer* m_Player = nullptr; // the layer's player
};

class VideoPlayer : public KeyValueObserver
{
public:
    static bool CanPlayToTexture(const MediaURL& url);

    VideoPlayer();
    ~VideoPlayer() override;
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    bool LoadVideo(const MediaURL& url);
    void UnloadPlayer();
    bool PlayToView(VideoPlayerView* view);
    bool PlayToTexture();
    bool IsPlaying() const;
    void Pause();
    void Resume();
    void Rewind();
    void SeekTo(float seconds);
    void SeekToTimestamp(const CMTime& time);
    unsigned CurFrameTexture();
    bool SetAudioVolume(float volume);
    bool ReadyToPlay() const { return _playerReady; }
    CGSize VideoSize() const { return _videoSize; }
    CMTime Duration() const { return _duration; }
    float DurationSeconds() const;

    VideoPlayerDelegate* GetDelegate() const { return delegate; }
    void SetDelegate(VideoPlayerDelegate* d) { delegate = d; }

    void ObserveValueForKeyPath(const std::string& keyPath, const void* object, const KeyValueChange& change,
                                int context) override;

    // For tests: the player, the current item and the reader (null when none).
    AVPlayer* GetAVPlayer() const { return _player.get(); }
    AVPlayerItem* GetPlayerItem() const { return _playerItem.get(); }
    AVAssetReader* GetReader() const { return _reader.get(); }

private:
    bool Play(VideoPlayerView* view);
    void PrepareAsset(const std::shared_ptr<AVURLAsset>& asset, const std::vector<std::string>& keys);
    bool PrepareReader();
    void CleanupCVTextureCache();
    void CleanupAssetReader();
    void CleanupPlayer();
    void ReportError(const AVError* error, const char* category);
    void ReportErrorWithString(const char* error, const char* category);
    void PlayerItemDidReachEnd(const HostNotification& notification);
    void AudioRouteChanged(const HostNotification& notification);
    void BecomeReadyIfBothReady();
    void DropItem();

    VideoPlayerDelegate* delegate = nullptr;
    std::shared_ptr<AVPlayerItem> _playerItem;
    std::unique_ptr<AVPlayer> _player;
    std::unique_ptr<AVAssetReader> _reader;
    std::unique_ptr<AVAssetReaderTrackOutput> _videoOut;
    CMSampleBuffer* _cmSampleBuffer = nullptr;
    CMVideoSampling _videoSampling;
    bool _samplingInitialized = false;
    CMTime _duration, _curTime, _curFrameTimestamp, _lastFrameTimestamp;
    CGSize _videoSize;
    bool _playerReady = false;
    bool _assetReady = false;
    bool _itemReady = false;

    NotificationCenter::ObserverToken _endObserver = 0;
    NotificationCenter::ObserverToken _routeObserver = 0;
    // Bumped by every load and unload, so a completion of an older load does nothing.
    std::shared_ptr<unsigned> _generation;
};

// Set by every audio route change, never cleared (the player's rate goes back to 1 from then on).
bool HasAudioRouteChanged();
void ResetAudioRouteChangedForTests();

#include "Classes/Vorel/VideoPlayer.h"

#include "Platform/Host/HostApplication.h"

#include <cmath>
#include <cstdio>

namespace
{
enum { kItemStatusContext = 1, kCurrentItemContext = 2 };
bool gAudioRouteChanged = false;
}

bool HasAudioRouteChanged()
{
    return gAudioRouteChanged;
}

void ResetAudioRouteChangedForTests()
{
    gAudioRouteChanged = false;
}

bool VideoPlayer::CanPlayToTexture(const MediaURL& url)
{
    return url.IsFileURL();
}

VideoPlayer::VideoPlayer() : _generation(std::make_shared<unsigned>(0))
{
    _duration = _curTime = _curFrameTimestamp = _lastFrameTimestamp = kCMTimeZero;
    _videoSampling = CMVideoSampling{nullptr, nullptr, {0, 0}};
}

VideoPlayer::~VideoPlayer()
{
    UnloadPlayer();
}

bool VideoPlayer::LoadVideo(const MediaURL& url)
{
    std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL(url);
    if (!asset)
        return false;
    const std::vector<std::string> keys = {"tracks", "playable"};
    std::weak_ptr<unsigned> generation = _generation;
    const unsigned expected = *_generation;
    asset->LoadValuesAsynchronouslyForKeys(keys, [this, asset, keys, generation, expected]() {
        // On the loader's thread: the preparation runs on the main queue.
        HostRunLoop::PerformAfterDelay([this, asset, keys, generation, expected]() {
            std::shared_ptr<unsigned> alive = generation.lock();
            if (alive && *alive == expected)
                PrepareAsset(asset, keys);
        });
    });
    return true;
}

void VideoPlayer::PrepareAsset(const std::shared_ptr<AVURLAsset>& asset, const std::vector<std::string>& keys)
{
    for (const std::string& key : keys)
    {
        std::shared_ptr<AVError> error;
        if (asset->StatusOfValueForKey(key, &error) == kAVKeyValueStatusFailed)
        {
            ReportError(error.get(), "prepareAsset");
            return;
        }
    }
    if (!asset->IsPlayable())
    {
        ReportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }

    DropItem();
    _playerItem = AVPlayerItem::PlayerItemWithAsset(asset);
    _playerItem->AddObserver(this, "status", kKeyValueObservingOptionNew | kKeyValueObservingOptionInitial,
                             kItemStatusContext);
    const void* item = _playerItem.get();
    _endObserver = NotificationCenter::Default().AddObserver(kAVPlayerItemDidPlayToEndTimeNotification,
                                                             [this, item](const HostNotification& n) {
                                                                 if (n.GetObject() == item)
                                                                     PlayerItemDidReachEnd(n);
                                                             });

    if (!_player)
    {
        _player = AVPlayer::PlayerWithPlayerItem(_playerItem);
        _player->AddObserver(this, "currentItem", kKeyValueObservingOptionNew | kKeyValueObservingOptionInitial,
                             kCurrentItemContext);
        if (_player->RespondsToAllowsExternalPlayback())
            _player->SetAllowsExternalPlayback(false);
        AVAudioSession::SharedInstance().SetActive(true);
        _routeObserver = NotificationCenter::Default().AddObserver(
            kAVAudioSessionRouteChangeNotification, [this](const HostNotification& n) { AudioRouteChanged(n); });
    }
    if (_player->GetCurrentItem() != _playerItem.get())
        _player->ReplaceCurrentItemWithPlayerItem(_playerItem);
    else
        _player->SeekToTime(kCMTimeZero);
}

void VideoPlayer::DropItem()
{
    if (!_playerItem)
        return;
    _playerItem->RemoveObserver(this, "status");
    NotificationCenter::Default().RemoveObserver(_endObserver);
    _endObserver = 0;
    _playerItem.reset();
}

void VideoPlayer::ObserveValueForKeyPath(const std::string&, const void* object, const KeyValueChange& change, int context)
{
    if (context == kCurrentItemContext)
    {
        if (change.newObject)
        {
            _itemReady = true;
            BecomeReadyIfBothReady();
        }
    }
    else if (context == kItemStatusContext)
    {
        const AVPlayerItem* item = static_cast<const AVPlayerItem*>(static_cast<const KeyValueObservable*>(object));
        if (change.newValue == kAVPlayerItemStatusFailed)
            ReportError(item->GetError().get(), "prepareAsset");
        else if (change.newValue == kAVPlayerItemStatusReadyToPlay)
        {
            const std::vector<const AVAssetTrack*> tracks = item->GetAsset()->TracksWithMediaType(kAVMediaTypeVideo);
            if (!tracks.empty())
                _videoSize = tracks[0]->naturalSize;
            if (item->RespondsToDuration())
                _duration = item->Duration();
            else if (!tracks.empty())
                _duration = tracks[0]->asset->Duration();
            _assetReady = true;
            BecomeReadyIfBothReady();
        }
    }
}

void VideoPlayer::BecomeReadyIfBothReady()
{
    if (!_assetReady || !_itemReady)
        return;
    _playerReady = true;
    if (delegate)
        delegate->OnPlayerReady();
}

bool VideoPlayer::Play(VideoPlayerView* view)
{
    if (!_playerReady)
        return false;
    if (view)
        view->SetPlayer(_player.get());
    else
        PrepareReader();
    _curFrameTimestamp = _lastFrameTimestamp = kCMTimeZero;
    _player->Play();
    return true;
}

bool VideoPlayer::PlayToView(VideoPlayerView* view)
{
    return Play(view);
}

bool VideoPlayer::PlayToTexture()
{
    return Play(nullptr);
}

bool VideoPlayer::PrepareReader()
{
    if (!_playerReady)
        return false;
    CleanupAssetReader();
    const std::shared_ptr<AVURLAsset>& asset = _playerItem->GetAsset();
    if (!asset->URL().IsFileURL())
    {
        ReportErrorWithString("non-file url. no video to texture.", "prepareReader");
        return false;
    }
    std::shared_ptr<AVError> error;
    _reader = AVAssetReader::AssetReaderWithAsset(asset, &error);
    if (error)
        ReportError(error.get(), "prepareReader");
    if (!_reader)
        return false;
    _reader->SetTimeRange(kCMTimeZero, _duration);
    const std::vector<const AVAssetTrack*> tracks = asset->TracksWithMediaType(kAVMediaTypeVideo);
    _videoOut.reset(new AVAssetReaderTrackOutput(tracks.empty() ? nullptr : tracks[0], kCVPixelFormatType_32BGRA));
    _videoOut->SetAlwaysCopiesSampleData(false);
    if (!_reader->CanAddOutput(_videoOut.get()))
    {
        ReportErrorWithString("canAddOutput returned false", "prepareReader");
        return false;
    }
    _reader->AddOutput(_videoOut.get());
    if (_reader->StartReading())
    {
        CleanupCVTextureCache();
        InitializeVideoSampling(&_videoSampling);
        _samplingInitialized = true;
    }
    else
        ReportError(_reader->GetError().get(), "prepareReader");
    return false;
}

unsigned VideoPlayer::CurFrameTexture()
{
    if (!_reader)
        return 0;
    const unsigned result = _samplingInitialized ? GetLastSampledTexture(&_videoSampling) : 0;
    const CMTime now = _player ? _player->CurrentTime() : kCMTimeZero;
    if (gAudioRouteChanged && _player && _player->GetRate() == 0.0f)
        _player->SetRate(1.0f);
    if (CMTimeCompare(now, _curTime) != 0 && _reader->GetStatus() == kAVAssetReaderStatusReading)
    {
        _curTime = now;
        while (_reader->GetStatus() == kAVAssetReaderStatusReading && CMTimeCompare(_curFrameTimestamp, _curTime) <= 0)
        {
            if (_cmSampleBuffer)
                CMSampleBufferRelease(_cmSampleBuffer);
            _cmSampleBuffer = _videoOut->CopyNextSampleBuffer();
            if (!_cmSampleBuffer)
            {
                CleanupCVTextureCache();
                return 0;
            }
            _curFrameTimestamp = CMTimeFromNanoseconds(CMSampleBufferGetPresentationTimeStamp(_cmSampleBuffer));
        }
        if (CMTimeCompare(_lastFrameTimestamp, _curFrameTimestamp) < 0)
        {
            _lastFrameTimestamp = _curFrameTimestamp;
            return SampleVideoBuffer(&_videoSampling, _cmSampleBuffer, int(_videoSize.width), int(_videoSize.height));
        }
    }
    return result;
}

bool VideoPlayer::IsPlaying() const
{
    return _playerReady && _player->GetRate() != 0.0f;
}

void VideoPlayer::Pause()
{
    if (_playerReady && _player->GetRate() != 0.0f)
        _player->Pause();
}

void VideoPlayer::Resume()
{
    if (_playerReady && _player->GetRate() == 0.0f)
        _player->Play();
}

void VideoPlayer::Rewind()
{
    SeekToTimestamp(kCMTimeZero);
}

void VideoPlayer::SeekTo(float seconds)
{
    SeekToTimestamp(CMTimeMakeWithSeconds(seconds, 1));
}

void VideoPlayer::SeekToTimestamp(const CMTime& time)
{
    if (_player)
        _player->SeekToTime(time);
    _curFrameTimestamp = _lastFrameTimestamp = time;
}

bool VideoPlayer::SetAudioVolume(float volume)
{
    if (!_playerReady)
        return false;
    AVAudioMix mix;
    for (const AVAssetTrack* track : _playerItem->GetAsset()->TracksWithMediaType(kAVMediaTypeAudio))
    {
        AVAudioMixInputParameters parameters;
        parameters.volume = volume;
        parameters.atTime = kCMTimeZero;
        parameters.trackID = track->trackID;
        mix.inputParameters.push_back(parameters);
    }
    _playerItem->SetAudioMix(mix);
    return true;
}

float VideoPlayer::DurationSeconds() const
{
    return (_duration.flags & kCMTimeFlagsValid) ? float(CMTimeGetSeconds(_duration)) : 0.0f;
}

void VideoPlayer::ReportError(const AVError* error, const char* category)
{
    printf("[%s]Error: %s\n", category, error ? error->localizedDescription.c_str() : "");
    printf("%s\n", error ? error->localizedFailureReason.c_str() : "");
    fflush(stdout);
}

void VideoPlayer::ReportErrorWithString(const char* error, const char* category)
{
    printf("[%s]Error: %s\n", category, error);
    fflush(stdout);
}

void VideoPlayer::PlayerItemDidReachEnd(const HostNotification&)
{
    if (delegate)
        delegate->OnPlayerDidFinishPlayingVideo();
}

void VideoPlayer::AudioRouteChanged(const HostNotification&)
{
    gAudioRouteChanged = true;
}

void VideoPlayer::CleanupCVTextureCache()
{
    if (_cmSampleBuffer)
    {
        CMSampleBufferRelease(_cmSampleBuffer);
        _cmSampleBuffer = nullptr;
    }
    if (_samplingInitialized)
    {
        UninitializeVideoSampling(&_videoSampling);
        _samplingInitialized = false;
    }
}

void VideoPlayer::CleanupAssetReader()
{
    if (_reader)
        _reader->CancelReading();
    _reader.reset();
    _videoOut.reset();
}

void VideoPlayer::CleanupPlayer()
{
    if (_player)
    {
        NotificationCenter::Default().RemoveObserver(_routeObserver);
        _routeObserver = 0;
        if (_playerItem)
            _playerItem->RemoveObserver(this, "status");
        _player->RemoveObserver(this, "currentItem");
        _player->Pause();
        _player.reset();
    }
    if (_playerItem)
    {
        _playerItem->RemoveObserver(this, "status");
        NotificationCenter::Default().RemoveObserver(_endObserver);
        _endObserver = 0;
        _playerItem.reset();
    }
}

void VideoPlayer::UnloadPlayer()
{
    ++*_generation;
    CleanupCVTextureCache();
    CleanupAssetReader();
    CleanupPlayer();
    _videoSize = CGSize();
    _duration = _curTime = _curFrameTimestamp = _lastFrameTimestamp = kCMTimeZero;
    _playerReady = _assetReady = _itemReady = false;
}

#pragma once

// Video assets, items, players and readers of the media stand-ins, in the shape of the platform's
// classes. Assets are file URLs of raw video files (RawVideo.h): a video track of the header's size
// and the header's audio tracks; other URLs give an asset that is playable (to a view) but whose
// frames cannot be read, with an unknown duration. Key loading completes on a worker thread of its
// own. An item becomes ready to play (or failed, when its file cannot be opened any more) from the
// run loop after it became a player's current item. A player's clock runs on the host clock at
// its rate; at the item's end the rate drops to 0 and "AVPlayerItemDidPlayToEndTimeNotification"
// is posted with the item as object (players are polled from a run-loop source while they play,
// PollAVPlayers in tests). Readers give the raw file's frames as BGRA samples with presentation
// times of frame index x frame duration. The input script's "audio-route-change" posts
// "AVAudioSessionRouteChangeNotification". Everything but key loading runs on the main thread.

#include "Platform/Media/CoreVideo.h"
#include "Platform/Media/MediaURL.h"
#include "Platform/Media/RawVideo.h"
#include "Platform/UIKit/UIKit.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A time as value / timescale seconds; flag bit 0: valid.
struct CMTime
{
    int64_t value = 0;
    int32_t timescale = 1;
    uint32_t flags = 0;
};
enum { kCMTimeFlagsValid = 1 };
CMTime CMTimeMake(int64_t value, int32_t timescale);
// Rounded to the nearest value of the timescale.
CMTime CMTimeMakeWithSeconds(double seconds, int32_t timescale);
CMTime CMTimeFromNanoseconds(int64_t nanoseconds);
extern const CMTime kCMTimeZero;
extern const CMTime kCMTimeInvalid;
double CMTimeGetSeconds(const CMTime& time);
// -1, 0, 1 (invalid times sort first).
int CMTimeCompare(const CMTime& a, const CMTime& b);
int64_t CMTimeGetNanoseconds(const CMTime& time);

// A failure: code, localized description and failure reason.
struct AVError
{
    int64_t code = 0;
    std::string localizedDescription;
    std::string localizedFailureReason;
};

extern const char* const kAVMediaTypeVideo;
extern const char* const kAVMediaTypeAudio;
extern const char* const kAVPlayerItemDidPlayToEndTimeNotification;
extern const char* const kAVAudioSessionRouteChangeNotification;

class AVURLAsset;

struct AVAssetTrack
{
    std::string mediaType;
    int32_t trackID = 0;
    CGSize naturalSize;
    AVURLAsset* asset = nullptr; // not owned
};

// Key statuses: 0 unknown, 1 loading, 2 loaded, 3 failed.
enum { kAVKeyValueStatusUnknown = 0, kAVKeyValueStatusLoading, kAVKeyValueStatusLoaded, kAVKeyValueStatusFailed };

class AVURLAsset
{
public:
    // URLAssetWithURL:options: (null for an empty URL).
    static std::shared_ptr<AVURLAsset> URLAssetWithURL(const MediaURL& url);
    explicit AVURLAsset(const MediaURL& url) : m_URL(url) {}

    const MediaURL& URL() const { return m_URL; }
    // loadValuesAsynchronouslyForKeys:completionHandler: the completion runs on a worker thread; the
    // asset must live until it has run (a completion that holds the asset keeps it).
    void LoadValuesAsynchronouslyForKeys(const std::vector<std::string>& keys, std::function<void()> completion);
    // The key's status; a failed key gives its error.
    int StatusOfValueForKey(const std::string& key, std::shared_ptr<AVError>* error) const;
    bool IsPlayable() const { return m_Loaded && !m_Error; }
    std::vector<const AVAssetTrack*> TracksWithMediaType(const char* mediaType) const;
    CMTime Duration() const;
    // The raw file's header (valid once loaded, for file URLs).
    const RawVideoHeader& GetHeader() const { return m_Header; }
    bool HasReadableFrames() const { return m_URL.IsFileURL() && m_Loaded && !m_Error; }

private:
    void Load();

    MediaURL m_URL;
    bool m_Loaded = false;
    std::shared_ptr<AVError> m_Error;
    RawVideoHeader m_Header;
    std::vector<AVAssetTrack> m_Tracks;
};
// Blocks until every key load started so far has run its completion (tests; bounded by the loads).
void WaitForAVAssetLoads();

// Key-value observation: options bit 0 new, bit 2 initial (the first call at registration).
struct KeyValueChange
{
    const void* newObject = nullptr; // the new object value; null stands for NSNull
    int newValue = 0;                // the new numeric value
};
class KeyValueObserver
{
public:
    virtual ~KeyValueObserver() {}
    virtual void ObserveValueForKeyPath(const std::string& keyPath, const void* object, const KeyValueChange& change,
                                        int context) = 0;
};
enum { kKeyValueObservingOptionNew = 1, kKeyValueObservingOptionInitial = 4 };

class KeyValueObservable
{
public:
    void AddObserver(KeyValueObserver* observer, const std::string& keyPath, int options, int context);
    void RemoveObserver(KeyValueObserver* observer, const std::string& keyPath);
    int GetObserverCount() const { return int(m_Observers.size()); }

protected:
    virtual KeyValueChange CurrentValue(const std::string& keyPath) const = 0;
    void DidChange(const std::string& keyPath);

private:
    struct Entry
    {
        KeyValueObserver* observer;
        std::string keyPath;
        int context;
    };
    std::vector<Entry> m_Observers;
};

struct AVAudioMixInputParameters
{
    int32_t trackID = 0;
    float volume = 1.0f;
    CMTime atTime;
};
struct AVAudioMix
{
    std::vector<AVAudioMixInputParameters> inputParameters;
};

// Item statuses: 0 unknown, 1 ready to play, 2 failed.
enum { kAVPlayerItemStatusUnknown = 0, kAVPlayerItemStatusReadyToPlay, kAVPlayerItemStatusFailed };

class AVPlayerItem final : public KeyValueObservable
{
public:
    static std::shared_ptr<AVPlayerItem> PlayerItemWithAsset(const std::shared_ptr<AVURLAsset>& asset);
    explicit AVPlayerItem(const std::shared_ptr<AVURLAsset>& asset) : m_Asset(asset) {}
    ~AVPlayerItem();

    const std::shared_ptr<AVURLAsset>& GetAsset() const { return m_Asset; }
    int GetStatus() const { return m_Status; }
    const std::shared_ptr<AVError>& GetError() const { return m_Error; }
    CMTime Duration() const { return m_Status == kAVPlayerItemStatusReadyToPlay ? m_Asset->Duration() : kCMTimeInvalid; }
    bool RespondsToDuration() const { return true; }
    void SetAudioMix(const AVAudioMix& mix) { m_AudioMix = mix; }
    const AVAudioMix& GetAudioMix() const { return m_AudioMix; }

    // Run from the run loop once the item is a player's current item.
    void BecomeReadyOrFail();

protected:
    KeyValueChange CurrentValue(const std::string& keyPath) const override;

private:
    std::shared_ptr<AVURLAsset> m_Asset;
    int m_Status = kAVPlayerItemStatusUnknown;
    bool m_Preparing = false;
    std::shared_ptr<AVError> m_Error;
    AVAudioMix m_AudioMix;
    friend class AVPlayer;
};

class AVPlayer final : public KeyValueObservable
{
public:
    static std::unique_ptr<AVPlayer> PlayerWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item);
    AVPlayer();
    ~AVPlayer();

    AVPlayerItem* GetCurrentItem() const { return m_Item.get(); }
    void ReplaceCurrentItemWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item);
    float GetRate() const { return m_Rate; }
    void SetRate(float rate);
    void Play() { SetRate(1.0f); }
    void Pause() { SetRate(0.0f); }
    CMTime CurrentTime() const;
    void SeekToTime(const CMTime& time);
    bool RespondsToAllowsExternalPlayback() const { return true; }
    void SetAllowsExternalPlayback(bool allows) { m_AllowsExternalPlayback = allows; }
    bool GetAllowsExternalPlayback() const { return m_AllowsExternalPlayback; }
    // Ends the item at its duration.
    void Poll();

protected:
    KeyValueChange CurrentValue(const std::string& keyPath) const override;

private:
    int64_t PositionNow() const;

    std::shared_ptr<AVPlayerItem> m_Item;
    float m_Rate = 0.0f;
    int64_t m_Position = 0;    // nanoseconds at m_Since
    uint64_t m_Since = 0;      // host time
    bool m_AllowsExternalPlayback = true;
    bool m_EndPosted = false;
};
void PollAVPlayers();

class AVAudioSession
{
public:
    static AVAudioSession& SharedInstance();
    bool SetActive(bool active)
    {
        m_Active = active;
        return true;
    }
    bool IsActive() const { return m_Active; }

private:
    bool m_Active = false;
};

class AVAssetReaderTrackOutput
{
public:
    // Output settings: the pixel format (kCVPixelFormatType_32BGRA is the only one given).
    AVAssetReaderTrackOutput(const AVAssetTrack* track, int pixelFormat) : m_Track(track), m_PixelFormat(pixelFormat) {}
    void SetAlwaysCopiesSampleData(bool copies) { m_AlwaysCopies = copies; }
    // copyNextSampleBuffer: the next frame (retained by the caller), null at the end or when not reading.
    CMSampleBuffer* CopyNextSampleBuffer();

private:
    const AVAssetTrack* m_Track;
    int m_PixelFormat;
    bool m_AlwaysCopies = true;
    class AVAssetReader* m_Reader = nullptr;
    friend class AVAssetReader;
};

// Reader statuses: 0 unknown, 1 reading, 2 completed, 3 failed, 4 cancelled.
enum { kAVAssetReaderStatusUnknown = 0, kAVAssetReaderStatusReading, kAVAssetReaderStatusCompleted,
       kAVAssetReaderStatusFailed, kAVAssetReaderStatusCancelled };

class AVAssetReader
{
public:
    // assetReaderWithAsset:error: null with an error for an asset whose frames cannot be read.
    static std::unique_ptr<AVAssetReader> AssetReaderWithAsset(const std::shared_ptr<AVURLAsset>& asset,
                                                               std::shared_ptr<AVError>* error);
    explicit AVAssetReader(const std::shared_ptr<AVURLAsset>& asset) : m_Asset(asset) {}
    void SetTimeRange(const CMTime& start, const CMTime& duration);
    bool CanAddOutput(const AVAssetReaderTrackOutput* output) const;
    void AddOutput(AVAssetReaderTrackOutput* output);
    bool StartReading();
    void CancelReading();
    int GetStatus() const { return m_Status; }
    const std::shared_ptr<AVError>& GetError() const { return m_Error; }
    // Samples handed out so far.
    int GetSamplesRead() const { return m_SamplesRead; }

private:
    friend class AVAssetReaderTrackOutput;
    CMSampleBuffer* NextSample();

    std::shared_ptr<AVURLAsset> m_Asset;
    AVAssetReaderTrackOutput* m_Output = nullptr;
    RawVideoFile m_File;
    int m_Status = kAVAssetReaderStatusUnknown;
    std::shared_ptr<AVError> m_Error;
    uint32_t m_NextFrame = 0;
    uint32_t m_EndFrame = 0;
    int m_SamplesRead = 0;
};

// Registers "audio-route-change" of the input script.
void RegisterAVAudioInputScriptEvents();

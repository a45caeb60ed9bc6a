#include "Platform/Media/AVPlayer.h"

#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/InputScript.h"
#include "Platform/Host/NotificationCenter.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

const CMTime kCMTimeZero = {0, 1, kCMTimeFlagsValid};
const CMTime kCMTimeInvalid = {0, 0, 0};
const char* const kAVMediaTypeVideo = "vide";
const char* const kAVMediaTypeAudio = "soun";
const char* const kAVPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
const char* const kAVAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";

namespace
{
const int32_t kNanosecondScale = 1000000000;

std::mutex gLoadMutex;
std::condition_variable gLoadDone;
int gLoadsRunning = 0;

std::vector<AVPlayer*> gPlayers;
HostRunLoop::SourceToken gPlayerPollSource = 0;

void UpdatePlayerPollSource()
{
    bool wanted = false;
    for (const AVPlayer* p : gPlayers)
        wanted = wanted || p->GetRate() != 0.0f;
    if (wanted && !gPlayerPollSource)
        gPlayerPollSource = HostRunLoop::AddSource(&PollAVPlayers);
    else if (!wanted && gPlayerPollSource)
    {
        HostRunLoop::RemoveSource(gPlayerPollSource);
        gPlayerPollSource = 0;
    }
}

std::shared_ptr<AVError> MakeError(int64_t code, const std::string& description, const std::string& reason)
{
    std::shared_ptr<AVError> e(new AVError);
    e->code = code;
    e->localizedDescription = description;
    e->localizedFailureReason = reason;
    return e;
}

bool AudioRouteArguments(const std::vector<std::string>& arguments, std::string& reason)
{
    if (arguments.empty())
        return true;
    reason = "expected no arguments";
    return false;
}

void HandleAudioRouteChange(const InputScriptEvent&)
{
    NotificationCenter::Default().Post(kAVAudioSessionRouteChangeNotification, &AVAudioSession::SharedInstance());
}
}

CMTime CMTimeMake(int64_t value, int32_t timescale)
{
    CMTime t;
    t.value = value;
    t.timescale = timescale;
    t.flags = timescale > 0 ? kCMTimeFlagsValid : 0;
    return t;
}

CMTime CMTimeMakeWithSeconds(double seconds, int32_t timescale)
{
    return CMTimeMake(int64_t(std::llround(seconds * timescale)), timescale);
}

CMTime CMTimeFromNanoseconds(int64_t nanoseconds)
{
    return CMTimeMake(nanoseconds, kNanosecondScale);
}

double CMTimeGetSeconds(const CMTime& time)
{
    return (time.flags & kCMTimeFlagsValid) && time.timescale > 0 ? double(time.value) / time.timescale : NAN;
}

int64_t CMTimeGetNanoseconds(const CMTime& time)
{
    if (!(time.flags & kCMTimeFlagsValid) || time.timescale <= 0)
        return 0;
    // value / timescale seconds, without overflow for the times of a movie.
    const int64_t whole = time.value / time.timescale, part = time.value % time.timescale;
    return whole * kNanosecondScale + part * kNanosecondScale / time.timescale;
}

int CMTimeCompare(const CMTime& a, const CMTime& b)
{
    const bool av = (a.flags & kCMTimeFlagsValid) != 0, bv = (b.flags & kCMTimeFlagsValid) != 0;
    if (!av || !bv)
        return av == bv ? 0 : (av ? 1 : -1);
    const int64_t x = CMTimeGetNanoseconds(a), y = CMTimeGetNanoseconds(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

std::shared_ptr<AVURLAsset> AVURLAsset::URLAssetWithURL(const MediaURL& url)
{
    if (url.IsEmpty())
        return nullptr;
    return std::make_shared<AVURLAsset>(url);
}

void AVURLAsset::Load()
{
    if (m_URL.IsFileURL())
    {
        RawVideoFile file;
        std::string reason;
        if (!file.Open(m_URL.Path(), reason))
        {
            m_Error = MakeError(-11829, "Cannot Open", reason);
            m_Loaded = true;
            return;
        }
        m_Header = file.GetHeader();
        AVAssetTrack video;
        video.mediaType = kAVMediaTypeVideo;
        video.trackID = 1;
        video.naturalSize.width = float(m_Header.width);
        video.naturalSize.height = float(m_Header.height);
        m_Tracks.push_back(video);
        for (uint32_t i = 0; i < m_Header.audioTrackCount; ++i)
        {
            AVAssetTrack audio;
            audio.mediaType = kAVMediaTypeAudio;
            audio.trackID = int32_t(2 + i);
            m_Tracks.push_back(audio);
        }
    }
    else
    {
        // A stream: a picture for a view, of a size not known here, and no readable frames.
        AVAssetTrack video;
        video.mediaType = kAVMediaTypeVideo;
        video.trackID = 1;
        m_Tracks.push_back(video);
    }
    for (AVAssetTrack& t : m_Tracks)
        t.asset = this;
    m_Loaded = true;
}

void AVURLAsset::LoadValuesAsynchronouslyForKeys(const std::vector<std::string>&, std::function<void()> completion)
{
    {
        std::lock_guard<std::mutex> lock(gLoadMutex);
        ++gLoadsRunning;
    }
    // The asset is loaded on the worker; the caller reads it only from the completion on.
    std::thread([this, completion]() mutable {
        {
            // The completion (and what it holds, the asset too) is gone before the load counts as done.
            std::function<void()> done = std::move(completion);
            if (!m_Loaded)
                Load();
            done();
        }
        std::lock_guard<std::mutex> lock(gLoadMutex);
        --gLoadsRunning;
        gLoadDone.notify_all();
    }).detach();
}

void WaitForAVAssetLoads()
{
    std::unique_lock<std::mutex> lock(gLoadMutex);
    gLoadDone.wait(lock, [] { return gLoadsRunning == 0; });
}

int AVURLAsset::StatusOfValueForKey(const std::string& key, std::shared_ptr<AVError>* error) const
{
    if (!m_Loaded)
        return kAVKeyValueStatusUnknown;
    if (m_Error && key == "tracks")
    {
        if (error)
            *error = m_Error;
        return kAVKeyValueStatusFailed;
    }
    return kAVKeyValueStatusLoaded;
}

std::vector<const AVAssetTrack*> AVURLAsset::TracksWithMediaType(const char* mediaType) const
{
    std::vector<const AVAssetTrack*> tracks;
    for (const AVAssetTrack& t : m_Tracks)
        if (t.mediaType == mediaType)
            tracks.push_back(&t);
    return tracks;
}

CMTime AVURLAsset::Duration() const
{
    if (!HasReadableFrames())
        return kCMTimeInvalid;
    return CMTimeFromNanoseconds(m_Header.Duration());
}

void KeyValueObservable::AddObserver(KeyValueObserver* observer, const std::string& keyPath, int options, int context)
{
    m_Observers.push_back(Entry{observer, keyPath, context});
    if (options & kKeyValueObservingOptionInitial)
        observer->ObserveValueForKeyPath(keyPath, this, CurrentValue(keyPath), context);
}

void KeyValueObservable::RemoveObserver(KeyValueObserver* observer, const std::string& keyPath)
{
    for (size_t i = 0; i < m_Observers.size(); ++i)
        if (m_Observers[i].observer == observer && m_Observers[i].keyPath == keyPath)
        {
            m_Observers.erase(m_Observers.begin() + i);
            return;
        }
}

void KeyValueObservable::DidChange(const std::string& keyPath)
{
    const std::vector<Entry> observers = m_Observers;
    const KeyValueChange change = CurrentValue(keyPath);
    for (const Entry& e : observers)
        if (e.keyPath == keyPath)
            e.observer->ObserveValueForKeyPath(keyPath, this, change, e.context);
}

std::shared_ptr<AVPlayerItem> AVPlayerItem::PlayerItemWithAsset(const std::shared_ptr<AVURLAsset>& asset)
{
    return asset ? std::make_shared<AVPlayerItem>(asset) : nullptr;
}

AVPlayerItem::~AVPlayerItem() {}

KeyValueChange AVPlayerItem::CurrentValue(const std::string&) const
{
    KeyValueChange change;
    change.newValue = m_Status;
    return change;
}

void AVPlayerItem::BecomeReadyOrFail()
{
    m_Preparing = false;
    if (m_Status != kAVPlayerItemStatusUnknown)
        return;
    if (m_Asset->URL().IsFileURL() && !IsRawVideoFile(m_Asset->URL().Path()))
    {
        m_Error = MakeError(-11800, "The operation could not be completed", "The file can no longer be opened.");
        m_Status = kAVPlayerItemStatusFailed;
    }
    else
        m_Status = kAVPlayerItemStatusReadyToPlay;
    DidChange("status");
}

std::unique_ptr<AVPlayer> AVPlayer::PlayerWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item)
{
    std::unique_ptr<AVPlayer> player(new AVPlayer());
    player->ReplaceCurrentItemWithPlayerItem(item);
    return player;
}

AVPlayer::AVPlayer()
{
    gPlayers.push_back(this);
}

AVPlayer::~AVPlayer()
{
    gPlayers.erase(std::find(gPlayers.begin(), gPlayers.end(), this));
    UpdatePlayerPollSource();
}

KeyValueChange AVPlayer::CurrentValue(const std::string&) const
{
    KeyValueChange change;
    change.newObject = m_Item.get();
    return change;
}

void AVPlayer::ReplaceCurrentItemWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item)
{
    m_Item = item;
    m_Position = 0;
    m_Since = HostAbsoluteTime();
    m_EndPosted = false;
    if (item && item->m_Status == kAVPlayerItemStatusUnknown && !item->m_Preparing)
    {
        item->m_Preparing = true;
        std::weak_ptr<AVPlayerItem> weak = item;
        HostRunLoop::PerformAfterDelay([weak]() {
            if (std::shared_ptr<AVPlayerItem> i = weak.lock())
                i->BecomeReadyOrFail();
        });
    }
    DidChange("currentItem");
}

int64_t AVPlayer::PositionNow() const
{
    int64_t position = m_Position + int64_t(double(HostAbsoluteTime() - m_Since) * m_Rate);
    if (m_Item)
    {
        const CMTime duration = m_Item->Duration();
        if (duration.flags & kCMTimeFlagsValid)
            position = std::min(position, CMTimeGetNanoseconds(duration));
    }
    return std::max<int64_t>(position, 0);
}

CMTime AVPlayer::CurrentTime() const
{
    return CMTimeFromNanoseconds(PositionNow());
}

void AVPlayer::SetRate(float rate)
{
    m_Position = PositionNow();
    m_Since = HostAbsoluteTime();
    m_Rate = rate;
    UpdatePlayerPollSource();
}

void AVPlayer::SeekToTime(const CMTime& time)
{
    m_Position = CMTimeGetNanoseconds(time);
    m_Since = HostAbsoluteTime();
    m_EndPosted = false;
}

void AVPlayer::Poll()
{
    if (!m_Item || m_Rate == 0.0f || m_EndPosted)
        return;
    const CMTime duration = m_Item->Duration();
    if (!(duration.flags & kCMTimeFlagsValid) || PositionNow() < CMTimeGetNanoseconds(duration))
        return;
    SetRate(0.0f);
    m_EndPosted = true;
    NotificationCenter::Default().Post(kAVPlayerItemDidPlayToEndTimeNotification, m_Item.get());
}

void PollAVPlayers()
{
    const std::vector<AVPlayer*> players = gPlayers;
    for (AVPlayer* p : players)
        if (std::find(gPlayers.begin(), gPlayers.end(), p) != gPlayers.end())
            p->Poll();
}

AVAudioSession& AVAudioSession::SharedInstance()
{
    static AVAudioSession session;
    return session;
}

CMSampleBuffer* AVAssetReaderTrackOutput::CopyNextSampleBuffer()
{
    return m_Reader ? m_Reader->NextSample() : nullptr;
}

std::unique_ptr<AVAssetReader> AVAssetReader::AssetReaderWithAsset(const std::shared_ptr<AVURLAsset>& asset,
                                                                   std::shared_ptr<AVError>* error)
{
    if (!asset || !asset->HasReadableFrames())
    {
        if (error)
            *error = MakeError(-11800, "The operation could not be completed", "The asset has no readable frames.");
        return nullptr;
    }
    std::unique_ptr<AVAssetReader> reader(new AVAssetReader(asset));
    std::string reason;
    if (!reader->m_File.Open(asset->URL().Path(), reason))
    {
        if (error)
            *error = MakeError(-11829, "Cannot Open", reason);
        return nullptr;
    }
    reader->m_EndFrame = reader->m_File.GetHeader().frameCount;
    return reader;
}

void AVAssetReader::SetTimeRange(const CMTime& start, const CMTime& duration)
{
    const int64_t frame = m_File.GetHeader().FrameDuration();
    const int64_t from = CMTimeGetNanoseconds(start), length = CMTimeGetNanoseconds(duration);
    const int64_t count = m_File.GetHeader().frameCount;
    m_NextFrame = uint32_t(std::min<int64_t>(count, std::max<int64_t>(0, from / frame)));
    m_EndFrame = uint32_t(std::min<int64_t>(count, std::max<int64_t>(0, (from + length + frame - 1) / frame)));
}

bool AVAssetReader::CanAddOutput(const AVAssetReaderTrackOutput* output) const
{
    return output && !m_Output && m_Status == kAVAssetReaderStatusUnknown && output->m_Track &&
           output->m_Track->asset == m_Asset.get() && output->m_Track->mediaType == kAVMediaTypeVideo &&
           output->m_PixelFormat == kCVPixelFormatType_32BGRA;
}

void AVAssetReader::AddOutput(AVAssetReaderTrackOutput* output)
{
    if (!CanAddOutput(output))
        return;
    m_Output = output;
    output->m_Reader = this;
}

bool AVAssetReader::StartReading()
{
    if (m_Status != kAVAssetReaderStatusUnknown || !m_Output)
    {
        m_Status = kAVAssetReaderStatusFailed;
        m_Error = MakeError(-11800, "The operation could not be completed", "The reader has no output.");
        return false;
    }
    m_Status = kAVAssetReaderStatusReading;
    return true;
}

void AVAssetReader::CancelReading()
{
    if (m_Status == kAVAssetReaderStatusReading || m_Status == kAVAssetReaderStatusUnknown)
        m_Status = kAVAssetReaderStatusCancelled;
    if (m_Output)
        m_Output->m_Reader = nullptr;
    m_Output = nullptr;
}

CMSampleBuffer* AVAssetReader::NextSample()
{
    if (m_Status != kAVAssetReaderStatusReading)
        return nullptr;
    if (m_NextFrame >= m_EndFrame)
    {
        m_Status = kAVAssetReaderStatusCompleted;
        return nullptr;
    }
    CVPixelBuffer* buffer = m_File.ReadFrame(m_NextFrame);
    if (!buffer)
    {
        m_Status = kAVAssetReaderStatusFailed;
        m_Error = MakeError(-11800, "The operation could not be completed", "The frame could not be read.");
        return nullptr;
    }
    const int64_t time = int64_t(m_NextFrame) * m_File.GetHeader().FrameDuration();
    ++m_NextFrame;
    ++m_SamplesRead;
    CMSampleBuffer* sample = CMSampleBufferCreateForImageBuffer(buffer, time);
    CVPixelBufferRelease(buffer);
    return sample;
}

void RegisterAVAudioInputScriptEvents()
{
    RegisterInputScriptEvent("audio-route-change", &AudioRouteArguments, &HandleAudioRouteChange);
}

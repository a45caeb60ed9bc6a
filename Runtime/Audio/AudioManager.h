#pragma once

// Class 11, the global manager of slot 3 that owns the audio kit: the stored audio settings, the
// start, configuration, restart and shutdown of the kit system with its fallbacks, the four channel
// groups, the global pause and the mixing clock, and the per-frame and fixed-step updates. Without
// a started kit system every operation is inert. Main thread only, except the memory callbacks.
//
// Every kit call of the start-up and the clock goes through KitCall, so that tests can record the
// sequence, refuse one step with a kit result, or set the clock (AudioKitObserver).

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

class AudioManager;
// The manager of slot 3, or null.
AudioManager* GetAudioManagerPtr();

// Sees every kit call the manager makes through KitCall. OnCall answering non-zero refuses the
// call with that result without reaching the kit; ReadClock answering true replaces the kit clock.
class AudioKitObserver
{
public:
    virtual ~AudioKitObserver() {}
    virtual FMOD::RESULT OnCall(const char* call, const std::string& arguments) = 0;
    virtual bool ReadClock(uint64_t& clock)
    {
        (void)clock;
        return false;
    }
};

// The kit's memory routing: the label of a kit memory type (its low 16 bits).
MemoryLabel AudioKitMemoryLabel(FMOD::MEMORY_TYPE type);

class AudioManager : public GlobalGameManager
{
    VOREL_OBJECT_CLASS(AudioManager, GlobalGameManager)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    // The speaker mode of the stereo fallback and of the kit's default.
    static const int kStereo = FMOD::SPEAKERMODE_STEREO;
    static const int kMinDSPBufferSize = 64;
    static const int kMaxDSPBufferSize = 4096;
    static const int kKitChannels = 100;

    AudioManager(MemoryLabel label, ObjectCreationMode mode);
    ~AudioManager() override;

    // Starts the kit at the first call, restarts it when the requested speaker mode changed, then
    // applies the volume and the 3D settings.
    void AfterLoad(AwakeFromLoadMode mode) override;

    bool InitializeAudioSystem();
    bool ConfigureOutput();
    void CloseAudioSystem();
    void ReloadAudioSystem();

    void SetSpeakerMode(int mode);
    void SetOutputSampleRate(int rate);
    // The script call: clamps to 64..4096, restarts the kit; the stored size is kept.
    void SetDSPBufferSize(int samples, int count);
    // The kit's block length and count; false (logged with the kit's text) when it refuses.
    bool GetDSPBufferSize(int* samples, int* count);

    double GetDSPTime();
    void SetPause(bool pause);
    bool GetPause() const { return m_Paused; }
    // One frame: the sources, listeners and zones, then the kit's update, whose file writer mixes
    // the frame's own unscaled time.
    void Update();
    // As Update, with the file writer mixing `seconds` (one block when negative).
    void UpdateFor(double seconds);
    void FixedUpdate();

    // Scheduled starts: each entry carries a double (0 now, > 0 an absolute DSP time in seconds,
    // < 0 a delay) and the source whose main channel starts, or a bare channel.
    struct ScheduledStart
    {
        class AudioSource* source;
        FMOD::Channel* channel;
        double time;
        bool paused;
    };
    void ScheduleChannel(FMOD::Channel* channel, double time, bool paused);
    // Replaces the source's entry, if any, by one at the end with this time.
    void ScheduleSource(class AudioSource* source, double time);
    // Puts the source at the end of the paused or the active list (out of the other).
    void MoveToActiveOrPausedList(class AudioSource* source, bool paused);
    // Unlinks the source from the active, paused and scheduled lists.
    void RemoveSource(class AudioSource* source);
    const std::vector<class AudioSource*>& GetActiveSources() const { return m_ActiveSources; }
    const std::vector<class AudioSource*>& GetPausedSources() const { return m_PausedSources; }

    void AddReverbZone(class AudioReverbZone* zone);
    void RemoveReverbZone(class AudioReverbZone* zone);
    const std::vector<class AudioReverbZone*>& GetReverbZones() const { return m_ReverbZones; }
    void AddListener(class AudioListener* listener);
    void RemoveListener(class AudioListener* listener);
    class AudioListener* GetFirstListener() const { return m_Listeners.empty() ? nullptr : m_Listeners.front(); }
    // The kit's listener 0; positions or vectors that are not finite are not handed on.
    void SetListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& forward,
                               const Vector3f& up);
    // 1 (fixed steps) when the game object or an ancestor carries a rigid body, else 2 (every frame).
    int DetermineVelocityUpdateMode(class GameObject& gameObject);
    void ProcessScheduledSources();
    size_t GetScheduledCount() const { return m_Scheduled.size(); }

    void SetListenerVolume(float volume);
    float GetListenerVolume() const { return m_ListenerVolume; }

    // A new kit sound or null (the kit's error is stored). See AudioClip for the modes.
    FMOD::Sound* CreateSound(const char* nameOrData, FMOD::MODE mode, FMOD::CREATESOUNDEXINFO* info, bool useHardware);
    // A new sound over a download through the clips' file callbacks (a stream or a sample).
    FMOD::Sound* CreateSoundFromWWW(class WWW* download, bool threeD, int type, int format, int frequency, int channels, bool stream);
    // A new channel, paused when asked or while the global pause is on; null on failure.
    FMOD::Channel* PlaySound(FMOD::Sound* sound, bool paused);

    // True for result 0; else stores and logs prefix + the kit's string.
    bool CheckKitResult(FMOD::RESULT result, const char* prefix);

    FMOD::System* GetKitSystem() const { return m_System; }
    // The system once init succeeded, else null: what sounds and channels need.
    FMOD::System* GetStartedSystem() const { return m_Started ? m_System : nullptr; }
    FMOD::ChannelGroup* GetFXIgnoreVolGroup() const { return m_FXIgnoreVolGroup; }
    FMOD::ChannelGroup* GetFXUseVolGroup() const { return m_FXUseVolGroup; }
    FMOD::ChannelGroup* GetNoFXIgnoreVolGroup() const { return m_NoFXIgnoreVolGroup; }
    FMOD::ChannelGroup* GetNoFXUseVolGroup() const { return m_NoFXUseVolGroup; }

    const std::string& GetLastErrorText() const { return m_LastErrorText; }
    int GetLastErrorCode() const { return m_LastErrorCode; }
    int GetActiveSpeakerMode() const { return m_ActiveSpeakerMode; }
    // The speaker mode of the driver's control panel (read at start-up).
    int GetDriverSpeakerMode() const { return m_DriverSpeakerMode; }
    // The kit's master group (what every group mixes into), or null without a started kit.
    FMOD::ChannelGroup* GetMasterGroup() const { return m_MasterGroup; }
    uint64_t GetPausedClockTotal() const { return m_PausedClockTotal; }
    uint64_t GetDSPClock();
    int GetOutputSampleRate();

    // The stored settings.
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume) { m_Volume = volume; }
    float GetRolloffScale() const { return m_RolloffScale; }
    float GetSpeedOfSound() const { return m_SpeedOfSound; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    int GetDefaultSpeakerMode() const { return m_DefaultSpeakerMode; }
    int GetStoredDSPBufferSize() const { return m_DSPBufferSize; }
    bool IsAudioDisabled() const { return m_DisableAudio; }

    // Microphones: the kit's record drivers under unique display names ("Mic", "Mic 1", ...),
    // empty without a kit or without the user's microphone right. A name not in the list (or an
    // empty one) selects driver 0.
    std::vector<std::string> GetMicrophoneDevices();
    int GetMicrophoneDeviceID(const std::string& name);
    // A new clip "Microphone" of lengthSec x frequency frames that records from the driver while
    // it plays (looping when asked); null, with the error logged, when the kit refuses.
    class AudioClip* StartMicrophone(int device, bool loop, int lengthSec, int frequency);
    bool EndMicrophone(int device);
    bool IsMicrophoneRecording(int device);
    int GetMicrophonePosition(int device);
    bool GetMicrophoneDeviceCaps(int device, int* minFrequency, int* maxFrequency);
    struct RecordFormat
    {
        FMOD::SOUND_FORMAT format;
        int bytesPerSample;
    };
    // The recording's sample format from a record driver's capability bits.
    static RecordFormat RecordFormatFromCaps(FMOD::CAPS caps);

    // The kit's device-list callback (main thread, inside System::update).
    static FMOD::RESULT DeviceCallback(FMOD::System* system, FMOD::SYSTEM_CALLBACKTYPE type, void* data1, void* data2);
    FMOD::RESULT OnDeviceListChanged();

    // Tests: the observer of every KitCall (null: none); the stored DSP buffer size.
    static void SetKitObserverForTests(AudioKitObserver* observer);
    void SetStoredDSPBufferSizeForTests(int samples) { m_DSPBufferSize = samples; }
    void SetDefaultSpeakerModeForTests(int mode) { m_DefaultSpeakerMode = mode; }

private:
    // Calls the kit unless the observer refuses; `arguments` (a callable giving the text, or null)
    // runs only when an observer is installed.
    template<class Arguments, class Call>
    FMOD::RESULT KitCall(const char* name, Arguments arguments, Call call);
    void ReleaseGroups();
    // A created sound loops off; a refusal stores the kit's error and answers null.
    FMOD::Sound* FinishSound(FMOD::RESULT result, FMOD::Sound* sound);
    void ReleaseSystem();

    // Stored.
    float m_Volume;
    float m_RolloffScale;
    float m_SpeedOfSound;
    float m_DopplerFactor;
    int m_DefaultSpeakerMode;
    int m_DSPBufferSize;
    bool m_DisableAudio;

    // Run time.
    float m_ListenerVolume;
    bool m_Paused;
    bool m_Started;
    FMOD::System* m_System;
    FMOD::ChannelGroup* m_MasterGroup;
    FMOD::ChannelGroup* m_FXIgnoreVolGroup;
    FMOD::ChannelGroup* m_FXUseVolGroup;
    FMOD::ChannelGroup* m_NoFXIgnoreVolGroup;
    FMOD::ChannelGroup* m_NoFXUseVolGroup;
    int m_ActiveSpeakerMode;
    FMOD::CAPS m_DriverCaps;
    int m_DriverSpeakerMode;
    std::string m_LastErrorText;
    int m_LastErrorCode;
    uint64_t m_PausedClockTotal;
    uint64_t m_PauseStartClock;
    std::vector<ScheduledStart> m_Scheduled;
    std::vector<class AudioSource*> m_ActiveSources;
    std::vector<class AudioSource*> m_PausedSources;
    std::vector<class AudioListener*> m_Listeners;
    std::vector<class AudioReverbZone*> m_ReverbZones;
    std::map<std::string, int> m_MicrophoneDevices;

    template<class TransferFunction>
    friend void TransferAudioSettings(AudioManager& manager, TransferFunction& transfer);
};

// The extra driver data the output is started with.
struct AudioSessionData
{
    int32_t category;
    bool forceSpeakerOutput;
    bool forceMixWithOthers;
};
// The session data of the player settings: category 4 when preparing for recording, else 2 when
// overriding the device's music, else 1; mix with others unless overriding the device's music.
AudioSessionData MakeAudioSessionData(bool overrideDeviceMusic, bool prepareForRecording);

template<class TransferFunction>
void TransferAudioSettings(AudioManager& manager, TransferFunction& transfer)
{
    // Data for targets 18 and 20 leaves out the four middle fields, on both directions.
    bool middleFields = true;
    if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
        middleFields = transfer.GetTargetPlatform() != 18 && transfer.GetTargetPlatform() != 20;
    transfer.Transfer(manager.m_Volume, "m_Volume", 2048);
    transfer.Transfer(manager.m_RolloffScale, "Rolloff Scale");
    if (middleFields)
    {
        transfer.Transfer(manager.m_SpeedOfSound, "m_SpeedOfSound");
        transfer.Transfer(manager.m_DopplerFactor, "Doppler Factor");
        transfer.Transfer(manager.m_DefaultSpeakerMode, "Default Speaker Mode");
        transfer.Transfer(manager.m_DSPBufferSize, "m_DSPBufferSize");
    }
    transfer.Transfer(manager.m_DisableAudio, "m_DisableAudio");
}

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferAudioSettings(*this, transfer);
}

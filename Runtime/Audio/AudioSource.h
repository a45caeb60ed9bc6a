#pragma once

// Class 82, the component that plays sound: one clip on a main channel, any number of one-shot
// channels, or (without a clip) the first script filter of its game object as a generator. Its channels play into its
// own "Dry Group", routed through its "Wet Group" (where the game object's filters sit) unless it
// bypasses effects, into one of the manager's four groups. Every frame it hands the kit each live
// channel's 3D position and velocity, pan level and spread; the kit asks RolloffCallback for the
// distance gain. Main thread only, except RolloffCallback (called inside the kit's update).
//
// A channel's user data names its owner: the main channel carries the source, a one-shot channel
// the address of its record with bit 0 set.

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>
#include <vector>

class AudioSource : public AudioBehaviour
{
    VOREL_OBJECT_CLASS(AudioSource, AudioBehaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    enum RolloffMode
    {
        kRolloffLogarithmic = 0,
        kRolloffLinear = 1,
        kRolloffCustom = 2
    };

    struct OneShot
    {
        FMOD::Channel* channel;
        PPtr<AudioClip> clip;
        float volumeScale;
        AudioSource* source;
    };

    AudioSource(MemoryLabel label, ObjectCreationMode mode);
    ~AudioSource() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int operation) override;
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Playback. time 0 starts now, < 0 after -time seconds, > 0 at that DSP time.
    void Play(double time = 0.0);
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Stop(bool all);
    void Pause();
    // The global pause: the main channel is paused and the source still counts as playing.
    void PauseForGlobalPause();
    bool IsPlaying() const;
    void SetScheduledStartTime(double time);
    void SetScheduledEndTime(double time);
    // Adds `span` DSP ticks to each scheduled clock that is set.
    void ShiftScheduledTimes(uint64_t span);
    void SetClip(AudioClip* clip);
    AudioClip* GetClip() const { return m_AudioClip; }

    float GetTime() const;
    void SetTime(float seconds);
    unsigned GetTimeSamples() const;
    void SetTimeSamples(unsigned samples);
    void GetOutputData(float* data, int count, int channel);
    // Magnitudes of the main channel's last mixed samples (count a power of two, 64..8192; the
    // window is the kit's FFT window); zeros until the second call, which finds the kept history.
    void GetSpectrumData(float* data, int count, int channel, int window);

    // Settings: each stores the value after its limit and hands it to every live channel.
    void SetVolume(float volume);
    float GetVolume() const { return m_Volume; }
    void SetPitch(float pitch);
    float GetPitch() const { return m_Pitch; }
    void SetPriority(int priority);
    int GetPriority() const { return m_Priority; }
    void SetDopplerLevel(float level);
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetMinDistance(float distance);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMaxDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetPan(float pan);
    float GetPan() const { return m_Pan; }
    void SetLoop(bool loop);
    bool GetLoop() const { return m_Loop; }
    void SetMute(bool mute);
    bool GetMute() const { return m_Mute; }
    void SetRolloffMode(int mode) { m_RolloffMode = mode; }
    int GetRolloffMode() const { return m_RolloffMode; }
    void SetBypassEffects(bool bypass);
    bool GetBypassEffects() const { return m_BypassEffects; }
    void SetBypassListenerEffects(bool bypass);
    bool GetBypassListenerEffects() const { return m_BypassListenerEffects; }
    void SetBypassReverbZones(bool bypass);
    bool GetBypassReverbZones() const { return m_BypassReverbZones; }
    void SetIgnoreListenerVolume(bool ignore);
    bool GetIgnoreListenerVolume() const { return m_IgnoreListenerVolume; }
    void SetIgnoreListenerPause(bool ignore) { m_IgnoreListenerPause = ignore; }
    bool GetIgnoreListenerPause() const { return m_IgnoreListenerPause; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    // Script values: one key (0, value) in the pan-level curve, (0, degrees / 360) in the spread curve.
    void SetPanLevel(float level);
    float GetPanLevel() const;
    void SetSpread(float degrees);
    float GetSpread() const;
    AnimationCurve& GetRolloffCurve() { return m_RolloffCustomCurve; }
    AnimationCurve& GetPanLevelCurve() { return m_PanLevelCustomCurve; }
    AnimationCurve& GetSpreadCurve() { return m_SpreadCustomCurve; }

    // Hands every setting to the live channels.
    void ApplyAllSettings();
    // Makes the two groups and routes them into the manager group the flags choose.
    void ApplyChannelGroups();
    // Places the filter units of the game object (but the one it plays) in the wet group.
    void AttachFilters();
    bool CollectFilterDSPs(bool create, std::vector<FMOD::DSP*>* units);
    // Kit shutdown: the units of the game object's built-in and script filters are released.
    void ReleaseFilterDSPs();
    FMOD::DSP* GetPlayingFilterDSP() const { return m_PlayingFilterDSP; }
    // The per-frame work: 3D updates of the live channels, ended channels dropped.
    void UpdateSource();
    bool UpdateChannel3D(FMOD::Channel* channel);
    // The velocity the kit's Doppler effect reads at the world position: the rigid body's (class
    // 54) when the game object carries one, else the displacement since the last update over the
    // frame time.
    Vector3f GetDopplerVelocity(const Vector3f& position) const;

    FMOD::Channel* GetMainChannel() const { return m_MainChannel; }
    const std::vector<OneShot*>& GetOneShots() const { return m_OneShots; }
    FMOD::ChannelGroup* GetDryGroup() const { return m_DryGroup; }
    FMOD::ChannelGroup* GetWetGroup() const { return m_WetGroup; }
    bool HasScheduledStart() const { return m_HasScheduledStart; }
    bool HasScheduledEnd() const { return m_HasScheduledEnd; }
    void SetHasScheduledStart(bool set) { m_HasScheduledStart = set; }
    bool GetPausedFlag() const { return m_Paused; }
    // Pauses or resumes every one-shot channel.
    void SetOneShotsPaused(bool paused);

    // Kit shutdown: drops the source's channels, filter units and groups.
    void Cleanup();
    // The owner of a channel by its user data, or null.
    static AudioSource* FromChannel(FMOD::Channel* channel);
    // A pooled stream channel of a clip was taken back from this source.
    void OnChannelGone(FMOD::Channel* channel);
    // The custom roll-off gain 0..1 of a channel: 0 without an owning source.
    static float RolloffCallback(FMOD::Channel* channel, float distance);

    static void InitializeClass();

private:
    bool CanPlay();
    bool GlobalPauseApplies() const;
    void ApplyThreeDMode();
    void ForEachChannel(void (*apply)(AudioSource& source, FMOD::Channel* channel, float volumeScale, bool main));
    void StopMainChannel();
    void StopChannels(bool all);
    // The kit clock truncate(time x rate) + paused ticks as the main channel's start or end.
    void SetScheduledClock(int type, double time);
    void UnlinkWhenSilent();
    void ReleaseGroups();
    Vector3f GetWorldPosition() const;

    // Stored, in transfer order.
    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake;
    float m_Volume;
    float m_Pitch;
    bool m_Loop;
    bool m_Mute;
    int m_Priority;
    float m_DopplerLevel;
    float m_MinDistance;
    float m_MaxDistance;
    float m_Pan;
    int m_RolloffMode;
    bool m_BypassEffects;
    bool m_BypassListenerEffects;
    bool m_BypassReverbZones;
    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;

    // Run time.
    float m_ConeInsideAngle;
    float m_ConeOutsideAngle;
    float m_ConeOutsideVolume;
    bool m_IgnoreListenerPause;
    bool m_IgnoreListenerVolume;
    bool m_HasScheduledStart;
    bool m_HasScheduledEnd;
    bool m_Paused;
    int m_VelocityUpdateMode;
    uint32_t m_StartSample;
    Vector3f m_LastPosition;
    FMOD::Channel* m_MainChannel;
    FMOD::ChannelGroup* m_DryGroup;
    FMOD::ChannelGroup* m_WetGroup;
    FMOD::DSP* m_PlayingFilterDSP;
    std::vector<OneShot*> m_OneShots;
};

template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", 2048);
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan, "Pan2D");
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
}

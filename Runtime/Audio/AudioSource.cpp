#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Audio/AudioBehaviours.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/ScriptAudioFilter.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/TimeManager.h"

#include <algorithm>
#include <cmath>

namespace
{
const float kMinMaxGap = 0.000001f;

void LogKitError(FMOD::RESULT result, int instanceID)
{
    if (result != FMOD::OK)
        VOREL_ERROR_OBJECT(FMOD::ErrorString(result), instanceID);
}

bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A one-key curve is read without evaluation; else the curve at x clamped into its time range.
float ReadDistanceCurve(const AnimationCurve& curve, float x)
{
    const int keys = curve.GetKeyCount();
    if (keys == 0)
        return 0.0f;
    if (keys == 1)
        return curve.GetKey(0).value;
    const std::pair<float, float> range = curve.GetRange();
    return curve.EvaluateWithoutCache(std::min(std::max(x, range.first), range.second));
}

void ClampSingleKey(AnimationCurve& curve)
{
    if (curve.GetKeyCount() != 1)
        return;
    Keyframe key = curve.GetKey(0);
    key.value = std::isnan(key.value) ? 0.0f : std::min(std::max(key.value, 0.0f), 1.0f);
    curve.SetKey(0, key);
}

void SetSingleKey(AnimationCurve& curve, float value)
{
    const Keyframe key(0.0f, value);
    curve.Assign(&key, 1, 2, 2);
}

void SourceDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<AudioSource*>(receiver)->AttachFilters();
}

uintptr_t OneShotTag(AudioSource::OneShot* record)
{
    return reinterpret_cast<uintptr_t>(record) | 1u;
}
} // namespace

AudioSource::AudioSource(MemoryLabel label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_PlayOnAwake(true), m_Volume(1.0f), m_Pitch(1.0f), m_Loop(false), m_Mute(false),
      m_Priority(128), m_DopplerLevel(1.0f), m_MinDistance(1.0f), m_MaxDistance(500.0f), m_Pan(0.0f), m_RolloffMode(0),
      m_BypassEffects(false), m_BypassListenerEffects(false), m_BypassReverbZones(false), m_ConeInsideAngle(360.0f),
      m_ConeOutsideAngle(360.0f), m_ConeOutsideVolume(1.0f), m_IgnoreListenerPause(false), m_IgnoreListenerVolume(false),
      m_HasScheduledStart(false), m_HasScheduledEnd(false), m_Paused(true), m_VelocityUpdateMode(0), m_StartSample(0),
      m_LastPosition(0.0f, 0.0f, 0.0f), m_MainChannel(nullptr), m_DryGroup(nullptr), m_WetGroup(nullptr),
      m_PlayingFilterDSP(nullptr)
{
}

AudioSource::~AudioSource()
{
    // The game object's other components may be gone already: no filter is touched here (the
    // groups' release takes the units out of the kit's chains).
    StopChannels(true);
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveSource(this);
    ReleaseGroups();
}

void AudioSource::InitializeClass()
{
    RegisterMessageHandler(ClassID::AudioSource, Messages::OnDidAddComponent, &SourceDidAddComponent, 0);
}

// ---- Consistency -----------------------------------------------------------------------------

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    auto clamp = [](float v, float lo, float hi) { return std::isnan(v) ? lo : std::min(std::max(v, lo), hi); };
    m_Volume = clamp(m_Volume, 0.0f, 1.0f);
    m_Priority = std::min(std::max(m_Priority, 0), 255);
    m_Pitch = clamp(m_Pitch, -3.0f, 3.0f);
    m_DopplerLevel = clamp(m_DopplerLevel, 0.0f, 5.0f);
    m_MinDistance = std::isnan(m_MinDistance) ? 0.0f : std::max(m_MinDistance, 0.0f);
    if (!(m_MaxDistance >= m_MinDistance + kMinMaxGap))
        m_MaxDistance = m_MinDistance + kMinMaxGap;
    m_Pan = clamp(m_Pan, -1.0f, 1.0f);
    if (m_RolloffCustomCurve.GetKeyCount() == 0)
    {
        const Keyframe keys[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)};
        m_RolloffCustomCurve.Assign(keys, 2, 2, 2);
    }
    if (m_PanLevelCustomCurve.GetKeyCount() == 0)
        SetSingleKey(m_PanLevelCustomCurve, 1.0f);
    if (m_SpreadCustomCurve.GetKeyCount() == 0)
        SetSingleKey(m_SpreadCustomCurve, 0.0f);
    ClampSingleKey(m_RolloffCustomCurve);
    ClampSingleKey(m_PanLevelCustomCurve);
    ClampSingleKey(m_SpreadCustomCurve);
}

void AudioSource::Reset()
{
    Super::Reset();
    m_AudioClip = nullptr;
    m_PlayOnAwake = true;
    m_Volume = 1.0f;
    m_Pitch = 1.0f;
    m_Loop = m_Mute = false;
    m_Priority = 128;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Pan = 0.0f;
    m_RolloffMode = kRolloffLogarithmic;
    m_BypassEffects = m_BypassListenerEffects = m_BypassReverbZones = false;
    m_ConeInsideAngle = m_ConeOutsideAngle = 360.0f;
    m_ConeOutsideVolume = 1.0f;
    m_IgnoreListenerPause = false;
    m_RolloffCustomCurve.Assign(nullptr, 0, 2, 2);
    m_PanLevelCustomCurve.Assign(nullptr, 0, 2, 2);
    m_SpreadCustomCurve.Assign(nullptr, 0, 2, 2);
    CheckConsistency();
}

// ---- Lifecycle -------------------------------------------------------------------------------

void AudioSource::AfterLoad(AwakeFromLoadMode mode)
{
    const bool active = IsActiveInHierarchy();
    if (active)
        ApplyChannelGroups();
    ApplyAllSettings();
    if (active && (mode & (kAwakeDidLoadFromDisk | kAwakeInstantiateOrCreateFromCode | kAwakeActivate)))
        m_LastPosition = GetWorldPosition();
    Super::AfterLoad(mode);
}

void AudioSource::AddToManager()
{
    if (m_PlayOnAwake && IsWorldPlaying() && !IsPlaying() && IsActiveInHierarchy() && GetEnabled())
        Play(0.0);
}

void AudioSource::RemoveFromManager()
{
    Stop(true);
}

void AudioSource::Deactivate(int operation)
{
    if (operation == 1)
        return;
    Super::Deactivate(operation);
    ReleaseGroups();
}

void AudioSource::ReleaseGroups()
{
    for (FMOD::ChannelGroup** group : {&m_DryGroup, &m_WetGroup})
    {
        if (*group && GetAudioManagerPtr())
            LogKitError((*group)->release(), GetInstanceID());
        *group = nullptr;
    }
}

void AudioSource::Cleanup()
{
    Stop(true);
    ReleaseFilterDSPs();
    ReleaseGroups();
}

// ---- Routing ---------------------------------------------------------------------------------

void AudioSource::ApplyChannelGroups()
{
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager ? manager->GetStartedSystem() : nullptr;
    if (!system)
        return;
    if (!m_DryGroup)
        LogKitError(system->createChannelGroup("Dry Group", &m_DryGroup), GetInstanceID());
    if (!m_WetGroup)
        LogKitError(system->createChannelGroup("Wet Group", &m_WetGroup), GetInstanceID());
    if (!m_DryGroup || !m_WetGroup)
        return;
    FMOD::ChannelGroup* target;
    if (m_BypassListenerEffects)
        target = m_IgnoreListenerVolume ? manager->GetNoFXIgnoreVolGroup() : manager->GetNoFXUseVolGroup();
    else
        target = m_IgnoreListenerVolume ? manager->GetFXIgnoreVolGroup() : manager->GetFXUseVolGroup();
    if (m_BypassEffects)
        LogKitError(target->addGroup(m_DryGroup), GetInstanceID());
    else
    {
        LogKitError(m_WetGroup->addGroup(m_DryGroup), GetInstanceID());
        LogKitError(target->addGroup(m_WetGroup), GetInstanceID());
    }
    // The built-in filters' units go idle while the source bypasses effects.
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject && !gameObject->IsBeingDestroyed())
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component* component = gameObject->GetComponentPtrAtIndex(i);
            if (component && component->IsDerivedFromClassID(ClassID::AudioFilter))
                if (FMOD::DSP* dsp = static_cast<AudioFilter*>(component)->GetDSP())
                    LogKitError(dsp->setActive(!m_BypassEffects), GetInstanceID());
        }
    FMOD::REVERB_CHANNELPROPERTIES send = {};
    send.Room = m_BypassReverbZones ? -10000 : 0;
    if (m_MainChannel)
        m_MainChannel->setReverbProperties(&send);
    for (OneShot* record : m_OneShots)
        record->channel->setReverbProperties(&send);
}

bool AudioSource::CollectFilterDSPs(bool create, std::vector<FMOD::DSP*>* units)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject)
    {
        if (units)
            units->clear();
        return false;
    }
    return CollectAudioFilterDSPs(*gameObject, create, units);
}

void AudioSource::AttachFilters()
{
    if (!m_WetGroup)
        return;
    std::vector<FMOD::DSP*> units;
    CollectFilterDSPs(true, &units);
    for (FMOD::DSP* dsp : units)
    {
        if (dsp == m_PlayingFilterDSP)
            continue;
        LogKitError(dsp->remove(), GetInstanceID());
        LogKitError(m_WetGroup->addDSP(dsp), GetInstanceID());
    }
}

void AudioSource::ReleaseFilterDSPs()
{
    if (GameObject* gameObject = GetGameObjectPtr())
        ReleaseAudioFilterDSPs(*gameObject);
}

// ---- Playback --------------------------------------------------------------------------------

bool AudioSource::CanPlay()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || manager->IsAudioDisabled())
        return false;
    if (!GetEnabled() || !IsActiveInHierarchy())
    {
        VOREL_WARNING_OBJECT("Can not play a disabled audio source", GetInstanceID());
        return false;
    }
    return manager->GetStartedSystem() != nullptr;
}

bool AudioSource::GlobalPauseApplies() const
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager && manager->GetPause() && !m_IgnoreListenerPause;
}

void AudioSource::ApplyThreeDMode()
{
    AudioClip* clip = m_AudioClip;
    if (clip && m_MainChannel)
        m_MainChannel->setMode(clip->IsThreeD() ? FMOD::MODE_3D : FMOD::MODE_2D);
}

void AudioSource::Play(double time)
{
    if (!CanPlay())
        return;
    AudioManager& manager = *GetAudioManagerPtr();
    ApplyChannelGroups();
    AudioClip* clip = m_AudioClip;
    if (clip && !clip->EnsureReady())
        return;
    if (m_MainChannel)
    {
        m_MainChannel->setChannelGroup(m_DryGroup);
        bool channelPaused = false;
        if (m_MainChannel->getPaused(&channelPaused) == FMOD::OK && channelPaused)
        {
            ApplyAllSettings();
            const bool paused = GlobalPauseApplies();
            m_Paused = false;
            m_MainChannel->setPaused(paused);
            manager.MoveToActiveOrPausedList(this, paused);
            return;
        }
        Stop(false);
    }
    if (clip)
        m_MainChannel = clip->CreateChannel(this);
    else
    {
        std::vector<FMOD::DSP*> units;
        if (CollectFilterDSPs(true, &units))
        {
            if (ScriptAudioFilter* filter = ScriptAudioFilter::FromDSP(units.front()))
            {
                // The first script filter plays as the main channel's generator.
                filter->SetPlayingSource(this);
                m_PlayingFilterDSP = units.front();
                LogKitError(m_PlayingFilterDSP->remove(), GetInstanceID());
                FMOD::Channel* channel = nullptr;
                LogKitError(manager.GetStartedSystem()->playDSP(FMOD::CHANNEL_FREE, m_PlayingFilterDSP, true, &channel),
                            GetInstanceID());
                m_MainChannel = channel;
                if (m_MainChannel)
                    LogKitError(m_MainChannel->setMode(FMOD::MODE_3D), GetInstanceID());
            }
            else
            {
                GameObject* gameObject = GetGameObjectPtr();
                VOREL_WARNING_OBJECT(FormatString("Only custom filters can be played. Please add a custom filter or an "
                                                  "audioclip to the audiosource (%s).",
                                                  gameObject ? gameObject->GetName() : "")
                                         .c_str(),
                                     GetInstanceID());
            }
        }
    }
    if (!m_MainChannel)
        return;
    m_MainChannel->setChannelGroup(m_DryGroup);
    AttachFilters();
    m_MainChannel->setUserData(this);
    ApplyAllSettings();
    UpdateChannel3D(m_MainChannel);
    m_MainChannel->setPosition(m_StartSample, FMOD::TIMEUNIT_PCM);
    manager.ScheduleSource(this, time);
    m_Paused = false;
    const bool paused = GlobalPauseApplies();
    m_MainChannel->setPaused(paused);
    manager.MoveToActiveOrPausedList(this, paused);
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    if (!CanPlay())
        return;
    ApplyChannelGroups();
    if (!clip.EnsureReady())
        return;
    OneShot* record = new OneShot{clip.CreateChannel(this), PPtr<AudioClip>(&clip), volumeScale, this};
    AttachFilters();
    if (!record->channel)
    {
        delete record;
        return;
    }
    record->channel->setUserData(reinterpret_cast<void*>(OneShotTag(record)));
    record->channel->setChannelGroup(m_DryGroup);
    const Vector3f position = GetWorldPosition();
    const FMOD::VECTOR kitPosition = {position.x, position.y, position.z};
    const FMOD::VECTOR still = {0.0f, 0.0f, 0.0f};
    if (Finite(position))
        record->channel->set3DAttributes(&kitPosition, &still);
    m_OneShots.push_back(record);
    ApplyAllSettings();
    const bool paused = GlobalPauseApplies();
    record->channel->setPaused(paused);
    GetAudioManagerPtr()->MoveToActiveOrPausedList(this, paused);
}

void AudioSource::StopMainChannel()
{
    m_HasScheduledStart = false;
    if (m_MainChannel)
        m_MainChannel->stop();
    m_MainChannel = nullptr;
    if (m_PlayingFilterDSP)
    {
        LogKitError(m_PlayingFilterDSP->remove(), GetInstanceID());
        if (ScriptAudioFilter* filter = ScriptAudioFilter::FromDSP(m_PlayingFilterDSP))
            filter->SetPlayingSource(nullptr);
        m_PlayingFilterDSP = nullptr;
    }
}

void AudioSource::UnlinkWhenSilent()
{
    if (!m_OneShots.empty())
        return;
    std::vector<FMOD::DSP*> units;
    CollectFilterDSPs(false, &units);
    for (FMOD::DSP* dsp : units)
        LogKitError(dsp->remove(), GetInstanceID());
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveSource(this);
}

void AudioSource::StopChannels(bool all)
{
    StopMainChannel();
    if (all)
    {
        for (OneShot* record : m_OneShots)
        {
            record->channel->stop();
            delete record;
        }
        m_OneShots.clear();
    }
}

void AudioSource::Stop(bool all)
{
    StopChannels(all);
    UnlinkWhenSilent();
}

void AudioSource::OnChannelGone(FMOD::Channel* channel)
{
    if (channel == m_MainChannel)
        StopMainChannel();
    else
    {
        for (size_t i = 0; i < m_OneShots.size(); ++i)
            if (m_OneShots[i]->channel == channel)
            {
                channel->stop();
                delete m_OneShots[i];
                m_OneShots.erase(m_OneShots.begin() + long(i));
                break;
            }
    }
    UnlinkWhenSilent();
}

void AudioSource::Pause()
{
    m_Paused = true;
    if (m_MainChannel)
        m_MainChannel->setPaused(true);
}

void AudioSource::PauseForGlobalPause()
{
    if (m_MainChannel)
        m_MainChannel->setPaused(true);
}

void AudioSource::SetOneShotsPaused(bool paused)
{
    for (OneShot* record : m_OneShots)
        record->channel->setPaused(paused);
}

bool AudioSource::IsPlaying() const
{
    if (!m_MainChannel)
        return false;
    bool channelPaused = false;
    if (m_MainChannel->getPaused(&channelPaused) != FMOD::OK)
        return false;
    if (!m_Paused)
        return true;
    bool playing = false;
    return m_MainChannel->isPlaying(&playing) == FMOD::OK && playing && !channelPaused;
}

void AudioSource::SetClip(AudioClip* clip)
{
    if (m_AudioClip.GetInstanceID() == (clip ? clip->GetInstanceID() : 0))
        return;
    Stop(true);
    m_AudioClip = clip;
}

// ---- Scheduling ------------------------------------------------------------------------------

void AudioSource::SetScheduledClock(int type, double time)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!m_MainChannel || !manager)
        return;
    (type == FMOD::DELAYTYPE_DSPCLOCK_START ? m_HasScheduledStart : m_HasScheduledEnd) = true;
    const uint64_t clock = uint64_t(time * manager->GetOutputSampleRate()) + manager->GetPausedClockTotal();
    m_MainChannel->setDelay(FMOD::DELAYTYPE(type), unsigned(clock >> 32), unsigned(clock));
}

void AudioSource::SetScheduledStartTime(double time)
{
    SetScheduledClock(FMOD::DELAYTYPE_DSPCLOCK_START, time);
}

void AudioSource::SetScheduledEndTime(double time)
{
    SetScheduledClock(FMOD::DELAYTYPE_DSPCLOCK_END, time);
}

void AudioSource::ShiftScheduledTimes(uint64_t span)
{
    if (!m_MainChannel)
        return;
    const bool flags[2] = {m_HasScheduledStart, m_HasScheduledEnd};
    const FMOD::DELAYTYPE types[2] = {FMOD::DELAYTYPE_DSPCLOCK_START, FMOD::DELAYTYPE_DSPCLOCK_END};
    for (int i = 0; i < 2; ++i)
    {
        if (!flags[i])
            continue;
        unsigned high = 0, low = 0;
        if (m_MainChannel->getDelay(types[i], &high, &low) != FMOD::OK)
            continue;
        const uint64_t clock = ((uint64_t(high) << 32) | low) + span;
        m_MainChannel->setDelay(types[i], unsigned(clock >> 32), unsigned(clock));
    }
}

// ---- Play position ---------------------------------------------------------------------------

float AudioSource::GetTime() const
{
    unsigned position = 0;
    if (m_MainChannel)
        return m_MainChannel->getPosition(&position, FMOD::TIMEUNIT_MS) == FMOD::OK ? float(position) / 1000.0f : 0.0f;
    AudioClip* clip = m_AudioClip;
    return clip && clip->GetFrequency() > 0 ? float(m_StartSample) / float(clip->GetFrequency()) : 0.0f;
}

void AudioSource::SetTime(float seconds)
{
    if (!std::isfinite(seconds) || seconds < 0.0f)
        seconds = 0.0f;
    if (m_MainChannel)
        m_MainChannel->setPosition(unsigned(seconds * 1000.0f), FMOD::TIMEUNIT_MS);
    AudioClip* clip = m_AudioClip;
    m_StartSample = clip ? uint32_t(double(seconds) * clip->GetFrequency()) : 0;
}

unsigned AudioSource::GetTimeSamples() const
{
    unsigned position = 0;
    if (m_MainChannel)
        return m_MainChannel->getPosition(&position, FMOD::TIMEUNIT_PCM) == FMOD::OK ? position : 0;
    return m_StartSample;
}

void AudioSource::SetTimeSamples(unsigned samples)
{
    if (m_MainChannel)
        m_MainChannel->setPosition(samples, FMOD::TIMEUNIT_PCM);
    m_StartSample = samples;
}

void AudioSource::GetOutputData(float* data, int count, int channel)
{
    if (m_MainChannel)
        m_MainChannel->getWaveData(data, count, channel);
}

void AudioSource::GetSpectrumData(float* data, int count, int channel, int window)
{
    if (m_MainChannel)
        m_MainChannel->getSpectrum(data, count, channel, FMOD::DSP_FFT_WINDOW(window));
}

// ---- Settings --------------------------------------------------------------------------------

void AudioSource::ForEachChannel(void (*apply)(AudioSource& source, FMOD::Channel* channel, float volumeScale, bool main))
{
    if (m_MainChannel)
        apply(*this, m_MainChannel, 1.0f, true);
    for (OneShot* record : m_OneShots)
        apply(*this, record->channel, record->volumeScale, false);
}

void AudioSource::SetVolume(float volume)
{
    m_Volume = std::isnan(volume) ? 0.0f : std::min(std::max(volume, 0.0f), 1.0f);
    ForEachChannel([](AudioSource& s, FMOD::Channel* c, float scale, bool) { c->setVolume(s.m_Volume * scale); });
}

void AudioSource::SetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        VOREL_ERROR_OBJECT("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    if (std::isnan(pitch))
    {
        VOREL_ERROR_OBJECT("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    m_Pitch = pitch;
    ForEachChannel([](AudioSource& s, FMOD::Channel* c, float, bool) {
        FMOD::Sound* sound = nullptr;
        float frequency = 0.0f;
        if (c->getCurrentSound(&sound) == FMOD::OK && sound &&
            sound->getDefaults(&frequency, nullptr, nullptr, nullptr) == FMOD::OK)
            c->setFrequency(frequency * s.m_Pitch);
    });
}

void AudioSource::SetPriority(int priority)
{
    m_Priority = std::min(std::max(priority, 0), 255);
    ForEachChannel([](AudioSource& s, FMOD::Channel* c, float, bool) { c->setPriority(s.m_Priority); });
}

void AudioSource::SetDopplerLevel(float level)
{
    m_DopplerLevel = std::isnan(level) ? 0.0f : std::min(std::max(level, 0.0f), 5.0f);
    ForEachChannel([](AudioSource& s, FMOD::Channel* c, float, bool) { c->set3DDopplerLevel(s.m_DopplerLevel); });
}

void AudioSource::SetMinDistance(float distance)
{
    m_MinDistance = std::isnan(distance) ? 0.0f : std::max(distance, 0.0f);
    ForEachChannel([](AudioSource& s, FMOD::Channel* c, float, bool) {
        c->set3DMinMaxDistance(s.m_MinDistance, s.m_MaxDistance);
    });
}

void AudioSource::SetMaxDistance(float distance)
{
    m_MaxDistance = distance >= m_MinDistance + kMinMaxGap ? distance : m_MinDistance + kMinMaxGap;
    ForEachChannel([](AudioSource& s, FMOD::Channel* c, float, bool) {
        c->set3DMinMaxDistance(s.m_MinDistance, s.m_MaxDistance);
    });
}

void AudioSource::SetPan(float pan)
{
    m_Pan = std::isnan(pan) ? 0.0f : std::min(std::max(pan, -1.0f), 1.0f);
    ForEachChannel([](AudioSource& s, FMOD::Channel* c, float, bool) { c->setPan(s.m_Pan); });
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    ForEachChannel([](AudioSource& s, FMOD::Channel* c, float, bool main) {
        c->setMode(main && s.m_Loop ? FMOD::MODE_LOOP_NORMAL : FMOD::MODE_LOOP_OFF);
    });
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    ForEachChannel([](AudioSource& s, FMOD::Channel* c, float, bool) { c->setMute(s.m_Mute); });
}

void AudioSource::SetBypassEffects(bool bypass)
{
    m_BypassEffects = bypass;
    ApplyChannelGroups();
}

void AudioSource::SetBypassListenerEffects(bool bypass)
{
    m_BypassListenerEffects = bypass;
    ApplyChannelGroups();
}

void AudioSource::SetBypassReverbZones(bool bypass)
{
    m_BypassReverbZones = bypass;
    ApplyChannelGroups();
}

void AudioSource::SetIgnoreListenerVolume(bool ignore)
{
    if (ignore == m_IgnoreListenerVolume)
        return;
    m_IgnoreListenerVolume = ignore;
    ApplyChannelGroups();
}

void AudioSource::SetPanLevel(float level)
{
    SetSingleKey(m_PanLevelCustomCurve, std::isnan(level) ? 0.0f : std::min(std::max(level, 0.0f), 1.0f));
}

float AudioSource::GetPanLevel() const
{
    return m_PanLevelCustomCurve.GetKeyCount() ? m_PanLevelCustomCurve.GetKey(0).value : 0.0f;
}

void AudioSource::SetSpread(float degrees)
{
    SetSingleKey(m_SpreadCustomCurve, std::isnan(degrees) ? 0.0f : std::min(std::max(degrees, 0.0f), 360.0f) / 360.0f);
}

float AudioSource::GetSpread() const
{
    return m_SpreadCustomCurve.GetKeyCount() ? 360.0f * m_SpreadCustomCurve.GetKey(0).value : 0.0f;
}

void AudioSource::ApplyAllSettings()
{
    if (!m_MainChannel && m_OneShots.empty())
        return;
    m_ConeOutsideVolume = std::min(std::max(m_ConeOutsideVolume, 0.0f), 1.0f);
    ForEachChannel([](AudioSource& s, FMOD::Channel* c, float, bool) {
        c->set3DConeSettings(s.m_ConeInsideAngle, s.m_ConeOutsideAngle, s.m_ConeOutsideVolume);
    });
    ApplyChannelGroups();
    SetDopplerLevel(m_DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(m_Priority);
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    SetPan(m_Pan);
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
    ApplyThreeDMode();
}

// ---- Per frame -------------------------------------------------------------------------------

Vector3f AudioSource::GetWorldPosition() const
{
    Transform* transform = GetTransformPtr();
    return transform ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

void AudioSource::Update()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (m_VelocityUpdateMode == 0 && manager && GetGameObjectPtr())
        m_VelocityUpdateMode = manager->DetermineVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 2)
        UpdateSource();
}

void AudioSource::FixedUpdate()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (m_VelocityUpdateMode == 0 && manager && GetGameObjectPtr())
        m_VelocityUpdateMode = manager->DetermineVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 1)
        UpdateSource();
}

void AudioSource::UpdateSource()
{
    if (!GetEnabled() || !IsActiveInHierarchy())
        return;
    for (size_t i = 0; i < m_OneShots.size();)
    {
        OneShot* record = m_OneShots[i];
        bool playing = false;
        if (record->channel->isPlaying(&playing) == FMOD::OK && playing)
        {
            UpdateChannel3D(record->channel);
            ++i;
            continue;
        }
        record->channel->stop();
        delete record;
        m_OneShots.erase(m_OneShots.begin() + long(i));
    }
    if (m_MainChannel)
    {
        bool paused = false;
        const FMOD::RESULT result = m_MainChannel->getPaused(&paused);
        if (result == FMOD::ERR_INVALID_HANDLE)
        {
            m_HasScheduledStart = m_HasScheduledEnd = false;
            m_MainChannel = nullptr;
        }
        else if (result == FMOD::OK && !paused)
            UpdateChannel3D(m_MainChannel);
    }
}

Vector3f AudioSource::GetDopplerVelocity(const Vector3f& position) const
{
    // A source on a rigid body moves with the body's velocity (through the physics module, which
    // answers zero for a body without an actor); any other source with its displacement over the
    // frame.
    GameObject* gameObject = GetGameObjectPtr();
    Component* body = gameObject ? gameObject->QueryComponentByDerivedClass(ClassID::Rigidbody) : nullptr;
    IPhysics* physics = body ? GetPhysicsModule() : nullptr;
    if (physics)
    {
        Vector3f velocity(0.0f, 0.0f, 0.0f);
        physics->GetRigidbodyVelocity(velocity, *body);
        return velocity;
    }
    TimeManager* time = GetTimeManagerPtr();
    const float inverse = InverseOrOne(time ? time->GetDeltaTime() : 0.0f);
    return (position - m_LastPosition) * inverse;
}

bool AudioSource::UpdateChannel3D(FMOD::Channel* channel)
{
    bool playing = false;
    if (channel->isPlaying(&playing) == FMOD::ERR_INVALID_HANDLE)
        return false;
    const Vector3f position = GetWorldPosition();
    const Vector3f velocity = GetDopplerVelocity(position);
    if (Finite(position) && Finite(velocity))
    {
        const FMOD::VECTOR kitPosition = {position.x, position.y, position.z};
        const FMOD::VECTOR kitVelocity = {velocity.x, velocity.y, velocity.z};
        channel->set3DAttributes(&kitPosition, &kitVelocity);
    }
    AudioManager* manager = GetAudioManagerPtr();
    if (AudioListener* listener = manager ? manager->GetFirstListener() : nullptr)
    {
        const Vector3f offset = position - listener->GetLastPosition();
        const float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
        const float x = m_MaxDistance > 0.0f ? distance / m_MaxDistance : 0.0f;
        channel->set3DPanLevel(ReadDistanceCurve(m_PanLevelCustomCurve, x));
        if (m_AudioClip.GetInstanceID() != 0)
            channel->set3DSpread(360.0f * ReadDistanceCurve(m_SpreadCustomCurve, x));
        GameObject* gameObject = GetGameObjectPtr();
        if (AudioLowPassFilter* lowPass = gameObject ? gameObject->QueryComponent<AudioLowPassFilter>() : nullptr)
        {
            AnimationCurve& curve = lowPass->GetCustomLowpassLevelCurve();
            if (curve.GetKeyCount() > 1)
                lowPass->SetCutoffFrequency(22000.0f - 21990.0f * ReadDistanceCurve(curve, x));
        }
    }
    m_LastPosition = position;
    return true;
}

// ---- Channel owners and roll-off -------------------------------------------------------------

AudioSource* AudioSource::FromChannel(FMOD::Channel* channel)
{
    void* data = nullptr;
    if (!channel || channel->getUserData(&data) != FMOD::OK || !data)
        return nullptr;
    const uintptr_t word = reinterpret_cast<uintptr_t>(data);
    if (word & 1u)
        return reinterpret_cast<OneShot*>(word & ~uintptr_t(1))->source;
    return static_cast<AudioSource*>(data);
}

float AudioSource::RolloffCallback(FMOD::Channel* channel, float distance)
{
    const AudioSource* source = FromChannel(channel);
    if (!source)
        return 0.0f;
    const float min = source->m_MinDistance;
    const float max = source->m_MaxDistance;
    float gain;
    switch (source->m_RolloffMode)
    {
        case kRolloffLogarithmic:
        {
            AudioManager* manager = GetAudioManagerPtr();
            const float scale = manager ? manager->GetRolloffScale() : 1.0f;
            if (distance > min && scale != 1.0f)
                distance = min + scale * (distance - min);
            gain = min / std::max(distance, 0.000001f);
            break;
        }
        case kRolloffLinear:
            gain = max - min > 0.0f ? (max - distance) / (max - min) : 1.0f;
            break;
        case kRolloffCustom:
            gain = max > 0.0f ? source->m_RolloffCustomCurve.EvaluateWithoutCache(distance / max) : 1.0f;
            break;
        default:
            gain = 1.0f;
            break;
    }
    if (std::isnan(gain))
        return 0.0f;
    return std::min(std::max(gain, 0.0f), 1.0f);
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(AudioSource)
VOREL_IMPLEMENT_CLASS(AudioSource, &AudioSource::InitializeClass, nullptr, nullptr)

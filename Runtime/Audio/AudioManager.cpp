#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Audio/AudioBehaviours.h"
#include "Runtime/AssetBundles/WWW.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/AssetBundles/CachedDownload.h"
#include "Runtime/Audio/ScriptAudioFilter.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/Components/UserAuthorization.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace
{
const char* const kFailedToInitialize = "Audio kit failed to initialize ... ";
const char* const kFailedToGetDrivers = "Audio kit failed to get number of drivers ... ";
const char* const kFailedNoSound = "Audio kit failed to initialize nosound device ... ";
const char* const kFailedDriverCaps = "Audio kit failed to get driver capabilities ... ";
const char* const kFailedSpeakerMode = "Audio kit failed to set speaker mode ... ";
const char* const kFailedDSPBuffer = "Audio kit failed to set DSP Buffer size ... ";
const char* const kFailedSystemCallbacks = "Audio kit failed to setup system callbacks ... ";
const char* const kFailedChannelCallbacks = "Audio kit failed to setup channel callbacks ... ";
const char* const kFailedGroups = "Audio kit failed to set up channel groups ... ";
const char* const kSpeakerFallback =
    "The audio kit could not set the speaker mode to the one specified in the project settings. Falling back to stereo.";
const char* const kDeviceChanged =
    "Default audio device was changed, but the audio system failed to initialize it (%s). This may be because the "
    "audio device that Vorel was started on and the device switched to have different sampling rates or speaker "
    "configurations. To get sound back you can either adjust the sampling rate on the new device (in the system's "
    "sound settings), switch back to the old device or restart Vorel.";
const unsigned kStreamBufferSize = 64000;
const int kDSPBufferCount = 4;

AudioKitObserver* s_Observer = nullptr;

void* KitAllocate(unsigned int size, FMOD::MEMORY_TYPE type, const char*)
{
    return MemAlloc(size, 16, AudioKitMemoryLabel(type), kAllocateOptionReturnNullIfOutOfMemory, "AudioKit", 0);
}
void* KitReallocate(void* block, unsigned int size, FMOD::MEMORY_TYPE type, const char*)
{
    return MemRealloc(block, size, 16, AudioKitMemoryLabel(type), kAllocateOptionReturnNullIfOutOfMemory, "AudioKit", 0);
}
void KitFree(void* block, FMOD::MEMORY_TYPE type, const char*) { MemFree(block, AudioKitMemoryLabel(type)); }

// Until sources arrive no channel has an owner, so the custom curve has nothing to read.
float RolloffCallback(FMOD::Channel* channel, float distance) { return AudioSource::RolloffCallback(channel, distance); }

std::string Text(const char* value) { return value; }
std::string Number(long long value) { return std::to_string(value); }
} // namespace

AudioManager* GetAudioManagerPtr() { return static_cast<AudioManager*>(GetManagerFromContext(ManagerSlot::AudioManager)); }

MemoryLabel AudioKitMemoryLabel(FMOD::MEMORY_TYPE type)
{
    switch (type & 0xFFFFu)
    {
    case FMOD::MEMORY_STREAM_FILE:
    case FMOD::MEMORY_STREAM_DECODE:
        return kMemFMODStream;
    case FMOD::MEMORY_SAMPLEDATA:
        return kMemFMODSample;
    case FMOD::MEMORY_DSP_BUFFER:
        return kMemFMODExtraDSP;
    default:
        return kMemFMOD;
    }
}

AudioSessionData MakeAudioSessionData(bool overrideDeviceMusic, bool prepareForRecording)
{
    AudioSessionData data;
    data.category = prepareForRecording ? 4 : overrideDeviceMusic ? 2 : 1;
    data.forceSpeakerOutput = false;
    data.forceMixWithOthers = !overrideDeviceMusic;
    return data;
}

void AudioManager::SetKitObserverForTests(AudioKitObserver* observer) { s_Observer = observer; }

template<class Arguments, class Call>
FMOD::RESULT AudioManager::KitCall(const char* name, Arguments arguments, Call call)
{
    if (s_Observer)
    {
        std::string text;
        if constexpr (!std::is_same_v<Arguments, std::nullptr_t>)
            text = arguments();
        if (FMOD::RESULT refused = s_Observer->OnCall(name, text))
            return refused;
    }
    return call();
}

AudioManager::AudioManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Volume(1.0f), m_RolloffScale(1.0f), m_SpeedOfSound(347.0f),
      m_DopplerFactor(1.0f), m_DefaultSpeakerMode(kStereo), m_DSPBufferSize(0), m_DisableAudio(false),
      m_ListenerVolume(1.0f), m_Paused(false), m_Started(false), m_System(nullptr), m_MasterGroup(nullptr),
      m_FXIgnoreVolGroup(nullptr), m_FXUseVolGroup(nullptr), m_NoFXIgnoreVolGroup(nullptr),
      m_NoFXUseVolGroup(nullptr), m_ActiveSpeakerMode(kStereo), m_DriverCaps(0), m_DriverSpeakerMode(kStereo),
      m_LastErrorCode(0), m_PausedClockTotal(0), m_PauseStartClock(0)
{
}

AudioManager::~AudioManager()
{
    if (m_System)
    {
        CloseAudioSystem();
        ReleaseSystem();
    }
}

void AudioManager::ReleaseSystem()
{
    FMOD::System* system = m_System;
    KitCall("release", nullptr, [&] { return system->release(); });
    m_System = nullptr;
    m_Started = false;
}

bool AudioManager::CheckKitResult(FMOD::RESULT result, const char* prefix)
{
    if (result == FMOD::OK)
        return true;
    m_LastErrorText = FMOD::ErrorString(result);
    m_LastErrorCode = result;
    VOREL_ERROR(std::string(prefix) + m_LastErrorText);
    return false;
}

void AudioManager::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    if (!m_System)
    {
        InitializeAudioSystem();
        m_Paused = false;
    }
    if (!m_Started)
        return;
    if (m_DefaultSpeakerMode != m_ActiveSpeakerMode)
    {
        ReloadAudioSystem();
        if (!m_Started)
            return;
    }
    SetListenerVolume(m_Volume);
    const float doppler = m_DopplerFactor, rolloff = m_RolloffScale;
    FMOD::System* system = m_System;
    KitCall("set3DSettings", [&] { return FormatString("%g, 1, %g", doppler, rolloff); },
            [&] { return system->set3DSettings(doppler, 1.0f, rolloff); });
}

bool AudioManager::InitializeAudioSystem()
{
    int level = 0;
    const std::string levelText = GetFirstCommandLineValueForArgument("audiodebuglevel");
    if (!levelText.empty())
        level = std::atoi(levelText.c_str());
    KitCall("Debug_SetLevel", [&] { return Number(level); }, [&] { return FMOD::Debug_SetLevel(level); });
    if (!m_System)
    {
        KitCall("Memory_Initialize", nullptr, [] {
            return FMOD::Memory_Initialize(nullptr, 0, &KitAllocate, &KitReallocate, &KitFree, FMOD::MEMORY_ALL);
        });
        FMOD::System* created = nullptr;
        if (!CheckKitResult(KitCall("System_Create", nullptr, [&] { return FMOD::System_Create(&created); }),
                            kFailedToInitialize))
            return false;
        m_System = created;
    }
    if (!ConfigureOutput())
        return false;
    m_Started = true;
    FMOD::System* system = m_System;
    if (!CheckKitResult(KitCall("setStreamBufferSize", [] { return std::string("64000, 8"); },
                                [&] { return system->setStreamBufferSize(kStreamBufferSize, FMOD::TIMEUNIT_RAWBYTES); }),
                        kFailedToInitialize) ||
        !CheckKitResult(KitCall("setCallback", nullptr, [&] { return system->setCallback(&AudioManager::DeviceCallback); }),
                        kFailedSystemCallbacks) ||
        !CheckKitResult(KitCall("set3DRolloffCallback", nullptr, [&] { return system->set3DRolloffCallback(&RolloffCallback); }),
                        kFailedChannelCallbacks) ||
        !CheckKitResult(KitCall("getMasterChannelGroup", nullptr, [&] { return system->getMasterChannelGroup(&m_MasterGroup); }),
                        kFailedGroups))
    {
        CloseAudioSystem();
        return false;
    }
    struct GroupRow
    {
        const char* name;
        FMOD::ChannelGroup** group;
    };
    const GroupRow groups[] = {{"FX_IgnoreVol", &m_FXIgnoreVolGroup},
                               {"FX_UseVol", &m_FXUseVolGroup},
                               {"NoFX_IgnoreVol", &m_NoFXIgnoreVolGroup},
                               {"NoFX_UseVol", &m_NoFXUseVolGroup}};
    for (const GroupRow& row : groups)
        if (!CheckKitResult(KitCall("createChannelGroup", [&] { return Text(row.name); },
                                    [&] { return system->createChannelGroup(row.name, row.group); }),
                            kFailedGroups))
        {
            CloseAudioSystem();
            return false;
        }
    struct Link
    {
        FMOD::ChannelGroup* parent;
        FMOD::ChannelGroup* child;
        const char* text;
    };
    const Link links[] = {{m_MasterGroup, m_FXIgnoreVolGroup, "master, FX_IgnoreVol"},
                          {m_FXIgnoreVolGroup, m_FXUseVolGroup, "FX_IgnoreVol, FX_UseVol"},
                          {m_MasterGroup, m_NoFXIgnoreVolGroup, "master, NoFX_IgnoreVol"},
                          {m_NoFXIgnoreVolGroup, m_NoFXUseVolGroup, "NoFX_IgnoreVol, NoFX_UseVol"}};
    for (const Link& link : links)
        if (!CheckKitResult(KitCall("addGroup", [&] { return Text(link.text); }, [&] { return link.parent->addGroup(link.child); }),
                            kFailedGroups))
        {
            CloseAudioSystem();
            return false;
        }
    m_ActiveSpeakerMode = m_DefaultSpeakerMode;
    return true;
}

bool AudioManager::ConfigureOutput()
{
    FMOD::System* system = m_System;
    int drivers = 0;
    if (!CheckKitResult(KitCall("getNumDrivers", nullptr, [&] { return system->getNumDrivers(&drivers); }), kFailedToGetDrivers))
        return false;
    if (drivers == 0 &&
        !CheckKitResult(KitCall("setOutput", [] { return std::string("2"); }, [&] { return system->setOutput(FMOD::OUTPUTTYPE_NOSOUND); }),
                        kFailedNoSound))
        return false;
    int driver = 0;
    KitCall("getDriver", nullptr, [&] { return system->getDriver(&driver); });
    FMOD::SPEAKERMODE driverMode = FMOD::SPEAKERMODE_STEREO;
    if (!CheckKitResult(KitCall("getDriverCaps", [&] { return Number(driver); },
                                [&] { return system->getDriverCaps(driver, &m_DriverCaps, nullptr, &driverMode); }),
                        kFailedDriverCaps))
        return false;
    m_DriverSpeakerMode = driverMode;

    const int requested = m_DefaultSpeakerMode;
    m_ActiveSpeakerMode = (m_DriverSpeakerMode >= requested || requested == FMOD::SPEAKERMODE_WIDEST) ? requested : m_DriverSpeakerMode;
    const int chosen = m_ActiveSpeakerMode;
    if (KitCall("setSpeakerMode", [&] { return Number(chosen); },
                [&] { return system->setSpeakerMode(FMOD::SPEAKERMODE(chosen)); }) != FMOD::OK)
    {
        VOREL_ERROR(kSpeakerFallback);
        m_ActiveSpeakerMode = kStereo;
        if (!CheckKitResult(KitCall("setSpeakerMode", [] { return Number(kStereo); },
                                    [&] { return system->setSpeakerMode(FMOD::SPEAKERMODE_STEREO); }),
                            kFailedSpeakerMode))
            return false;
    }

    const FMOD::INITFLAGS flags = HasCommandLineArgument("audioprofiler") ? FMOD::INIT_ENABLE_PROFILE : FMOD::INIT_NORMAL;
    bool overrideMusic = false, prepareRecording = false;
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
    {
        overrideMusic = settings->overrideIPodMusic;
        prepareRecording = settings->prepareIOSForRecording;
    }
    AudioSessionData session = MakeAudioSessionData(overrideMusic, prepareRecording);

    if (m_DSPBufferSize != 0)
    {
        const int size = m_DSPBufferSize;
        if (!CheckKitResult(KitCall("setDSPBufferSize", [&] { return FormatString("%d, %d", size, kDSPBufferCount); },
                                    [&] { return system->setDSPBufferSize(unsigned(size), kDSPBufferCount); }),
                            kFailedDSPBuffer))
            return false;
    }
    if (!CheckKitResult(KitCall("init",
                                [&] {
                                    return FormatString("%d, %u, session %d %d %d", kKitChannels, flags, session.category,
                                                        int(session.forceSpeakerOutput), int(session.forceMixWithOthers));
                                },
                                [&] { return system->init(kKitChannels, flags, &session); }),
                        kFailedToInitialize))
        return false;
    // A started system's clock counts from 0: pauses of an earlier start no longer apply (else
    // the DSP time would run below 0 and wrap).
    m_PausedClockTotal = 0;
    m_PauseStartClock = 0;
    return true;
}

void AudioManager::ReleaseGroups()
{
    FMOD::ChannelGroup* const groups[] = {m_FXIgnoreVolGroup, m_NoFXIgnoreVolGroup, m_FXUseVolGroup, m_NoFXUseVolGroup};
    for (FMOD::ChannelGroup* group : groups)
        if (group)
            group->release();
    m_FXIgnoreVolGroup = m_NoFXIgnoreVolGroup = m_FXUseVolGroup = m_NoFXUseVolGroup = nullptr;
    m_MasterGroup = nullptr;
}

void AudioManager::CloseAudioSystem()
{
    if (!m_System)
        return;
    std::vector<Object*> objects;
    FindObjectsOfClassID(ClassID::AudioSource, &objects, false);
    for (Object* object : objects)
        static_cast<AudioSource*>(object)->Cleanup();
    for (AudioReverbZone* zone : m_ReverbZones)
        zone->ReleaseReverb();
    // Every filter unit goes with the kit (also those on objects without a source or listener);
    // filters make theirs again on demand.
    objects.clear();
    FindObjectsOfClassID(ClassID::AudioFilter, &objects, false);
    for (Object* object : objects)
        static_cast<AudioFilter*>(object)->ReleaseDSP();
    objects.clear();
    FindObjectsOfClassID(ClassID::MonoBehaviour, &objects, false);
    for (Object* object : objects)
        if (ScriptAudioFilter* filter = ScriptAudioFilter::FromDSP(static_cast<MonoBehaviour*>(object)->GetAudioCustomFilterOwner()))
            filter->ReleaseDSP();
    ReleaseGroups();
    objects.clear();
    FindObjectsOfClassID(ClassID::AudioClip, &objects, false);
    for (Object* object : objects)
        static_cast<AudioClip*>(object)->ReleaseSounds();
    m_Scheduled.clear();
    m_ActiveSources.clear();
    m_PausedSources.clear();
    FMOD::System* system = m_System;
    KitCall("close", nullptr, [&] { return system->close(); });
    m_Started = false;
}

void AudioManager::ReloadAudioSystem()
{
    CloseAudioSystem();
    InitializeAudioSystem();
    std::vector<Object*> objects;
    FindObjectsOfClassID(ClassID::AudioClip, &objects, false);
    for (Object* object : objects)
    {
        AudioClip& clip = *static_cast<AudioClip*>(object);
        if (clip.HoldsAudioData())
            clip.LoadSound();
        else if (clip.IsPersistent())
            if (FilePersistentManager* persistent = GetPersistentManagerIfCreated())
                persistent->ReloadFromDisk(clip);
    }
    objects.clear();
    FindObjectsOfClassID(ClassID::MonoBehaviour, &objects, false);
    IAudio* audio = GetAudioModule();
    for (Object* object : objects)
    {
        MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(object);
        if (FMOD::DSP* dsp = behaviour.GetAudioCustomFilter())
            if (audio)
                audio->SetDSPBypass(dsp, !behaviour.GetEnabled());
    }
    // Sources rebuild their groups and settings; listeners and zones return to the new kit.
    objects.clear();
    FindObjectsOfClassID(ClassID::AudioSource, &objects, false);
    for (Object* object : objects)
        static_cast<AudioSource*>(object)->AfterLoad(kAwakeDefault);
    for (AudioListener* listener : m_Listeners)
        listener->InsertFilters();
    for (AudioReverbZone* zone : m_ReverbZones)
        zone->CreateReverb();
}

void AudioManager::SetSpeakerMode(int mode)
{
    m_DefaultSpeakerMode = mode;
    if (m_System && mode != m_ActiveSpeakerMode)
        ReloadAudioSystem();
}

void AudioManager::SetOutputSampleRate(int rate)
{
    if (!m_System)
        return;
    CloseAudioSystem();
    FMOD::System* system = m_System;
    if (KitCall("setSoftwareFormat", [&] { return Number(rate); },
                [&] { return system->setSoftwareFormat(rate, FMOD::SOUND_FORMAT_PCM16, 0, 8, FMOD::DSP_RESAMPLER_LINEAR); }) !=
        FMOD::OK)
        VOREL_ERROR(FormatString("%dHz is an invalid output samplerate for this platform", rate));
    ReloadAudioSystem();
}

void AudioManager::SetDSPBufferSize(int samples, int count)
{
    if (!m_System)
        return;
    samples = std::clamp(samples, int(kMinDSPBufferSize), int(kMaxDSPBufferSize));
    CloseAudioSystem();
    FMOD::System* system = m_System;
    if (KitCall("setDSPBufferSize", [&] { return FormatString("%d, %d", samples, count); },
                [&] { return system->setDSPBufferSize(unsigned(samples), count); }) != FMOD::OK)
        VOREL_ERROR(FormatString("DSP ringbuffer of %d samples (x %d) is invalid for this platform", samples, count));
    ReloadAudioSystem();
}

bool AudioManager::GetDSPBufferSize(int* samples, int* count)
{
    *samples = 0;
    *count = 0;
    if (!m_System)
        return false;
    unsigned length = 0;
    if (!CheckKitResult(m_System->getDSPBufferSize(&length, count), "Audio kit failed to get DSP buffer size: "))
        return false;
    *samples = int(length);
    return true;
}

uint64_t AudioManager::GetDSPClock()
{
    if (s_Observer)
    {
        uint64_t clock = 0;
        if (s_Observer->ReadClock(clock))
            return clock;
    }
    unsigned int high = 0, low = 0;
    if (m_System)
        m_System->getDSPClock(&high, &low);
    return (uint64_t(high) << 32) | low;
}

int AudioManager::GetOutputSampleRate()
{
    int rate = 0;
    if (m_System)
        m_System->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    return rate;
}

double AudioManager::GetDSPTime()
{
    if (!m_System)
        return 0.0;
    const int rate = GetOutputSampleRate();
    if (rate <= 0)
        return 0.0;
    const uint64_t clock = m_Paused ? m_PauseStartClock : GetDSPClock();
    return double(clock - m_PausedClockTotal) / double(rate);
}

void AudioManager::SetPause(bool pause)
{
    if (pause == m_Paused)
        return;
    m_Paused = pause;
    const uint64_t clock = GetDSPClock();
    if (pause)
    {
        m_PauseStartClock = clock;
        // Sources move while the list is walked: walk a copy.
        const std::vector<AudioSource*> active = m_ActiveSources;
        for (AudioSource* source : active)
        {
            if (source->IsPlaying())
            {
                source->PauseForGlobalPause();
                MoveToActiveOrPausedList(source, true);
            }
            if (!source->GetIgnoreListenerPause())
                source->SetOneShotsPaused(true);
        }
        return;
    }
    const uint64_t span = clock - m_PauseStartClock;
    m_PausedClockTotal += span;
    const std::vector<AudioSource*> paused = m_PausedSources;
    for (AudioSource* source : paused)
    {
        source->Play(0.0);
        if (source->HasScheduledStart() || source->HasScheduledEnd())
            source->ShiftScheduledTimes(span);
    }
    for (AudioSource* source : m_ActiveSources)
        source->SetOneShotsPaused(false);
}

void AudioManager::Update()
{
    // The file writer mixes the frame's own span of time, so a written session keeps the game's
    // time (under the virtual clock too) and a sound lands in the span of the frame that played it.
    TimeManager* time = GetTimeManagerPtr();
    UpdateFor(time ? time->GetUnscaledDeltaTime() : -1.0);
}

void AudioManager::UpdateFor(double seconds)
{
    if (!m_Started)
        return;
    ProcessScheduledSources();
    for (size_t i = 0; i < m_Listeners.size(); ++i)
        m_Listeners[i]->Update();
    // A source whose channels ended leaves the list during its update: walk a copy.
    const std::vector<AudioSource*> active = m_ActiveSources;
    for (AudioSource* source : active)
        source->Update();
    for (AudioReverbZone* zone : m_ReverbZones)
        zone->Update();
    FMOD::System* system = m_System;
    KitCall("update", nullptr, [&] { return system->update(seconds); });
}

void AudioManager::FixedUpdate()
{
    if (!m_Started)
        return;
    for (size_t i = 0; i < m_Listeners.size(); ++i)
        m_Listeners[i]->FixedUpdate();
    const std::vector<AudioSource*> active = m_ActiveSources;
    for (AudioSource* source : active)
        source->FixedUpdate();
}

void AudioManager::ScheduleChannel(FMOD::Channel* channel, double time, bool paused)
{
    m_Scheduled.push_back(ScheduledStart{nullptr, channel, time, paused});
}

void AudioManager::ScheduleSource(AudioSource* source, double time)
{
    m_Scheduled.erase(std::remove_if(m_Scheduled.begin(), m_Scheduled.end(),
                                     [&](const ScheduledStart& entry) { return entry.source == source; }),
                      m_Scheduled.end());
    m_Scheduled.push_back(ScheduledStart{source, nullptr, time, false});
}

void AudioManager::MoveToActiveOrPausedList(AudioSource* source, bool paused)
{
    std::vector<AudioSource*>& from = paused ? m_ActiveSources : m_PausedSources;
    std::vector<AudioSource*>& to = paused ? m_PausedSources : m_ActiveSources;
    from.erase(std::remove(from.begin(), from.end(), source), from.end());
    to.erase(std::remove(to.begin(), to.end(), source), to.end());
    to.push_back(source);
}

void AudioManager::RemoveSource(AudioSource* source)
{
    m_ActiveSources.erase(std::remove(m_ActiveSources.begin(), m_ActiveSources.end(), source), m_ActiveSources.end());
    m_PausedSources.erase(std::remove(m_PausedSources.begin(), m_PausedSources.end(), source), m_PausedSources.end());
    m_Scheduled.erase(std::remove_if(m_Scheduled.begin(), m_Scheduled.end(),
                                     [&](const ScheduledStart& entry) { return entry.source == source; }),
                      m_Scheduled.end());
}

void AudioManager::AddReverbZone(AudioReverbZone* zone)
{
    if (std::find(m_ReverbZones.begin(), m_ReverbZones.end(), zone) == m_ReverbZones.end())
        m_ReverbZones.push_back(zone);
}

void AudioManager::RemoveReverbZone(AudioReverbZone* zone)
{
    m_ReverbZones.erase(std::remove(m_ReverbZones.begin(), m_ReverbZones.end(), zone), m_ReverbZones.end());
}

void AudioManager::AddListener(AudioListener* listener)
{
    if (std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end())
        m_Listeners.push_back(listener);
}

void AudioManager::RemoveListener(AudioListener* listener)
{
    m_Listeners.erase(std::remove(m_Listeners.begin(), m_Listeners.end(), listener), m_Listeners.end());
}

void AudioManager::SetListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& forward,
                                         const Vector3f& up)
{
    if (!m_Started)
        return;
    for (const Vector3f* v : {&position, &velocity, &forward, &up})
        if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z))
            return;
    const FMOD::VECTOR kit[4] = {{position.x, position.y, position.z},
                                 {velocity.x, velocity.y, velocity.z},
                                 {forward.x, forward.y, forward.z},
                                 {up.x, up.y, up.z}};
    FMOD::System* system = m_System;
    KitCall("set3DListenerAttributes",
            [&] {
                return FormatString("0, %g %g %g, %g %g %g, %g %g %g, %g %g %g", kit[0].x, kit[0].y, kit[0].z, kit[1].x,
                                    kit[1].y, kit[1].z, kit[2].x, kit[2].y, kit[2].z, kit[3].x, kit[3].y, kit[3].z);
            },
            [&] { return system->set3DListenerAttributes(0, &kit[0], &kit[1], &kit[2], &kit[3]); });
}

int AudioManager::DetermineVelocityUpdateMode(GameObject& gameObject)
{
    for (Transform* transform = gameObject.QueryComponent<Transform>(); transform; transform = transform->GetParent())
    {
        GameObject* owner = transform->GetGameObjectPtr();
        if (owner && owner->QueryComponentByDerivedClass(ClassID::Rigidbody))
            return 1;
    }
    return 2;
}

void AudioManager::ProcessScheduledSources()
{
    if (m_Scheduled.empty())
        return;
    const uint64_t now = GetDSPClock();
    // Entries are taken out first: moving a source between lists must not touch this one.
    std::vector<ScheduledStart> entries;
    entries.swap(m_Scheduled);
    for (const ScheduledStart& entry : entries)
    {
        FMOD::Channel* channel = entry.source ? entry.source->GetMainChannel() : entry.channel;
        if (!channel)
            continue;
        if (entry.time != 0.0)
        {
            const double rate = double(GetOutputSampleRate());
            const uint64_t start = entry.time > 0 ? uint64_t(entry.time * rate) + m_PausedClockTotal
                                                  : uint64_t(-entry.time * rate) + now;
            KitCall("setDelay", [&] { return FormatString("1, %u, %u", unsigned(start >> 32), unsigned(start)); },
                    [&] { return channel->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, unsigned(start >> 32), unsigned(start)); });
            if (entry.source)
                entry.source->SetHasScheduledStart(true);
        }
        if (entry.source)
        {
            const bool paused = entry.source->GetPausedFlag() || (m_Paused && !entry.source->GetIgnoreListenerPause());
            channel->setPaused(paused);
            MoveToActiveOrPausedList(entry.source, paused);
        }
        else
            channel->setPaused(entry.paused || m_Paused);
    }
}

void AudioManager::SetListenerVolume(float volume)
{
    if (!m_Started)
        return;
    m_FXUseVolGroup->setVolume(volume);
    m_NoFXUseVolGroup->setVolume(volume);
    m_ListenerVolume = volume;
}

FMOD::Sound* AudioManager::FinishSound(FMOD::RESULT result, FMOD::Sound* sound)
{
    if (result != FMOD::OK)
    {
        m_LastErrorText = FMOD::ErrorString(result);
        m_LastErrorCode = result;
        return nullptr;
    }
    sound->setMode(FMOD::MODE_LOOP_OFF);
    return sound;
}

// ---- Microphones ----------------------------------------------------------------------------

namespace
{
void LogMicrophoneError(const char* message, FMOD::RESULT result)
{
    VOREL_ERROR(FormatString("%s. result=%d (%s)", message, int(result), FMOD::ErrorString(result)));
}

bool MicrophoneGranted()
{
    return GetUserAuthorizationManager().HasUserAuthorization(kUserAuthorizationMicrophone);
}
} // namespace

AudioManager::RecordFormat AudioManager::RecordFormatFromCaps(FMOD::CAPS caps)
{
    if (caps & FMOD::CAPS_RECORD_PCM16)
        return {FMOD::SOUND_FORMAT_PCM16, 2};
    if (caps & FMOD::CAPS_RECORD_PCM8)
        return {FMOD::SOUND_FORMAT_PCM8, 1};
    if (caps & FMOD::CAPS_RECORD_PCM24)
        return {FMOD::SOUND_FORMAT_PCM24, 3};
    if (caps & FMOD::CAPS_RECORD_PCM32)
        return {FMOD::SOUND_FORMAT_PCM32, 4};
    if (caps & FMOD::CAPS_RECORD_PCMFLOAT)
        return {FMOD::SOUND_FORMAT_PCMFLOAT, 4};
    return {FMOD::SOUND_FORMAT_PCM16, 2};
}

std::vector<std::string> AudioManager::GetMicrophoneDevices()
{
    std::vector<std::string> names;
    m_MicrophoneDevices.clear();
    FMOD::System* system = m_System;
    int count = 0;
    if (!system || !MicrophoneGranted() ||
        KitCall("getRecordNumDrivers", nullptr, [&] { return system->getRecordNumDrivers(&count); }) != FMOD::OK)
        return names;
    for (int i = 0; i < count; ++i)
    {
        char buffer[255] = {};
        system->getRecordDriverInfo(i, buffer, int(sizeof(buffer)));
        const std::string base = buffer;
        std::string name = base;
        for (int n = 1; m_MicrophoneDevices.count(name); ++n)
            name = FormatString("%s %i", base.c_str(), n);
        names.push_back(name);
        m_MicrophoneDevices[name] = i;
    }
    return names;
}

int AudioManager::GetMicrophoneDeviceID(const std::string& name)
{
    if (m_MicrophoneDevices.empty())
        GetMicrophoneDevices();
    const auto found = m_MicrophoneDevices.find(name);
    return found == m_MicrophoneDevices.end() ? 0 : found->second;
}

AudioClip* AudioManager::StartMicrophone(int device, bool loop, int lengthSec, int frequency)
{
    FMOD::System* system = m_Started ? m_System : nullptr;
    if (!system || !MicrophoneGranted())
        return nullptr;
    if (lengthSec < 1)
    {
        VOREL_ERROR("Length of the recording must be greater than zero (0)");
        return nullptr;
    }
    if (frequency < 1)
    {
        VOREL_ERROR("Frequency must be greater than zero (0)");
        return nullptr;
    }
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
    if (!clip)
        return nullptr;
    FMOD::CAPS caps = 0;
    FMOD::RESULT result = KitCall("getRecordDriverCaps", [&] { return Number(device); },
                                  [&] { return system->getRecordDriverCaps(device, &caps, nullptr, nullptr); });
    if (result != FMOD::OK)
    {
        LogMicrophoneError("Failed to get record driver caps", result);
        DeleteObjectLocked(clip);
        return nullptr;
    }
    const RecordFormat format = RecordFormatFromCaps(caps);
    FMOD::CREATESOUNDEXINFO info;
    std::memset(&info, 0, sizeof(info));
    info.cbsize = sizeof(info);
    info.numchannels = 1;
    info.format = format.format;
    info.defaultfrequency = frequency;
    const uint64_t bytes = uint64_t(frequency) * uint64_t(lengthSec) * uint64_t(format.bytesPerSample);
    info.length = bytes > 0x7FFFFFFFu ? 0x7FFFFFFFu : unsigned(bytes);
    FMOD::Sound* sound = nullptr;
    result = KitCall("createSound", [&] { return Number(info.length); }, [&] {
        return system->createSound(nullptr, FMOD::MODE_2D | FMOD::MODE_SOFTWARE | FMOD::MODE_OPENUSER, &info, &sound);
    });
    if (result != FMOD::OK)
    {
        LogMicrophoneError("Failed to create sound clip for recording", result);
        DeleteObjectLocked(clip);
        return nullptr;
    }
    result = KitCall("recordStart", [&] { return FormatString("%d, %d", device, int(loop)); },
                     [&] { return system->recordStart(device, sound, loop); });
    if (result != FMOD::OK)
    {
        sound->release();
        DeleteObjectLocked(clip);
        LogMicrophoneError("Starting Microphone failed", result);
        return nullptr;
    }
    clip->Reset();
    clip->SetSound(sound);
    clip->SetName("Microphone");
    return clip;
}

bool AudioManager::EndMicrophone(int device)
{
    if (!m_System)
        return false;
    m_System->recordStop(device);
    return true;
}

bool AudioManager::IsMicrophoneRecording(int device)
{
    bool recording = false;
    return m_System && m_System->isRecording(device, &recording) == FMOD::OK && recording;
}

int AudioManager::GetMicrophonePosition(int device)
{
    unsigned position = 0;
    if (!m_System || m_System->getRecordPosition(device, &position) != FMOD::OK)
        return 0;
    return int(position);
}

bool AudioManager::GetMicrophoneDeviceCaps(int device, int* minFrequency, int* maxFrequency)
{
    if (!m_System)
        return false;
    FMOD::CAPS caps = 0;
    const FMOD::RESULT result = m_System->getRecordDriverCaps(device, &caps, minFrequency, maxFrequency);
    if (result != FMOD::OK)
    {
        LogMicrophoneError("Failed to get record driver caps", result);
        return false;
    }
    return true;
}

FMOD::Sound* AudioManager::CreateSound(const char* nameOrData, FMOD::MODE mode, FMOD::CREATESOUNDEXINFO* info, bool useHardware)
{
    if (!m_Started)
        return nullptr;
    std::vector<uint16_t> wide;
    if (!(mode & (FMOD::MODE_OPENMEMORY | 0x10000000u | FMOD::MODE_OPENUSER | FMOD::MODE_UNICODE)))
    {
        const size_t length = std::strlen(nameOrData);
        wide.resize(length + 2, 0);
        size_t count = wide.size();
        if (!ConvertUTF8ToUTF16(nameOrData, length, wide.data(), count))
            return nullptr;
        wide.resize(count);
        wide.push_back(0);
        wide.push_back(0);
        nameOrData = reinterpret_cast<const char*>(wide.data());
        mode |= FMOD::MODE_UNICODE;
    }
    if ((mode & FMOD::MODE_CREATESTREAM) && info)
    {
        if (info->suggestedsoundtype == FMOD::SOUND_TYPE_MPEG)
            info->suggestedsoundtype = FMOD::SOUND_TYPE_HARDWARE_DECODER;
        info->hardwaredecoderpolicy = useHardware ? 0 : 1;
    }
    FMOD::Sound* sound = nullptr;
    FMOD::System* system = m_System;
    FMOD::RESULT result = KitCall("createSound", [&] { return FormatString("0x%x", mode); },
                                  [&] { return system->createSound(nameOrData, mode, info, &sound); });
    if (result == FMOD::ERR_FORMAT && info)
    {
        info->suggestedsoundtype = FMOD::SOUND_TYPE_MPEG;
        result = KitCall("createSound", [&] { return FormatString("0x%x", mode); },
                         [&] { return system->createSound(nameOrData, mode, info, &sound); });
    }
    return FinishSound(result, sound);
}

FMOD::Sound* AudioManager::CreateSoundFromWWW(WWW* download, bool threeD, int type, int format, int frequency, int channels,
                                              bool stream)
{
    if (!m_Started || !download)
        return nullptr;
    FMOD::CREATESOUNDEXINFO info;
    std::memset(&info, 0, sizeof(info));
    info.cbsize = int(sizeof(info));
    info.decodebuffersize = AudioClip::kDownloadDecodeBuffer;
    info.suggestedsoundtype = FMOD::SOUND_TYPE(type);
    info.format = FMOD::SOUND_FORMAT(format);
    info.defaultfrequency = frequency;
    info.numchannels = channels;
    info.userdata = download;
    info.useropen = &AudioClip::DownloadOpen;
    info.userclose = &AudioClip::DownloadClose;
    info.userread = &AudioClip::DownloadRead;
    info.userseek = &AudioClip::DownloadSeek;
    FMOD::MODE mode = FMOD::MODE_SOFTWARE | FMOD::MODE_LOOP_NORMAL | FMOD::MODE_3D_CUSTOMROLLOFF |
                      (threeD ? FMOD::MODE_3D : FMOD::MODE_2D) | (stream ? FMOD::MODE_CREATESTREAM : FMOD::MODE_CREATESAMPLE);
    mode |= type == FMOD::SOUND_TYPE_MPEG ? FMOD::MODE_MPEGSEARCH : FMOD::MODE_IGNORETAGS;
    if (type == FMOD::SOUND_TYPE_RAW)
        mode |= FMOD::MODE_OPENRAW;
    FMOD::Sound* sound = nullptr;
    FMOD::System* system = m_System;
    const std::string url = download->GetUrl();
    const FMOD::RESULT result = KitCall("createSound", [&] { return FormatString("0x%x", mode); },
                                        [&] { return system->createSound(url.c_str(), mode, &info, &sound); });
    return FinishSound(result, sound);
}

FMOD::Channel* AudioManager::PlaySound(FMOD::Sound* sound, bool paused)
{
    if (!m_Started || !sound)
        return nullptr;
    FMOD::Channel* channel = nullptr;
    if (m_System->playSound(FMOD::CHANNEL_FREE, sound, paused || m_Paused, &channel) != FMOD::OK)
        return nullptr;
    return channel;
}

FMOD::RESULT AudioManager::DeviceCallback(FMOD::System*, FMOD::SYSTEM_CALLBACKTYPE type, void*, void*)
{
    if (type != FMOD::SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        return FMOD::OK;
    AudioManager* manager = GetAudioManagerPtr();
    return manager ? manager->OnDeviceListChanged() : FMOD::OK;
}

FMOD::RESULT AudioManager::OnDeviceListChanged()
{
    if (!m_System)
        return FMOD::OK;
    FMOD::System* system = m_System;
    int drivers = 0;
    FMOD::RESULT result = KitCall("getNumDrivers", nullptr, [&] { return system->getNumDrivers(&drivers); });
    if (result != FMOD::OK || drivers == 0)
        return result;
    result = KitCall("setDriver", [] { return std::string("0"); }, [&] { return system->setDriver(0); });
    if (result != FMOD::OK)
        VOREL_ERROR(FormatString(kDeviceChanged, FMOD::ErrorString(result)));
    return result;
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(AudioManager)
VOREL_IMPLEMENT_CLASS(AudioManager, nullptr, nullptr, nullptr)

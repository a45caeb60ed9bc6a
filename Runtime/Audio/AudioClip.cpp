#include "Runtime/Audio/AudioClip.h"

#include "Runtime/AssetBundles/WWW.h"
#include "Runtime/Audio/AudioBehaviours.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Objects/Serialize/ResourceImage.h"
#include "Runtime/Mono/ScriptingRuntime.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const FMOD::MODE kAlwaysModes = FMOD::MODE_SOFTWARE | FMOD::MODE_LOOP_NORMAL | FMOD::MODE_3D_CUSTOMROLLOFF;

bool IsCompressedSampleType(int type)
{
    switch (type)
    {
    case 2: case 10: case 12: case 13: case 17: case 20: case 21: case 22:
        return true;
    default:
        return false;
    }
}

bool IsAccurateTimeType(int type) { return type == 10 || type == 12 || type == 13 || type == 17 || type == 21; }

int BytesPerSample(int format)
{
    switch (format)
    {
    case FMOD::SOUND_FORMAT_PCM8: return 1;
    case FMOD::SOUND_FORMAT_PCM16: return 2;
    case FMOD::SOUND_FORMAT_PCM24: return 3;
    case FMOD::SOUND_FORMAT_PCM32: case FMOD::SOUND_FORMAT_PCMFLOAT: return 4;
    default: return 0;
    }
}

AudioManager* Manager() { return GetAudioManagerPtr(); }

// The handle record of one open download file.
struct DownloadFile
{
    WWW* download;
    unsigned position;
    unsigned estimatedSize;
};

// Clamps to [-1, 1] and scales to the signed range, saturating at its top.
template<class T>
T FloatToSigned(float value, double scale, double top)
{
    if (!(value == value))
        return 0;
    const double scaled = double(std::clamp(value, -1.0f, 1.0f)) * scale;
    return T(std::min(scaled, top));
}

// The sound's bytes of frames [offset, offset + frames), locked for the scope (a refusal is logged).
struct LockedFrames
{
    LockedFrames(FMOD::Sound& locked, uint64_t bytesPerFrame, int offset, int frames, int instanceID)
        : sound(locked), frameBytes(bytesPerFrame), asked(uint64_t(frames) * bytesPerFrame)
    {
        const FMOD::RESULT result = sound.lock(unsigned(uint64_t(offset) * frameBytes), unsigned(asked), &region[0], &region[1],
                                               &length[0], &length[1]);
        ok = result == FMOD::OK;
        if (!ok)
            VOREL_ERROR_OBJECT(FMOD::ErrorString(result), instanceID);
    }
    ~LockedFrames()
    {
        if (ok)
            sound.unlock(region[0], region[1], length[0], length[1]);
    }
    uint64_t Bytes() const { return uint64_t(length[0]) + length[1]; }
    int Frames() const { return int(Bytes() / frameBytes); }

    FMOD::Sound& sound;
    uint64_t frameBytes;
    uint64_t asked;
    void* region[2] = {nullptr, nullptr};
    unsigned length[2] = {0, 0};
    bool ok = false;
};
} // namespace

namespace AudioSampleConversion
{
// Converts `count` samples of the kit format to floats (false for an unknown format).
bool ToFloat(int format, const uint8_t* source, size_t count, float* output)
{
    for (size_t i = 0; i < count; ++i)
        switch (format)
        {
        case FMOD::SOUND_FORMAT_PCM8: output[i] = float(int8_t(source[i])) * (1.0f / 128.0f); break;
        case FMOD::SOUND_FORMAT_PCM16:
        {
            int16_t v;
            std::memcpy(&v, source + 2 * i, 2);
            output[i] = float(v) * (1.0f / 32768.0f);
            break;
        }
        case FMOD::SOUND_FORMAT_PCM24:
        {
            const uint8_t* p = source + 3 * i;
            int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
            output[i] = float(double(v) / 8388608.0);
            break;
        }
        case FMOD::SOUND_FORMAT_PCM32:
        {
            int32_t v;
            std::memcpy(&v, source + 4 * i, 4);
            output[i] = float(double(v) / 2147483648.0);
            break;
        }
        case FMOD::SOUND_FORMAT_PCMFLOAT: std::memcpy(output + i, source + 4 * i, 4); break;
        default: return false;
        }
    return true;
}

// Converts floats to the kit format, clamped to [-1, 1] and saturated (false for an unknown or
// 24-bit format, which has no conversion in this direction).
bool FromFloat(int format, const float* input, size_t count, uint8_t* output)
{
    for (size_t i = 0; i < count; ++i)
        switch (format)
        {
        case FMOD::SOUND_FORMAT_PCM8: output[i] = uint8_t(FloatToSigned<int8_t>(input[i], 128.0, 127.0)); break;
        case FMOD::SOUND_FORMAT_PCM16:
        {
            const int16_t v = FloatToSigned<int16_t>(input[i], 32768.0, 32767.0);
            std::memcpy(output + 2 * i, &v, 2);
            break;
        }
        case FMOD::SOUND_FORMAT_PCM32:
        {
            const int32_t v = FloatToSigned<int32_t>(input[i], 2147483648.0, 2147483647.0);
            std::memcpy(output + 4 * i, &v, 4);
            break;
        }
        case FMOD::SOUND_FORMAT_PCMFLOAT: std::memcpy(output + 4 * i, input + i, 4); break;
        default: return false;
        }
    return true;
}
} // namespace AudioSampleConversion

int AudioTypeFromFileName(const std::string& name)
{
    std::string extension = GetPathNameExtension(name);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    struct Row
    {
        const char* extension;
        int type;
    };
    static const Row rows[] = {{"ogg", 14}, {"mp2", 13}, {"mp3", 13}, {"wav", 20}, {"it", 10}, {"xm", 21}, {"s3m", 17}, {"mod", 12}};
    for (const Row& row : rows)
        if (extension == row.extension)
            return row.type;
    return 0;
}

bool IsTrackerAudioType(int type) { return type == 10 || type == 12 || type == 17 || type == 21; }

AudioClip::AudioClip(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Format(0), m_Type(0), m_3D(true), m_UseHardware(false), m_Stream(0), m_Frequency(0),
      m_Channels(0), m_Bits(0), m_Sound(nullptr), m_LoadState(kLoadStateNoSound), m_WWW(nullptr), m_IsExternal(false),
      m_StreamFromWWW(false), m_ResourceOffset(0), m_ResourceSize(0), m_IsScriptClip(false), m_ScriptLengthSamples(0),
      m_ScriptStream(false), m_ScriptDomain(nullptr), m_ReaderMethod(nullptr), m_SetPositionMethod(nullptr),
      m_ReaderArrayHandle(0), m_ReaderArrayFloats(0)
{
}

AudioClip::~AudioClip()
{
    ReleaseSounds();
    ReleaseScriptArray();
    if (m_WWW)
    {
        m_WWW->SetStreamingAudioClip(nullptr);
        m_WWW->Release();
        m_WWW = nullptr;
    }
}

void AudioClip::Reset()
{
    Super::Reset();
    m_Format = 0;
    m_Type = 0;
    m_3D = true;
    m_UseHardware = false;
    m_Stream = 0;
}

void AudioClip::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    // A threaded load made the sound on the loading thread already.
    if (!(int(mode) & kAwakeDidLoadThreaded))
        LoadSound();
}

void AudioClip::AwakeOnLoadingThread() { LoadSound(); }

FMOD::MODE AudioClip::GetCreateMode() const
{
    FMOD::MODE mode = kAlwaysModes | FMOD::MODE_MPEGSEARCH | (m_3D ? FMOD::MODE_3D : FMOD::MODE_2D);
    if ((m_IsExternal && m_WWW) || !m_ResourcePath.empty())
        mode |= FMOD::MODE_CREATESTREAM;
    else if (m_IsScriptClip)
        mode |= FMOD::MODE_OPENUSER | (m_ScriptStream ? FMOD::MODE_CREATESTREAM : 0);
    else if (m_Stream == kAudioClipCompressedInMemory)
        mode |= (IsCompressedSampleType(m_Type) ? FMOD::MODE_CREATECOMPRESSEDSAMPLE : FMOD::MODE_CREATESTREAM) | FMOD::MODE_OPENMEMORY;
    else
        mode |= FMOD::MODE_OPENMEMORY;
    if (IsAccurateTimeType(m_Type))
        mode |= FMOD::MODE_ACCURATETIME;
    return mode;
}

void AudioClip::BuildCreateInfo(FMOD::CREATESOUNDEXINFO& info) const
{
    std::memset(&info, 0, sizeof(info));
    info.cbsize = int(sizeof(info));
    info.suggestedsoundtype = FMOD::SOUND_TYPE(m_Type);
    info.format = FMOD::SOUND_FORMAT(m_Format);
    info.length = unsigned(m_AudioData.size());
    info.defaultfrequency = m_Frequency;
    info.numchannels = m_Channels;
    info.userdata = const_cast<AudioClip*>(this);
    if (m_IsScriptClip)
    {
        // InitScriptClip has checked that the size fits 31 bits.
        info.length = unsigned(uint64_t(m_Channels) * uint64_t(m_ScriptLengthSamples) * 4u);
        info.pcmreadcallback = &AudioClip::ScriptRead;
        info.pcmsetposcallback = &AudioClip::ScriptSetPosition;
    }
    else if (!m_ResourcePath.empty())
    {
        info.length = m_ResourceSize;
        info.fileoffset = m_ResourceOffset;
    }
}

FMOD::Sound* AudioClip::CreateSound()
{
    AudioManager* manager = Manager();
    if (!manager)
        return nullptr;
    if (m_IsExternal && m_WWW)
    {
        if (!m_StreamFromWWW && !m_WWW->IsDone())
            return nullptr;
        return manager->CreateSoundFromWWW(m_WWW, m_3D, m_Type, m_Format, m_Frequency, m_Channels, m_StreamFromWWW);
    }
    FMOD::CREATESOUNDEXINFO info;
    BuildCreateInfo(info);
    const FMOD::MODE mode = GetCreateMode();
    if (m_IsScriptClip)
        return manager->CreateSound(GetName(), mode, &info, m_UseHardware);
    if (m_ResourcePath.empty())
    {
        if (m_AudioData.empty())
            return nullptr;
        FMOD::Sound* sound = manager->CreateSound(reinterpret_cast<const char*>(m_AudioData.data()), mode, &info, m_UseHardware);
        if (sound && !(mode & FMOD::MODE_CREATESTREAM))
            std::vector<uint8_t>().swap(m_AudioData);
        return sound;
    }
    return manager->CreateSound(m_ResourcePath.c_str(), mode, &info, m_UseHardware);
}

bool AudioClip::LoadSound()
{
    ReleaseSounds();
    m_Sound = CreateSound();
    if (!m_Sound)
    {
        m_LoadState = kLoadStateNoSound;
        return false;
    }
    m_LoadState = kLoadStateLoaded;
    const FMOD::MODE mode = GetCreateMode();
    if ((mode & FMOD::MODE_CREATESTREAM) && !m_UseHardware && !(m_IsExternal && m_WWW))
        m_Instances.push_back(Instance{m_Sound, nullptr});
    m_Sound->setUserData(this);
    ReadSoundInfo();
    return true;
}

void AudioClip::ReadSoundInfo()
{
    if (!m_Sound)
        return;
    FMOD::SOUND_TYPE type = FMOD::SOUND_TYPE_UNKNOWN;
    FMOD::SOUND_FORMAT format = FMOD::SOUND_FORMAT_NONE;
    m_Sound->getFormat(&type, &format, &m_Channels, &m_Bits);
    if (m_Type == 0)
        m_Type = type;
    if (m_Format == 0)
        m_Format = format;
    float frequency = 0;
    m_Sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    m_Frequency = int(frequency);
    FMOD::MODE mode = 0;
    m_Sound->getMode(&mode);
    m_3D = (mode & FMOD::MODE_3D) != 0;
}

void AudioClip::SetSound(FMOD::Sound* sound)
{
    ReleaseSounds();
    m_Sound = sound;
    m_Type = 0;
    m_Format = 0;
    ReadSoundInfo();
    m_LoadState = sound ? kLoadStateLoaded : kLoadStateNoSound;
}

void AudioClip::ReleaseSounds()
{
    if (m_Instances.empty())
    {
        if (m_Sound)
            m_Sound->release();
    }
    else
    {
        for (Instance& instance : m_Instances)
        {
            if (instance.channel)
                instance.channel->stop();
            instance.sound->release();
        }
        m_Instances.clear();
    }
    m_Sound = nullptr;
}

bool AudioClip::EnsureReady()
{
    if (!m_WWW || m_LoadState == kLoadStateLoaded)
        return true;
    if (!LoadSound())
    {
        m_LoadState = kLoadStateNoSound;
        return false;
    }
    return true;
}

void AudioClip::SetThreeD(bool threeD)
{
    m_3D = threeD;
    const FMOD::MODE mode = threeD ? FMOD::MODE_3D : FMOD::MODE_2D;
    if (m_Sound)
        m_Sound->setMode(mode);
    for (Instance& instance : m_Instances)
        if (instance.channel)
            instance.channel->setMode(mode);
}

bool AudioClip::IsStream() const
{
    FMOD::MODE mode = 0;
    return m_Sound && m_Sound->getMode(&mode) == FMOD::OK && (mode & FMOD::MODE_CREATESTREAM);
}

unsigned AudioClip::GetSampleCount() const
{
    unsigned length = 0;
    if (m_Sound)
        m_Sound->getLength(&length, FMOD::TIMEUNIT_PCM);
    return length;
}

float AudioClip::GetLength() const
{
    unsigned length = 0;
    if (m_Sound)
        m_Sound->getLength(&length, FMOD::TIMEUNIT_MS);
    return float(length) / 1000.0f;
}

FMOD::Channel* AudioClip::CreateChannel(AudioSource*)
{
    AudioManager* manager = Manager();
    if (!manager || !m_Sound)
        return nullptr;
    FMOD::Channel* channel = nullptr;
    const bool stream = IsStream();
    if (!stream)
        channel = manager->PlaySound(m_Sound, true);
    else if ((m_IsExternal && m_WWW) || m_UseHardware)
    {
        m_Sound->release();
        m_Sound = CreateSound();
        channel = manager->PlaySound(m_Sound, true);
    }
    else
    {
        for (Instance& instance : m_Instances)
        {
            bool playing = false, paused = false;
            if (instance.channel && (instance.channel->isPlaying(&playing) == FMOD::OK) &&
                (playing || (instance.channel->getPaused(&paused) == FMOD::OK && paused)))
                continue;
            if (AudioSource* owner = AudioSource::FromChannel(instance.channel))
                owner->OnChannelGone(instance.channel);
            instance.channel = nullptr;
            FMOD::System* system = manager->GetStartedSystem();
            if (system && system->playSound(FMOD::CHANNEL_FREE, instance.sound, true, &instance.channel) == FMOD::OK)
            {
                channel = instance.channel;
                break;
            }
            instance.channel = nullptr;
        }
        if (!channel)
            if (FMOD::Sound* sound = CreateSound())
            {
                sound->setUserData(this);
                channel = manager->PlaySound(sound, true);
                m_Instances.push_back(Instance{sound, channel});
            }
    }
    if (channel)
        channel->setMode(m_3D ? FMOD::MODE_3D : FMOD::MODE_2D);
    return channel;
}

int AudioClip::GetData(float* data, int frames, int offset)
{
    if (!m_Sound)
        return 0;
    if (IsStream())
    {
        VOREL_ERROR_OBJECT("Cannot get data from streamed sample", GetInstanceID());
        return 0;
    }
    const int count = int(GetSampleCount());
    if (m_Channels <= 0 || offset < 0 || offset >= count || frames <= 0)
        return 0;
    if (frames > count)
    {
        VOREL_WARNING_OBJECT(FormatString("Data longer than the AudioClip: %s. %i sample(s) copied", GetName(), count), GetInstanceID());
        frames = count;
    }
    frames = std::min(frames, count - offset);
    const int bytesPerSample = BytesPerSample(m_Format);
    if (bytesPerSample == 0)
    {
        VOREL_ERROR_OBJECT("Conversion from this format NOT supported", GetInstanceID());
        return 0;
    }
    LockedFrames locked(*m_Sound, uint64_t(m_Channels) * uint64_t(bytesPerSample), offset, frames, GetInstanceID());
    if (!locked.ok)
        return 0;
    if (locked.Bytes() > locked.asked)
    {
        VOREL_WARNING_OBJECT(FormatString("Array can not hold the number of samples (%d)", int((locked.Bytes() - locked.asked) / unsigned(bytesPerSample))),
                             GetInstanceID());
        return 0;
    }
    size_t at = 0;
    for (int r = 0; r < 2; ++r)
        if (locked.region[r])
        {
            AudioSampleConversion::ToFloat(m_Format, static_cast<const uint8_t*>(locked.region[r]), locked.length[r] / unsigned(bytesPerSample), data + at);
            at += locked.length[r] / unsigned(bytesPerSample);
        }
    return locked.Frames();
}

int AudioClip::SetData(const float* data, int frames, int offset)
{
    if (!m_Sound)
        return 0;
    if (IsStream())
    {
        VOREL_ERROR_OBJECT("Cannot set data on streamed sample", GetInstanceID());
        return 0;
    }
    const int count = int(GetSampleCount());
    if (m_Channels <= 0 || offset < 0 || offset >= count || frames <= 0)
        return 0;
    if (int64_t(offset) + frames > count)
    {
        VOREL_WARNING_OBJECT(FormatString("Data too long to fit the audioclip: %s. %i sample(s) discarded", GetName(),
                                          int(int64_t(offset) + frames - count)),
                             GetInstanceID());
        frames = count - offset;
    }
    const int bytesPerSample = BytesPerSample(m_Format);
    if (bytesPerSample == 0 || m_Format == FMOD::SOUND_FORMAT_PCM24)
        return 0;
    LockedFrames locked(*m_Sound, uint64_t(m_Channels) * uint64_t(bytesPerSample), offset, frames, GetInstanceID());
    if (!locked.ok || locked.Bytes() > locked.asked)
        return 0;
    size_t at = 0;
    for (int r = 0; r < 2; ++r)
        if (locked.region[r])
        {
            AudioSampleConversion::FromFloat(m_Format, data + at, locked.length[r] / unsigned(bytesPerSample), static_cast<uint8_t*>(locked.region[r]));
            at += locked.length[r] / unsigned(bytesPerSample);
        }
    return locked.Frames();
}

bool AudioClip::InitFromWWW(WWW& download, bool stream, int type)
{
    std::string extension;
    if (type == 0)
    {
        type = AudioTypeFromFileName(download.GetUrl());
        if (type == 0)
        {
            VOREL_ERROR_OBJECT(FormatString("Unable to determine the audio type from the URL (%s) . Please specify the type.",
                                            download.GetUrl()),
                               GetInstanceID());
            return false;
        }
    }
    if (stream && IsTrackerAudioType(type))
    {
        VOREL_ERROR_OBJECT("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they "
                           "can play.",
                           GetInstanceID());
        return false;
    }
    if (type == FMOD::SOUND_TYPE_OGGVORBIS && stream)
    {
        extension = GetPathNameExtension(download.GetUrl());
        std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        VOREL_ERROR_OBJECT(FormatString("Streaming of '%s' on this platform is not supported", extension.c_str()), GetInstanceID());
        return false;
    }
    m_Type = type;
    download.Retain();
    m_WWW = &download;
    download.SetStreamingAudioClip(this);
    m_IsExternal = true;
    m_StreamFromWWW = stream;
    LoadSound();
    return true;
}

bool AudioClip::InitFromMemory(const void* bytes, size_t size, bool threeD, bool useHardware, int loadMode, bool external,
                               int type, int format)
{
    const uint8_t* begin = static_cast<const uint8_t*>(bytes);
    m_AudioData.assign(begin, begin + size);
    m_3D = threeD;
    m_UseHardware = useHardware;
    m_Stream = loadMode;
    m_IsExternal = external;
    m_Type = type;
    m_Format = format;
    return LoadSound();
}

void AudioClip::SetStreamedResource(const std::string& path, uint32_t offset, uint32_t size)
{
    m_ResourcePath = path;
    m_ResourceOffset = offset;
    m_ResourceSize = size;
    m_Stream = kAudioClipStreamFromDisc;
}

void AudioClip::ReadStreamedRegion(BinaryReadTransfer& transfer)
{
    const ResourceImage* image = transfer.GetCachedReader().GetResourceImageGroup().images[2];
    if (!image || !image->IsStreamed())
        return;
    int32_t offset = 0, size = 0;
    transfer.ReadValue(offset);
    transfer.ReadValue(size);
    // A negative region is left to the kit's range check as an impossible one.
    SetStreamedResource(image->GetPath(), offset < 0 ? 0xFFFFFFFFu : uint32_t(offset), size < 0 ? 0xFFFFFFFFu : uint32_t(size));
}

// Downloads -----------------------------------------------------------------------------------

FMOD::RESULT AudioClip::DownloadOpen(const char*, int, unsigned int* fileSize, void** handle, void** userData)
{
    WWW* download = userData ? static_cast<WWW*>(*userData) : nullptr;
    if (!download)
        return FMOD::ERR_INVALID_PARAM;
    download->LockPartialData();
    const int received = download->GetPartialSize();
    const float progress = download->GetProgress();
    download->UnlockPartialData();
    if (received <= 0)
        return FMOD::ERR_NOTREADY;
    // The whole size estimated from the share received; the received count until there is a share.
    double estimate = progress > 0 ? double(received) / double(progress) : double(received);
    estimate = std::clamp(estimate, double(received), double(0x7FFFFFFF));
    DownloadFile* file = new DownloadFile{download, 0, unsigned(estimate)};
    *fileSize = file->estimatedSize;
    *handle = file;
    return FMOD::OK;
}

FMOD::RESULT AudioClip::DownloadClose(void* handle, void*)
{
    if (!handle)
        return FMOD::ERR_INVALID_PARAM;
    delete static_cast<DownloadFile*>(handle);
    return FMOD::OK;
}

FMOD::RESULT AudioClip::DownloadRead(void* handle, void* buffer, unsigned int size, unsigned int* bytesRead, void*)
{
    if (!handle)
        return FMOD::ERR_INVALID_PARAM;
    DownloadFile& file = *static_cast<DownloadFile*>(handle);
    *bytesRead = 0;
    file.download->LockPartialData();
    const int received = std::max(0, file.download->GetPartialSize());
    if (file.position >= unsigned(received) && size > 0)
    {
        file.download->UnlockPartialData();
        return FMOD::ERR_NOTREADY;
    }
    const unsigned count = std::min(unsigned(received) - file.position, size);
    if (count)
        std::memcpy(buffer, file.download->GetPartialData() + file.position, count);
    file.download->UnlockPartialData();
    file.position += count;
    *bytesRead = count;
    return count < size ? FMOD::ERR_FILE_EOF : FMOD::OK;
}

FMOD::RESULT AudioClip::DownloadSeek(void* handle, unsigned int position, void*)
{
    if (!handle)
        return FMOD::ERR_INVALID_PARAM;
    DownloadFile& file = *static_cast<DownloadFile*>(handle);
    AudioClip* clip = static_cast<AudioClip*>(file.download->GetStreamingAudioClip());
    if ((clip && clip->m_StreamFromWWW) || position > file.estimatedSize)
        return FMOD::ERR_FILE_COULDNOTSEEK;
    file.position = position;
    return FMOD::OK;
}

// Script clips --------------------------------------------------------------------------------

bool AudioClip::InitScriptClip(const std::string& name, int lengthSamples, int channels, int frequency, bool threeD, bool stream)
{
    if (channels <= 0 || frequency <= 0 || lengthSamples <= 0 ||
        uint64_t(channels) * uint64_t(lengthSamples) * 4u > uint64_t(0x7FFFFFFF))
    {
        VOREL_ERROR_OBJECT(FormatString("An AudioClip of %d channels, %d Hz and %d samples cannot be created", channels, frequency,
                                        lengthSamples),
                           GetInstanceID());
        return false;
    }
    ReleaseSounds();
    ReleaseScriptArray();
    m_IsScriptClip = true;
    m_Format = FMOD::SOUND_FORMAT_PCMFLOAT;
    m_Bits = 32;
    m_Channels = channels;
    m_Frequency = frequency;
    m_ScriptLengthSamples = lengthSamples;
    m_ScriptStream = stream;
    m_3D = threeD;
    SetName(name.c_str());
    m_ReaderMethod = m_SetPositionMethod = nullptr;
    m_ScriptDomain = mono_domain_get();
    if (m_ScriptDomain)
        if (MonoImage* image = mono_image_loaded("VorelEngine"))
            if (MonoClass* klass = mono_class_from_name(image, "VorelEngine", "AudioClip"))
            {
                m_ReaderMethod = mono_class_get_method_from_name(klass, "InvokePCMReaderCallback_Internal", 1);
                m_SetPositionMethod = mono_class_get_method_from_name(klass, "InvokePCMSetPositionCallback_Internal", 1);
            }
    // The kit calls a user sound back in blocks of one size: one pinned array of that size.
    unsigned blockBytes = 0;
    if (AudioManager* manager = Manager())
        if (FMOD::System* system = manager->GetStartedSystem())
        {
            unsigned length = 0;
            int count = 0;
            system->getDSPBufferSize(&length, &count);
            blockBytes = length * unsigned(channels) * 4u;
        }
    if (m_ReaderMethod && m_ScriptDomain && blockBytes)
    {
        MonoArray* array = mono_array_new(static_cast<MonoDomain*>(m_ScriptDomain), mono_get_single_class(), blockBytes / 4u);
        m_ReaderArrayHandle = mono_gchandle_new(reinterpret_cast<MonoObject*>(array), 1);
        m_ReaderArrayFloats = blockBytes / 4u;
    }
    m_Sound = CreateSound();
    if (!m_Sound)
    {
        m_LoadState = kLoadStateNoSound;
        return false;
    }
    m_LoadState = kLoadStateLoaded;
    m_Sound->setUserData(this);
    if (m_ScriptStream)
        m_Instances.push_back(Instance{m_Sound, nullptr});
    return true;
}

void AudioClip::ReleaseScriptArray()
{
    if (m_ReaderArrayHandle)
        mono_gchandle_free(m_ReaderArrayHandle);
    m_ReaderArrayHandle = 0;
    m_ReaderArrayFloats = 0;
}

namespace
{
AudioClip* ClipOfSound(FMOD::Sound* sound)
{
    void* data = nullptr;
    if (!sound || sound->getUserData(&data) != FMOD::OK)
        return nullptr;
    return static_cast<AudioClip*>(data);
}

// Attaches the kit thread for one call when it is not attached yet.
struct ScriptCallScope
{
    explicit ScriptCallScope(void* domain) : attached(ScriptingThreadAttachIfNeeded(static_cast<MonoDomain*>(domain)) != nullptr) {}
    ~ScriptCallScope()
    {
        if (attached)
            ScriptingThreadDetachIfAttached();
    }
    bool attached;
};

void LogScriptException(MonoObject* exception, int instanceID)
{
    LogScriptingExceptionWithPrefix(reinterpret_cast<ScriptingExceptionPtr>(exception), instanceID, std::string());
}
} // namespace

FMOD::RESULT AudioClip::ScriptRead(FMOD::Sound* sound, void* data, unsigned int length)
{
    AudioClip* clip = ClipOfSound(sound);
    if (!clip || !clip->m_ReaderMethod || !clip->m_ReaderArrayHandle || !clip->GetScriptingHandle())
        return FMOD::OK;
    ScriptCallScope scope(clip->m_ScriptDomain);
    MonoArray* array = reinterpret_cast<MonoArray*>(mono_gchandle_get_target(clip->m_ReaderArrayHandle));
    MonoObject* target = mono_gchandle_get_target(clip->GetScriptingHandle());
    if (!array || !target)
        return FMOD::OK;
    // The array has the kit's block size; a shorter request (a sample's last block) reads a prefix.
    const unsigned floats = std::min(length / 4u, clip->m_ReaderArrayFloats);
    // Each block starts silent: without a reader (all removed) or where a reader writes nothing,
    // the previous block must not play again.
    float* samples = reinterpret_cast<float*>(mono_array_addr_with_size(array, 4, 0));
    std::memset(samples, 0, size_t(clip->m_ReaderArrayFloats) * 4u);
    void* arguments[1] = {array};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(static_cast<MonoMethod*>(clip->m_ReaderMethod), target, arguments, &exception);
    if (exception)
    {
        LogScriptException(exception, clip->GetInstanceID());
        return FMOD::OK;
    }
    std::memcpy(data, samples, size_t(floats) * 4u);
    return FMOD::OK;
}

FMOD::RESULT AudioClip::ScriptSetPosition(FMOD::Sound* sound, int, unsigned int position, FMOD::TIMEUNIT)
{
    AudioClip* clip = ClipOfSound(sound);
    if (!clip || !clip->m_SetPositionMethod || !clip->GetScriptingHandle())
        return FMOD::OK;
    ScriptCallScope scope(clip->m_ScriptDomain);
    MonoObject* target = mono_gchandle_get_target(clip->GetScriptingHandle());
    if (!target)
        return FMOD::OK;
    int frame = int(position);
    void* arguments[1] = {&frame};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(static_cast<MonoMethod*>(clip->m_SetPositionMethod), target, arguments, &exception);
    if (exception)
        LogScriptException(exception, clip->GetInstanceID());
    return FMOD::OK;
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(AudioClip)
VOREL_IMPLEMENT_CLASS(AudioClip, nullptr, nullptr, nullptr)

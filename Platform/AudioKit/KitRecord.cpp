// The audio kit's recording: SDL capture devices opened at the target sound's rate as one channel
// of signed 16-bit samples (SDL converts from the device), written into the sound's own format in
// SDL's capture thread under the system lock. With SDL's "disk" driver the capture reads the file
// SDL_DISKAUDIOFILEIN; with "dummy" it records silence. Test drivers (Record_SetTestDrivers) have
// no device: each mixed block records a block's worth of silence.
//
// SDL holds a device's lock around its callback, which takes the system lock: devices are closed
// with the system lock released, so the two are never taken in the other order.

#include <SDL.h>
#include <cstring>
#include "Platform/AudioKit/KitInternal.h"

namespace FMOD
{
namespace kit
{
namespace
{
enum { kMaxRecordings = 16, kMaxTestDrivers = 8, kTestNameBytes = 1024 };
const CAPS kSdlCaps = CAPS_RECORD_PCM16;
const int kMinFrequency = 8000, kMaxFrequency = 192000;
} // namespace

struct Recording
{
    bool active = false;
    bool loop = false;
    SoundImpl* sound = nullptr;
    uint64_t position = 0; // frames
    SDL_AudioDeviceID device = 0;
    double testFrames = 0; // test drivers: frames owed by the mixed blocks
};

struct Recorder
{
    int testCount = 0;
    char testNames[kMaxTestDrivers][kTestNameBytes] = {};
    CAPS testCaps = 0;
    Recording recordings[kMaxRecordings];
};

namespace
{
Recorder* EnsureRecorder(SystemImpl& system)
{
    if (!system.recorder)
        system.recorder = New<Recorder>(MEMORY_NORMAL);
    return system.recorder;
}

bool UsesTestDrivers(const SystemImpl& system) { return system.recorder && system.recorder->testCount > 0; }

int DriverCount(SystemImpl& system)
{
    if (UsesTestDrivers(system))
        return system.recorder->testCount;
    if (!EnsureSdlAudio(system))
        return 0;
    int count = SDL_GetNumAudioDevices(1);
    return count > 0 ? (count < kMaxRecordings ? count : kMaxRecordings) : 0;
}

// Writes `frames` mono samples (null: silence) at the recording's position, wrapping or stopping.
void Store(Recording& r, const int16_t* samples, unsigned int frames)
{
    SoundImpl& sound = *r.sound;
    const int bytes = BytesPerSample(sound.format);
    for (unsigned int i = 0; i < frames && r.active; ++i)
    {
        if (r.position >= sound.lengthFrames)
        {
            if (!r.loop)
            {
                r.active = false;
                break;
            }
            r.position = 0;
        }
        const float value = samples ? samples[i] * (1.0f / 32768.0f) : 0.0f;
        uint8_t* at = sound.data + r.position * uint64_t(bytes) * uint64_t(sound.channels);
        switch (sound.format)
        {
            case SOUND_FORMAT_PCM8: *reinterpret_cast<int8_t*>(at) = int8_t(samples ? samples[i] >> 8 : 0); break;
            case SOUND_FORMAT_PCM16:
            {
                const int16_t v = samples ? samples[i] : 0;
                std::memcpy(at, &v, 2);
                break;
            }
            case SOUND_FORMAT_PCM24:
            {
                const int32_t v = samples ? int32_t(samples[i]) << 8 : 0;
                at[0] = uint8_t(v);
                at[1] = uint8_t(v >> 8);
                at[2] = uint8_t(v >> 16);
                break;
            }
            case SOUND_FORMAT_PCM32:
            {
                const int32_t v = samples ? int32_t(samples[i]) << 16 : 0;
                std::memcpy(at, &v, 4);
                break;
            }
            case SOUND_FORMAT_PCMFLOAT: std::memcpy(at, &value, 4); break;
            default: break;
        }
        ++r.position;
        if (r.position >= sound.lengthFrames && !r.loop)
            r.active = false;
    }
}

struct CaptureContext
{
    SystemImpl* system;
    int id;
};
CaptureContext s_Contexts[kMaxSystems][kMaxRecordings];

void SDLCALL CaptureCallback(void* userData, Uint8* stream, int length)
{
    CaptureContext& context = *static_cast<CaptureContext*>(userData);
    SystemImpl& system = *context.system;
    MutexLock hold(system.lock);
    if (!system.recorder)
        return;
    Recording& r = system.recorder->recordings[context.id];
    if (r.active && r.sound && r.sound->data)
        Store(r, reinterpret_cast<const int16_t*>(stream), unsigned(length) / 2u);
}

void CloseDevices(SDL_AudioDeviceID* devices, int count)
{
    for (int i = 0; i < count; ++i)
        if (devices[i])
            SDL_CloseAudioDevice(devices[i]);
}
} // namespace

void StopRecording(SystemImpl& system)
{
    SDL_AudioDeviceID devices[kMaxRecordings] = {};
    {
        MutexLock hold(system.lock);
        if (!system.recorder)
            return;
        for (int i = 0; i < kMaxRecordings; ++i)
        {
            Recording& r = system.recorder->recordings[i];
            devices[i] = r.device;
            r = Recording();
        }
    }
    CloseDevices(devices, kMaxRecordings);
}

void ForgetRecordedSound(SystemImpl& system, SoundImpl* sound)
{
    if (!system.recorder)
        return;
    for (Recording& r : system.recorder->recordings)
        if (r.sound == sound)
        {
            r.active = false;
            r.sound = nullptr;
        }
}

void AdvanceTestRecordings(SystemImpl& system, unsigned int n)
{
    if (!UsesTestDrivers(system))
        return;
    for (Recording& r : system.recorder->recordings)
    {
        if (!r.active || !r.sound)
            continue;
        r.testFrames += double(n) * r.sound->defaultFrequency / double(system.sampleRate);
        const unsigned int whole = static_cast<unsigned int>(r.testFrames);
        r.testFrames -= whole;
        Store(r, nullptr, whole);
    }
}

void DestroyRecorder(SystemImpl& system)
{
    Delete(system.recorder, MEMORY_NORMAL);
    system.recorder = nullptr;
}
} // namespace kit

using kit::SystemImpl;

#define VOREL_RECORD_BEGIN                                      \
    SystemImpl& self = *static_cast<SystemImpl*>(this);         \
    MutexLock hold(self.lock)

RESULT Record_SetTestDrivers(System* system, const char* const* names, int count, CAPS caps)
{
    if (!system || count < 0 || count > kit::kMaxTestDrivers || (count > 0 && !names))
        return ERR_INVALID_PARAM;
    SystemImpl& self = *static_cast<SystemImpl*>(system);
    kit::StopRecording(self);
    MutexLock hold(self.lock);
    kit::Recorder* recorder = kit::EnsureRecorder(self);
    if (!recorder)
        return ERR_MEMORY;
    recorder->testCount = count;
    recorder->testCaps = caps;
    for (int i = 0; i < count; ++i)
    {
        std::strncpy(recorder->testNames[i], names[i] ? names[i] : "", kit::kTestNameBytes - 1);
        recorder->testNames[i][kit::kTestNameBytes - 1] = 0;
    }
    return OK;
}

RESULT System::getRecordNumDrivers(int* count)
{
    if (!count)
        return ERR_INVALID_PARAM;
    VOREL_RECORD_BEGIN;
    *count = kit::DriverCount(self);
    return OK;
}

RESULT System::getRecordDriverInfo(int id, char* name, int nameLength)
{
    VOREL_RECORD_BEGIN;
    if (id < 0 || id >= kit::DriverCount(self))
        return ERR_RECORD_DRIVER;
    if (!name || nameLength < 1)
        return OK;
    const char* text = kit::UsesTestDrivers(self) ? self.recorder->testNames[id] : SDL_GetAudioDeviceName(id, 1);
    if (!text)
        text = "";
    std::strncpy(name, text, size_t(nameLength) - 1);
    name[nameLength - 1] = 0;
    return OK;
}

RESULT System::getRecordDriverCaps(int id, CAPS* caps, int* minFrequency, int* maxFrequency)
{
    VOREL_RECORD_BEGIN;
    if (id < 0 || id >= kit::DriverCount(self))
        return ERR_RECORD_DRIVER;
    if (caps)
        *caps = kit::UsesTestDrivers(self) ? self.recorder->testCaps : kit::kSdlCaps;
    if (minFrequency)
        *minFrequency = kit::kMinFrequency;
    if (maxFrequency)
        *maxFrequency = kit::kMaxFrequency;
    return OK;
}

RESULT System::recordStart(int id, Sound* sound, bool loop)
{
    SystemImpl& self = *static_cast<SystemImpl*>(this);
    kit::SoundImpl* target = static_cast<kit::SoundImpl*>(sound);
    bool test;
    {
        MutexLock hold(self.lock);
        if (!self.initialized)
            return ERR_NOT_INITIALIZED;
        if (id < 0 || id >= kit::DriverCount(self))
            return ERR_RECORD_DRIVER;
        if (!target || target->system != &self || target->kind != kit::SoundImpl::kSample || !target->data ||
            target->channels != 1)
            return ERR_INVALID_PARAM;
        test = kit::UsesTestDrivers(self);
    }
    recordStop(id);
    SDL_AudioDeviceID device = 0;
    if (!test)
    {
        SDL_AudioSpec want = {};
        want.freq = static_cast<int>(target->defaultFrequency);
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 1024;
        want.callback = &kit::CaptureCallback;
        kit::CaptureContext& context = kit::s_Contexts[self.index][id];
        context.system = &self;
        context.id = id;
        want.userdata = &context;
        SDL_AudioSpec have = {};
        device = SDL_OpenAudioDevice(SDL_GetAudioDeviceName(id, 1), 1, &want, &have, 0);
        if (device == 0)
        {
            kit::Log("SDL could not open the capture device: %s", SDL_GetError());
            return ERR_RECORD;
        }
    }
    {
        MutexLock hold(self.lock);
        kit::Recorder* recorder = kit::EnsureRecorder(self);
        if (!recorder)
        {
            if (device)
                SDL_CloseAudioDevice(device);
            return ERR_MEMORY;
        }
        kit::Recording& r = recorder->recordings[id];
        r = kit::Recording();
        r.active = true;
        r.loop = loop;
        r.sound = target;
        r.device = device;
    }
    if (device)
        SDL_PauseAudioDevice(device, 0);
    return OK;
}

RESULT System::recordStop(int id)
{
    SDL_AudioDeviceID device = 0;
    {
        VOREL_RECORD_BEGIN;
        if (id < 0 || id >= kit::kMaxRecordings)
            return ERR_RECORD_DRIVER;
        if (!self.recorder)
            return OK;
        kit::Recording& r = self.recorder->recordings[id];
        device = r.device;
        r = kit::Recording();
    }
    if (device)
        SDL_CloseAudioDevice(device);
    return OK;
}

RESULT System::isRecording(int id, bool* recording)
{
    if (!recording)
        return ERR_INVALID_PARAM;
    VOREL_RECORD_BEGIN;
    if (id < 0 || id >= kit::kMaxRecordings)
        return ERR_RECORD_DRIVER;
    *recording = self.recorder && self.recorder->recordings[id].active;
    return OK;
}

RESULT System::getRecordPosition(int id, unsigned int* position)
{
    if (!position)
        return ERR_INVALID_PARAM;
    VOREL_RECORD_BEGIN;
    if (id < 0 || id >= kit::kMaxRecordings)
        return ERR_RECORD_DRIVER;
    *position = self.recorder ? static_cast<unsigned int>(self.recorder->recordings[id].position) : 0;
    return OK;
}
} // namespace FMOD

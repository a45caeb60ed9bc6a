// The audio kit's outputs: SDL's audio device (the mixer runs in SDL's callback thread), the
// no-sound output (a kit thread mixes and discards blocks at real-time pace) and the file writer
// (one block per System::update, or the frames of the time given to System::update(seconds),
// appended to a 16-bit stereo WAV file).

#include <SDL.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "Platform/AudioKit/KitInternal.h"
#include "Runtime/Core/Threads/Thread.h"

namespace FMOD
{
namespace kit
{
struct Output
{
    OUTPUTTYPE type = OUTPUTTYPE_NOSOUND;
    SystemImpl* system = nullptr;
    // SDL: the device and the part of the last block not yet handed over.
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec spec = {};
    float* staged = nullptr;
    unsigned int stagedOffset = 0;
    // No sound.
    Thread thread;
    // File writer.
    FILE* file = nullptr;
    int16_t* pcm = nullptr;
    uint32_t dataBytes = 0;
    // A timed update writes part of a block: the rest of the last mixed block waits here, and the
    // fraction of a frame its time did not cover goes to the next update.
    float* fileStaged = nullptr;
    unsigned int fileStagedOffset = 0;
    double fileCarry = 0;
};

namespace
{
void WriteLE(uint8_t* p, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void WriteWavHeader(FILE* file, int rate, uint32_t dataBytes)
{
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    WriteLE(h + 4, 36 + dataBytes, 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    WriteLE(h + 16, 16, 4);
    WriteLE(h + 20, 1, 2);
    WriteLE(h + 22, 2, 2);
    WriteLE(h + 24, static_cast<uint32_t>(rate), 4);
    WriteLE(h + 28, static_cast<uint32_t>(rate) * 4, 4);
    WriteLE(h + 32, 4, 2);
    WriteLE(h + 34, 16, 2);
    std::memcpy(h + 36, "data", 4);
    WriteLE(h + 40, dataBytes, 4);
    std::fseek(file, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof(h), file);
    std::fseek(file, 0, SEEK_END);
}

// Into [-1, 1] for the 16-bit conversions; NaN, for which no comparison holds, becomes 0.
inline float Clamp1(float v) { return v < -1 ? -1 : v > 1 ? 1 : v == v ? v : 0.0f; }

void SdlCallback(void* user, Uint8* stream, int length)
{
    Output& out = *static_cast<Output*>(user);
    SystemImpl& system = *out.system;
    const int channels = out.spec.channels;
    const bool isFloat = out.spec.format == AUDIO_F32SYS;
    const int frameBytes = channels * (isFloat ? 4 : 2);
    int frames = length / frameBytes;
    uint8_t* dst = stream;
    while (frames > 0)
    {
        if (out.stagedOffset >= system.blockLength)
        {
            MutexLock hold(system.lock);
            std::memcpy(out.staged, system.MixBlock(), sizeof(float) * 2 * system.blockLength);
            out.stagedOffset = 0;
        }
        unsigned int n = system.blockLength - out.stagedOffset;
        if (n > static_cast<unsigned int>(frames))
            n = static_cast<unsigned int>(frames);
        const float* src = out.staged + 2 * out.stagedOffset;
        for (unsigned int i = 0; i < n; ++i)
        {
            float l = src[2 * i], r = src[2 * i + 1];
            for (int c = 0; c < channels; ++c)
            {
                float v = channels == 1 ? 0.5f * (l + r) : c == 0 ? l : c == 1 ? r : 0.0f;
                if (isFloat)
                {
                    std::memcpy(dst, &v, 4);
                    dst += 4;
                }
                else
                {
                    int16_t s = static_cast<int16_t>(Clamp1(v) * 32767.0f);
                    std::memcpy(dst, &s, 2);
                    dst += 2;
                }
            }
        }
        out.stagedOffset += n;
        frames -= static_cast<int>(n);
    }
    if (dst < stream + length)
        std::memset(dst, 0, static_cast<size_t>(stream + length - dst));
}

void* NoSoundLoop(void* user)
{
    Output& out = *static_cast<Output*>(user);
    SystemImpl& system = *out.system;
    typedef std::chrono::steady_clock Clock;
    const auto blockTime = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(system.blockLength) / system.sampleRate));
    auto due = Clock::now();
    while (!out.thread.IsQuitSignaled())
    {
        {
            MutexLock hold(system.lock);
            system.MixBlock();
        }
        due += blockTime;
        auto now = Clock::now();
        // Far behind (a stalled machine): start the pace again rather than rush.
        if (now > due + blockTime * system.blockCount)
            due = now;
        while (!out.thread.IsQuitSignaled() && Clock::now() < due)
        {
            auto left = std::chrono::duration<double>(due - Clock::now()).count();
            Thread::Sleep(left > 0.005 ? 0.005 : (left > 0 ? left : 0));
        }
    }
    return nullptr;
}

RESULT OpenSdl(SystemImpl& system, Output& out)
{
    if (!EnsureSdlAudio(system))
        return ERR_OUTPUT_INIT;
    SDL_AudioSpec want = {};
    want.freq = system.sampleRate;
    want.format = system.outputFormat == SOUND_FORMAT_PCM16 ? AUDIO_S16SYS : AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(system.outputChannels);
    want.samples = static_cast<Uint16>(system.blockLength);
    want.callback = &SdlCallback;
    want.userdata = &out;
    const char* name = nullptr;
    int count = SDL_GetNumAudioDevices(0);
    if (system.driver > 0 && system.driver < count)
        name = SDL_GetAudioDeviceName(system.driver, 0);
    out.staged = static_cast<float*>(Allocate(sizeof(float) * 2 * system.blockLength, MEMORY_NORMAL, "sdl output"));
    if (!out.staged)
        return ERR_MEMORY;
    out.stagedOffset = system.blockLength;
    out.device = SDL_OpenAudioDevice(name, 0, &want, &out.spec, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (out.device == 0)
    {
        Log("SDL could not open the audio device: %s", SDL_GetError());
        return ERR_OUTPUT_INIT;
    }
    // The device list SDL reported while starting is not a change.
    SDL_FlushEvents(SDL_AUDIODEVICEADDED, SDL_AUDIODEVICEREMOVED);
    return OK; // ResumeOutput starts it, outside the system lock

}

void DestroyOutput(Output* out)
{
    if (out->device)
        SDL_CloseAudioDevice(out->device);
    if (out->file)
    {
        WriteWavHeader(out->file, out->system->sampleRate, out->dataBytes);
        std::fclose(out->file);
    }
    Free(out->staged, MEMORY_NORMAL, "sdl output");
    Free(out->pcm, MEMORY_NORMAL, "file output");
    Free(out->fileStaged, MEMORY_NORMAL, "file output");
    Delete(out, MEMORY_NORMAL);
}
} // namespace

bool EnsureSdlAudio(SystemImpl& system)
{
    if (!system.sdlAudio)
        system.sdlAudio = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return system.sdlAudio;
}

void QuitSdlAudio(SystemImpl& system)
{
    if (system.sdlAudio)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    system.sdlAudio = false;
}

int SdlPlaybackDeviceCount(SystemImpl& system)
{
    if (!EnsureSdlAudio(system))
        return 0;
    int count = SDL_GetNumAudioDevices(0);
    return count < 0 ? 1 : count; // -1: SDL cannot list them, but a default device exists
}

int SdlDeviceChannels(SystemImpl& system, int driver)
{
    if (!EnsureSdlAudio(system) || driver >= SDL_GetNumAudioDevices(0))
        return 0;
    SDL_AudioSpec spec;
    return SDL_GetAudioDeviceSpec(driver, 0, &spec) == 0 ? spec.channels : 0;
}

bool SdlDeviceListChanged(SystemImpl& system)
{
    if (!system.sdlAudio)
        return false;
    SDL_Event events[8];
    bool changed = false;
    int n;
    while ((n = SDL_PeepEvents(events, 8, SDL_GETEVENT, SDL_AUDIODEVICEADDED, SDL_AUDIODEVICEREMOVED)) > 0)
        for (int i = 0; i < n; ++i)
            changed = changed || !events[i].adevice.iscapture;
    return changed;
}

RESULT StartOutput(SystemImpl& system, void* extraDriverData)
{
    Output* out = New<Output>(MEMORY_NORMAL);
    if (!out)
        return ERR_MEMORY;
    out->system = &system;
    const char* path = std::getenv("VOREL_AUDIO_OUTPUT_FILE");
    OUTPUTTYPE type = system.output == OUTPUTTYPE_AUTODETECT ? OUTPUTTYPE_SDL : system.output;
    if (path && *path)
        type = OUTPUTTYPE_FILEWRITER;
    else if (type == OUTPUTTYPE_FILEWRITER)
        path = extraDriverData ? static_cast<const char*>(extraDriverData) : "audio-output.wav";
    out->type = type;
    RESULT result = OK;
    if (type == OUTPUTTYPE_FILEWRITER)
    {
        out->file = std::fopen(path, "wb");
        out->pcm = static_cast<int16_t*>(Allocate(sizeof(int16_t) * 2 * system.blockLength, MEMORY_NORMAL, "file output"));
        out->fileStaged = static_cast<float*>(Allocate(sizeof(float) * 2 * system.blockLength, MEMORY_NORMAL, "file output"));
        out->fileStagedOffset = system.blockLength;
        if (!out->file)
            result = ERR_OUTPUT_FILE;
        else if (!out->pcm || !out->fileStaged)
            result = ERR_MEMORY;
        else
            WriteWavHeader(out->file, system.sampleRate, 0);
    }
    else if (type == OUTPUTTYPE_SDL)
        result = OpenSdl(system, *out);
    else
    {
        out->thread.SetName("Audio mixer");
        if (!out->thread.Run(&NoSoundLoop, out))
            result = ERR_THREAD;
    }
    if (result != OK)
    {
        DestroyOutput(out);
        return result;
    }
    system.out = out;
    system.activeOutput = type;
    return OK;
}

void StopOutput(SystemImpl& system)
{
    Output* out;
    {
        MutexLock hold(system.lock);
        out = system.out;
        system.out = nullptr;
    }
    if (!out)
        return;
    if (out->type == OUTPUTTYPE_NOSOUND)
        out->thread.WaitForExit(true);
    if (out->device)
    {
        SDL_CloseAudioDevice(out->device);
        out->device = 0;
    }
    DestroyOutput(out);
}

namespace
{
void WriteFrames(Output& out, const float* frames, unsigned int count)
{
    for (unsigned int i = 0; i < 2 * count; ++i)
    {
        float v = Clamp1(frames[i]) * 32767.0f;
        out.pcm[i] = static_cast<int16_t>(v < 0 ? v - 0.5f : v + 0.5f);
    }
    std::fwrite(out.pcm, sizeof(int16_t), 2 * count, out.file);
    out.dataBytes += 4 * count;
}
}

void OutputUpdate(SystemImpl& system, double seconds)
{
    Output* out = system.out;
    if (!out || out->type != OUTPUTTYPE_FILEWRITER)
        return;
    if (seconds < 0)
    {
        // An untimed update: the staged rest first (a timed update before left one), then a
        // whole block, so the file holds every mixed frame once and in order.
        if (out->fileStagedOffset < system.blockLength)
        {
            WriteFrames(*out, out->fileStaged + 2 * out->fileStagedOffset, system.blockLength - out->fileStagedOffset);
            out->fileStagedOffset = system.blockLength;
        }
        WriteFrames(*out, system.MixBlock(), system.blockLength);
        return;
    }
    // The frames this span covers: the rate times its time plus the fraction the last one left.
    // A span that is not a finite positive time writes nothing.
    double wanted = (seconds == seconds && seconds < 1e6 ? seconds : 0.0) * system.sampleRate + out->fileCarry;
    // A millionth of a frame forgives the rounding of times like 1/7 s, whose frames add up.
    double whole = wanted + 1e-6 >= 1.0 ? static_cast<double>(static_cast<uint64_t>(wanted + 1e-6)) : 0.0;
    out->fileCarry = wanted - whole;
    uint64_t count = static_cast<uint64_t>(whole);
    while (count > 0)
    {
        if (out->fileStagedOffset >= system.blockLength)
        {
            std::memcpy(out->fileStaged, system.MixBlock(), sizeof(float) * 2 * system.blockLength);
            out->fileStagedOffset = 0;
        }
        unsigned int n = system.blockLength - out->fileStagedOffset;
        if (n > count)
            n = static_cast<unsigned int>(count);
        WriteFrames(*out, out->fileStaged + 2 * out->fileStagedOffset, n);
        out->fileStagedOffset += n;
        count -= n;
    }
}

// SDL holds its device lock around the callback, which takes the system lock: the device is
// started without the system lock held, so the two are never taken in the other order.
void ResumeOutput(SystemImpl& system)
{
    SDL_AudioDeviceID device = 0;
    {
        MutexLock hold(system.lock);
        if (system.out)
            device = system.out->device;
    }
    if (device)
        SDL_PauseAudioDevice(device, 0);
}

RESULT ReopenSdlDevice(SystemImpl& system)
{
    StopOutput(system);
    RESULT result = OK;
    {
        MutexLock hold(system.lock);
        if (system.initialized)
            result = StartOutput(system, nullptr);
    }
    ResumeOutput(system);
    return result;
}
} // namespace kit
} // namespace FMOD

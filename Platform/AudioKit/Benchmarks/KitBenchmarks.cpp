// The audio kit's hot paths against plain references in the same run:
// - the mixer: 64 voices of 44.1 kHz 16-bit clips, each with its own volume, pan and pitch,
//   resampled (linear) into 48 kHz stereo blocks of 1024, against the same arithmetic in a plain
//   loop over the same buffers;
// - Ogg Vorbis decoding of a 10 s stereo clip into a sample, against ov_read_float over the same
//   bytes.

#include <benchmark/benchmark.h>

#include <vorbis/vorbisfile.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/Tests/VorbisEncoder.h"
#include "Platform/AudioKit/Tests/KitMemoryRouting.h"

namespace
{
const int kVoices = 64;
const int kClips = 8;
const int kClipRate = 44100;
const int kOutputRate = 48000;
const unsigned int kBlock = 1024;
const size_t kClipFrames = kClipRate * 4;

// The kit's memory in the engine's labelled allocator, as the audio module routes it.
void* EngineAlloc(unsigned int size, FMOD::MEMORY_TYPE type, const char*) { return MemAlloc(size, 16, kittest::LabelOfKitMemory(type)); }
void* EngineRealloc(void* block, unsigned int size, FMOD::MEMORY_TYPE type, const char*) { return MemRealloc(block, size, 16, kittest::LabelOfKitMemory(type)); }
void EngineFree(void* block, FMOD::MEMORY_TYPE type, const char*) { MemFree(block, kittest::LabelOfKitMemory(type)); }

FMOD::System* CreateFileWriterSystem(int channels)
{
    FMOD::Memory_Initialize(nullptr, 0, &EngineAlloc, &EngineRealloc, &EngineFree, FMOD::MEMORY_ALL);
    FMOD::System* system;
    FMOD::System_Create(&system);
    system->setOutput(FMOD::OUTPUTTYPE_FILEWRITER);
    system->setSoftwareFormat(kOutputRate, FMOD::SOUND_FORMAT_PCMFLOAT, 2, 8, FMOD::DSP_RESAMPLER_LINEAR);
    system->setDSPBufferSize(kBlock, 4);
    system->init(channels, FMOD::INIT_NORMAL, const_cast<char*>("/dev/null"));
    return system;
}

struct VoiceSetting
{
    int clip;
    float volume, pan, pitch;
};

const std::vector<std::vector<int16_t>>& Clips()
{
    static std::vector<std::vector<int16_t>> clips = [] {
        std::vector<std::vector<int16_t>> made(kClips);
        for (int c = 0; c < kClips; ++c)
        {
            made[c].resize(kClipFrames);
            for (size_t i = 0; i < kClipFrames; ++i)
                made[c][i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * (200.0 + 90 * c) * double(i) / kClipRate));
        }
        return made;
    }();
    return clips;
}

VoiceSetting Setting(int voice)
{
    return {voice % kClips, 0.2f + 0.01f * voice, -1.0f + 2.0f * voice / (kVoices - 1), 0.9f + 0.003f * voice};
}

void BM_MixerReference(benchmark::State& state)
{
    const auto& clips = Clips();
    std::vector<float> out(2 * kBlock);
    double positions[kVoices] = {};
    for (auto _ : state)
    {
        std::memset(out.data(), 0, sizeof(float) * out.size());
        for (int v = 0; v < kVoices; ++v)
        {
            VoiceSetting s = Setting(v);
            const int16_t* data = clips[s.clip].data();
            const float gl = s.volume * (s.pan > 0 ? 1 - s.pan : 1), gr = s.volume * (s.pan < 0 ? 1 + s.pan : 1);
            const double step = double(kClipRate) * s.pitch / kOutputRate;
            double pos = positions[v];
            for (unsigned int i = 0; i < kBlock; ++i)
            {
                int64_t index = static_cast<int64_t>(pos);
                float frac = static_cast<float>(pos - double(index));
                float a = data[index] * (1.0f / 32768.0f), b = data[index + 1] * (1.0f / 32768.0f);
                float x = a + (b - a) * frac;
                out[2 * i] += x * gl;
                out[2 * i + 1] += x * gr;
                pos += step;
            }
            positions[v] = pos >= kClipFrames - 2 * kBlock ? 0 : pos;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVoices * kBlock);
}
BENCHMARK(BM_MixerReference);

// The kit on its file writer into /dev/null: one update mixes one block.
void BM_MixerKit(benchmark::State& state)
{
    FMOD::System* system = CreateFileWriterSystem(kVoices);
    const auto& clips = Clips();
    FMOD::Sound* sounds[kClips];
    for (int c = 0; c < kClips; ++c)
    {
        FMOD::CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.length = static_cast<unsigned int>(kClipFrames * 2);
        info.numchannels = 1;
        info.defaultfrequency = kClipRate;
        info.format = FMOD::SOUND_FORMAT_PCM16;
        system->createSound(reinterpret_cast<const char*>(clips[c].data()),
                            FMOD::MODE_OPENMEMORY | FMOD::MODE_OPENRAW | FMOD::MODE_CREATESAMPLE | FMOD::MODE_LOOP_NORMAL,
                            &info, &sounds[c]);
    }
    for (int v = 0; v < kVoices; ++v)
    {
        VoiceSetting s = Setting(v);
        FMOD::Channel* channel;
        system->playSound(FMOD::CHANNEL_FREE, sounds[s.clip], false, &channel);
        channel->setVolume(s.volume);
        channel->setPan(s.pan);
        channel->setFrequency(kClipRate * s.pitch);
    }
    int playing = 0;
    system->getChannelsPlaying(&playing);
    if (playing != kVoices)
        state.SkipWithError("the voices did not start");
    for (auto _ : state)
        system->update();
    state.SetItemsProcessed(state.iterations() * kVoices * kBlock);
    system->release();
}
BENCHMARK(BM_MixerKit);

const std::vector<uint8_t>& TenSecondOgg()
{
    static std::vector<uint8_t> ogg = [] {
        const int rate = 44100;
        std::vector<float> frames(size_t(rate) * 10 * 2);
        for (size_t i = 0; i < frames.size() / 2; ++i)
        {
            frames[2 * i] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 440 * double(i) / rate) + 0.2 * std::sin(2 * M_PI * 3000 * double(i) / rate));
            frames[2 * i + 1] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 660 * double(i) / rate));
        }
        return kittest::EncodeVorbis(frames, 2, rate, 0.5f);
    }();
    return ogg;
}

struct MemoryReader
{
    const std::vector<uint8_t>* bytes;
    size_t position;
};

size_t ReadMemory(void* buffer, size_t size, size_t count, void* user)
{
    MemoryReader& r = *static_cast<MemoryReader*>(user);
    size_t n = std::min(size * count, r.bytes->size() - r.position);
    std::memcpy(buffer, r.bytes->data() + r.position, n);
    r.position += n;
    return size ? n / size : 0;
}
int SeekMemory(void* user, ogg_int64_t offset, int whence)
{
    MemoryReader& r = *static_cast<MemoryReader*>(user);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(r.position) : ogg_int64_t(r.bytes->size());
    if (base + offset < 0 || base + offset > ogg_int64_t(r.bytes->size()))
        return -1;
    r.position = size_t(base + offset);
    return 0;
}
long TellMemory(void* user) { return long(static_cast<MemoryReader*>(user)->position); }

void BM_OggDecodeReference(benchmark::State& state)
{
    const std::vector<uint8_t>& ogg = TenSecondOgg();
    for (auto _ : state)
    {
        MemoryReader reader = {&ogg, 0};
        OggVorbis_File file;
        ov_callbacks callbacks = {&ReadMemory, &SeekMemory, nullptr, &TellMemory};
        if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0)
        {
            state.SkipWithError("open failed");
            break;
        }
        long frames = 0;
        int section = 0;
        float** pcm;
        long got;
        while ((got = ov_read_float(&file, &pcm, 4096, &section)) > 0)
            frames += got;
        benchmark::DoNotOptimize(frames);
        ov_clear(&file);
    }
}
BENCHMARK(BM_OggDecodeReference)->Unit(benchmark::kMillisecond);

void BM_OggDecodeKit(benchmark::State& state)
{
    const std::vector<uint8_t>& ogg = TenSecondOgg();
    FMOD::System* system = CreateFileWriterSystem(8);
    for (auto _ : state)
    {
        FMOD::CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.length = static_cast<unsigned int>(ogg.size());
        FMOD::Sound* sound = nullptr;
        if (system->createSound(reinterpret_cast<const char*>(ogg.data()), FMOD::MODE_OPENMEMORY | FMOD::MODE_CREATESAMPLE, &info, &sound) != FMOD::OK)
        {
            state.SkipWithError("decode failed");
            break;
        }
        sound->release();
    }
    system->release();
}
BENCHMARK(BM_OggDecodeKit)->Unit(benchmark::kMillisecond);
} // namespace

// The audio kit's hot paths against plain references in the same run:
// - the mixer: 64 voices of 44.1 kHz 16-bit clips, each with its own volume, pan and pitch,
//   resampled (linear) into 48 kHz stereo blocks of 1024, against the same arithmetic in a plain
//   loop over the same buffers;
// - Ogg Vorbis decoding of a 10 s stereo clip into a sample, against ov_read_float over the same
//   bytes;
// - 32 of those voices through the six built-in DSP units on the master group (low-pass,
//   high-pass, echo, chorus, distortion, SFX reverb), and through the reverb alone, against the
//   plain mixing loop followed by plain loops of the same filters' arithmetic.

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

// The plain mixing loop over `voices` voices into a cleared stereo block.
void MixReference(std::vector<float>& out, double* positions, int voices)
{
    const auto& clips = Clips();
    std::memset(out.data(), 0, sizeof(float) * out.size());
    for (int v = 0; v < voices; ++v)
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
}

void BM_MixerReference(benchmark::State& state)
{
    std::vector<float> out(2 * kBlock);
    double positions[kVoices] = {};
    for (auto _ : state)
    {
        MixReference(out, positions, kVoices);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVoices * kBlock);
}
BENCHMARK(BM_MixerReference);

// The kit on its file writer into /dev/null with `voices` voices playing.
FMOD::System* PlayingSystem(int voices, benchmark::State& state)
{
    FMOD::System* system = CreateFileWriterSystem(voices);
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
    for (int v = 0; v < voices; ++v)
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
    if (playing != voices)
        state.SkipWithError("the voices did not start");
    return system;
}

// One update mixes one block.
void BM_MixerKit(benchmark::State& state)
{
    FMOD::System* system = PlayingSystem(kVoices, state);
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

// ---- DSP units -------------------------------------------------------------------------------

namespace
{
const int kFilterVoices = 32;

// The plain references of the units' arithmetic, state kept across blocks.
struct PlainBiquad
{
    float b0, b1, b2, a1, a2;
    float h[2][4] = {};
    PlainBiquad(bool lowPass, double cutoff, double q)
    {
        const double w0 = 2 * M_PI * cutoff / kOutputRate, c = std::cos(w0), alpha = std::sin(w0) / (2 * q), a0 = 1 + alpha;
        const double side = lowPass ? 1 - c : 1 + c;
        b0 = b2 = float(side / 2 / a0);
        b1 = float((lowPass ? side : -side) / a0);
        a1 = float(-2 * c / a0);
        a2 = float((1 - alpha) / a0);
    }
    void Run(float* x, unsigned n)
    {
        for (int c = 0; c < 2; ++c)
        {
            float x1 = h[c][0], x2 = h[c][1], y1 = h[c][2], y2 = h[c][3];
            for (unsigned k = 0; k < n; ++k)
            {
                const float in = x[2 * k + c];
                const float y = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                x2 = x1;
                x1 = in;
                y2 = y1;
                y1 = y;
                x[2 * k + c] = y;
            }
            h[c][0] = x1, h[c][1] = x2, h[c][2] = y1, h[c][3] = y2;
        }
    }
};

struct PlainEcho
{
    std::vector<float> line = std::vector<float>(2 * (5 * kOutputRate + 4));
    unsigned at = 0, capacity = 5 * kOutputRate + 4, delay = kOutputRate / 2;
    void Run(float* x, unsigned n)
    {
        for (unsigned k = 0; k < n; ++k)
        {
            const unsigned from = (at + capacity - delay) % capacity;
            for (int c = 0; c < 2; ++c)
            {
                const float in = x[2 * k + c], d = line[2 * from + c];
                x[2 * k + c] = in + d;
                line[2 * at + c] = in + 0.5f * d;
            }
            at = at + 1 < capacity ? at + 1 : 0;
        }
    }
};

struct PlainChorus
{
    unsigned capacity = unsigned(0.2 * kOutputRate) + 4, at = 0;
    std::vector<float> line = std::vector<float>(2 * capacity);
    double phase = 0;
    void Run(float* x, unsigned n)
    {
        const float base = 40 * 0.001f * kOutputRate;
        for (unsigned k = 0; k < n; ++k)
        {
            line[2 * at] = x[2 * k];
            line[2 * at + 1] = x[2 * k + 1];
            float sum[2] = {0.5f * x[2 * k], 0.5f * x[2 * k + 1]};
            for (int voice = 0; voice < 3; ++voice)
            {
                const float delay = base * (1 + 0.03f * float(std::sin(2 * M_PI * (phase + 0.25 * voice))));
                const unsigned whole = unsigned(delay);
                const float frac = delay - float(whole);
                const unsigned a = (at + capacity - whole) % capacity, b = (a + capacity - 1) % capacity;
                for (int c = 0; c < 2; ++c)
                    sum[c] += 0.5f * (line[2 * a + c] + (line[2 * b + c] - line[2 * a + c]) * frac);
            }
            x[2 * k] = sum[0];
            x[2 * k + 1] = sum[1];
            at = at + 1 < capacity ? at + 1 : 0;
            phase += 0.8 / kOutputRate;
            if (phase >= 1)
                phase -= 1;
        }
    }
};

void PlainDistortion(float* x, unsigned n)
{
    const float k = 2 * 0.5f / (1 - 0.5f);
    for (unsigned i = 0; i < 2 * n; ++i)
        x[i] = (1 + k) * x[i] / (1 + k * std::fabs(x[i]));
}

// The SFX reverb's lines at the unit's defaults with room 0 (heard): a pre-delay with an early
// tap, four damped combs and two all-passes, plus the dry level.
struct PlainReverb
{
    struct Line
    {
        std::vector<float> data;
        int at = 0;
        float store = 0;
    };
    Line pre, combs[4], passes[2];
    float highCut = 0;
    std::vector<float> send = std::vector<float>(2 * kBlock);
    PlainReverb()
    {
        const double scale = kOutputRate / 44100.0;
        const int combLengths[4] = {1116, 1188, 1277, 1356}, passLengths[2] = {556, 441};
        pre.data.resize(size_t(0.4 * kOutputRate) + 2);
        for (int i = 0; i < 4; ++i)
            combs[i].data.resize(size_t(combLengths[i] * scale) + 1);
        for (int i = 0; i < 2; ++i)
            passes[i].data.resize(size_t(passLengths[i] * scale) + 1);
    }
    void Run(float* x, unsigned n)
    {
        std::memcpy(send.data(), x, sizeof(float) * 2 * n);
        const int capacity = int(pre.data.size());
        const int earlyTap = int(0.02f * kOutputRate), lateTap = earlyTap + int(0.04f * kOutputRate);
        float feedback[4];
        for (int c = 0; c < 4; ++c)
            feedback[c] = std::pow(10.0f, -3.0f * float(combs[c].data.size()) / (1.0f * kOutputRate));
        const float damping = 0.75f, diffusion = 0.7f, late = 0.25f;
        for (unsigned k = 0; k < n; ++k)
        {
            const float in = 0.5f * (send[2 * k] + send[2 * k + 1]);
            highCut += 1.0f * (in - highCut);
            pre.data[size_t(pre.at)] = highCut;
            const float lateIn = pre.data[size_t((pre.at - lateTap + capacity) % capacity)];
            pre.at = (pre.at + 1) % capacity;
            float sum = 0;
            for (int c = 0; c < 4; ++c)
            {
                Line& comb = combs[c];
                const float out = comb.data[size_t(comb.at)];
                comb.store = out * (1 - damping) + comb.store * damping;
                comb.data[size_t(comb.at)] = lateIn + comb.store * feedback[c];
                comb.at = comb.at + 1 < int(comb.data.size()) ? comb.at + 1 : 0;
                sum += out;
            }
            sum *= late;
            for (Line& pass : passes)
            {
                const float delayed = pass.data[size_t(pass.at)];
                const float stored = sum + delayed * diffusion;
                pass.data[size_t(pass.at)] = stored;
                sum = delayed - stored * diffusion;
                pass.at = pass.at + 1 < int(pass.data.size()) ? pass.at + 1 : 0;
            }
            x[2 * k] += sum;
            x[2 * k + 1] += sum;
        }
    }
};

void BM_SixUnitsReference(benchmark::State& state)
{
    std::vector<float> out(2 * kBlock);
    double positions[kFilterVoices] = {};
    PlainBiquad lowPass(true, 5000, 1), highPass(false, 5000, 1);
    PlainEcho echo;
    PlainChorus chorus;
    PlainReverb reverb;
    for (auto _ : state)
    {
        MixReference(out, positions, kFilterVoices);
        lowPass.Run(out.data(), kBlock);
        highPass.Run(out.data(), kBlock);
        echo.Run(out.data(), kBlock);
        chorus.Run(out.data(), kBlock);
        PlainDistortion(out.data(), kBlock);
        reverb.Run(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFilterVoices * kBlock);
}
BENCHMARK(BM_SixUnitsReference);

void BM_SixUnitsKit(benchmark::State& state)
{
    FMOD::System* system = PlayingSystem(kFilterVoices, state);
    FMOD::ChannelGroup* master;
    system->getMasterChannelGroup(&master);
    for (FMOD::DSP_TYPE type : {FMOD::DSP_TYPE_LOWPASS, FMOD::DSP_TYPE_HIGHPASS, FMOD::DSP_TYPE_ECHO, FMOD::DSP_TYPE_CHORUS,
                                FMOD::DSP_TYPE_DISTORTION, FMOD::DSP_TYPE_SFXREVERB})
    {
        FMOD::DSP* dsp;
        system->createDSPByType(type, &dsp);
        if (type == FMOD::DSP_TYPE_SFXREVERB)
            dsp->setParameter(FMOD::DSP_SFXREVERB_ROOM, 0); // heard, as the reference
        master->addDSP(dsp);
    }
    for (auto _ : state)
        system->update();
    state.SetItemsProcessed(state.iterations() * kFilterVoices * kBlock);
    system->release();
}
BENCHMARK(BM_SixUnitsKit);

void BM_ReverbReference(benchmark::State& state)
{
    std::vector<float> out(2 * kBlock);
    double positions[kFilterVoices] = {};
    PlainReverb reverb;
    for (auto _ : state)
    {
        MixReference(out, positions, kFilterVoices);
        reverb.Run(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFilterVoices * kBlock);
}
BENCHMARK(BM_ReverbReference);

void BM_ReverbKit(benchmark::State& state)
{
    FMOD::System* system = PlayingSystem(kFilterVoices, state);
    FMOD::ChannelGroup* master;
    system->getMasterChannelGroup(&master);
    FMOD::DSP* dsp;
    system->createDSPByType(FMOD::DSP_TYPE_SFXREVERB, &dsp);
    dsp->setParameter(FMOD::DSP_SFXREVERB_ROOM, 0);
    master->addDSP(dsp);
    for (auto _ : state)
        system->update();
    state.SetItemsProcessed(state.iterations() * kFilterVoices * kBlock);
    system->release();
}
BENCHMARK(BM_ReverbKit);
} // namespace

// The audio kit's mixer: one block at a time, every playing channel resampled (linear
// interpolation) into its group's stereo buffer, the groups summed up the tree times their volume.

#include <cmath>
#include <cstring>
#include "Platform/AudioKit/KitInternal.h"

namespace FMOD
{
namespace kit
{
namespace
{
struct Pcm8 { static float Get(const uint8_t* d, size_t i) { return static_cast<int8_t>(d[i]) * (1.0f / 128.0f); } };
struct Pcm16 { static float Get(const uint8_t* d, size_t i) { return reinterpret_cast<const int16_t*>(d)[i] * (1.0f / 32768.0f); } };
struct Pcm24
{
    static float Get(const uint8_t* d, size_t i)
    {
        const uint8_t* p = d + 3 * i;
        return (static_cast<int32_t>((uint32_t(p[0]) << 8) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 24)) >> 8) * (1.0f / 8388608.0f);
    }
};
struct Pcm32 { static float Get(const uint8_t* d, size_t i) { return static_cast<float>(reinterpret_cast<const int32_t*>(d)[i] * (1.0 / 2147483648.0)); } };
struct PcmFloat { static float Get(const uint8_t* d, size_t i) { return reinterpret_cast<const float*>(d)[i]; } };

// Stereo weights of each source channel: front left and right, centre, (no LFE), surrounds.
const float kDownmixLeft[8] = {1, 0, 0.7071f, 0, 0.7071f, 0, 0.7071f, 0};
const float kDownmixRight[8] = {0, 1, 0.7071f, 0, 0, 0.7071f, 0, 0.7071f};

struct Voice
{
    const uint8_t* data;
    int64_t length; // frames
    int channels;
    bool loop;
    float gainLeft, gainRight;
    double step;
};

// One output frame at `position`, where index + 1 may lie past the end.
template<class Format>
inline void MixFrameChecked(const Voice& v, double position, float* out)
{
    int64_t index = static_cast<int64_t>(std::floor(position));
    float frac = static_cast<float>(position - static_cast<double>(index));
    int64_t next = index + 1;
    if (next >= v.length)
        next = v.loop ? 0 : index;
    float left = 0, right = 0;
    for (int c = 0; c < v.channels; ++c)
    {
        float a = Format::Get(v.data, size_t(index) * v.channels + c);
        float b = Format::Get(v.data, size_t(next) * v.channels + c);
        float s = a + (b - a) * frac;
        if (v.channels == 1)
            left = right = s;
        else if (v.channels == 2)
            (c == 0 ? left : right) = s;
        else
        {
            left += s * kDownmixLeft[c];
            right += s * kDownmixRight[c];
        }
    }
    out[0] += left * v.gainLeft;
    out[1] += right * v.gainRight;
}

// `frames` frames with every index + 1 inside the data: the hot loop.
template<class Format, int Channels>
inline void MixRun(const Voice& v, double& position, unsigned int frames, float* out)
{
    double pos = position;
    const double step = v.step;
    const float gl = v.gainLeft, gr = v.gainRight;
    for (unsigned int i = 0; i < frames; ++i)
    {
        int64_t index = static_cast<int64_t>(pos);
        float frac = static_cast<float>(pos - static_cast<double>(index));
        if (Channels == 1)
        {
            float a = Format::Get(v.data, size_t(index));
            float b = Format::Get(v.data, size_t(index) + 1);
            float s = a + (b - a) * frac;
            out[2 * i] += s * gl;
            out[2 * i + 1] += s * gr;
        }
        else
        {
            size_t at = size_t(index) * 2;
            float la = Format::Get(v.data, at), ra = Format::Get(v.data, at + 1);
            float lb = Format::Get(v.data, at + 2), rb = Format::Get(v.data, at + 3);
            out[2 * i] += (la + (lb - la) * frac) * gl;
            out[2 * i + 1] += (ra + (rb - ra) * frac) * gr;
        }
        pos += step;
    }
    position = pos;
}

// Mixes `frames` frames of a voice into out; true when the voice ran off its end (no loop).
template<class Format>
bool MixVoice(const Voice& v, double& position, unsigned int frames, float* out)
{
    if (v.length <= 0)
        return true;
    const double length = static_cast<double>(v.length);
    unsigned int i = 0;
    while (i < frames)
    {
        if (position >= length || position < 0)
        {
            if (!v.loop)
                return true;
            position = std::fmod(position, length);
            if (position < 0)
                position += length;
        }
        if (v.step > 0 && v.channels <= 2 && position < length - 1)
        {
            double room = (length - 1 - position) / v.step;
            unsigned int run = room >= frames - i ? frames - i : static_cast<unsigned int>(room);
            if (run > 1)
            {
                --run; // keeps accumulated rounding from reaching the last frame
                if (v.channels == 1)
                    MixRun<Format, 1>(v, position, run, out + 2 * i);
                else
                    MixRun<Format, 2>(v, position, run, out + 2 * i);
                i += run;
                continue;
            }
        }
        MixFrameChecked<Format>(v, position, out + 2 * i);
        position += v.step;
        ++i;
    }
    return !v.loop && (position >= length || position < 0);
}

bool MixFormat(SOUND_FORMAT format, const Voice& v, double& position, unsigned int frames, float* out)
{
    switch (format)
    {
        case SOUND_FORMAT_PCM8: return MixVoice<Pcm8>(v, position, frames, out);
        case SOUND_FORMAT_PCM16: return MixVoice<Pcm16>(v, position, frames, out);
        case SOUND_FORMAT_PCM24: return MixVoice<Pcm24>(v, position, frames, out);
        case SOUND_FORMAT_PCM32: return MixVoice<Pcm32>(v, position, frames, out);
        case SOUND_FORMAT_PCMFLOAT: return MixVoice<PcmFloat>(v, position, frames, out);
        default: return true;
    }
}

bool GroupPaused(const ChannelGroupImpl* group)
{
    for (; group; group = group->parent)
        if (group->paused)
            return true;
    return false;
}

void ProcessGroup(ChannelGroupImpl* group, unsigned int frames)
{
    float* buffer = group->buffer;
    for (ChannelGroupImpl* child = group->firstChild; child; child = child->nextSibling)
    {
        ProcessGroup(child, frames);
        const float* in = child->buffer;
        for (unsigned int i = 0; i < 2 * frames; ++i)
            buffer[i] += in[i];
    }
    if (group->firstDSP)
        RunDSPChain(*group->system, *group, frames);
    float gain = group->mute ? 0.0f : group->volume;
    if (gain != 1.0f)
        for (unsigned int i = 0; i < 2 * frames; ++i)
            buffer[i] *= gain;
    if (group->history)
        AppendHistory(*group->history, buffer, frames);
}

// Makes the window hold the frames the next `frames` output frames read; false when the decoder
// has not got them yet (the block plays silence and the channel waits).
bool FillWindow(ChannelSlot& s, unsigned int frames, double step, bool loop)
{
    FrameWindow& w = s.window;
    int channels = s.decoder->channels;
    if (s.seekPending)
    {
        s.seekPending = false;
        s.decoder->Seek(s.seekFrame);
        w.start = s.seekFrame;
        w.count = 0;
        w.ended = false;
        w.loopBase = w.previousBase = 0;
        s.position = static_cast<double>(s.seekFrame);
    }
    uint64_t first = static_cast<uint64_t>(s.position);
    if (first > w.start)
    {
        uint64_t drop = first - w.start;
        if (drop > w.count)
            drop = w.count;
        std::memmove(w.frames, w.frames + size_t(drop) * channels, sizeof(float) * (w.count - drop) * channels);
        w.count -= static_cast<unsigned int>(drop);
        w.start += drop;
    }
    double needed = s.position - static_cast<double>(w.start) + frames * step + 2;
    unsigned int need = needed > w.capacity ? w.capacity : static_cast<unsigned int>(needed);
    // Decoding runs ahead by the sound's decode buffer; only the frames this block reads are
    // required (short of them the block is silent).
    unsigned int ahead = s.sound->decodeFrames + 2;
    unsigned int target = need > ahead ? need : (ahead > w.capacity ? w.capacity : ahead);
    bool wrapped = false;
    while (w.count < target && !w.ended)
    {
        unsigned int got = 0;
        RESULT result = s.decoder->Decode(w.frames + size_t(w.count) * channels, target - w.count, &got);
        w.count += got;
        if (got)
            wrapped = false;
        if (result == ERR_NOTREADY)
            return w.count >= need;
        if (result == ERR_FILE_EOF || (result != OK && got == 0))
        {
            if (loop && !wrapped && s.decoder->Seek(0) == OK)
            {
                wrapped = true;
                w.previousBase = w.loopBase;
                w.loopBase = w.start + w.count;
                continue;
            }
            w.ended = true;
        }
    }
    return true;
}
} // namespace

const float* SystemImpl::MixBlock()
{
    const unsigned int n = blockLength;
    for (ChannelGroupImpl* g = groups; g; g = g->nextInSystem)
        std::memset(g->buffer, 0, sizeof(float) * 2 * n);
    const uint64_t blockStart = clock;
    // Channels feed the shared reverb only while it is heard.
    const bool reverbOn = reverbSend && reverbWet > 0 && reverbMix.Room > -10000;
    if (reverbOn)
        std::memset(reverbSend, 0, sizeof(float) * 2 * n);
    for (int i = 0; i < slotCount; ++i)
    {
        ChannelSlot& s = slots[i];
        if (!s.active)
            continue;
        if (s.delayEnd && s.delayEnd <= blockStart)
        {
            EndChannel(s);
            continue;
        }
        if (s.paused || GroupPaused(s.group) || !s.group)
            continue;
        unsigned int begin = 0, end = n;
        if (s.delayStart > blockStart)
        {
            if (s.delayStart >= blockStart + n)
                continue;
            begin = static_cast<unsigned int>(s.delayStart - blockStart);
        }
        bool endsHere = s.delayEnd && s.delayEnd <= blockStart + n;
        if (endsHere)
            end = s.delayEnd - blockStart > begin ? static_cast<unsigned int>(s.delayEnd - blockStart) : begin;
        float volume = s.mute ? 0.0f : s.volume;
        float pan = s.pan;
        double step = double(s.frequency) / sampleRate;
        if (s.mode & MODE_3D)
        {
            volume *= s.gain3D * s.cone;
            pan = pan * (1 - s.panLevel) + s.pan3D * s.panLevel;
            step *= s.doppler;
        }
        Voice v;
        v.gainLeft = volume * (pan > 0 ? 1 - pan : 1);
        v.gainRight = volume * (pan < 0 ? 1 + pan : 1);
        float* target = s.group->buffer;
        float* out = target;
        const float send = reverbOn && s.reverb.Room > -10000 ? std::pow(10.0f, float(s.reverb.Room) / 2000.0f) : 0.0f;
        if (s.wave || s.history || send > 0)
        {
            std::memset(scratch, 0, sizeof(float) * 2 * n);
            out = scratch;
        }
        bool ended;
        if (s.generator)
        {
            // A unit's samples, from silence, at the mix rate.
            RunGenerator(*this, *s.generator, generated, end - begin);
            for (unsigned int k = 0; k < end - begin; ++k)
            {
                out[2 * (begin + k)] += generated[2 * k] * v.gainLeft;
                out[2 * (begin + k) + 1] += generated[2 * k + 1] * v.gainRight;
            }
            ended = false;
        }
        else if (s.sound->kind == SoundImpl::kSample)
        {
            SoundImpl& sound = *s.sound;
            v.channels = sound.channels;
            v.loop = (s.mode & MODE_LOOP_NORMAL) != 0;
            if (!s.mixed)
            {
                s.mixed = true;
                if (step < 0)
                    s.position = static_cast<double>(sound.lengthFrames) - 1; // backwards from the end
            }
            v.data = sound.data;
            v.length = static_cast<int64_t>(sound.lengthFrames);
            v.step = step;
            ended = MixFormat(sound.format, v, s.position, end - begin, out + 2 * begin);
        }
        else
        {
            v.channels = s.sound->channels;
            v.loop = (s.mode & MODE_LOOP_NORMAL) != 0;
            // Streams and compressed samples play forward, at most 8 times their rate.
            step = std::fabs(step);
            if (step > 8)
                step = 8;
            if (!FillWindow(s, end - begin, step, v.loop))
            {
                if (s.wave)
                    std::memset(s.wave, 0, sizeof(float) * 2 * n);
                continue;
            }
            double local = s.position - static_cast<double>(s.window.start);
            v.data = reinterpret_cast<const uint8_t*>(s.window.frames);
            v.length = s.window.count;
            v.loop = false;
            v.step = step;
            bool ranOut = MixVoice<PcmFloat>(v, local, end - begin, out + 2 * begin);
            s.position = local + static_cast<double>(s.window.start);
            ended = ranOut && s.window.ended;
        }
        if (out == scratch)
        {
            if (s.wave)
                std::memcpy(s.wave, scratch, sizeof(float) * 2 * n);
            if (s.history)
                AppendHistory(*s.history, scratch, n);
            for (unsigned int k = 0; k < 2 * n; ++k)
                target[k] += scratch[k];
            if (send > 0)
                for (unsigned int k = 0; k < 2 * n; ++k)
                    reverbSend[k] += send * scratch[k];
        }
        if (ended || endsHere)
            EndChannel(s);
    }
    ProcessGroup(master, n);
    AdvanceTestRecordings(*this, n);
    ProcessReverb(*this, reverbOn ? reverbSend : nullptr, master->buffer, n);
    clock += n;
    return master->buffer;
}
} // namespace kit
} // namespace FMOD

#include "Tools/DataBuilder/AudioContent.h"

#include "Platform/AudioKit/Tests/VorbisEncoder.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
uint32_t Read32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Read16(const unsigned char* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// Quality 0.4 of libvorbisenc's VBR scale (about 110 kbit/s for stereo at 44.1 kHz).
const float kVorbisQuality = 0.4f;
} // namespace

bool EncodeWavAsVorbis(const std::string& wav, std::string& ogg, std::string& error)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(wav.data());
    const size_t size = wav.size();
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
    {
        error = "not a RIFF WAVE file";
        return false;
    }
    int channels = 0, rate = 0, bits = 0, format = 0;
    const unsigned char* samples = nullptr;
    size_t sampleBytes = 0;
    // Chunks are walked against the bytes present; the RIFF size is not trusted.
    for (size_t at = 12; at + 8 <= size;)
    {
        const uint32_t length = Read32(bytes + at + 4);
        const size_t body = at + 8;
        const size_t available = size - body < length ? size - body : length;
        if (std::memcmp(bytes + at, "fmt ", 4) == 0 && available >= 16)
        {
            format = Read16(bytes + body);
            channels = Read16(bytes + body + 2);
            rate = int(Read32(bytes + body + 4));
            bits = Read16(bytes + body + 14);
        }
        else if (std::memcmp(bytes + at, "data", 4) == 0)
        {
            samples = bytes + body;
            sampleBytes = available;
        }
        at = body + available + (available & 1);
    }
    if (format != 1 || bits != 16 || channels < 1 || channels > 2 || rate < 8000 || rate > 192000)
    {
        error = "a WAV file of 16-bit PCM samples in one or two channels at 8 to 192 kHz is needed";
        return false;
    }
    const size_t frames = samples != nullptr ? sampleBytes / (2 * size_t(channels)) : 0;
    if (frames == 0)
    {
        error = "the WAV file holds no samples";
        return false;
    }
    std::vector<float> interleaved(frames * size_t(channels));
    for (size_t i = 0; i < interleaved.size(); ++i)
        interleaved[i] = float(int16_t(Read16(samples + 2 * i))) / 32768.0f;
    const std::vector<uint8_t> encoded = kittest::EncodeVorbis(interleaved, channels, rate, kVorbisQuality);
    if (encoded.empty())
    {
        error = "the Vorbis encoder refused the sound";
        return false;
    }
    ogg.assign(encoded.begin(), encoded.end());
    return true;
}

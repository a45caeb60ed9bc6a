// The audio kit's sounds: creation from files, memory, user file callbacks and user PCM callbacks;
// samples decoded at creation, compressed samples decoded per channel, streams decoded while they
// play; and the queries and locks of a sound.

#include <cstring>
#include "Platform/AudioKit/KitInternal.h"

namespace FMOD
{
namespace kit
{
namespace
{
// Replays the first bytes of a source after they were read to tell its format, so that a source
// that cannot seek (a download in progress) still reads from its start.
class PeekSource : public ByteSource
{
public:
    explicit PeekSource(ByteSource* inner) : m_Inner(inner) {}
    ~PeekSource() override { DestroySource(m_Inner); }

    // Reads the prefix; then finds whether the inner source seeks.
    RESULT Peek()
    {
        RESULT result = m_Inner->Read(m_Prefix, sizeof(m_Prefix), &m_PrefixLength);
        m_InnerAt = m_PrefixLength;
        if (result == ERR_NOTREADY && m_PrefixLength == 0)
            return result;
        m_Seekable = m_Inner->Seek(m_InnerAt) == OK;
        return OK;
    }
    const uint8_t* Prefix() const { return m_Prefix; }
    unsigned int PrefixLength() const { return m_PrefixLength; }
    bool Seekable() const { return m_Seekable; }

    RESULT Read(void* buffer, unsigned int size, unsigned int* read) override
    {
        unsigned int done = 0;
        RESULT result = OK;
        uint8_t* dst = static_cast<uint8_t*>(buffer);
        if (m_Position < m_PrefixLength && m_InnerAt == m_PrefixLength)
        {
            unsigned int n = m_PrefixLength - m_Position;
            if (n > size)
                n = size;
            std::memcpy(dst, m_Prefix + m_Position, n);
            done = n;
            m_Position += n;
        }
        if (done < size)
        {
            unsigned int n = 0;
            result = m_Inner->Read(dst + done, size - done, &n);
            done += n;
            m_Position += n;
            m_InnerAt = m_Position;
        }
        *read = done;
        return done == size ? OK : result;
    }
    RESULT Seek(unsigned int position) override
    {
        if (position <= m_PrefixLength && m_InnerAt == m_PrefixLength)
        {
            m_Position = position;
            return OK;
        }
        if (!m_Seekable)
            return ERR_FILE_COULDNOTSEEK;
        RESULT result = m_Inner->Seek(position);
        if (result == OK)
            m_Position = m_InnerAt = position;
        return result;
    }
    unsigned int Tell() const override { return m_Position; }
    unsigned int Size() const override { return m_Inner->Size(); }

private:
    ByteSource* m_Inner;
    uint8_t m_Prefix[16] = {};
    unsigned int m_PrefixLength = 0;
    unsigned int m_Position = 0;
    unsigned int m_InnerAt = 0;
    bool m_Seekable = false;
};

// A user sound's frames: the PCM-read callback asked for whole blocks, converted to floats.
class UserPcmDecoder : public Decoder
{
public:
    UserPcmDecoder(SoundImpl* sound, unsigned int blockFrames, uint8_t* native, float* floats)
        : m_Sound(sound), m_BlockFrames(blockFrames), m_Native(native), m_Floats(floats)
    {
        channels = sound->channels;
        rate = static_cast<int>(sound->defaultFrequency);
        length = sound->lengthFrames;
    }
    ~UserPcmDecoder() override
    {
        Free(m_Native, MEMORY_STREAM_FILE, "user stream");
        Free(m_Floats, MEMORY_STREAM_DECODE, "user stream");
    }
    RESULT Decode(float* out, unsigned int frames, unsigned int* decoded) override
    {
        *decoded = 0;
        while (*decoded < frames)
        {
            if (m_Frame >= length)
                return ERR_FILE_EOF;
            if (m_Served == m_Held)
            {
                int bytes = BytesPerSample(m_Sound->format) * channels;
                std::memset(m_Native, 0, size_t(m_BlockFrames) * bytes);
                m_Sound->pcmRead(m_Sound, m_Native, m_BlockFrames * static_cast<unsigned int>(bytes));
                ConvertToFloat(m_Native, m_Sound->format, size_t(m_BlockFrames) * channels, m_Floats);
                m_Held = m_BlockFrames;
                m_Served = 0;
            }
            unsigned int n = m_Held - m_Served;
            if (n > frames - *decoded)
                n = frames - *decoded;
            if (n > length - m_Frame)
                n = static_cast<unsigned int>(length - m_Frame);
            std::memcpy(out + size_t(*decoded) * channels, m_Floats + size_t(m_Served) * channels, sizeof(float) * n * channels);
            m_Served += n;
            *decoded += n;
            m_Frame += n;
        }
        return OK;
    }
    RESULT Seek(uint64_t frame) override
    {
        if (frame > length)
            return ERR_INVALID_POSITION;
        if (m_Sound->pcmSetPosition)
            m_Sound->pcmSetPosition(m_Sound, 0, static_cast<unsigned int>(frame), TIMEUNIT_PCM);
        m_Frame = frame;
        m_Held = m_Served = 0;
        return OK;
    }

private:
    SoundImpl* m_Sound;
    unsigned int m_BlockFrames;
    uint8_t* m_Native;
    float* m_Floats;
    unsigned int m_Held = 0, m_Served = 0;
    uint64_t m_Frame = 0;
};

bool IsUndecodedType(SOUND_TYPE type)
{
    switch (type)
    {
        case SOUND_TYPE_AIFF: case SOUND_TYPE_IT: case SOUND_TYPE_MOD: case SOUND_TYPE_MPEG:
        case SOUND_TYPE_S3M: case SOUND_TYPE_XM: case SOUND_TYPE_XMA: case SOUND_TYPE_HARDWARE_DECODER:
            return true;
        default:
            return false;
    }
}

// A known container this kit does not decode: MPEG audio, AIFF and the tracker modules.
bool LooksUndecoded(const uint8_t* p, unsigned int n)
{
    if (n >= 3 && std::memcmp(p, "ID3", 3) == 0)
        return true;
    if (n >= 2 && p[0] == 0xFF && (p[1] & 0xE0) == 0xE0 && (p[1] & 0x06) != 0)
        return true;
    if (n >= 12 && std::memcmp(p, "FORM", 4) == 0 && (std::memcmp(p + 8, "AIFF", 4) == 0 || std::memcmp(p + 8, "AIFC", 4) == 0))
        return true;
    if (n >= 4 && std::memcmp(p, "IMPM", 4) == 0)
        return true;
    return n >= 15 && std::memcmp(p, "Extended Module", 15) == 0;
}

// UTF-16 (native order) to UTF-8, at most `capacity` bytes with the terminator; false when it
// does not fit or holds a lone surrogate.
bool Utf16ToUtf8(const uint16_t* in, char* out, size_t capacity)
{
    size_t at = 0;
    for (; *in; ++in)
    {
        uint32_t c = *in;
        if (c >= 0xD800 && c < 0xDC00)
        {
            if (in[1] < 0xDC00 || in[1] >= 0xE000)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (in[1] - 0xDC00);
            ++in;
        }
        else if (c >= 0xDC00 && c < 0xE000)
            return false;
        char bytes[4];
        int n;
        if (c < 0x80) { bytes[0] = static_cast<char>(c); n = 1; }
        else if (c < 0x800) { bytes[0] = static_cast<char>(0xC0 | (c >> 6)); bytes[1] = static_cast<char>(0x80 | (c & 0x3F)); n = 2; }
        else if (c < 0x10000) { bytes[0] = static_cast<char>(0xE0 | (c >> 12)); bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F)); bytes[2] = static_cast<char>(0x80 | (c & 0x3F)); n = 3; }
        else { bytes[0] = static_cast<char>(0xF0 | (c >> 18)); bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F)); bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F)); bytes[3] = static_cast<char>(0x80 | (c & 0x3F)); n = 4; }
        if (at + n + 1 > capacity)
            return false;
        std::memcpy(out + at, bytes, n);
        at += n;
    }
    out[at] = 0;
    return true;
}

// The most decoded bytes a Vorbis sample holds (16 M float samples).
const uint64_t kMaxDecodedSampleBytes = uint64_t(64) << 20;

// Decodes every frame into a growing float buffer (type 4): memory follows the frames that really
// decode, never a length field.
// A length the stream's header claims is taken as the first capacity only when the encoded bytes
// can hold that many frames (at most 256 frames a byte); else the buffer grows by doubling.
// At most maxFrames frames are decoded: a stream holding more answers ERR_FILE_EOF with *frames
// set past the limit (nothing is kept), so the caller can take another form.
RESULT DecodeAll(Decoder& decoder, size_t encodedBytes, uint64_t maxFrames, uint8_t** data, size_t* bytes, uint64_t* frames)
{
    size_t frameBytes = sizeof(float) * decoder.channels;
    size_t capacity = 0;
    size_t count = 0;
    uint8_t* buffer = nullptr;
    if (decoder.length > 0 && decoder.length <= maxFrames && decoder.length <= uint64_t(encodedBytes) * 256 &&
        decoder.length * frameBytes <= 0x7FFFFFFF)
    {
        // One frame more than claimed, so that the end is seen without growing the buffer.
        capacity = static_cast<size_t>(decoder.length) + 1;
        buffer = static_cast<uint8_t*>(Allocate(capacity * frameBytes, MEMORY_SAMPLEDATA, "sample"));
        if (!buffer)
            return ERR_MEMORY;
    }
    for (;;)
    {
        if (count == capacity)
        {
            if (count > maxFrames)
            {
                Free(buffer, MEMORY_SAMPLEDATA, "sample");
                *frames = count;
                return ERR_FILE_EOF;
            }
            size_t grown = capacity ? capacity * 2 : 16384;
            // One frame past the limit, to tell a stream of exactly maxFrames from a longer one.
            if (grown > maxFrames + 1)
                grown = size_t(maxFrames) + 1;
            if (grown <= capacity || grown * frameBytes > 0x7FFFFFFF)
                break;
            uint8_t* bigger = static_cast<uint8_t*>(Reallocate(buffer, grown * frameBytes, MEMORY_SAMPLEDATA, "sample"));
            if (!bigger)
            {
                Free(buffer, MEMORY_SAMPLEDATA, "sample");
                return ERR_MEMORY;
            }
            buffer = bigger;
            capacity = grown;
        }
        unsigned int got = 0;
        RESULT result = decoder.Decode(reinterpret_cast<float*>(buffer) + count * decoder.channels,
                                       static_cast<unsigned int>(capacity - count), &got);
        count += got;
        if (result == ERR_NOTREADY && got == 0)
        {
            Free(buffer, MEMORY_SAMPLEDATA, "sample");
            return ERR_NOTREADY;
        }
        if (result == ERR_FILE_EOF)
            break;
    }
    if (count == 0)
    {
        Free(buffer, MEMORY_SAMPLEDATA, "sample");
        return ERR_FILE_BAD;
    }
    if (count > maxFrames)
    {
        Free(buffer, MEMORY_SAMPLEDATA, "sample");
        *frames = count;
        return ERR_FILE_EOF;
    }
    if (count < capacity)
    {
        uint8_t* fitted = static_cast<uint8_t*>(Reallocate(buffer, count * frameBytes, MEMORY_SAMPLEDATA, "sample"));
        if (fitted)
            buffer = fitted;
    }
    *data = buffer;
    *bytes = count * frameBytes;
    *frames = count;
    return OK;
}

// Every byte of a source into memory of the given type (the size is bounded by what it holds).
RESULT ReadAll(ByteSource& source, uint8_t** data, size_t* bytes)
{
    size_t capacity = source.Size() ? source.Size() : 65536;
    size_t count = 0;
    uint8_t* buffer = static_cast<uint8_t*>(Allocate(capacity, MEMORY_SAMPLEDATA, "compressed sample"));
    if (!buffer)
        return ERR_MEMORY;
    if (source.Seek(0) != OK)
    {
        Free(buffer, MEMORY_SAMPLEDATA, "compressed sample");
        return ERR_FILE_COULDNOTSEEK;
    }
    for (;;)
    {
        if (count == capacity)
        {
            if (capacity >= 0x40000000)
                break;
            uint8_t* bigger = static_cast<uint8_t*>(Reallocate(buffer, capacity * 2, MEMORY_SAMPLEDATA, "compressed sample"));
            if (!bigger)
            {
                Free(buffer, MEMORY_SAMPLEDATA, "compressed sample");
                return ERR_MEMORY;
            }
            buffer = bigger;
            capacity *= 2;
        }
        unsigned int got = 0;
        RESULT result = source.Read(buffer + count, static_cast<unsigned int>(capacity - count), &got);
        count += got;
        if (result == ERR_NOTREADY)
        {
            Free(buffer, MEMORY_SAMPLEDATA, "compressed sample");
            return ERR_NOTREADY;
        }
        if (result != OK)
            break;
    }
    *data = buffer;
    *bytes = count;
    return OK;
}

void DestroySound(SoundImpl* sound)
{
    DestroyDecoder(sound->stream);
    Free(sound->data, MEMORY_SAMPLEDATA, "sample");
    Delete(sound, MEMORY_NORMAL);
}

// Fills the sound from an opened source. The source is consumed.
RESULT LoadFromSource(SystemImpl& system, SoundImpl& sound, ByteSource* inner, MODE mode, const CREATESOUNDEXINFO* info,
                      const char* label)
{
    PeekSource* source = New<PeekSource>(MEMORY_NORMAL, inner);
    if (!source)
    {
        DestroySource(inner);
        return ERR_MEMORY;
    }
    RESULT result = source->Peek();
    if (result != OK)
    {
        DestroySource(source);
        return result;
    }
    source->Seek(0);
    const uint8_t* head = source->Prefix();
    unsigned int headLength = source->PrefixLength();
    PcmLayout layout;
    bool vorbis = false;
    if (mode & MODE_OPENRAW)
    {
        if (!info || info->numchannels < 1 || info->numchannels > 8 || info->defaultfrequency < 1 ||
            BytesPerSample(info->format) == 0)
        {
            DestroySource(source);
            return ERR_INVALID_PARAM;
        }
        layout.format = info->format;
        layout.channels = info->numchannels;
        layout.rate = info->defaultfrequency;
        layout.rawSigned8 = true;
        unsigned int size = source->Size();
        unsigned int frameBytes = static_cast<unsigned int>(layout.channels * BytesPerSample(layout.format));
        layout.dataBytes = size - size % frameBytes;
        sound.type = SOUND_TYPE_RAW;
    }
    else if (headLength >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
    {
        result = ParseWav(*source, &layout);
        if (result != OK)
        {
            DestroySource(source);
            return result;
        }
        sound.type = SOUND_TYPE_WAV;
    }
    else if (headLength >= 4 && std::memcmp(head, "OggS", 4) == 0)
    {
        vorbis = true;
        sound.type = SOUND_TYPE_OGGVORBIS;
    }
    else
    {
        RESULT refused = LooksUndecoded(head, headLength) ? ERR_FORMAT : ERR_FILE_BAD;
        DestroySource(source); // head points into it
        return refused;
    }

    if (!vorbis)
    {
        if (layout.channels > system.maxInputChannels)
        {
            DestroySource(source);
            return ERR_TOO_MANY_CHANNELS;
        }
        sound.format = layout.format;
        sound.channels = layout.channels;
        sound.defaultFrequency = static_cast<float>(layout.rate);
        unsigned int frameBytes = static_cast<unsigned int>(layout.channels * BytesPerSample(layout.format));
        if (sound.kind == SoundImpl::kStream)
        {
            sound.lengthFrames = layout.dataBytes / frameBytes;
            unsigned int fileBuffer = system.streamBufferSize;
            if (system.streamBufferUnit == TIMEUNIT_PCM)
                fileBuffer *= frameBytes;
            if (fileBuffer > 1u << 20)
                fileBuffer = 1u << 20;
            sound.stream = CreatePcmDecoder(source, layout, fileBuffer, &result);
            return sound.stream ? OK : result;
        }
        // PCM has no compressed form: a compressed sample is a sample.
        sound.kind = SoundImpl::kSample;
        sound.data = static_cast<uint8_t*>(Allocate(layout.dataBytes, MEMORY_SAMPLEDATA, "sample"));
        if (!sound.data)
        {
            DestroySource(source);
            return ERR_MEMORY;
        }
        unsigned int got = 0;
        result = source->Seek(layout.dataOffset);
        if (result == OK)
            result = source->Read(sound.data, layout.dataBytes, &got);
        DestroySource(source);
        if (result == ERR_NOTREADY)
            return result;
        got -= got % frameBytes;
        if (got == 0)
            return ERR_FILE_BAD;
        if (layout.format == SOUND_FORMAT_PCM8 && !layout.rawSigned8)
            for (unsigned int i = 0; i < got; ++i)
                sound.data[i] ^= 0x80;
        // A NaN or infinity in one float clip would reach every sample of the mix: it plays as 0.
        // Values beyond full scale are kept (the output clamps them), bounded at 120 dB above it so
        // that interpolating and summing them cannot overflow into infinity and NaN.
        if (layout.format == SOUND_FORMAT_PCMFLOAT)
            for (unsigned int i = 0; i + 4 <= got; i += 4)
            {
                const float kLoudest = 1e6f;
                float v;
                std::memcpy(&v, sound.data + i, 4);
                v = !Finite(v) ? 0.0f : v > kLoudest ? kLoudest : v < -kLoudest ? -kLoudest : v;
                std::memcpy(sound.data + i, &v, 4);
            }
        sound.dataBytes = got;
        sound.lengthFrames = got / frameBytes;
        return OK;
    }

    sound.format = SOUND_FORMAT_PCMFLOAT;
    if (sound.kind == SoundImpl::kStream)
    {
        if (!source->Seekable())
            source->Seek(0);
        Decoder* decoder = CreateVorbisDecoder(source, &result);
        if (!decoder)
            return result;
        if (decoder->channels > system.maxInputChannels)
        {
            DestroyDecoder(decoder);
            return ERR_TOO_MANY_CHANNELS;
        }
        sound.channels = decoder->channels;
        sound.defaultFrequency = static_cast<float>(decoder->rate);
        sound.lengthFrames = decoder->length;
        sound.stream = decoder;
        return OK;
    }
    // A sample and a compressed sample both start from the encoded bytes in the kit's own memory.
    result = ReadAll(*source, &sound.data, &sound.dataBytes);
    DestroySource(source);
    if (result != OK)
        return result;
    Decoder* probe = CreateVorbisDecoder(CreateMemorySource(sound.data, static_cast<unsigned int>(sound.dataBytes)), &result);
    if (!probe)
        return result;
    sound.channels = probe->channels;
    sound.defaultFrequency = static_cast<float>(probe->rate);
    sound.lengthFrames = probe->length;
    if (sound.channels > system.maxInputChannels)
    {
        DestroyDecoder(probe);
        return ERR_TOO_MANY_CHANNELS;
    }
    if (sound.kind == SoundImpl::kSample)
    {
        // A small file of many pages can decode to gigabytes: beyond the ceiling the sample keeps
        // its encoded bytes and decodes as it plays (the compressed form).
        const uint64_t maxFrames = kMaxDecodedSampleBytes / (sizeof(float) * uint64_t(sound.channels));
        uint8_t* decoded = nullptr;
        size_t decodedBytes = 0;
        uint64_t frames = probe->length;
        result = probe->length <= maxFrames ? DecodeAll(*probe, sound.dataBytes, maxFrames, &decoded, &decodedBytes, &frames)
                                            : ERR_FILE_EOF;
        DestroyDecoder(probe);
        if (result == OK)
        {
            Free(sound.data, MEMORY_SAMPLEDATA, "compressed sample");
            sound.data = decoded;
            sound.dataBytes = decodedBytes;
            sound.lengthFrames = frames;
            return OK;
        }
        if (result != ERR_FILE_EOF)
            return result;
        Log("%s: a Vorbis sample of %llu frames or more would decode past %llu MB; it is kept compressed", label,
            static_cast<unsigned long long>(frames), static_cast<unsigned long long>(kMaxDecodedSampleBytes >> 20));
        sound.kind = SoundImpl::kCompressed;
        if (sound.lengthFrames == 0)
            sound.lengthFrames = frames;
        return OK;
    }
    DestroyDecoder(probe);
    return OK;
}

RESULT CreateUserSound(SystemImpl& system, SoundImpl& sound, const CREATESOUNDEXINFO& info)
{
    int bytesPerSample = BytesPerSample(info.format);
    if (info.numchannels < 1 || info.numchannels > 8 || info.defaultfrequency < 1 || bytesPerSample == 0 ||
        info.length == 0)
        return ERR_INVALID_PARAM;
    if (info.numchannels > system.maxInputChannels)
        return ERR_TOO_MANY_CHANNELS;
    // Bounded before anything is allocated: at most 2^31 bytes of frames.
    unsigned int frameBytes = static_cast<unsigned int>(info.numchannels * bytesPerSample);
    uint64_t frames = info.length / frameBytes;
    if (frames == 0 || frames * info.numchannels * 4 > (1ull << 31))
        return ERR_INVALID_PARAM;
    // A sample without a read callback is filled by the user through lock.
    if (sound.kind == SoundImpl::kStream && !info.pcmreadcallback)
        return ERR_INVALID_PARAM;
    sound.type = SOUND_TYPE_USER;
    sound.format = info.format;
    sound.channels = info.numchannels;
    sound.defaultFrequency = static_cast<float>(info.defaultfrequency);
    sound.lengthFrames = frames;
    sound.pcmRead = info.pcmreadcallback;
    sound.pcmSetPosition = info.pcmsetposcallback;
    // The callbacks find their owner through the sound's user data, also while a sample fills.
    sound.userData = info.userdata;
    if (sound.kind == SoundImpl::kStream)
    {
        uint8_t* native = static_cast<uint8_t*>(Allocate(size_t(system.blockLength) * frameBytes, MEMORY_STREAM_FILE, "user stream"));
        float* floats = static_cast<float*>(Allocate(sizeof(float) * system.blockLength * info.numchannels, MEMORY_STREAM_DECODE, "user stream"));
        sound.stream = native && floats ? New<UserPcmDecoder>(MEMORY_STREAM_FILE, &sound, system.blockLength, native, floats) : nullptr;
        if (!sound.stream)
        {
            Free(native, MEMORY_STREAM_FILE, "user stream");
            Free(floats, MEMORY_STREAM_DECODE, "user stream");
            return ERR_MEMORY;
        }
        return OK;
    }
    // A sample: filled at creation, block by block, on the creating thread.
    sound.kind = SoundImpl::kSample;
    sound.dataBytes = size_t(frames) * frameBytes;
    sound.data = static_cast<uint8_t*>(Allocate(sound.dataBytes, MEMORY_SAMPLEDATA, "sample"));
    if (!sound.data)
        return ERR_MEMORY;
    std::memset(sound.data, 0, sound.dataBytes);
    if (sound.pcmRead)
        for (size_t at = 0; at < sound.dataBytes;)
        {
            size_t n = size_t(system.blockLength) * frameBytes;
            if (n > sound.dataBytes - at)
                n = sound.dataBytes - at;
            sound.pcmRead(&sound, sound.data + at, static_cast<unsigned int>(n));
            at += n;
        }
    return OK;
}
} // namespace
} // namespace kit

RESULT System::createSound(const char* nameOrData, MODE mode, CREATESOUNDEXINFO* info, Sound** out)
{
    using namespace kit;
    SystemImpl& system = *static_cast<SystemImpl*>(this);
    if (!out)
        return ERR_INVALID_PARAM;
    *out = nullptr;
    if (info && info->cbsize != static_cast<int>(sizeof(CREATESOUNDEXINFO)))
        return ERR_INVALID_PARAM;
    if (!nameOrData && !(mode & MODE_OPENUSER))
        return ERR_INVALID_PARAM;
    MutexLock hold(system.lock);
    if (!system.initialized)
        return ERR_NOT_INITIALIZED;
    if (info && IsUndecodedType(info->suggestedsoundtype))
        return ERR_FORMAT;
    SoundImpl* sound = New<SoundImpl>(MEMORY_NORMAL);
    if (!sound)
        return ERR_MEMORY;
    sound->system = &system;
    sound->kind = (mode & MODE_CREATESTREAM) ? SoundImpl::kStream
                : (mode & MODE_CREATECOMPRESSEDSAMPLE) ? SoundImpl::kCompressed : SoundImpl::kSample;
    if (!(mode & (MODE_LOOP_OFF | MODE_LOOP_NORMAL)))
        mode |= MODE_LOOP_OFF;
    if (!(mode & (MODE_2D | MODE_3D)))
        mode |= MODE_2D;
    sound->mode = mode;
    // Frames a playing stream keeps decoded ahead: one block unless the info asks for more (at
    // most 64 blocks).
    sound->decodeFrames = system.blockLength;
    if (info && info->decodebuffersize > system.blockLength)
        sound->decodeFrames = info->decodebuffersize < 64 * system.blockLength ? info->decodebuffersize : 64 * system.blockLength;
    RESULT result;
    bool userFiles = info && info->useropen;
    if ((mode & MODE_OPENUSER) && !userFiles)
    {
        result = info ? CreateUserSound(system, *sound, *info) : ERR_INVALID_PARAM;
    }
    else
    {
        ByteSource* source = nullptr;
        result = OK;
        if (mode & MODE_OPENMEMORY)
        {
            if (!info || info->length == 0)
                result = ERR_INVALID_PARAM;
            else // a sample copies the bytes (the caller may free its own); a stream reads the caller's
                source = CreateMemorySource(reinterpret_cast<const uint8_t*>(nameOrData), info->length);
        }
        else if (userFiles)
            source = CreateUserSource(nameOrData, (mode & MODE_UNICODE) != 0, *info, &result);
        else
        {
            char path[4096];
            if (mode & MODE_UNICODE)
            {
                if (!Utf16ToUtf8(reinterpret_cast<const uint16_t*>(nameOrData), path, sizeof(path)))
                    result = ERR_FILE_NAME;
            }
            else if (std::strlen(nameOrData) >= sizeof(path))
                result = ERR_FILE_NAME;
            else
                std::strcpy(path, nameOrData);
            if (result == OK)
                source = CreateFileSource(path, info ? info->fileoffset : 0, info ? info->length : 0, &result);
        }
        if (result == OK && !source)
            result = ERR_MEMORY;
        if (result == OK)
            result = LoadFromSource(system, *sound, source, mode, info,
                                    (mode & MODE_OPENMEMORY) ? "a sound in memory" : (mode & MODE_UNICODE) ? "a sound file" : nameOrData);
    }
    if (result != OK)
    {
        Log("createSound failed: %s", ErrorString(result));
        DestroySound(sound);
        return result;
    }
    sound->next = system.sounds;
    if (system.sounds)
        system.sounds->previous = sound;
    system.sounds = sound;
    *out = sound;
    return OK;
}

RESULT System::createStream(const char* nameOrData, MODE mode, CREATESOUNDEXINFO* info, Sound** sound)
{
    return createSound(nameOrData, mode | MODE_CREATESTREAM, info, sound);
}

namespace kit
{
void ReleaseSound(SystemImpl& system, SoundImpl* sound)
{
    system.StopChannelsOf(sound);
    ForgetRecordedSound(system, sound);
    if (sound->previous)
        sound->previous->next = sound->next;
    else
        system.sounds = sound->next;
    if (sound->next)
        sound->next->previous = sound->previous;
    DestroySound(sound);
}
} // namespace kit

#define VOREL_SOUND_BEGIN                                                   \
    kit::SoundImpl& self = *static_cast<kit::SoundImpl*>(this);             \
    MutexLock hold(self.system->lock)

RESULT Sound::release()
{
    kit::SoundImpl* self = static_cast<kit::SoundImpl*>(this);
    kit::SystemImpl& system = *self->system;
    MutexLock hold(system.lock);
    kit::ReleaseSound(system, self);
    return OK;
}

RESULT Sound::getSystemObject(System** system)
{
    if (!system)
        return ERR_INVALID_PARAM;
    *system = static_cast<kit::SoundImpl*>(this)->system;
    return OK;
}

RESULT Sound::setMode(MODE mode)
{
    VOREL_SOUND_BEGIN;
    if (mode & MODE_LOOP_NORMAL)
        self.mode = (self.mode & ~(MODE_LOOP_OFF | MODE_LOOP_NORMAL)) | MODE_LOOP_NORMAL;
    else if (mode & MODE_LOOP_OFF)
        self.mode = (self.mode & ~(MODE_LOOP_OFF | MODE_LOOP_NORMAL)) | MODE_LOOP_OFF;
    if (mode & MODE_3D)
        self.mode = (self.mode & ~MODE_2D) | MODE_3D;
    else if (mode & MODE_2D)
        self.mode = (self.mode & ~MODE_3D) | MODE_2D;
    if (mode & MODE_3D_CUSTOMROLLOFF)
        self.mode |= MODE_3D_CUSTOMROLLOFF;
    return OK;
}

RESULT Sound::getMode(MODE* mode)
{
    if (!mode)
        return ERR_INVALID_PARAM;
    VOREL_SOUND_BEGIN;
    *mode = self.mode;
    return OK;
}

RESULT Sound::getFormat(SOUND_TYPE* type, SOUND_FORMAT* format, int* channels, int* bits)
{
    VOREL_SOUND_BEGIN;
    if (type)
        *type = self.type;
    if (format)
        *format = self.format;
    if (channels)
        *channels = self.channels;
    if (bits)
        *bits = kit::BytesPerSample(self.format) * 8;
    return OK;
}

RESULT Sound::setDefaults(float frequency, float volume, float pan, int priority)
{
    if (!kit::Finite(frequency) || !kit::Finite(volume) || !kit::Finite(pan) || priority < 0 || priority > 256)
        return ERR_INVALID_PARAM;
    VOREL_SOUND_BEGIN;
    self.defaultFrequency = frequency;
    self.defaultVolume = volume < 0 ? 0 : volume > 1 ? 1 : volume;
    self.defaultPan = pan < -1 ? -1 : pan > 1 ? 1 : pan;
    self.defaultPriority = priority;
    return OK;
}

RESULT Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    VOREL_SOUND_BEGIN;
    if (frequency)
        *frequency = self.defaultFrequency;
    if (volume)
        *volume = self.defaultVolume;
    if (pan)
        *pan = self.defaultPan;
    if (priority)
        *priority = self.defaultPriority;
    return OK;
}

RESULT Sound::getLength(unsigned int* length, TIMEUNIT unit)
{
    if (!length)
        return ERR_INVALID_PARAM;
    VOREL_SOUND_BEGIN;
    uint64_t value;
    if (unit == TIMEUNIT_MS)
        value = self.defaultFrequency > 0 ? static_cast<uint64_t>(self.lengthFrames * 1000.0 / self.defaultFrequency) : 0;
    else if (unit == TIMEUNIT_PCM)
        value = self.lengthFrames;
    else if (unit == TIMEUNIT_PCMBYTES)
        value = self.lengthFrames * self.channels * kit::BytesPerSample(self.format);
    else
        return ERR_INVALID_PARAM;
    *length = value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned int>(value);
    return OK;
}

RESULT Sound::lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2, unsigned int* len1, unsigned int* len2)
{
    if (!ptr1 || !len1)
        return ERR_INVALID_PARAM;
    VOREL_SOUND_BEGIN;
    if (self.kind != kit::SoundImpl::kSample || uint64_t(offset) + length > self.dataBytes)
        return ERR_INVALID_PARAM;
    *ptr1 = self.data + offset;
    *len1 = length;
    if (ptr2)
        *ptr2 = nullptr;
    if (len2)
        *len2 = 0;
    self.locked = true;
    return OK;
}

RESULT Sound::unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2)
{
    VOREL_SOUND_BEGIN;
    (void)ptr2;
    (void)len2;
    if (!self.locked || !ptr1 || static_cast<uint8_t*>(ptr1) < self.data ||
        static_cast<uint8_t*>(ptr1) + len1 > self.data + self.dataBytes)
        return ERR_INVALID_PARAM;
    self.locked = false;
    return OK;
}

RESULT Sound::setUserData(void* data)
{
    VOREL_SOUND_BEGIN;
    self.userData = data;
    return OK;
}

RESULT Sound::getUserData(void** data)
{
    if (!data)
        return ERR_INVALID_PARAM;
    VOREL_SOUND_BEGIN;
    *data = self.userData;
    return OK;
}
} // namespace FMOD

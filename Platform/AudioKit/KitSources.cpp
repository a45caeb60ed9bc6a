// The audio kit's byte sources (memory, file ranges, user file callbacks), the RIFF WAV reader and
// the PCM decoder of WAV, raw and streamed PCM data.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include "Platform/AudioKit/KitInternal.h"

namespace FMOD
{
namespace kit
{
namespace
{
class MemorySource : public ByteSource
{
public:
    MemorySource(const uint8_t* data, unsigned int size) : m_Data(data), m_Size(size) {}
    RESULT Read(void* buffer, unsigned int size, unsigned int* read) override
    {
        unsigned int left = m_Size - m_Position;
        unsigned int n = size < left ? size : left;
        if (n)
            std::memcpy(buffer, m_Data + m_Position, n);
        m_Position += n;
        *read = n;
        return n == size ? OK : ERR_FILE_EOF;
    }
    RESULT Seek(unsigned int position) override
    {
        if (position > m_Size)
            return ERR_FILE_COULDNOTSEEK;
        m_Position = position;
        return OK;
    }
    unsigned int Tell() const override { return m_Position; }
    unsigned int Size() const override { return m_Size; }

private:
    const uint8_t* m_Data;
    unsigned int m_Size;
    unsigned int m_Position = 0;
};

class FileSource : public ByteSource
{
public:
    FileSource(FILE* file, unsigned int offset, unsigned int size) : m_File(file), m_Offset(offset), m_Size(size) {}
    ~FileSource() override { std::fclose(m_File); }
    RESULT Read(void* buffer, unsigned int size, unsigned int* read) override
    {
        unsigned int left = m_Size - m_Position;
        unsigned int want = size < left ? size : left;
        size_t n = want ? std::fread(buffer, 1, want, m_File) : 0;
        m_Position += static_cast<unsigned int>(n);
        *read = static_cast<unsigned int>(n);
        if (n < want && std::ferror(m_File))
            return ERR_FILE_READ;
        return n == size ? OK : ERR_FILE_EOF;
    }
    RESULT Seek(unsigned int position) override
    {
        if (position > m_Size || std::fseek(m_File, static_cast<long>(m_Offset) + position, SEEK_SET) != 0)
            return ERR_FILE_COULDNOTSEEK;
        m_Position = position;
        return OK;
    }
    unsigned int Tell() const override { return m_Position; }
    unsigned int Size() const override { return m_Size; }

private:
    FILE* m_File;
    unsigned int m_Offset;
    unsigned int m_Size;
    unsigned int m_Position = 0;
};

class UserSource : public ByteSource
{
public:
    UserSource(const CREATESOUNDEXINFO& info, void* handle, void* userData, unsigned int size)
        : m_Close(info.userclose), m_Read(info.userread), m_Seek(info.userseek), m_Handle(handle),
          m_UserData(userData), m_Size(size) {}
    ~UserSource() override
    {
        if (m_Close)
            m_Close(m_Handle, m_UserData);
    }
    RESULT Read(void* buffer, unsigned int size, unsigned int* read) override
    {
        unsigned int n = 0;
        RESULT result = m_Read(m_Handle, buffer, size, &n, m_UserData);
        if (n > size)
            n = size; // a callback that claims more than it was given room for
        if (result == ERR_NOTREADY)
            n = 0;
        else if (result != OK && result != ERR_FILE_EOF)
            result = ERR_FILE_READ;
        else if (result == OK && n < size)
            result = ERR_FILE_EOF;
        m_Position += n;
        *read = n;
        return result;
    }
    RESULT Seek(unsigned int position) override
    {
        if (!m_Seek)
            return ERR_FILE_COULDNOTSEEK;
        RESULT result = m_Seek(m_Handle, position, m_UserData);
        if (result != OK)
            return ERR_FILE_COULDNOTSEEK;
        m_Position = position;
        return OK;
    }
    unsigned int Tell() const override { return m_Position; }
    unsigned int Size() const override { return m_Size; }

private:
    FILE_CLOSECALLBACK m_Close;
    FILE_READCALLBACK m_Read;
    FILE_SEEKCALLBACK m_Seek;
    void* m_Handle;
    void* m_UserData;
    unsigned int m_Size;
    unsigned int m_Position = 0;
};

unsigned int ReadLE(const uint8_t* p, int bytes)
{
    unsigned int v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}
} // namespace

ByteSource* CreateMemorySource(const uint8_t* data, unsigned int size)
{
    return New<MemorySource>(MEMORY_NORMAL, data, size);
}

ByteSource* CreateFileSource(const char* utf8Path, unsigned int offset, unsigned int length, RESULT* result)
{
    FILE* file = std::fopen(utf8Path, "rb");
    if (!file)
    {
        *result = errno == EACCES ? ERR_FILE_PERMISSION : ERR_FILE_NOT_FOUND;
        return nullptr;
    }
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size < 0 || size > 0x7FFFFFFF || offset > static_cast<unsigned long>(size) ||
        (length && length > static_cast<unsigned long>(size) - offset) || std::fseek(file, offset, SEEK_SET) != 0)
    {
        std::fclose(file);
        *result = size < 0 ? ERR_FILE_READ : ERR_FILE_OFFSET;
        return nullptr;
    }
    unsigned int range = length ? length : static_cast<unsigned int>(size) - offset;
    ByteSource* source = New<FileSource>(MEMORY_NORMAL, file, offset, range);
    if (!source)
    {
        std::fclose(file);
        *result = ERR_MEMORY;
    }
    return source;
}

ByteSource* CreateUserSource(const char* name, bool unicode, const CREATESOUNDEXINFO& info, RESULT* result)
{
    if (!info.useropen || !info.userread)
    {
        *result = ERR_INVALID_PARAM;
        return nullptr;
    }
    unsigned int size = 0;
    void* handle = nullptr;
    void* userData = info.userdata;
    RESULT opened = info.useropen(name, unicode ? 1 : 0, &size, &handle, &userData);
    if (opened != OK)
    {
        *result = opened;
        return nullptr;
    }
    ByteSource* source = New<UserSource>(MEMORY_NORMAL, info, handle, userData, size);
    if (!source)
    {
        if (info.userclose)
            info.userclose(handle, userData);
        *result = ERR_MEMORY;
    }
    return source;
}

void DestroySource(ByteSource* source) { Delete(source, MEMORY_NORMAL); }

RESULT ParseWav(ByteSource& source, PcmLayout* layout)
{
    uint8_t head[12];
    unsigned int n = 0;
    RESULT result = source.Read(head, 12, &n);
    if (result == ERR_NOTREADY)
        return result;
    if (n < 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return ERR_FILE_BAD;
    // The RIFF size is not trusted: chunks are walked against the bytes the source holds.
    unsigned int total = source.Size();
    bool haveFormat = false;
    int bits = 0, tag = 0;
    for (;;)
    {
        uint8_t chunk[8];
        result = source.Read(chunk, 8, &n);
        if (result == ERR_NOTREADY)
            return result;
        if (n < 8)
            return ERR_FILE_BAD; // no data chunk
        unsigned int size = ReadLE(chunk + 4, 4);
        unsigned int at = source.Tell();
        unsigned int left = total > at ? total - at : 0;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (size < 16 || size > left)
                return ERR_FILE_BAD;
            uint8_t fmt[40] = {};
            unsigned int want = size < 40 ? size : 40;
            if (source.Read(fmt, want, &n) != OK)
                return ERR_FILE_BAD;
            tag = static_cast<int>(ReadLE(fmt, 2));
            int channels = static_cast<int>(ReadLE(fmt + 2, 2));
            unsigned int rate = ReadLE(fmt + 4, 4);
            int blockAlign = static_cast<int>(ReadLE(fmt + 12, 2));
            bits = static_cast<int>(ReadLE(fmt + 14, 2));
            if (tag == 0xFFFE && size >= 26)
                tag = static_cast<int>(ReadLE(fmt + 24, 2)); // the extensible format's sub-format
            if (rate == 0 || rate > 1000000 || channels == 0)
                return ERR_FILE_BAD;
            if (channels > 8)
                return ERR_FORMAT;
            SOUND_FORMAT format = SOUND_FORMAT_NONE;
            if (tag == 1 && bits == 8)
                format = SOUND_FORMAT_PCM8;
            else if (tag == 1 && bits == 16)
                format = SOUND_FORMAT_PCM16;
            else if (tag == 1 && bits == 24)
                format = SOUND_FORMAT_PCM24;
            else if (tag == 1 && bits == 32)
                format = SOUND_FORMAT_PCM32;
            else if (tag == 3 && bits == 32)
                format = SOUND_FORMAT_PCMFLOAT;
            else
                return ERR_FORMAT;
            if (blockAlign != channels * bits / 8)
                return ERR_FILE_BAD;
            layout->format = format;
            layout->channels = channels;
            layout->rate = static_cast<int>(rate);
            haveFormat = true;
            if (source.Seek(at + size + (size & 1)) != OK && at + size + (size & 1) < total)
                return ERR_FILE_BAD;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (!haveFormat)
                return ERR_FILE_BAD;
            unsigned int bytes = size < left ? size : left;
            unsigned int frameBytes = static_cast<unsigned int>(layout->channels * BytesPerSample(layout->format));
            layout->dataOffset = at;
            layout->dataBytes = bytes - bytes % frameBytes;
            return OK;
        }
        else
        {
            if (size > left)
                return ERR_FILE_BAD;
            if (source.Seek(at + size + (size & 1)) != OK)
                return ERR_FILE_BAD;
        }
    }
}

namespace
{
// WAV and raw PCM frames read through a file buffer and converted to floats. WAV's unsigned 8-bit
// samples are turned to signed, the kit's 8-bit format.
class PcmDecoder : public Decoder
{
public:
    PcmDecoder(ByteSource* source, const PcmLayout& layout, uint8_t* buffer, unsigned int bufferBytes, bool unsigned8)
        : m_Source(source), m_Layout(layout), m_Buffer(buffer), m_BufferBytes(bufferBytes), m_Unsigned8(unsigned8)
    {
        channels = layout.channels;
        rate = layout.rate;
        m_FrameBytes = static_cast<unsigned int>(layout.channels * BytesPerSample(layout.format));
        length = layout.dataBytes / m_FrameBytes;
    }
    ~PcmDecoder() override
    {
        DestroySource(m_Source);
        Free(m_Buffer, MEMORY_STREAM_FILE, "pcm stream");
    }
    RESULT Decode(float* out, unsigned int frames, unsigned int* decoded) override
    {
        *decoded = 0;
        if (m_Carry == 0 && m_Frame == length)
            return ERR_FILE_EOF;
        while (*decoded < frames)
        {
            uint64_t left = length - m_Frame;
            if (left == 0)
                return ERR_FILE_EOF;
            unsigned int maxFrames = m_BufferBytes / m_FrameBytes;
            unsigned int want = frames - *decoded;
            if (want > maxFrames)
                want = maxFrames;
            if (want > left)
                want = static_cast<unsigned int>(left);
            unsigned int wantBytes = want * m_FrameBytes;
            unsigned int got = 0;
            RESULT result = m_Source->Read(m_Buffer + m_Carry, wantBytes - m_Carry, &got);
            got += m_Carry;
            unsigned int whole = got / m_FrameBytes;
            m_Carry = got - whole * m_FrameBytes;
            if (m_Unsigned8)
                for (unsigned int i = 0; i < whole * m_FrameBytes; ++i)
                    m_Buffer[i] ^= 0x80;
            ConvertToFloat(m_Buffer, m_Layout.format, size_t(whole) * channels, out + size_t(*decoded) * channels);
            if (m_Carry)
                std::memmove(m_Buffer, m_Buffer + whole * m_FrameBytes, m_Carry);
            *decoded += whole;
            m_Frame += whole;
            if (result == ERR_NOTREADY)
                return ERR_NOTREADY;
            if (result != OK)
            {
                length = m_Frame; // the bytes end before the header said: what came is the sound
                return ERR_FILE_EOF;
            }
        }
        return OK;
    }
    RESULT Seek(uint64_t frame) override
    {
        if (frame > length)
            return ERR_INVALID_POSITION;
        RESULT result = m_Source->Seek(m_Layout.dataOffset + static_cast<unsigned int>(frame * m_FrameBytes));
        if (result != OK)
            return result;
        m_Frame = frame;
        m_Carry = 0;
        return OK;
    }

private:
    ByteSource* m_Source;
    PcmLayout m_Layout;
    uint8_t* m_Buffer;
    unsigned int m_BufferBytes;
    bool m_Unsigned8;
    unsigned int m_FrameBytes = 0;
    unsigned int m_Carry = 0;
    uint64_t m_Frame = 0;
};
} // namespace

Decoder* CreatePcmDecoder(ByteSource* source, const PcmLayout& layout, unsigned int fileBufferBytes, RESULT* result)
{
    unsigned int frameBytes = static_cast<unsigned int>(layout.channels * BytesPerSample(layout.format));
    if (frameBytes == 0)
    {
        DestroySource(source);
        *result = ERR_FORMAT;
        return nullptr;
    }
    if (fileBufferBytes < frameBytes * 64)
        fileBufferBytes = frameBytes * 64;
    fileBufferBytes -= fileBufferBytes % frameBytes;
    uint8_t* buffer = static_cast<uint8_t*>(Allocate(fileBufferBytes, MEMORY_STREAM_FILE, "pcm stream"));
    Decoder* decoder = buffer ? New<PcmDecoder>(MEMORY_STREAM_FILE, source, layout, buffer, fileBufferBytes,
                                                layout.format == SOUND_FORMAT_PCM8 && !layout.rawSigned8)
                              : nullptr;
    if (!decoder)
    {
        Free(buffer, MEMORY_STREAM_FILE, "pcm stream");
        DestroySource(source);
        *result = ERR_MEMORY;
        return nullptr;
    }
    if (source->Tell() != layout.dataOffset && decoder->Seek(0) != OK)
    {
        DestroyDecoder(decoder);
        *result = ERR_FILE_COULDNOTSEEK;
        return nullptr;
    }
    return decoder;
}

void DestroyDecoder(Decoder* decoder)
{
    if (decoder)
    {
        decoder->~Decoder();
        Free(decoder, MEMORY_STREAM_FILE, "decoder");
    }
}
} // namespace kit
} // namespace FMOD

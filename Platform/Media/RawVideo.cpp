#include "Platform/Media/RawVideo.h"

#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace
{
const char kMagic[13] = {'V', 'o', 'r', 'e', 'l', 'R', 'a', 'w', 'V', 'i', 'd', 'e', 'o'};
const uint32_t kByteOrderMark = 0x01020304u;
const uint32_t kMaxSide = 8192;
const uint32_t kMaxFrames = 1u << 20;
const uint32_t kMaxFrameDuration = 10000000;
const uint32_t kMaxAudioTracks = 16;

uint32_t ReadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
}

bool ParseRawVideoHeader(const uint8_t* data, size_t size, uint64_t fileSize, RawVideoHeader& header,
                         std::string& error)
{
    if (!data || size < kRawVideoHeaderSize || fileSize < kRawVideoHeaderSize)
    {
        error = "truncated header";
        return false;
    }
    if (memcmp(data, kMagic, sizeof(kMagic)) != 0)
    {
        error = "not a raw video file";
        return false;
    }
    if (data[13] != 1 || data[14] != 0 || data[15] != 0)
    {
        error = "unsupported version";
        return false;
    }
    const uint32_t mark = ReadLE32(data + 16);
    if (mark != kByteOrderMark)
    {
        error = mark == 0x04030201u ? "other byte order" : "bad byte-order mark";
        return false;
    }
    RawVideoHeader h;
    h.width = ReadLE32(data + 20);
    h.height = ReadLE32(data + 24);
    h.frameCount = ReadLE32(data + 28);
    h.frameDurationMicroseconds = ReadLE32(data + 32);
    h.audioTrackCount = ReadLE32(data + 36);
    if (h.width < 1 || h.width > kMaxSide || h.height < 1 || h.height > kMaxSide)
    {
        error = "frame size out of range";
        return false;
    }
    if (h.frameCount < 1 || h.frameCount > kMaxFrames)
    {
        error = "frame count out of range";
        return false;
    }
    if (h.frameDurationMicroseconds < 1 || h.frameDurationMicroseconds > kMaxFrameDuration)
    {
        error = "frame duration out of range";
        return false;
    }
    if (h.audioTrackCount > kMaxAudioTracks)
    {
        error = "audio track count out of range";
        return false;
    }
    // Sides and count are bounded above, so the product fits in 64 bits (2^13 * 2^13 * 4 * 2^20).
    const uint64_t expected = uint64_t(kRawVideoHeaderSize) + h.FrameBytes() * h.frameCount;
    if (fileSize != expected)
    {
        error = fileSize < expected ? "truncated frames" : "trailing data";
        return false;
    }
    header = h;
    return true;
}

void EncodeRawVideoHeader(const RawVideoHeader& header, uint8_t out[kRawVideoHeaderSize])
{
    memset(out, 0, kRawVideoHeaderSize);
    memcpy(out, kMagic, sizeof(kMagic));
    out[13] = 1;
    WriteLE32(out + 16, kByteOrderMark);
    WriteLE32(out + 20, header.width);
    WriteLE32(out + 24, header.height);
    WriteLE32(out + 28, header.frameCount);
    WriteLE32(out + 32, header.frameDurationMicroseconds);
    WriteLE32(out + 36, header.audioTrackCount);
}

bool WriteRawVideoFile(const std::string& path, const RawVideoHeader& header,
                       const std::function<void(uint32_t frame, uint8_t* bgra)>& fill)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    uint8_t bytes[kRawVideoHeaderSize];
    EncodeRawVideoHeader(header, bytes);
    bool ok = fwrite(bytes, 1, sizeof(bytes), f) == sizeof(bytes);
    std::vector<uint8_t> frame(size_t(header.FrameBytes()));
    for (uint32_t i = 0; ok && i < header.frameCount; ++i)
    {
        fill(i, frame.data());
        ok = fwrite(frame.data(), 1, frame.size(), f) == frame.size();
    }
    return fclose(f) == 0 && ok;
}

bool RawVideoFile::Open(const std::string& path, std::string& error)
{
    Close();
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
    {
        error = "cannot open the file";
        return false;
    }
    struct stat st;
    uint8_t bytes[kRawVideoHeaderSize];
    const size_t got = fread(bytes, 1, sizeof(bytes), f);
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) ||
        !ParseRawVideoHeader(bytes, got, uint64_t(st.st_size), m_Header, error))
    {
        if (error.empty())
            error = "not a regular file";
        fclose(f);
        return false;
    }
    m_File = f;
    return true;
}

void RawVideoFile::Close()
{
    if (m_File)
        fclose(m_File);
    m_File = nullptr;
    m_Header = RawVideoHeader();
}

CVPixelBuffer* RawVideoFile::ReadFrame(uint32_t index)
{
    if (!m_File || index >= m_Header.frameCount)
        return nullptr;
    CVPixelBuffer* buffer = nullptr;
    if (CVPixelBufferCreate(int(m_Header.width), int(m_Header.height), kCVPixelFormatType_32BGRA, &buffer) !=
        kCVReturnSuccess)
        return nullptr;
    const uint64_t offset = uint64_t(kRawVideoHeaderSize) + m_Header.FrameBytes() * index;
    if (fseeko(m_File, off_t(offset), SEEK_SET) != 0 ||
        fread(buffer->pixels.data(), 1, buffer->pixels.size(), m_File) != buffer->pixels.size())
    {
        CVPixelBufferRelease(buffer);
        return nullptr;
    }
    return buffer;
}

bool IsRawVideoFile(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char magic[sizeof(kMagic)];
    const bool yes = fread(magic, 1, sizeof(magic), f) == sizeof(magic) && memcmp(magic, kMagic, sizeof(kMagic)) == 0;
    fclose(f);
    return yes;
}

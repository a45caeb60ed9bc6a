#pragma once

// The raw video file of the media stand-ins ("VorelRawVideo"): a 40-byte little-endian header,
// then the frames, each width x height 32-bit BGRA pixels, top row first. Real movie formats are
// not decoded. Header:
//    0  char[13]  "VorelRawVideo"
//   13  uint8     version (1)
//   14  uint16    reserved (0)
//   16  uint32    byte-order mark 0x01020304 (a file written with the other byte order is refused)
//   20  uint32    width            1 .. 8192
//   24  uint32    height           1 .. 8192
//   28  uint32    frame count      1 .. 1048576
//   32  uint32    frame duration   microseconds, 1 .. 10,000,000
//   36  uint32    audio tracks     0 .. 16
// The file must hold exactly the frames the header announces. Reading keeps one frame in memory.

#include "Platform/Media/CoreVideo.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

struct RawVideoHeader
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frameCount = 0;
    uint32_t frameDurationMicroseconds = 0;
    uint32_t audioTrackCount = 0;

    uint64_t FrameBytes() const { return uint64_t(width) * height * 4; }
    // Nanoseconds.
    int64_t FrameDuration() const { return int64_t(frameDurationMicroseconds) * 1000; }
    int64_t Duration() const { return FrameDuration() * frameCount; }
};

enum { kRawVideoHeaderSize = 40 };

// Checks the header bytes against the file's size; false with the reason otherwise.
bool ParseRawVideoHeader(const uint8_t* data, size_t size, uint64_t fileSize, RawVideoHeader& header,
                         std::string& error);
void EncodeRawVideoHeader(const RawVideoHeader& header, uint8_t out[kRawVideoHeaderSize]);
// Writes a file whose frame i comes from fill(i, BGRA pixels of width x height).
bool WriteRawVideoFile(const std::string& path, const RawVideoHeader& header,
                       const std::function<void(uint32_t frame, uint8_t* bgra)>& fill);

class RawVideoFile
{
public:
    RawVideoFile() = default;
    ~RawVideoFile() { Close(); }
    RawVideoFile(const RawVideoFile&) = delete;
    RawVideoFile& operator=(const RawVideoFile&) = delete;

    bool Open(const std::string& path, std::string& error);
    void Close();
    bool IsOpen() const { return m_File != nullptr; }
    const RawVideoHeader& GetHeader() const { return m_Header; }
    // A new pixel buffer holding frame index (null past the end or on a read error).
    CVPixelBuffer* ReadFrame(uint32_t index);

private:
    FILE* m_File = nullptr;
    RawVideoHeader m_Header;
};

// True when the path names a file that starts with the raw video magic.
bool IsRawVideoFile(const std::string& path);

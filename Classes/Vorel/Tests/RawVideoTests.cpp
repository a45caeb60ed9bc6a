#include "Platform/Media/RawVideo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <vector>

namespace
{
RawVideoHeader SmallHeader()
{
    RawVideoHeader h;
    h.width = 4;
    h.height = 3;
    h.frameCount = 5;
    h.frameDurationMicroseconds = 40000;
    h.audioTrackCount = 1;
    return h;
}

void PutLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

std::string TempPath(const char* name)
{
    return ::testing::TempDir() + name + std::to_string(getpid());
}
}

// Damaged headers are refused with their reason: nothing is allocated from their numbers.
TEST(RawVideoHeaderCheck, RefusesDamagedHeaders)
{
    struct Case
    {
        const char* name;
        int offset; // -1: no field change
        uint32_t value;
        int64_t sizeChange;
        const char* error;
    };
    const RawVideoHeader good = SmallHeader();
    const uint64_t goodSize = kRawVideoHeaderSize + good.FrameBytes() * good.frameCount;
    const Case cases[] = {
        {"valid", -1, 0, 0, ""},
        {"flipped byte order", 16, 0x04030201u, 0, "other byte order"},
        {"width 2^31", 20, 0x80000000u, 0, "frame size out of range"},
        {"height 2^31", 24, 0x80000000u, 0, "frame size out of range"},
        {"zero width", 20, 0, 0, "frame size out of range"},
        {"frame count 2^31", 28, 0x80000000u, 0, "frame count out of range"},
        {"frame count 2^32-1", 28, 0xFFFFFFFFu, 0, "frame count out of range"},
        {"no frames", 28, 0, 0, "frame count out of range"},
        {"zero duration", 32, 0, 0, "frame duration out of range"},
        {"many audio tracks", 36, 1000, 0, "audio track count out of range"},
        {"more frames than the file holds", 28, 6, 0, "truncated frames"},
        {"last frame cut", -1, 0, -1, "truncated frames"},
        {"trailing bytes", -1, 0, 7, "trailing data"},
        {"bad magic", 0, 0x6c726f57u, 0, "not a raw video file"},
        {"version 2", 12, 0x0202026fu, 0, "unsupported version"},
    };
    for (const Case& c : cases)
    {
        uint8_t bytes[kRawVideoHeaderSize];
        EncodeRawVideoHeader(good, bytes);
        if (c.offset >= 0)
            PutLE32(bytes + c.offset, c.value);
        RawVideoHeader parsed;
        std::string error;
        const bool ok = ParseRawVideoHeader(bytes, sizeof(bytes), uint64_t(int64_t(goodSize) + c.sizeChange), parsed,
                                            error);
        EXPECT_EQ(*c.error == 0, ok) << c.name;
        EXPECT_EQ(c.error, ok ? std::string() : error) << c.name;
    }
    // Every truncation of the header.
    uint8_t bytes[kRawVideoHeaderSize];
    EncodeRawVideoHeader(good, bytes);
    for (size_t size = 0; size < kRawVideoHeaderSize; ++size)
    {
        RawVideoHeader parsed;
        std::string error;
        EXPECT_FALSE(ParseRawVideoHeader(bytes, size, size, parsed, error)) << size;
        EXPECT_EQ("truncated header", error);
    }
}

TEST(RawVideoFileRead, FramesRoundTripAndBadFilesAreRefused)
{
    const RawVideoHeader header = SmallHeader();
    const std::string path = TempPath("raw-video-");
    ASSERT_TRUE(WriteRawVideoFile(path, header, [](uint32_t frame, uint8_t* bgra) {
        for (int i = 0; i < 4 * 3 * 4; ++i)
            bgra[i] = uint8_t(frame * 16 + i);
    }));
    EXPECT_TRUE(IsRawVideoFile(path));
    RawVideoFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, error)) << error;
    EXPECT_EQ(200000000, file.GetHeader().Duration());
    for (uint32_t frame : {4u, 0u, 2u})
    {
        CVPixelBuffer* buffer = file.ReadFrame(frame);
        ASSERT_NE(nullptr, buffer);
        EXPECT_EQ(4, buffer->width);
        EXPECT_EQ(uint8_t(frame * 16 + 5), buffer->pixels[5]);
        CVPixelBufferRelease(buffer);
    }
    EXPECT_EQ(nullptr, file.ReadFrame(5));
    file.Close();

    // Cut the last byte: the header no longer matches the file.
    ASSERT_EQ(0, truncate(path.c_str(), off_t(kRawVideoHeaderSize + header.FrameBytes() * 5 - 1)));
    EXPECT_FALSE(file.Open(path, error));
    EXPECT_EQ("truncated frames", error);
    EXPECT_FALSE(file.Open(path + ".missing", error));
    EXPECT_FALSE(IsRawVideoFile(path + ".missing"));
    unlink(path.c_str());
}

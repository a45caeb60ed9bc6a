#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"

#include <gtest/gtest.h>

namespace
{
VertexBufferData TwoStreams(std::vector<uint8_t>& bytes, int vertexCount)
{
    VertexBufferData data = {};
    data.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    data.channels[kShaderChannelColor] = ChannelInfo{1, 0, kChannelFormatColor, 4};
    data.streams[0] = StreamInfo{1u << kShaderChannelVertex, 0, 0, 12, 0};
    data.streams[1] = StreamInfo{1u << kShaderChannelColor, (uint32_t)(12 * vertexCount), 0, 4, 0};
    bytes.resize((size_t)16 * vertexCount);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (uint8_t)i;
    data.buffer = bytes.data();
    data.bufferSize = (int)bytes.size();
    data.vertexCount = vertexCount;
    return data;
}
} // namespace

TEST(BufferedVBO, TwoStreamLayoutAndCopy)
{
    std::vector<uint8_t> bytes;
    const VertexBufferData data = TwoStreams(bytes, 3);
    std::vector<std::string> log;
    RecordingVBO vbo(log);
    vbo.BufferAllVertexData(data);
    EXPECT_EQ(0u, vbo.GetBufferedStream(0).offset);
    EXPECT_EQ(48u, vbo.GetBufferedStream(1).offset);
    EXPECT_EQ(64u, vbo.GetVertexDataSize());
    EXPECT_EQ(80u, vbo.GetAllocatedSize());
    EXPECT_EQ(0, memcmp(vbo.GetVertexData(), bytes.data(), 36));
    EXPECT_EQ(0, memcmp(vbo.GetVertexData() + 48, bytes.data() + 36, 12));

    uint32_t stride = 0;
    EXPECT_EQ(vbo.GetVertexData() + 48, vbo.GetChannelDataAndStride(kShaderChannelColor, stride));
    EXPECT_EQ(4u, stride);
    EXPECT_EQ(nullptr, vbo.GetChannelDataAndStride(kShaderChannelNormal, stride));
    EXPECT_EQ(0u, stride);
}

TEST(BufferedVBO, EmptyStreamsTakeNoRoomAndSmallerCountsReallocate)
{
    std::vector<std::string> log;
    RecordingVBO vbo(log);
    VertexBufferData none = {};
    vbo.BufferAllVertexData(none);
    EXPECT_EQ(0u, vbo.GetVertexDataSize());
    EXPECT_EQ(16u, vbo.GetAllocatedSize());

    std::vector<uint8_t> bytes;
    VertexBufferData data = TwoStreams(bytes, 3);
    data.streams[1].channelMask = 0; // a stream with mask 0 takes no room
    vbo.BufferAllVertexData(data);
    EXPECT_EQ(48u, vbo.GetVertexDataSize());
    EXPECT_EQ(64u, vbo.GetAllocatedSize());
    EXPECT_EQ(0u, vbo.GetBufferedStream(1).channelMask);

    data = TwoStreams(bytes, 2);
    vbo.BufferAllVertexData(data);
    EXPECT_EQ(2, vbo.GetVertexCount());
    EXPECT_EQ(32u + 16u + 16u, vbo.GetAllocatedSize()); // 24 -> 32, 8 -> 16, plus the spare bytes
    EXPECT_EQ((int)vbo.GetAllocatedSize(), vbo.GetRuntimeMemorySize());
    vbo.UnloadSourceVertices();
    EXPECT_EQ(0, vbo.GetRuntimeMemorySize());
    EXPECT_EQ(nullptr, vbo.GetVertexData());
}

TEST(BufferedVBO, MappingNeedsAMappableMode)
{
    std::vector<std::string> log;
    RecordingVBO vbo(log);
    std::vector<uint8_t> bytes;
    vbo.SetVertexStreamMode(1, kStreamModeDynamic);
    vbo.UpdateVertexData(TwoStreams(bytes, 3));
    VertexStreamData out = {};
    EXPECT_FALSE(vbo.MapVertexStream(out, 0));
    EXPECT_FALSE(vbo.IsVertexStreamMapped(0));
    ASSERT_TRUE(vbo.MapVertexStream(out, 1));
    EXPECT_TRUE(vbo.IsVertexStreamMapped(1));
    EXPECT_EQ(4, out.stride);
    EXPECT_EQ(3, out.vertexCount);
    EXPECT_EQ(vbo.GetVertexData() + 48, out.buffer);
    vbo.UnmapVertexStream(1);
    EXPECT_FALSE(vbo.IsVertexStreamMapped(1));
    EXPECT_TRUE(vbo.HasStreamWithMode(kStreamModeDynamic));
    EXPECT_FALSE(vbo.HasStreamWithMode(kStreamModeMappable));
}

TEST(VertexBufferHelpers, QuadConversionIsBoundedByTheOutput)
{
    const uint16_t quads[20] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    uint16_t out[16];
    std::fill(std::begin(out), std::end(out), 0xFFFF);
    ConvertQuadIndicesToTriangles(out, 24, quads, 5);
    const uint16_t expected[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(0, memcmp(expected, out, sizeof(expected)));
    for (int i = 12; i < 16; ++i)
        EXPECT_EQ(0xFFFF, out[i]);

    EXPECT_EQ(24u, GetDynamicChunkStride((1u << kShaderChannelVertex) | (1u << kShaderChannelColor) |
                                          (1u << kShaderChannelTexCoord0)));
    EXPECT_EQ(kChannelFormatColor, GetDynamicChannelFormat(kShaderChannelColor));
    EXPECT_EQ(4, GetDynamicChannelDimension(kShaderChannelTangent));
}

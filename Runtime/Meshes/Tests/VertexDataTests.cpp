#include "Runtime/Meshes/VertexData.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
struct LayoutCase
{
    const char* name;
    uint32_t mask;
    const VertexStreamsLayout* streams;
    const VertexChannelsLayout* formats;
    uint32_t vertices;
    // expected: per channel (stream, offset) or stream 255 for absent; per stream (offset, stride)
    int channelStream[6];
    int channelOffset[6];
    int streamOffset[2];
    int streamStride[2];
    uint32_t dataSize;
};

class VertexLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(VertexLayoutTest, LaysOutChannelsAndStreams)
{
    const LayoutCase& c = GetParam();
    VertexData data;
    data.UpdateStreams(c.mask, c.vertices, *c.streams, *c.formats);
    for (int ch = 0; ch < kVertexChannelCount; ++ch)
    {
        SCOPED_TRACE(ch);
        if (c.channelStream[ch] == 255)
        {
            EXPECT_FALSE(data.HasChannel(ch));
            EXPECT_EQ(0u, data.GetChannel(ch).stream | data.GetChannel(ch).offset | data.GetChannel(ch).format);
            continue;
        }
        ASSERT_TRUE(data.HasChannel(ch));
        EXPECT_EQ(c.channelStream[ch], data.GetChannel(ch).stream);
        EXPECT_EQ(c.channelOffset[ch], data.GetChannel(ch).offset);
    }
    for (int s = 0; s < 2; ++s)
    {
        EXPECT_EQ((uint32_t)c.streamOffset[s], data.GetStream(s).offset) << s;
        EXPECT_EQ(c.streamStride[s], data.GetStream(s).stride) << s;
    }
    EXPECT_EQ(0u, data.GetStream(2).channelMask | data.GetStream(3).channelMask);
    EXPECT_EQ(c.dataSize, data.GetDataSize());
}

const int X = 255;
INSTANTIATE_TEST_SUITE_P(
    Tables, VertexLayoutTest,
    ::testing::Values(
        LayoutCase{"AllSingleFloat", 0x3F, &StreamsSingle, &ChannelFormatsFloat, 10, {0, 0, 0, 0, 0, 0},
                   {0, 12, 24, 28, 36, 44}, {0, 0}, {60, 0}, 600},
        LayoutCase{"AllSkinnedFloat", 0x3F, &StreamsSkinned, &ChannelFormatsFloat, 10, {0, 0, 1, 1, 1, 0},
                   {0, 12, 0, 4, 12, 24}, {0, 400}, {40, 20}, 600},
        LayoutCase{"SkinnedThreeVertices", 0x3F, &StreamsSkinned, &ChannelFormatsFloat, 3, {0, 0, 1, 1, 1, 0},
                   {0, 12, 0, 4, 12, 24}, {0, 128}, {40, 20}, 188},
        LayoutCase{"VertexUV2Half", 0x11, &StreamsSingle, &ChannelFormatsHalf, 4, {0, X, X, X, 0, X},
                   {0, 0, 0, 0, 12, 0}, {0, 0}, {16, 0}, 64},
        LayoutCase{"UnplacedBitAbsent", 0x41 | 0x80, &StreamsSingle, &ChannelFormatsFloat, 2, {0, X, X, X, X, X},
                   {0, 0, 0, 0, 0, 0}, {0, 0}, {12, 0}, 24}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

void FillPattern(VertexData& data)
{
    for (uint32_t i = 0; i < data.GetDataSize(); ++i)
        data.GetDataPtr()[i] = (uint8_t)(i * 7 + 3);
}

std::vector<uint8_t> ChannelBytes(const VertexData& data, int channel, uint32_t count)
{
    std::vector<uint8_t> bytes;
    const ChannelInfo& info = data.GetChannel(channel);
    const size_t size = (size_t)GetVertexFormatSize(info.format) * info.dimension;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* p = data.GetChannelPointer(channel) + i * data.GetChannelStride(channel);
        bytes.insert(bytes.end(), p, p + size);
    }
    return bytes;
}

struct ResizeCase
{
    const char* name;
    const VertexStreamsLayout* streams;
};

class VertexResizeTest : public ::testing::TestWithParam<ResizeCase>
{
};

TEST_P(VertexResizeTest, GrowingKeepsTheFirstVerticesOfEveryChannel)
{
    VertexData data;
    data.Resize(10, 0x3F, *GetParam().streams, ChannelFormatsFloat);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(data.GetDataPtr()) % 32);
    FillPattern(data);
    std::vector<std::vector<uint8_t>> before;
    for (int c = 0; c < kVertexChannelCount; ++c)
        before.push_back(ChannelBytes(data, c, 10));
    const StreamInfo stream1 = data.GetStream(1);
    data.Resize(20, 0x3F, *GetParam().streams, ChannelFormatsFloat);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(data.GetDataPtr()) % 32);
    for (int c = 0; c < kVertexChannelCount; ++c)
        EXPECT_EQ(before[c], ChannelBytes(data, c, 10)) << c;
    if (stream1.channelMask)
    {
        EXPECT_NE(stream1.offset, data.GetStream(1).offset);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, VertexResizeTest,
                         ::testing::Values(ResizeCase{"Single", &StreamsSingle}, ResizeCase{"Skinned", &StreamsSkinned}),
                         [](const ::testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.name); });

// The decoding of Python's struct format "e" for every half bit pattern, as float bit patterns.
std::vector<uint32_t> PythonHalfTable()
{
    const char* script =
        "import struct,sys\n"
        "out=[]\n"
        "for h in range(65536):\n"
        "    f=struct.unpack('<e',struct.pack('<H',h))[0]\n"
        "    out.append('%08x'%struct.unpack('<I',struct.pack('<f',f))[0])\n"
        "sys.stdout.write('\\n'.join(out))\n";
    const std::string command = std::string(VOREL_PYTHON) + " -c \"$VOREL_HALF_SCRIPT\"";
    setenv("VOREL_HALF_SCRIPT", script, 1);
    std::vector<uint32_t> table;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return table;
    unsigned value = 0;
    while (fscanf(pipe, "%x", &value) == 1)
        table.push_back(value);
    pclose(pipe);
    return table;
}

TEST(VertexConversionTest, HalfToFloatEqualsPythonForEveryBitPattern)
{
    const std::vector<uint32_t> expected = PythonHalfTable();
    ASSERT_EQ(65536u, expected.size());
    for (uint32_t h = 0; h < 65536; ++h)
    {
        const float f = HalfToFloat((uint16_t)h);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        const bool isNaN = ((h >> 10) & 0x1F) == 0x1F && (h & 0x3FF) != 0;
        if (isNaN)
        {
            // NaNs stay NaNs with their sign (Python may quieten the payload).
            EXPECT_TRUE(std::isnan(f)) << h;
            EXPECT_EQ(expected[h] >> 31, bits >> 31) << h;
        }
        else
            ASSERT_EQ(expected[h], bits) << "half 0x" << std::hex << h;
    }
}

TEST(VertexConversionTest, SignedBytesDecodeAsSignedNormalised)
{
    EXPECT_EQ(1.0f, SignedByteToFloat(127));
    EXPECT_EQ(-1.0f, SignedByteToFloat(-127));
    EXPECT_EQ(-1.0f, SignedByteToFloat(-128));
    EXPECT_EQ(0.0f, SignedByteToFloat(0));
    EXPECT_FLOAT_EQ(64.0f / 127.0f, SignedByteToFloat(64));
    EXPECT_FLOAT_EQ(-104.0f / 127.0f, SignedByteToFloat(-104));
}

TEST(VertexConversionTest, HalfDimensionFourIntoFloatDimensionThreeKeepsThreeComponents)
{
    VertexData data;
    data.Resize(2, 0x03, StreamsSingle, ChannelFormatsHalf);
    const uint16_t halves[2][4] = {{0x3C00, 0xC000, 0x3800, 0x7C00}, {0x0000, 0x8000, 0x4200, 0x3C00}};
    for (int i = 0; i < 2; ++i)
        std::memcpy(data.GetChannelPointer(1) + i * data.GetChannelStride(1), halves[i], 8);
    data.Resize(2, 0x03, StreamsSingle, ChannelFormatsFloat);
    ASSERT_EQ(kChannelFormatFloat, data.GetChannel(1).format);
    const float* n0 = reinterpret_cast<const float*>(data.GetChannelPointer(1));
    EXPECT_EQ(1.0f, n0[0]);
    EXPECT_EQ(-2.0f, n0[1]);
    EXPECT_EQ(0.5f, n0[2]);
    const float* n1 = reinterpret_cast<const float*>(data.GetChannelPointer(1) + data.GetChannelStride(1));
    EXPECT_TRUE(std::signbit(n1[1]));
    EXPECT_EQ(3.0f, n1[2]);
}

TEST(VertexConversionTest, FloatToHalfIsRefusedOnceAndLeavesTheDestination)
{
    VertexData source, dest;
    source.Resize(3, 0x03, StreamsSingle, ChannelFormatsFloat);
    dest.Resize(3, 0x03, StreamsSingle, ChannelFormatsHalf);
    std::memset(source.GetDataPtr(), 0x11, source.GetDataSize());
    std::memset(dest.GetDataPtr(), 0x5A, dest.GetDataSize());
    LogRecorder log;
    VertexData::CopyChannels(3, 0x03, source, dest);
    EXPECT_EQ(1u, log.Count("Unsupported conversion of vertex formats"));
    for (uint32_t i = 0; i < 3; ++i)
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(0x5A, dest.GetChannelPointer(1)[i * dest.GetChannelStride(1) + k]);
    // The position channel (float on both sides) was copied.
    EXPECT_EQ(0x11, dest.GetChannelPointer(0)[0]);
}

TEST(VertexDataTest, BufferIsAlignedPaddedAndLabelled)
{
    VertexData data;
    EXPECT_EQ(nullptr, data.GetDataPtr());
    data.Resize(7, 0x09, StreamsSingle, ChannelFormatsFloat);
    EXPECT_EQ(7u * 20u, data.GetDataSize());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(data.GetDataPtr()) % 32);
    // The 16 spare bytes are writable (the vector kernels read them).
    std::memset(data.GetDataPtr(), 0, data.GetDataSize() + 16);
    EXPECT_TRUE(data.ConformsToStreams(StreamsSingle));
    EXPECT_TRUE(data.ConformsToStreams(StreamsSkinned) == false);
    EXPECT_TRUE(data.ConformsToFormats(ChannelFormatsFloat));
    EXPECT_FALSE(data.ConformsToFormats(ChannelFormatsHalf));
}
} // namespace

// ------------------------------------------------------------------ byte decoding against Mesa

#include "Runtime/GfxDevice/TestSupport/GLTestContext.h"

#include <GLES3/gl3.h>

namespace
{
// Mesa's decoding of all 256 normalised GL_BYTE values, captured with transform feedback.
bool CaptureMesaByteDecoding(std::vector<float>& out, std::string& error)
{
    const char* vertex = "#version 300 es\nin vec4 value;\nout vec4 decoded;\n"
                         "void main() { decoded = value; gl_Position = vec4(0.0); gl_PointSize = 1.0; }\n";
    const char* fragment = "#version 300 es\nprecision mediump float;\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n";
    auto compile = [&error](GLenum kind, const char* text) {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok)
            error = "compile failed";
        return shader;
    };
    const GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, vertex));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragment));
    const char* varyings[1] = {"decoded"};
    glTransformFeedbackVaryings(program, 1, varyings, GL_INTERLEAVED_ATTRIBS);
    glBindAttribLocation(program, 0, "value");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked || !error.empty())
        return false;
    std::vector<int8_t> bytes(256);
    for (int i = 0; i < 256; ++i)
        bytes[i] = (int8_t)(i - 128);
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, 256, bytes.data(), GL_STATIC_DRAW);
    glVertexAttribPointer(0, 4, GL_BYTE, GL_TRUE, 4, nullptr);
    glEnableVertexAttribArray(0);
    glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffers[1]);
    glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, 256 * sizeof(float), nullptr, GL_STATIC_READ);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffers[1]);
    glUseProgram(program);
    glEnable(GL_RASTERIZER_DISCARD);
    glBeginTransformFeedback(GL_POINTS);
    glDrawArrays(GL_POINTS, 0, 64);
    glEndTransformFeedback();
    glDisable(GL_RASTERIZER_DISCARD);
    const void* mapped = glMapBufferRange(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 256 * sizeof(float), GL_MAP_READ_BIT);
    if (mapped)
        out.assign(static_cast<const float*>(mapped), static_cast<const float*>(mapped) + 256);
    glUnmapBuffer(GL_TRANSFORM_FEEDBACK_BUFFER);
    glDisableVertexAttribArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    glDeleteBuffers(2, buffers);
    glUseProgram(0);
    glDeleteProgram(program);
    return mapped != nullptr && glGetError() == GL_NO_ERROR;
}

TEST(VertexConversionTest, ByteDecodingEqualsMesaForEveryValue)
{
    GLTestContext context;
    std::string error;
    if (!context.Create(3, error))
        GTEST_SKIP() << "no GL ES 3 context: " << error;
    std::vector<float> mesa;
    ASSERT_TRUE(CaptureMesaByteDecoding(mesa, error)) << error;
    ASSERT_EQ(256u, mesa.size());
    // The same bytes through a byte-to-float channel conversion.
    VertexData bytes, floats;
    bytes.Resize(64, 0x03, StreamsSingle, ChannelFormatsByte);
    for (int i = 0; i < 64; ++i)
        for (int k = 0; k < 4; ++k)
            bytes.GetChannelPointer(1)[i * bytes.GetChannelStride(1) + k] = (uint8_t)(4 * i + k - 128);
    VertexChannelsLayout wide = ChannelFormatsFloat;
    wide.channels[kVertexChannelNormal].dimension = 4;
    floats.Resize(64, 0x03, StreamsSingle, wide);
    VertexData::CopyChannels(64, 0x02, bytes, floats);
    for (int i = 0; i < 256; ++i)
    {
        const float ours = reinterpret_cast<const float*>(floats.GetChannelPointer(1) + (i / 4) * floats.GetChannelStride(1))[i % 4];
        ASSERT_EQ(mesa[i], ours) << "byte " << i - 128;
        ASSERT_EQ(SignedByteToFloat((int8_t)(i - 128)), ours);
    }
    context.Destroy();
}
} // namespace

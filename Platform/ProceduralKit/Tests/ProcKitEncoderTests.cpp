#include <gtest/gtest.h>

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Platform/ProceduralKit/Tests/ProcKitTestSupport.h"
#include "Runtime/GfxDevice/TestSupport/GLTestContext.h"
#include "Runtime/Textures/DecompressNativeTexture.h"

namespace
{
const int kSize = 64;

struct EncoderCase
{
    const char* name;
    uint32_t format;
    GLenum glFormat; // 0: decoded by the engine's PVRTC decoder
    const char* generator;
    int channels; // compared channels (3: alpha left out)
    int tolerance;
    // Pixels this close to the left and right edges are left out: PVRTC decoding blends a block
    // with its neighbours, wrapping around the image, and a gradient does not tile.
    int border;
};

// Draws a texture texel by texel into the context's RGBA8 target, as Mesa decodes it.
class MesaDecoder
{
public:
    bool Create(std::string& error)
    {
        if (!m_Context.Create(3, error))
            return false;
        const char* vs = "#version 300 es\nvoid main() { vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), "
                         "float((gl_VertexID & 2) * 2 - 1)); gl_Position = vec4(p, 0.0, 1.0); }\n";
        const char* fs = "#version 300 es\nprecision highp float; uniform highp sampler2D tex; out highp vec4 color;\n"
                         "void main() { color = texelFetch(tex, ivec2(gl_FragCoord.xy), 0); }\n";
        m_Program = glCreateProgram();
        for (int i = 0; i < 2; ++i)
        {
            GLuint shader = glCreateShader(i ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
            const char* text = i ? fs : vs;
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(m_Program, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(m_Program);
        GLint linked = 0;
        glGetProgramiv(m_Program, GL_LINK_STATUS, &linked);
        glGenTextures(1, &m_Texture);
        glGenVertexArrays(1, &m_VertexArray);
        return linked != 0;
    }
    ~MesaDecoder()
    {
        if (!m_Context.IsCreated())
            return;
        glDeleteTextures(1, &m_Texture);
        glDeleteVertexArrays(1, &m_VertexArray);
        glDeleteProgram(m_Program);
    }
    bool HasExtension(const char* name)
    {
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i)
            if (std::string(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)))) == name)
                return true;
        return false;
    }
    // Top rows first, as the kit writes them (row y of the texture is fragment row y).
    std::vector<uint8_t> Decode(GLenum format, const void* blocks, size_t bytes)
    {
        glBindTexture(GL_TEXTURE_2D, m_Texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, format, kSize, kSize, 0, GLsizei(bytes), blocks);
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
        m_Context.BindFramebuffer();
        glViewport(0, 0, kSize, kSize);
        glDisable(GL_BLEND);
        glUseProgram(m_Program);
        glUniform1i(glGetUniformLocation(m_Program, "tex"), 0);
        glBindVertexArray(m_VertexArray);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 3);
        return m_Context.ReadPixels(0, 0, kSize, kSize);
    }

private:
    GLTestContext m_Context;
    GLuint m_Program = 0, m_Texture = 0, m_VertexArray = 0;
};

class ProcKitEncoders : public ProcKitFixture, public ::testing::WithParamInterface<EncoderCase> {};

TEST_P(ProcKitEncoders, DecodeCloseToTheRGBA8Output)
{
    const EncoderCase& c = GetParam();
    std::string text = std::string("prototype E\ninput 1 $outputsize int2 6 6 0 0\ninput 2 $randomseed int 7 0 0 0\noutput 9 0 ") + c.generator + "\n";
    std::vector<uint8_t> package = CompileOrFail(text);
    ASSERT_EQ(0, ProcKitLinkerPushPackage(linker, package.data(), package.size()));
    ProcKitChannelBlock block = {{{9, 0, 0, 0}, {9, 1, 0, 0}, {9, 2, 0, 0}, {9, 3, 0, 0}}, 0};
    uint32_t plain = 0, encoded = 0;
    ASSERT_EQ(0, ProcKitLinkerShuffleOutput(linker, &plain, kProcKitRGBA8, 1, 2, &block));
    ASSERT_EQ(0, ProcKitLinkerShuffleOutput(linker, &encoded, c.format, 0, 2, &block));
    ASSERT_EQ(0, ProcKitLinkerSelectOutputs(linker, 1, 9));
    const void* bytes;
    size_t size;
    ASSERT_EQ(0, ProcKitLinkerLink(linker, &bytes, &size));
    ASSERT_EQ(0, ProcKitHandleInit(&handle, context, bytes, size, 0));
    Compute({plain, encoded});
    ASSERT_EQ(2u, recorder.images.size());
    const ProcKitImage& reference = recorder.images[0];
    const ProcKitImage& image = recorder.images[1];
    EXPECT_EQ(c.format, image.format);
    EXPECT_EQ(0, image.mipCount);

    std::vector<uint8_t> decoded;
    if (c.glFormat == 0)
    {
        decoded.resize(kSize * kSize * 4);
        DecompressPVRTC(static_cast<const uint8_t*>(image.data), kSize, kSize, 4, kSize, decoded.data());
    }
    else
    {
        MesaDecoder mesa;
        std::string error;
        if (!mesa.Create(error))
            GTEST_SKIP() << "no ES 3 context: " << error;
        if (c.glFormat != GL_COMPRESSED_RGB8_ETC2 && !mesa.HasExtension("GL_EXT_texture_compression_s3tc"))
            GTEST_SKIP() << "Mesa lacks S3TC";
        // ETC1 blocks are ETC2 RGB8 blocks; level 0 only.
        decoded = mesa.Decode(c.glFormat, image.data, (c.format == kProcKitDXT5 ? 16 : 8) * (kSize / 4) * (kSize / 4));
    }
    int worst = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = c.border; x < kSize - c.border; ++x)
            for (int ch = 0; ch < c.channels; ++ch)
            {
                size_t i = 4 * (size_t(y) * kSize + x) + ch;
                worst = std::max(worst, std::abs(int(decoded[i]) - int(static_cast<const uint8_t*>(reference.data)[i])));
            }
    std::printf("%s: largest channel error %d\n", c.name, worst);
    EXPECT_LE(worst, c.tolerance);
}

const char* const kGradient = "gradient 0.1,0.8,0.3,1 0.9,0.2,0.6,0.4";
const char* const kNoise = "noise 0.2,0.3,0.1,1 0.6,0.7,0.5,1 4";

INSTANTIATE_TEST_SUITE_P(Formats, ProcKitEncoders, ::testing::Values(
    EncoderCase{"DXT1Gradient", kProcKitDXT1, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, kGradient, 3, 8, 0},
    EncoderCase{"DXT1Noise", kProcKitDXT1, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, kNoise, 3, 8, 0},
    EncoderCase{"DXT5Gradient", kProcKitDXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, kGradient, 4, 8, 0},
    EncoderCase{"DXT5Noise", kProcKitDXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, kNoise, 4, 8, 0},
    EncoderCase{"ETC1Gradient", kProcKitETC1, GL_COMPRESSED_RGB8_ETC2, kGradient, 3, 8, 0},
    EncoderCase{"ETC1Noise", kProcKitETC1, GL_COMPRESSED_RGB8_ETC2, kNoise, 3, 8, 0},
    EncoderCase{"PVRTCGradient", kProcKitPVRTC4, 0, "gradient 0.1,0.8,0.3,1 0.9,0.2,0.6,1", 4, 16, 2},
    EncoderCase{"PVRTCNoise", kProcKitPVRTC4, 0, kNoise, 4, 16, 0}),
    [](const ::testing::TestParamInfo<EncoderCase>& info) { return std::string(info.param.name); });

TEST_F(ProcKitFixture, MipChainSizesFollowTheFormat)
{
    std::vector<uint8_t> package = CompileOrFail("prototype M\ninput 1 $outputsize int2 4 3 0 0\noutput 9 0 uniform 0.5,0.5,0.5,1\n");
    ASSERT_EQ(0, ProcKitLinkerPushPackage(linker, package.data(), package.size()));
    ProcKitChannelBlock block = {{{9, 0, 0, 0}, {9, 1, 0, 0}, {9, 2, 0, 0}, {9, 3, 0, 0}}, 0};
    uint32_t full = 0, two = 0;
    ASSERT_EQ(0, ProcKitLinkerShuffleOutput(linker, &full, kProcKitDXT5, 0, 2, &block));
    ASSERT_EQ(0, ProcKitLinkerShuffleOutput(linker, &two, kProcKitETC1, 2, 2, &block));
    ASSERT_EQ(0, ProcKitLinkerSelectOutputs(linker, 1, 9));
    const void* bytes;
    size_t size;
    ASSERT_EQ(0, ProcKitLinkerLink(linker, &bytes, &size));
    ASSERT_EQ(0, ProcKitHandleInit(&handle, context, bytes, size, 0));
    Compute({full, two});
    ASSERT_EQ(2u, recorder.images.size());
    EXPECT_EQ(0, recorder.images[0].mipCount);
    EXPECT_EQ(2, recorder.images[1].mipCount);
    // 16 x 8 DXT5 full chain: 8, 2, 1, 1, 1 blocks of 16 bytes; the uniform grey decodes exactly
    // in every block's colour end points.
    const uint8_t* dxt5 = static_cast<const uint8_t*>(recorder.images[0].data);
    for (int b = 0; b < 13; ++b)
        EXPECT_EQ(dxt5[8], dxt5[16 * b + 8]) << b;
}
} // namespace

// ES 3.0 texture upload on a level-3 Mesa context: every path (native, converted, compressed,
// decoded in software) uploads a texture that is sampled into a framebuffer and read back against
// the source pixels; mip skipping, colour spaces, cubes, 3D textures, sub-rectangles, warnings and
// the refusals of short data and of formats without a table row.
#include "Runtime/GfxDevice/GLES/ES30/TextureUploadGLES30.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/GLESCaps.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESCallLayers.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/GLES/Tests/GLESTestHelpers.h"
#include "Runtime/GfxDevice/GLES/Tests/GLESTextureFormatCases.h"
#include "Runtime/Textures/DecompressNativeTexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Textures/TextureFormat.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
const char* kVertex = "#version 300 es\n"
                      "out vec2 uv;\n"
                      "void main() {\n"
                      "  vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
                      "  uv = p; gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
                      "}\n";
const char* kFragment2D = "#version 300 es\nprecision highp float;\nin vec2 uv;\nuniform sampler2D t;\n"
                          "out vec4 c;\nvoid main() { c = texture(t, uv); }\n";
const char* kFragment3D = "#version 300 es\nprecision highp float;\nprecision highp sampler3D;\nin vec2 uv;\n"
                          "uniform sampler3D t;\nuniform float layer;\nout vec4 c;\n"
                          "void main() { c = texture(t, vec3(uv, layer)); }\n";
const char* kFragmentCube = "#version 300 es\nprecision highp float;\nin vec2 uv;\nuniform samplerCube t;\n"
                            "uniform vec3 axis;\nout vec4 c;\n"
                            "void main() { c = texture(t, axis + vec3(0.0, (uv - 0.5) * 0.2)); }\n";

enum { kTargetSize = 16 };

class GLES30TextureUploadTest : public GLESContextTest
{
protected:
    bool Start()
    {
        if (!CreateContext(3))
            return false;
        GetGraphicsCaps() = GraphicsCaps();
        {
            LogRecorder quiet(LogRecorder::kConsole);
            DetectGles30Caps(GetGraphicsCaps());
        }
        GetGraphicsCaps().gles.hasProgramBinaryCache = false;
        state.reset(new DeviceStateGLES20);
        ResetDeviceStateCacheGLES(*state);
        ResetTextureUploadWarningsGLES30();
        std::string error;
        program2D = CompileTestProgram(kVertex, kFragment2D, error);
        program3D = CompileTestProgram(kVertex, kFragment3D, error);
        programCube = CompileTestProgram(kVertex, kFragmentCube, error);
        EXPECT_NE(0u, program2D * program3D * programCube) << error;
        return target.Create(kTargetSize, kTargetSize);
    }
    void TearDown() override
    {
        for (TextureID id : textures)
        {
            GLuint name = (GLuint)GLTextureNameMap::Find(id);
            if (name)
                glDeleteTextures(1, &name);
            GetMemoryManager().UnregisterExternalAllocation(id);
        }
        glUseProgram(0);
        glDeleteProgram(program2D);
        glDeleteProgram(program3D);
        glDeleteProgram(programCube);
        target.Destroy();
        state.reset();
        GLTextureNameMap::Clear();
        GetGraphicsCaps() = GraphicsCaps();
        GetGles2ExtensionFunctions().Clear();
        GetGles3ExtensionFunctions().Clear();
        SetCurrentGlesExtensions(nullptr);
        GLESContextTest::TearDown();
    }

    TextureID NewTexture()
    {
        static TextureID next = 0x7000;
        textures.push_back(++next);
        return next;
    }

    int64_t Upload2D(TextureID id, const std::vector<uint8_t>& data, int width, int height, int format,
                     int mips = 1, int skip = 0, int colorSpace = 0)
    {
        return UploadTexture2DGLES30(*state, this, id, kTexDim2D, data.data(), (int64_t)data.size(), width, height,
                                     format, mips, skip, colorSpace);
    }

    // Samples the texture over the whole target with nearest filtering; answers the bottom-up
    // RGBA8 pixels of the target. The upload code's binding mirror is reset afterwards.
    std::vector<uint8_t> Sample(TextureID id, GLenum kind = GL_TEXTURE_2D, float coordinate = 0.0f, int axis = 0)
    {
        target.Bind();
        glClearColor(0.2f, 0.4f, 0.6f, 0.8f);
        glClear(GL_COLOR_BUFFER_BIT);
        const GLuint program = kind == GL_TEXTURE_3D ? program3D : kind == GL_TEXTURE_CUBE_MAP ? programCube : program2D;
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(kind, (GLuint)GLTextureNameMap::Find(id));
        glTexParameteri(kind, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(kind, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(kind, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(kind, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glUniform1i(glGetUniformLocation(program, "t"), 0);
        if (kind == GL_TEXTURE_3D)
            glUniform1f(glGetUniformLocation(program, "layer"), coordinate);
        if (kind == GL_TEXTURE_CUBE_MAP)
        {
            float v[3] = {0, 0, 0};
            v[axis / 2] = axis % 2 ? -1.0f : 1.0f;
            glUniform3fv(glGetUniformLocation(program, "axis"), 1, v);
        }
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindTexture(kind, 0);
        std::vector<uint8_t> pixels((size_t)kTargetSize * kTargetSize * 4);
        glReadPixels(0, 0, kTargetSize, kTargetSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        ResetDeviceStateCacheGLES(*state);
        return pixels;
    }
    // Texel (i % columns, i / columns) of a texture of that many columns and rows, as sampled.
    static const uint8_t* Texel(const std::vector<uint8_t>& pixels, int i, int columns = 2, int rows = 2)
    {
        const int x = (2 * (i % columns) + 1) * kTargetSize / (2 * columns);
        const int y = (2 * (i / columns) + 1) * kTargetSize / (2 * rows);
        return &pixels[((size_t)y * kTargetSize + x) * 4];
    }

    std::unique_ptr<DeviceStateGLES20> state;
    GLESTestTarget target;
    GLuint program2D = 0, program3D = 0, programCube = 0;
    std::vector<TextureID> textures;
};

void ExpectTexels(const std::vector<uint8_t>& pixels, const FormatCase& f, const char* what)
{
    for (int i = 0; i < 4; ++i)
    {
        uint8_t expected[4];
        f.expect(kColors[i], expected);
        const uint8_t* actual = [&] {
            const int x = (2 * (i % 2) + 1) * kTargetSize / 4, y = (2 * (i / 2) + 1) * kTargetSize / 4;
            return &pixels[((size_t)y * kTargetSize + x) * 4];
        }();
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_NEAR(expected[ch], actual[ch], 2) << what << " format " << f.format << " texel " << i << " ch " << ch;
    }
}

// Compressed blocks of known content.
// DXT1, 8 x 4: a red block and a blue block.
const uint8_t kDXT1[16] = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0x00, 0, 0, 0, 0};
// DXT5, 4 x 4: alpha 128 (both endpoints, index 0), colour green.
const uint8_t kDXT5[16] = {128, 128, 0, 0, 0, 0, 0, 0, 0xE0, 0x07, 0xE0, 0x07, 0, 0, 0, 0};
// ETC2 RGB8 (an ETC1 individual-mode block), 4 x 4: red 15, green 0, blue 8 (x 17), codeword
// table 0; the pixels of the second half take modifier +8, the others +2.
const uint8_t kETC2[8] = {0xFF, 0x00, 0x88, 0x00, 0x00, 0x00, 0x00, 0xFF};
// ASTC 4 x 4 void-extent block: constant colour (1, 0.5, 0, 1) in UNORM16.
const uint8_t kASTC[16] = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                           0xFF, 0xFF, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF};

int Occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}
} // namespace

TEST_F(GLES30TextureUploadTest, UncompressedFormatsSampleLikeTheirSource)
{
    ASSERT_TRUE(Start());
    for (const FormatCase& f : kFormats)
    {
        const TextureID id = NewTexture();
        std::vector<uint8_t> source = Encode(f);
        LogRecorder quiet(LogRecorder::kConsole);
        EXPECT_GT(Upload2D(id, source, 2, 2, f.format), 0) << f.format;
        ExpectTexels(Sample(id), f, "full upload");
        EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError()) << f.format;
    }
    // The table: converted formats name the format they become.
    EXPECT_EQ(kGLES30UploadConvert, GetGLES30TextureFormatInfo(kTexFormatBGRA32).mode);
    EXPECT_EQ(kTexFormatRGBA32, GetGLES30TextureFormatInfo(kTexFormatBGRA32).convertTo);
    EXPECT_EQ(kTexFormatRGBA4444, GetGLES30TextureFormatInfo(kTexFormatARGB4444).convertTo);
}

TEST_F(GLES30TextureUploadTest, CompressedFormatsUploadNativelyOrDecodeInSoftware)
{
    ASSERT_TRUE(Start());
    GraphicsCaps& caps = GetGraphicsCaps();
    struct Case
    {
        int format, width, height;
        const uint8_t* blocks;
        int size;
        uint8_t left[4], right[4]; // expected texels at the left and right half
        int tolerance;
    };
    const Case cases[] = {
        {kTexFormatDXT1, 8, 4, kDXT1, 16, {255, 0, 0, 255}, {0, 0, 255, 255}, 0},
        {kTexFormatDXT5, 4, 4, kDXT5, 16, {0, 255, 0, 128}, {0, 255, 0, 128}, 0},
        {kTexFormatASTC_RGBA_4x4, 4, 4, kASTC, 16, {255, 128, 0, 255}, {255, 128, 0, 255}, 1},
    };
    for (const Case& c : cases)
    {
        if (!caps.supportsTextureFormat[c.format])
        {
            ADD_FAILURE() << "Mesa offers no native form of format " << c.format;
            continue;
        }
        const TextureID id = NewTexture();
        GLESRecordingLayer calls;
        calls.Install();
        EXPECT_EQ(c.size, Upload2D(id, std::vector<uint8_t>(c.blocks, c.blocks + c.size), c.width, c.height, c.format));
        calls.Uninstall();
        EXPECT_EQ(1, calls.Count(kGLESCall_CompressedTexImage2D)) << c.format;
        const std::vector<uint8_t> pixels = Sample(id);
        for (int ch = 0; ch < 4; ++ch)
        {
            EXPECT_NEAR(c.left[ch], pixels[(8 * kTargetSize + 2) * 4 + ch], c.tolerance) << c.format;
            EXPECT_NEAR(c.right[ch], pixels[(8 * kTargetSize + 13) * 4 + ch], c.tolerance) << c.format;
        }
    }

    // ETC2 natively, then with the capability off through the software decoder: the same pixels.
    ASSERT_TRUE(caps.supportsTextureFormat[kTexFormatETC2_RGB]);
    const std::vector<uint8_t> etc(kETC2, kETC2 + 8);
    const TextureID native = NewTexture();
    Upload2D(native, etc, 4, 4, kTexFormatETC2_RGB);
    const std::vector<uint8_t> nativePixels = Sample(native);
    EXPECT_EQ(255, nativePixels[0]);
    EXPECT_TRUE(nativePixels[1] == 2 || nativePixels[1] == 8) << (int)nativePixels[1];
    EXPECT_NE(nativePixels[1], nativePixels[(15 * kTargetSize + 15) * 4 + 1]);
    caps.supportsTextureFormat[kTexFormatETC2_RGB] = false;
    const TextureID decoded = NewTexture();
    {
        LogRecorder console(LogRecorder::kConsole);
        GLESRecordingLayer calls;
        calls.Install();
        EXPECT_EQ(64, Upload2D(decoded, etc, 4, 4, kTexFormatETC2_RGB));
        calls.Uninstall();
        EXPECT_EQ(0, calls.Count(kGLESCall_CompressedTexImage2D));
        EXPECT_EQ(1, calls.Count(kGLESCall_TexImage2D));
        EXPECT_NE(std::string::npos,
                  console.Text().find("WARNING: ETC2 compressed texture format not supported, decompressing!\n"));
    }
    EXPECT_EQ(nativePixels, Sample(decoded));

    // PVRTC has no GL form on Mesa: the level is what the software decoder makes of the blocks.
    ASSERT_FALSE(caps.supportsTextureFormat[kTexFormatPVRTC_RGBA4]);
    std::vector<uint8_t> pvrtc((size_t)CalculateImageSize(8, 8, kTexFormatPVRTC_RGBA4));
    for (size_t i = 0; i < pvrtc.size(); ++i)
        pvrtc[i] = (uint8_t)(i * 37 + 11);
    const TextureID pvr = NewTexture();
    {
        LogRecorder quiet(LogRecorder::kConsole);
        EXPECT_EQ(8 * 8 * 4, Upload2D(pvr, pvrtc, 8, 8, kTexFormatPVRTC_RGBA4));
    }
    std::vector<uint8_t> reference(8 * 8 * 4, 0);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGBA4, 8, 8, pvrtc.data(), 8, 8, reference.data()));
    const std::vector<uint8_t> pvrPixels = Sample(pvr);
    for (int i = 0; i < 64; ++i)
        for (int ch = 0; ch < 4; ++ch)
            ASSERT_EQ(reference[(size_t)i * 4 + ch], Texel(pvrPixels, i, 8, 8)[ch]) << "texel " << i;
}

TEST_F(GLES30TextureUploadTest, UndecodableLevelsWarnOnceAndUploadTransparentBlack)
{
    ASSERT_TRUE(Start());
    GetGraphicsCaps().supportsTextureFormat[kTexFormatDXT5] = false;
    // 8 x 8 with 3 levels: 8, 4 and 2 texels a side; 2 x 2 is recorded as its 4 x 4 block.
    std::vector<uint8_t> dxt((size_t)CalculateMipMapSize(8, 8, kTexFormatDXT5, 3), 0xA5);
    const TextureID id = NewTexture();
    LogRecorder log(LogRecorder::kScriptLog);
    LogRecorder console(LogRecorder::kConsole);
    GLESRecordingLayer calls;
    calls.Install();
    EXPECT_EQ(8 * 8 * 4 + 4 * 4 * 4 + 4 * 4 * 4, Upload2D(id, dxt, 8, 8, kTexFormatDXT5, 3));
    calls.Uninstall();
    Upload2D(NewTexture(), dxt, 8, 8, kTexFormatDXT5, 3);
    EXPECT_EQ(1, Occurrences(console.Text(), "WARNING: DXT compressed texture format not supported, decompressing!\n"));
    EXPECT_EQ(2, log.CountExact("Decompressing level 0 failed!"));
    EXPECT_EQ(2, log.CountExact("Decompressing level 1 failed!"));
    EXPECT_EQ(2, log.CountExact("Decompressing level 2 failed!"));
    EXPECT_EQ((size_t)(8 * 8 * 4 + 4 * 4 * 4 + 4 * 4 * 4), GetMemoryManager().GetExternalAllocationSize(id));
    std::vector<std::pair<int64_t, int64_t>> levels; // GL level, internal format
    for (const GLESCall& c : calls.Calls())
        if (c.id == kGLESCall_TexImage2D)
            levels.push_back({c.args[1].i, c.args[2].i});
    ASSERT_EQ(3u, levels.size());
    EXPECT_EQ(GL_RGBA8, levels[2].second);
    const std::vector<uint8_t> pixels = Sample(id);
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ(0, pixels[(8 * kTargetSize + 8) * 4 + ch]);
}

TEST_F(GLES30TextureUploadTest, ConversionWarningsShowTheFormatsOncePerRun)
{
    ASSERT_TRUE(Start());
    const std::vector<uint8_t> argb = Encode(kFormats[6]);
    LogRecorder console(LogRecorder::kConsole);
    Upload2D(NewTexture(), argb, 2, 2, kTexFormatARGB32);
    Upload2D(NewTexture(), argb, 2, 2, kTexFormatARGB32);
    Upload2D(NewTexture(), std::vector<uint8_t>(12, 1), 2, 2, kTexFormatBGR24);
    const std::string out = console.Text();
    EXPECT_EQ(1, Occurrences(out, "WARNING: no native support for texture format 5, converting to 4!\n"));
    EXPECT_EQ(1, Occurrences(out, "WARNING: no native support for texture format 8, converting to 3!\n"));
}

TEST_F(GLES30TextureUploadTest, ColourSpacesMipSkippingAndCubes)
{
    ASSERT_TRUE(Start());
    // sRGB: 128 samples linearised, to about 0.216; RGB565 has no sRGB form and stays as it is.
    {
        const TextureID id = NewTexture();
        GLESRecordingLayer calls;
        calls.Install();
        Upload2D(id, std::vector<uint8_t>(16, 128), 2, 2, kTexFormatRGBA32, 1, 0, 1);
        calls.Uninstall();
        const std::vector<uint8_t> pixels = Sample(id);
        EXPECT_NEAR(55, pixels[0], 2);
        EXPECT_EQ(128, pixels[3]);
        for (const GLESCall& c : calls.Calls())
            if (c.id == kGLESCall_TexImage2D)
            {
                EXPECT_EQ(GL_SRGB8_ALPHA8, c.args[2].i);
            }
        const uint16_t mid = (uint16_t)((16 << 11) | (32 << 5) | 16);
        std::vector<uint8_t> rgb565(8);
        for (int i = 0; i < 4; ++i)
            memcpy(&rgb565[(size_t)i * 2], &mid, 2);
        const TextureID plain = NewTexture();
        Upload2D(plain, rgb565, 2, 2, kTexFormatRGB565, 1, 0, 1);
        EXPECT_NEAR(132, Sample(plain)[0], 2);
    }
    // 256 x 256 PVRTC, 9 levels of which 2 are skipped: a 64 x 64 base, 7 levels, max level 6.
    {
        const std::vector<uint8_t> pvrtc((size_t)CalculateMipMapSize(256, 256, kTexFormatPVRTC_RGB4, 9), 0x3C);
        const TextureID id = NewTexture();
        LogRecorder quiet(LogRecorder::kConsole);
        GLESRecordingLayer calls;
        calls.Install();
        Upload2D(id, pvrtc, 256, 256, kTexFormatPVRTC_RGB4, 9, 2);
        calls.Uninstall();
        std::vector<int64_t> widths;
        int64_t maxLevel = -1;
        for (const GLESCall& c : calls.Calls())
        {
            if (c.id == kGLESCall_TexImage2D || c.id == kGLESCall_CompressedTexImage2D)
                widths.push_back(c.args[3].i);
            if (c.id == kGLESCall_TexParameteri && c.args[1].i == GL_TEXTURE_MAX_LEVEL)
                maxLevel = c.args[2].i;
        }
        ASSERT_EQ(7u, widths.size());
        EXPECT_EQ(64, widths[0]);
        EXPECT_EQ(1, widths[6]);
        EXPECT_EQ(6, maxLevel);
    }
    // A 64 x 64 RGBA32 cube of one level: six faces of 16384 bytes, each face its own colour.
    {
        std::vector<uint8_t> faces((size_t)6 * 16384);
        for (int face = 0; face < 6; ++face)
            for (int i = 0; i < 4096; ++i)
            {
                uint8_t* p = &faces[(size_t)face * 16384 + (size_t)i * 4];
                p[0] = (uint8_t)(40 * face);
                p[1] = 200;
                p[2] = (uint8_t)(255 - 40 * face);
                p[3] = 255;
            }
        const TextureID id = NewTexture();
        EXPECT_EQ(6 * 16384, UploadTextureCubeGLES30(*state, this, id, faces.data(), (int64_t)faces.size(), 16384, 64,
                                                     kTexFormatRGBA32, 1, 0));
        EXPECT_EQ((size_t)6 * 16384, GetMemoryManager().GetExternalAllocationSize(id));
        for (int face = 0; face < 6; ++face)
        {
            const std::vector<uint8_t> pixels = Sample(id, GL_TEXTURE_CUBE_MAP, 0, face);
            EXPECT_EQ(40 * face, pixels[(8 * kTargetSize + 8) * 4]) << "face " << face;
        }
    }
}

TEST_F(GLES30TextureUploadTest, VolumesNativeAndConvertedAndCompressedRefused)
{
    ASSERT_TRUE(Start());
    for (const FormatCase* f : {&kFormats[0], &kFormats[6]})
    {
        // 2 x 2 x 2: slice 0 the four colours, slice 1 the same in reverse order.
        std::vector<uint8_t> source = Encode(*f, 8);
        for (int i = 0; i < 4; ++i)
            f->encode(kColors[3 - i], &source[(size_t)(4 + i) * f->bytesPerPixel]);
        const TextureID id = NewTexture();
        LogRecorder quiet(LogRecorder::kConsole);
        EXPECT_EQ(32, UploadTexture3DGLES30(*state, this, id, source.data(), (int64_t)source.size(), 2, 2, 2, f->format,
                                            1));
        ExpectTexels(Sample(id, GL_TEXTURE_3D, 0.25f), *f, "slice 0");
        const std::vector<uint8_t> back = Sample(id, GL_TEXTURE_3D, 0.75f);
        EXPECT_NEAR(kColors[3][2], Texel(back, 0)[2], 2) << f->format;
        EXPECT_NEAR(kColors[0][0], Texel(back, 3)[0], 2) << f->format;
    }
    LogRecorder log(LogRecorder::kScriptLog);
    GLESCountingLayer calls;
    calls.Install();
    const std::vector<uint8_t> blocks(32, 0);
    EXPECT_EQ(0, UploadTexture3DGLES30(*state, this, NewTexture(), blocks.data(), 32, 4, 4, 2, kTexFormatDXT1, 1));
    calls.Uninstall();
    EXPECT_EQ(0, calls.Total());
    EXPECT_EQ(1, log.CountExact("Compressed 3D textures are not supported!"));
}

TEST_F(GLES30TextureUploadTest, SubRectanglesOnEveryPath)
{
    ASSERT_TRUE(Start());
    GraphicsCaps& caps = GetGraphicsCaps();
    // Uncompressed: the top-right texel of a 2 x 2 texture replaced on the native, converted and
    // swizzled paths.
    for (const FormatCase* f : {&kFormats[0], &kFormats[6], &kFormats[10]})
    {
        const TextureID id = NewTexture();
        LogRecorder quiet(LogRecorder::kConsole);
        std::vector<uint8_t> zero((size_t)4 * f->bytesPerPixel, 0);
        Upload2D(id, zero, 2, 2, f->format);
        std::vector<uint8_t> texel((size_t)f->bytesPerPixel);
        f->encode(kColors[1], texel.data());
        UploadTextureSubData2DGLES30(*state, id, texel.data(), (int64_t)texel.size(), 0, 1, 1, 1, 1, f->format, 0);
        const std::vector<uint8_t> pixels = Sample(id);
        uint8_t expected[4];
        f->expect(kColors[1], expected);
        for (int ch = 0; ch < 4; ++ch)
        {
            EXPECT_NEAR(expected[ch], Texel(pixels, 3)[ch], 2) << f->format;
            EXPECT_EQ(0, Texel(pixels, 0)[ch]) << f->format;
        }
    }
    // Compressed: the right block of an 8 x 4 DXT1 texture, natively and decoded (ETC2 off).
    {
        const TextureID id = NewTexture();
        Upload2D(id, std::vector<uint8_t>(kDXT1, kDXT1 + 16), 8, 4, kTexFormatDXT1);
        UploadTextureSubData2DGLES30(*state, id, kDXT1, 8, 0, 4, 0, 4, 4, kTexFormatDXT1, 0);
        const std::vector<uint8_t> pixels = Sample(id);
        EXPECT_EQ(255, pixels[(8 * kTargetSize + 13) * 4]);
        EXPECT_EQ(0, pixels[(8 * kTargetSize + 13) * 4 + 2]);
    }
    {
        caps.supportsTextureFormat[kTexFormatETC2_RGB] = false;
        const TextureID id = NewTexture();
        LogRecorder quiet(LogRecorder::kConsole);
        Upload2D(id, std::vector<uint8_t>(16, 0), 8, 4, kTexFormatETC2_RGB);
        UploadTextureSubData2DGLES30(*state, id, kETC2, 8, 0, 4, 0, 4, 4, kTexFormatETC2_RGB, 0);
        const std::vector<uint8_t> pixels = Sample(id);
        EXPECT_EQ(255, pixels[(8 * kTargetSize + 13) * 4]);
        EXPECT_NE(255, pixels[(8 * kTargetSize + 2) * 4]);
    }
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

TEST_F(GLES30TextureUploadTest, ShortDataAndFormatsWithoutARowAreRefused)
{
    ASSERT_TRUE(Start());
    // Formats without a row, and data shorter than the levels (after skipping).
    struct Case
    {
        int format, mips, skip;
        size_t bytes;
    };
    const Case cases[] = {
        {0, 1, 0, 4096},  {15, 1, 0, 4096}, {29, 1, 0, 4096}, {38, 1, 0, 4096}, {40, 1, 0, 4096},
        {kTexFormatRGBA32, 1, 0, 63},  {kTexFormatRGBA32, 3, 2, 64 + 16 + 3},
        {kTexFormatDXT1, 1, 0, 7},
    };
    for (const Case& c : cases)
    {
        const TextureID id = NewTexture();
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes]);
        memset(exact.get(), 9, c.bytes);
        LogRecorder log(LogRecorder::kScriptLog);
        GLESCountingLayer calls;
        calls.Install();
        EXPECT_EQ(0, UploadTexture2DGLES30(*state, this, id, kTexDim2D, exact.get(), (int64_t)c.bytes, 4, 4, c.format,
                                           c.mips, c.skip, 0));
        calls.Uninstall();
        EXPECT_EQ(0, calls.Total()) << c.format;
        EXPECT_EQ(1u, log.Messages().size()) << c.format;
        EXPECT_EQ(0u, GetMemoryManager().GetExternalAllocationSize(id));
        EXPECT_EQ(0u, (unsigned)GLTextureNameMap::Find(id));
    }
    // The same refusals for cubes, volumes and rectangles.
    LogRecorder log(LogRecorder::kScriptLog);
    GLESCountingLayer calls;
    calls.Install();
    std::vector<uint8_t> small(100, 0);
    EXPECT_EQ(0, UploadTextureCubeGLES30(*state, this, NewTexture(), small.data(), 100, 64, 4, kTexFormatRGBA32, 1, 0));
    EXPECT_EQ(0, UploadTexture3DGLES30(*state, this, NewTexture(), small.data(), 100, 4, 4, 4, kTexFormatRGBA32, 1));
    UploadTextureSubData2DGLES30(*state, NewTexture(), small.data(), 100, 0, 0, 0, 8, 8, kTexFormatRGBA32, 0);
    UploadTextureSubData2DGLES30(*state, NewTexture(), small.data(), 100, 0, 0, 0, 1, 1, 20, 0);
    calls.Uninstall();
    EXPECT_EQ(0, calls.Total());
    EXPECT_EQ(4u, log.Messages().size());
}

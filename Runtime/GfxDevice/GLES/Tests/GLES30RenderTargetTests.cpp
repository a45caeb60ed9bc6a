// ES 3.0 render surfaces, the framebuffer cache and the render-target component on a level-3 Mesa
// context: keys and binds counted and recorded under the GL table, discards, resolves, depth
// copies, screenshots, readback and grabs read back as pixels, on a single-sampled back buffer and
// on a 4x multisampled one. The ES 2.0 device body stands in for the device the component binds
// textures and deletes them through; test draws use raw GL programs.
#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/GLES/ES30/RenderSurfacesGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/RenderTargetsGLES30.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/GLESCaps.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"

#include <cmath>

namespace
{
const uint32_t kRed = 0xFF0000FF, kGreen = 0x00FF00FF, kBlue = 0x0000FFFF, kBlack = 0x000000FF;

// Records calls, with the enum arrays of glDrawBuffers and glInvalidateFramebuffer copied while
// they live.
class ArrayRecordingLayer : public GLESRecordingLayer
{
public:
    explicit ArrayRecordingLayer(bool forwards = true) : GLESRecordingLayer(forwards) {}
    void OnCall(const GLESCall& call) override
    {
        GLESRecordingLayer::OnCall(call);
        if (call.id == kGLESCall_InvalidateFramebuffer)
            invalidations.push_back(Enums(call.args[1].i, call.args[2].p));
        if (call.id == kGLESCall_DrawBuffers)
            drawBuffers.push_back(Enums(call.args[0].i, call.args[1].p));
    }
    const GLESCall* Find(int id) const
    {
        for (const GLESCall& c : Calls())
            if (c.id == id)
                return &c;
        return nullptr;
    }
    static std::vector<unsigned> Enums(int64_t n, const void* p)
    {
        const GLenum* values = static_cast<const GLenum*>(p);
        return std::vector<unsigned>(values, values + n);
    }

    std::vector<std::vector<unsigned>> invalidations, drawBuffers;
};

const char* const kVertexShader = "#version 300 es\n"
                                  "layout(location = 0) in vec3 position;\n"
                                  "layout(location = 1) in vec2 uv;\n"
                                  "out vec2 v;\n"
                                  "void main() { v = uv; gl_Position = vec4(position, 1.0); }\n";
const char* const kColorShader = "#version 300 es\n"
                                 "precision highp float;\n"
                                 "uniform vec4 color;\n"
                                 "out vec4 result;\n"
                                 "void main() { result = color; }\n";
const char* const kSampleShader = "#version 300 es\n"
                                  "precision highp float;\n"
                                  "uniform sampler2D tex;\n"
                                  "in vec2 v;\n"
                                  "out vec4 result;\n"
                                  "void main() { result = texture(tex, v); }\n";
// The sampled depth in two bytes: red holds floor(d * 255) / 255, green the rest times 255.
const char* const kDepthShader = "#version 300 es\n"
                                 "precision highp float;\n"
                                 "uniform highp sampler2D tex;\n"
                                 "in vec2 v;\n"
                                 "out vec4 result;\n"
                                 "void main() {\n"
                                 "  float d = texture(tex, v).r;\n"
                                 "  float high = floor(d * 255.0) / 255.0;\n"
                                 "  result = vec4(high, (d - high) * 255.0, 0.0, 1.0);\n"
                                 "}\n";

class GLES30RenderTargetTest : public GLES20DeviceTest
{
protected:
    // A level-3 context, the ES 3.0 capabilities, the component, and a back buffer of the given
    // size: the fixture's framebuffer object, or a 4x multisampled one of our own.
    bool Start(int size = 64, bool multisampled = false)
    {
        if (!StartDeviceWithGles30Caps(size))
            return false;
        targets.reset(new RenderTargetsGLES30(Device()));
        targets->InstallBackBufferPlaceholders();
        unsigned framebuffer = m_Framebuffer, color = m_ColorBuffer, depth = m_DepthBuffer;
        int samples = 1;
        if (multisampled)
        {
            samples = 4;
            glGenRenderbuffers(1, &m_MsColor);
            glBindRenderbuffer(GL_RENDERBUFFER, m_MsColor);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, size, size);
            glGenRenderbuffers(1, &m_MsDepth);
            glBindRenderbuffer(GL_RENDERBUFFER, m_MsDepth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH24_STENCIL8, size, size);
            glGenFramebuffers(1, &m_MsFramebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, m_MsFramebuffer);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_MsColor);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_MsDepth);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
                return false;
            framebuffer = m_MsFramebuffer;
            color = m_MsColor;
            depth = m_MsDepth;
        }
        backColor = GLES30CreateColorSurface(nullptr, 0, color, size, size, true, samples, true);
        backDepth = GLES30CreateDepthSurface(nullptr, 0, depth, size, size, true, samples, true);
        GLES30GetFramebufferForSurfaces(backColor, backDepth, (int)framebuffer);
        GLES30SetBackBufferSurfaces(backColor, backDepth);
        std::string error;
        m_ColorProgram = CompileTestProgram(kVertexShader, kColorShader, error);
        m_SampleProgram = CompileTestProgram(kVertexShader, kSampleShader, error);
        m_DepthProgram = CompileTestProgram(kVertexShader, kDepthShader, error);
        EXPECT_EQ("", error);
        glViewport(0, 0, size, size);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        return m_ColorProgram && m_SampleProgram && m_DepthProgram;
    }

    void TearDown() override
    {
        if (targets)
        {
            for (RenderSurfaceHandle& s : m_Surfaces)
                targets->DestroyRenderSurface(s);
            GLES30DestroyColorSurface(backColor);
            GLES30DestroyDepthSurface(backDepth);
            targets.reset();
        }
        m_Surfaces.clear();
        for (unsigned* program : {&m_ColorProgram, &m_SampleProgram, &m_DepthProgram})
            if (*program)
                glDeleteProgram(*program);
        if (m_MsFramebuffer)
        {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &m_MsFramebuffer);
            glDeleteRenderbuffers(1, &m_MsColor);
            glDeleteRenderbuffers(1, &m_MsDepth);
        }
        GLES20DeviceTest::TearDown();
    }

    RenderSurfaceHandle Keep(RenderSurfaceHandle s)
    {
        if (s)
            m_Surfaces.push_back(s);
        return s;
    }
    // A colour surface with a texture unless multisampled, kept for tear-down.
    RenderSurfaceHandle Color(int size, int format = 0, int samples = 1, TextureDimension dim = kTexDim2D,
                              uint32_t flags = 0)
    {
        const TextureID id = samples < 2 ? Device().CreateTextureID() : 0;
        return Keep(targets->CreateRenderColorSurface(id, size, size, samples, 0, dim, format, flags));
    }
    RenderSurfaceHandle Depth(int size, int samples = 1, bool texture = false, int depthFormat = 2, uint32_t flags = 0)
    {
        const TextureID id = texture ? Device().CreateTextureID() : 0;
        return Keep(targets->CreateRenderDepthSurface(id, size, size, samples, kTexDim2D, depthFormat, flags));
    }
    void Destroy(RenderSurfaceHandle& s)
    {
        for (RenderSurfaceHandle& kept : m_Surfaces)
            if (kept == s)
                kept = nullptr;
        targets->DestroyRenderSurface(s);
    }
    bool Bind(RenderSurfaceHandle color, RenderSurfaceHandle depth, int face = -1)
    {
        return targets->SetRenderTargets(1, &color, depth, 0, face);
    }
    bool BindBackBuffer()
    {
        RenderSurfaceHandle color = backColor;
        return targets->SetRenderTargets(1, &color, backDepth, 0, -1);
    }
    static RenderSurfaceGLES30* S(RenderSurfaceHandle h) { return RenderSurfaceGLES30::FromHandle(h); }
    FramebufferCacheGLES30& Cache() { return targets->GetFramebufferCache(); }
    FramebufferKey Key(RenderSurfaceHandle color, RenderSurfaceHandle depth, int face = -1)
    {
        RenderSurfaceGLES30* colors[1] = {S(color)};
        return FramebufferKey(1, colors, S(depth), face);
    }

    // A quad or triangle in clip space at depth z, drawn with raw GL from client arrays.
    void Draw(const std::vector<float>& xy, float z, uint32_t rgba, GLenum mode)
    {
        std::vector<float> vertices;
        for (size_t i = 0; i + 1 < xy.size(); i += 2)
            vertices.insert(vertices.end(), {xy[i], xy[i + 1], z, (xy[i] + 1) * 0.5f, (xy[i + 1] + 1) * 0.5f});
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, vertices.data());
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, vertices.data() + 3);
        glDrawArrays(mode, 0, (GLsizei)(vertices.size() / 5));
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
    }
    void Fill(float x0, float y0, float x1, float y1, uint32_t rgba, float z = 0.0f)
    {
        glUseProgram(m_ColorProgram);
        glUniform4f(glGetUniformLocation(m_ColorProgram, "color"), (rgba >> 24) / 255.0f, ((rgba >> 16) & 255) / 255.0f,
                    ((rgba >> 8) & 255) / 255.0f, (rgba & 255) / 255.0f);
        Draw({x0, y0, x1, y0, x0, y1, x1, y1}, z, rgba, GL_TRIANGLE_STRIP);
        glUseProgram(0);
    }
    // The triangle below the diagonal from the bottom-left to the top-right corner.
    void LowerTriangle(uint32_t rgba)
    {
        glUseProgram(m_ColorProgram);
        glUniform4f(glGetUniformLocation(m_ColorProgram, "color"), (rgba >> 24) / 255.0f, ((rgba >> 16) & 255) / 255.0f,
                    ((rgba >> 8) & 255) / 255.0f, (rgba & 255) / 255.0f);
        Draw({-1, -1, 1, -1, 1, 1}, 0, rgba, GL_TRIANGLES);
        glUseProgram(0);
    }
    // The whole target sampled from a 2D texture on unit 7 with the given program.
    void Sample(TextureID texture, unsigned program)
    {
        glActiveTexture(GL_TEXTURE7);
        glBindTexture(GL_TEXTURE_2D, (GLuint)GLTextureNameMap::Find(texture));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "tex"), 7);
        Draw({-1, -1, 1, -1, -1, 1, 1, 1}, 0, 0, GL_TRIANGLE_STRIP);
        glUseProgram(0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
    }
    // Pixels of the current target through the component, bottom row first.
    std::vector<uint8_t> Capture(int x, int y, int w, int h)
    {
        std::vector<uint8_t> rgba((size_t)w * h * 4, 0);
        EXPECT_TRUE(targets->CaptureScreenshot(x, y, w, h, rgba.data()));
        return rgba;
    }
    uint32_t At(int x, int y)
    {
        const std::vector<uint8_t> p = Capture(x, y, 1, 1);
        return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
    }
    static GLint BoundFramebuffer()
    {
        GLint name = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &name);
        return name;
    }
    int RenderTargetChanges() { return Device().GetFrameStats().counters.renderTargetChanges; }

    std::unique_ptr<RenderTargetsGLES30> targets;
    RenderSurfaceGLES30* backColor = nullptr;
    RenderSurfaceGLES30* backDepth = nullptr;
    std::vector<RenderSurfaceHandle> m_Surfaces;
    unsigned m_ColorProgram = 0, m_SampleProgram = 0, m_DepthProgram = 0;
    unsigned m_MsFramebuffer = 0, m_MsColor = 0, m_MsDepth = 0;
};

// ---------------------------------------------------------------------------------------------
// Tables and creation.

TEST(GLES30RenderSurfaceTables, FormatTablesAndStatusNames)
{
    const struct { int format; unsigned internal; } colors[] = {
        {0, GL_RGBA8}, {1, 0}, {2, GL_RGBA16F}, {3, 0}, {4, GL_RGB565}, {5, GL_RGBA4}, {6, GL_RGB5_A1},
        {7, GL_RGBA8}, {8, GL_RGB10_A2}, {9, GL_R11F_G11F_B10F}, {10, GL_RGBA8}, {11, GL_RGBA32F},
        {12, GL_RG32F}, {13, GL_RG16F}, {14, GL_R32F}, {15, GL_R16F}, {16, GL_R8}, {17, GL_RGBA32I},
        {18, GL_RG32I}, {19, GL_R32I}, {20, GL_RGBA8}, {99, GL_RGBA8}};
    for (const auto& row : colors)
        EXPECT_EQ(row.internal, GetColorRenderTextureInternalFormat(row.format)) << row.format;
    EXPECT_EQ((unsigned)GL_STENCIL_INDEX8, GetDepthRenderBufferInternalFormat(0));
    EXPECT_EQ((unsigned)GL_DEPTH24_STENCIL8, GetDepthRenderBufferInternalFormat(1));
    EXPECT_EQ((unsigned)GL_DEPTH24_STENCIL8, GetDepthRenderBufferInternalFormat(2));
    EXPECT_EQ((unsigned)GL_DEPTH_COMPONENT16, GetShadowMapDepthInternalFormat(1));
    EXPECT_EQ((unsigned)GL_DEPTH_COMPONENT24, GetShadowMapDepthInternalFormat(2));

    const struct { unsigned internal, format, type; } pairs[] = {
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}, {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4}, {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
        {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8}, {GL_R32I, GL_RED_INTEGER, GL_INT},
        {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE}, {0x1234, 0, 0}};
    for (const auto& row : pairs)
    {
        unsigned format = 1, type = 1;
        EXPECT_EQ(row.format != 0, GetFormatAndTypeForInternalFormat(row.internal, format, type));
        EXPECT_EQ(row.format, format) << std::hex << row.internal;
        EXPECT_EQ(row.type, type) << std::hex << row.internal;
    }

    const struct { unsigned status; const char* name; } statuses[] = {
        {GL_FRAMEBUFFER_COMPLETE, "COMPLETE"},
        {GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT, "INCOMPLETE_ATTACHMENT"},
        {GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT, "INCOMPLETE_MISSING_ATTACHMENT"},
        {GL_FRAMEBUFFER_COMPLETE + 3, "unknown error"},
        {GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS, "INCOMPLETE_DIMENSIONS"},
        {GL_FRAMEBUFFER_COMPLETE + 5, "unknown error"},
        {GL_FRAMEBUFFER_UNSUPPORTED, "UNSUPPORTED"},
        {GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE, "unknown error"},
        {0, "unknown error"},
        {GL_FRAMEBUFFER_COMPLETE - 1, "unknown error"}};
    for (const auto& row : statuses)
        EXPECT_STREQ(row.name, GetFramebufferStatusName(row.status)) << std::hex << row.status;
}

TEST_F(GLES30RenderTargetTest, SurfaceCreationFollowsTextureSamplesFlagsAndDimension)
{
    ASSERT_TRUE(Start());
    GetGraphicsCaps().gles.maxSamples = 4;
    const struct
    {
        bool texture;
        int samples, format;
        TextureDimension dim;
        uint32_t flags;
        int kind;    // -1: none
        int samplesOut;
        unsigned internal;
    } rows[] = {
        {true, 1, 0, kTexDim2D, 0, RenderSurfaceGLES30::kKindTexture2D, 1, GL_RGBA8},
        {true, 4, 0, kTexDim2D, 0, RenderSurfaceGLES30::kKindRenderBuffer, 4, GL_RGBA8},
        {true, 8, 4, kTexDim2D, 0, RenderSurfaceGLES30::kKindRenderBuffer, 4, GL_RGB565},
        {false, 0, 2, kTexDim2D, 0, RenderSurfaceGLES30::kKindRenderBuffer, 1, GL_RGBA16F},
        {true, 1, 0, kTexDimCube, 0, RenderSurfaceGLES30::kKindTextureCube, 1, GL_RGBA8},
        {false, 1, 0, kTexDimCube, 0, RenderSurfaceGLES30::kKindRenderBufferCube, 1, GL_RGBA8},
        {true, 1, 0, kTexDim2D, 4, RenderSurfaceGLES30::kKindTexture2D, 1, GL_SRGB8_ALPHA8},
        {true, 1, 0, kTexDim2D, 0x40, RenderSurfaceGLES30::kKindPlaceholder, 1, 0},
        {false, 1, 1, kTexDim2D, 0, RenderSurfaceGLES30::kKindPlaceholder, 1, 0},
        {true, 1, 0, kTexDim3D, 0, -1, 0, 0},
        {false, 4, 0, kTexDim3D, 0, -1, 0, 0},
    };
    for (const auto& row : rows)
    {
        const TextureID id = row.texture ? Device().CreateTextureID() : 0;
        RenderSurfaceHandle h = Keep(targets->CreateRenderColorSurface(id, 16, 16, row.samples, 0, row.dim,
                                                                       row.format, row.flags));
        if (row.kind < 0)
        {
            EXPECT_EQ(nullptr, h);
            continue;
        }
        ASSERT_NE(nullptr, h);
        EXPECT_EQ(row.kind, S(h)->kind);
        EXPECT_EQ(row.samplesOut, h->samples);
        EXPECT_EQ(row.internal, S(h)->internalFormat);
        EXPECT_TRUE(h->colorSurface);
        EXPECT_FALSE(h->backBuffer);
        EXPECT_EQ(0u, h->flags);
    }
    // Depth: placeholders for format 0 and flag 0x40; a shadow map compares.
    EXPECT_EQ(RenderSurfaceGLES30::kKindPlaceholder, S(Depth(16, 1, true, 0))->kind);
    EXPECT_EQ(RenderSurfaceGLES30::kKindPlaceholder, S(Depth(16, 1, true, 2, 0x40))->kind);
    EXPECT_EQ(RenderSurfaceGLES30::kKindRenderBuffer, S(Depth(16, 1, false, 1))->kind);
    EXPECT_EQ((unsigned)GL_DEPTH24_STENCIL8, S(Depth(16, 4, true, 1))->internalFormat);
    RenderSurfaceHandle shadow = Depth(16, 1, true, 1, 8);
    ASSERT_EQ(RenderSurfaceGLES30::kKindTexture2D, S(shadow)->kind);
    EXPECT_EQ((unsigned)GL_DEPTH_COMPONENT16, S(shadow)->internalFormat);
    GLint mode = 0, func = 0;
    glBindTexture(GL_TEXTURE_2D, (GLuint)GLTextureNameMap::Find(shadow->textureID));
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &mode);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, &func);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(GL_COMPARE_REF_TO_TEXTURE, mode);
    EXPECT_EQ(GL_LEQUAL, func);
    EXPECT_FALSE(S(shadow)->colorSurface);
}

// ---------------------------------------------------------------------------------------------
// The framebuffer cache.

TEST_F(GLES30RenderTargetTest, EqualKeysShareOneFramebufferAndAnotherFaceMakesAnother)
{
    ASSERT_TRUE(Start());
    RenderSurfaceHandle cube = Color(16, 0, 1, kTexDimCube);
    RenderSurfaceHandle depth = Depth(16);
    GLESCountingLayer calls;
    calls.Install();
    FramebufferGLES30* first = Cache().GetFramebuffer(Key(cube, depth, 2));
    FramebufferGLES30* again = Cache().GetFramebuffer(Key(cube, depth, 2));
    FramebufferGLES30* other = Cache().GetFramebuffer(Key(cube, depth, 3));
    calls.Uninstall();
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    EXPECT_NE(first->name, other->name);
    EXPECT_EQ(2, calls.Count(kGLESCall_GenFramebuffers));
    EXPECT_EQ(2, calls.Count(kGLESCall_CheckFramebufferStatus));
    // Creation leaves the previous binding.
    EXPECT_EQ((GLint)Cache().GetBackBufferFramebufferName(), BoundFramebuffer());
}

TEST_F(GLES30RenderTargetTest, CubeFacesOutsideTheRangeAreClamped)
{
    ASSERT_TRUE(Start());
    RenderSurfaceHandle cube = Color(16, 0, 1, kTexDimCube);
    RenderSurfaceHandle cubeBuffers = Keep(targets->CreateRenderColorSurface(0, 16, 16, 1, 0, kTexDimCube, 0, 0));
    const struct { int face; GLint attachedFace; } rows[] = {
        {7, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z}, {-1, GL_TEXTURE_CUBE_MAP_POSITIVE_X}, {3, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y}};
    for (const auto& row : rows)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, Cache().GetFramebuffer(Key(cube, nullptr, row.face))->name);
        GLint face = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE, &face);
        EXPECT_EQ(row.attachedFace, face) << row.face;
        glBindFramebuffer(GL_FRAMEBUFFER, Cache().GetFramebuffer(Key(cubeBuffers, nullptr, row.face))->name);
        GLint renderbuffer = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &renderbuffer);
        const int expected = row.attachedFace - GL_TEXTURE_CUBE_MAP_POSITIVE_X;
        EXPECT_EQ((GLint) static_cast<RenderBufferCubeGLES30*>(S(cubeBuffers))->GetFace(expected)->GetRenderBufferName(),
                  renderbuffer);
    }
    // Pixels: a clear through face 7 lands on -Z only.
    targets->SetRenderTargets(1, &cube, nullptr, 0, 7);
    glViewport(0, 0, 16, 16);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    targets->SetRenderTargets(1, &cube, nullptr, 0, 5);
    EXPECT_EQ(kGreen, At(8, 8));
    targets->SetRenderTargets(1, &cube, nullptr, 0, 4);
    EXPECT_NE(kGreen, At(8, 8));
    glClearColor(0, 0, 0, 1);
}

TEST_F(GLES30RenderTargetTest, OnlyTheSecondOfTwoColoursDrawsIntoAttachmentOne)
{
    ASSERT_TRUE(Start());
    RenderSurfaceHandle color = Color(16);
    RenderSurfaceHandle colors[2] = {nullptr, color};
    ArrayRecordingLayer calls;
    calls.Install();
    ASSERT_TRUE(targets->SetRenderTargets(2, colors, nullptr, 0, -1));
    calls.Uninstall();
    ASSERT_EQ(1u, calls.drawBuffers.size());
    EXPECT_EQ((std::vector<unsigned>{GL_NONE, GL_COLOR_ATTACHMENT1}), calls.drawBuffers[0]);
    GLint buffer0 = -1, buffer1 = -1;
    glGetIntegerv(GL_DRAW_BUFFER0, &buffer0);
    glGetIntegerv(GL_DRAW_BUFFER1, &buffer1);
    EXPECT_EQ(GL_NONE, buffer0);
    EXPECT_EQ(GL_COLOR_ATTACHMENT1, buffer1);
    EXPECT_EQ((unsigned)GL_NO_ERROR, glGetError());
    EXPECT_EQ(nullptr, targets->GetActiveRenderColorSurface(0));
    EXPECT_EQ(color, targets->GetActiveRenderColorSurface(1));
}

TEST_F(GLES30RenderTargetTest, DestroyingADepthSurfaceRemovesExactlyItsFramebuffers)
{
    ASSERT_TRUE(Start());
    RenderSurfaceHandle c1 = Color(16), c2 = Color(16);
    RenderSurfaceHandle d1 = Depth(16), d2 = Depth(16);
    const size_t before = Cache().GetFramebufferCount();
    FramebufferGLES30* a = Cache().GetFramebuffer(Key(c1, d1));
    FramebufferGLES30* b = Cache().GetFramebuffer(Key(c2, d1));
    FramebufferGLES30* kept = Cache().GetFramebuffer(Key(c2, d2));
    const unsigned nameA = a->name, nameB = b->name, nameKept = kept->name;
    ASSERT_TRUE(Bind(c1, d1));
    GLESCountingLayer calls;
    calls.Install();
    Destroy(d1);
    calls.Uninstall();
    EXPECT_EQ(nullptr, d1);
    EXPECT_EQ(before + 1, Cache().GetFramebufferCount());
    EXPECT_EQ(2, calls.Count(kGLESCall_DeleteFramebuffers));
    EXPECT_FALSE(glIsFramebuffer(nameA));
    EXPECT_FALSE(glIsFramebuffer(nameB));
    EXPECT_TRUE(glIsFramebuffer(nameKept));
    EXPECT_EQ(kept, Cache().GetFramebuffer(Key(c2, d2)));
    // It was bound: the back buffer is current again.
    EXPECT_EQ(nullptr, targets->GetCurrentFramebuffer());
    EXPECT_EQ((GLint)m_Framebuffer, BoundFramebuffer());
}

TEST_F(GLES30RenderTargetTest, AnIncompleteFramebufferIsLoggedCachedAndUsed)
{
    ASSERT_TRUE(Start());
    // A 0 x 0 renderbuffer makes the attachment incomplete.
    RenderSurfaceHandle empty = Keep(targets->CreateRenderColorSurface(0, 0, 0, 1, 0, kTexDim2D, 0, 0));
    LogRecorder log(LogRecorder::kScriptLog);
    FramebufferGLES30* framebuffer = Cache().GetFramebuffer(Key(empty, nullptr));
    EXPECT_EQ(1, log.CountExact("Framebuffer is not complete: INCOMPLETE_ATTACHMENT"));
    EXPECT_EQ(framebuffer, Cache().GetFramebuffer(Key(empty, nullptr)));
    EXPECT_EQ(1u, log.Messages().size());
}

TEST_F(GLES30RenderTargetTest, SameTargetsTwiceBindOnceAndCountOneChange)
{
    ASSERT_TRUE(Start());
    RenderSurfaceHandle color = Color(16), depth = Depth(16);
    Cache().GetFramebuffer(Key(color, depth));
    const int changes = RenderTargetChanges();
    GLESCountingLayer calls;
    calls.Install();
    EXPECT_TRUE(Bind(color, depth));
    EXPECT_FALSE(Bind(color, depth));
    EXPECT_EQ(1, calls.Count(kGLESCall_BindFramebuffer));
    EXPECT_EQ(1, calls.Count(kGLESCall_DrawBuffers));
    EXPECT_EQ(changes + 1, RenderTargetChanges());
    EXPECT_TRUE(BindBackBuffer());
    EXPECT_FALSE(BindBackBuffer());
    calls.Uninstall();
    EXPECT_EQ(2, calls.Count(kGLESCall_BindFramebuffer));
    EXPECT_EQ(changes + 2, RenderTargetChanges());
    EXPECT_EQ((GLint)m_Framebuffer, BoundFramebuffer());
    EXPECT_EQ(nullptr, targets->GetActiveRenderColorSurface(0));
    EXPECT_EQ(nullptr, targets->GetActiveRenderDepthSurface());
}

TEST_F(GLES30RenderTargetTest, DiscardInvalidatesTheBoundSurfaceAtOnceAndAnUnboundOneAtItsNextBind)
{
    ASSERT_TRUE(Start());
    RenderSurfaceHandle color = Color(16), depth = Depth(16);
    RenderSurfaceHandle otherColor = Color(16), otherDepth = Depth(16);
    ASSERT_TRUE(Bind(color, depth));
    ArrayRecordingLayer calls;
    calls.Install();
    targets->DiscardContents(depth);
    EXPECT_EQ((std::vector<std::vector<unsigned>>{{GL_DEPTH_STENCIL_ATTACHMENT}}), calls.invalidations);
    EXPECT_FALSE(S(depth)->IsDiscardPending());
    // Not attached to the bound framebuffer: only the bit.
    targets->DiscardContents(otherDepth);
    targets->DiscardContents(otherColor);
    EXPECT_EQ(1u, calls.invalidations.size());
    EXPECT_TRUE(S(otherDepth)->IsDiscardPending());
    ASSERT_TRUE(Bind(otherColor, otherDepth));
    calls.Uninstall();
    ASSERT_EQ(2u, calls.invalidations.size());
    EXPECT_EQ((std::vector<unsigned>{GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}),
              calls.invalidations[1]);
    EXPECT_FALSE(S(otherDepth)->IsDiscardPending());
    EXPECT_FALSE(S(otherColor)->IsDiscardPending());
    // The bits were cleared: binding again invalidates nothing.
    ASSERT_TRUE(Bind(color, depth));
    GLESCountingLayer counts;
    counts.Install();
    ASSERT_TRUE(Bind(otherColor, otherDepth));
    counts.Uninstall();
    EXPECT_EQ(0, counts.Count(kGLESCall_InvalidateFramebuffer));
}

TEST_F(GLES30RenderTargetTest, PendingDiscardsOnFramebufferZeroUseTheDefaultBufferNames)
{
    ASSERT_TRUE(Start());
    RenderSurfaceHandle color = Color(16), depth = Depth(16);
    FramebufferGLES30* zero = Cache().GetFramebuffer(Key(color, depth), 0);
    S(color)->SetDiscardPending(true);
    S(depth)->SetDiscardPending(true);
    // Framebuffer 0 of a surfaceless context has no buffers: record without calling GL.
    ArrayRecordingLayer calls(false);
    calls.Install();
    Cache().BindFramebuffer(zero);
    calls.Uninstall();
    ASSERT_EQ(1u, calls.invalidations.size());
    EXPECT_EQ((std::vector<unsigned>{GL_COLOR, GL_DEPTH, GL_STENCIL}), calls.invalidations[0]);
    EXPECT_EQ((std::vector<std::vector<unsigned>>{{GL_BACK}}), calls.drawBuffers);
    EXPECT_FALSE(S(color)->IsDiscardPending());
}

// ---------------------------------------------------------------------------------------------
// Pixels.

TEST_F(GLES30RenderTargetTest, ARenderTextureIsRenderedIntoThenSampledIntoTheBackBuffer)
{
    ASSERT_TRUE(Start(64));
    RenderSurfaceHandle color = Color(64), depth = Depth(64);
    ASSERT_TRUE(Bind(color, depth));
    glViewport(0, 0, 64, 64);
    Fill(-1, -1, 0, 1, kRed);
    Fill(0, -1, 1, 1, kBlue);
    EXPECT_EQ(kRed, At(10, 40));
    ASSERT_TRUE(BindBackBuffer());
    Sample(color->textureID, m_SampleProgram);
    EXPECT_EQ((GLint)m_Framebuffer, BoundFramebuffer());
    EXPECT_EQ(kRed, At(5, 5));
    EXPECT_EQ(kRed, At(31, 60));
    EXPECT_EQ(kBlue, At(32, 5));
    EXPECT_EQ(kBlue, At(60, 60));
}

TEST_F(GLES30RenderTargetTest, AMultisampledTargetResolvesExactInteriorsAndBlendedEdges)
{
    ASSERT_TRUE(Start(64));
    RenderSurfaceHandle msaa = Color(64, 0, 4);
    RenderSurfaceHandle resolved = Color(64);
    RenderSurfaceHandle depth = Depth(64, 4);
    ASSERT_EQ(RenderSurfaceGLES30::kKindRenderBuffer, S(msaa)->kind);
    ASSERT_EQ(4, msaa->samples);
    ASSERT_EQ(4, depth->samples);
    ASSERT_TRUE(Bind(msaa, depth));
    glViewport(0, 0, 64, 64);
    glClear(GL_COLOR_BUFFER_BIT);
    LowerTriangle(kRed);
    GLESCountingLayer calls;
    calls.Install();
    targets->ResolveColorSurface(msaa, resolved);
    calls.Uninstall();
    EXPECT_EQ(1, calls.Count(kGLESCall_BlitFramebuffer));
    // The multisampled target is bound again.
    EXPECT_EQ((GLint)targets->GetCurrentFramebuffer()->name, BoundFramebuffer());
    ASSERT_TRUE(Bind(resolved, nullptr));
    EXPECT_EQ(kRed, At(50, 10));
    EXPECT_EQ(kBlack, At(10, 50));
    // Pixels along the diagonal are partly covered.
    int between = 0;
    for (int i = 4; i < 60; i += 8)
    {
        const uint32_t p = At(i, i);
        const int red = (int)(p >> 24);
        EXPECT_EQ(0u, (p >> 8) & 0xFFFF) << i;
        between += red > 0 && red < 255 ? 1 : 0;
    }
    EXPECT_EQ(7, between);
}

TEST_F(GLES30RenderTargetTest, ResolveDepthIntoTextureCopiesThePlaneDepth)
{
    ASSERT_TRUE(Start(32));
    RenderSurfaceHandle color = Color(32), depth = Depth(32);
    RenderSurfaceHandle depthTexture = Depth(32, 1, true);
    ASSERT_EQ(RenderSurfaceGLES30::kKindTexture2D, S(depthTexture)->kind);
    ASSERT_TRUE(Bind(color, depth));
    glViewport(0, 0, 32, 32);
    glClearDepthf(1.0f);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    Fill(-1, -1, 1, 1, kGreen, 0.25f);
    glDisable(GL_DEPTH_TEST);
    GLESCountingLayer calls;
    calls.Install();
    targets->ResolveDepthIntoTexture(color, depthTexture);
    calls.Uninstall();
    EXPECT_EQ(1, calls.Count(kGLESCall_BlitFramebuffer));
    EXPECT_EQ((GLint)targets->GetCurrentFramebuffer()->name, BoundFramebuffer());
    RenderSurfaceHandle shown = Color(32);
    ASSERT_TRUE(Bind(shown, nullptr));
    Sample(depthTexture->textureID, m_DepthProgram);
    // Window depth of clip z 0.25 with the default range: 0.625.
    for (const int xy : {3, 16, 29})
    {
        const std::vector<uint8_t> p = Capture(xy, xy, 1, 1);
        const double d = p[0] / 255.0 + p[1] / (255.0 * 255.0);
        EXPECT_NEAR(0.625, d, 1e-3) << xy;
    }
}

TEST_F(GLES30RenderTargetTest, MissingAttachmentsAreLoggedAndNothingIsCopied)
{
    ASSERT_TRUE(Start(32));
    RenderSurfaceHandle color = Color(32), depthTexture = Depth(32, 1, true);
    RenderSurfaceHandle colorOnly = Color(32);
    RenderSurfaceHandle placeholder = Color(32, 0, 1, kTexDim2D, 0x40);
    RenderSurfaceHandle depthOnly = Depth(32);
    LogRecorder log(LogRecorder::kScriptLog);
    GLESCountingLayer calls;
    calls.Install();
    // The back buffer is current.
    targets->ResolveDepthIntoTexture(color, depthTexture);
    // A render texture without depth.
    ASSERT_TRUE(Bind(colorOnly, nullptr));
    targets->ResolveDepthIntoTexture(color, depthTexture);
    targets->GrabIntoRenderTexture(color, depthTexture, 0, 0, 8, 8);
    // A render texture without colour.
    ASSERT_TRUE(Bind(placeholder, depthOnly));
    targets->GrabIntoRenderTexture(color, nullptr, 0, 0, 8, 8);
    calls.Uninstall();
    EXPECT_EQ(0, calls.Count(kGLESCall_BlitFramebuffer));
    EXPECT_EQ(0, calls.Count(kGLESCall_CopyTexSubImage2D));
    EXPECT_EQ(2, log.CountExact("ResolveDepthIntoTexture(): the active render target has no depth buffer to copy"));
    EXPECT_EQ(1, log.CountExact("GrabIntoRenderTexture(): the active render target has no depth buffer to grab"));
    EXPECT_EQ(1, log.CountExact("GrabIntoRenderTexture(): the active render target has no color buffer to grab"));
    EXPECT_FALSE(targets->CurrentTargetHasColor());
}

TEST_F(GLES30RenderTargetTest, ScreenshotsOfFloatTargetsAreRefused)
{
    ASSERT_TRUE(Start(32));
    RenderSurfaceHandle half = Color(32, 2);
    ASSERT_EQ((unsigned)GL_RGBA16F, S(half)->internalFormat);
    ASSERT_TRUE(Bind(half, nullptr));
    LogRecorder log(LogRecorder::kScriptLog);
    std::vector<uint8_t> rgba(16 * 4, 7);
    EXPECT_FALSE(targets->CaptureScreenshot(0, 0, 4, 4, rgba.data()));
    EXPECT_EQ(1, log.CountExact("Active FBO is not compatible with screenshots"));
    EXPECT_EQ(std::vector<uint8_t>(16 * 4, 7), rgba);
}

TEST_F(GLES30RenderTargetTest, ReadbackConvertsPlacesAndRefusesRectanglesOutside)
{
    ASSERT_TRUE(Start(32));
    RenderSurfaceHandle color = Color(32);
    ASSERT_TRUE(Bind(color, nullptr));
    glViewport(0, 0, 32, 32);
    Fill(-1, -1, 1, 1, kBlue);
    Fill(-1, -1, 0, 0, kRed); // pixels 0-15 x 0-15
    // Straight into an RGBA32 image at row 2.
    std::vector<uint8_t> rgba(8 * 8 * 4, 0);
    ImageReference direct(8, 8, 8 * 4, kTexFormatRGBA32, rgba.data());
    EXPECT_TRUE(targets->ReadbackImage(direct, 12, 12, 8, 4, 0, 2));
    EXPECT_EQ(0, rgba[0]);
    EXPECT_EQ(255, rgba[(2 * 8 + 0) * 4 + 0]);   // (12, 12): red
    EXPECT_EQ(255, rgba[(2 * 8 + 4) * 4 + 2]);   // (16, 12): blue
    EXPECT_EQ(0, rgba[(6 * 8 + 0) * 4 + 3]);     // row 6 untouched
    // Converted into RGB24 at (1, 1).
    std::vector<uint8_t> rgb(4 * 4 * 3, 9);
    ImageReference converted(4, 4, 4 * 3, kTexFormatRGB24, rgb.data());
    EXPECT_TRUE(targets->ReadbackImage(converted, 15, 15, 2, 2, 1, 1));
    EXPECT_EQ(9, rgb[0]);
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0}), std::vector<uint8_t>(&rgb[(1 * 4 + 1) * 3], &rgb[(1 * 4 + 1) * 3 + 3]));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 255}), std::vector<uint8_t>(&rgb[(2 * 4 + 2) * 3], &rgb[(2 * 4 + 2) * 3 + 3]));
    // Outside the image or the target: refused, nothing written.
    LogRecorder log(LogRecorder::kScriptLog);
    const std::vector<uint8_t> before = rgba;
    EXPECT_FALSE(targets->ReadbackImage(direct, 0, 0, 8, 8, 0, 1));
    EXPECT_FALSE(targets->ReadbackImage(direct, 28, 0, 8, 8, 0, 0));
    EXPECT_EQ(before, rgba);
    EXPECT_EQ(2u, log.Messages().size());
}

TEST_F(GLES30RenderTargetTest, GrabsFromAMultisampledTargetBlitOnceAtTheOriginAndTwiceElsewhere)
{
    ASSERT_TRUE(Start(32));
    RenderSurfaceHandle msaa = Color(32, 0, 4), msaaDepth = Depth(32, 4);
    ASSERT_TRUE(Bind(msaa, msaaDepth));
    glViewport(0, 0, 32, 32);
    glClear(GL_COLOR_BUFFER_BIT);
    Fill(-1, -1, 0, 1, kRed);  // x 0-15
    Fill(0, -1, 1, 1, kGreen); // x 16-31
    RenderSurfaceHandle grab = Color(32);
    const struct { int x, blits; uint32_t left, right; } rows[] = {{0, 1, kRed, kGreen}, {8, 2, kRed, kGreen}};
    for (const auto& row : rows)
    {
        GLESCountingLayer calls;
        calls.Install();
        targets->GrabIntoRenderTexture(grab, nullptr, row.x, 0, 16, 16);
        calls.Uninstall();
        EXPECT_EQ(row.blits, calls.Count(kGLESCall_BlitFramebuffer)) << row.x;
        EXPECT_EQ((GLint)targets->GetCurrentFramebuffer()->name, BoundFramebuffer());
        ASSERT_TRUE(Bind(grab, nullptr));
        // The grabbed rectangle starts at (0, 0): x 0-15 of the grab are x .. x + 15 of the source.
        EXPECT_EQ(row.left, At(2, 2)) << row.x;
        EXPECT_EQ(row.x == 0 ? kRed : kGreen, At(12, 12)) << row.x;
        ASSERT_TRUE(Bind(msaa, msaaDepth));
    }
}

TEST_F(GLES30RenderTargetTest, GrabbingIntoAMultisampledSurfaceIsRefused)
{
    ASSERT_TRUE(Start(32));
    RenderSurfaceHandle msaa = Color(32, 0, 4), msaaDepth = Depth(32, 4), color = Color(32);
    LogRecorder log(LogRecorder::kScriptLog);
    GLESCountingLayer calls;
    calls.Install();
    targets->GrabIntoRenderTexture(msaa, nullptr, 0, 0, 8, 8);
    targets->GrabIntoRenderTexture(color, msaaDepth, 0, 0, 8, 8);
    calls.Uninstall();
    EXPECT_EQ(2, log.CountExact("GrabIntoRenderTexture(): Grabbing to MSAA RenderSurfaces is not supported"));
    EXPECT_EQ(0, calls.Total());
}

TEST_F(GLES30RenderTargetTest, GrabsFromTheBackBufferCopyColorAndDepth)
{
    ASSERT_TRUE(Start(32));
    glViewport(0, 0, 32, 32);
    Fill(-1, -1, 0, 1, kRed);
    Fill(0, -1, 1, 1, kBlue);
    RenderSurfaceHandle grab = Color(32);
    GLESCountingLayer calls;
    calls.Install();
    targets->GrabIntoRenderTexture(grab, nullptr, 8, 0, 16, 16);
    calls.Uninstall();
    EXPECT_EQ(1, calls.Count(kGLESCall_CopyTexSubImage2D));
    EXPECT_EQ(0, calls.Count(kGLESCall_BlitFramebuffer));
    // With a depth surface the copy blits colour and depth.
    RenderSurfaceHandle grabDepth = Depth(32);
    glClearDepthf(0.5f);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepthf(1.0f);
    ArrayRecordingLayer record;
    record.Install();
    targets->GrabIntoRenderTexture(grab, grabDepth, 0, 0, 32, 32);
    record.Uninstall();
    const GLESCall* blit = record.Find(kGLESCall_BlitFramebuffer);
    ASSERT_NE(nullptr, blit);
    EXPECT_EQ(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, blit->args[8].i);
    EXPECT_EQ((GLint)m_Framebuffer, BoundFramebuffer());
    ASSERT_TRUE(Bind(grab, grabDepth));
    EXPECT_EQ(kRed, At(4, 4));
    EXPECT_EQ(kBlue, At(20, 4));
    // The copied depth: a test against 0.5 passes below it only.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_FALSE);
    glViewport(0, 0, 32, 32);
    Fill(-1, -1, 1, 1, kGreen, 0.5f); // window depth 0.75: behind
    EXPECT_EQ(kRed, At(4, 4));
    Fill(-1, -1, 1, 1, kGreen, -0.5f); // window depth 0.25: in front
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    EXPECT_EQ(kGreen, At(4, 4));
}

// ---------------------------------------------------------------------------------------------
// The multisampled back buffer.

TEST_F(GLES30RenderTargetTest, ScreenshotsOfTheMultisampledBackBufferResolveIntoATemporary)
{
    ASSERT_TRUE(Start(128, true));
    ASSERT_TRUE(targets->IsBackBufferMultisampled());
    glViewport(0, 0, 128, 128);
    Fill(-1, -1, 1, 1, kBlue);
    Fill(-1, -1, 0, 0, kRed); // 0-63 x 0-63
    std::vector<uint8_t> rgba(100 * 50 * 4, 0);
    GLESRecordingLayer calls;
    calls.Install();
    EXPECT_TRUE(targets->CaptureScreenshot(10, 20, 100, 50, rgba.data()));
    calls.Uninstall();
    bool temporary = false;
    for (const GLESCall& c : calls.Calls())
        if (c.id == kGLESCall_RenderbufferStorage)
            temporary = c.args[2].i == 110 && c.args[3].i == 70;
    EXPECT_TRUE(temporary);
    ASSERT_EQ(1, calls.Count(kGLESCall_ReadPixels));
    for (const GLESCall& c : calls.Calls())
        if (c.id == kGLESCall_ReadPixels)
        {
            EXPECT_EQ(10, c.args[0].i);
            EXPECT_EQ(20, c.args[1].i);
            EXPECT_EQ(100, c.args[2].i);
            EXPECT_EQ(50, c.args[3].i);
        }
    EXPECT_EQ(1, calls.Count(kGLESCall_BlitFramebuffer));
    EXPECT_EQ((GLint)m_MsFramebuffer, BoundFramebuffer());
    // (10, 20) is red, (70, 20) blue, (10, 64) blue.
    EXPECT_EQ(255, rgba[0]);
    EXPECT_EQ(255, rgba[(0 * 100 + 60) * 4 + 2]);
    EXPECT_EQ(255, rgba[(44 * 100 + 0) * 4 + 2]);
    EXPECT_EQ(1u, Cache().GetScratchRenderBufferCount());
}

TEST_F(GLES30RenderTargetTest, GrabsFromTheMultisampledBackBufferBlitInsteadOfCopying)
{
    ASSERT_TRUE(Start(64, true));
    glViewport(0, 0, 64, 64);
    Fill(-1, -1, 1, 1, kGreen);
    RenderSurfaceHandle grab = Color(64);
    const struct { int x, blits; } rows[] = {{0, 1}, {8, 2}};
    for (const auto& row : rows)
    {
        GLESCountingLayer calls;
        calls.Install();
        targets->GrabIntoRenderTexture(grab, nullptr, row.x, 0, 16, 16);
        calls.Uninstall();
        EXPECT_EQ(0, calls.Count(kGLESCall_CopyTexSubImage2D));
        EXPECT_EQ(row.blits, calls.Count(kGLESCall_BlitFramebuffer)) << row.x;
        EXPECT_EQ((unsigned)GL_NO_ERROR, glGetError());
    }
    ASSERT_TRUE(Bind(grab, nullptr));
    EXPECT_EQ(kGreen, At(8, 8));
}

// ---------------------------------------------------------------------------------------------
// Frames, the platform and the lost context.

TEST_F(GLES30RenderTargetTest, EndOfFrameDepthInvalidationNamesTheBackBuffersDepth)
{
    ASSERT_TRUE(Start(32));
    RenderSurfaceHandle color = Color(32);
    ASSERT_TRUE(Bind(color, nullptr));
    ArrayRecordingLayer calls;
    calls.Install();
    targets->InvalidateBackBufferDepth();
    calls.Uninstall();
    EXPECT_EQ(nullptr, targets->GetCurrentFramebuffer());
    EXPECT_EQ((GLint)m_Framebuffer, BoundFramebuffer());
    EXPECT_EQ((std::vector<std::vector<unsigned>>{{GL_DEPTH_ATTACHMENT}}), calls.invalidations);
    EXPECT_EQ((unsigned)GL_NO_ERROR, glGetError());
    // Without the platform's framebuffer the back buffer is framebuffer 0.
    GLES30DestroyColorSurface(backColor);
    GLES30DestroyDepthSurface(backDepth);
    backColor = backDepth = nullptr;
    EXPECT_EQ(0u, Cache().GetBackBufferFramebufferName());
    EXPECT_EQ(targets->GetPlaceholderColor(), Device().GetBackBufferColorSurface());
    ArrayRecordingLayer zero;
    zero.Install();
    // Framebuffer 0 of the surfaceless context takes the default buffer names.
    ASSERT_TRUE(Bind(color, nullptr));
    targets->InvalidateBackBufferDepth();
    zero.Uninstall();
    EXPECT_EQ(0, BoundFramebuffer());
    EXPECT_EQ((std::vector<std::vector<unsigned>>{{GL_DEPTH}}), zero.invalidations);
    EXPECT_EQ((unsigned)GL_NO_ERROR, glGetError());
}

TEST_F(GLES30RenderTargetTest, ThePlatformsSurfacesAndFramebufferStayThePlatforms)
{
    ASSERT_TRUE(Start(32));
    EXPECT_EQ(backColor, Device().GetBackBufferColorSurface());
    EXPECT_EQ(backDepth, Device().GetBackBufferDepthSurface());
    EXPECT_EQ(m_Framebuffer, Cache().GetBackBufferFramebufferName());
    EXPECT_TRUE(backColor->backBuffer && backColor->colorSurface);
    EXPECT_TRUE(backDepth->backBuffer && !backDepth->colorSurface);
    EXPECT_EQ((unsigned)GL_DEPTH24_STENCIL8, backDepth->internalFormat);
    // A rebuilt display: the previous record's texture ID stays, a new framebuffer is adopted.
    const TextureID id = backColor->textureID;
    ASSERT_NE(0u, id);
    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_DepthBuffer);
    backColor = GLES30CreateColorSurface(backColor, texture, 0, 32, 32, true, 1, true);
    EXPECT_EQ(id, backColor->textureID);
    EXPECT_EQ(RenderSurfaceGLES30::kKindTexture2D, backColor->kind);
    EXPECT_EQ((NativeHandle)texture, GLTextureNameMap::Find(id));
    EXPECT_EQ(backColor, Device().GetBackBufferColorSurface());
    GLES30GetFramebufferForSurfaces(backColor, backDepth, (int)framebuffer);
    GLES30SetBackBufferSurfaces(backColor, backDepth);
    EXPECT_EQ(framebuffer, Cache().GetBackBufferFramebufferName());
    EXPECT_EQ((GLint)framebuffer, BoundFramebuffer());
    glViewport(0, 0, 32, 32);
    Fill(-1, -1, 1, 1, kRed);
    EXPECT_EQ(kRed, At(3, 3));
    // Neither the platform's renderbuffers and texture nor its framebuffers are deleted.
    GLESCountingLayer calls;
    calls.Install();
    GLES30DestroyColorSurface(backColor);
    GLES30DestroyDepthSurface(backDepth);
    backColor = backDepth = nullptr;
    targets.reset();
    calls.Uninstall();
    EXPECT_EQ(0, calls.Count(kGLESCall_DeleteRenderbuffers));
    EXPECT_EQ(0, calls.Count(kGLESCall_DeleteTextures));
    EXPECT_EQ(0, calls.Count(kGLESCall_DeleteFramebuffers));
    EXPECT_TRUE(glIsFramebuffer(framebuffer));
    EXPECT_TRUE(glIsFramebuffer(m_Framebuffer));
    EXPECT_TRUE(glIsTexture(texture));
    EXPECT_TRUE(glIsRenderbuffer(m_ColorBuffer));
    EXPECT_EQ(0, GLTextureNameMap::Find(id));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
}

TEST_F(GLES30RenderTargetTest, ContextLossForgetsEveryNameWithoutDeleting)
{
    ASSERT_TRUE(Start(32));
    RenderSurfaceHandle msaa = Color(32, 0, 4), color = Color(32);
    ASSERT_TRUE(Bind(msaa, nullptr));
    std::vector<uint8_t> rgba(8 * 8 * 4);
    targets->CaptureScreenshot(0, 0, 8, 8, rgba.data()); // makes a scratch renderbuffer
    Cache().GetFramebuffer(Key(color, nullptr));
    ASSERT_LT(0u, Cache().GetScratchRenderBufferCount());
    GLESCountingLayer calls;
    calls.Install();
    SetForgettingLostContextNamesGLES(true);
    targets->ForgetAfterContextLoss();
    Destroy(msaa);
    SetForgettingLostContextNamesGLES(false);
    calls.Uninstall();
    EXPECT_EQ(0, calls.Total());
    EXPECT_EQ(0u, Cache().GetFramebufferCount());
    EXPECT_EQ(0u, Cache().GetScratchRenderBufferCount());
    EXPECT_EQ(nullptr, targets->GetCurrentFramebuffer());
    EXPECT_EQ(0u, Cache().GetBackBufferFramebufferName());
    // The platform installs its surfaces again and binding works as before.
    GLES30GetFramebufferForSurfaces(backColor, backDepth, (int)m_Framebuffer);
    GLES30SetBackBufferSurfaces(backColor, backDepth);
    ASSERT_TRUE(Bind(color, nullptr));
    glViewport(0, 0, 32, 32);
    Fill(-1, -1, 1, 1, kGreen);
    EXPECT_EQ(kGreen, At(1, 1));
}
} // namespace

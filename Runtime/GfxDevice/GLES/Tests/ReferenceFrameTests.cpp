#include "Runtime/GfxDevice/GLES/ReferenceFrameGLES.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESCallLayers.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/OverdrawCategory.h"

#include <cstdint>
#include <string>
#include <vector>

// The reference frame of the frame-cost row on tiny scenes: what it records (world draws from
// buffer objects into the watched target), the front-to-back order and picture of its replay, and
// the GL state it leaves behind.
namespace
{
const int kRefWidth = 8, kRefHeight = 2;

// Two quads over the whole target in one buffer: vertices 0-3 at depth 0.5, 4-7 over the left
// half at depth -0.5; x, y, z, w, u, v per vertex.
const float kRefQuads[] = {-1, -1, 0.5f, 1, 0, 0, 1, -1, 0.5f, 1, 1, 0, -1, 1, 0.5f, 1, 0, 1, 1, 1, 0.5f, 1, 1, 1,
                        -1, -1, -0.5f, 1, 0, 0, 0, -1, -0.5f, 1, 1, 0, -1, 1, -0.5f, 1, 0, 1, 0, 1, -0.5f, 1, 1, 1};
const GLsizei kRefStride = 6 * sizeof(float);

class ReferenceFrameTest : public GLESContextTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        if (!CreateContext(GetParam()))
            GTEST_SKIP() << "no GL ES context of this level";
        ASSERT_TRUE(m_Target.Create(kRefWidth, kRefHeight));
        std::string error;
        m_Program = CompileTestProgram(
            "attribute vec4 _glesVertex; attribute vec4 _glesMultiTexCoord0; uniform highp mat4 glstate_matrix_mvp;\n"
            "varying highp vec2 uv;\n"
            "void main() { uv = _glesMultiTexCoord0.xy; gl_Position = glstate_matrix_mvp * _glesVertex; }",
            "uniform sampler2D _MainTex; varying highp vec2 uv;\n"
            "void main() { gl_FragColor = texture2D(_MainTex, uv) * 0.5; }",
            error);
        ASSERT_NE(0u, m_Program) << error;
        GLES().GenBuffers(1, &m_Buffer);
        GLES().BindBuffer(GL_ARRAY_BUFFER, m_Buffer);
        GLES().BufferData(GL_ARRAY_BUFFER, sizeof(kRefQuads), kRefQuads, GL_STATIC_DRAW);
        m_Red = Texture(255, 0, 0);
        m_Green = Texture(0, 255, 0);
        m_Target.Bind();
        GLES().Viewport(0, 0, kRefWidth, kRefHeight);
        ASSERT_TRUE(InstallReferenceFrameGLES({m_Target.Framebuffer()}, kRefWidth, kRefHeight));
    }
    void TearDown() override
    {
        UninstallReferenceFrameGLES();
        SetOverdrawCategory(kOverdrawOpaque);
        if (m_Program)
            GLES().DeleteProgram(m_Program);
        GLES().DeleteBuffers(1, &m_Buffer);
        GLES().DeleteTextures(1, &m_Red);
        GLES().DeleteTextures(1, &m_Green);
        m_Target.Destroy();
        GLESContextTest::TearDown();
    }

    GLuint Texture(uint8_t r, uint8_t g, uint8_t b)
    {
        const uint8_t pixel[4] = {r, g, b, 255};
        GLuint texture = 0;
        GLES().GenTextures(1, &texture);
        GLES().BindTexture(GL_TEXTURE_2D, texture);
        GLES().TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return texture;
    }

    // Draws quad 0 or 1 from the buffer (or from client memory) with the texture, under the
    // category.
    void Draw(int quad, GLuint texture, OverdrawCategory category, bool fromBuffer = true)
    {
        SetOverdrawCategory(category);
        GLES().UseProgram(m_Program);
        const float mvp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        GLES().UniformMatrix4fv(GLES().GetUniformLocation(m_Program, "glstate_matrix_mvp"), 1, GL_FALSE, mvp);
        GLES().ActiveTexture(GL_TEXTURE0);
        GLES().BindTexture(GL_TEXTURE_2D, texture);
        const GLuint position = (GLuint)GLES().GetAttribLocation(m_Program, "_glesVertex");
        const GLuint uv = (GLuint)GLES().GetAttribLocation(m_Program, "_glesMultiTexCoord0");
        GLES().BindBuffer(GL_ARRAY_BUFFER, fromBuffer ? m_Buffer : 0);
        // A buffer offset or a client address, as the attribute pointer takes either.
        const uintptr_t base = fromBuffer ? 0 : (uintptr_t)kRefQuads;
        GLES().EnableVertexAttribArray(position);
        GLES().EnableVertexAttribArray(uv);
        GLES().VertexAttribPointer(position, 4, GL_FLOAT, GL_FALSE, kRefStride, (const void*)base);
        GLES().VertexAttribPointer(uv, 2, GL_FLOAT, GL_FALSE, kRefStride, (const void*)(base + 4 * sizeof(float)));
        GLES().DrawArrays(GL_TRIANGLE_STRIP, quad * 4, 4);
        GLES().DisableVertexAttribArray(position);
        GLES().DisableVertexAttribArray(uv);
        GLES().BindBuffer(GL_ARRAY_BUFFER, 0);
    }
    // The reference target's bottom row, one letter a pixel: R(ed), G(reen) or F(og).
    std::string Row()
    {
        const std::vector<uint8_t> rgba = ReadReferenceFrameGLES();
        std::string row;
        for (int x = 0; x < kRefWidth; ++x)
        {
            const uint8_t* p = &rgba[x * 4];
            row += p[0] > 200 && p[1] < 50 ? 'R' : p[1] > 200 && p[0] < 50 ? 'G' : p[2] > 200 ? 'F' : '?';
        }
        return row;
    }

    GLESTestTarget m_Target;
    GLuint m_Program = 0, m_Buffer = 0, m_Red = 0, m_Green = 0;
};
} // namespace

// The far quad drawn first and the near one after come back with their own textures (the plain
// program: no halving), the near one in front; the target's clear is the fog colour.
TEST_P(ReferenceFrameTest, TheWorldDrawsAreDrawnAgainWithThePlainProgram)
{
    Draw(0, m_Red, kOverdrawOpaque);
    Draw(1, m_Green, kOverdrawTransparent);
    const ReferenceFrameResult r = DrawReferenceFrameGLES();
    EXPECT_EQ(2, r.drawn);
    EXPECT_EQ(0, r.skipped);
    EXPECT_GT(r.nanoseconds, 0);
    EXPECT_EQ("GGGGRRRR", Row());

    // The recording is forgotten after a replay: the next one draws nothing but the clear.
    EXPECT_EQ(0, DrawReferenceFrameGLES().drawn);
    EXPECT_EQ("FFFFFFFF", Row());
}

TEST_P(ReferenceFrameTest, OnlyWorldDrawsFromBuffersIntoTheTargetAreRecorded)
{
    Draw(0, m_Red, kOverdrawHUD);                // the HUD and the sky are not the world
    Draw(0, m_Red, kOverdrawSky);
    Draw(1, m_Green, kOverdrawOpaque, false);    // client memory: skipped
    GLESTestTarget other;
    ASSERT_TRUE(other.Create(kRefWidth, kRefHeight));
    other.Bind();
    Draw(0, m_Red, kOverdrawOpaque);             // another framebuffer: left out
    m_Target.Bind();
    const ReferenceFrameResult r = DrawReferenceFrameGLES();
    EXPECT_EQ(0, r.drawn);
    EXPECT_EQ(1, r.skipped);
    EXPECT_EQ("FFFFFFFF", Row());
}

// Nearest object origin first: the draw whose transform puts its origin nearer (clip w) is
// replayed first, whatever the order of the frame.
TEST_P(ReferenceFrameTest, TheReplayGoesFrontToBack)
{
    // The second quad with its origin at clip w 2 (farther), then the first at w 1.
    SetOverdrawCategory(kOverdrawOpaque);
    const float far[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2};
    GLES().UseProgram(m_Program);
    GLES().UniformMatrix4fv(GLES().GetUniformLocation(m_Program, "glstate_matrix_mvp"), 1, GL_FALSE, far);
    const GLuint position = (GLuint)GLES().GetAttribLocation(m_Program, "_glesVertex");
    GLES().BindBuffer(GL_ARRAY_BUFFER, m_Buffer);
    GLES().EnableVertexAttribArray(position);
    GLES().VertexAttribPointer(position, 4, GL_FLOAT, GL_FALSE, kRefStride, (const void*)(4 * kRefStride));
    GLES().DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    GLES().DisableVertexAttribArray(position);
    GLES().BindBuffer(GL_ARRAY_BUFFER, 0);
    Draw(0, m_Red, kOverdrawOpaque);

    GLESRecordingLayer layer;
    layer.Install();
    EXPECT_EQ(2, DrawReferenceFrameGLES().drawn);
    layer.Uninstall();
    std::vector<const void*> offsets; // the position arrays the replay set, in order
    for (const GLESCall& call : layer.Calls())
        if (call.id == kGLESCall_VertexAttribPointer && call.args[0].i == 0)
            offsets.push_back(call.args[5].p);
    ASSERT_GE(offsets.size(), 2u);
    EXPECT_EQ(nullptr, offsets[0]);
    EXPECT_EQ((const void*)(4 * kRefStride), offsets[1]);
}

TEST_P(ReferenceFrameTest, TheFramesStateIsPutBack)
{
    Draw(0, m_Red, kOverdrawOpaque);
    GLES().UseProgram(m_Program);
    GLES().BindBuffer(GL_ARRAY_BUFFER, m_Buffer);
    GLES().VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, (const void*)8);
    GLES().EnableVertexAttribArray(0);
    GLES().BindBuffer(GL_ARRAY_BUFFER, 0);
    GLES().Enable(GL_BLEND);
    GLES().Enable(GL_CULL_FACE);
    GLES().CullFace(GL_FRONT);
    GLES().DepthFunc(GL_GEQUAL);
    GLES().Viewport(1, 0, 3, 2);
    GLES().BindTexture(GL_TEXTURE_2D, m_Green);
    ASSERT_EQ(1, DrawReferenceFrameGLES().drawn);

    GLint program = 0, framebuffer = 0, arrayBuffer = 0, blend = 0, cull = 0, cullMode = 0, depthFunc = 0,
          viewport[4] = {}, texture = 0, enabled = 0, size = 0, buffer = 0;
    void* pointer = nullptr;
    GLES().GetIntegerv(GL_CURRENT_PROGRAM, &program);
    GLES().GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    GLES().GetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    GLES().GetIntegerv(GL_BLEND, &blend);
    GLES().GetIntegerv(GL_CULL_FACE, &cull);
    GLES().GetIntegerv(GL_CULL_FACE_MODE, &cullMode);
    GLES().GetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    GLES().GetIntegerv(GL_VIEWPORT, viewport);
    GLES().GetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    GLES().GetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    GLES().GetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    GLES().GetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    GLES().GetVertexAttribPointerv(0, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    EXPECT_EQ((GLint)m_Program, program);
    EXPECT_EQ((GLint)m_Target.Framebuffer(), framebuffer);
    EXPECT_EQ(0, arrayBuffer);
    EXPECT_EQ(1, blend);
    EXPECT_EQ(1, cull);
    EXPECT_EQ(GL_FRONT, cullMode);
    EXPECT_EQ(GL_GEQUAL, depthFunc);
    EXPECT_EQ((std::vector<GLint>{1, 0, 3, 2}), std::vector<GLint>(viewport, viewport + 4));
    EXPECT_EQ((GLint)m_Green, texture);
    EXPECT_EQ(1, enabled);
    EXPECT_EQ(3, size);
    EXPECT_EQ((GLint)m_Buffer, buffer);
    EXPECT_EQ((const void*)8, pointer);
    GLES().DisableVertexAttribArray(0);
    GLES().Disable(GL_BLEND);
    GLES().Disable(GL_CULL_FACE);
}

INSTANTIATE_TEST_SUITE_P(Levels, ReferenceFrameTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param) + "0"; });

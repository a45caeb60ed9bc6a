#include "Runtime/GfxDevice/GLES/OverdrawCountGLES.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/OverdrawCategory.h"

#include <string>
#include <vector>

// The overdraw counting pass on tiny scenes of quads drawn through the GL table: counts per pixel
// and category, the depth test against what was drawn first, depth clears of the watched target,
// draws it cannot or must not count, and the GL state it leaves behind.
namespace
{
const int kWidth = 8, kHeight = 2;

// A quad over clip-space x in [x0, x1], full height, at depth z.
std::vector<float> Quad(float x0, float x1, float z)
{
    return {x0, -1, z, 1, x1, -1, z, 1, x0, 1, z, 1, x1, 1, z, 1};
}

class OverdrawCountTest : public GLESContextTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        if (!CreateContext(GetParam()))
            GTEST_SKIP() << "no GL ES context of this level";
        ASSERT_TRUE(m_Target.Create(kWidth, kHeight));
        std::string error;
        m_Program = CompileTestProgram("attribute vec4 _glesVertex; uniform highp mat4 glstate_matrix_mvp;\n"
                                       "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }",
                                       "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }", error);
        ASSERT_NE(0u, m_Program) << error;
        m_Target.Bind();
        GLES().Viewport(0, 0, kWidth, kHeight);
        GLES().ClearColor(0, 0, 0, 1);
        GLES().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ASSERT_TRUE(InstallOverdrawCountingGLES({m_Target.Framebuffer()}, kWidth, kHeight));
    }
    void TearDown() override
    {
        UninstallOverdrawCountingGLES();
        SetOverdrawCategory(kOverdrawOpaque);
        if (m_Program)
            GLES().DeleteProgram(m_Program);
        m_Target.Destroy();
        GLESContextTest::TearDown();
    }

    // Draws the quad with the program, shifted right by dx in clip space, under the category.
    void Draw(GLuint program, const std::vector<float>& quad, OverdrawCategory category, float dx = 0)
    {
        SetOverdrawCategory(category);
        GLES().UseProgram(program);
        const float mvp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, dx, 0, 0, 1};
        const GLint mvpLocation = GLES().GetUniformLocation(program, "glstate_matrix_mvp");
        if (mvpLocation >= 0)
            GLES().UniformMatrix4fv(mvpLocation, 1, GL_FALSE, mvp);
        const GLint position = GLES().GetAttribLocation(program, "_glesVertex");
        GLES().EnableVertexAttribArray((GLuint)position);
        GLES().VertexAttribPointer((GLuint)position, 4, GL_FLOAT, GL_FALSE, 0, quad.data());
        GLES().DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        GLES().DisableVertexAttribArray((GLuint)position);
    }
    // One row of a category's counter.
    std::vector<int> Row(int category)
    {
        const std::vector<uint8_t> counts = ReadOverdrawCounterGLES(category);
        return std::vector<int>(counts.begin(), counts.begin() + kWidth);
    }

    GLESTestTarget m_Target;
    GLuint m_Program = 0;
};
} // namespace

TEST_P(OverdrawCountTest, OverlappingQuadsCountTwiceWhereTheyOverlap)
{
    // Pixels 0-5, then the same vertices moved right by one half (the draw's own transform): 2-7.
    Draw(m_Program, Quad(-1, 0.5f, 0), kOverdrawOpaque);
    Draw(m_Program, Quad(-1, 0.5f, 0), kOverdrawOpaque, 0.5f);
    Draw(m_Program, Quad(0, 1, 0), kOverdrawHUD);
    EXPECT_EQ((std::vector<int>{1, 1, 2, 2, 2, 2, 1, 1}), Row(kOverdrawOpaque));
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1}), Row(kOverdrawHUD));
    EXPECT_EQ((std::vector<int>(kWidth, 0)), Row(kOverdrawSky));

    const OverdrawCountsGLES counts = ReadOverdrawCountsGLES();
    EXPECT_EQ(kWidth * kHeight, counts.pixelCount);
    EXPECT_EQ(24u, counts.fragments[kOverdrawOpaque]);
    EXPECT_EQ(16u, counts.pixels[kOverdrawOpaque]);
    EXPECT_EQ(2, counts.maxPerPixel[kOverdrawOpaque]);
    EXPECT_EQ(8u, counts.fragments[kOverdrawHUD]);
    EXPECT_EQ(0, counts.uncountedDraws);

    ResetOverdrawCountsGLES();
    EXPECT_EQ(0u, ReadOverdrawCountsGLES().fragments[kOverdrawOpaque]);
}

TEST_P(OverdrawCountTest, WhatTheDepthTestRejectsIsNotCountedUntilTheDepthIsCleared)
{
    GLES().Enable(GL_DEPTH_TEST);
    GLES().DepthFunc(GL_LESS);
    Draw(m_Program, Quad(-1, 0, -0.5f), kOverdrawOpaque);    // near, left half
    Draw(m_Program, Quad(-1, 1, 0.5f), kOverdrawAfterGeometry); // far, whole row: the left half hidden
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1}), Row(kOverdrawAfterGeometry));

    GLES().Clear(GL_DEPTH_BUFFER_BIT); // the watched target's clear clears the counting depth too
    Draw(m_Program, Quad(-1, 1, 0.5f), kOverdrawTransparent);
    GLES().Disable(GL_DEPTH_TEST);
    EXPECT_EQ((std::vector<int>(kWidth, 1)), Row(kOverdrawTransparent));
}

TEST_P(OverdrawCountTest, DrawsElsewhereOrWithoutTheTransformAreLeftOut)
{
    GLESTestTarget other;
    ASSERT_TRUE(other.Create(kWidth, kHeight));
    other.Bind();
    Draw(m_Program, Quad(-1, 1, 0), kOverdrawOpaque); // not a watched framebuffer: not counted at all
    m_Target.Bind();

    std::string error;
    const char* const attributes[] = {"_glesVertex"};
    const GLuint plain = CompileTestProgram("attribute vec4 _glesVertex; void main() { gl_Position = _glesVertex; }",
                                            "void main() { gl_FragColor = vec4(1.0); }", error, attributes, 1);
    ASSERT_NE(0u, plain) << error;
    Draw(plain, Quad(-1, 1, 0), kOverdrawOpaque);
    GLES().DeleteProgram(plain);

    const OverdrawCountsGLES counts = ReadOverdrawCountsGLES();
    EXPECT_EQ(0u, counts.fragments[kOverdrawOpaque]);
    EXPECT_EQ(1, counts.uncountedDraws);
}

TEST_P(OverdrawCountTest, TheRealDrawAndItsStateAreUntouched)
{
    GLES().Enable(GL_BLEND);
    GLES().BlendFuncSeparate(GL_ZERO, GL_ONE, GL_ONE, GL_ZERO);
    GLES().BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    GLES().ColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE);
    Draw(m_Program, Quad(-1, 1, 0), kOverdrawOpaque);

    GLint program = 0, framebuffer = 0, blend = 0, src = 0, dst = 0, srcAlpha = 0, dstAlpha = 0, mask[4] = {};
    GLES().GetIntegerv(GL_CURRENT_PROGRAM, &program);
    GLES().GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    GLES().GetIntegerv(GL_BLEND, &blend);
    GLES().GetIntegerv(GL_BLEND_SRC_RGB, &src);
    GLES().GetIntegerv(GL_BLEND_DST_RGB, &dst);
    GLES().GetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha);
    GLES().GetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
    GLES().GetIntegerv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ((GLint)m_Program, program);
    EXPECT_EQ((GLint)m_Target.Framebuffer(), framebuffer);
    EXPECT_EQ(1, blend);
    EXPECT_EQ((std::vector<GLint>{GL_ZERO, GL_ONE, GL_ONE, GL_ZERO}), (std::vector<GLint>{src, dst, srcAlpha, dstAlpha}));
    EXPECT_EQ((std::vector<GLint>{0, 1, 1, 1}), (std::vector<GLint>(mask, mask + 4)));
    GLES().Disable(GL_BLEND);
    GLES().ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // The picture: colour kept by the blend (black), alpha from the shader.
    const std::vector<uint8_t> pixels = m_Target.ReadTopDown();
    EXPECT_EQ(0, pixels[1]);
    EXPECT_EQ(255, pixels[3]);
    EXPECT_EQ((std::vector<int>(kWidth, 1)), Row(kOverdrawOpaque));
}

// The frame's state-setting calls are counted, the counting draws' own and the readback's are not,
// and a reset starts the count again.
TEST_P(OverdrawCountTest, StateChangesCountTheFramesCallsOnly)
{
    ResetOverdrawCountsGLES();
    EXPECT_EQ(0, ReadOverdrawCountsGLES().stateChanges);
    // Draw: UseProgram, EnableVertexAttribArray, VertexAttribPointer, DisableVertexAttribArray.
    Draw(m_Program, Quad(-1, 1, 0), kOverdrawOpaque);
    GLES().Enable(GL_DEPTH_TEST);
    GLES().DepthFunc(GL_LEQUAL);
    GLES().Disable(GL_DEPTH_TEST);
    GLES().Uniform1i(-1, 0); // a uniform upload is not a state change
    EXPECT_EQ(7, ReadOverdrawCountsGLES().stateChanges);
    EXPECT_EQ(7, ReadOverdrawCountsGLES().stateChanges); // reading changes nothing
    ResetOverdrawCountsGLES();
    EXPECT_EQ(0, ReadOverdrawCountsGLES().stateChanges);
    UninstallOverdrawCountingGLES();
    EXPECT_EQ(GetLinkedGLESFunctions().UseProgram, GLES().UseProgram); // the table is whole again
}

INSTANTIATE_TEST_SUITE_P(Levels, OverdrawCountTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param) + "0"; });

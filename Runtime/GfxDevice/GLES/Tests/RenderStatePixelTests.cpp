// Pixels drawn under render-state objects equal a CPU computation of blend, depth, stencil and
// culling.
#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"

#include <cmath>
#include <memory>

namespace
{
struct PixelCase
{
    const char* name;
    int src, dst, srcA, dstA, op, opA, mask; // blend description
    int depthFunc;                            // depth writes are off; -1: no depth state
    float z;                                  // of the drawn quad (the depth buffer holds 0.5)
    int stencilRef;                           // >= 0: a replace pass with reference 3, then equal with this
    int cull;                                 // 0 off, 1 front, 2 back
    bool backface;                            // user backface flag (flips the front face)
};

const float kBackground[4] = {0.2f, 0.4f, 0.6f, 1.0f};
const float kFirst[4] = {0.1f, 0.9f, 0.3f, 1.0f};   // colour of the stencil replace pass
const float kDrawColor[4] = {1.0f, 0.5f, 0.25f, 0.5f};  // colour of the tested draw

float Factor(int f, const float s[4], const float d[4], int c)
{
    switch (f)
    {
    case 0: return 0.0f;
    case 1: return 1.0f;
    case 2: return d[c];
    case 3: return s[c];
    case 4: return 1.0f - d[c];
    case 5: return s[3];
    case 6: return 1.0f - s[c];
    case 7: return d[3];
    case 8: return 1.0f - d[3];
    case 9: return c == 3 ? 1.0f : std::min(s[3], 1.0f - d[3]);
    default: return 1.0f - s[3];
    }
}

float Combine(int op, float s, float sf, float d, float df)
{
    switch (op)
    {
    case 1: return s * sf - d * df;
    case 2: return d * df - s * sf;
    case 3: return std::min(s, d);
    case 4: return std::max(s, d);
    default: return s * sf + d * df;
    }
}

bool DepthPasses(int func, float fragment, float stored)
{
    switch (func)
    {
    case 1: return false;
    case 2: return fragment < stored;
    case 3: return fragment == stored;
    case 4: return fragment <= stored;
    case 5: return fragment > stored;
    case 6: return fragment != stored;
    case 7: return fragment >= stored;
    default: return true;
    }
}

// The expected pixel as bytes.
void Expected(const PixelCase& c, uint8_t out[4])
{
    float dst[4];
    for (int i = 0; i < 4; ++i)
        dst[i] = std::round(kBackground[i] * 255.0f) / 255.0f;
    bool drawn = true;
    if (c.stencilRef >= 0)
    {
        for (int i = 0; i < 4; ++i)
            dst[i] = std::round(kFirst[i] * 255.0f) / 255.0f; // the replace pass draws opaque, unblended
        drawn = c.stencilRef == 3;
    }
    if (c.depthFunc >= 0)
        drawn = drawn && DepthPasses(c.depthFunc, (c.z + 1.0f) * 0.5f, 0.5f);
    // The quad winds counter-clockwise; the front face is GL_CW unless the backface flag flips it.
    const bool frontFacing = c.backface;
    if ((c.cull == 2 && !frontFacing) || (c.cull == 1 && frontFacing))
        drawn = false;
    float result[4];
    for (int ch = 0; ch < 4; ++ch)
    {
        const bool alpha = ch == 3;
        const int sf = alpha ? c.srcA : c.src, df = alpha ? c.dstA : c.dst, op = alpha ? c.opA : c.op;
        float v = Combine(op, kDrawColor[ch], Factor(sf, kDrawColor, dst, ch), dst[ch], Factor(df, kDrawColor, dst, ch));
        v = std::min(1.0f, std::max(0.0f, v));
        const bool written = drawn && ((c.mask >> (3 - ch)) & 1) != 0;
        result[ch] = written ? v : dst[ch];
    }
    for (int i = 0; i < 4; ++i)
        out[i] = (uint8_t)std::lround(result[i] * 255.0f);
}

class GLESStatePixels : public GLESContextTest, public ::testing::WithParamInterface<PixelCase>
{
};
} // namespace

TEST_P(GLESStatePixels, EqualTheCPUResult)
{
    const PixelCase& c = GetParam();
    ASSERT_TRUE(CreateContext(2));
    GraphicsCaps& caps = GetGraphicsCaps();
    caps = GraphicsCaps();
    caps.hasBlendMinMax = true;
    caps.hasStencil = true;
    caps.maxTexUnits = 8;
    GLESTestTarget target;
    ASSERT_TRUE(target.Create(16, 16));

    std::string error;
    const char* const attributes[] = {"p"};
    const GLuint program = CompileTestProgram("attribute vec4 p; void main() { gl_Position = p; }",
                                              "precision mediump float; uniform vec4 c; void main() { gl_FragColor = c; }",
                                              error, attributes, 1);
    ASSERT_NE(0u, program) << error;
    const GLint colorLocation = glGetUniformLocation(program, "c");

    std::unique_ptr<DeviceStateGLES20> state(new DeviceStateGLES20);
    InitDeviceStateGLES(*state);
    ResetDeviceStateCacheGLES(*state);
    UseProgram(*state, program);

    // Known background: colour, depth 0.5, stencil 0.
    glClearColor(kBackground[0], kBackground[1], kBackground[2], kBackground[3]);
    glClearDepthf(0.5f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    auto drawQuad = [&](const float color[4], float z) {
        const float quad[] = {-1, -1, z, 1, 1, -1, z, 1, -1, 1, z, 1, 1, 1, z, 1};
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glUniform4fv(colorLocation, 1, color);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, quad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
    };

    GfxDepthState depthOff;
    depthOff.depthWrite = 0;
    depthOff.depthFunc = kFuncDisabled;
    SetDepthStateGLES(*state, CreateDepthStateGLES(*state, depthOff));
    GfxRasterState noCull;
    noCull.cullMode = kCullOff;
    SetRasterStateGLES(*state, CreateRasterStateGLES(*state, noCull));

    if (c.stencilRef >= 0)
    {
        GfxStencilState replace;
        replace.stencilEnable = 1;
        replace.stencilFuncFront = replace.stencilFuncBack = kFuncAlways;
        replace.stencilPassOpFront = replace.stencilPassOpBack = kStencilOpReplace;
        SetBlendStateGLES(*state, CreateBlendStateGLES(*state, GfxBlendState()), 0.0f);
        SetStencilStateGLES(*state, CreateStencilStateGLES(*state, replace), 3);
        drawQuad(kFirst, 0.0f);
        GfxStencilState equal;
        equal.stencilEnable = 1;
        equal.stencilFuncFront = equal.stencilFuncBack = kFuncEqual;
        SetStencilStateGLES(*state, CreateStencilStateGLES(*state, equal), c.stencilRef);
    }

    GfxBlendState blend;
    blend.srcBlend = (uint8_t)c.src;
    blend.dstBlend = (uint8_t)c.dst;
    blend.srcBlendAlpha = (uint8_t)c.srcA;
    blend.dstBlendAlpha = (uint8_t)c.dstA;
    blend.blendOp = (uint8_t)c.op;
    blend.blendOpAlpha = (uint8_t)c.opA;
    blend.renderTargetWriteMask = (uint8_t)c.mask;
    SetBlendStateGLES(*state, CreateBlendStateGLES(*state, blend), 0.0f);
    if (c.depthFunc >= 0)
    {
        GfxDepthState depth;
        depth.depthWrite = 0;
        depth.depthFunc = c.depthFunc;
        SetDepthStateGLES(*state, CreateDepthStateGLES(*state, depth));
    }
    GfxRasterState raster;
    raster.cullMode = c.cull;
    SetRasterStateGLES(*state, CreateRasterStateGLES(*state, raster));
    SetUserBackfaceGLES(*state, c.backface);
    drawQuad(kDrawColor, c.z);

    const std::vector<uint8_t> pixels = target.ReadTopDown();
    uint8_t expected[4];
    Expected(c, expected);
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_NEAR(expected[ch], pixels[(8 * 16 + 8) * 4 + ch], 1) << c.name << " channel " << ch;

    // Leave GL as the next test expects it.
    ResetDeviceStateCacheGLES(*state);
    glUseProgram(0);
    glDeleteProgram(program);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glColorMask(1, 1, 1, 1);
    glDepthMask(1);
    state.reset();
    caps = GraphicsCaps();
}

INSTANTIATE_TEST_SUITE_P(
    Table, GLESStatePixels,
    ::testing::Values(PixelCase{"alpha blend", 5, 10, 5, 10, 0, 0, 15, -1, 0.0f, -1, 0, false},
                      PixelCase{"additive", 1, 1, 1, 1, 0, 0, 15, -1, 0.0f, -1, 0, false},
                      PixelCase{"multiply", 2, 0, 2, 0, 0, 0, 15, -1, 0.0f, -1, 0, false},
                      PixelCase{"min", 1, 1, 1, 1, 3, 3, 15, -1, 0.0f, -1, 0, false},
                      PixelCase{"max", 1, 1, 1, 1, 4, 4, 15, -1, 0.0f, -1, 0, false},
                      PixelCase{"rgb only", 1, 0, 1, 0, 0, 0, 14, -1, 0.0f, -1, 0, false},
                      PixelCase{"depth less passes", 1, 0, 1, 0, 0, 0, 15, 2, -0.5f, -1, 0, false},
                      PixelCase{"depth greater fails", 1, 0, 1, 0, 0, 0, 15, 5, -0.5f, -1, 0, false},
                      PixelCase{"depth greater passes", 1, 0, 1, 0, 0, 0, 15, 5, 0.5f, -1, 0, false},
                      PixelCase{"depth always", 1, 0, 1, 0, 0, 0, 15, 8, 0.9f, -1, 0, false},
                      PixelCase{"stencil equal passes", 1, 0, 1, 0, 0, 0, 15, -1, 0.0f, 3, 0, false},
                      PixelCase{"stencil equal fails", 1, 0, 1, 0, 0, 0, 15, -1, 0.0f, 4, 0, false},
                      PixelCase{"cull back, default winding", 1, 0, 1, 0, 0, 0, 15, -1, 0.0f, -1, 2, false},
                      PixelCase{"cull front, default winding", 1, 0, 1, 0, 0, 0, 15, -1, 0.0f, -1, 1, false},
                      PixelCase{"cull back, flipped winding", 1, 0, 1, 0, 0, 0, 15, -1, 0.0f, -1, 2, true},
                      PixelCase{"cull front, flipped winding", 1, 0, 1, 0, 0, 0, 15, -1, 0.0f, -1, 1, true}),
    [](const ::testing::TestParamInfo<PixelCase>& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum((unsigned char)ch))
                ch = '_';
        return n;
    });

// Render-state objects and the GL mirror: edge cases over recorded calls, a differential test
// against GL's own state over generated sequences, and pixels drawn under a table of states.
#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/TextureStagesGLES.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESCallLayers.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <cmath>
#include <memory>
#include <random>

namespace
{
// GL values the requests specify, typed from the description tables (not the code's tables).
const GLenum kExpectCompare[9] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                  GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum kExpectFactor[11] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
                                  GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                  GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA};
const GLenum kExpectOp[5] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
const GLenum kExpectStencilOp[8] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};

// A state block on a fresh level-2 context, with the capabilities these tests rely on.
class GLESRenderStates : public GLESContextTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateContext(2));
        GraphicsCaps& caps = GetGraphicsCaps();
        caps = GraphicsCaps();
        caps.hasBlendMinMax = true;
        caps.hasStencil = true;
        caps.hasRenderToTexture = true;
        caps.maxTexUnits = 8;
        caps.maxVertexAttributes = 16;
        state.reset(new DeviceStateGLES20);
        InitDeviceStateGLES(*state);
        ResetDeviceStateCacheGLES(*state);
    }
    void TearDown() override
    {
        state.reset();
        GetGraphicsCaps() = GraphicsCaps();
        GLESContextTest::TearDown();
    }
    const DeviceBlendStateGLES* Blend(int src, int dst, int srcA, int dstA, int op = 0, int opA = 0, int mask = 15,
                                      int alphaTest = 0)
    {
        GfxBlendState d;
        d.srcBlend = (uint8_t)src;
        d.dstBlend = (uint8_t)dst;
        d.srcBlendAlpha = (uint8_t)srcA;
        d.dstBlendAlpha = (uint8_t)dstA;
        d.blendOp = (uint8_t)op;
        d.blendOpAlpha = (uint8_t)opA;
        d.renderTargetWriteMask = (uint8_t)mask;
        d.alphaTest = (uint8_t)alphaTest;
        return CreateBlendStateGLES(*state, d);
    }
    const DeviceDepthStateGLES* Depth(int write, int func)
    {
        GfxDepthState d;
        d.depthWrite = write;
        d.depthFunc = func;
        return CreateDepthStateGLES(*state, d);
    }
    const DeviceRasterStateGLES* Raster(int cull, int bias, float slope)
    {
        GfxRasterState d;
        d.cullMode = cull;
        d.depthBias = bias;
        d.slopeScaledDepthBias = slope;
        return CreateRasterStateGLES(*state, d);
    }
    const DeviceStencilStateGLES* Stencil(bool on, int func, int pass, int readMask = 255, int writeMask = 255)
    {
        GfxStencilState d;
        d.stencilEnable = on ? 1 : 0;
        d.readMask = (uint8_t)readMask;
        d.writeMask = (uint8_t)writeMask;
        d.stencilFuncFront = d.stencilFuncBack = (uint8_t)func;
        d.stencilPassOpFront = d.stencilPassOpBack = (uint8_t)pass;
        return CreateStencilStateGLES(*state, d);
    }
    static GLint GetInt(GLenum name)
    {
        GLint v = -1;
        glGetIntegerv(name, &v);
        return v;
    }

    std::unique_ptr<DeviceStateGLES20> state;
};

int CountWithFirstArg(const GLESRecordingLayer& layer, int id, int64_t arg)
{
    int n = 0;
    for (const GLESCall& c : layer.Calls())
        n += c.id == id && c.argc > 0 && c.args[0].i == arg ? 1 : 0;
    return n;
}

int g_AlphaFuncCalls = 0;
void KHRONOS_APIENTRY RecordedAlphaFunc(GLenum, GLclampf) { ++g_AlphaFuncCalls; }
} // namespace

TEST_F(GLESRenderStates, EqualDescriptionsAreOneObjectWhateverTheirPaddingBytes)
{
    GfxStencilState a, b;
    b.padding = 0x5A;
    EXPECT_EQ(CreateStencilStateGLES(*state, a), CreateStencilStateGLES(*state, b));
    GfxBlendState c, d;
    d.padding[0] = d.padding[2] = 0x77;
    EXPECT_EQ(CreateBlendStateGLES(*state, c), CreateBlendStateGLES(*state, d));
    GfxBlendState e;
    e.alphaToMask = 1; // the ninth field is part of the key
    EXPECT_NE(CreateBlendStateGLES(*state, c), CreateBlendStateGLES(*state, e));
    EXPECT_EQ(2u, state->stateCaches.blendStates.size());
}

TEST_F(GLESRenderStates, SourceOneDestinationZeroTurnsBlendingOffWhateverTheOperation)
{
    SetBlendStateGLES(*state, Blend(5, 10, 5, 10), 0.0f);
    ASSERT_TRUE(glIsEnabled(GL_BLEND));
    GLESRecordingLayer calls;
    calls.Install();
    SetBlendStateGLES(*state, Blend(1, 0, 1, 0, 2, 3), 0.0f);
    calls.Uninstall();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(0, calls.Count(kGLESCall_BlendFuncSeparate));
    EXPECT_EQ(0, calls.Count(kGLESCall_BlendEquationSeparate));
}

TEST_F(GLESRenderStates, MinMaxWithoutTheCapabilityKeepsTheEquationWhileTheFactorsChange)
{
    SetBlendStateGLES(*state, Blend(1, 1, 1, 1, 1, 1), 0.0f);
    GetGraphicsCaps().hasBlendMinMax = false;
    SetBlendStateGLES(*state, Blend(5, 10, 5, 10, 3, 4), 0.0f);
    EXPECT_EQ((GLint)GL_FUNC_SUBTRACT, GetInt(GL_BLEND_EQUATION_RGB));
    EXPECT_EQ((GLint)GL_SRC_ALPHA, GetInt(GL_BLEND_SRC_RGB));
    EXPECT_EQ((GLint)GL_ONE_MINUS_SRC_ALPHA, GetInt(GL_BLEND_DST_ALPHA));
}

TEST_F(GLESRenderStates, SmallGreaterAlphaTestsAreSkippedOnlyAtOrBelowTheLimit)
{
    GetGraphicsCaps().gles.skipSmallGreaterAlphaTests = true;
    const DeviceBlendStateGLES* greater = Blend(1, 0, 1, 0, 0, 0, 15, 5);
    SetBlendStateGLES(*state, greater, 0.01f);
    EXPECT_EQ(0, state->alphaFunc);
    SetBlendStateGLES(*state, greater, 0.011f);
    EXPECT_EQ(5, state->alphaFunc);
    GetGraphicsCaps().gles.skipSmallGreaterAlphaTests = false;
    SetBlendStateGLES(*state, greater, 0.005f);
    EXPECT_EQ(5, state->alphaFunc);
}

TEST_F(GLESRenderStates, TheDriverAlphaTestIsCalledOnlyOnAChange)
{
    GetGraphicsCaps().gles.hasAlphaTestQCOM = true;
    GetGlesExtensions().AlphaFunc = &RecordedAlphaFunc;
    g_AlphaFuncCalls = 0;
    {
        GLESRecordingLayer calls(false); // Mesa has no GL_ALPHA_TEST_QCOM: nothing reaches it
        calls.Install();
        const DeviceBlendStateGLES* test = Blend(1, 0, 1, 0, 0, 0, 15, 5);
        SetBlendStateGLES(*state, test, 0.5f);
        SetBlendStateGLES(*state, test, 0.5f);
        EXPECT_EQ(1, calls.Count(kGLESExtensionCallFirst + 18));
        SetBlendStateGLES(*state, test, 0.25f);
        EXPECT_EQ(2, calls.Count(kGLESExtensionCallFirst + 18));
        EXPECT_EQ(1, CountWithFirstArg(calls, kGLESCall_Enable, 0x0BC0)); // switched on once
        SetBlendStateGLES(*state, Blend(1, 0, 1, 0), 0.25f);
        EXPECT_EQ(2, calls.Count(kGLESExtensionCallFirst + 18));
        EXPECT_EQ(1, CountWithFirstArg(calls, kGLESCall_Disable, 0x0BC0));
        SetBlendStateGLES(*state, Blend(1, 0, 1, 0, 1), 0.25f);
        EXPECT_EQ(1, CountWithFirstArg(calls, kGLESCall_Disable, 0x0BC0));
    }
    EXPECT_EQ(0, g_AlphaFuncCalls); // the layer forwarded nothing
    GetGlesExtensions().AlphaFunc = nullptr;
}

TEST_F(GLESRenderStates, TheSameStencilObjectWithAnotherReferenceIsAppliedAgain)
{
    const DeviceStencilStateGLES* s = Stencil(true, 3, 2);
    SetStencilStateGLES(*state, s, 1);
    GLESRecordingLayer calls;
    calls.Install();
    SetStencilStateGLES(*state, s, 1);
    EXPECT_EQ(0u, calls.Calls().size());
    SetStencilStateGLES(*state, s, 7);
    calls.Uninstall();
    EXPECT_EQ(2, calls.Count(kGLESCall_StencilFuncSeparate));
    EXPECT_EQ(7, GetInt(GL_STENCIL_REF));
    EXPECT_EQ(7, GetInt(GL_STENCIL_BACK_REF));
}

TEST_F(GLESRenderStates, RasterBiasZeroDisablesPolygonOffset)
{
    SetRasterStateGLES(*state, Raster(2, 3, 1.5f));
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    SetRasterStateGLES(*state, Raster(2, 0, 0.0f));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    SetRasterStateGLES(*state, Raster(2, 0, -1.0f));
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
}

TEST_F(GLESRenderStates, AfterTheResetTheSameObjectsReachGLAgain)
{
    const DeviceBlendStateGLES* blend = Blend(5, 10, 5, 10);
    const DeviceDepthStateGLES* depth = Depth(0, 5);
    const DeviceStencilStateGLES* stencil = Stencil(true, 3, 2);
    const DeviceRasterStateGLES* raster = Raster(1, 2, 1.0f);
    SetBlendStateGLES(*state, blend, 0.5f);
    SetDepthStateGLES(*state, depth);
    SetStencilStateGLES(*state, stencil, 4);
    SetRasterStateGLES(*state, raster);
    // Something outside the code changes GL, then the mirror is reset.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    ResetDeviceStateCacheGLES(*state);
    SetBlendStateGLES(*state, blend, 0.5f);
    SetDepthStateGLES(*state, depth);
    SetStencilStateGLES(*state, stencil, 4);
    SetRasterStateGLES(*state, raster);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ((GLint)GL_GREATER, GetInt(GL_DEPTH_FUNC));
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ((GLint)GL_FRONT, GetInt(GL_CULL_FACE_MODE));
}

// ---- Differential test --------------------------------------------------------------------------

namespace
{
struct Model
{
    GfxBlendState blend;
    bool hasBlend = false;
    GfxDepthState depth;
    bool hasDepth = false;
    GfxStencilState stencil;
    int stencilRef = 0;
    bool hasStencil = false;
    GfxRasterState raster;
    bool hasRaster = false;
    TextureID textures[8] = {};
    bool bound[8] = {};
    GLuint program = 0;
    bool hasProgram = false;
    bool mirrored = false, backface = false;
};

enum StepKind { kStepBlend, kStepDepth, kStepStencil, kStepRaster, kStepTexture, kStepProgram, kStepWinding,
                kStepReset, kStepKinds };

struct Step
{
    int kind;
    GfxBlendState blend;
    float alphaRef;
    GfxDepthState depth;
    GfxStencilState stencil;
    int stencilRef;
    GfxRasterState raster;
    int unit;
    TextureID texture;
    GLuint program;
    bool mirrored, backface;
};
} // namespace

class GLESMirrorDifferential : public GLESRenderStates, public ::testing::WithParamInterface<unsigned>
{
protected:
    Step RandomStep(std::mt19937& rng, const GLuint programs[3])
    {
        auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
        Step s = {};
        s.kind = pick(kStepKinds);
        // A small pool of values so that objects and values repeat often.
        const int factors[] = {0, 1, 5, 10, 2};
        s.blend.srcBlend = (uint8_t)factors[pick(5)];
        s.blend.dstBlend = (uint8_t)factors[pick(5)];
        s.blend.srcBlendAlpha = (uint8_t)factors[pick(5)];
        s.blend.dstBlendAlpha = (uint8_t)factors[pick(5)];
        s.blend.blendOp = (uint8_t)pick(5);
        s.blend.blendOpAlpha = (uint8_t)pick(5);
        s.blend.renderTargetWriteMask = (uint8_t)(pick(3) == 0 ? pick(16) : 15);
        s.alphaRef = pick(3) * 0.25f;
        s.depth.depthWrite = pick(2);
        s.depth.depthFunc = pick(9);
        s.stencil.stencilEnable = (uint8_t)pick(2);
        s.stencil.readMask = (uint8_t)(pick(2) ? 255 : 15);
        s.stencil.writeMask = (uint8_t)(pick(2) ? 255 : 3);
        s.stencil.stencilFuncFront = (uint8_t)pick(9);
        s.stencil.stencilFuncBack = (uint8_t)pick(9);
        s.stencil.stencilPassOpFront = (uint8_t)pick(8);
        s.stencil.stencilFailOpFront = (uint8_t)pick(3);
        s.stencil.stencilZFailOpBack = (uint8_t)pick(8);
        s.stencilRef = pick(4);
        s.raster.cullMode = pick(3);
        s.raster.depthBias = pick(3) - 1;
        s.raster.slopeScaledDepthBias = (float)(pick(3) - 1);
        s.unit = pick(8);
        s.texture = (TextureID)(pick(5) == 0 ? 999 : 1 + pick(4)); // 999 is unknown: name 0
        s.program = programs[pick(3)];
        s.mirrored = pick(2) != 0;
        s.backface = pick(2) != 0;
        return s;
    }

    void Apply(const Step& s, Model& m)
    {
        switch (s.kind)
        {
        case kStepBlend:
            SetBlendStateGLES(*state, CreateBlendStateGLES(*state, s.blend), s.alphaRef);
            m.blend = s.blend;
            m.hasBlend = true;
            break;
        case kStepDepth:
            SetDepthStateGLES(*state, CreateDepthStateGLES(*state, s.depth));
            m.depth = s.depth;
            m.hasDepth = true;
            break;
        case kStepStencil:
            SetStencilStateGLES(*state, CreateStencilStateGLES(*state, s.stencil), s.stencilRef);
            m.stencil = s.stencil;
            m.stencilRef = s.stencilRef;
            m.hasStencil = true;
            break;
        case kStepRaster:
            SetRasterStateGLES(*state, CreateRasterStateGLES(*state, s.raster));
            m.raster = s.raster;
            m.hasRaster = true;
            break;
        case kStepTexture:
            SetTextureGLES(*state, s.unit, s.texture, kTexDim2D);
            m.textures[s.unit] = s.texture;
            m.bound[s.unit] = true;
            break;
        case kStepProgram:
            UseProgram(*state, s.program);
            m.program = s.program;
            m.hasProgram = true;
            break;
        case kStepWinding:
            SetWorldMirroredGLES(*state, s.mirrored);
            SetUserBackfaceGLES(*state, s.backface);
            m.mirrored = s.mirrored;
            m.backface = s.backface;
            break;
        default:
            ResetDeviceStateCacheGLES(*state);
            m.mirrored = m.backface = false;
            break;
        }
    }

    void Verify(const Model& m, int step)
    {
        SCOPED_TRACE(::testing::Message() << "step " << step);
        if (m.hasBlend)
        {
            const GfxBlendState& b = m.blend;
            const bool off = b.srcBlend == 1 && b.dstBlend == 0 && b.srcBlendAlpha == 1 && b.dstBlendAlpha == 0;
            ASSERT_EQ(!off, (bool)glIsEnabled(GL_BLEND));
            if (!off)
            {
                ASSERT_EQ((GLint)kExpectFactor[b.srcBlend], GetInt(GL_BLEND_SRC_RGB));
                ASSERT_EQ((GLint)kExpectFactor[b.dstBlend], GetInt(GL_BLEND_DST_RGB));
                ASSERT_EQ((GLint)kExpectFactor[b.srcBlendAlpha], GetInt(GL_BLEND_SRC_ALPHA));
                ASSERT_EQ((GLint)kExpectFactor[b.dstBlendAlpha], GetInt(GL_BLEND_DST_ALPHA));
                ASSERT_EQ((GLint)kExpectOp[b.blendOp], GetInt(GL_BLEND_EQUATION_RGB));
                ASSERT_EQ((GLint)kExpectOp[b.blendOpAlpha], GetInt(GL_BLEND_EQUATION_ALPHA));
            }
            GLboolean mask[4];
            glGetBooleanv(GL_COLOR_WRITEMASK, mask);
            for (int i = 0; i < 4; ++i)
            {
                ASSERT_EQ((b.renderTargetWriteMask >> (3 - i)) & 1, mask[i] ? 1 : 0);
            }
        }
        if (m.hasDepth)
        {
            const GLenum f = kExpectCompare[m.depth.depthFunc];
            const bool disabled = m.depth.depthFunc == 0 || m.depth.depthFunc == 8;
            ASSERT_EQ(!disabled, (bool)glIsEnabled(GL_DEPTH_TEST));
            if (!disabled)
            {
                ASSERT_EQ((GLint)f, GetInt(GL_DEPTH_FUNC));
            }
            GLboolean write = 0;
            glGetBooleanv(GL_DEPTH_WRITEMASK, &write);
            ASSERT_EQ(m.depth.depthWrite != 0, write != 0);
        }
        if (m.hasStencil)
        {
            const GfxStencilState& s = m.stencil;
            ASSERT_EQ(s.stencilEnable != 0, (bool)glIsEnabled(GL_STENCIL_TEST));
            ASSERT_EQ((GLint)kExpectCompare[s.stencilFuncFront], GetInt(GL_STENCIL_FUNC));
            ASSERT_EQ((GLint)kExpectCompare[s.stencilFuncBack], GetInt(GL_STENCIL_BACK_FUNC));
            ASSERT_EQ(m.stencilRef, GetInt(GL_STENCIL_REF));
            ASSERT_EQ(m.stencilRef, GetInt(GL_STENCIL_BACK_REF));
            ASSERT_EQ((GLint)s.readMask, GetInt(GL_STENCIL_VALUE_MASK));
            ASSERT_EQ((GLint)s.readMask, GetInt(GL_STENCIL_BACK_VALUE_MASK));
            ASSERT_EQ((GLint)kExpectStencilOp[s.stencilFailOpFront], GetInt(GL_STENCIL_FAIL));
            ASSERT_EQ((GLint)kExpectStencilOp[s.stencilZFailOpFront], GetInt(GL_STENCIL_PASS_DEPTH_FAIL));
            ASSERT_EQ((GLint)kExpectStencilOp[s.stencilPassOpFront], GetInt(GL_STENCIL_PASS_DEPTH_PASS));
            ASSERT_EQ((GLint)kExpectStencilOp[s.stencilFailOpBack], GetInt(GL_STENCIL_BACK_FAIL));
            ASSERT_EQ((GLint)kExpectStencilOp[s.stencilZFailOpBack], GetInt(GL_STENCIL_BACK_PASS_DEPTH_FAIL));
            ASSERT_EQ((GLint)kExpectStencilOp[s.stencilPassOpBack], GetInt(GL_STENCIL_BACK_PASS_DEPTH_PASS));
            ASSERT_EQ((GLint)s.writeMask, GetInt(GL_STENCIL_WRITEMASK) & 0xFF);
            ASSERT_EQ((GLint)s.writeMask, GetInt(GL_STENCIL_BACK_WRITEMASK) & 0xFF);
        }
        if (m.hasRaster)
        {
            const GfxRasterState& r = m.raster;
            ASSERT_EQ(r.cullMode != 0, (bool)glIsEnabled(GL_CULL_FACE));
            if (r.cullMode != 0)
            {
                ASSERT_EQ(r.cullMode == 2 ? (GLint)GL_BACK : (GLint)GL_FRONT, GetInt(GL_CULL_FACE_MODE));
            }
            GLfloat factor = 0, units = 0;
            glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
            glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
            ASSERT_EQ(r.slopeScaledDepthBias, factor);
            ASSERT_EQ((float)r.depthBias, units);
            ASSERT_EQ(r.slopeScaledDepthBias != 0.0f || r.depthBias != 0, (bool)glIsEnabled(GL_POLYGON_OFFSET_FILL));
        }
        const GLint active = GetInt(GL_ACTIVE_TEXTURE);
        for (int u = 0; u < 8; ++u)
            if (m.bound[u])
            {
                glActiveTexture(GL_TEXTURE0 + u);
                ASSERT_EQ((GLint)GLTextureNameMap::Find(m.textures[u]), GetInt(GL_TEXTURE_BINDING_2D)) << "unit " << u;
            }
        glActiveTexture((GLenum)active);
        if (m.hasProgram)
        {
            ASSERT_EQ((GLint)m.program, GetInt(GL_CURRENT_PROGRAM));
        }
        ASSERT_EQ(m.mirrored == m.backface ? (GLint)GL_CW : (GLint)GL_CCW, GetInt(GL_FRONT_FACE));
    }
};

TEST_P(GLESMirrorDifferential, GLHoldsWhatTheRequestsSpecifyAndRepeatsCostNothing)
{
    // Two real programs besides 0, and four engine textures.
    std::string error;
    const char* vs = "attribute vec4 p; void main() { gl_Position = p; }";
    const char* fs = "precision mediump float; uniform vec4 c; void main() { gl_FragColor = c; }";
    const GLuint programs[3] = {0, CompileTestProgram(vs, fs, error), CompileTestProgram(vs, fs, error)};
    ASSERT_TRUE(programs[1] && programs[2]) << error;
    for (TextureID id = 1; id <= 4; ++id)
        GetOrCreateGLTextureName(id);

    GLESCheckingLayer checker;
    checker.Install();
    std::mt19937 rng(GetParam());
    Model model;
    Step previous = {};
    previous.kind = kStepReset;
    for (int i = 0; i < 10000; ++i)
    {
        const bool repeat = previous.kind != kStepReset && rng() % 4 == 0;
        const Step step = repeat ? previous : RandomStep(rng, programs);
        const int64_t before = checker.CallCount();
        Apply(step, model);
        if (repeat)
        {
            ASSERT_EQ(before, checker.CallCount()) << "a repeated request reached GL at step " << i;
        }
        ASSERT_NO_FATAL_FAILURE(Verify(model, i));
        previous = step;
    }
    checker.Uninstall();
    EXPECT_TRUE(checker.Reports().empty()) << checker.Reports().size() << " redundant calls, first: "
                                           << checker.Reports().front();

    glUseProgram(0);
    glDeleteProgram(programs[1]);
    glDeleteProgram(programs[2]);
    for (TextureID id = 1; id <= 4; ++id)
    {
        GLuint name = (GLuint)GLTextureNameMap::Find(id);
        glDeleteTextures(1, &name);
        GLTextureNameMap::Remove(id);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GLESMirrorDifferential, ::testing::Values(1u, 20261217u, 777u));

TEST_F(GLESRenderStates, TheCheckingLayerReportsARedundantCallButNotTheFirstAfterTheReset)
{
    GLESCheckingLayer checker;
    checker.Install();
    GLES().Enable(GL_BLEND);
    GLES().Enable(GL_BLEND);
    EXPECT_EQ(1u, checker.Reports().size());
    NotifyGLESMirrorInvalidated();
    GLES().Enable(GL_BLEND);
    EXPECT_EQ(1u, checker.Reports().size());
    GLES().StencilFuncSeparate(GL_FRONT, GL_LESS, 1, 255);
    GLES().StencilFunc(GL_LESS, 1, 255); // the back face was unknown
    GLES().StencilFuncSeparate(GL_BACK, GL_LESS, 1, 255);
    EXPECT_EQ(2u, checker.Reports().size());
    checker.Uninstall();
    glDisable(GL_BLEND);
}

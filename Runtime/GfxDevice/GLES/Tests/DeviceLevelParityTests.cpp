// Behaviour both device levels share, run on each: a stencil clear after a state that masks
// stencil writes, a texture ID without a GL name, the immediate-mode quads' index upload and
// attribute arrays, the back buffer at frame start, a repeated back-buffer install, the driver's
// error reports and the checking table that stands in for them, the faces of a cube render
// texture.
#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/GLErrorReportingGLES.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
class DeviceLevelParity : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
protected:
    bool Start() { return GetParam() == 3 ? StartDevice30(32) : StartDevice(32); }

    void SetStencil(bool enable, uint8_t writeMask, int func, int pass, int ref)
    {
        GfxStencilState s;
        s.stencilEnable = enable ? 1 : 0;
        s.writeMask = writeMask;
        s.stencilFuncFront = s.stencilFuncBack = (uint8_t)func;
        s.stencilPassOpFront = s.stencilPassOpBack = (uint8_t)pass;
        Gles().SetStencilState(Gles().CreateStencilState(s), ref);
    }
};

// The clear writes every stencil bit whatever write mask the last state left.
TEST_P(DeviceLevelParity, AStencilClearAfterAMaskedStateClearsTheStencil)
{
    ASSERT_TRUE(Start());
    GfxDeviceGLES& d = Gles();
    DefaultState();
    const float black[4] = {0, 0, 0, 1};
    d.Clear(kGfxClearColor | kGfxClearStencil, black, 1.0f, 0);
    SetStencil(true, 0, kFuncAlways, kStencilOpKeep, 0);
    FillQuad(0x000000FF);
    d.Clear(kGfxClearStencil, black, 1.0f, 1);
    // Draws only where the stencil holds 1.
    SetStencil(true, 0xFF, kFuncEqual, kStencilOpKeep, 1);
    FillQuad(0x00FF00FF);
    EXPECT_EQ(0x00FF00FFu, At(16, 16));
}

// A texture ID without a GL name unbinds the unit: it never samples the texture bound before.
TEST_P(DeviceLevelParity, ATextureWithoutAGLNameBindsZero)
{
    ASSERT_TRUE(Start());
    GfxDeviceGLES& d = Gles();
    const TextureID red = MakeTexture(1, 1, {255, 0, 0, 255});
    d.SetTexture(kShaderFragment, 0, 0, red, kTexDim2D, 0);
    GLint bound = 0;
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((GLint)GLTextureNameMap::Find(red), bound);
    d.SetTexture(kShaderFragment, 0, 0, d.CreateTextureID(), kTexDim2D, 0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(0, bound);
}

// Immediate quads upload the same 6,144 bytes of the shared quad index table and enable the same
// arrays (position, colour, normal and one texture coordinate per unit) on both levels.
TEST_P(DeviceLevelParity, ImmediateQuadsUploadOneIndexTableAndEnableTheSameArrays)
{
    ASSERT_TRUE(Start());
    GfxDeviceGLES& d = Gles();
    DefaultState();
    GLESRecordingLayer calls;
    calls.Install();
    d.ImmediateBegin(kPrimitiveQuads);
    d.ImmediateVertex(-1, -1, 0);
    d.ImmediateVertex(-1, 1, 0);
    d.ImmediateVertex(1, 1, 0);
    d.ImmediateVertex(1, -1, 0);
    d.ImmediateEnd();
    calls.Uninstall();
    int indexUploads = 0;
    for (const GLESCall& c : calls.Calls())
        if (c.id == kGLESCall_BufferData && c.args[2].p == d.GetState().immediate.quadIndices)
        {
            ++indexUploads;
            EXPECT_EQ(kImmediateQuadIndexBytes, c.args[1].i);
            EXPECT_EQ(6144, c.args[1].i);
        }
    EXPECT_EQ(1, indexUploads) << calls.Describe();
    int enabled = 0;
    for (int l = 0; l < GetGraphicsCaps().maxVertexAttributes; ++l)
    {
        GLint on = 0;
        glGetVertexAttribiv((GLuint)l, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        enabled += on ? 1 : 0;
    }
    EXPECT_EQ(3 + ImmediateTexCoordUnitsGLES(), enabled);
}

// The back buffer at frame start: a frame that never draws into it leaves it as it was; a frame
// that draws starts from opaque black. Both levels present the same pixels.
TEST_P(DeviceLevelParity, TheBackBufferStartsTheFrameClearedOnlyWhenTheFrameDraws)
{
    ASSERT_TRUE(Start());
    GfxDeviceGLES& d = Gles();
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    d.InvalidateState();
    d.BeginFrame();
    d.EndFrame();
    EXPECT_EQ(0x0000FFFFu, At(16, 16));
    d.BeginFrame();
    DefaultState();
    std::vector<QuadVertex> q;
    AppendQuad(q, -1, -1, 0, 0, 0, 0xFF0000FF);
    DrawChunkQuads(q);
    d.EndFrame();
    EXPECT_EQ(0xFF0000FFu, At(4, 4));
    EXPECT_EQ(0x000000FFu, At(28, 28));
}

// A level large enough to be converted and uploaded in strips shows the pixels of the same
// texels uploaded as RGBA32, row for row across the strips, for each converting format.
TEST_P(DeviceLevelParity, ALargeConvertedUploadShowsTheTexelsOfItsRGBAForm)
{
    ASSERT_TRUE(Start());
    const int w = 512, h = 300; // 600 KB of RGBA output: several strips of rows
    std::vector<uint8_t> rgba((size_t)w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint8_t* p = &rgba[((size_t)y * w + x) * 4];
            p[0] = (uint8_t)(x * 7 + y);
            p[1] = (uint8_t)(y * 5);
            p[2] = (uint8_t)(x ^ y);
            p[3] = 255;
        }
    auto show = [&](const std::vector<uint8_t>& texels, int format) {
        DefaultState();
        const TextureID t = MakeTexture(w, h, texels, format);
        SetStages(1, &t, kTexDim2D);
        FillQuad(0xFFFFFFFF);
        return Capture();
    };
    const std::vector<uint8_t> expected = show(rgba, kTexFormatRGBA32);
    struct Case
    {
        int format;
        int order[4]; // source byte i takes the RGBA channel order[i]
    };
    const Case cases[] = {{kTexFormatARGB32, {3, 0, 1, 2}}, {kTexFormatBGRA32, {2, 1, 0, 3}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        std::vector<uint8_t> source(rgba.size());
        for (size_t i = 0; i < rgba.size(); i += 4)
            for (int b = 0; b < 4; ++b)
                source[i + b] = rgba[i + c.order[b]];
        GLESCountingLayer calls;
        calls.Install();
        const std::vector<uint8_t> shown = show(source, c.format);
        calls.Uninstall();
        EXPECT_TRUE(shown == expected);
        // BGRA32 is native where the driver takes BGRA (one whole upload then).
        if (c.format == kTexFormatARGB32 || !GetGraphicsCaps().supportsTextureFormat[kTexFormatBGRA32] ||
            GetParam() == 3)
        {
            EXPECT_LE(2, calls.Count(kGLESCall_TexSubImage2D));
        }
    }
}

// Installing the same back buffer again (the platform does it every frame) reads nothing back from
// GL and sets no draw buffer: only the framebuffer bind, where the level binds at all.
TEST_P(DeviceLevelParity, InstallingTheSameBackBufferAgainCostsAtMostTheBind)
{
    ASSERT_TRUE(Start());
    GLESCountingLayer calls;
    calls.Install();
    if (GetParam() == 3)
        GLES30SetBackBufferSurfaces(m_BackColor30, m_BackDepth30);
    else
        GLES20SetBackBufferSurfaces(m_BackColor, m_BackDepth);
    calls.Uninstall();
    EXPECT_EQ(0, calls.Count(kGLESCall_GetIntegerv));
    EXPECT_EQ(0, calls.Count(kGLESCall_DrawBuffers));
    EXPECT_EQ(calls.Count(kGLESCall_BindFramebuffer), calls.Total());
    EXPECT_GE(1, calls.Total());
}

// Each face of a cube render texture keeps what was drawn into it (a draw, no clear) and reads
// back once it is the target again: through the device, and with GL code of one's own after the
// device's hand-over (InvalidateState, as a plug-in event gets it). The ES 2.0 device binds a new
// target at its first draw, clear or read, so a GL read straight after the switch would still see
// the previous target there.
TEST_P(DeviceLevelParity, EachCubeFaceReadsBackWhatWasDrawnIntoIt)
{
    ASSERT_TRUE(Start());
    GfxDeviceGLES& d = Gles();
    GetGraphicsCaps().hasRenderToCubemap = true;
    const TextureID cube = d.CreateTextureID();
    m_Textures.push_back(cube);
    RenderSurfaceHandle color = d.CreateRenderColorSurface(cube, 32, 32, 1, 1, kTexDimCube, 0, 0);
    ASSERT_NE(nullptr, color);
    const uint32_t colours[6] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFF00FFu, 0xFF00FFFFu, 0x00FFFFFFu};
    DefaultState();
    for (int f = 0; f < 6; ++f)
    {
        d.SetRenderTargets(1, &color, nullptr, 0, f);
        d.SetViewport(0, 0, 32, 32);
        FillQuad(colours[f]);
    }
    RenderSurfaceHandle back = d.GetBackBufferColorSurface();
    d.SetRenderTargets(1, &back, d.GetBackBufferDepthSurface(), 0, -1);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    d.Clear(kGfxClearColor, grey, 1, 0);
    // Each face after another one (and the first after the back buffer).
    for (int f : {3, 0, 5, 1, 4, 2})
    {
        SCOPED_TRACE(f);
        d.SetRenderTargets(1, &color, nullptr, 0, f);
        EXPECT_EQ(colours[f], At(16, 16)) << "through the device";
        d.SetRenderTargets(1, &back, d.GetBackBufferDepthSurface(), 0, -1);
        d.SetRenderTargets(1, &color, nullptr, 0, f);
        d.InvalidateState();
        uint8_t p[4] = {};
        glReadPixels(16, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        EXPECT_EQ(colours[f], (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3])
            << "own GL read after the hand-over";
    }
    d.SetRenderTargets(1, &back, d.GetBackBufferDepthSurface(), 0, -1);
    d.DestroyRenderSurface(color);
    m_Textures.clear();
}

// Both devices turn the driver's error reports into logged errors the tests see.
TEST_P(DeviceLevelParity, TheDriversErrorReportsBecomeLoggedErrors)
{
    ASSERT_TRUE(Start());
    if (!GetGraphicsCaps().gles.hasDebugOutput)
        GTEST_SKIP() << "no GL_KHR_debug";
    ExpectGLErrors();
    const int64_t before = GetReportedGLErrorCountGLES();
    LogRecorder log(LogRecorder::kScriptLog);
    glEnable(0x1234);
    EXPECT_EQ((unsigned)GL_INVALID_ENUM, (unsigned)glGetError());
    EXPECT_EQ(before + 1, GetReportedGLErrorCountGLES());
    bool logged = false;
    for (const std::string& e : log.Messages())
        logged = logged || e.find("GL error: ") == 0;
    EXPECT_TRUE(logged);
}

// Without the driver's debug output the checking table under the call table finds every error
// after the call that raised it, names the call and its argument count, and drains GL's flag; a
// correct call reports nothing. Removing it puts the wrapped functions back.
TEST_P(DeviceLevelParity, WithoutDebugOutputTheCheckingTableNamesTheFailingCall)
{
    ASSERT_TRUE(Start());
    ExpectGLErrors();
    if (GetGraphicsCaps().gles.hasDebugOutput)
        glDisable(GL_DEBUG_OUTPUT_KHR);
    GetGraphicsCaps().gles.hasDebugOutput = false;
    const auto linkedEnable = GLES().Enable;
    InstallGLErrorReportingGLES();
    ASSERT_TRUE(IsGLErrorCheckingTableInstalledGLES());
    EXPECT_NE(linkedEnable, GLES().Enable);
    const int64_t before = GetReportedGLErrorCountGLES();
    LogRecorder log(LogRecorder::kScriptLog);
    GLES().Enable(GL_BLEND);
    GLES().Disable(GL_BLEND);
    EXPECT_EQ(before, GetReportedGLErrorCountGLES());
    GLES().Enable(0x1234);
    EXPECT_EQ(before + 1, GetReportedGLErrorCountGLES());
    EXPECT_STREQ("0x0500 after glEnable (1 arguments)", GetLastReportedGLErrorGLES());
    GLES().Viewport(0, 0, -1, -1);
    EXPECT_EQ(before + 2, GetReportedGLErrorCountGLES());
    EXPECT_STREQ("0x0501 after glViewport (4 arguments)", GetLastReportedGLErrorGLES());
    EXPECT_EQ((unsigned)GL_NO_ERROR, (unsigned)glGetError());
    bool logged = false;
    for (const std::string& e : log.Messages())
        logged = logged || e.find("GL error: 0x0500 after glEnable (1 arguments)") == 0;
    EXPECT_TRUE(logged);
    RemoveGLErrorCheckingTableGLES();
    EXPECT_FALSE(IsGLErrorCheckingTableInstalledGLES());
    EXPECT_EQ(linkedEnable, GLES().Enable);
}

INSTANTIATE_TEST_SUITE_P(Levels, DeviceLevelParity, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param); });
} // namespace

// The player's steady empty frame on both device levels, on a display surface the platform made
// and through the platform's present path: the back buffer installed once at the frame's start,
// the device's begin, end and present, the present callback's resolve, discard, renderbuffer bind
// and present. Each row holds the exact count of every GL function of the fourth frame (every
// other function must stay at 0), so a call that comes back is named; the frames present the same
// pixels on both levels.
#include "Classes/Vorel/GlesHelper.h"
#include "Platform/EAGL/EAGL.h"
#include "Platform/Host/HostDevice.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESCallLayers.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/GLES/Tests/GLESTestHelpers.h"
#include "Runtime/Player/HookOwners/GfxDevicePlayerHooks.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace SteadyFrameTestsDetail
{
VorelRenderingSurface* g_Surface = nullptr;

// What the main display's present does with the frame the device hands over.
void PresentSurface(const GfxDeviceStats&)
{
    PreparePresentRenderingSurface(*g_Surface, g_Surface->context);
    GLES().BindRenderbuffer(GL_RENDERBUFFER, g_Surface->systemColorRB);
    g_Surface->context->PresentRenderbuffer(GL_RENDERBUFFER);
}

struct SteadyFrameCase
{
    const char* name;
    int level;
    std::vector<std::pair<int, int>> counts; // GL function, calls in the counted frame
};

class SteadyFrameTest : public ::testing::TestWithParam<SteadyFrameCase>
{
protected:
    void SetUp() override
    {
        const int level = GetParam().level;
        HostDevice::Current().SetProfile(HostDeviceProfile());
        m_Context = EAGLContext::InitWithAPI(level);
        if (!m_Context)
            GTEST_SKIP() << "no EGL context of level " << level;
        EAGLContext::SetCurrentContext(m_Context);
        m_SavedCaps = GetGraphicsCaps();
        m_SavedHooks = GetPlayerLoopHooks();
        for (int l = 2; l <= 3; ++l)
            memset(&GetGLESPlatformDeviceHooks(l), 0, sizeof(GLESPlatformDeviceHooks));
        RegisterGLESDeviceHooks();
        SetPresentCallback(&PresentSurface);
        SetSurfaceCapabilities(level);
        InitBuiltinShaderParamNames();
        GetGraphicsCaps() = GraphicsCaps();
        {
            LogRecorder quiet(LogRecorder::kConsole);
            m_Device.reset(GetGLESPlatformDeviceHooks(level).CreateDevice());
        }
        ASSERT_NE(nullptr, m_Device);
        SetGfxDevice(m_Device.get());
        memset(&m_Surface, 0, sizeof(m_Surface));
        m_Layer.boundsWidth = 64;
        m_Layer.boundsHeight = 48;
        m_Surface.layer = &m_Layer;
        m_Surface.context = m_Context;
        g_Surface = &m_Surface;
        RenderingSurfaceParams p;
        p.msaaSampleCount = 1;
        p.renderW = p.renderH = 0;
        p.use32bitColor = p.use24bitDepth = true;
        p.useCVTextureCache = false;
        RecreateRenderingSurface(m_Surface, p, 64, 48);
        RegisterGfxDevicePlayerHooks();
    }

    void TearDown() override
    {
        if (!m_Context)
            return;
        EXPECT_EQ((unsigned)GL_NO_ERROR, (unsigned)glGetError());
        GetPlayerLoopHooks() = m_SavedHooks;
        SetPresentCallback(nullptr);
        m_Device.reset();
        SetGfxDevice(nullptr);
        DestroyRenderingSurface(m_Surface); // deletes the context
        EAGLContext::SetCurrentContext(nullptr);
        g_Surface = nullptr;
        for (int l = 2; l <= 3; ++l)
            memset(&GetGLESPlatformDeviceHooks(l), 0, sizeof(GLESPlatformDeviceHooks));
        SetSurfaceCapabilities(0);
        GLTextureNameMap::Clear();
        SetGlslDeviceValuesGLES(nullptr);
        GetGles2ExtensionFunctions().Clear();
        GetGles3ExtensionFunctions().Clear();
        SetCurrentGlesExtensions(nullptr);
        SetGraphicsResetStatusFunctionGLES(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }

    // One frame as the platform's display-link tick runs it with nothing to draw: the back buffer
    // installed at the repaint, the loop's validity answer, the render step with its present.
    void Frame()
    {
        BindSurfaceAsBackBuffer(m_Surface);
        PlayerHook::GfxDeviceIsValidState();
        PlayerRender(true);
    }

    std::vector<uint8_t> Presented()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_Surface.systemFB);
        std::vector<uint8_t> pixels = ReadPixelsTopDown(0, 0, 64, 48);
        m_Device->InvalidateState();
        return pixels;
    }

    EAGLContext* m_Context = nullptr;
    CAEAGLLayer m_Layer;
    VorelRenderingSurface m_Surface;
    std::unique_ptr<GfxDevice> m_Device;
    GraphicsCaps m_SavedCaps;
    PlayerLoopHooks m_SavedHooks;
};

TEST_P(SteadyFrameTest, TheFourthEmptyFrameCallsWhatTheTableSays)
{
    for (int warm = 0; warm < 3; ++warm)
        Frame();
    GLESCountingLayer calls;
    calls.Install();
    Frame();
    calls.Uninstall();
    const SteadyFrameCase& c = GetParam();
    std::map<int, int> expected(c.counts.begin(), c.counts.end());
    std::string unexpected;
    for (int id = 0; id < kGLESCallCount; ++id)
    {
        const int want = expected.count(id) ? expected[id] : 0;
        if (calls.Count(id) != want)
            unexpected += std::string(GetGLESCallName(id)) + ": " + std::to_string(calls.Count(id)) +
                          " calls, the table says " + std::to_string(want) + "\n";
    }
    EXPECT_TRUE(unexpected.empty()) << c.name << "\n" << unexpected;
    // Nothing drew into the back buffer: it is presented as it was made, on both levels.
    const std::vector<uint8_t> pixels = Presented();
    EXPECT_EQ(std::vector<uint8_t>(pixels.size(), 0), pixels);
}

// The platform's part of a lost context: a new context under the surface, every GL object of the
// surface made again on it, the engine's records registered again around the device's resource
// recreation. A frame that clears the back buffer shows the same pixels after the loss.
void ClearTeal()
{
    const float teal[4] = {0.0f, 0.5f, 0.5f, 1.0f};
    GetGfxDevice().Clear(kGfxClearColor | kGfxClearDepth, teal, 1.0f, 0);
}
GLenum g_ResetStatus = GL_NO_ERROR;
GLenum GL_APIENTRY ReportedResetStatus() { return g_ResetStatus; }
bool RemakeSurface(void*)
{
    g_ResetStatus = GL_NO_ERROR;
    return RemakeRenderingSurfaceOnNewContext(*g_Surface);
}
void ReinstallSurface(void*) { ReinstallRenderingSurface(*g_Surface); }

TEST_P(SteadyFrameTest, AfterALostContextThePlatformsNewSurfaceShowsTheSameFrame)
{
    GetPlayerLoopHooks().RenderManagerRenderCameras = &ClearTeal;
    SetGraphicsResetStatusFunctionGLES(&ReportedResetStatus);
    const LostContextHooksGLES hooks = {&RemakeSurface, &ReinstallSurface, nullptr};
    SetLostContextHooksGLES(&hooks);
    Frame();
    const std::vector<uint8_t> before = Presented();
    EXPECT_NEAR(128, before[1], 1);
    EAGLContext* lost = m_Surface.context;
    g_ResetStatus = GL_UNKNOWN_CONTEXT_RESET_KHR;
    Frame();
    SetLostContextHooksGLES(nullptr);
    EXPECT_NE(lost, m_Surface.context);
    EXPECT_EQ(m_Surface.context, EAGLContext::GetCurrentContext());
    m_Context = m_Surface.context;
    EXPECT_NE(0u, m_Surface.systemFB);
    EXPECT_TRUE(before == Presented());
    Frame();
    EXPECT_TRUE(before == Presented());
}

#define CALLS(name, n) {kGLESCall_##name, n}
// Extension entries by their table index: 23 glDiscardFramebufferEXT.
#define EXT_CALLS(index, n) {kGLESExtensionCallFirst + index, n}
// Both levels: the end of the frame throws the back buffer's depth (and, on ES 2.0, its stencil)
// away, and the present binds the colour renderbuffer and flushes. What only one level has: the
// discard itself (glDiscardFramebufferEXT on ES 2.0, glInvalidateFramebuffer on ES 3.0), and on
// ES 3.0 the bind of the back buffer the platform installs (its framebuffer cache keeps no binding
// mirror, since the platform binds framebuffers behind it when it resolves or blits; the ES 2.0
// device binds late through its mirror and finds the framebuffer bound). Nothing is cleared: the
// frame never draws into the back buffer.
const SteadyFrameCase kCases[] = {
    {"ES2", 2, {EXT_CALLS(23, 1), CALLS(BindRenderbuffer, 1), CALLS(Flush, 1)}},
    {"ES3", 3, {CALLS(BindFramebuffer, 1), CALLS(InvalidateFramebuffer, 1), CALLS(BindRenderbuffer, 1), CALLS(Flush, 1)}},
};
#undef EXT_CALLS
#undef CALLS

INSTANTIATE_TEST_SUITE_P(Levels, SteadyFrameTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SteadyFrameCase>& info) { return info.param.name; });
} // namespace SteadyFrameTestsDetail

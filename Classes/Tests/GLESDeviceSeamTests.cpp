// The player's device rows: each context level gets the device of that level, and the row's
// surface functions wrap the display's framebuffer as that device's back buffer, so a clear
// through the device lands in the display's renderbuffer.
#include "Classes/Vorel/GlesHelper.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/GLES/Tests/GLESTestHelpers.h"

#include <cstring>
#include <memory>

namespace
{
class GLESDeviceSeamTest : public GLESContextTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        for (int level = 2; level <= 3; ++level)
            memset(&GetGLESPlatformDeviceHooks(level), 0, sizeof(GLESPlatformDeviceHooks));
        m_SavedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        for (int level = 2; level <= 3; ++level)
            memset(&GetGLESPlatformDeviceHooks(level), 0, sizeof(GLESPlatformDeviceHooks));
        SetPresentCallback(nullptr);
        SetGfxDevice(nullptr);
        GLTextureNameMap::Clear();
        SetGlslDeviceValuesGLES(nullptr);
        GetGles2ExtensionFunctions().Clear();
        GetGles3ExtensionFunctions().Clear();
        SetCurrentGlesExtensions(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        GLESContextTest::TearDown();
    }
    GraphicsCaps m_SavedCaps;
};
} // namespace

TEST_P(GLESDeviceSeamTest, TheDeviceFollowsTheContextLevelAndDrawsIntoTheDisplayFramebuffer)
{
    const int level = GetParam();
    ASSERT_TRUE(CreateContext(level));
    RegisterGLESDeviceHooks();
    GLESPlatformDeviceHooks& hooks = GetGLESPlatformDeviceHooks(level);
    ASSERT_NE(nullptr, hooks.CreateDevice);
    InitBuiltinShaderParamNames();
    GetGraphicsCaps() = GraphicsCaps();
    std::unique_ptr<GfxDevice> device;
    {
        LogRecorder quiet(LogRecorder::kConsole);
        device.reset(hooks.CreateDevice());
    }
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(level == 3 ? kGfxRendererGLES30 : kGfxRendererGLES20, device->GetRenderer());
    SetGfxDevice(device.get());

    // The display's framebuffer: a colour and a depth renderbuffer of 16 x 16.
    GLuint renderbuffers[2], framebuffer;
    glGenRenderbuffers(2, renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, 16, 16);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, 16, 16);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    ASSERT_EQ((GLenum)GL_FRAMEBUFFER_COMPLETE, glCheckFramebufferStatus(GL_FRAMEBUFFER));
    // Another framebuffer is bound when the device starts: it must bind the display's itself.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    RenderSurfaceHandle color = hooks.CreateColorSurface(nullptr, 0, renderbuffers[0], 16, 16, true, 1, 1);
    RenderSurfaceHandle depth = hooks.CreateDepthSurface(nullptr, 0, renderbuffers[1], 16, 16, true, 1, 1);
    ASSERT_NE(nullptr, color);
    ASSERT_NE(nullptr, depth);
    hooks.GetFramebufferForSurfaces(level, color, depth, framebuffer);
    hooks.SetBackBufferSurfaces(color, depth);
    device->InvalidateState();

    device->BeginFrame();
    device->SetViewport(0, 0, 16, 16);
    const float teal[4] = {0, 0.5f, 0.5f, 1};
    device->Clear(kGfxClearColor | kGfxClearDepth, teal, 1.0f, 0);
    device->EndFrame();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    const std::vector<uint8_t> pixel = ReadPixelsTopDown(8, 8, 1, 1);
    EXPECT_EQ(0, pixel[0]);
    EXPECT_NEAR(128, pixel[1], 1);
    EXPECT_NEAR(128, pixel[2], 1);

    hooks.DestroyColorSurface(color);
    hooks.DestroyDepthSurface(depth);
    device.reset();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(2, renderbuffers);
}

INSTANTIATE_TEST_SUITE_P(Levels, GLESDeviceSeamTest, ::testing::Values(2, 3));

// Rendering surfaces over real Mesa contexts of both levels: which GL objects a re-creation
// rebuilds, what the engine renders into, multisampling only on ES 3.0, complete framebuffers,
// presents that leave at most one frame queued.

#include "Classes/Tests/PlatformLayerTestSupport.h"
#include "Classes/Vorel/GlesHelper.h"
#include "Platform/EAGL/EAGL.h"
#include "Platform/Host/HostDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESCallLayers.h"
#include "Runtime/Core/Tests/LogRecorder.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace GlesSurfaceTestDetail
{
RenderingSurfaceParams Params(int msaa, int w, int h, bool color32 = true, bool depth24 = true)
{
    RenderingSurfaceParams p;
    p.msaaSampleCount = msaa;
    p.renderW = w;
    p.renderH = h;
    p.use32bitColor = color32;
    p.use24bitDepth = depth24;
    p.useCVTextureCache = false;
    return p;
}

class GlesSurfaceTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        HostDevice::Current().SetProfile(HostDeviceProfile());
        m_Context = EAGLContext::InitWithAPI(GetParam());
        if (!m_Context)
            GTEST_SKIP() << "no EGL context of level " << GetParam();
        EAGLContext::SetCurrentContext(m_Context);
        SetSurfaceCapabilities(GetParam());
        InstallTestSurfaceHooks(false);
        ClearTestSurfaceRegistrations();
        memset(&m_Surface, 0, sizeof(m_Surface));
        m_Layer.boundsWidth = 480;
        m_Layer.boundsHeight = 320;
        m_Layer.contentsScale = 2;
        m_Surface.layer = &m_Layer;
        m_Surface.context = m_Context;
    }

    void TearDown() override
    {
        if (m_Context)
        {
            EXPECT_EQ(GL_NO_ERROR, glGetError());
            DestroyRenderingSurface(m_Surface); // deletes the context
        }
        EAGLContext::SetCurrentContext(nullptr);
        ClearTestSurfaceHooks();
        SetSurfaceCapabilities(0);
    }

    // Rebuilt groups, and the GL objects made and deleted.
    struct Outcome
    {
        int rebuilt;
        int made;
        int deleted;
    };
    Outcome Recreate(const RenderingSurfaceParams& p, unsigned w = 960, unsigned h = 640)
    {
        GLESCountingLayer counter;
        counter.Install();
        Outcome o;
        o.rebuilt = RecreateRenderingSurface(m_Surface, p, w, h);
        counter.Uninstall();
        o.made = counter.Count(kGLESCall_GenFramebuffers) + counter.Count(kGLESCall_GenRenderbuffers) +
                 counter.Count(kGLESCall_GenTextures);
        o.deleted = counter.Count(kGLESCall_DeleteFramebuffers) + counter.Count(kGLESCall_DeleteRenderbuffers) +
                    counter.Count(kGLESCall_DeleteTextures);
        return o;
    }

    void ExpectCompleteFramebuffers()
    {
        for (unsigned fb : {m_Surface.systemFB, m_Surface.targetFB, m_Surface.msaaFB})
        {
            if (!fb)
                continue;
            glBindFramebuffer(GL_FRAMEBUFFER, fb);
            EXPECT_EQ((GLenum)GL_FRAMEBUFFER_COMPLETE, glCheckFramebufferStatus(GL_FRAMEBUFFER)) << "framebuffer " << fb;
        }
    }

    const TestSurfaceRegistration* FindRegistration(RenderSurfaceHandle color) const
    {
        const std::vector<TestSurfaceRegistration>& registrations = GetTestSurfaceRegistrations();
        for (size_t i = registrations.size(); i-- > 0;)
        {
            if (registrations[i].color == color)
                return &registrations[i];
        }
        return nullptr;
    }

    EAGLContext* m_Context = nullptr;
    CAEAGLLayer m_Layer;
    VorelRenderingSurface m_Surface;
};

TEST_P(GlesSurfaceTest, TheFirstBuildMakesEverythingAndARepeatRebuildsNothing)
{
    const Outcome first = Recreate(Params(0, -1, -1));
    EXPECT_EQ(kRebuiltSystem | kRebuiltTarget | kRebuiltDepth | kRebuiltEngineBuffers, first.rebuilt);
    EXPECT_NE(0u, m_Surface.systemFB);
    EXPECT_EQ(0u, m_Surface.targetFB);
    EXPECT_EQ(960u, m_Surface.systemW);
    EXPECT_EQ(640u, m_Surface.targetH);
    ExpectCompleteFramebuffers();

    const Outcome again = Recreate(Params(0, -1, -1));
    EXPECT_EQ(0, again.rebuilt);
    EXPECT_EQ(0, again.made);
    EXPECT_EQ(0, again.deleted);
}

// The decision table: each change rebuilds its groups and never more.
TEST_P(GlesSurfaceTest, EachChangeRebuildsOnlyItsGroups)
{
    struct Case
    {
        const char* what;
        RenderingSurfaceParams params;
        unsigned w, h;
        int rebuilt;
    };
    const int all = kRebuiltSystem | kRebuiltTarget | kRebuiltDepth | kRebuiltEngineBuffers;
    const Case cases[] = {
        {"only the depth switch", Params(0, -1, -1, true, false), 960, 640, kRebuiltDepth | kRebuiltEngineBuffers},
        {"back to the start", Params(0, -1, -1), 960, 640, kRebuiltDepth | kRebuiltEngineBuffers},
        {"colour format", Params(0, -1, -1, false, true), 960, 640, kRebuiltSystem | kRebuiltTarget | kRebuiltEngineBuffers},
        {"reduced resolution", Params(0, 480, 320, false, true), 960, 640,
         kRebuiltTarget | kRebuiltDepth | kRebuiltEngineBuffers},
        {"the same reduced resolution", Params(0, 480, 320, false, true), 960, 640, 0},
        {"display size", Params(0, 480, 320, false, true), 640, 960, all},
    };
    Recreate(Params(0, -1, -1));
    for (const Case& c : cases)
    {
        const Outcome o = Recreate(c.params, c.w, c.h);
        EXPECT_EQ(c.rebuilt, o.rebuilt) << c.what;
        if (c.rebuilt == 0)
        {
            EXPECT_EQ(0, o.made) << c.what;
        }
        ExpectCompleteFramebuffers();
    }
}

TEST_P(GlesSurfaceTest, NoTargetFramebufferForAZeroOrTheSystemRenderingSize)
{
    for (const RenderingSurfaceParams& p : {Params(0, 0, 0), Params(0, 960, 640)})
    {
        Recreate(p);
        EXPECT_EQ(0u, m_Surface.targetFB);
        EXPECT_EQ(0u, m_Surface.targetColorRT);
        EXPECT_EQ(960u, m_Surface.targetW);
        EXPECT_EQ(nullptr, m_Surface.systemColorBuffer);
        const TestSurfaceRegistration* r = FindRegistration(m_Surface.vorelColorBuffer);
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(m_Surface.systemFB, r->framebuffer);
    }
}

TEST_P(GlesSurfaceTest, AReducedResolutionRendersIntoTheTargetTextureAndKeepsSystemBuffers)
{
    Recreate(Params(0, 480, 320));
    ASSERT_NE(0u, m_Surface.targetFB);
    ASSERT_NE(nullptr, m_Surface.vorelColorBuffer);
    EXPECT_EQ(480, m_Surface.vorelColorBuffer->width);
    EXPECT_EQ(m_Surface.targetFB, FindRegistration(m_Surface.vorelColorBuffer)->framebuffer);
    ASSERT_NE(nullptr, m_Surface.systemColorBuffer);
    ASSERT_NE(nullptr, m_Surface.systemDepthBuffer);
    EXPECT_EQ(960, m_Surface.systemColorBuffer->width);
    EXPECT_EQ(m_Surface.systemFB, FindRegistration(m_Surface.systemColorBuffer)->framebuffer);
    ExpectCompleteFramebuffers();
}

TEST_P(GlesSurfaceTest, AntiAliasingMultisamplesOnlyOnES3)
{
    Recreate(Params(4, -1, -1));
    if (GetParam() == 3)
    {
        EXPECT_EQ(4, m_Surface.msaaSamples);
        ASSERT_NE(0u, m_Surface.msaaFB);
        EXPECT_EQ(m_Surface.msaaFB, FindRegistration(m_Surface.vorelColorBuffer)->framebuffer);
        EXPECT_EQ(0x88F0u, m_Surface.depthFormat);
        GLint samples = 0;
        glBindRenderbuffer(GL_RENDERBUFFER, m_Surface.depthRB);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
        EXPECT_EQ(4, samples);
        glBindRenderbuffer(GL_RENDERBUFFER, m_Surface.msaaColorRB);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
        EXPECT_EQ(4, samples);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    else
    {
        EXPECT_EQ(0, m_Surface.msaaSamples);
        EXPECT_EQ(0u, m_Surface.msaaFB);
        EXPECT_EQ(0x81A6u, m_Surface.depthFormat);
        EXPECT_FALSE(SurfaceSupportsDiscard());
        EXPECT_FALSE(SurfaceSupportsPackedDepthStencil());
        // A changed sample count is no change where multisampling is unsupported.
        EXPECT_EQ(0, Recreate(Params(2, -1, -1)).rebuilt);
    }
    ExpectCompleteFramebuffers();
}

TEST_P(GlesSurfaceTest, ReleasingEveryGroupDeletesWhatWasMade)
{
    GLESCountingLayer counter;
    counter.Install();
    RecreateRenderingSurface(m_Surface, Params(4, 480, 320), 960, 640);
    ReleaseSystemSurface(m_Surface);
    ReleaseTargetSurface(m_Surface);
    ReleaseDepthBuffer(m_Surface);
    ReleaseEngineBuffers(m_Surface);
    counter.Uninstall();
    const int made = counter.Count(kGLESCall_GenFramebuffers) + counter.Count(kGLESCall_GenRenderbuffers) +
                     counter.Count(kGLESCall_GenTextures);
    const int deleted = counter.Count(kGLESCall_DeleteFramebuffers) + counter.Count(kGLESCall_DeleteRenderbuffers) +
                        counter.Count(kGLESCall_DeleteTextures);
    EXPECT_EQ(made, deleted);
    EXPECT_EQ(0u, m_Surface.systemFB | m_Surface.targetFB | m_Surface.msaaFB | m_Surface.depthRB | m_Surface.targetColorRT);
    EXPECT_EQ(nullptr, m_Surface.vorelColorBuffer);
}

INSTANTIATE_TEST_SUITE_P(Levels, GlesSurfaceTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param); });

// A GL error the platform's check finds goes to the engine's log, not only to the console.
TEST(GlesHelperTest, CheckGLErrorReportsThroughTheEngineLog)
{
    HostDeviceProfile profile;
    HostDevice::Current().SetProfile(profile);
    EAGLContext* context = EAGLContext::InitWithAPI(3);
    if (!context)
        GTEST_SKIP() << "no EGL context";
    EAGLContext::SetCurrentContext(context);
    LogRecorder log(LogRecorder::kScriptLog);
    glEnable(0x1234);
    CheckGLError("Surface.cpp", 7);
    bool logged = false;
    for (const std::string& e : log.Messages())
        logged = logged || e.find("OpenGLES error 0x0500 in Surface.cpp:7") != std::string::npos;
    EXPECT_TRUE(logged);
    EAGLContext::SetCurrentContext(nullptr);
    delete context;
}

TEST(EAGLContextTest, SharegroupsAndRefusedAPIs)
{
    HostDeviceProfile profile;
    HostDevice::Current().SetProfile(profile);
    EAGLContext* main = EAGLContext::InitWithAPI(3);
    if (!main)
        GTEST_SKIP() << "no EGL context";
    EAGLContext* shared = EAGLContext::InitWithAPISharegroup(3, main);
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(main->GetSharegroup(), shared->GetSharegroup());
    // An object made in one context of the group exists in the other.
    EAGLContext::SetCurrentContext(main);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    EAGLContext::SetCurrentContext(shared);
    EXPECT_TRUE(glIsTexture(texture));
    {
        ScopedCurrentContext scope(main);
        EXPECT_EQ(main, EAGLContext::GetCurrentContext());
    }
    EXPECT_EQ(shared, EAGLContext::GetCurrentContext());
    EAGLContext::SetCurrentContext(main);
    glDeleteTextures(1, &texture);
    delete shared;
    delete main;
    EXPECT_EQ(nullptr, EAGLContext::GetCurrentContext());

    profile.refusedGLESAPIs = 1u << 3;
    HostDevice::Current().SetProfile(profile);
    EXPECT_EQ(nullptr, EAGLContext::InitWithAPI(3));
    std::unique_ptr<EAGLContext> fallback(CreateEAGLContext(nullptr));
    ASSERT_NE(nullptr, fallback);
    EXPECT_EQ(2, fallback->GetAPI());
    profile.refusedGLESAPIs = (1u << 2) | (1u << 3);
    HostDevice::Current().SetProfile(profile);
    EXPECT_EQ(nullptr, CreateEAGLContext(nullptr));
    profile.refusedGLESAPIs = 0;
    profile.systemVersion = "6.1";
    HostDevice::Current().SetProfile(profile);
    std::unique_ptr<EAGLContext> old(CreateEAGLContext(nullptr));
    ASSERT_NE(nullptr, old);
    EXPECT_EQ(2, old->GetAPI());
    HostDevice::Current().SetProfile(HostDeviceProfile());
}
} // namespace GlesSurfaceTestDetail

// Contexts of both levels are made to lose themselves on a reset and report it (where EGL offers
// the strategy, as Mesa does), shared contexts as well; the device's capability detection then
// finds the reset query. The contexts' own GL calls go through the engine's call table once the
// device rows are registered, so the test layers see them.
TEST(EAGLContextTest, ContextsReportResetsAndTheirOwnCallsReachTheCallTable)
{
    HostDevice::Current().SetProfile(HostDeviceProfile());
    for (int level = 2; level <= 3; ++level)
    {
        SCOPED_TRACE(level);
        std::unique_ptr<EAGLContext> main(EAGLContext::InitWithAPI(level));
        if (!main)
            GTEST_SKIP() << "no EGL context";
        std::unique_ptr<EAGLContext> shared(EAGLContext::InitWithAPISharegroup(level, main.get()));
        ASSERT_NE(nullptr, shared);
        EXPECT_TRUE(main->HasResetNotification());
        EXPECT_TRUE(shared->HasResetNotification());
        EAGLContext::SetCurrentContext(main.get());
        GLint strategy = 0;
        glGetIntegerv(0x8256 /* GL_RESET_NOTIFICATION_STRATEGY */, &strategy);
        EXPECT_EQ(0x8252 /* GL_LOSE_CONTEXT_ON_RESET */, strategy);

        RegisterGLESDeviceHooks();
        GLuint renderbuffer = 0;
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        CAEAGLLayer layer;
        layer.boundsWidth = 8;
        layer.boundsHeight = 4;
        GLESCountingLayer calls;
        calls.Install();
        EXPECT_TRUE(main->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer));
        EXPECT_TRUE(main->PresentRenderbuffer(GL_RENDERBUFFER));
        calls.Uninstall();
        EXPECT_EQ(1, calls.Count(kGLESCall_RenderbufferStorage));
        EXPECT_EQ(1, calls.Count(kGLESCall_Flush));
        GLint width = 0;
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
        EXPECT_EQ(8, width);
        glDeleteRenderbuffers(1, &renderbuffer);
        EAGLContext::SetCurrentContext(nullptr);
        for (int l = 2; l <= 3; ++l)
            memset(&GetGLESPlatformDeviceHooks(l), 0, sizeof(GLESPlatformDeviceHooks));
        SetPresentCallback(nullptr);
    }
}

namespace GlesSurfaceTestDetail
{
// A program whose every fragment runs a long loop, and a full-target quad, so that a frame of a
// few draws keeps the rasteriser busy well after its flush.
GLuint MakeSlowProgram()
{
    const char* vertex = "attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }";
    const char* fragment = "precision highp float; uniform float k; void main() { float a = k;"
                           " for (int i = 0; i < 400; ++i) a = sin(a * 1.01 + gl_FragCoord.x);"
                           " gl_FragColor = vec4(a, 0.0, 0.0, 1.0); }";
    GLuint program = glCreateProgram();
    const char* sources[2] = {vertex, fragment};
    const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    for (int i = 0; i < 2; ++i)
    {
        GLuint shader = glCreateShader(kinds[i]);
        glShaderSource(shader, 1, &sources[i], nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glBindAttribLocation(program, 0, "p");
    glLinkProgram(program);
    return program;
}

// A present leaves at most one frame queued: once the second present returns, the frame before it
// has been drawn, however long its drawing takes. Without the wait both presents return at their
// flush and the slow frame is still being drawn.
TEST_P(GlesSurfaceTest, APresentWaitsUntilTheFramePresentedBeforeItIsDrawn)
{
    EGLDisplay display = static_cast<EGLDisplay>(EAGLContext::GetEGLDisplay());
    auto createSync = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
    auto syncStatus = reinterpret_cast<PFNEGLGETSYNCATTRIBKHRPROC>(eglGetProcAddress("eglGetSyncAttribKHR"));
    auto destroySync = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
    ASSERT_TRUE(createSync && syncStatus && destroySync);
    GLuint renderbuffer = 0, framebuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    CAEAGLLayer layer;
    layer.boundsWidth = 512;
    layer.boundsHeight = 512;
    ASSERT_TRUE(m_Context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer));
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    ASSERT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_FRAMEBUFFER));
    glViewport(0, 0, 512, 512);
    const GLuint program = MakeSlowProgram();
    glUseProgram(program);
    const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);

    // A quick first frame, so that the slow one is the frame before the second present.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ASSERT_TRUE(m_Context->PresentRenderbuffer(GL_RENDERBUFFER));
    for (int i = 0; i < 8; ++i)
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    const EGLSyncKHR slowFrameDrawn = createSync(display, EGL_SYNC_FENCE_KHR, nullptr);
    ASSERT_NE(EGL_NO_SYNC_KHR, slowFrameDrawn);
    ASSERT_TRUE(m_Context->PresentRenderbuffer(GL_RENDERBUFFER));
    // A rasteriser without threads of its own (the sanitizer runs') draws inside the flush and
    // queues nothing: the order cannot be seen there, the presents still run through the fences.
    EGLint status = 0;
    ASSERT_TRUE(syncStatus(display, slowFrameDrawn, EGL_SYNC_STATUS_KHR, &status));
    const bool queued = status == EGL_UNSIGNALED_KHR;
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ASSERT_TRUE(m_Context->PresentRenderbuffer(GL_RENDERBUFFER));
    ASSERT_TRUE(syncStatus(display, slowFrameDrawn, EGL_SYNC_STATUS_KHR, &status));
    EXPECT_EQ(EGL_SIGNALED_KHR, status);
    EXPECT_EQ(3, m_Context->GetPresentCount());

    destroySync(display, slowFrameDrawn);
    glDisableVertexAttribArray(0);
    glDeleteProgram(program);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
    if (!queued)
        GTEST_SKIP() << "the rasteriser drew the slow frame inside its flush: no frame was queued";
}
} // namespace GlesSurfaceTestDetail

// A lost context on both device levels, through the player's rendering step: the context reports a
// reset, the frame's validity answer turns the device invalid, and the player's render loop
// recovers it (a new context made under the device, its resources recreated, the new back buffer
// wrapped). The frame after the loss shows the same pixels as the frame before it.
#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/Player/HookOwners/GfxDevicePlayerHooks.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopHooks.h"

namespace LostContextTestsDetail
{
// The reset status the context reports; a test sets it to report a loss.
GLenum g_ResetStatus = GL_NO_ERROR;
GLenum GL_APIENTRY ReportedResetStatus() { return g_ResetStatus; }

class LostContextTest;
LostContextTest* g_Test = nullptr;

class LostContextTest : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
public:
    void SetUp() override
    {
        GLES20DeviceTest::SetUp();
        m_SavedHooks = GetPlayerLoopHooks();
        g_Test = this;
        g_ResetStatus = GL_NO_ERROR;
    }
    void TearDown() override
    {
        SetLostContextHooksGLES(nullptr);
        SetGraphicsResetStatusFunctionGLES(nullptr);
        GetPlayerLoopHooks() = m_SavedHooks;
        g_Test = nullptr;
        GLES20DeviceTest::TearDown();
    }

    bool Start()
    {
        if (!(GetParam() == 3 ? StartDevice30(32) : StartDevice(32)))
            return false;
        RegisterGfxDevicePlayerHooks();
        GetPlayerLoopHooks().RenderManagerRenderCameras = &RenderScene;
        SetGraphicsResetStatusFunctionGLES(&ReportedResetStatus);
        return true;
    }

    // The player's rendering step: the frame's validity answer, then the render loop.
    std::vector<uint8_t> PlayerFrame()
    {
        PlayerHook::GfxDeviceIsValidState();
        PlayerRender(true);
        std::vector<uint8_t> pixels((size_t)m_Size * m_Size * 4);
        Gles().CaptureScreenshot(0, 0, m_Size, m_Size, pixels.data());
        return pixels;
    }

    static void RenderScene()
    {
        ++g_Test->m_Renders;
        // A red quad over the lower left and a green one over the upper right, vertex coloured,
        // drawn in fixed-function mode through the device's dynamic buffer.
        g_Test->DefaultState();
        std::vector<QuadVertex> v;
        AppendQuad(v, -1, -1, 0, 0, 0, 0xFF0000FF);
        AppendQuad(v, 0, 0, 1, 1, 0, 0x00FF00FF);
        g_Test->DrawChunkQuads(v);
    }
    // The platform's part: the old context goes and a new one of the same level is made current.
    static bool RecreateContext(void*)
    {
        ++g_Test->m_ContextsMade;
        if (g_Test->m_RefuseContexts > 0)
        {
            --g_Test->m_RefuseContexts;
            return false;
        }
        g_ResetStatus = GL_NO_ERROR;
        return g_Test->LoseContext();
    }
    // The platform's per-frame install of its display buffers: the first after a new context
    // makes them (and wraps them), later ones wrap the same buffers again.
    static void InstallBackBuffer(void*)
    {
        LostContextTest& t = *g_Test;
        ++t.m_BackBufferInstalls;
        const bool three = t.GetParam() == 3;
        if (t.m_Framebuffer == 0)
        {
            ++t.m_BackBuffersMade;
            t.m_BackBufferMade = three ? t.CreateBackBuffer30(32) : t.CreateBackBuffer(32);
        }
        else if (three)
        {
            GLES30GetFramebufferForSurfaces(t.m_BackColor30, t.m_BackDepth30, (int)t.m_Framebuffer);
            GLES30SetBackBufferSurfaces(t.m_BackColor30, t.m_BackDepth30);
        }
        else
        {
            GLES20GetFramebufferForSurfaces(t.m_BackColor, t.m_BackDepth, t.m_Framebuffer);
            GLES20SetBackBufferSurfaces(t.m_BackColor, t.m_BackDepth);
        }
    }
    void InstallPlatformHooks()
    {
        const LostContextHooksGLES hooks = {&RecreateContext, &InstallBackBuffer, nullptr};
        SetLostContextHooksGLES(&hooks);
    }

    PlayerLoopHooks m_SavedHooks;
    bool m_BackBufferMade = false;
    int m_Renders = 0, m_ContextsMade = 0, m_BackBuffersMade = 0, m_BackBufferInstalls = 0, m_RefuseContexts = 0;
};

TEST_P(LostContextTest, TheFrameAfterALossDrawsTheSamePixelsOnANewContext)
{
    ASSERT_TRUE(Start());
    InstallPlatformHooks();
    const std::vector<uint8_t> before = PlayerFrame();
    ASSERT_EQ(1, m_Renders);
    EXPECT_EQ(0xFF0000FFu, At(4, 4));
    EXPECT_EQ(0x00FF00FFu, At(28, 28));
    EXPECT_TRUE(Gles().IsValidState());
    EXPECT_EQ(0, m_ContextsMade);

    g_ResetStatus = GL_UNKNOWN_CONTEXT_RESET_KHR;
    LogRecorder log(LogRecorder::kScriptLog);
    const std::vector<uint8_t> after = PlayerFrame();
    EXPECT_EQ(1, m_ContextsMade);
    EXPECT_EQ(1, m_BackBuffersMade);
    EXPECT_EQ(2, m_BackBufferInstalls);
    EXPECT_TRUE(m_BackBufferMade);
    EXPECT_EQ(2, m_Renders);
    EXPECT_FALSE(Gles().IsContextLost());
    EXPECT_TRUE(before == after) << "the frame after the loss differs";
    bool reported = false;
    for (const std::string& e : log.Messages())
        reported = reported || e.find("OpenGL ES context lost (reset status 0x8255)") != std::string::npos;
    EXPECT_TRUE(reported);

    // A steady frame after the recovery makes no new context.
    EXPECT_TRUE(before == PlayerFrame());
    EXPECT_EQ(1, m_ContextsMade);
    EXPECT_EQ(3, m_Renders);
}

// While the platform cannot make a new context yet, the device stays lost and the frame is not
// rendered; the next frame tries again.
TEST_P(LostContextTest, ALossThePlatformCannotRecoverYetSkipsRenderingUntilItCan)
{
    ASSERT_TRUE(Start());
    InstallPlatformHooks();
    const std::vector<uint8_t> before = PlayerFrame();
    m_RefuseContexts = 1;
    g_ResetStatus = GL_GUILTY_CONTEXT_RESET_KHR;
    {
        LogRecorder log(LogRecorder::kScriptLog);
        PlayerFrame();
        EXPECT_EQ(1, m_Renders);
        EXPECT_TRUE(Gles().IsContextLost());
        EXPECT_FALSE(Gles().IsValidState());
        EXPECT_EQ(0, m_BackBuffersMade);
        bool skipped = false;
        for (const std::string& e : log.Messages())
            skipped = skipped || e.find("Skipped rendering frame because GfxDevice is in invalid state") != std::string::npos;
        EXPECT_TRUE(skipped);
    }
    EXPECT_TRUE(before == PlayerFrame());
    EXPECT_EQ(2, m_ContextsMade);
    EXPECT_EQ(2, m_Renders);
    EXPECT_FALSE(Gles().IsContextLost());
}

// Without a reset-status query (a context made without the strategy) the device is always valid.
TEST_P(LostContextTest, AContextWithoutResetReportsIsNeverLost)
{
    ASSERT_TRUE(Start());
    SetGraphicsResetStatusFunctionGLES(nullptr);
    g_ResetStatus = GL_GUILTY_CONTEXT_RESET_KHR;
    EXPECT_TRUE(Gles().IsValidState());
    EXPECT_TRUE(Gles().HandleInvalidState());
    EXPECT_TRUE(Gles().ReservedFrameQuery());
}

INSTANTIATE_TEST_SUITE_P(Levels, LostContextTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param); });
} // namespace LostContextTestsDetail

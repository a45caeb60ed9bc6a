// Display connections on real contexts: the main display alone, an external screen connected and
// disconnected from the host, its surface made on first use at its own size, a requested rendering
// resolution applied after the next present.

#include "Classes/PlatformEvents.h"
#include "Classes/Tests/PlatformLayerTestSupport.h"
#include "Classes/VorelAppController.h"
#include "Classes/Vorel/DisplayManager.h"
#include "Classes/Vorel/PlatformEntryPoints.h"
#include "Platform/EAGL/EAGL.h"
#include "Platform/Host/HostDevice.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESCallLayers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
std::vector<std::vector<void*>> gLists;
std::vector<int> gScriptCalls;

void RecordList(void* const* screens, int count)
{
    gLists.push_back(std::vector<void*>(screens, screens + count));
}

void RecordCall(int entry)
{
    gScriptCalls.push_back(entry);
}

class DisplayManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HostDevice::Current().SetProfile(HostDeviceProfile());
        ResetUIKitState();
        gLists.clear();
        gScriptCalls.clear();
        GetPlatformEngineHooks().RecreateDisplayListInScripts = &RecordList;
        GetPlatformEngineHooks().InvokeCommonScriptMethod = &RecordCall;
        SendPlatformNotificationsToScripts(); // nothing pending from earlier tests
        gScriptCalls.clear();
        InstallTestSurfaceHooks(false);
        m_App.reset(new VorelAppController());
        DisplayManager::Destroy();
        DisplayManager::Initialize();
        m_Main = DisplayManager::Instance().GetMainDisplay();
        ASSERT_NE(nullptr, m_Main);
        m_Main->CreateView(true, false);
        m_Main->CreateContext(nullptr);
        if (!m_Main->GetSurface().context)
            GTEST_SKIP() << "no EGL context";
        EAGLContext::SetCurrentContext(m_Main->GetSurface().context);
        SetSurfaceCapabilities(m_Main->GetSurface().context->GetAPI());
    }

    void TearDown() override
    {
        DisplayManager::Destroy();
        m_App.reset();
        EAGLContext::SetCurrentContext(nullptr);
        ClearTestSurfaceHooks();
        memset(&GetPlatformEngineHooks(), 0, sizeof(PlatformEngineHooks));
        SetSurfaceCapabilities(0);
        ResetUIKitState();
    }

    std::unique_ptr<VorelAppController> m_App;
    DisplayConnection* m_Main = nullptr;
};
} // namespace

TEST_F(DisplayManagerTest, AnExternalScreenGetsAConnectionAndItsSurfaceOnFirstUse)
{
    EXPECT_EQ(1, GetDisplayCount());
    UpdateDisplayListInScripts();
    ASSERT_EQ(1u, gLists.size());
    EXPECT_EQ(std::vector<void*>({UIScreen::MainScreen()}), gLists[0]);
    SendPlatformNotificationsToScripts();
    gScriptCalls.clear();

    UIScreen* external = UIScreen::Connect(1024, 768, 1.0f);
    EXPECT_EQ(2, GetDisplayCount());
    ASSERT_EQ(2u, gLists.size());
    EXPECT_EQ(std::vector<void*>({UIScreen::MainScreen(), external}), gLists[1]);
    SendPlatformNotificationsToScripts();
    EXPECT_EQ(std::vector<int>({122}), gScriptCalls);

    DisplayConnection* c = DisplayManager::Instance().GetDisplay(external);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(nullptr, c->GetSurface().context);
    EXPECT_EQ(0u, c->GetSurface().systemFB);

    int w = 0, h = 0;
    GetDisplayRenderingSize(external, &w, &h);
    EXPECT_EQ(1024, w);
    EXPECT_EQ(768, h);
    ASSERT_NE(nullptr, c->GetSurface().context);
    EXPECT_NE(0u, c->GetSurface().systemFB);
    EXPECT_EQ(m_Main->GetSurface().context->GetSharegroup(), c->GetSurface().context->GetSharegroup());
    EXPECT_EQ(m_Main->GetSurface().context, EAGLContext::GetCurrentContext());

    // The resolution takes effect after the next present; the size reported stays the display's.
    SetDisplayRenderingResolution(external, 512, 384);
    EXPECT_EQ(1024u, c->GetSurface().targetW);
    const int64_t presents = c->GetSurface().context->GetPresentCount();
    c->Present();
    EXPECT_EQ(presents + 1, c->GetSurface().context->GetPresentCount());
    EXPECT_EQ(512u, c->GetSurface().targetW);
    EXPECT_EQ(384u, c->GetSurface().targetH);
    EXPECT_NE(0u, c->GetSurface().targetFB);
    GetDisplayRenderingSize(external, &w, &h);
    EXPECT_EQ(1024, w);
    EXPECT_FLOAT_EQ(512.0f, c->GetRequestedRenderingSize().width);
}

TEST_F(DisplayManagerTest, DisconnectingFinishesGLWorkAndFreesTheSurface)
{
    UIScreen* external = UIScreen::Connect(800, 600, 1.0f);
    int w = 0, h = 0;
    GetDisplayRenderingSize(external, &w, &h);
    ASSERT_EQ(800, w);
    GLESCountingLayer counter;
    counter.Install();
    EXPECT_TRUE(UIScreen::Disconnect(1));
    counter.Uninstall();
    EXPECT_EQ(1, GetDisplayCount());
    EXPECT_GE(counter.Count(kGLESCall_Finish), 1);
    EXPECT_GE(counter.Count(kGLESCall_DeleteFramebuffers), 1);
    EXPECT_GE(counter.Count(kGLESCall_DeleteRenderbuffers), 2);
    EXPECT_EQ(std::vector<void*>({UIScreen::MainScreen()}), gLists.back());
    EXPECT_FALSE(UIScreen::Disconnect(1));
    EXPECT_EQ(nullptr, DisplayManager::Instance().GetDisplay(external));
}

TEST_F(DisplayManagerTest, QueriesForUnknownScreensAnswerNothing)
{
    int dummy = 0;
    void* unknown = &dummy;
    int w = 7, h = 7;
    GetDisplayRenderingSize(unknown, &w, &h);
    EXPECT_EQ(0, w);
    EXPECT_EQ(0, h);
    void* color = &dummy;
    GetDisplayRenderingBuffers(unknown, &color, nullptr);
    EXPECT_EQ(nullptr, color);
    EXPECT_FALSE(IsDisplayAvailable(unknown));
    EXPECT_EQ(0, ActivateDisplay());
    EXPECT_EQ(nullptr, GetTargetDisplaySurface(0));
}

// Input-script touch lines through the engine view's touch handlers and the frame's input step.

#include "Classes/Input/InputScriptEvents.h"
#include "Classes/Input/TouchSlots.h"
#include "Classes/PlatformPlayerHooks.h"
#include "Classes/ScreenManager.h"
#include "Classes/UI/VorelView.h"
#include "Classes/Vorel/PlatformEntryPoints.h"
#include "Platform/Host/InputScript.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class ScriptedTouchTest : public ::testing::Test
{
protected:
    ScriptedTouchTest() : m_Window(CGRect{0, 0, 320, 480})
    {
        InitializeScreenManager();
        RegisterPlatformPlayerHooks();
        m_View = new VorelView(CGRect{0, 0, 320, 480}, 2.0f);
        m_Window.AddSubview(m_View);
        SetHostTouchWindow(&m_Window);
        ResetHostTouchState();
        ResetTouchSlots();
    }
    ~ScriptedTouchTest() override
    {
        SetHostTouchWindow(nullptr);
        ResetHostTouchState();
        ResetTouchSlots();
        m_View->RemoveFromSuperview();
        delete m_View;
        ReleaseScreenManager();
    }
    // Delivers the events of one tick, then runs the frame's input step.
    void Tick(const std::string& lines)
    {
        std::vector<InputScriptEvent> events;
        std::string error;
        ASSERT_TRUE(ParseInputScript(lines.data(), lines.size(), "touch.input", events, error)) << error;
        for (const InputScriptEvent& e : events)
            GetInputScriptEventHandler(e.name)(e);
        ProcessFrameInputSteps();
    }
    static void ProcessFrameInputSteps()
    {
        GetPlatformEngineHooks().UpdateMotionSensors();
        GetPlatformEngineHooks().UpdateTouchSlots();
    }
    Touch Reported(int index)
    {
        Touch t{};
        EXPECT_TRUE(GetTouch(index, t));
        return t;
    }

    UIWindow m_Window;
    VorelView* m_View;
};

TEST_F(ScriptedTouchTest, ATapReachesTheEngineViewAndMapsToScreenPixels)
{
    EXPECT_EQ(ScreenManagerGetWidth(), 640);
    EXPECT_EQ(ScreenManagerGetHeight(), 960);
    Tick("@1 touch began 1 160 120 tap 2\n@1 touch ended 1 160 120 tap 2\n");
    ASSERT_EQ(GetTouchCount(), 1);
    Touch t = Reported(0);
    EXPECT_EQ(t.phase, 0);
    EXPECT_FLOAT_EQ(t.position.x, 320.0f);
    EXPECT_FLOAT_EQ(t.position.y, 720.0f);
    EXPECT_EQ(t.tapCount, 2);
    Tick("");
    ASSERT_EQ(GetTouchCount(), 1);
    EXPECT_EQ(Reported(0).phase, 3);
    Tick("");
    EXPECT_EQ(GetTouchCount(), 0);
}

TEST_F(ScriptedTouchTest, TwoFingersInOneBatchAndADroppedTouchGoStale)
{
    LogRecorder log;
    Tick("@1 touch began 1 10 10\n@1 touch began 2 100 100\n");
    EXPECT_EQ(GetTouchCount(), 2);
    Tick("@2 touch-drop 1\n@2 touch moved 2 110 100\n");
    EXPECT_EQ(log.Count("Stale touch detected!"), 1u);
    ASSERT_EQ(GetTouchCount(), 1);
    EXPECT_EQ(Reported(0).touchId, 1);
    EXPECT_EQ(Reported(0).phase, 1);
}

TEST_F(ScriptedTouchTest, AReusedTouchObjectStartsANewSlot)
{
    Tick("@1 touch began 1 10 10\n");
    Tick("@2 touch ended 1 10 10\n@2 touch reuse 1 7\n@2 touch began 7 50 50\n");
    ASSERT_EQ(GetTouchCount(), 2);
    EXPECT_EQ(Reported(0).phase, 3);
    EXPECT_EQ(Reported(1).touchId, 1);
    EXPECT_EQ(Reported(1).phase, 0);
}
}

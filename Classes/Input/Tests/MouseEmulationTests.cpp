// Mouse emulation from touches: the mouse keys by the number of fingers down, the position as the
// average of the reported touches, and the GUI events of each frame, as one table of frames.

#include "Classes/Input/Tests/InputTestSupport.h"

#include <cfloat>
#include <vector>

namespace
{
struct ExpectedEvent
{
    int type;
    int button;
    float x, y; // GUI coordinates (y down)
};

struct MouseFrame
{
    const char* what;
    // The platform events before the frame: phase, the touches (bit i = touch i), point.
    struct Step
    {
        int phase;
        unsigned touches;
        float x, y;
    };
    std::vector<Step> steps;
    bool keys[3];          // 323, 324, 325 held after the frame
    float mouseX, mouseY;  // input manager position (pixels, y up)
    std::vector<ExpectedEvent> events;
};

void RunMouseFrames(TouchInputTest& test, InputManager& input, const std::vector<MouseFrame>& frames, bool simulate)
{
    double time = 1.0;
    for (const MouseFrame& f : frames)
    {
        SCOPED_TRACE(f.what);
        GetInputEventQueue().Clear();
        for (const MouseFrame::Step& s : f.steps)
            for (int i = 0; i < 4; ++i)
                if (s.touches & (1u << i))
                    test.SendOne(s.phase, i, s.x, s.y, time);
        time += 0.02;
        input.Update(0.02f);
        test.Frame();
        for (int i = 0; i < 3; ++i)
        {
            // Without simulation the keys keep what was set before (324 held, the others up).
            const bool expected = simulate ? f.keys[i] : i == 1;
            EXPECT_EQ(input.GetKey(323 + i), expected) << "key " << 323 + i;
        }
        EXPECT_FLOAT_EQ(input.GetMousePosition().x, f.mouseX);
        EXPECT_FLOAT_EQ(input.GetMousePosition().y, f.mouseY);
        const InputEventQueue& queue = GetInputEventQueue();
        ASSERT_EQ(queue.GetCount(), (int)f.events.size());
        for (int i = 0; i < queue.GetCount(); ++i)
        {
            const InputEvent& e = queue.GetEvent(i);
            EXPECT_EQ(e.m_Type, f.events[i].type) << "event " << i;
            EXPECT_EQ(e.m_Button, f.events[i].button) << "event " << i;
            EXPECT_FLOAT_EQ(e.m_MousePosition.x, f.events[i].x) << "event " << i;
            EXPECT_FLOAT_EQ(e.m_MousePosition.y, f.events[i].y) << "event " << i;
            if (e.m_MousePosition.x != FLT_MAX)
            {
                EXPECT_FLOAT_EQ(e.m_Pressure, 1.0f);
            }
        }
        input.EndFrame();
    }
}

// Points (x, y) of the 320 x 480 view are pixels (2x, 960 - 2y); GUI y = 960 - pixel y = 2y.
std::vector<MouseFrame> MouseFrames()
{
    const int B = kUITouchPhaseBegan, M = kUITouchPhaseMoved, E = kUITouchPhaseEnded;
    return {
        {"one finger down: the jump from (0, 0), then button 0 down",
         {{B, 1, 50, 100}},
         {true, false, false},
         100, 760,
         {{2, 0, 100, 200}, {0, 0, 100, 200}}},
        {"it moves: a drag with button 0", {{M, 1, 60, 100}}, {true, false, false}, 120, 760, {{3, 0, 120, 200}}},
        {"it holds still: no movement, no event", {}, {true, false, false}, 120, 760, {}},
        {"a second finger: the average, a drag with button 0 (button 1 was up), then button 1 down",
         {{B, 2, 100, 200}},
         {true, true, false},
         160, 660,
         {{3, 0, 160, 300}, {0, 1, 160, 300}}},
        {"a third finger holds key 325, drags with button 1 and queues no button event",
         {{B, 4, 30, 30}},
         {true, true, true},
         380 / 3.0f, 740,
         {{3, 1, 380 / 3.0f, 220}}},
        {"two fingers lift where they are: keys 324 and 325 up, button 1 up and its far-away up",
         {{E, 2, 100, 200}, {E, 4, 30, 30}},
         {true, false, false},
         380 / 3.0f, 740,
         {{1, 1, 380 / 3.0f, 220}, {1, 0, FLT_MAX, FLT_MAX}}},
        {"the remaining finger alone: a drag with button 0", {}, {true, false, false}, 120, 760, {{3, 0, 120, 200}}},
        {"the last finger lifts: button 0 up at the position, then the far-away up",
         {{E, 1, 60, 100}},
         {false, false, false},
         120, 760,
         {{1, 0, 120, 200}, {1, 0, FLT_MAX, FLT_MAX}}},
        {"no touches: the position stays", {}, {false, false, false}, 120, 760, {}},
    };
}

TEST_F(TouchInputTest, MouseEmulationFramesWithSimulatedMouseButtons)
{
    m_Input->SetSimulateMouseWithTouches(true);
    RunMouseFrames(*this, *m_Input, MouseFrames(), true);
}

TEST_F(TouchInputTest, WithoutSimulationTheKeysStayButPositionAndEventsFollow)
{
    m_Input->SetSimulateMouseWithTouches(false);
    m_Input->SetKeyState(324, true);
    RunMouseFrames(*this, *m_Input, MouseFrames(), false);
}

TEST(InputEventQueue, DropsIgnoreEventsAndKeepsTheRestInOrderWithTheirCommandNames)
{
    InputEventQueue queue;
    InputEvent e;
    EXPECT_EQ(e.m_Type, 11);
    queue.QueueEvent(e);
    e.m_Type = 0;
    e.SetCommandName("Copy");
    queue.QueueEvent(e);
    e.m_Type = 2;
    e.SetCommandName(nullptr);
    queue.QueueEvent(e);
    ASSERT_EQ(queue.GetCount(), 2);
    InputEvent out;
    ASSERT_TRUE(queue.PopEvent(out));
    EXPECT_EQ(out.m_Type, 0);
    ASSERT_NE(out.m_CommandName, nullptr);
    EXPECT_STREQ(out.m_CommandName, "Copy");
    ASSERT_TRUE(queue.PopEvent(out));
    EXPECT_EQ(out.m_Type, 2);
    EXPECT_EQ(out.m_CommandName, nullptr);
    EXPECT_FALSE(queue.PopEvent(out));
    e.Cleanup();
}
}

// Touch slots: events folded into one report per touch and frame, held ends, stationary
// touches, the slot limit, reused touch objects, stale touches, per-view processing and the
// conversion to screen pixels.

#include "Classes/Input/Tests/InputTestSupport.h"

#include "Runtime/Objects/Tests/ObjectTestSupport.h"

namespace
{
TEST_F(TouchInputTest, ATapBetweenTwoFramesReportsBeganThenEndedThenNothing)
{
    Frame();
    Send(kUITouchPhaseBegan, {0}, 100, 200, 1.0);
    Send(kUITouchPhaseEnded, {0}, 110, 190, 1.05);
    Frame();
    ASSERT_EQ(GetTouchCount(), 1);
    Touch t = Reported(0);
    EXPECT_EQ(t.phase, 0);
    EXPECT_FLOAT_EQ(t.position.x, 220.0f);
    EXPECT_FLOAT_EQ(t.position.y, 960.0f - 380.0f);
    EXPECT_FLOAT_EQ(t.rawPosition.x, 110.0f);
    EXPECT_FLOAT_EQ(t.rawPosition.y, 190.0f);
    // The begin has no movement; the end moved (10, -10) points = (20, +20) pixels.
    EXPECT_FLOAT_EQ(t.positionDelta.x, 20.0f);
    EXPECT_NEAR(t.positionDelta.y, 20.0f, 1e-3f);
    EXPECT_NEAR(t.timeDelta, 0.05f, 1e-5f);

    Frame();
    ASSERT_EQ(GetTouchCount(), 1);
    t = Reported(0);
    EXPECT_EQ(t.phase, 3);
    EXPECT_FLOAT_EQ(t.position.x, 220.0f);
    EXPECT_FLOAT_EQ(t.positionDelta.x, 0.0f);
    EXPECT_FLOAT_EQ(t.positionDelta.y, 0.0f);

    Frame();
    EXPECT_EQ(GetTouchCount(), 0);
    Touch untouched{};
    untouched.touchId = 77;
    EXPECT_FALSE(GetTouch(0, untouched));
    EXPECT_EQ(untouched.touchId, 77);
}

TEST_F(TouchInputTest, MoveAndEndInOneFrameReportEndedWithTheSummedMovement)
{
    Send(kUITouchPhaseBegan, {0}, 100, 100, 1.0);
    Frame();
    Send(kUITouchPhaseMoved, {0}, 110, 100, 1.1);
    Send(kUITouchPhaseEnded, {0}, 130, 100, 1.2);
    Frame();
    ASSERT_EQ(GetTouchCount(), 1);
    const Touch t = Reported(0);
    EXPECT_EQ(t.phase, 3);
    EXPECT_FLOAT_EQ(t.positionDelta.x, 60.0f);
    EXPECT_NEAR(t.timeDelta, 0.2f, 1e-5f);
    Frame();
    EXPECT_EQ(GetTouchCount(), 0);
}

TEST_F(TouchInputTest, ATouchWithoutEventsIsStationaryWithZeroDeltaAndItsLastTimeDelta)
{
    Send(kUITouchPhaseBegan, {0}, 10, 10, 1.0);
    Frame();
    Send(kUITouchPhaseMoved, {0}, 20, 10, 1.25);
    Frame();
    EXPECT_EQ(Reported(0).phase, 1);
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame();
        ASSERT_EQ(GetTouchCount(), 1);
        const Touch t = Reported(0);
        EXPECT_EQ(t.phase, 2);
        EXPECT_FLOAT_EQ(t.positionDelta.x, 0.0f);
        EXPECT_FLOAT_EQ(t.positionDelta.y, 0.0f);
        EXPECT_NEAR(t.timeDelta, 0.25f, 1e-5f);
    }
    // A move after stationary frames is a move again.
    Send(kUITouchPhaseMoved, {0}, 30, 10, 1.5);
    Frame();
    EXPECT_EQ(Reported(0).phase, 1);
}

TEST_F(TouchInputTest, SixteenTouchesAreTrackedAndASeventeenthIsNotUntilASlotFrees)
{
    for (int i = 0; i < 17; ++i)
        Send(kUITouchPhaseBegan, {i}, 10.0f + i, 10, 1.0);
    Frame();
    ASSERT_EQ(GetTouchCount(), 16);
    EXPECT_EQ(CountTouchesDown(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Reported(i).touchId, i);
    // The 17th keeps moving but is not reported while 16 are down.
    Send(kUITouchPhaseMoved, {16}, 50, 50, 1.1);
    Frame();
    EXPECT_EQ(GetTouchCount(), 16);
    Send(kUITouchPhaseEnded, {3}, 13, 10, 1.2);
    Frame();
    Frame();
    // The next event of the 17th finds slot 3 free again.
    Send(kUITouchPhaseMoved, {16}, 60, 50, 1.3);
    Frame();
    ASSERT_EQ(GetTouchCount(), 16);
    EXPECT_EQ(GetTouchSlot(3).touch, &m_Touches[16]);
}

TEST_F(TouchInputTest, AReusedTouchObjectInTheFrameOfItsEndTakesAnotherSlot)
{
    Send(kUITouchPhaseBegan, {0}, 10, 10, 1.0);
    Frame();
    Send(kUITouchPhaseEnded, {0}, 10, 10, 1.1);
    Send(kUITouchPhaseBegan, {0}, 100, 100, 1.2);
    Frame();
    ASSERT_EQ(GetTouchCount(), 2);
    const Touch ended = Reported(0), began = Reported(1);
    EXPECT_EQ(ended.touchId, 0);
    EXPECT_EQ(ended.phase, 3);
    EXPECT_EQ(began.touchId, 1);
    EXPECT_EQ(began.phase, 0);
}

TEST_F(TouchInputTest, AStaleTouchIsCancelledAndLoggedOnce)
{
    LogRecorder log;
    Send(kUITouchPhaseBegan, {0}, 10, 10, 1.0);
    Send(kUITouchPhaseBegan, {1}, 20, 10, 1.0);
    Frame();
    Forget(0);
    Send(kUITouchPhaseMoved, {1}, 30, 10, 1.1);
    Send(kUITouchPhaseMoved, {1}, 40, 10, 1.2);
    EXPECT_EQ(log.Count("Stale touch detected!"), 1u);
    EXPECT_EQ(GetTouchSlot(0).record.phase, 4);
    EXPECT_EQ(CountTouchesDown(), 1);
    Frame();
    // It was not stamped in this frame: only the live touch is reported.
    ASSERT_EQ(GetTouchCount(), 1);
    EXPECT_EQ(Reported(0).touchId, 1);
}

TEST_F(TouchInputTest, AStaleTouchUpdatedInTheFrameIsReportedCancelled)
{
    LogRecorder log;
    Send(kUITouchPhaseBegan, {0}, 10, 10, 1.0);
    Frame();
    Send(kUITouchPhaseMoved, {0}, 20, 10, 1.1);
    Forget(0);
    Send(kUITouchPhaseBegan, {1}, 20, 10, 1.1);
    Frame();
    ASSERT_EQ(GetTouchCount(), 2);
    EXPECT_EQ(Reported(0).phase, 4);
    EXPECT_EQ(log.Count("Stale touch detected!"), 1u);
}

struct ViewModeCase
{
    int mode;
    int expectedCount;
    float expectedX; // pixels of the first touch
};

class TouchViewModes : public TouchInputTest, public ::testing::WithParamInterface<ViewModeCase>
{
};

TEST_P(TouchViewModes, IgnoredOwnOrEngineViewCoordinates)
{
    // A half-size subview at (160, 0): its own coordinates stretch its 160 points to 640 pixels.
    UIView half(CGRect{160, 0, 160, 480});
    m_View.AddSubview(&half);
    m_Touches[0].view = &half;
    SetViewTouchProcessing(&half, GetParam().mode);
    Send(kUITouchPhaseBegan, {0}, 200, 240, 1.0);
    Frame();
    ASSERT_EQ(GetTouchCount(), GetParam().expectedCount);
    if (GetParam().expectedCount)
    {
        EXPECT_FLOAT_EQ(Reported(0).position.x, GetParam().expectedX);
    }
    RemoveViewTouchProcessing(&half);
    half.RemoveFromSuperview();
}

// Mode 1 locates in the engine view; without one (no application here) that is no view, which
// maps to 0. Modes other than 0 and 1 keep the view's own coordinates: 40 of 160 points.
INSTANTIATE_TEST_SUITE_P(Modes, TouchViewModes,
                         ::testing::Values(ViewModeCase{0, 0, 0.0f}, ViewModeCase{1, 1, 0.0f},
                                           ViewModeCase{2, 1, 160.0f}, ViewModeCase{-1, 1, 160.0f}));

struct ConversionCase
{
    float w, h, x, y;
    float expectedX, expectedY;
};

class TouchConversion : public TouchInputTest, public ::testing::WithParamInterface<ConversionCase>
{
};

TEST_P(TouchConversion, ViewPointsToScreenPixels)
{
    const ConversionCase& c = GetParam();
    UIView view(CGRect{0, 0, c.w, c.h});
    float x = -1, y = -1;
    TouchToScreenPosition(c.x, c.y, &view, x, y);
    EXPECT_FLOAT_EQ(x, c.expectedX);
    EXPECT_FLOAT_EQ(y, c.expectedY);
}

INSTANTIATE_TEST_SUITE_P(Cases, TouchConversion,
                         ::testing::Values(ConversionCase{320, 480, 160, 120, 320, 720},
                                           ConversionCase{320, 480, 0, 480, 0, 0},
                                           // A zero-sized side maps to 0 instead of dividing by zero.
                                           ConversionCase{0, 480, 160, 120, 0, 720},
                                           ConversionCase{320, 0, 160, 120, 320, 0},
                                           ConversionCase{0, 0, 5, 5, 0, 0}));

TEST_F(TouchInputTest, LocationsFollowTheViewGeometry)
{
    // A view moved by (20, 40) and scaled by 2 about its centre.
    UIView inner(CGRect{20, 40, 100, 100});
    CGAffineTransform scale;
    scale.a = scale.d = 2.0f;
    inner.SetTransform(scale);
    m_View.AddSubview(&inner);
    // Window point (70, 90) is the inner view's centre (50, 50); (90, 90) is 20 / 2 points right of it.
    EXPECT_FLOAT_EQ(UITouch::ConvertWindowPointToView(CGPoint{70, 90}, &inner).x, 50.0f);
    EXPECT_FLOAT_EQ(UITouch::ConvertWindowPointToView(CGPoint{90, 90}, &inner).x, 60.0f);
    EXPECT_EQ(HitTestWindowPoint(&m_Window, CGPoint{70, 90}), &inner);
    EXPECT_EQ(HitTestWindowPoint(&m_Window, CGPoint{300, 400}), &m_View);
    EXPECT_EQ(HitTestWindowPoint(&m_Window, CGPoint{400, 10}), nullptr);
    inner.RemoveFromSuperview();
}

TEST_F(TouchInputTest, ClearTouchSlotsFreesEverySlotAndKeepsTheCounter)
{
    Send(kUITouchPhaseBegan, {0}, 10, 10, 1.0);
    Frame();
    const uint32_t counter = GetInputFrameCounter();
    ClearTouchSlots();
    EXPECT_EQ(GetInputFrameCounter(), counter);
    EXPECT_EQ(GetTouchCount(), 0);
    EXPECT_EQ(CountTouchesDown(), 0);
    for (int i = 0; i < kMaxTouchSlots; ++i)
    {
        EXPECT_EQ(GetTouchSlot(i).record.touchId, i);
        EXPECT_EQ(GetTouchSlot(i).record.phase, 4);
    }
    ResetTouchSlots();
    EXPECT_EQ(GetInputFrameCounter(), 1u);
}
}

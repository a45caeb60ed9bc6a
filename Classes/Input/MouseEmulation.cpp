#include "Classes/Input/TouchSlots.h"

#include "Classes/ScreenManager.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Player/InputManager.h"

#include <cfloat>

namespace
{
int gPreviousTouchesDown = 0;
bool gPreviousButtonDown[2] = {false, false};
float gLastMouseX = 0.0f, gLastMouseY = 0.0f;

const int kEmulatedMouseFirstKeyCode = 323;

void MakeMouseEvent(InputEvent& event)
{
    event.Init();
    InputManager& input = GetInputManager();
    const Vector2f& position = input.GetMousePosition();
    event.m_MousePosition.x = position.x;
    event.m_MousePosition.y = (float)ScreenManagerGetHeight() - position.y;
    event.m_Delta.x = input.GetMouseDelta()[0];
    event.m_Delta.y = input.GetMouseDelta()[1];
    event.m_Pressure = 1.0f;
    event.m_ClickCount = 1;
    const int down = CountTouchesDown();
    for (int i = 0; i < down; ++i)
    {
        Touch touch;
        if (GetTouch(i, touch) && touch.tapCount > event.m_ClickCount)
            event.m_ClickCount = touch.tapCount;
    }
}

void QueueMouseButtonEvent(int button, bool down)
{
    InputEvent event;
    MakeMouseEvent(event);
    event.m_Button = button;
    event.m_Type = down ? InputEvent::kMouseDown : InputEvent::kMouseUp;
    GetInputEventQueue().QueueEvent(event);
    if (!down)
    {
        // A release is followed by an up far away, so that nothing stays hovered.
        event.Cleanup();
        event.Init();
        event.m_Type = InputEvent::kMouseUp;
        event.m_MousePosition.x = FLT_MAX;
        event.m_MousePosition.y = FLT_MAX;
        GetInputEventQueue().QueueEvent(event);
    }
    event.Cleanup();
}

void SendMouseEvents(bool down0, bool down1)
{
    InputEvent event;
    const float* delta = GetInputManager().GetMouseDelta();
    const double lengthSquared = (double)delta[0] * delta[0] + (double)delta[1] * delta[1] + (double)delta[2] * delta[2];
    if (lengthSquared > 0.000001)
    {
        MakeMouseEvent(event);
        event.m_Type = InputEvent::kMouseMove;
        event.m_Button = 0;
        if (down0 && gPreviousButtonDown[0])
            event.m_Type = InputEvent::kMouseDrag;
        if (down1 && gPreviousButtonDown[1])
        {
            event.m_Type = InputEvent::kMouseDrag;
            event.m_Button = 1;
        }
        GetInputEventQueue().QueueEvent(event);
    }
    if (down0 != gPreviousButtonDown[0])
    {
        QueueMouseButtonEvent(0, down0);
        gPreviousButtonDown[0] = down0;
    }
    if (down1 != gPreviousButtonDown[1])
    {
        QueueMouseButtonEvent(1, down1);
        gPreviousButtonDown[1] = down1;
    }
    event.Cleanup();
}
}

void EmulateMouseFromTouches()
{
    // Before the input manager exists (and after it is gone) there is no mouse to derive.
    if (!GetInputManagerPtr())
        return;
    InputManager& input = GetInputManager();
    const int n = CountTouchesDown();
    bool down[3];
    for (int i = 0; i < 3; ++i)
    {
        down[i] = i < n;
        if (input.GetSimulateMouseWithTouches())
        {
            if (i < n)
                input.SetKeyState(kEmulatedMouseFirstKeyCode + i, true);
            else if (i < gPreviousTouchesDown)
                input.SetKeyState(kEmulatedMouseFirstKeyCode + i, false);
        }
    }
    gPreviousTouchesDown = n;

    const int count = GetTouchCount();
    float sumX = 0.0f, sumY = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        Touch touch;
        if (GetTouch(i, touch))
        {
            sumX += touch.position.x;
            sumY += touch.position.y;
        }
    }
    if (count > 0)
    {
        const float scale = 1.0f / (float)count;
        const Vector2f average(sumX * scale, sumY * scale);
        input.SetMousePosition(average);
        input.SetMouseDelta(average.x - gLastMouseX, average.y - gLastMouseY, 0.0f);
        gLastMouseX = average.x;
        gLastMouseY = average.y;
    }
    SendMouseEvents(down[0], down[1]);
}

void ResetMouseEmulationState()
{
    gPreviousTouchesDown = 0;
    gPreviousButtonDown[0] = gPreviousButtonDown[1] = false;
    gLastMouseX = gLastMouseY = 0.0f;
}

#pragma once

// A 320 x 480-point window with one full-size view on a 640 x 960-pixel screen, an input manager,
// fresh touch slots and mouse state, and platform touch objects driven event by event.

#include "Classes/Input/TouchSlots.h"
#include "Classes/ScreenManager.h"
#include "Platform/UIKit/UITouch.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>

class TouchInputTest : public ::testing::Test
{
public:
    TouchInputTest() : m_Input(ManagerSlot::InputManager), m_Window(CGRect{0, 0, 320, 480}), m_View(CGRect{0, 0, 320, 480})
    {
        InitializeScreenManager();
        GetIPhoneScreenState().currentWidth = 640;
        GetIPhoneScreenState().currentHeight = 960;
        m_Window.AddSubview(&m_View);
        ResetTouchSlots();
        ResetMouseEmulationState();
        GetInputEventQueue().Clear();
        for (UITouch& t : m_Touches)
            t.view = &m_View;
    }
    ~TouchInputTest() override
    {
        ResetTouchSlots();
        RemoveViewTouchProcessing(&m_View);
        GetInputEventQueue().Clear();
        m_View.RemoveFromSuperview();
        ReleaseScreenManager();
    }

    // One platform event: the touches (by index) take the phase and move to (x, y) points; the
    // event's allTouches are the touches down before plus those beginning now.
    void Send(int phase, std::initializer_list<int> ids, float x, float y, double timestamp = 0.0, int tapCount = 1)
    {
        UITouchSet batch;
        for (int id : ids)
        {
            UITouch& t = m_Touches[id];
            t.previousWindowLocation = phase == kUITouchPhaseBegan ? CGPoint{x, y} : t.windowLocation;
            t.windowLocation = CGPoint{x, y};
            t.phase = phase;
            t.timestamp = timestamp;
            t.tapCount = tapCount;
            batch.push_back(&t);
            if (phase == kUITouchPhaseBegan && !IsDown(&t))
                m_All.push_back(&t);
        }
        ProcessTouches(&batch, &m_All);
        if (phase == kUITouchPhaseEnded || phase == kUITouchPhaseCancelled)
            for (int id : ids)
                Forget(id);
    }
    void SendOne(int phase, int id, float x, float y, double timestamp)
    {
        Send(phase, {id}, x, y, timestamp);
    }
    // The platform loses a touch without an event.
    void Forget(int id)
    {
        for (size_t i = 0; i < m_All.size(); ++i)
            if (m_All[i] == &m_Touches[id])
            {
                m_All.erase(m_All.begin() + i);
                return;
            }
    }
    bool IsDown(const UITouch* t) const
    {
        for (const UITouch* m : m_All)
            if (m == t)
                return true;
        return false;
    }
    // The frame's input step, then the input manager's end of frame (which clears the delta).
    void Frame()
    {
        UpdateTouchSlots();
    }
    void EndFrame() { m_Input->EndFrame(); }
    Touch Reported(int index)
    {
        Touch t{};
        EXPECT_TRUE(GetTouch(index, t)) << "touch " << index;
        return t;
    }

    ScopedManager<InputManager> m_Input;
    UIWindow m_Window;
    UIView m_View;
    UITouch m_Touches[20];
    UITouchSet m_All;
};

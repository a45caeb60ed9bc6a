// The on-screen keyboard driven by input-script lines through the host's text controls, toolbar and
// keyboard notifications, with run-loop passes between the lines.

#include "Runtime/HostServices/DeviceInfo.h"
#include "Classes/Input/InputScriptEvents.h"
#include "Classes/Input/TouchSlots.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/Vorel/DisplayManager.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/Host/InputScript.h"
#include "Platform/Host/NotificationCenter.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class KeyboardTest : public ::testing::Test
{
protected:
    KeyboardTest() : m_Window(CGRect{0, 0, 320, 480}), m_Main(CGRect{0, 0, 320, 480})
    {
        m_SavedProfile = HostDevice::Current().GetProfile();
        RegisterInputHostEvents();
        m_Window.AddSubview(&m_Main);
        m_Window.MakeKeyAndVisible();
        SetKeyboardMainView(&m_Main);
        UIStatusBar::SetHidden(false);
        UIStatusBar::SetOrientation(kUIInterfaceOrientationPortrait);
    }
    ~KeyboardTest() override
    {
        KeyboardDelegate::Destroy();
        UIKeyboard::Reset();
        ResetOnScreenKeyboardState();
        SetKeyboardMainView(nullptr);
        m_Main.RemoveFromSuperview();
        HostDevice::Current().SetProfile(m_SavedProfile);
        ResetDeviceInfoCaches();
        Pass();
    }

    static void Pass() { HostRunLoop::RunDeferredCallsNow(); }

    // Opens a keyboard and lets the run loop bring it up (show: defers the view work one pass, the
    // keyboard's did-show arrives on the pass after).
    void Open(const char* text, int type, bool multiline = false)
    {
        CreateOnScreenKeyboard(m_Record, text, type, true, multiline, false, false, "name");
        Pass();
        Pass();
    }

    // Parses the lines and delivers each event with a run-loop pass after it.
    void Run(const std::string& text)
    {
        std::vector<InputScriptEvent> events;
        std::string error;
        ASSERT_TRUE(ParseInputScript(text.data(), text.size(), "keyboard.input", events, error)) << error;
        for (const InputScriptEvent& e : events)
        {
            GetInputScriptEventHandler(e.name)(e);
            Pass();
        }
    }

    KeyboardDelegate& Keyboard() { return *KeyboardDelegate::Existing(); }

    HostDeviceProfile m_SavedProfile;
    UIWindow m_Window;
    UIView m_Main;
    OnScreenKeyboardRecord m_Record;
};

TEST_F(KeyboardTest, CancelAnswersTheOpeningTextAndDoneKeepsTheTypedText)
{
    Open("xy", 0);
    EXPECT_TRUE(IsOnScreenKeyboardActive());
    EXPECT_EQ(UIKeyboard::GetFirstResponder(), Keyboard().GetTextField());
    Run("@1 text \"abc\"\n@2 keyboard-cancel\n");
    EXPECT_EQ(GetOnScreenKeyboardText(), "xy");
    EXPECT_TRUE(IsOnScreenKeyboardDone());
    EXPECT_TRUE(WasOnScreenKeyboardCanceled());
    EXPECT_FALSE(IsOnScreenKeyboardActive());
    EXPECT_EQ(Keyboard().GetToolbar()->GetSuperview(), nullptr);

    Open("xy", 0);
    EXPECT_FALSE(IsOnScreenKeyboardDone());
    Run("@1 text \"a \\\"b\\\" c\"\n@2 keyboard-done\n");
    EXPECT_EQ(GetOnScreenKeyboardText(), "xya \"b\" c");
    EXPECT_TRUE(IsOnScreenKeyboardDone());
    EXPECT_FALSE(WasOnScreenKeyboardCanceled());
}

TEST_F(KeyboardTest, ReturnFinishesAOneLineKeyboardAndBreaksALineInAMultiLineOne)
{
    Open("", 0);
    Run("@1 text \"go\"\n@2 return\n");
    EXPECT_TRUE(IsOnScreenKeyboardDone());
    EXPECT_EQ(GetOnScreenKeyboardText(), "go");

    Open("", 0, true);
    EXPECT_EQ(UIKeyboard::GetFirstResponder(), Keyboard().GetTextView());
    Run("@1 text \"a\"\n@2 return\n@3 text \"b\"\n");
    EXPECT_FALSE(IsOnScreenKeyboardDone());
    EXPECT_EQ(GetOnScreenKeyboardText(), "a\nb");
}

struct HideInputCase
{
    int keyboardType;
    bool hidden;
};

class KeyboardHideInput : public KeyboardTest, public ::testing::WithParamInterface<HideInputCase>
{
};

TEST_P(KeyboardHideInput, HidesOnlyTheTextTypesOfAOneLineKeyboard)
{
    SetOnScreenKeyboardInputHidden(true);
    EXPECT_TRUE(IsOnScreenKeyboardInputHidden());
    Open("", GetParam().keyboardType);
    EXPECT_EQ(Keyboard().IsInputHidden(), GetParam().hidden);
    EXPECT_EQ(Keyboard().GetToolbar()->IsHidden(), GetParam().hidden);
    EXPECT_EQ(Keyboard().GetTextField()->returnKeyType, GetParam().hidden ? 9 : 0);
    // A hidden toolbar offers no Done to press.
    Run("@1 keyboard-done\n");
    EXPECT_EQ(IsOnScreenKeyboardDone(), !GetParam().hidden);
}

INSTANTIATE_TEST_SUITE_P(Types, KeyboardHideInput,
                         ::testing::Values(HideInputCase{0, true}, HideInputCase{1, true}, HideInputCase{3, true},
                                           HideInputCase{4, false}, HideInputCase{5, false}, HideInputCase{7, true}));

TEST_F(KeyboardTest, AMultiLineKeyboardIsNeverHiddenAndTheHideRequestAppliesWhileActive)
{
    SetOnScreenKeyboardInputHidden(true);
    Open("", 1, true);
    EXPECT_FALSE(Keyboard().IsInputHidden());
    EXPECT_FALSE(Keyboard().GetToolbar()->IsHidden());
    Open("", 1);
    EXPECT_TRUE(Keyboard().GetToolbar()->IsHidden());
    SetOnScreenKeyboardInputHidden(false);
    EXPECT_FALSE(Keyboard().GetToolbar()->IsHidden());
    EXPECT_EQ(Keyboard().GetTextField()->returnKeyType, 0);
}

struct MultiLineCase
{
    const char* model;
    float scale;
    float textViewHeight;
};

class KeyboardMultiLine : public KeyboardTest, public ::testing::WithParamInterface<MultiLineCase>
{
};

TEST_P(KeyboardMultiLine, PlacesTheTextViewAboveTheToolbarAboveTheKeyboard)
{
    HostDeviceProfile profile = HostDevice::Current().GetProfile();
    profile.model = GetParam().model;
    profile.screenScale = GetParam().scale;
    HostDevice::Current().SetProfile(profile);
    ResetDeviceInfoCaches();
    Open("", 0, true);
    // The portrait keyboard: 216 points at the bottom of the 480-point window.
    const CGRect bar = Keyboard().GetToolbar()->GetFrame();
    EXPECT_FLOAT_EQ(bar.y, 264.0f - 48.0f);
    EXPECT_FLOAT_EQ(bar.height, 48.0f);
    EXPECT_FLOAT_EQ(bar.width, 320.0f);
    const CGRect text = Keyboard().GetTextView()->GetFrame();
    EXPECT_FLOAT_EQ(text.height, GetParam().textViewHeight);
    EXPECT_FLOAT_EQ(text.y, 264.0f - 48.0f - GetParam().textViewHeight);
    EXPECT_FALSE(Keyboard().GetTextView()->IsHidden());
    EXPECT_EQ(Keyboard().GetTextView()->GetSuperview(), &m_Main);
}

INSTANTIATE_TEST_SUITE_P(Screens, KeyboardMultiLine,
                         ::testing::Values(MultiLineCase{"iPad2,5", 2.0f, 75.0f}, MultiLineCase{"iPhone1,1", 1.0f, 100.0f}));

TEST_F(KeyboardTest, AOneLineToolbarSitsBelowTheStatusBarOffsetWithANarrowedField)
{
    Open("", 0);
    const CGRect bar = Keyboard().GetToolbar()->GetFrame();
    EXPECT_FLOAT_EQ(bar.y, 264.0f - 48.0f - 20.0f);
    EXPECT_FLOAT_EQ(Keyboard().GetTextField()->GetFrame().width, 320.0f - 54.0f - 100.0f);
    EXPECT_EQ(Keyboard().GetTextField()->GetSuperview(), Keyboard().GetToolbar());
    EXPECT_EQ(Keyboard().GetTextField()->placeholder, "name");
    EXPECT_EQ(Keyboard().GetTextField()->autocorrectionType, 0);
}

TEST_F(KeyboardTest, AFrameChangeBelowTheBottomEdgeDeactivatesWithoutDone)
{
    Open("", 0);
    ASSERT_TRUE(IsOnScreenKeyboardActive());
    Run("@1 keyboard-offscreen\n");
    EXPECT_FALSE(IsOnScreenKeyboardActive());
    EXPECT_FALSE(IsOnScreenKeyboardDone());
    EXPECT_TRUE(Keyboard().GetToolbar()->IsHidden());
}

TEST_F(KeyboardTest, ReactivatingOpensWithAnEmptyTextAndTheRecordsSettings)
{
    CreateOnScreenKeyboard(m_Record, "hello", 4, false, false, true, true, "pin");
    Pass();
    Pass();
    Run("@1 keyboard-done\n");
    EXPECT_EQ(GetOnScreenKeyboardText(), "hello");
    SetOnScreenKeyboardActive(m_Record, true);
    Pass();
    Pass();
    EXPECT_TRUE(IsOnScreenKeyboardActive());
    EXPECT_FALSE(IsOnScreenKeyboardDone());
    EXPECT_EQ(GetOnScreenKeyboardText(), "");
    const UITextField* field = Keyboard().GetTextField();
    EXPECT_EQ(field->keyboardType, 4);
    EXPECT_EQ(field->autocorrectionType, 1);
    EXPECT_EQ(field->keyboardAppearance, 1);
    EXPECT_TRUE(field->secureTextEntry);
    EXPECT_EQ(field->placeholder, "pin");
    SetOnScreenKeyboardActive(m_Record, false);
    EXPECT_TRUE(IsOnScreenKeyboardDone());
    DestroyOnScreenKeyboard(m_Record);
    EXPECT_TRUE(m_Record.placeholder.empty());
}

TEST_F(KeyboardTest, TheAreaIsScaledToTheRenderingSizeAndEmptyWithoutAKeyboard)
{
    float x = -1, y = -1, w = -1, h = -1;
    GetOnScreenKeyboardArea(&x, &y, &w, &h);
    EXPECT_EQ(w, 0.0f);
    EXPECT_EQ(h, 0.0f);
    EXPECT_FALSE(IsOnScreenKeyboardActive());
    EXPECT_FALSE(IsOnScreenKeyboardDone());
    EXPECT_FALSE(WasOnScreenKeyboardCanceled());

    DisplayManager::Initialize();
    VorelRenderingSurface& surface = DisplayManager::Instance().GetMainDisplay()->GetSurface();
    surface.targetW = 480;
    surface.targetH = 720;
    SetOnScreenKeyboardInputHidden(true);
    Open("", 1);
    // Only the keyboard (the toolbar is hidden): (0, 264, 320, 216) points at 1.5 pixels per point.
    GetOnScreenKeyboardArea(&x, &y, &w, &h);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 396.0f);
    EXPECT_FLOAT_EQ(w, 480.0f);
    EXPECT_FLOAT_EQ(h, 324.0f);
    // With the toolbar shown the area reaches up to its top edge (264 - 48 - 20 points).
    SetOnScreenKeyboardInputHidden(false);
    GetOnScreenKeyboardArea(&x, &y, &w, &h);
    EXPECT_FLOAT_EQ(y, 196.0f * 1.5f);
    EXPECT_FLOAT_EQ(h, (216.0f + 68.0f) * 1.5f);
    // A zero-sized main view maps to 0 instead of dividing by zero.
    m_Main.SetBounds(CGRect{0, 0, 0, 0});
    GetOnScreenKeyboardArea(&x, &y, &w, &h);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(w, 0.0f);
    DisplayManager::Destroy();
}

TEST_F(KeyboardTest, ALandscapeKeyboardIs162PointsHigh)
{
    UIStatusBar::SetOrientation(kUIInterfaceOrientationLandscapeLeft);
    SetOnScreenKeyboardInputHidden(true);
    Open("", 1);
    EXPECT_FLOAT_EQ(Keyboard().QueryArea().height, 162.0f);
    EXPECT_FLOAT_EQ(Keyboard().QueryArea().y, 480.0f - 162.0f);
}

TEST_F(KeyboardTest, ReorientationHidesTheControlsAndBringsTheKeyboardBack)
{
    Open("", 0, true);
    KeyboardDelegate::StartReorientation();
    EXPECT_TRUE(Keyboard().GetToolbar()->IsHidden());
    EXPECT_TRUE(Keyboard().GetTextView()->IsHidden());
    KeyboardDelegate::FinishReorientation();
    Pass();
    EXPECT_TRUE(IsOnScreenKeyboardActive());
    EXPECT_FALSE(Keyboard().GetToolbar()->IsHidden());
    EXPECT_FALSE(Keyboard().GetTextView()->IsHidden());
    EXPECT_EQ(UIKeyboard::GetFirstResponder(), Keyboard().GetTextView());
}

std::vector<std::string> gAssertions;
void RecordAssertion(const char*, int, const char* text) { gAssertions.push_back(text); }

TEST_F(KeyboardTest, ASecondInitializeIsReportedAndKeepsTheFirstInstance)
{
    gAssertions.clear();
    SetUIAssertionHandler(&RecordAssertion);
    KeyboardDelegate::Initialize();
    KeyboardDelegate* first = KeyboardDelegate::Existing();
    KeyboardDelegate::Initialize();
    SetUIAssertionHandler(nullptr);
    EXPECT_EQ(KeyboardDelegate::Existing(), first);
    ASSERT_EQ(gAssertions.size(), 1u);
    EXPECT_EQ(gAssertions[0], "[KeyboardDelegate Initialize] called after creating keyboard");
}

TEST_F(KeyboardTest, TheLevelLoadRowHidesTheKeyboard)
{
    RegisterPlatformInputHooks();
    Open("typed", 0);
    ASSERT_EQ(GetPlayerLoopHooks().HideOnScreenKeyboard, &HideOnScreenKeyboard);
    GetPlayerLoopHooks().HideOnScreenKeyboard();
    EXPECT_TRUE(IsOnScreenKeyboardDone());
    EXPECT_FALSE(IsOnScreenKeyboardActive());
    EXPECT_EQ(UIKeyboard::GetFirstResponder(), nullptr);
    EXPECT_EQ(Keyboard().GetToolbar()->GetSuperview(), nullptr);
}
}

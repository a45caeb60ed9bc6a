// Input manager: the default axes, key axes driven frame by frame, joystick and mouse axes, the
// queries over axes sharing a name, the key bit sets and the joystick table bounds.

#include "Runtime/Player/InputManager.h"

#include "Runtime/Player/PlayerManagers.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Runtime/Player/TimeManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
class InputManagerTest : public ::testing::Test
{
protected:
    InputManagerTest() : m_Input(ManagerSlot::InputManager) {}

    // One frame: the platform's writes happened before; Update with dt, then EndFrame.
    void Frame(float deltaTime)
    {
        m_Input->Update(deltaTime);
        m_Input->EndFrame();
    }
    void Key(const char* name, bool down) { m_Input->SetKeyState(StringToKeyCode(name), down); }
    InputAxis& Axis(int index) { return m_Input->GetAxes()[index]; }

    ScopedManager<InputManager> m_Input;
};

struct DefaultAxisRow
{
    const char* name;
    int type;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    int axis;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
};

const DefaultAxisRow kDefaultAxes[15] = {
    {"Horizontal", 0, "right", "left", "d", "a", 0, 3.0f, 0.001f, 3.0f, true, false},
    {"Vertical", 0, "up", "down", "w", "s", 0, 3.0f, 0.001f, 3.0f, true, false},
    {"Fire1", 0, "left ctrl", "", "mouse 0", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Fire2", 0, "left alt", "", "mouse 1", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Fire3", 0, "left cmd", "", "mouse 2", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Jump", 0, "space", "", "", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Mouse X", 1, "", "", "", "", 0, 0.0f, 0.0f, 0.1f, false, false},
    {"Mouse Y", 1, "", "", "", "", 1, 0.0f, 0.0f, 0.1f, false, false},
    {"Mouse ScrollWheel", 1, "", "", "", "", 2, 0.0f, 0.0f, 0.1f, false, false},
    {"Horizontal", 2, "", "", "", "", 0, 0.0f, 0.19f, 1.0f, false, false},
    {"Vertical", 2, "", "", "", "", 1, 0.0f, 0.19f, 1.0f, false, true},
    {"Fire1", 0, "joystick button 0", "", "", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Fire2", 0, "joystick button 1", "", "", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Fire3", 0, "joystick button 2", "", "", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Jump", 0, "joystick button 3", "", "", "", 0, 1000.0f, 0.001f, 1000.0f, false, false}};
}

// Shared with the storage tests: every field of the axes against the default table.
void ExpectDefaultAxes(const std::vector<InputAxis>& axes)
{
    ASSERT_EQ(axes.size(), 15u);
    for (int i = 0; i < 15; ++i)
    {
        const DefaultAxisRow& row = kDefaultAxes[i];
        const InputAxis& axis = axes[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(axis.m_Name, row.name);
        EXPECT_EQ(axis.descriptiveName, "");
        EXPECT_EQ(axis.descriptiveNegativeName, "");
        EXPECT_EQ(axis.type, row.type);
        EXPECT_EQ(axis.positiveButton, StringToKeyCode(row.positive));
        EXPECT_EQ(axis.negativeButton, StringToKeyCode(row.negative));
        EXPECT_EQ(axis.altPositiveButton, StringToKeyCode(row.altPositive));
        EXPECT_EQ(axis.altNegativeButton, StringToKeyCode(row.altNegative));
        EXPECT_EQ(axis.axis, row.axis);
        EXPECT_EQ(axis.joyNum, 0);
        EXPECT_EQ(axis.gravity, row.gravity);
        EXPECT_EQ(axis.dead, row.dead);
        EXPECT_EQ(axis.sensitivity, row.sensitivity);
        EXPECT_EQ(axis.snap, row.snap);
        EXPECT_EQ(axis.invert, row.invert);
        EXPECT_EQ(axis.value, 0.0f);
        EXPECT_EQ(axis.rawValue, 0.0f);
    }
}

TEST_F(InputManagerTest, BuildsTheFifteenDefaultAxesInOrder)
{
    ExpectDefaultAxes(m_Input->GetAxes());
    EXPECT_EQ(Axis(0).positiveButton, 275);
    EXPECT_EQ(Axis(2).altPositiveButton, 323);
    EXPECT_EQ(Axis(14).positiveButton, 333);
    m_Input->GetAxes().clear();
    m_Input->GetCompositionString() = "kana";
    m_Input->Reset();
    ExpectDefaultAxes(m_Input->GetAxes());
    EXPECT_EQ(m_Input->GetCompositionString(), "");
}

TEST_F(InputManagerTest, AKeyTappedBetweenFramesShowsForExactlyOneFrame)
{
    Key("space", true);
    Key("space", false);
    m_Input->Update(0.016f);
    EXPECT_TRUE(m_Input->GetButton("Jump"));
    EXPECT_TRUE(m_Input->GetButtonDown("Jump"));
    EXPECT_TRUE(m_Input->GetButtonUp("Jump"));
    EXPECT_TRUE(m_Input->GetAnyKey());
    EXPECT_TRUE(m_Input->GetAnyKeyDown());
    m_Input->EndFrame();
    m_Input->Update(0.016f);
    EXPECT_FALSE(m_Input->GetButton("Jump"));
    EXPECT_FALSE(m_Input->GetButtonDown("Jump"));
    EXPECT_FALSE(m_Input->GetButtonUp("Jump"));
    EXPECT_FALSE(m_Input->GetAnyKey());
}

TEST_F(InputManagerTest, AHeldKeyGoesDownOnceAndARepeatedDownSetsNothingNew)
{
    Key("space", true);
    Frame(0.016f);
    Key("space", true);
    m_Input->Update(0.016f);
    EXPECT_TRUE(m_Input->GetButton("Jump"));
    EXPECT_FALSE(m_Input->GetButtonDown("Jump"));
    EXPECT_TRUE(m_Input->GetAnyKey());
    EXPECT_FALSE(m_Input->GetAnyKeyDown());
    m_Input->EndFrame();
    Key("space", false);
    EXPECT_TRUE(m_Input->GetButtonUp("Jump"));
    EXPECT_FALSE(m_Input->GetButton("Jump"));
    Key("space", false);  // not held: no second release
    m_Input->EndFrame();
    EXPECT_FALSE(m_Input->GetButtonUp("Jump"));
}

namespace
{
struct KeyAxisCase
{
    const char* name;
    float startValue;
    std::vector<const char*> held;
    int frames;
    float deltaTime;
    float expectedValue;
    float expectedRaw;
};

class InputKeyAxis : public InputManagerTest, public ::testing::WithParamInterface<KeyAxisCase>
{
};
}

TEST_P(InputKeyAxis, FollowsSensitivityGravityAndSnap)
{
    const KeyAxisCase& c = GetParam();
    Axis(0).value = c.startValue;
    for (const char* key : c.held)
        Key(key, true);
    for (int frame = 0; frame < c.frames; ++frame)
        Frame(c.deltaTime);
    EXPECT_NEAR(Axis(0).value, c.expectedValue, 1e-6f);
    EXPECT_EQ(Axis(0).rawValue, c.expectedRaw);
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), c.expectedValue, 1e-6f);
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), c.expectedRaw);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, InputKeyAxis,
    ::testing::Values(KeyAxisCase{"RightOneFrame", 0.0f, {"right"}, 1, 0.1f, 0.3f, 1.0f},
                      KeyAxisCase{"RightClampsAtOne", 0.0f, {"right"}, 4, 0.1f, 1.0f, 1.0f},
                      KeyAxisCase{"RightStaysAtOne", 0.0f, {"right"}, 9, 0.1f, 1.0f, 1.0f},
                      KeyAxisCase{"AlternativeKey", 0.0f, {"d"}, 1, 0.1f, 0.3f, 1.0f},
                      KeyAxisCase{"LeftSnapsToZero", 0.5f, {"left"}, 1, 0.1f, 0.0f, -1.0f},
                      KeyAxisCase{"LeftAfterTheSnap", 0.5f, {"left"}, 2, 0.1f, -0.3f, -1.0f},
                      KeyAxisCase{"LeftClampsAtMinusOne", 0.0f, {"a"}, 5, 0.1f, -1.0f, -1.0f},
                      KeyAxisCase{"GravityFalls", 1.0f, {}, 1, 0.1f, 0.7f, 0.0f},
                      KeyAxisCase{"GravityStopsAtZero", 1.0f, {}, 4, 0.1f, 0.0f, 0.0f},
                      KeyAxisCase{"GravityStaysAtZero", 1.0f, {}, 8, 0.1f, 0.0f, 0.0f},
                      KeyAxisCase{"GravityFromBelow", -0.5f, {}, 2, 0.1f, 0.0f, 0.0f},
                      KeyAxisCase{"BothKeysHoldTheValue", 0.5f, {"right", "left"}, 3, 0.1f, 0.5f, 0.0f},
                      KeyAxisCase{"BothAlternativesHold", -0.25f, {"d", "left"}, 3, 0.1f, -0.25f, 0.0f}),
    [](const ::testing::TestParamInfo<KeyAxisCase>& info) { return std::string(info.param.name); });

TEST_F(InputManagerTest, GravityReachesExactlyZero)
{
    Axis(0).value = 1.0f;
    for (int frame = 0; frame < 40; ++frame)
        Frame(0.0123f);
    EXPECT_EQ(Axis(0).value, 0.0f);
}

TEST_F(InputManagerTest, WithoutSnapTheOppositeKeyAddsGravityToTheSensitivity)
{
    Axis(0).snap = false;
    Axis(0).value = 0.5f;
    Key("left", true);
    Frame(0.1f);
    EXPECT_NEAR(Axis(0).value, 0.5f - 0.3f - 0.3f, 1e-6f);
    Key("left", false);
    Key("right", true);
    Axis(0).value = -0.5f;
    Frame(0.1f);
    EXPECT_NEAR(Axis(0).value, -0.5f + 0.3f + 0.3f, 1e-6f);
}

namespace
{
struct JoystickCase
{
    const char* name;
    int axisIndex;  // 9 Horizontal, 10 Vertical (inverted)
    float dead;
    float input;
    float expected;
};

class InputJoystickAxis : public InputManagerTest, public ::testing::WithParamInterface<JoystickCase>
{
};
}

TEST_P(InputJoystickAxis, AppliesSensitivityDeadZoneClampAndInversion)
{
    const JoystickCase& c = GetParam();
    InputAxis& axis = Axis(c.axisIndex);
    axis.dead = c.dead;
    m_Input->SetJoystickAxis(3, axis.axis, c.input);
    for (int frame = 0; frame < 2; ++frame)  // the inversion of one frame is undone by the next
    {
        Frame(0.016f);
        EXPECT_NEAR(axis.value, c.expected, 1e-6f);
        EXPECT_FALSE(std::isnan(axis.value));
    }
    EXPECT_NEAR(m_Input->GetAxisRaw(axis.m_Name), c.expected, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, InputJoystickAxis,
    ::testing::Values(JoystickCase{"VerticalHalf", 10, 0.19f, 0.5f, -(0.5f - 0.19f) / 0.81f},
                      JoystickCase{"HorizontalHalf", 9, 0.19f, 0.5f, (0.5f - 0.19f) / 0.81f},
                      JoystickCase{"HorizontalNegative", 9, 0.19f, -0.5f, -(0.5f - 0.19f) / 0.81f},
                      JoystickCase{"InsideTheDeadZone", 9, 0.19f, 0.1f, 0.0f},
                      JoystickCase{"ClampedBelow", 9, 0.19f, -2.0f, -1.0f},
                      JoystickCase{"ClampedAbove", 10, 0.19f, 3.0f, -1.0f},
                      JoystickCase{"FullDeflection", 9, 0.19f, 1.0f, 1.0f},
                      // A dead zone of 1 or more covers every input within +-1.
                      JoystickCase{"DeadOneAtOne", 9, 1.0f, 1.0f, 0.0f},
                      JoystickCase{"DeadOneAtMinusOne", 9, 1.0f, -1.0f, 0.0f},
                      JoystickCase{"DeadOneInside", 9, 1.0f, 0.7f, 0.0f},
                      JoystickCase{"DeadAboveOne", 9, 1.5f, -1.0f, 0.0f},
                      JoystickCase{"DeadOneBeyondTheRange", 9, 1.0f, 2.0f, 1.0f}),
    [](const ::testing::TestParamInfo<JoystickCase>& info) { return std::string(info.param.name); });

TEST_F(InputManagerTest, DefaultVerticalJoystickWithHalfGivesAboutMinusPoint3827)
{
    m_Input->SetJoystickAxis(1, 1, 0.5f);
    Frame(0.016f);
    EXPECT_NEAR(m_Input->GetAxis("Vertical"), -0.3827f, 1e-4f);
}

TEST_F(InputManagerTest, RowZeroTakesTheLargestMagnitudeAndTheLowerJoystickOnATie)
{
    m_Input->SetJoystickAxis(2, 0, 0.4f);
    m_Input->SetJoystickAxis(5, 0, -0.7f);
    m_Input->SetJoystickAxis(1, 3, 0.5f);
    m_Input->SetJoystickAxis(4, 3, -0.5f);
    m_Input->SetJoystickAxis(11, 19, -0.25f);
    m_Input->SetJoystickAxis(0, 7, 0.9f);  // row 0 is computed: a written value does not survive
    m_Input->Update(0.016f);
    EXPECT_EQ(m_Input->GetJoystickAxisValue(0, 0), -0.7f);
    EXPECT_EQ(m_Input->GetJoystickAxisValue(0, 3), 0.5f);
    EXPECT_EQ(m_Input->GetJoystickAxisValue(0, 19), -0.25f);
    EXPECT_EQ(m_Input->GetJoystickAxisValue(0, 7), 0.0f);
}

TEST_F(InputManagerTest, AJoystickAxisReadsItsOwnRow)
{
    Axis(9).joyNum = 2;
    m_Input->SetJoystickAxis(1, 0, 0.9f);
    Frame(0.016f);
    EXPECT_EQ(Axis(9).value, 0.0f);
    m_Input->SetJoystickAxis(2, 0, -1.0f);
    Frame(0.016f);
    EXPECT_EQ(Axis(9).value, -1.0f);
}

TEST_F(InputManagerTest, MouseAxesScaleTheDeltaForBothValueAndRaw)
{
    m_Input->SetMouseDelta(10.0f, -4.0f, 2.0f);
    m_Input->Update(0.016f);
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Mouse X"), 1.0f);
    EXPECT_FLOAT_EQ(m_Input->GetAxisRaw("Mouse X"), 1.0f);
    EXPECT_FLOAT_EQ(m_Input->GetAxisRaw("Mouse Y"), -0.4f);
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Mouse ScrollWheel"), 0.2f);
    EXPECT_EQ(Axis(6).rawValue, 10.0f);
    m_Input->EndFrame();
    m_Input->Update(0.016f);
    EXPECT_EQ(m_Input->GetAxis("Mouse X"), 0.0f);
}

namespace
{
struct SharedNameCase
{
    const char* name;
    float keyValue;
    float joystickValue;
    float expected;
};

class InputSharedName : public InputManagerTest, public ::testing::WithParamInterface<SharedNameCase>
{
};
}

TEST_P(InputSharedName, GetAxisTakesTheLargestMagnitudeAndTheEarlierAxisOnATie)
{
    Axis(0).value = GetParam().keyValue;
    Axis(9).value = GetParam().joystickValue;
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, InputSharedName,
                         ::testing::Values(SharedNameCase{"JoystickLarger", 0.2f, -0.6f, -0.6f},
                                           SharedNameCase{"EqualMagnitudes", 0.5f, -0.5f, 0.5f},
                                           SharedNameCase{"BothEqual", 0.5f, 0.5f, 0.5f},
                                           SharedNameCase{"KeyLarger", -0.9f, 0.3f, -0.9f},
                                           SharedNameCase{"BothZero", 0.0f, 0.0f, 0.0f}),
                         [](const ::testing::TestParamInfo<SharedNameCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(InputManagerTest, UnknownNamesAnswerZeroAndFalse)
{
    Key("space", true);
    m_Input->Update(0.1f);
    for (const char* name : {"", "jump", "Jump ", "Horizontal2", "Mouse"})
    {
        EXPECT_EQ(m_Input->GetAxis(name), 0.0f) << name;
        EXPECT_EQ(m_Input->GetAxisRaw(name), 0.0f) << name;
        EXPECT_FALSE(m_Input->GetButton(name)) << name;
        EXPECT_FALSE(m_Input->GetButtonDown(name)) << name;
    }
}

TEST_F(InputManagerTest, GetButtonTestsEveryAxisTypeWhileDownAndUpTestKeyAxesOnly)
{
    Axis(9).positiveButton = StringToKeyCode("x");  // a key on the joystick "Horizontal"
    Axis(0).positiveButton = 0;
    Axis(0).altPositiveButton = 0;
    Key("x", true);
    m_Input->Update(0.016f);
    EXPECT_TRUE(m_Input->GetButton("Horizontal"));
    EXPECT_FALSE(m_Input->GetButtonDown("Horizontal"));
    Key("left", true);
    EXPECT_TRUE(m_Input->GetButtonDown("Horizontal"));  // the negative key of the key axis
}

TEST_F(InputManagerTest, CodeZeroAndCodesOutsideTheTableAreNeverSet)
{
    for (int code : {0, -1, 570, 100000})
        m_Input->SetKeyState(code, true);
    EXPECT_FALSE(m_Input->GetAnyKey());
    EXPECT_FALSE(m_Input->GetKey(0));
    EXPECT_FALSE(m_Input->GetKey(570));
    m_Input->Update(0.016f);
    EXPECT_FALSE(m_Input->GetButton("Jump"));  // its unused keys are code 0
    m_Input->SetKeyState(569, true);
    EXPECT_TRUE(m_Input->GetKeyDown(569));
    m_Input->SetKeyState(1, true);
    EXPECT_TRUE(m_Input->GetKey(1));
}

TEST_F(InputManagerTest, JoystickIndicesOutsideTheTableReadZeroAndAreIgnored)
{
    for (int row : {-1, 12, 100})
        m_Input->SetJoystickAxis(row, 0, 1.0f);
    for (int column : {-1, 20, 1000})
        m_Input->SetJoystickAxis(1, column, 1.0f);
    m_Input->Update(0.016f);
    for (int row = 0; row < 12; ++row)
        for (int column = 0; column < 20; ++column)
            EXPECT_EQ(m_Input->GetJoystickAxisValue(row, column), 0.0f);
    EXPECT_EQ(m_Input->GetJoystickAxisValue(12, 0), 0.0f);
    EXPECT_EQ(m_Input->GetJoystickAxisValue(0, 20), 0.0f);
    EXPECT_EQ(m_Input->GetJoystickAxisValue(-1, -1), 0.0f);
    m_Input->SetJoystickAxis(11, 19, 0.5f);
    EXPECT_EQ(m_Input->GetJoystickAxisValue(11, 19), 0.5f);
}

TEST_F(InputManagerTest, MouseButtonsAreKeyCodesFrom323)
{
    m_Input->SetKeyState(kMouseButtonKeyCode + 1, true);
    EXPECT_TRUE(m_Input->GetMouseButton(1));
    EXPECT_TRUE(m_Input->GetMouseButtonDown(1));
    m_Input->Update(0.016f);
    EXPECT_TRUE(m_Input->GetButton("Fire2"));
}

TEST_F(InputManagerTest, EndFrameAndResetInputKeepWhatTheyShould)
{
    Key("w", true);
    m_Input->SetMousePosition(Vector2f(12.0f, 34.0f));
    m_Input->SetMouseDelta(1.0f, 2.0f, 3.0f);
    m_Input->SetJoystickAxis(1, 0, 0.8f);
    m_Input->GetInputString() = "typed";
    m_Input->Update(0.1f);
    m_Input->EndFrame();
    EXPECT_TRUE(m_Input->GetKey(StringToKeyCode("w")));
    EXPECT_FALSE(m_Input->GetKeyDown(StringToKeyCode("w")));
    EXPECT_EQ(m_Input->GetMouseDelta()[2], 0.0f);
    EXPECT_EQ(m_Input->GetInputString(), "");
    EXPECT_EQ(m_Input->GetMousePosition(), Vector2f(12.0f, 34.0f));
    EXPECT_NE(Axis(1).value, 0.0f);

    m_Input->SetMouseDelta(1.0f, 2.0f, 3.0f);
    m_Input->ResetInput();
    EXPECT_FALSE(m_Input->GetAnyKey());
    EXPECT_EQ(Axis(1).value, 0.0f);
    EXPECT_EQ(Axis(1).rawValue, 0.0f);
    EXPECT_EQ(m_Input->GetJoystickAxisValue(1, 0), 0.0f);
    EXPECT_EQ(m_Input->GetMouseDelta()[0], 0.0f);
    EXPECT_EQ(m_Input->GetMousePosition(), Vector2f(12.0f, 34.0f));
}

TEST_F(InputManagerTest, UpdateReadsTheTimeManagersDeltaTime)
{
    Key("right", true);
    m_Input->Update();  // no time manager: no time passes
    EXPECT_EQ(Axis(0).value, 0.0f);
    ManualClock clock;
    ScopedManager<TimeManager> time(ManagerSlot::TimeManager);
    time->SetCaptureFramerate(10);
    time->Update();
    UpdateInputManager();
    EXPECT_NEAR(Axis(0).value, 0.3f, 1e-6f);
}

TEST_F(InputManagerTest, EatKeyPressAsksTheGUIForAModalWindowWhenTheFlagIsClear)
{
    EXPECT_TRUE(Input::GetEatKeyPressOnTextFieldFocus(*m_Input));
    m_Input->SetEatKeyPressOnTextFieldFocus(false);
    EXPECT_FALSE(Input::GetEatKeyPressOnTextFieldFocus(*m_Input));
    SetGUIModalWindowQuery([] { return true; });
    EXPECT_TRUE(Input::GetEatKeyPressOnTextFieldFocus(*m_Input));
    SetGUIModalWindowQuery(nullptr);
    EXPECT_FALSE(Input::GetEatKeyPressOnTextFieldFocus(*m_Input));
}

TEST_F(InputManagerTest, ThePlayerLoopFunctionsReachTheManagersOfTheContext)
{
    Key("space", true);
    UpdateInputManager();
    EXPECT_TRUE(m_Input->GetButtonDown("Jump"));
    EndInputFrame();
    EXPECT_FALSE(m_Input->GetButtonDown("Jump"));
    ResetInput();
    EXPECT_FALSE(m_Input->GetAnyKey());
    m_Input->SetTextFieldInput(true);
    EXPECT_TRUE(GetTextFieldInput());
    m_Input->SetMousePosition(Vector2f(3.0f, 4.0f));
    EXPECT_EQ(GetMousePosition(), Vector2f(3.0f, 4.0f));
    SetQuitRequested(true);
    EXPECT_TRUE(GetQuitRequested());

    ManualClock clock;
    ScopedManager<TimeManager> time(ManagerSlot::TimeManager);
    UpdateTimeManager();
    EXPECT_TRUE(StepFixedTime());
    EXPECT_FALSE(StepFixedTime());
    EXPECT_EQ(GetTimeScale(), 1.0f);
    clock.Advance(0.5);
    UpdateTimeManager();
    MarkTimePauseChange();
    UpdateTimeManager();
    EXPECT_NEAR(time->GetCurTime(), 0.04, 1e-6);
    TimeManagerDidLoadLevel();
    EXPECT_TRUE(time->IsFirstFrameAfterReset());
    ResetTime();
    EXPECT_EQ(time->GetCurTime(), 0.0);
}

// Game controllers as joysticks: axes with the y axis flipped, buttons on both key names, names,
// the one-frame pause button and the flags of joysticks 1 to 4 only.

#include "Classes/Input/GameControllers.h"
#include "Classes/Input/InputScriptEvents.h"
#include "Classes/Vorel/PlatformEntryPoints.h"
#include "Platform/GameController/SDLGameControllers.h"
#include "Platform/Host/InputScript.h"
#include "Classes/Input/Tests/InputTestSupport.h"
#include "Platform/UIKit/GameController.h"
#include "Runtime/Player/KeyNames.h"

#include <string>
#include <vector>

namespace
{
class GameControllerTest : public TouchInputTest
{
public:
    GameControllerTest()
    {
        ResetGameControllers();
        GCController::Controllers().clear();
        GCController::SetFrameworkAvailable(true);
        LoadGameControllerFramework();
        for (int i = 0; i < 6; ++i)
        {
            m_Controllers[i].vendorName = "Virtual Pad " + std::to_string(i + 1);
            GCController::Controllers().push_back(&m_Controllers[i]);
        }
    }
    ~GameControllerTest() override
    {
        GCController::Controllers().clear();
        GCController::SetFrameworkAvailable(false);
        ResetGameControllers();
    }
    void Poll()
    {
        m_Input->Update(0.02f);
        UpdateTouchSlots();
    }
    bool Key(const char* name) { return m_Input->GetKey(StringToKeyCode(name)); }
    GCController m_Controllers[6];
};

TEST_F(GameControllerTest, ALeftStickFullyUpReadsMinusOneOnAxisOneAndPlusOneOnVertical)
{
    m_Controllers[0].elements.leftY = 1.0f;
    Poll();
    EXPECT_FLOAT_EQ(m_Input->GetJoystickAxisValue(1, 1), -1.0f);
    m_Input->Update(1.0f);
    EXPECT_NEAR(m_Input->GetAxis("Vertical"), 1.0f, 1e-6f);
}

TEST_F(GameControllerTest, AButtonHoldsTheJoysticksAndTheAnyJoystickKey)
{
    m_Controllers[1].elements.buttonA = true;
    Poll();
    EXPECT_TRUE(Key("joystick 2 button 14"));
    EXPECT_TRUE(Key("joystick button 14"));
    EXPECT_FALSE(Key("joystick 1 button 14"));
    EXPECT_FALSE(Key("joystick 2 button 13"));
    // Released on controller 2: the later controllers' releases leave the any-joystick key up.
    m_Controllers[1].elements.buttonA = false;
    m_Input->EndFrame();
    Poll();
    EXPECT_FALSE(Key("joystick 2 button 14"));
    EXPECT_FALSE(Key("joystick button 14"));
}

TEST_F(GameControllerTest, BasicPadsMapTheDirectionalPadAndHaveNoTriggers)
{
    m_Controllers[0].extendedGamepad = false;
    m_Controllers[0].elements.dpadY = 1.0f;
    m_Controllers[0].elements.rightX = 0.5f;
    m_Controllers[0].elements.leftTrigger = true;
    Poll();
    EXPECT_FLOAT_EQ(m_Input->GetJoystickAxisValue(1, 1), -1.0f);
    EXPECT_FLOAT_EQ(m_Input->GetJoystickAxisValue(1, 2), 0.0f);
    EXPECT_FALSE(Key("joystick 1 button 10"));
}

TEST_F(GameControllerTest, NamesSayKindAttachmentNumberAndVendorCutAt127Bytes)
{
    m_Controllers[1].extendedGamepad = false;
    m_Controllers[1].attachedToDevice = true;
    m_Controllers[2].vendorName = std::string(300, 'v');
    std::vector<std::string> names{"stale"};
    GetJoystickNames(names);
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names[0], "[extended,wireless] joystick 1 by Virtual Pad 1");
    EXPECT_EQ(names[1], "[basic,wired] joystick 2 by Virtual Pad 2");
    EXPECT_EQ(names[2].size(), 127u);
    char buffer[16];
    FormatJoystickName(9, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "unknown");
}

TEST_F(GameControllerTest, APauseShowsButtonZeroForOneFrameAndTwoPressesCancel)
{
    Poll(); // installs the pause handlers
    m_Controllers[0].PressPause();
    m_Input->EndFrame();
    Poll();
    EXPECT_TRUE(Key("joystick 1 button 0"));
    m_Input->EndFrame();
    Poll();
    EXPECT_FALSE(Key("joystick 1 button 0"));
    m_Controllers[0].PressPause();
    m_Controllers[0].PressPause();
    m_Input->EndFrame();
    Poll();
    EXPECT_FALSE(Key("joystick 1 button 0"));
    // A fifth controller has no pause flag: its button 0 stays released.
    m_Controllers[4].PressPause();
    m_Input->EndFrame();
    Poll();
    EXPECT_FALSE(Key("joystick 5 button 0"));
}

TEST_F(GameControllerTest, WithoutTheFrameworkThereAreNoJoysticks)
{
    ResetGameControllers();
    GCController::SetFrameworkAvailable(false);
    GCController::SetFrameworkLoader(nullptr);
    LoadGameControllerFramework();
    GCController::SetFrameworkLoader(&StartSDLGameControllers);
    std::vector<std::string> names{"stale"};
    GetJoystickNames(names);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(GetJoystickCount(), 0);
    m_Controllers[0].elements.buttonA = true;
    Poll();
    EXPECT_FALSE(Key("joystick 1 button 14"));
}
}

namespace
{
// The input script's key lines go through the platform's own key path into the input manager.
TEST_F(GameControllerTest, ScriptKeyLinesHoldAndReleaseTheNamedKey)
{
    RegisterInputHostEvents();
    const std::string text = "@1 key space down\n@1 key \"left shift\" down\n@2 key space up\n@2 key nokey down\n";
    std::vector<InputScriptEvent> events;
    std::string error;
    ASSERT_TRUE(ParseInputScript(text.data(), text.size(), "keys.input", events, error)) << error;
    GetInputScriptEventHandler("key")(events[0]);
    GetInputScriptEventHandler("key")(events[1]);
    EXPECT_TRUE(Key("space"));
    EXPECT_TRUE(Key("left shift"));
    m_Input->EndFrame();
    GetInputScriptEventHandler("key")(events[2]);
    EXPECT_TRUE(m_Input->GetKeyUp(StringToKeyCode("space")));
    m_Input->EndFrame();
    EXPECT_FALSE(Key("space"));
    EXPECT_TRUE(Key("left shift"));
    // An unknown name changes no key.
    GetInputScriptEventHandler("key")(events[3]);
    EXPECT_TRUE(Key("left shift"));
    EXPECT_EQ(KeyCodeFromName("space"), StringToKeyCode("space"));
    EXPECT_EQ(KeyCodeFromName(nullptr), 0);
}
}

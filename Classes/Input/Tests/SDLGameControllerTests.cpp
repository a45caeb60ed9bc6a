// Game controllers over SDL2, with SDL's virtual joysticks given a standard mapping: the driver's
// controller list, element mapping and pause press, read back through the joystick poll.

#include "Classes/Input/GameControllers.h"
#include "Classes/Input/Tests/InputTestSupport.h"
#include "Platform/GameController/SDLGameControllers.h"
#include "Platform/UIKit/GameController.h"
#include "Runtime/Player/KeyNames.h"

#include <SDL2/SDL.h>

#include <string>
#include <vector>

namespace
{
const char* const kStandardButtons = "a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,rightstick:b8,"
                                     "leftshoulder:b9,rightshoulder:b10,dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,"
                                     "leftx:a0,lefty:a1,lefttrigger:a4,righttrigger:a5";

class SDLGameControllerTest : public TouchInputTest
{
public:
    SDLGameControllerTest()
    {
        ResetGameControllers();
        GCController::Controllers().clear();
        GCController::SetFrameworkAvailable(false);
        m_Started = StartSDLGameControllers();
        LoadGameControllerFramework();
    }
    ~SDLGameControllerTest() override
    {
        for (SDL_Joystick* j : m_Pads)
            SDL_JoystickClose(j);
        for (int n = SDL_NumJoysticks(); n-- > 0;)
            if (SDL_JoystickIsVirtual(n))
                SDL_JoystickDetachVirtual(n);
        StopSDLGameControllers();
        GCController::Controllers().clear();
        ResetGameControllers();
    }

    // A virtual pad with the standard mapping; the basic kind has no right stick.
    SDL_Joystick* Attach(const char* name, bool extended)
    {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = kSDLControllerAxisCount;
        desc.nbuttons = kSDLControllerButtonCount;
        desc.vendor_id = 0x1234;
        desc.product_id = (Uint16)(0x100 + m_Pads.size());
        desc.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        char guid[64];
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof(guid));
        const std::string mapping = std::string(guid) + "," + name + "," + kStandardButtons +
                                    (extended ? ",rightx:a2,righty:a3" : "");
        EXPECT_GE(SDL_GameControllerAddMapping(mapping.c_str()), 0) << SDL_GetError();
        SDL_Joystick* j = SDL_JoystickOpen(index);
        EXPECT_NE(j, nullptr) << SDL_GetError();
        m_Pads.push_back(j);
        return j;
    }
    // The driver's poll (a run-loop pass), then the frame's joystick poll.
    void Frame()
    {
        PollSDLGameControllers();
        m_Input->EndFrame();
        m_Input->Update(0.02f);
        UpdateTouchSlots();
    }
    bool Key(const char* name) { return m_Input->GetKey(StringToKeyCode(name)); }

    bool m_Started = false;
    std::vector<SDL_Joystick*> m_Pads;
};

TEST_F(SDLGameControllerTest, StickTriggerAndButtonsReachTheJoysticks)
{
    ASSERT_TRUE(m_Started) << SDL_GetError();
    SDL_Joystick* pad = Attach("Left Pad", true);
    SDL_Joystick* second = Attach("Right Pad", true);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, 16384);
    // A virtual trigger's raw axis runs over the full range from -32768 (released): -10000 is
    // below half travel, 20000 above.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 20000);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -10000);
    SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_A, 1);
    Frame();
    ASSERT_EQ(GetJoystickCount(), 2);
    EXPECT_FLOAT_EQ(m_Input->GetJoystickAxisValue(1, 1), -1.0f);
    EXPECT_NEAR(m_Input->GetJoystickAxisValue(1, 2), 0.5f, 1e-4f);
    m_Input->Update(1.0f);
    EXPECT_NEAR(m_Input->GetAxis("Vertical"), 1.0f, 1e-6f);
    EXPECT_TRUE(Key("joystick 1 button 11"));
    EXPECT_FALSE(Key("joystick 1 button 10"));
    EXPECT_TRUE(Key("joystick 2 button 14"));
    EXPECT_TRUE(Key("joystick button 14"));
    EXPECT_FALSE(Key("joystick 1 button 14"));
}

TEST_F(SDLGameControllerTest, NamesFollowTheKindAndSDLsControllerNameInConnectionOrder)
{
    ASSERT_TRUE(m_Started) << SDL_GetError();
    Attach("Full Pad", true);
    Attach("Small Pad", false);
    Frame();
    ASSERT_EQ(GCController::Controllers().size(), 2u);
    std::vector<std::string> names;
    GetJoystickNames(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "[extended,wireless] joystick 1 by " + GCController::Controllers()[0]->vendorName);
    EXPECT_EQ(names[1], "[basic,wireless] joystick 2 by " + GCController::Controllers()[1]->vendorName);
    EXPECT_EQ(GCController::Controllers()[0]->vendorName, "Full Pad");
    // A detached controller leaves the list; the next one becomes joystick 1.
    SDL_JoystickClose(m_Pads[0]);
    m_Pads.erase(m_Pads.begin());
    SDL_JoystickDetachVirtual(0);
    Frame();
    GetJoystickNames(names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "[basic,wireless] joystick 1 by Small Pad");
}

TEST_F(SDLGameControllerTest, StartIsThePauseButtonForOneFrameAndTwoPressesCancel)
{
    ASSERT_TRUE(m_Started) << SDL_GetError();
    SDL_Joystick* pad = Attach("Pause Pad", true);
    Frame(); // installs the pause handler
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, 1);
    Frame();
    EXPECT_TRUE(Key("joystick 1 button 0"));
    // Held down: no new press, so the next frame reports it released.
    Frame();
    EXPECT_FALSE(Key("joystick 1 button 0"));
    // Two presses seen by the driver between two frames.
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, 0);
    PollSDLGameControllers();
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, 1);
    PollSDLGameControllers();
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, 0);
    PollSDLGameControllers();
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, 1);
    Frame();
    EXPECT_FALSE(Key("joystick 1 button 0"));
}

TEST_F(SDLGameControllerTest, StoppingTheSubsystemLeavesNoJoysticks)
{
    ASSERT_TRUE(m_Started) << SDL_GetError();
    EXPECT_TRUE(GCController::FrameworkAvailable());
    Attach("Gone Pad", true);
    Frame();
    EXPECT_EQ(GetJoystickCount(), 1);
    for (SDL_Joystick* j : m_Pads)
        SDL_JoystickClose(j);
    m_Pads.clear();
    StopSDLGameControllers();
    EXPECT_FALSE(GCController::FrameworkAvailable());
    EXPECT_TRUE(GCController::Controllers().empty());
}

struct MappingCase
{
    int16_t axes[kSDLControllerAxisCount];
    uint8_t buttons[kSDLControllerButtonCount];
    float leftX, leftY, rightY, dpadX, dpadY;
    bool leftTrigger, rightTrigger;
};

class SDLControllerMapping : public ::testing::TestWithParam<MappingCase>
{
};

TEST_P(SDLControllerMapping, ScalesSticksFlipsYAndPressesTriggersAboveHalfTravel)
{
    const MappingCase& c = GetParam();
    GCControllerElements e;
    MapSDLControllerState(c.axes, c.buttons, e);
    EXPECT_FLOAT_EQ(e.leftX, c.leftX);
    EXPECT_FLOAT_EQ(e.leftY, c.leftY);
    EXPECT_FLOAT_EQ(e.rightY, c.rightY);
    EXPECT_FLOAT_EQ(e.dpadX, c.dpadX);
    EXPECT_FLOAT_EQ(e.dpadY, c.dpadY);
    EXPECT_EQ(e.leftTrigger, c.leftTrigger);
    EXPECT_EQ(e.rightTrigger, c.rightTrigger);
    EXPECT_EQ(e.buttonA, c.buttons[0] != 0);
    EXPECT_EQ(e.buttonY, c.buttons[3] != 0);
    EXPECT_EQ(e.rightShoulder, c.buttons[10] != 0);
}

INSTANTIATE_TEST_SUITE_P(
    States, SDLControllerMapping,
    ::testing::Values(
        MappingCase{{0, 0, 0, 0, 0, 0}, {0}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false, false},
        MappingCase{{-32768, -32768, 0, 32767, 16383, 16384}, {1, 0, 0, 1}, -1.0f, 1.0f, -1.0f, 0.0f, 0.0f, false, true},
        MappingCase{{32767, 32767, 0, -32768, 32767, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1},
                    1.0f, -1.0f, 1.0f, 1.0f, 1.0f, true, false},
        MappingCase{{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0}, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f,
                    false, false}));
}

#include "Platform/GameController/SDLGameControllers.h"

#include "Platform/Host/HostApplication.h"
#include "Platform/UIKit/GameController.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
struct OpenController
{
    SDL_GameController* sdl;
    SDL_JoystickID instance;
    std::unique_ptr<GCController> controller;
    bool startWasDown;
};

struct SDLControllerState
{
    bool running = false;
    HostRunLoop::SourceToken source = 0;
    std::vector<OpenController> open;
};

SDLControllerState& State()
{
    static SDLControllerState* state = new SDLControllerState();
    return *state;
}

float StickValue(int16_t v)
{
    const float f = (float)v / 32767.0f;
    return f < -1.0f ? -1.0f : (f > 1.0f ? 1.0f : f);
}

void RemoveFromHostList(const GCController* controller)
{
    std::vector<GCController*>& list = GCController::Controllers();
    list.erase(std::remove(list.begin(), list.end(), controller), list.end());
}

bool IsOpen(SDL_JoystickID instance)
{
    for (const OpenController& c : State().open)
        if (c.instance == instance)
            return true;
    return false;
}

void OpenNewControllers()
{
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i)
    {
        if (!SDL_IsGameController(i) || IsOpen(SDL_JoystickGetDeviceInstanceID(i)))
            continue;
        SDL_GameController* sdl = SDL_GameControllerOpen(i);
        if (!sdl)
            continue;
        OpenController c;
        c.sdl = sdl;
        c.instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(sdl));
        c.controller.reset(new GCController());
        c.controller->extendedGamepad = SDL_GameControllerHasAxis(sdl, SDL_CONTROLLER_AXIS_RIGHTX) == SDL_TRUE;
        c.controller->attachedToDevice = false;
        const char* name = SDL_GameControllerName(sdl);
        c.controller->vendorName = name ? name : "";
        c.startWasDown = false;
        GCController::Controllers().push_back(c.controller.get());
        State().open.push_back(std::move(c));
    }
}

void CloseController(OpenController& c)
{
    RemoveFromHostList(c.controller.get());
    SDL_GameControllerClose(c.sdl);
}
}

void MapSDLControllerState(const int16_t axes[kSDLControllerAxisCount], const uint8_t buttons[kSDLControllerButtonCount],
                           GCControllerElements& out)
{
    out.leftX = StickValue(axes[SDL_CONTROLLER_AXIS_LEFTX]);
    out.leftY = -StickValue(axes[SDL_CONTROLLER_AXIS_LEFTY]);
    out.rightX = StickValue(axes[SDL_CONTROLLER_AXIS_RIGHTX]);
    out.rightY = -StickValue(axes[SDL_CONTROLLER_AXIS_RIGHTY]);
    // Triggers run 0 ... 32767: pressed above half travel.
    out.leftTrigger = axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT] > 16383;
    out.rightTrigger = axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] > 16383;
    out.buttonA = buttons[SDL_CONTROLLER_BUTTON_A] != 0;
    out.buttonB = buttons[SDL_CONTROLLER_BUTTON_B] != 0;
    out.buttonX = buttons[SDL_CONTROLLER_BUTTON_X] != 0;
    out.buttonY = buttons[SDL_CONTROLLER_BUTTON_Y] != 0;
    out.leftShoulder = buttons[SDL_CONTROLLER_BUTTON_LEFTSHOULDER] != 0;
    out.rightShoulder = buttons[SDL_CONTROLLER_BUTTON_RIGHTSHOULDER] != 0;
    out.dpadUp = buttons[SDL_CONTROLLER_BUTTON_DPAD_UP] != 0;
    out.dpadDown = buttons[SDL_CONTROLLER_BUTTON_DPAD_DOWN] != 0;
    out.dpadLeft = buttons[SDL_CONTROLLER_BUTTON_DPAD_LEFT] != 0;
    out.dpadRight = buttons[SDL_CONTROLLER_BUTTON_DPAD_RIGHT] != 0;
    out.dpadX = (out.dpadRight ? 1.0f : 0.0f) - (out.dpadLeft ? 1.0f : 0.0f);
    out.dpadY = (out.dpadUp ? 1.0f : 0.0f) - (out.dpadDown ? 1.0f : 0.0f);
}

bool StartSDLGameControllers()
{
    SDLControllerState& state = State();
    if (state.running)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return false;
    state.running = true;
    GCController::SetFrameworkAvailable(true);
    OpenNewControllers();
    state.source = HostRunLoop::AddSource(&PollSDLGameControllers);
    return true;
}

void StopSDLGameControllers()
{
    SDLControllerState& state = State();
    if (!state.running)
        return;
    HostRunLoop::RemoveSource(state.source);
    for (OpenController& c : state.open)
        CloseController(c);
    state.open.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    state.running = false;
    GCController::SetFrameworkAvailable(false);
}

bool AreSDLGameControllersRunning()
{
    return State().running;
}

void PollSDLGameControllers()
{
    SDLControllerState& state = State();
    if (!state.running)
        return;
    for (size_t i = 0; i < state.open.size();)
    {
        if (SDL_GameControllerGetAttached(state.open[i].sdl))
        {
            ++i;
            continue;
        }
        CloseController(state.open[i]);
        state.open.erase(state.open.begin() + (std::ptrdiff_t)i);
    }
    // Controllers found by the previous update open before this one: opening sets a trigger's
    // zero point, which would swallow a value the update had already delivered.
    OpenNewControllers();
    SDL_GameControllerUpdate();
    // Nothing reads SDL's event queue: its joystick and controller events are dropped each poll.
    SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
    for (OpenController& c : state.open)
    {
        int16_t axes[kSDLControllerAxisCount];
        uint8_t buttons[kSDLControllerButtonCount];
        for (int a = 0; a < kSDLControllerAxisCount; ++a)
            axes[a] = SDL_GameControllerGetAxis(c.sdl, (SDL_GameControllerAxis)a);
        for (int b = 0; b < kSDLControllerButtonCount; ++b)
            buttons[b] = SDL_GameControllerGetButton(c.sdl, (SDL_GameControllerButton)b);
        MapSDLControllerState(axes, buttons, c.controller->elements);
        const bool startDown = buttons[SDL_CONTROLLER_BUTTON_START] != 0;
        if (startDown && !c.startWasDown)
            c.controller->PressPause();
        c.startWasDown = startDown;
    }
}

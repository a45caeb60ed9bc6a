#pragma once

// The host driver of game controllers: SDL2's game-controller subsystem is the controller framework
// "loaded by path". Once started it keeps one GCController per open SDL game controller in the
// host's controller list (Platform/UIKit/GameController.h), in connection order, and refreshes
// their elements on every poll (a run-loop source, before each tick): sticks from SDL's range to
// -1 ... 1 with y pointing up, triggers pressed above half travel, the Start button's press as the
// pause button. Main thread only.

#include <cstdint>

struct GCControllerElements;

// Starts the subsystem, switches the host's framework on and opens the controllers present; false
// (nothing switched on, nothing logged) when SDL cannot start it. A second call answers the first.
bool StartSDLGameControllers();
// Closes the controllers, removes them from the list and quits the subsystem.
void StopSDLGameControllers();
bool AreSDLGameControllersRunning();
// Opens newly attached controllers, drops detached ones and refreshes every element.
void PollSDLGameControllers();

// SDL's controller axes in SDL's order (left x, left y, right x, right y, left trigger, right
// trigger) and buttons in SDL's order (A, B, X, Y, back, guide, start, left stick, right stick,
// left shoulder, right shoulder, up, down, left, right) to the framework's elements.
enum
{
    kSDLControllerAxisCount = 6,
    kSDLControllerButtonCount = 15
};
void MapSDLControllerState(const int16_t axes[kSDLControllerAxisCount], const uint8_t buttons[kSDLControllerButtonCount],
                           GCControllerElements& out);

#pragma once

// The game-controller framework of the host: the framework "exists" once the host enables it;
// controllers are connected in order (tests and the SDL driver add them) and carry the element
// values the engine polls. Main thread.

#include <functional>
#include <string>
#include <vector>

struct GCControllerElements
{
    float leftX = 0, leftY = 0, rightX = 0, rightY = 0; // -1 ... 1, y up
    float dpadX = 0, dpadY = 0;
    bool dpadUp = false, dpadRight = false, dpadDown = false, dpadLeft = false;
    bool leftShoulder = false, rightShoulder = false, leftTrigger = false, rightTrigger = false;
    bool buttonY = false, buttonB = false, buttonA = false, buttonX = false;
};

class GCController
{
public:
    bool extendedGamepad = true;
    bool attachedToDevice = false;
    std::string vendorName;
    GCControllerElements elements;
    std::function<void(GCController*)> pausedHandler;

    // The pause button: calls the installed handler.
    void PressPause()
    {
        if (pausedHandler)
            pausedHandler(this);
    }

    // The framework loaded by path; false until the host enables it.
    static bool FrameworkAvailable();
    static void SetFrameworkAvailable(bool available);
    // Loading the framework by path: unless it is available already, runs the host's loader (by
    // default SDL's game-controller subsystem, Platform/GameController; null stands for a device
    // without the framework), then answers FrameworkAvailable.
    typedef bool (*FrameworkLoader)();
    static void SetFrameworkLoader(FrameworkLoader loader);
    static bool LoadFramework();
    // The connected controllers in connection order (not owned).
    static std::vector<GCController*>& Controllers();
    static int IndexOfController(const GCController* controller);
};

#include "Platform/UIKit/GameController.h"

#include "Platform/GameController/SDLGameControllers.h"

namespace
{
bool gGameControllerFrameworkAvailable = false;
GCController::FrameworkLoader gFrameworkLoader = &StartSDLGameControllers;
}

void GCController::SetFrameworkLoader(FrameworkLoader loader) { gFrameworkLoader = loader; }

bool GCController::LoadFramework()
{
    if (!gGameControllerFrameworkAvailable && gFrameworkLoader)
        gFrameworkLoader();
    return gGameControllerFrameworkAvailable;
}

bool GCController::FrameworkAvailable() { return gGameControllerFrameworkAvailable; }
void GCController::SetFrameworkAvailable(bool available) { gGameControllerFrameworkAvailable = available; }

std::vector<GCController*>& GCController::Controllers()
{
    static std::vector<GCController*>* controllers = new std::vector<GCController*>();
    return *controllers;
}

int GCController::IndexOfController(const GCController* controller)
{
    const std::vector<GCController*>& list = Controllers();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == controller)
            return (int)i;
    return -1;
}

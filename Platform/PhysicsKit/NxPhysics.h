#pragma once

// The whole physics kit: SDK, scenes, actors, shapes (wheels too), materials, character
// controllers and the user callbacks.
#include "Platform/PhysicsKit/NxController.h"
#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Platform/PhysicsKit/NxWheelShape.h"

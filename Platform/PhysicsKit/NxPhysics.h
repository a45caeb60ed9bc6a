#pragma once

// The whole physics kit: SDK, scenes, actors, shapes, materials and the user callbacks.
#include "Platform/PhysicsKit/NxPhysicsSDK.h"

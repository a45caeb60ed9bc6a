#pragma once

// Brings the object model up once for the animation benchmark rows (clip classes, player
// managers, the binding caches); never torn down, the process ends after the rows.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Player/PlayerManagers.h"

inline void StartAnimationBenchmarkObjectModel()
{
    static const bool started = [] {
        RegisterObjectModelStartupCallbacks();
        RegisterPlayerManagerClasses();
        RegisterAnimationClipClasses();
        RegisterAnimationBindingCallbacks();
        RunStaticInitCallbacks();
        InitializeObjectModel();
        RunClassStaticInitializers();
        return true;
    }();
    (void)started;
}

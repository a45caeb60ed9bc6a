#pragma once

// The object model for the animator benchmark rows, started once per process whichever rows run
// (an inline function: one static for every file of the target).

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/AnimatorClasses.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Player/PlayerManagers.h"

inline void StartAnimatorObjectModel()
{
    static const bool started = [] {
        RegisterObjectModelStartupCallbacks();
        RegisterPlayerManagerClasses();
        RegisterAnimationClipClasses();
        RegisterAnimatorClasses();
        RunStaticInitCallbacks();
        InitializeObjectModel();
        RunClassStaticInitializers();
        return true;
    }();
    (void)started;
}

#pragma once

// Brings the object model up once for the animation benchmark target (clip classes, the animator's
// classes, player managers, the binding caches), whichever of its families runs first: one start-up
// with every module registered before it, since the object model registers its classes once.
// Never torn down, the process ends after the rows.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/Animator/AnimatorClasses.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Player/PlayerManagers.h"

inline void StartAnimationBenchmarkObjectModel()
{
    static const bool started = [] {
        RegisterObjectModelStartupCallbacks();
        RegisterPlayerManagerClasses();
        RegisterAnimationClipClasses();
        RegisterAnimatorClasses();
        RegisterAnimationBindingCallbacks();
        RunStaticInitCallbacks();
        InitializeObjectModel();
        RunClassStaticInitializers();
        return true;
    }();
    (void)started;
}

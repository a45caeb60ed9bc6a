#pragma once

// The object model of the particle benchmarks, brought up once per executable with the particle
// system classes (systems are made on game objects).

#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Particles/ParticlesRegistration.h"

// True the first time (the caller then does its own one-time set-up).
inline bool StartParticleBenchmarkObjectModel()
{
    static bool started = false;
    if (started)
        return false;
    started = true;
    RegisterParticleSystemClasses();
    RegisterObjectModelStartupCallbacks();
    RunStaticInitCallbacks();
    InitializeObjectModel();
    RunClassStaticInitializers();
    InitializeObjectModelGraphics();
    return true;
}

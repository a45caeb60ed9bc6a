#pragma once

// Start-up shared by the persistence benchmarks: the object model comes up once per process,
// with the stand-in classes of the persistence tests registered.

#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ObjectModelStartup.h"
#include "Runtime/Objects/Tests/PersistentTestSupport.h"

#include <cstdarg>

inline int SilentConsole(int, const char*, va_list) { return 0; }

inline void EnsureObjectModelForBenchmarks()
{
    // Another benchmark of this executable may have brought the object model up already.
    if (IsClassRegistered(ClassID::GameObject))
        return;
    RegisterObjectModelStartupCallbacks();
    RunStaticInitCallbacks();
    InitializeObjectModel();
    RunClassStaticInitializers();
    InitializeObjectModelGraphics();
}

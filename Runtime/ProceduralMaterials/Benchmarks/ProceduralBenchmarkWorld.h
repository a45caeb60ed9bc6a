#pragma once

// The object model of the procedural benchmarks, brought up once: the scripting, material,
// texture and procedural classes (the package class's post-initialise hook makes the system) and
// the recording device with its log off.

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterialsRegistration.h"
#include "Runtime/Textures/Texture.h"

inline void EnsureProceduralBenchmarkWorld()
{
    static bool ready = [] {
        Thread::SetMainThread();
        static GfxDeviceRecording device;
        device.SetLogEnabled(false);
        SetGfxDevice(&device);
        RegisterObjectModelStartupCallbacks();
        AddModuleClassRegistrationHook(&RegisterScriptingClasses);
        RegisterMaterialClasses();
        RegisterTextureClasses();
        RegisterProceduralMaterialClasses();
        RunStaticInitCallbacks();
        InitializeObjectModel();
        RunClassStaticInitializers();
        InitializeObjectModelGraphics();
        return true;
    }();
    (void)ready;
}

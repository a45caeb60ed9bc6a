#pragma once

// The network manager of the networking benchmark rows: the object model started and the manager
// made once per process whichever rows run (an inline function: one static for every file of the
// target).

#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"

inline NetworkManager& BenchmarkNetworkManager()
{
    static NetworkManager* const manager = [] {
        RegisterNetworkManagerClass();
        RegisterObjectModelStartupCallbacks();
        RunStaticInitCallbacks();
        InitializeObjectModel();
        RunClassStaticInitializers();
        InitializeObjectModelGraphics();
        NetworkManager* made = static_cast<NetworkManager*>(CreateGameManagerFromCode(ClassID::NetworkManager));
        SetManagerPtrInContext(ManagerSlot::NetworkManager, made);
        return made;
    }();
    return *manager;
}

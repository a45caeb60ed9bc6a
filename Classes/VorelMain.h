#pragma once

// Everything the process does before the host's application loop takes over: the uncaught-
// exception logger, the system-version flags, log routing, the runtime and command line, the
// managed runtime's switches and the platform bridge symbols, then the application loop with the
// delegate class "VorelAppController". Main thread, once per process.

#include "Classes/AppState/ApplicationState.h"
#include "Classes/AppState/PlatformLog.h"
#include "Runtime/Core/Utilities/CommandLine.h"

#include <vector>

// Steps 2 to 4 of the start: the exception logger, the flags, log routing.
void PlatformEarlyInit();
void InstallUncaughtExceptionHandler();
// The switches and the bridge symbols (the JIT registers no ahead-of-time modules: the
// assemblies load from "Data/Managed" when the runtime starts).
void RegisterAotModulesAndBridgeSymbols();
// Ends the process at once (abort).
[[noreturn]] void TrapOnUnhandledException();
// Installs the platform layer's hooks: the device factory, the scripting rows, the delegate class.
void RegisterPlatformLayerHooks();

// The whole process entry; returns the process status (kHostUsageErrorStatus, before anything
// starts, for an unknown option or a bad option value).
int PlatformMain(int argc, const char* const* argv);

// The player's own options (the host's are listed by the host), and their help text.
const std::vector<CommandLineOption>& GetPlayerCommandLineOptions();
const char* GetPlayerOptionsHelp();

// The platform bridge, resolved by the script API's [DllImport("__Internal")] declarations.
extern "C" {
void* VorelNSObject_RetainObject(void* object);
void VorelNSObject_ReleaseObject(void* object);
int VorelNSError_Code(void* error);
const char* VorelNSError_Description(void* error);
const char* VorelNSError_Reason(void* error);
const char* VorelNSNotification_Name(void* notification);
}

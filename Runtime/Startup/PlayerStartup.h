#pragma once

// The engine's start-up and shut-down, called by the platform layer in this order, all on the main
// thread: RuntimeInitialize at process entry; the managed runtime's start (InitializeScriptingRuntime);
// PlayerInitEngineNoGraphics once the application has launched; the graphics device; then
// PlayerInitEngineGraphics and LoadFirstLevel. At quit: PlayerCleanup(1, 1), then RuntimeCleanup.
// Start-up failures are printed to the console (not the log) and answered with false; the platform
// then exits with code 1. Code that is not built here is reached through the player hooks
// (PlayerLoopHooks.h); their owners fill them from RegisterPlayerHookOwners.

#include "Runtime/Player/RuntimePlatform.h"

#include <string>

// Once per process: records the main thread, sets up its memory, enters the start-up callbacks
// (memory pools, object-model tables, built-in resource manager), fills the landed owners' hook
// rows, runs the start-up callbacks and registers RuntimeCleanup with atexit.
void RuntimeInitialize();
// Once, only after RuntimeInitialize: the shut-down callbacks in reverse order, the recorded data
// folder cleared, the allocator maintenance in mode 1, the main thread's memory released.
void RuntimeCleanup();
bool IsRuntimeInitialized();

// dataFolder is the bundle folder joined with "Data". False (after a console line) when "mainData"
// is missing or the preload managers cannot be read from it.
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& bundleFolder);
bool PlayerInitEngineGraphics();
void LoadFirstLevel();
// False when a script cancelled the quit (pause state back at 0, nothing torn down).
bool PlayerCleanup(bool cleanupEngine, bool forceQuit);
// Sends "OnApplicationQuit" when the global managers exist; false when a script cleared the
// quit-allowed flag and the quit is not forced.
bool PrepareQuit(bool forceQuit);

bool InitializeEngine();
// Once; a second call prints nothing and answers true.
bool InitializeEngineGraphics();
bool IsGraphicsInitialized();
void CleanupEngine();
// Destroys every object in passes (game objects first, the managers of slots 21 down to 1, the
// player settings with the rest); with keepDontSave the do-not-save objects survive, except
// behaviours, script assets and asset bundles. Object creation is locked from the third pass on.
void DestroyAllObjects(bool keepDontSave);
// The two built-in resource file mappings: the default resources to the bundle's
// "Data/vorel default resources", the extra resources to their relative path.
void LoadBuiltinResourceFiles(const std::string& bundleFolder);

// The data folder PlayerInitEngineNoGraphics recorded; empty before and after RuntimeCleanup.
const std::string& GetApplicationDataPath();

// "4.5.1f3 (<12 hexadecimal digits>)": the engine version and the build identifier.
std::string GetEngineVersionText();

#pragma once

// Start and end of the embedded managed runtime, the threads attached to it and the releases that
// finalizers hand to the main thread.

#include "Runtime/Mono/ScriptingTypes.h"

#include <string>
#include <vector>

// Starts the runtime on the given assembly folders (searched in order) with the runtime's
// configuration folder; false when the root domain cannot be created. Once per process.
bool InitializeScriptingRuntime(const std::vector<std::string>& paths, const std::string& configPath);
// Test hosts only, before InitializeScriptingRuntime: float arithmetic is evaluated in single
// precision instead of the runtime's double precision, so tests can tell the two modes apart.
void ForceScriptingSinglePrecisionForTests();
// Read inline by the raw calls that evaluate float arithmetic as scripts do.
extern bool g_SinglePrecisionForced;
inline bool IsScriptingSinglePrecisionForced() { return g_SinglePrecisionForced; }
// Ends the runtime (once, at exit); the deferred releases are drained before and after.
void CleanupScriptingRuntime();
bool IsScriptingRuntimeStarted();
MonoDomain* GetScriptingRootDomain();
// The folders given to InitializeScriptingRuntime.
const std::vector<std::string>& GetScriptingRuntimePaths();

// The platform-assembly callback: the image's folder (backslashes as slashes) is one of the paths.
bool IsPlatformAssembly(const char* imageName);

// True when the calling thread is known to the runtime (tested through the current domain: asking
// an unknown thread for its runtime thread object ends the process).
bool IsThreadAttachedToScriptingRuntime();
// Logs "Thread is not attached to scripting runtime" (mode 0x40001) and answers false when the
// calling thread is not attached.
bool CheckThreadAttachedToScriptingRuntime();

// Nested attachment of threads other than the main thread: four slots, counted per thread.
void* AttachThreadToRuntimeSlot(MonoDomain* domain);
bool ScriptingThreadDetachIfAttached();
// Null on the main thread (nothing to undo), else AttachThreadToRuntimeSlot.
void* ScriptingThreadAttachIfNeeded(MonoDomain* domain);
enum { kScriptingAttachSlotCount = 4 };
// Attach count of each slot, for tests.
void GetScriptingAttachCounts(int (&counts)[kScriptingAttachSlotCount]);

// Releases of native objects requested from any thread (finalizers) and carried out on the main
// thread: the player loop drains the queue once per frame, shutdown before and after the runtime.
typedef void (*DeferredReleaseFunction)(void* pointer);
void PushDeferredRelease(DeferredReleaseFunction release, void* pointer);
// Main thread only; answers the number of releases carried out.
int DrainDeferredReleases();

// The recorded settings of the class library's socket security and the type verifier (neither can
// be patched in this runtime build).
void SetSocketSecurityEnabled(bool enabled);
bool GetSocketSecurityEnabled();
void SetVerificationLevel(int level);
int GetVerificationLevel();

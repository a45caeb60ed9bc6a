#pragma once

// The precise walk of the managed heap that tells the unused-asset collection which engine objects
// scripts still reach. It runs on the main thread (the only thread that runs scripts) over the
// engine assembly's managed walker: from the static fields of every loaded class outside the core
// library, and from given root objects, it follows reference fields, embedded values and array
// elements, and reports each newly visited object of the filter class (every object without one)
// in batches of at most 64. Each pass reports only objects that no earlier pass of the same walk
// visited. The callback must not allocate managed objects.

#include "Runtime/Mono/ScriptingTypes.h"

#include <cstddef>

struct LivenessState;
typedef void (*LivenessReportCallback)(ScriptingObjectPtr* objects, int count, void* userData);

// Null when the engine assembly has no walker (nothing loaded).
LivenessState* LivenessWalkBegin(ScriptingClassPtr filter, size_t expectedObjects, LivenessReportCallback callback,
                                 void* userData);
void LivenessWalkFromStatics(LivenessState* state);
// The root itself is neither marked nor reported.
void LivenessWalkFromRoot(LivenessState* state, ScriptingObjectPtr root);
void LivenessWalkEnd(LivenessState* state);

// Installs the unused-asset collection's managed-heap hooks (walks with the filter
// VorelEngine.Object; each reported wrapper marks its instance ID).
void InstallScriptingUnusedAssetHooks();

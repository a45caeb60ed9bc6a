#pragma once

// The native records behind script NavMeshPath objects: made by the script constructor, released
// on the main thread after the finaliser handed them over, counted for the tests.

#include "Runtime/Mono/ScriptingTypes.h"

struct NavMeshPath;

// The record of a script path; null for a null path or one whose record was released.
NavMeshPath* ScriptNavMeshPathRecord(ScriptingObjectPtr path);
// Records made and not yet released.
int GetLiveScriptNavMeshPathCount();
// Releases that ran on a thread other than the main thread (0 unless the release queue is misused).
int GetScriptNavMeshPathReleasesOffMainThread();

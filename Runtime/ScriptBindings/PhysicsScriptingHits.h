#pragma once

// Hit records to scripts: one record into an out argument, or a hit list into a new managed array
// of VorelEngine.RaycastHit written through Mono's element size and field offsets, the collider's
// handle stored with the write barrier.

#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Physics/Collider.h"

#include <vector>

// Fills the record; collider is the handle to store (null for none).
void WriteScriptingRaycastHit(const RaycastHit& hit, ScriptingObjectPtr collider, ScriptingRaycastHit& out);
// One element per hit, each collider as its script object; an empty array for no hits.
ScriptingArrayPtr RaycastHitsToScriptArray(const std::vector<RaycastHit>& hits);

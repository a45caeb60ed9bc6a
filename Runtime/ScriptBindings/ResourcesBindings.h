#pragma once

// The script calls that fetch assets: built-in resources by managed type and path, and the
// resource manager's assets by path.

#include "Runtime/Mono/ScriptingTypes.h"

#include <string>

// An empty path raises ArgumentException "Invalid path" (a ScriptingRaise, for an internal call's
// thunk to deliver). A null type answers null, as does a type whose engine class has no entry of
// that name, and a resource whose wrapper is not an instance of the type.
ScriptingObjectPtr GetBuiltinResourceOfType(ScriptingSystemTypeObjectPtr type, const std::string& path);

// The first asset of the path (case folded) whose wrapper is of the type, or the first component
// of the type on a game object asset; its dependencies are loaded first. A null type raises
// NullReferenceException (a ScriptingRaise).
ScriptingObjectPtr LoadResourceOfType(const std::string& path, ScriptingSystemTypeObjectPtr type);
// Every such asset under the path, as an array of VorelEngine.Object in container order.
ScriptingArrayPtr LoadAllResourcesOfType(const std::string& path, ScriptingSystemTypeObjectPtr type);

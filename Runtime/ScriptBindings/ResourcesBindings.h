#pragma once

// The script call that fetches a built-in resource by managed type and path.

#include "Runtime/Mono/ScriptingTypes.h"

#include <string>

// An empty path raises ArgumentException "Invalid path" (a ScriptingRaise, for an internal call's
// thunk to deliver). A null type answers null, as does a type whose engine class has no entry of
// that name, and a resource whose wrapper is not an instance of the type.
ScriptingObjectPtr GetBuiltinResourceOfType(ScriptingSystemTypeObjectPtr type, const std::string& path);

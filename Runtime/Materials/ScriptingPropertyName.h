#pragma once

// The property name of a script string, for the script calls that take one (material, shader,
// compute shader and global shader property calls). Main thread, attached to the runtime.

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

// -1 for a null string. Short ASCII strings are copied on the stack; others go through UTF-8.
FastPropertyName ScriptingStringToPropertyName(ScriptingStringPtr string);

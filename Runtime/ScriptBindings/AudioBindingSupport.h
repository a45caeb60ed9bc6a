#pragma once

// What the audio bindings share: float array arguments used in place.

#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"

#include <mono/metadata/object.h>

// The float elements of an array argument ((nullptr, 0) for an empty one); a null array raises
// NullReferenceException "(null)".
inline ScriptingArrayRange<float> AudioSamplesOrRaise(MonoArray* array)
{
    CheckNotNullOrRaise(array);
    return GetScriptingArrayRange<float>(reinterpret_cast<ScriptingArrayPtr>(array));
}

#pragma once

// The script handles that own a native value through their first field (a pointer): curves,
// gradients, rect offsets and GUI styles. Init makes the record; Cleanup (the finalizer) queues
// its release for the main thread.

#include "Runtime/Mono/ScriptingTypes.h"

// The record behind a handle (null for a null handle or one without a record).
void* GetWrappedNativePointer(ScriptingObjectPtr handle);
template<class T>
T* GetWrappedNative(ScriptingObjectPtr handle)
{
    return static_cast<T*>(GetWrappedNativePointer(handle));
}

#pragma once

// The script handles that own a native value through their first field (a pointer): curves,
// gradients, rect offsets and GUI styles. Init makes the record; Cleanup (the finalizer) queues
// its release for the main thread.

#include "Runtime/Mono/ScriptingTypes.h"

#include <cstdint>

// The record behind a handle (null for a null handle or one without a record).
void* GetWrappedNativePointer(ScriptingObjectPtr handle);
template<class T>
T* GetWrappedNative(ScriptingObjectPtr handle)
{
    return static_cast<T*>(GetWrappedNativePointer(handle));
}

// Stores a new owned record in a handle; a record it held before (a constructor run again) is
// released as Cleanup releases it, and a null handle deletes the record. Main thread.
void InstallWrappedNativePointer(ScriptingObjectPtr handle, void* record, void (*release)(void*));
// Finalizer thread: detaches the record and queues its release for the main thread.
void CleanupWrappedNativePointer(ScriptingObjectPtr handle, void (*release)(void*));

template<class T>
void DeleteWrappedNative(void* record)
{
    delete static_cast<T*>(record);
}
template<class T>
void InstallWrappedNative(ScriptingObjectPtr handle, T* record)
{
    InstallWrappedNativePointer(handle, record, &DeleteWrappedNative<T>);
}
template<class T>
void CleanupWrappedNative(ScriptingObjectPtr handle)
{
    CleanupWrappedNativePointer(handle, &DeleteWrappedNative<T>);
}

// How many script curves' records have been released since start-up (tests count collected curves).
uint32_t GetReleasedScriptCurveCount();

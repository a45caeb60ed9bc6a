#pragma once

// Pointer-wrapper handles: script objects (curves, gradients, styles, compute buffers, property
// blocks ...) that hold the address of a native record in their `IntPtr m_Ptr` field. The field's
// offset is read from the runtime per class after each assembly load (the runtime lays reference
// fields first, so the pointer is not always right after the object header); a registered class
// without such a field is an error naming it.

#include "Runtime/Mono/ScriptingTypes.h"

#include <cstddef>

// Adds a class (namespace, name) to the list; the engine's list is registered at start-up, later
// classes add one line each. Takes effect at the next ReadPointerWrapperLayouts.
void RegisterPointerWrapperClass(const char* namespaze, const char* name);
void RegisterEnginePointerWrapperClasses();
// Looks every listed class up in the loaded assemblies; called after each assembly load.
void ReadPointerWrapperLayouts();
// Changes at every ReadPointerWrapperLayouts: an offset a caller cached under an older value is stale.
unsigned GetPointerWrapperLayoutGeneration();

// The m_Ptr offset of a listed class (or a class derived from one); 0 when it is not listed.
size_t GetPointerWrapperOffset(ScriptingClassPtr klass);
// The m_Ptr slot of a non-null handle of a listed class (VorelException for another class).
void** GetPointerWrapperSlot(ScriptingObjectPtr handle);
// The record address of a handle of a listed class; null for a null handle.
void* GetPointerWrapperRecord(ScriptingObjectPtr handle);
void SetPointerWrapperRecord(ScriptingObjectPtr handle, void* record);
// The record of an internal call's handle: NullReferenceException "GetRef" for a null handle or a
// zero address ("CHECK_PTR" for BitStream, which tests the address only).
void* GetPointerWrapperRecordOrRaise(ScriptingObjectPtr handle);

template<class T>
T* GetPointerWrapperRecordOrRaise(ScriptingObjectPtr handle)
{
    return static_cast<T*>(GetPointerWrapperRecordOrRaise(handle));
}

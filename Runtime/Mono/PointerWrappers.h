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

// Counts the layout reads (ReadPointerWrapperLayouts); 0 before the first.
extern unsigned g_PointerWrapperLayoutGeneration;

// The handles of one sealed listed class of the engine's namespace, for bindings whose managed
// declaration fixes the handle's class (members of that class, arguments of its type): the m_Ptr
// offset is taken once per layout read, so a call costs a null test and a load, with no class
// lookup through the runtime. The same answers and exceptions as GetPointerWrapperRecordOrRaise.
// Main thread only.
class SealedPointerWrapperClass
{
public:
    explicit SealedPointerWrapperClass(const char* name) : m_Name(name) {}

    void* RecordOrRaise(ScriptingObjectPtr handle)
    {
        if (handle && m_Generation == g_PointerWrapperLayoutGeneration)
            if (void* record = *reinterpret_cast<void**>(reinterpret_cast<char*>(handle) + m_Offset))
                return record;
        return RecordOrRaiseSlow(handle);
    }
    template<class T>
    T* RecordOrRaise(ScriptingObjectPtr handle)
    {
        return static_cast<T*>(RecordOrRaise(handle));
    }

    // The record for a raw call: null for a null handle, a zero address, or before a call through
    // RecordOrRaise has taken the current layouts' offset. Neither locks nor raises, so the raw
    // call answers "not done" and its regular call takes the offset or raises.
    void* RecordIfCurrent(ScriptingObjectPtr handle) const
    {
        if (!handle || m_Generation != g_PointerWrapperLayoutGeneration)
            return nullptr;
        return *reinterpret_cast<void**>(reinterpret_cast<char*>(handle) + m_Offset);
    }
    template<class T>
    T* RecordIfCurrent(ScriptingObjectPtr handle) const
    {
        return static_cast<T*>(RecordIfCurrent(handle));
    }

private:
    // Takes the offset of the current layouts when the class is loaded, then raises or answers
    // through the general lookup.
    void* RecordOrRaiseSlow(ScriptingObjectPtr handle);

    const char* m_Name;
    size_t m_Offset = 0;
    unsigned m_Generation = ~0u;
};

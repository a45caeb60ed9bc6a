#pragma once

// The managed wrapper of an engine object: an instance of the matching script API class holding
// the object's instance ID and a cached pointer (fields of VorelEngine.Object, offsets read from
// the runtime after each load). The engine object pins its wrapper with a GC handle.

#include "Runtime/Mono/ScriptingTypes.h"

#include <cstddef>

class Object;

// Reads the two field offsets from VorelEngine.Object; called after each assembly load.
void ReadManagedWrapperLayout();
size_t GetManagedWrapperInstanceIDOffset();
size_t GetManagedWrapperCachedPtrOffset();

int GetScriptingObjectInstanceID(ScriptingObjectPtr wrapper);
Object* GetScriptingObjectCachedPtr(ScriptingObjectPtr wrapper);
void SetScriptingObjectInstanceID(ScriptingObjectPtr wrapper, int instanceID);
void SetScriptingObjectCachedPtr(ScriptingObjectPtr wrapper, Object* object);

ScriptingObjectPtr ObjectToManagedWrapper(Object* object);
inline ScriptingObjectPtr ObjectToManagedWrapperForComponent(Object* object) { return ObjectToManagedWrapper(object); }
ScriptingObjectPtr BindManagedWrapper(ScriptingObjectPtr wrapper, Object* object);
ScriptingObjectPtr InstanceIDToManagedWrapper(int instanceID);
bool IsScriptingObjectAlive(ScriptingObjectPtr wrapper);
// The managed equality of engine objects (body of "VorelEngine.Object::CompareBaseObjectsInternal"):
// a null or dead handle counts as null; two live handles are equal when their instance IDs are.
bool CompareBaseObjects(ScriptingObjectPtr lhs, ScriptingObjectPtr rhs);
// A native record exposed as a small managed object; the record's first word is a GC handle and the
// object's first field holds the record's address.
ScriptingObjectPtr GetOrCreateTrackedScriptingObject(void* record, ScriptingClassPtr klass);

// The object-model hooks: pinned handles, their release and the store of the cached pointer.
void InstallScriptingObjectHooks();

// Handle to engine object (the Object pair of the converter family).
Object* ScriptingObjectToObject(ScriptingObjectPtr wrapper);
Object* ScriptingObjectToObjectOrThrow(ScriptingObjectPtr wrapper);
int ScriptingObjectToInstanceID(ScriptingObjectPtr wrapper);

template<class T>
struct ManagedObjectWrapper;

template<>
struct ManagedObjectWrapper<Object>
{
    // The engine object a handle stands for, loading it on demand; null for a dead handle.
    static Object* GetReference(ScriptingObjectPtr wrapper) { return ScriptingObjectToObject(wrapper); }
};

// The registration of every engine internal call (the generated table; module hooks are empty).
void RegisterEngineInternalCalls();
void RegisterInternalCallTable();

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/LivenessWalk.h"
#include "Runtime/Mono/MonoBehaviour.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ScriptingHooks.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/class.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include <cstring>

namespace
{
size_t s_InstanceIDOffset = 0;

template<class T>
T& WrapperField(ScriptingObjectPtr wrapper, size_t offset)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(wrapper) + offset);
}

uint32_t HookNewPinned(void* wrapper) { return ScriptingGCHandleNewPinned(static_cast<MonoObject*>(wrapper)); }
void HookFree(uint32_t handle) { ScriptingGCHandleFree(handle); }
void HookSetCachedPtr(void* wrapper, Object* object) { SetScriptingObjectCachedPtr(static_cast<MonoObject*>(wrapper), object); }

bool IsAliveOrLoad(ScriptingObjectPtr wrapper)
{
    if (!wrapper)
        return false;
    if (GetScriptingObjectCachedPtr(wrapper))
        return true;
    Object* object = InstanceIDToObjectOrLoad(GetScriptingObjectInstanceID(wrapper));
    return object && object->GetCachedClassID() != ClassID::MonoBehaviour;
}
}

size_t g_ManagedWrapperCachedPtrOffset = 0;

void ReadManagedWrapperLayout()
{
    ScriptingClassPtr klass = GetEngineScriptingClass("Object", true);
    ScriptingFieldPtr id = ScriptingClassGetField(klass, "m_InstanceID");
    ScriptingFieldPtr pointer = ScriptingClassGetField(klass, "m_CachedPtr");
    s_InstanceIDOffset = id ? ScriptingFieldGetOffset(id) : 0;
    g_ManagedWrapperCachedPtrOffset = pointer ? ScriptingFieldGetOffset(pointer) : 0;
}

size_t GetManagedWrapperInstanceIDOffset() { return s_InstanceIDOffset; }
size_t GetManagedWrapperCachedPtrOffset() { return g_ManagedWrapperCachedPtrOffset; }

int GetScriptingObjectInstanceID(ScriptingObjectPtr wrapper) { return wrapper ? WrapperField<int32_t>(wrapper, s_InstanceIDOffset) : 0; }
void SetScriptingObjectInstanceID(ScriptingObjectPtr wrapper, int instanceID) { WrapperField<int32_t>(wrapper, s_InstanceIDOffset) = instanceID; }
void SetScriptingObjectCachedPtr(ScriptingObjectPtr wrapper, Object* object) { WrapperField<Object*>(wrapper, g_ManagedWrapperCachedPtrOffset) = object; }

ScriptingObjectPtr ObjectToManagedWrapper(Object* object)
{
    if (!object)
        return nullptr;
    if (void* cached = object->GetCachedScriptingObject())
        return static_cast<MonoObject*>(cached);
    if (object->GetCachedClassID() == ClassID::MonoBehaviour)
        return nullptr;
    CheckNotInsideRawInternalCall("the creation of a new wrapper");
    ScriptingObjectPtr wrapper = InstantiateWrapperForClassID(object->GetCachedClassID());
    return wrapper ? BindManagedWrapper(wrapper, object) : nullptr;
}

ScriptingObjectPtr BindManagedWrapper(ScriptingObjectPtr wrapper, Object* object)
{
    CheckNotInsideRawInternalCall("LockObjectCreation");
    LockObjectCreation();
    if (void* existing = object->GetCachedScriptingObject())
    {
        UnlockObjectCreation();
        return static_cast<MonoObject*>(existing);
    }
    SetScriptingObjectCachedPtr(wrapper, object);
    SetScriptingObjectInstanceID(wrapper, object->GetInstanceID());
    Object::SetCachedScriptingObject(*object, wrapper);
    UnlockObjectCreation();
    return wrapper;
}

ScriptingObjectPtr InstanceIDToManagedWrapper(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return ObjectToManagedWrapper(InstanceIDToObjectOrLoad(instanceID));
}

bool IsScriptingObjectAlive(ScriptingObjectPtr wrapper) { return IsAliveOrLoad(wrapper); }

MonoBoolean ICall_VorelEngine_Object_CompareBaseObjectsInternal(MonoObject* lhs, MonoObject* rhs) { return CompareBaseObjects(lhs, rhs); }

bool CompareBaseObjects(ScriptingObjectPtr lhs, ScriptingObjectPtr rhs)
{
    bool lhsAlive = IsAliveOrLoad(lhs);
    bool rhsAlive = rhs ? IsAliveOrLoad(rhs) : false;
    if (!lhsAlive || !rhsAlive)
        return lhsAlive == rhsAlive;
    return GetScriptingObjectInstanceID(lhs) == GetScriptingObjectInstanceID(rhs);
}

ScriptingObjectPtr GetOrCreateTrackedScriptingObject(void* record, ScriptingClassPtr klass)
{
    if (!record)
        return nullptr;
    ScriptingGCHandle& handle = *static_cast<ScriptingGCHandle*>(record);
    if (handle)
    {
        if (ScriptingObjectPtr target = ScriptingGCHandleGetTarget(handle))
            return target;
        ScriptingGCHandleFree(handle);
        handle = 0;
    }
    ScriptingObjectPtr object = NewScriptingObject(klass);
    if (!object)
        return nullptr;
    handle = ScriptingGCHandleNewPinned(object);
    // The record's address goes into the object's first field, at its own offset and full width.
    void* iterator = nullptr;
    if (MonoClassField* first = mono_class_get_fields(klass, &iterator))
        *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + mono_field_get_offset(first)) = record;
    return object;
}

void InstallScriptingObjectHooks()
{
    ScriptingObjectHooks hooks = GetScriptingObjectHooks();
    hooks.gcHandleNewPinned = &HookNewPinned;
    hooks.gcHandleFree = &HookFree;
    hooks.setCachedPtr = &HookSetCachedPtr;
    hooks.getScriptExecutionOrder = &GetMonoBehaviourExecutionOrder;
    SetScriptingObjectHooks(&hooks);
    InstallMonoComponentScripting();
    InstallScriptingUnusedAssetHooks();
}

Object* ScriptingObjectToObject(ScriptingObjectPtr wrapper)
{
    if (!wrapper)
        return nullptr;
    if (Object* cached = GetScriptingObjectCachedPtr(wrapper))
        return cached;
    Object* object = InstanceIDToObjectOrLoad(GetScriptingObjectInstanceID(wrapper));
    return object && object->GetCachedClassID() != ClassID::MonoBehaviour ? object : nullptr;
}

Object* ScriptingObjectToObjectOrThrow(ScriptingObjectPtr wrapper)
{
    Object* object = ScriptingObjectToObject(wrapper);
    if (!object)
        RaiseNullReferenceExceptionEmpty();
    return object;
}

int ScriptingObjectToInstanceID(ScriptingObjectPtr wrapper) { return GetScriptingObjectInstanceID(wrapper); }

Object* ScriptingObjectToClassIDSlow(ScriptingObjectPtr wrapper, int classID)
{
    Object* object = ScriptingObjectToObject(wrapper);
    return object && object->IsDerivedFromClassID(classID) ? object : nullptr;
}

void RaiseNullReferenceForConverter() { RaiseNullReferenceExceptionEmpty(); }

void RegisterEngineInternalCalls() { RegisterInternalCallTable(); }

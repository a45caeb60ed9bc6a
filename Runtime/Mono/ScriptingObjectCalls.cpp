// Script calls that act on engine objects through their lifetime: delayed invokes of behaviour
// methods by name, destruction from scripts, and the creation of ScriptableObject instances.

#include "Runtime/Mono/ScriptingObjectCalls.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRegistries.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdlib>
#include <cstring>

namespace ScriptingObjectCallsDetail
{
// Invoke entries are recognised by this callback; other engine code's calls for the same object
// are never touched.
bool InvokeNameEquals(void* callUserData, void* matchData)
{
    return callUserData && std::strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(matchData)) == 0;
}

void FreeInvokeName(void* userData) { std::free(userData); }

MonoBehaviour* BehaviourOrRaise(MonoObject* self)
{
    MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(ScriptingObjectToObjectOrThrow(self));
    if (!behaviour)
        RaiseNullReferenceExceptionEmpty();
    return behaviour;
}

// A new class-114 object that belongs to no game object, with a run-time instance ID.
MonoBehaviour* NewScriptBehaviour()
{
    Object* object = Object::Produce(ClassID::MonoBehaviour, 0, kMemScriptManager, kCreateObjectDefault);
    return static_cast<MonoBehaviour*>(object);
}

MonoObject* FinishedInstance(MonoBehaviour* behaviour)
{
    behaviour->FinishCreation();
    return behaviour->GetInstance();
}
}

using namespace ScriptingObjectCallsDetail;

// ---- delayed invokes ----

void MonoBehaviour::InvokeDelayedCallback(Object* object, void* userData)
{
    MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(object);
    if (!behaviour || !behaviour->GetInstance() || !userData)
        return;
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (!manager)
        return;
    ScriptingMethod* method = manager->GetMethodRegistry().GetMethod(behaviour->GetClass(), static_cast<const char*>(userData),
                                                                     kScriptingMethodNoParameters);
    if (!method)
        return;
    ScriptingObjectPtr exception = nullptr;
    ScriptingMethodInvoke(method, behaviour->GetInstance(), nullptr, &exception);
    if (exception)
        LogScriptingExceptionWithPrefix(reinterpret_cast<ScriptingExceptionPtr>(exception), behaviour->GetInstanceID(), "");
}

bool IsValidInvokeRepeatRate(float repeatRate) { return repeatRate == 0.0f || repeatRate > 0.00001f; }

void MonoBehaviour::InvokeDelayed(const char* methodName, float delay, float repeatRate)
{
    if (!IsValidInvokeRepeatRate(repeatRate))
        RaiseEngineException("Invoke repeat rate has to be larger than 0.00001F)");
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (!manager || !methodName)
        return;
    char* name = strdup(methodName);
    if (!name)
        return;
    manager->CallDelayed(&MonoBehaviour::InvokeDelayedCallback, GetInstanceID(), delay, name, repeatRate, &FreeInvokeName,
                         DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate);
}

void MonoBehaviour::CancelInvoke(const char* methodName)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr(); manager && methodName)
        manager->CancelCallDelayed(GetInstanceID(), &MonoBehaviour::InvokeDelayedCallback, &InvokeNameEquals,
                                   const_cast<char*>(methodName));
}

void MonoBehaviour::CancelInvokeAll()
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(GetInstanceID(), &MonoBehaviour::InvokeDelayedCallback, nullptr, nullptr);
}

bool MonoBehaviour::IsInvoking(const char* methodName) const
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    return manager && methodName &&
           manager->HasDelayedCall(GetInstanceID(), &MonoBehaviour::InvokeDelayedCallback, &InvokeNameEquals,
                                   const_cast<char*>(methodName));
}

bool MonoBehaviour::IsInvokingAll() const
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    return manager && manager->HasDelayedCall(GetInstanceID(), &MonoBehaviour::InvokeDelayedCallback, nullptr, nullptr);
}

void ICall_VorelEngine_MonoBehaviour_Invoke(MonoObject* self, MonoString* methodName, float time)
{
    MonoBehaviour* behaviour = BehaviourOrRaise(self);
    behaviour->InvokeDelayed(MonoStringToUTF8String(methodName).c_str(), time, 0.0f);
}

void ICall_VorelEngine_MonoBehaviour_InvokeRepeating(MonoObject* self, MonoString* methodName, float time, float repeatRate)
{
    MonoBehaviour* behaviour = BehaviourOrRaise(self);
    behaviour->InvokeDelayed(MonoStringToUTF8String(methodName).c_str(), time, repeatRate);
}

void ICall_VorelEngine_MonoBehaviour_CancelInvoke(MonoObject* self, MonoString* methodName)
{
    BehaviourOrRaise(self)->CancelInvoke(MonoStringToUTF8String(methodName).c_str());
}

void ICall_VorelEngine_MonoBehaviour_Internal_CancelInvokeAll(MonoObject* self) { BehaviourOrRaise(self)->CancelInvokeAll(); }

MonoBoolean ICall_VorelEngine_MonoBehaviour_IsInvoking(MonoObject* self, MonoString* methodName)
{
    return BehaviourOrRaise(self)->IsInvoking(MonoStringToUTF8String(methodName).c_str());
}

MonoBoolean ICall_VorelEngine_MonoBehaviour_Internal_IsInvokingAll(MonoObject* self)
{
    return BehaviourOrRaise(self)->IsInvokingAll();
}

// ---- destruction ----

void DisableBehavioursOfGameObject(GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Behaviour* behaviour = dynamic_cast<Behaviour*>(gameObject.GetComponentPtrAtIndex(i)))
            behaviour->SetEnabled(false);
}

void ScriptingDestroyObject(int instanceID, float delay)
{
    if (!IsWorldPlaying())
    {
        VOREL_ERROR("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you "
                    "really want to destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    Object* object = InstanceIDToObjectOrLoad(instanceID);
    if (!object)
        return;
    if (delay <= 0.0f)
    {
        if (Behaviour* behaviour = dynamic_cast<Behaviour*>(object))
            behaviour->SetEnabled(false);
        else if (GameObject* gameObject = dynamic_cast<GameObject*>(object))
        {
            DisableBehavioursOfGameObject(*gameObject);
            if (Transform* transform = gameObject->GetTransformPtr())
                for (int i = 0; i < transform->GetChildrenCount(); ++i)
                    if (Transform* child = transform->GetChild(i))
                        if (GameObject* childObject = child->GetGameObjectPtr())
                            DisableBehavioursOfGameObject(*childObject);
        }
    }
    DestroyObjectDelayed(object, delay < 0.0f ? 0.0f : delay);
}

// A null reference names no object: nothing is destroyed.
void ICall_VorelEngine_Object_Destroy(MonoObject* obj, float t)
{
    ScriptingDestroyObject(obj ? ScriptingObjectToInstanceID(obj) : 0, t);
}

void ICall_VorelEngine_Object_DestroyObject(MonoObject* obj, float t)
{
    ScriptingDestroyObject(obj ? ScriptingObjectToInstanceID(obj) : 0, t);
}

// The script's asset flag is not passed on: assets loaded from files are never destroyed here
// (the engine's immediate destruction itself does not refuse them).
void ICall_VorelEngine_Object_DestroyImmediate(MonoObject* obj, MonoBoolean)
{
    Object* object = ScriptingObjectToObjectOrThrow(obj);
    if (object->IsPersistent())
    {
        VOREL_ERROR_OBJECT("DestroyImmediate does not destroy assets loaded from a file; Resources.UnloadAsset "
                           "removes one from memory.",
                           object->GetInstanceID());
        return;
    }
    DestroyObjectImmediate(object, false);
}

// ---- ScriptableObject creation ----

MonoObject* CreateScriptableObjectByName(const char* className)
{
    MonoScript* script = FindScriptByClassName(className);
    if (!script)
    {
        VOREL_ERROR_FORMAT("Instance of %s couldn't be created because there is no script with that name.", className);
        return nullptr;
    }
    if (script->GetScriptCacheStatus() != kScriptStatusScriptableObject)
    {
        VOREL_ERROR_FORMAT("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
                           className);
        return nullptr;
    }
    if (!script->GetScriptClass())
    {
        VOREL_ERROR_FORMAT("Instance of %s couldn't be created. All script needs to successfully compile first!", className);
        return nullptr;
    }
    MonoBehaviour* behaviour = NewScriptBehaviour();
    if (!behaviour)
        return nullptr;
    behaviour->SetScript(script->GetInstanceID(), nullptr);
    return FinishedInstance(behaviour);
}

MonoObject* CreateScriptableObjectFromClass(ScriptingClassPtr klass)
{
    if (!klass)
        return nullptr;
    MonoBehaviour* behaviour = NewScriptBehaviour();
    if (!behaviour)
        return nullptr;
    behaviour->CreateScriptInstance(klass, nullptr);
    return FinishedInstance(behaviour);
}

void BindScriptableObjectMadeByNew(MonoObject* self)
{
    if (!self || GetScriptingObjectInstanceID(self) != 0)
        return;
    MonoClass* klass = mono_object_get_class(self);
    const char* namespaze = mono_class_get_namespace(klass);
    const char* name = mono_class_get_name(klass);
    WriteLogEntry(FormatString("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                               namespaze, *namespaze ? "." : "", name, name)
                      .c_str(),
                  0, "", __LINE__, kLogModeScriptWarning, 0, 0);
    MonoBehaviour* behaviour = NewScriptBehaviour();
    if (!behaviour)
        return;
    behaviour->CreateScriptInstance(klass, self);
    behaviour->FinishCreation();
}

MonoObject* ICall_VorelEngine_ScriptableObject_CreateInstance(MonoString* className)
{
    return CreateScriptableObjectByName(ICallString(className).c_str());
}

MonoObject* ICall_VorelEngine_ScriptableObject_CreateInstanceFromType(MonoObject* type)
{
    return CreateScriptableObjectFromClass(
        type ? ScriptingClassFromSystemType(reinterpret_cast<ScriptingSystemTypeObjectPtr>(type)) : nullptr);
}

void ICall_VorelEngine_ScriptableObject_Internal_CreateScriptableObject(MonoObject* self)
{
    BindScriptableObjectMadeByNew(self);
}

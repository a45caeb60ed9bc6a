// Delivery of one animation event to the scripts of a game object: every behaviour whose script
// has a method of the event's name gets it, with the argument its one parameter asks for.

#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"

#include <mono/metadata/object.h>

#include <cstdint>

namespace
{
// Entries of the common class table.
enum
{
    kCommonInt32Class = 32,
    kCommonStringClass = 33,
    kCommonSingleClass = 34,
    kCommonEngineObjectClass = 51,
    kCommonAnimationEventClass = 88
};

bool IsClassOrDerived(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass && base && (klass == base || ScriptingClassIsSubclassOf(klass, base));
}

// The managed event handed to a method taking AnimationEvent: made without running a constructor,
// it points at the native record during the call and never owns it.
struct ManagedEvent
{
    ScriptingObjectPtr object = nullptr;
    MonoClassField* pointerField = nullptr;

    bool Make(ScriptingClassPtr klass, AnimationEvent& event)
    {
        pointerField = mono_class_get_field_from_name(klass, "m_Ptr");
        MonoClassField* ownsField = mono_class_get_field_from_name(klass, "m_OwnsNative");
        object = pointerField && ownsField ? NewScriptingObject(klass) : nullptr;
        if (!object)
            return false;
        void* pointer = &event;
        int32_t owns = 0;
        mono_field_set_value(object, pointerField, &pointer);
        mono_field_set_value(object, ownsField, &owns);
        return true;
    }
    // Later use from a script finds no record.
    void Cut()
    {
        if (!object)
            return;
        void* none = nullptr;
        mono_field_set_value(object, pointerField, &none);
    }
};

// Fills the arguments for the method's signature; false when the signature is not supported.
bool PrepareArguments(ScriptingMethod* method, AnimationEvent& event, ScriptingArguments& arguments, ManagedEvent& managed)
{
    const int count = ScriptingMethodGetParamCount(method);
    if (count == 0)
        return true;
    if (count != 1)
        return false;
    ScriptingClassPtr type = ScriptingMethodGetParamType(method, 0);
    if (!type)
        return false;
    if (type == GetCommonScriptingClass(kCommonSingleClass))
        arguments.AddFloat(event.floatParameter);
    else if (type == GetCommonScriptingClass(kCommonInt32Class))
        arguments.AddInt(event.intParameter);
    else if (type == GetCommonScriptingClass(kCommonStringClass))
        arguments.AddString(event.data.c_str());
    else if (type == GetCommonScriptingClass(kCommonAnimationEventClass))
    {
        if (!managed.Make(type, event))
            return false;
        arguments.AddObject(managed.object);
    }
    else if (IsClassOrDerived(type, GetCommonScriptingClass(kCommonEngineObjectClass)))
    {
        // An object of another class than the parameter's would reach the method mistyped: null.
        ScriptingObjectPtr wrapper = ObjectToManagedWrapper(event.objectReferenceParameter.Get());
        if (wrapper && !IsClassOrDerived(GetScriptingObjectClass(wrapper), type))
            wrapper = nullptr;
        arguments.AddObject(wrapper);
    }
    else if (ScriptingClassIsEnum(type))
        arguments.AddInt(event.intParameter);
    else
        return false;
    return true;
}
} // namespace

bool FireAnimationEvent(AnimationEvent& event, AnimationState* state, Component& component)
{
    GameObject* go = component.GetGameObjectPtr();
    if (!go || !go->IsActiveInHierarchy())
        return false;
    // Immediate destruction is refused while a method runs, so the game object and its
    // behaviours outlive the calls; the list itself may grow or shrink, so its size is read anew.
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        if (go->GetComponentClassIDAtIndex(i) != ClassID::MonoBehaviour)
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(go->GetComponentPtrAtIndex(i));
        ScriptingObjectPtr instance = behaviour ? behaviour->GetInstance() : nullptr;
        if (!instance)
            continue;
        ScriptingMethod* method = behaviour->FindMethodByName(event.functionName.c_str());
        if (!method)
            continue;

        ScriptingInvocation invocation(method);
        ManagedEvent managed;
        if (!PrepareArguments(method, event, invocation.arguments, managed))
        {
            VOREL_ERROR_OBJECT(FormatString("Failed to call AnimationEvent %s of class %s.\nThe function must have "
                                            "either 0 or 1 parameters and the parameter can only be: string, float, "
                                            "int, enum, Object and AnimationEvent.",
                                            event.functionName.c_str(), behaviour->GetScriptClassName().c_str()),
                               behaviour->GetInstanceID());
            continue;
        }
        invocation.object = instance;
        invocation.logObject = behaviour->GetInstanceID();

        const bool disabledBefore = GetDisableImmediateDestruction();
        SetDisableImmediateDestruction(true);
        event.stateSender = state;
        ScriptingObjectPtr exception = nullptr;
        ScriptingObjectPtr result = invocation.Invoke(&exception);
        SetDisableImmediateDestruction(disabledBefore);
        if (!exception && result)
            behaviour->StartCoroutineIfEnumerator(method, result);
        event.stateSender = nullptr;
        managed.Cut();
    }
    return true;
}

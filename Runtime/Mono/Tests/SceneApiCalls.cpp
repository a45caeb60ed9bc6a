// Bodies of VorelTests.SceneApiCalls: engine components by class ID, a component without a game
// object and raw tags for the hosted scene script API tests.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <chrono>

#include <string>

// The fast pose setters (TransformBindings.cpp), called natively by the setter benchmark.
MonoBoolean ICall_VorelEngine_Transform_INTERNAL_set_position_Fast(MonoObject* self, Vector3f* value);
MonoBoolean ICall_VorelEngine_Transform_INTERNAL_set_localPosition_Fast(MonoObject* self, Vector3f* value);
MonoBoolean ICall_VorelEngine_Transform_INTERNAL_set_rotation_Fast(MonoObject* self, Quaternionf* value);
MonoBoolean ICall_VorelEngine_Transform_INTERNAL_set_localRotation_Fast(MonoObject* self, Quaternionf* value);
MonoBoolean ICall_VorelEngine_Transform_INTERNAL_set_localScale_Fast(MonoObject* self, Vector3f* value);

// In LifecycleAddComponent.cpp, apart from the runtime's headers.
Component* AddEngineComponentForTests(GameObject& gameObject, int classID, std::string& error);

MonoBoolean ICall_VorelTests_SceneApiCalls_ClassExists(int32_t classID) { return IsClassRegistered(classID); }

MonoObject* ICall_VorelTests_SceneApiCalls_AddEngineComponent(MonoObject* target, int32_t classID)
{
    GameObject* gameObject = ScriptingObjectToGameObject(target);
    if (!gameObject)
        return nullptr;
    std::string error;
    return ObjectToManagedWrapper(AddEngineComponentForTests(*gameObject, classID, error));
}

MonoObject* ICall_VorelTests_SceneApiCalls_MakeLooseComponent()
{
    return ObjectToManagedWrapper(Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault));
}

void ICall_VorelTests_SceneApiCalls_DeleteLooseComponent(MonoObject* loose)
{
    if (Object* object = ScriptingObjectToObject(loose))
        DestroyObjectImmediate(object, false);
}

void ICall_VorelTests_SceneApiCalls_SetRawTag(MonoObject* target, int32_t tag)
{
    if (GameObject* gameObject = ScriptingObjectToGameObject(target))
        gameObject->SetTag(uint16_t(tag));
}

int32_t ICall_VorelTests_SceneApiCalls_ClassIDOf(MonoObject* target)
{
    Object* object = ScriptingObjectToObject(target);
    return object ? object->GetClassID() : -1;
}

MonoArray* ICall_VorelTests_SceneApiCalls_ComponentClassIDs(MonoObject* target)
{
    GameObject* gameObject = ScriptingObjectToGameObject(target);
    const int count = gameObject ? gameObject->GetComponentCount() : 0;
    MonoArray* result = mono_array_new(mono_domain_get(), mono_get_int32_class(), count);
    for (int i = 0; i < count; ++i)
        mono_array_set(result, int32_t, i, gameObject->GetComponentClassIDAtIndex(i));
    return result;
}

void ICall_VorelTests_SceneApiCalls_SetParentSlot(MonoObject* child, MonoObject* parent)
{
    if (Transform* transform = ScriptingObjectToTransform(child))
        transform->GetParentReferenceInternal().Set(ScriptingObjectToTransform(parent));
}

void ICall_VorelTests_SceneApiCalls_UnresolveChildSlot(MonoObject* parent, int32_t index)
{
    Transform* transform = ScriptingObjectToTransform(parent);
    if (!transform || index < 0 || index >= transform->GetChildrenCount())
        return;
    ImmediatePtr<Transform>& slot = transform->GetChildrenInternal()[size_t(index)];
    slot.SetUnresolvedInstanceID(slot.GetInstanceID());
}

MonoBoolean ICall_VorelTests_SceneApiCalls_ChildSlotResolved(MonoObject* parent, int32_t index)
{
    Transform* transform = ScriptingObjectToTransform(parent);
    return transform && index >= 0 && index < transform->GetChildrenCount() &&
           transform->GetChildrenInternal()[size_t(index)].IsResolved();
}

MonoArray* ICall_VorelTests_SceneApiCalls_NativeWorldPose(MonoObject* target)
{
    Transform* transform = ScriptingObjectToTransform(target);
    MonoArray* result = mono_array_new(mono_domain_get(), mono_get_single_class(), 10);
    if (!transform)
        return result;
    const Vector3f p = transform->GetPosition();
    const Quaternionf q = transform->GetRotation();
    const Vector3f s = transform->GetWorldScaleLossy();
    const float values[10] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z};
    for (int i = 0; i < 10; ++i)
        mono_array_set(result, float, i, values[i]);
    return result;
}

double ICall_VorelTests_SceneApiCalls_NativePositionNanoseconds(MonoObject* target, int32_t count)
{
    Transform* transform = ScriptingObjectToTransform(target);
    if (!transform || count <= 0)
        return 0.0;
    volatile float sink = 0.0f;
    const auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < count; ++i)
        sink = sink + transform->GetPosition().x;
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / count;
}

// The setters natively: 0..4 the engine's SetPosition, SetLocalPosition, SetRotation,
// SetLocalRotation and SetLocalScale; 5..9 the fast script calls' bodies for the same members.
double ICall_VorelTests_SceneApiCalls_NativeSetterNanoseconds(MonoObject* target, int32_t which, int32_t count)
{
    Transform* transform = ScriptingObjectToTransform(target);
    if (!transform || count <= 0 || which < 0 || which > 9)
        return 0.0;
    Vector3f v(1.0f, 2.0f, 3.0f), one = Vector3f::one;
    Quaternionf q = EulerToQuaternion(Vector3f(10.0f, 20.0f, 30.0f) * 0.017453294f);
    const auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < count; ++i)
        switch (which)
        {
        case 0: transform->SetPosition(v); break;
        case 1: transform->SetLocalPosition(v); break;
        case 2: transform->SetRotation(q); break;
        case 3: transform->SetLocalRotation(q); break;
        case 4: transform->SetLocalScale(one); break;
        case 5: ICall_VorelEngine_Transform_INTERNAL_set_position_Fast(target, &v); break;
        case 6: ICall_VorelEngine_Transform_INTERNAL_set_localPosition_Fast(target, &v); break;
        case 7: ICall_VorelEngine_Transform_INTERNAL_set_rotation_Fast(target, &q); break;
        case 8: ICall_VorelEngine_Transform_INTERNAL_set_localRotation_Fast(target, &q); break;
        default: ICall_VorelEngine_Transform_INTERNAL_set_localScale_Fast(target, &one); break;
        }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / count;
}

int32_t ICall_VorelTests_SceneApiCalls_ResourceTransformInstanceID()
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    return persistent ? persistent->InstanceIDFromPathAndLocalID("resources.assets", 4) : 0;
}

MonoObject* ICall_VorelTests_SceneApiCalls_HandleWithoutPointer(int32_t instanceID)
{
    // What deserializing a script field that references an object of another file gives: a handle
    // with the instance ID and no cached pointer.
    MonoObject* handle = NewScriptingObject(GetEngineScriptingClass("Transform", false));
    SetScriptingObjectInstanceID(handle, instanceID);
    return handle;
}

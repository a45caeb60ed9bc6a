// Bodies of the VorelEngine.Transform internal calls, and the raw fast calls in front of the pose
// accessors and of the component's transform and game object. A fast call finishes only when the
// handle's cached pointer is set and every slot that its body reads or notifies is resolved, so it
// never loads, locks, logs or makes a wrapper; otherwise it answers false and the regular call
// runs with its loading and its exceptions.

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <cstring>

namespace
{
Transform& TransformSelf(MonoObject* self) { return *ScriptingObjectToTransformOrThrow(self); }

// The transform behind a handle from its cached pointer only; null when the pointer is not set
// (the object must be found or loaded) or names another class. The exact class is tested before
// the derivation table.
template<class T>
[[gnu::always_inline]] inline T* CachedOnly(MonoObject* self)
{
    Object* cached = GetScriptingObjectCachedPtr(self);
    if (!cached)
        return nullptr;
    const int classID = cached->GetCachedClassID();
    return classID == T::kClassID || IsDerivedFromInRangeBase(classID, T::kClassID) ? static_cast<T*>(cached) : nullptr;
}

// rotation * (px, py, pz) as the managed body of that operator (Quaternion.Rotate) evaluates it:
// in the scripts' evaluation precision Real, each of its named float values rounded to float
// where the body stores it. The axis calls thus answer what the managed body would, bit for bit.
template<class Real>
[[gnu::always_inline]] inline Vector3f RotateAsScripts(const Quaternionf& q, float px, float py, float pz)
{
    auto product = [](float a, float b) { return float(Real(a) * Real(b)); };
    const float x2 = product(q.x, 2.0f), y2 = product(q.y, 2.0f), z2 = product(q.z, 2.0f);
    const float xx = product(q.x, x2), yy = product(q.y, y2), zz = product(q.z, z2);
    const float xy = product(q.x, y2), xz = product(q.x, z2), yz = product(q.y, z2);
    const float wx = product(q.w, x2), wy = product(q.w, y2), wz = product(q.w, z2);
    const Real one = 1, x = px, y = py, z = pz;
    return Vector3f(float((one - (Real(yy) + zz)) * x + (Real(xy) - wz) * y + (Real(xz) + wy) * z),
                    float((Real(xy) + wz) * x + (one - (Real(xx) + zz)) * y + (Real(yz) - wx) * z),
                    float((Real(xz) - wy) * x + (Real(yz) + wx) * y + (one - (Real(xx) + yy)) * z));
}

// Written in place: a Vector3f returned from a call leaves it packed through the stack in two
// stores that one wider load then reads back (a stalled load costing more than the arithmetic).
[[gnu::always_inline]] inline void AxisAsScripts(const Quaternionf& rotation, float x, float y, float z, Vector3f& axis)
{
    axis = IsScriptingSinglePrecisionForced() ? RotateAsScripts<float>(rotation, x, y, z) : RotateAsScripts<double>(rotation, x, y, z);
}

ScriptingMatrix4x4 ToScripting(const Matrix4x4f& m)
{
    ScriptingMatrix4x4 result;
    static_assert(sizeof(result) == sizeof(float) * 16, "the script matrix is sixteen floats");
    std::memcpy(&result, m.m_Data, sizeof(result));
    return result;
}
}

// ---- pose ----

void ICall_VorelEngine_Transform_INTERNAL_get_position(MonoObject* self, Vector3f* value) { *value = TransformSelf(self).GetPosition(); }
void ICall_VorelEngine_Transform_INTERNAL_set_position(MonoObject* self, Vector3f* value) { TransformSelf(self).SetPosition(*value); }
void ICall_VorelEngine_Transform_INTERNAL_get_localPosition(MonoObject* self, Vector3f* value)
{
    *value = TransformSelf(self).GetLocalPosition();
}
void ICall_VorelEngine_Transform_INTERNAL_set_localPosition(MonoObject* self, Vector3f* value) { TransformSelf(self).SetLocalPosition(*value); }
void ICall_VorelEngine_Transform_INTERNAL_get_localEulerAngles(MonoObject* self, Vector3f* value)
{
    *value = TransformSelf(self).GetLocalEulerAngles();
}
void ICall_VorelEngine_Transform_INTERNAL_set_localEulerAngles(MonoObject* self, Vector3f* value)
{
    TransformSelf(self).SetLocalEulerAngles(*value);
}
void ICall_VorelEngine_Transform_INTERNAL_get_rotation(MonoObject* self, Quaternionf* value) { *value = TransformSelf(self).GetRotation(); }
void ICall_VorelEngine_Transform_INTERNAL_set_rotation(MonoObject* self, Quaternionf* value) { TransformSelf(self).SetRotation(*value); }
void ICall_VorelEngine_Transform_INTERNAL_get_localRotation(MonoObject* self, Quaternionf* value)
{
    *value = TransformSelf(self).GetLocalRotation();
}
void ICall_VorelEngine_Transform_INTERNAL_set_localRotation(MonoObject* self, Quaternionf* value)
{
    TransformSelf(self).SetLocalRotation(*value);
}
void ICall_VorelEngine_Transform_INTERNAL_get_localScale(MonoObject* self, Vector3f* value) { *value = TransformSelf(self).GetLocalScale(); }
void ICall_VorelEngine_Transform_INTERNAL_set_localScale(MonoObject* self, Vector3f* value) { TransformSelf(self).SetLocalScale(*value); }
void ICall_VorelEngine_Transform_INTERNAL_get_lossyScale(MonoObject* self, Vector3f* value) { *value = TransformSelf(self).GetWorldScaleLossy(); }

// The axes right, up and forward: rotation * (x, y, z) of the world rotation.
void ICall_VorelEngine_Transform_INTERNAL_GetAxis(MonoObject* self, float x, float y, float z, Vector3f* value)
{
    AxisAsScripts(TransformSelf(self).GetRotation(), x, y, z, *value);
}

void ICall_VorelEngine_Transform_INTERNAL_get_worldToLocalMatrix(MonoObject* self, ScriptingMatrix4x4* value)
{
    *value = ToScripting(TransformSelf(self).GetWorldToLocalMatrix());
}

void ICall_VorelEngine_Transform_INTERNAL_get_localToWorldMatrix(MonoObject* self, ScriptingMatrix4x4* value)
{
    *value = ToScripting(TransformSelf(self).GetLocalToWorldMatrix());
}

// ---- fast pose calls ----

MonoBoolean ICall_VorelEngine_Transform_INTERNAL_get_position_Fast(MonoObject* self, Vector3f* value)
{
    Transform* transform = CachedOnly<Transform>(self);
    return transform && transform->GetPositionIfResolved(*value);
}

MonoBoolean ICall_VorelEngine_Transform_INTERNAL_set_position_Fast(MonoObject* self, Vector3f* value)
{
    Transform* transform = CachedOnly<Transform>(self);
    return transform && transform->SetPositionIfResolved(*value);
}

MonoBoolean ICall_VorelEngine_Transform_INTERNAL_get_localPosition_Fast(MonoObject* self, Vector3f* value)
{
    Transform* transform = CachedOnly<Transform>(self);
    if (!transform)
        return false;
    *value = transform->GetLocalPosition();
    return true;
}

MonoBoolean ICall_VorelEngine_Transform_INTERNAL_set_localPosition_Fast(MonoObject* self, Vector3f* value)
{
    Transform* transform = CachedOnly<Transform>(self);
    return transform && transform->SetLocalPositionIfResolved(*value);
}

MonoBoolean ICall_VorelEngine_Transform_INTERNAL_get_rotation_Fast(MonoObject* self, Quaternionf* value)
{
    Transform* transform = CachedOnly<Transform>(self);
    return transform && transform->GetRotationIfResolved(*value);
}

MonoBoolean ICall_VorelEngine_Transform_INTERNAL_set_rotation_Fast(MonoObject* self, Quaternionf* value)
{
    Transform* transform = CachedOnly<Transform>(self);
    return transform && transform->SetRotationIfResolved(*value);
}

MonoBoolean ICall_VorelEngine_Transform_INTERNAL_get_localRotation_Fast(MonoObject* self, Quaternionf* value)
{
    Transform* transform = CachedOnly<Transform>(self);
    if (!transform)
        return false;
    *value = transform->GetLocalRotation();
    return true;
}

MonoBoolean ICall_VorelEngine_Transform_INTERNAL_set_localRotation_Fast(MonoObject* self, Quaternionf* value)
{
    Transform* transform = CachedOnly<Transform>(self);
    return transform && transform->SetLocalRotationIfResolved(*value);
}

MonoBoolean ICall_VorelEngine_Transform_INTERNAL_get_localScale_Fast(MonoObject* self, Vector3f* value)
{
    Transform* transform = CachedOnly<Transform>(self);
    if (!transform)
        return false;
    *value = transform->GetLocalScale();
    return true;
}

MonoBoolean ICall_VorelEngine_Transform_INTERNAL_set_localScale_Fast(MonoObject* self, Vector3f* value)
{
    Transform* transform = CachedOnly<Transform>(self);
    return transform && transform->SetLocalScaleIfResolved(*value);
}

MonoBoolean ICall_VorelEngine_Transform_INTERNAL_GetAxis_Fast(MonoObject* self, float x, float y, float z, Vector3f* value)
{
    Transform* transform = CachedOnly<Transform>(self);
    Quaternionf rotation;
    if (!transform || !transform->GetRotationIfResolved(rotation))
        return false;
    AxisAsScripts(rotation, x, y, z, *value);
    return true;
}

// ---- fast component and game object accessors: only an existing wrapper is answered ----

MonoBoolean ICall_VorelEngine_Component_InternalGetTransform_Fast(MonoObject* self, MonoObject** result)
{
    Component* component = CachedOnly<Component>(self);
    if (!component)
        return false;
    ImmediatePtr<GameObject>& owner = component->GetGameObjectReference();
    GameObject* gameObject = owner.GetResolvedOrNull();
    if (!gameObject || gameObject->GetComponentCount() == 0)
        return false;
    const GameObject::ComponentPair& first = gameObject->GetComponentList()[0];
    Component* transform = first.first == ClassID::Transform ? first.second.GetResolvedOrNull() : nullptr;
    void* wrapper = transform ? transform->GetCachedScriptingObject() : nullptr;
    if (!wrapper)
        return false;
    *result = static_cast<MonoObject*>(wrapper);
    return true;
}

MonoBoolean ICall_VorelEngine_Component_InternalGetGameObject_Fast(MonoObject* self, MonoObject** result)
{
    Component* component = CachedOnly<Component>(self);
    if (!component)
        return false;
    GameObject* gameObject = component->GetGameObjectReference().GetResolvedOrNull();
    void* wrapper = gameObject ? gameObject->GetCachedScriptingObject() : nullptr;
    if (!wrapper)
        return false;
    *result = static_cast<MonoObject*>(wrapper);
    return true;
}

MonoBoolean ICall_VorelEngine_GameObject_get_transform_Fast(MonoObject* self, MonoObject** result)
{
    GameObject* gameObject = CachedOnly<GameObject>(self);
    if (!gameObject || gameObject->GetComponentCount() == 0)
        return false;
    const GameObject::ComponentPair& first = gameObject->GetComponentList()[0];
    Component* transform = first.first == ClassID::Transform ? first.second.GetResolvedOrNull() : nullptr;
    void* wrapper = transform ? transform->GetCachedScriptingObject() : nullptr;
    if (!wrapper)
        return false;
    *result = static_cast<MonoObject*>(wrapper);
    return true;
}

// ---- hierarchy ----

MonoObject* ICall_VorelEngine_Transform_get_parent(MonoObject* self)
{
    return ObjectToManagedWrapperForComponent(Transform::GetParentResolved(TransformSelf(self)));
}

void ICall_VorelEngine_Transform_set_parent(MonoObject* self, MonoObject* parent)
{
    Transform& transform = TransformSelf(self);
    transform.SetParent(ScriptingObjectToTransform(parent));
}

MonoObject* ICall_VorelEngine_Transform_get_root(MonoObject* self) { return ObjectToManagedWrapperForComponent(&TransformSelf(self).GetRoot()); }

int32_t ICall_VorelEngine_Transform_get_childCount(MonoObject* self) { return TransformSelf(self).GetChildrenCount(); }

void ICall_VorelEngine_Transform_DetachChildren(MonoObject* self)
{
    // The first child is given no parent until none is left; when a re-parenting is refused (the
    // child is being destroyed, a parent is being activated) the loop ends with that child in place.
    Transform& transform = TransformSelf(self);
    while (transform.GetChildrenCount() > 0)
    {
        const int before = transform.GetChildrenCount();
        Transform* child = Transform::GetChildResolved(transform, 0);
        if (child)
            child->SetParent(nullptr);
        if (transform.GetChildrenCount() == before)
            break;
    }
}

void ICall_VorelEngine_Transform_SetAsFirstSibling(MonoObject* self) { TransformSelf(self).SetAsFirstSibling(); }
void ICall_VorelEngine_Transform_SetAsLastSibling(MonoObject* self) { TransformSelf(self).SetAsLastSibling(); }
void ICall_VorelEngine_Transform_SetSiblingIndex(MonoObject* self, int32_t index) { TransformSelf(self).SetSiblingIndex(index); }
int32_t ICall_VorelEngine_Transform_GetSiblingIndex(MonoObject* self) { return TransformSelf(self).GetSiblingIndex(); }

MonoObject* ICall_VorelEngine_Transform_Find(MonoObject* self, MonoString* name)
{
    Transform& transform = TransformSelf(self);
    const ICallString path(name);
    return ObjectToManagedWrapperForComponent(transform.FindByPath(path.c_str()));
}

MonoBoolean ICall_VorelEngine_Transform_IsChildOf(MonoObject* self, MonoObject* parent)
{
    Transform& transform = TransformSelf(self);
    return transform.IsChildOf(*ScriptingObjectToTransformOrThrow(parent));
}

MonoBoolean ICall_VorelEngine_Transform_get_hasChanged(MonoObject* self) { return TransformSelf(self).GetHasChanged(); }
// The flag of a transform whose handle's pointer is set; false (unanswered) otherwise.
MonoBoolean ICall_VorelEngine_Transform_get_hasChanged_Fast(MonoObject* self, MonoBoolean* value)
{
    Transform* transform = CachedOnly<Transform>(self);
    if (!transform)
        return false;
    *value = transform->GetHasChanged() ? 1 : 0;
    return true;
}
void ICall_VorelEngine_Transform_set_hasChanged(MonoObject* self, MonoBoolean value) { TransformSelf(self).SetHasChanged(value != 0); }

// ---- rotations and directions ----

void ICall_VorelEngine_Transform_INTERNAL_CALL_RotateAroundInternal(MonoObject* self, Vector3f* axis, float angle)
{
    TransformSelf(self).RotateAround(*axis, angle);
}

void ICall_VorelEngine_Transform_INTERNAL_CALL_RotateAround(MonoObject* self, Vector3f* axis, float angle)
{
    TransformSelf(self).RotateAround(*axis, angle);
}

void ICall_VorelEngine_Transform_INTERNAL_CALL_RotateAroundLocal(MonoObject* self, Vector3f* axis, float angle)
{
    TransformSelf(self).RotateAroundLocal(*axis, angle);
}

void ICall_VorelEngine_Transform_INTERNAL_CALL_LookAt(MonoObject* self, Vector3f* worldPosition, Vector3f* worldUp)
{
    Transform& transform = TransformSelf(self);
    Vector3f direction = *worldPosition - transform.GetPosition();
    Quaternionf rotation = Quaternionf::identity;
    if (LookRotationToQuaternion(direction, *worldUp, rotation))
    {
        transform.SetRotation(rotation);
        return;
    }
    const float length = Magnitude(direction);
    if (length <= 1e-05f)
        return;
    direction /= length;
    Matrix3x3f fromTo;
    fromTo.SetFromToRotation(Vector3f(0.0f, 0.0f, 1.0f), direction);
    MatrixToQuaternion(fromTo, rotation);
    transform.SetRotation(rotation);
}

Vector3f ICall_VorelEngine_Transform_INTERNAL_CALL_TransformDirection(MonoObject* self, Vector3f* direction)
{
    return TransformSelf(self).TransformDirection(*direction);
}

Vector3f ICall_VorelEngine_Transform_INTERNAL_CALL_InverseTransformDirection(MonoObject* self, Vector3f* direction)
{
    return TransformSelf(self).InverseTransformDirection(*direction);
}

Vector3f ICall_VorelEngine_Transform_INTERNAL_CALL_TransformPoint(MonoObject* self, Vector3f* position)
{
    return TransformSelf(self).TransformPoint(*position);
}

Vector3f ICall_VorelEngine_Transform_INTERNAL_CALL_InverseTransformPoint(MonoObject* self, Vector3f* position)
{
    return TransformSelf(self).InverseTransformPoint(*position);
}

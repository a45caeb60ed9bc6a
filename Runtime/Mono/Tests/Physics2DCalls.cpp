// Bodies of VorelTests.Physics2DCalls: 2D scenes made natively (boxes with rigidbodies, edge
// floors), trigger switches, the scripts' view of colliders and rigidbodies, and fixed steps.

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include "ICallPrototypes.gen.h"


namespace
{
template<class T>
T* AddNew(GameObject& go)
{
    T* component = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    component->Reset();
    go.AddComponentInternal(*component);
    return component;
}

GameObject* NewObjectAt(MonoString* name, float x, float y)
{
    GameObject* go = GameObject::Internal_CreateGameObject(ScriptingStringToUTF8(name).c_str());
    go->GetTransformPtr()->SetPosition(Vector3f(x, y, 0));
    return go;
}

Collider2D* FirstCollider(MonoObject* gameObject)
{
    GameObject* go = ScriptingObjectTo<GameObject>(gameObject);
    return go ? go->QueryComponent<Collider2D>() : nullptr;
}
}

MonoObject* ICall_VorelTests_Physics2DCalls_NewBox(MonoString* name, float x, float y)
{
    GameObject* go = NewObjectAt(name, x, y);
    AddNew<Rigidbody2D>(*go);
    AddNew<BoxCollider2D>(*go);
    return ObjectToManagedWrapper(go);
}

MonoObject* ICall_VorelTests_Physics2DCalls_NewFloor(MonoString* name, float x, float y)
{
    GameObject* go = NewObjectAt(name, x, y);
    const Vector2f points[2] = {Vector2f(-5, 0), Vector2f(5, 0)};
    AddNew<EdgeCollider2D>(*go)->SetPoints(points, 2);
    return ObjectToManagedWrapper(go);
}

void ICall_VorelTests_Physics2DCalls_SetTrigger(MonoObject* gameObject, MonoBoolean trigger)
{
    if (Collider2D* collider = FirstCollider(gameObject))
        collider->SetIsTrigger(trigger != 0);
}

MonoObject* ICall_VorelTests_Physics2DCalls_ColliderOf(MonoObject* gameObject)
{
    return ObjectToManagedWrapper(FirstCollider(gameObject));
}

MonoObject* ICall_VorelTests_Physics2DCalls_RigidbodyOf(MonoObject* gameObject)
{
    GameObject* go = ScriptingObjectTo<GameObject>(gameObject);
    return ObjectToManagedWrapper(go ? go->QueryComponent<Rigidbody2D>() : nullptr);
}

MonoBoolean ICall_VorelTests_Physics2DCalls_FixedSteps(int32_t count)
{
    Physics2DManager* manager = GetPhysics2DManager();
    if (!manager)
        return false;
    for (int32_t i = 0; i < count; ++i)
        manager->FixedUpdate();
    return true;
}

void ICall_VorelTests_Physics2DCalls_Place(MonoObject* gameObject, float x, float y)
{
    GameObject* go = ScriptingObjectTo<GameObject>(gameObject);
    if (!go)
        return;
    go->GetTransformPtr()->SetPosition(Vector3f(x, y, 0));
    if (Rigidbody2D* body = go->QueryComponent<Rigidbody2D>())
        body->SetVelocity(Vector2f(0, 0));
}

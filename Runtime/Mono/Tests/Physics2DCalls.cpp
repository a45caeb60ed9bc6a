// Bodies of VorelTests.Physics2DCalls: 2D scenes made natively (boxes with rigidbodies, edge
// floors), trigger switches, the scripts' view of colliders and rigidbodies, and fixed steps.

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DContacts.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/ScriptBindings/Physics2DBindings.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

#include "ICallPrototypes.gen.h"


// The script API's bodies, called with raw bool bytes.
void ICall_VorelEngine_Rigidbody2D_set_isKinematic(MonoObject* self, MonoBoolean value);
void ICall_VorelEngine_Rigidbody2D_set_fixedAngle(MonoObject* self, MonoBoolean value);
void ICall_VorelEngine_Rigidbody2D_set_simulated(MonoObject* self, MonoBoolean value);
void ICall_VorelEngine_Physics2D_set_raycastsHitTriggers(MonoBoolean value);
void ICall_VorelEngine_Physics2D_IgnoreCollision(MonoObject* collider1, MonoObject* collider2, MonoBoolean ignore);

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

MonoObject* ICall_VorelTests_Physics2DCalls_AddBoxCollider(MonoObject* gameObject, float width, float height)
{
    GameObject* go = ScriptingObjectTo<GameObject>(gameObject);
    if (!go)
        return nullptr;
    BoxCollider2D* box = AddNew<BoxCollider2D>(*go);
    box->SetSize(Vector2f(width, height));
    return ObjectToManagedWrapper(box);
}

MonoObject* ICall_VorelTests_Physics2DCalls_AddCircleCollider(MonoObject* gameObject, float radius)
{
    GameObject* go = ScriptingObjectTo<GameObject>(gameObject);
    if (!go)
        return nullptr;
    CircleCollider2D* circle = AddNew<CircleCollider2D>(*go);
    circle->SetRadius(radius);
    return ObjectToManagedWrapper(circle);
}

MonoString* ICall_VorelTests_Physics2DCalls_LastQueryCall() { return StdStringToScriptingString(GetLastPhysics2DQueryArguments().call); }

void ICall_VorelTests_Physics2DCalls_LastQueryArguments(int32_t* layerMask, float* minDepth, float* maxDepth, float* distance,
                                                        int32_t* capacity)
{
    const Physics2DQueryArguments& last = GetLastPhysics2DQueryArguments();
    *layerMask = last.layerMask;
    *minDepth = last.minDepth;
    *maxDepth = last.maxDepth;
    *distance = last.distance;
    *capacity = int32_t(last.capacity);
}

double ICall_VorelTests_Physics2DCalls_NativeRaycastNanoseconds(Vector2f origin, Vector2f direction, float distance, int32_t capacity,
                                                                int32_t count)
{
    Physics2DManager* manager = GetPhysics2DManager();
    if (!manager || count <= 0 || capacity <= 0)
        return 0;
    std::vector<Raycast2DHit> hits(static_cast<size_t>(capacity));
    volatile int found = 0;
    const float inf = std::numeric_limits<float>::infinity();
    double best = std::numeric_limits<double>::max();
    for (int round = 0; round < 5; ++round)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < count; ++i)
            found = found + manager->Raycast(origin, direction, distance, ~0u, -inf, inf, hits.data(), capacity);
        const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count() / count);
    }
    return best;
}

void ICall_VorelTests_Physics2DCalls_SetBoolsRaw(MonoObject* body, MonoObject* a, MonoObject* b, int32_t raw)
{
    const MonoBoolean value = MonoBoolean(raw);
    ICall_VorelEngine_Rigidbody2D_set_isKinematic(body, value);
    ICall_VorelEngine_Rigidbody2D_set_fixedAngle(body, value);
    ICall_VorelEngine_Rigidbody2D_set_simulated(body, value);
    ICall_VorelEngine_Physics2D_set_raycastsHitTriggers(value);
    ICall_VorelEngine_Physics2D_IgnoreCollision(a, b, value);
}

// The contact report of the last fixed step delivered again rounds times (every touching pair
// stays and gets its OnCollisionStay2D again); the best nanoseconds of one report.
double ICall_VorelTests_Physics2DCalls_ReportContactsNanoseconds(int32_t rounds)
{
    CollisionListener2D* listener = GetCollisionListener2D();
    if (!listener || rounds <= 0)
        return 0;
    double best = std::numeric_limits<double>::max();
    for (int32_t round = 0; round < rounds; ++round)
    {
        const auto start = std::chrono::steady_clock::now();
        listener->ReportContacts();
        const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

// Bodies of the VorelEngine.Physics calls over the physics manager of slot 9: the settings and the
// scene queries. Without a manager the getters answer what the manager answers without a kit, the
// setters do nothing and the queries hit nothing. Main thread only.

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/ScriptBindings/PhysicsScriptingHits.h"

#include "ICallPrototypes.gen.h"

namespace
{
template<class Read, class Fallback>
auto ReadPhysics(Read read, Fallback fallback) -> decltype(fallback)
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager ? read(*manager) : fallback;
}

template<class Write>
void WritePhysics(Write write)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        write(*manager);
}
}

void ICall_VorelEngine_Physics_INTERNAL_get_gravity(Vector3f* value)
{
    *value = ReadPhysics([](const PhysicsManager& m) { return m.GetGravity(); }, Vector3f(0, -9.81f, 0));
}
void ICall_VorelEngine_Physics_INTERNAL_set_gravity(Vector3f* value)
{
    WritePhysics([&](PhysicsManager& m) { m.SetGravity(*value); });
}

float ICall_VorelEngine_Physics_get_minPenetrationForPenalty()
{
    return ReadPhysics([](const PhysicsManager& m) { return m.GetMinPenetrationForPenalty(); },
                       PhysicsManager::kNoKitMinPenetration);
}
void ICall_VorelEngine_Physics_set_minPenetrationForPenalty(float value)
{
    WritePhysics([=](PhysicsManager& m) { m.SetMinPenetrationForPenalty(value); });
}

float ICall_VorelEngine_Physics_get_bounceThreshold()
{
    return ReadPhysics([](const PhysicsManager& m) { return m.GetBounceThreshold(); }, PhysicsManager::kNoKitBounceThreshold);
}
void ICall_VorelEngine_Physics_set_bounceThreshold(float value)
{
    WritePhysics([=](PhysicsManager& m) { m.SetBounceThreshold(value); });
}

float ICall_VorelEngine_Physics_get_sleepVelocity()
{
    return ReadPhysics([](const PhysicsManager& m) { return m.GetSleepVelocity(); }, PhysicsManager::kNoKitSleepVelocity);
}
void ICall_VorelEngine_Physics_set_sleepVelocity(float value)
{
    WritePhysics([=](PhysicsManager& m) { m.SetSleepVelocity(value); });
}

float ICall_VorelEngine_Physics_get_sleepAngularVelocity()
{
    return ReadPhysics([](const PhysicsManager& m) { return m.GetSleepAngularVelocity(); },
                       PhysicsManager::kNoKitSleepAngularVelocity);
}
void ICall_VorelEngine_Physics_set_sleepAngularVelocity(float value)
{
    WritePhysics([=](PhysicsManager& m) { m.SetSleepAngularVelocity(value); });
}

float ICall_VorelEngine_Physics_get_maxAngularVelocity()
{
    return ReadPhysics([](const PhysicsManager& m) { return m.GetMaxAngularVelocity(); },
                       PhysicsManager::kNoKitMaxAngularVelocity);
}
void ICall_VorelEngine_Physics_set_maxAngularVelocity(float value)
{
    WritePhysics([=](PhysicsManager& m) { m.SetMaxAngularVelocity(value); });
}

int32_t ICall_VorelEngine_Physics_get_solverIterationCount()
{
    return ReadPhysics([](const PhysicsManager& m) { return int32_t(m.GetSolverIterationCount()); },
                       int32_t(PhysicsManager::kDefaultSolverIterations));
}
void ICall_VorelEngine_Physics_set_solverIterationCount(int32_t value)
{
    WritePhysics([=](PhysicsManager& m) { m.SetSolverIterationCount(value); });
}

// The penalty force has no kit counterpart: it reads 0 and setting it does nothing.
float ICall_VorelEngine_Physics_get_penetrationPenaltyForce() { return 0.0f; }
void ICall_VorelEngine_Physics_set_penetrationPenaltyForce(float) {}

void ICall_VorelEngine_Physics_IgnoreLayerCollision(int32_t layer1, int32_t layer2, MonoBoolean ignore)
{
    WritePhysics([=](PhysicsManager& m) { m.IgnoreLayerCollision(layer1, layer2, ignore != 0); });
}

MonoBoolean ICall_VorelEngine_Physics_GetIgnoreLayerCollision(int32_t layer1, int32_t layer2)
{
    return ReadPhysics([=](const PhysicsManager& m) { return m.GetIgnoreLayerCollision(layer1, layer2); }, false);
}

// Queries ------------------------------------------------------------------------------------------
// Directions are normalised here; a direction of length 1e-5 or less (or not finite) hits nothing
// and queries nothing.

namespace
{
PhysicsManager* QueryManager(const Vector3f& direction, Vector3f& unit)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager && NormalizeCastDirection(direction, unit) ? manager : nullptr;
}

ScriptingArrayPtr EmptyHits() { return RaycastHitsToScriptArray(std::vector<RaycastHit>()); }
}

MonoBoolean ICall_VorelEngine_Physics_INTERNAL_CALL_Internal_Raycast(Vector3f* origin, Vector3f* direction, ScriptingRaycastHit* hitInfo,
                                                                    float distance, int32_t layermask)
{
    StoreScriptingReference(&hitInfo->m_Collider, nullptr);
    Vector3f unit;
    PhysicsManager* manager = QueryManager(*direction, unit);
    RaycastHit hit;
    if (!manager || !manager->Raycast(Ray(*origin, unit), distance, hit, uint32_t(layermask)))
        return false;
    WriteScriptingRaycastHit(hit, ObjectToManagedWrapper(hit.collider), *hitInfo);
    return true;
}

MonoBoolean ICall_VorelEngine_Physics_INTERNAL_CALL_Internal_CapsuleCast(Vector3f* point1, Vector3f* point2, float radius,
                                                                        Vector3f* direction, ScriptingRaycastHit* hitInfo,
                                                                        float distance, int32_t layermask)
{
    StoreScriptingReference(&hitInfo->m_Collider, nullptr);
    Vector3f unit;
    PhysicsManager* manager = QueryManager(*direction, unit);
    RaycastHit hit;
    if (!manager || !manager->CapsuleCast(*point1, *point2, radius, unit, distance, hit, uint32_t(layermask)))
        return false;
    WriteScriptingRaycastHit(hit, ObjectToManagedWrapper(hit.collider), *hitInfo);
    return true;
}

MonoBoolean ICall_VorelEngine_Physics_INTERNAL_CALL_Internal_RaycastTest(Vector3f* origin, Vector3f* direction, float distance,
                                                                        int32_t layermask)
{
    Vector3f unit;
    PhysicsManager* manager = QueryManager(*direction, unit);
    return manager && manager->RaycastTest(Ray(*origin, unit), distance, uint32_t(layermask));
}

MonoArray* ICall_VorelEngine_Physics_INTERNAL_CALL_RaycastAll(Vector3f* origin, Vector3f* direction, float distance, int32_t layermask)
{
    Vector3f unit;
    PhysicsManager* manager = QueryManager(*direction, unit);
    if (!manager)
        return EmptyHits();
    return RaycastHitsToScriptArray(manager->RaycastAll(Ray(*origin, unit), distance, uint32_t(layermask)));
}

MonoArray* ICall_VorelEngine_Physics_INTERNAL_CALL_OverlapSphere(Vector3f* position, float radius, int32_t layerMask)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    static const std::vector<Collider*> kNone;
    const std::vector<Collider*>& colliders = manager ? manager->OverlapSphere(*position, radius, uint32_t(layerMask)) : kNone;
    MonoArray* array = NewScriptingArray(GetCommonScriptingClass(kCommonCollider), colliders.size());
    for (size_t i = 0; i < colliders.size(); ++i)
        SetScriptingArrayElement(array, i, ObjectToManagedWrapper(colliders[i]));
    return array;
}

MonoArray* ICall_VorelEngine_Physics_INTERNAL_CALL_CapsuleCastAll(Vector3f* point1, Vector3f* point2, float radius, Vector3f* direction,
                                                                  float distance, int32_t layermask)
{
    Vector3f unit;
    PhysicsManager* manager = QueryManager(*direction, unit);
    if (!manager)
        return EmptyHits();
    return RaycastHitsToScriptArray(manager->CapsuleCastAll(*point1, *point2, radius, unit, distance, uint32_t(layermask)));
}

MonoBoolean ICall_VorelEngine_Physics_INTERNAL_CALL_CheckSphere(Vector3f* position, float radius, int32_t layerMask)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager && manager->CheckSphere(*position, radius, uint32_t(layerMask));
}

MonoBoolean ICall_VorelEngine_Physics_INTERNAL_CALL_CheckCapsule(Vector3f* start, Vector3f* end, float radius, int32_t layermask)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager && manager->CheckCapsule(*start, *end, radius, uint32_t(layermask));
}

void ICall_VorelEngine_Physics_IgnoreCollision(MonoObject* collider1, MonoObject* collider2, MonoBoolean ignore)
{
    Collider& a = *ScriptingObjectToColliderOrThrow(collider1);
    Collider& b = *ScriptingObjectToColliderOrThrow(collider2);
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->IgnoreCollision(a, b, ignore != 0);
}

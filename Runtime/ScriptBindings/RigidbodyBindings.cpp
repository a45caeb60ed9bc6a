// Bodies of the VorelEngine.Rigidbody calls. The body a call belongs to goes through the throwing
// conversion (NullReferenceException for a null or destroyed rigidbody). Vectors and rotations
// travel by reference. Main thread only.

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/ScriptBindings/PhysicsScriptingHits.h"

#include "ICallPrototypes.gen.h"

namespace
{
Rigidbody& BodySelf(MonoObject* self) { return *ScriptingObjectToRigidbodyOrThrow(self); }
}

void ICall_VorelEngine_Rigidbody_INTERNAL_get_velocity(MonoObject* self, Vector3f* value) { *value = BodySelf(self).GetVelocity(); }
void ICall_VorelEngine_Rigidbody_INTERNAL_set_velocity(MonoObject* self, Vector3f* value) { BodySelf(self).SetVelocity(*value); }
void ICall_VorelEngine_Rigidbody_INTERNAL_get_angularVelocity(MonoObject* self, Vector3f* value) { *value = BodySelf(self).GetAngularVelocity(); }
void ICall_VorelEngine_Rigidbody_INTERNAL_set_angularVelocity(MonoObject* self, Vector3f* value) { BodySelf(self).SetAngularVelocity(*value); }
float ICall_VorelEngine_Rigidbody_get_drag(MonoObject* self) { return BodySelf(self).GetDrag(); }
void ICall_VorelEngine_Rigidbody_set_drag(MonoObject* self, float value) { BodySelf(self).SetDrag(value); }
float ICall_VorelEngine_Rigidbody_get_angularDrag(MonoObject* self) { return BodySelf(self).GetAngularDrag(); }
void ICall_VorelEngine_Rigidbody_set_angularDrag(MonoObject* self, float value) { BodySelf(self).SetAngularDrag(value); }
float ICall_VorelEngine_Rigidbody_get_mass(MonoObject* self) { return BodySelf(self).GetMass(); }
void ICall_VorelEngine_Rigidbody_set_mass(MonoObject* self, float value) { BodySelf(self).SetMass(value); }
void ICall_VorelEngine_Rigidbody_INTERNAL_CALL_SetDensity(MonoObject* self, float density) { BodySelf(self).SetDensity(density); }
MonoBoolean ICall_VorelEngine_Rigidbody_get_useGravity(MonoObject* self) { return BodySelf(self).GetUseGravity(); }
void ICall_VorelEngine_Rigidbody_set_useGravity(MonoObject* self, MonoBoolean value) { BodySelf(self).SetUseGravity(value != 0); }
MonoBoolean ICall_VorelEngine_Rigidbody_get_isKinematic(MonoObject* self) { return BodySelf(self).GetIsKinematic(); }
void ICall_VorelEngine_Rigidbody_set_isKinematic(MonoObject* self, MonoBoolean value) { BodySelf(self).SetIsKinematic(value != 0); }
MonoBoolean ICall_VorelEngine_Rigidbody_get_freezeRotation(MonoObject* self) { return BodySelf(self).GetFreezeRotation(); }
void ICall_VorelEngine_Rigidbody_set_freezeRotation(MonoObject* self, MonoBoolean value) { BodySelf(self).SetFreezeRotation(value != 0); }
int32_t ICall_VorelEngine_Rigidbody_get_constraints(MonoObject* self) { return BodySelf(self).GetConstraints(); }
void ICall_VorelEngine_Rigidbody_set_constraints(MonoObject* self, int32_t value) { BodySelf(self).SetConstraints(value); }
int32_t ICall_VorelEngine_Rigidbody_get_collisionDetectionMode(MonoObject* self) { return BodySelf(self).GetCollisionDetectionMode(); }
void ICall_VorelEngine_Rigidbody_set_collisionDetectionMode(MonoObject* self, int32_t value) { BodySelf(self).SetCollisionDetectionMode(value); }

void ICall_VorelEngine_Rigidbody_INTERNAL_CALL_AddForce(MonoObject* self, Vector3f* force, int32_t mode) { BodySelf(self).AddForce(*force, mode); }
void ICall_VorelEngine_Rigidbody_INTERNAL_CALL_AddRelativeForce(MonoObject* self, Vector3f* force, int32_t mode)
{
    BodySelf(self).AddRelativeForce(*force, mode);
}
void ICall_VorelEngine_Rigidbody_INTERNAL_CALL_AddTorque(MonoObject* self, Vector3f* torque, int32_t mode) { BodySelf(self).AddTorque(*torque, mode); }
void ICall_VorelEngine_Rigidbody_INTERNAL_CALL_AddRelativeTorque(MonoObject* self, Vector3f* torque, int32_t mode)
{
    BodySelf(self).AddRelativeTorque(*torque, mode);
}
void ICall_VorelEngine_Rigidbody_INTERNAL_CALL_AddForceAtPosition(MonoObject* self, Vector3f* force, Vector3f* position, int32_t mode)
{
    BodySelf(self).AddForceAtPosition(*force, *position, mode);
}
void ICall_VorelEngine_Rigidbody_INTERNAL_CALL_AddExplosionForce(MonoObject* self, float explosionForce, Vector3f* explosionPosition,
                                                                 float explosionRadius, float upwardsModifier, int32_t mode)
{
    BodySelf(self).AddExplosionForce(explosionForce, *explosionPosition, explosionRadius, upwardsModifier, mode);
}

Vector3f ICall_VorelEngine_Rigidbody_INTERNAL_CALL_ClosestPointOnBounds(MonoObject* self, Vector3f* position)
{
    Vector3f closest(0, 0, 0);
    float sqrDistance;
    BodySelf(self).ClosestPointOnBounds(*position, closest, sqrDistance);
    return closest;
}
Vector3f ICall_VorelEngine_Rigidbody_INTERNAL_CALL_GetRelativePointVelocity(MonoObject* self, Vector3f* relativePoint)
{
    return BodySelf(self).GetRelativePointVelocity(*relativePoint);
}
Vector3f ICall_VorelEngine_Rigidbody_INTERNAL_CALL_GetPointVelocity(MonoObject* self, Vector3f* worldPoint)
{
    return BodySelf(self).GetPointVelocity(*worldPoint);
}

void ICall_VorelEngine_Rigidbody_INTERNAL_get_centerOfMass(MonoObject* self, Vector3f* value) { *value = BodySelf(self).GetCenterOfMass(); }
void ICall_VorelEngine_Rigidbody_INTERNAL_set_centerOfMass(MonoObject* self, Vector3f* value) { BodySelf(self).SetCenterOfMass(*value); }
void ICall_VorelEngine_Rigidbody_INTERNAL_get_worldCenterOfMass(MonoObject* self, Vector3f* value)
{
    *value = BodySelf(self).GetWorldCenterOfMass();
}
void ICall_VorelEngine_Rigidbody_INTERNAL_get_inertiaTensorRotation(MonoObject* self, Quaternionf* value)
{
    *value = BodySelf(self).GetInertiaTensorRotation();
}
void ICall_VorelEngine_Rigidbody_INTERNAL_set_inertiaTensorRotation(MonoObject* self, Quaternionf* value)
{
    BodySelf(self).SetInertiaTensorRotation(*value);
}
void ICall_VorelEngine_Rigidbody_INTERNAL_get_inertiaTensor(MonoObject* self, Vector3f* value) { *value = BodySelf(self).GetInertiaTensor(); }
void ICall_VorelEngine_Rigidbody_INTERNAL_set_inertiaTensor(MonoObject* self, Vector3f* value) { BodySelf(self).SetInertiaTensor(*value); }

MonoBoolean ICall_VorelEngine_Rigidbody_get_detectCollisions(MonoObject* self) { return BodySelf(self).GetDetectCollisions(); }
void ICall_VorelEngine_Rigidbody_set_detectCollisions(MonoObject* self, MonoBoolean value) { BodySelf(self).SetDetectCollisions(value != 0); }
MonoBoolean ICall_VorelEngine_Rigidbody_get_useConeFriction(MonoObject* self) { return BodySelf(self).GetUseConeFriction(); }
void ICall_VorelEngine_Rigidbody_set_useConeFriction(MonoObject* self, MonoBoolean value) { BodySelf(self).SetUseConeFriction(value != 0); }

void ICall_VorelEngine_Rigidbody_INTERNAL_get_position(MonoObject* self, Vector3f* value) { *value = BodySelf(self).GetPosition(); }
void ICall_VorelEngine_Rigidbody_INTERNAL_set_position(MonoObject* self, Vector3f* value) { BodySelf(self).SetPosition(*value); }
void ICall_VorelEngine_Rigidbody_INTERNAL_get_rotation(MonoObject* self, Quaternionf* value) { *value = BodySelf(self).GetRotation(); }
void ICall_VorelEngine_Rigidbody_INTERNAL_set_rotation(MonoObject* self, Quaternionf* value) { BodySelf(self).SetRotation(*value); }
void ICall_VorelEngine_Rigidbody_INTERNAL_CALL_MovePosition(MonoObject* self, Vector3f* position) { BodySelf(self).MovePosition(*position); }
void ICall_VorelEngine_Rigidbody_INTERNAL_CALL_MoveRotation(MonoObject* self, Quaternionf* rot) { BodySelf(self).MoveRotation(*rot); }
int32_t ICall_VorelEngine_Rigidbody_get_interpolation(MonoObject* self) { return BodySelf(self).GetInterpolation(); }
void ICall_VorelEngine_Rigidbody_set_interpolation(MonoObject* self, int32_t value) { BodySelf(self).SetInterpolation(value); }

void ICall_VorelEngine_Rigidbody_INTERNAL_CALL_Sleep(MonoObject* self) { BodySelf(self).Sleep(); }
MonoBoolean ICall_VorelEngine_Rigidbody_INTERNAL_CALL_IsSleeping(MonoObject* self) { return BodySelf(self).IsSleeping(); }
void ICall_VorelEngine_Rigidbody_INTERNAL_CALL_WakeUp(MonoObject* self) { BodySelf(self).WakeUp(); }

int32_t ICall_VorelEngine_Rigidbody_get_solverIterationCount(MonoObject* self) { return BodySelf(self).GetSolverIterationCount(); }
void ICall_VorelEngine_Rigidbody_set_solverIterationCount(MonoObject* self, int32_t value) { BodySelf(self).SetSolverIterationCount(value); }
float ICall_VorelEngine_Rigidbody_get_sleepVelocity(MonoObject* self) { return BodySelf(self).GetSleepVelocity(); }
void ICall_VorelEngine_Rigidbody_set_sleepVelocity(MonoObject* self, float value) { BodySelf(self).SetSleepVelocity(value); }
float ICall_VorelEngine_Rigidbody_get_sleepAngularVelocity(MonoObject* self) { return BodySelf(self).GetSleepAngularVelocity(); }
void ICall_VorelEngine_Rigidbody_set_sleepAngularVelocity(MonoObject* self, float value) { BodySelf(self).SetSleepAngularVelocity(value); }
float ICall_VorelEngine_Rigidbody_get_maxAngularVelocity(MonoObject* self) { return BodySelf(self).GetMaxAngularVelocity(); }
void ICall_VorelEngine_Rigidbody_set_maxAngularVelocity(MonoObject* self, float value) { BodySelf(self).SetMaxAngularVelocity(value); }

MonoBoolean ICall_VorelEngine_Rigidbody_INTERNAL_CALL_SweepTest(MonoObject* self, Vector3f* direction, ScriptingRaycastHit* hitInfo,
                                                                float distance)
{
    Rigidbody& body = BodySelf(self);
    StoreScriptingReference(&hitInfo->m_Collider, nullptr);
    Vector3f unit;
    if (!NormalizeCastDirection(*direction, unit))
        return false;
    RaycastHit hit;
    if (!body.SweepTest(unit, distance, hit))
        return false;
    WriteScriptingRaycastHit(hit, ObjectToManagedWrapper(hit.collider), *hitInfo);
    return true;
}

MonoArray* ICall_VorelEngine_Rigidbody_INTERNAL_CALL_SweepTestAll(MonoObject* self, Vector3f* direction, float distance)
{
    Rigidbody& body = BodySelf(self);
    Vector3f unit;
    if (!NormalizeCastDirection(*direction, unit))
        return RaycastHitsToScriptArray(std::vector<RaycastHit>());
    return RaycastHitsToScriptArray(body.SweepTestAll(unit, distance));
}

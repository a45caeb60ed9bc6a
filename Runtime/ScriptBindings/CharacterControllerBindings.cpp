// Bodies of the VorelEngine.CharacterController, WheelCollider and RaycastCollider calls. The
// component a call belongs to goes through the throwing conversion (NullReferenceException for a
// null or destroyed one). Main thread only.

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/RaycastCollider.h"
#include "Runtime/Physics/WheelCollider.h"

#include "ICallPrototypes.gen.h"

namespace
{
CharacterController& ControllerSelf(MonoObject* self) { return *ScriptingObjectToCharacterControllerOrThrow(self); }
WheelCollider& WheelSelf(MonoObject* self) { return *ScriptingObjectToWheelColliderOrThrow(self); }
RaycastCollider& RaySelf(MonoObject* self) { return *ScriptingObjectToRaycastColliderOrThrow(self); }

static_assert(sizeof(ScriptingJointSpring) == sizeof(JointSpring), "JointSpring crosses as ScriptingJointSpring");
static_assert(sizeof(ScriptingWheelFrictionCurve) == sizeof(WheelFrictionCurve),
              "WheelFrictionCurve crosses as ScriptingWheelFrictionCurve");

JointSpring ToSpring(const ScriptingJointSpring& s) { return JointSpring{s.spring, s.damper, s.targetPosition}; }
ScriptingJointSpring ToScripting(const JointSpring& s) { return ScriptingJointSpring{s.spring, s.damper, s.targetPosition}; }
WheelFrictionCurve ToCurve(const ScriptingWheelFrictionCurve& c)
{
    return WheelFrictionCurve{c.m_ExtremumSlip, c.m_ExtremumValue, c.m_AsymptoteSlip, c.m_AsymptoteValue, c.m_StiffnessFactor};
}
ScriptingWheelFrictionCurve ToScripting(const WheelFrictionCurve& c)
{
    return ScriptingWheelFrictionCurve{c.extremumSlip, c.extremumValue, c.asymptoteSlip, c.asymptoteValue, c.stiffnessFactor};
}
}

// CharacterController -------------------------------------------------------------------------------

MonoBoolean ICall_VorelEngine_CharacterController_INTERNAL_CALL_SimpleMove(MonoObject* self, Vector3f* speed)
{
    return ControllerSelf(self).SimpleMove(*speed);
}
int32_t ICall_VorelEngine_CharacterController_INTERNAL_CALL_Move(MonoObject* self, Vector3f* motion)
{
    return ControllerSelf(self).Move(*motion);
}
MonoBoolean ICall_VorelEngine_CharacterController_get_isGrounded(MonoObject* self) { return ControllerSelf(self).IsGrounded(); }
void ICall_VorelEngine_CharacterController_INTERNAL_get_velocity(MonoObject* self, Vector3f* value)
{
    *value = ControllerSelf(self).GetVelocity();
}
int32_t ICall_VorelEngine_CharacterController_get_collisionFlags(MonoObject* self) { return ControllerSelf(self).GetCollisionFlags(); }
float ICall_VorelEngine_CharacterController_get_radius(MonoObject* self) { return ControllerSelf(self).GetRadius(); }
void ICall_VorelEngine_CharacterController_set_radius(MonoObject* self, float value) { ControllerSelf(self).SetRadius(value); }
float ICall_VorelEngine_CharacterController_get_height(MonoObject* self) { return ControllerSelf(self).GetHeight(); }
void ICall_VorelEngine_CharacterController_set_height(MonoObject* self, float value) { ControllerSelf(self).SetHeight(value); }
void ICall_VorelEngine_CharacterController_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = ControllerSelf(self).GetCenter();
}
void ICall_VorelEngine_CharacterController_INTERNAL_set_center(MonoObject* self, Vector3f* value)
{
    ControllerSelf(self).SetCenter(*value);
}
float ICall_VorelEngine_CharacterController_get_slopeLimit(MonoObject* self) { return ControllerSelf(self).GetSlopeLimit(); }
void ICall_VorelEngine_CharacterController_set_slopeLimit(MonoObject* self, float value) { ControllerSelf(self).SetSlopeLimit(value); }
float ICall_VorelEngine_CharacterController_get_stepOffset(MonoObject* self) { return ControllerSelf(self).GetStepOffset(); }
void ICall_VorelEngine_CharacterController_set_stepOffset(MonoObject* self, float value) { ControllerSelf(self).SetStepOffset(value); }
MonoBoolean ICall_VorelEngine_CharacterController_get_detectCollisions(MonoObject* self)
{
    return ControllerSelf(self).GetDetectCollisions();
}
void ICall_VorelEngine_CharacterController_set_detectCollisions(MonoObject* self, MonoBoolean value)
{
    ControllerSelf(self).SetDetectCollisions(value != 0);
}

// WheelCollider -------------------------------------------------------------------------------------

void ICall_VorelEngine_WheelCollider_INTERNAL_get_center(MonoObject* self, Vector3f* value) { *value = WheelSelf(self).GetCenter(); }
void ICall_VorelEngine_WheelCollider_INTERNAL_set_center(MonoObject* self, Vector3f* value) { WheelSelf(self).SetCenter(*value); }
float ICall_VorelEngine_WheelCollider_get_radius(MonoObject* self) { return WheelSelf(self).GetRadius(); }
void ICall_VorelEngine_WheelCollider_set_radius(MonoObject* self, float value) { WheelSelf(self).SetRadius(value); }
float ICall_VorelEngine_WheelCollider_get_suspensionDistance(MonoObject* self) { return WheelSelf(self).GetSuspensionDistance(); }
void ICall_VorelEngine_WheelCollider_set_suspensionDistance(MonoObject* self, float value)
{
    WheelSelf(self).SetSuspensionDistance(value);
}
void ICall_VorelEngine_WheelCollider_INTERNAL_get_suspensionSpring(MonoObject* self, ScriptingJointSpring* value)
{
    *value = ToScripting(WheelSelf(self).GetSuspensionSpring());
}
void ICall_VorelEngine_WheelCollider_INTERNAL_set_suspensionSpring(MonoObject* self, ScriptingJointSpring* value)
{
    WheelSelf(self).SetSuspensionSpring(ToSpring(*value));
}
float ICall_VorelEngine_WheelCollider_get_mass(MonoObject* self) { return WheelSelf(self).GetMass(); }
void ICall_VorelEngine_WheelCollider_set_mass(MonoObject* self, float value) { WheelSelf(self).SetMass(value); }
void ICall_VorelEngine_WheelCollider_INTERNAL_get_forwardFriction(MonoObject* self, ScriptingWheelFrictionCurve* value)
{
    *value = ToScripting(WheelSelf(self).GetForwardFriction());
}
void ICall_VorelEngine_WheelCollider_INTERNAL_set_forwardFriction(MonoObject* self, ScriptingWheelFrictionCurve* value)
{
    WheelSelf(self).SetForwardFriction(ToCurve(*value));
}
void ICall_VorelEngine_WheelCollider_INTERNAL_get_sidewaysFriction(MonoObject* self, ScriptingWheelFrictionCurve* value)
{
    *value = ToScripting(WheelSelf(self).GetSidewaysFriction());
}
void ICall_VorelEngine_WheelCollider_INTERNAL_set_sidewaysFriction(MonoObject* self, ScriptingWheelFrictionCurve* value)
{
    WheelSelf(self).SetSidewaysFriction(ToCurve(*value));
}
float ICall_VorelEngine_WheelCollider_get_motorTorque(MonoObject* self) { return WheelSelf(self).GetMotorTorque(); }
void ICall_VorelEngine_WheelCollider_set_motorTorque(MonoObject* self, float value) { WheelSelf(self).SetMotorTorque(value); }
float ICall_VorelEngine_WheelCollider_get_brakeTorque(MonoObject* self) { return WheelSelf(self).GetBrakeTorque(); }
void ICall_VorelEngine_WheelCollider_set_brakeTorque(MonoObject* self, float value) { WheelSelf(self).SetBrakeTorque(value); }
float ICall_VorelEngine_WheelCollider_get_steerAngle(MonoObject* self) { return WheelSelf(self).GetSteerAngle(); }
void ICall_VorelEngine_WheelCollider_set_steerAngle(MonoObject* self, float value) { WheelSelf(self).SetSteerAngle(value); }
MonoBoolean ICall_VorelEngine_WheelCollider_get_isGrounded(MonoObject* self) { return WheelSelf(self).IsGrounded(); }

MonoBoolean ICall_VorelEngine_WheelCollider_GetGroundHit(MonoObject* self, ScriptingWheelHit* hit)
{
    WheelHit ground;
    // Without ground contact the caller's record stays as it was.
    if (!WheelSelf(self).GetGroundHit(ground))
        return false;
    hit->m_Point = ground.point;
    hit->m_Normal = ground.normal;
    hit->m_ForwardDir = ground.forwardDir;
    hit->m_SidewaysDir = ground.sidewaysDir;
    hit->m_Force = ground.force;
    hit->m_ForwardSlip = ground.forwardSlip;
    hit->m_SidewaysSlip = ground.sidewaysSlip;
    StoreScriptingReference(&hit->m_Collider, ObjectToManagedWrapper(ground.collider));
    return true;
}

float ICall_VorelEngine_WheelCollider_get_rpm(MonoObject* self) { return WheelSelf(self).GetRpm(); }

// RaycastCollider -----------------------------------------------------------------------------------

void ICall_VorelEngine_RaycastCollider_INTERNAL_get_center(MonoObject* self, Vector3f* value) { *value = RaySelf(self).GetCenter(); }
void ICall_VorelEngine_RaycastCollider_INTERNAL_set_center(MonoObject* self, Vector3f* value) { RaySelf(self).SetCenter(*value); }
float ICall_VorelEngine_RaycastCollider_get_length(MonoObject* self) { return RaySelf(self).GetLength(); }
void ICall_VorelEngine_RaycastCollider_set_length(MonoObject* self, float value) { RaySelf(self).SetLength(value); }

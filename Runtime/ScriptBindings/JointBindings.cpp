// Bodies of the VorelEngine.Joint, HingeJoint, SpringJoint, CharacterJoint, ConfigurableJoint and
// ConstantForce calls. The component a call belongs to goes through the throwing conversion
// (NullReferenceException for a null or destroyed one); records and vectors travel by reference
// and are copied to and from the physics module's records of the same layout. Main thread only.

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/D6Joints.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/Rigidbody.h"

#include "ICallPrototypes.gen.h"

#include <cstring>

namespace
{
static_assert(sizeof(ScriptingJointMotor) == sizeof(JointMotor) && sizeof(JointMotor) == 12, "JointMotor is 12 bytes on both sides");
static_assert(sizeof(ScriptingJointSpring) == sizeof(JointSpring) && sizeof(JointSpring) == 12, "JointSpring is 12 bytes on both sides");
static_assert(sizeof(ScriptingJointLimits) == sizeof(JointLimits) && sizeof(JointLimits) == 24, "JointLimits is 24 bytes on both sides");
static_assert(sizeof(ScriptingSoftJointLimit) == sizeof(SoftJointLimit) && sizeof(SoftJointLimit) == 16,
              "SoftJointLimit is 16 bytes on both sides");
static_assert(sizeof(ScriptingJointDrive) == sizeof(JointDrive) && sizeof(JointDrive) == 16, "JointDrive is 16 bytes on both sides");

// The two sides' records hold the same words in the same order.
template<class To, class From>
To Copy(const From& from)
{
    static_assert(sizeof(To) == sizeof(From), "records of one layout");
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

Joint& JointSelf(MonoObject* self) { return *ScriptingObjectToJointOrThrow(self); }
HingeJoint& HingeSelf(MonoObject* self) { return *ScriptingObjectToHingeJointOrThrow(self); }
SpringJoint& SpringSelf(MonoObject* self) { return *ScriptingObjectToSpringJointOrThrow(self); }
CharacterJoint& CharacterSelf(MonoObject* self) { return *ScriptingObjectToCharacterJointOrThrow(self); }
ConfigurableJoint& ConfigurableSelf(MonoObject* self) { return *ScriptingObjectToConfigurableJointOrThrow(self); }
ConstantForce& ForceSelf(MonoObject* self) { return *ScriptingObjectToConstantForceOrThrow(self); }
}

// Joint ------------------------------------------------------------------------------------------

MonoObject* ICall_VorelEngine_Joint_get_connectedBody(MonoObject* self) { return ObjectToManagedWrapper(JointSelf(self).GetConnectedBody().Get()); }
void ICall_VorelEngine_Joint_set_connectedBody(MonoObject* self, MonoObject* value)
{
    Joint& joint = JointSelf(self);
    joint.SetConnectedBody(value ? ScriptingObjectToInstanceID(value) : 0);
}
void ICall_VorelEngine_Joint_INTERNAL_get_axis(MonoObject* self, Vector3f* value) { *value = JointSelf(self).GetAxis(); }
void ICall_VorelEngine_Joint_INTERNAL_set_axis(MonoObject* self, Vector3f* value) { JointSelf(self).SetAxis(*value); }
void ICall_VorelEngine_Joint_INTERNAL_get_anchor(MonoObject* self, Vector3f* value) { *value = JointSelf(self).GetAnchor(); }
void ICall_VorelEngine_Joint_INTERNAL_set_anchor(MonoObject* self, Vector3f* value) { JointSelf(self).SetAnchor(*value); }
void ICall_VorelEngine_Joint_INTERNAL_get_connectedAnchor(MonoObject* self, Vector3f* value) { *value = JointSelf(self).GetConnectedAnchor(); }
void ICall_VorelEngine_Joint_INTERNAL_set_connectedAnchor(MonoObject* self, Vector3f* value) { JointSelf(self).SetConnectedAnchor(*value); }
MonoBoolean ICall_VorelEngine_Joint_get_autoConfigureConnectedAnchor(MonoObject* self) { return JointSelf(self).GetAutoConfigureConnectedAnchor(); }
void ICall_VorelEngine_Joint_set_autoConfigureConnectedAnchor(MonoObject* self, MonoBoolean value)
{
    JointSelf(self).SetAutoConfigureConnectedAnchor(value != 0);
}
float ICall_VorelEngine_Joint_get_breakForce(MonoObject* self) { return JointSelf(self).GetBreakForce(); }
void ICall_VorelEngine_Joint_set_breakForce(MonoObject* self, float value) { JointSelf(self).SetBreakForce(value); }
float ICall_VorelEngine_Joint_get_breakTorque(MonoObject* self) { return JointSelf(self).GetBreakTorque(); }
void ICall_VorelEngine_Joint_set_breakTorque(MonoObject* self, float value) { JointSelf(self).SetBreakTorque(value); }
MonoBoolean ICall_VorelEngine_Joint_get_enableCollision(MonoObject* self) { return JointSelf(self).GetEnableCollision(); }
void ICall_VorelEngine_Joint_set_enableCollision(MonoObject* self, MonoBoolean value) { JointSelf(self).SetEnableCollision(value != 0); }

// Hinge joint ------------------------------------------------------------------------------------

void ICall_VorelEngine_HingeJoint_INTERNAL_get_motor(MonoObject* self, ScriptingJointMotor* value) { *value = Copy<ScriptingJointMotor>(HingeSelf(self).GetMotor()); }
void ICall_VorelEngine_HingeJoint_INTERNAL_set_motor(MonoObject* self, ScriptingJointMotor* value) { HingeSelf(self).SetMotor(Copy<JointMotor>(*value)); }
void ICall_VorelEngine_HingeJoint_INTERNAL_get_limits(MonoObject* self, ScriptingJointLimits* value) { *value = Copy<ScriptingJointLimits>(HingeSelf(self).GetLimits()); }
void ICall_VorelEngine_HingeJoint_INTERNAL_set_limits(MonoObject* self, ScriptingJointLimits* value) { HingeSelf(self).SetLimits(Copy<JointLimits>(*value)); }
void ICall_VorelEngine_HingeJoint_INTERNAL_get_spring(MonoObject* self, ScriptingJointSpring* value) { *value = Copy<ScriptingJointSpring>(HingeSelf(self).GetSpring()); }
void ICall_VorelEngine_HingeJoint_INTERNAL_set_spring(MonoObject* self, ScriptingJointSpring* value) { HingeSelf(self).SetSpring(Copy<JointSpring>(*value)); }
MonoBoolean ICall_VorelEngine_HingeJoint_get_useMotor(MonoObject* self) { return HingeSelf(self).GetUseMotor(); }
void ICall_VorelEngine_HingeJoint_set_useMotor(MonoObject* self, MonoBoolean value) { HingeSelf(self).SetUseMotor(value != 0); }
MonoBoolean ICall_VorelEngine_HingeJoint_get_useLimits(MonoObject* self) { return HingeSelf(self).GetUseLimits(); }
void ICall_VorelEngine_HingeJoint_set_useLimits(MonoObject* self, MonoBoolean value) { HingeSelf(self).SetUseLimits(value != 0); }
MonoBoolean ICall_VorelEngine_HingeJoint_get_useSpring(MonoObject* self) { return HingeSelf(self).GetUseSpring(); }
void ICall_VorelEngine_HingeJoint_set_useSpring(MonoObject* self, MonoBoolean value) { HingeSelf(self).SetUseSpring(value != 0); }
float ICall_VorelEngine_HingeJoint_get_velocity(MonoObject* self) { return HingeSelf(self).GetVelocity(); }
float ICall_VorelEngine_HingeJoint_get_angle(MonoObject* self) { return HingeSelf(self).GetAngle(); }

// Spring joint -----------------------------------------------------------------------------------

float ICall_VorelEngine_SpringJoint_get_spring(MonoObject* self) { return SpringSelf(self).GetSpring(); }
void ICall_VorelEngine_SpringJoint_set_spring(MonoObject* self, float value) { SpringSelf(self).SetSpring(value); }
float ICall_VorelEngine_SpringJoint_get_damper(MonoObject* self) { return SpringSelf(self).GetDamper(); }
void ICall_VorelEngine_SpringJoint_set_damper(MonoObject* self, float value) { SpringSelf(self).SetDamper(value); }
float ICall_VorelEngine_SpringJoint_get_minDistance(MonoObject* self) { return SpringSelf(self).GetMinDistance(); }
void ICall_VorelEngine_SpringJoint_set_minDistance(MonoObject* self, float value) { SpringSelf(self).SetMinDistance(value); }
float ICall_VorelEngine_SpringJoint_get_maxDistance(MonoObject* self) { return SpringSelf(self).GetMaxDistance(); }
void ICall_VorelEngine_SpringJoint_set_maxDistance(MonoObject* self, float value) { SpringSelf(self).SetMaxDistance(value); }

// Character joint --------------------------------------------------------------------------------

void ICall_VorelEngine_CharacterJoint_INTERNAL_get_swingAxis(MonoObject* self, Vector3f* value) { *value = CharacterSelf(self).GetSwingAxis(); }
void ICall_VorelEngine_CharacterJoint_INTERNAL_set_swingAxis(MonoObject* self, Vector3f* value) { CharacterSelf(self).SetSwingAxis(*value); }
#define VOREL_CHARACTER_LIMIT(name, Getter, Setter)                                                                        \
    void ICall_VorelEngine_CharacterJoint_INTERNAL_get_##name(MonoObject* self, ScriptingSoftJointLimit* value)            \
    {                                                                                                                      \
        *value = Copy<ScriptingSoftJointLimit>(CharacterSelf(self).Getter());                                              \
    }                                                                                                                      \
    void ICall_VorelEngine_CharacterJoint_INTERNAL_set_##name(MonoObject* self, ScriptingSoftJointLimit* value)            \
    {                                                                                                                      \
        CharacterSelf(self).Setter(Copy<SoftJointLimit>(*value));                                                          \
    }
VOREL_CHARACTER_LIMIT(lowTwistLimit, GetLowTwistLimit, SetLowTwistLimit)
VOREL_CHARACTER_LIMIT(highTwistLimit, GetHighTwistLimit, SetHighTwistLimit)
VOREL_CHARACTER_LIMIT(swing1Limit, GetSwing1Limit, SetSwing1Limit)
VOREL_CHARACTER_LIMIT(swing2Limit, GetSwing2Limit, SetSwing2Limit)
#undef VOREL_CHARACTER_LIMIT
void ICall_VorelEngine_CharacterJoint_INTERNAL_get_targetRotation(MonoObject* self, Quaternionf* value) { *value = CharacterSelf(self).GetTargetRotation(); }
void ICall_VorelEngine_CharacterJoint_INTERNAL_set_targetRotation(MonoObject* self, Quaternionf* value) { CharacterSelf(self).SetTargetRotation(*value); }
void ICall_VorelEngine_CharacterJoint_INTERNAL_get_targetAngularVelocity(MonoObject* self, Vector3f* value)
{
    *value = CharacterSelf(self).GetTargetAngularVelocity();
}
void ICall_VorelEngine_CharacterJoint_INTERNAL_set_targetAngularVelocity(MonoObject* self, Vector3f* value)
{
    CharacterSelf(self).SetTargetAngularVelocity(*value);
}
void ICall_VorelEngine_CharacterJoint_INTERNAL_get_rotationDrive(MonoObject* self, ScriptingJointDrive* value)
{
    *value = Copy<ScriptingJointDrive>(CharacterSelf(self).GetRotationDrive());
}
void ICall_VorelEngine_CharacterJoint_INTERNAL_set_rotationDrive(MonoObject* self, ScriptingJointDrive* value)
{
    CharacterSelf(self).SetRotationDrive(Copy<JointDrive>(*value));
}

// Configurable joint -----------------------------------------------------------------------------

void ICall_VorelEngine_ConfigurableJoint_INTERNAL_get_secondaryAxis(MonoObject* self, Vector3f* value) { *value = ConfigurableSelf(self).GetSecondaryAxis(); }
void ICall_VorelEngine_ConfigurableJoint_INTERNAL_set_secondaryAxis(MonoObject* self, Vector3f* value) { ConfigurableSelf(self).SetSecondaryAxis(*value); }
#define VOREL_CONFIGURABLE_MOTION(name, axis)                                                                               \
    int32_t ICall_VorelEngine_ConfigurableJoint_get_##name(MonoObject* self) { return ConfigurableSelf(self).GetMotion(ConfigurableJoint::axis); } \
    void ICall_VorelEngine_ConfigurableJoint_set_##name(MonoObject* self, int32_t value) { ConfigurableSelf(self).SetMotion(ConfigurableJoint::axis, value); }
VOREL_CONFIGURABLE_MOTION(xMotion, kX)
VOREL_CONFIGURABLE_MOTION(yMotion, kY)
VOREL_CONFIGURABLE_MOTION(zMotion, kZ)
VOREL_CONFIGURABLE_MOTION(angularXMotion, kAngularX)
VOREL_CONFIGURABLE_MOTION(angularYMotion, kAngularY)
VOREL_CONFIGURABLE_MOTION(angularZMotion, kAngularZ)
#undef VOREL_CONFIGURABLE_MOTION
#define VOREL_CONFIGURABLE_LIMIT(name, slot)                                                                               \
    void ICall_VorelEngine_ConfigurableJoint_INTERNAL_get_##name(MonoObject* self, ScriptingSoftJointLimit* value)         \
    {                                                                                                                      \
        *value = Copy<ScriptingSoftJointLimit>(ConfigurableSelf(self).GetLimit(ConfigurableJoint::slot));                  \
    }                                                                                                                      \
    void ICall_VorelEngine_ConfigurableJoint_INTERNAL_set_##name(MonoObject* self, ScriptingSoftJointLimit* value)         \
    {                                                                                                                      \
        ConfigurableSelf(self).SetLimit(ConfigurableJoint::slot, Copy<SoftJointLimit>(*value));                            \
    }
VOREL_CONFIGURABLE_LIMIT(linearLimit, kLinearLimit)
VOREL_CONFIGURABLE_LIMIT(lowAngularXLimit, kLowAngularXLimit)
VOREL_CONFIGURABLE_LIMIT(highAngularXLimit, kHighAngularXLimit)
VOREL_CONFIGURABLE_LIMIT(angularYLimit, kAngularYLimit)
VOREL_CONFIGURABLE_LIMIT(angularZLimit, kAngularZLimit)
#undef VOREL_CONFIGURABLE_LIMIT
#define VOREL_CONFIGURABLE_DRIVE(name, slot)                                                                               \
    void ICall_VorelEngine_ConfigurableJoint_INTERNAL_get_##name(MonoObject* self, ScriptingJointDrive* value)             \
    {                                                                                                                      \
        *value = Copy<ScriptingJointDrive>(ConfigurableSelf(self).GetDrive(ConfigurableJoint::slot));                      \
    }                                                                                                                      \
    void ICall_VorelEngine_ConfigurableJoint_INTERNAL_set_##name(MonoObject* self, ScriptingJointDrive* value)             \
    {                                                                                                                      \
        ConfigurableSelf(self).SetDrive(ConfigurableJoint::slot, Copy<JointDrive>(*value));                                \
    }
VOREL_CONFIGURABLE_DRIVE(xDrive, kXDrive)
VOREL_CONFIGURABLE_DRIVE(yDrive, kYDrive)
VOREL_CONFIGURABLE_DRIVE(zDrive, kZDrive)
VOREL_CONFIGURABLE_DRIVE(angularXDrive, kAngularXDrive)
VOREL_CONFIGURABLE_DRIVE(angularYZDrive, kAngularYZDrive)
VOREL_CONFIGURABLE_DRIVE(slerpDrive, kSlerpDrive)
#undef VOREL_CONFIGURABLE_DRIVE
void ICall_VorelEngine_ConfigurableJoint_INTERNAL_get_targetPosition(MonoObject* self, Vector3f* value) { *value = ConfigurableSelf(self).GetTargetPosition(); }
void ICall_VorelEngine_ConfigurableJoint_INTERNAL_set_targetPosition(MonoObject* self, Vector3f* value) { ConfigurableSelf(self).SetTargetPosition(*value); }
void ICall_VorelEngine_ConfigurableJoint_INTERNAL_get_targetVelocity(MonoObject* self, Vector3f* value) { *value = ConfigurableSelf(self).GetTargetVelocity(); }
void ICall_VorelEngine_ConfigurableJoint_INTERNAL_set_targetVelocity(MonoObject* self, Vector3f* value) { ConfigurableSelf(self).SetTargetVelocity(*value); }
void ICall_VorelEngine_ConfigurableJoint_INTERNAL_get_targetRotation(MonoObject* self, Quaternionf* value) { *value = ConfigurableSelf(self).GetTargetRotation(); }
void ICall_VorelEngine_ConfigurableJoint_INTERNAL_set_targetRotation(MonoObject* self, Quaternionf* value) { ConfigurableSelf(self).SetTargetRotation(*value); }
void ICall_VorelEngine_ConfigurableJoint_INTERNAL_get_targetAngularVelocity(MonoObject* self, Vector3f* value)
{
    *value = ConfigurableSelf(self).GetTargetAngularVelocity();
}
void ICall_VorelEngine_ConfigurableJoint_INTERNAL_set_targetAngularVelocity(MonoObject* self, Vector3f* value)
{
    ConfigurableSelf(self).SetTargetAngularVelocity(*value);
}
int32_t ICall_VorelEngine_ConfigurableJoint_get_rotationDriveMode(MonoObject* self) { return ConfigurableSelf(self).GetRotationDriveMode(); }
void ICall_VorelEngine_ConfigurableJoint_set_rotationDriveMode(MonoObject* self, int32_t value) { ConfigurableSelf(self).SetRotationDriveMode(value); }
int32_t ICall_VorelEngine_ConfigurableJoint_get_projectionMode(MonoObject* self) { return ConfigurableSelf(self).GetProjectionMode(); }
void ICall_VorelEngine_ConfigurableJoint_set_projectionMode(MonoObject* self, int32_t value) { ConfigurableSelf(self).SetProjectionMode(value); }
float ICall_VorelEngine_ConfigurableJoint_get_projectionDistance(MonoObject* self) { return ConfigurableSelf(self).GetProjectionDistance(); }
void ICall_VorelEngine_ConfigurableJoint_set_projectionDistance(MonoObject* self, float value) { ConfigurableSelf(self).SetProjectionDistance(value); }
float ICall_VorelEngine_ConfigurableJoint_get_projectionAngle(MonoObject* self) { return ConfigurableSelf(self).GetProjectionAngle(); }
void ICall_VorelEngine_ConfigurableJoint_set_projectionAngle(MonoObject* self, float value) { ConfigurableSelf(self).SetProjectionAngle(value); }
MonoBoolean ICall_VorelEngine_ConfigurableJoint_get_configuredInWorldSpace(MonoObject* self) { return ConfigurableSelf(self).GetConfiguredInWorldSpace(); }
void ICall_VorelEngine_ConfigurableJoint_set_configuredInWorldSpace(MonoObject* self, MonoBoolean value)
{
    ConfigurableSelf(self).SetConfiguredInWorldSpace(value != 0);
}
MonoBoolean ICall_VorelEngine_ConfigurableJoint_get_swapBodies(MonoObject* self) { return ConfigurableSelf(self).GetSwapBodies(); }
void ICall_VorelEngine_ConfigurableJoint_set_swapBodies(MonoObject* self, MonoBoolean value) { ConfigurableSelf(self).SetSwapBodies(value != 0); }

// Constant force ---------------------------------------------------------------------------------

void ICall_VorelEngine_ConstantForce_INTERNAL_get_force(MonoObject* self, Vector3f* value) { *value = ForceSelf(self).GetForce(); }
void ICall_VorelEngine_ConstantForce_INTERNAL_set_force(MonoObject* self, Vector3f* value) { ForceSelf(self).SetForce(*value); }
void ICall_VorelEngine_ConstantForce_INTERNAL_get_relativeForce(MonoObject* self, Vector3f* value) { *value = ForceSelf(self).GetRelativeForce(); }
void ICall_VorelEngine_ConstantForce_INTERNAL_set_relativeForce(MonoObject* self, Vector3f* value) { ForceSelf(self).SetRelativeForce(*value); }
void ICall_VorelEngine_ConstantForce_INTERNAL_get_torque(MonoObject* self, Vector3f* value) { *value = ForceSelf(self).GetTorque(); }
void ICall_VorelEngine_ConstantForce_INTERNAL_set_torque(MonoObject* self, Vector3f* value) { ForceSelf(self).SetTorque(*value); }
void ICall_VorelEngine_ConstantForce_INTERNAL_get_relativeTorque(MonoObject* self, Vector3f* value) { *value = ForceSelf(self).GetRelativeTorque(); }
void ICall_VorelEngine_ConstantForce_INTERNAL_set_relativeTorque(MonoObject* self, Vector3f* value) { ForceSelf(self).SetRelativeTorque(*value); }

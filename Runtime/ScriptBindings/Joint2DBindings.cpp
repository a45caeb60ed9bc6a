// Bodies of the VorelEngine.Joint2D, AnchoredJoint2D, SpringJoint2D, DistanceJoint2D,
// HingeJoint2D, SliderJoint2D, WheelJoint2D and PhysicsMaterial2D calls. Each converts its instance
// to its own class, so a handle of a sibling class raises NullReferenceException with an empty
// message, as a null or destroyed one does. Records travel by reference as plain floats in the
// joints' order. Non-finite values are refused with the engine's text for them and change
// nothing (the joints' setters refuse them too, silently). Queries of a joint without an engine
// joint answer 0. Main thread only.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Joints2D.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include "ICallPrototypes.gen.h"

#include <cmath>

namespace
{
Joint2D& Joint2DSelf(MonoObject* self) { return *ScriptingObjectToJoint2DOrThrow(self); }
AnchoredJoint2D& Anchored2DSelf(MonoObject* self) { return *ScriptingObjectToAnchoredJoint2DOrThrow(self); }
SpringJoint2D& Spring2DSelf(MonoObject* self) { return *ScriptingObjectToSpringJoint2DOrThrow(self); }
DistanceJoint2D& Distance2DSelf(MonoObject* self) { return *ScriptingObjectToDistanceJoint2DOrThrow(self); }
HingeJoint2D& Hinge2DSelf(MonoObject* self) { return *ScriptingObjectToHingeJoint2DOrThrow(self); }
SliderJoint2D& Slider2DSelf(MonoObject* self) { return *ScriptingObjectToSliderJoint2DOrThrow(self); }
WheelJoint2D& Wheel2DSelf(MonoObject* self) { return *ScriptingObjectToWheelJoint2DOrThrow(self); }
PhysicsMaterial2D& Material2DSelf(MonoObject* self) { return *ScriptingObjectToPhysicsMaterial2DOrThrow(self); }

bool JointFinite2D(float value) { return std::isfinite(value); }
bool JointFinite2D(const Vector2f& value) { return std::isfinite(value.x) && std::isfinite(value.y); }

// True for finite values; otherwise logs the refusal against the object.
template<class... Values> bool AcceptJointFinite2D(const Object& object, const Values&... values)
{
    if ((JointFinite2D(values) && ...))
        return true;
    VOREL_ERROR_OBJECT(kJointInvalidParameter, object.GetInstanceID());
    return false;
}

JointMotor2D ToMotor2D(const ScriptingJointMotor2D& r) { return JointMotor2D{r.m_MotorSpeed, r.m_MaximumMotorForce}; }
void FromMotor2D(const JointMotor2D& m, ScriptingJointMotor2D* out)
{
    out->m_MotorSpeed = m.m_MotorSpeed;
    out->m_MaximumMotorForce = m.m_MaximumMotorForce;
}
} // namespace

// ---- VorelEngine.Joint2D ----

MonoObject* ICall_VorelEngine_Joint2D_get_connectedBody(MonoObject* self)
{
    return ObjectToManagedWrapper(Joint2DSelf(self).ResolveConnectedRigidbody());
}

void ICall_VorelEngine_Joint2D_set_connectedBody(MonoObject* self, MonoObject* value)
{
    Joint2D& joint = Joint2DSelf(self);
    joint.SetConnectedBody(PPtr<Rigidbody2D>(value ? ScriptingObjectToInstanceID(value) : 0));
}

MonoBoolean ICall_VorelEngine_Joint2D_get_collideConnected(MonoObject* self)
{
    return Joint2DSelf(self).GetCollideConnected();
}
void ICall_VorelEngine_Joint2D_set_collideConnected(MonoObject* self, MonoBoolean value)
{
    Joint2DSelf(self).SetCollideConnected(value != 0);
}

// ---- VorelEngine.AnchoredJoint2D ----

void ICall_VorelEngine_AnchoredJoint2D_INTERNAL_get_anchor(MonoObject* self, Vector2f* value)
{
    *value = Anchored2DSelf(self).GetAnchor();
}
void ICall_VorelEngine_AnchoredJoint2D_INTERNAL_set_anchor(MonoObject* self, Vector2f* value)
{
    AnchoredJoint2D& joint = Anchored2DSelf(self);
    if (AcceptJointFinite2D(joint, *value))
        joint.SetAnchor(*value);
}
void ICall_VorelEngine_AnchoredJoint2D_INTERNAL_get_connectedAnchor(MonoObject* self, Vector2f* value)
{
    *value = Anchored2DSelf(self).GetConnectedAnchor();
}
void ICall_VorelEngine_AnchoredJoint2D_INTERNAL_set_connectedAnchor(MonoObject* self, Vector2f* value)
{
    AnchoredJoint2D& joint = Anchored2DSelf(self);
    if (AcceptJointFinite2D(joint, *value))
        joint.SetConnectedAnchor(*value);
}

// Float and bool properties of one joint class: Class, the converter, member, getter, setter.
#define VOREL_JOINT_FLOAT(Class, Self, member, Getter, Setter)                                                         \
    float ICall_VorelEngine_##Class##_get_##member(MonoObject* self) { return Self(self).Getter(); }                   \
    void ICall_VorelEngine_##Class##_set_##member(MonoObject* self, float value)                                       \
    {                                                                                                                  \
        Class& joint = Self(self);                                                                                     \
        if (AcceptJointFinite2D(joint, value))                                                                         \
            joint.Setter(value);                                                                                       \
    }
#define VOREL_JOINT_BOOL(Class, Self, member, Getter, Setter)                                                          \
    MonoBoolean ICall_VorelEngine_##Class##_get_##member(MonoObject* self) { return Self(self).Getter(); }             \
    void ICall_VorelEngine_##Class##_set_##member(MonoObject* self, MonoBoolean value)                                 \
    {                                                                                                                  \
        Self(self).Setter(value != 0);                                                                                 \
    }

// ---- VorelEngine.SpringJoint2D ----

VOREL_JOINT_FLOAT(SpringJoint2D, Spring2DSelf, distance, GetDistance, SetDistance)
VOREL_JOINT_FLOAT(SpringJoint2D, Spring2DSelf, dampingRatio, GetDampingRatio, SetDampingRatio)
VOREL_JOINT_FLOAT(SpringJoint2D, Spring2DSelf, frequency, GetFrequency, SetFrequency)

void ICall_VorelEngine_SpringJoint2D_SpringJoint2D_CUSTOM_INTERNAL_GetReactionForce(MonoObject* joint, float timeStep,
                                                                                    Vector2f* value)
{
    *value = Spring2DSelf(joint).GetReactionForce(timeStep);
}
float ICall_VorelEngine_SpringJoint2D_INTERNAL_CALL_GetReactionTorque(MonoObject* self, float timeStep)
{
    return Spring2DSelf(self).GetReactionTorque(timeStep);
}

// ---- VorelEngine.DistanceJoint2D ----

VOREL_JOINT_FLOAT(DistanceJoint2D, Distance2DSelf, distance, GetDistance, SetDistance)
VOREL_JOINT_BOOL(DistanceJoint2D, Distance2DSelf, maxDistanceOnly, GetMaxDistanceOnly, SetMaxDistanceOnly)

void ICall_VorelEngine_DistanceJoint2D_DistanceJoint2D_CUSTOM_INTERNAL_GetReactionForce(MonoObject* joint,
                                                                                        float timeStep, Vector2f* value)
{
    *value = Distance2DSelf(joint).GetReactionForce(timeStep);
}
float ICall_VorelEngine_DistanceJoint2D_INTERNAL_CALL_GetReactionTorque(MonoObject* self, float timeStep)
{
    return Distance2DSelf(self).GetReactionTorque(timeStep);
}

// ---- VorelEngine.HingeJoint2D ----

VOREL_JOINT_BOOL(HingeJoint2D, Hinge2DSelf, useMotor, GetUseMotor, SetUseMotor)
VOREL_JOINT_BOOL(HingeJoint2D, Hinge2DSelf, useLimits, GetUseLimits, SetUseLimits)

void ICall_VorelEngine_HingeJoint2D_INTERNAL_get_motor(MonoObject* self, ScriptingJointMotor2D* value)
{
    FromMotor2D(Hinge2DSelf(self).GetMotor(), value);
}
void ICall_VorelEngine_HingeJoint2D_INTERNAL_set_motor(MonoObject* self, ScriptingJointMotor2D* value)
{
    HingeJoint2D& joint = Hinge2DSelf(self);
    if (AcceptJointFinite2D(joint, value->m_MotorSpeed, value->m_MaximumMotorForce))
        joint.SetMotor(ToMotor2D(*value));
}
void ICall_VorelEngine_HingeJoint2D_INTERNAL_get_limits(MonoObject* self, ScriptingJointAngleLimits2D* value)
{
    const JointAngleLimit2D& limits = Hinge2DSelf(self).GetLimits();
    value->m_LowerAngle = limits.m_LowerAngle;
    value->m_UpperAngle = limits.m_UpperAngle;
}
void ICall_VorelEngine_HingeJoint2D_INTERNAL_set_limits(MonoObject* self, ScriptingJointAngleLimits2D* value)
{
    HingeJoint2D& joint = Hinge2DSelf(self);
    if (AcceptJointFinite2D(joint, value->m_LowerAngle, value->m_UpperAngle))
        joint.SetLimits(JointAngleLimit2D{value->m_LowerAngle, value->m_UpperAngle});
}
int32_t ICall_VorelEngine_HingeJoint2D_get_limitState(MonoObject* self) { return Hinge2DSelf(self).GetLimitState(); }
float ICall_VorelEngine_HingeJoint2D_get_referenceAngle(MonoObject* self)
{
    return Hinge2DSelf(self).GetReferenceAngle();
}
float ICall_VorelEngine_HingeJoint2D_get_jointAngle(MonoObject* self) { return Hinge2DSelf(self).GetJointAngle(); }
float ICall_VorelEngine_HingeJoint2D_get_jointSpeed(MonoObject* self) { return Hinge2DSelf(self).GetJointSpeed(); }
void ICall_VorelEngine_HingeJoint2D_HingeJoint2D_CUSTOM_INTERNAL_GetReactionForce(MonoObject* joint, float timeStep,
                                                                                  Vector2f* value)
{
    *value = Hinge2DSelf(joint).GetReactionForce(timeStep);
}
float ICall_VorelEngine_HingeJoint2D_INTERNAL_CALL_GetReactionTorque(MonoObject* self, float timeStep)
{
    return Hinge2DSelf(self).GetReactionTorque(timeStep);
}
float ICall_VorelEngine_HingeJoint2D_INTERNAL_CALL_GetMotorTorque(MonoObject* self, float timeStep)
{
    return Hinge2DSelf(self).GetMotorTorque(timeStep);
}

// ---- VorelEngine.SliderJoint2D ----

VOREL_JOINT_FLOAT(SliderJoint2D, Slider2DSelf, angle, GetAngle, SetAngle)
VOREL_JOINT_BOOL(SliderJoint2D, Slider2DSelf, useMotor, GetUseMotor, SetUseMotor)
VOREL_JOINT_BOOL(SliderJoint2D, Slider2DSelf, useLimits, GetUseLimits, SetUseLimits)

void ICall_VorelEngine_SliderJoint2D_INTERNAL_get_motor(MonoObject* self, ScriptingJointMotor2D* value)
{
    FromMotor2D(Slider2DSelf(self).GetMotor(), value);
}
void ICall_VorelEngine_SliderJoint2D_INTERNAL_set_motor(MonoObject* self, ScriptingJointMotor2D* value)
{
    SliderJoint2D& joint = Slider2DSelf(self);
    if (AcceptJointFinite2D(joint, value->m_MotorSpeed, value->m_MaximumMotorForce))
        joint.SetMotor(ToMotor2D(*value));
}
void ICall_VorelEngine_SliderJoint2D_INTERNAL_get_limits(MonoObject* self, ScriptingJointTranslationLimits2D* value)
{
    const JointTranslationLimits2D& limits = Slider2DSelf(self).GetLimits();
    value->m_LowerTranslation = limits.m_LowerTranslation;
    value->m_UpperTranslation = limits.m_UpperTranslation;
}
void ICall_VorelEngine_SliderJoint2D_INTERNAL_set_limits(MonoObject* self, ScriptingJointTranslationLimits2D* value)
{
    SliderJoint2D& joint = Slider2DSelf(self);
    if (AcceptJointFinite2D(joint, value->m_LowerTranslation, value->m_UpperTranslation))
        joint.SetLimits(JointTranslationLimits2D{value->m_LowerTranslation, value->m_UpperTranslation});
}
int32_t ICall_VorelEngine_SliderJoint2D_get_limitState(MonoObject* self) { return Slider2DSelf(self).GetLimitState(); }
float ICall_VorelEngine_SliderJoint2D_get_referenceAngle(MonoObject* self)
{
    return Slider2DSelf(self).GetReferenceAngle();
}
float ICall_VorelEngine_SliderJoint2D_get_jointTranslation(MonoObject* self)
{
    return Slider2DSelf(self).GetJointTranslation();
}
float ICall_VorelEngine_SliderJoint2D_get_jointSpeed(MonoObject* self) { return Slider2DSelf(self).GetJointSpeed(); }
float ICall_VorelEngine_SliderJoint2D_INTERNAL_CALL_GetMotorForce(MonoObject* self, float timeStep)
{
    return Slider2DSelf(self).GetMotorForce(timeStep);
}

// ---- VorelEngine.WheelJoint2D ----

void ICall_VorelEngine_WheelJoint2D_INTERNAL_get_suspension(MonoObject* self, ScriptingJointSuspension2D* value)
{
    const JointSuspension2D& s = Wheel2DSelf(self).GetSuspension();
    value->m_DampingRatio = s.m_DampingRatio;
    value->m_Frequency = s.m_Frequency;
    value->m_Angle = s.m_Angle;
}
void ICall_VorelEngine_WheelJoint2D_INTERNAL_set_suspension(MonoObject* self, ScriptingJointSuspension2D* value)
{
    WheelJoint2D& joint = Wheel2DSelf(self);
    if (AcceptJointFinite2D(joint, value->m_DampingRatio, value->m_Frequency, value->m_Angle))
        joint.SetSuspension(JointSuspension2D{value->m_DampingRatio, value->m_Frequency, value->m_Angle});
}
VOREL_JOINT_BOOL(WheelJoint2D, Wheel2DSelf, useMotor, GetUseMotor, SetUseMotor)
void ICall_VorelEngine_WheelJoint2D_INTERNAL_get_motor(MonoObject* self, ScriptingJointMotor2D* value)
{
    FromMotor2D(Wheel2DSelf(self).GetMotor(), value);
}
void ICall_VorelEngine_WheelJoint2D_INTERNAL_set_motor(MonoObject* self, ScriptingJointMotor2D* value)
{
    WheelJoint2D& joint = Wheel2DSelf(self);
    if (AcceptJointFinite2D(joint, value->m_MotorSpeed, value->m_MaximumMotorForce))
        joint.SetMotor(ToMotor2D(*value));
}
float ICall_VorelEngine_WheelJoint2D_get_jointTranslation(MonoObject* self)
{
    return Wheel2DSelf(self).GetJointTranslation();
}
float ICall_VorelEngine_WheelJoint2D_get_jointSpeed(MonoObject* self) { return Wheel2DSelf(self).GetJointSpeed(); }
float ICall_VorelEngine_WheelJoint2D_INTERNAL_CALL_GetMotorTorque(MonoObject* self, float timeStep)
{
    return Wheel2DSelf(self).GetMotorTorque(timeStep);
}

#undef VOREL_JOINT_FLOAT
#undef VOREL_JOINT_BOOL

// ---- VorelEngine.PhysicsMaterial2D ----

// Made as every run-time object is made (a new run-time instance ID, reset, awoken), named (null
// gives an empty name) and bound to the new script object.
void ICall_VorelEngine_PhysicsMaterial2D_Internal_Create(MonoObject* material, MonoString* name)
{
    const ICallString materialName(name);
    PhysicsMaterial2D* made = static_cast<PhysicsMaterial2D*>(
        Object::Produce(PhysicsMaterial2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (!made)
        return;
    made->Reset();
    made->ResetAfterCreate();
    made->AfterLoad(kAwakeDefault);
    made->SetName(materialName.c_str());
    BindManagedWrapper(material, made);
}

float ICall_VorelEngine_PhysicsMaterial2D_get_bounciness(MonoObject* self)
{
    return Material2DSelf(self).GetBounciness();
}
// The material's setters clamp (NaN lands on 0).
void ICall_VorelEngine_PhysicsMaterial2D_set_bounciness(MonoObject* self, float value)
{
    Material2DSelf(self).SetBounciness(value);
}
float ICall_VorelEngine_PhysicsMaterial2D_get_friction(MonoObject* self) { return Material2DSelf(self).GetFriction(); }
void ICall_VorelEngine_PhysicsMaterial2D_set_friction(MonoObject* self, float value)
{
    Material2DSelf(self).SetFriction(value);
}

// Bodies of the VorelEngine.Rigidbody2D calls and of Collider2D.attachedRigidbody. The body a
// call belongs to goes through the throwing conversion of class 50 (NullReferenceException with an
// empty message for a null, destroyed or other-class handle). Angles are degrees. Non-finite
// values are refused with the engine's text for them and change nothing (the native setters refuse
// them too, silently). Main thread only.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include "ICallPrototypes.gen.h"

#include <cmath>

namespace
{
Rigidbody2D& Body2DSelf(MonoObject* self) { return *ScriptingObjectToRigidbody2DOrThrow(self); }

bool Finite2D(float value) { return std::isfinite(value); }
bool Finite2D(const Vector2f& value) { return std::isfinite(value.x) && std::isfinite(value.y); }

// True for finite values; otherwise logs the refusal against the body.
template<class... Values>
bool AcceptFinite2D(const Rigidbody2D& body, const Values&... values)
{
    if ((Finite2D(values) && ...))
        return true;
    VOREL_ERROR_OBJECT(kJointInvalidParameter, body.GetInstanceID());
    return false;
}
}

void ICall_VorelEngine_Rigidbody2D_INTERNAL_get_position(MonoObject* self, Vector2f* value) { *value = Body2DSelf(self).GetPosition(); }
void ICall_VorelEngine_Rigidbody2D_INTERNAL_set_position(MonoObject* self, Vector2f* value)
{
    Rigidbody2D& body = Body2DSelf(self);
    if (AcceptFinite2D(body, *value))
        body.SetPosition(*value);
}
float ICall_VorelEngine_Rigidbody2D_get_rotation(MonoObject* self) { return Body2DSelf(self).GetRotation(); }
void ICall_VorelEngine_Rigidbody2D_set_rotation(MonoObject* self, float value)
{
    Rigidbody2D& body = Body2DSelf(self);
    if (AcceptFinite2D(body, value))
        body.SetRotation(value);
}
void ICall_VorelEngine_Rigidbody2D_INTERNAL_CALL_MovePosition(MonoObject* self, Vector2f* position)
{
    Rigidbody2D& body = Body2DSelf(self);
    if (AcceptFinite2D(body, *position))
        body.MovePosition(*position);
}
void ICall_VorelEngine_Rigidbody2D_INTERNAL_CALL_MoveRotation(MonoObject* self, float angle)
{
    Rigidbody2D& body = Body2DSelf(self);
    if (AcceptFinite2D(body, angle))
        body.MoveRotation(angle);
}

void ICall_VorelEngine_Rigidbody2D_INTERNAL_get_velocity(MonoObject* self, Vector2f* value) { *value = Body2DSelf(self).GetVelocity(); }
void ICall_VorelEngine_Rigidbody2D_INTERNAL_set_velocity(MonoObject* self, Vector2f* value)
{
    Rigidbody2D& body = Body2DSelf(self);
    if (AcceptFinite2D(body, *value))
        body.SetVelocity(*value);
}
float ICall_VorelEngine_Rigidbody2D_get_angularVelocity(MonoObject* self) { return Body2DSelf(self).GetAngularVelocity(); }
void ICall_VorelEngine_Rigidbody2D_set_angularVelocity(MonoObject* self, float value)
{
    Rigidbody2D& body = Body2DSelf(self);
    if (AcceptFinite2D(body, value))
        body.SetAngularVelocity(value);
}

#define VOREL_BODY_FLOAT(member, Getter, Setter)                                                     \
    float ICall_VorelEngine_Rigidbody2D_get_##member(MonoObject* self) { return Body2DSelf(self).Getter(); } \
    void ICall_VorelEngine_Rigidbody2D_set_##member(MonoObject* self, float value)                   \
    {                                                                                                \
        Rigidbody2D& body = Body2DSelf(self);                                                          \
        if (AcceptFinite2D(body, value))                                                               \
            body.Setter(value);                                                                      \
    }
VOREL_BODY_FLOAT(mass, GetMass, SetMass)
VOREL_BODY_FLOAT(inertia, GetInertia, SetInertia)
VOREL_BODY_FLOAT(drag, GetDrag, SetDrag)
VOREL_BODY_FLOAT(angularDrag, GetAngularDrag, SetAngularDrag)
VOREL_BODY_FLOAT(gravityScale, GetGravityScale, SetGravityScale)
#undef VOREL_BODY_FLOAT

void ICall_VorelEngine_Rigidbody2D_INTERNAL_get_centerOfMass(MonoObject* self, Vector2f* value) { *value = Body2DSelf(self).GetCenterOfMass(); }
void ICall_VorelEngine_Rigidbody2D_INTERNAL_set_centerOfMass(MonoObject* self, Vector2f* value)
{
    Rigidbody2D& body = Body2DSelf(self);
    if (AcceptFinite2D(body, *value))
        body.SetCenterOfMass(*value);
}
void ICall_VorelEngine_Rigidbody2D_INTERNAL_get_worldCenterOfMass(MonoObject* self, Vector2f* value)
{
    *value = Body2DSelf(self).GetWorldCenterOfMass();
}

MonoBoolean ICall_VorelEngine_Rigidbody2D_get_isKinematic(MonoObject* self) { return Body2DSelf(self).GetIsKinematic(); }
void ICall_VorelEngine_Rigidbody2D_set_isKinematic(MonoObject* self, MonoBoolean value) { Body2DSelf(self).SetIsKinematic(value != 0); }
MonoBoolean ICall_VorelEngine_Rigidbody2D_get_fixedAngle(MonoObject* self) { return Body2DSelf(self).GetFixedAngle(); }
void ICall_VorelEngine_Rigidbody2D_set_fixedAngle(MonoObject* self, MonoBoolean value) { Body2DSelf(self).SetFixedAngle(value != 0); }

MonoBoolean ICall_VorelEngine_Rigidbody2D_IsSleeping(MonoObject* self) { return Body2DSelf(self).IsSleeping(); }
MonoBoolean ICall_VorelEngine_Rigidbody2D_IsAwake(MonoObject* self) { return !Body2DSelf(self).IsSleeping(); }
void ICall_VorelEngine_Rigidbody2D_Sleep(MonoObject* self) { Body2DSelf(self).Sleep(); }
void ICall_VorelEngine_Rigidbody2D_WakeUp(MonoObject* self) { Body2DSelf(self).WakeUp(); }

MonoBoolean ICall_VorelEngine_Rigidbody2D_get_simulated(MonoObject* self) { return Body2DSelf(self).IsSimulated(); }
void ICall_VorelEngine_Rigidbody2D_set_simulated(MonoObject* self, MonoBoolean value) { Body2DSelf(self).SetSimulated(value != 0); }
int32_t ICall_VorelEngine_Rigidbody2D_get_interpolation(MonoObject* self) { return Body2DSelf(self).GetInterpolation(); }
void ICall_VorelEngine_Rigidbody2D_set_interpolation(MonoObject* self, int32_t value) { Body2DSelf(self).SetInterpolation(value); }
int32_t ICall_VorelEngine_Rigidbody2D_get_sleepMode(MonoObject* self) { return Body2DSelf(self).GetSleepingMode(); }
void ICall_VorelEngine_Rigidbody2D_set_sleepMode(MonoObject* self, int32_t value) { Body2DSelf(self).SetSleepingMode(value); }
int32_t ICall_VorelEngine_Rigidbody2D_get_collisionDetectionMode(MonoObject* self) { return Body2DSelf(self).GetCollisionDetection(); }
void ICall_VorelEngine_Rigidbody2D_set_collisionDetectionMode(MonoObject* self, int32_t value) { Body2DSelf(self).SetCollisionDetection(value); }

void ICall_VorelEngine_Rigidbody2D_INTERNAL_CALL_AddForce(MonoObject* self, Vector2f* force, int32_t mode)
{
    Rigidbody2D& body = Body2DSelf(self);
    if (AcceptFinite2D(body, *force))
        body.AddForce(*force, mode);
}
void ICall_VorelEngine_Rigidbody2D_INTERNAL_CALL_AddRelativeForce(MonoObject* self, Vector2f* relativeForce, int32_t mode)
{
    Rigidbody2D& body = Body2DSelf(self);
    if (AcceptFinite2D(body, *relativeForce))
        body.AddRelativeForce(*relativeForce, mode);
}
void ICall_VorelEngine_Rigidbody2D_INTERNAL_CALL_AddForceAtPosition(MonoObject* self, Vector2f* force, Vector2f* position, int32_t mode)
{
    Rigidbody2D& body = Body2DSelf(self);
    if (AcceptFinite2D(body, *force, *position))
        body.AddForceAtPosition(*force, *position, mode);
}
void ICall_VorelEngine_Rigidbody2D_AddTorque(MonoObject* self, float torque, int32_t mode)
{
    Rigidbody2D& body = Body2DSelf(self);
    if (AcceptFinite2D(body, torque))
        body.AddTorque(torque, mode);
}

#define VOREL_BODY_CONVERSION(Name)                                                                              \
    void ICall_VorelEngine_Rigidbody2D_INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_##Name(MonoObject* self, Vector2f* input, \
                                                                                         Vector2f* value)        \
    {                                                                                                            \
        *value = Body2DSelf(self).Name(*input);                                                                    \
    }
VOREL_BODY_CONVERSION(GetPoint)
VOREL_BODY_CONVERSION(GetRelativePoint)
VOREL_BODY_CONVERSION(GetVector)
VOREL_BODY_CONVERSION(GetRelativeVector)
VOREL_BODY_CONVERSION(GetPointVelocity)
VOREL_BODY_CONVERSION(GetRelativePointVelocity)
#undef VOREL_BODY_CONVERSION

// ---- VorelEngine.Collider2D ----

MonoObject* ICall_VorelEngine_Collider2D_get_attachedRigidbody(MonoObject* self)
{
    return ObjectToManagedWrapper(ScriptingObjectToCollider2DOrThrow(self)->GetAttachedRigidbody());
}

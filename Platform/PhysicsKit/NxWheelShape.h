#pragma once

// Wheel shapes: a suspension ray with a spring, two tire-force curves, motor, brake and steering
// on a dynamic actor. A wheel is not a collision object (no contacts, no queries see it): before
// each substep the layer casts the ray down the shape's local -Y from the shape's origin, radius
// plus suspension travel long (skipping the wheel's own actor, through the shape group's colliding
// groups), and on a hit:
// - compression c = travel - (distance - radius), at most travel; the spring pushes the actor up
//   the ray's axis at the shape's origin with spring * (c - target * travel) + damper * dc/dt,
//   never pulling; a wheel compressed beyond its travel stops the actor's approach as a contact;
// - the longitudinal direction is the shape's local +Z turned by the steer angle about local +Y,
//   laid on the ground plane; the lateral one is normal x longitudinal;
// - slips are velocities (the only mode: wheel flags 2 and 4): longitudinal slip = axle speed *
//   radius - ground speed along the longitudinal direction, lateral slip = ground speed along the
//   lateral direction; each tire force is its curve at |slip| times the stiffness factor, against
//   the slip, and never larger than the impulse that cancels the slip within the substep; slips are
//   measured and forces applied at the contact raised along the suspension axis to the height of
//   the centre of mass (the tires neither roll nor pitch the body);
// - the curve is a cubic Hermite from (0, 0) (slope 2 * extremumValue / extremumSlip) to the
//   extremum (slope 0), a second from the extremum to the asymptote (slopes 0), then flat;
// - motor torque drives the axle (inertia 0.5 * radius^2 / inverseWheelMass), the longitudinal tire
//   force acts back on it, then brake torque slows it towards 0; a brake strong enough to stop the
//   axle and hold it against the tire locks the wheel.
// A wheel in the air spins freely under motor and brake. Contact data is that of the last substep.
//
// Cannot match the kit: its exact suspension and tire numbers (load-dependent friction, the
// legacy and clamped-friction modes, contact modification and axle-speed override are not made).

#include "Platform/PhysicsKit/NxShape.h"
#include "Platform/PhysicsKit/NxSpringDesc.h"

enum NxWheelShapeFlags
{
    NX_WF_WHEEL_AXIS_CONTACT_NORMAL = 1 << 0, // stored only
    NX_WF_INPUT_LAT_SLIPVELOCITY = 1 << 1,
    NX_WF_INPUT_LNG_SLIPVELOCITY = 1 << 2,
    NX_WF_UNSCALED_SPRING_BEHAVIOR = 1 << 3, // stored only
    NX_WF_AXLE_SPEED_OVERRIDE = 1 << 4, // stored only
};

// A tire force curve: slip to force, times stiffnessFactor.
struct NxTireFunctionDesc
{
    NxReal extremumSlip = 1.0f;
    NxReal extremumValue = 0.02f;
    NxReal asymptoteSlip = 2.0f;
    NxReal asymptoteValue = 0.01f;
    NxReal stiffnessFactor = 1000000.0f;
    void setToDefault() { *this = NxTireFunctionDesc(); }
    // Finite, extremum slip above 0, asymptote slip beyond it, values and stiffness not negative.
    bool isValid() const;
    // The curve at slip (not times the stiffness).
    NxReal hermiteEval(NxReal slip) const;
};

struct NxWheelShapeDesc : NxShapeDesc
{
    NxReal radius = 1;
    NxReal suspensionTravel = 1;
    NxSpringDesc suspension;
    NxTireFunctionDesc longitudalTireForceFunction;
    NxTireFunctionDesc lateralTireForceFunction;
    NxReal inverseWheelMass = 1;
    NxU32 wheelFlags = 0;
    NxReal motorTorque = 0;
    NxReal brakeTorque = 0;
    NxReal steerAngle = 0; // radians
    NxWheelShapeDesc() : NxShapeDesc(NX_SHAPE_WHEEL) {}
    void setToDefault() { *this = NxWheelShapeDesc(); }
    // Every value finite; radius, travel and inverse wheel mass above 0; torques not negative
    // for the brake; valid spring and curves.
    bool isValid() const;
};

struct NxWheelContactData
{
    NxVec3 contactPoint;
    NxVec3 contactNormal;
    NxVec3 longitudalDirection;
    NxVec3 lateralDirection;
    NxReal contactForce = 0; // the suspension's force
    NxReal longitudalSlip = 0;
    NxReal lateralSlip = 0;
    NxReal longitudalImpulse = 0;
    NxReal lateralImpulse = 0;
    NxMaterialIndex otherShapeMaterialIndex = 0;
    NxReal contactPosition = 0; // distance from the shape's origin to the contact
};

class NxWheelShape : public NxShape
{
    friend class NxShape;
    friend struct NxKitAccess;
    NxWheelShape(NxActor* actor, const NxShapeDesc& desc);

public:
    // Setters refuse non-finite (and, for sizes, non-positive) values with an error.
    void setRadius(NxReal radius);
    NxReal getRadius() const { return m_Radius; }
    void setSuspensionTravel(NxReal travel);
    NxReal getSuspensionTravel() const { return m_Travel; }
    void setSuspension(const NxSpringDesc& spring);
    NxSpringDesc getSuspension() const { return m_Suspension; }
    void setLongitudalTireForceFunction(const NxTireFunctionDesc& f);
    NxTireFunctionDesc getLongitudalTireForceFunction() const { return m_Longitudinal; }
    void setLateralTireForceFunction(const NxTireFunctionDesc& f);
    NxTireFunctionDesc getLateralTireForceFunction() const { return m_Lateral; }
    void setInverseWheelMass(NxReal inverse);
    NxReal getInverseWheelMass() const { return m_InverseMass; }
    void setWheelFlags(NxU32 flags) { m_WheelFlags = flags; }
    NxU32 getWheelFlags() const { return m_WheelFlags; }
    void setMotorTorque(NxReal torque);
    NxReal getMotorTorque() const { return m_Motor; }
    void setBrakeTorque(NxReal torque);
    NxReal getBrakeTorque() const { return m_Brake; }
    void setSteerAngle(NxReal radians);
    NxReal getSteerAngle() const { return m_Steer; }
    void setAxleSpeed(NxReal radiansPerSecond);
    NxReal getAxleSpeed() const { return m_AxleSpeed; }
    // The ground contact of the last substep: the hit shape (null in the air, data untouched).
    NxShape* getContact(NxWheelContactData& data) const;

private:
    // One substep of dt, in three rounds over the scene's wheels: every wheel casts its ray, turns
    // its axle and measures its suspension; then every wheel pushes; then the tires grip one
    // after the other.
    void suspend(NxReal dt);
    void lift();
    void brake(NxReal dt);
    void grip(NxReal dt);
    NxVec3 groundVelocity(const NxVec3& at) const;

    NxReal m_Radius, m_Travel;
    NxSpringDesc m_Suspension;
    NxTireFunctionDesc m_Longitudinal, m_Lateral;
    NxReal m_InverseMass;
    NxU32 m_WheelFlags;
    NxReal m_Motor, m_Brake, m_Steer;
    NxReal m_AxleSpeed = 0;
    NxShape* m_ContactShape = nullptr;
    NxReal m_PendingLift = 0, m_PendingStop = 0; // this substep's suspension impulses
    NxMat34 m_StepPose; // the shape's world pose at this substep's start
    NxWheelContactData m_Contact;
};

inline NxWheelShape* NxShape::isWheel() { return m_Type == NX_SHAPE_WHEEL ? static_cast<NxWheelShape*>(this) : nullptr; }

// Wheel shapes: the suspension ray, spring and damper, the two tire curves and the axle, run by
// the scene before each substep (NxWheelShape.h has the model).

#include "Platform/PhysicsKit/KitBullet.h"

#include <algorithm>
#include <cmath>

namespace
{
bool FiniteNotNegative(NxReal v) { return KitFinite(v) && v >= 0; }
bool FinitePositive(NxReal v) { return KitFinite(v) && v > 0; }

// Cubic Hermite segment from (x0, y0) with slope m0 to (x1, y1) with slope m1, at x.
NxReal Hermite(NxReal x, NxReal x0, NxReal y0, NxReal m0, NxReal x1, NxReal y1, NxReal m1)
{
    const NxReal h = x1 - x0;
    const NxReal t = (x - x0) / h;
    const NxReal t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * h * m0 + (-2 * t3 + 3 * t2) * y1 + (t3 - t2) * h * m1;
}

NxReal Sign(NxReal v) { return v < 0 ? -1.0f : 1.0f; }
} // namespace

bool NxSpringDesc::isValid() const { return FiniteNotNegative(spring) && FiniteNotNegative(damper) && KitFinite(targetValue); }

bool NxTireFunctionDesc::isValid() const
{
    return FinitePositive(extremumSlip) && KitFinite(asymptoteSlip) && asymptoteSlip > extremumSlip &&
           FiniteNotNegative(extremumValue) && FiniteNotNegative(asymptoteValue) && FiniteNotNegative(stiffnessFactor);
}

NxReal NxTireFunctionDesc::hermiteEval(NxReal slip) const
{
    const NxReal s = std::fabs(slip);
    if (s >= asymptoteSlip)
        return asymptoteValue;
    if (s >= extremumSlip)
        return Hermite(s, extremumSlip, extremumValue, 0, asymptoteSlip, asymptoteValue, 0);
    return Hermite(s, 0, 0, 2 * extremumValue / extremumSlip, extremumSlip, extremumValue, 0);
}

bool NxWheelShapeDesc::isValid() const
{
    return NxShapeDesc::isValid() && FinitePositive(radius) && FinitePositive(suspensionTravel) && suspension.isValid() &&
           longitudalTireForceFunction.isValid() && lateralTireForceFunction.isValid() && FinitePositive(inverseWheelMass) &&
           KitFinite(motorTorque) && FiniteNotNegative(brakeTorque) && KitFinite(steerAngle);
}

NxWheelShape::NxWheelShape(NxActor* actor, const NxShapeDesc& desc) : NxShape(actor, desc)
{
    const NxWheelShapeDesc& w = static_cast<const NxWheelShapeDesc&>(desc);
    m_Radius = w.radius;
    m_Travel = w.suspensionTravel;
    m_Suspension = w.suspension;
    m_Longitudinal = w.longitudalTireForceFunction;
    m_Lateral = w.lateralTireForceFunction;
    m_InverseMass = w.inverseWheelMass;
    m_WheelFlags = w.wheelFlags;
    m_Motor = w.motorTorque;
    m_Brake = w.brakeTorque;
    m_Steer = w.steerAngle;
}

static bool Refuse(NxShape& s, bool ok, const char* what)
{
    if (!ok)
        KitError(s.getActor().getScene().getPhysicsSDK(), what);
    return !ok;
}

void NxWheelShape::setRadius(NxReal radius)
{
    if (!Refuse(*this, FinitePositive(radius), "NxWheelShape::setRadius: the radius is not finite or not positive"))
        m_Radius = radius;
}

void NxWheelShape::setSuspensionTravel(NxReal travel)
{
    if (!Refuse(*this, FinitePositive(travel), "NxWheelShape::setSuspensionTravel: the travel is not finite or not positive"))
        m_Travel = travel;
}

void NxWheelShape::setSuspension(const NxSpringDesc& spring)
{
    if (!Refuse(*this, spring.isValid(), "NxWheelShape::setSuspension: invalid spring"))
        m_Suspension = spring;
}

void NxWheelShape::setLongitudalTireForceFunction(const NxTireFunctionDesc& f)
{
    if (!Refuse(*this, f.isValid(), "NxWheelShape::setLongitudalTireForceFunction: invalid curve"))
        m_Longitudinal = f;
}

void NxWheelShape::setLateralTireForceFunction(const NxTireFunctionDesc& f)
{
    if (!Refuse(*this, f.isValid(), "NxWheelShape::setLateralTireForceFunction: invalid curve"))
        m_Lateral = f;
}

void NxWheelShape::setInverseWheelMass(NxReal inverse)
{
    if (!Refuse(*this, FinitePositive(inverse), "NxWheelShape::setInverseWheelMass: not finite or not positive"))
        m_InverseMass = inverse;
}

void NxWheelShape::setMotorTorque(NxReal torque)
{
    if (!Refuse(*this, KitFinite(torque), "NxWheelShape::setMotorTorque: the torque is not finite"))
        m_Motor = torque;
}

void NxWheelShape::setBrakeTorque(NxReal torque)
{
    if (!Refuse(*this, FiniteNotNegative(torque), "NxWheelShape::setBrakeTorque: the torque is not finite or negative"))
        m_Brake = torque;
}

void NxWheelShape::setSteerAngle(NxReal radians)
{
    if (!Refuse(*this, KitFinite(radians), "NxWheelShape::setSteerAngle: the angle is not finite"))
        m_Steer = radians;
}

void NxWheelShape::setAxleSpeed(NxReal speed)
{
    if (!Refuse(*this, KitFinite(speed), "NxWheelShape::setAxleSpeed: the speed is not finite"))
        m_AxleSpeed = speed;
}

NxShape* NxWheelShape::getContact(NxWheelContactData& data) const
{
    if (m_ContactShape)
        data = m_Contact;
    return m_ContactShape;
}

void NxWheelShape::suspend(NxReal dt)
{
    NxActor& actor = getActor();
    btRigidBody* body = NxKitAccess::body(actor);
    NxScene& scene = actor.getScene();
    m_StepPose = getGlobalPose();
    const NxMat34& pose = m_StepPose;
    const NxVec3 up = pose.M.getColumn(1);
    const NxVec3 origin = pose.t;
    const NxReal inertia = 0.5f * m_Radius * m_Radius / m_InverseMass;
    m_PendingLift = 0;
    m_PendingStop = 0;

    // The axle: the motor drives it; the brake acts after the tires (in the air at once).
    m_AxleSpeed += m_Motor * dt / inertia;

    NxRaycastHit hit;
    const NxU32 groups = NxKitAccess::state(scene).groupTable[getGroup()];
    if (!KitClosestRayExcluding(scene, NxRay(origin, -up), m_Radius + m_Travel, groups, &actor, hit))
    {
        m_ContactShape = nullptr;
        brake(dt);
        return;
    }
    m_ContactShape = hit.shape;
    const btVector3 com = body->getCenterOfMassPosition();

    // Suspension at the shape's origin along its up axis, from the velocities every wheel of the
    // body sees before any of them pushes.
    const NxReal extension = hit.distance - m_Radius;
    NxReal compression = m_Travel - extension;
    const bool bottomed = compression > m_Travel;
    compression = std::min(compression, m_Travel);
    const NxVec3 vOrigin = ToNx(body->getVelocityInLocalPoint(ToBt(origin) - com)) - groundVelocity(hit.worldImpact);
    const NxReal compressing = -vOrigin.dot(up);
    NxReal force = m_Suspension.spring * (compression - m_Suspension.targetValue * m_Travel) + m_Suspension.damper * compressing;
    force = std::max(force, 0.0f);
    m_PendingLift = force * dt;
    // Beyond its travel the wheel is a hard stop: the approach along the axis ends.
    if (bottomed && compressing > 0)
        m_PendingStop = compressing / body->computeImpulseDenominator(ToBt(origin), ToBt(up));

    m_Contact.contactPoint = hit.worldImpact;
    m_Contact.contactNormal = hit.worldNormal;
    m_Contact.contactForce = force;
    m_Contact.otherShapeMaterialIndex = hit.shape->getMaterial();
    m_Contact.contactPosition = hit.distance;
    m_Contact.longitudalSlip = m_Contact.lateralSlip = 0;
    m_Contact.longitudalImpulse = m_Contact.lateralImpulse = 0;
}

void NxWheelShape::brake(NxReal dt)
{
    // Towards standstill, never past it.
    const NxReal braking = m_Brake * dt * 2 * m_InverseMass / (m_Radius * m_Radius);
    m_AxleSpeed = std::fabs(m_AxleSpeed) <= braking ? 0.0f : m_AxleSpeed - Sign(m_AxleSpeed) * braking;
}

void NxWheelShape::lift()
{
    if (!m_ContactShape || (m_PendingLift <= 0 && m_PendingStop <= 0))
        return;
    btRigidBody* body = NxKitAccess::body(getActor());
    const NxMat34& pose = m_StepPose;
    const btVector3 rel = ToBt(pose.t) - body->getCenterOfMassPosition();
    body->applyImpulse(ToBt(pose.M.getColumn(1) * (m_PendingLift + m_PendingStop)), rel);
}

NxVec3 NxWheelShape::groundVelocity(const NxVec3& at) const
{
    NxActor& ground = m_ContactShape->getActor();
    if (!ground.isDynamic())
        return NxVec3(0, 0, 0);
    btRigidBody* other = NxKitAccess::body(ground);
    return ToNx(other->getVelocityInLocalPoint(ToBt(at) - other->getCenterOfMassPosition()));
}

void NxWheelShape::grip(NxReal dt)
{
    if (!m_ContactShape)
        return;
    btRigidBody* body = NxKitAccess::body(getActor());
    // The pose the suspension saw: pushing does not move the body within the substep.
    const NxMat34& pose = m_StepPose;
    const NxVec3 up = pose.M.getColumn(1);
    const NxVec3 n = m_Contact.contactNormal;
    const NxReal inertia = 0.5f * m_Radius * m_Radius / m_InverseMass;
    const NxVec3 steered = pose.M * NxVec3(std::sin(m_Steer), 0, std::cos(m_Steer));
    NxVec3 forward = steered - n * steered.dot(n);
    const NxReal forwardLength = forward.magnitude();
    if (forwardLength < 1e-6f)
    {
        brake(dt);
        return;
    }
    forward = forward * (1.0f / forwardLength);
    const NxVec3 lateral = n.cross(forward);
    m_Contact.longitudalDirection = forward;
    m_Contact.lateralDirection = lateral;
    // The tires work at the contact raised along the suspension to the height of the centre of
    // mass (slip measured and forces applied there), so they drive and steer without rolling or
    // pitching the body, and pitching never reads as slip.
    const btVector3 com = body->getCenterOfMassPosition();
    const NxVec3 contact = m_Contact.contactPoint;
    const NxVec3 lever = contact + up * (ToNx(com) - contact).dot(up);
    const btVector3 at = ToBt(lever), rel = at - com;
    const NxVec3 v = ToNx(body->getVelocityInLocalPoint(rel)) - groundVelocity(contact);

    // Longitudinal: the rim against the ground; the impulse never overshoots the slip. A brake
    // that can stop the axle and hold it against the tire locks the wheel (the body alone takes
    // the impulse); otherwise the axle turns with it and the brake acts after.
    const NxReal slip = m_AxleSpeed * m_Radius - v.dot(forward);
    const NxReal limit = m_Longitudinal.hermiteEval(slip) * m_Longitudinal.stiffnessFactor * dt;
    const NxReal bodyTerm = body->computeImpulseDenominator(at, ToBt(forward));
    const NxReal locked = Sign(slip) * std::min(limit, std::fabs(slip) / bodyTerm);
    NxReal drive;
    if (m_Brake * dt >= std::fabs(locked) * m_Radius + std::fabs(m_AxleSpeed) * inertia)
    {
        drive = locked;
        m_AxleSpeed = 0;
    }
    else
    {
        const NxReal axleTerm = m_Radius * m_Radius / inertia;
        drive = Sign(slip) * std::min(limit, std::fabs(slip) / (axleTerm + bodyTerm));
        m_AxleSpeed -= drive * m_Radius / inertia;
        brake(dt);
    }
    body->applyImpulse(ToBt(forward * drive), rel);

    // Lateral: against the sideways speed.
    const NxReal side = v.dot(lateral);
    const NxReal sideCancel = std::fabs(side) / body->computeImpulseDenominator(at, ToBt(lateral));
    const NxReal hold = -Sign(side) * std::min(m_Lateral.hermiteEval(side) * m_Lateral.stiffnessFactor * dt, sideCancel);
    body->applyImpulse(ToBt(lateral * hold), rel);

    m_Contact.longitudalSlip = slip;
    m_Contact.lateralSlip = side;
    m_Contact.longitudalImpulse = drive;
    m_Contact.lateralImpulse = hold;
}

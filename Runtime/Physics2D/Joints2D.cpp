#include "Runtime/Physics2D/Joints2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cfloat>


namespace
{
const float kDefaultMaxMotorForce = 10000.0f;

// What the solver sees of one body: inverse mass and rotational inertia (0 for static, kinematic
// and, for the inertia, fixed-rotation bodies), centre of mass and rotation.
struct BodyMassView
{
    float invMass = 0;
    float invI = 0;
    b2Vec2 center;
    b2Vec2 localCenter;
    b2Rot q;
};

BodyMassView ViewOf(const b2Body& body)
{
    BodyMassView view;
    view.center = body.GetWorldCenter();
    view.localCenter = body.GetLocalCenter();
    view.q = body.GetTransform().q;
    if (body.GetType() != b2_dynamicBody)
        return view;
    const float mass = body.GetMass();
    view.invMass = mass > 0 ? 1.0f / mass : 0;
    if (!body.IsFixedRotation())
    {
        // Box2D answers the inertia about the body origin.
        const float inertia = body.GetInertia() - mass * b2Dot(view.localCenter, view.localCenter);
        view.invI = inertia > 0 ? 1.0f / inertia : 0;
    }
    return view;
}

bool TimeStepUsable(float timeStep) { return timeStep >= Joint2DDetail::kMinTimeStep; }

// The minimum and maximum length of a distance joint whatever they were: Box2D keeps the minimum
// at or below the maximum on each call.
void SetLengthRange(b2DistanceJoint& joint, float minLength, float maxLength)
{
    joint.SetMaxLength(maxLength);
    joint.SetMinLength(minLength);
    joint.SetMaxLength(maxLength);
}

// The engine bodies' relative angle, bodyB's minus bodyA's, for a definition made now.
float ReferenceAngleOf(const Joint2D& joint)
{
    const b2Body* a = joint.GetOwnBody();
    const b2Body* b = joint.GetConnectedBodyOrGround();
    const float angle = a && b ? b->GetAngle() - a->GetAngle() : 0;
    return std::isfinite(angle) ? angle : 0;
}

Vector2f ReactionForce(b2Joint* joint, float timeStep)
{
    if (!joint || !TimeStepUsable(timeStep))
        return Vector2f(0, 0);
    const b2Vec2 f = joint->GetReactionForce(1.0f / timeStep);
    return Vector2f(f.x, f.y);
}

float ReactionTorque(b2Joint* joint, float timeStep)
{
    return joint && TimeStepUsable(timeStep) ? joint->GetReactionTorque(1.0f / timeStep) : 0;
}

// A value clamped to the joints' range, or fallback when it is not finite.
float ClampValue(float v, float fallback)
{
    return Joint2DDetail::ClampOr(v, -Joint2DDetail::kMaxValue, Joint2DDetail::kMaxValue, fallback);
}

JointAngleLimit2D ClampLimits(const JointAngleLimit2D& limits)
{
    return JointAngleLimit2D{ClampValue(limits.m_LowerAngle, 0), ClampValue(limits.m_UpperAngle, 359.0f)};
}

JointTranslationLimits2D ClampLimits(const JointTranslationLimits2D& limits)
{
    return JointTranslationLimits2D{ClampValue(limits.m_LowerTranslation, 0), ClampValue(limits.m_UpperTranslation, 0)};
}

// The motor and limit switches and settings of the motored Box2D joints, on a live joint. The
// motor speed goes over in radians; the maximum is a torque for turning joints, a force for the
// prismatic one.
void SetMaximumMotor(b2RevoluteJoint& joint, float maximum) { joint.SetMaxMotorTorque(maximum); }
void SetMaximumMotor(b2PrismaticJoint& joint, float maximum) { joint.SetMaxMotorForce(maximum); }
void SetMaximumMotor(b2WheelJoint& joint, float maximum) { joint.SetMaxMotorTorque(maximum); }

template<class B2Joint>
void EnableMotorOf(b2Joint* joint, bool use)
{
    if (joint)
        static_cast<B2Joint*>(joint)->EnableMotor(use);
}

template<class B2Joint>
void EnableLimitOf(b2Joint* joint, bool use)
{
    if (joint)
        static_cast<B2Joint*>(joint)->EnableLimit(use);
}

template<class B2Joint>
void ApplyMotor(b2Joint& joint, const JointMotor2D& motor)
{
    B2Joint& typed = static_cast<B2Joint&>(joint);
    typed.EnableMotor(true);
    typed.SetMotorSpeed(motor.m_MotorSpeed * Joint2DDetail::kDegToRad);
    SetMaximumMotor(typed, motor.m_MaximumMotorForce);
}

// The limits turned on, lower and upper in either order.
template<class B2Joint>
void ApplyLimits(b2Joint& joint, float a, float b)
{
    B2Joint& typed = static_cast<B2Joint&>(joint);
    typed.EnableLimit(true);
    typed.SetLimits(std::min(a, b), std::max(a, b));
}

// bodyB's angular speed relative to bodyA's, in degrees per second.
float RelativeAngularSpeed(b2Joint* joint)
{
    if (!joint)
        return 0;
    return (joint->GetBodyB()->GetAngularVelocity() - joint->GetBodyA()->GetAngularVelocity()) * Joint2DDetail::kRadToDeg;
}

JointMotor2D DefaultMotor() { return JointMotor2D{0, kDefaultMaxMotorForce}; }
JointSuspension2D DefaultSuspension() { return JointSuspension2D{0.7f, 2.0f, 90.0f}; }
}

// Shared computations -----------------------------------------------------------------------------------

JointMotor2D Joint2DDetail::ClampMotor(const JointMotor2D& motor)
{
    return JointMotor2D{ClampValue(motor.m_MotorSpeed, 0),
                        Joint2DDetail::ClampOr(motor.m_MaximumMotorForce, 0, Joint2DDetail::kMaxValue, kDefaultMaxMotorForce)};
}

JointSuspension2D Joint2DDetail::ClampSuspension(const JointSuspension2D& s)
{
    const JointSuspension2D d = DefaultSuspension();
    return JointSuspension2D{Joint2DDetail::ClampOr(s.m_DampingRatio, 0, 1, d.m_DampingRatio), Joint2DDetail::ClampOr(s.m_Frequency, 0, Joint2DDetail::kMaxValue, d.m_Frequency),
                             ClampValue(s.m_Angle, d.m_Angle)};
}

float Joint2DDetail::DistanceEffectiveMass(const b2Body& bodyA, const b2Body& bodyB, const b2Vec2& localAnchorA,
                                           const b2Vec2& localAnchorB)
{
    const BodyMassView a = ViewOf(bodyA), b = ViewOf(bodyB);
    const b2Vec2 rA = b2Mul(a.q, localAnchorA - a.localCenter);
    const b2Vec2 rB = b2Mul(b.q, localAnchorB - b.localCenter);
    b2Vec2 u = b.center + rB - a.center - rA;
    const float length = u.Length();
    if (length > b2_linearSlop)
        u *= 1.0f / length;
    else
        u.SetZero();
    const float crA = b2Cross(rA, u), crB = b2Cross(rB, u);
    const float invMass = a.invMass + a.invI * crA * crA + b.invMass + b.invI * crB * crB;
    return invMass != 0 ? 1.0f / invMass : 0;
}

float Joint2DDetail::AxisEffectiveMass(const b2Body& bodyA, const b2Body& bodyB, const b2Vec2& localAnchorA,
                                       const b2Vec2& localAnchorB, const b2Vec2& localAxisA)
{
    const BodyMassView a = ViewOf(bodyA), b = ViewOf(bodyB);
    const b2Vec2 rA = b2Mul(a.q, localAnchorA - a.localCenter);
    const b2Vec2 rB = b2Mul(b.q, localAnchorB - b.localCenter);
    const b2Vec2 d = b.center + rB - a.center - rA;
    const b2Vec2 axis = b2Mul(a.q, localAxisA);
    const float sA = b2Cross(d + rA, axis), sB = b2Cross(rB, axis);
    const float invMass = a.invMass + b.invMass + a.invI * sA * sA + b.invI * sB * sB;
    return invMass > 0 ? 1.0f / invMass : 0;
}

void Joint2DDetail::SpringCoefficients(float mass, float frequency, float dampingRatio, float& stiffness, float& damping)
{
    const float omega = 2.0f * b2_pi * frequency;
    stiffness = mass * omega * omega;
    damping = 2.0f * mass * dampingRatio * omega;
}

int Joint2DDetail::LimitState(float value, float lower, float upper, float slop)
{
    if (std::fabs(upper - lower) < slop)
        return kLimitEqual;
    if (value <= lower)
        return kLimitAtLower;
    if (value >= upper)
        return kLimitAtUpper;
    return kLimitInactive;
}

// DistanceJoint2D ---------------------------------------------------------------------------------------

DistanceJoint2D::DistanceJoint2D(MemoryLabel label, ObjectCreationMode mode)
    : AnchoredJoint2D(label, mode), m_Distance(1.0f), m_MaxDistanceOnly(false)
{
}

void DistanceJoint2D::Reset()
{
    AnchoredJoint2D::Reset();
    m_Distance = 1.0f;
    m_MaxDistanceOnly = false;
}

void DistanceJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    RepairValues();
}

void DistanceJoint2D::RepairValues() { m_Distance = Joint2DDetail::ClampOr(m_Distance, Joint2DDetail::kMinDistance, Joint2DDetail::kMaxValue, 1.0f); }

void DistanceJoint2D::CreateJoint()
{
    if (!CreateJointPreamble())
        return;
    b2DistanceJointDef def;
    def.length = m_Distance;
    def.minLength = m_MaxDistanceOnly ? 0 : m_Distance;
    def.maxLength = m_Distance;
    def.stiffness = 0;
    def.damping = 0;
    ScaledAnchors(def.localAnchorA, def.localAnchorB);
    FinalizeCreateJoint(def);
}

void DistanceJoint2D::SetDistance(float distance)
{
    if (!Joint2DDetail::Finite(distance))
        return;
    m_Distance = Joint2DDetail::ClampOr(distance, Joint2DDetail::kMinDistance, Joint2DDetail::kMaxValue, 1.0f);
    if (!m_Joint)
        return;
    b2DistanceJoint& joint = *static_cast<b2DistanceJoint*>(m_Joint);
    if (m_MaxDistanceOnly)
        joint.SetMaxLength(m_Distance);
    else
    {
        joint.SetLength(m_Distance);
        SetLengthRange(joint, m_Distance, m_Distance);
    }
}

void DistanceJoint2D::SetMaxDistanceOnly(bool maxOnly)
{
    if (m_MaxDistanceOnly == maxOnly)
        return;
    m_MaxDistanceOnly = maxOnly;
    if (m_Joint)
        RecreateJoint();
}

Vector2f DistanceJoint2D::GetReactionForce(float timeStep) const { return ReactionForce(m_Joint, timeStep); }
float DistanceJoint2D::GetReactionTorque(float timeStep) const { return ReactionTorque(m_Joint, timeStep); }

// HingeJoint2D ------------------------------------------------------------------------------------------

HingeJoint2D::HingeJoint2D(MemoryLabel label, ObjectCreationMode mode)
    : AnchoredJoint2D(label, mode), m_Motor(DefaultMotor()), m_AngleLimits{0, 359.0f}, m_UseMotor(false), m_UseLimits(false)
{
}

void HingeJoint2D::Reset()
{
    AnchoredJoint2D::Reset();
    m_Motor = DefaultMotor();
    m_AngleLimits = JointAngleLimit2D{0, 359.0f};
    m_UseMotor = false;
    m_UseLimits = false;
}

void HingeJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    RepairValues();
}

void HingeJoint2D::RepairValues()
{
    m_Motor = Joint2DDetail::ClampMotor(m_Motor);
    m_AngleLimits = ClampLimits(m_AngleLimits);
}

void HingeJoint2D::CreateJoint()
{
    if (!CreateJointPreamble())
        return;
    b2RevoluteJointDef def;
    def.enableMotor = m_UseMotor;
    def.enableLimit = m_UseLimits;
    def.motorSpeed = m_Motor.m_MotorSpeed * Joint2DDetail::kDegToRad;
    def.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    def.lowerAngle = m_AngleLimits.m_LowerAngle * Joint2DDetail::kDegToRad;
    def.upperAngle = m_AngleLimits.m_UpperAngle * Joint2DDetail::kDegToRad;
    if (def.lowerAngle > def.upperAngle)
        std::swap(def.lowerAngle, def.upperAngle);
    def.referenceAngle = ReferenceAngleOf(*this);
    ScaledAnchors(def.localAnchorA, def.localAnchorB);
    FinalizeCreateJoint(def);
}

void HingeJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    EnableMotorOf<b2RevoluteJoint>(m_Joint, use);
}

void HingeJoint2D::SetUseLimits(bool use)
{
    m_UseLimits = use;
    EnableLimitOf<b2RevoluteJoint>(m_Joint, use);
}

void HingeJoint2D::SetMotor(const JointMotor2D& motor)
{
    if (!Joint2DDetail::Finite(motor))
        return;
    m_Motor = Joint2DDetail::ClampMotor(motor);
    m_UseMotor = true;
    if (m_Joint)
        ApplyMotor<b2RevoluteJoint>(*m_Joint, m_Motor);
}

void HingeJoint2D::SetLimits(const JointAngleLimit2D& limits)
{
    if (!Joint2DDetail::Finite(limits))
        return;
    m_AngleLimits = ClampLimits(limits);
    m_UseLimits = true;
    if (m_Joint)
        ApplyLimits<b2RevoluteJoint>(*m_Joint, m_AngleLimits.m_LowerAngle * Joint2DDetail::kDegToRad,
                                     m_AngleLimits.m_UpperAngle * Joint2DDetail::kDegToRad);
}

int HingeJoint2D::GetLimitState() const
{
    if (!m_Joint)
        return Joint2DDetail::kLimitInactive;
    const b2RevoluteJoint& joint = *static_cast<const b2RevoluteJoint*>(m_Joint);
    const b2Body& a = *m_Joint->GetBodyA();
    const b2Body& b = *m_Joint->GetBodyB();
    // 2.3 keeps the limit inactive while neither body can turn.
    if (!joint.IsLimitEnabled() || ViewOf(a).invI + ViewOf(b).invI == 0)
        return Joint2DDetail::kLimitInactive;
    const float angle = b.GetAngle() - a.GetAngle() - joint.GetReferenceAngle();
    return Joint2DDetail::LimitState(angle, joint.GetLowerLimit(), joint.GetUpperLimit(), 2.0f * b2_angularSlop);
}

float HingeJoint2D::GetReferenceAngle() const
{
    return m_Joint ? static_cast<const b2RevoluteJoint*>(m_Joint)->GetReferenceAngle() * Joint2DDetail::kRadToDeg : 0;
}

float HingeJoint2D::GetJointAngle() const
{
    if (!m_Joint)
        return 0;
    const float reference = static_cast<const b2RevoluteJoint*>(m_Joint)->GetReferenceAngle();
    return (m_Joint->GetBodyB()->GetAngle() - m_Joint->GetBodyA()->GetAngle() - reference) * Joint2DDetail::kRadToDeg;
}

float HingeJoint2D::GetJointSpeed() const
{
    return RelativeAngularSpeed(m_Joint);
}

float HingeJoint2D::GetMotorTorque(float timeStep) const
{
    if (!m_Joint || !TimeStepUsable(timeStep))
        return 0;
    return static_cast<const b2RevoluteJoint*>(m_Joint)->GetMotorTorque(1.0f / timeStep);
}

Vector2f HingeJoint2D::GetReactionForce(float timeStep) const { return ReactionForce(m_Joint, timeStep); }
float HingeJoint2D::GetReactionTorque(float timeStep) const { return ReactionTorque(m_Joint, timeStep); }

// SliderJoint2D -----------------------------------------------------------------------------------------

SliderJoint2D::SliderJoint2D(MemoryLabel label, ObjectCreationMode mode)
    : AnchoredJoint2D(label, mode), m_Angle(0), m_Motor(DefaultMotor()), m_TranslationLimits{0, 0}, m_UseMotor(false),
      m_UseLimits(false)
{
}

void SliderJoint2D::Reset()
{
    AnchoredJoint2D::Reset();
    m_Angle = 0;
    m_Motor = DefaultMotor();
    m_TranslationLimits = JointTranslationLimits2D{0, 0};
    m_UseMotor = false;
    m_UseLimits = false;
}

void SliderJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    RepairValues();
}

void SliderJoint2D::RepairValues()
{
    m_Angle = ClampValue(m_Angle, 0);
    m_Motor = Joint2DDetail::ClampMotor(m_Motor);
    m_TranslationLimits = ClampLimits(m_TranslationLimits);
}

void SliderJoint2D::CreateJoint()
{
    if (!CreateJointPreamble())
        return;
    b2PrismaticJointDef def;
    const float a = m_Angle * Joint2DDetail::kDegToRad;
    def.localAxisA.Set(std::cos(a), std::sin(a));
    def.referenceAngle = ReferenceAngleOf(*this);
    def.enableLimit = m_UseLimits;
    def.lowerTranslation = std::min(m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation);
    def.upperTranslation = std::max(m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation);
    def.enableMotor = m_UseMotor;
    def.maxMotorForce = m_Motor.m_MaximumMotorForce;
    def.motorSpeed = m_Motor.m_MotorSpeed * Joint2DDetail::kDegToRad;
    ScaledAnchors(def.localAnchorA, def.localAnchorB);
    FinalizeCreateJoint(def);
}

void SliderJoint2D::SetAngle(float degrees)
{
    if (!Joint2DDetail::Finite(degrees))
        return;
    m_Angle = ClampValue(degrees, 0);
    if (m_Joint)
        RecreateJoint();
}

void SliderJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    EnableMotorOf<b2PrismaticJoint>(m_Joint, use);
}

void SliderJoint2D::SetUseLimits(bool use)
{
    m_UseLimits = use;
    EnableLimitOf<b2PrismaticJoint>(m_Joint, use);
}

void SliderJoint2D::SetMotor(const JointMotor2D& motor)
{
    if (!Joint2DDetail::Finite(motor))
        return;
    m_Motor = Joint2DDetail::ClampMotor(motor);
    m_UseMotor = true;
    if (m_Joint)
        ApplyMotor<b2PrismaticJoint>(*m_Joint, m_Motor);
}

void SliderJoint2D::SetLimits(const JointTranslationLimits2D& limits)
{
    if (!Joint2DDetail::Finite(limits))
        return;
    m_TranslationLimits = ClampLimits(limits);
    m_UseLimits = true;
    if (m_Joint)
        ApplyLimits<b2PrismaticJoint>(*m_Joint, m_TranslationLimits.m_LowerTranslation,
                                      m_TranslationLimits.m_UpperTranslation);
}

int SliderJoint2D::GetLimitState() const
{
    if (!m_Joint)
        return Joint2DDetail::kLimitInactive;
    const b2PrismaticJoint& joint = *static_cast<const b2PrismaticJoint*>(m_Joint);
    if (!joint.IsLimitEnabled())
        return Joint2DDetail::kLimitInactive;
    return Joint2DDetail::LimitState(joint.GetJointTranslation(), joint.GetLowerLimit(), joint.GetUpperLimit(),
                                     2.0f * b2_linearSlop);
}

float SliderJoint2D::GetReferenceAngle() const
{
    return m_Joint ? static_cast<const b2PrismaticJoint*>(m_Joint)->GetReferenceAngle() * Joint2DDetail::kRadToDeg : 0;
}

float SliderJoint2D::GetJointTranslation() const
{
    return m_Joint ? static_cast<const b2PrismaticJoint*>(m_Joint)->GetJointTranslation() : 0;
}

float SliderJoint2D::GetJointSpeed() const
{
    return m_Joint ? static_cast<const b2PrismaticJoint*>(m_Joint)->GetJointSpeed() * Joint2DDetail::kRadToDeg : 0;
}

float SliderJoint2D::GetMotorForce(float timeStep) const
{
    if (!m_Joint || !TimeStepUsable(timeStep))
        return 0;
    return static_cast<const b2PrismaticJoint*>(m_Joint)->GetMotorForce(1.0f / timeStep);
}

// SpringJoint2D -----------------------------------------------------------------------------------------

SpringJoint2D::SpringJoint2D(MemoryLabel label, ObjectCreationMode mode)
    : AnchoredJoint2D(label, mode), m_Distance(1.0f), m_DampingRatio(0), m_Frequency(1.0f)
{
}

void SpringJoint2D::Reset()
{
    AnchoredJoint2D::Reset();
    m_Distance = 1.0f;
    m_DampingRatio = 0;
    m_Frequency = 1.0f;
}

void SpringJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    RepairValues();
}

void SpringJoint2D::RepairValues()
{
    m_Distance = Joint2DDetail::ClampOr(m_Distance, Joint2DDetail::kMinDistance, Joint2DDetail::kMaxValue, 1.0f);
    m_DampingRatio = Joint2DDetail::ClampOr(m_DampingRatio, 0, 1, 0);
    m_Frequency = Joint2DDetail::ClampOr(m_Frequency, 0, Joint2DDetail::kMaxValue, 1.0f);
}

void SpringJoint2D::CreateJoint()
{
    if (!CreateJointPreamble())
        return;
    b2DistanceJointDef def;
    def.length = m_Distance;
    def.minLength = m_Frequency > 0 ? 0 : m_Distance;
    def.maxLength = m_Frequency > 0 ? FLT_MAX : m_Distance;
    def.stiffness = 0;
    def.damping = 0;
    ScaledAnchors(def.localAnchorA, def.localAnchorB);
    FinalizeCreateJoint(def);
    if (m_Joint)
        ApplySpringForm();
}

void SpringJoint2D::ApplySpringForm()
{
    b2DistanceJoint& joint = *static_cast<b2DistanceJoint*>(m_Joint);
    if (m_Frequency > 0)
    {
        SetLengthRange(joint, 0, FLT_MAX);
        ApplyStepStiffness();
        JoinSteppedJoints();
        return;
    }
    // Frequency 0: a rigid distance.
    GetSteppedLink().Unlink();
    SetLengthRange(joint, m_Distance, m_Distance);
    joint.SetStiffness(0);
    joint.SetDamping(0);
}

void SpringJoint2D::ApplyStepStiffness()
{
    if (!m_Joint || !(m_Frequency > 0))
        return;
    b2DistanceJoint& joint = *static_cast<b2DistanceJoint*>(m_Joint);
    const float mass = Joint2DDetail::DistanceEffectiveMass(*joint.GetBodyA(), *joint.GetBodyB(), joint.GetLocalAnchorA(),
                                                            joint.GetLocalAnchorB());
    float stiffness, damping;
    Joint2DDetail::SpringCoefficients(mass, m_Frequency, m_DampingRatio, stiffness, damping);
    joint.SetStiffness(stiffness);
    joint.SetDamping(damping);
}

void SpringJoint2D::SetDistance(float distance)
{
    if (!Joint2DDetail::Finite(distance))
        return;
    m_Distance = Joint2DDetail::ClampOr(distance, Joint2DDetail::kMinDistance, Joint2DDetail::kMaxValue, 1.0f);
    if (!m_Joint)
        return;
    static_cast<b2DistanceJoint*>(m_Joint)->SetLength(m_Distance);
    ApplySpringForm();
}

void SpringJoint2D::SetDampingRatio(float ratio)
{
    if (!Joint2DDetail::Finite(ratio))
        return;
    m_DampingRatio = Joint2DDetail::ClampOr(ratio, 0, 1, 0);
    if (m_Joint)
        ApplySpringForm();
}

void SpringJoint2D::SetFrequency(float frequency)
{
    if (!Joint2DDetail::Finite(frequency))
        return;
    m_Frequency = Joint2DDetail::ClampOr(frequency, 0, Joint2DDetail::kMaxValue, 1.0f);
    if (m_Joint)
        ApplySpringForm();
}

Vector2f SpringJoint2D::GetReactionForce(float timeStep) const { return ReactionForce(m_Joint, timeStep); }
float SpringJoint2D::GetReactionTorque(float timeStep) const { return ReactionTorque(m_Joint, timeStep); }

// WheelJoint2D ------------------------------------------------------------------------------------------

WheelJoint2D::WheelJoint2D(MemoryLabel label, ObjectCreationMode mode)
    : AnchoredJoint2D(label, mode), m_Suspension(DefaultSuspension()), m_Motor(DefaultMotor()), m_UseMotor(false)
{
}

void WheelJoint2D::Reset()
{
    AnchoredJoint2D::Reset();
    m_Suspension = DefaultSuspension();
    m_Motor = DefaultMotor();
    m_UseMotor = false;
}

void WheelJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    RepairValues();
}

void WheelJoint2D::RepairValues()
{
    m_Suspension = Joint2DDetail::ClampSuspension(m_Suspension);
    m_Motor = Joint2DDetail::ClampMotor(m_Motor);
}

void WheelJoint2D::CreateJoint()
{
    if (!CreateJointPreamble())
        return;
    // A wheel needs a connected body; without one there is no engine joint and no message.
    if (!ResolveConnectedRigidbody())
        return;
    const JointSuspension2D suspension = Joint2DDetail::ClampSuspension(m_Suspension);
    const JointMotor2D motor = Joint2DDetail::ClampMotor(m_Motor);
    b2WheelJointDef def;
    const float a = (suspension.m_Angle / 360.0f) * 2.0f * 3.1415927f;
    def.localAxisA.Set(std::cos(a), std::sin(a));
    def.enableMotor = m_UseMotor;
    def.maxMotorTorque = motor.m_MaximumMotorForce;
    def.motorSpeed = motor.m_MotorSpeed * Joint2DDetail::kDegToRad;
    def.stiffness = 0;
    def.damping = 0;
    ScaledAnchors(def.localAnchorA, def.localAnchorB);
    FinalizeCreateJoint(def);
    if (m_Joint && suspension.m_Frequency > 0)
    {
        ApplyStepStiffness();
        JoinSteppedJoints();
    }
}

void WheelJoint2D::ApplyStepStiffness()
{
    if (!m_Joint)
        return;
    b2WheelJoint& joint = *static_cast<b2WheelJoint*>(m_Joint);
    const JointSuspension2D suspension = Joint2DDetail::ClampSuspension(m_Suspension);
    float stiffness = 0, damping = 0;
    if (suspension.m_Frequency > 0)
    {
        const float mass = Joint2DDetail::AxisEffectiveMass(*joint.GetBodyA(), *joint.GetBodyB(), joint.GetLocalAnchorA(),
                                                            joint.GetLocalAnchorB(), joint.GetLocalAxisA());
        Joint2DDetail::SpringCoefficients(mass, suspension.m_Frequency, suspension.m_DampingRatio, stiffness, damping);
    }
    joint.SetStiffness(stiffness);
    joint.SetDamping(damping);
}

void WheelJoint2D::SetSuspension(const JointSuspension2D& suspension)
{
    if (!Joint2DDetail::Finite(suspension))
        return;
    m_Suspension = suspension;
    if (m_Joint)
        RecreateJoint();
}

void WheelJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    EnableMotorOf<b2WheelJoint>(m_Joint, use);
}

void WheelJoint2D::SetMotor(const JointMotor2D& motor)
{
    if (!Joint2DDetail::Finite(motor))
        return;
    m_Motor = motor;
    m_UseMotor = true;
    if (m_Joint)
        ApplyMotor<b2WheelJoint>(*m_Joint, Joint2DDetail::ClampMotor(motor));
}

float WheelJoint2D::GetJointTranslation() const
{
    return m_Joint ? static_cast<const b2WheelJoint*>(m_Joint)->GetJointTranslation() : 0;
}

float WheelJoint2D::GetJointSpeed() const
{
    return RelativeAngularSpeed(m_Joint);
}

float WheelJoint2D::GetMotorTorque(float timeStep) const
{
    if (!m_Joint || !TimeStepUsable(timeStep))
        return 0;
    return static_cast<const b2WheelJoint*>(m_Joint)->GetMotorTorque(1.0f / timeStep);
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(DistanceJoint2D)
VOREL_IMPLEMENT_CLASS(DistanceJoint2D, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(HingeJoint2D)
VOREL_IMPLEMENT_CLASS(HingeJoint2D, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(SliderJoint2D)
VOREL_IMPLEMENT_CLASS(SliderJoint2D, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(SpringJoint2D)
VOREL_IMPLEMENT_CLASS(SpringJoint2D, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(WheelJoint2D)
VOREL_IMPLEMENT_CLASS(WheelJoint2D, nullptr, nullptr, nullptr)

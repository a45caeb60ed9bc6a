#pragma once

// The five concrete 2D joints over Box2D 2.4.1: 231 SpringJoint2D and 232 DistanceJoint2D (distance
// joints), 233 HingeJoint2D (revolute), 234 SliderJoint2D (prismatic), 235 WheelJoint2D (wheel).
// Each keeps its settings as serialized fields, builds its engine joint from them in CreateJoint,
// hands live changes to an existing engine joint where Box2D can take them and answers run-time
// queries from it (0 without an engine joint). Angles are degrees here, radians in Box2D.
//
// Box2D 2.4.1 against the 2.3 joints the settings were made for:
// - No rope joint: the maximum-distance-only form is a distance joint with minimum length 0
//   (Box2D raises it to its linear slop, 0.005), maximum length = the distance and no stiffness;
//   its joint type reads 3 (distance).
// - A distance joint without stiffness is slack between its minimum and maximum length: the rigid
//   distance and a spring of frequency 0 set both to the distance.
// - Springs take stiffness and damping, not frequency and damping ratio: the spring and the wheel
//   suspension get stiffness m w^2 and damping 2 m z w (w = 2 pi f, m the effective mass along the
//   joint axis from the bodies' masses, inertias and anchors) at creation and again before every
//   world step (ApplyStepStiffness), as 2.3 computed them each step; so the frequency holds when a
//   body's mass changes. A wheel of frequency 0 has a free suspension.
// - No limit state: GetLimitState computes it from the current joint angle or translation.
// - SetLimits and the definitions abort on lower > upper: Box2D gets (min, max); the stored field
//   keeps the order given.
// Values Box2D must never see: non-finite values from setters are refused (nothing stored, the
// engine joint keeps its value); the wheel's setters store out-of-range values as given, the engine
// joint gets them clamped.

#include "Runtime/Physics2D/Joint2D.h"

#include <cstdint>

class b2Body;

struct JointMotor2D
{
    float m_MotorSpeed;        // degrees per second (the slider: its own unit, see SliderJoint2D)
    float m_MaximumMotorForce;

    static const char* GetTypeString() { return "JointMotor2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_MotorSpeed, "m_MotorSpeed");
        transfer.Transfer(m_MaximumMotorForce, "m_MaximumMotorForce");
    }
};

struct JointAngleLimit2D
{
    float m_LowerAngle; // degrees
    float m_UpperAngle;

    static const char* GetTypeString() { return "JointAngleLimit2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerAngle, "m_LowerAngle");
        transfer.Transfer(m_UpperAngle, "m_UpperAngle");
    }
};

struct JointTranslationLimits2D
{
    float m_LowerTranslation; // world units
    float m_UpperTranslation;

    static const char* GetTypeString() { return "JointTranslationLimits2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerTranslation, "m_LowerTranslation");
        transfer.Transfer(m_UpperTranslation, "m_UpperTranslation");
    }
};

struct JointSuspension2D
{
    float m_DampingRatio;
    float m_Frequency; // Hz
    float m_Angle;     // degrees

    static const char* GetTypeString() { return "JointSuspension2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_DampingRatio, "m_DampingRatio");
        transfer.Transfer(m_Frequency, "m_Frequency");
        transfer.Transfer(m_Angle, "m_Angle");
    }
};

namespace Joint2DDetail
{
constexpr float kMaxValue = 1000000.0f;
constexpr float kMinDistance = 0.005f;
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;
// Queries with a time step below this answer 0.
constexpr float kMinTimeStep = 0.0001f;

// Below the lower bound gives the lower bound, otherwise the smaller of the value and the upper
// bound; a non-number gives the fallback.
inline float ClampOr(float v, float lo, float hi, float fallback)
{
    if (std::isnan(v))
        return fallback;
    return v < lo ? lo : (v < hi ? v : hi);
}
inline bool Finite(float v) { return std::isfinite(v); }
inline bool Finite(const JointMotor2D& m) { return Finite(m.m_MotorSpeed) && Finite(m.m_MaximumMotorForce); }
inline bool Finite(const JointAngleLimit2D& l) { return Finite(l.m_LowerAngle) && Finite(l.m_UpperAngle); }
inline bool Finite(const JointTranslationLimits2D& l) { return Finite(l.m_LowerTranslation) && Finite(l.m_UpperTranslation); }
inline bool Finite(const JointSuspension2D& s) { return Finite(s.m_DampingRatio) && Finite(s.m_Frequency) && Finite(s.m_Angle); }
JointMotor2D ClampMotor(const JointMotor2D& motor);
JointSuspension2D ClampSuspension(const JointSuspension2D& suspension);

// The mass the 2.3 solver saw along a distance joint's axis, or along a wheel joint's suspension
// axis (localAxisA in the frame of bodyA), from the bodies' current state; 0 when neither side moves.
float DistanceEffectiveMass(const b2Body& bodyA, const b2Body& bodyB, const b2Vec2& localAnchorA, const b2Vec2& localAnchorB);
float AxisEffectiveMass(const b2Body& bodyA, const b2Body& bodyB, const b2Vec2& localAnchorA, const b2Vec2& localAnchorB,
                        const b2Vec2& localAxisA);
// Stiffness m w^2 and damping 2 m z w for w = 2 pi frequency.
void SpringCoefficients(float mass, float frequency, float dampingRatio, float& stiffness, float& damping);
// The 2.3 limit states: 0 inactive, 1 at the lower limit, 2 at the upper limit, 3 equal limits.
enum LimitState2D { kLimitInactive = 0, kLimitAtLower = 1, kLimitAtUpper = 2, kLimitEqual = 3 };
int LimitState(float value, float lower, float upper, float slop);
}

class DistanceJoint2D : public AnchoredJoint2D
{
    VOREL_OBJECT_CLASS(DistanceJoint2D, AnchoredJoint2D)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    DistanceJoint2D(MemoryLabel label, ObjectCreationMode mode);
    void CheckConsistency() override;
    void Reset() override;
    void CreateJoint() override;
    void RepairValues();

    float GetDistance() const { return m_Distance; }
    // Clamped to 0.005 .. 1000000; live.
    void SetDistance(float distance);
    bool GetMaxDistanceOnly() const { return m_MaxDistanceOnly; }
    // A change recreates the engine joint in its other form.
    void SetMaxDistanceOnly(bool maxOnly);

    Vector2f GetReactionForce(float timeStep) const;
    float GetReactionTorque(float timeStep) const;

private:
    float m_Distance;
    bool m_MaxDistanceOnly;
};

class HingeJoint2D : public AnchoredJoint2D
{
    VOREL_OBJECT_CLASS(HingeJoint2D, AnchoredJoint2D)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    HingeJoint2D(MemoryLabel label, ObjectCreationMode mode);
    void CheckConsistency() override;
    void Reset() override;
    void CreateJoint() override;
    void RepairValues();

    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use);
    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseLimits(bool use);
    const JointMotor2D& GetMotor() const { return m_Motor; }
    // Clamped, turns the motor on; live.
    void SetMotor(const JointMotor2D& motor);
    const JointAngleLimit2D& GetLimits() const { return m_AngleLimits; }
    // Clamped and stored in the order given, turns the limits on; live.
    void SetLimits(const JointAngleLimit2D& limits);

    int GetLimitState() const;
    float GetReferenceAngle() const;
    float GetJointAngle() const;
    float GetJointSpeed() const;
    float GetMotorTorque(float timeStep) const;
    Vector2f GetReactionForce(float timeStep) const;
    float GetReactionTorque(float timeStep) const;

private:
    JointMotor2D m_Motor;
    JointAngleLimit2D m_AngleLimits;
    bool m_UseMotor;
    bool m_UseLimits;
};

// The slider's motor speed goes to Box2D multiplied by pi/180 and its joint speed comes back
// multiplied by 180/pi, as for the hinge: the unit of both is 1/57.3 world units per second.
class SliderJoint2D : public AnchoredJoint2D
{
    VOREL_OBJECT_CLASS(SliderJoint2D, AnchoredJoint2D)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    SliderJoint2D(MemoryLabel label, ObjectCreationMode mode);
    void CheckConsistency() override;
    void Reset() override;
    void CreateJoint() override;
    void RepairValues();

    float GetAngle() const { return m_Angle; }
    // Clamped; recreates.
    void SetAngle(float degrees);
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use);
    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseLimits(bool use);
    const JointMotor2D& GetMotor() const { return m_Motor; }
    void SetMotor(const JointMotor2D& motor);
    const JointTranslationLimits2D& GetLimits() const { return m_TranslationLimits; }
    void SetLimits(const JointTranslationLimits2D& limits);

    int GetLimitState() const;
    float GetReferenceAngle() const;
    float GetJointTranslation() const;
    float GetJointSpeed() const;
    float GetMotorForce(float timeStep) const;

private:
    float m_Angle;
    JointMotor2D m_Motor;
    JointTranslationLimits2D m_TranslationLimits;
    bool m_UseMotor;
    bool m_UseLimits;
};

class SpringJoint2D : public AnchoredJoint2D
{
    VOREL_OBJECT_CLASS(SpringJoint2D, AnchoredJoint2D)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    SpringJoint2D(MemoryLabel label, ObjectCreationMode mode);
    void CheckConsistency() override;
    void Reset() override;
    void CreateJoint() override;
    void ApplyStepStiffness() override;
    void RepairValues();

    float GetDistance() const { return m_Distance; }
    void SetDistance(float distance);
    float GetDampingRatio() const { return m_DampingRatio; }
    void SetDampingRatio(float ratio);
    float GetFrequency() const { return m_Frequency; }
    // Clamped to 0 .. 1000000; 0 makes the joint rigid.
    void SetFrequency(float frequency);

    Vector2f GetReactionForce(float timeStep) const;
    float GetReactionTorque(float timeStep) const;

private:
    // The live joint's length range and stiffness from the fields.
    void ApplySpringForm();

    float m_Distance;
    float m_DampingRatio;
    float m_Frequency;
};

class WheelJoint2D : public AnchoredJoint2D
{
    VOREL_OBJECT_CLASS(WheelJoint2D, AnchoredJoint2D)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    WheelJoint2D(MemoryLabel label, ObjectCreationMode mode);
    void CheckConsistency() override;
    void Reset() override;
    void CreateJoint() override;
    void ApplyStepStiffness() override;
    void RepairValues();

    const JointSuspension2D& GetSuspension() const { return m_Suspension; }
    // Stored as given (until CheckConsistency); recreates with the clamped values.
    void SetSuspension(const JointSuspension2D& suspension);
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use);
    const JointMotor2D& GetMotor() const { return m_Motor; }
    // Stored as given, turns the motor on; live with the clamped values.
    void SetMotor(const JointMotor2D& motor);

    float GetJointTranslation() const;
    float GetJointSpeed() const;
    float GetMotorTorque(float timeStep) const;

private:
    JointSuspension2D m_Suspension;
    JointMotor2D m_Motor;
    bool m_UseMotor;
};

// Transfers -------------------------------------------------------------------------------------------

template<class TransferFunction>
void DistanceJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_MaxDistanceOnly, "m_MaxDistanceOnly");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
        RepairValues();
}

template<class TransferFunction>
void HingeJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_AngleLimits, "m_AngleLimits");
    if constexpr (TransferFunction::kIsReading)
        RepairValues();
}

template<class TransferFunction>
void SliderJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Angle, "m_Angle");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_TranslationLimits, "m_TranslationLimits");
    if constexpr (TransferFunction::kIsReading)
        RepairValues();
}

template<class TransferFunction>
void SpringJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
    if constexpr (TransferFunction::kIsReading)
        RepairValues();
}

template<class TransferFunction>
void WheelJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Suspension, "m_Suspension");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    if constexpr (TransferFunction::kIsReading)
        RepairValues();
}

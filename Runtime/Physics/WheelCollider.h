#pragma once

// Class 146, a vehicle wheel: a kit wheel shape (suspension ray, spring, two tire curves, motor,
// brake and steering) on the actor of the closest rigidbody; without one it logs an error and has
// no shape. It has no material of its own (the frictionless scene material 2 stays) and is never a
// trigger. Sizes follow the transform's Y scale. Setters store, then change a live shape and wake
// its body. Main thread only.

#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/JointSpring.h"

struct WheelFrictionCurve
{
    float extremumSlip;
    float extremumValue;
    float asymptoteSlip;
    float asymptoteValue;
    float stiffnessFactor;
};

VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(WheelFrictionCurve, "WheelFrictionCurve")

template<class TransferFunction>
inline void TransferStructFields(WheelFrictionCurve& data, TransferFunction& transfer)
{
    transfer.Transfer(data.extremumSlip, "extremumSlip");
    transfer.Transfer(data.extremumValue, "extremumValue");
    transfer.Transfer(data.asymptoteSlip, "asymptoteSlip");
    transfer.Transfer(data.asymptoteValue, "asymptoteValue");
    transfer.Transfer(data.stiffnessFactor, "stiffnessFactor");
}

// The ground contact of a wheel as scripts read it; the collider is the native pointer here
// (written as the script object by the binding).
struct WheelHit
{
    Vector3f point;
    Vector3f normal;
    Vector3f forwardDir;
    Vector3f sidewaysDir;
    float force;
    float forwardSlip;
    float sidewaysSlip;
    Collider* collider;
};

class WheelCollider : public Collider
{
    VOREL_OBJECT_CLASS(WheelCollider, Collider)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr float kWakeCounter = 0.39999998f;

    WheelCollider(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;
    void ResetAfterCreate() override;
    void AfterLoad(AwakeFromLoadMode mode) override;
    bool SupportsMaterial() const override { return false; }
    void Create(Component* ignoreRigidbody) override;
    void ScaleChanged() override;
    void TransformChanged(int mask) override;

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    void SetSuspensionDistance(float distance);
    const JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    void SetSuspensionSpring(const JointSpring& spring);
    float GetMass() const { return m_Mass; }
    void SetMass(float mass);
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    void SetForwardFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }
    void SetSidewaysFriction(const WheelFrictionCurve& curve);
    // Shape values (0 without a shape); a non-finite value is refused with
    // "Invalid parameter because it was infinity or nan.".
    float GetMotorTorque() const;
    void SetMotorTorque(float torque);
    float GetBrakeTorque() const;
    void SetBrakeTorque(float torque);
    float GetSteerAngle() const;
    void SetSteerAngle(float degrees);
    float GetRpm() const;
    bool IsGrounded() const;
    bool GetGroundHit(WheelHit& hit) const;

    float GetWorldRadius() const;
    float GetWorldSuspensionDistance() const;
    NxWheelShape* GetWheelShape() const { return m_Shape ? m_Shape->isWheel() : nullptr; }

    static void InitializeClass();

protected:
    Vector3f GetWorldCenter() const override;

private:
    void WakeBody();
    void SanitizeStoredValues();

    Vector3f m_Center;
    float m_Radius;
    float m_SuspensionDistance;
    JointSpring m_SuspensionSpring;
    float m_Mass;
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;
};

template<class TransferFunction>
void WheelCollider::Transfer(TransferFunction& transfer)
{
    // The component part alone: no material and no trigger flag.
    Component::Transfer(transfer);
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance");
    transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring");
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_ForwardFriction, "m_ForwardFriction");
    transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction");
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
    NoteDamagedData(transfer);
    if constexpr (TransferFunction::kIsReading)
        SanitizeStoredValues();
}

#pragma once

// Class 75, a behaviour that pushes its game object's Rigidbody on every fixed step with a world
// force, a force in the body's space, a world torque and a torque in the body's space, before the
// physics step. Without a Rigidbody it logs "ConstantForce requires a Rigidbody component, but non
// is present." on each fixed step. Setters only store: a change acts from the next fixed step.
// Main thread only.

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/MathSerialize.h"

class ConstantForce : public Behaviour
{
    VOREL_OBJECT_CLASS(ConstantForce, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    ConstantForce(MemoryLabel label, ObjectCreationMode mode);
    ~ConstantForce() override;

    void Reset() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    const Vector3f& GetForce() const { return m_Force; }
    const Vector3f& GetRelativeForce() const { return m_RelativeForce; }
    const Vector3f& GetTorque() const { return m_Torque; }
    const Vector3f& GetRelativeTorque() const { return m_RelativeTorque; }
    void SetForce(const Vector3f& v);
    void SetRelativeForce(const Vector3f& v);
    void SetTorque(const Vector3f& v);
    void SetRelativeTorque(const Vector3f& v);

private:
    bool Accept(const Vector3f& v) const;

    Vector3f m_Force;
    Vector3f m_RelativeForce;
    Vector3f m_Torque;
    Vector3f m_RelativeTorque;
    BehaviourListNode m_FixedUpdateNode;
};

template<class TransferFunction>
void ConstantForce::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
    transfer.Transfer(m_RelativeTorque, "m_RelativeTorque");
    if constexpr (TransferFunction::kIsReading)
        for (Vector3f* v : {&m_Force, &m_RelativeForce, &m_Torque, &m_RelativeTorque})
            if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z))
                *v = Vector3f(0, 0, 0);
}

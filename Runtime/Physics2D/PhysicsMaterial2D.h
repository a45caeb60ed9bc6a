#pragma once

// Class 62, the surface of 2D colliders: a friction coefficient (0 .. 100000) and a bounciness
// (0 .. 1) that colliders copy into their fixtures' friction and restitution whenever they build
// fixtures. Nobody is told of a change: an edited material reaches a collider at its next rebuild.

#include "Runtime/Objects/NamedObject.h"

class PhysicsMaterial2D : public NamedObject
{
    VOREL_OBJECT_CLASS(PhysicsMaterial2D, NamedObject)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr float kDefaultFriction = 0.4f;
    static constexpr float kDefaultBounciness = 0.0f;
    static constexpr float kMaxFriction = 100000.0f;

    PhysicsMaterial2D(MemoryLabel label, ObjectCreationMode mode);
    ~PhysicsMaterial2D() override;

    void Reset() override;
    void CheckConsistency() override;

    // A negative value stores 0; friction is capped at 100000, bounciness at 1. A value that is not
    // a number stores 0 too.
    void SetFriction(float friction);
    void SetBounciness(float bounciness);
    float GetFriction() const { return m_Friction; }
    float GetBounciness() const { return m_Bounciness; }

    static float ClampFriction(float friction);
    static float ClampBounciness(float bounciness);

private:
    float m_Friction;
    float m_Bounciness;
};

template<class TransferFunction>
void PhysicsMaterial2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Friction, "friction", 2048);
    transfer.Transfer(m_Bounciness, "bounciness", 2048);
    if constexpr (TransferFunction::kIsReading)
        CheckConsistency();
}

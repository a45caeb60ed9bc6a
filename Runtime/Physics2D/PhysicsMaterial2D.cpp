#include "Runtime/Physics2D/PhysicsMaterial2D.h"

#include <algorithm>

PhysicsMaterial2D::PhysicsMaterial2D(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Friction(kDefaultFriction), m_Bounciness(kDefaultBounciness)
{
}

PhysicsMaterial2D::~PhysicsMaterial2D() = default;

float PhysicsMaterial2D::ClampFriction(float friction)
{
    // Written so that NaN lands on 0 (every comparison with it is false).
    return friction >= 0 ? std::min(friction, kMaxFriction) : 0.0f;
}

float PhysicsMaterial2D::ClampBounciness(float bounciness) { return bounciness >= 0 ? std::min(bounciness, 1.0f) : 0.0f; }

void PhysicsMaterial2D::Reset()
{
    NamedObject::Reset();
    m_Friction = kDefaultFriction;
    m_Bounciness = kDefaultBounciness;
}

void PhysicsMaterial2D::CheckConsistency()
{
    NamedObject::CheckConsistency();
    m_Friction = ClampFriction(m_Friction);
    m_Bounciness = ClampBounciness(m_Bounciness);
}

void PhysicsMaterial2D::SetFriction(float friction) { m_Friction = ClampFriction(friction); }
void PhysicsMaterial2D::SetBounciness(float bounciness) { m_Bounciness = ClampBounciness(bounciness); }

VOREL_IMPLEMENT_OBJECT_SERIALIZE(PhysicsMaterial2D)
VOREL_IMPLEMENT_CLASS(PhysicsMaterial2D, nullptr, nullptr, nullptr)

#pragma once

// Class 76: bounces the particles of the legacy emitter on the same game object off the physics
// world. Once per emitter update, after the animator, it casts one ray per moving particle
// through the ray-cast service, reflects and damps the particles that hit, pushes them out of
// the surface, drains their energy and removes the spent or slow ones. With collision messages
// on, both game objects get "OnParticleCollision" for every bounce; the messages are queued
// during the pass and sent after it, so a handler never changes the particles under the loop.
// Without a ray-cast service the particles fly on. Main thread only.

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Particles/ParticleEmitter.h"

#include <cstdint>

class WorldParticleCollider : public Component
{
    VOREL_OBJECT_CLASS(WorldParticleCollider, Component)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    WorldParticleCollider(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    void Reset() override;
    // Works on the particles in place, may shorten the array and widens the info's bounds by the
    // bounced particles; the queued messages go out before it returns.
    void UpdateParticleCollisions(ParticleArray& particles, ParticleEmitterInfo& info, float deltaTime);

    float m_MinKillVelocity = 0.0f;
    float m_BounceFactor = 0.5f;
    float m_CollisionEnergyLoss = 0.0f;
    uint32_t m_CollidesWith = 0xFFFFFFFFu;
    bool m_SendCollisionMessage = false;
};

template<class TransferFunction>
void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BounceFactor, "m_BounceFactor");
    transfer.Transfer(m_CollisionEnergyLoss, "m_CollisionEnergyLoss");
    if constexpr (TransferFunction::kIsTypeTree)
        TransferBitFieldTypeTree(transfer, "m_CollidesWith", 0);
    else
        transfer.Transfer(m_CollidesWith, "m_CollidesWith");
    transfer.Transfer(m_SendCollisionMessage, "m_SendCollisionMessage");
    transfer.Align();
    transfer.Transfer(m_MinKillVelocity, "m_MinKillVelocity");
}

#pragma once

// Class 15: the legacy emitter that starts its particles inside an ellipsoid (or a shell of it)
// around the emitter, with extra velocity along the tangents and the normal of the emitting
// point. The particles of one emission spread along the emitter's path since the previous
// emission and along the start velocity over the frame. Main thread only.

#include "Runtime/Particles/ParticleEmitter.h"

class EllipsoidParticleEmitter : public ParticleEmitter
{
    VOREL_OBJECT_CLASS(EllipsoidParticleEmitter, ParticleEmitter)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    EllipsoidParticleEmitter(MemoryLabel label, ObjectCreationMode mode) : ParticleEmitter(label, mode) {}

    void SetupParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                        int firstIndex) override;
    // One particle: 11 draws of the ellipsoid generator, 12 with rndRotation.
    void SetupParticle(Particle& particle, const Vector3f& velocity, const Matrix3x3f& rotation, float deltaTime);

    // The ellipsoid generator (seed 3), returned to its seed at every scene load.
    static ParticleRandom& Generator();
    static void InitializeClass();
    static void CleanupClass();

    Vector3f m_Ellipsoid = Vector3f(1.0f, 1.0f, 1.0f);
    float m_MinEmitterRange = 0.0f;
};

template<class TransferFunction>
void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid", 0x800u);
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
}

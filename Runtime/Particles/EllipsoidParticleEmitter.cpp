#include "Runtime/Particles/EllipsoidParticleEmitter.h"

#include "Runtime/Objects/CallbackSlots.h"
#include "Runtime/Particles/ParticleSystemTime.h"

#include <algorithm>
#include <cmath>

VOREL_IMPLEMENT_OBJECT_SERIALIZE(EllipsoidParticleEmitter)
VOREL_IMPLEMENT_CLASS(EllipsoidParticleEmitter, &EllipsoidParticleEmitter::InitializeClass, nullptr,
                      &EllipsoidParticleEmitter::CleanupClass)

namespace
{
void ReseedEllipsoidGenerator() { EllipsoidParticleEmitter::Generator().SetSeed(3); }

// v / |v| when |v| is above 0.00001, else zero.
Vector3f NormalizedOrZero(const Vector3f& v, float length)
{
    return length > 0.00001f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}
} // namespace

ParticleRandom& EllipsoidParticleEmitter::Generator()
{
    static ParticleRandom generator(3);
    return generator;
}

void EllipsoidParticleEmitter::InitializeClass()
{
    ReseedEllipsoidGenerator();
    CallbackSlots::Add(GetCallbackSlotTable(kCallbacksAfterLevelLoaded), &ReseedEllipsoidGenerator);
}

void EllipsoidParticleEmitter::CleanupClass()
{
    CallbackSlots::Remove(GetCallbackSlotTable(kCallbacksAfterLevelLoaded), &ReseedEllipsoidGenerator);
}

void EllipsoidParticleEmitter::SetupParticles(ParticleArray& particles, const Vector3f& velocity,
                                              const Matrix3x3f& rotation, int firstIndex)
{
    const float deltaTime = ParticleTime::DeltaTime();
    for (size_t i = size_t(firstIndex); i < particles.size(); ++i)
    {
        SetupParticle(particles[i], velocity, rotation, deltaTime);
        m_Info.Encapsulate(particles[i].position);
    }
}

void EllipsoidParticleEmitter::SetupParticle(Particle& p, const Vector3f& velocity, const Matrix3x3f& rotation,
                                             float deltaTime)
{
    const float kTwoPi = 6.28318531f;
    ParticleRandom& generator = Generator();
    InitParticleEnergy(generator, p, deltaTime);
    p.position = m_PreviousEmitterPosition;
    p.position = p.position + velocity * RandomRange(generator, 0.0f, deltaTime);
    p.position = p.position + (m_EmitterPosition - m_PreviousEmitterPosition) * generator.GetFloat();

    const float u = 1.0f - 2.0f * generator.GetFloat();
    const float phi = RandomRange(generator, 0.0f, kTwoPi);
    const float r = std::sqrt(std::max(0.0f, 1.0f - u * u));
    // A range below 0 would give the cube root a negative base: the base stops at 0.
    const float base = RandomRange(generator, m_MinEmitterRange, 1.0f);
    const float radius = std::pow(base > 0.0f ? base : 0.0f, 1.0f / 3.0f);
    const Vector3f offset(radius * m_Ellipsoid.x * r * std::cos(phi), radius * m_Ellipsoid.y * r * std::sin(phi),
                          radius * m_Ellipsoid.z * u);
    p.position = p.position + rotation.MultiplyVector3(offset);
    p.velocity = velocity;
    FinishNewParticle(generator, p, rotation);

    const Vector3f& L = offset;
    const Vector3f a = NormalizedOrZero(Vector3f(L.z, 0.0f, -L.x), std::sqrt(L.x * L.x + L.z * L.z));
    const Vector3f b = NormalizedOrZero(Vector3f(L.x, 0.0f, -L.y), std::sqrt(L.x * L.x + L.y * L.y));
    const Vector3f c = NormalizedOrZero(L, std::sqrt(L.x * L.x + L.y * L.y + L.z * L.z));
    p.velocity = p.velocity + rotation.MultiplyVector3(a * tangentVelocity.x);
    p.velocity = p.velocity + rotation.MultiplyVector3(b * tangentVelocity.y);
    p.velocity = p.velocity + rotation.MultiplyVector3(c * tangentVelocity.z);
}

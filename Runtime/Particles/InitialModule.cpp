#include "Runtime/Particles/InitialModule.h"

#include "Runtime/Particles/ParticleSystemParticles.h"

#include <algorithm>

namespace
{
ParticleGravityQuery s_GravityQuery = nullptr;
}

void SetParticleGravityQuery(ParticleGravityQuery query) { s_GravityQuery = query; }

struct InitialModule::StartValues
{
    ColorRGBA32 color;
    float size;
    float lifetime;
    float rotation;
};

InitialModule::InitialModule()
    : ParticleSystemModule(true), gravityModifier(0.0f), inheritVelocity(0.0f), maxNumParticles(1000)
{
}

inline void InitialModule::DrawStartValues(float u, StartValues& out)
{
    const uint32_t draw = random.Get();
    const float v = ParticleRandom::ToFloat(draw);
    out.color = startColor.Evaluate(u, ParticleRandom::ToByte(draw));
    out.size = std::max(startSize.Evaluate(u, v), 0.0f);
    out.lifetime = std::max(startLifetime.Evaluate(u, v), 0.0f);
    out.rotation = startRotation.Evaluate(u, v);
}

// Start steps after the draw: placement, the values, then the seed draw.
inline void InitialModule::WriteParticle(ParticleSystemParticles& particles, size_t i, const StartValues& values,
                                         const Vector3f& origin, const Vector3f& forward)
{
    particles.position[i] = origin;
    particles.velocity[i] = forward;
    particles.stepVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    particles.lifetime[i] = values.lifetime;
    particles.startLifetime[i] = values.lifetime;
    particles.size[i] = values.size;
    particles.rotation[i] = values.rotation;
    particles.color[i] = values.color;
    if (particles.HasAngularVelocity())
        particles.angularVelocity[i] = 0.0f;
    particles.randomSeed[i] = random.Get();
    if (particles.HasRotationAxis())
        particles.rotationAxis[i] = Vector3f(0.0f, 0.0f, 1.0f);
    for (int k = 0; k < particles.GetSubEmitCounterCount(); ++k)
        particles.subEmitCounter[k][i] = 0.0f;
}

void InitialModule::Start(ParticleSystemParticles& particles, size_t fromIndex, const Matrix4x4f& emissionMatrix,
                          float time, const ParticleSystemReadOnlyState& readOnly)
{
    const float u = time / readOnly.lengthInSec;
    const Vector3f origin = emissionMatrix.GetPosition();
    const Vector3f forward = emissionMatrix.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    const size_t count = particles.GetCount();
    for (size_t i = fromIndex; i < count; ++i)
    {
        StartValues values;
        DrawStartValues(u, values);
        WriteParticle(particles, i, values, origin, forward);
    }
}

void InitialModule::StartClosedForm(ParticleSystemParticles& particles, const ProceduralEmission& record,
                                    const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state)
{
    const float u = record.emissionTime / readOnly.lengthInSec;
    Matrix4x4f matrix;
    if (readOnly.moveWithTransform)
        matrix.SetIdentity();
    else
        matrix = state.localToWorld;
    const Vector3f origin = matrix.GetPosition();
    const Vector3f forward = matrix.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    // Room for the whole record once; the count then drops to the particles still alive.
    size_t i = particles.GetCount();
    particles.Resize(i + size_t(std::max(record.count, int32_t(0))));
    for (int32_t w = 0; w < record.count; ++w)
    {
        StartValues values;
        DrawStartValues(u, values);
        const float spread = w < record.spreadCount ? (float(w) + record.offset) * record.interval : 0.0f;
        const float remaining = values.lifetime - record.age - spread;
        if (remaining < 0.0f)
            continue;
        WriteParticle(particles, i, values, origin, forward);
        particles.lifetime[i++] = remaining;
    }
    particles.Resize(i);
}

void InitialModule::Update(ParticleSystemParticles& particles, size_t first, size_t end, float dt,
                           const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state) const
{
    const Vector3f delta = GetGravity(readOnly, state) * dt;
    if (SqrMagnitude(delta) >= 1e-8f)
        for (size_t i = first; i < end; ++i)
            particles.velocity[i] += delta;
    for (size_t i = first; i < end; ++i)
        particles.stepVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    if (particles.HasAngularVelocity())
        std::fill(particles.angularVelocity.begin() + first, particles.angularVelocity.begin() + end, 0.0f);
}

Vector3f InitialModule::GetGravity(const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state) const
{
    if (!s_GravityQuery)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f gravity = s_GravityQuery() * gravityModifier;
    if (!readOnly.moveWithTransform)
        return gravity;
    Matrix4x4f inverse;
    InvertMatrix4x4General3D(state.localToWorld, inverse);
    return inverse.MultiplyVector3(gravity);
}

void InitialModule::CheckConsistency()
{
    startLifetime.SetScalar(std::max(0.05f, std::min(startLifetime.GetScalar(), 100000.0f)));
    startSize.SetScalar(std::max(startSize.GetScalar(), 0.0f));
    maxNumParticles = std::max(maxNumParticles, int32_t(0));
}

void InitialModule::ResetSeed(const ParticleSystemReadOnlyState& readOnly)
{
    random.SetSeed(readOnly.randomSeed ? readOnly.randomSeed : NextParticleSystemSeed());
}

#include "Runtime/Particles/InitialModule.h"

#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

#include <algorithm>

namespace
{
ParticleGravityQuery s_GravityQuery = nullptr;
}

void SetParticleGravityQuery(ParticleGravityQuery query) { s_GravityQuery = query; }

Vector3f QueryParticleGravity() { return s_GravityQuery ? s_GravityQuery() : Vector3f(0.0f, 0.0f, 0.0f); }

Vector3f PhysicsModuleParticleGravity()
{
    Vector3f gravity(0.0f, 0.0f, 0.0f);
    if (IPhysics* physics = GetPhysicsModule())
        physics->GetGravity(gravity);
    return gravity;
}

// A start value is affine in the particle's random value in every curve mode (a constant, a
// curve at the system time, or a blend of two), so one call evaluates both ends once and each
// particle only blends them: (1 - v) × min end + v × max end, the form the blends use.
struct InitialModule::StartEnds
{
    float lifetime[2], size[2], rotation[2];
    ColorRGBA32 color[2];
    bool blendColor;

    static float Blend(const float* ends, float v) { return (1.0f - v) * ends[0] + v * ends[1]; }
};

void InitialModule::PrepareStartEnds(float u, StartEnds& ends)
{
    for (int side = 0; side < 2; ++side)
    {
        ends.lifetime[side] = startLifetime.Evaluate(u, float(side));
        ends.size[side] = startSize.Evaluate(u, float(side));
        ends.rotation[side] = startRotation.Evaluate(u, float(side));
    }
    const int mode = startColor.minMaxState;
    ends.blendColor = mode == GradientModeTwoColors || mode == GradientModeTwoGradients;
    ends.color[1] = startColor.Evaluate(u, 0);
    if (ends.blendColor)
    {
        ends.color[0] = mode == GradientModeTwoColors ? startColor.minColor
                                                      : GradientColorToRGBA32(startColor.minGradient.Evaluate(u));
        ends.color[1] = mode == GradientModeTwoColors ? startColor.maxColor
                                                      : GradientColorToRGBA32(startColor.maxGradient.Evaluate(u));
    }
}

InitialModule::InitialModule()
    : ParticleSystemModule(true), gravityModifier(0.0f), inheritVelocity(0.0f), maxNumParticles(1000)
{
}

// The arrays one start writes, read once: the colour stores are byte stores, which may alias
// anything, so pointers kept in the storage would be reloaded after each of them.
struct InitialModule::StartArrays
{
    explicit StartArrays(ParticleSystemParticles& particles)
        : position(particles.position.data()), velocity(particles.velocity.data()),
          stepVelocity(particles.stepVelocity.data()), lifetime(particles.lifetime.data()),
          startLifetime(particles.startLifetime.data()), size(particles.size.data()),
          rotation(particles.rotation.data()), color(particles.color.data()), randomSeed(particles.randomSeed.data()),
          angularVelocity(particles.HasAngularVelocity() ? particles.angularVelocity.data() : nullptr),
          rotationAxis(particles.HasRotationAxis() ? particles.rotationAxis.data() : nullptr),
          counters(particles.GetSubEmitCounterCount())
    {
        subEmitCounter[0] = counters > 0 ? particles.subEmitCounter[0].data() : nullptr;
        subEmitCounter[1] = counters > 1 ? particles.subEmitCounter[1].data() : nullptr;
    }

    Vector3f* position;
    Vector3f* velocity;
    Vector3f* stepVelocity;
    float* lifetime;
    float* startLifetime;
    float* size;
    float* rotation;
    ColorRGBA32* color;
    uint32_t* randomSeed;
    float* angularVelocity;
    Vector3f* rotationAxis;
    int counters;
    float* subEmitCounter[2];
};

// Start for particle i: one draw for its values, placement at the emitter, then the seed draw.
// Returns the lifetime at birth.
__attribute__((always_inline)) inline float InitialModule::StartParticle(ParticleRandom& generator, const StartEnds& ends, const StartArrays& arrays,
                                          size_t i, const Vector3f& origin, const Vector3f& forward)
{
    const uint32_t draw = generator.Get();
    const float v = ParticleRandom::ToFloat(draw);
    const float life = std::max(StartEnds::Blend(ends.lifetime, v), 0.0f);
    arrays.position[i] = origin;
    arrays.velocity[i] = forward;
    arrays.stepVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    arrays.lifetime[i] = life;
    arrays.startLifetime[i] = life;
    arrays.size[i] = std::max(StartEnds::Blend(ends.size, v), 0.0f);
    arrays.rotation[i] = StartEnds::Blend(ends.rotation, v);
    arrays.color[i] = ends.blendColor ? BlendColors(ends.color[0], ends.color[1], ParticleRandom::ToByte(draw)) : ends.color[1];
    if (arrays.angularVelocity)
        arrays.angularVelocity[i] = 0.0f;
    arrays.randomSeed[i] = generator.Get();
    if (arrays.rotationAxis)
        arrays.rotationAxis[i] = Vector3f(0.0f, 0.0f, 1.0f);
    for (int k = 0; k < arrays.counters; ++k)
        arrays.subEmitCounter[k][i] = 0.0f;
    return life;
}

void InitialModule::Start(ParticleSystemParticles& particles, size_t fromIndex, const Matrix4x4f& emissionMatrix,
                          float time, const ParticleSystemReadOnlyState& readOnly)
{
    StartEnds ends;
    PrepareStartEnds(time / readOnly.lengthInSec, ends);
    const Vector3f origin = emissionMatrix.GetPosition();
    const Vector3f forward = emissionMatrix.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    const StartArrays arrays(particles);
    ParticleRandom generator = random;
    const size_t count = particles.GetCount();
    for (size_t i = fromIndex; i < count; ++i)
        StartParticle(generator, ends, arrays, i, origin, forward);
    random = generator;
}

void InitialModule::StartClosedForm(ParticleSystemParticles& particles, const ProceduralEmission& record,
                                    const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state)
{
    StartEnds ends;
    PrepareStartEnds(record.emissionTime / readOnly.lengthInSec, ends);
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
    const StartArrays arrays(particles);
    ParticleRandom generator = random;
    for (int32_t w = 0; w < record.count; ++w)
    {
        const float spread = w < record.spreadCount ? (float(w) + record.offset) * record.interval : 0.0f;
        // The values are drawn into slot i; a particle already dead gives its slot back before
        // its seed is drawn, so it consumes the first draw only.
        ParticleRandom before = generator;
        const float life = std::max(StartEnds::Blend(ends.lifetime, ParticleRandom::ToFloat(before.Get())), 0.0f);
        const float remaining = life - record.age - spread;
        if (remaining < 0.0f)
        {
            generator = before;
            continue;
        }
        StartParticle(generator, ends, arrays, i, origin, forward);
        arrays.lifetime[i++] = remaining;
    }
    random = generator;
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
    const Vector3f gravity = state.gravity * gravityModifier;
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

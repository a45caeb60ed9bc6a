#pragma once

// The initial module: the start values of new particles (lifetime, size, rotation, colour and
// random seed, at the emitter along its +z), gravity on every particle each step, and the bound
// on live particles. Always active, whatever "enabled" holds. Start advances the module's own
// generator, so one system's emission never runs on two threads at once; Update needs no state.

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemModule.h"

#include <cstddef>
#include <cstdint>

class ParticleSystemParticles;

// The physics gravity the particles fall by. Without a query the gravity is (0, 0, 0). The
// particles' start-up installs PhysicsModuleParticleGravity; tests and benchmarks may install
// their own. Set and asked on the main thread only: a script may set the physics gravity while
// the update jobs run, so the frame reads it once before they start and hands it to every
// system's state (ParticleSystemState::gravity), which is all the jobs read.
typedef Vector3f (*ParticleGravityQuery)();
void SetParticleGravityQuery(ParticleGravityQuery query);
// The installed query's answer; main thread only.
Vector3f QueryParticleGravity();
// The registered physics module's gravity (IPhysics::GetGravity); (0, 0, 0) without a physics
// module. The query the player runs with.
Vector3f PhysicsModuleParticleGravity();

class InitialModule : public ParticleSystemModule
{
public:
    InitialModule();

    // Initialises particles fromIndex .. count - 1, just appended by the caller, at the
    // normalised system time time / lengthInSec: one generator draw for all start values of a
    // particle, a second for its randomSeed. Start speed and inherited velocity come later.
    void Start(ParticleSystemParticles& particles, size_t fromIndex, const Matrix4x4f& emissionMatrix, float time,
               const ParticleSystemReadOnlyState& readOnly);
    // Appends the particles of one closed-form record that are still alive, aged to now; a
    // particle already dead consumes its first draw only.
    void StartClosedForm(ParticleSystemParticles& particles, const ProceduralEmission& record,
                         const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state);
    // Per step on particles first .. end - 1, before every other module: gravity into velocity
    // (unless |Δv| < 1e-4), stepVelocity and angularVelocity cleared.
    void Update(ParticleSystemParticles& particles, size_t first, size_t end, float dt,
                const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state) const;
    // The frame's physics gravity (state.gravity) × gravityModifier, turned into the emitter's
    // axes in local space.
    Vector3f GetGravity(const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state) const;

    // startLifetime scalar into [0.05, 100000], startSize scalar at least 0 (both rebuilt),
    // maxNumParticles at least 0.
    void CheckConsistency();
    void AwakeFromLoad(const ParticleSystemReadOnlyState& readOnly) { ResetSeed(readOnly); }
    // "randomSeed", or the next system-wide seed when that is 0.
    void ResetSeed(const ParticleSystemReadOnlyState& readOnly);
    ParticleRandom& GetRandom() { return random; }

    // Every visitor first sets "enabled": a written initial module always stores true.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "InitialModule"; }

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startRotation;
    float gravityModifier;
    float inheritVelocity;
    int32_t maxNumParticles;

private:
    struct StartEnds;
    struct StartArrays;
    void PrepareStartEnds(float u, StartEnds& ends);
    static float StartParticle(ParticleRandom& generator, const StartEnds& ends, const StartArrays& arrays,
                               size_t i, const Vector3f& origin, const Vector3f& forward);

    ParticleRandom random;
};

template<class TransferFunction>
void InitialModule::Transfer(TransferFunction& transfer)
{
    enabled = true;
    TransferBase(transfer);
    transfer.Transfer(startLifetime, "startLifetime");
    transfer.Transfer(startSpeed, "startSpeed");
    transfer.Transfer(startColor, "startColor");
    transfer.Transfer(startSize, "startSize");
    transfer.Transfer(startRotation, "startRotation");
    transfer.Transfer(gravityModifier, "gravityModifier");
    transfer.Transfer(inheritVelocity, "inheritVelocity");
    transfer.Transfer(maxNumParticles, "maxNumParticles");
}

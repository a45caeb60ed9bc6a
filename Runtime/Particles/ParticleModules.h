#pragma once

// The modules that change particles over their life or by their speed (size, rotation, colour,
// velocity, force, wind, speed limit, the by-speed variants) and the settings of the collision
// module. Each is a plain value member of the particle system with its serialized fields,
// transfer and consistency check; every one starts disabled.
//
// Who calls what: the velocity, force, wind, speed-limit and both rotation modules run in the
// system's step on its update job (ParticleSystem::SimulateStep); the colour and size modules
// never change the particles but multiply into the renderer's arrays when it draws
// (ParticleSystem::RunRenderModules, main thread after the jobs). The wind module's zone
// snapshot is taken on the main thread before the jobs and freed after them. The curve modules
// read their values by the paths of ParticleCurvePaths.h and their per-particle random values
// by the offsets below.

#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemModule.h"
#include "Runtime/Particles/ParticleVoxelCache.h"

#include <cstddef>
#include <cstdint>

class ParticleSystem;
class ParticleSystemParticles;
struct AABB;

enum : uint32_t
{
    kParticleRandomColorBySpeed = 0x40EB95E4u,
    kParticleRandomSize = 0x8D2C8431u,
    kParticleRandomSizeBySpeed = 0xF3857F6Fu,
    kParticleRandomRotationBySpeed = 0xDEC4AEA1u,
    kParticleRandomVelocity = 0xE0FBD834u,
    kParticleRandomForce = 0x12460F3Bu,
    kParticleRandomClampVelocity = 0x13371337u
};

// The three per-axis curves of the velocity, force and speed-limit modules, in stored order.
template<class TransferFunction>
void TransferAxisCurves(TransferFunction& transfer, MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
}

// A module of one curve over the particle's life: "curve".
class CurveModule : public ParticleSystemModule
{
public:
    CurveModule() : ParticleSystemModule(false) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(curve, "curve");
    }

    MinMaxCurve curve;
};

class SizeModule : public CurveModule
{
public:
    // sizes[i] × max(curve at the particle's age, 0) for particles from .. to - 1.
    void Update(const ParticleSystemParticles& particles, float* sizes, size_t from, size_t to);
    static const char* GetTypeString() { return "SizeModule"; }
};

// Angular velocity over the particle's life, radians per second.
class RotationModule : public CurveModule
{
public:
    // Adds the curve at each particle's age to angularVelocity of particles first .. end - 1;
    // nothing while the storage keeps no angular velocity.
    void Update(ParticleSystemParticles& particles, size_t first, size_t end);
    // Adds to every particle's rotation the angle turned since its birth.
    void UpdateClosedForm(ParticleSystemParticles& particles);
    static const char* GetTypeString() { return "RotationModule"; }
};

class ColorModule : public ParticleSystemModule
{
public:
    ColorModule() : ParticleSystemModule(false) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(gradient, "gradient");
    }
    // Multiplies colors[i] of particles from .. to - 1 by the gradient at the particle's age:
    // each channel (module + 1) × channel ÷ 256, truncated.
    void Update(const ParticleSystemParticles& particles, ColorRGBA32* colors, size_t from, size_t to);
    static const char* GetTypeString() { return "ColorModule"; }

    MinMaxGradient gradient;
};

// The by-speed modules map speeds range.x .. range.y to 0 .. 1.
class SpeedCurveModule : public ParticleSystemModule
{
public:
    SpeedCurveModule() : ParticleSystemModule(false), range(0.0f, 1.0f) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(range, "range");
    }

    MinMaxCurve curve;
    Vector2f range;
};

class SizeBySpeedModule : public SpeedCurveModule
{
public:
    // range.x lowered to at most range.y - 0.001.
    void CheckConsistency();
    // As SizeModule::Update, at the speed fraction.
    void Update(const ParticleSystemParticles& particles, float* sizes, size_t from, size_t to);
    static const char* GetTypeString() { return "SizeBySpeedModule"; }
};

class RotationBySpeedModule : public SpeedCurveModule
{
public:
    // range.y raised to at least range.x + 0.001.
    void CheckConsistency();
    // As RotationModule::Update, at the speed fraction.
    void Update(ParticleSystemParticles& particles, size_t first, size_t end);
    static const char* GetTypeString() { return "RotationBySpeedModule"; }
};

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    ColorBySpeedModule() : ParticleSystemModule(false), range(0.0f, 1.0f) {}

    // range.x lowered to at most range.y - 0.001.
    void CheckConsistency();
    // As ColorModule::Update, at the speed fraction.
    void Update(const ParticleSystemParticles& particles, ColorRGBA32* colors, size_t from, size_t to);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(range, "range");
    }
    static const char* GetTypeString() { return "ColorBySpeedModule"; }

    MinMaxGradient gradient;
    Vector2f range;
};

// Velocity over the particle's life, added to stepVelocity for the current step only.
class VelocityModule : public ParticleSystemModule
{
public:
    VelocityModule() : ParticleSystemModule(false), inWorldSpace(false) {}

    // stepVelocity += the curves at the particle's age, for particles first .. end - 1.
    void Update(ParticleSystemParticles& particles, size_t first, size_t end, const ParticleSystemReadOnlyState& readOnly,
                const ParticleSystemState& state);
    // For every particle, the curve velocity at its age into stepVelocity and the distance it
    // covered since birth into position.
    void UpdateClosedForm(ParticleSystemParticles& particles, const ParticleSystemReadOnlyState& readOnly,
                          const ParticleSystemState& state);
    // The box the curves can move a particle within largestLifetime; with "inWorldSpace"
    // carried through the inverse of localToWorld by its eight corners.
    void CalculateClosedFormBounds(AABB& out, const Matrix4x4f& localToWorld, float largestLifetime);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        TransferAxisCurves(transfer, x, y, z);
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
    }
    static const char* GetTypeString() { return "VelocityModule"; }

    MinMaxCurve x, y, z;
    bool inWorldSpace;
};

// Acceleration over the particle's life, added to velocity for good.
class ForceModule : public ParticleSystemModule
{
public:
    ForceModule() : ParticleSystemModule(false), inWorldSpace(false), randomizePerFrame(false), random(0) {}

    // velocity += the curves at the particle's age × dt, for particles first .. end - 1. With
    // "randomizePerFrame" three fresh draws of the module's generator per particle, in index
    // order (the draws depend on how a system's steps are split, never on other systems).
    void Update(ParticleSystemParticles& particles, size_t first, size_t end, float dt,
                const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state);
    // For every particle, the velocity gained since birth and the distance that covered.
    void UpdateClosedForm(ParticleSystemParticles& particles, const ParticleSystemReadOnlyState& readOnly,
                          const ParticleSystemState& state);
    void CalculateClosedFormBounds(AABB& out, const Matrix4x4f& localToWorld, float largestLifetime);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        TransferAxisCurves(transfer, x, y, z);
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }
    static const char* GetTypeString() { return "ForceModule"; }

    MinMaxCurve x, y, z;
    bool inWorldSpace;
    bool randomizePerFrame;
    ParticleRandom random;  // seed 0, never reseeded; drawn from only with randomizePerFrame
};

enum WindZoneMode
{
    kWindZoneDirectional = 0,
    kWindZoneSpherical = 1
};

// One active wind zone as this frame's particle update sees it (world space).
struct alignas(16) WindZoneSnapshot
{
    Vector3f position;
    Vector3f direction;  // the zone's forward axis
    int32_t mode;        // WindZoneMode; other modes act on nothing
    float radius;
    float strength;      // "m_WindMain" with its pulse at the snapshot's time
};

// The scene's wind zones push the particles.
class ExternalForcesModule : public ParticleSystemModule
{
public:
    ExternalForcesModule() : ParticleSystemModule(false), multiplier(1.0f) {}

    // Main thread, before the frame's update jobs: one snapshot per zone of GetWindZoneList into
    // the state (nothing allocated without zones), the pulse taken at the time since level load.
    void PrepareWindZones(const ParticleSystemReadOnlyState& readOnly, ParticleSystemState& state);
    // Main thread, after the jobs: frees the snapshot, count 0.
    static void FreeWindZones(ParticleSystemState& state);
    // Every snapshot on particles first .. end - 1; spherical zones whose sphere misses the
    // state's bounds of the last step, and those of a radius that is not positive, are skipped.
    void Update(ParticleSystemParticles& particles, size_t first, size_t end, float dt,
                const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state) const;
    // velocity += dt × strength × direction (system space).
    static void ApplyDirectional(ParticleSystemParticles& particles, size_t first, size_t end, const Vector3f& direction,
                                 float strength, float dt);
    // velocity += towards centre × strength × (1 - (distance / radius)²) × dt, nothing at the
    // centre or at radius and beyond (system space).
    static void ApplySpherical(ParticleSystemParticles& particles, size_t first, size_t end, const Vector3f& centre,
                               float radius, float strength, float dt);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(multiplier, "multiplier");
    }
    static const char* GetTypeString() { return "ExternalForcesModule"; }

    float multiplier;
};

// The speed limit, per axis or in total, softened by "dampen".
class ClampVelocityModule : public ParticleSystemModule
{
public:
    ClampVelocityModule() : ParticleSystemModule(false), separateAxis(false), inWorldSpace(false), dampen(1.0f) {}

    // "dampen" into [0, 1]; negative scalars of x, y, z and magnitude become 0 (caches rebuilt).
    void CheckConsistency();
    // Limits velocity + stepVelocity of particles first .. end - 1 (the excess shrinks by the
    // share "dampen"); velocity takes the result less stepVelocity.
    void Update(ParticleSystemParticles& particles, size_t first, size_t end, const ParticleSystemReadOnlyState& readOnly,
                const ParticleSystemState& state);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        TransferAxisCurves(transfer, x, y, z);
        transfer.Transfer(magnitude, "magnitude");
        transfer.Transfer(separateAxis, "separateAxis");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
        transfer.Transfer(dampen, "dampen");
    }
    static const char* GetTypeString() { return "ClampVelocityModule"; }

    MinMaxCurve x, y, z, magnitude;
    bool separateAxis;
    bool inWorldSpace;
    float dampen;
};

enum CollisionType
{
    kCollisionPlanes = 0,
    kCollisionWorld = 1
};

// Particles bounce off up to six planes given by transforms (kCollisionPlanes) or off the
// physics colliders of the world (kCollisionWorld) through the ray-cast service's batched casts.
// At quality 0 every particle casts its own ray every step; at quality 1 and 2 a per-frame budget
// of particles casts rays in turn, their hits fill the voxel cache, and every other particle
// collides with the cached surfaces (quality 2 spends its budget on every fifth frame only). The
// cache is emptied when the ray-cast service reports a scene change since it was filled.
//
// Threads: BuildPlanes and FreePlanes run on the main thread around the frame's jobs; Update runs
// in the system's step on its update job (the ray-cast service is its only shared service).
class CollisionModule : public ParticleSystemModule
{
public:
    enum { kMaxPlanes = 6 };

    CollisionModule();

    // dampen into [0, 1], bounce into [0, 2], energyLossOnCollision into [0, 1], particleRadius at
    // least 0.01, a voxelSize that is not above 0 (or NaN) back to 0.5.
    void CheckConsistency();
    bool UsesWorld() const { return type == kCollisionWorld; }

    // The frame's planes from the references that resolve (in slot order), in the system's
    // simulation space, into state.collisionPlanes; planes whose transform gives no finite unit
    // normal are left out. FreePlanes gives them back after the frame's steps.
    void BuildPlanes(const ParticleSystemReadOnlyState& readOnly, ParticleSystemState& state) const;
    static void FreePlanes(ParticleSystemState& state);
    // One step's collisions of particles fromIndex .. count - 1 of storage (after the integration):
    // contact, reflection, life lost, collision sub-emitters, deaths and the collision events.
    void Update(ParticleSystem& system, ParticleSystemParticles& storage, size_t fromIndex, float dt);

    // No alignment after "collisionMessages": the next module's "enabled" follows directly.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "CollisionModule"; }

    ParticleVoxelCache voxelCache;
    uint32_t voxelCacheEpoch;  // the ray-cast service's scene epoch when the cache was filled
    int32_t type;
    float dampen;
    float bounce;
    float energyLossOnCollision;
    float minKillSpeed;
    float particleRadius;
    uint32_t collidesWith;
    int32_t quality;
    float voxelSize;
    bool collisionMessages;
    PPtr<Transform> planes[kMaxPlanes];
};

template<class TransferFunction>
void CollisionModule::Transfer(TransferFunction& transfer)
{
    static const char* const kPlaneNames[kMaxPlanes] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
    TransferBase(transfer);
    transfer.Transfer(type, "type");
    for (int i = 0; i < kMaxPlanes; ++i)
        transfer.Transfer(planes[i], kPlaneNames[i]);
    transfer.Transfer(dampen, "dampen");
    transfer.Transfer(bounce, "bounce");
    transfer.Transfer(energyLossOnCollision, "energyLossOnCollision");
    transfer.Transfer(minKillSpeed, "minKillSpeed");
    transfer.Transfer(particleRadius, "particleRadius");
    transfer.Align();
    if constexpr (TransferFunction::kIsTypeTree)
        TransferBitFieldTypeTree(transfer, "collidesWith", 0);
    else
        transfer.Transfer(collidesWith, "collidesWith");
    transfer.Transfer(quality, "quality");
    transfer.Align();
    transfer.Transfer(voxelSize, "voxelSize");
    transfer.Transfer(collisionMessages, "collisionMessages");
}

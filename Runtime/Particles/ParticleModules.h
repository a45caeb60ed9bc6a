#pragma once

// The settings of the modules that change particles over their life (size, rotation, colour,
// velocity, force, wind, speed limit, the by-speed variants) and of the collision module. Each is
// a plain value member of the particle system with its serialized fields, transfer and
// consistency check; every one starts disabled. The per-step and per-draw work of these modules
// is added beside them; until then the system's step skips them, and saved systems still load
// whole and keep the stream in step.

#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemModule.h"

#include <cstdint>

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
    static const char* GetTypeString() { return "SizeModule"; }
};

class RotationModule : public CurveModule
{
public:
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
    static const char* GetTypeString() { return "SizeBySpeedModule"; }
};

class RotationBySpeedModule : public SpeedCurveModule
{
public:
    // range.y raised to at least range.x + 0.001.
    void CheckConsistency();
    static const char* GetTypeString() { return "RotationBySpeedModule"; }
};

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    ColorBySpeedModule() : ParticleSystemModule(false), range(0.0f, 1.0f) {}

    // range.x lowered to at most range.y - 0.001.
    void CheckConsistency();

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

class VelocityModule : public ParticleSystemModule
{
public:
    VelocityModule() : ParticleSystemModule(false), inWorldSpace(false) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
    }
    static const char* GetTypeString() { return "VelocityModule"; }

    MinMaxCurve x, y, z;
    bool inWorldSpace;
};

class ForceModule : public ParticleSystemModule
{
public:
    ForceModule() : ParticleSystemModule(false), inWorldSpace(false), randomizePerFrame(false), random(0) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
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

class ExternalForcesModule : public ParticleSystemModule
{
public:
    ExternalForcesModule() : ParticleSystemModule(false), multiplier(1.0f) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(multiplier, "multiplier");
    }
    static const char* GetTypeString() { return "ExternalForcesModule"; }

    float multiplier;
};

class ClampVelocityModule : public ParticleSystemModule
{
public:
    ClampVelocityModule() : ParticleSystemModule(false), separateAxis(false), inWorldSpace(false), dampen(1.0f) {}

    // "dampen" into [0, 1]; negative scalars of x, y, z and magnitude become 0 (caches rebuilt).
    void CheckConsistency();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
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

class CollisionModule : public ParticleSystemModule
{
public:
    enum { kMaxPlanes = 6 };

    CollisionModule();

    // dampen into [0, 1], bounce into [0, 2], energyLossOnCollision into [0, 1], particleRadius at
    // least 0.01.
    void CheckConsistency();
    bool UsesWorld() const { return type == kCollisionWorld; }

    // No alignment after "collisionMessages": the next module's "enabled" follows directly.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "CollisionModule"; }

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

#pragma once

// What every particle module shares: the module base, the system's serialized settings that the
// update only reads, and the run-time state of one system. The modules are plain value members of
// the particle system, not engine objects: each is serialized as a field named after its class,
// transfers "enabled" first and clamps its settings in CheckConsistency after every read.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/MathSerialize.h"

#include <cstddef>
#include <cstdint>

class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool enabledByDefault) : enabled(enabledByDefault) {}
    virtual ~ParticleSystemModule() {}

    bool GetEnabled() const { return enabled; }
    // Modules without settings to bring into range keep this empty check.
    void CheckConsistency() {}
    void SetEnabled(bool on) { enabled = on; }

    // "enabled", then alignment: every module transfers this before its own fields.
    template<class TransferFunction>
    void TransferBase(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }

protected:
    bool enabled;
};

// The system's settings the update only reads.
struct ParticleSystemReadOnlyState
{
    float lengthInSec = 5.0f;      // one cycle, seconds
    float startDelay = 0.0f;
    float speed = 1.0f;            // playback speed multiplier
    uint32_t randomSeed = 0;       // 0: a fresh seed from the system-wide counter at each restart
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    bool moveWithTransform = true; // particles live in the system's local space

    // "lengthInSec" into [0.1, 100000]; negative "startDelay" and "speed" become 0.
    void CheckConsistency();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(lengthInSec, "lengthInSec");
        transfer.Transfer(startDelay, "startDelay");
        transfer.Transfer(speed, "speed");
        transfer.Transfer(randomSeed, "randomSeed");
        transfer.Transfer(looping, "looping");
        transfer.Transfer(prewarm, "prewarm");
        transfer.Transfer(playOnAwake, "playOnAwake");
        transfer.Transfer(moveWithTransform, "moveWithTransform");
        transfer.Align();
    }
    static const char* GetTypeString() { return "ParticleSystemReadOnlyState"; }
};

// The particles of one emission in a system fast-forwarded in closed form: emitted at cycle time
// T, age A since then, fractional index offset O (the emission carry), spacing I (step length ×
// emission spacing), count N, of which the first S are spread over the step.
struct ProceduralEmission
{
    float emissionTime;
    float age;
    float offset;
    float interval;
    int32_t count;
    int32_t spreadCount;
    int32_t reserved;
};

struct SubEmitterSnapshot;
struct WindZoneSnapshot;
struct PendingSubEmission;
struct Plane;

// Run-time state of one system, never serialized. The per-frame update (on the system's job)
// and the main thread after the jobs have finished are its only writers.
struct ParticleSystemState
{
    ParticleSystemState()
    {
        localToWorld.SetIdentity();
        worldToLocal.SetIdentity();
    }

    float pendingTime = 0.0f;        // scaled frame time not yet consumed by steps
    float remainingDelay = 0.0f;
    bool isPlaying = false;
    bool restartPending = true;      // the next Play restarts from time 0
    bool emissionStopped = false;
    int32_t rayBudget = 0;           // particles that may cast world rays this frame
    int32_t rayStartIndex = 0;       // first particle casting world rays in the next budgeted step
    bool isSubEmitter = false;
    bool updatingOnJob = false;
    bool closedFormCapable = false;
    bool closedFormSpoiled = false;
    bool isCulled = false;
    double culledAt = 0.0;
    int32_t completedCycles = 0;
    Matrix4x4f localToWorld;         // the emitter's position and rotation, without scale
    Matrix4x4f worldToLocal;
    Vector3f emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);  // zero in local space
    Vector3f emitterScale = Vector3f(1.0f, 1.0f, 1.0f);     // the transform's lossy world scale
    Vector3f gravity = Vector3f(0.0f, 0.0f, 0.0f);          // the physics gravity, read on the main thread
    Vector3f boundsMin = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f boundsMax = Vector3f(0.0f, 0.0f, 0.0f);
    float largestSize = 0.0f;
    float cycleTime = 0.0f;
    SubEmitterSnapshot* subEmittersBirth = nullptr;
    int32_t subEmittersBirthCount = 0;
    SubEmitterSnapshot* subEmittersCollision = nullptr;
    int32_t subEmittersCollisionCount = 0;
    SubEmitterSnapshot* subEmittersDeath = nullptr;
    int32_t subEmittersDeathCount = 0;
    WindZoneSnapshot* windZones = nullptr;
    int32_t windZoneCount = 0;
    Plane* collisionPlanes = nullptr;
    int32_t collisionPlaneCount = 0;
    PendingSubEmission* pendingSubEmissions = nullptr;
    int32_t pendingSubEmissionCount = 0;
    int32_t pendingSubEmissionCapacity = 0;
    DynamicArray<ProceduralEmission> proceduralEmissions;
    // [0]: 1 / the step's fractional emission amount (1 below 0.0001); [1]: the carried fraction.
    float emissionState[2] = {0.0f, 0.0f};
};

// For modules whose values may be given in the other simulation space: when the system's and the
// module's space differ, out is localToWorld (system in world space, module in local space) or
// its inverse and the result true; otherwise out is the identity and the result false.
bool GetModuleSpaceMatrix(Matrix4x4f& out, bool systemInWorldSpace, bool moduleInWorldSpace, const Matrix4x4f& localToWorld);
// The same conversion and its inverse at once.
bool GetModuleSpaceMatrices(Matrix4x4f& forward, Matrix4x4f& backward, bool systemInWorldSpace, bool moduleInWorldSpace,
                            const Matrix4x4f& localToWorld);

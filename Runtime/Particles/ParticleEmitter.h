#pragma once

// Class 88, abstract: the emitter of the legacy particle system. It owns the particles of its
// game object (at most 16250) and creates new ones, per frame at a rate or in one-shot bursts;
// where they start is the concrete emitter's part (ellipsoid, class 15; mesh, class 87). Each
// update it emits, then lets the object's animator (12) age and move the particles, its world
// collider (76) bounce them, and queues its renderer (26) for the pre-render update.
//
// Every emitter of an active game object sits in one process-wide list in the order it joined;
// UpdateAllEmitters walks it once per frame after the audio update. Main thread only: the player
// loop, scene loading and script calls all run there. No locks.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/ObjectListNode.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Textures/Image.h"

#include <cstdint>

// One legacy particle (48 bytes). Angles are radians; colour bytes r, g, b, a.
struct Particle
{
    Vector3f position;  // world space with useWorldSpace, else the emitter's local space
    Vector3f velocity;  // units per second, same space
    float size;
    float rotation;
    float angularVelocity;
    float energy;       // remaining life in seconds; not above 0 is dead
    float startEnergy;  // life at birth
    ColorRGBA32 color;
};
static_assert(sizeof(Particle) == 48, "a legacy particle is 48 bytes");

enum { kMaxLegacyParticles = 16250 };

// The emitter's particles: storage under the "Particles" label, 16-byte aligned, reserved to
// exactly the asked capacity. Removal moves the last record into the hole.
typedef DynamicArray<Particle> ParticleArray;

// What the emitter hands its animator, collider and renderer each update.
struct ParticleEmitterInfo
{
    Vector3f boundsMin;  // (+inf, +inf, +inf) when empty
    Vector3f boundsMax;  // (-inf, -inf, -inf) when empty
    float maxEmitterParticleSize;
    float maxParticleSize;
    float maxEnergy;
    bool useWorldSpace;
    bool hadEverEmitted;
    bool isEmitting;

    void ClearBounds();
    void Encapsulate(const Vector3f& p)
    {
        boundsMin = Vector3f(p.x < boundsMin.x ? p.x : boundsMin.x, p.y < boundsMin.y ? p.y : boundsMin.y,
                             p.z < boundsMin.z ? p.z : boundsMin.z);
        boundsMax = Vector3f(p.x > boundsMax.x ? p.x : boundsMax.x, p.y > boundsMax.y ? p.y : boundsMax.y,
                             p.z > boundsMax.z ? p.z : boundsMax.z);
    }
};

// The script side's particle (60 bytes): angles in degrees, colour as four floats.
struct ParticleScriptRecord
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;         // degrees
    float angularVelocity;  // degrees per second
    float energy;
    float startEnergy;
    ColorRGBA color;
};
static_assert(sizeof(ParticleScriptRecord) == 60, "the script legacy particle is 60 bytes");

// Random(a, b) of the legacy code: a x value + b x (1 - value), one step.
inline float RandomRange(ParticleRandom& generator, float a, float b)
{
    const float value = generator.GetFloat();
    return a * value + b * (1.0f - value);
}

// Degrees to radians as the legacy code computes it (value / 360 x 2 x pi), and back.
inline float LegacyDegreesToRadians(float degrees) { return degrees / 360.0f * 2.0f * 3.14159265f; }
inline float LegacyRadiansToDegrees(float radians) { return radians * 0.5f / 3.14159265f * 360.0f; }

class ParticleEmitter : public Component
{
    VOREL_OBJECT_CLASS(ParticleEmitter, Component)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    ParticleEmitter(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleEmitter() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void Deactivate(int operation) override;

    // Fills records firstIndex .. end with new particles and extends the info bounds by each.
    virtual void SetupParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                                int firstIndex) = 0;

    // One frame of every listed emitter (nothing below 0.0001 s).
    static void UpdateAllEmitters();
    // Emitters in the list, in visiting order (tests and diagnostics).
    static int GetListedEmitterCount();

    // One update: emission, animator, collider, renderer queueing.
    void UpdateParticles(float deltaTime);
    void EmitForFrame(float deltaTime);
    void EmitParticles(unsigned count, float inverseDeltaTime);
    void CalcEmitVelocityAndRotation(Vector3f& velocity, Matrix3x3f& rotation, float inverseDeltaTime);
    void InitParticleEnergy(ParticleRandom& generator, Particle& particle, float deltaTime) const;
    void Emit3(const Vector3f& position, const Vector3f& velocity, float size, float energy, ColorRGBA32 color,
               float rotationDegrees, float angularVelocityDegrees);
    void ResetEmitterPosition();
    void SetInEmitterList(bool inList);
    bool IsInEmitterList() const { return m_ListNode.IsInList(); }

    // Particle access.
    void ClearParticles();
    void GetParticles(ParticleScriptRecord* out, int start, int count) const;
    void SetParticles(const ParticleScriptRecord* records, int count);
    ParticleArray& GetParticleArray() { return m_Particles; }
    const ParticleArray& GetParticleArray() const { return m_Particles; }
    int GetParticleCount() const { return int(m_Particles.size()); }
    ParticleEmitterInfo& GetInfo() { return m_Info; }
    const ParticleEmitterInfo& GetInfo() const { return m_Info; }
    const Vector3f& GetEmitterPosition() const { return m_EmitterPosition; }
    const Vector3f& GetPreviousEmitterPosition() const { return m_PreviousEmitterPosition; }

    // Settings.
    bool GetEmit() const { return m_Emit; }
    void SetEmit(bool emit);
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool GetOneShot() const { return m_OneShot; }
    void SetOneShot(bool oneShot) { m_OneShot = oneShot; }

    float minSize = 0.1f, maxSize = 0.1f;
    float minEnergy = 3.0f, maxEnergy = 3.0f;
    float minEmission = 50.0f, maxEmission = 50.0f;
    float emitterVelocityScale = 0.05f;
    Vector3f worldVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f localVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f tangentVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f rndVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    bool useWorldSpace = true;
    bool rndRotation = false;
    float rndAngularVelocity = 0.0f;  // degrees per second
    float angularVelocity = 0.0f;     // degrees per second

    // The emitter generator (seed 5), returned to its seed at every scene load.
    static ParticleRandom& Generator();
    static void InitializeClass();
    static void CleanupClass();

protected:
    // Shared tail of every new particle (random velocity, rotation, angular velocity, colour and
    // size): steps 7 to 9, 11 and 12 of the ellipsoid, in that order of draws.
    void FinishNewParticle(ParticleRandom& generator, Particle& particle, const Matrix3x3f& rotation) const;

    Vector3f m_EmitterPosition;
    Vector3f m_PreviousEmitterPosition;
    ParticleArray m_Particles;
    ParticleEmitterInfo m_Info;
    float m_EmissionRemainder;
    bool m_Enabled;
    bool m_Emit;
    bool m_OneShot;
    bool m_FirstEmission;

private:
    ObjectListNode<ParticleEmitter> m_ListNode;
};

template<class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", 1u);
    transfer.Transfer(m_Emit, "m_Emit", 0x800u);
    transfer.Align();
    transfer.Transfer(minSize, "minSize", 0x800u);
    transfer.Transfer(maxSize, "maxSize", 0x800u);
    transfer.Transfer(minEnergy, "minEnergy", 0x800u);
    transfer.Transfer(maxEnergy, "maxEnergy", 0x800u);
    transfer.Transfer(minEmission, "minEmission", 0x800u);
    transfer.Transfer(maxEmission, "maxEmission", 0x800u);
    transfer.Transfer(worldVelocity, "worldVelocity", 0x800u);
    transfer.Transfer(localVelocity, "localVelocity", 0x800u);
    transfer.Transfer(rndVelocity, "rndVelocity", 0x800u);
    transfer.Transfer(emitterVelocityScale, "emitterVelocityScale");
    transfer.Transfer(tangentVelocity, "tangentVelocity");
    transfer.Transfer(angularVelocity, "angularVelocity", 0x800u);
    transfer.Transfer(rndAngularVelocity, "rndAngularVelocity", 0x800u);
    transfer.Transfer(rndRotation, "rndRotation", 0x800u);
    transfer.Transfer(useWorldSpace, "Simulate in Worldspace?");
    transfer.Transfer(m_OneShot, "m_OneShot");
}

// Hands the renderer of an emitter's object its pre-render update (filled by the renderer's
// class registration in builds with renderers).
void SetLegacyParticleRendererMarker(void (*mark)(Component& renderer));

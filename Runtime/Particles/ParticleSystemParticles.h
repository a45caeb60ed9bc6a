#pragma once

// The particle storage of one particle system: one particle per index across parallel arrays
// (structure of arrays), so that every module streams over the one or two arrays it needs. Every
// array in use always holds exactly GetCount() elements; the optional ones (rotation axis,
// angular velocity, the sub-emitter counters) appear when a module or a script first needs them
// and stay. Removal overwrites a particle with the last one (the kill path), so it never moves
// more than one particle. Also the flat records scripts exchange (84 and 40 bytes, the same
// layout as their managed twins) and the double-buffered collision event list.
//
// No locks: during an update only the thread running the system's job touches its storage; the
// component synchronises with the jobs before any other access.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Textures/Image.h"

#include <cstddef>
#include <cstdint>

// One particle as scripts read and write it.
struct ParticleSystemParticle
{
    Vector3f position;
    Vector3f velocity;
    Vector3f stepVelocity;
    Vector3f rotationAxis;
    float rotation;
    float angularVelocity;
    float size;
    ColorRGBA32 color;
    uint32_t randomSeed;
    float lifetime;
    float startLifetime;
    float subEmitCounter[2];
};

static_assert(sizeof(ParticleSystemParticle) == 84, "the script particle record is 84 bytes");
static_assert(offsetof(ParticleSystemParticle, velocity) == 12, "particle record layout");
static_assert(offsetof(ParticleSystemParticle, stepVelocity) == 24, "particle record layout");
static_assert(offsetof(ParticleSystemParticle, rotationAxis) == 36, "particle record layout");
static_assert(offsetof(ParticleSystemParticle, rotation) == 48, "particle record layout");
static_assert(offsetof(ParticleSystemParticle, angularVelocity) == 52, "particle record layout");
static_assert(offsetof(ParticleSystemParticle, size) == 56, "particle record layout");
static_assert(offsetof(ParticleSystemParticle, color) == 60, "particle record layout");
static_assert(offsetof(ParticleSystemParticle, randomSeed) == 64, "particle record layout");
static_assert(offsetof(ParticleSystemParticle, lifetime) == 68, "particle record layout");
static_assert(offsetof(ParticleSystemParticle, startLifetime) == 72, "particle record layout");
static_assert(offsetof(ParticleSystemParticle, subEmitCounter) == 76, "particle record layout");

// One particle collision as the collision module records it.
struct CollisionEventRecord
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderID;  // the collider that was hit
    int32_t receiverID;  // instance ID of the component whose game object gets the message
};

// The part of a collision event scripts receive.
struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderID;
};

static_assert(sizeof(ParticleCollisionEvent) == 40, "the script collision event is 40 bytes");
static_assert(offsetof(ParticleCollisionEvent, colliderID) == 36, "collision event layout");

// Two event arrays: the collision module writes currentBuffer during the frame's jobs; the other
// one is readable on the main thread until the next SwapBuffers.
class CollisionEventBuffers
{
public:
    CollisionEventBuffers() : m_CurrentBuffer(0) {}

    void AddEvent(const CollisionEventRecord& record) { m_Buffers[m_CurrentBuffer].push_back(record); }
    // The written array becomes the readable one; the array now written is emptied and freed.
    void SwapBuffers();
    // Sorts the written array by receiverID (unstable: one receiver's events stay adjacent).
    void SortByReceiver();
    size_t GetReadableCount() const { return Readable().size(); }
    const DynamicArray<CollisionEventRecord>& Readable() const { return m_Buffers[(m_CurrentBuffer + 1) % 2]; }
    const DynamicArray<CollisionEventRecord>& Written() const { return m_Buffers[m_CurrentBuffer]; }
    int GetCurrentBuffer() const { return m_CurrentBuffer; }
    // Copies the readable events of the game object with that instance ID, from the first one on
    // while they belong to it, at most maxCount; the number copied. A receiver that no longer
    // exists belongs to instance ID 0. Main thread (reads the instance-ID map).
    size_t GetEvents(int gameObjectInstanceID, ParticleCollisionEvent* out, size_t maxCount) const;
    void FreeAll();

private:
    DynamicArray<CollisionEventRecord> m_Buffers[2];
    int m_CurrentBuffer;
};

class ParticleSystemParticles
{
public:
    ParticleSystemParticles();

    size_t GetCount() const { return position.size(); }
    // Every array in use to exactly n elements (growth reserves exactly n); new slots are not
    // initialised.
    void Resize(size_t n);
    // Resize that first secures the memory of every array: false, with the particles unchanged,
    // when it cannot be had.
    bool TryResize(size_t n);
    // Points every array in use into one block the caller owns and frees (84 bytes per particle
    // always suffice); the count becomes capacity. The storage never frees the block.
    void BorrowBlock(void* block, size_t capacity);
    // The bytes BorrowBlock needs for capacity particles with the arrays now in use.
    size_t GetBlockBytes(size_t capacity) const;

    void CopyParticle(size_t to, size_t from);
    void SwapParticles(size_t i, size_t j);
    // Reorders every array in use: particle order[k] moves to position k (order is a permutation
    // of 0 .. count - 1). scratch holds count elements of the widest array (12 bytes each).
    void Permute(const uint32_t* order, void* scratch);
    // Removes particle i: the last one moves to i (examine i again), the count drops by one.
    void KillParticle(size_t i)
    {
        CopyParticle(i, GetCount() - 1);
        Resize(GetCount() - 1);
    }
    // Copies all of other's particles to [at, at + other count) (the caller has resized).
    void AppendFrom(const ParticleSystemParticles& other, size_t at, bool withAxes, bool withCounters);
    // Appends one particle; stepVelocity and the sub-emitter counters start at zero.
    void AddParticle(const ParticleSystemParticle& record);
    // Reading turns the rotation axis array on (axes (0, 1, 0)) when it was off, for good.
    void CopyToRecords(ParticleSystemParticle* records, size_t n);
    void CopyFromRecords(const ParticleSystemParticle* records, size_t n);

    void EnableRotationAxis();
    void EnableAngularVelocity();
    void SetSubEmitCounterCount(int n);
    void SetRecordsCollisions(bool on);

    bool HasRotationAxis() const { return hasRotationAxis; }
    bool HasAngularVelocity() const { return hasAngularVelocity; }
    bool RecordsCollisions() const { return recordsCollisions; }
    int GetSubEmitCounterCount() const { return subEmitCounterCount; }

    DynamicArray<Vector3f> position;
    DynamicArray<Vector3f> velocity;
    DynamicArray<Vector3f> stepVelocity;
    DynamicArray<Vector3f> rotationAxis;
    DynamicArray<float> rotation;
    DynamicArray<float> angularVelocity;
    DynamicArray<float> size;
    DynamicArray<ColorRGBA32> color;
    DynamicArray<uint32_t> randomSeed;
    DynamicArray<float> lifetime;
    DynamicArray<float> startLifetime;
    DynamicArray<float> subEmitCounter[2];
    CollisionEventBuffers collisionEvents;

private:
    void SetFromRecord(size_t i, const ParticleSystemParticle& record);

    bool hasRotationAxis;
    bool hasAngularVelocity;
    bool recordsCollisions;
    int32_t subEmitCounterCount;
};

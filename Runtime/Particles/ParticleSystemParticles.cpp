#include "Runtime/Particles/ParticleSystemParticles.h"

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"

#include <algorithm>

// ---- collision events

void CollisionEventBuffers::SwapBuffers()
{
    m_CurrentBuffer = (m_CurrentBuffer + 1) % 2;
    m_Buffers[m_CurrentBuffer].ClearAndFree();
}

void CollisionEventBuffers::SortByReceiver()
{
    DynamicArray<CollisionEventRecord>& events = m_Buffers[m_CurrentBuffer];
    std::sort(events.begin(), events.end(),
              [](const CollisionEventRecord& a, const CollisionEventRecord& b) { return a.receiverID < b.receiverID; });
}

void CollisionEventBuffers::FreeAll()
{
    m_Buffers[0].ClearAndFree();
    m_Buffers[1].ClearAndFree();
}

namespace
{
int ReceiverGameObjectID(int receiverID)
{
    Object* object = receiverID ? InstanceIDToObjectThreadSafe(receiverID) : nullptr;
    if (!object || !object->IsDerivedFromClassID(ClassID::Component))
        return 0;
    const GameObject* gameObject = static_cast<Component*>(object)->GetGameObjectPtr();
    return gameObject ? gameObject->GetInstanceID() : 0;
}
} // namespace

size_t CollisionEventBuffers::GetEvents(int gameObjectInstanceID, ParticleCollisionEvent* out, size_t maxCount) const
{
    const DynamicArray<CollisionEventRecord>& events = Readable();
    size_t first = 0;
    while (first < events.size() && ReceiverGameObjectID(events[first].receiverID) != gameObjectInstanceID)
        ++first;
    size_t copied = 0;
    for (size_t i = first; i < events.size() && copied < maxCount; ++i)
    {
        if (i != first && ReceiverGameObjectID(events[i].receiverID) != gameObjectInstanceID)
            break;
        const CollisionEventRecord& e = events[i];
        out[copied++] = ParticleCollisionEvent{e.intersection, e.normal, e.velocity, e.colliderID};
    }
    return copied;
}

// ---- particles

ParticleSystemParticles::ParticleSystemParticles()
    : hasRotationAxis(false), hasAngularVelocity(false), recordsCollisions(false), subEmitCounterCount(0)
{
}

void ParticleSystemParticles::Resize(size_t n)
{
    position.resize_uninitialized(n);
    velocity.resize_uninitialized(n);
    stepVelocity.resize_uninitialized(n);
    rotation.resize_uninitialized(n);
    size.resize_uninitialized(n);
    color.resize_uninitialized(n);
    randomSeed.resize_uninitialized(n);
    lifetime.resize_uninitialized(n);
    startLifetime.resize_uninitialized(n);
    if (hasRotationAxis)
        rotationAxis.resize_uninitialized(n);
    if (hasAngularVelocity)
        angularVelocity.resize_uninitialized(n);
    for (int k = 0; k < subEmitCounterCount; ++k)
        subEmitCounter[k].resize_uninitialized(n);
}

bool ParticleSystemParticles::TryResize(size_t n)
{
    bool ok = position.TryReserve(n) && velocity.TryReserve(n) && stepVelocity.TryReserve(n) && rotation.TryReserve(n) &&
              size.TryReserve(n) && color.TryReserve(n) && randomSeed.TryReserve(n) && lifetime.TryReserve(n) &&
              startLifetime.TryReserve(n) && (!hasRotationAxis || rotationAxis.TryReserve(n)) &&
              (!hasAngularVelocity || angularVelocity.TryReserve(n));
    for (int k = 0; ok && k < subEmitCounterCount; ++k)
        ok = subEmitCounter[k].TryReserve(n);
    if (ok)
        Resize(n);
    return ok;
}

size_t ParticleSystemParticles::GetBlockBytes(size_t capacity) const
{
    size_t perParticle = 3 * sizeof(Vector3f) + 7 * 4;
    perParticle -= hasAngularVelocity ? 0 : 4;
    perParticle += hasRotationAxis ? sizeof(Vector3f) : 0;
    perParticle += size_t(subEmitCounterCount) * 4;
    return perParticle * capacity;
}

namespace
{
template<class T>
uint8_t* BorrowInto(DynamicArray<T>& array, uint8_t* cursor, size_t capacity)
{
    T* first = reinterpret_cast<T*>(cursor);
    array.assign_external(first, first + capacity);
    return cursor + capacity * sizeof(T);
}
} // namespace

void ParticleSystemParticles::BorrowBlock(void* block, size_t capacity)
{
    uint8_t* cursor = static_cast<uint8_t*>(block);
    cursor = BorrowInto(position, cursor, capacity);
    cursor = BorrowInto(velocity, cursor, capacity);
    cursor = BorrowInto(stepVelocity, cursor, capacity);
    cursor = BorrowInto(rotation, cursor, capacity);
    if (hasAngularVelocity)
        cursor = BorrowInto(angularVelocity, cursor, capacity);
    cursor = BorrowInto(size, cursor, capacity);
    cursor = BorrowInto(color, cursor, capacity);
    cursor = BorrowInto(randomSeed, cursor, capacity);
    cursor = BorrowInto(lifetime, cursor, capacity);
    cursor = BorrowInto(startLifetime, cursor, capacity);
    if (hasRotationAxis)
        cursor = BorrowInto(rotationAxis, cursor, capacity);
    for (int k = 0; k < subEmitCounterCount; ++k)
        cursor = BorrowInto(subEmitCounter[k], cursor, capacity);
}

void ParticleSystemParticles::CopyParticle(size_t to, size_t from)
{
    position[to] = position[from];
    velocity[to] = velocity[from];
    stepVelocity[to] = stepVelocity[from];
    rotation[to] = rotation[from];
    size[to] = size[from];
    color[to] = color[from];
    randomSeed[to] = randomSeed[from];
    lifetime[to] = lifetime[from];
    startLifetime[to] = startLifetime[from];
    if (hasRotationAxis)
        rotationAxis[to] = rotationAxis[from];
    if (hasAngularVelocity)
        angularVelocity[to] = angularVelocity[from];
    for (int k = 0; k < subEmitCounterCount; ++k)
        subEmitCounter[k][to] = subEmitCounter[k][from];
}

void ParticleSystemParticles::SwapParticles(size_t i, size_t j)
{
    std::swap(position[i], position[j]);
    std::swap(velocity[i], velocity[j]);
    std::swap(stepVelocity[i], stepVelocity[j]);
    std::swap(rotation[i], rotation[j]);
    std::swap(size[i], size[j]);
    std::swap(color[i], color[j]);
    std::swap(randomSeed[i], randomSeed[j]);
    std::swap(lifetime[i], lifetime[j]);
    std::swap(startLifetime[i], startLifetime[j]);
    if (hasRotationAxis)
        std::swap(rotationAxis[i], rotationAxis[j]);
    if (hasAngularVelocity)
        std::swap(angularVelocity[i], angularVelocity[j]);
    for (int k = 0; k < subEmitCounterCount; ++k)
        std::swap(subEmitCounter[k][i], subEmitCounter[k][j]);
}

namespace
{
// One gather pass into the scratch, one copy back: each element moves twice, in array order.
template<class T>
void PermuteArray(DynamicArray<T>& values, const uint32_t* order, void* scratch)
{
    const size_t n = values.size();
    T* gathered = static_cast<T*>(scratch);
    const T* from = values.data();
    for (size_t k = 0; k < n; ++k)
        gathered[k] = from[order[k]];
    std::copy(gathered, gathered + n, values.data());
}
} // namespace

void ParticleSystemParticles::Permute(const uint32_t* order, void* scratch)
{
    static_assert(sizeof(Vector3f) == 12, "the scratch holds 12-byte elements");
    PermuteArray(position, order, scratch);
    PermuteArray(velocity, order, scratch);
    PermuteArray(stepVelocity, order, scratch);
    PermuteArray(rotation, order, scratch);
    PermuteArray(size, order, scratch);
    PermuteArray(color, order, scratch);
    PermuteArray(randomSeed, order, scratch);
    PermuteArray(lifetime, order, scratch);
    PermuteArray(startLifetime, order, scratch);
    if (hasRotationAxis)
        PermuteArray(rotationAxis, order, scratch);
    if (hasAngularVelocity)
        PermuteArray(angularVelocity, order, scratch);
    for (int k = 0; k < subEmitCounterCount; ++k)
        PermuteArray(subEmitCounter[k], order, scratch);
}

namespace
{
template<class T>
void CopyRange(DynamicArray<T>& to, const DynamicArray<T>& from, size_t at)
{
    if (!from.empty())
        std::copy(from.begin(), from.end(), to.begin() + at);
}
} // namespace

void ParticleSystemParticles::AppendFrom(const ParticleSystemParticles& other, size_t at, bool withAxes, bool withCounters)
{
    CopyRange(position, other.position, at);
    CopyRange(velocity, other.velocity, at);
    CopyRange(stepVelocity, other.stepVelocity, at);
    CopyRange(rotation, other.rotation, at);
    CopyRange(size, other.size, at);
    CopyRange(color, other.color, at);
    CopyRange(randomSeed, other.randomSeed, at);
    CopyRange(lifetime, other.lifetime, at);
    CopyRange(startLifetime, other.startLifetime, at);
    if (hasAngularVelocity && other.hasAngularVelocity)
        CopyRange(angularVelocity, other.angularVelocity, at);
    if (withAxes && hasRotationAxis && other.hasRotationAxis)
        CopyRange(rotationAxis, other.rotationAxis, at);
    if (withCounters)
        for (int k = 0; k < subEmitCounterCount && k < other.subEmitCounterCount; ++k)
            CopyRange(subEmitCounter[k], other.subEmitCounter[k], at);
}

void ParticleSystemParticles::SetFromRecord(size_t i, const ParticleSystemParticle& r)
{
    position[i] = r.position;
    velocity[i] = r.velocity;
    stepVelocity[i] = r.stepVelocity;
    if (hasRotationAxis)
        rotationAxis[i] = r.rotationAxis;
    rotation[i] = r.rotation;
    if (hasAngularVelocity)
        angularVelocity[i] = r.angularVelocity;
    size[i] = r.size;
    color[i] = r.color;
    randomSeed[i] = r.randomSeed;
    lifetime[i] = r.lifetime;
    startLifetime[i] = r.startLifetime;
    for (int k = 0; k < subEmitCounterCount; ++k)
        subEmitCounter[k][i] = r.subEmitCounter[k];
}

void ParticleSystemParticles::AddParticle(const ParticleSystemParticle& record)
{
    const size_t i = GetCount();
    Resize(i + 1);
    SetFromRecord(i, record);
    stepVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    for (int k = 0; k < subEmitCounterCount; ++k)
        subEmitCounter[k][i] = 0.0f;
}

void ParticleSystemParticles::CopyToRecords(ParticleSystemParticle* records, size_t n)
{
    if (!hasRotationAxis)
        EnableRotationAxis();
    for (size_t i = 0; i < n; ++i)
    {
        ParticleSystemParticle& r = records[i];
        r.position = position[i];
        r.velocity = velocity[i];
        r.stepVelocity = stepVelocity[i];
        r.rotationAxis = rotationAxis[i];
        r.rotation = rotation[i];
        r.angularVelocity = hasAngularVelocity ? angularVelocity[i] : 0.0f;
        r.size = size[i];
        r.color = color[i];
        r.randomSeed = randomSeed[i];
        r.lifetime = lifetime[i];
        r.startLifetime = startLifetime[i];
        for (int k = 0; k < 2; ++k)
            r.subEmitCounter[k] = k < subEmitCounterCount ? subEmitCounter[k][i] : 0.0f;
    }
}

void ParticleSystemParticles::CopyFromRecords(const ParticleSystemParticle* records, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        SetFromRecord(i, records[i]);
}

void ParticleSystemParticles::EnableRotationAxis()
{
    if (hasRotationAxis)
        return;
    hasRotationAxis = true;
    rotationAxis.ClearAndFree();
    rotationAxis.resize(GetCount(), Vector3f(0.0f, 1.0f, 0.0f));
}

void ParticleSystemParticles::EnableAngularVelocity()
{
    if (hasAngularVelocity)
        return;
    hasAngularVelocity = true;
    angularVelocity.ClearAndFree();
    angularVelocity.resize(GetCount(), 0.0f);
}

void ParticleSystemParticles::SetSubEmitCounterCount(int n)
{
    n = std::max(0, std::min(n, 2));
    for (int k = subEmitCounterCount; k < n; ++k)
    {
        subEmitCounter[k].ClearAndFree();
        subEmitCounter[k].resize(GetCount(), 0.0f);
    }
    subEmitCounterCount = n;
}

void ParticleSystemParticles::SetRecordsCollisions(bool on)
{
    recordsCollisions = on;
    if (!on)
        collisionEvents.FreeAll();
}

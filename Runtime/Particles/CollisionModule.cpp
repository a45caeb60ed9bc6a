// The collision module's step: the search for the surface each particle crossed or touches
// (planes, or the world through batched ray casts and the voxel cache), then the response
// (contact point, reflection with dampen and bounce, life lost, collision sub-emitters, deaths
// by life or speed, collision events).

#include "Runtime/Particles/ParticleSystem.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Transform.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// A ray of one particle: the particle index, then the start and end points.
typedef PointPairRecord ParticleRay;
// A hit of the batch: the ray's index, point, normal, collider and receiver.
typedef BatchedRaycastHitRecord ParticleRayHit;

namespace
{
const float kNoSurface = FLT_MAX;

// The settings of one step as the search and the response read them.
struct CollisionStepParameters
{
    float inverseBounce;     // 1 - bounce
    float energyLoss;
    float minKillSpeedSquared;
    float radius;
    float inverseDampen;     // 1 - dampen
    ParticleVoxelCache* cache;  // null at quality 0
    IRaycast* raycast;          // null without physics
    int32_t rayBudget;
    size_t rayStart;
    float voxelSize;
};

// The surface found for one particle in this step.
struct ParticleCollisionRecord
{
    Plane plane;       // distance kNoSurface: none
    bool directRay;    // from this step's own uncached ray: no contact-range checks
    int32_t colliderID;  // -1 before a hit is known
    int32_t receiverID;
};

// The world search of one step (planes are answered without one).
struct ParticleCollisionSearch
{
    size_t raysCast = 0;
    size_t cachedParticles = 0;
    ParticleCollisionRecord* records = nullptr;  // one per particle from the step's first index
};

bool IsUsableNormal(const Vector3f& n)
{
    const float sq = Dot(n, n);
    return sq > 1e-12f && sq < FLT_MAX;
}

void ClearRecord(ParticleCollisionRecord& record, bool direct)
{
    record.plane.distance = kNoSurface;
    record.directRay = direct;
    record.colliderID = record.receiverID = -1;
}

// A world-space plane in the simulation space given by worldToLocal.
Plane PlaneIntoLocal(const Plane& plane, const Matrix4x4f& worldToLocal)
{
    const Vector3f onPlane = plane.normal * -plane.distance;
    const Vector3f n = worldToLocal.MultiplyVector3(plane.normal);
    return Plane(n, -Dot(n, worldToLocal.MultiplyPoint3(onPlane)));
}

// The response's motion: the position past the contact mirrored across the surface and the
// velocity reflected, both scaled by k = 1 - dampen, their normal parts by bounce.
inline void ReflectMotion(Vector3f& position, Vector3f& velocity, const Vector3f& stepVelocity, const Vector3f& contact,
                          const Vector3f& n, const Vector3f& v, float k, float c)
{
    Vector3f r = position - contact;
    r = (r - n * (2.0f * Dot(r, n))) * k;
    position = contact + r - n * (c * Dot(r, n));
    Vector3f w = (v - n * (2.0f * Dot(v, n))) * k;
    w = w - n * (c * Dot(w, n));
    velocity = w - stepVelocity;
}

} // namespace

struct CollisionModuleDetail
{
    static void TraceWorld(CollisionModule& module, const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state,
                           const ParticleSystemParticles& storage, size_t from, float dt, const CollisionStepParameters& p,
                           ParticleCollisionSearch& search);
    static void LookupCachedHits(bool local, const ParticleSystemState& state,
                                 const ParticleSystemParticles& storage, size_t from, size_t begin, size_t end, float dt,
                                 const CollisionStepParameters& p, ParticleCollisionSearch& search);
    static void CollidePlanes(ParticleSystem& system, ParticleSystemParticles& storage, size_t from, const CollisionStepParameters& p);
    static void ResolveCollisions(ParticleSystem& system, ParticleSystemParticles& storage, size_t from, float dt,
                                  const CollisionStepParameters& p, ParticleCollisionSearch& search);
    // The response of a world hit: motion, collision sub-emitters, life lost, the event.
    static void ReflectParticle(ParticleSystem& system, ParticleSystemParticles& storage, size_t i, const Vector3f& contact,
                                const Vector3f& n, const Vector3f& v, int32_t colliderID, int32_t receiverID,
                                const CollisionStepParameters& p);
    static void RequestCollisionSubEmissions(ParticleSystem& system, ParticleSystemParticles& storage, size_t i);
};

void CollisionModuleDetail::TraceWorld(CollisionModule& module, const ParticleSystemReadOnlyState& readOnly,
                                       const ParticleSystemState& state, const ParticleSystemParticles& storage, size_t from,
                                       float dt, const CollisionStepParameters& p, ParticleCollisionSearch& search)
{
    if (p.raycast == nullptr)
        return;
    const size_t count = storage.GetCount();
    const bool local = readOnly.moveWithTransform;
    size_t begin = from, end = count;
    if (p.cache != nullptr)
    {
        // Surfaces found before the scene last changed may be gone or moved.
        const uint32_t epoch = p.raycast->GetSceneEpoch();
        if (epoch != module.voxelCacheEpoch)
        {
            p.cache->Clear();
            module.voxelCacheEpoch = epoch;
        }
        begin = p.rayStart;
        end = std::min(count, p.rayStart + size_t(std::max(p.rayBudget, 0)));
    }
    const size_t rayCount = end > begin ? end - begin : 0;
    const float cachedRayLength = 4.0f * (p.voxelSize > 0.0f ? p.voxelSize : 0.5f);
    const Vector3f* position = storage.position.data();
    const Vector3f* velocity = storage.velocity.data();
    const Vector3f* stepVelocity = storage.stepVelocity.data();

    if (rayCount > 0)
    {
        DynamicArray<ParticleRay> rays(kMemTempAlloc);
        DynamicArray<ParticleRayHit> hits(kMemTempAlloc);
        rays.resize_uninitialized(rayCount);
        hits.resize_uninitialized(rayCount);
        for (size_t i = begin; i < end; ++i)
        {
            const Vector3f prev = position[i] - (velocity[i] + stepVelocity[i]) * dt;
            Vector3f to = position[i];
            if (p.cache != nullptr)
            {
                const Vector3f step = position[i] - prev;
                const float length = Magnitude(step);
                to = length > 0.0f ? prev + step * (cachedRayLength / length) : prev;
            }
            ParticleRay& ray = rays[i - begin];
            ray.header = int32_t(i);
            ray.first = local ? state.localToWorld.MultiplyPoint3(prev) : prev;
            ray.second = local ? state.localToWorld.MultiplyPoint3(to) : to;
            ClearRecord(search.records[i - from], p.cache == nullptr);
        }
        const size_t hitCount = p.raycast->BatchedRaycast(rays.data(), rayCount, hits.data(), module.collidesWith, p.cache != nullptr);
        for (size_t h = 0; h < hitCount && h < rayCount; ++h)
        {
            const ParticleRayHit& hit = hits[h];
            if (hit.segmentIndex < 0 || size_t(hit.segmentIndex) >= rayCount)
                continue;
            const ParticleRay& ray = rays[size_t(hit.segmentIndex)];
            Vector3f n = hit.hit.normal;
            if (!IsUsableNormal(n))
                continue;
            n = n / Magnitude(n);
            const Plane world(n, -Dot(n, hit.hit.point));
            if (!std::isfinite(world.distance))
                continue;
            ParticleCollisionRecord& record = search.records[size_t(ray.header) - from];
            record.plane = local ? PlaneIntoLocal(world, state.worldToLocal) : world;
            record.colliderID = hit.hit.colliderInstanceID;
            record.receiverID = hit.hit.bodyInstanceID;
            if (p.cache != nullptr)
                p.cache->Insert(ray.first, ray.second - ray.first, world, record.colliderID, record.receiverID, p.voxelSize);
        }
    }
    search.raysCast = rayCount;
    if (p.cache != nullptr)
    {
        LookupCachedHits(local, state, storage, from, begin, end, dt, p, search);
        search.cachedParticles = count - from - rayCount;
    }
}

void CollisionModuleDetail::LookupCachedHits(bool local, const ParticleSystemState& state,
                                             const ParticleSystemParticles& storage, size_t from, size_t begin, size_t end,
                                             float dt, const CollisionStepParameters& p, ParticleCollisionSearch& search)
{
    const size_t count = storage.GetCount();
    const Vector3f* position = storage.position.data();
    const Vector3f* velocity = storage.velocity.data();
    const Vector3f* stepVelocity = storage.stepVelocity.data();
    const ParticleVoxelCache& cache = *p.cache;
    auto lookup = [&](size_t i) {
        ParticleCollisionRecord& record = search.records[i - from];
        ClearRecord(record, false);
        const Vector3f step = (velocity[i] + stepVelocity[i]) * dt;
        Vector3f prev = position[i] - step;
        Vector3f direction = step;
        if (local)
        {
            prev = state.localToWorld.MultiplyPoint3(prev);
            direction = state.localToWorld.MultiplyVector3(direction);
        }
        Plane plane;
        int32_t collider, receiver;
        if (!cache.Find(prev, direction, p.voxelSize, plane, collider, receiver))
            return;
        record.plane = local ? PlaneIntoLocal(plane, state.worldToLocal) : plane;
        record.colliderID = collider;
        record.receiverID = receiver;
    };
    // The particles before and after the ray range begin .. end - 1.
    for (size_t i = from; i < std::min(begin, count); ++i)
        lookup(i);
    for (size_t i = std::max(end, from); i < count; ++i)
        lookup(i);
}

// Planes need no search records: each particle is tested and answered at once, in index order
// (a particle moved into a freed slot is tested there, as the records would have it).
void CollisionModuleDetail::CollidePlanes(ParticleSystem& system, ParticleSystemParticles& storage, size_t from,
                                          const CollisionStepParameters& p)
{
    const Plane* planes = system.state.collisionPlanes;
    const int planeCount = system.state.collisionPlaneCount;
    const bool subEmitters = system.state.subEmittersCollisionCount > 0;
    Vector3f* position = storage.position.data();
    Vector3f* velocity = storage.velocity.data();
    const Vector3f* stepVelocity = storage.stepVelocity.data();
    float* lifetime = storage.lifetime.data();
    const float* startLifetime = storage.startLifetime.data();
    size_t count = storage.GetCount();
    for (size_t i = from; i < count;)
    {
        const Plane* hit = nullptr;
        float dist = 0.0f;
        for (int k = 0; k < planeCount; ++k)
        {
            dist = planes[k].GetDistanceToPoint(position[i]);
            if (dist <= p.radius)
            {
                hit = planes + k;
                break;
            }
        }
        if (hit == nullptr)
        {
            ++i;
            continue;
        }
        const Vector3f v = velocity[i] + stepVelocity[i];
        const float vn = Dot(hit->normal, v);
        // Moving along the plane: no contact point.
        if (vn == 0.0f)
        {
            ++i;
            continue;
        }
        const Vector3f contact = position[i] + v * ((p.radius - dist) / vn);
        ReflectMotion(position[i], velocity[i], stepVelocity[i], contact, hit->normal, v, p.inverseDampen, p.inverseBounce);
        if (subEmitters)
            RequestCollisionSubEmissions(system, storage, i);
        lifetime[i] -= p.energyLoss * startLifetime[i];
        const Vector3f after = velocity[i] + stepVelocity[i];
        if (lifetime[i] < 0.0f || Dot(after, after) < p.minKillSpeedSquared)
        {
            system.KillParticle(storage, i);
            position = storage.position.data();
            velocity = storage.velocity.data();
            stepVelocity = storage.stepVelocity.data();
            lifetime = storage.lifetime.data();
            startLifetime = storage.startLifetime.data();
            count = storage.GetCount();
            continue;
        }
        ++i;
    }
}

void CollisionModuleDetail::ResolveCollisions(ParticleSystem& system, ParticleSystemParticles& storage, size_t from, float dt,
                                              const CollisionStepParameters& p, ParticleCollisionSearch& search)
{
    for (size_t i = from; i < storage.GetCount();)
    {
        const ParticleCollisionRecord record = search.records[i - from];
        if (record.plane.distance == kNoSurface)
        {
            ++i;
            continue;
        }
        const Vector3f v = storage.velocity[i] + storage.stepVelocity[i];
        const Vector3f s = v * dt;
        const Vector3f& n = record.plane.normal;
        const Vector3f prev = storage.position[i] - s;
        const float along = Dot(n, s);
        // A step along the face (or no step) has no crossing point.
        if (std::fabs(along) < 1e-12f || (!record.directRay && along >= 0.0f))
        {
            ++i;
            continue;
        }
        const float t = -(Dot(n, prev) + record.plane.distance) / along;
        if (!record.directRay && (t < 0.0f || t > 1.0f))
        {
            ++i;
            continue;
        }
        const Vector3f contact = prev + s * t + n * 1e-5f;
        ReflectParticle(system, storage, i, contact, n, v, record.colliderID, record.receiverID, p);
        const Vector3f after = storage.velocity[i] + storage.stepVelocity[i];
        if (storage.lifetime[i] < 0.0f || Dot(after, after) < p.minKillSpeedSquared)
        {
            // The last particle moves into slot i with its record and is resolved next.
            const size_t last = storage.GetCount() - 1;
            search.records[i - from] = search.records[last - from];
            system.KillParticle(storage, i);
            continue;
        }
        ++i;
    }
}

void CollisionModuleDetail::RequestCollisionSubEmissions(ParticleSystem& system, ParticleSystemParticles& storage, size_t i)
{
    ParticleSystemState& state = system.state;
    for (int32_t j = 0; j < state.subEmittersCollisionCount; ++j)
    {
        float zero[2] = {0.0f, 0.0f};
        system.RequestSubEmission(zero, state.subEmittersCollision[j], storage, kSubEmitterCollision, j, i, 0.0f, 0.0001f, 1.0f);
    }
}

void CollisionModuleDetail::ReflectParticle(ParticleSystem& system, ParticleSystemParticles& storage, size_t i, const Vector3f& contact,
                                            const Vector3f& n, const Vector3f& v, int32_t colliderID, int32_t receiverID,
                                            const CollisionStepParameters& p)
{
    ReflectMotion(storage.position[i], storage.velocity[i], storage.stepVelocity[i], contact, n, v, p.inverseDampen, p.inverseBounce);
    RequestCollisionSubEmissions(system, storage, i);
    storage.lifetime[i] -= p.energyLoss * storage.startLifetime[i];
    if (storage.RecordsCollisions() && colliderID != 0)
    {
        CollisionEventRecord event{contact, n, v, colliderID, receiverID};
        if (system.readOnlyState.moveWithTransform)
        {
            const ParticleSystemState& state = system.state;
            event.intersection = state.localToWorld.MultiplyPoint3(contact);
            event.normal = state.localToWorld.MultiplyVector3(n);
            event.velocity = state.localToWorld.MultiplyVector3(v);
        }
        storage.collisionEvents.AddEvent(event);
    }
}

void CollisionModule::BuildPlanes(const ParticleSystemReadOnlyState& readOnly, ParticleSystemState& state) const
{
    FreePlanes(state);
    Plane built[kMaxPlanes];
    int count = 0;
    for (int slot = 0; slot < kMaxPlanes; ++slot)
    {
        if (planes[slot].GetInstanceID() == 0)
            continue;
        GameObject* gameObject = GameObjectOfObject(InstanceIDToObjectNoLock(planes[slot].GetInstanceID()));
        const Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
        if (transform == nullptr)
            continue;
        Vector3f p = transform->GetPosition();
        Vector3f n = RotateVectorByQuat(transform->GetRotation(), Vector3f(0.0f, 1.0f, 0.0f));
        if (readOnly.moveWithTransform)
        {
            n = state.worldToLocal.MultiplyVector3(n);
            p = state.worldToLocal.MultiplyPoint3(p);
        }
        // A NaN rotation or a degenerate normal gives no plane.
        if (!IsUsableNormal(n))
            continue;
        const float length = Magnitude(n);
        const Plane plane(n / length, -Dot(n, p) / length);
        if (!std::isfinite(plane.distance) || !std::isfinite(plane.normal.x) || !std::isfinite(plane.normal.y) ||
            !std::isfinite(plane.normal.z))
            continue;
        built[count++] = plane;
    }
    if (count == 0)
        return;
    state.collisionPlanes = new Plane[size_t(count)];
    std::copy(built, built + count, state.collisionPlanes);
    state.collisionPlaneCount = count;
}

void CollisionModule::FreePlanes(ParticleSystemState& state)
{
    delete[] state.collisionPlanes;
    state.collisionPlanes = nullptr;
    state.collisionPlaneCount = 0;
}

void CollisionModule::Update(ParticleSystem& system, ParticleSystemParticles& storage, size_t fromIndex, float dt)
{
    const size_t count = storage.GetCount();
    if (fromIndex >= count)
        return;
    if (storage.RecordsCollisions() != collisionMessages)
        storage.SetRecordsCollisions(collisionMessages);
    ParticleSystemState& state = system.state;

    CollisionStepParameters p;
    p.inverseBounce = 1.0f - bounce;
    p.energyLoss = energyLossOnCollision;
    p.minKillSpeedSquared = minKillSpeed * minKillSpeed;
    p.radius = particleRadius;
    p.inverseDampen = 1.0f - dampen;
    p.cache = quality > 0 ? &voxelCache : nullptr;
    p.raycast = UsesWorld() ? GetPhysXRaycast() : nullptr;
    p.rayBudget = std::max(state.rayBudget, 0);
    p.rayStart = state.rayStartIndex >= 0 && size_t(state.rayStartIndex) < count ? std::max(size_t(state.rayStartIndex), fromIndex)
                                                                                   : fromIndex;
    p.voxelSize = voxelSize;

    if (!UsesWorld())
    {
        if (state.collisionPlaneCount > 0)
            CollisionModuleDetail::CollidePlanes(system, storage, fromIndex, p);
        return;
    }
    if (p.raycast == nullptr)
        return;
    DynamicArray<ParticleCollisionRecord> records(kMemTempAlloc);
    records.resize_uninitialized(count - fromIndex);
    ParticleCollisionSearch search;
    search.records = records.data();
    CollisionModuleDetail::TraceWorld(*this, system.readOnlyState, state, storage, fromIndex, dt, p, search);

    state.rayStartIndex = int32_t(std::min<size_t>(p.rayStart + size_t(p.rayBudget), size_t(INT32_MAX)));
    state.rayBudget = std::max(p.rayBudget - int32_t(search.raysCast), 0);
    if (search.raysCast + search.cachedParticles == 0)
        return;
    CollisionModuleDetail::ResolveCollisions(system, storage, fromIndex, dt, p, search);
    if (storage.RecordsCollisions())
        storage.collisionEvents.SortByReceiver();
}

// The physics manager's scene queries and the ray-cast service over them.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Physics/PhysicsManager.h"

#include <cmath>
#include <limits>

namespace
{
// Static, dynamic and trigger shapes: whether a ray sees a trigger is its own no-ray-cast flag.
const NxShapesType kAllShapeKinds = NxShapesType(NX_ALL_SHAPES | NX_TRIGGER_SHAPES);
const float kLargest = std::numeric_limits<float>::max();
const float kInfiniteSweep = 1000000.0f;
const float kBatchMargin = 1e-5f;

PhysXRaycast* s_Service = nullptr;

float KitDistance(float distance) { return std::isinf(distance) && distance > 0 ? kLargest : distance; }
NxVec3 ToNx(const Vector3f& v) { return NxVec3(v.x, v.y, v.z); }
Vector3f ToVector(const NxVec3& v) { return Vector3f(v.x, v.y, v.z); }
NxRay ToNx(const Ray& ray) { return NxRay(ToNx(ray.origin), ToNx(ray.direction)); }

std::vector<RaycastHit>& RaycastAllHits()
{
    static std::vector<RaycastHit> hits;
    return hits;
}

std::vector<RaycastHit>& CapsuleCastAllHits()
{
    static std::vector<RaycastHit> hits;
    return hits;
}

class RaycastCollector : public NxUserRaycastReport
{
public:
    explicit RaycastCollector(std::vector<RaycastHit>& hits) : m_Hits(hits) {}
    bool onHit(const NxRaycastHit& hit) override
    {
        m_Hits.emplace_back();
        ConvertRaycastHit(hit, m_Hits.back());
        return true;
    }

private:
    std::vector<RaycastHit>& m_Hits;
};

// The kit's sphere overlap is exact already: the report only turns shapes into colliders.
class CollideShapesReport : public NxUserEntityReport<NxShape*>
{
public:
    explicit CollideShapesReport(std::vector<Collider*>& colliders) : m_Colliders(colliders) {}
    bool onEvent(NxU32 count, NxShape** shapes) override
    {
        m_Colliders.reserve(m_Colliders.size() + count);
        for (NxU32 i = 0; i < count; ++i)
            if (Collider* collider = static_cast<Collider*>(shapes[i]->userData))
                m_Colliders.push_back(collider);
        return true;
    }

private:
    std::vector<Collider*>& m_Colliders;
};

void ConvertSweepHit(const NxSweepQueryHit& in, float length, RaycastHit& out)
{
    out.point = ToVector(in.point);
    out.normal = ToVector(in.normal);
    out.faceID = in.faceID;
    out.distance = in.t * length;
    out.barycentric = Vector2f(0, 0);
    out.collider = in.hitShape ? static_cast<Collider*>(in.hitShape->userData) : nullptr;
}

NxU32 CapsuleSweep(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                   float distance, uint32_t layerMask, NxU32 flags, NxU32 maxHits, NxSweepQueryHit* hits, float& length)
{
    NxScene* scene = GetPhysicsScene();
    if (!scene)
        return 0;
    length = std::isinf(distance) && distance > 0 ? kInfiniteSweep : distance;
    const NxCapsule capsule(ToNx(point1), ToNx(point2), radius);
    return scene->linearCapsuleSweep(capsule, ToNx(direction) * length, flags, nullptr, maxHits, hits, nullptr, layerMask);
}

int BodyInstanceID(const Collider& collider)
{
    const Component* body = collider.GetAttachedRigidbody();
    return body ? body->GetInstanceID() : collider.GetInstanceID();
}

void FillHitRecord(const Vector3f& point, const Vector3f& normal, const Collider& collider, RaycastHitRecord& out)
{
    out.point = point;
    out.normal = normal;
    out.colliderInstanceID = collider.GetInstanceID();
    out.bodyInstanceID = BodyInstanceID(collider);
}

// Candidate shapes of a batch with their bounds grown by the margin, in TempAlloc arrays as large
// as the candidate count.
class BatchCandidates : public NxUserEntityReport<NxShape*>
{
public:
    BatchCandidates() : shapes(kMemTempAlloc), bounds(kMemTempAlloc) {}
    bool onEvent(NxU32 count, NxShape** found) override
    {
        shapes.Reserve(shapes.size() + count);
        bounds.Reserve(bounds.size() + count);
        for (NxU32 i = 0; i < count; ++i)
        {
            const NxBounds3 b = found[i]->getWorldBounds();
            const Vector3f lo = ToVector(b.min), hi = ToVector(b.max);
            shapes.push_back(found[i]);
            bounds.push_back(AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f + Vector3f(kBatchMargin, kBatchMargin, kBatchMargin)));
        }
        return true;
    }
    DynamicArray<NxShape*> shapes;
    DynamicArray<AABB> bounds;
};

bool BoxesOverlap(const AABB& a, const AABB& b)
{
    const Vector3f d = a.m_Center - b.m_Center, e = a.m_Extent + b.m_Extent;
    return std::fabs(d.x) <= e.x && std::fabs(d.y) <= e.y && std::fabs(d.z) <= e.z;
}
}

bool NormalizeCastDirection(const Vector3f& direction, Vector3f& unit)
{
    const float length = Magnitude(direction);
    // A NaN length fails the test too.
    if (!(length > 1e-5f))
        return false;
    unit = direction / length;
    return true;
}

Vector2f CalculateRaycastTexCoord(const Collider* collider, const Vector2f& barycentric, const Vector3f& point,
                                  int faceIndex, int textureSet)
{
    (void)collider, (void)barycentric, (void)point, (void)faceIndex, (void)textureSet;
    return Vector2f(0, 0);
}

PhysXRaycast* GetPhysXRaycastService() { return s_Service; }
void SetPhysXRaycastService(PhysXRaycast* service) { s_Service = service; }

// PhysicsManager queries --------------------------------------------------------------------------

bool PhysicsManager::Raycast(const Ray& ray, float distance, RaycastHit& hit, uint32_t layerMask)
{
    const NxScene* scene = GetPhysicsScene();
    if (!scene)
        return false;
    NxRaycastHit kitHit;
    if (!scene->raycastClosestShape(ToNx(ray), kAllShapeKinds, kitHit, layerMask, KitDistance(distance), 0xFFFFFFFFu))
        return false;
    ConvertRaycastHit(kitHit, hit);
    return true;
}

bool PhysicsManager::RaycastTest(const Ray& ray, float distance, uint32_t layerMask)
{
    const NxScene* scene = GetPhysicsScene();
    return scene && scene->raycastAnyShape(ToNx(ray), kAllShapeKinds, layerMask, KitDistance(distance));
}

const std::vector<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, float distance, uint32_t layerMask)
{
    std::vector<RaycastHit>& hits = RaycastAllHits();
    hits.clear();
    if (const NxScene* scene = GetPhysicsScene())
    {
        RaycastCollector collector(hits);
        scene->raycastAllShapes(ToNx(ray), collector, kAllShapeKinds, layerMask, KitDistance(distance), 0xFFFFFFFFu);
    }
    return hits;
}

bool PhysicsManager::CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                                 float distance, RaycastHit& hit, uint32_t layerMask)
{
    NxSweepQueryHit sweep;
    float length = 0;
    if (CapsuleSweep(point1, point2, radius, direction, distance, layerMask, NX_SF_STATICS | NX_SF_DYNAMICS, 1, &sweep,
                     length) == 0)
        return false;
    ConvertSweepHit(sweep, length, hit);
    return true;
}

const std::vector<RaycastHit>& PhysicsManager::CapsuleCastAll(const Vector3f& point1, const Vector3f& point2, float radius,
                                                              const Vector3f& direction, float distance, uint32_t layerMask)
{
    NxSweepQueryHit sweeps[kMaxCapsuleCastHits];
    float length = 0;
    const NxU32 count = CapsuleSweep(point1, point2, radius, direction, distance, layerMask,
                                     NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS, kMaxCapsuleCastHits, sweeps, length);
    std::vector<RaycastHit>& hits = CapsuleCastAllHits();
    hits.resize(count);
    for (NxU32 i = 0; i < count; ++i)
        ConvertSweepHit(sweeps[i], length, hits[i]);
    return hits;
}

const std::vector<Collider*>& PhysicsManager::OverlapSphere(const Vector3f& center, float radius, uint32_t layerMask)
{
    m_OverlapColliders.clear();
    if (const NxScene* scene = GetPhysicsScene())
    {
        CollideShapesReport report(m_OverlapColliders);
        scene->overlapSphereShapes(NxSphere(ToNx(center), radius), kAllShapeKinds, 0, nullptr, &report, layerMask);
    }
    return m_OverlapColliders;
}

bool PhysicsManager::CheckSphere(const Vector3f& center, float radius, uint32_t layerMask)
{
    const NxScene* scene = GetPhysicsScene();
    return scene && scene->checkOverlapSphere(NxSphere(ToNx(center), radius), kAllShapeKinds, layerMask);
}

bool PhysicsManager::CheckCapsule(const Vector3f& start, const Vector3f& end, float radius, uint32_t layerMask)
{
    const NxScene* scene = GetPhysicsScene();
    return scene && scene->checkOverlapCapsule(NxCapsule(ToNx(start), ToNx(end), radius), kAllShapeKinds, layerMask);
}

void PhysicsManager::IgnoreCollision(Collider& a, Collider& b, bool ignore)
{
    NxScene* scene = GetPhysicsScene();
    if (!scene || !a.GetShape() || !b.GetShape())
    {
        VOREL_ERROR("Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision");
        return;
    }
    PhysicsSceneMutation lock;
    scene->setShapePairFlags(*a.GetShape(), *b.GetShape(), ignore ? NxU32(NX_IGNORE_PAIR) : 0u);
}

// The ray-cast service ------------------------------------------------------------------------------

bool PhysXRaycast::Raycast(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t layerMask,
                           RaycastHitRecord& out)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    RaycastHit hit;
    if (!manager || !manager->Raycast(Ray(origin, direction), distance, hit, layerMask) || !hit.collider)
        return false;
    FillHitRecord(hit.point, hit.normal, *hit.collider, out);
    return true;
}

size_t PhysXRaycast::BatchedRaycast(const PointPairRecord* segments, size_t count, BatchedRaycastHitRecord* hits,
                                    uint32_t layerMask, bool staticOnly)
{
    if (count == 0)
        return 0;
    // Held for the whole batch (the scene's pointer included): the main thread's scene changes
    // wait for it.
    m_Lock.Lock();
    const NxScene* scene = GetPhysicsScene();
    if (!scene)
    {
        m_Lock.Unlock();
        return 0;
    }
    Vector3f lo, hi;
    BoundsOfPointPairs(lo, hi, segments, count);
    const Vector3f margin(kBatchMargin, kBatchMargin, kBatchMargin);
    NxBounds3 all;
    all.min = ToNx(lo - margin);
    all.max = ToNx(hi + margin);
    BatchCandidates candidates;
    scene->overlapAABBShapes(all, staticOnly ? NX_STATIC_SHAPES : NX_ALL_SHAPES, 0, nullptr, &candidates, layerMask);

    size_t written = 0;
    const size_t candidateCount = candidates.shapes.size();
    for (size_t i = 0; i < count && candidateCount; ++i)
    {
        const PointPairRecord& segment = segments[i];
        RaycastBoundsRecord segmentBox{segment.header, Min(segment.first, segment.second), Max(segment.first, segment.second)};
        if (!AABBIntersectsAny(segmentBox, candidates.bounds.begin(), candidateCount))
            continue;
        const Vector3f delta = segment.second - segment.first;
        const float length = Magnitude(delta);
        if (!(length > 1e-6f))
            continue;
        const Vector3f direction = delta / length;
        const Vector3f half = direction * (length * 0.5f);
        const AABB rayBox(segment.first + half, Vector3f(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)) + margin);
        const NxRay ray(ToNx(segment.first), ToNx(direction));
        float best = std::numeric_limits<float>::infinity();
        NxRaycastHit closest;
        for (size_t c = 0; c < candidateCount; ++c)
        {
            if (!BoxesOverlap(rayBox, candidates.bounds[c]))
                continue;
            NxShape* shape = candidates.shapes[c];
            const Collider* collider = static_cast<const Collider*>(shape->userData);
            if (!collider || collider->GetIsTrigger())
                continue;
            NxRaycastHit hit;
            if (!shape->raycast(ray, length, NX_RAYCAST_IMPACT | NX_RAYCAST_NORMAL, hit, false))
                continue;
            const float sqrDistance = SqrMagnitude(ToVector(hit.worldImpact) - segment.first);
            if (sqrDistance < best)
            {
                best = sqrDistance;
                closest = hit;
            }
        }
        if (!closest.shape)
            continue;
        BatchedRaycastHitRecord& record = hits[written++];
        record.segmentIndex = int32_t(i);
        FillHitRecord(ToVector(closest.worldImpact), ToVector(closest.worldNormal),
                      *static_cast<const Collider*>(closest.shape->userData), record.hit);
    }
    m_Lock.Unlock();
    return written;
}

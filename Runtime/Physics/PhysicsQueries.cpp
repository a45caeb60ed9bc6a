// The physics manager's scene queries and the ray-cast service over them.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Physics/PhysicsManager.h"

#if VOREL_WITH_TERRAIN_MODULE
#include "Runtime/Terrain/TerrainCollider.h"
#endif

#include <vector>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// Whether the segment from origin along the unit direction (inverse given) for length passes
// through the box grown by the slack the kit's own casts allow around a shape's bounds.
bool SegmentCrossesBox(const Vector3f& origin, const Vector3f& inverse, float length, const AABB& box)
{
    const float kSlack = 0.1f;
    float t0 = 0, t1 = length;
    for (int a = 0; a < 3; ++a)
    {
        const float lo = (box.m_Center[a] - box.m_Extent[a] - kSlack - origin[a]) * inverse[a];
        const float hi = (box.m_Center[a] + box.m_Extent[a] + kSlack - origin[a]) * inverse[a];
        t0 = std::max(t0, std::min(lo, hi));
        t1 = std::min(t1, std::max(lo, hi));
    }
    return t0 <= t1;
}

bool BoxesOverlap(const AABB& a, const AABB& b)
{
    const Vector3f d = a.m_Center - b.m_Center, e = a.m_Extent + b.m_Extent;
    return std::fabs(d.x) <= e.x && std::fabs(d.y) <= e.y && std::fabs(d.z) <= e.z;
}

// The candidates of a batch in a uniform grid over the batch's bounds (about two per cell, at most
// 64 cells an axis): each candidate is listed in every cell its bounds touch, so that a segment
// visits only the candidates of the cells its own bounds touch instead of every candidate.
class CandidateGrid
{
public:
    CandidateGrid(const Vector3f& lo, const Vector3f& hi, const AABB* bounds, size_t count)
        : m_Lo(lo), m_Starts(kMemTempAlloc), m_Items(kMemTempAlloc)
    {
        const Vector3f extent = Max(hi - lo, Vector3f(1e-3f, 1e-3f, 1e-3f));
        const float cell = std::cbrt(extent.x * extent.y * extent.z / std::max(1.0f, float(count) * 0.5f));
        for (int a = 0; a < 3; ++a)
        {
            m_Cells[a] = std::min(64, std::max(1, int(std::ceil(extent[a] / cell))));
            m_Scale[a] = float(m_Cells[a]) / extent[a];
        }
        const size_t cells = size_t(m_Cells[0]) * m_Cells[1] * m_Cells[2];
        m_Starts.resize(cells + 1, 0);
        // Two passes: the count of each cell, then the lists in one block.
        for (size_t c = 0; c < count; ++c)
            ForCells(bounds[c].GetMin(), bounds[c].GetMax(), [&](size_t cellIndex) { ++m_Starts[cellIndex + 1]; });
        for (size_t i = 0; i < cells; ++i)
            m_Starts[i + 1] += m_Starts[i];
        m_Items.resize(m_Starts[cells]);
        DynamicArray<uint32_t> fill(kMemTempAlloc);
        fill.assign(m_Starts.begin(), m_Starts.begin() + cells);
        for (size_t c = 0; c < count; ++c)
            ForCells(bounds[c].GetMin(), bounds[c].GetMax(), [&](size_t cellIndex) { m_Items[fill[cellIndex]++] = uint32_t(c); });
    }

    // visit(candidate index) for the candidates of every cell the box touches (a candidate may
    // come more than once).
    template<class Visit>
    void ForEachCandidate(const AABB& box, Visit&& visit) const
    {
        ForCells(box.GetMin(), box.GetMax(), [&](size_t cellIndex) {
            for (uint32_t k = m_Starts[cellIndex], end = m_Starts[cellIndex + 1]; k < end; ++k)
                visit(m_Items[k]);
        });
    }

private:
    int CellOf(float value, int axis) const
    {
        const float t = (value - m_Lo[axis]) * m_Scale[axis];
        return t <= 0 ? 0 : std::min(m_Cells[axis] - 1, int(t));
    }
    template<class Visit>
    void ForCells(const Vector3f& min, const Vector3f& max, Visit&& visit) const
    {
        const int x0 = CellOf(min.x, 0), x1 = CellOf(max.x, 0), y0 = CellOf(min.y, 1), y1 = CellOf(max.y, 1);
        const int z0 = CellOf(min.z, 2), z1 = CellOf(max.z, 2);
        for (int z = z0; z <= z1; ++z)
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    visit((size_t(z) * m_Cells[1] + y) * m_Cells[0] + x);
    }

    Vector3f m_Lo;
    int m_Cells[3];
    float m_Scale[3];
    DynamicArray<uint32_t> m_Starts;
    DynamicArray<uint32_t> m_Items;
};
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
#if VOREL_WITH_TERRAIN_MODULE
    if (collider && collider->IsDerivedFromClassID(ClassID::TerrainCollider))
        return static_cast<const TerrainCollider*>(collider)->TextureCoordOfPoint(point);
#endif
    if (!collider || !collider->IsDerivedFromClassID(ClassID::MeshCollider))
        return Vector2f(0, 0);
    Mesh* mesh = static_cast<const MeshCollider*>(collider)->GetSharedMesh();
    if (!mesh || faceIndex < 0)
        return Vector2f(0, 0);
    uint32_t triangle[3];
    // A one-triangle mesh is cooked as two identical triangles: the second is the first.
    if (faceIndex == 1 && mesh->GetPrimitiveCount() == 1)
        faceIndex = 0;
    if (!mesh->GetTriangle(uint32_t(faceIndex), triangle))
        return Vector2f(0, 0);
    const uint32_t channels = mesh->GetAvailableChannels();
    int set;
    if (textureSet == 1 && (channels & (1u << kVertexChannelTexCoord1)))
        set = 1;
    else if (channels & (1u << kVertexChannelTexCoord0))
        set = 0;
    else
        return Vector2f(0, 0);
    const uint32_t count = mesh->GetVertexCount();
    if (triangle[0] >= count || triangle[1] >= count || triangle[2] >= count)
        return Vector2f(0, 0);
    std::vector<Vector2f> uv(count);
    mesh->GetUv(set, uv.data());
    const float u = barycentric.x, v = barycentric.y;
    return uv[triangle[0]] * (1 - u - v) + uv[triangle[1]] * u + uv[triangle[2]] * v;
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
    lo -= margin;
    hi += margin;
    NxBounds3 all;
    all.min = ToNx(lo);
    all.max = ToNx(hi);
    BatchCandidates candidates;
    scene->overlapAABBShapes(all, staticOnly ? NX_STATIC_SHAPES : NX_ALL_SHAPES, 0, nullptr, &candidates, layerMask);
    const size_t candidateCount = candidates.shapes.size();
    if (candidateCount == 0)
    {
        m_Lock.Unlock();
        return 0;
    }
    const CandidateGrid grid(lo, hi, candidates.bounds.begin(), candidateCount);
    DynamicArray<uint32_t> lastSegment(kMemTempAlloc); // a candidate is tested once per segment
    lastSegment.resize(candidateCount, UINT32_MAX);

    size_t written = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const PointPairRecord& segment = segments[i];
        const Vector3f delta = segment.second - segment.first;
        const float length = Magnitude(delta);
        if (!(length > 1e-6f))
            continue;
        const Vector3f direction = delta / length;
        const Vector3f half = direction * (length * 0.5f);
        const AABB rayBox(segment.first + half, Vector3f(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)) + margin);
        const NxRay ray(ToNx(segment.first), ToNx(direction));
        const float kHuge = std::numeric_limits<float>::max();
        const Vector3f inverse(direction.x != 0 ? 1 / direction.x : kHuge, direction.y != 0 ? 1 / direction.y : kHuge,
                               direction.z != 0 ? 1 / direction.z : kHuge);
        float best = std::numeric_limits<float>::infinity();
        NxRaycastHit closest;
        grid.ForEachCandidate(rayBox, [&](uint32_t c) {
            if (lastSegment[c] == uint32_t(i))
                return;
            lastSegment[c] = uint32_t(i);
            // The coarse box test, then the segment through the candidate's bounds.
            if (!BoxesOverlap(rayBox, candidates.bounds[c]) || !SegmentCrossesBox(segment.first, inverse, length, candidates.bounds[c]))
                return;
            NxShape* shape = candidates.shapes[c];
            const Collider* collider = static_cast<const Collider*>(shape->userData);
            if (!collider || collider->GetIsTrigger())
                return;
            NxRaycastHit hit;
            if (!shape->raycast(ray, length, NX_RAYCAST_IMPACT | NX_RAYCAST_NORMAL, hit, false))
                return;
            const float sqrDistance = SqrMagnitude(ToVector(hit.worldImpact) - segment.first);
            if (sqrDistance < best)
            {
                best = sqrDistance;
                closest = hit;
            }
        });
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

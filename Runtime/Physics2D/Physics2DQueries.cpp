// The 2D world's ray, shape-cast, 3D-ray and overlap queries of Physics2DManager. Each operation
// builds one query object on the stack, runs it through Box2D's ray cast or box query, filters what
// Box2D reports (sensor, collider and game object, layer, depth) and orders the result. Inputs are
// checked before Box2D sees them: its asserts abort on zero-length or non-finite rays and on
// non-finite time-of-impact inputs.

#include "Runtime/Physics2D/Physics2DManager.h"

#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

#include <box2d/b2_distance.h>
#include <box2d/b2_time_of_impact.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <limits>

// Named (the build merges sources): the query objects and their helpers.
namespace Physics2DQueryDetail
{
constexpr float kInfiniteReach = 100000.0f;
constexpr float kMinCastSize = 0.0001f;
constexpr float kQueryDegToRad = 0.017453292f;

bool FiniteQueryValue(float v) { return std::isfinite(v); }
bool Usable(const Vector2f& p)
{
    return FiniteQueryValue(p.x) && FiniteQueryValue(p.y) && std::fabs(p.x) <= Physics2DManager::kMaxQueryCoordinate &&
           std::fabs(p.y) <= Physics2DManager::kMaxQueryCoordinate;
}
b2Vec2 QueryToB2(const Vector2f& v) { return b2Vec2(v.x, v.y); }
Vector2f QueryFromB2(const b2Vec2& v) { return Vector2f(v.x, v.y); }

Collider2D* QueryColliderOf(const b2Fixture* fixture)
{
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}
float DepthOf(const Collider2D& collider)
{
    const Transform* transform = collider.GetTransformPtr();
    return transform ? transform->GetPosition().z : 0.0f;
}

// The depth range every query keeps; NaN ends keep nothing.
struct DepthRange
{
    float min, max;
    bool valid;
    DepthRange(float a, float b)
    {
        valid = !std::isnan(a) && !std::isnan(b);
        min = std::max(a, -3.4028235e38f);
        max = std::min(b, 3.4028235e38f);
        if (a == std::numeric_limits<float>::infinity())
            min = 3.4028235e38f;
        if (b == -std::numeric_limits<float>::infinity())
            max = -3.4028235e38f;
        if (max <= min)
            std::swap(min, max);
    }
};

// The filter of every query's report: the fixture's collider (and its game object) exists, sensors
// only when the settings ask for them, the layer in the mask, the depth in range.
struct QueryFilter
{
    uint32_t mask;
    DepthRange depths;
    bool hitTriggers;
    QueryFilter(uint32_t m, float minDepth, float maxDepth) : mask(m), depths(minDepth, maxDepth)
    {
        const Physics2DSettings* settings = GetPhysics2DSettings();
        hitTriggers = settings && settings->GetRaycastsHitTriggers();
    }
    Collider2D* Accept(const b2Fixture* fixture) const
    {
        if (fixture->IsSensor() && !hitTriggers)
            return nullptr;
        Collider2D* collider = QueryColliderOf(fixture);
        if (!collider)
            return nullptr;
        GameObject* gameObject = collider->GetGameObjectPtr();
        if (!gameObject || !(mask & (1u << (gameObject->GetLayer() & 31))))
            return nullptr;
        const float depth = DepthOf(*collider);
        return depth >= depths.min && depth <= depths.max ? collider : nullptr;
    }
};

void SortByDepth(std::vector<Collider2D*>& colliders)
{
    std::vector<std::pair<float, Collider2D*>> keyed;
    keyed.reserve(colliders.size());
    for (Collider2D* c : colliders)
        keyed.emplace_back(DepthOf(*c), c);
    std::sort(keyed.begin(), keyed.end(),
              [](const std::pair<float, Collider2D*>& a, const std::pair<float, Collider2D*>& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
        colliders[i] = keyed[i].second;
}

void SortByFraction(std::vector<Raycast2DHit>& hits, size_t from)
{
    std::sort(hits.begin() + from, hits.end(),
              [](const Raycast2DHit& a, const Raycast2DHit& b) { return a.fraction < b.fraction; });
}

int IndexOfCollider(const std::vector<Raycast2DHit>& hits, size_t from, const Collider2D* collider)
{
    for (size_t i = from; i < hits.size(); ++i)
        if (hits[i].collider == collider)
            return int(i);
    return -1;
}

// Point, circle and area overlaps: one report per fixture, each collider listed once.
class OverlapQuery2D : public b2QueryCallback
{
public:
    enum Kind { kPoint, kShape };
    OverlapQuery2D(const QueryFilter& filter, std::vector<Collider2D*>& results) : m_Filter(filter), m_Results(results) {}

    int RunPoint(const Vector2f& point)
    {
        m_Kind = kPoint;
        m_Point = QueryToB2(point);
        b2AABB box;
        box.lowerBound = box.upperBound = m_Point;
        return Run(box);
    }
    int RunShape(const b2Shape& shape)
    {
        m_Kind = kShape;
        m_Shape = &shape;
        b2AABB box;
        m_Identity.SetIdentity();
        shape.ComputeAABB(&box, m_Identity, 0);
        return Run(box);
    }

    bool ReportFixture(b2Fixture* fixture) override
    {
        Collider2D* collider = m_Filter.Accept(fixture);
        if (!collider || std::find(m_Results.begin(), m_Results.end(), collider) != m_Results.end())
            return true;
        const b2Transform& xf = fixture->GetBody()->GetTransform();
        bool inside = false;
        if (m_Kind == kPoint)
            inside = fixture->GetShape()->TestPoint(xf, m_Point);
        else
        {
            const int children = fixture->GetShape()->GetChildCount();
            for (int child = 0; child < children && !inside; ++child)
                inside = b2TestOverlap(m_Shape, 0, fixture->GetShape(), child, m_Identity, xf);
        }
        if (inside)
            m_Results.push_back(collider);
        return true;
    }

private:
    int Run(const b2AABB& box)
    {
        m_Results.clear();
        b2World* world = GetPhysics2DWorld();
        if (!world || !m_Filter.depths.valid)
            return 0;
        GetPhysics2DManager()->CountWorldQuery();
        world->QueryAABB(this, box);
        SortByDepth(m_Results);
        return int(m_Results.size());
    }

    const QueryFilter& m_Filter;
    std::vector<Collider2D*>& m_Results;
    Kind m_Kind = kPoint;
    b2Vec2 m_Point;
    const b2Shape* m_Shape = nullptr;
    b2Transform m_Identity;
};

// Rays: every collider along the segment once, at its smallest fraction; the ray is never clipped.
class Raycast2DQuery : public b2RayCastCallback
{
public:
    Raycast2DQuery(const QueryFilter& filter, std::vector<Raycast2DHit>& results)
        : m_Filter(filter), m_Results(results), m_From(results.size()) {}

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        Collider2D* collider = m_Filter.Accept(fixture);
        if (!collider)
            return -1.0f;
        // Box2D reports each fixture child once: only a collider of several pieces, or one that
        // already holds the start, can be reported again.
        const bool single = collider->GetShapeCount() == 1 && fixture->GetShape()->GetChildCount() == 1 && !m_StartInside;
        const int index = single ? -1 : IndexOfCollider(m_Results, m_From, collider);
        if (index >= 0)
        {
            Raycast2DHit& hit = m_Results[index];
            if (fraction < hit.fraction)
            {
                hit.centroid = hit.point = QueryFromB2(point);
                hit.normal = QueryFromB2(normal);
                hit.fraction = fraction;
            }
        }
        else
            m_Results.push_back({QueryFromB2(point), QueryFromB2(point), QueryFromB2(normal), fraction, collider});
        return 1.0f;
    }

    // Appends the hits of start..end to the results; answers how many.
    int Run(const Vector2f& start, const Vector2f& end)
    {
        if (!m_Filter.depths.valid || !Usable(start) || !Usable(end))
            return 0;
        // Colliders holding the start come first, at fraction 0, facing back along the ray.
        std::vector<Collider2D*> inside;
        OverlapQuery2D(m_Filter, inside).RunPoint(start);
        const Vector2f delta(end.x - start.x, end.y - start.y);
        const float length = std::sqrt(delta.x * delta.x + delta.y * delta.y);
        const Vector2f back = length > 0 ? Vector2f(-delta.x / length, -delta.y / length) : Vector2f(0, 0);
        for (Collider2D* collider : inside)
            m_Results.push_back({start, start, back, 0.0f, collider});
        m_StartInside = !inside.empty();
        if (delta.x * delta.x + delta.y * delta.y > 1.4210855e-14f)
        {
            if (b2World* world = GetPhysics2DWorld())
            {
                GetPhysics2DManager()->CountWorldQuery();
                world->RayCast(this, QueryToB2(start), QueryToB2(end));
                SortByFraction(m_Results, m_From);
            }
        }
        return int(m_Results.size() - m_From);
    }

private:
    const QueryFilter& m_Filter;
    std::vector<Raycast2DHit>& m_Results;
    size_t m_From;
    bool m_StartInside = false;
};

struct CastCandidate
{
    b2Fixture* fixture;
    int child;
    float fraction;
    b2DistanceInput input;
    b2DistanceOutput output;
};

// Circle and box casts: candidates from the swept box, the time of impact per child of each, the
// contact point from Box2D's collide functions with the cast shape placed at impact.
class Cast2DQuery : public b2QueryCallback
{
public:
    Cast2DQuery(const QueryFilter& filter, const b2Shape& shape, const Vector2f& start, const Vector2f& end, float angle)
        : m_Filter(filter), m_Shape(shape), m_Start(QueryToB2(start)), m_End(QueryToB2(end)), m_Angle(angle) {}

    bool ReportFixture(b2Fixture* fixture) override
    {
        if (m_Filter.Accept(fixture))
            m_Candidates.push_back({fixture, -1, 0.0f, {}, {}});
        return true;
    }

    int Run(std::vector<Raycast2DHit>& results)
    {
        results.clear();
        b2World* world = GetPhysics2DWorld();
        if (!world || !m_Filter.depths.valid)
            return 0;
        const b2Transform startXf(m_Start, b2Rot(m_Angle));
        const b2Transform endXf(m_End, b2Rot(m_Angle));
        b2AABB a, b, swept;
        m_Shape.ComputeAABB(&a, startXf, 0);
        m_Shape.ComputeAABB(&b, endXf, 0);
        swept.Combine(a, b);
        m_Candidates.clear();
        GetPhysics2DManager()->CountWorldQuery();
        world->QueryAABB(this, swept);

        b2TOIInput toi;
        toi.proxyA.Set(&m_Shape, 0);
        toi.sweepA.localCenter.SetZero();
        toi.sweepA.c0 = m_Start;
        toi.sweepA.c = m_End;
        toi.sweepA.a0 = toi.sweepA.a = m_Angle;
        toi.sweepA.alpha0 = 0;
        toi.tMax = 1.0f;
        size_t kept = 0;
        for (CastCandidate& candidate : m_Candidates)
        {
            const b2Body* body = candidate.fixture->GetBody();
            toi.sweepB.localCenter = body->GetLocalCenter();
            toi.sweepB.c0 = toi.sweepB.c = body->GetWorldCenter();
            toi.sweepB.a0 = toi.sweepB.a = body->GetAngle();
            toi.sweepB.alpha0 = 0;
            const b2Shape* shape = candidate.fixture->GetShape();
            float best = 1000000.0f;
            for (int child = 0; child < shape->GetChildCount(); ++child)
            {
                toi.proxyB.Set(shape, child);
                b2TOIOutput out;
                b2TimeOfImpact(&out, &toi);
                if (out.state != b2TOIOutput::e_touching || !(out.t < best))
                    continue;
                best = out.t;
                candidate.fraction = out.t;
                candidate.child = child;
                b2DistanceInput& input = candidate.input;
                input.proxyA.Set(&m_Shape, 0);
                input.proxyB.Set(shape, child);
                input.transformA = b2Transform((1.0f - out.t) * m_Start + out.t * m_End, b2Rot(m_Angle));
                input.transformB = body->GetTransform();
                input.useRadii = true;
                b2SimplexCache cache;
                cache.count = 0;
                b2Distance(&candidate.output, &cache, &input);
            }
            if (candidate.child >= 0)
                m_Candidates[kept++] = candidate;
        }
        m_Candidates.resize(kept);
        std::sort(m_Candidates.begin(), m_Candidates.end(),
                  [](const CastCandidate& x, const CastCandidate& y) { return x.fraction < y.fraction; });
        for (const CastCandidate& candidate : m_Candidates)
        {
            Collider2D* collider = QueryColliderOf(candidate.fixture);
            if (IndexOfCollider(results, 0, collider) >= 0)
                continue; // sorted: the hit already kept is the nearer one
            Raycast2DHit hit;
            if (ComputeHit(candidate, collider, hit))
                results.push_back(hit);
        }
        return int(results.size());
    }

private:
    // The manifold of the cast shape at impact against the candidate's child, with the shapes in
    // Box2D's order (edge, then polygon, then circle); the normal is turned to face the caster.
    bool ComputeHit(const CastCandidate& candidate, Collider2D* collider, Raycast2DHit& hit) const
    {
        const b2Transform& castXf = candidate.input.transformA;
        const b2Transform& bodyXf = candidate.input.transformB;
        const b2Shape* other = candidate.fixture->GetShape();
        b2EdgeShape edge;
        if (other->GetType() == b2Shape::e_chain)
        {
            static_cast<const b2ChainShape*>(other)->GetChildEdge(&edge, candidate.child);
            other = &edge;
        }
        b2Manifold manifold;
        manifold.pointCount = 0;
        bool castFirst = false;
        const bool castIsCircle = m_Shape.GetType() == b2Shape::e_circle;
        const b2CircleShape* castCircle = castIsCircle ? static_cast<const b2CircleShape*>(&m_Shape) : nullptr;
        const b2PolygonShape* castPolygon = castIsCircle ? nullptr : static_cast<const b2PolygonShape*>(&m_Shape);
        switch (other->GetType())
        {
        case b2Shape::e_circle:
            castFirst = true;
            if (castIsCircle)
                b2CollideCircles(&manifold, castCircle, castXf, static_cast<const b2CircleShape*>(other), bodyXf);
            else
                b2CollidePolygonAndCircle(&manifold, castPolygon, castXf, static_cast<const b2CircleShape*>(other), bodyXf);
            break;
        case b2Shape::e_polygon:
            if (castIsCircle)
                b2CollidePolygonAndCircle(&manifold, static_cast<const b2PolygonShape*>(other), bodyXf, castCircle, castXf);
            else
            {
                castFirst = true;
                b2CollidePolygons(&manifold, castPolygon, castXf, static_cast<const b2PolygonShape*>(other), bodyXf);
            }
            break;
        case b2Shape::e_edge:
            if (castIsCircle)
                b2CollideEdgeAndCircle(&manifold, static_cast<const b2EdgeShape*>(other), bodyXf, castCircle, castXf);
            else
                b2CollideEdgeAndPolygon(&manifold, static_cast<const b2EdgeShape*>(other), bodyXf, castPolygon, castXf);
            break;
        default:
            break;
        }
        if (manifold.pointCount < 1)
            return false;
        b2WorldManifold world;
        if (castFirst)
            world.Initialize(&manifold, castXf, m_Shape.m_radius, bodyXf, other->m_radius);
        else
            world.Initialize(&manifold, bodyXf, other->m_radius, castXf, m_Shape.m_radius);
        const b2Vec2 normal = castFirst ? -world.normal : world.normal;
        hit.collider = collider;
        hit.point = QueryFromB2(world.points[0]);
        hit.normal = QueryFromB2(normal);
        hit.fraction = candidate.fraction;
        hit.centroid = QueryFromB2(castXf.p);
        return true;
    }

    const QueryFilter& m_Filter;
    const b2Shape& m_Shape;
    b2Vec2 m_Start, m_End;
    float m_Angle;
    std::vector<CastCandidate> m_Candidates;
};

// The distance rule: the normalised direction times the reach; false when nothing can be found.
bool CastEnd(const Vector2f& origin, const Vector2f& direction, float distance, Vector2f& end, bool& infinite)
{
    if (!Usable(origin) || !FiniteQueryValue(direction.x) || !FiniteQueryValue(direction.y) || std::isnan(distance) || distance < 0)
        return false;
    infinite = distance == std::numeric_limits<float>::infinity();
    const float reach = infinite ? kInfiniteReach : distance;
    const double length = std::sqrt(double(direction.x) * direction.x + double(direction.y) * direction.y);
    const Vector2f unit = length > 0 ? Vector2f(float(direction.x / length), float(direction.y / length)) : Vector2f(0, 0);
    end = Vector2f(origin.x + unit.x * reach, origin.y + unit.y * reach);
    return Usable(end);
}

void ScaleInfinite(std::vector<Raycast2DHit>& hits, size_t from, bool infinite)
{
    if (infinite)
        for (size_t i = from; i < hits.size(); ++i)
            hits[i].fraction *= kInfiniteReach;
}

int CopyOut(const std::vector<Raycast2DHit>& all, Raycast2DHit* hits, int count)
{
    const int n = std::min<int>(count, int(all.size()));
    std::copy(all.begin(), all.begin() + n, hits);
    return n;
}
} // namespace Physics2DQueryDetail

using namespace Physics2DQueryDetail;

int Physics2DManager::LinecastAll(const Vector2f& start, const Vector2f& end, uint32_t mask, float minDepth,
                                  float maxDepth, std::vector<Raycast2DHit>& hits)
{
    QueryFilter filter(mask, minDepth, maxDepth);
    Raycast2DQuery(filter, hits).Run(start, end);
    return int(hits.size());
}

int Physics2DManager::Linecast(const Vector2f& start, const Vector2f& end, uint32_t mask, float minDepth,
                               float maxDepth, Raycast2DHit* hits, int count)
{
    if (count <= 0 || !hits)
        return 0;
    std::vector<Raycast2DHit> all;
    LinecastAll(start, end, mask, minDepth, maxDepth, all);
    return CopyOut(all, hits, count);
}

int Physics2DManager::RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, uint32_t mask,
                                 float minDepth, float maxDepth, std::vector<Raycast2DHit>& hits)
{
    Vector2f end;
    bool infinite;
    if (!CastEnd(origin, direction, distance, end, infinite))
        return int(hits.size());
    const size_t from = hits.size();
    QueryFilter filter(mask, minDepth, maxDepth);
    Raycast2DQuery(filter, hits).Run(origin, end);
    ScaleInfinite(hits, from, infinite);
    return int(hits.size());
}

int Physics2DManager::Raycast(const Vector2f& origin, const Vector2f& direction, float distance, uint32_t mask,
                              float minDepth, float maxDepth, Raycast2DHit* hits, int count)
{
    if (count <= 0 || !hits)
        return 0;
    std::vector<Raycast2DHit> all;
    RaycastAll(origin, direction, distance, mask, minDepth, maxDepth, all);
    return CopyOut(all, hits, count);
}

int Physics2DManager::CircleCastAll(const Vector2f& origin, float radius, const Vector2f& direction, float distance,
                                    uint32_t mask, float minDepth, float maxDepth, std::vector<Raycast2DHit>& hits)
{
    Vector2f end;
    bool infinite;
    if (!FiniteQueryValue(radius) || !(radius > kMinCastSize) || radius > kMaxQueryCoordinate ||
        !CastEnd(origin, direction, distance, end, infinite))
        return 0;
    b2CircleShape circle;
    circle.m_p.SetZero();
    circle.m_radius = radius;
    QueryFilter filter(mask, minDepth, maxDepth);
    Cast2DQuery(filter, circle, origin, end, 0).Run(hits);
    ScaleInfinite(hits, 0, infinite);
    return int(hits.size());
}

int Physics2DManager::CircleCast(const Vector2f& origin, float radius, const Vector2f& direction, float distance,
                                 uint32_t mask, float minDepth, float maxDepth, Raycast2DHit* hits, int count)
{
    if (count <= 0 || !hits)
        return 0;
    std::vector<Raycast2DHit> all;
    CircleCastAll(origin, radius, direction, distance, mask, minDepth, maxDepth, all);
    return CopyOut(all, hits, count);
}

int Physics2DManager::BoxCastAll(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction,
                                 float distance, uint32_t mask, float minDepth, float maxDepth,
                                 std::vector<Raycast2DHit>& hits)
{
    Vector2f end;
    bool infinite;
    if (!FiniteQueryValue(size.x) || !FiniteQueryValue(size.y) || !(size.x > kMinCastSize) || !(size.y > kMinCastSize) ||
        size.x > kMaxQueryCoordinate || size.y > kMaxQueryCoordinate || !FiniteQueryValue(angle) ||
        !CastEnd(origin, direction, distance, end, infinite))
        return 0;
    b2PolygonShape box;
    box.SetAsBox(0.5f * size.x, 0.5f * size.y);
    box.m_radius = Collider2D::kPolygonRadius;
    QueryFilter filter(mask, minDepth, maxDepth);
    Cast2DQuery(filter, box, origin, end, std::fmod(angle, 360.0f) * kQueryDegToRad).Run(hits);
    ScaleInfinite(hits, 0, infinite);
    return int(hits.size());
}

int Physics2DManager::BoxCast(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction,
                              float distance, uint32_t mask, float minDepth, float maxDepth, Raycast2DHit* hits,
                              int count)
{
    if (count <= 0 || !hits)
        return 0;
    std::vector<Raycast2DHit> all;
    BoxCastAll(origin, size, angle, direction, distance, mask, minDepth, maxDepth, all);
    return CopyOut(all, hits, count);
}

int Physics2DManager::GetRayIntersectionAll(const Ray& ray, float distance, uint32_t mask,
                                            std::vector<Raycast2DHit>& hits)
{
    hits.clear();
    const Vector3f& o = ray.origin;
    const Vector3f& dir = ray.direction;
    if (!FiniteQueryValue(o.x) || !FiniteQueryValue(o.y) || !FiniteQueryValue(o.z) || !FiniteQueryValue(dir.x) || !FiniteQueryValue(dir.y) || !FiniteQueryValue(dir.z) ||
        std::isnan(distance) || !(distance > 0) || std::fabs(o.z) > kMaxQueryCoordinate)
        return 0;
    const float length = Magnitude(dir);
    if (!(length > 0))
        return 0;
    const Vector3f d = dir / length;
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const float reach = infinite ? kInfiniteReach : distance;
    const float scale = infinite ? 1.0f : 1.0f / distance;
    const float zEnd = o.z + d.z * reach;
    if (!(std::fabs(o.z - zEnd) >= 1e-6f))
        return 0;
    std::vector<Raycast2DHit> line;
    LinecastAll(Vector2f(o.x, o.y), Vector2f(o.x + d.x * reach, o.y + d.y * reach), mask, o.z, zEnd, line);
    const bool forward = zEnd > o.z;
    std::sort(line.begin(), line.end(), [forward](const Raycast2DHit& a, const Raycast2DHit& b) {
        return forward ? DepthOf(*a.collider) < DepthOf(*b.collider) : DepthOf(*a.collider) > DepthOf(*b.collider);
    });
    const Ray unitRay(o, d);
    for (Raycast2DHit hit : line)
    {
        const float depth = DepthOf(*hit.collider);
        float t;
        if (!IntersectRayPlane(unitRay, Plane(Vector3f(0, 0, 1), -depth), t))
            continue;
        const Vector2f p(o.x + d.x * t, o.y + d.y * t);
        if (!hit.collider->OverlapPoint(p))
            continue;
        hit.point = p;
        hit.fraction = t * scale;
        hits.push_back(hit);
    }
    return int(hits.size());
}

int Physics2DManager::GetRayIntersection(const Ray& ray, float distance, uint32_t mask, Raycast2DHit* hits, int count)
{
    if (count <= 0 || !hits)
        return 0;
    std::vector<Raycast2DHit> all;
    GetRayIntersectionAll(ray, distance, mask, all);
    return CopyOut(all, hits, count);
}

int Physics2DManager::OverlapPointAll(const Vector2f& point, uint32_t mask, float minDepth, float maxDepth,
                                      std::vector<Collider2D*>& colliders)
{
    colliders.clear();
    if (!Usable(point))
        return 0;
    QueryFilter filter(mask, minDepth, maxDepth);
    return OverlapQuery2D(filter, colliders).RunPoint(point);
}

Collider2D* Physics2DManager::OverlapPoint(const Vector2f& point, uint32_t mask, float minDepth, float maxDepth)
{
    std::vector<Collider2D*> all;
    return OverlapPointAll(point, mask, minDepth, maxDepth, all) > 0 ? all[0] : nullptr;
}

int Physics2DManager::OverlapCircleAll(const Vector2f& center, float radius, uint32_t mask, float minDepth,
                                       float maxDepth, std::vector<Collider2D*>& colliders)
{
    colliders.clear();
    if (!Usable(center) || !FiniteQueryValue(radius) || radius < 0 || radius > kMaxQueryCoordinate)
        return 0;
    if (radius < 1e-5f)
        return OverlapPointAll(center, mask, minDepth, maxDepth, colliders);
    b2CircleShape circle;
    circle.m_p = QueryToB2(center);
    circle.m_radius = radius;
    QueryFilter filter(mask, minDepth, maxDepth);
    return OverlapQuery2D(filter, colliders).RunShape(circle);
}

Collider2D* Physics2DManager::OverlapCircle(const Vector2f& center, float radius, uint32_t mask, float minDepth,
                                            float maxDepth)
{
    std::vector<Collider2D*> all;
    return OverlapCircleAll(center, radius, mask, minDepth, maxDepth, all) > 0 ? all[0] : nullptr;
}

int Physics2DManager::OverlapAreaAll(const Vector2f& a, const Vector2f& b, uint32_t mask, float minDepth,
                                     float maxDepth, std::vector<Collider2D*>& colliders)
{
    colliders.clear();
    if (!Usable(a) || !Usable(b))
        return 0;
    const Vector2f lo(std::min(a.x, b.x), std::min(a.y, b.y));
    const Vector2f hi(std::max(a.x, b.x), std::max(a.y, b.y));
    // Set from the box directly (no hull welding): a box of zero width stays a valid segment.
    b2PolygonShape box;
    box.SetAsBox(0.5f * (hi.x - lo.x), 0.5f * (hi.y - lo.y), b2Vec2(0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y)), 0);
    box.m_radius = Collider2D::kPolygonRadius;
    QueryFilter filter(mask, minDepth, maxDepth);
    return OverlapQuery2D(filter, colliders).RunShape(box);
}

Collider2D* Physics2DManager::OverlapArea(const Vector2f& a, const Vector2f& b, uint32_t mask, float minDepth,
                                          float maxDepth)
{
    std::vector<Collider2D*> all;
    return OverlapAreaAll(a, b, mask, minDepth, maxDepth, all) > 0 ? all[0] : nullptr;
}

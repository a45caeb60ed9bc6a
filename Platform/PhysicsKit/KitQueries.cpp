// Scene queries: the layer's own traversal of the broadphase trees (a ray or a box), a per-child
// filter (group mask, the no-ray-cast flag, static or dynamic kind, triggers), then Bullet's
// single-object ray and sweep tests and a GJK overlap test. Nothing here writes to the world, so
// several threads may query at once while nothing writes.

#include "Platform/PhysicsKit/KitBullet.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// One candidate of a query: a kit shape with its Bullet shape and world transform.
struct Candidate
{
    NxShape* shape;
    btCollisionObject* object;
    const btCollisionShape* geometry;
    btTransform world;
};

struct QueryFilter
{
    NxU32 shapesType;
    NxU32 groups;
    bool ray;
    const NxActor* exclude = nullptr;

    bool accepts(const NxShape& s) const
    {
        const NxActor& a = s.getActor();
        if (&a == exclude)
            return false;
        if (!(groups & (1u << s.getGroup())))
            return false;
        if (ray && s.getFlag(NX_SF_DISABLE_RAYCASTING))
            return false;
        if (s.isTrigger() && !(shapesType & NX_TRIGGER_SHAPES))
            return false;
        return (shapesType & (a.isDynamic() ? NX_DYNAMIC_SHAPES : NX_STATIC_SHAPES)) != 0;
    }
};

// Calls visit(candidate) for each accepted shape of the object.
template<typename Visit>
void ForEachShape(btCollisionObject* o, const QueryFilter& filter, Visit&& visit)
{
    if (o->getUserIndex() == kKitTriggerGhost)
    {
        NxShape* s = static_cast<NxShape*>(o->getUserPointer());
        if (filter.accepts(*s))
            visit(Candidate{s, o, o->getCollisionShape(), o->getWorldTransform()});
        return;
    }
    if (o->getUserIndex() != kKitActorBody)
        return;
    // The actor's compound holds every shape, whether or not the body collides through it.
    const btCompoundShape* c = NxKitAccess::compound(*static_cast<NxActor*>(o->getUserPointer()));
    const btTransform& t = o->getWorldTransform();
    for (int i = 0; i < c->getNumChildShapes(); ++i)
    {
        const btCollisionShape* child = c->getChildShape(i);
        NxShape* s = KitShapeOf(child);
        if (s && filter.accepts(*s))
            visit(Candidate{s, o, child, t * c->getChildTransform(i)});
    }
}

// Depth-first walks of the broadphase trees with a stack on the caller's stack (a list block only
// for very deep trees): no shared state, no allocation on the usual path.
template<typename Overlaps, typename Visit>
void WalkTree(const btDbvtNode* root, Overlaps&& overlaps, Visit&& visit)
{
    if (!root)
        return;
    const btDbvtNode* fixed[128];
    KitVector<const btDbvtNode*> spill;
    int depth = 0;
    fixed[depth++] = root;
    while (depth > 0 || !spill.empty())
    {
        const btDbvtNode* node;
        if (!spill.empty())
        {
            node = spill.back();
            spill.pop_back();
        }
        else
            node = fixed[--depth];
        if (!overlaps(node->volume))
            continue;
        if (node->isleaf())
        {
            visit(static_cast<btCollisionObject*>(static_cast<btBroadphaseProxy*>(node->data)->m_clientObject));
            continue;
        }
        for (int c = 0; c < 2; ++c)
        {
            if (depth < 128)
                fixed[depth++] = node->childs[c];
            else
                spill.push_back(node->childs[c]);
        }
    }
}

// The broadphase's objects whose bounds the segment touches, in both trees.
template<typename Visit>
void ForRayObjects(const NxSceneState& st, const btVector3& from, const btVector3& to, Visit&& visit)
{
    btVector3 dir = to - from;
    btScalar length = dir.length();
    if (length <= 0)
        return;
    dir /= length;
    btVector3 inv(dir[0] == 0 ? BT_LARGE_FLOAT : 1 / dir[0], dir[1] == 0 ? BT_LARGE_FLOAT : 1 / dir[1],
                  dir[2] == 0 ? BT_LARGE_FLOAT : 1 / dir[2]);
    unsigned signs[3] = {inv[0] < 0, inv[1] < 0, inv[2] < 0};
    auto overlaps = [&](const btDbvtVolume& v) {
        btVector3 bounds[2] = {v.Mins(), v.Maxs()};
        btScalar tmin = 1;
        return btRayAabb2(from, inv, signs, bounds, tmin, 0, length);
    };
    for (int set = 0; set < 2; ++set)
        WalkTree(st.broadphase->m_sets[set].m_root, overlaps, visit);
}

template<typename Visit>
void ForBoxObjects(const NxSceneState& st, const btVector3& lo, const btVector3& hi, Visit&& visit)
{
    btDbvtVolume volume = btDbvtVolume::FromMM(lo, hi);
    auto overlaps = [&](const btDbvtVolume& v) { return Intersect(v, volume); };
    for (int set = 0; set < 2; ++set)
        WalkTree(st.broadphase->m_sets[set].m_root, overlaps, visit);
}

// A ray of ordinary length is cast as given (so its result is Bullet's own for that segment); only
// a longer one is cut where it leaves the box (lo, hi). False when nothing of it is left.
bool CutLongRay(const btVector3& o, const btVector3& d, const btVector3& lo, const btVector3& hi, btScalar& t1)
{
    const btScalar kLongRay = 1.0e4f;
    for (int a = 0; a < 3 && t1 > kLongRay; ++a)
    {
        if (std::fabs(d[a]) < 1e-12f)
        {
            if (o[a] < lo[a] || o[a] > hi[a])
                return false;
            continue;
        }
        const btScalar ta = (lo[a] - o[a]) / d[a], tb = (hi[a] - o[a]) / d[a];
        t1 = std::min(t1, std::max(ta, tb));
    }
    return t1 > 0;
}

// The cast segment: the ray up to maxDist, a very long one cut at the world's bounds (an unbounded
// ray would lose the distance's precision). Answers false when the ray misses the world.
bool ClipRay(const NxSceneState& st, const NxRay& ray, NxReal maxDist, btVector3& from, btVector3& to, NxReal& length)
{
    if (!ray.orig.isFinite() || !ray.dir.isFinite() || std::isnan(maxDist) || maxDist <= 0)
        return false;
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    bool any = false;
    for (int set = 0; set < 2; ++set)
        if (const btDbvtNode* root = st.broadphase->m_sets[set].m_root)
        {
            lo.setMin(root->volume.Mins());
            hi.setMax(root->volume.Maxs());
            any = true;
        }
    if (!any)
        return false;
    lo -= btVector3(1, 1, 1);
    hi += btVector3(1, 1, 1);
    btVector3 o = ToBt(ray.orig), d = ToBt(ray.dir);
    btScalar t1 = std::min(maxDist, 3.0e38f);
    if (!CutLongRay(o, d, lo, hi, t1))
        return false;
    length = t1;
    from = o;
    to = o + d * t1;
    return true;
}

struct SingleRayResult : btCollisionWorld::RayResultCallback
{
    btVector3 normal;
    int triangle = -1;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override
    {
        m_closestHitFraction = r.m_hitFraction;
        triangle = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        m_collisionObject = r.m_collisionObject;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

// The segment against a hull's face planes (exact, where Bullet's convex cast is iterative): the
// entry fraction and the entry face's world normal; false when it misses or starts inside.
bool CastHull(const NxConvexMesh& mesh, const btTransform& world, const btVector3& from, const btVector3& to,
              btScalar limit, btScalar& fraction, btVector3& normal)
{
    const btTransform inv = world.inverse();
    const btVector3 a = inv * from, d = inv * to - a;
    const KitVector<NxReal>& planes = NxKitAccess::planes(mesh);
    btScalar enter = 0, leave = 1;
    int face = -1;
    for (size_t p = 0; p + 3 < planes.size(); p += 4)
    {
        const btVector3 n(planes[p], planes[p + 1], planes[p + 2]);
        const btScalar dist = n.dot(a) - planes[p + 3], speed = n.dot(d);
        if (speed == 0)
        {
            if (dist > 0)
                return false;
            continue;
        }
        const btScalar t = -dist / speed;
        if (speed < 0)
        {
            if (t > enter)
                enter = t, face = int(p);
        }
        else if (t < leave)
            leave = t;
        if (enter > leave)
            return false;
    }
    if (face < 0 || enter >= limit)
        return false;
    fraction = enter;
    normal = world.getBasis() * btVector3(planes[face], planes[face + 1], planes[face + 2]);
    return true;
}

// The entry of a segment a + t d (t in [0, 1]) into a solid sphere of radius r at the origin, or
// a negative value when it misses or starts inside.
btScalar EnterSphere(const btVector3& a, const btVector3& d, btScalar r)
{
    const btScalar A = d.length2(), B = a.dot(d), C = a.length2() - r * r;
    if (C < 0 || A == 0)
        return -1;
    const btScalar disc = B * B - A * C;
    if (disc < 0)
        return -1;
    const btScalar t = (-B - std::sqrt(disc)) / A;
    return t >= 0 ? t : -1;
}

// Exact casts at Bullet's primitive shapes (box with its margin included, sphere, capsule), in
// the shape's frame. Answers -1 when the shape is not one of these, 0 for a miss (or a start inside, as
// Bullet's cast), 1 for a hit before limit with its fraction and world normal.
int CastPrimitive(const btCollisionShape* shape, const btTransform& world, const btVector3& from, const btVector3& to,
                  btScalar limit, btScalar& fraction, btVector3& normal)
{
    const int type = shape->getShapeType();
    if (type != BOX_SHAPE_PROXYTYPE && type != SPHERE_SHAPE_PROXYTYPE && type != CAPSULE_SHAPE_PROXYTYPE)
        return -1;
    const btVector3 a = world.invXform(from), d = world.invXform(to) - a;
    btVector3 local;
    btScalar t;
    if (type == BOX_SHAPE_PROXYTYPE)
    {
        const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
        int axis = -1;
        for (int k = 0; k < 3; ++k)
        {
            if (d[k] == 0)
            {
                if (a[k] < -h[k] || a[k] > h[k])
                    return 0;
                continue;
            }
            btScalar t0 = (-h[k] - a[k]) / d[k], t1 = (h[k] - a[k]) / d[k];
            if (t0 > t1)
                std::swap(t0, t1);
            if (t0 > enter)
                enter = t0, axis = k;
            leave = std::min(leave, t1);
        }
        if (axis < 0 || enter < 0 || enter > leave)
            return 0;
        t = enter;
        local.setZero();
        local[axis] = d[axis] > 0 ? -1 : 1;
    }
    else if (type == SPHERE_SHAPE_PROXYTYPE)
    {
        const btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
        t = EnterSphere(a, d, r);
        if (t < 0)
            return 0;
        local = a + d * t;
    }
    else
    {
        // A capsule is the union of its core cylinder and two end spheres; the segment starts
        // outside all three (else it starts inside), so its entry is the earliest of theirs.
        const btCapsuleShape* capsule = static_cast<const btCapsuleShape*>(shape);
        const int up = capsule->getUpAxis();
        const btScalar r = capsule->getRadius(), hh = capsule->getHalfHeight();
        btVector3 axis(0, 0, 0);
        axis[up] = 1;
        const btScalar along = btClamped(a[up], -hh, hh);
        if ((a - axis * along).length2() < r * r)
            return 0;
        t = BT_LARGE_FLOAT;
        btVector3 centre(0, 0, 0);
        const btVector3 ap = a - axis * a[up], dp = d - axis * d[up];
        const btScalar A = dp.length2(), B = ap.dot(dp), C = ap.length2() - r * r;
        const btScalar disc = B * B - A * C;
        if (A > 0 && disc >= 0)
        {
            const btScalar tc = (-B - std::sqrt(disc)) / A;
            const btScalar y = a[up] + d[up] * tc;
            if (tc >= 0 && y >= -hh && y <= hh)
            {
                t = tc;
                centre = axis * y;
            }
        }
        for (btScalar end : {-hh, hh})
        {
            const btScalar ts = EnterSphere(a - axis * end, d, r);
            if (ts >= 0 && ts < t)
            {
                t = ts;
                centre = axis * end;
            }
        }
        if (t == BT_LARGE_FLOAT)
            return 0;
        local = a + d * t - centre;
    }
    if (t >= limit)
        return 0;
    fraction = t;
    normal = world.getBasis() * local;
    return 1;
}

// Casts the segment at one candidate; answers whether it hit and fills hit.
bool CastAt(const Candidate& c, const btVector3& from, const btVector3& to, NxReal length, NxReal limit, NxRaycastHit& hit)
{
    SingleRayResult result;
    result.m_closestHitFraction = limit;
    if (c.shape->getType() == NX_SHAPE_CONVEX)
    {
        if (!CastHull(c.shape->isConvexMesh()->getConvexMesh(), c.world, from, to, limit, result.m_closestHitFraction,
                      result.normal))
            return false;
        result.m_collisionObject = c.object;
    }
    else
    {
        // A primitive is cast exactly first: a miss there is a miss (Bullet's iterative cast can
        // report a hit far beyond a shape the segment only passes near). A hit keeps Bullet's own
        // figures, as the world's cast answers them, unless Bullet misses it or puts it elsewhere.
        btScalar exactFraction;
        btVector3 exactNormal;
        const int exact = CastPrimitive(c.geometry, c.world, from, to, limit, exactFraction, exactNormal);
        if (exact == 0)
            return false;
        btTransform f(btMatrix3x3::getIdentity(), from), t(btMatrix3x3::getIdentity(), to);
        btCollisionWorld::rayTestSingle(f, t, c.object, c.geometry, c.world, result);
        // Bullet's cast stops within about a centimetre of the surface, which a glancing ray
        // stretches along itself.
        const btScalar kAgree = 0.1f;
        if (exact > 0 && (!result.m_collisionObject || std::fabs(result.m_closestHitFraction - exactFraction) * length > kAgree))
        {
            result.m_closestHitFraction = exactFraction;
            result.normal = exactNormal;
            result.triangle = -1;
            result.m_collisionObject = c.object;
        }
    }
    if (!result.m_collisionObject)
        return false;
    btScalar frac = result.m_closestHitFraction;
    hit.shape = c.shape;
    hit.worldImpact = ToNx(from.lerp(to, frac));
    hit.worldNormal = ToNx(result.normal.safeNormalize());
    hit.distance = frac * length;
    hit.faceID = hit.internalFaceID = 0;
    hit.u = hit.v = 0;
    if (c.shape->getType() == NX_SHAPE_MESH && result.triangle >= 0)
    {
        // The cooked triangle's index and the hit's (u, v): impact = (1-u-v) p0 + u p1 + v p2.
        const NxTriangleMesh& mesh = c.shape->isTriangleMesh()->getTriangleMesh();
        if (NxU32(result.triangle) < mesh.getNbTriangles())
        {
            const NxU32* tri = mesh.getTriangles() + size_t(result.triangle) * 3;
            btVector3 p0 = c.world * ToBt(mesh.getPoints()[tri[0]]);
            btVector3 e1 = c.world * ToBt(mesh.getPoints()[tri[1]]) - p0;
            btVector3 e2 = c.world * ToBt(mesh.getPoints()[tri[2]]) - p0;
            btVector3 q = from.lerp(to, frac) - p0;
            btScalar d11 = e1.dot(e1), d12 = e1.dot(e2), d22 = e2.dot(e2), q1 = q.dot(e1), q2 = q.dot(e2);
            btScalar den = d11 * d22 - d12 * d12;
            if (den != 0)
            {
                hit.u = (d22 * q1 - d12 * q2) / den;
                hit.v = (d11 * q2 - d12 * q1) / den;
            }
            hit.faceID = hit.internalFaceID = NxU32(result.triangle);
        }
    }
    hit.materialIndex = KitReportedMaterial(*c.shape);
    hit.flags = NX_RAYCAST_SHAPE | NX_RAYCAST_IMPACT | NX_RAYCAST_NORMAL | NX_RAYCAST_DISTANCE | NX_RAYCAST_FACE_INDEX |
                NX_RAYCAST_UV | NX_RAYCAST_MATERIAL;
    return true;
}

// Every hit of the segment to onHit, or (closest) each hit nearer than the ones before it: the
// last one passed is the nearest.
template<typename OnHit>
void CastRay(const NxSceneState& st, const NxRay& ray, NxU32 shapesType, NxU32 groups, NxReal maxDist, bool closest,
             OnHit&& onHit)
{
    btVector3 from, to;
    NxReal length;
    if (!ClipRay(st, ray, maxDist, from, to, length))
        return;
    QueryFilter filter{shapesType, groups, true};
    NxReal limit = 1;
    ForRayObjects(st, from, to, [&](btCollisionObject* o) {
        ForEachShape(o, filter, [&](const Candidate& c) {
            NxRaycastHit hit;
            if (!CastAt(c, from, to, length, limit, hit))
                return;
            if (closest)
                limit = hit.distance / length;
            onHit(hit);
        });
    });
}

// Overlap of a convex query shape with a candidate, by GJK (on the stack: thread-safe).
bool ConvexPairOverlap(const btConvexShape* query, const btTransform& qt, const btConvexShape* other, const btTransform& ot)
{
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    btGjkPairDetector gjk(query, other, &simplex, &epa);
    btDiscreteCollisionDetectorInterface::ClosestPointInput input;
    input.m_transformA = qt;
    input.m_transformB = ot;
    btPointCollector out;
    gjk.getClosestPoints(input, out, nullptr);
    return out.m_hasResult && out.m_distance <= 0;
}

// Each triangle of a mesh whose bounds meet the query's, tested until one overlaps.
struct TriangleOverlap : btTriangleCallback
{
    const btConvexShape* query;
    btTransform queryInMesh;
    bool found = false;
    void processTriangle(btVector3* t, int, int) override
    {
        if (found)
            return;
        btTriangleShape triangle(t[0], t[1], t[2]);
        triangle.setMargin(0);
        found = ConvexPairOverlap(query, queryInMesh, &triangle, btTransform::getIdentity());
    }
};

bool ConvexOverlap(const btConvexShape* query, const btTransform& qt, const Candidate& c)
{
    if (c.geometry->isConvex())
        return ConvexPairOverlap(query, qt, static_cast<const btConvexShape*>(c.geometry), c.world);
    if (!c.geometry->isConcave())
        return false;
    TriangleOverlap each;
    each.query = query;
    each.queryInMesh = c.world.inverse() * qt;
    btVector3 lo, hi;
    query->getAabb(each.queryInMesh, lo, hi);
    static_cast<const btConcaveShape*>(c.geometry)->processAllTriangles(&each, lo, hi);
    return each.found;
}

struct QueryShape
{
    btSphereShape sphere{1};
    btBoxShape box{btVector3(1, 1, 1)};
    btCapsuleShape capsule{1, 1};
    const btConvexShape* shape = nullptr;
    btTransform transform;
};

// Capsule along p0 -> p1: Bullet's capsule is along Y, rotated onto the segment.
void MakeCapsule(QueryShape& q, const NxCapsule& c)
{
    btVector3 p0 = ToBt(c.p0), p1 = ToBt(c.p1);
    btVector3 axis = p1 - p0;
    btScalar height = axis.length();
    q.capsule = btCapsuleShape(c.radius, height);
    btQuaternion rot = btQuaternion::getIdentity();
    if (height > 1e-6f)
    {
        btVector3 y(0, 1, 0), d = axis / height;
        btVector3 cr = y.cross(d);
        btScalar dot = y.dot(d);
        if (cr.length2() < 1e-12f)
            rot = dot > 0 ? btQuaternion::getIdentity() : btQuaternion(btVector3(1, 0, 0), SIMD_PI);
        else
            rot = btQuaternion(cr.normalized(), std::acos(btClamped(dot, btScalar(-1), btScalar(1))));
    }
    q.transform = btTransform(rot, (p0 + p1) * 0.5f);
    q.shape = &q.capsule;
}

void MakeBox(QueryShape& q, const NxBox& b)
{
    q.box = btBoxShape(ToBt(b.extents));
    q.box.setMargin(0);
    q.transform = ToBt(NxMat34(b.rot, b.center));
    q.shape = &q.box;
}

void MakeSphere(QueryShape& q, const NxSphere& s)
{
    q.sphere = btSphereShape(s.radius);
    q.transform = btTransform(btMatrix3x3::getIdentity(), ToBt(s.center));
    q.shape = &q.sphere;
}

NxU32 Overlap(const NxSceneState& st, const QueryShape& q, NxU32 shapesType, NxU32 nbShapes, NxShape** shapes,
              NxUserEntityReport<NxShape*>* callback, NxU32 groups, bool firstOnly)
{
    btVector3 lo, hi;
    q.shape->getAabb(q.transform, lo, hi);
    QueryFilter filter{shapesType, groups, false};
    KitVector<NxShape*> found;
    ForBoxObjects(st, lo, hi, [&](btCollisionObject* o) {
        ForEachShape(o, filter, [&](const Candidate& c) {
            if ((!firstOnly || found.empty()) && ConvexOverlap(q.shape, q.transform, c))
                found.push_back(c.shape);
        });
    });
    NxU32 n = NxU32(found.size());
    if (shapes)
        for (NxU32 i = 0; i < n && i < nbShapes; ++i)
            shapes[i] = found[i];
    if (callback && n)
        callback->onEvent(n, found.data());
    return n;
}

struct ClosestConvex : btCollisionWorld::ConvexResultCallback
{
    btVector3 normal, point;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override
    {
        m_closestHitFraction = r.m_hitFraction;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        point = r.m_hitPointLocal;
        return r.m_hitFraction;
    }
};

void SweepInto(const NxSceneState& st, const QueryShape& q, const NxVec3& motion, NxU32 flags, NxU32 groups,
               const NxActor* exclude, NxShape* sweepShape, void* userData, KitVector<NxSweepQueryHit>& hits)
{
    btTransform from = q.transform, to = q.transform;
    to.setOrigin(from.getOrigin() + ToBt(motion));
    btVector3 lo0, hi0, lo1, hi1;
    q.shape->getAabb(from, lo0, hi0);
    q.shape->getAabb(to, lo1, hi1);
    lo0.setMin(lo1);
    hi0.setMax(hi1);
    NxU32 kinds = (flags & NX_SF_STATICS ? NX_STATIC_SHAPES : 0) | (flags & NX_SF_DYNAMICS ? NX_DYNAMIC_SHAPES : 0);
    QueryFilter filter{kinds, groups, false, exclude};
    ForBoxObjects(st, lo0, hi0, [&](btCollisionObject* o) {
        ForEachShape(o, filter, [&](const Candidate& c) {
            ClosestConvex result;
            btCollisionWorld::objectQuerySingle(q.shape, from, to, c.object, c.geometry, c.world, result, 0);
            if (!result.hasHit())
                return;
            NxSweepQueryHit h;
            h.t = result.m_closestHitFraction;
            h.hitShape = c.shape;
            h.sweepShape = sweepShape;
            h.userData = userData;
            h.point = ToNx(result.point);
            h.normal = ToNx(result.normal);
            hits.push_back(h);
        });
    });
}

NxU32 FinishSweep(KitVector<NxSweepQueryHit>& hits, NxU32 flags, NxU32 nbShapes, NxSweepQueryHit* shapes,
                  NxUserEntityReport<NxSweepQueryHit>* callback)
{
    std::stable_sort(hits.begin(), hits.end(), [](const NxSweepQueryHit& a, const NxSweepQueryHit& b) { return a.t < b.t; });
    size_t cap = flags & NX_SF_ALL_HITS ? nbShapes : std::min<NxU32>(nbShapes, 1);
    if (!shapes && callback)
        cap = flags & NX_SF_ALL_HITS ? hits.size() : 1;
    if (hits.size() > cap)
        hits.resize(cap);
    NxU32 n = NxU32(hits.size());
    if (shapes)
        std::copy(hits.begin(), hits.end(), shapes);
    if (callback && n)
        callback->onEvent(n, hits.data());
    return n;
}
} // namespace

bool KitClosestRayExcluding(const NxScene& scene, const NxRay& ray, NxReal maxDist, NxU32 groups, const NxActor* exclude,
                            NxRaycastHit& hit)
{
    const NxSceneState& st = NxKitAccess::state(scene);
    btVector3 from, to;
    NxReal length;
    if (!ClipRay(st, ray, maxDist, from, to, length))
        return false;
    QueryFilter filter{NX_ALL_SHAPES, groups, false, exclude};
    NxReal limit = 1;
    bool any = false;
    ForRayObjects(st, from, to, [&](btCollisionObject* o) {
        ForEachShape(o, filter, [&](const Candidate& c) {
            NxRaycastHit h;
            if (!CastAt(c, from, to, length, limit, h))
                return;
            limit = h.distance / length;
            hit = h;
            any = true;
        });
    });
    return any;
}

bool KitClosestCapsuleSweep(const NxScene& scene, const NxCapsule& capsule, const NxVec3& motion, NxU32 groups,
                            const NxActor* exclude, KitSweepAccept accept, const void* context, NxSweepQueryHit& hit)
{
    const NxSceneState& st = NxKitAccess::state(scene);
    QueryShape q;
    MakeCapsule(q, capsule);
    btTransform from = q.transform, to = q.transform;
    to.setOrigin(from.getOrigin() + ToBt(motion));
    btVector3 lo0, hi0, lo1, hi1;
    q.shape->getAabb(from, lo0, hi0);
    q.shape->getAabb(to, lo1, hi1);
    lo0.setMin(lo1);
    hi0.setMax(hi1);
    QueryFilter filter{NX_ALL_SHAPES, groups, false, exclude};
    bool any = false;
    ForBoxObjects(st, lo0, hi0, [&](btCollisionObject* o) {
        ForEachShape(o, filter, [&](const Candidate& c) {
            if (accept && !accept(*c.shape, context))
                return;
            ClosestConvex result;
            btCollisionWorld::objectQuerySingle(q.shape, from, to, c.object, c.geometry, c.world, result, 0);
            if (!result.hasHit() || (any && result.m_closestHitFraction >= hit.t))
                return;
            any = true;
            hit.t = result.m_closestHitFraction;
            hit.hitShape = c.shape;
            hit.sweepShape = nullptr;
            hit.userData = nullptr;
            hit.point = ToNx(result.point);
            hit.normal = ToNx(result.normal);
        });
    });
    return any;
}

bool NxScene::raycastAnyShape(const NxRay& ray, NxShapesType shapeType, NxU32 groups, NxReal maxDist) const
{
    bool any = false;
    CastRay(*m_State, ray, shapeType, groups, maxDist, true, [&](const NxRaycastHit&) { any = true; });
    return any;
}

NxShape* NxScene::raycastClosestShape(const NxRay& ray, NxShapesType shapeType, NxRaycastHit& hit, NxU32 groups,
                                      NxReal maxDist, NxU32) const
{
    NxShape* found = nullptr;
    CastRay(*m_State, ray, shapeType, groups, maxDist, true, [&](const NxRaycastHit& h) {
        hit = h;
        found = h.shape;
    });
    return found;
}

NxU32 NxScene::raycastAllShapes(const NxRay& ray, NxUserRaycastReport& report, NxShapesType shapeType, NxU32 groups,
                                NxReal maxDist, NxU32) const
{
    KitVector<NxRaycastHit> hits;
    CastRay(*m_State, ray, shapeType, groups, maxDist, false, [&](const NxRaycastHit& h) { hits.push_back(h); });
    std::sort(hits.begin(), hits.end(), [](const NxRaycastHit& a, const NxRaycastHit& b) { return a.distance < b.distance; });
    NxU32 n = 0;
    for (const NxRaycastHit& h : hits)
    {
        ++n;
        if (!report.onHit(h))
            break;
    }
    return n;
}

NxU32 NxScene::overlapSphereShapes(const NxSphere& s, NxShapesType type, NxU32 nb, NxShape** shapes,
                                   NxUserEntityReport<NxShape*>* cb, NxU32 groups) const
{
    if (!s.center.isFinite() || !KitFinite(s.radius) || s.radius < 0)
        return 0;
    QueryShape q;
    MakeSphere(q, s);
    return Overlap(*m_State, q, type, nb, shapes, cb, groups, false);
}

NxU32 NxScene::overlapCapsuleShapes(const NxCapsule& c, NxShapesType type, NxU32 nb, NxShape** shapes,
                                    NxUserEntityReport<NxShape*>* cb, NxU32 groups) const
{
    if (!c.p0.isFinite() || !c.p1.isFinite() || !KitFinite(c.radius) || c.radius < 0)
        return 0;
    QueryShape q;
    MakeCapsule(q, c);
    return Overlap(*m_State, q, type, nb, shapes, cb, groups, false);
}

NxU32 NxScene::overlapOBBShapes(const NxBox& b, NxShapesType type, NxU32 nb, NxShape** shapes,
                                NxUserEntityReport<NxShape*>* cb, NxU32 groups) const
{
    if (!b.center.isFinite() || !b.extents.isFinite() || !b.rot.isFinite())
        return 0;
    QueryShape q;
    MakeBox(q, b);
    return Overlap(*m_State, q, type, nb, shapes, cb, groups, false);
}

NxU32 NxScene::overlapAABBShapes(const NxBounds3& b, NxShapesType type, NxU32 nb, NxShape** shapes,
                                 NxUserEntityReport<NxShape*>* cb, NxU32 groups) const
{
    if (!b.min.isFinite() || !b.max.isFinite())
        return 0;
    const btVector3 lo = ToBt(b.min), hi = ToBt(b.max);
    QueryFilter filter{type, groups, false};
    KitVector<NxShape*> found;
    ForBoxObjects(*m_State, lo, hi, [&](btCollisionObject* o) {
        ForEachShape(o, filter, [&](const Candidate& c) {
            btVector3 shapeLo, shapeHi;
            c.geometry->getAabb(c.world, shapeLo, shapeHi);
            if (TestAabbAgainstAabb2(lo, hi, shapeLo, shapeHi))
                found.push_back(c.shape);
        });
    });
    const NxU32 n = NxU32(found.size());
    if (shapes)
        std::copy(found.begin(), found.begin() + std::min(n, nb), shapes);
    if (cb && n)
        cb->onEvent(n, found.data());
    return n;
}

bool NxScene::checkOverlapSphere(const NxSphere& s, NxShapesType type, NxU32 groups) const
{
    if (!s.center.isFinite() || !KitFinite(s.radius) || s.radius < 0)
        return false;
    QueryShape q;
    MakeSphere(q, s);
    return Overlap(*m_State, q, type, 0, nullptr, nullptr, groups, true) > 0;
}

bool NxScene::checkOverlapCapsule(const NxCapsule& c, NxShapesType type, NxU32 groups) const
{
    if (!c.p0.isFinite() || !c.p1.isFinite() || !KitFinite(c.radius) || c.radius < 0)
        return false;
    QueryShape q;
    MakeCapsule(q, c);
    return Overlap(*m_State, q, type, 0, nullptr, nullptr, groups, true) > 0;
}

bool NxScene::checkOverlapOBB(const NxBox& b, NxShapesType type, NxU32 groups) const
{
    if (!b.center.isFinite() || !b.extents.isFinite() || !b.rot.isFinite())
        return false;
    QueryShape q;
    MakeBox(q, b);
    return Overlap(*m_State, q, type, 0, nullptr, nullptr, groups, true) > 0;
}

NxU32 NxScene::linearCapsuleSweep(const NxCapsule& c, const NxVec3& motion, NxU32 flags, void* userData, NxU32 nb,
                                  NxSweepQueryHit* shapes, NxUserEntityReport<NxSweepQueryHit>* cb, NxU32 groups) const
{
    if (!c.p0.isFinite() || !c.p1.isFinite() || !KitFinite(c.radius) || c.radius < 0 || !motion.isFinite())
        return 0;
    QueryShape q;
    MakeCapsule(q, c);
    KitVector<NxSweepQueryHit> hits;
    SweepInto(*m_State, q, motion, flags, groups, nullptr, nullptr, userData, hits);
    return FinishSweep(hits, flags, nb, shapes, cb);
}

NxU32 NxScene::linearOBBSweep(const NxBox& b, const NxVec3& motion, NxU32 flags, void* userData, NxU32 nb,
                              NxSweepQueryHit* shapes, NxUserEntityReport<NxSweepQueryHit>* cb, NxU32 groups) const
{
    if (!b.center.isFinite() || !b.extents.isFinite() || !b.rot.isFinite() || !motion.isFinite())
        return 0;
    QueryShape q;
    MakeBox(q, b);
    KitVector<NxSweepQueryHit> hits;
    SweepInto(*m_State, q, motion, flags, groups, nullptr, nullptr, userData, hits);
    return FinishSweep(hits, flags, nb, shapes, cb);
}

NxU32 NxActor::linearSweep(const NxVec3& motion, NxU32 flags, void* userData, NxU32 nbShapes, NxSweepQueryHit* shapes,
                           NxUserEntityReport<NxSweepQueryHit>* callback)
{
    if (!motion.isFinite())
    {
        KitError(m_Scene->getPhysicsSDK(), "NxActor::linearSweep: the motion is not finite");
        return 0;
    }
    KitVector<NxSweepQueryHit> hits;
    NxMat34 pose = getGlobalPose();
    for (NxShape* s : m_Shapes)
    {
        if (s->isTrigger() || !s->m_Geometry || !s->m_Geometry->isConvex())
            continue;
        QueryShape q;
        q.shape = static_cast<const btConvexShape*>(s->m_Geometry);
        q.transform = ToBt(pose * s->getLocalPose());
        SweepInto(NxKitAccess::state(*m_Scene), q, motion, flags, 0xffffffffu, this, s, userData, hits);
    }
    return FinishSweep(hits, flags, nbShapes, shapes, callback);
}

// ---- Single-shape tests --------------------------------------------------------------------

bool NxShape::raycast(const NxRay& ray, NxReal maxDist, NxU32, NxRaycastHit& hit, bool) const
{
    if (!ray.orig.isFinite() || !ray.dir.isFinite() || std::isnan(maxDist) || maxDist <= 0 || !m_Geometry)
        return false;
    // As the scene casts clip theirs: a ray of ordinary length is cast as given (the scene's cast
    // of the same segment answers the same hit); a longer one is cut where it leaves the shape's
    // bounds grown by a margin, since a segment as long as the largest float loses every digit of
    // the distance.
    // The transform the scene casts use (the body's and the child's), so both answer alike.
    btCollisionObject* object = m_Trigger ? m_Trigger : NxKitAccess::body(*m_Actor);
    const btTransform world = m_Trigger || m_ChildIndex < 0
                                  ? object->getWorldTransform()
                                  : object->getWorldTransform() * NxKitAccess::compound(*m_Actor)->getChildTransform(m_ChildIndex);
    btVector3 lo, hi;
    m_Geometry->getAabb(world, lo, hi);
    const btVector3 o = ToBt(ray.orig), d = ToBt(ray.dir);
    btScalar t1 = std::min(maxDist, std::numeric_limits<NxReal>::max());
    // A segment that misses the shape's bounds (grown by the broadphase's margin) misses the shape:
    // the scene's casts never test such a shape (their tree walk leaves it out), and Bullet's convex
    // ray test can report a grazing hit there.
    {
        const btVector3 kTreeMargin(gDbvtMargin, gDbvtMargin, gDbvtMargin);
        const btVector3 inv(d[0] == 0 ? BT_LARGE_FLOAT : 1 / d[0], d[1] == 0 ? BT_LARGE_FLOAT : 1 / d[1],
                            d[2] == 0 ? BT_LARGE_FLOAT : 1 / d[2]);
        const unsigned signs[3] = {inv[0] < 0, inv[1] < 0, inv[2] < 0};
        btVector3 bounds[2] = {lo - kTreeMargin, hi + kTreeMargin};
        btScalar tmin = 1;
        if (!btRayAabb2(o, inv, signs, bounds, tmin, 0, t1))
            return false;
    }
    lo -= btVector3(1, 1, 1);
    hi += btVector3(1, 1, 1);
    if (!CutLongRay(o, d, lo, hi, t1))
        return false;
    Candidate c{const_cast<NxShape*>(this), object, m_Geometry, world};
    return CastAt(c, o, o + d * t1, t1, 1, hit);
}

static bool ShapeOverlap(const NxShape& s, const QueryShape& q)
{
    if (!NxKitAccess::geometry(const_cast<NxShape&>(s)))
        return false;
    Candidate c{const_cast<NxShape*>(&s), nullptr, NxKitAccess::geometry(const_cast<NxShape&>(s)), ToBt(s.getGlobalPose())};
    return ConvexOverlap(q.shape, q.transform, c);
}

bool NxShape::checkOverlapSphere(const NxSphere& s) const
{
    QueryShape q;
    MakeSphere(q, s);
    return ShapeOverlap(*this, q);
}

bool NxShape::checkOverlapOBB(const NxBox& b) const
{
    QueryShape q;
    MakeBox(q, b);
    return ShapeOverlap(*this, q);
}

bool NxShape::checkOverlapCapsule(const NxCapsule& c) const
{
    QueryShape q;
    MakeCapsule(q, c);
    return ShapeOverlap(*this, q);
}

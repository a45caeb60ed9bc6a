#include "Platform/PhysicsKit/Tests/KitFixture.h"

#include <algorithm>
#include <functional>
#include <string>
#include <random>
#include <thread>
#include <vector>

namespace
{
struct AllHits : NxUserRaycastReport
{
    std::vector<NxRaycastHit> hits;
    bool onHit(const NxRaycastHit& h) override
    {
        hits.push_back(h);
        return true;
    }
};
// Bullet's single-object ray test at the shape's own child, with the child's world transform.
bool ChildCast(NxShape* s, const btVector3& from, const btVector3& to, btScalar& fraction)
{
    btCollisionWorld::ClosestRayResultCallback one(from, to);
    btCollisionObject* o = NxKitAccess::body(s->getActor());
    btCompoundShape* c = NxKitAccess::compound(s->getActor());
    int i = NxKitAccess::childIndex(*s);
    btCollisionWorld::rayTestSingle(btTransform(btMatrix3x3::getIdentity(), from), btTransform(btMatrix3x3::getIdentity(), to),
                                    o, c->getChildShape(i), o->getWorldTransform() * c->getChildTransform(i), one);
    fraction = one.m_closestHitFraction;
    return one.hasHit();
}
// The signed distance of a world point from the nearest primitive child (box, sphere, capsule) of
// a body: where a cast's hit point really lies.
float SurfaceDistance(const btCollisionObject* o, const btVector3& point)
{
    const btCompoundShape* c = NxKitAccess::compound(*static_cast<NxActor*>(o->getUserPointer()));
    float best = BT_LARGE_FLOAT;
    for (int i = 0; i < c->getNumChildShapes(); ++i)
    {
        const btCollisionShape* g = c->getChildShape(i);
        const btVector3 p = (o->getWorldTransform() * c->getChildTransform(i)).invXform(point);
        float d = BT_LARGE_FLOAT;
        if (g->getShapeType() == BOX_SHAPE_PROXYTYPE)
        {
            const btVector3 h = static_cast<const btBoxShape*>(g)->getHalfExtentsWithMargin();
            const btVector3 q(std::fabs(p.x()) - h.x(), std::fabs(p.y()) - h.y(), std::fabs(p.z()) - h.z());
            const btVector3 out(std::max(q.x(), 0.0f), std::max(q.y(), 0.0f), std::max(q.z(), 0.0f));
            d = out.length() + std::min(std::max({q.x(), q.y(), q.z()}), 0.0f);
        }
        else if (g->getShapeType() == SPHERE_SHAPE_PROXYTYPE)
            d = p.length() - static_cast<const btSphereShape*>(g)->getRadius();
        else if (g->getShapeType() == CAPSULE_SHAPE_PROXYTYPE)
        {
            const btCapsuleShape* cap = static_cast<const btCapsuleShape*>(g);
            const float y = btClamped(p.y(), -cap->getHalfHeight(), cap->getHalfHeight());
            d = (p - btVector3(0, y, 0)).length() - cap->getRadius();
        }
        if (std::fabs(d) < std::fabs(best))
            best = d;
    }
    return best;
}

// Whether the ray from `from` along the unit `dir` really reaches the surface of one of the body's
// shapes within a short stretch around `distance` (sampled every 0.1 mm): the geometric check of a
// hit Bullet's iterative cast reports for a ray that only passes close by.
bool RayReachesSurfaceNear(const btCollisionObject* o, const btVector3& from, const btVector3& dir, float distance)
{
    for (float t = distance - 0.1f; t <= distance + 0.1f; t += 1e-4f)
        if (SurfaceDistance(o, from + dir * t) <= 1e-5f)
            return true;
    return false;
}
} // namespace

// A random scene of 500 boxes, spheres and capsules, static and dynamic, in random groups.
class KitQueryTest : public KitTest
{
protected:
    std::vector<NxShape*> shapes;
    std::mt19937 rng{1234};
    NxReal uni(NxReal lo, NxReal hi) { return std::uniform_real_distribution<NxReal>(lo, hi)(rng); }

    void SetUp() override
    {
        KitTest::SetUp();
        scene->setGravity(NxVec3(0, 0, 0));
        for (int i = 0; i < 500; ++i)
        {
            NxQuat q = NxQuat::fromAngleAxis(uni(0, 6.28f), NxVec3(0.6f, 0.8f, 0));
            NxMat34 pose(NxMat33(q), NxVec3(uni(-40, 40), uni(-40, 40), uni(-40, 40)));
            NxBoxShapeDesc b;
            NxSphereShapeDesc s;
            NxCapsuleShapeDesc c;
            NxShapeDesc* d;
            switch (i % 3)
            {
            case 0: b.dimensions = NxVec3(uni(0.2f, 2), uni(0.2f, 2), uni(0.2f, 2)); d = &b; break;
            case 1: s.radius = uni(0.2f, 2); d = &s; break;
            default: c.radius = uni(0.2f, 1); c.height = uni(0.1f, 3); d = &c; break;
            }
            d->group = NxCollisionGroup(rng() % 32);
            NxBodyDesc body;
            body.flags = NX_BF_DISABLE_GRAVITY;
            NxActor* a = actor(pose, *d, i % 2 == 0, &body);
            ASSERT_NE(a, nullptr);
            shapes.push_back(a->getShapes()[0]);
        }
    }
    NxRay randomRay()
    {
        NxVec3 o(uni(-50, 50), uni(-50, 50), uni(-50, 50));
        NxVec3 d(uni(-1, 1), uni(-1, 1), uni(-1, 1));
        NxReal len = d.magnitude();
        return NxRay(o, len > 1e-3f ? d * (1 / len) : NxVec3(1, 0, 0));
    }
};

TEST_F(KitQueryTest, RaysAgreeWithBulletsOwnCasts)
{
    btSoftRigidDynamicsWorld* world = NxKitAccess::world(*scene);
    const NxReal maxDist = 200;
    int hitsSeen = 0, allChecked = 0, disagreements = 0, bulletOff = 0;
    for (int i = 0; i < 10000; ++i)
    {
        NxRay ray = randomRay();
        btVector3 from = ToBt(ray.orig), to = ToBt(ray.orig + ray.dir * maxDist);
        NxRaycastHit hit;
        NxShape* mine = scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit, 0xffffffff, maxDist);
        bool any = scene->raycastAnyShape(ray, NX_ALL_SHAPES, 0xffffffff, maxDist);
        EXPECT_EQ(any, mine != nullptr);
        // Bullet's own world cast on the same world and segment (no triggers here).
        btCollisionWorld::ClosestRayResultCallback raw(from, to);
        world->rayTest(from, to, raw);
        const bool same = (mine != nullptr) == raw.hasHit() &&
                          (!mine || std::fabs(hit.distance - raw.m_closestHitFraction * maxDist) <=
                                        1e-4f * std::max(1.0f, raw.m_closestHitFraction * maxDist));
        if (!same && raw.hasHit() &&
            !RayReachesSurfaceNear(raw.m_collisionObject, from, ToBt(ray.dir), raw.m_closestHitFraction * maxDist))
        {
            // Bullet's iterative convex cast reported a shape the ray only passes near (a capsule it
            // passes by, a box it misses by less than Bullet's tolerance): the layer's answer must
            // then be on a surface.
            if (mine)
            {
                EXPECT_LT(std::fabs(SurfaceDistance(NxKitAccess::body(mine->getActor()), ToBt(hit.worldImpact))), 1e-3f) << i;
            }
            ++bulletOff;
            continue;
        }
        if (mine && (!raw.hasHit() || raw.m_closestHitFraction * maxDist > hit.distance + 1e-3f))
        {
            // Bullet's compound path culls children by their bounds and misses some rays along a
            // box's edge, where the box and its bounds meet; the layer casts at the child itself.
            // Such a hit must be one the child's own test confirms, at the same distance.
            // Bullet's iterative cast can also miss a ray that grazes a shape: the layer's exact
            // cast then answers, and its hit must lie on the shape's surface.
            ASSERT_TRUE(mine) << i;
            btScalar fraction;
            if (ChildCast(mine, from, to, fraction))
            {
                EXPECT_NEAR(fraction * maxDist, hit.distance, 1e-4f * std::max(1.0f, hit.distance));
            }
            else
            {
                EXPECT_LT(std::fabs(SurfaceDistance(NxKitAccess::body(mine->getActor()), ToBt(hit.worldImpact))), 1e-3f) << i;
            }
            ++disagreements;
            ++hitsSeen;
            continue;
        }
        if (!mine)
        {
            EXPECT_FALSE(raw.hasHit()) << i;
            continue;
        }
        ++hitsSeen;
        NxReal rawDistance = raw.m_closestHitFraction * maxDist;
        EXPECT_NEAR(hit.distance, rawDistance, 1e-4f * std::max(1.0f, rawDistance)) << i;
        EXPECT_NEAR((hit.worldNormal - ToNx(raw.m_hitNormalWorld.normalized())).magnitude(), 0, 1e-3f) << i;
        EXPECT_TRUE(hit.shape->getActor().getShapes()[0] == hit.shape);
        // The same shape: the raw hit's object is the shape's actor body.
        EXPECT_EQ(raw.m_collisionObject, NxKitAccess::body(hit.shape->getActor())) << i;

        if (i % 10 == 0)
        {
            // All hits: every shape a per-shape single test hits, nearest first.
            ++allChecked;
            AllHits all;
            scene->raycastAllShapes(ray, all, NX_ALL_SHAPES, 0xffffffff, maxDist);
            std::vector<NxShape*> expected;
            for (NxShape* s : shapes)
            {
                btScalar fraction;
                if (ChildCast(s, from, to, fraction))
                    expected.push_back(s);
            }
            std::vector<NxShape*> got;
            for (size_t k = 0; k < all.hits.size(); ++k)
            {
                got.push_back(all.hits[k].shape);
                if (k)
                {
                    EXPECT_LE(all.hits[k - 1].distance, all.hits[k].distance);
                }
            }
            std::sort(expected.begin(), expected.end());
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, expected) << i;
            ASSERT_FALSE(all.hits.empty());
            EXPECT_EQ(all.hits.front().shape, mine);

            // Group masks and the no-ray-cast flag filter exactly.
            NxU32 mask = rng();
            AllHits masked;
            scene->raycastAllShapes(ray, masked, NX_ALL_SHAPES, mask, maxDist);
            size_t want = 0;
            for (NxShape* s : got)
                want += (mask >> s->getGroup()) & 1;
            EXPECT_EQ(masked.hits.size(), want);
            for (const NxRaycastHit& h : masked.hits)
                EXPECT_TRUE((mask >> h.shape->getGroup()) & 1);
            AllHits statics;
            scene->raycastAllShapes(ray, statics, NX_STATIC_SHAPES, 0xffffffff, maxDist);
            for (const NxRaycastHit& h : statics.hits)
                EXPECT_FALSE(h.shape->getActor().isDynamic());
            mine->setFlag(NX_SF_DISABLE_RAYCASTING, true);
            NxRaycastHit second;
            EXPECT_NE(scene->raycastClosestShape(ray, NX_ALL_SHAPES, second, 0xffffffff, maxDist), mine);
            mine->setFlag(NX_SF_DISABLE_RAYCASTING, false);
        }
    }
    EXPECT_GT(hitsSeen, 1000);
    EXPECT_LT(disagreements, hitsSeen / 20);
    EXPECT_LT(bulletOff, hitsSeen / 20);
    EXPECT_GT(allChecked, 50);
}

TEST_F(KitQueryTest, OverlapsEqualABruteForceTestAndSweepsStopAtTheCap)
{
    int nonEmpty = 0;
    for (int i = 0; i < 300; ++i)
    {
        NxVec3 c(uni(-40, 40), uni(-40, 40), uni(-40, 40));
        NxReal r = uni(1, 8);
        NxSphere sphere(c, r);
        NxCapsule capsule(c, c + NxVec3(uni(-5, 5), uni(-5, 5), uni(-5, 5)), r * 0.5f);
        NxBox obb(c, NxVec3(r, r * 0.5f, r * 0.7f), NxMat33(NxQuat::fromAngleAxis(uni(0, 6), NxVec3(0, 0.6f, 0.8f))));
        NxU32 groups = i % 2 ? 0xffffffffu : NxU32(rng());
        for (int kind = 0; kind < 3; ++kind)
        {
            std::vector<NxShape*> got(600);
            NxU32 n = kind == 0 ? scene->overlapSphereShapes(sphere, NX_ALL_SHAPES, 600, got.data(), nullptr, groups)
                    : kind == 1 ? scene->overlapCapsuleShapes(capsule, NX_ALL_SHAPES, 600, got.data(), nullptr, groups)
                                : scene->overlapOBBShapes(obb, NX_ALL_SHAPES, 600, got.data(), nullptr, groups);
            got.resize(n);
            std::vector<NxShape*> expected;
            for (NxShape* s : shapes)
            {
                if (!((groups >> s->getGroup()) & 1))
                    continue;
                bool hit = kind == 0 ? s->checkOverlapSphere(sphere) : kind == 1 ? s->checkOverlapCapsule(capsule) : s->checkOverlapOBB(obb);
                if (hit)
                    expected.push_back(s);
            }
            std::sort(got.begin(), got.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(got, expected) << i << " " << kind;
            nonEmpty += !expected.empty();
            bool check = kind == 0 ? scene->checkOverlapSphere(sphere, NX_ALL_SHAPES, groups)
                       : kind == 1 ? scene->checkOverlapCapsule(capsule, NX_ALL_SHAPES, groups)
                                   : scene->checkOverlapOBB(obb, NX_ALL_SHAPES, groups);
            EXPECT_EQ(check, !expected.empty());
            if (kind == 0)
            {
                // The same shapes through the entity report, without an output array.
                struct Collect : NxUserEntityReport<NxShape*>
                {
                    std::vector<NxShape*> shapes;
                    bool onEvent(NxU32 n, NxShape** s) override
                    {
                        shapes.insert(shapes.end(), s, s + n);
                        return true;
                    }
                } report;
                EXPECT_EQ(scene->overlapSphereShapes(sphere, NX_ALL_SHAPES, 0, nullptr, &report, groups), expected.size());
                std::sort(report.shapes.begin(), report.shapes.end());
                EXPECT_EQ(report.shapes, expected);
            }
        }
    }
    EXPECT_GT(nonEmpty, 100);
    // Analytic check of the sphere test on sphere shapes: centre distance against radii.
    for (NxShape* s : shapes)
        if (NxSphereShape* sp = s->isSphere())
        {
            NxVec3 p = s->getGlobalPosition() + NxVec3(sp->getRadius() + 1.0f, 0, 0);
            EXPECT_TRUE(s->checkOverlapSphere(NxSphere(p, 1.01f)));
            EXPECT_FALSE(s->checkOverlapSphere(NxSphere(p, 0.98f)));
        }
}

TEST_F(KitTest, CapsuleSweepFlagsAndHitCap)
{
    // A row of statics and dynamics along +x.
    std::vector<NxActor*> row;
    for (int i = 0; i < 6; ++i)
    {
        NxBodyDesc body;
        body.flags = NX_BF_DISABLE_GRAVITY;
        row.push_back(box(At(NxReal(3 + 3 * i), 0, 0), NxVec3(0.5f), i % 2 == 1, 0, 0, 0, &body));
    }
    NxCapsule cap(NxVec3(0, -0.5f, 0), NxVec3(0, 0.5f, 0), 0.3f);
    NxSweepQueryHit hits[8];
    struct Case { NxU32 flags; NxU32 cap; std::vector<int> expected; } cases[] = {
        {NX_SF_STATICS | NX_SF_DYNAMICS, 8, {0}},
        {NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS, 8, {0, 1, 2, 3, 4, 5}},
        {NX_SF_STATICS | NX_SF_ALL_HITS, 8, {0, 2, 4}},
        {NX_SF_DYNAMICS | NX_SF_ALL_HITS, 8, {1, 3, 5}},
        {NX_SF_DYNAMICS, 8, {1}},
        {NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS, 3, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        NxU32 n = scene->linearCapsuleSweep(cap, NxVec3(30, 0, 0), c.flags, nullptr, c.cap, hits, nullptr);
        ASSERT_EQ(n, c.expected.size()) << c.flags << " cap " << c.cap;
        for (NxU32 k = 0; k < n; ++k)
        {
            EXPECT_EQ(hits[k].hitShape, row[c.expected[k]]->getShapes()[0]);
            // Contact when the capsule's surface meets the box's face.
            NxReal expectT = (3 + 3 * c.expected[k] - 0.5f - 0.3f) / 30;
            EXPECT_NEAR(hits[k].t, expectT, 0.003f);
        }
    }
    // A box sweep the same way: the first hit and its time.
    NxBox swept(NxVec3(0, 0, 0), NxVec3(0.3f, 0.3f, 0.3f), NxMat33());
    ASSERT_EQ(scene->linearOBBSweep(swept, NxVec3(30, 0, 0), NX_SF_DYNAMICS, nullptr, 8, hits, nullptr), 1u);
    EXPECT_EQ(hits[0].hitShape, row[1]->getShapes()[0]);
    EXPECT_NEAR(hits[0].t, (6 - 0.5f - 0.3f) / 30, 0.003f);
    // The actor's own sweep skips itself.
    NxU32 n = row[1]->linearSweep(NxVec3(10, 0, 0), NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS, nullptr, 8, hits, nullptr);
    ASSERT_GE(n, 1u);
    EXPECT_EQ(hits[0].hitShape, row[2]->getShapes()[0]);
    EXPECT_EQ(hits[0].sweepShape, row[1]->getShapes()[0]);
}

TEST_F(KitTest, StaleStateEveryChangeIsSeenByTheNextCast)
{
    NxActor* target = box(At(0, 0, 0), NxVec3(0.5f), true);
    NxShape* shape = target->getShapes()[0];
    NxRaycastHit hit;
    auto down = [&](NxReal x) { return scene->raycastClosestShape(NxRay(NxVec3(x, 10, 0), NxVec3(0, -1, 0)), NX_ALL_SHAPES, hit); };
    ASSERT_EQ(down(0), shape);
    struct Change { const char* what; std::function<void()> apply; NxReal x; bool hits; NxReal distance; } changes[] = {
        {"actor pose", [&] { target->setGlobalPosition(NxVec3(5, 0, 0)); }, 5, true, 9.5f},
        {"shape local pose", [&] { shape->setLocalPosition(NxVec3(5, 0, 0)); }, 10, true, 9.5f},
        {"shape resized", [&] { shape->isBox()->setDimensions(NxVec3(0.5f, 2, 0.5f)); }, 10, true, 8},
        {"group changed", [&] { shape->setGroup(4); }, 10, false, 0},
        {"no-ray-cast set", [&] { shape->setGroup(0); shape->setFlag(NX_SF_DISABLE_RAYCASTING, true); }, 10, false, 0},
        {"no-ray-cast cleared", [&] { shape->setFlag(NX_SF_DISABLE_RAYCASTING, false); }, 10, true, 8},
        {"actor created", [&] { box(At(20, 3, 0), NxVec3(0.5f), false); }, 20, true, 6.5f},
        {"actor released", [&] { scene->releaseActor(*target); }, 10, false, 0},
    };
    for (const Change& c : changes)
    {
        c.apply();
        NxShape* s = scene->raycastClosestShape(NxRay(NxVec3(c.x, 10, 0), NxVec3(0, -1, 0)), NX_ALL_SHAPES, hit,
                                                c.hits || std::string(c.what) != "group changed" ? 0xffffffffu : 0xffffffefu);
        EXPECT_EQ(s != nullptr, c.hits) << c.what;
        if (s && c.hits)
        {
            EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.what;
        }
    }
}

TEST_F(KitQueryTest, EightThreadsCastAtOnce)
{
    std::vector<NxRay> rays;
    for (int i = 0; i < 2000; ++i)
        rays.push_back(randomRay());
    std::vector<NxShape*> expected(rays.size());
    for (size_t i = 0; i < rays.size(); ++i)
    {
        NxRaycastHit hit;
        expected[i] = scene->raycastClosestShape(rays[i], NX_ALL_SHAPES, hit, 0xffffffff, 200);
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            ThreadInitializeMemory();
            for (size_t i = 0; i < rays.size(); ++i)
            {
                NxRaycastHit hit;
                if (scene->raycastClosestShape(rays[i], NX_ALL_SHAPES, hit, 0xffffffff, 200) != expected[i])
                    ++mismatches;
                AllHits all;
                scene->raycastAllShapes(rays[i], all, NX_ALL_SHAPES, 0xffffffff, 200);
            }
            ThreadCleanupMemory();
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// A large static scene as colliders build it: 10,000 boxes made at the origin, then moved
// through a 200-unit cube and shrunk, never stepped, so the broadphase keeps each box's first,
// larger bounds. Every closest cast answers as Bullet's own world cast of the same segment does
// (Bullet's cast stops within about a centimetre of the surface); where the two differ, the
// layer's hit lies on the box it names and Bullet's does not. A ray as long as it can be answers
// as the same ray cut at 400 units.
TEST_F(KitTest, RaysIntoTenThousandStaticBoxesAgreeWithBullet)
{
    std::mt19937 rng(10000);
    std::uniform_real_distribution<NxReal> spread(-100, 100), half(0.15f, 0.75f), dir(-1, 1);
    for (int i = 0; i < 10000; ++i)
    {
        NxActor* a = box(At(0, 0, 0), NxVec3(0.75f), false);
        ASSERT_NE(a, nullptr);
        a->setGlobalPosition(NxVec3(spread(rng), spread(rng), spread(rng)));
        a->getShapes()[0]->isBox()->setDimensions(NxVec3(half(rng), half(rng), half(rng)));
    }
    btSoftRigidDynamicsWorld* world = NxKitAccess::world(*scene);
    const float kOnSurface = 0.011f, kAlong = 0.1f;
    int bulletHits = 0, differ = 0;
    for (int i = 0; i < 1024; ++i)
    {
        NxVec3 d(dir(rng) + 1e-3f, dir(rng), dir(rng));
        d = d * (1 / d.magnitude());
        const NxRay ray(NxVec3(spread(rng), spread(rng), spread(rng)), d);
        const btVector3 from = ToBt(ray.orig), to = ToBt(ray.orig + ray.dir * 400);
        btCollisionWorld::ClosestRayResultCallback raw(from, to);
        world->rayTest(from, to, raw);
        bulletHits += raw.hasHit();
        const NxReal rawDistance = raw.m_closestHitFraction * 400;
        NxRaycastHit hit, longHit;
        NxShape* mine = scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit, 0xffffffff, 400);
        NxShape* longMine = scene->raycastClosestShape(ray, NX_ALL_SHAPES, longHit, 0xffffffff, 3.0e38f);
        if (mine)
        {
            EXPECT_LT(std::fabs(SurfaceDistance(NxKitAccess::body(mine->getActor()), ToBt(hit.worldImpact))), kOnSurface) << i;
            EXPECT_EQ(longMine, mine) << i;
            if (longMine == mine)
            {
                EXPECT_NEAR(longHit.distance, hit.distance, kAlong) << i;
            }
        }
        else if (longMine)
        {
            EXPECT_GT(longHit.distance, 400) << i;
        }
        if (raw.hasHit() == (mine != nullptr) && (!mine || std::fabs(hit.distance - rawDistance) < kAlong))
            continue;
        ++differ;
        if (raw.hasHit())
        {
            EXPECT_FALSE(RayReachesSurfaceNear(raw.m_collisionObject, from, ToBt(ray.dir), rawDistance)) << i;
        }
    }
    EXPECT_GT(bulletHits, 80);
    EXPECT_LT(differ, 10);
}

// Queries the colliders above the kit rely on: triggers taking part only with NX_TRIGGER_SHAPES,
// sweeps passing through triggers, the box-overlap query against a brute-force bounds test, the
// single-shape ray cast up to the largest float, and continuous-collision skeletons.

#include "Platform/PhysicsKit/Tests/KitFixture.h"

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

namespace
{
const NxReal kLargest = std::numeric_limits<NxReal>::max();

NxShape* FirstShape(NxActor* a) { return a->getShapes()[0]; }

// A trigger box 1.5 ahead of the origin along +z and a solid box 4.5 ahead.
struct TriggerInFront
{
    NxShape* trigger;
    NxShape* solid;
};
}

class KitTriggerQueryTest : public KitTest
{
protected:
    TriggerInFront MakeScene()
    {
        TriggerInFront s;
        s.trigger = FirstShape(box(At(0, 0, 2), NxVec3(0.5f, 0.5f, 0.5f), false, NX_TRIGGER_ENABLE));
        s.solid = FirstShape(box(At(0, 0, 5), NxVec3(0.5f, 0.5f, 0.5f), false));
        return s;
    }
};

TEST_F(KitTriggerQueryTest, TriggersTakePartOnlyWithTheTriggerKind)
{
    const TriggerInFront s = MakeScene();
    const NxRay ray(NxVec3(0, 0, 0), NxVec3(0, 0, 1));
    NxRaycastHit hit;
    EXPECT_EQ(scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit), s.solid);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_EQ(scene->raycastClosestShape(ray, NxShapesType(NX_ALL_SHAPES | NX_TRIGGER_SHAPES), hit), s.trigger);
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);

    const NxSphere inside(NxVec3(0, 0, 2), 0.1f);
    EXPECT_FALSE(scene->checkOverlapSphere(inside, NX_ALL_SHAPES));
    EXPECT_TRUE(scene->checkOverlapSphere(inside, NxShapesType(NX_ALL_SHAPES | NX_TRIGGER_SHAPES)));
    NxShape* found[4] = {};
    EXPECT_EQ(scene->overlapSphereShapes(inside, NxShapesType(NX_ALL_SHAPES | NX_TRIGGER_SHAPES), 4, found, nullptr), 1u);
    EXPECT_EQ(found[0], s.trigger);

    // The no-ray-cast flag keeps the trigger out of rays even with the trigger kind.
    s.trigger->setFlag(NX_SF_DISABLE_RAYCASTING, true);
    EXPECT_EQ(scene->raycastClosestShape(ray, NxShapesType(NX_ALL_SHAPES | NX_TRIGGER_SHAPES), hit), s.solid);
}

TEST_F(KitTriggerQueryTest, CapsuleSweepsPassThroughTriggers)
{
    const TriggerInFront s = MakeScene();
    const NxCapsule capsule(NxVec3(0, -0.1f, 0), NxVec3(0, 0.1f, 0), 0.1f);
    NxSweepQueryHit hits[4];
    const NxU32 n = scene->linearCapsuleSweep(capsule, NxVec3(0, 0, 10), NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS,
                                              nullptr, 4, hits, nullptr);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(hits[0].hitShape, s.solid);
}

// The single-shape cast: the true distance for every maximum distance up to the largest float,
// nothing beyond the maximum, +infinity and NaN refused.
struct ShapeRayCase
{
    NxReal maxDist;
    bool hits;
};

class KitShapeRayTest : public KitTest, public ::testing::WithParamInterface<ShapeRayCase>
{
};

TEST_P(KitShapeRayTest, DistanceIsTheTrueOne)
{
    NxShape* s = FirstShape(box(At(0, 0, 5), NxVec3(0.5f, 0.5f, 0.5f), false));
    NxRaycastHit hit;
    const bool hits = s->raycast(NxRay(NxVec3(0, 0, 0), NxVec3(0, 0, 1)), GetParam().maxDist, 0xffffffff, hit, false);
    ASSERT_EQ(hits, GetParam().hits);
    if (!hits)
        return;
    EXPECT_EQ(hit.shape, s);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.worldImpact.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.worldNormal.z, -1.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(MaxDistances, KitShapeRayTest,
                         ::testing::Values(ShapeRayCase{kLargest, true}, ShapeRayCase{1e20f, true},
                                           ShapeRayCase{10.0f, true}, ShapeRayCase{4.6f, true},
                                           ShapeRayCase{4.4f, false},
                                           ShapeRayCase{std::numeric_limits<NxReal>::infinity(), true},
                                           ShapeRayCase{std::numeric_limits<NxReal>::quiet_NaN(), false},
                                           ShapeRayCase{0.0f, false}));

TEST_F(KitTest, ShapeRayFromFarAwayAndMisses)
{
    NxShape* s = FirstShape(box(At(0, 0, 5), NxVec3(0.5f, 0.5f, 0.5f), false));
    NxRaycastHit hit;
    // From far behind: the distance is measured from the true origin, as precisely as Bullet's
    // convex ray test converges (a few parts in ten thousand).
    ASSERT_TRUE(s->raycast(NxRay(NxVec3(0, 0, -995), NxVec3(0, 0, 1)), kLargest, 0xffffffff, hit, false));
    EXPECT_NEAR(hit.distance, 999.5f, 0.3f);
    // The same segment cast by the scene gives the same hit.
    NxRaycastHit sceneHit;
    ASSERT_EQ(scene->raycastClosestShape(NxRay(NxVec3(0, 0, -995), NxVec3(0, 0, 1)), NX_ALL_SHAPES, sceneHit, 0xffffffff, 2000), s);
    ASSERT_TRUE(s->raycast(NxRay(NxVec3(0, 0, -995), NxVec3(0, 0, 1)), 2000, 0xffffffff, hit, false));
    EXPECT_EQ(hit.distance, sceneHit.distance);
    // Beside the box, and pointing away from it.
    EXPECT_FALSE(s->raycast(NxRay(NxVec3(3, 0, 0), NxVec3(0, 0, 1)), kLargest, 0xffffffff, hit, false));
    EXPECT_FALSE(s->raycast(NxRay(NxVec3(0, 0, 0), NxVec3(0, 0, -1)), kLargest, 0xffffffff, hit, false));
}

TEST_F(KitTest, BoxOverlapEqualsABruteForceBoundsTest)
{
    std::mt19937 rng(99);
    auto uni = [&](NxReal lo, NxReal hi) { return std::uniform_real_distribution<NxReal>(lo, hi)(rng); };
    std::vector<NxShape*> shapes;
    for (int i = 0; i < 300; ++i)
    {
        const NxU32 flags = i % 7 == 0 ? NxU32(NX_TRIGGER_ENABLE) : 0u;
        NxActor* a = box(At(uni(-30, 30), uni(-30, 30), uni(-30, 30)), NxVec3(uni(0.2f, 2), uni(0.2f, 2), uni(0.2f, 2)),
                         i % 3 == 0, flags, NxCollisionGroup(i % 4));
        shapes.push_back(FirstShape(a));
    }
    for (int q = 0; q < 50; ++q)
    {
        NxBounds3 query;
        query.min = NxVec3(uni(-35, 25), uni(-35, 25), uni(-35, 25));
        query.max = query.min + NxVec3(uni(0, 15), uni(0, 15), uni(0, 15));
        const NxShapesType kind = q % 2 ? NX_STATIC_SHAPES : NX_ALL_SHAPES;
        const NxU32 groups = q % 5 == 0 ? 0x5u : 0xffffffffu;
        std::vector<NxShape*> expected;
        for (NxShape* s : shapes)
        {
            const NxBounds3 b = s->getWorldBounds();
            const bool overlaps = b.min.x <= query.max.x && b.max.x >= query.min.x && b.min.y <= query.max.y &&
                                  b.max.y >= query.min.y && b.min.z <= query.max.z && b.max.z >= query.min.z;
            const bool kindOk = (kind & NX_DYNAMIC_SHAPES) || !s->getActor().isDynamic();
            if (overlaps && kindOk && !s->isTrigger() && (groups >> s->getGroup()) & 1u)
                expected.push_back(s);
        }
        std::vector<NxShape*> found(shapes.size());
        const NxU32 n = scene->overlapAABBShapes(query, kind, NxU32(found.size()), found.data(), nullptr, groups);
        found.resize(n);
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << q;
    }
    // A buffer smaller than the count: the count is the true one, the buffer holds what fits.
    NxBounds3 all;
    all.min = NxVec3(-100, -100, -100);
    all.max = NxVec3(100, 100, 100);
    NxShape* few[3] = {};
    EXPECT_GT(scene->overlapAABBShapes(all, NX_ALL_SHAPES, 3, few, nullptr), 3u);
    EXPECT_NE(few[2], nullptr);
    all.min.x = std::numeric_limits<NxReal>::quiet_NaN();
    EXPECT_EQ(scene->overlapAABBShapes(all, NX_ALL_SHAPES, 3, few, nullptr), 0u);
}

TEST_F(KitTest, SkeletonsAreKeptInstalledAndCounted)
{
    const NxVec3 points[4] = {NxVec3(0, 0, 0), NxVec3(1, 0, 0), NxVec3(0, 1, 0), NxVec3(0, 0, 1)};
    const NxU32 triangles[12] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    NxSimpleTriangleMesh mesh;
    mesh.numVertices = 4;
    mesh.numTriangles = 4;
    mesh.pointStrideBytes = sizeof(NxVec3);
    mesh.triangleStrideBytes = 3 * sizeof(NxU32);
    mesh.points = points;
    mesh.triangles = triangles;
    NxCCDSkeleton* skeleton = sdk->createCCDSkeleton(mesh);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(sdk->getNbCCDSkeletons(), 1u);
    EXPECT_EQ(skeleton->getNbPoints(), 4u);
    EXPECT_EQ(skeleton->getNbTriangles(), 4u);
    EXPECT_EQ(skeleton->getPoints()[3], NxVec3(0, 0, 1));
    EXPECT_EQ(skeleton->getTriangles()[11], 3u);

    NxBoxShapeDesc desc;
    desc.ccdSkeleton = skeleton;
    NxShape* s = FirstShape(actor(At(0, 0, 0), desc, true));
    EXPECT_EQ(s->getCCDSkeleton(), skeleton);
    s->setCCDSkeleton(nullptr);
    EXPECT_EQ(s->getCCDSkeleton(), nullptr);
    sdk->releaseCCDSkeleton(*skeleton);
    EXPECT_EQ(sdk->getNbCCDSkeletons(), 0u);

    // Refused meshes: an index out of range, a non-finite point, a short stride.
    const NxU32 bad[3] = {0, 1, 4};
    mesh.triangles = bad;
    mesh.numTriangles = 1;
    const int errors = output.errors;
    EXPECT_EQ(sdk->createCCDSkeleton(mesh), nullptr);
    mesh.triangles = triangles;
    NxVec3 nanPoints[4] = {points[0], points[1], points[2], NxVec3(std::numeric_limits<NxReal>::quiet_NaN(), 0, 0)};
    mesh.points = nanPoints;
    EXPECT_EQ(sdk->createCCDSkeleton(mesh), nullptr);
    mesh.points = points;
    mesh.pointStrideBytes = 8;
    EXPECT_EQ(sdk->createCCDSkeleton(mesh), nullptr);
    EXPECT_EQ(output.errors, errors + 3);
    EXPECT_EQ(sdk->getNbCCDSkeletons(), 0u);
}

#include "Platform/PhysicsKit/Tests/KitFixture.h"

#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{
// A bumpy grid of cells x cells squares (two triangles each), size 10 x 10 about the origin.
struct Grid
{
    std::vector<float> points;
    std::vector<uint32_t> triangles;
    explicit Grid(int cells, float bump = 0.3f, float slopeX = 0)
    {
        for (int z = 0; z <= cells; ++z)
            for (int x = 0; x <= cells; ++x)
            {
                float px = -5 + 10.0f * x / cells, pz = -5 + 10.0f * z / cells;
                points.insert(points.end(), {px, bump * std::sin(px) * std::cos(pz) + slopeX * px, pz});
            }
        for (int z = 0; z < cells; ++z)
            for (int x = 0; x < cells; ++x)
            {
                uint32_t a = z * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
                triangles.insert(triangles.end(), {a, c, b, b, c, d}); // faces up
            }
    }
    NxTriangleMeshDesc desc() const
    {
        NxTriangleMeshDesc d;
        d.numVertices = NxU32(points.size() / 3);
        d.numTriangles = NxU32(triangles.size() / 3);
        d.pointStrideBytes = 12;
        d.triangleStrideBytes = 12;
        d.points = points.data();
        d.triangles = triangles.data();
        return d;
    }
};

const float kCubeCorners[] = {-1, -1, -1, 1, -1, -1, -1, 1, -1, 1, 1, -1, -1, -1, 1, 1, -1, 1, -1, 1, 1, 1, 1, 1};

NxConvexMeshDesc Points(const float* p, NxU32 n)
{
    NxConvexMeshDesc d;
    d.numVertices = n;
    d.pointStrideBytes = 12;
    d.points = p;
    return d;
}
} // namespace

class KitMeshTest : public KitTest
{
protected:
    NxTriangleMesh* cookTriangles(const NxTriangleMeshDesc& d)
    {
        ByteStream s;
        if (!NxCookTriangleMesh(d, s))
            return nullptr;
        return sdk->createTriangleMesh(s);
    }
    NxConvexMesh* cookHull(const NxConvexMeshDesc& d)
    {
        ByteStream s;
        if (!NxCookConvexMesh(d, s))
            return nullptr;
        return sdk->createConvexMesh(s);
    }
    NxActor* meshActor(NxTriangleMesh* mesh, const NxMat34& pose, NxMaterialIndex material = 0)
    {
        NxTriangleMeshShapeDesc s;
        s.meshData = mesh;
        s.materialIndex = material;
        return actor(pose, s, false);
    }
};

TEST_F(KitMeshTest, CookedMeshRayHitsMatchBulletOverTheSameArraysWithFaceAndUV)
{
    Grid grid(12);
    ByteStream cooked;
    ASSERT_TRUE(NxCookTriangleMesh(grid.desc(), cooked));
    ByteStream copy; // written out and read back
    copy.bytes = cooked.bytes;
    NxTriangleMesh* mesh = sdk->createTriangleMesh(copy);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(sdk->getNbTriangleMeshes(), 1u);
    NxActor* floor = meshActor(mesh, At(0, 1, 0));
    ASSERT_NE(floor, nullptr);

    btTriangleIndexVertexArray arrays(int(grid.triangles.size() / 3), reinterpret_cast<int*>(grid.triangles.data()), 12,
                                      int(grid.points.size() / 3), grid.points.data(), 12);
    btBvhTriangleMeshShape direct(&arrays, true, true);
    btCollisionObject object;
    object.setCollisionShape(&direct);
    btTransform world(btMatrix3x3::getIdentity(), btVector3(0, 1, 0));
    object.setWorldTransform(world);

    std::mt19937 rng(7);
    std::uniform_real_distribution<float> xz(-3.9f, 3.9f);
    for (int i = 0; i < 200; ++i)
    {
        NxVec3 origin(xz(rng), 10, xz(rng));
        NxRay ray(origin, NxVec3(0.1f, -1, 0.05f) * (1 / NxVec3(0.1f, -1, 0.05f).magnitude()));
        NxRaycastHit hit;
        ASSERT_NE(scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit), nullptr) << i;
        btCollisionWorld::ClosestRayResultCallback ref(ToBt(ray.orig), ToBt(ray.orig + ray.dir * 100));
        struct FaceOf : btCollisionWorld::ClosestRayResultCallback
        {
            using ClosestRayResultCallback::ClosestRayResultCallback;
            int face = -1;
            btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool w) override
            {
                face = r.m_localShapeInfo->m_triangleIndex;
                return ClosestRayResultCallback::addSingleResult(r, w);
            }
        } refFace(ToBt(ray.orig), ToBt(ray.orig + ray.dir * 100));
        btTransform f(btMatrix3x3::getIdentity(), ToBt(ray.orig)), t(btMatrix3x3::getIdentity(), ToBt(ray.orig + ray.dir * 100));
        btCollisionWorld::rayTestSingle(f, t, &object, &direct, world, refFace);
        ASSERT_TRUE(refFace.hasHit());
        EXPECT_EQ(hit.shape, floor->getShapes()[0]);
        EXPECT_NEAR(hit.distance, refFace.m_closestHitFraction * 100, 1e-5f * 100) << i;
        EXPECT_EQ(hit.faceID, NxU32(refFace.face)) << i;
        // (u, v) rebuild the impact from the source triangle.
        const uint32_t* tri = &grid.triangles[hit.faceID * 3];
        auto P = [&](uint32_t k) { return NxVec3(grid.points[k * 3], grid.points[k * 3 + 1] + 1, grid.points[k * 3 + 2]); };
        NxVec3 rebuilt = P(tri[0]) * (1 - hit.u - hit.v) + P(tri[1]) * hit.u + P(tri[2]) * hit.v;
        EXPECT_NEAR((rebuilt - hit.worldImpact).magnitude(), 0, 1e-4f) << i;
        EXPECT_GE(hit.u, -1e-4f);
        EXPECT_GE(hit.v, -1e-4f);
        EXPECT_LE(hit.u + hit.v, 1 + 1e-4f);
    }
    EXPECT_FALSE(sdk->releaseTriangleMesh(*mesh)) << "in use by the floor";
    scene->releaseActor(*floor);
    EXPECT_TRUE(sdk->releaseTriangleMesh(*mesh));
    EXPECT_EQ(sdk->getNbTriangleMeshes(), 0u);
}

TEST_F(KitMeshTest, CookingOnEightThreadsGivesTheBytesOfOneThread)
{
    std::vector<Grid> grids;
    for (int i = 0; i < 8; ++i)
        grids.emplace_back(6 + i, 0.1f * i);
    std::vector<ByteStream> serial(8), parallel(8);
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(NxCookTriangleMesh(grids[i].desc(), serial[i]));
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { NxCookTriangleMesh(grids[i].desc(), parallel[i]); });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(serial[i].bytes, parallel[i].bytes) << i;
}

TEST_F(KitMeshTest, FlipNormalsSwapsTheWinding)
{
    Grid grid(2);
    NxTriangleMeshDesc d = grid.desc();
    d.flags = NX_MF_FLIPNORMALS;
    NxTriangleMesh* mesh = cookTriangles(d);
    ASSERT_NE(mesh, nullptr);
    for (NxU32 t = 0; t < mesh->getNbTriangles(); ++t)
    {
        EXPECT_EQ(mesh->getTriangles()[t * 3], grid.triangles[t * 3]);
        EXPECT_EQ(mesh->getTriangles()[t * 3 + 1], grid.triangles[t * 3 + 2]);
        EXPECT_EQ(mesh->getTriangles()[t * 3 + 2], grid.triangles[t * 3 + 1]);
    }
    EXPECT_TRUE(sdk->releaseTriangleMesh(*mesh));
}

TEST_F(KitMeshTest, CubeHullCastsAndWeighsLikeTheBox)
{
    NxConvexMesh* hull = cookHull(Points(kCubeCorners, 8));
    ASSERT_NE(hull, nullptr);
    EXPECT_NEAR(hull->getVolume(), 8, 1e-4f);
    NxConvexShapeDesc hs;
    hs.meshData = hull;
    NxActor* a = actor(At(0, 0, 0), hs, true);
    NxActor* b = box(At(10, 0, 0), NxVec3(1, 1, 1), true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(a->getMass(), b->getMass(), 1e-4f);
    NxVec3 ia = a->getMassSpaceInertiaTensor(), ib = b->getMassSpaceInertiaTensor();
    EXPECT_NEAR(ia.x, ib.x, 1e-4f);
    EXPECT_NEAR(ia.y, ib.y, 1e-4f);
    EXPECT_NEAR(ia.z, ib.z, 1e-4f);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-0.9f, 0.9f);
    for (int i = 0; i < 100; ++i)
    {
        NxVec3 dir(0.1f * u(rng), 0.1f * u(rng), 1);
        dir = dir * (1 / dir.magnitude());
        NxVec3 from(u(rng), u(rng), -1.5f);
        NxRaycastHit ha, hb;
        ASSERT_TRUE(a->getShapes()[0]->raycast(NxRay(from, dir), 100, 0, ha, false)) << i;
        ASSERT_TRUE(b->getShapes()[0]->raycast(NxRay(from + NxVec3(10, 0, 0), dir), 100, 0, hb, false)) << i;
        // The box's face at z = -1, exactly: Bullet's iterative convex cast of the box itself is only
        // within a few millimetres, the hull's plane cast is exact.
        EXPECT_NEAR(ha.distance, (-1 - from.z) / dir.z, 1e-4f) << i;
        EXPECT_NEAR(ha.distance, hb.distance, 1e-2f) << i;
        EXPECT_NEAR(ha.worldNormal.z, -1, 1e-5f);
    }
    scene->releaseActor(*a);
    EXPECT_TRUE(sdk->releaseConvexMesh(*hull));
}

TEST_F(KitMeshTest, FlatOrTooFewPointsMakeNoHull)
{
    const float three[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float coplanar[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    EXPECT_EQ(cookHull(Points(three, 3)), nullptr);
    EXPECT_EQ(cookHull(Points(coplanar, 4)), nullptr);
    EXPECT_EQ(sdk->getNbConvexMeshes(), 0u);
}

TEST_F(KitMeshTest, SimulatedBodyRefusesATriangleMeshKinematicTakesIt)
{
    NxTriangleMesh* mesh = cookTriangles(Grid(2).desc());
    ASSERT_NE(mesh, nullptr);
    NxTriangleMeshShapeDesc s;
    s.meshData = mesh;
    int before = output.errors;
    EXPECT_EQ(actor(At(0, 0, 0), s, true), nullptr);
    EXPECT_GT(output.errors, before);
    NxBodyDesc kinematic;
    kinematic.flags |= NX_BF_KINEMATIC;
    kinematic.mass = 1;
    NxActor* k = actor(At(0, 0, 0), s, true, &kinematic);
    ASSERT_NE(k, nullptr);
    scene->releaseActor(*k);
    EXPECT_TRUE(sdk->releaseTriangleMesh(*mesh));
}

TEST_F(KitMeshTest, BoxRestsOnMeshFloorReportsTheMeshShapeAndTakesItsMaterial)
{
    struct Log : NxUserContactReport
    {
        std::vector<std::pair<NxShape*, NxShape*>> shapes;
        void onContactNotify(NxContactPair& pair, NxU32) override
        {
            for (NxU32 i = 0; i < pair.patchCount; ++i)
                shapes.emplace_back(pair.patches[i].shapes[0], pair.patches[i].shapes[1]);
        }
    } log;
    scene->setUserContactReport(&log);
    scene->setActorGroupPairFlags(0, 0, NX_NOTIFY_ALL);
    NxTriangleMesh* mesh = cookTriangles(Grid(8, 0).desc());
    ASSERT_NE(mesh, nullptr);
    NxActor* floor = meshActor(mesh, At(0, 0, 0));
    NxActor* b = box(At(0, 2, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
    ASSERT_NE(floor, nullptr);
    step(150);
    EXPECT_NEAR(b->getGlobalPosition().y, 0.5f, 0.05f);
    EXPECT_TRUE(b->isSleeping() || b->getLinearVelocity().magnitude() < 0.05f);
    ASSERT_FALSE(log.shapes.empty());
    for (auto& p : log.shapes)
    {
        bool named = (p.first == floor->getShapes()[0] && p.second == b->getShapes()[0]) ||
                     (p.second == floor->getShapes()[0] && p.first == b->getShapes()[0]);
        EXPECT_TRUE(named);
    }
    scene->releaseActor(*b);
    scene->releaseActor(*floor);

    // A frictionless mesh slope of 5 degrees lets a box slide; with friction it holds.
    for (bool frictionless : {true, false})
    {
        NxMaterialDesc md;
        md.dynamicFriction = md.staticFriction = frictionless ? 0 : 1;
        md.frictionCombineMode = frictionless ? NX_CM_MIN : NX_CM_MAX;
        NxMaterial* m = scene->createMaterial(md);
        NxTriangleMesh* slope = cookTriangles(Grid(4, 0, std::tan(5 * 3.14159265f / 180)).desc());
        NxActor* f = meshActor(slope, At(0, 0, 0), m->getMaterialIndex());
        NxActor* onSlope = box(At(0, 0.6f, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
        step(100);
        NxReal moved = std::fabs(onSlope->getGlobalPosition().x);
        if (frictionless)
            EXPECT_GT(moved, 0.3f);
        else
            EXPECT_LT(moved, 0.1f);
        scene->releaseActor(*onSlope);
        scene->releaseActor(*f);
        EXPECT_TRUE(sdk->releaseTriangleMesh(*slope));
        scene->releaseMaterial(*m);
    }
    EXPECT_TRUE(sdk->releaseTriangleMesh(*mesh));
}

TEST_F(KitMeshTest, BoxRestsOnAHeightFieldThatReportsItsShapeAndTakesNoSimulatedBody)
{
    struct Log : NxUserContactReport
    {
        std::vector<NxShape*> shapes;
        void onContactNotify(NxContactPair& pair, NxU32) override
        {
            for (NxU32 i = 0; i < pair.patchCount; ++i)
                shapes.insert(shapes.end(), {pair.patches[i].shapes[0], pair.patches[i].shapes[1]});
        }
    } log;
    scene->setUserContactReport(&log);
    scene->setActorGroupPairFlags(0, 0, NX_NOTIFY_ALL);
    // 9 x 9 samples of height 2 (scaled by 0.5: y = 1), one unit apart, corner at (-4, 0, -4).
    std::vector<NxU32> samples(81, 2);
    NxHeightFieldDesc hd;
    hd.nbRows = hd.nbColumns = 9;
    hd.samples = samples.data();
    NxHeightField* field = sdk->createHeightField(hd);
    ASSERT_NE(field, nullptr);
    NxHeightFieldShapeDesc hs;
    hs.heightField = field;
    hs.heightScale = 0.5f;
    EXPECT_EQ(actor(At(-4, 0, -4), hs, true), nullptr) << "a simulated body takes no height field";
    NxActor* ground = actor(At(-4, 0, -4), hs, false);
    ASSERT_NE(ground, nullptr);
    NxRaycastHit hit;
    ASSERT_NE(scene->raycastClosestShape(NxRay(NxVec3(1.3f, 5, -2.2f), NxVec3(0, -1, 0)), NX_ALL_SHAPES, hit), nullptr);
    EXPECT_NEAR(hit.worldImpact.y, 1, 1e-4f);
    NxActor* b = box(At(0, 3, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
    step(150);
    EXPECT_NEAR(b->getGlobalPosition().y, 1.5f, 0.05f);
    ASSERT_FALSE(log.shapes.empty());
    EXPECT_NE(std::find(log.shapes.begin(), log.shapes.end(), ground->getShapes()[0]), log.shapes.end());
    EXPECT_FALSE(sdk->releaseHeightField(*field)) << "in use";
    scene->releaseActor(*b);
    scene->releaseActor(*ground);
    EXPECT_TRUE(sdk->releaseHeightField(*field));
    EXPECT_EQ(sdk->getNbHeightFields(), 0u);
}

// Reloading and block edits of a height field: what the field accepts, what it keeps, and that a
// shape made before either keeps the heights it copied.
TEST_F(KitMeshTest, HeightFieldReloadsFromAValidDescriptionAndEditsAPackedBlock)
{
    std::vector<NxU32> flat(9 * 9, 2);
    NxHeightFieldDesc hd;
    hd.nbRows = hd.nbColumns = 9;
    hd.samples = flat.data();
    hd.format = NX_HF_S16_TM;
    NxHeightField* field = sdk->createHeightField(hd);
    ASSERT_NE(field, nullptr) << "format 1 is the same 32-bit sample";
    NxHeightFieldShapeDesc hs;
    hs.heightField = field;
    NxActor* ground = actor(At(-4, 0, -4), hs, false);
    ASSERT_NE(ground, nullptr);
    auto heightUnder = [&](float x, float z) {
        NxRaycastHit hit;
        return scene->raycastClosestShape(NxRay(NxVec3(x, 50, z), NxVec3(0, -1, 0)), NX_ALL_SHAPES, hit) ? hit.worldImpact.y : -1.0f;
    };
    EXPECT_NEAR(heightUnder(0.3f, 0.2f), 2, 1e-4f);

    // Refused descriptions change nothing: an unknown format, a single row, no samples.
    const std::vector<NxU32> tall(5 * 17, 7);
    struct Bad
    {
        NxU32 rows, columns, format;
        const void* samples;
    };
    for (const Bad& bad : {Bad{5, 17, 2, tall.data()}, Bad{1, 17, 1, tall.data()}, Bad{5, 17, 1, nullptr}})
    {
        NxHeightFieldDesc d;
        d.nbRows = bad.rows, d.nbColumns = bad.columns, d.format = bad.format, d.samples = bad.samples;
        EXPECT_FALSE(field->loadFromDesc(d));
        EXPECT_EQ(field->getNbRows(), 9u);
        EXPECT_EQ(field->getNbColumns(), 9u);
        EXPECT_EQ(field->getSample(8, 8), 2u);
    }
    NxHeightFieldDesc reload;
    reload.nbRows = 5, reload.nbColumns = 17, reload.samples = tall.data(), reload.format = NX_HF_S16_TM;
    reload.thickness = -3;
    ASSERT_TRUE(field->loadFromDesc(reload));
    EXPECT_EQ(field->getNbRows(), 5u);
    EXPECT_EQ(field->getNbColumns(), 17u);
    EXPECT_EQ(field->getThickness(), -3);
    EXPECT_EQ(field->getHeight(4, 16), 7);
    EXPECT_EQ(sdk->getNbHeightFields(), 1u) << "reloaded, not re-created";

    // A packed 2 x 3 block at row 1, column 4: exactly those samples change.
    const NxU32 block[6] = {10, 11, 12, 20, 21, 22};
    NxHeightFieldDesc edit;
    edit.nbRows = 2, edit.nbColumns = 3, edit.samples = block;
    ASSERT_TRUE(field->modifySamples(4, 1, edit));
    for (NxU32 r = 0; r < 5; ++r)
        for (NxU32 c = 0; c < 17; ++c)
        {
            const bool inside = r >= 1 && r < 3 && c >= 4 && c < 7;
            EXPECT_EQ(field->getSample(r, c), inside ? block[(r - 1) * 3 + (c - 4)] : 7u) << r << ", " << c;
        }
    edit.nbColumns = 14; // would end past column 16
    EXPECT_FALSE(field->modifySamples(4, 1, edit));

    // The live shape still stands on the heights it copied at creation.
    EXPECT_NEAR(heightUnder(0.3f, 0.2f), 2, 1e-4f);
    scene->releaseActor(*ground);
    EXPECT_TRUE(sdk->releaseHeightField(*field));
    EXPECT_EQ(sdk->getNbHeightFields(), 0u);
}

TEST_F(KitMeshTest, ConvexBodyRestsOnTriangleMeshAndOverlapsSeeTheMesh)
{
    NxTriangleMesh* mesh = cookTriangles(Grid(8, 0).desc());
    NxConvexMesh* hull = cookHull(Points(kCubeCorners, 8));
    NxActor* floor = meshActor(mesh, At(0, 0, 0));
    NxConvexShapeDesc hs;
    hs.meshData = hull;
    NxActor* body = actor(At(0, 3, 0), hs, true);
    ASSERT_NE(body, nullptr);
    step(150);
    EXPECT_NEAR(body->getGlobalPosition().y, 1, 0.06f);
    EXPECT_TRUE(scene->checkOverlapSphere(NxSphere(NxVec3(2, 0.1f, 2), 0.2f), NX_STATIC_SHAPES));
    EXPECT_FALSE(scene->checkOverlapSphere(NxSphere(NxVec3(2, 0.5f, 2), 0.2f), NX_STATIC_SHAPES));
    scene->releaseActor(*body);
    scene->releaseActor(*floor);
    EXPECT_TRUE(sdk->releaseConvexMesh(*hull));
    EXPECT_TRUE(sdk->releaseTriangleMesh(*mesh));
}

// The largest block one creation asked for, so a stream cannot make the kit allocate for counts
// its length does not hold.
struct PeakAllocator : CountingAllocator
{
    std::atomic<size_t> peak{0};
    void* malloc(size_t size) override
    {
        if (size > peak)
            peak = size;
        return CountingAllocator::malloc(size);
    }
};

TEST(KitMeshFuzz, DamagedStreamsGiveNullOrAValidMeshAndAllocateWithinTheirLength)
{
    PeakAllocator allocator;
    CountingOutput output;
    NxPhysicsSDK* sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &allocator, &output);
    ASSERT_NE(sdk, nullptr);
    Grid grid(3);
    ByteStream tri, hull;
    ASSERT_TRUE(NxCookTriangleMesh(grid.desc(), tri));
    ASSERT_TRUE(NxCookConvexMesh(Points(kCubeCorners, 8), hull));
    std::mt19937 rng(11);
    int made = 0;
    for (int i = 0; i < 100000; ++i)
    {
        ByteStream s;
        const ByteStream& base = (i & 1) ? hull : tri;
        s.bytes = base.bytes;
        switch (i % 6)
        {
        case 0: s.bytes.resize(rng() % (s.bytes.size() + 1)); break;
        case 1:
        case 2:
            for (int k = 0, n = 1 + rng() % 4; k < n; ++k)
                s.bytes[rng() % s.bytes.size()] ^= uint8_t(1u << (rng() % 8));
            break;
        case 3: // a count word replaced
        {
            uint32_t word = uint32_t(rng());
            std::memcpy(&s.bytes[12 + 4 * (rng() % 2)], &word, 4);
            break;
        }
        case 4:
            for (uint8_t& b : s.bytes)
                b = uint8_t(rng());
            break;
        default:
            s.bytes.resize(20 + rng() % 64);
            for (size_t k = 20; k < s.bytes.size(); ++k)
                s.bytes[k] = uint8_t(rng());
            break;
        }
        allocator.peak = 0;
        const size_t length = s.bytes.size();
        if (i & 2)
        {
            if (NxConvexMesh* m = sdk->createConvexMesh(s))
            {
                EXPECT_GE(m->getNbVertices(), 4u);
                EXPECT_GT(m->getVolume(), 0);
                sdk->releaseConvexMesh(*m);
                ++made;
            }
        }
        else if (NxTriangleMesh* m = sdk->createTriangleMesh(s))
        {
            for (NxU32 k = 0; k < m->getNbTriangles() * 3; ++k)
                ASSERT_LT(m->getTriangles()[k], m->getNbVertices());
            sdk->releaseTriangleMesh(*m);
            ++made;
        }
        // Bullet's own tree and hull work scale with the checked counts; one block never exceeds
        // a few times the stream's length plus a fixed overhead.
        ASSERT_LE(allocator.peak.load(), 64 * length + 65536) << i;
    }
    EXPECT_GT(made, 0);
    EXPECT_EQ(sdk->getNbTriangleMeshes(), 0u);
    EXPECT_EQ(sdk->getNbConvexMeshes(), 0u);
    sdk->release();
    EXPECT_EQ(allocator.live.load(), 0);
}

namespace
{
// A stream that cannot tell its length: the counts cannot be checked before reading.
struct UnknownLengthStream : ByteStream
{
    size_t bytesLeft() const override { return SIZE_MAX; }
};

enum CookedKind { kTriangles, kHull, kCloth };

struct CountCase
{
    const char* name;
    CookedKind kind;
    size_t offset; // of the count word: 12 vertices, 16 triangles
    uint32_t count;
};

class KitCookedCounts : public ::testing::TestWithParam<CountCase>
{
};
} // namespace

// A small valid stream whose count claims 2^31 or 2^32 - 1 elements, read through a stream of
// unknown length: refused with the kit's error, the largest block under 64 MB.
TEST_P(KitCookedCounts, AHugeCountInAStreamOfUnknownLengthIsRefusedWithinItsData)
{
    const CountCase& c = GetParam();
    PeakAllocator allocator;
    CountingOutput output;
    NxPhysicsSDK* sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &allocator, &output);
    ASSERT_NE(sdk, nullptr);
    UnknownLengthStream s;
    if (c.kind == kTriangles)
        ASSERT_TRUE(NxCookTriangleMesh(Grid(3).desc(), s));
    else if (c.kind == kHull)
        ASSERT_TRUE(NxCookConvexMesh(Points(kCubeCorners, 8), s));
    else
    {
        const NxVec3 points[3] = {NxVec3(0, 0, 0), NxVec3(1, 0, 0), NxVec3(0, 0, 1)};
        const NxU16 triangle[3] = {0, 1, 2};
        NxClothMeshDesc d;
        d.numVertices = 3;
        d.numTriangles = 1;
        d.pointStrideBytes = sizeof(NxVec3);
        d.triangleStrideBytes = sizeof triangle;
        d.points = points;
        d.triangles = triangle;
        d.flags = NX_CLOTH_MESH_16_BIT_INDICES;
        ASSERT_TRUE(NxCookClothMesh(d, s));
    }
    // The unchanged stream reads back: the fixture is valid but for the count.
    UnknownLengthStream good;
    good.bytes = s.bytes;
    if (c.kind == kTriangles)
    {
        NxTriangleMesh* m = sdk->createTriangleMesh(good);
        ASSERT_NE(m, nullptr);
        sdk->releaseTriangleMesh(*m);
    }
    else if (c.kind == kHull)
    {
        NxConvexMesh* m = sdk->createConvexMesh(good);
        ASSERT_NE(m, nullptr);
        sdk->releaseConvexMesh(*m);
    }
    else
    {
        NxClothMesh* m = sdk->createClothMesh(good);
        ASSERT_NE(m, nullptr);
        sdk->releaseClothMesh(*m);
    }
    std::memcpy(&s.bytes[c.offset], &c.count, 4);
    allocator.peak = 0;
    const int errors = output.errors;
    if (c.kind == kTriangles)
        EXPECT_EQ(nullptr, sdk->createTriangleMesh(s));
    else if (c.kind == kHull)
        EXPECT_EQ(nullptr, sdk->createConvexMesh(s));
    else
        EXPECT_EQ(nullptr, sdk->createClothMesh(s));
    EXPECT_EQ(errors + 1, output.errors.load());
    EXPECT_LT(allocator.peak.load(), size_t(64) << 20);
    sdk->release();
    EXPECT_EQ(allocator.live.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kit, KitCookedCounts,
    ::testing::Values(CountCase{"TriangleVertices2p31", kTriangles, 12, 0x80000000u},
                      CountCase{"TriangleVerticesMax", kTriangles, 12, 0xFFFFFFFFu},
                      CountCase{"TriangleCount2p31", kTriangles, 16, 0x80000000u},
                      CountCase{"TriangleCountMax", kTriangles, 16, 0xFFFFFFFFu},
                      CountCase{"TriangleCountInRange", kTriangles, 16, 0x01000000u},
                      CountCase{"HullVertices2p31", kHull, 12, 0x80000000u},
                      CountCase{"HullVerticesMax", kHull, 12, 0xFFFFFFFFu},
                      CountCase{"HullVerticesInRange", kHull, 12, 0x01000000u},
                      CountCase{"ClothTriangles2p31", kCloth, 16, 0x80000000u},
                      CountCase{"ClothTrianglesMax", kCloth, 16, 0xFFFFFFFFu},
                      CountCase{"ClothTrianglesWrapping", kCloth, 16, 715827883u},
                      CountCase{"ClothTrianglesInRange", kCloth, 16, 0x00100000u}),
    [](const ::testing::TestParamInfo<CountCase>& i) { return std::string(i.param.name); });

// 70,000 points on a unit sphere cook to at most 256 hull vertices that keep the extremes along
// the axes, and whose hull holds every original point within 2 % of the radius (256 vertices on a
// sphere cannot come closer than about 0.9 %).
TEST_F(KitMeshTest, ALargeHullIsReducedToAtMost256VerticesThatStillHoldEveryPoint)
{
    std::mt19937 rng(5);
    std::normal_distribution<float> normal;
    std::vector<float> points;
    for (int i = 0; i < 70000; ++i)
    {
        btVector3 v(normal(rng), normal(rng), normal(rng));
        v.normalize();
        points.insert(points.end(), {v.x(), v.y(), v.z()});
    }
    NxConvexMesh* mesh = cookHull(Points(points.data(), NxU32(points.size() / 3)));
    ASSERT_NE(mesh, nullptr);
    const NxU32 n = mesh->getNbVertices();
    EXPECT_LE(n, 256u);
    EXPECT_GE(n, 200u);
    const NxVec3* kept = mesh->getPoints();
    for (int axis = 0; axis < 3; ++axis)
    {
        float hi = -2, lo = 2, keptHi = -2, keptLo = 2;
        for (size_t i = axis; i < points.size(); i += 3)
            hi = std::max(hi, points[i]), lo = std::min(lo, points[i]);
        for (NxU32 i = 0; i < n; ++i)
            keptHi = std::max(keptHi, (&kept[i].x)[axis]), keptLo = std::min(keptLo, (&kept[i].x)[axis]);
        EXPECT_NEAR(hi, keptHi, 1e-5f) << axis;
        EXPECT_NEAR(lo, keptLo, 1e-5f) << axis;
    }
    // The faces of the reduced hull: every original point lies inside each, within 0.01.
    btConvexHullComputer hull;
    hull.compute(&kept[0].x, 12, int(n), 0, 0);
    float worst = 0;
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        const btConvexHullComputer::Edge* e = &hull.edges[hull.faces[f]];
        const btVector3 a = hull.vertices[e->getSourceVertex()];
        const btVector3 b = hull.vertices[e->getTargetVertex()];
        const btVector3 c = hull.vertices[e->getNextEdgeOfFace()->getTargetVertex()];
        btVector3 normal = (b - a).cross(c - a);
        if (normal.length2() <= 0)
            continue;
        normal.normalize();
        if (normal.dot(a) < 0)
            normal = -normal;
        for (size_t i = 0; i < points.size(); i += 3)
            worst = std::max(worst, normal.dot(btVector3(points[i], points[i + 1], points[i + 2]) - a));
    }
    EXPECT_LE(worst, 0.02f);
    sdk->releaseConvexMesh(*mesh);
}

// A cooked hull stream made elsewhere: the valid cube's stream with its 8 points replaced by
// 70,000 on a unit sphere (the count patched to match). Reading it applies cooking's reduction,
// so 120 steps of two bodies of it on a floor take a hull's usual cost (about 100 ms a step when
// the points were kept as stored; the creations' hull of 70,000 points is not timed).
TEST_F(KitMeshTest, AStoredHullOfSeventyThousandPointsReadsToAtMost256Vertices)
{
    ByteStream valid;
    ASSERT_TRUE(NxCookConvexMesh(Points(kCubeCorners, 8), valid));
    const size_t header = 20; // magic, version, flags, vertex and triangle counts
    ASSERT_EQ(valid.bytes.size(), header + 8 * 12);
    NxU32 count = 0;
    std::memcpy(&count, &valid.bytes[12], 4);
    ASSERT_EQ(count, 8u);
    ByteStream patched;
    patched.bytes.assign(valid.bytes.begin(), valid.bytes.begin() + long(header));
    const NxU32 points = 70000;
    std::memcpy(&patched.bytes[12], &points, 4);
    std::mt19937 rng(11);
    std::normal_distribution<float> normal;
    for (NxU32 i = 0; i < points; ++i)
    {
        btVector3 v(normal(rng), normal(rng), normal(rng));
        v.normalize();
        const float p[3] = {v.x(), v.y(), v.z()};
        patched.put(p, sizeof p);
    }
    NxConvexMesh* hulls[2] = {};
    for (NxConvexMesh*& hull : hulls)
    {
        patched.at = 0;
        hull = sdk->createConvexMesh(patched);
        ASSERT_NE(hull, nullptr);
        EXPECT_LE(hull->getNbVertices(), 256u);
        EXPECT_GE(hull->getNbVertices(), 200u);
    }
    NxBoxShapeDesc ground;
    ground.dimensions = NxVec3(20, 1, 20);
    NxActor* floor = actor(At(0, -1, 0), ground, false);
    NxActor* bodies[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        NxConvexShapeDesc hs;
        hs.meshData = hulls[i];
        bodies[i] = actor(At(3.0f * i, 2 + 2.5f * i, 0), hs, true);
        ASSERT_NE(bodies[i], nullptr);
    }
    const auto start = std::chrono::steady_clock::now();
    step(120);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (NxActor* body : bodies)
        EXPECT_NEAR(body->getGlobalPosition().y, 1, 0.05f) << "the reduced ball rests on the floor";
    RecordProperty("steps_ms", int(seconds * 1000));
    RecordProperty("vertices", int(hulls[0]->getNbVertices()));
    EXPECT_LT(seconds, 1.0);
    for (NxActor* body : bodies)
        scene->releaseActor(*body);
    scene->releaseActor(*floor);
    for (NxConvexMesh* hull : hulls)
        EXPECT_TRUE(sdk->releaseConvexMesh(*hull));
}

// A 2 x 2 field with one raised corner (row 1, column 1): the ray at (row 0.6, column 0.2) lands
// on the raised triangle only when the cell splits from (0, 0) to (1, 1), the split bit 23 of
// sample 0 asks for. Rows run along local x, columns along z; hits report the sample material
// (bits 16-22) with the description's high bits above it; the hole material makes no holes.
struct FieldCase
{
    const char* name;
    NxU32 flags;  // the bits above the height in every sample
    NxMaterialIndex highBits;
    NxMaterialIndex holeMaterial;
    float expectedHeight;
    NxMaterialIndex expectedMaterial;
};

class KitHeightFieldAgreementTest : public KitMeshTest, public ::testing::WithParamInterface<FieldCase>
{
};

TEST_P(KitHeightFieldAgreementTest, CellDiagonalAxesAndMaterialFollowTheSamples)
{
    const FieldCase& c = GetParam();
    std::vector<NxU32> samples = {c.flags, c.flags, c.flags, c.flags | 4};
    NxHeightFieldDesc hd;
    hd.nbRows = hd.nbColumns = 2;
    hd.samples = samples.data();
    NxHeightField* field = sdk->createHeightField(hd);
    ASSERT_NE(field, nullptr);
    NxHeightFieldShapeDesc hs;
    hs.heightField = field;
    hs.rowScale = 10;
    hs.columnScale = 20;
    hs.materialIndexHighBits = c.highBits;
    hs.holeMaterial = c.holeMaterial;
    NxActor* ground = actor(At(100, 5, -50), hs, false);
    ASSERT_NE(ground, nullptr);
    NxRaycastHit hit;
    ASSERT_NE(scene->raycastClosestShape(NxRay(NxVec3(100 + 6, 50, -50 + 4), NxVec3(0, -1, 0)), NX_ALL_SHAPES, hit), nullptr);
    EXPECT_NEAR(hit.worldImpact.y, 5 + c.expectedHeight, 1e-4f);
    EXPECT_EQ(hit.materialIndex, c.expectedMaterial);
    scene->releaseActor(*ground);
    EXPECT_TRUE(sdk->releaseHeightField(*field));
}

INSTANTIATE_TEST_SUITE_P(
    Samples, KitHeightFieldAgreementTest,
    ::testing::Values(FieldCase{"SplitFromFirstToLastCorner", 1u << 23, 0, 0, 0.8f, 0},
                      FieldCase{"SplitAcross", 0, 0, 0, 0, 0},
                      FieldCase{"SampleMaterial", 1u << 23 | 3u << 16, 0, 0, 0.8f, 3},
                      FieldCase{"SampleMaterialWithHighBits", 1u << 23 | 5u << 16, 2, 0, 0.8f, 5 | 2 << 7},
                      // The kit has no holes: samples of the hole material still collide.
                      FieldCase{"SamplesOfTheHoleMaterial", 1u << 23 | 1u << 16, 0, 1, 0.8f, 1}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

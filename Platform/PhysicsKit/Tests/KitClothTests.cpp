#include "Platform/PhysicsKit/Tests/KitFixture.h"

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// A square sheet of n x n vertices, side metres wide, either hanging in the xy plane (top edge at
// y = side) or lying in the xz plane.
struct Sheet
{
    std::vector<NxVec3> points;
    std::vector<NxU16> triangles;
    Sheet(int n, float side, bool hanging, NxVec3 offset = NxVec3(0, 0, 0))
    {
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
            {
                float u = side * c / (n - 1), v = side * r / (n - 1);
                points.push_back(offset + (hanging ? NxVec3(u, v, 0) : NxVec3(u, 0, v)));
            }
        for (int r = 0; r + 1 < n; ++r)
            for (int c = 0; c + 1 < n; ++c)
            {
                NxU16 a = NxU16(r * n + c), b = NxU16(a + 1), d = NxU16(a + n), e = NxU16(d + 1);
                triangles.insert(triangles.end(), {a, b, d, b, e, d});
            }
    }
    NxClothMeshDesc desc(NxU32 flags = 0) const
    {
        NxClothMeshDesc d;
        d.numVertices = NxU32(points.size());
        d.numTriangles = NxU32(triangles.size() / 3);
        d.pointStrideBytes = sizeof(NxVec3);
        d.triangleStrideBytes = 3 * sizeof(NxU16);
        d.points = points.data();
        d.triangles = triangles.data();
        d.flags = NX_CLOTH_MESH_16_BIT_INDICES | flags;
        return d;
    }
};

class KitClothTest : public KitTest
{
protected:
    std::vector<NxClothMesh*> meshes;
    void TearDown() override
    {
        // Cloths go with their scenes; their meshes then return to the SDK.
        while (sdk->getNbScenes())
            sdk->releaseScene(*sdk->getScene(0));
        for (NxClothMesh* m : meshes)
            EXPECT_TRUE(sdk->releaseClothMesh(*m));
        KitTest::TearDown();
    }
    NxClothMesh* cook(const NxClothMeshDesc& d)
    {
        ByteStream s;
        EXPECT_TRUE(NxCookClothMesh(d, s));
        NxClothMesh* m = sdk->createClothMesh(s);
        EXPECT_NE(m, nullptr);
        meshes.push_back(m);
        return m;
    }
    NxClothDesc clothDesc(NxClothMesh* mesh)
    {
        NxClothDesc d;
        d.clothMesh = mesh;
        d.thickness = 0.02f;
        d.selfCollisionThickness = 0.02f;
        return d;
    }
    static std::vector<NxVec3> positions(const NxCloth& c)
    {
        std::vector<NxVec3> p(c.getNumberOfParticles());
        c.getPositions(p.data());
        return p;
    }
    // Every edge length of the sheet's triangles over its rest length: smallest and largest.
    static std::pair<float, float> edgeRatios(const Sheet& sheet, const std::vector<NxVec3>& p)
    {
        float lo = 1e9f, hi = 0;
        for (size_t t = 0; t < sheet.triangles.size(); t += 3)
            for (int k = 0; k < 3; ++k)
            {
                NxU16 a = sheet.triangles[t + k], b = sheet.triangles[t + (k + 1) % 3];
                float r = (p[a] - p[b]).magnitude() / (sheet.points[a] - sheet.points[b]).magnitude();
                lo = std::min(lo, r);
                hi = std::max(hi, r);
            }
        return {lo, hi};
    }
};

TEST_F(KitClothTest, PinnedSheetHangsWithItsEdgesNearTheirRestLength)
{
    Sheet sheet(21, 1, true);
    NxActor* bar = box(At(0.5f, 1, 0), NxVec3(0.6f, 0.01f, 0.05f), false);
    NxClothDesc d = clothDesc(cook(sheet.desc()));
    d.stretchingStiffness = 1;
    NxCloth* cloth = scene->createCloth(d);
    ASSERT_NE(cloth, nullptr);
    cloth->attachToShape(bar->getShapes()[0], 0);
    EXPECT_EQ(cloth->getNbAttachedParticles(), 21u);
    step(300, 1.0f / 60);
    auto p = positions(*cloth);
    auto ratios = edgeRatios(sheet, p);
    EXPECT_GE(ratios.first, 0.98f);
    EXPECT_LE(ratios.second, 1.15f);
    // It hangs: the bottom edge is about a metre below the bar, the top edge stays on it.
    EXPECT_NEAR(p[0].y, 0, 0.15f);
    EXPECT_FLOAT_EQ(p[20 * 21].y, 1);
}

TEST_F(KitClothTest, DroppedOnASphereRestsOutsideItWithinTheThickness)
{
    Sheet sheet(21, 1, false, NxVec3(-0.5f, 0.5f, -0.5f));
    sphere(At(0, 0, 0), 0.3f, false);
    box(At(0, -1, 0), NxVec3(5, 0.1f, 5), false); // a floor under it
    NxClothDesc d = clothDesc(cook(sheet.desc()));
    d.thickness = 0.03f;
    NxCloth* cloth = scene->createCloth(d);
    ASSERT_NE(cloth, nullptr);
    step(180, 1.0f / 60);
    auto p = positions(*cloth);
    float deepest = 0, highest = -1;
    for (const NxVec3& x : p)
    {
        deepest = std::max(deepest, 0.3f - x.magnitude());
        highest = std::max(highest, x.y);
    }
    EXPECT_LE(deepest, d.thickness);
    EXPECT_GT(highest, 0.25f); // draped over the sphere, not fallen through
}

TEST_F(KitClothTest, SelfCollisionKeepsAFoldedSheetInTwoLayers)
{
    // A strip folded over at z = 1: the lower layer at y = 0, the upper one 0.1 above, joined by
    // the fold row.
    const int n = 11;
    Sheet sheet(n, 1, false);
    std::vector<NxVec3> points;
    std::vector<NxU16> tris;
    const int rows = 2 * n - 1;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < n; ++c)
        {
            float x = float(c) / (n - 1);
            bool upper = r >= n;
            float z = upper ? float(rows - 1 - r) / (n - 1) : float(r) / (n - 1);
            float y = r == n - 1 ? 0.05f : (upper ? 0.1f : 0.0f);
            points.push_back(NxVec3(x, y + 0.05f, z));
        }
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < n; ++c)
        {
            NxU16 a = NxU16(r * n + c), b = NxU16(a + 1), d = NxU16(a + n), e = NxU16(d + 1);
            tris.insert(tris.end(), {a, b, d, b, e, d});
        }
    NxClothMeshDesc md;
    md.numVertices = NxU32(points.size());
    md.numTriangles = NxU32(tris.size() / 3);
    md.pointStrideBytes = sizeof(NxVec3);
    md.triangleStrideBytes = 6;
    md.points = points.data();
    md.triangles = tris.data();
    md.flags = NX_CLOTH_MESH_16_BIT_INDICES;
    box(At(0.5f, -0.5f, 0.5f), NxVec3(2, 0.5f, 2), false);
    for (bool self : {true, false})
    {
        NxClothDesc d = clothDesc(cook(md));
        d.selfCollisionThickness = 0.04f;
        if (self)
            d.flags |= NX_CLF_SELFCOLLISION;
        NxCloth* cloth = scene->createCloth(d);
        ASSERT_NE(cloth, nullptr);
        // Pressed together: the upper layer is pushed down hard.
        std::vector<NxVec3> v(points.size(), NxVec3(0, 0, 0));
        for (int r = n; r < rows; ++r)
            for (int c = 0; c < n; ++c)
                v[size_t(r * n + c)] = NxVec3(0, -2, 0);
        cloth->setVelocities(v.data());
        step(120, 1.0f / 60);
        auto p = positions(*cloth);
        int crossed = 0;
        for (int r = n; r < rows - 1; ++r)
            for (int c = 1; c + 1 < n; ++c)
            {
                const NxVec3& top = p[size_t(r * n + c)];
                const NxVec3& below = p[size_t((rows - 1 - r) * n + c)]; // the lower layer's vertex under it at rest
                crossed += top.y < below.y;
            }
        if (self)
            EXPECT_EQ(crossed, 0);
        scene->releaseCloth(*cloth);
    }
}

// One particle moved to a finite but enormous position: self-collision never converts an
// out-of-range cell, and the solver's overflow never reaches the positions read back.
class KitClothHugePoint : public KitClothTest, public ::testing::WithParamInterface<float>
{
};

TEST_P(KitClothHugePoint, StepsWithNoNonFinitePositionReadBack)
{
    Sheet sheet(6, 1, false);
    NxClothDesc d = clothDesc(cook(sheet.desc()));
    d.flags |= NX_CLF_SELFCOLLISION | NX_CLF_GRAVITY;
    NxCloth* cloth = scene->createCloth(d);
    ASSERT_NE(cloth, nullptr);
    std::vector<NxVec3> p = positions(*cloth);
    p[7] = NxVec3(GetParam(), 0.5f, GetParam());
    const int errors = output.errors;
    cloth->setPositions(p.data());
    EXPECT_EQ(errors, output.errors.load());
    for (int i = 0; i < 60; ++i)
    {
        step(1, 1.0f / 60);
        for (const NxVec3& q : positions(*cloth))
            ASSERT_TRUE(q.isFinite()) << "step " << i;
    }
    scene->releaseCloth(*cloth);
}

INSTANTIATE_TEST_SUITE_P(Kit, KitClothHugePoint, ::testing::Values(1e38f, -3.4e38f, 1e20f));

// A mesh placed so far out that its self-collision cells pass the integer range is refused.
TEST_F(KitClothTest, SelfCollisionRefusesAMeshBeyondTheCellRange)
{
    Sheet sheet(3, 1, false, NxVec3(1e38f, 0, 0));
    NxClothDesc d = clothDesc(cook(sheet.desc()));
    d.flags |= NX_CLF_SELFCOLLISION;
    const int errors = output.errors;
    EXPECT_EQ(nullptr, scene->createCloth(d));
    EXPECT_EQ(errors + 1, output.errors.load());
    // Without self-collision the same cloth has no cells and is made.
    d.flags &= ~NxU32(NX_CLF_SELFCOLLISION);
    NxCloth* cloth = scene->createCloth(d);
    ASSERT_NE(cloth, nullptr);
    scene->releaseCloth(*cloth);
}

TEST_F(KitClothTest, SceneGravityActsOnCloth)
{
    struct Case
    {
        NxVec3 gravity;
        bool useGravity;
        float expectedDrop; // after 0.5 s of free fall
    } cases[] = {
        {NxVec3(0, -9.81f, 0), true, 0.5f * 9.81f * 0.25f},
        {NxVec3(0, -4.905f, 0), true, 0.5f * 4.905f * 0.25f},
        {NxVec3(0, -9.81f, 0), false, 0},
    };
    for (const Case& c : cases)
    {
        NxScene* s = makeScene(NxVec3(0, -9.81f, 0));
        s->setGravity(c.gravity);
        Sheet sheet(5, 1, false, NxVec3(0, 10, 0));
        NxClothDesc d = clothDesc(cook(sheet.desc()));
        d.flags = c.useGravity ? NX_CLF_GRAVITY : 0;
        NxCloth* cloth = s->createCloth(d);
        ASSERT_NE(cloth, nullptr);
        for (int i = 0; i < 50; ++i)
        {
            s->simulate(0.01f);
            s->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
        float drop = 10 - positions(*cloth)[12].y;
        EXPECT_NEAR(drop, c.expectedDrop, 0.03f * 1.22f + 1e-4f) << c.gravity.y << " " << c.useGravity;
    }
}

TEST_F(KitClothTest, CollisionGroupsDecideWhetherClothRestsOnAShape)
{
    for (bool collide : {true, false})
    {
        NxScene* s = makeScene(NxVec3(0, -9.81f, 0));
        s->setGroupCollisionFlag(3, 5, collide);
        box(At(0.5f, 0, 0.5f), NxVec3(2, 0.1f, 2), false, 0, 5, 0, nullptr, s);
        Sheet sheet(9, 1, false, NxVec3(0, 0.5f, 0));
        NxClothDesc d = clothDesc(cook(sheet.desc()));
        d.collisionGroup = 3;
        NxCloth* cloth = s->createCloth(d);
        for (int i = 0; i < 90; ++i)
        {
            s->simulate(1.0f / 60);
            s->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
        float y = positions(*cloth)[40].y;
        if (collide)
            EXPECT_GT(y, 0.05f);
        else
            EXPECT_LT(y, -0.5f);
        // The collision-off flag lets it through as well.
        if (collide)
        {
            cloth->setFlags(cloth->getFlags() | NX_CLF_DISABLE_COLLISION);
            for (int i = 0; i < 60; ++i)
            {
                s->simulate(1.0f / 60);
                s->fetchResults(NX_RIGID_BODY_FINISHED, true);
            }
            EXPECT_LT(positions(*cloth)[40].y, -0.5f);
        }
    }
}

TEST_F(KitClothTest, OneWayClothDoesNotHoldABodyAndTwoWayClothDoes)
{
    for (bool twoWay : {true, false})
    {
        NxScene* s = makeScene(NxVec3(0, -9.81f, 0));
        // A trampoline: a sheet pinned along two opposite edges by static bars.
        Sheet sheet(17, 2, false, NxVec3(-1, 0, -1));
        NxActor* left = box(At(-1, 0, 0), NxVec3(0.02f, 0.05f, 1.2f), false, 0, 0, 0, nullptr, s);
        NxActor* right = box(At(1, 0, 0), NxVec3(0.02f, 0.05f, 1.2f), false, 0, 0, 0, nullptr, s);
        NxClothDesc d = clothDesc(cook(sheet.desc()));
        d.thickness = 0.05f;
        if (twoWay)
            d.flags |= NX_CLF_COLLISION_TWOWAY;
        NxCloth* cloth = s->createCloth(d);
        cloth->attachToShape(left->getShapes()[0], 0);
        cloth->attachToShape(right->getShapes()[0], 0);
        NxBodyDesc body;
        body.mass = 0.05f;
        NxActor* ball = box(At(0, 0.4f, 0), NxVec3(0.15f, 0.15f, 0.15f), true, 0, 0, 0, &body, s);
        for (int i = 0; i < 90; ++i)
        {
            s->simulate(1.0f / 60);
            s->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
        float y = ball->getGlobalPosition().y;
        if (twoWay)
            EXPECT_GT(y, -0.8f);
        else
            EXPECT_LT(y, -2.0f); // fell straight through
    }
}

TEST_F(KitClothTest, AttachedClothFollowsAKinematicBoxAndSurvivesItsRelease)
{
    Sheet sheet(11, 1, true);
    NxBodyDesc body;
    body.flags |= NX_BF_KINEMATIC;
    NxActor* bar = box(At(0.5f, 1, 0), NxVec3(0.6f, 0.02f, 0.05f), true, 0, 0, 0, &body);
    NxClothDesc d = clothDesc(cook(sheet.desc()));
    NxCloth* cloth = scene->createCloth(d);
    cloth->attachToShape(bar->getShapes()[0], NX_CLOTH_ATTACHMENT_TWOWAY);
    ASSERT_EQ(cloth->getNbAttachedParticles(), 11u);
    for (int i = 1; i <= 60; ++i)
    {
        bar->moveGlobalPosition(NxVec3(0.5f + i * 0.02f, 1, 0));
        step(1, 1.0f / 60);
    }
    auto p = positions(*cloth);
    EXPECT_NEAR(p[10 * 11 + 5].x, 0.5f + 1.2f, 0.02f); // the top edge went along
    scene->releaseActor(*bar);
    EXPECT_EQ(cloth->getNbAttachedParticles(), 0u);
    step(30, 1.0f / 60);
    p = positions(*cloth);
    for (const NxVec3& x : p)
        ASSERT_TRUE(x.isFinite());
    EXPECT_LT(p[10 * 11 + 5].y, 0.9f); // free of the anchor, it falls
}

TEST_F(KitClothTest, PulledPastItsTearFactorTheClothTearsIntoNewVertices)
{
    Sheet sheet(9, 1, true);
    NxActor* bar = box(At(0.5f, 1, 0), NxVec3(0.6f, 0.01f, 0.05f), false);
    NxClothDesc d = clothDesc(cook(sheet.desc(NX_CLOTH_MESH_TEARABLE)));
    d.flags |= NX_CLF_TEARABLE;
    d.tearFactor = 1.3f;
    std::vector<NxVec3> pos(162), nrm(162);
    std::vector<NxU16> idx(2 * sheet.triangles.size()), parents(162);
    NxU32 nv = 0, ni = 0, np = 0;
    NxMeshData& m = d.meshData;
    m.verticesPosBegin = pos.data();
    m.verticesNormalBegin = nrm.data();
    m.verticesPosByteStride = m.verticesNormalByteStride = 12;
    m.maxVertices = 162;
    m.numVerticesPtr = &nv;
    m.indicesBegin = idx.data();
    m.indicesByteStride = 2;
    m.maxIndices = NxU32(idx.size());
    m.numIndicesPtr = &ni;
    m.parentIndicesBegin = parents.data();
    m.parentIndicesByteStride = 2;
    m.maxParentIndices = 162;
    m.numParentIndicesPtr = &np;
    m.flags = NX_MDF_16_BIT_INDICES;
    NxCloth* cloth = scene->createCloth(d);
    cloth->attachToShape(bar->getShapes()[0], 0);
    step(1, 1.0f / 60);
    EXPECT_EQ(nv, 81u);
    EXPECT_EQ(ni, NxU32(sheet.triangles.size()));
    for (int i = 0; i < 30; ++i)
    {
        cloth->addForceAtVertex(NxVec3(0, -200, 0), 4, NX_FORCE);
        step(1, 1.0f / 60);
    }
    EXPECT_GT(nv, 81u);
    EXPECT_EQ(cloth->getNumberOfParticles(), nv);
    EXPECT_EQ(np, nv);
    for (NxU32 i = 0; i < ni; ++i)
        ASSERT_LT(idx[i], nv);
    for (NxU32 i = 81; i < nv; ++i)
        EXPECT_LT(parents[i], i);
    for (NxU32 i = 0; i < 81; ++i)
        EXPECT_EQ(parents[i], i);
}

TEST_F(KitClothTest, ConstrainCoefficientsHoldParticlesToTheirSkinnedPositions)
{
    Sheet sheet(6, 1, true);
    NxClothDesc d = clothDesc(cook(sheet.desc()));
    NxCloth* cloth = scene->createCloth(d);
    const NxU32 n = cloth->getNumberOfParticles();
    std::vector<NxVec3> target(sheet.points), normals(n, NxVec3(0, 0, 1));
    for (NxVec3& t : target)
        t += NxVec3(0.3f, 0, 0);
    cloth->setConstrainPositions(target.data());
    cloth->setConstrainNormals(normals.data());
    for (float maxDistance : {0.0f, 0.05f})
    {
        std::vector<NxClothConstrainCoefficients> c(n);
        for (auto& k : c)
        {
            k.maxDistance = maxDistance;
            k.collisionSphereRadius = 0.5f;
        }
        cloth->setConstrainCoefficients(c.data());
        step(60, 1.0f / 60);
        auto p = positions(*cloth);
        for (NxU32 i = 0; i < n; ++i)
        {
            float off = (p[i] - target[i]).magnitude();
            if (maxDistance == 0)
                ASSERT_LE(off, 1e-6f) << i;
            else
            {
                ASSERT_LE(off, maxDistance + 1e-5f) << i;
                // The backstop sphere's surface touches the target from behind: nothing behind it.
                NxVec3 backstop = target[i] - NxVec3(0, 0, 0.5f);
                ASSERT_GE((p[i] - backstop).magnitude(), 0.5f - 1e-5f) << i;
            }
        }
    }
}

TEST_F(KitClothTest, PressureInflatesAClosedMesh)
{
    // A closed box of 8 corners and 12 triangles, wound outwards.
    std::vector<NxVec3> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back(NxVec3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f) + NxVec3(0, 5, 0));
    std::vector<NxU16> tris = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                               2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    NxClothMeshDesc md;
    md.numVertices = 8;
    md.numTriangles = 12;
    md.pointStrideBytes = 12;
    md.triangleStrideBytes = 6;
    md.points = corners.data();
    md.triangles = tris.data();
    md.flags = NX_CLOTH_MESH_16_BIT_INDICES;
    auto volume = [&](float pressure) {
        NxScene* s = makeScene(NxVec3(0, 0, 0));
        NxClothDesc d = clothDesc(cook(md));
        d.stretchingStiffness = 0.05f;
        d.pressure = pressure;
        d.flags = pressure > 0 ? NX_CLF_PRESSURE : 0;
        NxCloth* cloth = s->createCloth(d);
        for (int i = 0; i < 60; ++i)
        {
            s->simulate(1.0f / 60);
            s->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
        auto p = positions(*cloth);
        float v = 0;
        for (size_t t = 0; t < tris.size(); t += 3)
            v += p[tris[t]].dot(p[tris[t + 1]].cross(p[tris[t + 2]])) / 6;
        return v;
    };
    // An open sheet encloses no volume: pressure leaves it finite (Bullet's own divides by 0).
    {
        Sheet sheet(5, 1, true);
        NxClothDesc d = clothDesc(cook(sheet.desc()));
        d.flags |= NX_CLF_PRESSURE;
        NxCloth* cloth = scene->createCloth(d);
        step(10, 1.0f / 60);
        for (const NxVec3& x : positions(*cloth))
            ASSERT_TRUE(x.isFinite());
    }
    const float inflated = volume(2), plain = volume(0);
    EXPECT_NEAR(plain, 1, 1e-4f);
    EXPECT_GT(inflated, plain * 1.005f); // Bullet's pressure against stiff links: about 1%
}

TEST_F(KitClothTest, TwoIdenticalScenesGiveBitIdenticalCloth)
{
    std::vector<NxVec3> results[2];
    for (auto& r : results)
    {
        NxScene* s = makeScene(NxVec3(0, -9.81f, 0));
        NxActor* bar = box(At(0.5f, 1, 0), NxVec3(0.6f, 0.01f, 0.05f), false, 0, 0, 0, nullptr, s);
        sphere(At(0.5f, 0.3f, 0.3f), 0.2f, false);
        Sheet sheet(16, 1, true);
        NxClothDesc d = clothDesc(cook(sheet.desc()));
        d.windAcceleration = NxVec3(0, 0, 3);
        d.flags |= NX_CLF_BENDING | NX_CLF_DAMPING;
        NxCloth* cloth = s->createCloth(d);
        cloth->attachToShape(bar->getShapes()[0], 0);
        for (int i = 0; i < 120; ++i)
        {
            s->simulate(1.0f / 60);
            s->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
        r = positions(*cloth);
    }
    ASSERT_EQ(results[0].size(), results[1].size());
    EXPECT_EQ(std::memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(NxVec3)), 0);
}

TEST_F(KitClothTest, InvalidDescriptionsAndMeshesAreRefused)
{
    Sheet sheet(3, 1, false);
    NxClothMesh* plain = cook(sheet.desc());
    struct Case
    {
        const char* what;
        void (*spoil)(NxClothDesc&);
    } cases[] = {
        {"no mesh", [](NxClothDesc& d) { d.clothMesh = nullptr; }},
        {"zero thickness", [](NxClothDesc& d) { d.thickness = 0; }},
        {"NaN stiffness", [](NxClothDesc& d) { d.stretchingStiffness = NAN; }},
        {"zero density", [](NxClothDesc& d) { d.density = 0; }},
        {"bending above 1", [](NxClothDesc& d) { d.bendingStiffness = 1.5f; }},
        {"tearable on a plain mesh", [](NxClothDesc& d) { d.flags |= NX_CLF_TEARABLE; }},
        {"group 32", [](NxClothDesc& d) { d.collisionGroup = 32; }},
        {"no iterations", [](NxClothDesc& d) { d.solverIterations = 0; }},
    };
    for (const Case& c : cases)
    {
        NxClothDesc d = clothDesc(plain);
        c.spoil(d);
        int before = output.errors;
        EXPECT_EQ(scene->createCloth(d), nullptr) << c.what;
        EXPECT_EQ(output.errors, before + 1) << c.what;
    }
    EXPECT_EQ(scene->getNbCloths(), 0u);
    NxCloth* cloth = scene->createCloth(clothDesc(plain));
    ASSERT_NE(cloth, nullptr);
    EXPECT_FALSE(sdk->releaseClothMesh(*plain)); // in use
    scene->releaseCloth(*cloth);
    NxClothMeshDesc bad = sheet.desc();
    bad.numVertices = 2; // indices beyond it
    ByteStream s;
    EXPECT_FALSE(NxCookClothMesh(bad, s));
}

TEST(KitClothFuzz, DamagedClothStreamsGiveNullOrAValidMesh)
{
    CountingAllocator allocator;
    CountingOutput output;
    NxPhysicsSDK* sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &allocator, &output);
    ASSERT_NE(sdk, nullptr);
    Sheet sheet(4, 1, false);
    ByteStream base;
    ASSERT_TRUE(NxCookClothMesh(sheet.desc(NX_CLOTH_MESH_TEARABLE), base));
    std::mt19937 rng(154);
    int made = 0;
    for (int i = 0; i < 100000; ++i)
    {
        ByteStream s;
        s.bytes = base.bytes;
        switch (i % 4)
        {
        case 0: s.bytes.resize(rng() % (s.bytes.size() + 1)); break;
        case 1:
            for (int k = 0, n = 1 + rng() % 4; k < n; ++k)
                s.bytes[rng() % s.bytes.size()] ^= uint8_t(1u << (rng() % 8));
            break;
        case 2:
        {
            uint32_t word = uint32_t(rng()) >> (rng() % 32);
            std::memcpy(&s.bytes[12 + 4 * (rng() % 2)], &word, 4);
            break;
        }
        default:
            for (size_t k = 20; k < s.bytes.size(); ++k)
                s.bytes[k] = uint8_t(rng());
            break;
        }
        if (NxClothMesh* m = sdk->createClothMesh(s))
        {
            for (NxU32 k = 0; k < m->getNbTriangles() * 3; ++k)
                ASSERT_LT(m->getTriangles()[k], m->getNbVertices());
            for (NxU32 k = 0; k < m->getNbVertices(); ++k)
                ASSERT_TRUE(m->getPoints()[k].isFinite());
            ASSERT_TRUE(sdk->releaseClothMesh(*m));
            ++made;
        }
    }
    EXPECT_GT(made, 0);
    EXPECT_EQ(sdk->getNbClothMeshes(), 0u);
    sdk->release();
    EXPECT_EQ(allocator.live.load(), 0);
}
} // namespace

#include "Runtime/Physics/Tests/RigidbodyTestSupport.h"

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Components/BuiltinPrimitives.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Renderers/MeshFilter.h"

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <thread>

namespace
{
// A readable mesh: a grid of cells x cells squares, 10 x 10 about the origin in the xz plane,
// facing up, with the UV of each vertex its grid position.
Mesh* MakeGrid(int cells, float bump = 0)
{
    Mesh* mesh = Mesh::ConstructComplete(kMemBaseObject);
    std::vector<Vector3f> p;
    std::vector<Vector2f> uv;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
        {
            const float px = -5 + 10.0f * x / cells, pz = -5 + 10.0f * z / cells;
            p.emplace_back(px, bump * std::sin(px) * std::cos(pz), pz);
            uv.emplace_back(float(x) / cells, float(z) / cells);
        }
    std::vector<uint32_t> t;
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x)
        {
            uint32_t a = z * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
            t.insert(t.end(), {a, c, b, b, c, d});
        }
    mesh->SetVertices(p.data(), p.size());
    mesh->SetUv(0, uv.data(), uv.size());
    mesh->SetIndices(t.data(), t.size(), 0, 0);
    return mesh;
}

Mesh* MakeMesh(const std::vector<Vector3f>& p, const std::vector<uint32_t>& t, int topology = 0)
{
    Mesh* mesh = Mesh::ConstructComplete(kMemBaseObject);
    mesh->SetVertices(p.data(), p.size());
    mesh->SetIndices(t.data(), t.size(), 0, topology);
    return mesh;
}

void DestroyMesh(Mesh* mesh) { DestroyObjectImmediateWithRules(mesh, true); }

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

bool Logged(const LogRecorder& log, const std::string& text)
{
    for (const LogRecorder::Entry& e : log.Entries())
        if (e.message.find(text) != std::string::npos)
            return true;
    return false;
}
} // namespace

// ---- MemoryStream --------------------------------------------------------------------------

TEST(MemoryStreamTest, GrowsBy4096OrTwiceTheStoreAndReadsOnlyWhatWasWritten)
{
    MemoryStream s(0);
    s.storeByte(7);
    EXPECT_EQ(s.GetCapacity(), 4096u);
    std::vector<uint8_t> big(5000, 3);
    s.storeBuffer(big.data(), NxU32(big.size()));
    EXPECT_EQ(s.GetCapacity(), 4096u + 10000u);
    s.storeDword(0xdeadbeef).storeFloat(1.5f).storeDouble(2.25).storeWord(9);
    EXPECT_EQ(s.GetLength(), 1u + 5000 + 4 + 4 + 8 + 2);
    EXPECT_EQ(s.readByte(), 7);
    std::vector<uint8_t> back(5000);
    s.readBuffer(back.data(), 5000);
    EXPECT_EQ(back, big);
    EXPECT_EQ(s.readDword(), 0xdeadbeefu);
    EXPECT_EQ(s.readFloat(), 1.5f);
    EXPECT_EQ(s.readDouble(), 2.25);
    EXPECT_EQ(s.readWord(), 9);
    EXPECT_FALSE(s.readFailed());
    // The capacity's tail was never written: a read there answers zeros and a failure.
    EXPECT_EQ(s.bytesLeft(), 0u);
    EXPECT_EQ(s.readDword(), 0u);
    EXPECT_TRUE(s.readFailed());
    const uint8_t bytes[3] = {1, 2, 3};
    MemoryStream reader(bytes, 3);
    EXPECT_EQ(reader.readWord(), uint16_t(1 | 2 << 8));
    EXPECT_EQ(reader.readWord(), 0);
    EXPECT_EQ(reader.readByte(), 3) << "a failed read keeps the position";
}

// ---- WeldVertices --------------------------------------------------------------------------

struct WeldCase
{
    const char* name;
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices;
    bool merged;
    std::vector<uint16_t> remap;
    std::vector<uint16_t> weldedIndices;
};

class WeldVerticesTest : public ::testing::TestWithParam<WeldCase>
{
};

TEST_P(WeldVerticesTest, MergesBitIdenticalPositions)
{
    const WeldCase& c = GetParam();
    DynamicArray<Vector3f> p;
    p.assign(c.positions.data(), c.positions.data() + c.positions.size());
    DynamicArray<uint16_t> i, remap;
    i.assign(c.indices.data(), c.indices.data() + c.indices.size());
    EXPECT_EQ(WeldVertices(p, i, remap), c.merged);
    EXPECT_EQ(std::vector<uint16_t>(remap.begin(), remap.end()), c.remap);
    EXPECT_EQ(std::vector<uint16_t>(i.begin(), i.end()), c.weldedIndices);
    // Kept vertices in first-appearance order.
    size_t kept = 0;
    for (size_t v = 0; v < c.positions.size(); ++v)
        if (c.remap[v] == kept)
        {
            ASSERT_LT(kept, p.size());
            EXPECT_EQ(std::memcmp(&p[kept], &c.positions[v], sizeof(Vector3f)), 0);
            ++kept;
        }
    EXPECT_EQ(kept, p.size());
}

const float kWeldNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, WeldVerticesTest,
    ::testing::Values(
        // Same corner, split for normals or UVs.
        WeldCase{"Duplicates", {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 4, 2, 4, 3}, true,
                 {0, 1, 0, 1, 2}, {0, 1, 2, 0, 2, 1}},
        WeldCase{"NoDuplicatesKeepOrder", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, false, {0, 1, 2}, {0, 1, 2}},
        WeldCase{"NaNNeverMerges", {{kWeldNaN, 0, 0}, {kWeldNaN, 0, 0}, {0, 1, 0}}, {0, 1, 2}, false, {0, 1, 2}, {0, 1, 2}},
        WeldCase{"SignedZerosStayApart", {{0.0f, 0, 0}, {-0.0f, 0, 0}, {0.0f, 0, 0}}, {0, 1, 2}, true, {0, 1, 0}, {0, 1, 0}},
        WeldCase{"FirstAppearanceOrder", {{5, 5, 5}, {1, 1, 1}, {5, 5, 5}, {2, 2, 2}, {1, 1, 1}}, {4, 3, 2, 1, 0}, true,
                 {0, 1, 0, 2, 1}, {1, 2, 0, 1, 0}},
        WeldCase{"Empty", {}, {}, false, {}, {}}),
    [](const ::testing::TestParamInfo<WeldCase>& info) { return std::string(info.param.name); });

TEST(WeldVerticesLargeTest, RemapOf60000VerticesHalfDuplicatesMatchesAMapOverBitPatterns)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-100, 100);
    std::vector<Vector3f> source;
    for (int i = 0; i < 30000; ++i)
        source.emplace_back(u(rng), u(rng), u(rng));
    std::vector<Vector3f> all = source;
    for (int i = 0; i < 30000; ++i)
        all.push_back(source[rng() % source.size()]);
    std::shuffle(all.begin(), all.end(), rng);
    DynamicArray<Vector3f> p;
    p.assign(all.data(), all.data() + all.size());
    DynamicArray<uint16_t> indices, remap;
    for (int i = 0; i < 60000; ++i)
        indices.push_back(uint16_t(i));
    ASSERT_TRUE(WeldVertices(p, indices, remap));
    std::map<std::array<uint32_t, 3>, uint16_t> seen;
    for (size_t i = 0; i < all.size(); ++i)
    {
        std::array<uint32_t, 3> key;
        std::memcpy(key.data(), &all[i], 12);
        auto it = seen.emplace(key, uint16_t(seen.size())).first;
        ASSERT_EQ(remap[i], it->second) << i;
        ASSERT_EQ(indices[i], it->second);
    }
    EXPECT_EQ(p.size(), seen.size());
}

// ---- Extraction and cooking ----------------------------------------------------------------

class MeshCookingTest : public RigidbodyTest
{
protected:
    void TearDown() override
    {
        for (Mesh* m : m_Meshes)
            DestroyMesh(m);
        m_Meshes.clear();
        RigidbodyTest::TearDown();
    }
    Mesh* Keep(Mesh* m)
    {
        m_Meshes.push_back(m);
        return m;
    }
    MeshCollider* MeshColliderAt(Mesh* mesh, const Vector3f& position, const char* name = "MeshFloor")
    {
        GameObject* go = Make("MeshCollider", position, name);
        MeshCollider* c = ColliderOf<MeshCollider>(go);
        c->SetSharedMesh(mesh);
        return c;
    }
    std::vector<Mesh*> m_Meshes;
};

TEST_F(MeshCookingTest, StripsExpandWithoutDegenerateTrianglesAndOtherTopologiesAreRefused)
{
    const std::vector<Vector3f> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}};
    Mesh* strip = Keep(MakeMesh(p, {0, 1, 2, 3, 3, 4}, 1));
    DynamicArray<Vector3f> pos;
    DynamicArray<uint16_t> idx, remap;
    ASSERT_TRUE(ExtractCollisionData(*strip, pos, idx, remap));
    ASSERT_EQ(idx.size() % 3, 0u);
    for (size_t t = 0; t < idx.size(); t += 3)
        EXPECT_TRUE(idx[t] != idx[t + 1] && idx[t + 1] != idx[t + 2] && idx[t] != idx[t + 2]) << t;
    EXPECT_EQ(idx.size(), 3u * 2) << "strip 0 1 2 3 3 4: two triangles and two degenerate ones";

    for (int topology : {3, 5})
    {
        Mesh* lines = Keep(MakeMesh(p, {0, 1, 1, 2}, topology));
        LogRecorder log;
        EXPECT_FALSE(ExtractCollisionData(*lines, pos, idx, remap));
        EXPECT_TRUE(Logged(log, "Failed to extract collision data: non-triangle mesh.")) << topology;
        MeshCollider* c = MeshColliderAt(lines, Vector3f(0, 0, 0));
        EXPECT_EQ(c->GetShape(), nullptr);
    }
    Mesh* hidden = Keep(MakeMesh(p, {0, 1, 2}));
    hidden->SetIsReadable(false);
    LogRecorder log;
    EXPECT_FALSE(ExtractCollisionData(*hidden, pos, idx, remap));
    EXPECT_TRUE(Logged(log, "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible"));
}

TEST_F(MeshCookingTest, FailedCookGivesNoStreamAndOneTriangleCooksAsTwo)
{
    Mesh* lines = Keep(MakeMesh({{0, 0, 0}, {1, 0, 0}}, {0, 1}, 3));
    {
        LogRecorder quiet;
        EXPECT_EQ(CookNxMeshToNewStream(*lines, false), nullptr);
    }
    Mesh* one = Keep(MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2, 1}));
    NxTriangleMesh* kit = static_cast<NxTriangleMesh*>(CookAndCreateNxMesh(*one, false, Identity(), 0));
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->getNbTriangles(), 2u);
    EXPECT_EQ(std::memcmp(kit->getTriangles(), kit->getTriangles() + 3, 12), 0);
    GetPhysicsSDK()->releaseTriangleMesh(*kit);
}

TEST_F(MeshCookingTest, RaysReportTheSourceFaceAndUVsThroughTheTexCoord)
{
    Mesh* grid = Keep(MakeGrid(6, 0.3f));
    MeshCollider* c = MeshColliderAt(grid, Vector3f(0, 0, 0));
    ASSERT_NE(c->GetShape(), nullptr);
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> u(-4.5f, 4.5f);
    for (int i = 0; i < 100; ++i)
    {
        const float x = u(rng), z = u(rng);
        RaycastHit hit;
        ASSERT_EQ(RayHit(Vector3f(x, 5, z), Vector3f(0, -1, 0), 0xFFFFFFFFu, &hit), c) << i;
        const Vector2f uv = CalculateRaycastTexCoord(c, hit.barycentric, hit.point, int(hit.faceID), 0);
        EXPECT_NEAR(uv.x, (x + 5) / 10, 1e-4f) << i;
        EXPECT_NEAR(uv.y, (z + 5) / 10, 1e-4f) << i;
        // No second set: set 1 falls back to the first.
        const Vector2f uv1 = CalculateRaycastTexCoord(c, hit.barycentric, hit.point, int(hit.faceID), 1);
        EXPECT_EQ(uv1.x, uv.x);
        EXPECT_EQ(uv1.y, uv.y);
    }
}

TEST_F(MeshCookingTest, MirroringScaleFlipsTheWindingOfAPrivateCook)
{
    Mesh* one = Keep(MakeGrid(1));
    for (float sx : {1.0f, -1.0f})
    {
        MeshCollider* c = MeshColliderAt(one, Vector3f(0, 0, 0));
        TransformOf(c->GetGameObjectPtr()).SetLocalScale(Vector3f(sx * 2, 1, 1));
        ASSERT_NE(c->GetShape(), nullptr);
        EXPECT_FALSE(c->UsesSharedMesh());
        RaycastHit hit;
        ASSERT_EQ(RayHit(Vector3f(0.3f, 5, 0.2f), Vector3f(0, -1, 0), 0xFFFFFFFFu, &hit), c) << sx;
        EXPECT_GT(hit.normal.y, 0.99f) << "the normal points back at the ray, scale x " << sx;
        DestroyGameObjectHierarchy(*c->GetGameObjectPtr());
    }
}

// ---- Mesh collider ---------------------------------------------------------------------------

TEST_F(MeshCookingTest, UnscaledCollidersShareTheMeshScaledOnesCookPrivatelyAndReleaseWithTheShape)
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    const NxU32 before = sdk->getNbTriangleMeshes();
    Mesh* grid = MakeGrid(4);
    MeshCollider* a = MeshColliderAt(grid, Vector3f(0, 0, 0));
    MeshCollider* b = MeshColliderAt(grid, Vector3f(20, 0, 0));
    EXPECT_TRUE(a->UsesSharedMesh());
    EXPECT_EQ(sdk->getNbTriangleMeshes(), before + 1) << "one shared kit mesh";
    TransformOf(b->GetGameObjectPtr()).SetLocalScale(Vector3f(2, 1, 1));
    EXPECT_FALSE(b->UsesSharedMesh());
    EXPECT_EQ(sdk->getNbTriangleMeshes(), before + 2);
    EXPECT_EQ(RayHit(Vector3f(20 + 4, 5, 0), Vector3f(0, -1, 0)), b);
    EXPECT_EQ(RayHit(Vector3f(20 + 9, 5, 0), Vector3f(0, -1, 0)), b) << "the scale is baked in";
    b->ReleaseShape();
    EXPECT_EQ(sdk->getNbTriangleMeshes(), before + 1);
    b->SetConvex(true);
    EXPECT_EQ(b->GetShape(), nullptr) << "no live shape: stored only";
    // Deleting the mesh releases every user's shape, then the shared kit mesh.
    DestroyMesh(grid);
    EXPECT_EQ(a->GetShape(), nullptr);
    EXPECT_EQ(sdk->getNbTriangleMeshes(), before);
}

TEST_F(MeshCookingTest, SharedMeshOnADisabledColliderBuildsConvexAndSmoothRebuild)
{
    Mesh* grid = Keep(MakeGrid(2, 0.5f));
    GameObject* go = Make("MeshCollider", Vector3f(0, 0, 0));
    MeshCollider* c = ColliderOf<MeshCollider>(go);
    c->SetEnabled(false);
    c->SetSharedMesh(grid);
    ASSERT_NE(c->GetShape(), nullptr);
    EXPECT_EQ(c->GetShape()->getType(), NX_SHAPE_MESH);
    c->SetConvex(true);
    ASSERT_NE(c->GetShape(), nullptr);
    EXPECT_EQ(c->GetShape()->getType(), NX_SHAPE_CONVEX);
    c->SetSmoothSphereCollisions(true);
    ASSERT_NE(c->GetShape(), nullptr);
    EXPECT_EQ(c->GetShape()->isConvexMesh()->getMeshFlags(), NxU32(NX_MESH_SMOOTH_SPHERE_COLLISIONS));
}

TEST_F(MeshCookingTest, ConvexBodyFallsOntoATriangleMeshFloorNonConvexBodyIsRefused)
{
    Mesh* floorMesh = Keep(MakeGrid(8));
    MeshColliderAt(floorMesh, Vector3f(0, 0, 0));
    Mesh* cube = Keep(MakeMesh({{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                                {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},
                               {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5}));
    GameObject* body = Make(nullptr, Vector3f(0, 3, 0), "Falling");
    AddRigidbody(body);
    std::string error;
    MeshCollider* hull = static_cast<MeshCollider*>(AddComponentToGameObjectByName(*body, "MeshCollider", error));
    {
        LogRecorder log;
        hull->SetSharedMesh(cube);
        EXPECT_EQ(hull->GetShape(), nullptr) << "a simulated body takes no triangle mesh";
        EXPECT_TRUE(Logged(log, "static or kinematic"));
    }
    hull->SetConvex(true);
    EXPECT_EQ(hull->GetShape(), nullptr) << "no live shape: stored only";
    DestroyGameObjectHierarchy(*body);
    body = Make(nullptr, Vector3f(0, 3, 0), "Falling");
    AddRigidbody(body);
    hull = static_cast<MeshCollider*>(AddComponentToGameObjectByName(*body, "MeshCollider", error));
    hull->SetConvex(true);
    hull->SetSharedMesh(cube);
    ASSERT_NE(hull->GetShape(), nullptr);
    Frames(150);
    EXPECT_NEAR(TransformOf(body).GetPosition().y, 0.5f, 0.06f);
}

TEST_F(MeshCookingTest, PreCookedStreamsGiveTheHitsOfAMeshCookedOnFirstUse)
{
    Mesh* loaded = Keep(MakeGrid(5, 0.4f));
    Mesh* fresh = Keep(MakeGrid(5, 0.4f));
    loaded->SetMeshUsageFlags(0x4);
    std::thread loader([&] { loaded->GetCollisionData().CookOnLoadingThread(*loaded); });
    Frames(5); // the main thread steps meanwhile
    loader.join();
    loaded->GetCollisionData().AfterLoad(0x2);
    ASSERT_NE(loaded->GetCollisionData().GetTriangles(), nullptr);
    MeshCollider* a = MeshColliderAt(loaded, Vector3f(0, 0, 0));
    MeshCollider* b = MeshColliderAt(fresh, Vector3f(0, 0, 0));
    b->GetGameObjectPtr()->SetLayer(1);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-4.5f, 4.5f);
    for (int i = 0; i < 50; ++i)
    {
        const Vector3f o(u(rng), 5, u(rng));
        RaycastHit ha, hb;
        ASSERT_EQ(RayHit(o, Vector3f(0, -1, 0), 1u << 0, &ha), a);
        ASSERT_EQ(RayHit(o, Vector3f(0, -1, 0), 1u << 1, &hb), b);
        EXPECT_EQ(ha.distance, hb.distance);
        EXPECT_EQ(ha.faceID, hb.faceID);
    }
}

TEST_F(MeshCookingTest, ModuleAnswersStreamsAndReleasesThroughTheKit)
{
    IPhysics* module = GetPhysicsModule();
    ASSERT_NE(module, nullptr);
    module->DeleteStream(nullptr);
    Mesh* grid = Keep(MakeGrid(3));
    EXPECT_EQ(module->CookNxMeshToNewStream(grid, 1), nullptr) << "a flat grid has no hull";
    void* stream = module->CookNxMeshToNewStream(grid, 0);
    ASSERT_NE(stream, nullptr);
    void* fromStream = module->CreateNxMeshFromStream(0, stream);
    module->DeleteStream(stream);
    ASSERT_NE(fromStream, nullptr);
    module->ReleaseNxTriangleMesh(fromStream);
    Mesh* lines = Keep(MakeMesh({{0, 0, 0}, {1, 0, 0}}, {0, 1}, 3));
    LogRecorder quiet;
    EXPECT_EQ(module->CookNxMeshToNewStream(lines, 0), nullptr);
    const NxU32 before = GetPhysicsSDK()->getNbTriangleMeshes();
    void* tri = module->CookAndCreateNxMesh(grid, 0, Identity().m_Data, 0);
    ASSERT_NE(tri, nullptr);
    EXPECT_EQ(GetPhysicsSDK()->getNbTriangleMeshes(), before + 1);
    module->ReleaseNxTriangleMesh(tri);
    EXPECT_EQ(GetPhysicsSDK()->getNbTriangleMeshes(), before);
    // Without cooking every cook answers null.
    SetPhysicsCookingAvailable(false);
    EXPECT_EQ(module->CookAndCreateNxMesh(grid, 0, Identity().m_Data, 0), nullptr);
    SetPhysicsCookingAvailable(true);
}

// ---- The module's interface ----------------------------------------------------------------

TEST_F(MeshCookingTest, ModuleReadsAndWritesWhatTheComponentsHold)
{
    IPhysics& module = *GetPhysicsModule();
    GameObject* go = Body("CapsuleCollider", Vector3f(0, 5, 0));
    Rigidbody* body = BodyOf(go);
    RigidbodyState in{Vector3f(1, 2, 3), {0, 0.6f, 0, 0.8f}, Vector3f(4, 5, 6), Vector3f(0.1f, 0.2f, 0.3f)};
    module.SetRigidbodyState(*body, in);
    RigidbodyState out{};
    module.GetRigidbodyState(*body, out);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(out.position[k], in.position[k], 1e-5f);
        EXPECT_NEAR(out.velocity[k], in.velocity[k], 1e-5f);
        EXPECT_NEAR(out.angularVelocity[k], in.angularVelocity[k], 1e-5f);
    }
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(out.rotation[k], in.rotation[k], 1e-5f);
    Vector3f v;
    module.GetRigidbodyVelocity(v, *body);
    EXPECT_EQ(v, body->GetVelocity());
    Vector3f g;
    module.GetGravity(g);
    EXPECT_EQ(g, m_Manager->GetGravity());

    CapsuleCollider* capsule = ColliderOf<CapsuleCollider>(go);
    module.SetCapsuleColliderHeight(*capsule, 3.5f);
    EXPECT_EQ(capsule->GetHeight(), 3.5f);
    module.SetCapsuleColliderHeight(*body, 9); // not a capsule: nothing
    PhysicMaterial* ice = MakeMaterial("Ice");
    capsule->SetMaterial(ice);
    EXPECT_EQ(module.GetColliderMaterial(*capsule), ice->GetInstanceID());
    Mesh* grid = Keep(MakeGrid(2));
    MeshCollider* mc = MeshColliderAt(grid, Vector3f(30, 0, 0));
    EXPECT_EQ(module.GetMeshColliderSharedMesh(*mc), grid->GetInstanceID());
    EXPECT_EQ(module.GetMeshColliderSharedMesh(*capsule), 0);
    capsule->SetMaterial(PPtr<PhysicMaterial>());
    DestroyMaterial(ice);

    MemoryStream stream(0);
    EXPECT_TRUE(module.CookNxMesh(grid, 0, Identity().m_Data, 0, &stream));
    EXPECT_GT(stream.GetLength(), 20u);
}

TEST_F(MeshCookingTest, HeightFieldsAreMadeModifiedAndReleasedThroughTheModule)
{
    IPhysics& module = *GetPhysicsModule();
    std::vector<NxU32> samples(4 * 5);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = NxU32(uint16_t(int16_t(i) - 3));
    NxHeightFieldDesc desc;
    desc.nbRows = 4;
    desc.nbColumns = 5;
    desc.samples = samples.data();
    const NxU32 before = GetPhysicsSDK()->getNbHeightFields();
    NxHeightField* field = static_cast<NxHeightField*>(module.CreateNxHeightField(&desc));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(GetPhysicsSDK()->getNbHeightFields(), before + 1);
    EXPECT_EQ(field->getHeight(0, 0), -3);
    EXPECT_EQ(field->getHeight(3, 4), 16);
    NxU32 patch[2] = {100, 200};
    NxHeightFieldDesc block;
    block.nbRows = 1;
    block.nbColumns = 2;
    block.samples = patch;
    EXPECT_TRUE(field->modifySamples(3, 2, block));
    EXPECT_EQ(field->getHeight(2, 3), 100);
    EXPECT_EQ(field->getHeight(2, 4), 200);
    EXPECT_FALSE(field->modifySamples(4, 2, block)) << "past the last column";
    desc.nbRows = 1;
    EXPECT_EQ(module.CreateNxHeightField(&desc), nullptr);
    module.ReleaseNxHeightField(field);
    EXPECT_EQ(GetPhysicsSDK()->getNbHeightFields(), before);
}

// ---- Stored form and primitives ------------------------------------------------------------

TEST_F(MeshCookingTest, StoredBytesOfTheMeshColliderReadAndWriteBackByteEqual)
{
    GameObject* go = Make("MeshCollider", Vector3f(0, 0, 0));
    MeshCollider* c = ColliderOf<MeshCollider>(go);
    std::vector<uint8_t> bytes = WriteObjectBytes(*c);
    ASSERT_GE(bytes.size(), 12u);
    // The tail: smooth sphere collisions, convex, alignment, then the mesh reference (8 bytes).
    const size_t tail = bytes.size() - 12;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + tail, bytes.end()), std::vector<uint8_t>(12, 0));
    bytes[tail] = 1;
    bytes[tail + 1] = 1;
    ASSERT_TRUE(ReadObjectBytes(*c, bytes));
    EXPECT_TRUE(c->GetSmoothSphereCollisions());
    EXPECT_TRUE(c->GetConvex());
    EXPECT_EQ(WriteObjectBytes(*c), bytes);

    TypeTree tree;
    GenerateTypeTree(*c, tree, 0);
    EXPECT_EQ(tree.version, 2);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.children)
        names.push_back(std::string(child.name.c_str()) + " " + child.type.c_str());
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"m_SmoothSphereCollisions bool", "m_Convex bool", "m_Mesh PPtr<Mesh>"}));
}

class MeshColliderPrimitiveTest : public MeshCookingTest, public ::testing::WithParamInterface<int>
{
};

// Built-in meshes stand in as a plane (xz) and a quad (xy).
int g_PrimitiveMesh = 0;

TEST_P(MeshColliderPrimitiveTest, PlaneAndQuadGetALiveMeshColliderARayHits)
{
    const bool isPlane = GetParam() == kPrimitivePlane;
    Mesh* mesh = isPlane ? Keep(MakeGrid(2)) : Keep(MakeMesh({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}}, {0, 2, 1, 1, 2, 3}));
    g_PrimitiveMesh = mesh->GetInstanceID();
    PrimitiveHooks& hooks = GetPrimitiveHooks();
    const PrimitiveHooks saved = hooks;
    hooks.findBuiltinMesh = [](const char*) { return g_PrimitiveMesh; };
    hooks.setSharedMesh = [](Component& filter, int id) { static_cast<MeshFilter&>(filter).SetSharedMesh(PPtr<Mesh>(id)); };
    GameObject* go = CreatePrimitive(GetParam());
    hooks = saved;
    ASSERT_NE(go, nullptr);
    m_Objects.push_back(go->GetInstanceID());
    MeshCollider* c = ColliderOf<MeshCollider>(go);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->GetShape(), nullptr);
    EXPECT_EQ(c->GetSharedMesh().GetInstanceID(), g_PrimitiveMesh);
    const bool plane = isPlane;
    EXPECT_EQ(RayHit(plane ? Vector3f(0.1f, 5, 0.1f) : Vector3f(0.1f, 0.1f, -5), plane ? Vector3f(0, -1, 0) : Vector3f(0, 0, 1)), c);
}

INSTANTIATE_TEST_SUITE_P(Primitives, MeshColliderPrimitiveTest, ::testing::Values(int(kPrimitivePlane), int(kPrimitiveQuad)));

#include "Runtime/Meshes/Tests/MeshTestSupport.h"

#include "Runtime/Objects/Persistence/ModuleInterfaces.h"

#include <thread>

namespace
{
// Answers fixed tokens and records each call.
class RecordingPhysics : public IPhysics
{
public:
    _MonoObject* CreateScriptCollision(const void*) override { return nullptr; }
    void* CookAndCreateNxMesh(Object*, int kind, const float* matrix, int flags) override
    {
        log.push_back("CookAndCreate " + std::to_string(kind));
        threads.push_back(std::this_thread::get_id());
        identityMatrix = identityMatrix && matrix[0] == 1 && matrix[5] == 1 && matrix[10] == 1 && matrix[15] == 1 &&
                         matrix[1] == 0 && matrix[12] == 0 && flags == 0;
        return failCooks ? nullptr : Token(10 + kind);
    }
    void* CookNxMeshToNewStream(Object*, int kind) override
    {
        log.push_back("CookToStream " + std::to_string(kind));
        threads.push_back(std::this_thread::get_id());
        return failCooks ? nullptr : Token(20 + kind);
    }
    void* CreateNxMeshFromStream(int kind, void* stream) override
    {
        log.push_back("FromStream " + std::to_string(kind) + " " + Name(stream));
        threads.push_back(std::this_thread::get_id());
        return Token(30 + kind);
    }
    void DeleteStream(void* stream) override { log.push_back("DeleteStream " + Name(stream)); }
    void ReleaseNxTriangleMesh(void* mesh) override { log.push_back("ReleaseTriangles " + Name(mesh)); }
    void ReleaseNxConvexMesh(void* mesh) override { log.push_back("ReleaseConvex " + Name(mesh)); }
    void SetRigidbodyState(Object&, const RigidbodyState&) override {}
    void GetRigidbodyState(Object&, RigidbodyState&) override {}
    void GetRigidbodyVelocity(Vector3f& v, Object&) override { v = Vector3f(0, 0, 0); }
    void GetGravity(Vector3f& g) override { g = Vector3f(0, 0, 0); }
    void SetCapsuleColliderHeight(Object&, float) override {}
    int GetColliderMaterial(Object&) override { return 0; }
    int GetMeshColliderSharedMesh(Object&) override { return 0; }
    bool CookNxMesh(Object*, int, const float*, int, void*) override { return false; }
    void* CreateNxHeightField(const void*) override { return nullptr; }
    void ReleaseNxHeightField(void*) override {}

    static void* Token(intptr_t n) { return reinterpret_cast<void*>(n); }
    static std::string Name(void* p) { return std::to_string(reinterpret_cast<intptr_t>(p)); }
    std::vector<std::string> log;
    std::vector<std::thread::id> threads;
    bool failCooks = false;
    bool identityMatrix = true;
};

class MeshCollisionTest : public MeshDeviceTest
{
protected:
    void SetUp() override
    {
        MeshDeviceTest::SetUp();
        saved = GetPhysicsModule();
    }
    // The tests' modules live on their stacks: the fixture's mesh is destroyed without one.
    void TearDown() override
    {
        SetPhysicsModule(nullptr);
        MeshDeviceTest::TearDown();
        SetPhysicsModule(saved);
    }
    IPhysics* saved = nullptr;
};

TEST_F(MeshCollisionTest, MeshesCookedWhileLoadingAreReadyAfterLoadAndReleasedWithTheMesh)
{
    RecordingPhysics physics;
    SetPhysicsModule(&physics);
    mesh->SetMeshUsageFlags(6);
    mesh->AwakeOnLoadingThread();
    mesh->AfterLoad(kAwakeDidLoadThreaded | kAwakeDidLoadFromDisk);
    EXPECT_EQ(std::vector<std::string>({"CookToStream 0", "CookToStream 1", "FromStream 0 20", "DeleteStream 20",
                                        "FromStream 1 21", "DeleteStream 21"}),
              physics.log);
    EXPECT_EQ(RecordingPhysics::Token(30), mesh->GetCollisionData().GetTriangles());
    EXPECT_EQ(RecordingPhysics::Token(31), mesh->GetCollisionData().GetConvex());
    EXPECT_FALSE(mesh->GetCollisionData().HasChanged());
    const Vector3f p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->SetVertices(p, 3);
    EXPECT_TRUE(mesh->GetCollisionData().HasChanged());
    physics.log.clear();
    DeleteObjectLocked(mesh);
    mesh = Mesh::Produce(kMemGeometry);
    EXPECT_EQ(std::vector<std::string>({"ReleaseTriangles 30", "ReleaseConvex 31"}), physics.log);
}

TEST_F(MeshCollisionTest, WithoutCollisionMeshesNothingIsMarkedAndWithoutAModuleNothingIsCooked)
{
    SetPhysicsModule(nullptr);
    mesh->SetMeshUsageFlags(6);
    mesh->AwakeOnLoadingThread();
    mesh->AfterLoad(kAwakeDidLoadThreaded);
    EXPECT_EQ(nullptr, mesh->GetCollisionData().GetTriangles());
    const Vector3f p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->SetVertices(p, 3);
    EXPECT_FALSE(mesh->GetCollisionData().HasChanged());
}

TEST_F(MeshCollisionTest, CooksRunOnTheLoadingThreadAndCreationsOnTheMainThread)
{
    RecordingPhysics physics;
    SetPhysicsModule(&physics);
    mesh->SetMeshUsageFlags(6);
    std::thread loader([this] { mesh->AwakeOnLoadingThread(); });
    const std::thread::id loadingThread = loader.get_id();
    loader.join();
    mesh->AfterLoad(kAwakeDidLoadThreaded | kAwakeDidLoadFromDisk);
    ASSERT_EQ(4u, physics.threads.size());
    EXPECT_EQ(loadingThread, physics.threads[0]);
    EXPECT_EQ(loadingThread, physics.threads[1]);
    EXPECT_EQ(std::this_thread::get_id(), physics.threads[2]);
    EXPECT_EQ(std::this_thread::get_id(), physics.threads[3]);
    // Ready without a cook on first use.
    physics.log.clear();
    EXPECT_EQ(RecordingPhysics::Token(30), mesh->GetCollisionTriangleMesh());
    EXPECT_EQ(RecordingPhysics::Token(31), mesh->GetCollisionConvexMesh());
    EXPECT_TRUE(physics.log.empty());
}

TEST_F(MeshCollisionTest, FirstUseCooksOnceAndAFailedCookTriesAgain)
{
    RecordingPhysics physics;
    SetPhysicsModule(&physics);
    physics.failCooks = true;
    EXPECT_EQ(nullptr, mesh->GetCollisionTriangleMesh());
    EXPECT_FALSE(mesh->GetCollisionData().HasChanged());
    physics.failCooks = false;
    EXPECT_EQ(RecordingPhysics::Token(10), mesh->GetCollisionTriangleMesh());
    EXPECT_EQ(RecordingPhysics::Token(10), mesh->GetCollisionTriangleMesh());
    EXPECT_EQ(RecordingPhysics::Token(11), mesh->GetCollisionConvexMesh());
    EXPECT_EQ(std::vector<std::string>({"CookAndCreate 0", "CookAndCreate 0", "CookAndCreate 1"}), physics.log);
    EXPECT_TRUE(physics.identityMatrix);
    // Edited after a collider used it: changed.
    const Vector3f p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->SetVertices(p, 3);
    EXPECT_TRUE(mesh->GetCollisionData().HasChanged());
    physics.log.clear();
    DeleteObjectLocked(mesh);
    mesh = Mesh::Produce(kMemGeometry);
    EXPECT_EQ(std::vector<std::string>({"ReleaseTriangles 10", "ReleaseConvex 11"}), physics.log);
}

TEST_F(MeshCollisionTest, StreamsKeptPastLoadingAreDeletedNotReleased)
{
    struct Case
    {
        const char* name;
        int usage;
        std::vector<std::string> cleanup;
    } cases[] = {
        {"both", 6, {"DeleteStream 20", "DeleteStream 21"}},
        {"triangles", 4, {"DeleteStream 20"}},
        {"convex", 2, {"DeleteStream 21"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingPhysics physics;
        SetPhysicsModule(&physics);
        Mesh* loaded = Mesh::Produce(kMemGeometry);
        loaded->SetMeshUsageFlags(c.usage);
        loaded->AwakeOnLoadingThread();
        // An after-load step without mode bit 2 keeps the streams; destroying the mesh deletes them.
        loaded->AfterLoad(kAwakeDidLoadFromDisk);
        physics.log.clear();
        DeleteObjectLocked(loaded);
        EXPECT_EQ(c.cleanup, physics.log);
        SetPhysicsModule(nullptr);
    }
}
} // namespace

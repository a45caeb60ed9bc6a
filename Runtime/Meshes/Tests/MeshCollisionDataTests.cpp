#include "Runtime/Meshes/Tests/MeshTestSupport.h"

#include "Runtime/Objects/Persistence/ModuleInterfaces.h"

namespace
{
// Answers fixed tokens and records each call.
class RecordingPhysics : public IPhysics
{
public:
    _MonoObject* CreateScriptCollision(const void*) override { return nullptr; }
    void* CookAndCreateNxMesh(Object*, int kind, const float*, int) override
    {
        log.push_back("CookAndCreate " + std::to_string(kind));
        return Token(10 + kind);
    }
    void* CookNxMeshToNewStream(Object*, int kind) override
    {
        log.push_back("CookToStream " + std::to_string(kind));
        return Token(20 + kind);
    }
    void* CreateNxMeshFromStream(int kind, void* stream) override
    {
        log.push_back("FromStream " + std::to_string(kind) + " " + Name(stream));
        return Token(30 + kind);
    }
    void DeleteStream(void* stream) override { log.push_back("DeleteStream " + Name(stream)); }
    void ReleaseNxTriangleMesh(void* mesh) override { log.push_back("ReleaseTriangles " + Name(mesh)); }
    void ReleaseNxConvexMesh(void* mesh) override { log.push_back("ReleaseConvex " + Name(mesh)); }

    static void* Token(intptr_t n) { return reinterpret_cast<void*>(n); }
    static std::string Name(void* p) { return std::to_string(reinterpret_cast<intptr_t>(p)); }
    std::vector<std::string> log;
};

class MeshCollisionTest : public MeshDeviceTest
{
protected:
    void SetUp() override
    {
        MeshDeviceTest::SetUp();
        saved = GetPhysicsModule();
    }
    void TearDown() override
    {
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
} // namespace

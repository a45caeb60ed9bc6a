#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerSlots.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
class TestPhysics : public IPhysics
{
public:
    _MonoObject* CreateScriptCollision(const void*) override { return nullptr; }
    void* CookAndCreateNxMesh(Object*, int, const float*, int) override { return nullptr; }
    void* CookNxMeshToNewStream(Object*, int) override { return nullptr; }
    void* CreateNxMeshFromStream(int, void*) override { return nullptr; }
    void DeleteStream(void*) override {}
    void ReleaseNxTriangleMesh(void*) override {}
    void ReleaseNxConvexMesh(void*) override {}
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
};
class TestAudio : public IAudio
{
public:
    void SetPause(bool) override {}
    void FixedUpdate() override {}
    void Update() override {}
    void StopVideoTextures() override {}
    void UpdateVideoTextures() override {}
    void ResetVideoTexturesForLevelLoad() override {}
    FMOD::DSP* GetCustomFilterDSP(AudioCustomFilter*) override { return nullptr; }
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour*) override { return nullptr; }
    FMOD::DSP* GetExistingCustomFilterDSP(AudioCustomFilter*) override { return nullptr; }
    void SetDSPBypass(FMOD::DSP*, bool) override {}
};

TEST(ModuleRegistry, SlotsAreEmptyUntilPublishedAndAfterCleanup)
{
    EXPECT_EQ(GetPhysicsModule(), nullptr);
    EXPECT_EQ(GetPhysXRaycast(), nullptr);
    EXPECT_EQ(GetTerrainManager(), nullptr);
    EXPECT_EQ(GetAnimationModule(), nullptr);
    // The animation module publishes its provider at the Animation class start-up (when its
    // classes are in the build); the slot holds what was set last.
    IAnimationStateNetworkProvider* const published = GetAnimationStateNetworkProvider();
    EXPECT_EQ(published != nullptr, IsClassRegistered(ClassID::Animation));
    SetAnimationStateNetworkProvider(nullptr);
    EXPECT_EQ(GetAnimationStateNetworkProvider(), nullptr);
    SetAnimationStateNetworkProvider(published);
    EXPECT_EQ(GetAnimationStateNetworkProvider(), published);

    TestPhysics physics;
    SetPhysicsModule(&physics);
    EXPECT_EQ(GetPhysicsModule(), &physics);
    SetPhysicsModule(nullptr);
    EXPECT_EQ(GetPhysicsModule(), nullptr);

    TestAudio audio;
    SetAudioModule(&audio);
    EXPECT_EQ(GetAudioModule(), &audio);
    SetAudioModule(nullptr);
}

TEST(ModuleRegistry, ActiveColorSpaceNeedsPlayerSettings)
{
    ASSERT_EQ(GetManagerPtrFromContext(ManagerSlot::PlayerSettings), nullptr);
    EXPECT_EQ(GetActiveColorSpace(), -1);
}

struct BoxCase
{
    Vector3f min, max;
    bool expected;
};

class AABBIntersectsAnyTest : public ::testing::TestWithParam<BoxCase>
{
};

TEST_P(AABBIntersectsAnyTest, InclusiveOverlap)
{
    // The array box spans 0..2 on every axis.
    const AABB boxes[2] = {AABB(Vector3f(10, 10, 10), Vector3f(0.5f, 0.5f, 0.5f)), AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1))};
    const RaycastBoundsRecord record = {7, GetParam().min, GetParam().max};
    EXPECT_EQ(AABBIntersectsAny(record, boxes, 2), GetParam().expected);
    EXPECT_FALSE(AABBIntersectsAny(record, boxes, 0));
}

INSTANTIATE_TEST_SUITE_P(Boxes, AABBIntersectsAnyTest,
                         ::testing::Values(BoxCase{Vector3f(2, 0, 0), Vector3f(3, 1, 1), true},      // touching face
                                           BoxCase{Vector3f(2.01f, 0, 0), Vector3f(3, 1, 1), false}, // just apart
                                           BoxCase{Vector3f(3, 3, 3), Vector3f(-1, -1, -1), true},   // inverted corners
                                           BoxCase{Vector3f(0.5f, 0.5f, 0.5f), Vector3f(1, 1, 1), true}));

TEST(ModuleRegistry, BoundsOfPointPairs)
{
    Vector3f min, max;
    BoundsOfPointPairs(min, max, nullptr, 0);
    EXPECT_EQ(min.x, std::numeric_limits<float>::infinity());
    EXPECT_EQ(max.z, -std::numeric_limits<float>::infinity());

    const PointPairRecord one[1] = {{0, Vector3f(1, -2, 3), Vector3f(-4, 5, 0)}};
    BoundsOfPointPairs(min, max, one, 1);
    EXPECT_EQ(min, Vector3f(-4, -2, 0));
    EXPECT_EQ(max, Vector3f(1, 5, 3));

    const PointPairRecord two[2] = {one[0], {0, Vector3f(9, 9, -9), Vector3f(0, 0, 0)}};
    BoundsOfPointPairs(min, max, two, 2);
    EXPECT_EQ(min, Vector3f(-4, -2, -9));
    EXPECT_EQ(max, Vector3f(9, 9, 3));
}
}

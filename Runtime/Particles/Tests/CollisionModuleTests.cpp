// The collision module and its voxel cache: cache keys, the table's growth, probing, limit and
// clearing; plane collisions (the response table, life, speed deaths, events, plane life cycle,
// deaths in the resolve loop, collision sub-emitters, degenerate planes); world collisions over a
// ray-cast double (no service, unusable hits, grazing hits, the cached ray length, the scene
// epoch); the stored layout and the consistency check.

#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Particles/Tests/ParticlesTestSupport.h"

#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Particles/ParticleVoxelCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

using namespace ParticlesTestSupport;

// One namespace for the whole file: the test sources compile in batches.
namespace CollisionModuleTests
{
namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

Plane SomePlane(float d) { return Plane(Vector3f(0, 1, 0), d); }

bool IsFinite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

// ---- Voxel cache keys -------------------------------------------------------------------------------

struct CellCase
{
    Vector3f point;
    float voxelSize;
    int32_t x, y, z;
};

class VoxelCacheCells : public ::testing::TestWithParam<CellCase>
{
};

TEST_P(VoxelCacheCells, PointsFallIntoTheirCells)
{
    const CellCase& c = GetParam();
    int32_t cell[3];
    ParticleVoxelCache::CellOf(c.point, c.voxelSize, cell);
    EXPECT_EQ(cell[0], c.x);
    EXPECT_EQ(cell[1], c.y);
    EXPECT_EQ(cell[2], c.z);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VoxelCacheCells,
    ::testing::Values(CellCase{Vector3f(-0.1f, 0, 0), 0.5f, -1, 0, 0},            // negative coordinates, negative cells
                      CellCase{Vector3f(0.5f, 2.0f, 1.0f), 0.5f, 1, 1, 2},         // a boundary belongs to the cell above
                      CellCase{Vector3f(0.2f, 0.0f, 0.2f), 0.5f, 0, 0, 0},
                      CellCase{Vector3f(0.2f, 3.9f * 0.5f, 0.2f), 0.5f, 0, 0, 0},  // cells are four times as tall
                      CellCase{Vector3f(0.2f, 4.0f * 0.5f, 0.2f), 0.5f, 0, 1, 0},
                      CellCase{Vector3f(0, -0.01f, 0), 0.5f, 0, -1, 0},
                      // A voxel size that is not above 0 counts as the default 0.5: keys stay defined.
                      CellCase{Vector3f(1.2f, 2.5f, -0.2f), 0.0f, 2, 1, -1},
                      CellCase{Vector3f(1.2f, 2.5f, -0.2f), -3.0f, 2, 1, -1},
                      CellCase{Vector3f(1.2f, 2.5f, -0.2f), kNaN, 2, 1, -1},
                      // Out-of-range and NaN coordinates saturate instead of converting undefined.
                      CellCase{Vector3f(1e30f, -1e30f, kNaN), 0.5f, 2147483520, INT32_MIN, INT32_MIN}));

struct DirectionCase
{
    Vector3f direction;
    int expected;
};

class VoxelCacheDirections : public ::testing::TestWithParam<DirectionCase>
{
};

TEST_P(VoxelCacheDirections, TheDominantAxisAndSignGiveTheClass)
{
    EXPECT_EQ(ParticleVoxelCache::DirectionClass(GetParam().direction), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, VoxelCacheDirections,
                         ::testing::Values(DirectionCase{Vector3f(1, 0.5f, -0.5f), 0}, DirectionCase{Vector3f(-2, 1, 1), 1},
                                           DirectionCase{Vector3f(0.1f, 3, -2), 2}, DirectionCase{Vector3f(0, -1, 0), 3},
                                           DirectionCase{Vector3f(0, 0.5f, 1), 4}, DirectionCase{Vector3f(0.3f, 0, -1), 5},
                                           DirectionCase{Vector3f(1, 1, 1), 0},      // ties go to x, then y
                                           DirectionCase{Vector3f(0, -1, 1), 3},
                                           DirectionCase{Vector3f(0, 0, 0), 1}));

TEST(ParticleVoxelCache, KeysHashTheCellWithTheSeedAndFlipTheClassBits)
{
    const int32_t cell[3] = {3, -2, 7};
    unsigned char bytes[12];
    std::memcpy(bytes, cell, 12);
    const uint64_t hash = MurmurHash64A(bytes, 12, 0xDEADBEEF186726FEull);
    EXPECT_EQ(ParticleVoxelCache::HashCell(cell), hash);
    EXPECT_EQ(ParticleVoxelCache::ComputeKey(Vector3f(1.6f, -3.0f, 3.9f), Vector3f(0, 0, -1), 0.5f), hash ^ 5u);
    const int32_t empty[3] = {INT32_MAX, INT32_MAX, INT32_MAX}, zero[3] = {0, 0, 0};
    EXPECT_EQ(ParticleVoxelCache::EmptyKey(), ParticleVoxelCache::HashCell(empty));
    EXPECT_EQ(ParticleVoxelCache::ErasedKey(), ParticleVoxelCache::HashCell(zero));
}

// ---- Voxel cache table ------------------------------------------------------------------------------

TEST(ParticleVoxelCache, OneCellKeepsAnEntryPerDirectionAndTheNewestSurfacePerKey)
{
    ParticleVoxelCache cache;
    const Vector3f origin(0.1f, 0.2f, 0.3f), nearby(0.4f, 1.9f, 0.1f);
    EXPECT_TRUE(cache.Insert(origin, Vector3f(0, -1, 0), SomePlane(1.0f), 11, 12, 0.5f));
    EXPECT_TRUE(cache.Insert(origin, Vector3f(0, 1, 0), SomePlane(2.0f), 21, 22, 0.5f));
    EXPECT_TRUE(cache.Insert(origin, Vector3f(-1, 0, 0), SomePlane(3.0f), 31, 32, 0.5f));
    EXPECT_EQ(cache.GetEntryCount(), 3u);
    // The same cell and class: one entry with the second surface.
    EXPECT_TRUE(cache.Insert(nearby, Vector3f(0.1f, -5, 0), SomePlane(4.0f), 41, 42, 0.5f));
    EXPECT_EQ(cache.GetEntryCount(), 3u);

    Plane plane;
    int32_t collider = 0, receiver = 0;
    ASSERT_TRUE(cache.Find(origin, Vector3f(0, -2, 0), 0.5f, plane, collider, receiver));
    EXPECT_EQ(plane.distance, 4.0f);
    EXPECT_EQ(collider, 41);
    EXPECT_EQ(receiver, 42);
    ASSERT_TRUE(cache.Find(nearby, Vector3f(0, 1, 0), 0.5f, plane, collider, receiver));
    EXPECT_EQ(collider, 21);
    EXPECT_FALSE(cache.Find(origin, Vector3f(0, 0, 1), 0.5f, plane, collider, receiver));
    EXPECT_FALSE(cache.Find(Vector3f(0.6f, 0.2f, 0.3f), Vector3f(0, -1, 0), 0.5f, plane, collider, receiver));
}

TEST(ParticleVoxelCache, GrowsPastHalfFullAndClearsBackTo32Buckets)
{
    ParticleVoxelCache cache;
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    EXPECT_EQ(cache.GetEnlargeThreshold(), 16u);
    EXPECT_EQ(cache.GetShrinkThreshold(), 6u);
    for (int i = 0; i < 16; ++i)
        cache.Insert(Vector3f(float(i), 0, 0), Vector3f(1, 0, 0), SomePlane(float(i)), i, i, 1.0f);
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    cache.Insert(Vector3f(16, 0, 0), Vector3f(1, 0, 0), SomePlane(16), 16, 16, 1.0f);
    EXPECT_EQ(cache.GetBucketCount(), 64u);
    EXPECT_EQ(cache.GetEnlargeThreshold(), 32u);
    EXPECT_EQ(cache.GetShrinkThreshold(), 12u);
    // Thousands more: every entry is found after each rebuild.
    for (int i = 17; i < 3000; ++i)
        cache.Insert(Vector3f(float(i), 0, 0), Vector3f(1, 0, 0), SomePlane(float(i)), i, i, 1.0f);
    EXPECT_EQ(cache.GetEntryCount(), 3000u);
    EXPECT_EQ(cache.GetBucketCount(), 8192u);
    for (int i = 0; i < 3000; ++i)
    {
        Plane plane;
        int32_t collider = -1, receiver = -1;
        ASSERT_TRUE(cache.Find(Vector3f(float(i) + 0.5f, 0.1f, 0.1f), Vector3f(2, 1, 0), 1.0f, plane, collider, receiver)) << i;
        ASSERT_EQ(collider, i);
    }
    cache.Clear();
    EXPECT_EQ(cache.GetEntryCount(), 0u);
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    EXPECT_EQ(cache.GetEnlargeThreshold(), 16u);
    EXPECT_EQ(cache.GetShrinkThreshold(), 6u);
    Plane plane;
    int32_t collider, receiver;
    EXPECT_FALSE(cache.Find(Vector3f(5, 0, 0), Vector3f(1, 0, 0), 1.0f, plane, collider, receiver));
}

TEST(ParticleVoxelCache, CollidingKeysProbeOneThreeSixTenBucketsOn)
{
    // Five keys of one start bucket in a 32-bucket table (no other key in the probed buckets).
    std::vector<VoxelCacheKey> keys;
    size_t start = 0;
    for (int32_t x = 0; keys.size() < 5 && x < 100000; ++x)
    {
        const int32_t cell[3] = {x, 0, 0};
        const VoxelCacheKey key = ParticleVoxelCache::HashCell(cell);
        if (keys.empty())
            start = ParticleVoxelCache::StartBucket(key, 32);
        if (ParticleVoxelCache::StartBucket(key, 32) == start)
            keys.push_back(key);
    }
    ASSERT_EQ(keys.size(), 5u);
    ParticleVoxelCache cache;
    for (size_t i = 0; i < keys.size(); ++i)
        ASSERT_TRUE(cache.InsertKey(keys[i], SomePlane(float(i)), int32_t(i), 0));
    const size_t offsets[5] = {0, 1, 3, 6, 10};
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(cache.BucketOf(keys[i]), (start + offsets[i]) % 32) << i;
}

TEST(ParticleVoxelCache, AFullCacheStartsOverInsteadOfGrowing)
{
    ParticleVoxelCache cache;
    for (uint64_t i = 0; i < ParticleVoxelCache::kMaxEntries; ++i)
        cache.InsertKey(i * 0x9E3779B97F4A7C15ull + 12345u, SomePlane(0), 1, 1);
    ASSERT_EQ(cache.GetEntryCount(), size_t(ParticleVoxelCache::kMaxEntries));
    const size_t buckets = cache.GetBucketCount();
    // Overwriting a known key keeps everything; a new key empties the table first.
    cache.InsertKey(5 * 0x9E3779B97F4A7C15ull + 12345u, SomePlane(2), 2, 2);
    EXPECT_EQ(cache.GetEntryCount(), size_t(ParticleVoxelCache::kMaxEntries));
    EXPECT_EQ(cache.GetBucketCount(), buckets);
    cache.InsertKey(2, SomePlane(3), 3, 3);
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    // The empty marker is never stored.
    EXPECT_FALSE(cache.InsertKey(ParticleVoxelCache::EmptyKey(), SomePlane(0), 1, 1));
    Plane plane;
    int32_t collider, receiver;
    EXPECT_FALSE(cache.FindKey(ParticleVoxelCache::EmptyKey(), plane, collider, receiver));
}

// ---- Scenes ----------------------------------------------------------------------------------------

namespace
{
class CollisionSceneTest : public ParticleSceneTest
{
protected:
    // An active game object with a transform: a plane through position, normal = rotation of +y.
    Transform& MakePlane(const Vector3f& position, const Quaternionf& rotation = Quaternionf::identity)
    {
        GameObject* go = CreateGameObjectWithComponents("Plane", {"Transform"});
        gameObjects.push_back(go->GetInstanceID());
        Transform& transform = *go->QueryComponent<Transform>();
        transform.SetPosition(position);
        transform.SetRotation(rotation);
        return transform;
    }
    // A world-space system that emits nothing by itself, its collision module on.
    ParticleSystem& CollidingSystem(CollisionType type, const char* name = "Particles")
    {
        ParticleSystem& system = MakeSystem(name);
        system.SetSimulationSpace(1);
        system.emissionModule.rate.SetScalar(0.0f);
        system.collisionModule.SetEnabled(true);
        system.collisionModule.type = type;
        return system;
    }
    static void Add(ParticleSystem& system, const Vector3f& position, const Vector3f& velocity, float lifetime = 2.0f)
    {
        ParticleSystemParticle record{};
        record.position = position;
        record.velocity = velocity;
        record.size = 1.0f;
        record.lifetime = record.startLifetime = lifetime;
        record.color = ColorRGBA32FromFloats(1.0f, 1.0f, 1.0f, 1.0f);
        system.EmitParticle(record);
    }
    static Vector3f VelocityOf(ParticleSystem& system, size_t i) { return system.GetParticlesStorage().velocity[i]; }
    static Vector3f PositionOf(ParticleSystem& system, size_t i) { return system.GetParticlesStorage().position[i]; }
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
} // namespace

// One particle crossing the plane y = 0 with velocity (1, -2, 0) in one step of 0.02 s, from
// y = 0.02 to y = -0.02; the contact point is where it was particleRadius (0.01) above the plane.
struct ResponseCase
{
    float bounce, dampen;
    Vector3f velocity;
    float y;  // height after the step
};

class PlaneResponse : public CollisionSceneTest, public ::testing::WithParamInterface<ResponseCase>
{
};

TEST_P(PlaneResponse, ReflectsWithBounceAndDampen)
{
    const ResponseCase& c = GetParam();
    ParticleSystem& system = CollidingSystem(kCollisionPlanes);
    system.collisionModule.planes[0] = PPtr<Transform>(&MakePlane(Vector3f(5, 0, 5)));
    system.collisionModule.bounce = c.bounce;
    system.collisionModule.dampen = c.dampen;
    Add(system, Vector3f(0, 0.02f, 0), Vector3f(1, -2, 0));
    Frame(0.02f);
    ASSERT_EQ(system.GetParticleCount(), 1);
    ExpectNear(VelocityOf(system, 0), c.velocity);
    EXPECT_NEAR(PositionOf(system, 0).y, c.y, 1e-5f);
    EXPECT_GE(PositionOf(system, 0).y, system.collisionModule.particleRadius - 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Table, PlaneResponse,
                         ::testing::Values(ResponseCase{1.0f, 0.0f, Vector3f(1, 2, 0), 0.04f},   // mirrored
                                           ResponseCase{0.0f, 0.0f, Vector3f(1, 0, 0), 0.01f},   // sliding at the radius
                                           ResponseCase{2.0f, 0.0f, Vector3f(1, 4, 0), 0.07f},   // normal part doubled
                                           ResponseCase{1.0f, 0.5f, Vector3f(0.5f, 1, 0), 0.025f}));

struct LifeCase
{
    float energyLoss, minKillSpeed;
    Vector3f velocity;
    int survivors;
    float lifetime;  // of the survivor
};

class PlaneLife : public CollisionSceneTest, public ::testing::WithParamInterface<LifeCase>
{
};

TEST_P(PlaneLife, CollisionsShortenLifeAndKillTheSlow)
{
    const LifeCase& c = GetParam();
    ParticleSystem& system = CollidingSystem(kCollisionPlanes);
    system.collisionModule.planes[0] = PPtr<Transform>(&MakePlane(Vector3f(0, 0, 0)));
    system.collisionModule.energyLossOnCollision = c.energyLoss;
    system.collisionModule.minKillSpeed = c.minKillSpeed;
    Add(system, Vector3f(0, 0.02f, 0), c.velocity);
    Frame(0.02f);
    ASSERT_EQ(system.GetParticleCount(), c.survivors);
    if (c.survivors == 1)
        EXPECT_NEAR(system.GetParticlesStorage().lifetime[0], c.lifetime, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Table, PlaneLife,
                         ::testing::Values(LifeCase{0.3f, 0.0f, Vector3f(0, -2, 0), 1, 2.0f - 0.02f - 0.6f},
                                           LifeCase{1.0f, 0.0f, Vector3f(0, -2, 0), 0, 0.0f},  // dies at its first collision
                                           LifeCase{0.0f, 0.0f, Vector3f(0, -2, 0), 1, 1.98f},  // 0 kills nobody by speed
                                           LifeCase{0.0f, 3.0f, Vector3f(0, -2, 0), 0, 0.0f},   // leaves at 2 < 3
                                           LifeCase{0.0f, 1.9f, Vector3f(0, -2, 0), 1, 1.98f}));

TEST_F(CollisionSceneTest, PlaneCollisionsRecordNoEvents)
{
    ParticleSystem& system = CollidingSystem(kCollisionPlanes);
    system.collisionModule.planes[0] = PPtr<Transform>(&MakePlane(Vector3f(0, 0, 0)));
    system.collisionModule.collisionMessages = true;
    Add(system, Vector3f(0, 0.02f, 0), Vector3f(0, -2, 0));
    Frame(0.02f);
    ASSERT_GT(VelocityOf(system, 0).y, 0.0f);
    EXPECT_EQ(system.GetSafeCollisionEventSize(), 0);
    EXPECT_EQ(system.GetParticlesStorage().collisionEvents.Written().size(), 0u);
}

TEST_F(CollisionSceneTest, PlanesFollowTheirTransformsFromTheNextFrame)
{
    ParticleSystem& system = CollidingSystem(kCollisionPlanes);
    Transform& floor = MakePlane(Vector3f(0, 0, 0));
    system.collisionModule.planes[3] = PPtr<Transform>(&floor);
    // Moving parallel to the plane inside the radius: not stopped.
    Add(system, Vector3f(0, 0.005f, 0), Vector3f(1, 0, 0));
    Frame(0.02f);
    ExpectNear(VelocityOf(system, 0), Vector3f(1, 0, 0), 0.0f);

    // Moved up by 10: the plane acts at its new place.
    system.Clear();
    floor.SetPosition(Vector3f(0, 10, 0));
    Add(system, Vector3f(0, 10.02f, 0), Vector3f(0, -2, 0));
    Frame(0.02f);
    ExpectNear(VelocityOf(system, 0), Vector3f(0, 2, 0));
    EXPECT_NEAR(PositionOf(system, 0).y, 10.04f, 1e-4f);

    // A rotated plane (normal +x through x = 2) reflects along x.
    system.Clear();
    floor.SetPosition(Vector3f(2, 0, 0));
    floor.SetRotation(Quaternionf(0, 0, -0.70710678f, 0.70710678f));
    Add(system, Vector3f(2.02f, 0, 0), Vector3f(-2, 1, 0));
    Frame(0.02f);
    ExpectNear(VelocityOf(system, 0), Vector3f(2, 1, 0), 1e-4f);

    // Destroyed: it stops acting in the next frame.
    system.Clear();
    DestroyGameObjectHierarchy(floor.GetGameObject());
    Add(system, Vector3f(2.02f, 0, 0), Vector3f(-2, 0, 0));
    Frame(0.02f);
    ExpectNear(VelocityOf(system, 0), Vector3f(-2, 0, 0), 0.0f);
}

TEST_F(CollisionSceneTest, AParticleKilledInTheLoopIsReplacedByTheLastWhichIsResolvedToo)
{
    ParticleSystem& system = CollidingSystem(kCollisionPlanes);
    system.collisionModule.planes[0] = PPtr<Transform>(&MakePlane(Vector3f(0, 0, 0)));
    system.collisionModule.energyLossOnCollision = 1.0f;
    Add(system, Vector3f(0, 0.02f, 0), Vector3f(0, -2, 0));   // collides and dies
    Add(system, Vector3f(7, 5.0f, 0), Vector3f(0, -2, 0));    // far above: survives
    Add(system, Vector3f(9, 0.02f, 0), Vector3f(0, -2, 0));   // moves into slot 0, collides and dies
    Frame(0.02f);
    ASSERT_EQ(system.GetParticleCount(), 1);
    EXPECT_EQ(PositionOf(system, 0).x, 7.0f);
}

TEST_F(CollisionSceneTest, CollisionSubEmittersBurstAtEachCollisionPoint)
{
    UseWorkers(2);
    ParticleSystem& parent = CollidingSystem(kCollisionPlanes, "Parent");
    parent.collisionModule.planes[0] = PPtr<Transform>(&MakePlane(Vector3f(0, 0, 0)));
    ParticleSystem& child = MakeSystem("Child");
    child.SetSimulationSpace(1);
    child.emissionModule.rate.SetScalar(0.0f);
    child.emissionModule.burstCount = 1;
    child.emissionModule.burstTime[0] = 0.0f;
    child.emissionModule.burstParticleCount[0] = 3;
    child.initialModule.startSpeed.SetScalar(0.0f);
    parent.subModule.SetEnabled(true);
    parent.subModule.references[2] = PPtr<ParticleSystem>(&child);
    Add(parent, Vector3f(0, 0.02f, 0), Vector3f(0, -2, 0));
    Add(parent, Vector3f(4, 0.02f, 0), Vector3f(0, -2, 0));
    Add(parent, Vector3f(8, 3.0f, 0), Vector3f(0, -2, 0));   // no collision
    Frame(0.02f);
    ASSERT_EQ(child.GetParticleCount(), 6);
    int atFirst = 0, atSecond = 0;
    for (int i = 0; i < 6; ++i)
    {
        const Vector3f p = PositionOf(child, size_t(i));
        EXPECT_NEAR(p.y, 0.04f, 1e-3f);  // the reflected particle's place
        atFirst += std::fabs(p.x) < 1e-3f ? 1 : 0;
        atSecond += std::fabs(p.x - 4.0f) < 1e-3f ? 1 : 0;
    }
    EXPECT_EQ(atFirst, 3);
    EXPECT_EQ(atSecond, 3);
}

TEST_F(CollisionSceneTest, PlanesWithoutAFiniteNormalAreSkipped)
{
    ParticleSystem& system = CollidingSystem(kCollisionPlanes);
    system.collisionModule.planes[0] = PPtr<Transform>(&MakePlane(Vector3f(0, 0, 0)));
    system.collisionModule.planes[4] = PPtr<Transform>(&MakePlane(Vector3f(0, -5, 0)));
    system.collisionModule.BuildPlanes(system.readOnlyState, system.state);
    ASSERT_EQ(system.state.collisionPlaneCount, 2);
    EXPECT_EQ(system.state.collisionPlanes[1].distance, 5.0f);
    // In local simulation the planes go through the emitter's inverse: a NaN or collapsed matrix
    // gives no plane at all.
    system.readOnlyState.moveWithTransform = true;
    const Matrix4x4f kept = system.state.worldToLocal;
    for (float value : {kNaN, 0.0f})
    {
        for (int i = 0; i < 16; ++i)
            system.state.worldToLocal.m_Data[i] = value;
        system.collisionModule.BuildPlanes(system.readOnlyState, system.state);
        EXPECT_EQ(system.state.collisionPlaneCount, 0);
        EXPECT_EQ(system.state.collisionPlanes, nullptr);
    }
    system.state.worldToLocal = kept;
    CollisionModule::FreePlanes(system.state);
}

// ---- World collisions over a ray-cast double --------------------------------------------------------

namespace
{
// The ground y = 0 as a ray-cast service: a segment crossing it hits at the crossing with the
// configured normal; grazing segments on the plane hit at their start. Records every segment.
class GroundDouble : public IRaycast
{
public:
    bool Raycast(const Vector3f&, const Vector3f&, float, uint32_t, RaycastHitRecord&) override { return false; }
    size_t BatchedRaycast(const PointPairRecord* segments, size_t count, BatchedRaycastHitRecord* hits, uint32_t,
                          bool staticOnly) override
    {
        ++batches;
        lastStaticOnly = staticOnly;
        size_t written = 0;
        for (size_t i = 0; i < count; ++i)
        {
            const PointPairRecord& s = segments[i];
            lengths.push_back(Magnitude(s.second - s.first));
            Vector3f point;
            if (s.first.y == 0.0f && s.second.y == 0.0f)
                point = s.first;
            else if (s.first.y > 0.0f && s.second.y <= 0.0f)
                point = s.first + (s.second - s.first) * (s.first.y / (s.first.y - s.second.y));
            else
                continue;
            BatchedRaycastHitRecord& hit = hits[written++];
            hit.segmentIndex = int32_t(i);
            hit.hit.point = point;
            hit.hit.normal = normal;
            hit.hit.colliderInstanceID = colliderID;
            hit.hit.bodyInstanceID = receiverID;
        }
        return written;
    }
    uint32_t GetSceneEpoch() const override { return epoch; }

    Vector3f normal = Vector3f(0, 1, 0);
    int32_t colliderID = 77, receiverID = 78;
    uint32_t epoch = 3;
    int batches = 0;
    bool lastStaticOnly = false;
    std::vector<float> lengths;
};

class WorldDoubleTest : public CollisionSceneTest
{
protected:
    void SetUp() override
    {
        CollisionSceneTest::SetUp();
        SetPhysXRaycast(&ground);
    }
    void TearDown() override
    {
        CollisionSceneTest::TearDown();
        SetPhysXRaycast(nullptr);
    }
    GroundDouble ground;
};
} // namespace

TEST_F(CollisionSceneTest, WithoutARaycastServiceWorldCollisionDoesNothing)
{
    IRaycast* installed = GetPhysXRaycast();
    SetPhysXRaycast(nullptr);
    LogCatcher log;
    ParticleSystem& system = CollidingSystem(kCollisionWorld);
    system.collisionModule.collisionMessages = true;
    Add(system, Vector3f(0, 0.02f, 0), Vector3f(0, -2, 0));
    Frame(0.02f);
    ExpectNear(VelocityOf(system, 0), Vector3f(0, -2, 0), 0.0f);
    EXPECT_EQ(system.GetSafeCollisionEventSize(), 0);
    EXPECT_TRUE(log.Entries().empty());
    SetPhysXRaycast(installed);
}

std::vector<std::pair<int, int>>& WorldMessages()
{
    static std::vector<std::pair<int, int>> messages;
    return messages;
}

TEST_F(WorldDoubleTest, WorldHitsBecomeEventsAndOneMessagePairPerReceiver)
{
    GameObject* receiver = CreateGameObjectWithComponents("Ground", {"Transform"});
    gameObjects.push_back(receiver->GetInstanceID());
    ground.colliderID = ground.receiverID = receiver->GetComponentPtrAtIndex(0)->GetInstanceID();
    ParticleSystem& system = CollidingSystem(kCollisionWorld);
    system.collisionModule.collisionMessages = true;
    for (float x : {0.0f, 1.0f, 2.0f})
        Add(system, Vector3f(x, 0.02f, 0), Vector3f(0.5f, -2, 0));
    WorldMessages().clear();
    ScopedCollisionListener listener([](GameObject& to, GameObject& other) {
        WorldMessages().push_back({to.GetInstanceID(), other.GetInstanceID()});
    });
    Frame(0.02f);
    ASSERT_EQ(system.GetSafeCollisionEventSize(), 3);
    ParticleCollisionEvent out[4];
    ASSERT_EQ(system.GetCollisionEvents(receiver->GetInstanceID(), out, 4), 3);
    for (const ParticleCollisionEvent& e : out)
    {
        if (&e == out + 3)
            break;
        EXPECT_NEAR(e.intersection.y, 1e-5f, 1e-6f);
        EXPECT_EQ(e.normal, Vector3f(0, 1, 0));
        EXPECT_EQ(e.velocity, Vector3f(0.5f, -2, 0));  // before the response
        EXPECT_EQ(e.colliderID, ground.colliderID);
    }
    const int own = system.GetGameObject().GetInstanceID();
    const std::vector<std::pair<int, int>> expected = {{own, receiver->GetInstanceID()}, {receiver->GetInstanceID(), own}};
    EXPECT_EQ(WorldMessages(), expected);
}

TEST_F(WorldDoubleTest, HitsWithoutAUsableNormalAreIgnored)
{
    for (const Vector3f& normal : {Vector3f(kNaN, 1, 0), Vector3f(0, 0, 0), Vector3f(0, std::numeric_limits<float>::infinity(), 0)})
    {
        ParticleSystem& system = CollidingSystem(kCollisionWorld);
        ground.normal = normal;
        Add(system, Vector3f(0, 0.02f, 0), Vector3f(0, -2, 0));
        Frame(0.02f);
        EXPECT_TRUE(IsFinite(PositionOf(system, 0)));
        ExpectNear(VelocityOf(system, 0), Vector3f(0, -2, 0), 0.0f);
        DestroySystem(system);
    }
    // A usable normal that is not unit length is normalised.
    ParticleSystem& system = CollidingSystem(kCollisionWorld);
    ground.normal = Vector3f(0, 4, 0);
    Add(system, Vector3f(0, 0.02f, 0), Vector3f(0, -2, 0));
    Frame(0.02f);
    ExpectNear(VelocityOf(system, 0), Vector3f(0, 2, 0));
}

TEST_F(WorldDoubleTest, AHitAlongTheStepIsSkipped)
{
    // A direct ray lying on the face it hits: n . s is 0 and the contact would be 0 / 0.
    ParticleSystem& system = CollidingSystem(kCollisionWorld);
    Add(system, Vector3f(0.02f, 0, 0), Vector3f(1, 0, 0));
    Frame(0.02f);
    ASSERT_EQ(ground.batches, 1);
    EXPECT_TRUE(IsFinite(PositionOf(system, 0)));
    ExpectNear(PositionOf(system, 0), Vector3f(0.04f, 0, 0));
    ExpectNear(VelocityOf(system, 0), Vector3f(1, 0, 0), 0.0f);
}

TEST_F(WorldDoubleTest, CachedRaysAreFourVoxelsLongAndOnlyStaticColliders)
{
    ParticleSystem& system = CollidingSystem(kCollisionWorld);
    system.collisionModule.quality = 1;
    system.collisionModule.voxelSize = 0.0f;  // as a file could hold it before the consistency check
    Clock().budget = 100;
    Add(system, Vector3f(0, 5, 0), Vector3f(0, -2, 0));
    Frame(0.02f);
    ASSERT_EQ(ground.lengths.size(), 1u);
    EXPECT_NEAR(ground.lengths[0], 2.0f, 1e-5f);
    EXPECT_TRUE(ground.lastStaticOnly);
}

TEST_F(WorldDoubleTest, ASceneChangeEmptiesTheCacheBeforeItsNextLookup)
{
    Clock().budget = 20;
    auto run = [&](bool changeScene) {
        ParticleSystem& system = CollidingSystem(kCollisionWorld);
        system.collisionModule.quality = 1;
        system.collisionModule.voxelSize = 0.5f;
        // Twenty rays fill the cache for the cell above the ground (cells are 2 tall).
        for (int i = 0; i < 20; ++i)
            Add(system, Vector3f(0.1f, 1.5f, 0.1f), Vector3f(0, -2, 0));
        Frame(0.02f);
        EXPECT_EQ(system.collisionModule.voxelCache.GetEntryCount(), 1u);
        // Twenty more arrive in the cell, crossing the ground in their next step, in a frame
        // without rays: they collide through the cache alone.
        Clock().budget = 0;
        for (int i = 0; i < 20; ++i)
            Add(system, Vector3f(0.2f, 0.02f, 0.2f), Vector3f(0, -2, 0));
        if (changeScene)
            ++ground.epoch;
        Frame(0.02f);
        int bounced = 0;
        for (int i = 20; i < 40; ++i)
            bounced += VelocityOf(system, size_t(i)).y > 0.0f ? 1 : 0;
        DestroySystem(system);
        Clock().budget = 20;
        return bounced;
    };
    EXPECT_EQ(run(false), 20);
    EXPECT_EQ(run(true), 0);
}

// ---- The stored layout and the consistency check ----------------------------------------------------

TEST(CollisionModuleSerialize, TheStoredLayoutReadsAndWritesBackEqual)
{
    StoredBytes stored;
    stored.Add(uint8_t(1)).Align().Add(int32_t(kCollisionWorld));
    for (int i = 0; i < 6; ++i)
        stored.Add(int32_t(100 + i)).Add(int32_t(0));
    stored.Add(0.5f).Add(1.5f).Add(0.25f).Add(0.1f).Add(0.05f).Align().Add(uint32_t(0x00FF00FFu)).Add(int32_t(2)).Align();
    stored.Add(0.75f).Add(uint8_t(1));
    CollisionModule module;
    EXPECT_EQ(ReadValue(module, stored.bytes), stored.bytes.size());
    EXPECT_TRUE(module.GetEnabled());
    EXPECT_EQ(module.type, kCollisionWorld);
    EXPECT_EQ(module.planes[0].GetInstanceID(), 100);
    EXPECT_EQ(module.planes[5].GetInstanceID(), 105);
    EXPECT_EQ(module.dampen, 0.5f);
    EXPECT_EQ(module.bounce, 1.5f);
    EXPECT_EQ(module.energyLossOnCollision, 0.25f);
    EXPECT_EQ(module.minKillSpeed, 0.1f);
    EXPECT_EQ(module.particleRadius, 0.05f);
    EXPECT_EQ(module.collidesWith, 0x00FF00FFu);
    EXPECT_EQ(module.quality, 2);
    EXPECT_EQ(module.voxelSize, 0.75f);
    EXPECT_TRUE(module.collisionMessages);
    EXPECT_EQ(WriteValue(module), stored.bytes);

    const TypeTree tree = TreeOf(module);
    EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"enabled", "type", "plane0", "plane1", "plane2", "plane3", "plane4",
                                                          "plane5", "dampen", "bounce", "energyLossOnCollision", "minKillSpeed",
                                                          "particleRadius", "collidesWith", "quality", "voxelSize",
                                                          "collisionMessages"}));
    EXPECT_EQ(ChildNames(*std::next(tree.children.begin(), 13)), std::vector<std::string>{"m_Bits"});
}

TEST(CollisionModuleSerialize, TheRemapperVisitsTheSixPlanes)
{
    CollisionModule module;
    for (int i = 0; i < 6; ++i)
        module.planes[i].SetInstanceID(200 + i);
    CountingFunctor functor;
    PPtrRemapTransfer remap(0, true);
    remap.SetFunctor(&functor);
    remap.Transfer(module, "value");
    EXPECT_EQ(functor.visited, (std::vector<int32_t>{200, 201, 202, 203, 204, 205}));
    EXPECT_EQ(module.planes[5].GetInstanceID(), 1205);
}

struct ConsistencyCase
{
    float dampen, bounce, energyLoss, radius, voxelSize;
    float expectDampen, expectBounce, expectEnergyLoss, expectRadius, expectVoxelSize;
};

class CollisionModuleConsistency : public ::testing::TestWithParam<ConsistencyCase>
{
};

TEST_P(CollisionModuleConsistency, ReadSettingsComeIntoRange)
{
    const ConsistencyCase& c = GetParam();
    CollisionModule module;
    module.dampen = c.dampen;
    module.bounce = c.bounce;
    module.energyLossOnCollision = c.energyLoss;
    module.particleRadius = c.radius;
    module.voxelSize = c.voxelSize;
    CollisionModule read;
    ReadValue(read, WriteValue(module));
    read.CheckConsistency();
    EXPECT_EQ(read.dampen, c.expectDampen);
    EXPECT_EQ(read.bounce, c.expectBounce);
    EXPECT_EQ(read.energyLossOnCollision, c.expectEnergyLoss);
    EXPECT_EQ(read.particleRadius, c.expectRadius);
    EXPECT_EQ(read.voxelSize, c.expectVoxelSize);
}

INSTANTIATE_TEST_SUITE_P(Table, CollisionModuleConsistency,
                         ::testing::Values(ConsistencyCase{1.5f, 3.0f, -1.0f, 0.0f, 0.0f, 1.0f, 2.0f, 0.0f, 0.01f, 0.5f},
                                           ConsistencyCase{0.25f, 0.5f, 0.5f, 0.2f, 2.0f, 0.25f, 0.5f, 0.5f, 0.2f, 2.0f},
                                           ConsistencyCase{kNaN, kNaN, kNaN, kNaN, kNaN, 0.0f, 0.0f, 0.0f, 0.01f, 0.5f},
                                           ConsistencyCase{-1.0f, -2.0f, 7.0f, -1.0f, -0.5f, 0.0f, 0.0f, 1.0f, 0.01f, 0.5f}));
} // namespace CollisionModuleTests

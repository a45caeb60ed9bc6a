// Particle systems against static box colliders of the physics module: direct rays at quality 0
// (no particle passes through, the events), the ray budget and the voxel cache at quality 1 and
// 2, triggers and layers, local against world simulation.

#include "Runtime/Physics/Tests/ParticleWorldCollisionTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
const float kTop = 0.5f;  // the top face of the unit-high box centred at the origin

// n particles over the box top at random x, z in [-extent, extent] and heights in [low, high).
std::vector<Vector3f> Spread(int n, float extent, float low, float high, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> across(-extent, extent), up(low, high);
    std::vector<Vector3f> starts;
    for (int i = 0; i < n; ++i)
    {
        const float x = across(random), z = across(random);
        starts.emplace_back(x, up(random), z);
    }
    return starts;
}
} // namespace

TEST_F(ParticleWorldCollisionTest, DirectRaysStopEveryParticleInTheStepItCrossesTheTop)
{
    BoxCollider& box = StaticBox(Vector3f(0, 0, 0), Vector3f(10, 1, 10));
    ParticleSystem& system = WorldSystem(0);
    const std::vector<Vector3f> starts = Starts(500, 4.5f, kTop, 0.1f, 1, 14, 7);
    for (const Vector3f& p : starts)
        Add(system, p, Vector3f(0, -5, 0));
    const float step = 5.0f * WorldClock().delta;
    const int boxObject = box.GetGameObject().GetInstanceID();
    int events = 0;
    for (int frame = 1; frame <= 20; ++frame)
    {
        Frame();
        const ParticleSystemParticles& p = system.GetParticlesStorage();
        ASSERT_EQ(p.GetCount(), 500u);
        int crossingNow = 0;
        for (size_t i = 0; i < 500; ++i)
        {
            ASSERT_GE(p.position[i].y, kTop) << i;  // none passes through
            // Falling until the frame whose step crosses the top, rising from then on.
            const bool crossed = starts[i].y - step * float(frame) <= kTop;
            ASSERT_EQ(p.velocity[i].y > 0.0f, crossed) << i << " in frame " << frame;
            crossingNow += crossed && starts[i].y - step * float(frame - 1) > kTop ? 1 : 0;
        }
        const int readable = system.GetSafeCollisionEventSize();
        ASSERT_EQ(readable, crossingNow) << frame;
        std::vector<ParticleCollisionEvent> out(size_t(readable) + 1);
        ASSERT_EQ(system.GetCollisionEvents(boxObject, out.data(), readable + 1), readable);
        for (int e = 0; e < readable; ++e)
        {
            EXPECT_NEAR(out[size_t(e)].intersection.y, kTop, 1e-3f);
            EXPECT_LT(SqrMagnitude(out[size_t(e)].normal - Vector3f(0, 1, 0)), 1e-8f);
            EXPECT_EQ(out[size_t(e)].velocity, Vector3f(0, -5, 0));
            EXPECT_EQ(out[size_t(e)].colliderID, box.GetInstanceID());
        }
        events += readable;
    }
    EXPECT_EQ(events, 500);
}

TEST_F(ParticleWorldCollisionTest, ABudgetOfTenAndTheCacheReachEveryParticle)
{
    StaticBox(Vector3f(0, 0, 0), Vector3f(10, 1, 10));
    WorldClock().budget = 10;
    ParticleSystem& system = WorldSystem(1);
    const std::vector<Vector3f> starts = Starts(500, 0.99f, kTop, 0.04f, 8, 32, 11);
    for (const Vector3f& p : starts)
        Add(system, p, Vector3f(0, -2, 0));
    std::vector<int> collidedAt(500, 0);
    int frames = 0;
    for (int frame = 1; frame <= 60; ++frame)
    {
        Frame();
        EXPECT_LE(system.rayBudget, 10);
        const ParticleSystemParticles& p = system.GetParticlesStorage();
        for (size_t i = 0; i < 500; ++i)
        {
            EXPECT_GE(p.position[i].y, kTop) << i;
            if (collidedAt[i] == 0 && p.velocity[i].y > 0.0f)
                collidedAt[i] = frame;
        }
        if (std::count(collidedAt.begin(), collidedAt.end(), 0) == 0)
        {
            frames = frame;
            break;
        }
    }
    ASSERT_GT(frames, 0) << std::count(collidedAt.begin(), collidedAt.end(), 0) << " never collided";
    RecordProperty("FramesUntilEveryParticleCollided", frames);
    std::printf("quality 1, budget 10: every one of 500 particles collided within %d frames\n", frames);
    // At most ten rays a frame: most particles collided through the cache.
    EXPECT_LE(size_t(frames) * 10, 500u);

    // A cached surface beyond the step (far above the top) or behind the start (inside the box)
    // stops nobody, with or without a ray of its own.
    system.Clear();
    Add(system, Vector3f(0.3f, 1.9f, 0.3f), Vector3f(0, -2, 0));
    Add(system, Vector3f(0.3f, 0.3f, 0.3f), Vector3f(0, -2, 0));
    ASSERT_GT(system.collisionModule.voxelCache.GetEntryCount(), 0u);
    for (int budget : {0, 10})
    {
        WorldClock().budget = budget;
        Frame();
        EXPECT_LT(system.GetParticlesStorage().velocity[0].y, 0.0f) << budget;
        EXPECT_LT(system.GetParticlesStorage().velocity[1].y, 0.0f) << budget;
    }
}

TEST_F(ParticleWorldCollisionTest, QualityTwoCastsEveryFifthFrameAndCollidesThroughTheCacheBetween)
{
    StaticBox(Vector3f(0, 0, 0), Vector3f(10, 1, 10));
    WorldClock().budget = 100;
    ParticleSystem& system = WorldSystem(2);
    // Scouts high above fill the cache at the first frame with rays.
    for (const Vector3f& p : Spread(50, 0.99f, 1.9f, 1.95f, 3))
        Add(system, p, Vector3f(0, -0.01f, 0));
    std::vector<int> rayFrames;
    int cachedCollisions = 0;
    for (int frame = 1; frame <= 20; ++frame)
    {
        const size_t before = system.GetParticlesStorage().GetCount();
        // Once the cache knows the cells, a new particle crossing the top in every frame.
        if (system.collisionModule.voxelCache.GetEntryCount() > 0)
            Add(system, Vector3f(0.5f, 0.55f, -0.5f), Vector3f(0, -5, 0));
        Frame();
        if (system.rayBudget > 0)
            rayFrames.push_back(frame);
        const bool rays = std::find(rayFrames.begin(), rayFrames.end(), frame) != rayFrames.end();
        if (system.GetParticlesStorage().GetCount() > before && !rays)
            cachedCollisions += system.GetParticlesStorage().velocity[before].y > 0.0f ? 1 : 0;
    }
    EXPECT_EQ(rayFrames.size(), 4u);
    for (size_t i = 1; i < rayFrames.size(); ++i)
        EXPECT_EQ(rayFrames[i] - rayFrames[i - 1], 5);
    // Frames 6-9, 11-14 and 16-19 cast nothing.
    EXPECT_EQ(cachedCollisions, 12);
}

TEST_F(ParticleWorldCollisionTest, TriggersAndOtherLayersNeverStopParticles)
{
    BoxCollider& trigger = StaticBox(Vector3f(0, 0, 0), Vector3f(4, 1, 4), true);
    BoxCollider& other = StaticBox(Vector3f(10, 0, 0), Vector3f(4, 1, 4));
    other.GetGameObject().SetLayer(9);
    BoxCollider& counted = StaticBox(Vector3f(20, 0, 0), Vector3f(4, 1, 4));
    (void)trigger;
    (void)counted;
    for (int quality : {0, 1})
    {
        WorldClock().budget = 100;
        ParticleSystem& system = WorldSystem(quality);
        system.collisionModule.collidesWith = ~(1u << 9);
        Add(system, Vector3f(0, 0.6f, 0), Vector3f(0, -10, 0));
        Add(system, Vector3f(10, 0.6f, 0), Vector3f(0, -10, 0));
        Add(system, Vector3f(20, 0.6f, 0), Vector3f(0, -10, 0));
        Frame();
        const ParticleSystemParticles& p = system.GetParticlesStorage();
        EXPECT_LT(p.velocity[0].y, 0.0f) << quality;
        EXPECT_LT(p.velocity[1].y, 0.0f) << quality;
        EXPECT_GT(p.velocity[2].y, 0.0f) << quality;
        system.GetGameObject().Activate(false);
    }
}

TEST_F(ParticleWorldCollisionTest, ALocalSystemGivesTheWorldEventsOfItsWorldTwin)
{
    StaticBox(Vector3f(0, 0, 0), Vector3f(10, 1, 10));
    WorldClock().budget = 1000;
    for (int quality : {0, 1})
    {
        ParticleSystem& world = WorldSystem(quality, false, "World");
        ParticleSystem& local = WorldSystem(quality, true, "Local");
        Transform& emitter = *local.GetTransformPtr();
        emitter.SetPosition(Vector3f(3, 7, -2));
        emitter.SetRotation(Normalize(Quaternionf(0.3f, -0.5f, 0.2f, 0.8f)));
        for (const Vector3f& p : Spread(40, 4.0f, 0.6f, 0.9f, 5))
        {
            Add(world, p, Vector3f(0.5f, -30, 0.25f));
            Add(local, p, Vector3f(0.5f, -30, 0.25f));
        }
        Frame();
        const int n = world.GetSafeCollisionEventSize();
        ASSERT_EQ(n, 40) << quality;
        ASSERT_EQ(local.GetSafeCollisionEventSize(), n) << quality;
        const DynamicArray<CollisionEventRecord>& a = world.GetParticlesStorage().collisionEvents.Readable();
        const DynamicArray<CollisionEventRecord>& b = local.GetParticlesStorage().collisionEvents.Readable();
        for (int e = 0; e < n; ++e)
        {
            const CollisionEventRecord& x = a[size_t(e)];
            // The sort by receiver is not stable: match by the intersection.
            float best = 1e9f;
            const CollisionEventRecord* match = nullptr;
            for (int f = 0; f < n; ++f)
            {
                const float d = SqrMagnitude(b[size_t(f)].intersection - x.intersection);
                if (d < best)
                    best = d, match = &b[size_t(f)];
            }
            ASSERT_LT(best, 1e-6f) << quality;
            EXPECT_LT(SqrMagnitude(match->normal - x.normal), 1e-8f);
            EXPECT_LT(SqrMagnitude(match->velocity - x.velocity), 1e-6f);
            EXPECT_EQ(match->colliderID, x.colliderID);
        }
        // Positions agree in world space.
        const Matrix4x4f toWorld = emitter.GetLocalToWorldMatrixNoScale();
        for (size_t i = 0; i < 40; ++i)
        {
            const Vector3f w = world.GetParticlesStorage().position[i];
            const Vector3f l = toWorld.MultiplyPoint3(local.GetParticlesStorage().position[i]);
            EXPECT_LT(SqrMagnitude(w - l), 1e-7f) << i;
        }
        world.GetGameObject().Activate(false);
        local.GetGameObject().Activate(false);
    }
}

TEST_F(ParticleWorldCollisionTest, ColliderChangesRaiseTheSceneEpochAndEmptyTheCache)
{
    IRaycast& service = *GetPhysXRaycast();
    uint32_t epoch = service.GetSceneEpoch();
    BoxCollider& box = StaticBox(Vector3f(0, 0, 0), Vector3f(10, 1, 10));
    EXPECT_NE(service.GetSceneEpoch(), epoch);
    epoch = service.GetSceneEpoch();
    // Casts change nothing.
    PointPairRecord ray{0, Vector3f(0, 2, 0), Vector3f(0, -2, 0)};
    BatchedRaycastHitRecord hit;
    ASSERT_EQ(service.BatchedRaycast(&ray, 1, &hit, ~0u, true), 1u);
    EXPECT_EQ(service.GetSceneEpoch(), epoch);

    WorldClock().budget = 100;
    ParticleSystem& system = WorldSystem(1);
    for (const Vector3f& p : Starts(20, 4.0f, kTop, 0.04f, 20, 30, 2))
        Add(system, p, Vector3f(0, -2, 0));
    Frame();
    const size_t filled = system.collisionModule.voxelCache.GetEntryCount();
    ASSERT_GT(filled, 0u);
    // The box moves away: the surfaces found before are dropped before the next lookup, and the
    // rays of that step find nothing.
    TransformOf(&box.GetGameObject()).SetPosition(Vector3f(100, 0, 0));
    EXPECT_NE(service.GetSceneEpoch(), epoch);
    Frame();
    EXPECT_EQ(system.collisionModule.voxelCache.GetEntryCount(), 0u);
    epoch = service.GetSceneEpoch();
    DestroyGameObjectHierarchy(box.GetGameObject());
    EXPECT_NE(service.GetSceneEpoch(), epoch);
}

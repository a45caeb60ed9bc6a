#include "Platform/PhysicsKit/Tests/KitFixture.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

TEST(PhysicsKitSDK, VersionCodesAndAllocationsLeftBehind)
{
    struct Case { NxU32 version; bool made; } cases[] = {{0x02080300, true}, {0x02080200, false}, {0, false}};
    for (const Case& c : cases)
    {
        CountingAllocator allocator;
        CountingOutput output;
        NxSDKCreateError error = NXCE_NO_ERROR;
        NxPhysicsSDK* sdk = NxCreatePhysicsSDK(c.version, &allocator, &output, NxPhysicsSDKDesc(), &error);
        EXPECT_EQ(sdk != nullptr, c.made) << std::hex << c.version;
        if (sdk)
            sdk->release();
        else
            EXPECT_EQ(error, NXCE_WRONG_VERSION);
        EXPECT_EQ(allocator.live.load(), 0);
        EXPECT_EQ(allocator.total.load() > 0, c.made);
    }
}

TEST(PhysicsKitSDK, EveryBulletBlockGoesThroughTheAllocatorAndComesBack)
{
    GetMemoryManager().SetLiveAllocationCounting(true);
    int64_t before = GetMemoryManager().GetLiveAllocationCount(kMemPhysics);
    CountingAllocator allocator;
    CountingOutput output;
    NxPhysicsSDK* sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &allocator, &output);
    NxSceneDesc d;
    d.gravity = NxVec3(0, -9.81f, 0);
    NxScene* scene = sdk->createScene(d);
    int64_t afterScene = allocator.total.load();
    // A Bullet-side allocation through its own entry point lands on the allocator.
    void* raw = btAlignedAlloc(100, 16);
    EXPECT_EQ(allocator.total.load(), afterScene + 1);
    btAlignedFree(raw);
    NxBoxShapeDesc box;
    box.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
    NxBodyDesc body;
    NxActorDesc a;
    a.shapes.push_back(&box);
    a.body = &body;
    a.density = 1;
    for (int i = 0; i < 20; ++i)
    {
        a.globalPose = At(0, 1.0f + i * 1.1f, 0);
        scene->createActor(a);
    }
    for (int i = 0; i < 30; ++i)
        scene->simulate(0.02f), scene->fetchResults(NX_RIGID_BODY_FINISHED);
    EXPECT_GT(GetMemoryManager().GetLiveAllocationCount(kMemPhysics), before);
    sdk->release();
    EXPECT_EQ(allocator.misaligned.load(), 0);
    EXPECT_EQ(allocator.live.load(), 0);
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemPhysics), before);
    EXPECT_EQ(output.errors.load(), 0);
}

TEST_F(KitTest, ParametersRoundTripInTheKitsForm)
{
    struct Case { NxParameter p; NxReal value; } cases[] = {
        {NX_SKIN_WIDTH, 0.01f}, {NX_DEFAULT_SLEEP_LIN_VEL_SQUARED, 0.0225f}, {NX_DEFAULT_SLEEP_ANG_VEL_SQUARED, 0.04f},
        {NX_BOUNCE_THRESHOLD, -3}, {NX_MAX_ANGULAR_VELOCITY, 12}, {NX_CONTINUOUS_CD, 1}, {NxParameter(42), 7.5f}};
    for (const Case& c : cases)
    {
        EXPECT_TRUE(sdk->setParameter(c.p, c.value));
        EXPECT_EQ(sdk->getParameter(c.p), c.value) << c.p;
    }
    // Refused: a positive bounce threshold, a NaN, a number out of range; nothing changes.
    int errors = output.errors;
    EXPECT_FALSE(sdk->setParameter(NX_BOUNCE_THRESHOLD, 2));
    EXPECT_FALSE(sdk->setParameter(NX_SKIN_WIDTH, NAN));
    EXPECT_FALSE(sdk->setParameter(NxParameter(100), 1));
    EXPECT_EQ(output.errors, errors + 3);
    EXPECT_EQ(sdk->getParameter(NX_BOUNCE_THRESHOLD), -3);
    EXPECT_EQ(sdk->getParameter(NX_SKIN_WIDTH), 0.01f);

    sdk->setParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED, 0.0225f);
    NxActor* a = box(At(0, 5, 0), NxVec3(0.5f), true);
    EXPECT_NEAR(NxKitAccess::body(*a)->getLinearSleepingThreshold(), 0.15f, 1e-6f);
    sdk->setParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED, 0.04f);
    EXPECT_NEAR(NxKitAccess::body(*a)->getLinearSleepingThreshold(), 0.2f, 1e-6f);
}

TEST_F(KitTest, BounceThresholdStopsSlowImpactsAndLetsFastOnesBounce)
{
    NxMaterialDesc bouncy;
    bouncy.restitution = 1;
    bouncy.dynamicFriction = 0.5f;
    NxMaterialIndex m = scene->createMaterial(bouncy)->getMaterialIndex();
    sdk->setParameter(NX_BOUNCE_THRESHOLD, -2);
    struct Case { NxReal speed; bool bounces; } cases[] = {{1.5f, false}, {3.0f, true}};
    for (const Case& c : cases)
    {
        box(At(0, -0.5f, 0), NxVec3(10, 0.5f, 10), false, 0, 0, m);
        NxBodyDesc body;
        body.flags = NX_BF_DISABLE_GRAVITY;
        body.linearVelocity = NxVec3(0, -c.speed, 0);
        NxActor* ball = sphere(At(0, 0.6f, 0), 0.5f, true, m, &body);
        NxReal maxUp = -1;
        for (int i = 0; i < 40; ++i)
        {
            step();
            maxUp = std::max(maxUp, ball->getLinearVelocity().y);
        }
        // A bounce sends it back at about its speed; a stop leaves only the small push out of
        // the surface, and it comes to rest.
        if (c.bounces)
        {
            EXPECT_GT(maxUp, 0.8f * c.speed) << c.speed;
        }
        else
        {
            EXPECT_LT(maxUp, 0.2f * c.speed) << c.speed;
            EXPECT_LT(ball->getLinearVelocity().magnitude(), 0.05f);
        }
        while (scene->getNbActors())
            scene->releaseActor(*scene->getActors()[0]);
    }
}

TEST_F(KitTest, AnalyticFreeFallSlopeBounceDampingTable)
{
    const NxReal dt = 0.02f, g = 9.81f;
    // Free fall: semi-implicit Euler, g dt^2 n(n+1)/2.
    {
        NxActor* s = sphere(At(0, 100, 0), 0.5f, true);
        step(50);
        double expected = g * dt * dt * 50 * 51 / 2;
        EXPECT_NEAR((100 - s->getGlobalPosition().y) / expected, 1.0, 1e-4);
        scene->releaseActor(*s);
    }
    // A box with friction 0.6 on a slope: holds at 30 degrees, slides at 35.
    NxMaterialDesc rough;
    rough.dynamicFriction = rough.staticFriction = 0.6f;
    rough.frictionCombineMode = NX_CM_MIN;
    NxMaterialIndex roughIndex = scene->createMaterial(rough)->getMaterialIndex();
    for (NxReal degrees : {30.0f, 35.0f})
    {
        NxReal a = degrees / 180.0f * 3.1415927f;
        NxMat34 tilt(NxMat33(NxQuat::fromAngleAxis(a, NxVec3(0, 0, 1))), NxVec3(0, 0, 0));
        NxActor* slope = box(tilt, NxVec3(20, 0.5f, 5), false, 0, 0, roughIndex);
        NxMat34 start = tilt * At(0, 1.0f, 0);
        NxActor* b = box(start, NxVec3(0.5f), true, 0, 0, roughIndex);
        step(30); // settle onto the surface
        NxVec3 p0 = b->getGlobalPosition();
        step(100);
        NxReal moved = (b->getGlobalPosition() - p0).magnitude();
        if (degrees == 30.0f)
        {
            EXPECT_LT(moved, 0.001f);
        }
        else
        {
            EXPECT_GT(moved, 0.1f);
        }
        scene->releaseActor(*b);
        scene->releaseActor(*slope);
    }
    // Restitution 1 on restitution 1: back above 1.8 m from 2 m.
    {
        NxMaterialDesc bouncy;
        bouncy.restitution = 1;
        NxMaterialIndex m = scene->createMaterial(bouncy)->getMaterialIndex();
        NxActor* floor = box(At(0, -0.5f, 0), NxVec3(10, 0.5f, 10), false, 0, 0, m);
        NxActor* s = sphere(At(0, 2.5f, 0), 0.5f, true, m);
        NxReal lowest = 10, peak = 0;
        for (int i = 0; i < 150; ++i)
        {
            step();
            NxReal y = s->getGlobalPosition().y - 0.5f;
            lowest = std::min(lowest, y);
            if (lowest < 0.1f)
                peak = std::max(peak, y);
        }
        EXPECT_GT(peak, 1.8f);
        scene->releaseActor(*s);
        scene->releaseActor(*floor);
    }
    // Damping 10 and 5 read back unclamped and decay by exp(-d dt) per step.
    {
        NxBodyDesc body;
        body.flags = NX_BF_DISABLE_GRAVITY;
        NxActor* b = box(At(50, 50, 50), NxVec3(0.5f), true, 0, 0, 0, &body);
        b->setLinearDamping(10);
        b->setAngularDamping(5);
        EXPECT_EQ(b->getLinearDamping(), 10);
        EXPECT_EQ(b->getAngularDamping(), 5);
        b->setMaxAngularVelocity(100);
        b->setLinearVelocity(NxVec3(1, 0, 0));
        b->setAngularVelocity(NxVec3(0, 1, 0));
        for (int i = 1; i <= 5; ++i)
        {
            step();
            EXPECT_NEAR(b->getLinearVelocity().x, std::exp(-10 * dt * i), 1e-5);
            EXPECT_NEAR(b->getAngularVelocity().y, std::exp(-5 * dt * i), 1e-5);
        }
        scene->releaseActor(*b);
    }
}

TEST_F(KitTest, KinematicMoveCarriesAndTeleportDoesNot)
{
    NxMaterialDesc grip;
    grip.dynamicFriction = grip.staticFriction = 1;
    NxMaterialIndex m = scene->createMaterial(grip)->getMaterialIndex();
    for (bool move : {true, false})
    {
        NxBodyDesc body;
        body.flags = NX_BF_KINEMATIC;
        NxActor* platform = box(At(0, 0, 0), NxVec3(5, 0.5f, 5), true, 0, 0, m, &body);
        NxActor* cargo = box(At(0, 1.0f, 0), NxVec3(0.5f), true, 0, 0, m);
        step(20);
        NxReal x0 = cargo->getGlobalPosition().x;
        for (int i = 1; i <= 100; ++i)
        {
            if (move)
                platform->moveGlobalPosition(NxVec3(0.02f * i, 0, 0));
            else
                platform->setGlobalPosition(NxVec3(0.02f * i, 0, 0));
            step();
        }
        NxReal travelled = cargo->getGlobalPosition().x - x0;
        if (move)
        {
            EXPECT_NEAR(travelled, 2.0f, 0.04f);
        }
        else
        {
            EXPECT_NEAR(travelled, 0.0f, 0.05f);
        }
        scene->releaseActor(*cargo);
        scene->releaseActor(*platform);
    }
}

TEST_F(KitTest, MassOffsetKeepsTheActorPoseAndTurnsUnderACentralForce)
{
    NxBodyDesc body;
    body.flags = NX_BF_DISABLE_GRAVITY;
    body.angularDamping = 0;
    NxActor* a = box(At(1, 2, 3), NxVec3(0.5f), true, 0, 0, 0, &body);
    a->setCMassOffsetLocalPosition(NxVec3(0.5f, 0, 0));
    NxVec3 p = a->getGlobalPosition();
    EXPECT_NEAR(p.x, 1, 1e-6);
    EXPECT_NEAR(p.y, 2, 1e-6);
    EXPECT_NEAR(p.z, 3, 1e-6);
    EXPECT_NEAR(a->getCMassGlobalPose().t.x, 1.5f, 1e-6);
    a->addForceAtPos(NxVec3(0, 10, 0), a->getGlobalPosition(), NX_FORCE);
    step();
    EXPECT_LT(a->getAngularVelocity().z, -0.01f); // the force acts 0.5 m to the left of the centre of mass
}

TEST_F(KitTest, FrozenAxesGravitySleepAndWakeUp)
{
    NxBodyDesc frozen;
    frozen.flags = NX_BF_FROZEN_POS_Y | NX_BF_FROZEN_ROT;
    NxActor* f = box(At(0, 10, 0), NxVec3(0.5f), true, 0, 0, 0, &frozen);
    NxBodyDesc floating;
    floating.flags = NX_BF_DISABLE_GRAVITY;
    NxActor* g = box(At(10, 10, 0), NxVec3(0.5f), true, 0, 0, 0, &floating);
    f->addTorque(NxVec3(5, 5, 5), NX_IMPULSE);
    step(20);
    EXPECT_NEAR(f->getGlobalPosition().y, 10, 1e-6);
    EXPECT_EQ(f->getAngularVelocity(), NxVec3(0, 0, 0));
    EXPECT_NEAR(g->getGlobalPosition().y, 10, 1e-6);
    g->clearBodyFlag(NX_BF_DISABLE_GRAVITY);
    step(5);
    EXPECT_LT(g->getGlobalPosition().y, 10);

    // Rest, then sleep; a force wakes it; a falling body wakes a sleeper by contact. The user
    // notify hears of each change after the step.
    struct Notify : NxUserNotify
    {
        std::vector<NxActor*> woke, slept;
        bool onJointBreak(NxReal, NxJoint&) override { return false; }
        void onWake(NxActor** a, NxU32 n) override { woke.insert(woke.end(), a, a + n); }
        void onSleep(NxActor** a, NxU32 n) override { slept.insert(slept.end(), a, a + n); }
    } notify;
    scene->setUserNotify(&notify);
    box(At(0, -0.5f, 20), NxVec3(10, 0.5f, 10), false);
    NxActor* rest = box(At(0, 0.5f, 20), NxVec3(0.5f), true);
    for (int i = 0; i < 300 && !rest->isSleeping(); ++i)
        step();
    ASSERT_TRUE(rest->isSleeping());
    step();
    EXPECT_EQ(std::count(notify.slept.begin(), notify.slept.end(), rest), 1);
    rest->addForce(NxVec3(0, 100, 0));
    EXPECT_FALSE(rest->isSleeping());
    step();
    EXPECT_EQ(std::count(notify.woke.begin(), notify.woke.end(), rest), 1);
    for (int i = 0; i < 400 && !rest->isSleeping(); ++i)
        step();
    ASSERT_TRUE(rest->isSleeping());
    box(At(0, 3, 20), NxVec3(0.5f), true);
    bool woke = false;
    for (int i = 0; i < 60 && !woke; ++i)
    {
        step();
        woke = !rest->isSleeping();
    }
    EXPECT_TRUE(woke);
}

TEST(PhysicsKitThreads, EightScenesAtOnce)
{
    CountingAllocator allocator;
    CountingOutput output;
    NxPhysicsSDK* sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &allocator, &output);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            ThreadInitializeMemory();
            NxSceneDesc d;
            d.gravity = NxVec3(0, -9.81f, 0);
            NxScene* scene = sdk->createScene(d);
            NxBoxShapeDesc box;
            box.dimensions = NxVec3(0.4f);
            NxBodyDesc body;
            NxActorDesc a;
            a.shapes.push_back(&box);
            a.body = &body;
            a.density = 1;
            for (int i = 0; i < 200; ++i)
            {
                a.globalPose = At(float(i % 10), 1.0f + float(i / 10), float(t));
                if (!scene->createActor(a))
                    ++failures;
            }
            for (int i = 0; i < 20; ++i)
                scene->simulate(0.02f), scene->fetchResults(NX_RIGID_BODY_FINISHED);
            sdk->releaseScene(*scene);
            ThreadCleanupMemory();
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    sdk->release();
    EXPECT_EQ(allocator.live.load(), 0);
}

TEST_F(KitTest, SteppingIsDeterministic)
{
    // Two scenes built alike and stepped alike end bit for bit alike.
    NxScene* scenes[2] = {scene, makeScene(NxVec3(0, -9.81f, 0))};
    std::vector<NxActor*> boxes[2];
    for (int k = 0; k < 2; ++k)
    {
        box(At(0, -0.5f, 0), NxVec3(20, 0.5f, 20), false, 0, 0, 0, nullptr, scenes[k]);
        for (int i = 0; i < 30; ++i)
            boxes[k].push_back(box(At(0.3f * (i % 3), 0.6f + 1.1f * i, 0.2f * (i % 2)), NxVec3(0.5f), true, 0, 0, 0, nullptr, scenes[k]));
    }
    for (int s = 0; s < 120; ++s)
        for (NxScene* sc : scenes)
            sc->simulate(0.02f), sc->fetchResults(NX_RIGID_BODY_FINISHED);
    NxReal spread = 0;
    for (size_t i = 0; i < boxes[0].size(); ++i)
    {
        NxMat34 a = boxes[0][i]->getGlobalPose(), b = boxes[1][i]->getGlobalPose();
        EXPECT_EQ(a.t, b.t) << i;
        EXPECT_EQ(0, std::memcmp(&a.M, &b.M, sizeof(a.M))) << i;
        spread = std::max(spread, std::fabs(a.t.x));
    }
    EXPECT_GT(spread, 0.5f); // the tower fell: the comparison covered real contact work
}

TEST_F(KitTest, AngularClampAndContinuousCollision)
{
    sdk->setParameter(NX_MAX_ANGULAR_VELOCITY, 2);
    NxBodyDesc spin;
    spin.flags = NX_BF_DISABLE_GRAVITY;
    spin.angularDamping = 0;
    NxActor* s = box(At(0, 50, 0), NxVec3(0.5f), true, 0, 0, 0, &spin);
    s->setAngularVelocity(NxVec3(0, 30, 0));
    step();
    EXPECT_NEAR(s->getAngularVelocity().magnitude(), 2, 1e-4f);
    s->setMaxAngularVelocity(5); // the actor's own limit wins over the SDK's
    s->setAngularVelocity(NxVec3(0, 30, 0));
    step();
    EXPECT_NEAR(s->getAngularVelocity().magnitude(), 5, 1e-4f);

    // A small fast sphere at a thin wall: it passes through unless continuous collision is on for
    // the SDK and asked for by the shape's flag.
    box(At(10, 0, 0), NxVec3(0.05f, 5, 5), false);
    struct Case { bool sdkOn, shapeFlag; bool stopped; } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    for (const Case& c : cases)
    {
        sdk->setParameter(NX_CONTINUOUS_CD, c.sdkOn ? 1.0f : 0.0f);
        NxSphereShapeDesc sp;
        sp.radius = 0.1f;
        sp.shapeFlags = c.shapeFlag ? NX_SF_DYNAMIC_DYNAMIC_CCD : 0;
        NxBodyDesc body;
        body.flags = NX_BF_DISABLE_GRAVITY;
        body.linearVelocity = NxVec3(200, 0, 0);
        NxActor* ball = actor(At(5, 0, 0), sp, true, &body);
        step(3);
        EXPECT_EQ(ball->getGlobalPosition().x < 10, c.stopped) << c.sdkOn << c.shapeFlag << " x " << ball->getGlobalPosition().x;
        scene->releaseActor(*ball);
    }
}

TEST_F(KitTest, ForceModesAndPointVelocity)
{
    const NxReal dt = 0.02f;
    struct Case { NxForceMode mode; NxReal expectedDv; } cases[] = {
        {NX_FORCE, 4 / 2.0f * dt}, {NX_IMPULSE, 4 / 2.0f}, {NX_VELOCITY_CHANGE, 4}, {NX_ACCELERATION, 4 * dt}};
    for (const Case& c : cases)
    {
        NxBodyDesc body;
        body.flags = NX_BF_DISABLE_GRAVITY;
        body.mass = 2;
        NxActor* a = box(At(0, 0, 0), NxVec3(0.5f), true, 0, 0, 0, &body);
        ASSERT_NEAR(a->getMass(), 2, 1e-6f);
        a->addForce(NxVec3(4, 0, 0), c.mode);
        step();
        EXPECT_NEAR(a->getLinearVelocity().x, c.expectedDv, 1e-5f) << c.mode;
        scene->releaseActor(*a);
    }
    // A body spinning about y at 2 rad/s: a point 1 m out along x moves at 2 m/s along -z.
    NxBodyDesc body;
    body.flags = NX_BF_DISABLE_GRAVITY;
    body.angularDamping = 0;
    body.angularVelocity = NxVec3(0, 2, 0);
    NxActor* spinner = box(At(3, 0, 0), NxVec3(0.5f), true, 0, 0, 0, &body);
    NxVec3 v = spinner->getPointVelocity(NxVec3(4, 0, 0));
    EXPECT_NEAR(v.x, 0, 1e-5f);
    EXPECT_NEAR(v.z, -2, 1e-5f);
    EXPECT_NEAR(spinner->getLocalPointVelocity(NxVec3(1, 0, 0)).z, -2, 1e-5f);
}

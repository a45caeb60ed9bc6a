// Joints of the physics kit: their dynamics against the closed forms, breaking, and the safety of
// releasing what a joint holds.

#include "Platform/PhysicsKit/Tests/KitFixture.h"

#include <vector>

namespace
{
struct BreakLog : NxUserNotify
{
    std::vector<std::pair<NxReal, NxJoint*>> breaks;
    bool answer = true;
    bool onJointBreak(NxReal impulse, NxJoint& joint) override
    {
        breaks.emplace_back(impulse, &joint);
        return answer;
    }
    void onWake(NxActor**, NxU32) override {}
    void onSleep(NxActor**, NxU32) override {}
};

class KitJointTest : public KitTest
{
protected:
    NxBodyDesc Body(NxReal mass)
    {
        NxBodyDesc b;
        b.mass = mass;
        b.angularDamping = 0;
        b.linearDamping = 0;
        b.solverIterationCount = 16;
        return b;
    }
    NxActor* Ball(const NxVec3& at, NxReal mass)
    {
        NxBodyDesc b = Body(mass);
        return sphere(At(at.x, at.y, at.z), 0.05f, true, 0, &b);
    }
    NxActor* Crate(const NxVec3& at, NxReal mass, NxReal half = 0.25f)
    {
        NxBodyDesc b = Body(mass);
        return box(At(at.x, at.y, at.z), NxVec3(half), true, 0, 0, 0, &b);
    }
    // Period of a coordinate's oscillation from its upward crossings of the centre value.
    template<class Sample>
    NxReal Period(Sample sample, NxReal centre, NxReal dt, int steps)
    {
        std::vector<NxReal> crossings;
        NxReal previous = sample() - centre;
        for (int i = 1; i <= steps; ++i)
        {
            step(1, dt);
            NxReal now = sample() - centre;
            if (previous < 0 && now >= 0)
                crossings.push_back((i - 1 + previous / (previous - now)) * dt);
            previous = now;
        }
        if (crossings.size() < 2)
            return 0;
        return (crossings.back() - crossings.front()) / NxReal(crossings.size() - 1);
    }
};

TEST_F(KitJointTest, PendulumOnARevoluteJointSwingsWithTheSmallAnglePeriod)
{
    const NxReal length = 2, angle = 5 * 3.1415927f / 180;
    NxActor* bob = Ball(NxVec3(length * std::sin(angle), -length * std::cos(angle), 0), 1);
    NxRevoluteJointDesc d;
    d.actor[0] = bob;
    d.setGlobalAnchor(NxVec3(0, 0, 0));
    d.setGlobalAxis(NxVec3(0, 0, 1));
    NxJoint* joint = scene->createJoint(d);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->getState(), NX_JS_SIMULATING);
    ASSERT_NE(joint->isRevoluteJoint(), nullptr);
    EXPECT_EQ(joint->isD6Joint(), nullptr);
    const NxReal period = Period([&] { return bob->getGlobalPosition().x; }, 0, 0.005f, 2000);
    const NxReal expected = 2 * 3.1415927f * std::sqrt(length / 9.81f);
    RecordProperty("period_ms", int(period * 1000));
    RecordProperty("expected_ms", int(expected * 1000));
    EXPECT_NEAR(period, expected, 0.02f * expected);
    EXPECT_NEAR((bob->getGlobalPosition() - NxVec3(0, 0, 0)).magnitude(), length, 0.01f);
    EXPECT_EQ(output.errors.load(), 0);
}

TEST_F(KitJointTest, DistanceSpringOscillatesWithTheMassSpringPeriod)
{
    scene->setGravity(NxVec3(0, 0, 0));
    const NxReal length = 1;
    NxActor* body = Ball(NxVec3(length + 0.2f, 0, 0), 1);
    NxDistanceJointDesc d;
    d.actor[0] = body;
    d.setGlobalAnchor(NxVec3(0, 0, 0));
    d.localAnchor[0] = NxVec3(0, 0, 0);
    d.minDistance = d.maxDistance = length;
    d.spring.spring = 100;
    d.flags = NX_DJF_MIN_DISTANCE_ENABLED | NX_DJF_MAX_DISTANCE_ENABLED | NX_DJF_SPRING_ENABLED;
    ASSERT_NE(scene->createJoint(d), nullptr);
    const NxReal period = Period([&] { return body->getGlobalPosition().x; }, length, 0.01f, 500);
    const NxReal expected = 2 * 3.1415927f * std::sqrt(1 / 100.0f);
    RecordProperty("period_us", int(period * 1e6f));
    RecordProperty("expected_us", int(expected * 1e6f));
    EXPECT_NEAR(period, expected, 0.03f * expected);
}

TEST_F(KitJointTest, DistanceBandActsOnlyBeyondItsEnds)
{
    scene->setGravity(NxVec3(0, 0, 0));
    NxActor* body = Ball(NxVec3(1, 0, 0), 1);
    NxDistanceJointDesc d;
    d.actor[0] = body;
    d.setGlobalAnchor(NxVec3(0, 0, 0));
    d.localAnchor[0] = NxVec3(0, 0, 0);
    d.minDistance = 0.5f;
    d.maxDistance = 1.5f;
    d.flags = NX_DJF_MIN_DISTANCE_ENABLED | NX_DJF_MAX_DISTANCE_ENABLED;
    ASSERT_NE(scene->createJoint(d), nullptr);
    body->setLinearVelocity(NxVec3(0.2f, 0, 0));
    step(50);
    // Inside the band the body coasts untouched; the far end then stops it as a rope would.
    EXPECT_NEAR(body->getLinearVelocity().x, 0.2f, 1e-4f);
    body->setLinearVelocity(NxVec3(2, 0, 0));
    NxReal farthest = 0;
    for (int i = 0; i < 50; ++i)
    {
        step(1);
        farthest = std::max(farthest, body->getGlobalPosition().x);
    }
    EXPECT_GT(farthest, 1.49f);
    EXPECT_LT(farthest, 1.5f + 0.04f);
    EXPECT_LE(body->getLinearVelocity().x, 0.0f);
}

TEST_F(KitJointTest, OverloadedJointBreaksInItsFirstStepAndIsReleased)
{
    BreakLog log;
    scene->setUserNotify(&log);
    NxActor* crate = Crate(NxVec3(0, -1, 0), 10);
    NxD6JointDesc d;
    d.actor[0] = crate;
    d.setGlobalAnchor(NxVec3(0, 0, 0));
    d.setGlobalAxis(NxVec3(1, 0, 0));
    d.xMotion = d.yMotion = d.zMotion = NX_D6JOINT_MOTION_LOCKED;
    d.maxForce = 50;
    NxJoint* joint = scene->createJoint(d);
    ASSERT_NE(joint, nullptr);
    step(1);
    ASSERT_EQ(log.breaks.size(), 1u);
    EXPECT_GT(log.breaks[0].first, 50);
    EXPECT_EQ(log.breaks[0].second, joint);
    EXPECT_EQ(scene->getNbJoints(), 0u);
    step(5);
    EXPECT_EQ(log.breaks.size(), 1u);
    EXPECT_LT(crate->getGlobalPosition().y, -1.05f); // falling free
    scene->setUserNotify(nullptr);
}

TEST_F(KitJointTest, DistanceSpringBreaksWhenItsForceExceedsTheLimit)
{
    BreakLog log;
    scene->setUserNotify(&log);
    NxActor* crate = Crate(NxVec3(0, -1.01f, 0), 1);
    NxDistanceJointDesc d;
    d.actor[0] = crate;
    d.setGlobalAnchor(NxVec3(0, 0, 0));
    d.localAnchor[0] = NxVec3(0, 0, 0);
    d.maxDistance = 1;
    d.spring.spring = 1000;
    d.spring.damper = 10;
    d.flags = NX_DJF_MAX_DISTANCE_ENABLED | NX_DJF_SPRING_ENABLED;
    d.maxForce = 100;
    ASSERT_NE(scene->createJoint(d), nullptr);
    step(50);
    EXPECT_TRUE(log.breaks.empty()); // its weight, about 10 N
    crate->addForce(NxVec3(0, -500, 0));
    step(20);
    ASSERT_EQ(log.breaks.size(), 1u);
    EXPECT_GT(log.breaks[0].first, 100);
    scene->setUserNotify(nullptr);
}

TEST_F(KitJointTest, KeptBrokenJointStaysBrokenAndUnbreakableOneHolds)
{
    BreakLog log;
    log.answer = false;
    scene->setUserNotify(&log);
    NxActor* weak = Crate(NxVec3(0, -1, 0), 10);
    NxActor* strong = Crate(NxVec3(5, -1, 0), 10);
    NxD6JointDesc d;
    d.xMotion = d.yMotion = d.zMotion = NX_D6JOINT_MOTION_LOCKED;
    d.actor[0] = weak;
    d.setGlobalAnchor(NxVec3(0, 0, 0));
    d.maxForce = 50;
    NxJoint* kept = scene->createJoint(d);
    d.actor[0] = strong;
    d.setGlobalAnchor(NxVec3(5, 0, 0));
    d.maxForce = 150;
    NxJoint* holding = scene->createJoint(d);
    step(10);
    ASSERT_EQ(log.breaks.size(), 1u);
    EXPECT_EQ(kept->getState(), NX_JS_BROKEN);
    EXPECT_EQ(holding->getState(), NX_JS_SIMULATING);
    EXPECT_EQ(scene->getNbJoints(), 2u);
    EXPECT_NEAR(strong->getGlobalPosition().y, -1, 0.01f);
    scene->releaseJoint(*kept);
    scene->setUserNotify(nullptr);
}

TEST_F(KitJointTest, JointReleasedBeforeDeliveryReportsNoBreak)
{
    BreakLog log;
    scene->setUserNotify(&log);
    NxD6JointDesc d;
    d.xMotion = d.yMotion = d.zMotion = NX_D6JOINT_MOTION_LOCKED;
    d.actor[0] = Crate(NxVec3(0, -1, 0), 10);
    d.setGlobalAnchor(NxVec3(0, 0, 0));
    d.maxForce = 1;
    NxJoint* joint = scene->createJoint(d);
    scene->simulate(0.02f);
    EXPECT_EQ(joint->getState(), NX_JS_BROKEN);
    scene->releaseJoint(*joint);
    scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
    EXPECT_TRUE(log.breaks.empty());
    scene->setUserNotify(nullptr);
}

class KitJointReleaseTest : public KitJointTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(KitJointReleaseTest, ReleasingAnActorDetachesItsJointsBeforeTheNextStep)
{
    NxActor* actors[2] = {Crate(NxVec3(0, -1, 0), 1), Crate(NxVec3(0, -2, 0), 1)};
    NxD6JointDesc d;
    d.xMotion = d.yMotion = d.zMotion = NX_D6JOINT_MOTION_LOCKED;
    d.actor[0] = actors[0];
    d.actor[1] = actors[1];
    d.setGlobalAnchor(NxVec3(0, -1.5f, 0));
    d.maxForce = 1e6f;
    NxJoint* pair = scene->createJoint(d);
    NxRevoluteJointDesc r;
    r.actor[0] = actors[GetParam()];
    r.setGlobalAnchor(NxVec3(0, 0, 0));
    NxJoint* toWorld = scene->createJoint(r);
    ASSERT_NE(pair, nullptr);
    ASSERT_NE(toWorld, nullptr);
    step(2);
    scene->releaseActor(*actors[GetParam()]);
    step(5);
    EXPECT_EQ(pair->getState(), NX_JS_UNBOUND);
    EXPECT_EQ(toWorld->getState(), NX_JS_UNBOUND);
    NxActor* a = nullptr;
    NxActor* b = nullptr;
    pair->getActors(&a, &b);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(scene->getNbJoints(), 2u);
    scene->releaseJoint(*pair);
    step(1);
    // The scene releases what is left (toWorld) with itself.
}

INSTANTIATE_TEST_SUITE_P(EitherActor, KitJointReleaseTest, ::testing::Values(0, 1));

TEST_F(KitJointTest, LockedD6JointHoldsABoxUnderAMovingKinematicBody)
{
    NxBodyDesc kb = Body(1);
    kb.flags = NX_BF_KINEMATIC;
    NxActor* carrier = box(At(0, 0, 0), NxVec3(0.5f), true, 0, 0, 0, &kb);
    NxActor* load = Crate(NxVec3(0, -1, 0), 10);
    NxD6JointDesc d;
    d.xMotion = d.yMotion = d.zMotion = NX_D6JOINT_MOTION_LOCKED;
    d.swing1Motion = d.swing2Motion = d.twistMotion = NX_D6JOINT_MOTION_LOCKED;
    d.actor[0] = carrier;
    d.actor[1] = load;
    d.setGlobalAnchor(NxVec3(0, -0.5f, 0));
    d.setGlobalAxis(NxVec3(1, 0, 0));
    ASSERT_NE(scene->createJoint(d), nullptr);
    NxReal worst = 0;
    for (int i = 1; i <= 200; ++i)
    {
        const NxReal x = 2 * (1 - std::cos(i * 0.02f)); // starting from rest
        carrier->moveGlobalPosition(NxVec3(x, 0, 0));
        step(1);
        const NxVec3 offset = load->getGlobalPosition() - carrier->getGlobalPosition();
        worst = std::max(worst, (offset - NxVec3(0, -1, 0)).magnitude());
    }
    EXPECT_LT(worst, 0.001f);
}

TEST_F(KitJointTest, CollisionFlagDecidesWhetherJoinedBodiesTouch)
{
    scene->setGravity(NxVec3(0, 0, 0));
    for (bool collide : {false, true})
    {
        NxActor* a = Crate(NxVec3(0, 0, 10 * collide), 1, 0.5f);
        NxActor* b = Crate(NxVec3(0.8f, 0, 10 * collide), 1, 0.5f); // overlapping by 0.2
        NxDistanceJointDesc d;
        d.actor[0] = a;
        d.actor[1] = b;
        d.maxDistance = 5;
        d.flags = NX_DJF_MAX_DISTANCE_ENABLED;
        d.jointFlags = collide ? NX_JF_COLLISION_ENABLED : 0;
        ASSERT_NE(scene->createJoint(d), nullptr);
        step(20);
        const NxReal gap = b->getGlobalPosition().x - a->getGlobalPosition().x;
        if (collide)
            EXPECT_GT(gap, 0.95f);
        else
            EXPECT_NEAR(gap, 0.8f, 1e-4f);
    }
}

TEST_F(KitJointTest, RevoluteLimitsBeyondAHalfTurnAreClampedAndLoggedOnce)
{
    NxActor* door = Crate(NxVec3(1, 0, 0), 1);
    NxRevoluteJointDesc d;
    d.actor[0] = door;
    d.setGlobalAnchor(NxVec3(0, 0, 0));
    d.setGlobalAxis(NxVec3(0, 1, 0));
    d.limit.low.value = -0.5f;
    d.limit.high.value = 6.2f;
    d.flags = NX_RJF_LIMIT_ENABLED;
    NxJoint* joint = scene->createJoint(d);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(output.errors.load(), 1);
    joint->isRevoluteJoint()->setFlags(NX_RJF_LIMIT_ENABLED);
    EXPECT_EQ(output.errors.load(), 1);
    NxRevoluteJointDesc back;
    joint->isRevoluteJoint()->saveToDesc(back);
    EXPECT_EQ(back.limit.high.value, 6.2f); // the description keeps what was asked
}

TEST_F(KitJointTest, RevoluteMotorReachesItsTargetVelocity)
{
    scene->setGravity(NxVec3(0, 0, 0));
    NxActor* wheel = Crate(NxVec3(0, 0, 0), 1);
    NxRevoluteJointDesc d;
    d.actor[0] = wheel;
    d.setGlobalAnchor(NxVec3(0, 0, 0));
    d.setGlobalAxis(NxVec3(0, 0, 1));
    d.motor.velTarget = 1.5f;
    d.motor.maxForce = 100;
    d.flags = NX_RJF_MOTOR_ENABLED;
    NxJoint* joint = scene->createJoint(d);
    step(50);
    EXPECT_NEAR(joint->isRevoluteJoint()->getVelocity(), 1.5f, 0.03f);
    EXPECT_NEAR(joint->isRevoluteJoint()->getAngle(), 1.5f * 50 * 0.02f, 0.1f);
}

TEST_F(KitJointTest, RefusedDescriptionsMakeNoJointAndReportAnError)
{
    NxActor* a = Crate(NxVec3(0, 0, 0), 1);
    NxScene* other = makeScene(NxVec3(0, -9.81f, 0));
    NxActor* foreign = box(At(0, 0, 0), NxVec3(0.5f), true, 0, 0, 0, nullptr, other);
    NxActor* ground = box(At(0, -5, 0), NxVec3(0.5f), false);
    struct Case
    {
        const char* name;
        void (*spoil)(NxD6JointDesc&, NxActor*, NxActor*, NxActor*);
    };
    const Case cases[] = {
        {"no actor", [](NxD6JointDesc& d, NxActor*, NxActor*, NxActor*) { d.actor[0] = nullptr; }},
        {"same actor twice", [](NxD6JointDesc& d, NxActor* a, NxActor*, NxActor*) { d.actor[1] = a; }},
        {"actor of another scene", [](NxD6JointDesc& d, NxActor*, NxActor* f, NxActor*) { d.actor[1] = f; }},
        {"static only", [](NxD6JointDesc& d, NxActor*, NxActor*, NxActor* g) { d.actor[0] = g; }},
        {"NaN anchor", [](NxD6JointDesc& d, NxActor*, NxActor*, NxActor*) { d.localAnchor[0].x = std::nanf(""); }},
        {"zero axis", [](NxD6JointDesc& d, NxActor*, NxActor*, NxActor*) { d.localAxis[1] = NxVec3(0, 0, 0); }},
        {"axis along normal", [](NxD6JointDesc& d, NxActor*, NxActor*, NxActor*) { d.localNormal[0] = d.localAxis[0]; }},
        {"infinite limit", [](NxD6JointDesc& d, NxActor*, NxActor*, NxActor*) { d.swing1Limit.value = INFINITY; }},
        {"negative break force", [](NxD6JointDesc& d, NxActor*, NxActor*, NxActor*) { d.maxForce = -1; }},
        {"motion code 7", [](NxD6JointDesc& d, NxActor*, NxActor*, NxActor*) { d.xMotion = NxD6JointMotion(7); }},
        {"NaN drive", [](NxD6JointDesc& d, NxActor*, NxActor*, NxActor*) { d.slerpDrive.spring = std::nanf(""); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NxD6JointDesc d;
        d.actor[0] = a;
        c.spoil(d, a, foreign, ground);
        const int before = output.errors.load();
        EXPECT_EQ(scene->createJoint(d), nullptr);
        EXPECT_EQ(output.errors.load(), before + 1);
    }
    EXPECT_EQ(scene->getNbJoints(), 0u);
    NxD6JointDesc good;
    good.actor[0] = a;
    NxJoint* joint = scene->createJoint(good);
    ASSERT_NE(joint, nullptr);
    NxD6JointDesc bad = good;
    bad.localAnchor[1].y = INFINITY;
    joint->isD6Joint()->loadFromDesc(bad);
    NxD6JointDesc back;
    joint->isD6Joint()->saveToDesc(back);
    EXPECT_EQ(back.localAnchor[1].y, 0);
    EXPECT_EQ(joint->getState(), NX_JS_SIMULATING);
}
} // namespace

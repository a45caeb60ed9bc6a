// Character controllers and wheel shapes of the kit: the move's flags against walls, ceilings,
// floors, steps and slopes, the hit reports, a release inside a report, and a car resting on its
// suspension.

#include "Platform/PhysicsKit/Tests/KitFixture.h"

#include <thread>
#include <vector>

namespace
{
const NxReal kPi = 3.14159265f;

struct RecordingReport : NxUserControllerHitReport
{
    std::vector<NxShape*> shapes;
    std::vector<std::thread::id> threads;
    NxControllerManager* releaseFrom = nullptr;
    int controllerHits = 0;
    NxControllerAction onShapeHit(const NxControllerShapeHit& hit) override
    {
        shapes.push_back(hit.shape);
        threads.push_back(std::this_thread::get_id());
        if (releaseFrom)
            releaseFrom->releaseController(*hit.controller);
        return NX_ACTION_NONE;
    }
    NxControllerAction onControllerHit(const NxControllersHit&) override
    {
        ++controllerHits;
        return NX_ACTION_NONE;
    }
};

NxMat34 Turned(const NxVec3& at, NxReal radians, const NxVec3& axis)
{
    NxMat34 m;
    m.M = NxMat33(NxQuat::fromAngleAxis(radians, axis));
    m.t = at;
    return m;
}

class KitControllerTest : public KitTest
{
protected:
    NxControllerManager* manager = nullptr;
    RecordingReport report;
    NxActor* floor = nullptr;

    void SetUp() override
    {
        KitTest::SetUp();
        manager = NxCreateControllerManager(&allocator);
        ASSERT_NE(manager, nullptr);
        floor = box(At(0, -0.5f, 0), NxVec3(20, 0.5f, 20), false);
    }
    void TearDown() override
    {
        NxReleaseControllerManager(manager);
        KitTest::TearDown();
    }
    // Radius 0.3, total height 2 (1.4 between the sphere centres), skin 0.08, step 0.3, slope
    // limit 45 degrees, standing at x on the floor.
    NxController* character(NxReal x = 0, NxReal y = 1.09f)
    {
        NxCapsuleControllerDesc d;
        d.position = NxExtendedVec3(x, y, 0);
        d.radius = 0.3f;
        d.height = 1.4f;
        d.skinWidth = 0.08f;
        d.stepOffset = 0.3f;
        d.slopeLimit = std::cos(45.0f / 180.0f * kPi);
        d.callback = &report;
        d.interactionFlag = NXIF_INTERACTION_USE_FILTER;
        d.climbingMode = CLIMB_CONSTRAINED;
        return manager->createController(scene, d);
    }
    // Moves n times; answers the union of the flags of the last ten moves.
    NxU32 walk(NxController& c, const NxVec3& step, int n, NxU32 groups = 0xffffffffu)
    {
        NxU32 recent = 0;
        for (int i = 0; i < n; ++i)
        {
            NxU32 flags = 0;
            c.move(step, groups, 0, flags);
            if (i >= n - 10)
                recent |= flags;
        }
        return recent;
    }
    NxReal foot(const NxController& c) const { return NxReal(c.getPosition().y) - 1.0f; }
};

struct MoveCase
{
    const char* name;
    int scene; // 0 wall at 45 degrees, 1 ceiling, 2 floor, 3 step, 4 slope
    NxReal size; // step height or slope degrees
    NxVec3 step;
    int moves;
    NxU32 expectFlag;
    bool expectClimb;
};

class KitControllerMoveTest : public KitControllerTest, public ::testing::WithParamInterface<MoveCase>
{
};

TEST_P(KitControllerMoveTest, FlagsAndPlaceFollowTheObstacle)
{
    const MoveCase& m = GetParam();
    switch (m.scene)
    {
    case 0: box(Turned(NxVec3(2, 1, 0), kPi / 4, NxVec3(0, 1, 0)), NxVec3(0.1f, 1, 5), false); break;
    case 1: box(At(0, 2.4f, 0), NxVec3(2, 0.1f, 2), false); break;
    case 3: box(At(2.5f, m.size * 0.5f, 0), NxVec3(1.5f, m.size * 0.5f, 2), false); break;
    case 4:
    {
        const NxReal angle = m.size / 180.0f * kPi;
        const NxMat34 turn = Turned(NxVec3(0, 0, 0), angle, NxVec3(0, 0, 1));
        // The top face's lower edge on the floor at x = 1, rising towards +x.
        const NxVec3 corner = turn.M * NxVec3(-5, 0.5f, 0);
        box(NxMat34(turn.M, NxVec3(1, 0, 0) - corner), NxVec3(5, 0.5f, 3), false);
        break;
    }
    default: break;
    }
    NxController* c = character();
    ASSERT_NE(c, nullptr);
    const NxExtendedVec3 start = c->getPosition();
    const NxU32 flags = walk(*c, m.step, m.moves);
    const NxExtendedVec3 end = c->getPosition();
    EXPECT_TRUE(flags & m.expectFlag) << m.name << " flags " << flags;
    switch (m.scene)
    {
    case 0:
    {
        // Slid along the wall: sideways progress, never nearer its plane than the radius.
        const NxVec3 normal = NxQuat::fromAngleAxis(kPi / 4, NxVec3(0, 1, 0)).rotate(NxVec3(1, 0, 0));
        const NxReal distance = (NxVec3(NxReal(end.x), 1, NxReal(end.z)) - NxVec3(2, 1, 0)).dot(normal);
        EXPECT_GT(std::fabs(end.z - start.z), 0.5) << m.name;
        EXPECT_LT(distance, -(0.1f + 0.3f) + 1e-3f) << m.name;
        EXPECT_GT(distance, -(0.1f + 0.3f + 0.08f) - 1e-3f) << m.name;
        break;
    }
    case 1: EXPECT_LE(end.y + 1.0, 2.3 + 1e-3) << m.name; break;
    case 2: EXPECT_NEAR(foot(*c), 0.08f, 0.01f) << m.name; break;
    case 3:
        if (m.expectClimb)
        {
            EXPECT_GT(end.x, 1.5) << m.name;
            EXPECT_NEAR(foot(*c), m.size + 0.08f, 0.02f) << m.name;
        }
        else
        {
            EXPECT_LT(end.x, 1.0) << m.name;
            EXPECT_NEAR(foot(*c), 0.08f, 0.02f) << m.name;
        }
        break;
    case 4:
        if (m.expectClimb)
            EXPECT_GT(end.y - start.y, 1.0) << m.name;
        else
            EXPECT_LT(end.y - start.y, 0.35) << m.name;
        break;
    default: break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, KitControllerMoveTest,
    ::testing::Values(MoveCase{"wall", 0, 0, NxVec3(0.05f, -0.02f, 0), 80, NXCC_COLLISION_SIDES, false},
                      MoveCase{"ceiling", 1, 0, NxVec3(0, 0.1f, 0), 20, NXCC_COLLISION_UP, false},
                      MoveCase{"floor", 2, 0, NxVec3(0.05f, -0.1f, 0), 20, NXCC_COLLISION_DOWN, false},
                      MoveCase{"step025", 3, 0.25f, NxVec3(0.05f, -0.05f, 0), 60, NXCC_COLLISION_DOWN, true},
                      MoveCase{"step035", 3, 0.35f, NxVec3(0.05f, -0.05f, 0), 60, NXCC_COLLISION_SIDES, false},
                      MoveCase{"slope40", 4, 40, NxVec3(0.05f, -0.05f, 0), 100, NXCC_COLLISION_DOWN, true},
                      MoveCase{"slope50", 4, 50, NxVec3(0.05f, -0.05f, 0), 100, NXCC_COLLISION_SIDES, false}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(KitControllerTest, OneReportPerTouchedShapePerMoveOnTheCallingThread)
{
    NxActor* wall = box(At(0.45f, 1, 0), NxVec3(0.05f, 1, 2), false);
    NxController* c = character();
    for (int i = 0; i < 5; ++i)
    {
        report.shapes.clear();
        report.threads.clear();
        NxU32 flags = 0;
        c->move(NxVec3(0.2f, -0.05f, 0), 0xffffffffu, 0, flags);
        EXPECT_EQ(flags, NxU32(NXCC_COLLISION_SIDES | NXCC_COLLISION_DOWN));
        ASSERT_EQ(report.shapes.size(), 2u) << "move " << i;
        EXPECT_NE(report.shapes[0], report.shapes[1]);
        for (NxShape* s : report.shapes)
            EXPECT_TRUE(s == wall->getShapes()[0] || s == floor->getShapes()[0]);
        for (std::thread::id t : report.threads)
            EXPECT_EQ(t, std::this_thread::get_id());
    }
}

TEST_F(KitControllerTest, ShapesOutsideTheActiveGroupsAndTriggersNeverStopIt)
{
    box(At(1, 1, 0), NxVec3(0.1f, 1, 2), false, NX_TRIGGER_ENABLE);
    box(At(2, 1, 0), NxVec3(0.1f, 1, 2), false, 0, 5);
    NxController* c = character();
    const NxU32 withoutGroup5 = ~(1u << 5);
    walk(*c, NxVec3(0.1f, -0.05f, 0), 30, withoutGroup5);
    EXPECT_NEAR(c->getPosition().x, 3.0, 1e-3);
    walk(*c, NxVec3(-0.1f, -0.05f, 0), 30, withoutGroup5);
    EXPECT_NEAR(c->getPosition().x, 0.0, 1e-3);
    // With group 5 active the second wall stops it; the trigger still does not.
    walk(*c, NxVec3(0.1f, -0.05f, 0), 30);
    EXPECT_NEAR(c->getPosition().x, 2.0 - 0.1 - 0.3 - 0.08, 1e-3);
}

TEST_F(KitControllerTest, ReleasedInsideItsOwnHitReportTheMoveEndsSafely)
{
    NxController* c = character();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(manager->getNbControllers(), 1u);
    const NxU32 actors = scene->getNbActors();
    report.releaseFrom = manager;
    NxU32 flags = 0;
    c->move(NxVec3(0, -0.1f, 0), 0xffffffffu, 0, flags);
    EXPECT_EQ(flags, NxU32(NXCC_COLLISION_DOWN));
    EXPECT_EQ(manager->getNbControllers(), 0u);
    EXPECT_EQ(scene->getNbActors(), actors - 1);
    EXPECT_EQ(report.shapes.size(), 1u);
}

TEST_F(KitControllerTest, BadInputIsRefused)
{
    NxCapsuleControllerDesc d;
    d.radius = std::nanf("");
    d.height = 1;
    EXPECT_EQ(manager->createController(scene, d), nullptr);
    d.radius = 0.5f;
    d.stepOffset = -1;
    EXPECT_EQ(manager->createController(scene, d), nullptr);
    d.stepOffset = 0.3f;
    d.slopeLimit = 1e30f;
    EXPECT_EQ(manager->createController(scene, d), nullptr);
    NxController* c = character();
    const int errors = output.errors.load();
    NxU32 flags = 7;
    c->move(NxVec3(std::numeric_limits<NxReal>::infinity(), 0, 0), 0xffffffffu, 0, flags);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(c->getPosition().x, 0.0);
    EXPECT_FALSE(c->setPosition(NxExtendedVec3(std::nan(""), 0, 0)));
    EXPECT_FALSE(static_cast<NxCapsuleController*>(c)->setRadius(0));
    EXPECT_EQ(output.errors.load(), errors + 3);
}

TEST_F(KitControllerTest, ThePositionKeepsDoublePrecisionFarFromTheOrigin)
{
    NxController* c = character();
    ASSERT_TRUE(c->setPosition(NxExtendedVec3(100000.0, 1.09, 0)));
    box(At(100000, -0.5f, 0), NxVec3(20, 0.5f, 20), false);
    for (int i = 0; i < 100; ++i)
    {
        NxU32 flags;
        c->move(NxVec3(0.001f, -0.01f, 0), 0xffffffffu, 0, flags);
    }
    // 100 steps of 1 mm survive; a float position there has a step of 7.8 mm.
    EXPECT_NEAR(c->getPosition().x, 100000.1, 1e-4);
}

// ---- Wheels --------------------------------------------------------------------------------

class KitWheelTest : public KitTest
{
protected:
    NxActor* car = nullptr;
    NxWheelShape* wheels[4] = {};

    // A 1,000 kg box on four wheels (radius 0.4, travel 0.3, spring 35,000, damper 4,500).
    void buildCar()
    {
        box(At(0, -0.5f, 0), NxVec3(50, 0.5f, 50), false);
        NxBoxShapeDesc chassis;
        chassis.dimensions = NxVec3(1, 0.25f, 2);
        NxWheelShapeDesc w[4];
        NxActorDesc a;
        a.globalPose = At(0, 0.9f, 0);
        a.shapes.push_back(&chassis);
        const NxReal x[4] = {-0.9f, 0.9f, -0.9f, 0.9f}, z[4] = {-1.6f, -1.6f, 1.6f, 1.6f};
        for (int i = 0; i < 4; ++i)
        {
            w[i].localPose.t = NxVec3(x[i], -0.2f, z[i]);
            w[i].radius = 0.4f;
            w[i].suspensionTravel = 0.3f;
            w[i].suspension = NxSpringDesc(35000, 4500, 0);
            w[i].inverseWheelMass = 1.0f / 20;
            w[i].wheelFlags = NX_WF_INPUT_LAT_SLIPVELOCITY | NX_WF_INPUT_LNG_SLIPVELOCITY;
            w[i].longitudalTireForceFunction = {1, 20000, 2, 10000, 1};
            w[i].lateralTireForceFunction = {1, 20000, 2, 10000, 1};
            a.shapes.push_back(&w[i]);
        }
        NxBodyDesc body;
        body.mass = 1000;
        a.body = &body;
        car = scene->createActor(a);
        ASSERT_NE(car, nullptr);
        for (int i = 0; i < 4; ++i)
        {
            wheels[i] = car->getShapes()[i + 1]->isWheel();
            ASSERT_NE(wheels[i], nullptr);
        }
    }
};

TEST_F(KitWheelTest, FourWheelsCarryTheBodyAtTheSpringsStaticCompression)
{
    buildCar();
    EXPECT_FLOAT_EQ(car->getMass(), 1000);
    step(300);
    const NxReal expected = 1000 * 9.81f / (4 * 35000);
    for (NxWheelShape* w : wheels)
    {
        NxWheelContactData contact;
        ASSERT_NE(w->getContact(contact), nullptr);
        const NxReal compression = w->getSuspensionTravel() - (contact.contactPosition - w->getRadius());
        EXPECT_NEAR(compression, expected, 0.05f * expected);
        EXPECT_NEAR(contact.contactNormal.y, 1, 1e-4f);
    }
    EXPECT_LT(car->getLinearVelocity().magnitude(), 0.01f);
    // A wheel sees no collision and no query: the chassis alone is hit.
    NxRaycastHit hit;
    ASSERT_NE(scene->raycastClosestShape(NxRay(NxVec3(0.9f, 5, 1.6f), NxVec3(0, -1, 0)), NX_ALL_SHAPES, hit), nullptr);
    EXPECT_EQ(hit.shape, car->getShapes()[0]);
}

TEST_F(KitWheelTest, MotorTorqueDrivesAndBrakeTorqueStops)
{
    buildCar();
    step(100);
    for (NxWheelShape* w : wheels)
        w->setMotorTorque(400);
    step(100);
    const NxReal speed = car->getLinearVelocity().z;
    EXPECT_GT(speed, 1.0f);
    EXPECT_GT(wheels[0]->getAxleSpeed(), 0);
    for (NxWheelShape* w : wheels)
    {
        w->setMotorTorque(0);
        w->setBrakeTorque(5000);
    }
    step(150);
    EXPECT_LT(std::fabs(car->getLinearVelocity().z), 0.05f);
    EXPECT_NEAR(wheels[0]->getAxleSpeed(), 0, 1e-3f);
}

TEST_F(KitWheelTest, InTheAirAWheelHasNoContactAndBadValuesAreRefused)
{
    buildCar();
    car->setGlobalPosition(NxVec3(0, 20, 0));
    step(1);
    NxWheelContactData contact;
    EXPECT_EQ(wheels[0]->getContact(contact), nullptr);
    const int errors = output.errors.load();
    wheels[0]->setMotorTorque(std::nanf(""));
    wheels[0]->setSteerAngle(std::numeric_limits<NxReal>::infinity());
    wheels[0]->setRadius(-1);
    EXPECT_EQ(output.errors.load(), errors + 3);
    EXPECT_EQ(wheels[0]->getMotorTorque(), 0);
    EXPECT_EQ(wheels[0]->getRadius(), 0.4f);
    NxWheelShapeDesc bad;
    bad.lateralTireForceFunction.extremumValue = std::nanf("");
    EXPECT_EQ(car->createShape(bad), nullptr);
    NxWheelShapeDesc good;
    EXPECT_EQ(box(At(0, 5, 5), NxVec3(1, 1, 1), false)->createShape(good), nullptr) << "a static actor takes no wheel";
}

TEST(KitTireFunction, TheCurvePassesThroughItsPointsAndStaysFlatBeyond)
{
    NxTireFunctionDesc f{1, 20000, 2, 10000, 1};
    EXPECT_EQ(f.hermiteEval(0), 0);
    EXPECT_FLOAT_EQ(f.hermiteEval(1), 20000);
    EXPECT_FLOAT_EQ(f.hermiteEval(-1), 20000);
    EXPECT_FLOAT_EQ(f.hermiteEval(2), 10000);
    EXPECT_FLOAT_EQ(f.hermiteEval(50), 10000);
    EXPECT_GT(f.hermiteEval(0.5f), 10000);
    EXPECT_LT(f.hermiteEval(0.5f), 20000);
    EXPECT_GT(f.hermiteEval(1.5f), 10000);
}
} // namespace

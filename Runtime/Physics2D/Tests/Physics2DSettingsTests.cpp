// The 2D settings: a new object's defaults, the stored form (golden bytes, type tree), the clamping
// setters and CheckConsistency, the layer matrix and its range errors, gravity and the bodies it
// wakes, and how each solver value reaches Box2D 2.4 (velocity threshold, translation cap with
// sub-steps, the manager's own sleeping, the values kept only as settings).

#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace Physics2DSettingsTestsFile
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// A stored settings object with every field away from its default, written out by hand.
StoredBytes GoldenSettings()
{
    StoredBytes bytes;
    bytes.F32(1.5f).F32(-4.0f);            // 1 gravity
    bytes.Ref(0);                          // 2 no default material
    bytes.I32(12).I32(5);                  // 3, 4 iterations
    const float values[10] = {2.0f, 0.3f, 10.0f, 50.0f, 180.0f, 0.4f, 0.5f, 1.5f, 0.02f, 4.0f};
    for (float v : values)                 // 5 .. 14 solver values
        bytes.F32(v);
    bytes.U8(0).Align();                   // 15 queries skip triggers
    bytes.U32(32);                         // 16 the matrix
    for (int i = 0; i < 32; ++i)
        bytes.U32(i == 3 ? 0xFFFFFFDFu : i == 5 ? 0xFFFFFFF7u : 0xFFFFFFFFu);
    return bytes;
}

}
using namespace Physics2DSettingsTestsFile;

TEST_F(Physics2DTest, ANewSettingsObjectHoldsTheDefaults)
{
    Physics2DSettings* fresh =
        static_cast<Physics2DSettings*>(Object::Produce(ClassID::Physics2DSettings, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_EQ(fresh->GetLayerCollisionMatrix().size(), 32u);
    EXPECT_EQ(fresh->GetLayerCollisionMatrix().label(), kMemDynamicArray);
    for (uint32_t word : fresh->GetLayerCollisionMatrix())
        EXPECT_EQ(word, 0xFFFFFFFFu);
    EXPECT_EQ(fresh->GetGravity().x, 0.0f);
    EXPECT_EQ(Bits(fresh->GetGravity().y), 0xC11CF5C3u);
    EXPECT_EQ(fresh->GetVelocityIterations(), 8);
    EXPECT_EQ(fresh->GetPositionIterations(), 3);
    const float expected[10] = {1.0f, 0.2f, 8.0f, 100.0f, 360.0f, 0.2f, 0.75f, 0.5f, 0.01f, 2.0f};
    for (int i = 0; i < Physics2DSettings::kSolverValueCount; ++i)
        EXPECT_EQ(fresh->GetSolverValue(Physics2DSettings::SolverValue(i)), expected[i]) << i;
    EXPECT_TRUE(fresh->GetRaycastsHitTriggers());
    EXPECT_TRUE(fresh->GetDefaultMaterial().IsNull());
    DeleteObjectLocked(fresh);
}

TEST_F(Physics2DTest, ResetKeepsAFullMatrixAndLeavesTheWorldsGravity)
{
    m_Settings->IgnoreLayerCollision(2, 7, true);
    m_Settings->SetGravity(Vector2f(1, 2));
    m_Settings->SetVelocityIterations(20);
    m_Settings->Reset();
    EXPECT_TRUE(m_Settings->GetIgnoreLayerCollision(2, 7)) << "Reset keeps a matrix of 32 words";
    EXPECT_EQ(m_Settings->GetVelocityIterations(), 8);
    EXPECT_EQ(m_Settings->GetGravity(), Vector2f(0, -9.81f));
    EXPECT_EQ(GetPhysics2DWorld()->GetGravity().x, 1.0f);
    EXPECT_EQ(GetPhysics2DWorld()->GetGravity().y, 2.0f);
    m_Settings->AfterLoad(kAwakeDidLoadFromDisk);
    EXPECT_EQ(GetPhysics2DWorld()->GetGravity().y, -9.81f) << "after-load brings the world in line";
}

TEST_F(Physics2DTest, TheGoldenBytesReadToTheirValuesAndWriteBackEqual)
{
    const StoredBytes golden = GoldenSettings();
    ASSERT_TRUE(ReadObjectBytes(*m_Settings, golden.data));
    EXPECT_EQ(m_Settings->GetGravity(), Vector2f(1.5f, -4.0f));
    EXPECT_EQ(m_Settings->GetVelocityIterations(), 12);
    EXPECT_EQ(m_Settings->GetPositionIterations(), 5);
    EXPECT_EQ(m_Settings->GetVelocityThreshold(), 2.0f);
    EXPECT_EQ(m_Settings->GetMaxLinearCorrection(), 0.3f);
    EXPECT_EQ(m_Settings->GetMaxAngularCorrection(), 10.0f);
    EXPECT_EQ(m_Settings->GetMaxTranslationSpeed(), 50.0f);
    EXPECT_EQ(m_Settings->GetMaxRotationSpeed(), 180.0f);
    EXPECT_EQ(m_Settings->GetBaumgarteScale(), 0.4f);
    EXPECT_EQ(m_Settings->GetBaumgarteTimeOfImpactScale(), 0.5f);
    EXPECT_EQ(m_Settings->GetTimeToSleep(), 1.5f);
    EXPECT_EQ(m_Settings->GetLinearSleepTolerance(), 0.02f);
    EXPECT_EQ(m_Settings->GetAngularSleepTolerance(), 4.0f);
    EXPECT_FALSE(m_Settings->GetRaycastsHitTriggers());
    EXPECT_TRUE(m_Settings->GetIgnoreLayerCollision(3, 5));
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(3, 4));
    EXPECT_EQ(WriteObjectBytes(*m_Settings), golden.data);
    // After-load pushes what was read: the world's gravity and the solver record.
    m_Settings->AfterLoad(kAwakeDidLoadFromDisk);
    EXPECT_EQ(GetPhysics2DWorld()->GetGravity().x, 1.5f);
    EXPECT_NEAR(GetPhysics2DSolver().maxRotation, 3.14159265f, 1e-6f);
    EXPECT_EQ(GetPhysics2DSolver().maxTranslationSquared, 2500.0f);
    EXPECT_TRUE(GetPhysics2DSolver().manualSleeping);
}

TEST_F(Physics2DTest, TheTypeTreeNamesTheFieldsInOrderWithTheirMetaFlags)
{
    TypeTree tree;
    GenerateTypeTree(*m_Settings, tree, 0);
    EXPECT_EQ(tree.type, "Physics2DSettings");
    struct Row
    {
        const char* name;
        const char* type;
    };
    const Row rows[] = {{"m_Gravity", "Vector2f"},
                        {"m_DefaultMaterial", "PPtr<PhysicsMaterial2D>"},
                        {"m_VelocityIterations", "int"},
                        {"m_PositionIterations", "int"},
                        {"m_VelocityThreshold", "float"},
                        {"m_MaxLinearCorrection", "float"},
                        {"m_MaxAngularCorrection", "float"},
                        {"m_MaxTranslationSpeed", "float"},
                        {"m_MaxRotationSpeed", "float"},
                        {"m_BaumgarteScale", "float"},
                        {"m_BaumgarteTimeOfImpactScale", "float"},
                        {"m_TimeToSleep", "float"},
                        {"m_LinearSleepTolerance", "float"},
                        {"m_AngularSleepTolerance", "float"},
                        {"m_RaycastsHitTriggers", "bool"},
                        {"m_LayerCollisionMatrix", "vector"}};
    ASSERT_EQ(tree.children.size(), std::size(rows));
    size_t i = 0;
    for (const TypeTree& child : tree.children)
    {
        EXPECT_EQ(child.name, rows[i].name);
        EXPECT_EQ(child.type, rows[i].type) << rows[i].name;
        ++i;
    }
    EXPECT_EQ(tree.children.front().metaFlags & 0x200000u, 0x200000u);
    EXPECT_EQ(tree.children.back().metaFlags & 1u, 1u);
    ASSERT_NE(FindTypeTreeByPath(tree, "m_Gravity.y"), nullptr);
    ASSERT_NE(FindTypeTreeByPath(tree, "m_DefaultMaterial.m_PathID"), nullptr);
    const TypeTree* word = FindTypeTreeByPath(tree, "m_LayerCollisionMatrix.Array.data");
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->type, "unsigned int");
}

// Setters clamp as CheckConsistency repairs stored values.
struct SolverClampCase
{
    Physics2DSettings::SolverValue which;
    float set;
    float stored;
};

class Physics2DSolverClamp : public Physics2DTest, public ::testing::WithParamInterface<SolverClampCase>
{
};

TEST_P(Physics2DSolverClamp, TheSetterAndCheckConsistencyClampAlike)
{
    const SolverClampCase c = GetParam();
    m_Settings->SetSolverValue(c.which, c.set);
    EXPECT_EQ(m_Settings->GetSolverValue(c.which), c.stored);
    // From data: the same value repaired by CheckConsistency (the read repairs too).
    StoredBytes bytes;
    bytes.F32(0).F32(-9.81f).Ref(0).I32(8).I32(3);
    for (int i = 0; i < Physics2DSettings::kSolverValueCount; ++i)
        bytes.F32(i == c.which ? c.set : Physics2DSettings::kSolverDefaults[i]);
    bytes.U8(1).Align().U32(0);
    ASSERT_TRUE(ReadObjectBytes(*m_Settings, bytes.data));
    m_Settings->CheckConsistency();
    EXPECT_EQ(m_Settings->GetSolverValue(c.which), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Physics2DSolverClamp,
    ::testing::Values(SolverClampCase{Physics2DSettings::kTimeToSleep, 0.0f, 0.0001f},
                      SolverClampCase{Physics2DSettings::kMaxTranslationSpeed, 1e9f, 1000000.0f},
                      SolverClampCase{Physics2DSettings::kVelocityThreshold, -3.0f, 0.0001f},
                      SolverClampCase{Physics2DSettings::kAngularSleepTolerance, 1e30f, 1000000.0f},
                      SolverClampCase{Physics2DSettings::kBaumgarteScale, 0.5f, 0.5f}));

TEST_F(Physics2DTest, IterationsBelowOneStoreOneFromSettersAndFromData)
{
    for (int value : {0, -5})
    {
        m_Settings->SetVelocityIterations(value);
        m_Settings->SetPositionIterations(value);
        EXPECT_EQ(m_Settings->GetVelocityIterations(), 1) << value;
        EXPECT_EQ(m_Settings->GetPositionIterations(), 1) << value;
    }
    m_Settings->SetVelocityIterations(7);
    EXPECT_EQ(m_Settings->GetVelocityIterations(), 7);
    StoredBytes bytes;
    bytes.F32(0).F32(-9.81f).Ref(0).I32(0).I32(-5);
    for (float v : Physics2DSettings::kSolverDefaults)
        bytes.F32(v);
    bytes.U8(1).Align().U32(32);
    for (int i = 0; i < 32; ++i)
        bytes.U32(0xFFFFFFFFu);
    ASSERT_TRUE(ReadObjectBytes(*m_Settings, bytes.data));
    m_Settings->CheckConsistency();
    EXPECT_EQ(m_Settings->GetVelocityIterations(), 1);
    EXPECT_EQ(m_Settings->GetPositionIterations(), 1);
}

TEST_F(Physics2DTest, NonFiniteSolverValuesAndGravityAreRefusedBySetters)
{
    for (float bad : {kNaN, kInf, -kInf})
    {
        m_Settings->SetTimeToSleep(bad);
        m_Settings->SetGravity(Vector2f(bad, 0));
        m_Settings->SetGravity(Vector2f(0, bad));
    }
    EXPECT_EQ(m_Settings->GetTimeToSleep(), 0.5f);
    EXPECT_EQ(m_Settings->GetGravity(), Vector2f(0, -9.81f));
    EXPECT_EQ(GetPhysics2DWorld()->GetGravity().y, -9.81f);
    EXPECT_TRUE(std::isfinite(GetPhysics2DSolver().timeToSleep));
}

TEST_F(Physics2DTest, IgnoreLayerCollisionIsSymmetricAndRefusesLayersOutOfRange)
{
    m_Settings->IgnoreLayerCollision(3, 5, true);
    EXPECT_TRUE(m_Settings->GetIgnoreLayerCollision(3, 5));
    EXPECT_TRUE(m_Settings->GetIgnoreLayerCollision(5, 3));
    EXPECT_EQ(m_Settings->GetLayerCollisionMatrix()[3], ~(1u << 5));
    EXPECT_EQ(m_Settings->GetLayerCollisionMatrix()[5], ~(1u << 3));
    m_Settings->IgnoreLayerCollision(5, 3, false);
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(3, 5));
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(5, 3));

    const std::vector<uint32_t> before(m_Settings->GetLayerCollisionMatrix().begin(), m_Settings->GetLayerCollisionMatrix().end());
    const int bad[][2] = {{32, 0}, {-1, 4}, {0, 32}, {4, -1}};
    for (const auto& layers : bad)
    {
        LogRecorder log;
        m_Settings->IgnoreLayerCollision(layers[0], layers[1], true);
        EXPECT_EQ(log.CountExact("Failed IgnoreLayerCollision : layer numbers must be between 0 and 31"), 1u)
            << layers[0] << "," << layers[1];
    }
    EXPECT_EQ(std::vector<uint32_t>(m_Settings->GetLayerCollisionMatrix().begin(), m_Settings->GetLayerCollisionMatrix().end()), before);
    LogRecorder log;
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(40, 1));
    EXPECT_EQ(log.CountExact("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"), 1u);
}

TEST_F(Physics2DTest, AShortOrLongStoredMatrixIsCompletedToThirtyTwoWords)
{
    for (uint32_t count : {0u, 5u, 40u})
    {
        StoredBytes bytes;
        bytes.F32(0).F32(-9.81f).Ref(0).I32(8).I32(3);
        for (float v : Physics2DSettings::kSolverDefaults)
            bytes.F32(v);
        bytes.U8(1).Align().U32(count);
        for (uint32_t i = 0; i < count; ++i)
            bytes.U32(i == 1 ? 0xFFFFFFFEu : 0xFFFFFFFFu);
        ASSERT_TRUE(ReadObjectBytes(*m_Settings, bytes.data)) << count;
        ASSERT_EQ(m_Settings->GetLayerCollisionMatrix().size(), 32u) << count;
        EXPECT_EQ(m_Settings->GetIgnoreLayerCollision(1, 0), count > 1) << count;
        EXPECT_EQ(m_Settings->GetLayerCollisionMatrix()[31], 0xFFFFFFFFu) << count;
        EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(31, 31)) << count;
    }
}

TEST_F(Physics2DTest, AZeroGravityWakesNothingAndANewGravityWakesSleepingBodiesThatFeelIt)
{
    Rigidbody2D* feels = BodyOf(Make(Vector3f(0, 0, 0)));
    Rigidbody2D* floats = BodyOf(Make(Vector3f(5, 0, 0)));
    floats->SetGravityScale(0);
    Rigidbody2D* kinematic = BodyOf(Make(Vector3f(9, 0, 0)));
    kinematic->SetIsKinematic(true);
    for (Rigidbody2D* body : {feels, floats, kinematic})
        body->Sleep();
    m_Settings->SetGravity(Vector2f(0, 0));
    for (Rigidbody2D* body : {feels, floats, kinematic})
        EXPECT_TRUE(body->IsSleeping());
    EXPECT_EQ(GetPhysics2DWorld()->GetGravity().y, 0.0f);
    m_Settings->SetGravity(Vector2f(0, -1));
    EXPECT_FALSE(feels->IsSleeping());
    EXPECT_TRUE(floats->IsSleeping()) << "a gravity scale of 0 feels no gravity";
    EXPECT_TRUE(kinematic->IsSleeping()) << "only dynamic bodies";
}

// The velocity threshold: 2.4 keeps it per fixture and contact; the settings reach both.
class Physics2DThreshold : public Physics2DTest, public ::testing::WithParamInterface<bool>
{
protected:
    // Drops the ball at the speed onto the floor and answers its largest upward speed after impact.
    float Bounce(float speed, bool contactBeforeChange)
    {
        b2World* world = GetPhysics2DWorld();
        b2BodyDef floorDef;
        b2Body* floor = world->CreateBody(&floorDef);
        b2PolygonShape box;
        box.SetAsBox(20, 0.5f, b2Vec2(0, -0.5f), 0);
        b2FixtureDef floorFixture;
        floorFixture.shape = &box;
        floorFixture.restitution = 1;
        floor->CreateFixture(&floorFixture);
        Rigidbody2D* ball = BodyOf(Make(Vector3f(0, contactBeforeChange ? 0.5f : 0.6f, 0)));
        ball->SetGravityScale(0);
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        b2FixtureDef ballFixture;
        ballFixture.shape = &circle;
        ballFixture.restitution = 1;
        ballFixture.density = 1;
        ball->GetBody()->CreateFixture(&ballFixture);
        ball->UpdateMass();
        if (contactBeforeChange)
        {
            Frame();
            EXPECT_NE(world->GetContactList(), nullptr);
        }
        m_Settings->SetVelocityThreshold(5);
        ball->SetVelocity(Vector2f(0, -speed));
        float up = 0;
        for (int i = 0; i < 20; ++i)
        {
            Frame();
            up = std::max(up, ball->GetVelocity().y);
        }
        world->DestroyBody(floor);
        DestroyGameObjectHierarchy(*ball->GetGameObjectPtr());
        return up;
    }
};

TEST_P(Physics2DThreshold, BelowTheThresholdABallStopsAboveItBounces)
{
    const bool contactBeforeChange = GetParam();
    EXPECT_LT(Bounce(4, contactBeforeChange), 0.5f) << "4 u/s is below the threshold 5";
    EXPECT_GT(Bounce(6, contactBeforeChange), 5.0f) << "6 u/s bounces back";
}

INSTANTIATE_TEST_SUITE_P(Contacts, Physics2DThreshold, ::testing::Bool());

TEST_F(Physics2DTest, FixturesAndContactsTakeTheThresholdAtOnce)
{
    Rigidbody2D* a = Floating(Vector3f(0, 0, 0));
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    b2Fixture* fixture = a->GetBody()->CreateFixture(&circle, 1);
    m_Settings->SetVelocityThreshold(7);
    EXPECT_EQ(fixture->GetRestitutionThreshold(), 7.0f);
    m_Settings->Reset();
    EXPECT_EQ(fixture->GetRestitutionThreshold(), 1.0f);
}

// The translation cap per step: 2.4 alone moves at most 2 units per step.
struct SpeedCase
{
    float speed;
    float perStep;
    int subSteps;
};

class Physics2DSpeedCap : public Physics2DTest, public ::testing::WithParamInterface<SpeedCase>
{
};

TEST_P(Physics2DSpeedCap, ABodyMovesAsFastAsTheSettingsAllowUpToEightSubSteps)
{
    const SpeedCase c = GetParam();
    Rigidbody2D* body = Floating();
    body->SetVelocity(Vector2f(c.speed, 0));
    GetPlayerLoopCallbacks().Physics2DFixedStep();
    EXPECT_NEAR(body->GetPosition().x, c.perStep, 1e-3f * c.perStep) << c.speed;
    EXPECT_EQ(Manager().GetLastSubStepCount(), c.subSteps);
    EXPECT_NEAR(TransformOf(body).GetPosition().x, c.perStep, 1e-3f * c.perStep);
}

TEST(Box2DAlone, CapsATranslationAtTwoUnitsPerStep)
{
    // What the sub-steps bridge: 2.4.1 on its own moves a body at 200 u/s 2 units per 0.02 s step.
    b2World world(b2Vec2(0, 0));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.linearVelocity.Set(200, 0);
    b2Body* body = world.CreateBody(&def);
    world.Step(0.02f, 8, 3);
    EXPECT_NEAR(body->GetPosition().x, 2.0f, 1e-5f);
    EXPECT_NEAR(body->GetLinearVelocity().x, 100.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, Physics2DSpeedCap,
                         ::testing::Values(SpeedCase{50, 1.0f, 1}, SpeedCase{100, 2.0f, 1}, SpeedCase{200, 4.0f, 2},
                                           SpeedCase{1000, 16.0f, 8}));

TEST_F(Physics2DTest, TheSettingsCapActsBeforeTheStep)
{
    m_Settings->SetMaxTranslationSpeed(1);
    m_Settings->SetMaxRotationSpeed(90);
    Rigidbody2D* body = Floating();
    body->SetVelocity(Vector2f(0, 300));
    body->SetAngularDrag(0);
    body->SetAngularVelocity(100000);
    GetPlayerLoopCallbacks().Physics2DFixedStep();
    EXPECT_NEAR(body->GetPosition().y, 1.0f, 1e-4f);
    EXPECT_NEAR(body->GetVelocity().y, 50.0f, 1e-3f);
    EXPECT_NEAR(body->GetRotation(), 90.0f, 1e-2f);
}

TEST_F(Physics2DTest, ATimeToSleepOfTwoSecondsSleepsARestingBodyAfterTwoSeconds)
{
    m_Settings->SetTimeToSleep(2);
    EXPECT_FALSE(GetPhysics2DWorld()->GetAllowSleeping()) << "the manager sleeps islands itself";
    Rigidbody2D* resting = Floating();
    Rigidbody2D* moving = Floating(Vector3f(10, 0, 0));
    moving->SetVelocity(Vector2f(0.5f, 0));
    Frames(95); // 1.9 s
    EXPECT_FALSE(resting->IsSleeping());
    Frames(6); // 2.02 s
    EXPECT_TRUE(resting->IsSleeping());
    EXPECT_FALSE(moving->IsSleeping());
    m_Settings->SetTimeToSleep(0.5f);
    EXPECT_TRUE(GetPhysics2DWorld()->GetAllowSleeping()) << "the compiled values: Box2D sleeps bodies";
}

TEST_F(Physics2DTest, AnIslandSleepsOnlyWhenAllItsBodiesRest)
{
    m_Settings->SetLinearSleepTolerance(0.05f);
    Rigidbody2D* a = Floating(Vector3f(0, 0, 0));
    Rigidbody2D* b = Floating(Vector3f(1, 0, 0));
    b2DistanceJointDef joint;
    joint.Initialize(a->GetBody(), b->GetBody(), a->GetBody()->GetPosition(), b->GetBody()->GetPosition());
    b2Joint* j = GetPhysics2DWorld()->CreateJoint(&joint);
    b->SetSleepingMode(kSleepMode2DNeverSleep);
    Frames(50);
    EXPECT_FALSE(a->IsSleeping()) << "joined to a body that never sleeps";
    b->SetSleepingMode(kSleepMode2DStartAwake);
    Frames(30);
    EXPECT_TRUE(a->IsSleeping());
    EXPECT_TRUE(b->IsSleeping());
    GetPhysics2DWorld()->DestroyJoint(j);
}

TEST_F(Physics2DTest, TheCompiledOnlyValuesReadBackWhatWasSet)
{
    m_Settings->SetMaxLinearCorrection(0.5f);
    m_Settings->SetMaxAngularCorrection(12);
    m_Settings->SetBaumgarteScale(0.3f);
    m_Settings->SetBaumgarteTimeOfImpactScale(0.9f);
    EXPECT_EQ(m_Settings->GetMaxLinearCorrection(), 0.5f);
    EXPECT_EQ(m_Settings->GetMaxAngularCorrection(), 12.0f);
    EXPECT_EQ(m_Settings->GetBaumgarteScale(), 0.3f);
    EXPECT_EQ(m_Settings->GetBaumgarteTimeOfImpactScale(), 0.9f);
    EXPECT_NEAR(GetPhysics2DSolver().maxAngularCorrection, 12 * 0.017453292f, 1e-7f);
    EXPECT_EQ(GetPhysics2DSolver().toiBaumgarte, 0.9f);
}

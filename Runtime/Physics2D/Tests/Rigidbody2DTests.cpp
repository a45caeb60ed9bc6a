// Rigidbody2D: a new component and its body, the stored form, a table of operations with their
// expected state (mass and inertia, kinematic moves, velocities during moves, body type switches,
// simulation, transform moves), forces and conversions against hand-computed values, the after-load
// modes, root motion, and bad input: non-finite and huge values refused or clamped, the inertia
// rounding that keeps Box2D from aborting.

#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include "Runtime/Objects/RootMotionData.h"

#include <box2d/box2d.h>

#include <cmath>
#include <functional>
#include <limits>

namespace Rigidbody2DTestsFile
{
const float kBodyNaN = std::numeric_limits<float>::quiet_NaN();
const float kBodyInf = std::numeric_limits<float>::infinity();

StoredBytes GoldenRigidbody()
{
    StoredBytes bytes;
    bytes.Ref(0);                                  // no game object
    bytes.F32(2.5f).F32(0.5f).F32(1.25f).F32(-3);  // mass, drags, gravity scale
    bytes.U8(1).U8(1).U8(2).U8(0).U8(1).Align();   // fixed angle, kinematic, extrapolate, never sleep, continuous
    return bytes;
}

// A 10 x 10 box of density 1 centred on the body.
b2Fixture* AddBox(Rigidbody2D* body, const b2Vec2& center = b2Vec2(0, 0))
{
    b2PolygonShape box;
    box.SetAsBox(5, 5, center, 0);
    return body->GetBody()->CreateFixture(&box, 1);
}

float OneFloatStep(float v) { return std::nextafter(v, std::numeric_limits<float>::infinity()) - v; }
}
using namespace Rigidbody2DTestsFile;

TEST_F(Physics2DTest, ANewRigidbodyHasTheDefaultsAndADynamicAwakeBody)
{
    Rigidbody2D* body = BodyOf(Make(Vector3f(2, 3, 0)));
    EXPECT_EQ(body->GetMass(), 1.0f);
    EXPECT_EQ(body->GetDrag(), 0.0f);
    EXPECT_EQ(body->GetAngularDrag(), 0.05f);
    EXPECT_EQ(body->GetGravityScale(), 1.0f);
    EXPECT_EQ(body->GetSleepingMode(), 1);
    EXPECT_EQ(body->GetInterpolation(), 0);
    ASSERT_NE(body->GetBody(), nullptr);
    EXPECT_EQ(body->GetBody()->GetType(), b2_dynamicBody);
    EXPECT_TRUE(body->GetBody()->IsSleepingAllowed());
    EXPECT_TRUE(body->GetBody()->IsAwake());
    EXPECT_EQ(body->GetBody()->GetUserData().pointer, reinterpret_cast<uintptr_t>(body));
    EXPECT_EQ(body->GetPosition(), Vector2f(2, 3));
    EXPECT_NEAR(body->GetBody()->GetMass(), 1.0f, 1e-6f);
    EXPECT_NEAR(body->GetBody()->GetInertia(), 1.1f, 1e-6f) << "mass + 0.1 about the centre";
}

TEST_F(Physics2DTest, TheGoldenBytesRoundTripAndModesOutOfRangeReadAsTheFallbacks)
{
    Rigidbody2D* body = static_cast<Rigidbody2D*>(Object::Produce(ClassID::Rigidbody2D, 0, kMemBaseObject, kCreateObjectDefault));
    body->Reset();
    const StoredBytes golden = GoldenRigidbody();
    ASSERT_TRUE(ReadObjectBytes(*body, golden.data));
    EXPECT_EQ(body->GetMass(), 2.5f);
    EXPECT_EQ(body->GetDrag(), 0.5f);
    EXPECT_EQ(body->GetAngularDrag(), 1.25f);
    EXPECT_EQ(body->GetGravityScale(), -3.0f);
    EXPECT_TRUE(body->GetFixedAngle());
    EXPECT_TRUE(body->GetIsKinematic());
    EXPECT_EQ(body->GetInterpolation(), 2);
    EXPECT_EQ(body->GetSleepingMode(), 0);
    EXPECT_EQ(body->GetCollisionDetection(), 1);
    EXPECT_EQ(WriteObjectBytes(*body), golden.data);
    StoredBytes modes;
    modes.Ref(0).F32(1).F32(0).F32(0.05f).F32(1).U8(0).U8(0).U8(3).U8(3).U8(2).Align();
    ASSERT_TRUE(ReadObjectBytes(*body, modes.data));
    EXPECT_EQ(body->GetInterpolation(), 0);
    EXPECT_EQ(body->GetSleepingMode(), 1);
    EXPECT_EQ(body->GetCollisionDetection(), 0);
    DeleteObjectLocked(body);
}

// One operation on a fresh floating body (gravity scale 0, at the origin) and what must hold after.
struct OperationCase
{
    const char* name;
    std::function<void(Physics2DTest&, Rigidbody2D*)> operate;
};

class Rigidbody2DOperation : public Physics2DTest, public ::testing::WithParamInterface<OperationCase>
{
};

TEST_P(Rigidbody2DOperation, LeavesTheExpectedState)
{
    Rigidbody2D* body = Floating();
    GetParam().operate(*this, body);
}

void Step2D() { GetPlayerLoopCallbacks().Physics2DFixedStep(); }

INSTANTIATE_TEST_SUITE_P(
    Table, Rigidbody2DOperation,
    ::testing::Values(
        OperationCase{"MassZeroStoresTheMinimum",
                      [](Physics2DTest&, Rigidbody2D* b) {
                          b->SetMass(0);
                          EXPECT_EQ(b->GetMass(), 0.0001f);
                          EXPECT_NEAR(b->GetBody()->GetMass(), 0.0001f, 1e-9f);
                          b->SetMass(1e9f);
                          EXPECT_EQ(b->GetMass(), 1000000.0f);
                      }},
        OperationCase{"ABoxOfMassTwoHasInertiaTwoPointOneAboutItsCentre",
                      [](Physics2DTest&, Rigidbody2D* b) {
                          AddBox(b);
                          b->SetMass(2);
                          EXPECT_NEAR(b->GetBody()->GetMass(), 2.0f, 1e-6f);
                          EXPECT_NEAR(b->GetCenterOfMass().x, 0.0f, 1e-5f);
                          EXPECT_NEAR(b->GetCenterOfMass().y, 0.0f, 1e-5f);
                          EXPECT_NEAR(b->GetBody()->GetInertia(), 2.1f, 1e-5f);
                          EXPECT_NEAR(b->GetInertia(), 2.1f, 1e-5f);
                      }},
        OperationCase{"ACustomCentreKeepsTheInertiaItHad",
                      [](Physics2DTest&, Rigidbody2D* b) {
                          AddBox(b);
                          b->SetMass(2);
                          ASSERT_NEAR(b->GetInertia(), 2.1f, 1e-5f);
                          b->SetCenterOfMass(Vector2f(1, 0));
                          EXPECT_EQ(b->GetCenterOfMass(), Vector2f(1, 0));
                          EXPECT_NEAR(b->GetInertia(), 2.1f, 1e-5f);
                          // Box2D keeps it about the centre: origin inertia minus m |c|^2.
                          EXPECT_NEAR(b->GetBody()->GetInertia() - 2.0f * 1.0f, 2.1f, 1e-4f);
                          b->SetInertia(0);
                          EXPECT_EQ(b->GetInertia(), 0.0001f);
                          EXPECT_EQ(b->GetCenterOfMass(), Vector2f(1, 0));
                      }},
        OperationCase{"MovePositionTwiceEndsAtTheSecondTargetThenRestoresVelocityAndGravity",
                      [](Physics2DTest&, Rigidbody2D* b) {
                          b->SetGravityScale(1);
                          b->SetVelocity(Vector2f(3, 0));
                          b->SetDrag(0.5f);
                          b->MovePosition(Vector2f(5, 5));
                          b->MovePosition(Vector2f(1, 2));
                          EXPECT_EQ(b->GetBody()->GetGravityScale(), 0.0f);
                          EXPECT_EQ(b->GetBody()->GetLinearDamping(), 0.0f);
                          Step2D();
                          EXPECT_NEAR(b->GetPosition().x, 1.0f, 1e-4f);
                          EXPECT_NEAR(b->GetPosition().y, 2.0f, 1e-4f);
                          EXPECT_EQ(b->GetVelocity(), Vector2f(3, 0));
                          EXPECT_EQ(b->GetBody()->GetGravityScale(), 1.0f);
                          EXPECT_EQ(b->GetBody()->GetLinearDamping(), 0.5f);
                          Step2D();
                          EXPECT_LT(b->GetVelocity().y, 0.0f) << "gravity applies again";
                      }},
        OperationCase{"VelocityDuringAMoveIsTheSavedOne",
                      [](Physics2DTest&, Rigidbody2D* b) {
                          b->SetVelocity(Vector2f(1, 1));
                          b->MovePosition(Vector2f(4, 0));
                          EXPECT_EQ(b->GetVelocity(), Vector2f(1, 1));
                          b->SetVelocity(Vector2f(-2, 0));
                          EXPECT_EQ(b->GetVelocity(), Vector2f(-2, 0));
                          Step2D();
                          EXPECT_NEAR(b->GetPosition().x, 4.0f, 1e-4f);
                          EXPECT_EQ(b->GetVelocity(), Vector2f(-2, 0));
                      }},
        OperationCase{"AngularVelocityDuringARotationMoveIsWhatTheBodyTurnsAtAfter",
                      [](Physics2DTest&, Rigidbody2D* b) {
                          b->SetAngularDrag(0);
                          b->MoveRotation(45);
                          b->SetAngularVelocity(90);
                          EXPECT_NEAR(b->GetAngularVelocity(), 90.0f, 1e-3f);
                          Step2D();
                          EXPECT_NEAR(b->GetRotation(), 45.0f, 1e-3f);
                          EXPECT_NEAR(b->GetAngularVelocity(), 90.0f, 1e-3f);
                          EXPECT_EQ(b->GetBody()->GetAngularDamping(), 0.0f);
                          Step2D();
                          EXPECT_NEAR(b->GetRotation(), 45.0f + 90.0f * 0.02f, 1e-3f);
                      }},
        OperationCase{"MoveRotationTakesTheShortestTurn",
                      [](Physics2DTest&, Rigidbody2D* b) {
                          b->SetRotation(350);
                          b->MoveRotation(10);
                          EXPECT_NEAR(b->GetBody()->GetAngularVelocity() * 0.02f * Rigidbody2D::kRadToDeg, 20.0f, 1e-2f);
                      }},
        OperationCase{"KinematicStopsTheBodyAndBackToDynamicLeavesItAtRestAwake",
                      [](Physics2DTest&, Rigidbody2D* b) {
                          b->SetVelocity(Vector2f(4, 2));
                          b->SetAngularVelocity(30);
                          b->SetIsKinematic(true);
                          EXPECT_EQ(b->GetBody()->GetType(), b2_kinematicBody);
                          EXPECT_EQ(b->GetVelocity(), Vector2f(0, 0));
                          EXPECT_EQ(b->GetAngularVelocity(), 0.0f);
                          b->SetIsKinematic(false);
                          EXPECT_EQ(b->GetBody()->GetType(), b2_dynamicBody);
                          EXPECT_EQ(b->GetVelocity(), Vector2f(0, 0));
                          EXPECT_TRUE(b->GetBody()->IsAwake());
                          EXPECT_NEAR(b->GetBody()->GetMass(), 1.0f, 1e-6f) << "the component's mass again";
                      }},
        OperationCase{"NotSimulatedThenDeactivatedAndReactivatedGivesAnActiveBody",
                      [](Physics2DTest&, Rigidbody2D* b) {
                          b->SetSimulated(false);
                          EXPECT_FALSE(b->IsSimulated());
                          b->GetGameObject().Activate(false);
                          EXPECT_EQ(b->GetBody(), nullptr);
                          b->GetGameObject().Activate(true);
                          ASSERT_NE(b->GetBody(), nullptr);
                          EXPECT_TRUE(b->IsSimulated());
                      }},
        OperationCase{"MovingASleepingBodysTransformTeleportsAndWakesIt",
                      [](Physics2DTest& t, Rigidbody2D* b) {
                          b->Sleep();
                          Physics2DTest::TransformOf(b).SetPosition(Vector3f(6, -1, 0));
                          EXPECT_FALSE(b->IsSleeping());
                          EXPECT_EQ(b->GetPosition(), Vector2f(6, -1));
                          t.Frame();
                          EXPECT_NEAR(Physics2DTest::TransformOf(b).GetPosition().x, 6.0f, 1e-5f);
                      }},
        OperationCase{"RotatingAParentCarriesAKinematicChild",
                      [](Physics2DTest& t, Rigidbody2D* b) {
                          b->SetIsKinematic(true);
                          GameObject* parent = t.Make(Vector3f(0, 0, 0), false, "Parent");
                          Physics2DTest::TransformOf(b).SetPosition(Vector3f(2, 0, 0));
                          Physics2DTest::TransformOf(b).SetParent(&Physics2DTest::TransformOf(parent));
                          Physics2DTest::TransformOf(parent).SetRotation(EulerToQuaternion(Vector3f(0, 0, 1.5707964f)));
                          EXPECT_NEAR(b->GetPosition().x, 0.0f, 1e-5f);
                          EXPECT_NEAR(b->GetPosition().y, 2.0f, 1e-5f);
                          EXPECT_NEAR(b->GetRotation(), 90.0f, 1e-3f);
                          t.Frame();
                          EXPECT_NEAR(b->GetPosition().y, 2.0f, 1e-5f);
                      }}),
    [](const ::testing::TestParamInfo<OperationCase>& info) { return std::string(info.param.name); });

TEST_F(Physics2DTest, WithoutABodyOperationsDoNothingAndGettersAnswerZero)
{
    Rigidbody2D* body = static_cast<Rigidbody2D*>(Object::Produce(ClassID::Rigidbody2D, 0, kMemBaseObject, kCreateObjectDefault));
    body->Reset();
    body->SetCenterOfMass(Vector2f(1, 0));
    body->SetInertia(5);
    body->AddForce(Vector2f(1, 1), kForceMode2DImpulse);
    body->MovePosition(Vector2f(3, 3));
    EXPECT_EQ(body->GetInertia(), 0.0f);
    EXPECT_EQ(body->GetCenterOfMass(), Vector2f(0, 0));
    EXPECT_EQ(body->GetVelocity(), Vector2f(0, 0));
    EXPECT_FALSE(body->IsSleeping());
    EXPECT_FALSE(body->IsSimulated());
    DeleteObjectLocked(body);
}

TEST_F(Physics2DTest, ForcesAndImpulsesMoveDynamicBodiesOnly)
{
    Rigidbody2D* body = Floating();
    body->SetMass(2);
    body->AddForce(Vector2f(10, 0), kForceMode2DForce);
    EXPECT_EQ(body->GetVelocity(), Vector2f(0, 0)) << "a force acts over the next step";
    Step2D();
    EXPECT_NEAR(body->GetVelocity().x, 10.0f / 2.0f * 0.02f, 1e-6f);
    body->AddForce(Vector2f(0, 4), kForceMode2DImpulse);
    EXPECT_NEAR(body->GetVelocity().y, 2.0f, 1e-6f) << "an impulse changes the velocity by impulse / mass at once";
    EXPECT_EQ(body->GetAngularVelocity(), 0.0f);
    body->AddRelativeForce(Vector2f(1, 0), kForceMode2DImpulse);
    EXPECT_NEAR(body->GetVelocity().x, 0.1f + 0.5f, 1e-5f);

    Rigidbody2D* spun = Floating(Vector3f(10, 0, 0));
    spun->AddForceAtPosition(Vector2f(0, 1), Vector2f(11, 0), kForceMode2DImpulse);
    EXPECT_NEAR(spun->GetAngularVelocity(), 1.0f / 1.1f * Rigidbody2D::kRadToDeg, 1e-3f) << "cross((1, 0), (0, 1)) / inertia";
    EXPECT_NEAR(spun->GetVelocity().y, 1.0f, 1e-6f);
    Rigidbody2D* pushed = Floating(Vector3f(20, 0, 0));
    pushed->SetAngularDrag(0);
    pushed->AddForceAtPosition(Vector2f(0, 2), Vector2f(21, 0), kForceMode2DForce);
    pushed->AddTorque(1.1f, kForceMode2DImpulse);
    EXPECT_NEAR(pushed->GetAngularVelocity(), Rigidbody2D::kRadToDeg, 1e-3f);
    Step2D();
    EXPECT_NEAR(pushed->GetAngularVelocity(), (1.0f + 2.0f / 1.1f * 0.02f) * Rigidbody2D::kRadToDeg, 1e-2f);

    Rigidbody2D* kinematic = Floating(Vector3f(30, 0, 0));
    kinematic->SetIsKinematic(true);
    kinematic->AddForce(Vector2f(5, 5), kForceMode2DForce);
    kinematic->AddForce(Vector2f(5, 5), kForceMode2DImpulse);
    kinematic->AddRelativeForce(Vector2f(5, 5), kForceMode2DImpulse);
    kinematic->AddForceAtPosition(Vector2f(5, 5), Vector2f(31, 0), kForceMode2DImpulse);
    kinematic->AddTorque(5, kForceMode2DForce);
    kinematic->AddTorque(5, kForceMode2DImpulse);
    Step2D();
    EXPECT_EQ(kinematic->GetVelocity(), Vector2f(0, 0));
    EXPECT_EQ(kinematic->GetAngularVelocity(), 0.0f);
    EXPECT_EQ(kinematic->GetPosition(), Vector2f(30, 0));
}

TEST_F(Physics2DTest, PointAndVectorConversionsAndPointVelocityMatchHandValues)
{
    Rigidbody2D* body = Floating(Vector3f(1, 2, 0));
    body->SetRotation(90);
    auto near = [](const Vector2f& a, const Vector2f& b) { return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f; };
    EXPECT_TRUE(near(body->GetRelativePoint(Vector2f(1, 0)), Vector2f(1, 3)));
    EXPECT_TRUE(near(body->GetPoint(Vector2f(1, 3)), Vector2f(1, 0)));
    EXPECT_TRUE(near(body->GetRelativeVector(Vector2f(1, 0)), Vector2f(0, 1)));
    EXPECT_TRUE(near(body->GetVector(Vector2f(0, 1)), Vector2f(1, 0)));
    body->SetVelocity(Vector2f(1, 0));
    body->SetAngularVelocity(2 * Rigidbody2D::kRadToDeg); // 2 rad/s
    // (vx - w (py - cy), vy + w (px - cx)) about the centre (1, 2).
    EXPECT_TRUE(near(body->GetPointVelocity(Vector2f(3, 2)), Vector2f(1, 4)));
    EXPECT_TRUE(near(body->GetPointVelocity(Vector2f(1, 5)), Vector2f(-5, 0)));
    EXPECT_TRUE(near(body->GetRelativePointVelocity(Vector2f(3, 0)), Vector2f(-5, 0)));
    EXPECT_TRUE(near(body->GetWorldCenterOfMass(), Vector2f(1, 2)));
}

// After-load pushes the stored settings unless the data came from a file or a copy.
struct AfterLoadCase
{
    int mode;
    bool pushes;
};

class Rigidbody2DAfterLoad : public Physics2DTest, public ::testing::WithParamInterface<AfterLoadCase>
{
};

TEST_P(Rigidbody2DAfterLoad, PushesTheStoredSettingsOnlyForCodeAndActivation)
{
    Rigidbody2D* body = BodyOf(Make());
    StoredBytes stored;
    stored.Ref(body->GetGameObject().GetInstanceID()).F32(3).F32(0.25f).F32(0.5f).F32(2).U8(0).U8(0).U8(0).U8(0).U8(0).Align();
    ASSERT_TRUE(ReadObjectBytes(*body, stored.data));
    body->AfterLoad(AwakeFromLoadMode(GetParam().mode));
    EXPECT_NEAR(body->GetBody()->GetMass(), GetParam().pushes ? 3.0f : 1.0f, 1e-6f);
    EXPECT_EQ(body->GetBody()->GetLinearDamping(), GetParam().pushes ? 0.25f : 0.0f);
    EXPECT_EQ(body->GetBody()->GetGravityScale(), GetParam().pushes ? 2.0f : 1.0f);
    EXPECT_EQ(body->GetBody()->IsSleepingAllowed(), !GetParam().pushes);
}

INSTANTIATE_TEST_SUITE_P(Modes, Rigidbody2DAfterLoad,
                         ::testing::Values(AfterLoadCase{kAwakeDidLoadFromDisk, false},
                                           AfterLoadCase{kAwakeDidLoadThreaded, false},
                                           AfterLoadCase{kAwakeInstantiateOrCreateFromCode, false},
                                           AfterLoadCase{kAwakeDefault, true}, AfterLoadCase{kAwakeActivate, true}));

TEST_F(Physics2DTest, RootMotionMovesKinematicBodiesAndSteersDynamicOnes)
{
    Rigidbody2D* kinematic = Floating(Vector3f(1, 1, 0));
    kinematic->SetIsKinematic(true);
    RootMotionData motion{Vector3f(0.5f, -0.25f, 3), EulerToQuaternion(Vector3f(0, 0, 0.5f)), 0, false};
    MessageData data(kMessageParamAnimatorMove, reinterpret_cast<intptr_t>(&motion));
    kinematic->GetGameObject().SendMessage(Messages::OnAnimatorMoveBuiltin, data);
    EXPECT_TRUE(motion.didApply);
    EXPECT_NEAR(kinematic->GetPosition().x, 1.5f, 1e-6f);
    EXPECT_NEAR(kinematic->GetPosition().y, 0.75f, 1e-6f);
    EXPECT_NEAR(kinematic->GetRotation(), 0.5f * Rigidbody2D::kRadToDeg, 1e-3f);
    // Consumed: a second delivery does nothing.
    kinematic->ApplyRootMotion(motion);
    EXPECT_NEAR(kinematic->GetPosition().x, 1.5f, 1e-6f);

    // Gravity weight 1: the body's own velocity along its local y stays and no force cancels gravity.
    Rigidbody2D* dynamic = BodyOf(Make(Vector3f(0, 0, 0)));
    dynamic->SetVelocity(Vector2f(0, -3));
    Frame(0.02);
    const float vy = dynamic->GetVelocity().y;
    RootMotionData walk{Vector3f(0.1f, 0.2f, 0), Quaternionf::identity, 1, false};
    dynamic->ApplyRootMotion(walk);
    EXPECT_TRUE(walk.didApply);
    const float k = m_Time->GetInverseDeltaTime();
    EXPECT_NEAR(dynamic->GetVelocity().x, 0.1f * k, 1e-4f);
    EXPECT_EQ(dynamic->GetVelocity().y, vy);
    EXPECT_EQ(dynamic->GetBody()->GetGravityScale(), 1.0f);
    const b2Vec2 before = dynamic->GetBody()->GetLinearVelocity();
    Step2D();
    EXPECT_NEAR(dynamic->GetBody()->GetLinearVelocity().y - before.y, -9.81f * 0.02f, 1e-4f) << "gravity untouched";
}

// Bad input: each call answers without an abort; the stored value and the body stay as they were.
TEST_F(Physics2DTest, NonFiniteAndHugeValuesAreRefusedOrClamped)
{
    Rigidbody2D* body = Floating(Vector3f(1, 1, 0));
    body->SetVelocity(Vector2f(1, 0));
    const b2Vec2 position = body->GetBody()->GetPosition();
    for (float bad : {kBodyNaN, kBodyInf, -kBodyInf})
    {
        body->SetMass(bad);
        body->SetDrag(bad);
        body->SetAngularDrag(bad);
        body->SetGravityScale(bad);
        body->SetPosition(Vector2f(bad, 0));
        body->SetRotation(bad);
        body->MovePosition(Vector2f(0, bad));
        body->MoveRotation(bad);
        body->SetVelocity(Vector2f(bad, 0));
        body->SetAngularVelocity(bad);
        body->SetCenterOfMass(Vector2f(bad, 0));
        body->SetInertia(bad);
        body->AddForce(Vector2f(bad, 0), kForceMode2DImpulse);
        body->AddRelativeForce(Vector2f(0, bad), kForceMode2DImpulse);
        body->AddForceAtPosition(Vector2f(1, 0), Vector2f(bad, 0), kForceMode2DImpulse);
        body->AddForceAtPosition(Vector2f(bad, 0), Vector2f(0, 0), kForceMode2DForce);
        body->AddTorque(bad, kForceMode2DImpulse);
        RootMotionData motion{Vector3f(bad, 0, 0), Quaternionf::identity, 0, false};
        body->ApplyRootMotion(motion);
        EXPECT_FALSE(motion.didApply);
    }
    for (float huge : {1e30f, -1e30f})
    {
        body->SetVelocity(Vector2f(huge, 0));
        body->SetAngularVelocity(huge);
        body->AddForce(Vector2f(huge, 0), kForceMode2DImpulse);
        body->AddTorque(huge, kForceMode2DForce);
    }
    EXPECT_EQ(body->GetMass(), 1.0f);
    EXPECT_EQ(body->GetDrag(), 0.0f);
    EXPECT_EQ(body->GetAngularDrag(), 0.05f);
    EXPECT_EQ(body->GetGravityScale(), 0.0f);
    EXPECT_EQ(body->GetBody()->GetPosition(), position);
    EXPECT_EQ(body->GetVelocity(), Vector2f(1, 0));
    EXPECT_EQ(body->GetAngularVelocity(), 0.0f);
    EXPECT_NEAR(body->GetInertia(), 1.1f, 1e-6f);
    // Clamped as the setters say.
    body->SetPosition(Vector2f(1e30f, -1e30f));
    EXPECT_EQ(body->GetPosition(), Vector2f(1000000, -1000000));
    body->SetRotation(1e30f);
    EXPECT_TRUE(std::isfinite(body->GetBody()->GetAngle()));
    body->SetMass(1e30f);
    EXPECT_EQ(body->GetMass(), 1000000.0f);
    body->SetGravityScale(-1e30f);
    EXPECT_EQ(body->GetGravityScale(), -1000000.0f);
    body->SetDrag(-4);
    EXPECT_EQ(body->GetDrag(), 0.0f);
    Step2D();
    EXPECT_TRUE(std::isfinite(body->GetBody()->GetPosition().x));
}

TEST_F(Physics2DTest, TransformPosesBeyondTheRangeAreNotPassedToTheBody)
{
    Rigidbody2D* body = Floating(Vector3f(1, 1, 0));
    TransformOf(body).SetPosition(Vector3f(2e6f, 0, 0));
    EXPECT_EQ(body->GetPosition(), Vector2f(1, 1));
    TransformOf(body).SetPosition(Vector3f(0, -5e7f, 0));
    EXPECT_EQ(body->GetPosition(), Vector2f(1, 1));
    TransformOf(body).SetPosition(Vector3f(3, 4, 0));
    EXPECT_EQ(body->GetPosition(), Vector2f(3, 4));
    // A body made under a transform beyond the range starts at the origin.
    GameObject* far = Make(Vector3f(3e6f, 0, 0), false, "Far");
    std::string error;
    Rigidbody2D* farBody = static_cast<Rigidbody2D*>(AddComponentToGameObjectByName(*far, "Rigidbody2D", error));
    ASSERT_NE(farBody, nullptr);
    EXPECT_EQ(farBody->GetPosition(), Vector2f(0, 0));
}

// Far centres of mass: Box2D subtracts mass x |centre|^2 in float and aborts on what is left <= 0.
struct FarCentreCase
{
    float mass;
    float x;
};

class Rigidbody2DFarCentre : public Physics2DTest, public ::testing::WithParamInterface<FarCentreCase>
{
};

TEST_P(Rigidbody2DFarCentre, TheInertiaIsRoundedUpToAPositiveOne)
{
    const FarCentreCase c = GetParam();
    Rigidbody2D* body = Floating();
    body->SetMass(c.mass);
    body->SetCenterOfMass(Vector2f(c.x, 0));
    const float asked = c.mass * c.x * c.x + body->GetInertia() + 1.1920929e-7f;
    const float given = body->GetBody()->GetInertia();
    EXPECT_GT(given - c.mass * c.x * c.x, 0.0f);
    EXPECT_LE(given - asked, OneFloatStep(asked) * 1.0001f);
    EXPECT_GE(given, asked);
    body->SetInertia(0.5f);
    EXPECT_GT(body->GetBody()->GetInertia() - c.mass * c.x * c.x, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Centres, Rigidbody2DFarCentre,
                         ::testing::Values(FarCentreCase{1, 1e5f}, FarCentreCase{3, -1e5f}, FarCentreCase{1000, 1e5f},
                                           FarCentreCase{1, 3e4f}));

TEST_F(Physics2DTest, AColliderFarFromItsBodyNeitherAbortsTheTypeSwitchNorTheMass)
{
    Rigidbody2D* body = Floating();
    body->SetIsKinematic(true);
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    circle.m_p.Set(1e5f, 0);
    body->GetBody()->CreateFixture(&circle, 1);
    body->SetIsKinematic(false);
    EXPECT_NEAR(body->GetCenterOfMass().x, 1e5f, 1.0f);
    EXPECT_GT(body->GetBody()->GetInertia() - body->GetMass() * body->GetCenterOfMass().x * body->GetCenterOfMass().x, 0.0f);
    body->SetFixedAngle(true);
    body->SetFixedAngle(false);
    EXPECT_NEAR(body->GetBody()->GetMass(), 1.0f, 1e-6f);
    Step2D();
    EXPECT_TRUE(std::isfinite(body->GetBody()->GetPosition().x));
}

TEST_F(Physics2DTest, TheAttachedRigidbodyIsTheNearestActiveOneNotIgnored)
{
    GameObject* root = Make(Vector3f(0, 0, 0), true, "Root");
    GameObject* middle = Make(Vector3f(0, 0, 0), true, "Middle");
    GameObject* leaf = Make(Vector3f(0, 0, 0), false, "Leaf");
    TransformOf(middle).SetParent(&TransformOf(root));
    TransformOf(leaf).SetParent(&TransformOf(middle));
    EXPECT_EQ(FindAttachedRigidbody2D(*leaf, nullptr), BodyOf(middle));
    EXPECT_EQ(FindAttachedRigidbody2D(*middle, nullptr), BodyOf(middle));
    EXPECT_EQ(FindAttachedRigidbody2D(*leaf, BodyOf(middle)), BodyOf(root)) << "the ignored one is passed over";
    EXPECT_EQ(FindAttachedRigidbody2D(*root, BodyOf(root)), nullptr);
    EXPECT_EQ(FindAttachedRigidbody2D(*root, nullptr), BodyOf(root));
}

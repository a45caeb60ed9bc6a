// When a 2D joint has an engine joint and which bodies it joins: one table of cases, each on a hinge
// of game object "J" (a floating Rigidbody2D at the origin) with a second floating body "B" at
// (2, 0), checking the engine joint and the log after each trigger: run-time creation, the
// self-connection and missing-rigidbody refusals, the setters' recreation rules, enabling and
// activation, the anchor scaling, and the rigidbody's moves, resets and destruction.

#include "Runtime/Physics2D/Tests/Joints2DTestSupport.h"

#include "Runtime/Objects/MessageIdentifiers.h"

#include <box2d/box2d.h>

#include <functional>
#include <limits>

namespace Joint2DLifecycleTestsFile
{
const float kLifeInf = std::numeric_limits<float>::infinity();
const float kLifeNaN = std::numeric_limits<float>::quiet_NaN();

struct Scene
{
    HingeJoint2D* joint;
    Rigidbody2D* own;
    Rigidbody2D* other;
};

struct LifecycleCase
{
    const char* name;
    std::function<void(Joint2DTest&, Scene&, LogRecorder&)> run;
};

class Joint2DLifecycle : public Joint2DTest, public ::testing::WithParamInterface<LifecycleCase>
{
};

bool Near(const b2Vec2& v, float x, float y) { return std::fabs(v.x - x) < 1e-5f && std::fabs(v.y - y) < 1e-5f; }

void ExpectGroundJoint(const Scene& s)
{
    ASSERT_NE(s.joint->GetJoint(), nullptr);
    EXPECT_EQ(s.joint->GetJoint()->GetBodyA(), s.own->GetBody());
    EXPECT_EQ(s.joint->GetJoint()->GetBodyB(), GetPhysics2DGroundBody());
}

void ExpectJointTo(const Scene& s, const Rigidbody2D* other)
{
    ASSERT_NE(s.joint->GetJoint(), nullptr);
    EXPECT_EQ(s.joint->GetJoint()->GetBodyA(), s.own->GetBody());
    EXPECT_EQ(s.joint->GetJoint()->GetBodyB(), other->GetBody());
}
}
using namespace Joint2DLifecycleTestsFile;

int Joint2DTest::WorldJointCount() { return GetPhysics2DWorld()->GetJointCount(); }

TEST_P(Joint2DLifecycle, HoldsTheExpectedEngineJoint)
{
    Scene scene;
    scene.joint = Jointed<HingeJoint2D>("J", Vector3f(0, 0, 0));
    scene.own = OwnBody(scene.joint);
    scene.other = Floating(Vector3f(2, 0, 0));
    scene.other->GetGameObject().SetName("B");
    LogRecorder log;
    GetParam().run(*this, scene, log);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Joint2DLifecycle,
    ::testing::Values(
        LifecycleCase{"AJointMadeAtRunTimeTiesTheBodyToTheGround",
                      [](Joint2DTest& t, Scene& s, LogRecorder& log) {
                          // Added as components are: joined to the ground with no connected body.
                          ExpectGroundJoint(s);
                          EXPECT_TRUE(s.joint->GetConnectedBody().IsNull());
                          EXPECT_EQ(s.joint->GetJoint()->GetUserData().pointer, reinterpret_cast<uintptr_t>(s.joint));
                          // Made from code: reset, then the after-load of mode 0.
                          auto* made = static_cast<DistanceJoint2D*>(
                              Object::Produce(ClassID::DistanceJoint2D, 0, kMemBaseObject, kCreateObjectDefault));
                          made->Reset();
                          s.other->GetGameObject().AddComponentInternal(*made);
                          made->AfterLoad(kAwakeDefault);
                          ASSERT_NE(made->GetJoint(), nullptr);
                          EXPECT_EQ(made->GetJoint()->GetBodyA(), s.other->GetBody());
                          EXPECT_EQ(made->GetJoint()->GetBodyB(), GetPhysics2DGroundBody());
                          EXPECT_TRUE(made->GetConnectedBody().IsNull());
                          EXPECT_EQ(t.WorldJointCount(), 2);
                          EXPECT_TRUE(log.Entries().empty());
                      }},
        LifecycleCase{"ConnectingToItsOwnBodyWarnsOncePerRecreationAndMakesNoJoint",
                      [](Joint2DTest& t, Scene& s, LogRecorder& log) {
                          s.joint->SetConnectedBody(PPtr<Rigidbody2D>(s.own));
                          EXPECT_EQ(s.joint->GetJoint(), nullptr);
                          EXPECT_EQ(t.CountWarnings(log, t.SelfMessage("J"), s.joint->GetInstanceID()), 1);
                          s.joint->RecreateJoint();
                          EXPECT_EQ(t.CountWarnings(log, t.SelfMessage("J"), s.joint->GetInstanceID()), 2);
                          EXPECT_EQ(t.WorldJointCount(), 0);
                          s.joint->SetConnectedBody(PPtr<Rigidbody2D>());
                          ExpectGroundJoint(s);
                          EXPECT_EQ(log.Entries().size(), 2u);
                      }},
        LifecycleCase{"AReferenceToAnObjectThatIsNoRigidbodyCountsAsNone",
                      [](Joint2DTest&, Scene& s, LogRecorder& log) {
                          s.joint->SetConnectedBody(PPtr<Rigidbody2D>(s.other->GetTransformPtr()->GetInstanceID()));
                          ExpectGroundJoint(s);
                          EXPECT_EQ(s.joint->GetConnectedBody().GetInstanceID(), s.other->GetTransformPtr()->GetInstanceID());
                          EXPECT_TRUE(log.Entries().empty());
                      }},
        LifecycleCase{"CollideConnectedAlwaysRecreatesAndAnchorsRecreateOnlyALiveJoint",
                      [](Joint2DTest&, Scene& s, LogRecorder&) {
                          s.joint->DestroyJoint();
                          ASSERT_EQ(s.joint->GetJoint(), nullptr);
                          s.joint->SetCollideConnected(false);
                          ASSERT_NE(s.joint->GetJoint(), nullptr);
                          EXPECT_FALSE(s.joint->GetJoint()->GetCollideConnected());
                          s.joint->SetCollideConnected(true);
                          EXPECT_TRUE(s.joint->GetJoint()->GetCollideConnected());
                          s.joint->DestroyJoint();
                          const int made = s.joint->GetJointCreationCountForTests();
                          s.joint->SetAnchor(Vector2f(1, 2));
                          s.joint->SetConnectedAnchor(Vector2f(3, 4));
                          EXPECT_EQ(s.joint->GetJoint(), nullptr) << "stored only";
                          EXPECT_EQ(s.joint->GetAnchor(), Vector2f(1, 2));
                          s.joint->RecreateJoint();
                          ASSERT_NE(s.joint->GetJoint(), nullptr);
                          auto* revolute = static_cast<b2RevoluteJoint*>(s.joint->GetJoint());
                          EXPECT_TRUE(Near(revolute->GetLocalAnchorA(), 1, 2));
                          EXPECT_TRUE(Near(revolute->GetLocalAnchorB(), 3, 4));
                          s.joint->SetAnchor(Vector2f(-1, 0));
                          EXPECT_EQ(s.joint->GetJointCreationCountForTests(), made + 2);
                          EXPECT_TRUE(Near(static_cast<b2RevoluteJoint*>(s.joint->GetJoint())->GetLocalAnchorA(), -1, 0));
                      }},
        LifecycleCase{"DisablingDestroysTheJointAndEnablingBuildsItFromTheSameFields",
                      [](Joint2DTest& t, Scene& s, LogRecorder&) {
                          s.joint->SetConnectedBody(PPtr<Rigidbody2D>(s.other));
                          s.joint->SetAnchor(Vector2f(0.5f, 0));
                          s.joint->SetCollideConnected(true);
                          s.joint->SetEnabled(false);
                          EXPECT_EQ(s.joint->GetJoint(), nullptr);
                          EXPECT_EQ(t.WorldJointCount(), 0);
                          s.joint->SetEnabled(true);
                          ExpectJointTo(s, s.other);
                          EXPECT_TRUE(s.joint->GetJoint()->GetCollideConnected());
                          EXPECT_TRUE(Near(static_cast<b2RevoluteJoint*>(s.joint->GetJoint())->GetLocalAnchorA(), 0.5f, 0));
                          // The own game object's deactivation and activation do the same.
                          s.joint->GetGameObject().Activate(false);
                          EXPECT_EQ(s.joint->GetJoint(), nullptr);
                          s.joint->GetGameObject().Activate(true);
                          ExpectJointTo(s, s.other);
                      }},
        LifecycleCase{"TheConnectedBodysDeactivationLeavesTheJointWithoutOneUntilARecreation",
                      [](Joint2DTest&, Scene& s, LogRecorder& log) {
                          s.joint->SetConnectedBody(PPtr<Rigidbody2D>(s.other));
                          ExpectJointTo(s, s.other);
                          s.other->GetGameObject().Activate(false);
                          EXPECT_EQ(s.joint->GetJoint(), nullptr);
                          EXPECT_EQ(s.other->GetBody(), nullptr);
                          s.joint->RecreateJoint();
                          EXPECT_EQ(s.joint->GetJoint(), nullptr) << "an inactive connected body: no joint, no message";
                          s.other->GetGameObject().Activate(true);
                          EXPECT_EQ(s.joint->GetJoint(), nullptr);
                          s.joint->SetCollideConnected(false);
                          ExpectJointTo(s, s.other);
                          EXPECT_TRUE(log.Entries().empty());
                      }},
        LifecycleCase{"AnchorsAreScaledByEachSidesLossyScaleWhenTheJointIsMade",
                      [](Joint2DTest& t, Scene& s, LogRecorder&) {
                          t.TransformOf(s.other).SetLocalScale(Vector3f(3, 0.5f, 1));
                          s.joint->SetConnectedBody(PPtr<Rigidbody2D>(s.other));
                          s.joint->SetAnchor(Vector2f(1, 1));
                          s.joint->SetConnectedAnchor(Vector2f(2, 2));
                          t.TransformOf(s.own).SetLocalScale(Vector3f(2, 4, 1));
                          auto anchors = [&](float ax, float ay, float bx, float by) {
                              auto* revolute = static_cast<b2RevoluteJoint*>(s.joint->GetJoint());
                              ASSERT_NE(revolute, nullptr);
                              EXPECT_TRUE(Near(revolute->GetLocalAnchorA(), ax, ay));
                              EXPECT_TRUE(Near(revolute->GetLocalAnchorB(), bx, by));
                          };
                          // The scale change reached the rigidbody, which rebuilt its joints.
                          anchors(2, 4, 6, 1);
                          // A change the rigidbody does not hear (its handler is off, as while the
                          // manager interpolates) leaves the made joint as it is ...
                          MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
                          const int message = Messages::OnTransformChanged.messageID;
                          registry.SetMessageCallbackBit(ClassID::Rigidbody2D, message, false);
                          t.TransformOf(s.own).SetLocalScale(Vector3f(-1, 1, 1));
                          registry.SetMessageCallbackBit(ClassID::Rigidbody2D, message, true);
                          anchors(2, 4, 6, 1);
                          // ... until the next recreation.
                          s.joint->RecreateJoint();
                          anchors(-1, 1, 6, 1);
                          // The ground side is not scaled.
                          s.joint->SetConnectedBody(PPtr<Rigidbody2D>());
                          anchors(-1, 1, 2, 2);
                      }},
        LifecycleCase{"NonFiniteAnchorsAreStoredButNeverReachBox2DAndTheCheckRepairsThem",
                      [](Joint2DTest& t, Scene& s, LogRecorder&) {
                          s.joint->SetAnchor(Vector2f(kLifeInf, 0));
                          s.joint->SetConnectedAnchor(Vector2f(1, kLifeNaN));
                          EXPECT_EQ(s.joint->GetAnchor().x, kLifeInf) << "stored as given";
                          auto* revolute = static_cast<b2RevoluteJoint*>(s.joint->GetJoint());
                          ASSERT_NE(revolute, nullptr);
                          EXPECT_TRUE(Near(revolute->GetLocalAnchorA(), 0, 0));
                          EXPECT_TRUE(Near(revolute->GetLocalAnchorB(), 0, 0));
                          // Finite, but beyond reach once scaled.
                          t.TransformOf(s.own).SetLocalScale(Vector3f(1e30f, 1, 1));
                          s.joint->SetAnchor(Vector2f(1e10f, 0));
                          EXPECT_TRUE(Near(static_cast<b2RevoluteJoint*>(s.joint->GetJoint())->GetLocalAnchorA(), 0, 0));
                          s.joint->SetAnchor(Vector2f(kLifeInf, 0));
                          s.joint->CheckConsistency();
                          EXPECT_EQ(s.joint->GetAnchor(), Vector2f(0, 0));
                          EXPECT_EQ(s.joint->GetConnectedAnchor(), Vector2f(0, 0));
                      }},
        LifecycleCase{"AJointOnAnObjectWithoutARigidbodyWarnsAndMakesNoJoint",
                      [](Joint2DTest& t, Scene& s, LogRecorder& log) {
                          // Adding a joint adds the rigidbody it needs; data or code past that rule
                          // can still leave a joint without one.
                          GameObject* bare = t.Make(Vector3f(0, 0, 0), false, "Bare");
                          auto* joint = static_cast<HingeJoint2D*>(
                              Object::Produce(ClassID::HingeJoint2D, 0, kMemBaseObject, kCreateObjectDefault));
                          joint->Reset();
                          bare->AddComponentInternal(*joint);
                          joint->AfterLoad(kAwakeDefault);
                          EXPECT_EQ(joint->GetJoint(), nullptr);
                          const int once = t.CountWarnings(log, t.NoBodyMessage("Bare"), joint->GetInstanceID());
                          EXPECT_GE(once, 1);
                          joint->SetConnectedBody(PPtr<Rigidbody2D>(s.other));
                          EXPECT_EQ(joint->GetJoint(), nullptr);
                          EXPECT_EQ(t.CountWarnings(log, t.NoBodyMessage("Bare"), joint->GetInstanceID()), once + 1)
                              << "one warning per recreation";
                          EXPECT_EQ(joint->GetReferenceAngle(), 0.0f);
                          EXPECT_EQ(joint->GetJointAngle(), 0.0f);
                          t.Frame();
                          EXPECT_EQ(t.WorldJointCount(), 1);
                          // The same when the rigidbody is taken away past the rule.
                          DestroyObjectImmediateWithRules(s.own, true);
                          EXPECT_EQ(s.joint->GetJoint(), nullptr);
                          s.joint->RecreateJoint();
                          EXPECT_EQ(t.CountWarnings(log, t.NoBodyMessage("J"), s.joint->GetInstanceID()), 1);
                          EXPECT_EQ(t.WorldJointCount(), 0);
                      }},
        LifecycleCase{"MovingTurningOrScalingEitherBodyRecreatesItsJoints",
                      [](Joint2DTest& t, Scene& s, LogRecorder&) {
                          s.joint->SetConnectedBody(PPtr<Rigidbody2D>(s.other));
                          int made = s.joint->GetJointCreationCountForTests();
                          t.TransformOf(s.other).SetPosition(Vector3f(3, 1, 0));
                          EXPECT_EQ(s.joint->GetJointCreationCountForTests(), ++made);
                          // The reference angle is read from the bodies at creation.
                          t.TransformOf(s.other).SetLocalEulerAngles(Vector3f(0, 0, 30));
                          EXPECT_EQ(s.joint->GetJointCreationCountForTests(), ++made);
                          EXPECT_NEAR(s.joint->GetReferenceAngle(), 30.0f, 1e-3f);
                          EXPECT_NEAR(s.joint->GetJointAngle(), 0.0f, 1e-3f);
                          t.TransformOf(s.own).SetLocalEulerAngles(Vector3f(0, 0, 10));
                          EXPECT_EQ(s.joint->GetJointCreationCountForTests(), ++made);
                          EXPECT_NEAR(s.joint->GetReferenceAngle(), 20.0f, 1e-3f);
                          t.TransformOf(s.own).SetLocalScale(Vector3f(2, 2, 1));
                          EXPECT_EQ(s.joint->GetJointCreationCountForTests(), ++made);
                          ExpectJointTo(s, s.other);
                      }},
        LifecycleCase{"ABodyResetFromANonFinitePoseRecreatesItsJoints",
                      [](Joint2DTest& t, Scene& s, LogRecorder&) {
                          s.joint->SetConnectedBody(PPtr<Rigidbody2D>(s.other));
                          t.TransformOf(s.own).SetLocalEulerAngles(Vector3f(0, 0, 45));
                          const int made = s.joint->GetJointCreationCountForTests();
                          // Past the setters, which refuse it.
                          s.own->GetBody()->SetLinearVelocity(b2Vec2(kLifeNaN, 0));
                          GetPlayerLoopCallbacks().Physics2DFixedStep();
                          EXPECT_GT(s.joint->GetJointCreationCountForTests(), made);
                          ExpectJointTo(s, s.other);
                          EXPECT_TRUE(std::isfinite(s.joint->GetReferenceAngle()));
                          for (const Rigidbody2D* body : {s.own, s.other})
                          {
                              EXPECT_TRUE(std::isfinite(body->GetBody()->GetPosition().x));
                              EXPECT_TRUE(std::isfinite(body->GetBody()->GetAngle()));
                          }
                          t.Frames(3);
                          EXPECT_TRUE(std::isfinite(s.own->GetBody()->GetPosition().x));
                      }},
        LifecycleCase{"DestroyingABodyFirstDestroysTheJointsOnIt",
                      [](Joint2DTest& t, Scene& s, LogRecorder&) {
                          s.joint->SetConnectedBody(PPtr<Rigidbody2D>(s.other));
                          // A second joint on B, to the ground, and one on another body connected to B.
                          DistanceJoint2D* onOther = t.Add<DistanceJoint2D>(&s.other->GetGameObject());
                          SliderJoint2D* third = t.Jointed<SliderJoint2D>("C", Vector3f(-2, 0, 0), s.other);
                          ASSERT_NE(onOther->GetJoint(), nullptr);
                          ASSERT_NE(third->GetJoint(), nullptr);
                          EXPECT_EQ(t.WorldJointCount(), 3);
                          // B's body goes before its joint component does.
                          DestroyObjectImmediateWithRules(s.other, true);
                          EXPECT_EQ(s.joint->GetJoint(), nullptr);
                          EXPECT_EQ(onOther->GetJoint(), nullptr);
                          EXPECT_EQ(third->GetJoint(), nullptr);
                          EXPECT_EQ(t.WorldJointCount(), 0);
                          t.Frame();
                          // The reference now resolves to nothing: the ground.
                          s.joint->RecreateJoint();
                          ExpectGroundJoint(s);
                          third->RecreateJoint();
                          ASSERT_NE(third->GetJoint(), nullptr);
                          EXPECT_EQ(third->GetJoint()->GetBodyB(), GetPhysics2DGroundBody());
                          // The own game object going takes its joint with it.
                          DestroyObjectImmediate(&s.joint->GetGameObject(), false);
                          EXPECT_EQ(t.WorldJointCount(), 1);
                          t.Frame();
                      }}),
    [](const ::testing::TestParamInfo<LifecycleCase>& info) { return std::string(info.param.name); });

// A connected body's game object destroyed while the joint exists, and both bodies of a jointed
// pair destroyed one after the other in either order within one frame: no engine joint survives
// its body (the sanitizer run checks that nothing touches freed joints).
class Joint2DPairDestruction : public Joint2DTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(Joint2DPairDestruction, LeavesNoEngineJointBehind)
{
    WheelJoint2D* first = Jointed<WheelJoint2D>("A", Vector3f(0, 0, 0), nullptr, 1);
    HingeJoint2D* second = Jointed<HingeJoint2D>("B", Vector3f(1, 0, 0), OwnBody(first), 1);
    first->SetConnectedBody(PPtr<Rigidbody2D>(OwnBody(second)));
    ASSERT_NE(first->GetJoint(), nullptr);
    ASSERT_NE(second->GetJoint(), nullptr);
    Frame();
    const int a = first->GetGameObject().GetInstanceID(), b = second->GetGameObject().GetInstanceID();
    const bool firstGoesFirst = GetParam();
    DestroyObjectImmediate(InstanceIDToObjectNoLock(firstGoesFirst ? a : b), false);
    Joint2D* survivor = firstGoesFirst ? static_cast<Joint2D*>(second) : static_cast<Joint2D*>(first);
    EXPECT_EQ(survivor->GetJoint(), nullptr);
    EXPECT_EQ(WorldJointCount(), 0);
    DestroyObjectImmediate(InstanceIDToObjectNoLock(firstGoesFirst ? b : a), false);
    EXPECT_EQ(WorldJointCount(), 0);
    Frame();
}

INSTANTIATE_TEST_SUITE_P(Orders, Joint2DPairDestruction, ::testing::Bool());

// The five 2D joints: their stored form (golden bytes after the anchored-joint fields, the versions),
// the setters as one table, small 50 Hz worlds for the behaviour each joint promises (rigid and
// rope distances, springs against their period and overshoot, hinge limits and motors, the slider
// axis), the run-time queries against hand-computed values, and values Box2D must never see.

#include "Runtime/Physics2D/Tests/Joints2DTestSupport.h"

#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

#include <box2d/box2d.h>

#include <cfloat>
#include <functional>
#include <limits>

namespace Joints2DTestsFile
{
const float kJointNaN = std::numeric_limits<float>::quiet_NaN();
const float kJointInf = std::numeric_limits<float>::infinity();
const float kPi = 3.14159265f;

float LengthOf(const Vector2f& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The stored bytes of a joint up to its own fields: no game object, enabled, collide connected
// set, a connected body of instance ID 0, anchors (0.5, -1) and (2, 3).
StoredBytes AnchoredPrefix()
{
    StoredBytes bytes;
    bytes.Ref(0).U8(1).Align();
    bytes.U8(1).Align().Ref(0);
    bytes.F32(0.5f).F32(-1).F32(2).F32(3);
    return bytes;
}

struct StoredCase
{
    const char* name;
    int classID;
    std::function<void(StoredBytes&)> fields;
    std::function<void(Object&)> check;
    std::vector<std::string> fieldNames; // the class's own fields in transfer order
};

class Joint2DStoredForm : public Joint2DTest, public ::testing::WithParamInterface<StoredCase>
{
};

// One joint on a fresh floating body and what must hold after the operation.
struct SetterCase
{
    const char* name;
    std::function<void(Joint2DTest&)> run;
};

class Joint2DSetter : public Joint2DTest, public ::testing::WithParamInterface<SetterCase>
{
};

// The crossings of x(t) through its mean in the upward direction, interpolated between steps.
std::vector<float> UpwardCrossings(const std::vector<float>& x, float mean, float dt)
{
    std::vector<float> times;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < mean && x[i] >= mean)
            times.push_back((float(i - 1) + (mean - x[i - 1]) / (x[i] - x[i - 1])) * dt);
    return times;
}

void ExpectPeriods(const std::vector<float>& crossings, float period, float tolerance, const char* label)
{
    ASSERT_GE(crossings.size(), 2u) << label;
    for (size_t i = 1; i < crossings.size(); ++i)
        EXPECT_NEAR(crossings[i] - crossings[i - 1], period, period * tolerance) << label << " period " << i;
}
}
using namespace Joints2DTestsFile;

// Stored form ---------------------------------------------------------------------------------------

TEST_P(Joint2DStoredForm, ReadsAndWritesTheGoldenBytes)
{
    const StoredCase& c = GetParam();
    Object* joint = Object::Produce(c.classID, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(joint, nullptr);
    joint->Reset();
    StoredBytes golden = AnchoredPrefix();
    c.fields(golden);
    ASSERT_TRUE(ReadObjectBytes(*joint, golden.data));
    auto& anchored = static_cast<AnchoredJoint2D&>(*joint);
    EXPECT_TRUE(anchored.GetCollideConnected());
    EXPECT_EQ(anchored.GetAnchor(), Vector2f(0.5f, -1));
    EXPECT_EQ(anchored.GetConnectedAnchor(), Vector2f(2, 3));
    c.check(*joint);
    EXPECT_EQ(WriteObjectBytes(*joint), golden.data);

    TypeTree tree;
    GenerateTypeTree(*joint, tree, 0);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.children)
        names.push_back(child.name.c_str());
    std::vector<std::string> expected = {"m_GameObject", "m_Enabled", "m_CollideConnected", "m_ConnectedRigidBody",
                                         "m_Anchor", "m_ConnectedAnchor"};
    expected.insert(expected.end(), c.fieldNames.begin(), c.fieldNames.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(tree.version, c.classID == ClassID::SliderJoint2D ? 2 : 1);
    for (const TypeTree& child : tree.children)
    {
        if (child.name == "m_Suspension")
        {
            EXPECT_EQ(child.type, "JointSuspension2D");
            EXPECT_EQ(child.version, 2);
        }
        if (child.name == "m_Motor")
            EXPECT_EQ(child.type, "JointMotor2D");
        if (child.name == "m_ConnectedRigidBody")
            EXPECT_EQ(child.type, "PPtr<Rigidbody2D>");
    }
    DeleteObjectLocked(joint);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, Joint2DStoredForm,
    ::testing::Values(
        StoredCase{"Distance", ClassID::DistanceJoint2D, [](StoredBytes& b) { b.F32(2.5f).U8(1).Align(); },
                   [](Object& o) {
                       auto& j = static_cast<DistanceJoint2D&>(o);
                       EXPECT_EQ(j.GetDistance(), 2.5f);
                       EXPECT_TRUE(j.GetMaxDistanceOnly());
                   },
                   {"m_Distance", "m_MaxDistanceOnly"}},
        StoredCase{"Hinge", ClassID::HingeJoint2D,
                   [](StoredBytes& b) { b.U8(1).Align().F32(45).F32(500).U8(0).Align().F32(-30).F32(60); },
                   [](Object& o) {
                       auto& j = static_cast<HingeJoint2D&>(o);
                       EXPECT_TRUE(j.GetUseMotor());
                       EXPECT_FALSE(j.GetUseLimits());
                       EXPECT_EQ(j.GetMotor().m_MotorSpeed, 45.0f);
                       EXPECT_EQ(j.GetMotor().m_MaximumMotorForce, 500.0f);
                       EXPECT_EQ(j.GetLimits().m_LowerAngle, -30.0f);
                       EXPECT_EQ(j.GetLimits().m_UpperAngle, 60.0f);
                   },
                   {"m_UseMotor", "m_Motor", "m_UseLimits", "m_AngleLimits"}},
        StoredCase{"Slider", ClassID::SliderJoint2D,
                   [](StoredBytes& b) { b.F32(90).U8(0).Align().F32(10).F32(20).U8(1).Align().F32(-1).F32(2); },
                   [](Object& o) {
                       auto& j = static_cast<SliderJoint2D&>(o);
                       EXPECT_EQ(j.GetAngle(), 90.0f);
                       EXPECT_FALSE(j.GetUseMotor());
                       EXPECT_TRUE(j.GetUseLimits());
                       EXPECT_EQ(j.GetMotor().m_MotorSpeed, 10.0f);
                       EXPECT_EQ(j.GetMotor().m_MaximumMotorForce, 20.0f);
                       EXPECT_EQ(j.GetLimits().m_LowerTranslation, -1.0f);
                       EXPECT_EQ(j.GetLimits().m_UpperTranslation, 2.0f);
                   },
                   {"m_Angle", "m_UseMotor", "m_Motor", "m_UseLimits", "m_TranslationLimits"}},
        StoredCase{"Spring", ClassID::SpringJoint2D, [](StoredBytes& b) { b.F32(2).F32(0.5f).F32(3); },
                   [](Object& o) {
                       auto& j = static_cast<SpringJoint2D&>(o);
                       EXPECT_EQ(j.GetDistance(), 2.0f);
                       EXPECT_EQ(j.GetDampingRatio(), 0.5f);
                       EXPECT_EQ(j.GetFrequency(), 3.0f);
                   },
                   {"m_Distance", "m_DampingRatio", "m_Frequency"}},
        StoredCase{"Wheel", ClassID::WheelJoint2D,
                   [](StoredBytes& b) { b.F32(0.25f).F32(4).F32(45).U8(1).Align().F32(30).F32(200); },
                   [](Object& o) {
                       auto& j = static_cast<WheelJoint2D&>(o);
                       EXPECT_EQ(j.GetSuspension().m_DampingRatio, 0.25f);
                       EXPECT_EQ(j.GetSuspension().m_Frequency, 4.0f);
                       EXPECT_EQ(j.GetSuspension().m_Angle, 45.0f);
                       EXPECT_TRUE(j.GetUseMotor());
                       EXPECT_EQ(j.GetMotor().m_MotorSpeed, 30.0f);
                       EXPECT_EQ(j.GetMotor().m_MaximumMotorForce, 200.0f);
                   },
                   {"m_Suspension", "m_UseMotor", "m_Motor"}}),
    [](const ::testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

// Damaged values read from data are brought into range, an infinite anchor to (0, 0).
TEST_F(Joint2DTest, ValuesReadOutOfRangeAreRepaired)
{
    auto* hinge = static_cast<HingeJoint2D*>(Object::Produce(ClassID::HingeJoint2D, 0, kMemBaseObject, kCreateObjectDefault));
    hinge->Reset();
    StoredBytes bytes;
    bytes.Ref(0).U8(1).Align().U8(0).Align().Ref(0).F32(kJointInf).F32(0).F32(1).F32(kJointNaN);
    bytes.U8(1).Align().F32(kJointNaN).F32(-5).U8(1).Align().F32(-kJointInf).F32(2e9f);
    ASSERT_TRUE(ReadObjectBytes(*hinge, bytes.data));
    EXPECT_EQ(hinge->GetAnchor(), Vector2f(0, 0));
    EXPECT_EQ(hinge->GetConnectedAnchor(), Vector2f(0, 0));
    EXPECT_EQ(hinge->GetMotor().m_MotorSpeed, 0.0f);
    EXPECT_EQ(hinge->GetMotor().m_MaximumMotorForce, 0.0f);
    EXPECT_EQ(hinge->GetLimits().m_LowerAngle, -1000000.0f);
    EXPECT_EQ(hinge->GetLimits().m_UpperAngle, 1000000.0f);
    DeleteObjectLocked(hinge);

    auto* spring = static_cast<SpringJoint2D*>(Object::Produce(ClassID::SpringJoint2D, 0, kMemBaseObject, kCreateObjectDefault));
    spring->Reset();
    StoredBytes springBytes = AnchoredPrefix();
    springBytes.F32(0).F32(7).F32(-3);
    ASSERT_TRUE(ReadObjectBytes(*spring, springBytes.data));
    EXPECT_EQ(spring->GetDistance(), 0.005f);
    EXPECT_EQ(spring->GetDampingRatio(), 1.0f);
    EXPECT_EQ(spring->GetFrequency(), 0.0f);
    DeleteObjectLocked(spring);
}

// Setters -------------------------------------------------------------------------------------------

TEST_P(Joint2DSetter, LeavesTheExpectedFieldsAndEngineJoint) { GetParam().run(*this); }

INSTANTIATE_TEST_SUITE_P(
    Table, Joint2DSetter,
    ::testing::Values(
        SetterCase{"DistanceIsClampedToItsRange",
                   [](Joint2DTest& t) {
                       DistanceJoint2D* j = t.Jointed<DistanceJoint2D>("J", Vector3f(1, 0, 0));
                       j->SetDistance(0);
                       EXPECT_EQ(j->GetDistance(), 0.005f);
                       j->SetDistance(2000000);
                       EXPECT_EQ(j->GetDistance(), 1000000.0f);
                       auto* d = static_cast<b2DistanceJoint*>(j->GetJoint());
                       EXPECT_EQ(d->GetMinLength(), 1000000.0f);
                       EXPECT_EQ(d->GetMaxLength(), 1000000.0f);
                   }},
        SetterCase{"MaxDistanceOnlyReplacesTheJointByItsRopeFormOnce",
                   [](Joint2DTest& t) {
                       DistanceJoint2D* j = t.Jointed<DistanceJoint2D>("J", Vector3f(1, 0, 0));
                       j->SetDistance(2);
                       auto* rigid = static_cast<b2DistanceJoint*>(j->GetJoint());
                       EXPECT_EQ(rigid->GetMinLength(), 2.0f);
                       EXPECT_EQ(rigid->GetMaxLength(), 2.0f);
                       const int made = j->GetJointCreationCountForTests();
                       j->SetMaxDistanceOnly(true);
                       EXPECT_EQ(j->GetJointCreationCountForTests(), made + 1);
                       auto* rope = static_cast<b2DistanceJoint*>(j->GetJoint());
                       ASSERT_NE(rope, nullptr);
                       EXPECT_EQ(rope->GetType(), e_distanceJoint);
                       EXPECT_EQ(rope->GetMinLength(), b2_linearSlop);
                       EXPECT_EQ(rope->GetMaxLength(), 2.0f);
                       EXPECT_EQ(rope->GetStiffness(), 0.0f);
                       j->SetMaxDistanceOnly(true);
                       EXPECT_EQ(j->GetJointCreationCountForTests(), made + 1) << "the same value does nothing";
                       j->SetDistance(3);
                       EXPECT_EQ(rope->GetMaxLength(), 3.0f);
                       EXPECT_EQ(rope->GetMinLength(), b2_linearSlop);
                   }},
        SetterCase{"ANewHingeHasItsDefaults",
                   [](Joint2DTest& t) {
                       HingeJoint2D* j = t.Jointed<HingeJoint2D>("J", Vector3f(0, 0, 0));
                       EXPECT_EQ(j->GetMotor().m_MotorSpeed, 0.0f);
                       EXPECT_EQ(j->GetMotor().m_MaximumMotorForce, 10000.0f);
                       EXPECT_EQ(j->GetLimits().m_LowerAngle, 0.0f);
                       EXPECT_EQ(j->GetLimits().m_UpperAngle, 359.0f);
                       EXPECT_FALSE(j->GetUseMotor());
                       EXPECT_FALSE(j->GetUseLimits());
                       auto* r = static_cast<b2RevoluteJoint*>(j->GetJoint());
                       EXPECT_FALSE(r->IsMotorEnabled());
                       EXPECT_FALSE(r->IsLimitEnabled());
                       EXPECT_NEAR(r->GetUpperLimit(), 359.0f * kPi / 180, 1e-4f);
                   }},
        SetterCase{"AHingeMotorWithANegativeForceStoresZeroAndTurnsTheMotorOn",
                   [](Joint2DTest& t) {
                       HingeJoint2D* j = t.Jointed<HingeJoint2D>("J", Vector3f(0, 0, 0));
                       j->SetMotor(JointMotor2D{-45, -5});
                       EXPECT_EQ(j->GetMotor().m_MaximumMotorForce, 0.0f);
                       EXPECT_EQ(j->GetMotor().m_MotorSpeed, -45.0f);
                       EXPECT_TRUE(j->GetUseMotor());
                       auto* r = static_cast<b2RevoluteJoint*>(j->GetJoint());
                       EXPECT_TRUE(r->IsMotorEnabled());
                       EXPECT_EQ(r->GetMaxMotorTorque(), 0.0f);
                       EXPECT_NEAR(r->GetMotorSpeed(), -45.0f * kPi / 180, 1e-5f);
                       j->SetUseMotor(false);
                       EXPECT_FALSE(r->IsMotorEnabled());
                   }},
        SetterCase{"ASpringOfNegativeFrequencyStoresZeroAndTurnsRigid",
                   [](Joint2DTest& t) {
                       SpringJoint2D* j = t.Jointed<SpringJoint2D>("J", Vector3f(1, 0, 0));
                       j->SetDistance(1.5f);
                       auto* d = static_cast<b2DistanceJoint*>(j->GetJoint());
                       EXPECT_GT(d->GetStiffness(), 0.0f);
                       EXPECT_EQ(d->GetMaxLength(), FLT_MAX);
                       EXPECT_EQ(t.Manager().GetSteppedJointCount(), 1u);
                       j->SetFrequency(-1);
                       EXPECT_EQ(j->GetFrequency(), 0.0f);
                       EXPECT_EQ(d->GetStiffness(), 0.0f);
                       EXPECT_EQ(d->GetMinLength(), 1.5f);
                       EXPECT_EQ(d->GetMaxLength(), 1.5f);
                       EXPECT_EQ(t.Manager().GetSteppedJointCount(), 0u);
                       j->SetDampingRatio(3);
                       EXPECT_EQ(j->GetDampingRatio(), 1.0f);
                       j->SetFrequency(2);
                       EXPECT_EQ(d->GetMinLength(), b2_linearSlop);
                       EXPECT_EQ(t.Manager().GetSteppedJointCount(), 1u);
                   }},
        SetterCase{"AWheelStoresItsSuspensionAsGivenAndTheEngineGetsItClamped",
                   [](Joint2DTest& t) {
                       Rigidbody2D* car = t.Floating(Vector3f(0, 1, 0));
                       WheelJoint2D* j = t.Jointed<WheelJoint2D>("J", Vector3f(0, 0, 0), car);
                       car->SetMass(3);
                       j->SetSuspension(JointSuspension2D{5, 2, 90});
                       EXPECT_EQ(j->GetSuspension().m_DampingRatio, 5.0f);
                       auto* w = static_cast<b2WheelJoint*>(j->GetJoint());
                       ASSERT_NE(w, nullptr);
                       // Anchors at the centres on a vertical axis: the effective mass is 1 * 3 / 4.
                       const float omega = 2 * kPi * 2, m = 0.75f;
                       EXPECT_NEAR(w->GetDamping(), 2 * m * 1 * omega, 1e-3f) << "the damping of ratio 1";
                       EXPECT_NEAR(w->GetStiffness(), m * omega * omega, 1e-2f);
                       j->SetMotor(JointMotor2D{90, -10});
                       EXPECT_EQ(j->GetMotor().m_MaximumMotorForce, -10.0f);
                       EXPECT_TRUE(j->GetUseMotor());
                       EXPECT_EQ(w->GetMaxMotorTorque(), 0.0f);
                       EXPECT_NEAR(w->GetMotorSpeed(), kPi / 2, 1e-5f);
                       j->CheckConsistency();
                       EXPECT_EQ(j->GetSuspension().m_DampingRatio, 1.0f);
                       EXPECT_EQ(j->GetMotor().m_MaximumMotorForce, 0.0f);
                       j->SetSuspension(JointSuspension2D{0.5f, 0, 90});
                       EXPECT_EQ(static_cast<b2WheelJoint*>(j->GetJoint())->GetStiffness(), 0.0f) << "a free suspension";
                       EXPECT_EQ(t.Manager().GetSteppedJointCount(), 0u);
                   }},
        SetterCase{"HingeAndSliderLimitsKeepTheirOrderAndBox2DGetsThemSorted",
                   [](Joint2DTest& t) {
                       HingeJoint2D* h = t.Jointed<HingeJoint2D>("H", Vector3f(0, 0, 0));
                       h->SetLimits(JointAngleLimit2D{30, -30});
                       EXPECT_EQ(h->GetLimits().m_LowerAngle, 30.0f);
                       EXPECT_EQ(h->GetLimits().m_UpperAngle, -30.0f);
                       EXPECT_TRUE(h->GetUseLimits());
                       auto* r = static_cast<b2RevoluteJoint*>(h->GetJoint());
                       EXPECT_TRUE(r->IsLimitEnabled());
                       EXPECT_NEAR(r->GetLowerLimit(), -30 * kPi / 180, 1e-5f);
                       EXPECT_NEAR(r->GetUpperLimit(), 30 * kPi / 180, 1e-5f);
                       SliderJoint2D* s = t.Jointed<SliderJoint2D>("S", Vector3f(3, 0, 0));
                       s->SetLimits(JointTranslationLimits2D{2, -1});
                       EXPECT_EQ(s->GetLimits().m_LowerTranslation, 2.0f);
                       auto* p = static_cast<b2PrismaticJoint*>(s->GetJoint());
                       EXPECT_EQ(p->GetLowerLimit(), -1.0f);
                       EXPECT_EQ(p->GetUpperLimit(), 2.0f);
                       s->RecreateJoint();
                       p = static_cast<b2PrismaticJoint*>(s->GetJoint());
                       EXPECT_EQ(p->GetLowerLimit(), -1.0f);
                       EXPECT_EQ(p->GetUpperLimit(), 2.0f);
                       s->SetMotor(JointMotor2D{2e6f, 50});
                       EXPECT_EQ(s->GetMotor().m_MotorSpeed, 1000000.0f);
                       EXPECT_TRUE(p->IsMotorEnabled());
                       EXPECT_EQ(p->GetMaxMotorForce(), 50.0f);
                       const int made = s->GetJointCreationCountForTests();
                       s->SetAngle(-3e6f);
                       EXPECT_EQ(s->GetAngle(), -1000000.0f);
                       EXPECT_EQ(s->GetJointCreationCountForTests(), made + 1) << "a new axis recreates";
                   }},
        SetterCase{"NonFiniteValuesAreRefusedAndTheEngineJointKeepsItsOwn",
                   [](Joint2DTest& t) {
                       Rigidbody2D* other = t.Floating(Vector3f(0, 2, 0));
                       HingeJoint2D* h = t.Jointed<HingeJoint2D>("H", Vector3f(0, 0, 0));
                       h->SetMotor(JointMotor2D{30, 100});
                       h->SetLimits(JointAngleLimit2D{-10, 10});
                       SliderJoint2D* s = t.Jointed<SliderJoint2D>("S", Vector3f(3, 0, 0));
                       s->SetMotor(JointMotor2D{30, 100});
                       s->SetLimits(JointTranslationLimits2D{-1, 1});
                       SpringJoint2D* sp = t.Jointed<SpringJoint2D>("P", Vector3f(6, 0, 0));
                       DistanceJoint2D* d = t.Jointed<DistanceJoint2D>("D", Vector3f(9, 0, 0));
                       WheelJoint2D* w = t.Jointed<WheelJoint2D>("W", Vector3f(0, 1, 0), other);
                       w->SetMotor(JointMotor2D{30, 100});
                       const int made = w->GetJointCreationCountForTests();
                       for (float bad : {kJointNaN, kJointInf, -kJointInf})
                       {
                           h->SetMotor(JointMotor2D{bad, 5});
                           h->SetMotor(JointMotor2D{5, bad});
                           h->SetLimits(JointAngleLimit2D{bad, 0});
                           s->SetMotor(JointMotor2D{bad, 5});
                           s->SetLimits(JointTranslationLimits2D{0, bad});
                           s->SetAngle(bad);
                           sp->SetFrequency(bad);
                           sp->SetDampingRatio(bad);
                           sp->SetDistance(bad);
                           d->SetDistance(bad);
                           w->SetMotor(JointMotor2D{bad, 5});
                           w->SetSuspension(JointSuspension2D{0.5f, bad, 0});
                           w->SetSuspension(JointSuspension2D{bad, 1, 0});
                       }
                       EXPECT_EQ(h->GetMotor().m_MotorSpeed, 30.0f);
                       EXPECT_EQ(h->GetLimits().m_UpperAngle, 10.0f);
                       auto* r = static_cast<b2RevoluteJoint*>(h->GetJoint());
                       EXPECT_NEAR(r->GetMotorSpeed(), 30 * kPi / 180, 1e-5f);
                       EXPECT_EQ(r->GetMaxMotorTorque(), 100.0f);
                       EXPECT_NEAR(r->GetUpperLimit(), 10 * kPi / 180, 1e-5f);
                       auto* p = static_cast<b2PrismaticJoint*>(s->GetJoint());
                       EXPECT_EQ(p->GetUpperLimit(), 1.0f);
                       EXPECT_EQ(s->GetAngle(), 0.0f);
                       EXPECT_EQ(sp->GetFrequency(), 1.0f);
                       EXPECT_EQ(sp->GetDampingRatio(), 0.0f);
                       EXPECT_EQ(sp->GetDistance(), 1.0f);
                       EXPECT_EQ(d->GetDistance(), 1.0f);
                       EXPECT_EQ(w->GetMotor().m_MotorSpeed, 30.0f);
                       EXPECT_EQ(w->GetSuspension().m_Frequency, 2.0f);
                       EXPECT_EQ(w->GetJointCreationCountForTests(), made) << "a refused suspension recreates nothing";
                       EXPECT_NEAR(static_cast<b2WheelJoint*>(w->GetJoint())->GetMotorSpeed(), 30 * kPi / 180, 1e-5f);
                       t.Frames(5);
                       for (Joint2D* j : std::vector<Joint2D*>{h, s, sp, d, w})
                       {
                           const b2Vec2 p = j->GetJoint()->GetBodyA()->GetPosition();
                           EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << j->GetGameObject().GetName();
                       }
                   }}),
    [](const ::testing::TestParamInfo<SetterCase>& info) { return std::string(info.param.name); });

// Behaviour in small worlds at 50 Hz ------------------------------------------------------------------

TEST_F(Joint2DTest, ARigidDistanceHoldsItsLengthWhileTheBodySwings)
{
    DistanceJoint2D* joint = Jointed<DistanceJoint2D>("J", Vector3f(1, 0, 0), nullptr, 1);
    Rigidbody2D* body = OwnBody(joint);
    float longest = 0;
    for (int i = 0; i < 200; ++i)
    {
        Frame();
        longest = std::max(longest, std::fabs(LengthOf(body->GetPosition()) - 1));
    }
    EXPECT_LT(longest, 1e-3f);
    EXPECT_LT(body->GetPosition().y, -0.1f) << "it swung";
}

TEST_F(Joint2DTest, AMaxDistanceOnlyJointLetsTheBodyMoveInsideAndHoldsItAtTheDistance)
{
    DistanceJoint2D* joint = Jointed<DistanceJoint2D>("J", Vector3f(0, -0.5f, 0));
    joint->SetMaxDistanceOnly(true);
    Rigidbody2D* body = OwnBody(joint);
    // Inside the distance: no force at all.
    body->SetVelocity(Vector2f(0.5f, 0));
    int steps = 0;
    for (int i = 0; i < 10; ++i)
        steps += Frame();
    EXPECT_NEAR(body->GetPosition().x, 0.5f * 0.02f * float(steps), 1e-5f);
    EXPECT_NEAR(body->GetPosition().y, -0.5f, 1e-5f);
    body->SetGravityScale(1);
    float farthest = 0;
    for (int i = 0; i < 200; ++i)
    {
        Frame();
        farthest = std::max(farthest, LengthOf(body->GetPosition()));
    }
    EXPECT_LE(farthest, 1.01f);
    EXPECT_GT(farthest, 0.99f) << "it fell to the end of the rope";
}

// Box2D's soft constraint integrates a spring implicitly: at a step h it turns by atan(w h) per step
// instead of w h, so a 2 Hz spring at 50 Hz swings with a period of 2 pi h / atan(w h) = 0.5102 s
// (2.04% above 0.5 s) whatever the mass, as long as the stiffness is m w^2. A stiffness fixed for the
// first mass would give 1.02 s at four times the mass.
const float kSpringStep = 0.02f;
const float kSpringPeriod = 2 * kPi * kSpringStep / std::atan(2 * kPi * 2 * kSpringStep);

// A unit mass on a 2 Hz spring without damping, five periods, then the mass set to 4 for five more.
TEST_F(Joint2DTest, ASpringKeepsItsFrequencyWhenTheMassChanges)
{
    SpringJoint2D* spring = Jointed<SpringJoint2D>("J", Vector3f(1.5f, 0, 0));
    spring->SetFrequency(2);
    Rigidbody2D* body = OwnBody(spring);
    // The implicit step also loses amplitude (about half per period): keep the body from sleeping.
    body->SetSleepingMode(kSleepMode2DNeverSleep);
    std::vector<float> x;
    for (int i = 0; i < 125; ++i)
    {
        Frame();
        x.push_back(body->GetPosition().x);
    }
    const std::vector<float> before = UpwardCrossings(x, 1, kSpringStep);
    EXPECT_GE(before.size(), 4u);
    ExpectPeriods(before, kSpringPeriod, 0.005f, "mass 1");
    ExpectPeriods(before, 0.5f, 0.025f, "mass 1, nominal");
    body->SetMass(4);
    x.clear();
    for (int i = 0; i < 125; ++i)
    {
        Frame();
        x.push_back(body->GetPosition().x);
    }
    const std::vector<float> after = UpwardCrossings(x, 1, kSpringStep);
    EXPECT_GE(after.size(), 4u);
    ExpectPeriods(after, kSpringPeriod, 0.005f, "mass 4");
    ExpectPeriods(after, 0.5f, 0.025f, "mass 4, nominal");
}

TEST_F(Joint2DTest, ACriticallyDampedSpringSettlesWithoutOvershoot)
{
    SpringJoint2D* spring = Jointed<SpringJoint2D>("J", Vector3f(1.5f, 0, 0));
    spring->SetFrequency(2);
    spring->SetDampingRatio(1);
    Rigidbody2D* body = OwnBody(spring);
    float lowest = 1.5f;
    for (int i = 0; i < 250; ++i)
    {
        Frame();
        lowest = std::min(lowest, body->GetPosition().x);
    }
    EXPECT_GE(lowest, 1 - 0.01f * 0.5f);
    EXPECT_NEAR(body->GetPosition().x, 1.0f, 1e-3f) << "settled";
}

TEST_F(Joint2DTest, AHingeWithReversedLimitsKeepsTheBodyInsideThem)
{
    // A rod hanging off its left end at the origin, pulled down by gravity.
    HingeJoint2D* hinge = Jointed<HingeJoint2D>("J", Vector3f(1, 0, 0), nullptr, 1);
    hinge->SetAnchor(Vector2f(-1, 0));
    hinge->SetLimits(JointAngleLimit2D{30, -30});
    hinge->RecreateJoint();
    auto* r = static_cast<b2RevoluteJoint*>(hinge->GetJoint());
    EXPECT_NEAR(r->GetLowerLimit(), -30 * kPi / 180, 1e-5f);
    EXPECT_NEAR(r->GetUpperLimit(), 30 * kPi / 180, 1e-5f);
    EXPECT_EQ(hinge->GetLimits().m_LowerAngle, 30.0f);
    // Live again in the stored order: no abort, and the body stays within 30 degrees (plus slop).
    hinge->SetLimits(JointAngleLimit2D{30, -30});
    float widest = 0;
    for (int i = 0; i < 100; ++i)
    {
        Frame();
        widest = std::max(widest, std::fabs(hinge->GetJointAngle()));
    }
    EXPECT_LE(widest, 32.0f);
    EXPECT_GT(widest, 29.0f) << "it fell onto the limit";
    EXPECT_EQ(hinge->GetLimitState(), 2) << "own body turned down: the joint angle is at the upper limit";
}

struct LimitPose
{
    float ownDegrees;
    float lower, upper;
    bool enabled;
    int state;
};

class HingeLimitState : public Joint2DTest, public ::testing::WithParamInterface<LimitPose>
{
};

TEST_P(HingeLimitState, FollowsThePose)
{
    const LimitPose& pose = GetParam();
    HingeJoint2D* hinge = Jointed<HingeJoint2D>("J", Vector3f(0, 0, 0));
    hinge->SetLimits(JointAngleLimit2D{pose.lower, pose.upper});
    hinge->SetUseLimits(pose.enabled);
    // The joint angle is the ground's angle minus the own body's.
    OwnBody(hinge)->SetRotation(pose.ownDegrees);
    EXPECT_EQ(hinge->GetLimitState(), pose.state);
    EXPECT_NEAR(hinge->GetJointAngle(), -pose.ownDegrees, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Poses, HingeLimitState,
                         ::testing::Values(LimitPose{0, -30, 30, true, 0}, LimitPose{40, -30, 30, true, 1},
                                           LimitPose{30, -30, 30, true, 1}, LimitPose{-40, -30, 30, true, 2},
                                           LimitPose{-40, -30, 30, false, 0}, LimitPose{5, 10, 10, true, 3},
                                           LimitPose{5, 10, 11, true, 3}, LimitPose{5, 10, 15, true, 1}));

TEST_F(Joint2DTest, ASliderLimitStateFollowsTheTranslation)
{
    SliderJoint2D* slider = Jointed<SliderJoint2D>("J", Vector3f(0, 0, 0));
    slider->SetLimits(JointTranslationLimits2D{-1, 1});
    Rigidbody2D* body = OwnBody(slider);
    // The translation is the ground anchor's offset from the own anchor along the axis.
    const std::pair<float, int> poses[] = {{0, 0}, {1.5f, 1}, {-1.5f, 2}, {0.5f, 0}};
    for (const auto& pose : poses)
    {
        body->SetPosition(Vector2f(pose.first, 0));
        EXPECT_NEAR(slider->GetJointTranslation(), -pose.first, 1e-5f);
        EXPECT_EQ(slider->GetLimitState(), pose.second) << pose.first;
    }
    slider->SetLimits(JointTranslationLimits2D{0.2f, 0.205f});
    EXPECT_EQ(slider->GetLimitState(), 3);
    slider->SetUseLimits(false);
    EXPECT_EQ(slider->GetLimitState(), 0);
}

TEST_F(Joint2DTest, ASliderAtNinetyDegreesSlidesAlongTheBodysLocalY)
{
    GameObject* gameObject = Make(Vector3f(0, 0, 0), true, "J");
    TransformOf(gameObject).SetLocalEulerAngles(Vector3f(0, 0, 30));
    Rigidbody2D* body = BodyOf(gameObject);
    body->SetGravityScale(0);
    SliderJoint2D* slider = Add<SliderJoint2D>(gameObject);
    slider->SetAngle(90);
    body->SetVelocity(Vector2f(0, 1));
    Frames(25);
    const Vector2f moved = body->GetPosition();
    const Vector2f localY(-std::sin(30 * kPi / 180), std::cos(30 * kPi / 180));
    EXPECT_GT(LengthOf(moved), 0.05f);
    EXPECT_NEAR(moved.x * localY.y - moved.y * localY.x, 0.0f, 1e-3f) << "parallel to local y";
    EXPECT_NEAR(body->GetRotation(), 30.0f, 1e-3f);
}

TEST_F(Joint2DTest, AHingeMotorTurnsAtItsSpeed)
{
    HingeJoint2D* hinge = Jointed<HingeJoint2D>("J", Vector3f(0, 0, 0));
    hinge->SetMotor(JointMotor2D{90, 10000});
    Frames(5);
    const float start = hinge->GetJointAngle();
    Frames(50);
    EXPECT_NEAR(hinge->GetJointAngle() - start, 90.0f, 0.9f);
    EXPECT_NEAR(hinge->GetJointSpeed(), 90.0f, 0.9f);
}

TEST_F(Joint2DTest, AWheelWithoutAConnectedBodyHasNoEngineJoint)
{
    LogRecorder log;
    WheelJoint2D* wheel = Jointed<WheelJoint2D>("J", Vector3f(0, 0, 0));
    wheel->SetMotor(JointMotor2D{90, 100});
    EXPECT_EQ(wheel->GetJoint(), nullptr);
    EXPECT_EQ(wheel->GetJointTranslation(), 0.0f);
    EXPECT_EQ(wheel->GetJointSpeed(), 0.0f);
    EXPECT_EQ(wheel->GetMotorTorque(0.02f), 0.0f);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(WorldJointCount(), 0);
}

TEST_F(Joint2DTest, AWheelSuspensionBouncesAtItsFrequencyUnderAHeavierCar)
{
    // A car body held by a wheel (kinematic, fixed) on a vertical suspension, gravity off.
    Rigidbody2D* wheelBody = Floating(Vector3f(0, 0, 0));
    wheelBody->SetIsKinematic(true);
    GameObject* car = Make(Vector3f(0, 0.2f, 0), true, "Car");
    Rigidbody2D* carBody = BodyOf(car);
    carBody->SetGravityScale(0);
    carBody->SetFixedAngle(true);
    WheelJoint2D* wheel = Add<WheelJoint2D>(car);
    wheel->SetConnectedBody(PPtr<Rigidbody2D>(wheelBody));
    wheel->SetSuspension(JointSuspension2D{0, 2, 90});
    ASSERT_NE(wheel->GetJoint(), nullptr);
    carBody->SetMass(5);
    carBody->SetSleepingMode(kSleepMode2DNeverSleep);
    std::vector<float> y;
    for (int i = 0; i < 150; ++i)
    {
        Frame();
        y.push_back(carBody->GetPosition().y);
    }
    ExpectPeriods(UpwardCrossings(y, 0, kSpringStep), kSpringPeriod, 0.005f, "mass 5");
}

// Queries -------------------------------------------------------------------------------------------

TEST_F(Joint2DTest, ReactionsAnswerZeroBelowTheSmallestTimeStepAndTheEngineReactionAbove)
{
    HingeJoint2D* hinge = Jointed<HingeJoint2D>("J", Vector3f(0, 0, 0), nullptr, 1);
    DistanceJoint2D* distance = Jointed<DistanceJoint2D>("D", Vector3f(3, -1, 0), nullptr, 1);
    distance->SetConnectedAnchor(Vector2f(3, 0));
    SpringJoint2D* spring = Jointed<SpringJoint2D>("S", Vector3f(6, -1, 0), nullptr, 1);
    spring->SetConnectedAnchor(Vector2f(6, 0));
    Frames(3);
    // A unit mass held against gravity: the joint pushes up with its weight.
    EXPECT_NEAR(std::fabs(hinge->GetReactionForce(0.02f).y), 9.81f, 0.05f);
    EXPECT_NEAR(std::fabs(distance->GetReactionForce(0.02f).y), 9.81f, 0.05f);
    for (Joint2D* joint : std::vector<Joint2D*>{hinge, distance, spring})
    {
        const b2Vec2 engine = joint->GetJoint()->GetReactionForce(50);
        const Vector2f at50 = hinge == joint ? hinge->GetReactionForce(0.02f)
                                             : (distance == joint ? distance->GetReactionForce(0.02f) : spring->GetReactionForce(0.02f));
        EXPECT_EQ(at50, Vector2f(engine.x, engine.y));
    }
    for (float small : {0.0f, 0.00005f, -1.0f})
    {
        EXPECT_EQ(hinge->GetReactionForce(small), Vector2f(0, 0));
        EXPECT_EQ(hinge->GetReactionTorque(small), 0.0f);
        EXPECT_EQ(distance->GetReactionForce(small), Vector2f(0, 0));
        EXPECT_EQ(spring->GetReactionForce(small), Vector2f(0, 0));
        EXPECT_EQ(hinge->GetMotorTorque(small), 0.0f);
    }
    EXPECT_EQ(hinge->GetReactionTorque(0.02f), hinge->GetJoint()->GetReactionTorque(50));
}

TEST_F(Joint2DTest, HingeQueriesOnAPosedPairMatchTheHandComputedValues)
{
    GameObject* a = Make(Vector3f(0, 0, 0), true, "A");
    TransformOf(a).SetLocalEulerAngles(Vector3f(0, 0, 10));
    Rigidbody2D* b = Floating(Vector3f(1, 0, 0));
    TransformOf(b).SetLocalEulerAngles(Vector3f(0, 0, 50));
    BodyOf(a)->SetGravityScale(0);
    HingeJoint2D* hinge = Add<HingeJoint2D>(a);
    hinge->SetConnectedBody(PPtr<Rigidbody2D>(b));
    EXPECT_NEAR(hinge->GetReferenceAngle(), 40.0f, 1e-3f);
    b->SetRotation(70);
    EXPECT_NEAR(hinge->GetJointAngle(), 20.0f, 1e-3f);
    BodyOf(a)->SetAngularVelocity(30);
    b->SetAngularVelocity(-15);
    EXPECT_NEAR(hinge->GetJointSpeed(), -45.0f, 1e-3f);
    // A motor far from its speed saturates: the torque is its maximum.
    hinge->SetMotor(JointMotor2D{100000, 2});
    GetPlayerLoopCallbacks().Physics2DFixedStep();
    EXPECT_NEAR(hinge->GetMotorTorque(0.02f), 2.0f, 1e-4f);
}

TEST_F(Joint2DTest, SliderAndWheelQueriesOnAPosedPairMatchTheHandComputedValues)
{
    SliderJoint2D* slider = Jointed<SliderJoint2D>("S", Vector3f(0, 0, 0));
    Rigidbody2D* body = OwnBody(slider);
    body->SetPosition(Vector2f(0.3f, 0));
    EXPECT_NEAR(slider->GetJointTranslation(), -0.3f, 1e-5f);
    body->SetVelocity(Vector2f(0.5f, 0));
    EXPECT_NEAR(slider->GetJointSpeed(), -0.5f * 57.29578f, 1e-3f);
    EXPECT_EQ(slider->GetReferenceAngle(), 0.0f);
    slider->SetMotor(JointMotor2D{100000, 3});
    GetPlayerLoopCallbacks().Physics2DFixedStep();
    EXPECT_NEAR(slider->GetMotorForce(0.02f), 3.0f, 1e-4f);

    Rigidbody2D* wheelBody = Floating(Vector3f(5, 0, 0));
    WheelJoint2D* wheel = Jointed<WheelJoint2D>("W", Vector3f(5, 0, 0), wheelBody);
    wheel->SetSuspension(JointSuspension2D{0.7f, 0, 90});
    wheelBody->SetPosition(Vector2f(5, 0.2f));
    EXPECT_NEAR(wheel->GetJointTranslation(), 0.2f, 1e-5f);
    OwnBody(wheel)->SetAngularVelocity(10);
    wheelBody->SetAngularVelocity(100);
    EXPECT_NEAR(wheel->GetJointSpeed(), 90.0f, 1e-3f);
    wheel->SetMotor(JointMotor2D{100000, 4});
    GetPlayerLoopCallbacks().Physics2DFixedStep();
    EXPECT_NEAR(wheel->GetMotorTorque(0.02f), 4.0f, 1e-4f);
    EXPECT_EQ(wheel->GetMotorTorque(0.00005f), 0.0f);
}

TEST_F(Joint2DTest, EveryQueryAnswersZeroWithoutAnEngineJoint)
{
    HingeJoint2D* hinge = Jointed<HingeJoint2D>("H", Vector3f(0, 0, 0));
    SliderJoint2D* slider = Jointed<SliderJoint2D>("S", Vector3f(2, 0, 0));
    DistanceJoint2D* distance = Jointed<DistanceJoint2D>("D", Vector3f(4, 0, 0));
    SpringJoint2D* spring = Jointed<SpringJoint2D>("P", Vector3f(6, 0, 0));
    for (Joint2D* j : std::vector<Joint2D*>{hinge, slider, distance, spring})
        j->SetEnabled(false);
    hinge->SetUseLimits(true);
    slider->SetUseLimits(true);
    EXPECT_EQ(WorldJointCount(), 0);
    EXPECT_EQ(hinge->GetLimitState(), 0);
    EXPECT_EQ(hinge->GetReferenceAngle(), 0.0f);
    EXPECT_EQ(hinge->GetJointAngle(), 0.0f);
    EXPECT_EQ(hinge->GetJointSpeed(), 0.0f);
    EXPECT_EQ(hinge->GetMotorTorque(0.02f), 0.0f);
    EXPECT_EQ(hinge->GetReactionForce(0.02f), Vector2f(0, 0));
    EXPECT_EQ(hinge->GetReactionTorque(0.02f), 0.0f);
    EXPECT_EQ(slider->GetLimitState(), 0);
    EXPECT_EQ(slider->GetReferenceAngle(), 0.0f);
    EXPECT_EQ(slider->GetJointTranslation(), 0.0f);
    EXPECT_EQ(slider->GetJointSpeed(), 0.0f);
    EXPECT_EQ(slider->GetMotorForce(0.02f), 0.0f);
    EXPECT_EQ(distance->GetReactionForce(0.02f), Vector2f(0, 0));
    EXPECT_EQ(distance->GetReactionTorque(0.02f), 0.0f);
    EXPECT_EQ(spring->GetReactionForce(0.02f), Vector2f(0, 0));
    EXPECT_EQ(spring->GetReactionTorque(0.02f), 0.0f);
}

// Joint components stepped through the physics manager's player-loop hooks at 50 Hz: frames and
// connected anchors, the hinge's limits, motor and angle, the spring joint's band, breaking and
// "OnJointBreak", the character and configurable joints' motions, limits and drives, stored bytes,
// and destruction in every order.

#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/D6Joints.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/Tests/RigidbodyTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{
const float kJointInf = std::numeric_limits<float>::infinity();
const float kJointNaN = std::numeric_limits<float>::quiet_NaN();

Quaternionf JointAxisAngle(const Vector3f& axis, float degrees)
{
    const float half = degrees * 3.1415927f / 360.0f;
    const Vector3f a = axis * std::sin(half);
    return Quaternionf(a.x, a.y, a.z, std::cos(half));
}

class JointTest : public RigidbodyTest
{
public:
    using RigidbodyTest::Frames;
    template<class T>
    T* AddJoint(GameObject* gameObject, const char* className)
    {
        std::string error;
        return static_cast<T*>(AddComponentToGameObjectByName(*gameObject, className, error));
    }
    // A box body with gravity as asked.
    GameObject* Box(const Vector3f& at, bool gravity = true, const char* name = "Box")
    {
        GameObject* g = Body("BoxCollider", at, name);
        BodyOf(g)->SetUseGravity(gravity);
        return g;
    }
    template<class Desc>
    static Desc KitDesc(const Joint& joint)
    {
        Desc d;
        NxJoint* kit = joint.GetKitJoint();
        EXPECT_NE(kit, nullptr);
        if (!kit)
            return d;
        if constexpr (std::is_same<Desc, NxD6JointDesc>::value)
            kit->isD6Joint()->saveToDesc(d);
        else if constexpr (std::is_same<Desc, NxRevoluteJointDesc>::value)
            kit->isRevoluteJoint()->saveToDesc(d);
        else
            kit->isDistanceJoint()->saveToDesc(d);
        return d;
    }
    static Vector3f Position(GameObject* g) { return TransformOf(g).GetPosition(); }
    static void ExpectVector(const NxVec3& v, const Vector3f& expected, float tolerance = 1e-5f)
    {
        EXPECT_NEAR(v.x, expected.x, tolerance);
        EXPECT_NEAR(v.y, expected.y, tolerance);
        EXPECT_NEAR(v.z, expected.z, tolerance);
    }
};

// ---- Joint base, fixed, hinge and spring ---------------------------------------------------------

TEST_F(JointTest, FrameEdgeCases)
{
    struct Case
    {
        const char* what;
        std::function<void(JointTest&)> run;
    };
    const Case cases[] = {
        {"tiny axis acts as x",
         [](JointTest& t) {
             HingeJoint* hinge = t.AddJoint<HingeJoint>(t.Box(Vector3f(0, 0, 0), false), "HingeJoint");
             hinge->SetAnchor(Vector3f(0, 0, 0));
             hinge->SetAxis(Vector3f(0.001f, 0.002f, 0));
             NxRevoluteJointDesc d = KitDesc<NxRevoluteJointDesc>(*hinge);
             ExpectVector(d.localAxis[0], Vector3f(1, 0, 0));
             ExpectVector(d.localAxis[1], Vector3f(1, 0, 0));
         }},
        {"anchor on the axis gives a unit normal orthogonal to it",
         [](JointTest& t) {
             HingeJoint* hinge = t.AddJoint<HingeJoint>(t.Box(Vector3f(0, 0, 0), false), "HingeJoint");
             hinge->SetAxis(Vector3f(0, 1, 0));
             hinge->SetAnchor(Vector3f(0, 2, 0));
             NxRevoluteJointDesc d = KitDesc<NxRevoluteJointDesc>(*hinge);
             EXPECT_NEAR(d.localNormal[0].magnitude(), 1, 1e-5f);
             EXPECT_NEAR(d.localNormal[0].dot(d.localAxis[0]), 0, 1e-5f);
         }},
        {"infinite break force reaches the kit as the largest float",
         [](JointTest& t) {
             FixedJoint* joint = t.AddJoint<FixedJoint>(t.Box(Vector3f(0, 0, 0), false), "FixedJoint");
             joint->SetBreakForce(kJointInf);
             NxReal force, torque;
             joint->GetKitJoint()->getBreakable(force, torque);
             EXPECT_EQ(force, 3.4028235e38f);
             EXPECT_EQ(torque, 3.4028235e38f);
             EXPECT_EQ(joint->GetBreakForce(), kJointInf);
         }},
        {"automatic connected anchor in the connected body's space",
         [](JointTest& t) {
             GameObject* other = t.Box(Vector3f(3, 0, 0), false, "Other");
             TransformOf(other).SetRotation(JointAxisAngle(Vector3f(0, 0, 1), 90));
             HingeJoint* hinge = t.AddJoint<HingeJoint>(t.Box(Vector3f(0, 0, 0), false), "HingeJoint");
             hinge->SetAnchor(Vector3f(0, 1, 0));
             hinge->SetConnectedBody(BodyOf(other)->GetInstanceID());
             const Vector3f expected = TransformOf(other).InverseTransformPoint(Vector3f(0, 1, 0));
             EXPECT_NEAR(hinge->GetConnectedAnchor().x, expected.x, 1e-5f);
             EXPECT_NEAR(hinge->GetConnectedAnchor().y, expected.y, 1e-5f);
             hinge->SetConnectedBody(0);
             EXPECT_NEAR(hinge->GetConnectedAnchor().y, 1, 1e-5f); // world space without one
         }},
        {"fixed joint from a file keeps the construction frame",
         [](JointTest& t) {
             GameObject* g = t.Box(Vector3f(0, 0, 0), false);
             FixedJoint* joint = t.AddJoint<FixedJoint>(g, "FixedJoint");
             joint->SetAnchor(Vector3f(1, 2, 3));
             joint->SetAxis(Vector3f(0, 0, 1));
             std::vector<uint8_t> bytes = WriteObjectBytes(*joint);
             GameObject* g2 = t.Box(Vector3f(0, 0, 0), false, "Loaded");
             FixedJoint* loaded = t.AddJoint<FixedJoint>(g2, "FixedJoint");
             FixedJoint* fresh = static_cast<FixedJoint*>(Object::Produce(ClassID::FixedJoint, 0, kMemBaseObject, kCreateObjectDefault));
             ASSERT_TRUE(ReadObjectBytes(*fresh, bytes));
             EXPECT_EQ(fresh->GetAnchor(), Vector3f(0, 0, 0));
             EXPECT_EQ(fresh->GetAxis(), Vector3f(1, 0, 0));
             EXPECT_TRUE(fresh->GetAutoConfigureConnectedAnchor());
             DeleteObjectLocked(fresh);
             (void)loaded;
         }},
        {"the same connected body reloads the joint with its frames",
         [](JointTest& t) {
             GameObject* other = t.Box(Vector3f(0, -2, 0), false, "Other");
             HingeJoint* hinge = t.AddJoint<HingeJoint>(t.Box(Vector3f(0, 0, 0), false), "HingeJoint");
             hinge->SetConnectedBody(BodyOf(other)->GetInstanceID());
             NxJoint* kit = hinge->GetKitJoint();
             const NxRevoluteJointDesc before = KitDesc<NxRevoluteJointDesc>(*hinge);
             TransformOf(other).SetPosition(Vector3f(0, -5, 0));
             hinge->SetConnectedBody(BodyOf(other)->GetInstanceID());
             EXPECT_EQ(hinge->GetKitJoint(), kit);
             const NxRevoluteJointDesc after = KitDesc<NxRevoluteJointDesc>(*hinge);
             EXPECT_EQ(after.localAnchor[1], before.localAnchor[1]);
         }},
        {"a hinge without a kit joint reads angle and velocity 0",
         [](JointTest& t) {
             GameObject* g = t.Box(Vector3f(0, 0, 0), true);
             HingeJoint* hinge = t.AddJoint<HingeJoint>(g, "HingeJoint");
             hinge->SetAnchor(Vector3f(1, 0, 0));
             t.Frames(10);
             EXPECT_NE(hinge->GetVelocity(), 0);
             g->Activate(false);
             EXPECT_EQ(hinge->GetKitJoint(), nullptr);
             EXPECT_EQ(hinge->GetAngle(), 0);
             EXPECT_EQ(hinge->GetVelocity(), 0);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.run(*this);
    }
}

TEST_F(JointTest, CollisionSwitchDecidesWhetherJoinedBodiesOverlap)
{
    for (bool collide : {false, true})
    {
        GameObject* a = Box(Vector3f(0, 0, 10 * collide), false, "A");
        GameObject* b = Box(Vector3f(0.6f, 0, 10 * collide), false, "B"); // overlapping by 0.4
        SpringJoint* joint = AddJoint<SpringJoint>(a, "SpringJoint");
        joint->SetConnectedBody(BodyOf(b)->GetInstanceID());
        joint->SetMaxDistance(5);
        joint->SetEnableCollision(collide);
        Frames(25);
        const float gap = Position(b).x - Position(a).x;
        if (collide)
            EXPECT_GT(gap, 0.95f);
        else
            EXPECT_NEAR(gap, 0.6f, 1e-3f);
    }
}

TEST_F(JointTest, HingeLimitsOutOfBoundsAreClampedForTheKitOnly)
{
    HingeJoint* hinge = AddJoint<HingeJoint>(Box(Vector3f(0, 0, 0)), "HingeJoint");
    hinge->SetUseLimits(true);
    LogRecorder log;
    JointLimits limits = {400, 0, 0, -30, 0, 0};
    hinge->SetLimits(limits);
    EXPECT_EQ(log.Count("Joint limits for hinge joint out of bounds. Limits need to be between -360 and 360 degrees."), 1u);
    EXPECT_EQ(log.Count("clamped to 180 degrees"), 1u);
    const NxRevoluteJointDesc d = KitDesc<NxRevoluteJointDesc>(*hinge);
    EXPECT_EQ(d.limit.low.value, JointAngles::ToRadians(-30));
    EXPECT_EQ(d.limit.high.value, JointAngles::ToRadians(360));
    EXPECT_EQ(hinge->GetLimits().min, 400);
    EXPECT_EQ(hinge->GetLimits().max, -30);
}

TEST_F(JointTest, LimitedDoorStaysWithinItsLimits)
{
    GameObject* door = Box(Vector3f(1, 0, 0), false, "Door");
    HingeJoint* hinge = AddJoint<HingeJoint>(door, "HingeJoint");
    hinge->SetAnchor(Vector3f(-1, 0, 0));
    hinge->SetAxis(Vector3f(0, 1, 0));
    hinge->SetLimits(JointLimits{-45, 0, 0, 45, 0, 0});
    hinge->SetUseLimits(true);
    BodyOf(door)->SetAngularVelocity(Vector3f(0, 4, 0));
    float widest = 0;
    for (int i = 0; i < 150; ++i)
    {
        Frame();
        widest = std::max(widest, std::fabs(hinge->GetAngle()));
        if (i == 75)
            BodyOf(door)->SetAngularVelocity(Vector3f(0, -4, 0));
    }
    EXPECT_GT(widest, 44);
    EXPECT_LT(widest, 46);
}

TEST_F(JointTest, HingeMotorReachesItsTargetVelocity)
{
    GameObject* wheel = Box(Vector3f(0, 0, 0), false, "Wheel");
    HingeJoint* hinge = AddJoint<HingeJoint>(wheel, "HingeJoint");
    hinge->SetAnchor(Vector3f(0, 0, 0));
    hinge->SetMotor(JointMotor{90, 50, 0});
    hinge->SetUseMotor(true);
    Frames(50);
    EXPECT_NEAR(hinge->GetVelocity(), 90, 90 * 0.02f);
    EXPECT_NEAR(std::fabs(BodyOf(wheel)->GetAngularVelocity().x), JointAngles::ToRadians(90), 0.03f);
}

TEST_F(JointTest, SpringJointOrdersItsDistancesAndActsOnlyOutsideTheBand)
{
    GameObject* anchor = Box(Vector3f(0, 0, 0), false, "Anchor");
    BodyOf(anchor)->SetIsKinematic(true);
    GameObject* ball = Box(Vector3f(1, 0, 0), false, "Ball");
    SpringJoint* spring = AddJoint<SpringJoint>(ball, "SpringJoint");
    spring->SetAnchor(Vector3f(0, 0, 0));
    spring->SetConnectedBody(BodyOf(anchor)->GetInstanceID());
    spring->SetAutoConfigureConnectedAnchor(false);
    spring->SetConnectedAnchor(Vector3f(0, 0, 0));
    spring->SetMinDistance(3);
    spring->SetMaxDistance(1);
    NxDistanceJointDesc d = KitDesc<NxDistanceJointDesc>(*spring);
    EXPECT_EQ(d.minDistance, 1);
    EXPECT_EQ(d.maxDistance, 3);
    EXPECT_EQ(d.flags, NxU32(NX_DJF_MAX_DISTANCE_ENABLED | NX_DJF_MIN_DISTANCE_ENABLED | NX_DJF_SPRING_ENABLED));

    spring->SetMinDistance(0.5f);
    spring->SetMaxDistance(1.5f);
    spring->SetSpring(50);
    spring->SetDamper(0);
    BodyOf(ball)->SetVelocity(Vector3f(1, 0, 0));
    Frames(19); // from 1.0 to below 1.5: inside the band
    EXPECT_NEAR(BodyOf(ball)->GetVelocity().x, 1, 1e-4f);
    Frames(40); // beyond 1.5 the spring turns it back
    EXPECT_LT(BodyOf(ball)->GetVelocity().x, 0);
}

TEST_F(JointTest, BrokenJointTellsItsGameObjectAndIsDestroyed)
{
    GameObject* crate = Box(Vector3f(0, 0, 0), true, "Crate");
    BodyOf(crate)->SetMass(10);
    FixedJoint* joint = AddJoint<FixedJoint>(crate, "FixedJoint");
    joint->SetBreakForce(50);
    const int jointID = joint->GetInstanceID();
    Frame();
    const std::vector<RecordedPhysicsMessage> breaks = Received("OnJointBreak");
    ASSERT_EQ(breaks.size(), 1u);
    EXPECT_EQ(breaks[0].receiver, crate->GetInstanceID());
    EXPECT_GT(breaks[0].impulse, 50);
    EXPECT_EQ(InstanceIDToObjectNoLock(jointID), nullptr);
    EXPECT_EQ(GetPhysicsScene()->getNbJoints(), 0u);
}

TEST_F(JointTest, BreakOfADeactivatedOrScriptDestroyedJointIsSafe)
{
    // Two joints break in one step: the first one's message deactivates the second one's game
    // object and destroys the first joint itself.
    static GameObject* s_Second;
    static int s_FirstJoint;
    GameObject* first = Box(Vector3f(0, 0, 0), true, "First");
    GameObject* second = Box(Vector3f(5, 0, 0), true, "Second");
    BodyOf(first)->SetMass(10);
    BodyOf(second)->SetMass(10);
    FixedJoint* a = AddJoint<FixedJoint>(first, "FixedJoint");
    FixedJoint* b = AddJoint<FixedJoint>(second, "FixedJoint");
    a->SetBreakForce(1);
    b->SetBreakForce(1);
    s_Second = second;
    s_FirstJoint = a->GetInstanceID();
    const int secondJoint = b->GetInstanceID();
    PhysicsMessageRecorder::s_OnMessage = [](const RecordedPhysicsMessage& m) {
        if (m.message != "OnJointBreak")
            return;
        s_Second->Activate(false);
        DestroyObjectImmediateWithRules(InstanceIDToObjectNoLock(s_FirstJoint), true);
    };
    Frame();
    PhysicsMessageRecorder::s_OnMessage = nullptr;
    EXPECT_EQ(Received("OnJointBreak").size(), 1u);
    EXPECT_EQ(InstanceIDToObjectNoLock(s_FirstJoint), nullptr);
    EXPECT_EQ(InstanceIDToObjectNoLock(secondJoint), nullptr);
}

// Stored bytes ----------------------------------------------------------------------------------

struct JointBytes : StoredBytesOf<JointBytes>
{
    JointBytes& Vec(float x, float y, float z) { return F32(x).F32(y).F32(z); }
    JointBytes& Bool(bool b) { return U8(b); }
    JointBytes& Ref(int32_t fileID, int32_t pathID) { return I32(fileID).I32(pathID); }
};

// The bytes after the Component part: written bytes must end with the hand-built fields, which
// read back and write again byte-equal.
void ExpectFieldLayout(Object& object, const std::vector<uint8_t>& defaults, const std::vector<uint8_t>& golden)
{
    std::vector<uint8_t> bytes = WriteObjectBytes(object);
    ASSERT_GE(bytes.size(), defaults.size());
    const size_t head = bytes.size() - defaults.size();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + head, bytes.end()), defaults);
    bytes.resize(head);
    bytes.insert(bytes.end(), golden.begin(), golden.end());
    ASSERT_TRUE(ReadObjectBytes(object, bytes));
    EXPECT_EQ(WriteObjectBytes(object), bytes);
}

TEST_F(JointTest, StoredBytesOfFixedHingeAndSpringJoints)
{
    GameObject* g = Make(nullptr);
    AddRigidbody(g);
    {
        FixedJoint* fixed = AddJoint<FixedJoint>(g, "FixedJoint");
        ExpectFieldLayout(*fixed, JointBytes().Ref(0, 0).F32(kJointInf).F32(kJointInf).Bool(false).data,
                          JointBytes().Ref(0, 0).F32(100).F32(kJointInf).Bool(true).data);
        EXPECT_EQ(fixed->GetBreakForce(), 100);
        EXPECT_TRUE(fixed->GetEnableCollision());
        DestroyObjectImmediateWithRules(fixed, true);
    }
    {
        HingeJoint* hinge = AddJoint<HingeJoint>(g, "HingeJoint");
        auto hingeBytes = [](float anchorY, bool useSpring, float spring, int32_t freeSpin, float limitMax) {
            return JointBytes()
                .Ref(0, 0).Vec(0, anchorY, 0).Vec(1, 0, 0).Bool(true).Align().Vec(0, anchorY, 0)
                .Bool(useSpring).Align().F32(spring).F32(0).F32(0)
                .Bool(false).Align().F32(0).F32(0).I32(freeSpin)
                .Bool(true).Align().F32(-10).F32(limitMax).F32(0).F32(0.5f)
                .F32(kJointInf).F32(kJointInf).Bool(false)
                .data;
        };
        hinge->SetUseLimits(true);
        hinge->SetLimits(JointLimits{-10, 0, 0, 0, 0.5f, 0});
        hinge->SetAutoConfigureConnectedAnchor(true);
        hinge->SetAnchor(Vector3f(0, 0.5f, 0));
        hinge->SetConnectedAnchor(Vector3f(0, 0.5f, 0));
        ExpectFieldLayout(*hinge, hingeBytes(0.5f, false, 0, 0, 0), hingeBytes(0.25f, true, 7, 1, 80));
        EXPECT_EQ(hinge->GetSpring().spring, 7);
        EXPECT_EQ(hinge->GetMotor().freeSpin, 1);
        EXPECT_EQ(hinge->GetLimits().max, 80);
        DestroyObjectImmediateWithRules(hinge, true);
    }
    {
        SpringJoint* spring = AddJoint<SpringJoint>(g, "SpringJoint");
        spring->SetAnchor(Vector3f(0, 0, 0));
        spring->SetConnectedAnchor(Vector3f(0, 0, 0));
        auto springBytes = [](float s, float d, float lo, float hi) {
            return JointBytes().Ref(0, 0).Vec(0, 0, 0).Bool(true).Align().Vec(0, 0, 0).F32(s).F32(d).F32(lo).F32(hi)
                .F32(kJointInf).F32(kJointInf).Bool(false).data;
        };
        ExpectFieldLayout(*spring, springBytes(2, 0.2f, 0, 0.5f), springBytes(9, 1, 0.25f, 4));
        EXPECT_EQ(spring->GetMaxDistance(), 4);
    }
}

TEST_F(JointTest, DamagedStoredBytesAreRepairedAndMakeNoNonFiniteKitJoint)
{
    GameObject* g = Box(Vector3f(0, 0, 0), false);
    ConfigurableJoint* joint = AddJoint<ConfigurableJoint>(g, "ConfigurableJoint");
    const std::vector<uint8_t> good = WriteObjectBytes(*joint);
    // Offsets after the Component part: connected body 8, anchor 12, axis 12, bool + align 4,
    // connected anchor 12, secondary axis 12, then the six motions.
    const size_t head = good.size() - (8 + 12 + 12 + 4 + 12 + 12 + 24 + 5 * 16 + 24 + 3 * 16 + 16 + 12 + 4 + 3 * 16 + 4 + 8 + 4 + 12);
    const size_t anchorAt = head + 8, motionAt = head + 8 + 12 + 12 + 4 + 12 + 12;
    const size_t limitAt = motionAt + 24;
    const size_t xDriveAt = limitAt + 5 * 16 + 24;
    auto word = [](std::vector<uint8_t>& bytes, size_t at, uint32_t value) { PutU32(bytes, at, value); };
    uint32_t nanBits;
    std::memcpy(&nanBits, &kJointNaN, 4);
    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"truncated", [](std::vector<uint8_t>& b) { b.resize(b.size() - 30); }},
        {"NaN anchor", [&](std::vector<uint8_t>& b) { word(b, anchorAt, nanBits); }},
        {"motion 7", [&](std::vector<uint8_t>& b) { word(b, motionAt, 7); }},
        {"NaN limit", [&](std::vector<uint8_t>& b) { word(b, limitAt, nanBits); }},
        {"drive mode -1", [&](std::vector<uint8_t>& b) { word(b, xDriveAt, 0xFFFFFFFFu); }},
        {"connected body of another class", [&](std::vector<uint8_t>& b) { word(b, head + 4, uint32_t(TransformOf(g).GetInstanceID())); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        ReadObjectBytes(*joint, bytes);
        joint->AfterLoad(kAwakeDefault);
        EXPECT_TRUE(JointValues::Finite(joint->GetAnchor()));
        EXPECT_GE(joint->GetMotion(ConfigurableJoint::kX), 0);
        EXPECT_LE(joint->GetMotion(ConfigurableJoint::kX), 2);
        EXPECT_TRUE(std::isfinite(joint->GetLimit(ConfigurableJoint::kLinearLimit).limit));
        EXPECT_GE(joint->GetDrive(ConfigurableJoint::kXDrive).mode, 0);
        EXPECT_EQ(joint->GetConnectedBody().Get(), nullptr);
        if (NxJoint* kit = joint->GetKitJoint())
        {
            NxD6JointDesc d;
            kit->isD6Joint()->saveToDesc(d);
            EXPECT_TRUE(d.isValid());
        }
        Frames(2);
    }
}

// ---- Character and configurable joints ---------------------------------------------------------

TEST_F(JointTest, CharacterJointTwistPairIsOrderedWithEachSidesValues)
{
    CharacterJoint* joint = AddJoint<CharacterJoint>(Box(Vector3f(0, 0, 0)), "CharacterJoint");
    joint->SetLowTwistLimit(SoftJointLimit{30, 0.1f, 2, 3});
    joint->SetHighTwistLimit(SoftJointLimit{-10, 0.4f, 5, 6});
    const NxD6JointDesc d = KitDesc<NxD6JointDesc>(*joint);
    EXPECT_EQ(d.twistLimit.low.value, JointAngles::ToRadians(-10));
    EXPECT_EQ(d.twistLimit.low.restitution, 0.4f);
    EXPECT_EQ(d.twistLimit.low.spring, 5);
    EXPECT_EQ(d.twistLimit.low.damping, 6);
    EXPECT_EQ(d.twistLimit.high.value, JointAngles::ToRadians(30));
    EXPECT_EQ(d.twistLimit.high.restitution, 0.1f);
    EXPECT_EQ(d.twistLimit.high.spring, 2);
    EXPECT_EQ(d.twistLimit.high.damping, 3);
    EXPECT_EQ(d.twistMotion, NX_D6JOINT_MOTION_LIMITED);
    EXPECT_EQ(d.xMotion, NX_D6JOINT_MOTION_LOCKED);
}

TEST_F(JointTest, CharacterJointSwingAxisAndTargetRotation)
{
    GameObject* g = Box(Vector3f(0, 0, 0));
    CharacterJoint* joint = AddJoint<CharacterJoint>(g, "CharacterJoint");
    joint->SetAxis(Vector3f(0, 0, 1));
    joint->SetSwingAxis(Vector3f(0, 0, 3));
    NxD6JointDesc d = KitDesc<NxD6JointDesc>(*joint);
    EXPECT_NEAR(d.localNormal[0].magnitude(), 1, 1e-5f);
    EXPECT_NEAR(d.localNormal[0].dot(d.localAxis[0]), 0, 1e-5f);

    joint->SetTargetRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(joint->GetTargetRotation(), Quaternionf(0, 0, 0, 1));
    g->Activate(false);
    const Quaternionf stored = joint->GetTargetRotation();
    joint->SetTargetRotation(Quaternionf(0, 1, 0, 0));
    EXPECT_EQ(joint->GetTargetRotation(), stored);
}

TEST_F(JointTest, CharacterJointRotationDriveSetByAScriptActs)
{
    // A kicked body: with the drive's mode 0 it swings to its limit, with a position drive it is
    // held near the pose it had when the joint was made.
    float swing[2];
    for (int mode : {0, 1})
    {
        GameObject* g = Box(Vector3f(10 * mode, 0, 0), false);
        CharacterJoint* joint = AddJoint<CharacterJoint>(g, "CharacterJoint");
        joint->SetSwing1Limit(SoftJointLimit{60, 0, 0, 0});
        joint->SetSwing2Limit(SoftJointLimit{60, 0, 0, 0});
        joint->SetRotationDrive(JointDrive{mode, 200, 20, 1000});
        BodyOf(g)->SetAngularVelocity(Vector3f(0, 0, 2));
        Frames(25);
        swing[mode] = std::fabs(2 * std::asin(std::min(1.0f, std::fabs(TransformOf(g).GetRotation().z))) * 57.29578f);
    }
    EXPECT_GT(swing[0], 40);
    EXPECT_LT(swing[1], 10);
}

class ConfigurableMotionTest : public JointTest, public ::testing::WithParamInterface<std::tuple<int, int>>
{
};

TEST_P(ConfigurableMotionTest, PushMovesTheBodyOnlyWhereTheMotionAllows)
{
    const int axis = std::get<0>(GetParam());
    const int motion = std::get<1>(GetParam());
    GameObject* g = Box(Vector3f(0, 0, 0), false);
    ConfigurableJoint* joint = AddJoint<ConfigurableJoint>(g, "ConfigurableJoint");
    joint->SetAnchor(Vector3f(0, 0, 0));
    for (int i = 0; i < 6; ++i)
        joint->SetMotion(ConfigurableJoint::MotionAxis(i), i == axis ? motion : ConfigurableJoint::kLocked);
    joint->SetLimit(ConfigurableJoint::kLinearLimit, SoftJointLimit{0.5f, 0, 0, 0});
    joint->SetLimit(ConfigurableJoint::kLowAngularXLimit, SoftJointLimit{-20, 0, 0, 0});
    joint->SetLimit(ConfigurableJoint::kHighAngularXLimit, SoftJointLimit{20, 0, 0, 0});
    joint->SetLimit(ConfigurableJoint::kAngularYLimit, SoftJointLimit{20, 0, 0, 0});
    joint->SetLimit(ConfigurableJoint::kAngularZLimit, SoftJointLimit{20, 0, 0, 0});
    // Axis x, secondary y: the kit's axes are the world's.
    Vector3f direction(0, 0, 0);
    (&direction.x)[axis % 3] = 1;
    if (axis < 3)
        BodyOf(g)->SetVelocity(direction);
    else
        BodyOf(g)->SetAngularVelocity(direction);
    const int steps = [&] { int n = 0; for (int i = 0; i < 50; ++i) n += Frame(); return n; }();
    float moved;
    if (axis < 3)
        moved = Dot(Position(g), direction);
    else
    {
        const Quaternionf q = TransformOf(g).GetRotation();
        moved = 2 * std::asin(std::min(1.0f, std::fabs((&q.x)[axis % 3]))) * 57.29578f;
    }
    const float free = (axis < 3 ? 1.0f : 57.29578f) * steps * 0.02f, limit = axis < 3 ? 0.5f : 20.0f;
    if (motion == ConfigurableJoint::kLocked)
        EXPECT_NEAR(moved, 0, free * 0.01f);
    else if (motion == ConfigurableJoint::kLimited)
        EXPECT_NEAR(moved, limit, limit * 0.05f);
    else
        EXPECT_NEAR(moved, free, free * 0.05f);
    // The other degrees of freedom stay put.
    const Vector3f p = Position(g);
    EXPECT_NEAR(Magnitude(axis < 3 ? p - direction * Dot(p, direction) : p), 0, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(SixAxesThreeMotions, ConfigurableMotionTest,
                         ::testing::Combine(::testing::Range(0, 6), ::testing::Values(0, 1, 2)));

TEST_F(JointTest, ConfigurableJointFramesInWorldSpaceAndSwappedBodies)
{
    GameObject* g = Box(Vector3f(0, 0, 0), false);
    TransformOf(g).SetRotation(JointAxisAngle(Vector3f(0, 0, 1), 90));
    ConfigurableJoint* joint = AddJoint<ConfigurableJoint>(g, "ConfigurableJoint");
    NxD6JointDesc local = KitDesc<NxD6JointDesc>(*joint);
    ExpectVector(local.localAxis[1], Vector3f(0, 1, 0)); // the world slot reads the turned axis
    joint->SetConfiguredInWorldSpace(true);
    NxD6JointDesc world = KitDesc<NxD6JointDesc>(*joint);
    ExpectVector(world.localAxis[1], Vector3f(1, 0, 0));

    GameObject* other = Box(Vector3f(0, 3, 0), false, "Other");
    joint->SetConfiguredInWorldSpace(false);
    joint->SetAnchor(Vector3f(0.5f, 0, 0));
    joint->SetConnectedBody(BodyOf(other)->GetInstanceID());
    const NxD6JointDesc plain = KitDesc<NxD6JointDesc>(*joint);
    joint->SetSwapBodies(true);
    const NxD6JointDesc swapped = KitDesc<NxD6JointDesc>(*joint);
    EXPECT_EQ(swapped.actor[0], BodyOf(other)->GetActor());
    EXPECT_EQ(swapped.actor[1], BodyOf(g)->GetActor());
    EXPECT_EQ(swapped.localAnchor[0], plain.localAnchor[1]);
    EXPECT_EQ(swapped.localAnchor[1], plain.localAnchor[0]);
    EXPECT_EQ(swapped.localAxis[1], plain.localAxis[0]);
    // Reloading a swapped joint keeps each frame with its body.
    joint->SetConnectedBody(BodyOf(other)->GetInstanceID());
    EXPECT_EQ(KitDesc<NxD6JointDesc>(*joint).localAnchor[1], plain.localAnchor[0]);
    joint->SetConnectedBody(0);
    const NxD6JointDesc toWorld = KitDesc<NxD6JointDesc>(*joint);
    EXPECT_EQ(toWorld.actor[0], nullptr);
    EXPECT_EQ(toWorld.actor[1], BodyOf(g)->GetActor());
}

TEST_F(JointTest, ConfigurableJointJustResetConstrainsNothing)
{
    GameObject* g = Box(Vector3f(0, 0, 0), false);
    AddJoint<ConfigurableJoint>(g, "ConfigurableJoint");
    BodyOf(g)->SetAngularDrag(0);
    BodyOf(g)->SetVelocity(Vector3f(1, 2, 3));
    BodyOf(g)->SetAngularVelocity(Vector3f(0, 0.5f, 0));
    Frames(25);
    const Vector3f p = Position(g);
    EXPECT_GE(p.x, 0.5f);
    EXPECT_NEAR(p.y, 2 * p.x, 1e-4f);
    EXPECT_NEAR(p.z, 3 * p.x, 1e-4f);
    EXPECT_NEAR(BodyOf(g)->GetAngularVelocity().y, 0.5f, 1e-4f);
}

TEST_F(JointTest, ConfigurableJointSettingsReachTheKit)
{
    GameObject* g = Box(Vector3f(0, 0, 0), false);
    ConfigurableJoint* joint = AddJoint<ConfigurableJoint>(g, "ConfigurableJoint");
    joint->SetRotationDriveMode(5);
    joint->SetProjectionAngle(5);
    const NxD6JointDesc d = KitDesc<NxD6JointDesc>(*joint);
    EXPECT_EQ(d.flags, NxU32(NX_D6JOINT_SLERP_DRIVE));
    EXPECT_EQ(d.projectionAngle, 0.08726647f);

    // A kit joint broken with nobody to announce it to is replaced by the next creation.
    NxUserNotify* notify = GetPhysicsScene()->getUserNotify();
    GetPhysicsScene()->setUserNotify(nullptr);
    for (int i = 0; i < 6; ++i)
        joint->SetMotion(ConfigurableJoint::MotionAxis(i), ConfigurableJoint::kLocked);
    joint->SetBreakForce(0.001f);
    BodyOf(g)->SetUseGravity(true);
    Frame();
    EXPECT_EQ(joint->GetKitJoint()->getState(), NX_JS_BROKEN);
    GetPhysicsScene()->setUserNotify(notify);
    joint->SetBreakForce(kJointInf);
    joint->SetConnectedBody(0);
    EXPECT_EQ(joint->GetKitJoint()->getState(), NX_JS_SIMULATING);
}

TEST_F(JointTest, ConfigurablePositionDriveSettlesOnItsTarget)
{
    GameObject* g = Box(Vector3f(0, 0, 0), false);
    ConfigurableJoint* joint = AddJoint<ConfigurableJoint>(g, "ConfigurableJoint");
    joint->SetAnchor(Vector3f(0, 0, 0));
    joint->SetMotion(ConfigurableJoint::kY, ConfigurableJoint::kLocked);
    joint->SetMotion(ConfigurableJoint::kZ, ConfigurableJoint::kLocked);
    joint->SetDrive(ConfigurableJoint::kXDrive, JointDrive{1, 100, 20, 1000});
    joint->SetTargetPosition(Vector3f(1, 0, 0));
    Frames(300);
    // The target is the world anchor's place in the body's frame, so the body settles at -1.
    EXPECT_NEAR(Position(g).x, -1, 0.01f);
}

TEST_F(JointTest, StoredBytesOfCharacterAndConfigurableJointsRoundTrip)
{
    GameObject* g = Make(nullptr);
    AddRigidbody(g);
    CharacterJoint* character = AddJoint<CharacterJoint>(g, "CharacterJoint");
    character->SetSwingAxis(Vector3f(0, 0, 1));
    character->SetLowTwistLimit(SoftJointLimit{-5, 0.25f, 1, 2});
    std::vector<uint8_t> bytes = WriteObjectBytes(*character);
    const std::vector<uint8_t> tail = JointBytes()
                                          .Vec(0, 0, 1)
                                          .F32(-5).F32(0.25f).F32(1).F32(2)
                                          .F32(70).F32(0).F32(0).F32(0)
                                          .F32(40).F32(0).F32(0).F32(0)
                                          .F32(0).F32(0).F32(0).F32(0)
                                          .F32(kJointInf).F32(kJointInf).Bool(false)
                                          .data;
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - tail.size(), bytes.end()), tail);
    ASSERT_TRUE(ReadObjectBytes(*character, bytes));
    EXPECT_EQ(WriteObjectBytes(*character), bytes);
    DestroyObjectImmediateWithRules(character, true);

    ConfigurableJoint* configurable = AddJoint<ConfigurableJoint>(g, "ConfigurableJoint");
    configurable->SetMotion(ConfigurableJoint::kAngularZ, 1);
    configurable->SetDrive(ConfigurableJoint::kSlerpDrive, JointDrive{3, 4, 5, 6});
    configurable->SetSwapBodies(true);
    bytes = WriteObjectBytes(*configurable);
    // The motions follow the secondary axis, the slerp drive and the mode words the targets.
    const std::vector<uint8_t> motions = JointBytes().Vec(0, 1, 0).I32(2).I32(2).I32(2).I32(2).I32(2).I32(1).data;
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), motions.begin(), motions.end()), bytes.end());
    const std::vector<uint8_t> ending = JointBytes().I32(3).F32(4).F32(5).F32(6).I32(0).F32(0.1f).F32(5)
                                            .Bool(false).Bool(true).Align().F32(kJointInf).F32(kJointInf).Bool(false).data;
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - ending.size(), bytes.end()), ending);
    ASSERT_TRUE(ReadObjectBytes(*configurable, bytes));
    EXPECT_EQ(WriteObjectBytes(*configurable), bytes);
}

// ---- Safety ------------------------------------------------------------------------------------

class JointDestroyOrderTest : public JointTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(JointDestroyOrderTest, NoConstraintOutlivesItsBodies)
{
    // Order letters: j the joint, a / b the two rigidbodies, A / B the two game objects, '|' a
    // frame between.
    GameObject* a = Box(Vector3f(0, 0, 0), true, "A");
    GameObject* b = Box(Vector3f(0, -1.5f, 0), true, "B");
    HingeJoint* joint = AddJoint<HingeJoint>(a, "HingeJoint");
    joint->SetConnectedBody(BodyOf(b)->GetInstanceID());
    Frames(2);
    const int ids[5] = {joint->GetInstanceID(), BodyOf(a)->GetInstanceID(), BodyOf(b)->GetInstanceID(), a->GetInstanceID(),
                        b->GetInstanceID()};
    for (const char* c = GetParam(); *c; ++c)
    {
        if (*c == '|')
        {
            Frame();
            continue;
        }
        const int index = std::string("jabAB").find(*c);
        Object* object = InstanceIDToObjectNoLock(ids[index]);
        if (!object)
            continue;
        if (GameObject* go = CastToGameObject(object))
            DestroyGameObjectHierarchy(*go);
        else
            DestroyObjectImmediateWithRules(object, true);
    }
    Frames(3);
    if (Joint* left = static_cast<Joint*>(InstanceIDToObjectNoLock(ids[0])))
        if (NxJoint* kit = left->GetKitJoint())
        {
            NxActor* actors[2];
            kit->getActors(&actors[0], &actors[1]);
            for (NxActor* actor : actors)
                if (actor)
                    EXPECT_TRUE(actor == BodyOf(a)->GetActor() || (InstanceIDToObjectNoLock(ids[2]) && actor == BodyOf(b)->GetActor()));
        }
}

INSTANTIATE_TEST_SUITE_P(Orders, JointDestroyOrderTest,
                         ::testing::Values("j", "a", "b", "A", "B", "ab", "ba", "AB", "BA", "bj", "Bj", "jb", "aB",
                                           "b|j", "B|A", "a|b", "j|a", "b|a|j", "Ba", "bA"));

TEST_F(JointTest, JointOnItsOwnBodyIsRefused)
{
    GameObject* g = Box(Vector3f(0, 0, 0));
    HingeJoint* joint = AddJoint<HingeJoint>(g, "HingeJoint");
    LogRecorder log;
    joint->SetConnectedBody(BodyOf(g)->GetInstanceID());
    EXPECT_EQ(joint->GetKitJoint(), nullptr);
    EXPECT_EQ(log.Count("cannot connect a Rigidbody to itself"), 1u);
    joint->CheckConsistency();
    EXPECT_EQ(joint->GetConnectedBody().GetInstanceID(), 0);
}

TEST_F(JointTest, JointWithoutARigidbodyLogsAndMakesNoKitJoint)
{
    GameObject* g = Box(Vector3f(0, 0, 0));
    HingeJoint* joint = AddJoint<HingeJoint>(g, "HingeJoint");
    LogRecorder log;
    DestroyObjectImmediateWithRules(BodyOf(g), true);
    joint->SetConnectedBody(0);
    EXPECT_EQ(joint->GetKitJoint(), nullptr);
    EXPECT_EQ(log.Count("A joint needs a Rigidbody"), 1u);
    Frames(2);
}

TEST_F(JointTest, NonFiniteValuesAreRefusedAndChangeNothing)
{
    GameObject* g = Box(Vector3f(0, 0, 0));
    HingeJoint* hinge = AddJoint<HingeJoint>(g, "HingeJoint");
    ConfigurableJoint* configurable = AddJoint<ConfigurableJoint>(Box(Vector3f(3, 0, 0), true, "C"), "ConfigurableJoint");
    CharacterJoint* character = AddJoint<CharacterJoint>(Box(Vector3f(6, 0, 0), true, "D"), "CharacterJoint");
    SpringJoint* spring = AddJoint<SpringJoint>(Box(Vector3f(9, 0, 0), true, "E"), "SpringJoint");
    const Vector3f nanVector(kJointNaN, 0, 0);
    const std::function<void()> setters[] = {
        [&] { hinge->SetAnchor(nanVector); },
        [&] { hinge->SetAxis(Vector3f(0, kJointInf, 0)); },
        [&] { hinge->SetConnectedAnchor(nanVector); },
        [&] { hinge->SetLimits(JointLimits{kJointNaN, 0, 0, 10, 0, 0}); },
        [&] { hinge->SetSpring(JointSpring{kJointInf, 0, 0}); },
        [&] { hinge->SetMotor(JointMotor{kJointNaN, 1, 0}); },
        [&] { hinge->SetBreakForce(kJointNaN); },
        [&] { spring->SetMinDistance(kJointNaN); },
        [&] { spring->SetSpring(kJointInf); },
        [&] { character->SetSwing1Limit(SoftJointLimit{kJointNaN, 0, 0, 0}); },
        [&] { character->SetRotationDrive(JointDrive{1, kJointInf, 0, 1}); },
        [&] { character->SetTargetRotation(Quaternionf(kJointNaN, 0, 0, 1)); },
        [&] { configurable->SetDrive(ConfigurableJoint::kXDrive, JointDrive{1, 0, kJointNaN, 1}); },
        [&] { configurable->SetTargetPosition(nanVector); },
        [&] { configurable->SetSecondaryAxis(nanVector); },
        [&] { configurable->SetProjectionDistance(kJointInf); },
    };
    for (size_t i = 0; i < sizeof(setters) / sizeof(setters[0]); ++i)
    {
        SCOPED_TRACE(i);
        LogRecorder log;
        setters[i]();
        EXPECT_EQ(log.Count("Invalid parameter because it was infinity or nan."), 1u);
    }
    EXPECT_EQ(hinge->GetAnchor(), Vector3f(0, 0, 0));
    EXPECT_EQ(hinge->GetBreakForce(), kJointInf);
    EXPECT_EQ(spring->GetSpring(), 2);
    EXPECT_TRUE(JointValues::Finite(configurable->GetTargetPosition()));
    for (Joint* joint : std::initializer_list<Joint*>{hinge, configurable, character, spring})
        EXPECT_NE(joint->GetKitJoint(), nullptr);
    Frames(2);
}

TEST_F(JointTest, SceneWithAKitJointIsKeptWhenItsActorsAreGone)
{
    GameObject* g = Box(Vector3f(0, 0, 0));
    HingeJoint* joint = AddJoint<HingeJoint>(g, "HingeJoint");
    NxScene* scene = GetPhysicsScene();
    // The body goes; the joint component keeps its (detached) kit joint.
    DestroyObjectImmediateWithRules(BodyOf(g), true);
    DestroyObjectImmediateWithRules(ColliderOf(g), true);
    ASSERT_EQ(scene->getNbActors(), 0u);
    ASSERT_NE(joint->GetKitJoint(), nullptr);
    ResetPhysicsSceneIfEmpty();
    EXPECT_EQ(GetPhysicsScene(), scene);
    DestroyObjectImmediateWithRules(joint, true);
    EXPECT_EQ(scene->getNbJoints(), 0u);
    ResetPhysicsSceneIfEmpty();
}
} // namespace

// Rigid bodies over the real kit, stepped through the physics manager's player-loop hooks.

#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/RootMotionData.h"
#include "Runtime/Physics/Tests/RigidbodyTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

const float kBodyNaN = std::numeric_limits<float>::quiet_NaN();

// The field bytes of a stored body after its component part.
std::vector<uint8_t> FieldBytes(float mass, float drag, float angularDrag, bool gravity, bool kinematic, uint8_t interpolate,
                                int32_t constraints, int32_t collision)
{
    std::vector<uint8_t> bytes(24, 0);
    std::memcpy(&bytes[0], &mass, 4);
    std::memcpy(&bytes[4], &drag, 4);
    std::memcpy(&bytes[8], &angularDrag, 4);
    bytes[12] = gravity;
    bytes[13] = kinematic;
    bytes[14] = interpolate;
    std::memcpy(&bytes[16], &constraints, 4);
    std::memcpy(&bytes[20], &collision, 4);
    return bytes;
}
}

TEST_F(RigidbodyTest, StoredBytesRoundTripAndDamagedFieldsAreRefused)
{
    GameObject* go = Make(nullptr, Vector3f(0, 0, 0));
    Rigidbody* body = AddRigidbody(go);
    std::vector<uint8_t> bytes = WriteObjectBytes(*body);
    ASSERT_GE(bytes.size(), 24u);
    const size_t head = bytes.size() - 24;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + head, bytes.end()), FieldBytes(1, 0, 0.05f, true, false, 0, 0, 0));

    const std::vector<uint8_t> golden = FieldBytes(3, 0.5f, 0.25f, false, true, 2, 0x12, 1);
    std::copy(golden.begin(), golden.end(), bytes.begin() + head);
    ASSERT_TRUE(ReadObjectBytes(*body, bytes));
    EXPECT_EQ(WriteObjectBytes(*body), bytes);

    struct Case { const char* what; std::vector<uint8_t> fields; bool truncated; float mass, drag; int constraints, interpolation; };
    const Case cases[] = {
        {"truncated", FieldBytes(7, 7, 7, true, false, 1, 0x70, 0), true, 3, 0.5f, 0x12, 2},
        {"nan mass", FieldBytes(kBodyNaN, 1, 1, true, false, 0, 0, 0), false, 3, 1, 0, 0},
        {"nan drag", FieldBytes(2, kBodyNaN, 1, true, false, 0, 0, 0), false, 2, 0.5f, 0, 0},
        {"constraint bits", FieldBytes(2, 1, 1, true, false, 0, 0xFF, 0), false, 2, 1, 0x7E, 0},
        {"interpolation 9", FieldBytes(2, 1, 1, true, false, 9, 0, 0), false, 2, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(ReadObjectBytes(*body, bytes)) << c.what; // back to the golden state
        std::vector<uint8_t> damaged = bytes;
        std::copy(c.fields.begin(), c.fields.end(), damaged.begin() + head);
        if (c.truncated)
            damaged.resize(damaged.size() - 6);
        ReadObjectBytes(*body, damaged);
        body->AfterLoad(kAwakeDefault);
        EXPECT_EQ(body->GetMass(), c.mass) << c.what;
        EXPECT_EQ(body->GetDrag(), c.drag) << c.what;
        EXPECT_EQ(body->GetConstraints(), c.constraints) << c.what;
        EXPECT_EQ(body->GetInterpolation(), c.interpolation) << c.what;
        EXPECT_TRUE(std::isfinite(body->GetActor()->getMass()) && std::isfinite(body->GetActor()->getLinearDamping())) << c.what;
    }
}

TEST_F(RigidbodyTest, MassFollowsTheShapesUntilAScriptSetsTheMassFrame)
{
    // Only triggers: the stored mass, centre 0, inertia 1.
    GameObject* root = Body("BoxCollider", Vector3f(0, 10, 0));
    Rigidbody& body = *BodyOf(root);
    body.SetUseGravity(false);
    ColliderOf(root)->SetIsTrigger(true);
    body.SetMass(3);
    EXPECT_FLOAT_EQ(body.GetMass(), 3);
    EXPECT_EQ(body.GetCenterOfMass(), Vector3f(0, 0, 0));
    EXPECT_EQ(body.GetInertiaTensor(), Vector3f(1, 1, 1));

    // A unit box at x = 1 and a sphere of radius 0.5 at x = -1 on one body of mass 3.
    GameObject* boxChild = Make("BoxCollider", Vector3f(1, 10, 0), "Box");
    GameObject* sphereChild = Make("SphereCollider", Vector3f(-1, 10, 0), "Sphere");
    TransformOf(boxChild).SetParent(&TransformOf(root));
    TransformOf(sphereChild).SetParent(&TransformOf(root));
    ASSERT_EQ(ColliderOf(boxChild)->GetAttachedRigidbody(), &body);
    ASSERT_EQ(ColliderOf(sphereChild)->GetAttachedRigidbody(), &body);
    const float pi = 3.14159265f;
    const float vb = 1, vs = 4.0f / 3.0f * pi * 0.125f;
    const float mb = 3 * vb / (vb + vs), ms = 3 * vs / (vb + vs);
    const float cx = (mb - ms) / 3;
    const float ixx = mb / 6 + ms * 0.1f;
    const float iyy = ixx + mb * (1 - cx) * (1 - cx) + ms * (1 + cx) * (1 + cx);
    EXPECT_NEAR(body.GetMass(), 3, 1e-4);
    EXPECT_NEAR(body.GetCenterOfMass().x, cx, 1e-4);
    EXPECT_NEAR(body.GetCenterOfMass().y, 0, 1e-4);
    Vector3f inertia = body.GetInertiaTensor();
    float sorted[3] = {inertia.x, inertia.y, inertia.z};
    std::sort(sorted, sorted + 3);
    EXPECT_NEAR(sorted[0], ixx, 1e-4);
    EXPECT_NEAR(sorted[1], iyy, 1e-4);
    EXPECT_NEAR(sorted[2], iyy, 1e-4);

    // Resized, moved, removed: the mass frame follows.
    ColliderOf<SphereCollider>(sphereChild)->SetRadius(1e-3f);
    EXPECT_NEAR(body.GetCenterOfMass().x, 1, 1e-3);
    TransformOf(boxChild).SetLocalPosition(Vector3f(2, 0, 0));
    EXPECT_NEAR(body.GetCenterOfMass().x, 2, 1e-3);
    ColliderOf(boxChild)->SetEnabled(false);
    EXPECT_NEAR(body.GetCenterOfMass().x, -1, 1e-3);
    ColliderOf(boxChild)->SetEnabled(true);

    // Density: the shapes' own mass.
    body.SetDensity(2);
    EXPECT_NEAR(body.GetMass(), 2 * (1 + 4.0f / 3.0f * pi * 1e-9f), 1e-4);
    body.SetMass(3);

    // A script's centre of mass ends the automatic updates.
    body.SetCenterOfMass(Vector3f(0, 0.5f, 0));
    EXPECT_FALSE(body.GetAutomaticMass());
    TransformOf(boxChild).SetLocalPosition(Vector3f(5, 0, 0));
    EXPECT_EQ(body.GetCenterOfMass(), Vector3f(0, 0.5f, 0));

    // An inertia tensor at the float epsilon is refused with the message.
    LogRecorder log;
    const Vector3f before = body.GetInertiaTensor();
    body.SetInertiaTensor(Vector3f(1, 1.1920929e-7f, 1));
    EXPECT_TRUE(log.Contains("Inertia tensor must be larger then zero in all coordinates."));
    EXPECT_EQ(body.GetInertiaTensor(), before);
}

TEST_F(RigidbodyTest, BoxDroppedOnTheFloorReportsEnterStayExitFromBothSides)
{
    for (bool wantsStay : {false, true})
    {
        PhysicsMessageRecorder::All().clear();
        GameObject* floor = Floor();
        GameObject* box = Body("BoxCollider", Vector3f(0, 1, 0), "Box");
        Rigidbody& body = *BodyOf(box);
        // The actor groups come from what the game objects' components want.
        body.MessageMaskChanged(wantsStay ? kCollisionStayMask : kCollisionEnterExitMask);
        ColliderOf(floor)->MessageMaskChanged(kCollisionEnterExitMask);
        Frames(60);
        EXPECT_EQ(Count("OnCollisionEnter", box), 1) << wantsStay;
        EXPECT_EQ(Count("OnCollisionEnter", floor), 1) << wantsStay;
        EXPECT_NEAR(TransformOf(box).GetPosition().y, 0.5f, 0.02f);
        const std::vector<RecordedPhysicsMessage> enters = Received("OnCollisionEnter");
        ASSERT_EQ(enters.size(), 2u);
        const ContactRecord& r = enters[0].contact;
        const bool boxIsA = r.rigidbodyA == &body;
        EXPECT_EQ(boxIsA ? r.rigidbodyB : r.rigidbodyA, nullptr);
        EXPECT_EQ(boxIsA ? r.colliderA : r.colliderB, ColliderOf(box));
        EXPECT_EQ(boxIsA ? r.colliderB : r.colliderA, ColliderOf(floor));
        ASSERT_FALSE(enters[0].points.empty());
        for (const ContactPointRecord& p : enters[0].points)
        {
            // From B towards A: up when the box is A. The points lie on the floor.
            EXPECT_GT(p.normal.y * (boxIsA ? 1 : -1), 0.9f);
            EXPECT_NEAR(p.point.y, 0, 0.05f);
            EXPECT_EQ(boxIsA ? p.colliderA : p.colliderB, ColliderOf(box));
        }
        // Side 0 first, then side 1; the static side's message goes to the collider's object.
        EXPECT_EQ(enters[0].contact.side, 0);
        EXPECT_EQ(enters[1].contact.side, 1);
        EXPECT_EQ(enters[0].receiver, (boxIsA ? box : floor)->GetInstanceID());
        EXPECT_EQ(enters[1].receiver, (boxIsA ? floor : box)->GetInstanceID());

        PhysicsMessageRecorder::All().clear();
        EXPECT_EQ(Frame(), 1);
        EXPECT_EQ(Count("OnCollisionStay", box), wantsStay ? 1 : 0);
        EXPECT_EQ(Count("OnCollisionStay", floor), wantsStay ? 1 : 0);

        // Lifted: one exit on each side.
        body.SetPosition(Vector3f(0, 5, 0));
        body.SetVelocity(Vector3f(0, 0, 0));
        PhysicsMessageRecorder::All().clear();
        Frame();
        EXPECT_EQ(Count("OnCollisionExit", box), 1);
        EXPECT_EQ(Count("OnCollisionExit", floor), 1);
        EXPECT_TRUE(m_Manager->GetContactQueue().empty() && m_Manager->GetTriggerQueue().empty());
        DestroyGameObjectHierarchy(*box);
        DestroyGameObjectHierarchy(*floor);
        m_Objects.clear();
    }
}

TEST_F(RigidbodyTest, TriggerMessagesFanOutToTheColliderAndBodyGameObjects)
{
    // T: the trigger's game object; TB: the trigger's body when on a parent; O: the other's
    // collider; OB: the other's body when on a parent. Each row checks the exact receivers of
    // "OnTriggerEnter", in delivery order, and the collider each is given.
    struct Case { const char* what; bool triggerBody, triggerBodyOnParent, otherBodyOnParent, otherIsTrigger; };
    const Case cases[] = {
        {"static trigger, body other", false, false, false, false},
        {"trigger on a child of a body", true, true, false, false},
        {"other on a child of a body", false, false, true, false},
        {"other is itself a trigger on a child of a body", false, false, true, true},
    };
    for (const Case& c : cases)
    {
        PhysicsMessageRecorder::All().clear();
        GameObject* triggerParent = c.triggerBodyOnParent ? Body(nullptr, Vector3f(0, 0, 0), "TB") : nullptr;
        GameObject* trigger = Make("BoxCollider", Vector3f(0, 0, 0), "T");
        ColliderOf<BoxCollider>(trigger)->SetSize(Vector3f(4, 4, 4));
        if (triggerParent)
        {
            TransformOf(trigger).SetParent(&TransformOf(triggerParent));
            BodyOf(triggerParent)->SetIsKinematic(true);
        }
        ColliderOf(trigger)->SetIsTrigger(true);
        GameObject* otherParent = c.otherBodyOnParent ? Body(nullptr, Vector3f(0, 0.5f, 0), "OB") : nullptr;
        GameObject* other = Make("SphereCollider", Vector3f(0, 0.5f, 0), "O");
        if (otherParent)
            TransformOf(other).SetParent(&TransformOf(otherParent));
        else
            AddRigidbody(other);
        Rigidbody* otherBody = otherParent ? BodyOf(otherParent) : BodyOf(other);
        otherBody->SetUseGravity(false);
        if (c.otherIsTrigger)
            ColliderOf(other)->SetIsTrigger(true);
        if (c.otherIsTrigger)
        {
            // The kit pairs no two triggers: the record is queued as the report would.
            m_Manager->GetTriggerQueue().push_back(TriggerRecord{NX_TRIGGER_ON_ENTER_FLAG, ColliderOf(trigger), ColliderOf(other)});
            m_Manager->SendQueuedMessages();
        }
        else
            Frame();
        std::vector<int> receivers;
        for (const RecordedPhysicsMessage& m : Received("OnTriggerEnter"))
        {
            receivers.push_back(m.receiver);
            // The trigger's side hears of the other collider, the other's side of the trigger.
            const bool triggerSide = m.receiver == trigger->GetInstanceID() || (triggerParent && m.receiver == triggerParent->GetInstanceID());
            EXPECT_EQ(m.collider, triggerSide ? ColliderOf(other) : ColliderOf(trigger)) << c.what;
        }
        std::vector<int> expected = {trigger->GetInstanceID(), (otherParent ? otherParent : other)->GetInstanceID()};
        if (otherParent && c.otherIsTrigger)
            expected.push_back(other->GetInstanceID());
        if (triggerParent)
            expected.push_back(triggerParent->GetInstanceID());
        EXPECT_EQ(receivers, expected) << c.what;
        for (GameObject* g : {trigger, other, triggerParent, otherParent})
            if (g)
                DestroyGameObjectHierarchy(*g);
        m_Objects.clear();
        Frame();
    }
}

TEST_F(RigidbodyTest, ImmediateDestructionIsRefusedWhileMessagesAreDelivered)
{
    Floor();
    GameObject* a = Body("BoxCollider", Vector3f(-2, 0.6f, 0), "A");
    GameObject* b = Body("BoxCollider", Vector3f(2, 0.6f, 0), "B");
    BodyOf(a)->MessageMaskChanged(kCollisionEnterExitMask);
    BodyOf(b)->MessageMaskChanged(kCollisionEnterExitMask);
    static GameObject* s_Victim;
    s_Victim = b;
    PhysicsMessageRecorder::s_OnMessage = [](const RecordedPhysicsMessage& m) {
        if (m.message == "OnCollisionEnter" && s_Victim)
            DestroyObjectImmediateWithRules(s_Victim, false);
    };
    LogRecorder log;
    Frames(20);
    PhysicsMessageRecorder::s_OnMessage = nullptr;
    // Both boxes and the floor still received their enters: nothing was destroyed meanwhile.
    EXPECT_EQ(Count("OnCollisionEnter", a), 1);
    EXPECT_EQ(Count("OnCollisionEnter", b), 1);
    EXPECT_NE(InstanceIDToObjectNoLock(b->GetInstanceID()), nullptr);
    EXPECT_FALSE(log.Messages().empty());
    EXPECT_FALSE(GetDisableImmediateDestruction());
}

TEST_F(RigidbodyTest, DestroyedBodiesQueueNothingThatNamesThem)
{
    // A body resting on the floor and one inside a trigger, destroyed between steps.
    Floor();
    GameObject* trigger = Make("BoxCollider", Vector3f(5, 0.5f, 0), "Trigger");
    ColliderOf(trigger)->SetIsTrigger(true);
    GameObject* resting = Body("BoxCollider", Vector3f(0, 0.55f, 0), "Resting");
    GameObject* inside = Body("SphereCollider", Vector3f(5, 0.5f, 0), "Inside");
    BodyOf(inside)->SetIsKinematic(true);
    BodyOf(resting)->MessageMaskChanged(kCollisionStayMask);
    Frames(5);
    const int restingID = resting->GetInstanceID(), insideID = inside->GetInstanceID();
    DestroyGameObjectHierarchy(*resting);
    DestroyGameObjectHierarchy(*inside);
    EXPECT_TRUE(m_Manager->GetContactQueue().empty());
    EXPECT_TRUE(m_Manager->GetTriggerQueue().empty());
    PhysicsMessageRecorder::All().clear();
    Frames(3);
    for (const RecordedPhysicsMessage& m : PhysicsMessageRecorder::All())
    {
        EXPECT_NE(m.receiver, restingID);
        EXPECT_NE(m.receiver, insideID);
    }
}

TEST_F(RigidbodyTest, JointBreaksReachActiveObjectsThenDestroyTheJoint)
{
    GameObject* active = Make("SphereCollider", Vector3f(0, 0, 0), "Active");
    GameObject* inactive = Make("SphereCollider", Vector3f(0, 0, 0), "Inactive");
    inactive->Activate(false);
    const int activeJoint = ColliderOf(active)->GetInstanceID();
    const int inactiveJoint = ColliderOf(inactive)->GetInstanceID();
    BrokenJointQueue& queue = m_Manager->GetBrokenJointQueue();
    queue.push_back({5.5f, activeJoint});
    queue.push_back({1.0f, activeJoint}); // already destroyed by the first record
    queue.push_back({2.0f, inactiveJoint});
    queue.push_back({3.0f, 0});
    m_Manager->SendQueuedMessages();
    const std::vector<RecordedPhysicsMessage> breaks = Received("OnJointBreak");
    ASSERT_EQ(breaks.size(), 1u);
    EXPECT_EQ(breaks[0].receiver, active->GetInstanceID());
    EXPECT_EQ(breaks[0].impulse, 5.5f);
    EXPECT_EQ(InstanceIDToObjectNoLock(activeJoint), nullptr);
    EXPECT_EQ(InstanceIDToObjectNoLock(inactiveJoint), nullptr);
    EXPECT_TRUE(queue.empty());
}

TEST_F(RigidbodyTest, ReportsOutsideTheStepOrWithoutShapesQueueNothingOrAnEmptyRecord)
{
    ContactQueue queue;
    TriggerQueue triggers;
    ContactMessage contacts(queue);
    TriggerMessage trigger(triggers);
    NxContactPair pair; // no actors, no patches
    contacts.onContactNotify(pair, NX_NOTIFY_ON_START_TOUCH);
    EXPECT_TRUE(queue.empty());
    SetPhysicsReportsRecording(true);
    contacts.onContactNotify(pair, NX_NOTIFY_ON_START_TOUCH);
    // A shape without a collider (made by other code) gives no trigger record.
    NxActor* bare = MakeSphereActor(*GetPhysicsScene(), false, 50);
    trigger.onTrigger(*bare->getShapes()[0], *bare->getShapes()[0], NX_TRIGGER_ON_ENTER_FLAG);
    SetPhysicsReportsRecording(false);
    GetPhysicsScene()->releaseActor(*bare);
    ASSERT_EQ(queue.records.size(), 1u);
    queue.Seal();
    EXPECT_TRUE(queue.records[0].points.empty());
    EXPECT_EQ(queue.records[0].rigidbodyA, nullptr);
    EXPECT_TRUE(triggers.empty());
    // Delivered, the record reaches nobody and the queue is empty; its storage stays.
    m_Manager->GetContactQueue() = queue;
    m_Manager->SendQueuedMessages();
    EXPECT_TRUE(m_Manager->GetContactQueue().empty());
    EXPECT_GE(m_Manager->GetContactQueue().records.capacity(), 1u);
}

TEST_F(RigidbodyTest, EveryTruncationAndBoundaryWordOfTheStoredBodyKeepsTheKitFinite)
{
    // The stored body cut at every byte and each of its words replaced by a boundary value
    // (infinities, NaNs, all bits), read into a live body that then steps.
    GameObject* go = Body("BoxCollider", Vector3f(0, 5, 0));
    Rigidbody& body = *BodyOf(go);
    const std::vector<uint8_t> valid = WriteObjectBytes(body);
    const size_t head = valid.size() - 24;
    const uint32_t boundary[] = {0u, 1u, 0x7F800000u, 0xFF800000u, 0x7FC00000u, 0x80000000u, 0xFFFFFFFFu, 9u};
    std::vector<std::vector<uint8_t>> copies;
    for (size_t length = head; length < valid.size(); ++length)
        copies.emplace_back(valid.begin(), valid.begin() + length);
    for (size_t at = head; at + 4 <= valid.size(); at += 4)
        for (uint32_t value : boundary)
        {
            std::vector<uint8_t> copy = valid;
            std::memcpy(&copy[at], &value, 4);
            copies.push_back(copy);
        }
    // Single bytes too: the three flags and the interpolation mode.
    for (size_t at = head + 12; at < head + 15; ++at)
        for (uint8_t value : {uint8_t(2), uint8_t(9), uint8_t(255)})
        {
            std::vector<uint8_t> copy = valid;
            copy[at] = value;
            copies.push_back(copy);
        }
    LogRecorder quiet;
    for (const std::vector<uint8_t>& copy : copies)
    {
        ReadObjectBytes(body, valid);
        body.AfterLoad(kAwakeDefault);
        ReadObjectBytes(body, copy);
        body.CheckConsistency();
        body.AfterLoad(kAwakeDefault);
        Frame();
        const NxActor* actor = body.GetActor();
        ASSERT_NE(actor, nullptr);
        EXPECT_TRUE(std::isfinite(actor->getMass()) && actor->getMass() > 0);
        EXPECT_TRUE(std::isfinite(actor->getLinearDamping()) && std::isfinite(actor->getAngularDamping()));
        EXPECT_TRUE(actor->getGlobalPose().isFinite());
        EXPECT_EQ(body.GetConstraints() & ~Rigidbody::kConstraintBits, 0);
        EXPECT_LE(body.GetInterpolation(), 2);
        EXPECT_TRUE(body.GetCollisionDetectionMode() >= 0 && body.GetCollisionDetectionMode() <= 2);
    }
    EXPECT_GT(copies.size(), 60u);
}

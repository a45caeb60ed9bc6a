// The 2D contact filter and reports, as transcripts of the messages every game object receives per
// fixed step: enter, stay and exit of resting bodies (also while they sleep), pairs that touch and
// part within one step, compounds, the sides' views, triggers including the sensor pass for pairs
// without a dynamic body, colliders disabled, resized or removed while touching, layers and
// ignored pairs, and a pyramid stepped bit for bit as Box2D alone steps it.

#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include "Runtime/Core/Tests/LogRecorder.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <chrono>
#include <functional>

namespace Contacts2DTestsFile
{
// The sorted lines of one frame, and the recorder emptied.
std::vector<std::string> TakeLines()
{
    std::vector<std::string> lines = ContactRecorder2D::Lines();
    std::sort(lines.begin(), lines.end());
    ContactRecorder2D::Clear();
    return lines;
}

using Lines = std::vector<std::string>;
}
using namespace Contacts2DTestsFile;

class Contacts2DTest : public Physics2DTest
{
public:
    // One fixed step.
    Lines Step()
    {
        GetPlayerLoopCallbacks().Physics2DFixedStep();
        return TakeLines();
    }
    // Steps until something is reported (at most the count); answers the lines of that step.
    Lines StepUntilReported(int count = 200)
    {
        for (int i = 0; i < count; ++i)
        {
            Lines lines = Step();
            if (!lines.empty())
                return lines;
        }
        return Lines();
    }
};

TEST_F(Contacts2DTest, ABoxRestingOnAnEdgeEntersOnceStaysWhileAsleepAndExitsWhenLifted)
{
    Floor();
    BoxCollider2D* box = Box("Box", Vector3f(0, 1, 0), Vector2f(1, 1), true);
    EXPECT_EQ(StepUntilReported(), (Lines{"OnCollisionEnter2D Box Floor", "OnCollisionEnter2D Floor Box"}));
    for (int i = 0; i < 120; ++i)
        ASSERT_EQ(Step(), (Lines{"OnCollisionStay2D Box Floor", "OnCollisionStay2D Floor Box"})) << "step " << i;
    EXPECT_TRUE(box->GetAttachedRigidbody()->IsSleeping()) << "the stays went on while the box slept";
    TransformOf(box->GetGameObjectPtr()).SetPosition(Vector3f(0, 5, 0));
    EXPECT_EQ(Step(), (Lines{"OnCollisionExit2D Box Floor", "OnCollisionExit2D Floor Box"}));
    EXPECT_EQ(Step(), Lines());
}

TEST_F(Contacts2DTest, TwoSleepingBodiesInContactGetNoStay)
{
    Floor();
    Box("Lower", Vector3f(0, 0.5f, 0), Vector2f(1, 1), true);
    Box("Upper", Vector3f(0, 1.5f, 0), Vector2f(1, 1), true);
    Frames(150);
    ContactRecorder2D::Clear();
    EXPECT_EQ(Step(), (Lines{"OnCollisionStay2D Floor Lower", "OnCollisionStay2D Lower Floor"}))
        << "the sleeping pair is quiet; the pair with the edge (no rigidbody) is not";
}

TEST_F(Contacts2DTest, APairThatTouchesAndPartsWithinOneStepSaysNothing)
{
    BoxCollider2D* sensor = Box("Sensor", Vector3f(0, 0, 0), Vector2f(4, 0.1f), false);
    sensor->SetIsTrigger(true);
    GameObject* ball = Make(Vector3f(0, 3, 0), true, "Ball");
    Add<CircleCollider2D>(ball)->SetRadius(0.1f);
    BodyOf(ball)->SetGravityScale(0);
    BodyOf(ball)->SetVelocity(Vector2f(0, -150));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Step(), Lines()) << "step " << i;
    EXPECT_EQ(Manager().GetLastSubStepCount(), 2);
    EXPECT_LT(TransformOf(ball).GetPosition().y, -3.0f) << "the ball went through";
}

TEST_F(Contacts2DTest, ACompoundReportsOncePerTouchingColliderPairWithTheTouchCountOfItsFixtures)
{
    Floor();
    GameObject* compound = Make(Vector3f(0, 1, 0), true, "Compound");
    const char* names[3] = {"Left", "Right", "Top"};
    const Vector3f offsets[3] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    for (int i = 0; i < 3; ++i)
    {
        GameObject* part = Make(Vector3f(0, 1, 0) + offsets[i], false, names[i]);
        TransformOf(part).SetParent(&TransformOf(compound));
        Add<BoxCollider2D>(part);
    }
    StepUntilReported();
    Frames(3);
    ContactRecorder2D::Clear();
    GetPlayerLoopCallbacks().Physics2DFixedStep();
    std::vector<RecordedContact2D> entries = ContactRecorder2D::All();
    ContactRecorder2D::Clear();
    std::vector<std::string> compoundLines, others;
    for (const RecordedContact2D& entry : entries)
    {
        if (entry.receiver == "Compound")
        {
            compoundLines.push_back(entry.message + " " + entry.other + " " + entry.otherRigidbody);
            EXPECT_EQ(entry.touchCount, 1) << "one box against the edge's upward chain";
        }
        else
            others.push_back(entry.message + " " + entry.receiver + " " + entry.other + " " + entry.otherRigidbody);
    }
    std::sort(others.begin(), others.end());
    EXPECT_EQ(compoundLines, (Lines{"OnCollisionStay2D Floor -", "OnCollisionStay2D Floor -"}));
    EXPECT_EQ(others, (Lines{"OnCollisionStay2D Floor Left Compound", "OnCollisionStay2D Floor Right Compound",
                             "OnCollisionStay2D Left Floor -", "OnCollisionStay2D Right Floor -"}));
}

TEST_F(Contacts2DTest, EachSideSeesTheNormalFromTheOtherSideAndItsOwnVelocityMinusTheOthers)
{
    Floor();
    Box("Box", Vector3f(0, 1, 0), Vector2f(1, 1), true);
    StepUntilReported();
    GetPlayerLoopCallbacks().Physics2DFixedStep();
    bool sawBox = false, sawFloor = false;
    for (const RecordedContact2D& entry : ContactRecorder2D::All())
    {
        EXPECT_GE(entry.pointCount, 1);
        if (entry.receiver == "Box")
        {
            sawBox = true;
            EXPECT_NEAR(entry.normal.y, 1, 1e-5f) << "from the floor towards the box";
            EXPECT_LE(entry.relativeVelocity.y, 0.0f) << "the box's velocity minus the floor's";
        }
        else
        {
            sawFloor = true;
            EXPECT_NEAR(entry.normal.y, -1, 1e-5f);
            EXPECT_GE(entry.relativeVelocity.y, 0.0f);
        }
    }
    EXPECT_TRUE(sawBox && sawFloor);
}

// Triggers and the sensor pass, as a table: what moves, what it meets and whether they talk.
struct TriggerCase
{
    const char* name;
    int moverKind;  // 0 dynamic, 1 kinematic
    bool moverTrigger;
    int targetKind; // 0 none (ground body), 1 kinematic
    bool targetTrigger;
    bool talks;
};

class Trigger2DPairs : public Contacts2DTest, public ::testing::WithParamInterface<TriggerCase>
{
};

TEST_P(Trigger2DPairs, GiveEnterStayAndExitOrNothing)
{
    const TriggerCase& c = GetParam();
    BoxCollider2D* target = Box("Target", Vector3f(0, 0, 0), Vector2f(1, 1), c.targetKind != 0);
    target->SetIsTrigger(c.targetTrigger);
    if (c.targetKind == 1)
        target->GetAttachedRigidbody()->SetIsKinematic(true);
    BoxCollider2D* mover = Box("Mover", Vector3f(-2, 0, 0), Vector2f(0.5f, 0.5f), true);
    mover->SetIsTrigger(c.moverTrigger);
    Rigidbody2D* body = mover->GetAttachedRigidbody();
    body->SetGravityScale(0);
    if (c.moverKind == 1)
        body->SetIsKinematic(true);
    body->SetVelocity(Vector2f(5, 0)); // 0.1 per step: through the target in about 15 steps
    std::vector<std::string> transcript;
    for (int i = 0; i < 60; ++i)
    {
        Lines lines = Step();
        for (std::string& line : lines)
            if (transcript.empty() || transcript.back() != line)
                transcript.push_back(line);
    }
    const bool trigger = c.moverTrigger || c.targetTrigger;
    if (!c.talks)
    {
        EXPECT_TRUE(transcript.empty()) << transcript.front();
        return;
    }
    const std::string kind = trigger ? "Trigger" : "Collision";
    // Repeats folded: each side's enter, stays and exit in order.
    Lines expected = {"On" + kind + "Enter2D Mover Target", "On" + kind + "Enter2D Target Mover",
                      "On" + kind + "Stay2D Mover Target",  "On" + kind + "Stay2D Target Mover",
                      "On" + kind + "Exit2D Mover Target",  "On" + kind + "Exit2D Target Mover"};
    std::vector<std::string> folded;
    for (const std::string& line : transcript)
        if (std::find(folded.begin(), folded.end(), line) == folded.end())
            folded.push_back(line);
    std::sort(folded.begin(), folded.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folded, expected);
    EXPECT_EQ(GetCollisionListener2D()->GetSensorPairCount(), 0u) << "the pass let go of the pair";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Trigger2DPairs,
    ::testing::Values(TriggerCase{"DynamicTriggerIntoStaticSolid", 0, true, 0, false, true},
                      TriggerCase{"DynamicSolidIntoStaticTrigger", 0, false, 0, true, true},
                      TriggerCase{"KinematicTriggerThroughStaticSolid", 1, true, 0, false, true},
                      TriggerCase{"KinematicSolidThroughStaticTrigger", 1, false, 0, true, true},
                      TriggerCase{"KinematicTriggerThroughKinematicSolid", 1, true, 1, false, true},
                      TriggerCase{"KinematicSolidThroughKinematicSolid", 1, false, 1, false, false},
                      TriggerCase{"KinematicSolidThroughStaticSolid", 1, false, 0, false, false}),
    [](const ::testing::TestParamInfo<TriggerCase>& info) { return std::string(info.param.name); });

TEST_F(Contacts2DTest, ATriggerReceiverGetsTheOtherCollider)
{
    BoxCollider2D* target = Box("Target", Vector3f(0, 0, 0), Vector2f(1, 1), false);
    BoxCollider2D* mover = Box("Mover", Vector3f(0, 0.2f, 0), Vector2f(0.5f, 0.5f), true);
    mover->SetIsTrigger(true);
    mover->GetAttachedRigidbody()->SetGravityScale(0);
    (void)target;
    EXPECT_EQ(Step(), (Lines{"OnTriggerEnter2D Mover Target", "OnTriggerEnter2D Target Mover"}));
    for (const RecordedContact2D& entry : ContactRecorder2D::All())
        EXPECT_EQ(entry.otherRigidbody, "-");
}

TEST_F(Contacts2DTest, DisablingATouchingColliderSaysNoExitAndResizingKeepsTheStay)
{
    Floor();
    BoxCollider2D* box = Box("Box", Vector3f(0, 1, 0), Vector2f(1, 1), true);
    StepUntilReported();
    Frames(5);
    ContactRecorder2D::Clear();
    box->SetSize(Vector2f(1.2f, 1));
    EXPECT_EQ(Step(), (Lines{"OnCollisionStay2D Box Floor", "OnCollisionStay2D Floor Box"})) << "rebuilt in contact";
    EXPECT_EQ(Step(), (Lines{"OnCollisionStay2D Box Floor", "OnCollisionStay2D Floor Box"}));
    box->SetEnabled(false);
    EXPECT_EQ(Step(), Lines()) << "no exit for a disabled collider";
    EXPECT_EQ(GetCollisionListener2D()->GetRecordCount(), 0u);
}

TEST_F(Contacts2DTest, AResizedBoxLiftedOffTheFloorExitsOnce)
{
    Floor();
    BoxCollider2D* box = Box("Box", Vector3f(0, 1, 0), Vector2f(1, 1), true);
    StepUntilReported();
    // Rebuilt away from the floor: the refreshed pair is not found again and exits.
    box->SetCenter(Vector2f(0, 3));
    EXPECT_EQ(Step(), (Lines{"OnCollisionExit2D Box Floor", "OnCollisionExit2D Floor Box"}));
}

namespace Contacts2DTestsFile
{
Collider2D* s_ToDisable = nullptr;
int s_Refusals = 0;
void DisableOnEnter(const RecordedContact2D& entry, MessageData&)
{
    if (entry.message != "OnCollisionEnter2D" || !s_ToDisable)
        return;
    // Immediate destruction is refused inside the report; disabling stops the copy at once.
    const int before = s_ToDisable->GetInstanceID();
    DestroyObjectImmediateWithRules(s_ToDisable, false);
    if (InstanceIDToObjectNoLock(before) == s_ToDisable)
        ++s_Refusals;
    s_ToDisable->SetEnabled(false);
    s_ToDisable = nullptr;
}
}

TEST_F(Contacts2DTest, AReceiverThatRemovesTheOtherColliderStopsTheRemainingReceivers)
{
    EdgeCollider2D* floor = Floor();
    Box("Box", Vector3f(0, 1, 0), Vector2f(1, 1), true);
    s_ToDisable = floor;
    s_Refusals = 0;
    ContactRecorder2D::SetReaction(&DisableOnEnter);
    LogRecorder log;
    const Lines lines = StepUntilReported();
    ContactRecorder2D::SetReaction(nullptr);
    ASSERT_EQ(lines.size(), 1u) << "the first receiver only";
    EXPECT_EQ(s_Refusals, 1) << "destruction during the report is refused";
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(Step(), Lines()) << "no exit either";
}

TEST_F(Contacts2DTest, IgnoredLayersNeverTouch)
{
    EdgeCollider2D* floor = Floor();
    BoxCollider2D* box = Box("Box", Vector3f(0, 1, 0), Vector2f(1, 1), true);
    box->GetGameObjectPtr()->SetLayer(8);
    floor->GetGameObjectPtr()->SetLayer(9);
    m_Settings->IgnoreLayerCollision(8, 9, true);
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(Step(), Lines());
    EXPECT_LT(TransformOf(box->GetGameObjectPtr()).GetPosition().y, -1.0f) << "fell through";
}

// From above the edge's one chain holds the box, from below (gravity reversed) the other: both
// sides must let go once the pair is ignored.
class IgnoredPair2D : public Contacts2DTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(IgnoredPair2D, FallsThroughWithOneExitAndLandsAgainWhenReleased)
{
    const float side = GetParam() ? 1.0f : -1.0f;
    EdgeCollider2D* floor = Floor();
    BoxCollider2D* box = Box("Box", Vector3f(0, side, 0), Vector2f(1, 1), true);
    box->GetAttachedRigidbody()->SetGravityScale(side);
    StepUntilReported();
    Frames(30);
    ContactRecorder2D::Clear();
    Manager().IgnoreCollision(box, floor, true);
    EXPECT_EQ(Step(), (Lines{"OnCollisionExit2D Box Floor", "OnCollisionExit2D Floor Box"}));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Step(), Lines());
    EXPECT_LT(side * TransformOf(box->GetGameObjectPtr()).GetPosition().y, 0.3f) << "falling through";
    // Put it back and release the pair.
    TransformOf(box->GetGameObjectPtr()).SetPosition(Vector3f(0, side, 0));
    box->GetAttachedRigidbody()->SetVelocity(Vector2f(0, 0));
    Manager().IgnoreCollision(box, floor, false);
    EXPECT_EQ(StepUntilReported(), (Lines{"OnCollisionEnter2D Box Floor", "OnCollisionEnter2D Floor Box"}));
    Frames(30);
    EXPECT_NEAR(TransformOf(box->GetGameObjectPtr()).GetPosition().y, side * 0.5f, 0.05f) << "landed";
}

INSTANTIATE_TEST_SUITE_P(Sides, IgnoredPair2D, ::testing::Bool());

// A layer change refilters the edge alone: each of its chains must be refiltered, whichever holds.
TEST_P(IgnoredPair2D, ALayerChangeOfTheEdgeLetsTheBoxFallThroughWithOneExit)
{
    const float side = GetParam() ? 1.0f : -1.0f;
    EdgeCollider2D* floor = Floor();
    BoxCollider2D* box = Box("Box", Vector3f(0, side, 0), Vector2f(1, 1), true);
    box->GetAttachedRigidbody()->SetGravityScale(side);
    box->GetGameObjectPtr()->SetLayer(8);
    m_Settings->IgnoreLayerCollision(8, 9, true);
    StepUntilReported();
    Frames(30);
    ContactRecorder2D::Clear();
    floor->GetGameObjectPtr()->SetLayer(9);
    EXPECT_EQ(Step(), (Lines{"OnCollisionExit2D Box Floor", "OnCollisionExit2D Floor Box"}));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Step(), Lines());
    EXPECT_LT(side * TransformOf(box->GetGameObjectPtr()).GetPosition().y, 0.3f) << "falling through";
}

TEST_F(Contacts2DTest, AFreshWorldStepsAPyramidBitForBitAsBox2DAlone)
{
    // A fresh module: the same node and proxy order as a fresh b2World.
    CleanupPhysics2D();
    InitializePhysics2D();
    m_Settings->AfterLoad(kAwakeDefault);
    const int kRows = 10; // 55 boxes
    BoxCollider2D* ground = Box("Ground", Vector3f(0, -0.5f, 0), Vector2f(40, 1), false);
    std::vector<Rigidbody2D*> bodies;
    for (int row = 0; row < kRows; ++row)
        for (int i = 0; i < kRows - row; ++i)
        {
            const Vector3f p(-0.55f * (kRows - row - 1) + 1.1f * i, 0.5f + 1.0f * row, 0);
            bodies.push_back(Box("Block", p, Vector2f(1, 1), true)->GetAttachedRigidbody());
        }

    b2World reference(b2Vec2(0, -9.81f));
    b2BodyDef groundDef;
    b2Body* referenceGround = reference.CreateBody(&groundDef);
    auto copyFixture = [](const b2Fixture* source, b2Body* target) {
        b2FixtureDef def;
        def.shape = source->GetShape();
        def.friction = source->GetFriction();
        def.restitution = source->GetRestitution();
        def.restitutionThreshold = source->GetRestitutionThreshold();
        def.density = 0;
        def.isSensor = source->IsSensor();
        b2Fixture* fixture = target->CreateFixture(&def);
        fixture->SetDensity(source->GetDensity());
    };
    copyFixture(ground->GetFixtures().front(), referenceGround);
    std::vector<b2Body*> referenceBodies;
    for (Rigidbody2D* rigidbody : bodies)
    {
        const b2Body* source = rigidbody->GetBody();
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = source->GetPosition();
        def.angle = source->GetAngle();
        def.linearDamping = source->GetLinearDamping();
        def.angularDamping = source->GetAngularDamping();
        def.gravityScale = source->GetGravityScale();
        b2Body* body = reference.CreateBody(&def);
        b2MassData mass;
        copyFixture(source->GetFixtureList(), body);
        source->GetMassData(&mass);
        body->SetMassData(&mass);
        referenceBodies.push_back(body);
    }
    for (int step = 0; step < 200; ++step)
    {
        GetPlayerLoopCallbacks().Physics2DFixedStep();
        reference.Step(0.02f, 8, 3);
    }
    int differing = 0;
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        const b2Vec2 a = bodies[i]->GetBody()->GetPosition(), b = referenceBodies[i]->GetPosition();
        const float angleA = bodies[i]->GetBody()->GetAngle(), angleB = referenceBodies[i]->GetAngle();
        if (std::memcmp(&a, &b, sizeof a) != 0 || std::memcmp(&angleA, &angleB, sizeof angleA) != 0)
            ++differing;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(bodies.back()->GetBody()->GetPosition().y, 9.0f) << "the pyramid stands";
}

TEST_F(Contacts2DTest, ABoxLiftedOffAndSetDownAgainExitsAndEntersEachTime)
{
    Floor();
    BoxCollider2D* box = Box("Box", Vector3f(0, 0.5f, 0), Vector2f(1, 1), true);
    Transform& transform = TransformOf(box->GetGameObjectPtr());
    EXPECT_EQ(Step(), (Lines{"OnCollisionEnter2D Box Floor", "OnCollisionEnter2D Floor Box"}));
    for (int round = 0; round < 3; ++round)
    {
        transform.SetPosition(Vector3f(0, 3, 0));
        EXPECT_EQ(Step(), (Lines{"OnCollisionExit2D Box Floor", "OnCollisionExit2D Floor Box"})) << round;
        transform.SetPosition(Vector3f(0, 0.5f, 0));
        box->GetAttachedRigidbody()->SetVelocity(Vector2f(0, 0));
        EXPECT_EQ(Step(), (Lines{"OnCollisionEnter2D Box Floor", "OnCollisionEnter2D Floor Box"})) << round;
    }
}

TEST_F(Contacts2DTest, ABoxFallingOntoAScaledEdgeEntersOnce)
{
    GameObject* floorObject = Make(Vector3f(0, -3, 0), false, "Floor");
    TransformOf(floorObject).SetLocalScale(Vector3f(16, 1, 1));
    Add<EdgeCollider2D>(floorObject);
    Box("Box", Vector3f(-2, 1, 0), Vector2f(1, 1), true);
    int enters = 0, exits = 0;
    for (int i = 0; i < 200; ++i)
        for (const std::string& line : Step())
        {
            enters += line.find("Enter") != std::string::npos;
            exits += line.find("Exit") != std::string::npos;
        }
    EXPECT_EQ(enters, 2);
    EXPECT_EQ(exits, 0);
}

namespace Contacts2DTestsFile
{
// A scene of three touching boxes resting on a floor and a trigger over the right one, one change
// to it after they settled, and the lines of the two steps after the change.
struct RemovalCase
{
    const char* name;
    void (*change)(Contacts2DTest& test, BoxCollider2D* boxes[3], BoxCollider2D* trigger);
    Lines first;
    Lines second;
};

Collider2D* s_ToRemove = nullptr;
size_t s_RemovedAt = 0;
void DeactivateOnStay(const RecordedContact2D& entry, MessageData&)
{
    if (entry.message != "OnCollisionStay2D" || entry.receiver != "Middle" || !s_ToRemove)
        return;
    s_RemovedAt = ContactRecorder2D::All().size();
    s_ToRemove->GetGameObject().Activate(false);
    s_ToRemove = nullptr;
}

class ColliderRemoval2D : public Contacts2DTest, public ::testing::WithParamInterface<RemovalCase>
{
protected:
    // The floor, the three boxes settled on it and woken again, the trigger over the right one
    // (returned); the recorder cleared.
    BoxCollider2D* SettledRow(BoxCollider2D* boxes[3])
    {
        Floor();
        boxes[0] = Box("Left", Vector3f(-1, 0.5f, 0), Vector2f(1, 1), true);
        boxes[1] = Box("Middle", Vector3f(0, 0.5f, 0), Vector2f(1, 1), true);
        boxes[2] = Box("Right", Vector3f(1, 0.5f, 0), Vector2f(1, 1), true);
        BoxCollider2D* trigger = Box("Trigger", Vector3f(1, 1.2f, 0), Vector2f(0.6f, 0.6f), false);
        trigger->SetIsTrigger(true);
        Frames(10);
        for (int i = 0; i < 3; ++i)
            boxes[i]->GetAttachedRigidbody()->WakeUp();
        ContactRecorder2D::Clear();
        return trigger;
    }
};
}

TEST_P(ColliderRemoval2D, SendsTheExitsAndStaysOfTheRemainingPairs)
{
    BoxCollider2D* boxes[3];
    BoxCollider2D* trigger = SettledRow(boxes);
    GetParam().change(*this, boxes, trigger);
    EXPECT_EQ(Step(), GetParam().first);
    ContactRecorder2D::SetReaction(nullptr);
    EXPECT_EQ(Step(), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ColliderRemoval2D,
    ::testing::Values(
        RemovalCase{"DestroyTheMiddle",
                    [](Contacts2DTest&, BoxCollider2D* b[3], BoxCollider2D*) { DestroyGameObjectHierarchy(b[1]->GetGameObject()); },
                    Lines{"OnCollisionStay2D Floor Left", "OnCollisionStay2D Floor Right", "OnCollisionStay2D Left Floor", "OnCollisionStay2D Right Floor", "OnTriggerStay2D Right Trigger", "OnTriggerStay2D Trigger Right"},
                    Lines{"OnCollisionStay2D Floor Left", "OnCollisionStay2D Floor Right", "OnCollisionStay2D Left Floor", "OnCollisionStay2D Right Floor", "OnTriggerStay2D Right Trigger", "OnTriggerStay2D Trigger Right"}},
        RemovalCase{"DeactivateTheRight",
                    [](Contacts2DTest&, BoxCollider2D* b[3], BoxCollider2D*) { b[2]->GetGameObject().Activate(false); }, Lines{"OnCollisionStay2D Floor Left", "OnCollisionStay2D Floor Middle", "OnCollisionStay2D Left Floor", "OnCollisionStay2D Left Middle", "OnCollisionStay2D Middle Floor", "OnCollisionStay2D Middle Left"},
                    Lines{"OnCollisionStay2D Floor Left", "OnCollisionStay2D Floor Middle", "OnCollisionStay2D Left Floor", "OnCollisionStay2D Left Middle", "OnCollisionStay2D Middle Floor", "OnCollisionStay2D Middle Left"}},
        RemovalCase{"DisableTheLeft", [](Contacts2DTest&, BoxCollider2D* b[3], BoxCollider2D*) { b[0]->SetEnabled(false); },
                    Lines{"OnCollisionStay2D Floor Middle", "OnCollisionStay2D Floor Right", "OnCollisionStay2D Middle Floor", "OnCollisionStay2D Middle Right", "OnCollisionStay2D Right Floor", "OnCollisionStay2D Right Middle", "OnTriggerStay2D Right Trigger", "OnTriggerStay2D Trigger Right"},
                    Lines{"OnCollisionStay2D Floor Middle", "OnCollisionStay2D Floor Right", "OnCollisionStay2D Middle Floor", "OnCollisionStay2D Middle Right", "OnCollisionStay2D Right Floor", "OnCollisionStay2D Right Middle", "OnTriggerStay2D Right Trigger", "OnTriggerStay2D Trigger Right"}},
        RemovalCase{"ResizeTheMiddle",
                    [](Contacts2DTest&, BoxCollider2D* b[3], BoxCollider2D*) { b[1]->SetSize(Vector2f(0.9f, 1)); }, Lines{"OnCollisionExit2D Left Middle", "OnCollisionExit2D Middle Left", "OnCollisionExit2D Middle Right", "OnCollisionExit2D Right Middle", "OnCollisionStay2D Floor Left", "OnCollisionStay2D Floor Middle", "OnCollisionStay2D Floor Right", "OnCollisionStay2D Left Floor", "OnCollisionStay2D Middle Floor", "OnCollisionStay2D Right Floor", "OnTriggerStay2D Right Trigger", "OnTriggerStay2D Trigger Right"},
                    Lines{"OnCollisionStay2D Floor Left", "OnCollisionStay2D Floor Middle", "OnCollisionStay2D Floor Right", "OnCollisionStay2D Left Floor", "OnCollisionStay2D Middle Floor", "OnCollisionStay2D Right Floor", "OnTriggerStay2D Right Trigger", "OnTriggerStay2D Trigger Right"}},
        RemovalCase{"LiftTheRightOutOfEverything",
                    [](Contacts2DTest&, BoxCollider2D* b[3], BoxCollider2D*) {
                        b[2]->GetAttachedRigidbody()->SetPosition(Vector2f(6, 5));
                    },
                    Lines{"OnCollisionExit2D Floor Right", "OnCollisionExit2D Middle Right", "OnCollisionExit2D Right Floor", "OnCollisionExit2D Right Middle", "OnCollisionStay2D Floor Left", "OnCollisionStay2D Floor Middle", "OnCollisionStay2D Left Floor", "OnCollisionStay2D Left Middle", "OnCollisionStay2D Middle Floor", "OnCollisionStay2D Middle Left", "OnTriggerExit2D Right Trigger", "OnTriggerExit2D Trigger Right"},
                    Lines{"OnCollisionStay2D Floor Left", "OnCollisionStay2D Floor Middle", "OnCollisionStay2D Left Floor", "OnCollisionStay2D Left Middle", "OnCollisionStay2D Middle Floor", "OnCollisionStay2D Middle Left"}},
        RemovalCase{"DestroyTheTrigger",
                    [](Contacts2DTest&, BoxCollider2D*[3], BoxCollider2D* t) { DestroyGameObjectHierarchy(t->GetGameObject()); },
                    Lines{"OnCollisionStay2D Floor Left", "OnCollisionStay2D Floor Middle", "OnCollisionStay2D Floor Right", "OnCollisionStay2D Left Floor", "OnCollisionStay2D Left Middle", "OnCollisionStay2D Middle Floor", "OnCollisionStay2D Middle Left", "OnCollisionStay2D Middle Right", "OnCollisionStay2D Right Floor", "OnCollisionStay2D Right Middle"},
                    Lines{"OnCollisionStay2D Floor Left", "OnCollisionStay2D Floor Middle", "OnCollisionStay2D Floor Right", "OnCollisionStay2D Left Floor", "OnCollisionStay2D Left Middle", "OnCollisionStay2D Middle Floor", "OnCollisionStay2D Middle Left", "OnCollisionStay2D Middle Right", "OnCollisionStay2D Right Floor", "OnCollisionStay2D Right Middle"}}),
    [](const ::testing::TestParamInfo<RemovalCase>& info) { return std::string(info.param.name); });

// The middle box deactivated by the first stay it receives: none of its queued copies is
// delivered after that (whichever were delivered before, in the records' order), and the other
// pairs' stays all arrive.
TEST_F(ColliderRemoval2D, DeactivatingABoxWhileItsStaysAreDeliveredStopsItsOtherCopies)
{
    BoxCollider2D* boxes[3];
    BoxCollider2D* trigger = SettledRow(boxes);
    s_ToRemove = boxes[1];
    s_RemovedAt = 0;
    ContactRecorder2D::SetReaction(&DeactivateOnStay);
    GetPlayerLoopCallbacks().Physics2DFixedStep();
    ContactRecorder2D::SetReaction(nullptr);
    const Lines lines = ContactRecorder2D::Lines();
    ContactRecorder2D::Clear();
    ASSERT_GT(s_RemovedAt, 0u);
    Lines others;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find("Middle") == std::string::npos)
            others.push_back(lines[i]);
        else
            EXPECT_LT(i, s_RemovedAt) << lines[i] << " after the middle box was deactivated";
    std::sort(others.begin(), others.end());
    const Lines rest = {"OnCollisionStay2D Floor Left",  "OnCollisionStay2D Floor Right", "OnCollisionStay2D Left Floor",
                        "OnCollisionStay2D Right Floor", "OnTriggerStay2D Right Trigger", "OnTriggerStay2D Trigger Right"};
    EXPECT_EQ(others, rest);
    EXPECT_EQ(Step(), rest);
}

// 10,000 floating boxes in a touching grid, each touching its neighbours: destroying them all
// costs each collider its own contacts (it took seconds when every removal scanned every record).
TEST_F(Contacts2DTest, DestroyingATouchingGridOfTenThousandBoxesIsQuick)
{
    const int side = 100;
    std::vector<GameObject*> objects;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            BoxCollider2D* box = Box("Cell", Vector3f(float(x), float(y), 0), Vector2f(1, 1), true);
            box->GetAttachedRigidbody()->SetGravityScale(0);
            objects.push_back(&box->GetGameObject());
        }
    Step();
    EXPECT_GT(GetCollisionListener2D()->GetRecordCount(), size_t(2 * side * (side - 1))) << "the grid touches";
    const auto start = std::chrono::steady_clock::now();
    for (GameObject* go : objects)
        DestroyGameObjectHierarchy(*go);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m_Objects.clear();
    EXPECT_EQ(GetCollisionListener2D()->GetRecordCount(), 0u);
    EXPECT_EQ(Step(), Lines()) << "nothing is said of destroyed colliders";
    RecordProperty("destroy_ms", int(seconds * 1000));
    EXPECT_LT(seconds, 0.5);
}

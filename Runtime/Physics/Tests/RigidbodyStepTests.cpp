// The fixed step, the write-back, interpolation and extrapolation, the zero time scale, forces,
// kinematic moves, constraints, sweeps, scene membership and root motion, under the virtual clock.

#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/RootMotionData.h"
#include "Runtime/Physics/Tests/RigidbodyTestSupport.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#include <cmath>
#include <limits>

namespace
{
float AngleBetween(const Quaternionf& a, const Quaternionf& b)
{
    const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2 * std::acos(std::min(d, 1.0f));
}

Vector3f ActorPosition(Rigidbody& body)
{
    const NxVec3 p = body.GetActor()->getGlobalPosition();
    return Vector3f(p.x, p.y, p.z);
}
}

class RigidbodyStepTest : public RigidbodyTest
{
protected:
    // A unit box body without gravity at the position.
    Rigidbody& FreeBox(const Vector3f& position, const char* name = "Free")
    {
        Rigidbody& body = *BodyOf(Body("BoxCollider", position, name));
        body.SetUseGravity(false);
        return body;
    }
};

TEST_F(RigidbodyStepTest, InterpolationRendersBetweenThePreviousAndTheCurrentPose)
{
    Rigidbody& body = *BodyOf(Body("SphereCollider", Vector3f(0, 100, 0)));
    Frames(3);
    body.SetInterpolation(Rigidbody::kInterpolate);
    // A new record is not blended until the next step: the written-back pose stays.
    ASSERT_TRUE(body.HasInterpolationRecord());
    Frame(0.01);
    EXPECT_EQ(TransformOf(&body.GetGameObject()).GetPosition().y, ActorPosition(body).y);
    // A frame that lands exactly on a step renders the previous pose (t = 0).
    Frame(0.01);
    const float previous = body.GetInterpolationRecord().previousPosition.y;
    EXPECT_NE(previous, ActorPosition(body).y);
    EXPECT_FLOAT_EQ(TransformOf(&body.GetGameObject()).GetPosition().y, previous);

    // Rendered at 60 Hz, stepped at 50 Hz: strictly falling heights, never beyond the actor.
    float last = TransformOf(&body.GetGameObject()).GetPosition().y;
    for (int i = 0; i < 60; ++i)
    {
        Frame(1.0 / 60.0);
        const float y = TransformOf(&body.GetGameObject()).GetPosition().y;
        EXPECT_LT(y, last) << i;
        EXPECT_GE(y, ActorPosition(body).y - 1e-5f) << i;
        last = y;
    }
    // A teleport is not blended with the pose before it.
    body.SetPosition(Vector3f(0, 50, 0));
    EXPECT_TRUE(body.GetInterpolationRecord().skip);
    Frame(0.02);
    EXPECT_NEAR(TransformOf(&body.GetGameObject()).GetPosition().y, 50, 0.05f);
}

// The interpolation blends towards the actor's pose at the frame: a pose set at the kit after the
// step wrote the transforms back is the one blended to, and a body put to sleep after the
// write-back keeps the written-back pose.
TEST_F(RigidbodyStepTest, InterpolationBlendsTowardsTheActorsPoseAtTheFrameNotTheWrittenBackOne)
{
    Rigidbody& body = FreeBox(Vector3f(0, 10, 0));
    body.SetInterpolation(Rigidbody::kInterpolate);
    body.SetVelocity(Vector3f(0, -1, 0));
    Frames(3);
    PlayerLoopCallbacks& hooks = GetPlayerLoopCallbacks();
    Transform& transform = TransformOf(&body.GetGameObject());
    auto fixedSteps = [&](double dt) {
        m_Clock += dt;
        m_Time->AdvanceFrameClockTo(m_Clock);
        int steps = 0;
        while (m_Time->NextFixedStep())
        {
            if (steps++ == 0)
                hooks.PhysicsBeforeFirstFixedStep();
            hooks.PhysicsFixedStep();
        }
        return steps;
    };
    ASSERT_EQ(fixedSteps(0.03), 1);
    const float previous = body.GetInterpolationRecord().previousPosition.y;
    ASSERT_NEAR(transform.GetPosition().y, ActorPosition(body).y, 1e-6f);
    body.GetActor()->setGlobalPosition(NxVec3(0, 20, 0));
    hooks.PhysicsAfterFixedSteps();
    const float t = float(m_Time->GetCurTime() - m_Time->GetFixedTime()) / m_Time->GetFixedDeltaTime();
    ASSERT_NEAR(t, 0.5f, 1e-3f);
    EXPECT_NEAR(transform.GetPosition().y, previous * (1 - t) + 20 * t, 1e-4f);

    ASSERT_EQ(fixedSteps(0.02), 1);
    const Vector3f written = transform.GetPosition();
    ASSERT_NEAR(written.y, ActorPosition(body).y, 1e-6f);
    ASSERT_NE(body.GetInterpolationRecord().previousPosition.y, written.y);
    body.Sleep();
    hooks.PhysicsAfterFixedSteps();
    EXPECT_EQ(transform.GetPosition(), written);
}

TEST_F(RigidbodyStepTest, ExtrapolationMovesAlongTheVelocitiesAndStaysRightAfterHours)
{
    Rigidbody& body = FreeBox(Vector3f(0, 0, 0));
    body.SetAngularDrag(0);
    body.SetInterpolation(Rigidbody::kExtrapolate);
    body.SetVelocity(Vector3f(1, 0, 0));
    Frame();
    // Zero angular velocity: the orientation stays, the position runs ahead by v * elapsed.
    Frame(0.01);
    Transform& transform = TransformOf(&body.GetGameObject());
    EXPECT_NEAR(transform.GetPosition().x - ActorPosition(body).x, 0.01f, 1e-5f);
    EXPECT_LT(AngleBetween(transform.GetRotation(), body.GetRotation()), 1e-4f);
    // Turning at (0, 2, 0) for 0.01 s: 0.02 rad about y.
    body.SetAngularVelocity(Vector3f(0, 2, 0));
    Frame(0.01);
    Frame(0.01);
    const Quaternionf rendered = transform.GetRotation(), actor = body.GetRotation();
    EXPECT_NEAR(AngleBetween(rendered, actor), 0.02f, 1e-4f);
    const Quaternionf delta = rendered * Quaternionf(-actor.x, -actor.y, -actor.z, actor.w);
    EXPECT_NEAR(std::fabs(delta.y), std::sin(0.01f), 1e-4f);

    // Ten hours of virtual time in steps of 10 s, then steps of 0.02 again: the fraction is
    // taken from the two clocks in double, so half a step still renders half a step ahead.
    body.SetAngularVelocity(Vector3f(0, 0, 0));
    body.SetVelocity(Vector3f(0, 0, 0));
    Time::SetFixedDeltaTime(*m_Time, 10);
    Frame(36000.0 - m_Clock);
    Time::SetFixedDeltaTime(*m_Time, 0.02f);
    body.SetVelocity(Vector3f(1, 0, 0));
    Frame(0.02);
    Frame(0.01);
    ASSERT_GT(m_Time->GetCurTime(), 36000.0);
    EXPECT_NEAR(transform.GetPosition().x - ActorPosition(body).x, 0.01f, 1e-4f);
}

TEST_F(RigidbodyStepTest, ZeroTimeScaleStepsDeliverReportsAndWriteNothingBack)
{
    GameObject* trigger = Make("BoxCollider", Vector3f(0, 0, 0), "Trigger");
    ColliderOf(trigger)->SetIsTrigger(true);
    Rigidbody& inside = FreeBox(Vector3f(0, 0, 0), "Inside");
    Rigidbody& outside = FreeBox(Vector3f(10, 0, 0), "Outside");
    Frame();
    EXPECT_EQ(Count("OnTriggerEnter", trigger), 1);
    PhysicsMessageRecorder::All().clear();
    Time::SetTimeScale(*m_Time, 0);
    static std::vector<std::string> s_Calls;
    s_Calls.clear();
    SetPhysicsKitCallObserverForTests([](const char* call, float time) { s_Calls.push_back(std::string(call) + (time != 0 ? "+" : "")); });
    // Moved by hand into the trigger: the zero step reports the entry; nothing is written back.
    outside.GetActor()->setGlobalPosition(NxVec3(0, 0.2f, 0));
    EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(Frame(), 0);
    SetPhysicsKitCallObserverForTests(nullptr);
    const std::vector<std::string> zeroStep = {"simulate", "flushCaches", "flushStream", "fetchResults"};
    std::vector<std::string> expected = zeroStep;
    expected.insert(expected.end(), zeroStep.begin(), zeroStep.end());
    EXPECT_EQ(s_Calls, expected);
    EXPECT_EQ(Count("OnTriggerEnter", &outside.GetGameObject()), 1);
    EXPECT_EQ(Count("OnTriggerStay", &inside.GetGameObject()), 2);
    EXPECT_EQ(TransformOf(&outside.GetGameObject()).GetPosition().x, 10);
    Time::SetTimeScale(*m_Time, 1);
    EXPECT_EQ(Frame(), 1);
    EXPECT_NEAR(TransformOf(&outside.GetGameObject()).GetPosition().x, 0, 1e-5f);
}

TEST_F(RigidbodyStepTest, NestedBodiesAreWrittenBackParentFirst)
{
    GameObject* a = Body("BoxCollider", Vector3f(0, 10, 0), "A");
    GameObject* b = Body("BoxCollider", Vector3f(3, 10, 0), "B");
    GameObject* c = Body("BoxCollider", Vector3f(6, 10, 0), "C");
    TransformOf(b).SetParent(&TransformOf(a));
    TransformOf(c).SetParent(&TransformOf(b));
    BodyOf(a)->AfterLoad(kAwakeDefault);
    BodyOf(b)->AfterLoad(kAwakeDefault);
    BodyOf(c)->AfterLoad(kAwakeDefault);
    EXPECT_EQ(BodyOf(a)->m_DepthList, 0);
    EXPECT_EQ(BodyOf(b)->m_DepthList, 1);
    EXPECT_EQ(BodyOf(c)->m_DepthList, 2);
    BodyOf(b)->SetVelocity(Vector3f(1, 0, 0));
    BodyOf(c)->SetVelocity(Vector3f(0, 0, 2));
    Frames(5);
    for (GameObject* g : {a, b, c})
    {
        const Vector3f actor = ActorPosition(*BodyOf(g));
        EXPECT_LT(Magnitude(TransformOf(g).GetPosition() - actor), 1e-4f) << g->GetName();
    }

    // Deeper than 63: the last list, with the warning each time.
    GameObject* parent = Make(nullptr, Vector3f(0, 0, 0), "Root");
    for (int i = 0; i < 70; ++i)
    {
        GameObject* child = Make(nullptr, Vector3f(0, 0, 0), "Link");
        TransformOf(child).SetParent(&TransformOf(parent));
        parent = child;
    }
    const char* const warning = "Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange";
    LogRecorder log;
    Rigidbody* deep = AddRigidbody(parent);
    EXPECT_EQ(deep->m_DepthList, 63);
    const size_t once = log.Count(warning);
    EXPECT_GE(once, 1u);
    deep->AfterLoad(kAwakeDefault);
    EXPECT_EQ(log.Count(warning), once + 1);
}

TEST_F(RigidbodyStepTest, SleepingAndTransformMovedKinematicBodiesAreNotWrittenBack)
{
    Rigidbody& sleeper = FreeBox(Vector3f(0, 0, 0), "Sleeper");
    Frame();
    sleeper.Sleep();
    sleeper.GetActor()->setGlobalPosition(NxVec3(0, 2, 0));
    Frame();
    EXPECT_TRUE(sleeper.IsSleeping());
    EXPECT_EQ(TransformOf(&sleeper.GetGameObject()).GetPosition().y, 0);

    Rigidbody& kinematic = FreeBox(Vector3f(5, 0, 0), "Kinematic");
    kinematic.SetIsKinematic(true);
    TransformOf(&kinematic.GetGameObject()).SetPosition(Vector3f(5, 1, 0));
    EXPECT_TRUE(kinematic.GetKinematicMoved());
    Frame();
    EXPECT_NEAR(ActorPosition(kinematic).y, 1, 1e-5f);
    kinematic.GetActor()->setGlobalPosition(NxVec3(5, 4, 0));
    Frame();
    EXPECT_EQ(TransformOf(&kinematic.GetGameObject()).GetPosition().y, 1);
    // Toggling the switch clears the flag: the next step writes the pose back.
    kinematic.SetIsKinematic(false);
    kinematic.SetIsKinematic(true);
    EXPECT_FALSE(kinematic.GetKinematicMoved());
    kinematic.GetActor()->setGlobalPosition(NxVec3(5, 4, 0));
    Frame();
    EXPECT_NEAR(TransformOf(&kinematic.GetGameObject()).GetPosition().y, 4, 1e-5f);
    // The colliders hear transform changes again after the step.
    EXPECT_TRUE(m_Manager->GetColliderTransformMessages());
    EXPECT_TRUE(GetMessageHandlerRegistry().HasMessageCallback(ClassID::Rigidbody, Messages::OnTransformChanged.messageID));
}

TEST_F(RigidbodyStepTest, KinematicBodiesCarryWhatRestsOnThemAndRefuseVelocities)
{
    GameObject* platform = Body("BoxCollider", Vector3f(0, 0, 0), "Platform");
    ColliderOf<BoxCollider>(platform)->SetSize(Vector3f(6, 0.2f, 6));
    Rigidbody& moving = *BodyOf(platform);
    moving.SetIsKinematic(true);
    Rigidbody& rider = *BodyOf(Body("BoxCollider", Vector3f(0, 0.6f, 0), "Rider"));
    Frames(30);
    const float startX = ActorPosition(rider).x;
    for (int i = 0; i < 50; ++i)
    {
        TransformOf(platform).SetPosition(Vector3f(0.02f * float(i + 1), 0, 0));
        Frame();
    }
    EXPECT_NEAR(ActorPosition(rider).x - startX, 1.0f, 0.1f);
    // MovePosition reaches its target over the step.
    moving.MovePosition(Vector3f(0, -1, 0));
    EXPECT_FALSE(moving.GetKinematicMoved());
    Frame();
    EXPECT_NEAR(ActorPosition(moving).y, -1, 1e-5f);
    LogRecorder log;
    const Vector3f before = moving.GetVelocity();
    moving.SetVelocity(Vector3f(1, 0, 0));
    EXPECT_EQ(log.Count("NxActor::setLinearVelocity: the actor is kinematic"), 1u);
    EXPECT_EQ(moving.GetVelocity(), before);
}

TEST_F(RigidbodyStepTest, ForceModesChangeTheVelocityAsTheirFormulasSay)
{
    // Each fixed step is one kit step of the fixed delta (the scene's timing is variable).
    const float dt = 0.02f, m = 2;
    const Vector3f f(1, 2, 3);
    struct Case { int mode; Vector3f expected; } cases[] = {
        {0, f * (dt / m)}, {1, f * (1 / m)}, {2, f}, {5, f * dt},
    };
    for (const Case& c : cases)
    {
        Rigidbody& body = FreeBox(Vector3f(float(c.mode) * 10, 0, 0));
        body.SetMass(m);
        Frame();
        body.AddForce(f, c.mode);
        EXPECT_EQ(Frame(), 1);
        EXPECT_LT(Magnitude(body.GetVelocity() - c.expected), 1e-5f) << c.mode;
    }
    // Radius 0: the full force; an explosion at the centre pushes along +y.
    Rigidbody& blasted = FreeBox(Vector3f(0, 20, 0), "Blasted");
    Frame();
    blasted.AddExplosionForce(4, Vector3f(0, 20, 0), 5, 0, 2);
    Frame();
    EXPECT_LT(Magnitude(blasted.GetVelocity() - Vector3f(0, 4, 0)), 1e-5f);
    Rigidbody& far = FreeBox(Vector3f(0, 40, 0), "Far");
    Frame();
    far.AddExplosionForce(4, Vector3f(0, 30, 0), 0, 0, 2);
    Frame();
    EXPECT_LT(Magnitude(far.GetVelocity() - Vector3f(0, 4, 0)), 1e-5f);
    // Off the centre the body turns.
    Rigidbody& turned = FreeBox(Vector3f(0, 60, 0), "Turned");
    turned.AddForceAtPosition(Vector3f(0, 0, 10), Vector3f(0.5f, 60, 0), 1);
    Frame();
    EXPECT_GT(std::fabs(turned.GetAngularVelocity().y), 1.0f);
    // Linear drag 10 damps as exp(-10 t).
    Rigidbody& dragged = FreeBox(Vector3f(0, 80, 0), "Dragged");
    dragged.SetDrag(10);
    Frame();
    dragged.SetVelocity(Vector3f(1, 0, 0));
    Frames(10);
    EXPECT_NEAR(dragged.GetVelocity().x, std::exp(-10 * 0.2f), 1e-4f);
}

TEST_F(RigidbodyStepTest, ConstraintsWakeOnReleaseAndDetectCollisionsOffFallsThrough)
{
    Rigidbody& body = FreeBox(Vector3f(0, 0, 0));
    Frame();
    body.Sleep();
    body.SetConstraints(0x70);
    EXPECT_TRUE(body.IsSleeping());
    EXPECT_TRUE(body.GetFreezeRotation());
    body.SetConstraints(0);
    EXPECT_FALSE(body.IsSleeping());
    body.SetConstraints(0x72);
    body.SetFreezeRotation(false);
    EXPECT_EQ(body.GetConstraints(), 0x02);

    Floor();
    Rigidbody& ghost = *BodyOf(Body("BoxCollider", Vector3f(0, 1, 5), "Ghost"));
    ghost.SetDetectCollisions(false);
    EXPECT_FALSE(ghost.GetDetectCollisions());
    Frames(50);
    EXPECT_LT(ActorPosition(ghost).y, -2);
    const Vector3f at = ActorPosition(ghost);
    EXPECT_EQ(RayHit(at + Vector3f(0, -5, 0), Vector3f(0, 1, 0)), ColliderOf(&ghost.GetGameObject()));
}

TEST_F(RigidbodyStepTest, SweepsTakeTheWholeBodyAndUnlimitedDistances)
{
    Floor();
    GameObject* low = Make("BoxCollider", Vector3f(0, -5.5f, 0), "Low");
    ColliderOf<BoxCollider>(low)->SetSize(Vector3f(20, 1, 20));
    Rigidbody& body = FreeBox(Vector3f(0, 10, 0));
    RaycastHit hit{};
    ASSERT_TRUE(body.SweepTest(Vector3f(0, -1, 0), std::numeric_limits<float>::infinity(), hit));
    EXPECT_NEAR(hit.distance, 9.5f, 0.05f);
    EXPECT_NE(hit.collider, nullptr);
    EXPECT_FALSE(body.SweepTest(Vector3f(0, -1, 0), 5, hit));
    EXPECT_EQ(body.SweepTestAll(Vector3f(0, -1, 0), std::numeric_limits<float>::infinity()).size(), 2u);
    EXPECT_EQ(body.SweepTestAll(Vector3f(0, 1, 0), 100).size(), 0u);
}

TEST_F(RigidbodyStepTest, InactiveObjectsKeepTheirBodyStateInTheInactiveScene)
{
    GameObject* go = Body("BoxCollider", Vector3f(0, 10, 0));
    Rigidbody& body = *BodyOf(go);
    body.SetUseGravity(false);
    body.SetVelocity(Vector3f(1, 2, 3));
    go->Activate(false);
    ASSERT_NE(body.GetActor(), nullptr);
    EXPECT_EQ(&body.GetActor()->getScene(), GetInactivePhysicsScene());
    EXPECT_EQ(body.m_DepthList, -1);
    EXPECT_EQ(body.GetVelocity(), Vector3f(1, 2, 3));
    Frames(3);
    EXPECT_EQ(ActorPosition(body), Vector3f(0, 10, 0));
    go->Activate(true);
    EXPECT_EQ(&body.GetActor()->getScene(), GetPhysicsScene());
    EXPECT_EQ(body.GetVelocity(), Vector3f(1, 2, 3));
    EXPECT_EQ(ColliderOf(go)->GetAttachedRigidbody(), &body);
    EXPECT_EQ(Frame(), 1);
    EXPECT_LT(Magnitude(ActorPosition(body) - Vector3f(0.02f, 10.04f, 0.06f)), 1e-4f);
}

TEST_F(RigidbodyStepTest, RootMotionMovesBodiesByTheRecordOverTheFrame)
{
    Rigidbody& dynamic = FreeBox(Vector3f(0, 0, 0), "Dynamic");
    Frame();
    RootMotionData motion{Vector3f(0.04f, 0, 0), Quaternionf::identity, 0, false};
    MessageData data(kMessageParamAnimatorMove, reinterpret_cast<intptr_t>(&motion));
    dynamic.GetGameObject().SendMessage(Messages::OnAnimatorMoveBuiltin, data);
    EXPECT_TRUE(motion.didApply);
    EXPECT_NEAR(dynamic.GetVelocity().x, 2, 1e-4f);
    Frame();
    EXPECT_NEAR(ActorPosition(dynamic).x, 0.04f, 1e-4f);

    Rigidbody& kinematic = FreeBox(Vector3f(5, 0, 0), "Kinematic");
    kinematic.SetIsKinematic(true);
    RootMotionData step{Vector3f(0, 0.5f, 0), Quaternionf::identity, 1, false};
    MessageData stepData(kMessageParamAnimatorMove, reinterpret_cast<intptr_t>(&step));
    kinematic.GetGameObject().SendMessage(Messages::OnAnimatorMoveBuiltin, stepData);
    Frame();
    EXPECT_NEAR(ActorPosition(kinematic).y, 0.5f, 1e-5f);

    // A frame of no time: the reciprocal is 1, nothing non-finite reaches the kit.
    m_Time->AdvanceFrameClockTo(m_Clock);
    ASSERT_EQ(m_Time->GetInverseDeltaTime(), 1.0f);
    RootMotionData still{Vector3f(0.5f, 0, 0), Quaternionf::identity, 0, false};
    MessageData stillData(kMessageParamAnimatorMove, reinterpret_cast<intptr_t>(&still));
    dynamic.GetGameObject().SendMessage(Messages::OnAnimatorMoveBuiltin, stillData);
    EXPECT_NEAR(dynamic.GetVelocity().x, 0.5f, 1e-5f);
}

TEST_F(RigidbodyStepTest, NonFiniteScriptValuesAreRefusedAndChangeNothing)
{
    Rigidbody& body = FreeBox(Vector3f(1, 2, 3));
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    LogRecorder log;
    body.SetVelocity(Vector3f(nan, 0, 0));
    body.SetAngularVelocity(Vector3f(0, inf, 0));
    body.AddForce(Vector3f(inf, 0, 0), 0);
    body.SetPosition(Vector3f(nan, 0, 0));
    body.SetRotation(Quaternionf(nan, 0, 0, 1));
    body.MovePosition(Vector3f(0, inf, 0));
    body.SetMass(inf);
    body.SetDrag(nan);
    EXPECT_EQ(log.Count("Invalid parameter because it was infinity or nan."), 8u);
    EXPECT_EQ(body.GetVelocity(), Vector3f(0, 0, 0));
    EXPECT_EQ(body.GetAngularVelocity(), Vector3f(0, 0, 0));
    EXPECT_EQ(body.GetPosition(), Vector3f(1, 2, 3));
    EXPECT_FLOAT_EQ(body.GetMass(), 1);
    EXPECT_EQ(body.GetDrag(), 0);
    Frame();
    EXPECT_EQ(body.GetVelocity(), Vector3f(0, 0, 0));
}

TEST_F(RigidbodyStepTest, AnEmptiedSceneIsRecreatedAndTheNextLevelSimulates)
{
    GameObject* first = Body("BoxCollider", Vector3f(0, 5, 0));
    Frame();
    DestroyGameObjectHierarchy(*first);
    m_Objects.clear();
    ResetPhysicsSceneIfEmpty();
    Rigidbody& next = *BodyOf(Body("BoxCollider", Vector3f(0, 5, 0), "Next"));
    EXPECT_EQ(&next.GetActor()->getScene(), GetPhysicsScene());
    Frames(5);
    EXPECT_LT(ActorPosition(next).y, 4.99f);
    EXPECT_TRUE(m_Manager->GetContactQueue().empty());
}

namespace
{
std::vector<std::string> s_LoopLog;
PlayerLoopCallbacks s_Installed;
TimeManager* s_LoopTime = nullptr;
double s_LoopClock = 0;

#define VOREL_RECORDING_SLOT(slot)                \
    void Recording##slot()                        \
    {                                             \
        s_LoopLog.push_back(#slot);               \
        s_Installed.slot();                       \
    }
VOREL_RECORDING_SLOT(PhysicsFixedStep)
VOREL_RECORDING_SLOT(PhysicsAfterFixedSteps)
VOREL_RECORDING_SLOT(PhysicsZeroTimeScaleStep)
VOREL_RECORDING_SLOT(ClothUpdate)
VOREL_RECORDING_SLOT(PhysicsBeforeFirstFixedStep)
#undef VOREL_RECORDING_SLOT
}

TEST_F(RigidbodyStepTest, ThePlayerLoopRunsTheInstalledHooksInItsOrder)
{
    // The player loop itself, with the time rows over this test's clock and every physics slot
    // wrapped by a recorder that calls what physics installed.
    PlayerLoopCallbacks& slots = GetPlayerLoopCallbacks();
    ASSERT_EQ(slots.PhysicsFixedStep, &PhysicsFixedUpdateHook);
    ASSERT_EQ(slots.PhysicsAfterFixedSteps, &PhysicsInterpolateHook);
    ASSERT_EQ(slots.PhysicsZeroTimeScaleStep, &PhysicsSimulateZeroStepHook);
    ASSERT_EQ(slots.ClothUpdate, &PhysicsClothUpdateHook);
    ASSERT_EQ(slots.PhysicsBeforeFirstFixedStep, &PhysicsRestoreRigidbodyPosesHook);
    s_Installed = slots;
    const PlayerLoopHooks savedHooks = GetPlayerLoopHooks();
    s_LoopTime = m_Time;
    s_LoopClock = 0;
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.TimeManagerUpdate = [] { s_LoopClock += 0.03 * s_LoopTime->GetTimeScale(); s_LoopTime->AdvanceFrameClockTo(s_LoopClock); };
    hooks.TimeManagerStepFixed = [] { return s_LoopTime->NextFixedStep(); };
    hooks.TimeManagerGetTimeScale = [] { return s_LoopTime->GetTimeScale(); };
    slots.PhysicsFixedStep = &RecordingPhysicsFixedStep;
    slots.PhysicsAfterFixedSteps = &RecordingPhysicsAfterFixedSteps;
    slots.PhysicsZeroTimeScaleStep = &RecordingPhysicsZeroTimeScaleStep;
    slots.ClothUpdate = &RecordingClothUpdate;
    slots.PhysicsBeforeFirstFixedStep = &RecordingPhysicsBeforeFirstFixedStep;
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);

    Rigidbody& body = *BodyOf(Body("SphereCollider", Vector3f(0, 10, 0)));
    body.SetInterpolation(Rigidbody::kInterpolate);
    s_LoopLog.clear();
    PlayerLoop(true, true);
    const std::vector<std::string> first = s_LoopLog;
    s_LoopLog.clear();
    Time::SetTimeScale(*m_Time, 0);
    PlayerLoop(true, false);
    const std::vector<std::string> paused = s_LoopLog;

    Time::SetTimeScale(*m_Time, 1);
    SetIsWorldPlaying(wasPlaying);
    slots = s_Installed;
    GetPlayerLoopHooks() = savedHooks;

    // 0.03 s of a fresh clock: the reset step and one more, then the rendered frame's cloth hook.
    EXPECT_EQ(first, (std::vector<std::string>{"PhysicsBeforeFirstFixedStep", "PhysicsFixedStep", "PhysicsFixedStep",
                                                "PhysicsAfterFixedSteps", "ClothUpdate"}));
    EXPECT_EQ(paused, (std::vector<std::string>{"PhysicsZeroTimeScaleStep", "PhysicsAfterFixedSteps"}));
    EXPECT_LT(ActorPosition(body).y, 10);
}

// The per-frame update: frames too short to update, the step split, the start delay across
// frames, the end of a non-looping cycle, the spreading of new particles over a step, inactive
// game objects, the ray budget, sub-emitter hand-over, collision messages and emission by
// distance.

#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

#include "Runtime/Objects/MessageHandler.h"

#include <cmath>

using namespace ParticlesTestSupport;

namespace
{
class ParticleUpdateTest : public ParticleSceneTest
{
};

ParticleSystem& Burst(ParticleSystem& system, int count, float time = 0.0f)
{
    system.emissionModule.rate.SetScalar(0.0f);
    system.emissionModule.burstCount = 1;
    system.emissionModule.burstTime[0] = time;
    system.emissionModule.burstParticleCount[0] = uint16_t(count);
    return system;
}
} // namespace

TEST_F(ParticleUpdateTest, AFrameTooShortUpdatesNothing)
{
    ParticleSystem& system = MakeSystem();
    system.Play();
    Frame(0.00005f);
    EXPECT_FALSE(ParticleSystem::JobsInFlight());
    EXPECT_FLOAT_EQ(system.GetTime(), 0.0f);
    EXPECT_FLOAT_EQ(system.state.pendingTime, 0.0f);
}

struct StepCase
{
    float frame;
    int steps;
    float stepLength;
    float remainder;
};

class ParticleStepSplitTest : public ParticleSceneTest, public ::testing::WithParamInterface<StepCase>
{
};

TEST_P(ParticleStepSplitTest, FramesSplitIntoEqualStepsOfAtMost30ms)
{
    const StepCase c = GetParam();
    ParticleSystem& system = MakeSystem();
    system.Play();
    Clock().delta = c.frame;
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::SyncJobs();
    EXPECT_NEAR(system.GetTime(), c.steps * c.stepLength, 1e-6f);
    EXPECT_NEAR(system.state.pendingTime, c.remainder, 1e-6f);
    ParticleSystem::EndUpdateAll();
}

INSTANTIATE_TEST_SUITE_P(Frames, ParticleStepSplitTest,
                         ::testing::Values(StepCase{0.05f, 2, 0.025f, 0.0f}, StepCase{0.03f, 1, 0.03f, 0.0f},
                                           StepCase{0.01f, 1, 0.01f, 0.0f}, StepCase{0.09f, 3, 0.03f, 0.0f}));

TEST_F(ParticleUpdateTest, ARemainderBelowAStepCarriesToTheNextFrame)
{
    ParticleSystem& system = MakeSystem();
    system.readOnlyState.speed = 0.5f;  // the step is taken from the scaled frame
    system.Play();
    Frame(0.05f);                        // 0.025 s scaled: one step
    EXPECT_NEAR(system.GetTime(), 0.025f, 1e-6f);
    system.readOnlyState.speed = 1.0f;
    system.state.pendingTime = 0.004f;   // left over
    Frame(0.01f);                        // 0.014 pending, step 0.01
    EXPECT_NEAR(system.GetTime(), 0.035f, 1e-6f);
    EXPECT_NEAR(system.state.pendingTime, 0.004f, 1e-6f);
}

TEST_F(ParticleUpdateTest, TheStartDelayIsEatenAcrossFrames)
{
    ParticleSystem& system = MakeSystem();
    system.readOnlyState.startDelay = 0.5f;
    system.emissionModule.rate.SetScalar(100.0f);
    system.Play();
    Frame(0.2f);
    Frame(0.2f);
    EXPECT_EQ(system.GetParticleCount(), 0);
    EXPECT_FLOAT_EQ(system.GetTime(), 0.0f);
    EXPECT_NEAR(system.state.remainingDelay, 0.1f, 1e-6f);
    Frame(0.2f);
    // 0.1 s of the frame is left after the delay: whole steps of 0.2 / 7 s, the rest pending.
    EXPECT_FLOAT_EQ(system.state.remainingDelay, 0.0f);
    EXPECT_NEAR(system.GetTime() + system.state.pendingTime, 0.1f, 1e-5f);
    EXPECT_NEAR(system.GetTime(), 3.0f * 0.2f / 7.0f, 1e-5f);
    EXPECT_NEAR(system.GetParticleCount(), 100.0f * system.GetTime(), 1.0f);
}

TEST_F(ParticleUpdateTest, ANonLoopingSystemStopsEmittingAtItsEndAndLeavesWhenEmpty)
{
    ParticleSystem& system = MakeSystem();
    system.readOnlyState.looping = false;
    system.readOnlyState.lengthInSec = 1.0f;
    system.initialModule.startLifetime.SetScalar(0.5f);
    system.Play();
    Frames(63, 1.0f / 64.0f);
    EXPECT_FALSE(system.state.emissionStopped);
    const int before = system.GetParticleCount();
    Frame(1.0f / 64.0f);
    EXPECT_FLOAT_EQ(system.GetTime(), 1.0f);
    EXPECT_TRUE(system.state.emissionStopped);
    EXPECT_TRUE(system.state.restartPending);
    EXPECT_LE(system.GetParticleCount(), before);  // the last step emitted nothing
    int frames = 0;
    while (system.GetParticleCount() > 0 && frames < 100)
    {
        EXPECT_TRUE(system.IsInUpdateList());
        Frame(1.0f / 64.0f);
        ++frames;
    }
    EXPECT_EQ(system.GetParticleCount(), 0);
    EXPECT_NEAR(frames, 26, 1);  // the last particle, born at 0.9 s, lives 0.5 s
    EXPECT_FALSE(system.IsInUpdateList());
    EXPECT_TRUE(system.IsStopped());
}

TEST_F(ParticleUpdateTest, RateParticlesAreSpreadOverTheStepAndBurstsAreNot)
{
    ParticleSystem& system = MakeSystem();
    system.emissionModule.rate.SetScalar(0.0f);
    system.Play();
    Frame(0.01f);
    ASSERT_EQ(system.GetParticleCount(), 0);
    // Ten rate particles and two burst particles in one step, e = (0.1, 0).
    ParticleSystemParticles& storage = system.GetParticlesStorage();
    system.state.emissionState[0] = 0.1f;
    system.state.emissionState[1] = 0.0f;
    const float h = 0.02f;
    system.EmitIntoStorage(storage, system.GetTime(), h, 10, 12, 0);
    ASSERT_EQ(system.GetParticleCount(), 12);
    for (size_t k = 0; k < 12; ++k)
    {
        const float age = storage.startLifetime[k] - storage.lifetime[k];
        const float expected = k < 10 ? float(k) * 0.1f * h : 0.0f;
        EXPECT_NEAR(age, expected, 1e-6f) << k;
        EXPECT_NEAR(storage.position[k].z, expected, 1e-5f) << k;  // speed 1 along +z
    }
}

TEST_F(ParticleUpdateTest, AnInactiveSystemLeavesTheListAndTheNextOneStillUpdates)
{
    ParticleSystem& first = MakeSystem("First");
    ParticleSystem& second = MakeSystem("Second");
    ParticleSystem& third = MakeSystem("Third");
    first.Play();
    second.Play();
    third.Play();
    Frame(0.02f);
    second.GetGameObject().Activate(false);  // deactivation takes it out at once
    ASSERT_FALSE(second.IsInUpdateList());
    second.AddToUpdateList();
    // Inactive but listed: dropped at the next frame's start, and the system that moves into its
    // place is still updated in that frame.
    const float before = third.GetTime();
    Frame(0.02f);
    EXPECT_FALSE(second.IsInUpdateList());
    EXPECT_NEAR(third.GetTime(), before + 0.02f, 1e-6f);
    EXPECT_TRUE(second.IsPlaying());
}

TEST_F(ParticleUpdateTest, TheRayBudgetIsSharedAmongWorldCollisionSystems)
{
    UseWorkers(0);
    Clock().budget = 150;
    auto worldSystem = [&](const char* name, int quality, int particles) -> ParticleSystem& {
        ParticleSystem& system = MakeSystem(name);
        system.emissionModule.rate.SetScalar(0.0f);
        system.initialModule.startLifetime.SetScalar(100.0f);
        system.collisionModule.SetEnabled(true);
        system.collisionModule.type = kCollisionWorld;
        system.collisionModule.quality = quality;
        system.Emit(particles);
        return system;
    };
    ParticleSystem& a = worldSystem("A", 1, 100);
    ParticleSystem& b = worldSystem("B", 1, 100);
    ParticleSystem& direct = worldSystem("Direct", 0, 40);
    ParticleSystem& plain = MakeSystem("Plain");
    plain.Play();
    Frame(0.02f);
    EXPECT_EQ(a.rayBudget, 75);
    EXPECT_EQ(b.rayBudget, 75);
    EXPECT_EQ(direct.rayBudget, 40);
    EXPECT_EQ(plain.rayBudget, 0);

    ParticleSystem& rare = worldSystem("Rare", 2, 10);
    int frames = 0;
    for (int i = 0; i < 20; ++i)
    {
        Frame(0.02f);
        frames += rare.rayBudget > 0 ? 1 : 0;
    }
    EXPECT_EQ(frames, 4);
}

TEST_F(ParticleUpdateTest, DeathSubEmittersEmitWhereTheParentsDiedAlongTheirVelocity)
{
    UseWorkers(8);
    ParticleSystem& parent = Burst(MakeSystem("Parent"), 3);
    parent.initialModule.startLifetime.SetScalar(0.1f);
    parent.initialModule.startSpeed.SetScalar(2.0f);
    ParticleSystem& child = Burst(MakeSystem("Child"), 5);
    child.initialModule.startSpeed.SetScalar(1.0f);
    child.initialModule.startLifetime.SetScalar(10.0f);
    child.SetSimulationSpace(1);
    parent.SetSimulationSpace(1);
    parent.GetTransformPtr()->SetPosition(Vector3f(0.0f, 3.0f, 0.0f));
    parent.subModule.SetEnabled(true);
    parent.subModule.references[4] = PPtr<ParticleSystem>(&child);
    parent.Play();
    Frame(0.02f);
    child.Play();  // a sub-emitter is never started by Play once a parent took it
    EXPECT_FALSE(child.IsPlaying());
    EXPECT_TRUE(child.state.isSubEmitter);
    int frames = 0;
    while (parent.GetParticleCount() > 0 && frames < 20)
    {
        EXPECT_EQ(child.GetParticleCount(), 0);
        Frame(0.02f);
        ++frames;
    }
    EXPECT_EQ(parent.GetParticleCount(), 0);
    // The frame in which the parents died emitted 5 for each at its finish.
    ASSERT_EQ(child.GetParticleCount(), 15);
    const ParticleSystemParticles& p = child.GetParticlesStorage();
    for (size_t i = 0; i < p.GetCount(); ++i)
    {
        EXPECT_NEAR(p.position[i].x, 0.0f, 1e-4f);
        EXPECT_NEAR(p.position[i].y, 3.0f, 1e-4f);
        EXPECT_NEAR(p.position[i].z, 0.22f, 0.03f);  // where the parent died
        EXPECT_NEAR(p.velocity[i].z, 1.0f, 1e-4f);  // along the parent's direction
    }
    EXPECT_TRUE(child.IsInUpdateList());
}

TEST_F(ParticleUpdateTest, RequestsBeyondThePendingCapacityAreDropped)
{
    UseWorkers(8);
    ParticleSystem& parent = MakeSystem("Parent");
    parent.emissionModule.rate.SetScalar(0.0f);
    parent.initialModule.startLifetime.SetScalar(0.01f);
    parent.SetMaxParticles(5000);
    ParticleSystem& child = Burst(MakeSystem("Child"), 1);
    child.initialModule.startLifetime.SetScalar(10.0f);
    child.SetMaxParticles(5000);
    parent.subModule.SetEnabled(true);
    parent.subModule.references[4] = PPtr<ParticleSystem>(&child);
    parent.Emit(2000);
    Frame(0.02f);  // all 2000 die on the job; the pending list holds 1024
    EXPECT_EQ(parent.GetParticleCount(), 0);
    EXPECT_EQ(child.GetParticleCount(), 1024);
}

TEST_F(ParticleUpdateTest, ADistanceSystemKeepsEmittingWhileItsEmitterMoves)
{
    ParticleSystem& system = MakeSystem();
    system.SetSimulationSpace(1);
    system.emissionModule.type = EmissionTypeDistance;
    system.emissionModule.rate.SetScalar(10.0f);  // per unit moved
    system.Play();
    Frame(0.02f);
    Transform& transform = *system.GetTransformPtr();
    for (int i = 1; i <= 10; ++i)
    {
        if (i == 6)
            system.Stop();
        transform.SetPosition(Vector3f(0.1f * float(i), 0.0f, 0.0f));
        Frame(0.02f);
    }
    EXPECT_TRUE(system.state.emissionStopped);
    EXPECT_NEAR(system.GetParticleCount(), 10, 1);
    const int moved = system.GetParticleCount();
    Frames(5, 0.02f);
    EXPECT_EQ(system.GetParticleCount(), moved);
}

namespace
{
std::vector<std::pair<int, int>>& CollisionMessages()
{
    static std::vector<std::pair<int, int>> messages;
    return messages;
}
} // namespace

TEST_F(ParticleUpdateTest, CollisionEventsBecomeMessagesOncePerReceiverRun)
{
    ParticleSystem& system = MakeSystem();
    system.collisionModule.SetEnabled(false);
    system.collisionModule.collisionMessages = true;
    system.Play();
    GameObject* receiverA = CreateGameObjectWithComponents("ReceiverA", {"Transform"});
    GameObject* receiverB = CreateGameObjectWithComponents("ReceiverB", {"Transform"});
    gameObjects.push_back(receiverA->GetInstanceID());
    gameObjects.push_back(receiverB->GetInstanceID());
    const int idA = receiverA->GetComponentPtrAtIndex(0)->GetInstanceID();
    const int idB = receiverB->GetComponentPtrAtIndex(0)->GetInstanceID();
    CollisionEventBuffers& events = system.GetParticlesStorage().collisionEvents;
    for (int receiver : {idA, idA, idA, idB})
        events.AddEvent(CollisionEventRecord{Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, -1, 0), 7, receiver});
    EXPECT_EQ(system.GetSafeCollisionEventSize(), 0);
    CollisionMessages().clear();
    ScopedCollisionListener listener([](GameObject& to, GameObject& other) {
        CollisionMessages().push_back({to.GetInstanceID(), other.GetInstanceID()});
    });
    Frame(0.02f);
    EXPECT_EQ(system.GetSafeCollisionEventSize(), 4);
    const int own = system.GetGameObject().GetInstanceID();
    const std::vector<std::pair<int, int>> expected = {{own, receiverA->GetInstanceID()},
                                                       {receiverA->GetInstanceID(), own},
                                                       {own, receiverB->GetInstanceID()},
                                                       {receiverB->GetInstanceID(), own}};
    EXPECT_EQ(CollisionMessages(), expected);
    ParticleCollisionEvent out[4];
    EXPECT_EQ(system.GetCollisionEvents(receiverA->GetInstanceID(), out, 4), 3);
    Frame(0.02f);  // the next swap empties the readable buffer
    EXPECT_EQ(system.GetSafeCollisionEventSize(), 0);
}

namespace
{
int s_DoomedReceiver = 0;
}

TEST_F(ParticleUpdateTest, AHandlerThatDestroysAReceiverSkipsItsMessages)
{
    ParticleSystem& system = MakeSystem();
    system.collisionModule.collisionMessages = true;
    system.Play();
    GameObject* receiverA = CreateGameObjectWithComponents("ReceiverA", {"Transform"});
    GameObject* receiverB = CreateGameObjectWithComponents("ReceiverB", {"Transform"});
    gameObjects.push_back(receiverA->GetInstanceID());
    gameObjects.push_back(receiverB->GetInstanceID());
    s_DoomedReceiver = receiverB->GetInstanceID();
    CollisionEventBuffers& events = system.GetParticlesStorage().collisionEvents;
    for (GameObject* receiver : {receiverA, receiverB})
        events.AddEvent(CollisionEventRecord{Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, -1, 0), 7,
                                             receiver->GetComponentPtrAtIndex(0)->GetInstanceID()});
    CollisionMessages().clear();
    // The first message destroys receiver B: its pair is skipped, nothing reads freed memory.
    ScopedCollisionListener listener([](GameObject& to, GameObject& other) {
        CollisionMessages().push_back({to.GetInstanceID(), other.GetInstanceID()});
        if (GameObject* doomed = InstanceIDToObjectOfClass<GameObject>(s_DoomedReceiver))
            DestroyGameObjectHierarchy(*doomed);
    });
    Frame(0.02f);
    ASSERT_EQ(CollisionMessages().size(), 2u);
    for (const std::pair<int, int>& message : CollisionMessages())
    {
        EXPECT_NE(message.first, s_DoomedReceiver);
        EXPECT_NE(message.second, s_DoomedReceiver);
    }
}

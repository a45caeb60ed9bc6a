// The particle system's life cycle: play with a start delay, stop and restart, pause and resume,
// simulate with and without restart, prewarm, emission on request, particle access, the
// simulation space, and culling of invisible systems against a twin that ran all along.

#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

#include <cmath>
#include <climits>
#include <limits>

using namespace ParticlesTestSupport;

namespace
{
// A frame of 1/64 s: one step, exact in binary, so the times below add up exactly.
const float kDt = 1.0f / 64.0f;

class ParticleLifeTest : public ParticleSceneTest
{
};

float OldestAge(const ParticleSystem& system)
{
    const ParticleSystemParticles& p = system.GetParticlesStorage();
    float oldest = 0.0f;
    for (size_t i = 0; i < p.GetCount(); ++i)
        oldest = std::max(oldest, p.startLifetime[i] - p.lifetime[i]);
    return oldest;
}

ParticleSystemParticle Record(float lifetime, float startLifetime, float size = 1.0f)
{
    ParticleSystemParticle r = {};
    r.lifetime = lifetime;
    r.startLifetime = startLifetime;
    r.size = size;
    r.color = ColorRGBA32{255, 255, 255, 255};
    return r;
}
} // namespace

TEST_F(ParticleLifeTest, PlayWaitsForTheStartDelayThenStartsTheCycleAtZero)
{
    ParticleSystem& system = MakeSystem();
    system.readOnlyState.startDelay = 2.0f;
    system.Play();
    Frames(128, kDt);  // 2 s
    EXPECT_EQ(system.GetParticleCount(), 0);
    EXPECT_FLOAT_EQ(system.GetTime(), 0.0f);
    EXPECT_FLOAT_EQ(system.state.remainingDelay, 0.0f);
    Frames(8, kDt);  // 0.125 s of the cycle
    EXPECT_FLOAT_EQ(system.GetTime(), 0.125f);
    EXPECT_EQ(system.GetParticleCount(), 1);
}

TEST_F(ParticleLifeTest, StopThenPlayRestartsAtZeroAndOldParticlesLive)
{
    ParticleSystem& system = MakeSystem();
    system.Play();
    Frames(64, kDt);
    const int before = system.GetParticleCount();
    ASSERT_EQ(before, 10);
    const float oldest = OldestAge(system);
    system.Stop();
    Frames(16, kDt);
    EXPECT_EQ(system.GetParticleCount(), before);  // nothing new, nothing dead
    EXPECT_TRUE(system.IsPlaying());
    system.Play();
    EXPECT_FLOAT_EQ(system.GetTime(), 0.0f);
    Frames(16, kDt);
    EXPECT_EQ(system.GetParticleCount(), before + 2);
    EXPECT_FLOAT_EQ(OldestAge(system), oldest + 0.5f);
}

TEST_F(ParticleLifeTest, PauseThenPlayResumesWithoutTheDelay)
{
    ParticleSystem& system = MakeSystem();
    system.readOnlyState.startDelay = 0.25f;
    system.Play();
    Frames(32, kDt);  // 0.25 delay, then 0.25 of the cycle
    const float time = system.GetTime();
    EXPECT_FLOAT_EQ(time, 0.25f);
    system.Pause();
    EXPECT_TRUE(system.IsPaused());
    EXPECT_FALSE(system.IsInUpdateList());
    Frames(10, kDt);
    EXPECT_FLOAT_EQ(system.GetTime(), time);
    system.Play();
    Frames(1, kDt);
    EXPECT_FLOAT_EQ(system.GetTime(), time + kDt);
}

TEST_F(ParticleLifeTest, SimulateWithRestartShowsTheStateOfARunAndPauses)
{
    ParticleSystem& system = MakeSystem();
    system.readOnlyState.lengthInSec = 5.0f;
    system.Simulate(3.0f, true);
    EXPECT_NEAR(system.GetParticleCount(), 30, 1);
    EXPECT_TRUE(system.IsPaused());
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_FALSE(system.IsInUpdateList());
    // A twin that ran 3 s in frames of the fixed step.
    ParticleSystem& twin = MakeSystem("Twin");
    twin.Play();
    Frames(150, 0.02f);
    EXPECT_NEAR(system.GetParticleCount(), twin.GetParticleCount(), 1);
    EXPECT_NEAR(OldestAge(system), OldestAge(twin), 0.021f);
}

TEST_F(ParticleLifeTest, SimulateEatsTheStartDelayFirst)
{
    ParticleSystem& system = MakeSystem();
    system.readOnlyState.startDelay = 2.0f;
    system.Simulate(1.0f, true);
    EXPECT_NEAR(system.state.remainingDelay, 1.0f, 1e-5f);
    EXPECT_EQ(system.GetParticleCount(), 0);
    system.Simulate(1.5f, false);
    EXPECT_FLOAT_EQ(system.state.remainingDelay, 0.0f);
    EXPECT_NEAR(system.GetParticleCount(), 5, 1);
    EXPECT_TRUE(system.IsPaused());

    ParticleSystem& delayed = MakeSystem("Delayed");
    delayed.readOnlyState.startDelay = 1.0f;
    delayed.Simulate(1.5f, true);
    EXPECT_NEAR(delayed.GetParticleCount(), 5, 1);
    EXPECT_TRUE(delayed.IsPaused());
    EXPECT_FALSE(delayed.IsPlaying());
}

TEST_F(ParticleLifeTest, SimulateBeyondTheLastParticleEndsStoppedAndEmpty)
{
    ParticleSystem& finite = MakeSystem();
    finite.readOnlyState.looping = false;
    finite.readOnlyState.lengthInSec = 1.0f;
    finite.initialModule.startLifetime.SetScalar(1.0f);
    {
        LogCatcher log;
        finite.Simulate(3.0f, true);
        EXPECT_TRUE(log.Entries().empty());
    }
    EXPECT_TRUE(finite.IsStopped());
    EXPECT_EQ(finite.GetParticleCount(), 0);

    ParticleSystem& huge = MakeSystem("Huge");
    huge.initialModule.startLifetime.SetScalar(100000.0f);
    LogCatcher log;
    huge.Simulate(1e7f, true);
    ASSERT_EQ(log.Count(kLogTypeError), 1);
    EXPECT_EQ(log.Entries()[0].message,
              "Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.");
    EXPECT_TRUE(huge.IsStopped());
    EXPECT_EQ(huge.GetParticleCount(), 0);
}

TEST_F(ParticleLifeTest, EmitOnAStoppedSystemSimulatesThenStops)
{
    ParticleSystem& system = MakeSystem();
    system.initialModule.startLifetime.SetScalar(0.5f);
    system.GetTransformPtr()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    system.Emit(10);
    ASSERT_EQ(system.GetParticleCount(), 10);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(system.GetParticlesStorage().position[i], Vector3f(0.0f, 0.0f, 0.0f));  // the emitter, local space
    EXPECT_TRUE(system.IsInUpdateList());
    Frames(10, 0.02f);
    EXPECT_EQ(system.GetParticleCount(), 10);  // no rate emission
    EXPECT_NEAR(system.GetParticlesStorage().position[0].z, 0.2f, 1e-4f);
    Frames(20, 0.02f);
    EXPECT_EQ(system.GetParticleCount(), 0);
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_FALSE(system.IsInUpdateList());
}

TEST_F(ParticleLifeTest, EmitCountsAreBoundedByTheMaximum)
{
    ParticleSystem& system = MakeSystem();
    system.SetMaxParticles(50);
    system.Emit(20);
    system.Emit(100);
    EXPECT_EQ(system.GetParticleCount(), 50);
    system.Emit(0);
    system.Emit(-5);
    system.Emit(INT_MAX);
    EXPECT_EQ(system.GetParticleCount(), 50);
    system.SetMaxParticles(-1);
    EXPECT_EQ(system.GetMaxParticles(), 0);
    system.SetMaxParticles(INT_MAX);
    system.Clear();
    system.Emit(3);
    EXPECT_EQ(system.GetParticleCount(), 3);
}

TEST_F(ParticleLifeTest, EmitParticleClampsTheLifetimeAndDropsDeadOnes)
{
    ParticleSystem& system = MakeSystem();
    ParticleSystemParticle record = Record(5.0f, 2.0f, 3.0f);
    system.EmitParticle(record);
    EXPECT_FLOAT_EQ(record.lifetime, 2.0f);
    ASSERT_EQ(system.GetParticleCount(), 1);
    EXPECT_FLOAT_EQ(system.GetParticlesStorage().lifetime[0], 2.0f);
    EXPECT_FLOAT_EQ(system.state.largestSize, 3.0f);
    ParticleSystemParticle dead = Record(0.0f, 2.0f);
    system.EmitParticle(dead);
    EXPECT_EQ(system.GetParticleCount(), 1);
}

TEST_F(ParticleLifeTest, SetParticlesKillsNegativeLifetimesAndGetParticlesCopiesWhatFits)
{
    ParticleSystem& system = MakeSystem();
    ParticleSystemParticle records[3] = {Record(1.0f, 2.0f), Record(-1.0f, 2.0f), Record(0.0f, 2.0f)};
    system.SetParticles(records, 3);
    EXPECT_EQ(system.GetParticleCount(), 2);
    EXPECT_TRUE(system.state.closedFormSpoiled);

    system.Emit(8);
    ASSERT_EQ(system.GetParticleCount(), 10);
    ParticleSystemParticle out[3];
    EXPECT_EQ(system.GetParticles(out, 3), 3);
    EXPECT_EQ(system.GetParticles(out, 0), 0);
}

TEST_F(ParticleLifeTest, SetParticlesFiresDeathSubEmittersOfRemovedParticles)
{
    ParticleSystem& parent = MakeSystem("Parent");
    ParticleSystem& child = MakeSystem("Child");
    child.emissionModule.rate.SetScalar(0.0f);
    child.emissionModule.burstCount = 1;
    child.emissionModule.burstTime[0] = 0.0f;
    child.emissionModule.burstParticleCount[0] = 5;
    parent.subModule.SetEnabled(true);
    parent.subModule.references[4] = PPtr<ParticleSystem>(&child);
    parent.Play();
    Frame(0.02f);  // takes the snapshots; jobs finished
    ParticleSystemParticle records[2] = {Record(1.0f, 2.0f), Record(-1.0f, 2.0f)};
    records[1].position = Vector3f(0.0f, 1.0f, 0.0f);
    parent.SetParticles(records, 2);
    EXPECT_EQ(parent.GetParticleCount(), 1);
    EXPECT_EQ(child.GetParticleCount() + int(child.GetStagingParticles().GetCount()), 5);
}

TEST_F(ParticleLifeTest, PrewarmStartsAsIfOneCycleRan)
{
    ParticleSystem& ran = MakeSystem("Ran");
    ran.readOnlyState.lengthInSec = 2.0f;
    ran.initialModule.startLifetime.SetScalar(1.5f);
    ran.Play();
    Frames(100, 0.02f);
    ParticleSystem& warm = MakeSystem("Warm");
    warm.readOnlyState.lengthInSec = 2.0f;
    warm.readOnlyState.prewarm = true;
    warm.initialModule.startLifetime.SetScalar(1.5f);
    warm.Play();
    EXPECT_TRUE(warm.IsPlaying());
    EXPECT_TRUE(warm.IsInUpdateList());
    EXPECT_NEAR(warm.GetParticleCount(), ran.GetParticleCount(), 1);
    EXPECT_NEAR(OldestAge(warm), OldestAge(ran), 0.1f);
}

TEST_F(ParticleLifeTest, SimulationSpaceIsStoredAsMoveWithTransform)
{
    ParticleSystem& system = MakeSystem();
    system.SetSimulationSpace(1);
    EXPECT_FALSE(system.readOnlyState.moveWithTransform);
    EXPECT_EQ(system.GetSimulationSpace(), 1);
    system.SetSimulationSpace(5);
    EXPECT_EQ(system.GetSimulationSpace(), 1);
    system.SetSimulationSpace(0);
    EXPECT_TRUE(system.readOnlyState.moveWithTransform);
}

TEST_F(ParticleLifeTest, SimulateWithoutRestartRefusesEndlessTimes)
{
    ParticleSystem& system = MakeSystem();
    system.Play();
    Frames(10, 0.02f);
    const int before = system.GetParticleCount();
    system.Simulate(std::numeric_limits<float>::quiet_NaN(), false);
    system.Simulate(std::numeric_limits<float>::infinity(), false);
    EXPECT_EQ(system.GetParticleCount(), before);
    // A long span only advances the cycle; the last lifetime and cycle are simulated.
    system.Simulate(1e9f, false);
    EXPECT_TRUE(std::isfinite(system.GetTime()));
    EXPECT_GE(system.GetTime(), 0.0f);
    EXPECT_LE(system.GetTime(), system.GetDuration());
    EXPECT_NEAR(system.GetParticleCount(), 50, 1);
    EXPECT_GT(system.state.completedCycles, 1000);
}

TEST_F(ParticleLifeTest, SubEmitterCyclesPrewarmWithoutEndlessRecursion)
{
    ParticleSystem& a = MakeSystem("A");
    ParticleSystem& b = MakeSystem("B");
    a.subModule.SetEnabled(true);
    b.subModule.SetEnabled(true);
    a.subModule.references[0] = PPtr<ParticleSystem>(&b);
    b.subModule.references[0] = PPtr<ParticleSystem>(&a);
    a.readOnlyState.prewarm = true;
    a.Play();
    // The prewarm's steps took A's snapshots: B is marked before it ever played.
    EXPECT_TRUE(b.state.isSubEmitter);
    EXPECT_TRUE(b.state.emissionStopped);
    EXPECT_EQ(a.GetParticleCount(), 50);  // A's own cycle of 5 s at 10 per second
    const float bTime = b.GetTime();
    const int bCount = b.GetParticleCount();
    b.Play();  // a marked system: the Play starts nothing
    EXPECT_TRUE(b.state.emissionStopped);
    EXPECT_FLOAT_EQ(b.GetTime(), bTime);
    EXPECT_EQ(b.GetParticleCount(), bCount);

    // A's births reach B; once B holds particles it updates and takes its snapshot of A, which
    // marks A. The frames complete, each in a bounded number of steps.
    int frames = 0;
    while (frames < 50 && !(a.state.isSubEmitter && b.GetParticleCount() > 0))
    {
        Frame(0.02f);
        ++frames;
    }
    ASSERT_LT(frames, 50) << "A was never marked";
    EXPECT_TRUE(a.state.isSubEmitter);
    EXPECT_TRUE(a.state.emissionStopped);
    EXPECT_TRUE(b.state.isSubEmitter);
    EXPECT_TRUE(b.state.emissionStopped);
    // B's emission was stopped before its first Play and never restarted: what it holds came
    // through A's birth requests.
    EXPECT_GT(b.GetParticleCount(), 0);
    // Marked, A's second Play starts nothing either, and further frames keep both marks.
    const float aTime = a.GetTime();
    a.Play();
    EXPECT_TRUE(a.state.emissionStopped);
    EXPECT_FLOAT_EQ(a.GetTime(), aTime);
    Frames(5, 0.02f);
    EXPECT_TRUE(a.state.isSubEmitter && a.state.emissionStopped);
    EXPECT_TRUE(b.state.isSubEmitter && b.state.emissionStopped);
}

TEST_F(ParticleLifeTest, SettersThatChangeTheFastForwardSpoilTheClosedForm)
{
    struct Setter
    {
        const char* name;
        void (*apply)(ParticleSystem&);
        bool spoils;
    };
    const Setter setters[] = {
        {"emissionRate", [](ParticleSystem& s) { s.SetEmissionRate(3.0f); }, true},
        {"startSpeed", [](ParticleSystem& s) { s.SetStartSpeed(3.0f); }, true},
        {"startLifetime", [](ParticleSystem& s) { s.SetStartLifetime(3.0f); }, true},
        {"gravityModifier", [](ParticleSystem& s) { s.SetGravityModifier(1.0f); }, true},
        {"enableEmission", [](ParticleSystem& s) { s.SetEnableEmission(true); }, true},
        {"startSize", [](ParticleSystem& s) { s.SetStartSize(3.0f); }, false},
        {"startRotation", [](ParticleSystem& s) { s.SetStartRotation(3.0f); }, false},
    };
    for (const Setter& setter : setters)
    {
        ParticleSystem& system = MakeSystem(setter.name);
        ASSERT_TRUE(system.CanUseClosedForm()) << setter.name;
        setter.apply(system);
        EXPECT_EQ(system.state.closedFormSpoiled, setter.spoils) << setter.name;
        system.Play();  // a restart clears the mark
        EXPECT_FALSE(system.state.closedFormSpoiled) << setter.name;
    }
}

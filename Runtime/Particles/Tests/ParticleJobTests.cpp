// The update on worker jobs: many systems (cone shape, gravity, birth and death sub-emitters)
// give bit-identical particles with 0 and with 8 workers, and every main-thread entry waits for
// the frame's jobs, so a system is seen either before or after its update, never in between.

#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

#include "Runtime/Objects/MessageHandler.h"

#if VOREL_WITH_SCRIPTING_RUNTIME
#include "Runtime/Particles/ParticleSystemRenderer.h"
#endif

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

using namespace ParticlesTestSupport;

namespace
{
Vector3f SceneGravity() { return Vector3f(0.0f, -9.81f, 0.0f); }

// A gravity the main thread sets like a LateUpdate script setting the physics gravity (a plain
// value, as the physics manager keeps it), and who asked for it.
Vector3f s_ScriptGravity(0.0f, -9.81f, 0.0f);
std::thread::id s_MainThread;
std::atomic<int> s_GravityAsked{0};
std::atomic<int> s_GravityAskedOffMain{0};
Vector3f ScriptGravity()
{
    ++s_GravityAsked;
    if (std::this_thread::get_id() != s_MainThread)
        ++s_GravityAskedOffMain;
    return s_ScriptGravity;
}

// FNV-1a over the bits of every position, velocity and lifetime.
uint64_t Checksum(const ParticleSystem& system)
{
    const ParticleSystemParticles& p = system.GetParticlesStorage();
    uint64_t hash = 1469598103934665603ull;
    auto add = [&hash](const void* data, size_t bytes) {
        const unsigned char* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < bytes; ++i)
            hash = (hash ^ b[i]) * 1099511628211ull;
    };
    const size_t n = p.GetCount();
    add(&n, sizeof(n));
    add(p.position.data(), n * sizeof(Vector3f));
    add(p.velocity.data(), n * sizeof(Vector3f));
    add(p.lifetime.data(), n * sizeof(float));
    return hash;
}

class ParticleJobTest : public ParticleSceneTest, public ::testing::WithParamInterface<int>
{
protected:
    void TearDown() override
    {
        SetParticleGravityQuery(nullptr);
        ParticleSceneTest::TearDown();
    }

    // count systems of up to 1,000 particles; every fourth one is a birth or death sub-emitter of
    // the others, every second one simulates in world space.
    std::vector<ParticleSystem*> MakeScene(int count)
    {
        std::vector<ParticleSystem*> systems;
        for (int i = 0; i < count; ++i)
        {
            ParticleSystem& system = MakeSystem("Scene");
            system.readOnlyState.randomSeed = uint32_t(100 + i);
            system.initialModule.ResetSeed(system.readOnlyState);
            system.shapeModule.ResetSeed(system.readOnlyState);
            system.initialModule.startLifetime.SetScalar(2.0f);
            system.initialModule.gravityModifier = 0.5f;
            system.SetMaxParticles(1000);
            system.emissionModule.rate.SetScalar(500.0f);
            system.shapeModule.SetEnabled(true);
            system.shapeModule.type = kShapeConeBase;
            system.shapeModule.angle = 25.0f;
            system.shapeModule.radius = 1.0f;
            system.GetTransformPtr()->SetPosition(Vector3f(float(i), 0.0f, 0.0f));
            if (i % 2 == 1)
                system.SetSimulationSpace(1);
            systems.push_back(&system);
        }
        for (int i = 0; i < count; ++i)
        {
            if (i % 4 == 3)
            {
                systems[size_t(i)]->emissionModule.rate.SetScalar(20.0f);
                systems[size_t(i)]->initialModule.startLifetime.SetScalar(0.5f);
                continue;
            }
            ParticleSystem& system = *systems[size_t(i)];
            system.subModule.SetEnabled(true);
            system.subModule.references[0] = PPtr<ParticleSystem>(systems[size_t((i | 3) % count)]);
            system.subModule.references[4] = PPtr<ParticleSystem>(systems[size_t(((i + 4) | 3) % count)]);
        }
        for (ParticleSystem* system : systems)
            system->Play();
        return systems;
    }
};
} // namespace

TEST_F(ParticleJobTest, ZeroAndEightWorkersGiveBitIdenticalParticles)
{
    SetParticleGravityQuery(&SceneGravity);
    std::vector<uint64_t> runs[2];
    for (int run = 0; run < 2; ++run)
    {
        UseWorkers(run == 0 ? 0 : 8);
        std::vector<ParticleSystem*> systems = MakeScene(64);
        Frames(300, 1.0f / 60.0f);
        size_t total = 0;
        for (ParticleSystem* system : systems)
        {
            runs[run].push_back(Checksum(*system));
            total += system->GetParticlesStorage().GetCount();
        }
        EXPECT_GT(total, 30000u);
        for (ParticleSystem* system : systems)
            DestroySystem(*system);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(ParticleJobTest, MainThreadEntriesWaitForTheJobs)
{
    UseWorkers(8);
    std::vector<ParticleSystem*> systems = MakeScene(100);
    ParticleSystem& spare = MakeSystem("Spare");
    ParticleSystem& doomed = MakeSystem("Doomed");
    spare.Play();
    doomed.Play();
    Frames(3, 1.0f / 60.0f);

    // Each entry is called while the frame's jobs run; afterwards every system shows the state
    // after its update (nothing changes it once the jobs are done).
    std::vector<std::function<void()>> entries = {
        [&] { spare.GetGameObject().Activate(false); },
        [&] { DestroySystem(doomed); },
        [&] {
            MessageData data;
            SendMessageToObject(*systems[0], Messages::OnDidModifyMesh, data);
        },
        [&] { ParticleSystem::SyncJobs(); },
    };
#if VOREL_WITH_SCRIPTING_RUNTIME
    // The renderer's bounds and visibility hooks.
    ParticleSystemRenderer& renderer = *static_cast<ParticleSystemRenderer*>(
        systems[1]->GetGameObject().QueryComponentExactClass(ClassID::ParticleSystemRenderer));
    entries.push_back([&] { renderer.UpdateLocalAABB(); });
    entries.push_back([&] { renderer.BecameInvisible(); });
    entries.push_back([&] { renderer.BecameVisible(); });
    entries.push_back([&] { renderer.UpdateTransformInfo(); });
#endif
    for (const std::function<void()>& entry : entries)
    {
        Clock().delta = 1.0f / 60.0f;
        ParticleSystem::BeginUpdateAll();
        entry();
        EXPECT_FALSE(ParticleSystem::JobsInFlight());
        std::vector<uint64_t> seen;
        for (ParticleSystem* system : systems)
            seen.push_back(Checksum(*system));
        ParticleSystem::SyncJobs();
        for (size_t i = 0; i < systems.size(); ++i)
            EXPECT_EQ(seen[i], Checksum(*systems[i])) << i;
        ParticleSystem::EndUpdateAll();
    }
}

// The gravity is set on the main thread every frame while the jobs run (the thread-sanitizer
// stage sees any job that reads it): the frame asks for it once, on the main thread, and every
// particle falls by the gravity of the frame's start.
TEST_F(ParticleJobTest, GravitySetWhileTheJobsRunIsReadOnceOnTheMainThread)
{
    s_MainThread = std::this_thread::get_id();
    s_ScriptGravity = Vector3f(0.0f, -9.81f, 0.0f);
    SetParticleGravityQuery(&ScriptGravity);
    UseWorkers(8);
    std::vector<ParticleSystem*> systems = MakeScene(32);
    // One local-space system without other forces: a particle's velocity gains the frame's
    // gravity x 0.5 x dt.
    ParticleSystem& probe = *systems[0];
    probe.subModule.SetEnabled(false);
    probe.shapeModule.SetEnabled(false);
    probe.emissionModule.rate.SetScalar(0.0f);
    probe.initialModule.startSpeed.SetScalar(0.0f);
    probe.initialModule.startLifetime.SetScalar(100.0f);
    probe.Emit(1);
    const float dt = 1.0f / 60.0f;
    Frames(1, dt);
    s_GravityAsked = s_GravityAskedOffMain = 0;
    for (int frame = 0; frame < 60; ++frame)
    {
        const Vector3f atStart = s_ScriptGravity;
        const float before = probe.GetParticlesStorage().velocity[0].y;
        Clock().delta = dt;
        Clock().now += dt;
        ParticleSystem::BeginUpdateAll();
        s_ScriptGravity = Vector3f(0.0f, -9.81f - 0.25f * float(frame + 1), 0.0f);
        ParticleSystem::EndUpdateAll();
        ASSERT_EQ(probe.GetParticlesStorage().GetCount(), 1u);
        EXPECT_NEAR(probe.GetParticlesStorage().velocity[0].y - before, atStart.y * 0.5f * dt, 1e-4f) << frame;
    }
    EXPECT_EQ(s_GravityAskedOffMain.load(), 0);
    EXPECT_EQ(s_GravityAsked.load(), 60) << "once a frame";
    for (ParticleSystem* system : systems)
        DestroySystem(*system);
}

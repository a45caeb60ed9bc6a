#pragma once

// Particle systems colliding with the colliders of the real physics module: a frame clock in
// place of the time manager, systems in world or local space made in code, static boxes, and
// frames run through the particle update's BeginUpdateAll / EndUpdateAll.

#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Physics/Tests/ColliderTestSupport.h"

#include <algorithm>
#include <random>
#include <vector>

struct ParticleWorldClock
{
    float delta = 0.02f;
    double now = 0.0;
    int budget = 0;
};

inline ParticleWorldClock& WorldClock()
{
    static ParticleWorldClock clock;
    return clock;
}

class ParticleWorldCollisionTest : public ColliderTest
{
protected:
    void SetUp() override
    {
        ColliderTest::SetUp();
        WorldClock() = ParticleWorldClock();
        static const ParticleFrameSource source = {
            [] { return WorldClock().delta; }, [] { return WorldClock().delta; }, [] { return WorldClock().now; },
            [] { return WorldClock().budget; }, nullptr};
        SetParticleFrameSource(&source);
    }
    void TearDown() override
    {
        ParticleSystem::SyncJobs();
        ColliderTest::TearDown();
        SetParticleFrameSource(nullptr);
        if (m_OwnScheduler)
            DestroyJobScheduler();
        m_OwnScheduler = false;
    }

    void UseWorkers(int workers)
    {
        if (GetJobScheduler() != nullptr)
            return;
        CreateJobScheduler(workers);
        m_OwnScheduler = true;
    }

    BoxCollider& StaticBox(const Vector3f& center, const Vector3f& size, bool trigger = false)
    {
        BoxCollider* box = ColliderOf<BoxCollider>(Make("BoxCollider", center, "Box"));
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        return *box;
    }

    // A system that emits nothing by itself, with world collision of the quality, messages on.
    ParticleSystem& WorldSystem(int quality, bool localSpace = false, const char* name = "Particles")
    {
        ParticleSystem& system = *Make("ParticleSystem", Vector3f(0, 0, 0), name)->QueryComponent<ParticleSystem>();
        system.readOnlyState.playOnAwake = false;
        system.readOnlyState.randomSeed = 1;
        system.emissionModule.rate.SetScalar(0.0f);
        system.shapeModule.SetEnabled(false);
        system.SetSimulationSpace(localSpace ? 0 : 1);
        CollisionModule& collision = system.collisionModule;
        collision.SetEnabled(true);
        collision.type = kCollisionWorld;
        collision.quality = quality;
        collision.collisionMessages = true;
        return system;
    }

    // A particle at the world-space position with the world-space velocity.
    static void Add(ParticleSystem& system, const Vector3f& position, const Vector3f& velocity, float lifetime = 100.0f)
    {
        ParticleSystemParticle record{};
        record.position = position;
        record.velocity = velocity;
        if (system.readOnlyState.moveWithTransform)
        {
            const Transform& transform = *system.GetTransformPtr();
            const Matrix4x4f toLocal = transform.GetWorldToLocalMatrixNoScale();
            record.position = toLocal.MultiplyPoint3(position);
            record.velocity = toLocal.MultiplyVector3(velocity);
        }
        record.size = 0.1f;
        record.lifetime = record.startLifetime = lifetime;
        system.EmitParticle(record);
    }

    void Frame()
    {
        WorldClock().now += WorldClock().delta;
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }

    // n particles over the top face y = top at random x, z in [-extent, extent], falling by step
    // per step, whose first crossing is in a step from firstStep to lastStep and whose steps
    // never start within 0.025 of the face: rays that start within about 0.015 of a box face
    // miss it in the physics kit, which these tests leave out.
    static std::vector<Vector3f> Starts(int n, float extent, float top, float step, int firstStep, int lastStep, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> across(-extent, extent), above(0.025f, std::max(0.03f, step - 0.025f));
        std::uniform_int_distribution<int> steps(firstStep, lastStep);
        std::vector<Vector3f> starts;
        for (int i = 0; i < n; ++i)
        {
            const float x = across(random), z = across(random);
            starts.emplace_back(x, top + step * float(steps(random) - 1) + above(random), z);
        }
        return starts;
    }

    bool m_OwnScheduler = false;
};

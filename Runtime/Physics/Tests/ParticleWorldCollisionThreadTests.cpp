// Particle systems with world collision updating on the job scheduler's workers while the main
// thread moves, adds and removes colliders (run under ThreadSanitizer by test.sh).

#include "Runtime/Physics/Tests/ParticleWorldCollisionTestSupport.h"

#include <cmath>

TEST_F(ParticleWorldCollisionTest, EightSystemsCollideWhileTheMainThreadChangesColliders)
{
    UseWorkers(4);
    StaticBox(Vector3f(0, 0, 0), Vector3f(40, 1, 40));
    std::vector<ParticleSystem*> systems;
    for (int s = 0; s < 8; ++s)
        systems.push_back(&WorldSystem(s % 2, s % 4 == 3, "Particles"));
    BoxCollider* moving = &StaticBox(Vector3f(60, 0, 0), Vector3f(2, 2, 2));
    std::vector<GameObject*> extra;
    for (int frame = 0; frame < 60; ++frame)
    {
        // Frames without budget leave the cached systems to run beside the main thread.
        WorldClock().budget = frame % 2 == 0 ? 200 : 0;
        for (ParticleSystem* system : systems)
            for (const Vector3f& p : Starts(20, 15.0f, 0.5f, 0.08f, 1, 30, unsigned(frame * 8) + 1))
                Add(*system, p, Vector3f(0, -4, 0));
        WorldClock().now += WorldClock().delta;
        ParticleSystem::BeginUpdateAll();
        // While jobs may run: a static collider moves, one is made, an older one goes.
        TransformOf(&moving->GetGameObject()).SetPosition(Vector3f(60.0f + float(frame % 5), 0, 0));
        extra.push_back(&StaticBox(Vector3f(-60, float(frame), 0), Vector3f(1, 1, 1)).GetGameObject());
        if (extra.size() > 3)
        {
            DestroyGameObjectHierarchy(*extra.front());
            extra.erase(extra.begin());
        }
        ParticleSystem::EndUpdateAll();
    }
    for (ParticleSystem* system : systems)
    {
        const ParticleSystemParticles& p = system->GetParticlesStorage();
        ASSERT_GT(p.GetCount(), 0u);
        for (size_t i = 0; i < p.GetCount(); ++i)
        {
            ASSERT_TRUE(std::isfinite(p.position[i].y));
            // Direct rays every step: nobody of a quality-0 system is below the ground's top.
            if (system->collisionModule.quality == 0)
                ASSERT_GE(p.position[i].y, 0.5f);
        }
    }
}

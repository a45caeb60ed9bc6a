#pragma once

// The particle system tests' scene: systems made in code on game objects of their own, a clock
// double in place of the time manager, frames run through BeginUpdateAll / EndUpdateAll, and the
// job scheduler with a chosen number of workers.

#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ParticlesTestSupport
{
struct FrameClock
{
    float delta = 0.02f;
    float fixed = 0.02f;
    double now = 0.0;
    int budget = 0;
    double sinceLevelLoad = 0.0;
};
FrameClock& Clock();

// Records the log entries of the main thread while it lives.
class LogCatcher
{
public:
    LogCatcher();
    ~LogCatcher();
    struct Entry
    {
        std::string message;
        LogType type;
    };
    const std::vector<Entry>& Entries() const;
    int Count(LogType type) const;
};

// While it lives, every "OnParticleCollision" that reaches a transform's game object is handed
// to the listener (receiving game object, argument).
typedef void (*CollisionListener)(GameObject& to, GameObject& other);
class ScopedCollisionListener
{
public:
    explicit ScopedCollisionListener(CollisionListener listener);
    ~ScopedCollisionListener();
};
// The test environment's handler of "OnParticleCollision" on class Transform.
void RecordParticleCollision(Object* receiver, int messageIndex, MessageData& data);

class ParticleSceneTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An active game object with a transform and a particle system: looping, lifetime 5, speed 1,
    // rate 10, no shape (particles start at the emitter and fly along +z), seed 1.
    ParticleSystem& MakeSystem(const char* name = "Particles");
    // One frame of dt seconds: the clock advances, then BeginUpdateAll and EndUpdateAll.
    void Frame(float dt);
    void Frames(int count, float dt)
    {
        for (int i = 0; i < count; ++i)
            Frame(dt);
    }
    void DestroySystem(ParticleSystem& system);
    // Switches to a scheduler with that many workers (0: jobs run at once).
    void UseWorkers(int workers);

    std::vector<int> gameObjects;
    bool ownScheduler = false;
};
} // namespace ParticlesTestSupport

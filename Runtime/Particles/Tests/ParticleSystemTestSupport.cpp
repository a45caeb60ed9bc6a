#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

#include "Runtime/Objects/PPtr.h"

namespace ParticlesTestSupport
{
FrameClock& Clock()
{
    static FrameClock clock;
    return clock;
}

namespace
{
const ParticleFrameSource kSource = {
    [] { return Clock().delta; },
    [] { return Clock().fixed; },
    [] { return Clock().now; },
    [] { return Clock().budget; },
    [] { return Clock().sinceLevelLoad; },
};
} // namespace

namespace
{
std::vector<LogCatcher::Entry>& CaughtEntries()
{
    static std::vector<LogCatcher::Entry> entries;
    return entries;
}
} // namespace

LogCatcher::LogCatcher()
{
    CaughtEntries().clear();
    SetScriptLogCallback([](const char* message, const char*, LogType type) { CaughtEntries().push_back({message, type}); }, false);
}

LogCatcher::~LogCatcher() { SetScriptLogCallback(nullptr, false); }

const std::vector<LogCatcher::Entry>& LogCatcher::Entries() const { return CaughtEntries(); }

int LogCatcher::Count(LogType type) const
{
    int n = 0;
    for (const Entry& entry : CaughtEntries())
        n += entry.type == type ? 1 : 0;
    return n;
}

namespace
{
CollisionListener s_CollisionListener = nullptr;
}

ScopedCollisionListener::ScopedCollisionListener(CollisionListener listener) { s_CollisionListener = listener; }

ScopedCollisionListener::~ScopedCollisionListener() { s_CollisionListener = nullptr; }

void RecordParticleCollision(Object* receiver, int, MessageData& data)
{
    if (s_CollisionListener == nullptr)
        return;
    GameObject* to = static_cast<Component*>(receiver)->GetGameObjectPtr();
    GameObject* other = reinterpret_cast<GameObject*>(data.data);
    if (to != nullptr && other != nullptr)
        s_CollisionListener(*to, *other);
}

void ParticleSceneTest::SetUp()
{
    Clock() = FrameClock();
    SetParticleFrameSource(&kSource);
}

void ParticleSceneTest::TearDown()
{
    ParticleSystem::SyncJobs();
    for (auto it = gameObjects.rbegin(); it != gameObjects.rend(); ++it)
        if (GameObject* go = InstanceIDToObjectOfClass<GameObject>(*it))
            DestroyGameObjectHierarchy(*go);
    gameObjects.clear();
    SetIsWorldPlaying(false);
    SetParticleFrameSource(nullptr);
    if (ownScheduler)
        DestroyJobScheduler();
}

ParticleSystem& ParticleSceneTest::MakeSystem(const char* name)
{
    GameObject* go = CreateGameObjectWithComponents(name, {"Transform", "ParticleSystem"});
    gameObjects.push_back(go->GetInstanceID());
    ParticleSystem& system = *go->QueryComponent<ParticleSystem>();
    system.readOnlyState.randomSeed = 1;
    system.readOnlyState.playOnAwake = false;
    system.initialModule.startLifetime.SetScalar(5.0f);
    system.initialModule.startSpeed.SetScalar(1.0f);
    system.initialModule.startSize.SetScalar(1.0f);
    system.emissionModule.rate.SetScalar(10.0f);
    system.shapeModule.SetEnabled(false);
    system.initialModule.ResetSeed(system.readOnlyState);
    system.shapeModule.ResetSeed(system.readOnlyState);
    return system;
}

void ParticleSceneTest::Frame(float dt)
{
    Clock().delta = dt;
    Clock().now += dt;
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::EndUpdateAll();
}

void ParticleSceneTest::DestroySystem(ParticleSystem& system)
{
    GameObject& go = system.GetGameObject();
    DestroyGameObjectHierarchy(go);
}

void ParticleSceneTest::UseWorkers(int workers)
{
    if (GetJobScheduler() != nullptr && !ownScheduler)
        return;
    if (ownScheduler)
        DestroyJobScheduler();
    CreateJobScheduler(workers);
    ownScheduler = true;
}
} // namespace ParticlesTestSupport

// Also the carving manager's update with 20 carving obstacles none of which moved past its
// threshold (the refresh tests alone), against one CarveTile of a 300-triangle tile with five
// obstacles in the same iteration; "ratio" is update / carve.
//
// The agents' part of the navigation frame after the crowd update, over 500 walking agents: every
// agent's post-crowd step, then every agent's write-back, timed against a plain loop that gives
// the same 500 transforms a position and a rotation through SetPositionSilently and
// SetRotationSilently and sends one SendTransformChanged each, in the same iteration. The "ratio"
// counter is engine / loop.

#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Navigation/Benchmarks/CarveBenchmarkSupport.h"
#include "Runtime/Navigation/Benchmarks/GridMeshBenchmarkSupport.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Runtime/Player/TimeManager.h"
#include "Tools/NavTileWriter/NavTileWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace
{
const int kAgents = 500;

struct AgentScene
{
    std::vector<NavMeshAgent*> agents;
    std::vector<Transform*> transforms;
    std::vector<Vector3f> positions;
};

// The object model with the navigation classes, a 60 Hz time manager and a playing world whose
// scene settings name a 50 x 50 m floor of 5 m quads; made once for every benchmark of the binary.
bool World()
{
    static int state = 0;
    if (state != 0)
        return state > 0;
    state = -1;
    RegisterObjectModelStartupCallbacks();
    RegisterPlayerManagerClasses();
    AddModuleClassRegistrationHook(&RegisterNavigationClasses);
    RunStaticInitCallbacks();
    InitializeObjectModel();
    RunClassStaticInitializers();
    TimeManager* time = static_cast<TimeManager*>(Object::Produce(ClassID::TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerSlot::TimeManager, time);
    time->Reset();
    time->AfterLoad(kAwakeDefault);
    time->SetCaptureFramerate(60);
    time->Update();
    NavMeshLayers* layers = static_cast<NavMeshLayers*>(Object::Produce(ClassID::NavMeshLayers, 0, kMemBaseObject, kCreateObjectDefault));
    layers->Reset();
    SetManagerPtrInContext(ManagerSlot::NavMeshLayers, layers);

    std::vector<uint8_t> blob;
    if (!WriteGridTileSet(1, 10, 5.0f, blob))
        return false;
    NavMesh* asset = static_cast<NavMesh*>(Object::Produce(ClassID::NavMesh, 0, kMemBaseObject, kCreateObjectDefault));
    asset->SetMeshData(blob.data(), blob.size());
    NavMeshSettings* settings =
        static_cast<NavMeshSettings*>(Object::Produce(ClassID::NavMeshSettings, 0, kMemBaseObject, kCreateObjectDefault));
    settings->SetNavMesh(asset);
    SetManagerPtrInContext(ManagerSlot::NavMeshSettings, settings);
    settings->AfterLoad(kAwakeDefault);

    SetIsWorldPlaying(true);
    state = 1;
    return true;
}

// 500 agents on a grid, each walking to the far side for 30 frames.
AgentScene& Scene()
{
    static AgentScene scene;
    if (!scene.agents.empty() || !World())
        return scene;
    TimeManager* time = &GetTimeManager();
    for (int i = 0; i < kAgents; ++i)
    {
        GameObject* go = CreateGameObjectWithComponents("Agent", {"Transform"});
        Transform* transform = go->QueryComponent<Transform>();
        const float x = 1.0f + float(i % 25) * 1.9f, z = 1.0f + float(i / 25) * 1.2f;
        transform->SetPosition(Vector3f(x, 0, z));
        std::string addError;
        NavMeshAgent* agent = static_cast<NavMeshAgent*>(AddComponentToGameObjectByName(*go, "NavMeshAgent", addError));
        agent->SetRadius(0.4f);
        agent->SetStoppingDistance(0.5f);
        agent->SetDestination(Vector3f(49.0f - x, 0, 49.0f - z));
        scene.agents.push_back(agent);
        scene.transforms.push_back(transform);
    }
    for (int frame = 0; frame < 30; ++frame)
    {
        time->Update();
        GetNavMeshManager()->Update();
    }
    for (Transform* transform : scene.transforms)
        scene.positions.push_back(transform->GetPosition());
    return scene;
}

void PlainLoop(const AgentScene& scene)
{
    for (size_t i = 0; i < scene.transforms.size(); ++i)
    {
        Transform& t = *scene.transforms[i];
        const float half = 0.25f + 0.001f * float(i);
        t.SetPositionSilently(scene.positions[i]);
        t.SetRotationSilently(Quaternionf(0, std::sin(half), 0, std::cos(half)));
        t.SendTransformChanged(kPositionChanged | kRotationChanged);
    }
}

void BM_AgentStepAndWriteBack500(benchmark::State& state)
{
    AgentScene& scene = Scene();
    if (scene.agents.size() != size_t(kAgents))
    {
        state.SkipWithError("the agents' scene was not built");
        return;
    }
    int inCrowd = 0;
    for (NavMeshAgent* agent : scene.agents)
        inCrowd += agent->GetCrowdIndex() >= 0;
    if (inCrowd != kAgents)
    {
        state.SkipWithError("not every agent joined the crowd");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double engineSeconds = 0, loopSeconds = 0;
    for (auto _ : state)
    {
        const auto a = Clock::now();
        for (NavMeshAgent* agent : scene.agents)
            agent->UpdateAfterCrowd();
        for (NavMeshAgent* agent : scene.agents)
            agent->WriteBackToTransform();
        const auto b = Clock::now();
        PlainLoop(scene);
        const auto c = Clock::now();
        const double e = std::chrono::duration<double>(b - a).count();
        engineSeconds += e;
        loopSeconds += std::chrono::duration<double>(c - b).count();
        state.SetIterationTime(e);
    }
    state.counters["ratio"] = loopSeconds > 0 ? engineSeconds / loopSeconds : 0;
    state.counters["loop_us"] = loopSeconds / double(state.iterations()) * 1e6;
}
BENCHMARK(BM_AgentStepAndWriteBack500)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CarvingUpdate20Idle(benchmark::State& state)
{
    static std::vector<NavMeshObstacle*> obstacles;
    CarvingManager* carving = World() ? GetCarvingManager() : nullptr;
    if (!carving)
    {
        state.SkipWithError("no carving manager");
        return;
    }
    if (obstacles.empty())
    {
        for (int i = 0; i < 20; ++i)
        {
            GameObject* go = CreateGameObjectWithComponents("Obstacle", {"Transform"});
            go->QueryComponent<Transform>()->SetPosition(Vector3f(4.0f + float(i % 5) * 10.0f, 0, 6.0f + float(i / 5) * 11.0f));
            std::string addError;
            NavMeshObstacle* obstacle =
                static_cast<NavMeshObstacle*>(AddComponentToGameObjectByName(*go, "NavMeshObstacle", addError));
            obstacle->SetCarving(true);
            obstacle->SetCarvingMoveThreshold(0.5f);
            obstacles.push_back(obstacle);
        }
        carving->Update();
    }
    if (carving->GetRecords().size() != 20 || carving->Update())
    {
        state.SkipWithError("the obstacles are not idle carvers");
        return;
    }
    carvebench::CarveFixture fixture;
    if (!fixture.ok)
    {
        state.SkipWithError("no carve reference");
        return;
    }
    // An idle update is far below a clock read: each iteration times 100 of them, and one carve.
    using Clock = std::chrono::steady_clock;
    double updateSeconds = 0, carveSeconds = 0;
    for (auto _ : state)
    {
        const auto a = Clock::now();
        for (int k = 0; k < 100; ++k)
            benchmark::DoNotOptimize(carving->Update());
        const auto b = Clock::now();
        carveSeconds += fixture.TimedCarve();
        const double e = std::chrono::duration<double>(b - a).count() / 100.0;
        updateSeconds += e;
        state.SetIterationTime(e);
    }
    state.counters["ratio"] = carveSeconds > 0 ? updateSeconds / carveSeconds : 0;
    state.counters["carve_us"] = carveSeconds / double(state.iterations()) * 1e6;
}
BENCHMARK(BM_CarvingUpdate20Idle)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);
} // namespace

// The main thread's share of the loading thread: an UpdatePreloading with nothing queued, the
// per-frame integration of a level whose shared assets hold 10,000 small objects at the normal
// background-loading priority (10 ms per frame), and QualitySettings::ApplySettings.

#include "Runtime/Objects/Benchmarks/LoadingBenchmarkSupport.h"
#include "Runtime/Objects/Benchmarks/SceneBenchmarkSupport.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/HookOwners/TexturePlayerHooks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{
const bool s_Registered = RegisterPersistenceTestClassesOnce();
const int kSharedObjects = 10000;

void EnsureLevelBenchmarkObjectModel()
{
    RegisterPlayerManagerClasses();
    EnsureObjectModelForBenchmarks();
}

struct LevelFixture
{
    TemporaryDataFolder folder;
    PathNamePersistentManager* manager = nullptr;

    LevelFixture()
    {
        EnsureLevelBenchmarkObjectModel();
        manager = new PathNamePersistentManager(0, 2);
        {
            FixtureFile shared;
            for (int path = 1; path <= kSharedObjects; ++path)
                shared.Add<ClassID::Material>(path, path);
            shared.Write(folder.File("sharedassets1.assets"));
        }
        FixtureFile level;
        level.Add<ClassID::Mesh>(1, 1);
        level.Write(folder.File("level0"));
    }
};

LevelFixture& Fixture()
{
    static LevelFixture fixture;
    return fixture;
}

void BM_EmptyUpdatePreloading(benchmark::State& state)
{
    EnsureLevelBenchmarkObjectModel();
    PreloadManager manager;
    for (auto _ : state)
        manager.UpdatePreloading();
}
BENCHMARK(BM_EmptyUpdatePreloading);

// One iteration is one whole additive level load; the counters report the frames it took, the
// longest frame's integration and the whole load.
void BM_LevelIntegration10kAtNormalPriority(benchmark::State& state)
{
    LevelFixture& fixture = Fixture();
    SetLogOutputCallback(&SilentConsole);
    Application::SetBackgroundLoadingPriority(kThreadPriorityNormal);
    double longestFrameMs = 0.0;
    double frames = 0.0;
    double totalMs = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        PreloadLevelOperation* operation = CreateLevelLoadOperation("level0", "sharedassets1.assets", 1,
                                                                    PreloadLevelOperation::kLoadLevelAdditive, false);
        while (!operation->IsDone())
        {
            const auto frameStart = std::chrono::steady_clock::now();
            GetPreloadManager().UpdatePreloading();
            const double frameMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart).count();
            longestFrameMs = std::max(longestFrameMs, frameMs);
            frames += 1.0;
            // The rest of a 60 Hz frame.
            std::this_thread::sleep_for(std::chrono::microseconds(1000));
        }
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        GetPreloadManager().UpdatePreloading();  // completion
        ThreadSharedObjectRelease(operation);
        state.PauseTiming();
        DeleteTestObjects();
        AwakeLog().clear();
        state.ResumeTiming();
    }
    state.counters["frames_per_load"] = frames / double(state.iterations());
    state.counters["longest_frame_ms"] = longestFrameMs;
    state.counters["load_ms"] = totalMs / double(state.iterations());
    DeletePreloadManager();
    SetLogOutputCallback(nullptr);
    (void)fixture;
}
BENCHMARK(BM_LevelIntegration10kAtNormalPriority)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// With the texture rows of the landed texture system filled (no textures loaded).
void BM_QualityApplySettings(benchmark::State& state)
{
    EnsureLevelBenchmarkObjectModel();
    RegisterTexturePlayerHooks();
    QualitySettings* quality =
        static_cast<QualitySettings*>(Object::Produce(ClassID::QualitySettings, 0, kMemBaseObject, kCreateObjectDefault));
    quality->Reset();
    for (auto _ : state)
        quality->ApplySettings(-1, false);
    DeleteObjectLocked(quality);
}
BENCHMARK(BM_QualityApplySettings);
}

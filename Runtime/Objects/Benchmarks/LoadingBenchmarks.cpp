// 50,000 small objects (a value and one reference each) read on a loading thread and integrated
// on the main thread: the read phase, per-frame integration with a 16 ms budget, and a whole load.

#include "Runtime/Objects/Benchmarks/LoadingBenchmarkSupport.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace
{
const bool s_Registered = RegisterPersistenceTestClassesOnce();
const int kObjects = 50000;

struct LoadingFixture
{
    TemporaryDataFolder folder;
    PathNamePersistentManager* manager = nullptr;

    LoadingFixture()
    {
        EnsureObjectModelForBenchmarks();
        manager = new PathNamePersistentManager(0, 2);
        FixtureFile file;
        std::vector<Object*> objects;
        for (int path = 1; path <= kObjects; ++path)
            objects.push_back(&file.Add<ClassID::Material>(path, path));
        for (int i = 0; i + 1 < kObjects; ++i)
            static_cast<TestAsset<ClassID::Material>*>(objects[size_t(i)])->refs.push_back(PPtr<Object>(objects[size_t(i) + 1]->GetInstanceID()));
        file.Write(folder.File("bench.assets"));
    }
};

LoadingFixture& Fixture()
{
    static LoadingFixture fixture;
    return fixture;
}

void ReadOnLoadingThread(PathNamePersistentManager& manager)
{
    std::thread loader([&] { manager.LoadFileCompletelyThreaded("bench.assets", nullptr, nullptr, -1, false, nullptr); });
    loader.join();
}

void Reset(PathNamePersistentManager& manager)
{
    manager.IntegrateAllThreadedObjects();
    DeleteTestObjects();
    AwakeLog().clear();
}

void BM_ThreadedRead50k(benchmark::State& state)
{
    PathNamePersistentManager& manager = *Fixture().manager;
    SetLogOutputCallback(&SilentConsole);
    for (auto _ : state)
    {
        ReadOnLoadingThread(manager);
        state.PauseTiming();
        Reset(manager);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    SetLogOutputCallback(nullptr);
}
BENCHMARK(BM_ThreadedRead50k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PerFrameIntegration50k(benchmark::State& state)
{
    PathNamePersistentManager& manager = *Fixture().manager;
    size_t frames = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ReadOnLoadingThread(manager);
        manager.SetIntegrationAllowed(true);
        state.ResumeTiming();
        while (manager.HasThreadedObjectsToIntegrate())
        {
            manager.IntegrateThreadedObjects(0.016f);
            ++frames;
        }
        state.PauseTiming();
        manager.SetIntegrationAllowed(false);
        Reset(manager);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.counters["frames"] = benchmark::Counter(double(frames) / double(state.iterations()));
}
BENCHMARK(BM_PerFrameIntegration50k)->Unit(benchmark::kMillisecond);

// A whole load: the loading thread reads, then lets the main thread integrate frame by frame
// (16 ms budget) and waits for the list to empty, as a level load does.
void BM_ThreadedLoadAndIntegrate50k(benchmark::State& state)
{
    PathNamePersistentManager& manager = *Fixture().manager;
    for (auto _ : state)
    {
        std::atomic<bool> read{false};
        std::thread loader([&] {
            manager.LoadFileCompletelyThreaded("bench.assets", nullptr, nullptr, -1, false, nullptr);
            manager.SetIntegrationAllowed(true);
            read = true;
        });
        // Frames before the read has finished find nothing to integrate.
        while (!read.load())
            std::this_thread::yield();
        while (manager.HasThreadedObjectsToIntegrate())
            manager.IntegrateThreadedObjects(0.016f);
        loader.join();
        state.PauseTiming();
        manager.SetIntegrationAllowed(false);
        Reset(manager);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ThreadedLoadAndIntegrate50k)->Unit(benchmark::kMillisecond)->UseRealTime();
}

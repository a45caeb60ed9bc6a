// Unloading unused assets over 100,000 live objects: 1,000 component roots that keep 49,000
// materials, and 50,000 unreferenced materials that are deleted. Argument 0: run-time IDs (the
// hash-map lookups); 1: positive IDs below 64000 through the direct table where they fit.

#include "Runtime/Objects/Benchmarks/LoadingBenchmarkSupport.h"
#include "Runtime/Objects/Persistence/UnloadUnusedAssets.h"

#include <benchmark/benchmark.h>

namespace
{
const bool s_Registered = RegisterPersistenceTestClassesOnce();

void MakeScene(bool positiveIDs)
{
    int nextID = 2;
    auto material = [&]() -> Object* {
        if (!positiveIDs)
            return NewTestAsset<ClassID::Material>();
        Object* object = Object::Produce(ClassID::Material, nextID, kMemBaseObject, kCreateObjectDefault);
        nextID += 2;
        return object;
    };
    for (int root = 0; root < 1000; ++root)
    {
        auto* component = NewTestAsset<ClassID::Projector>();
        for (int i = 0; i < 49; ++i)
            component->refs.push_back(PPtr<Object>(material()->GetInstanceID()));
    }
    for (int i = 0; i < 50000; ++i)
        material();
}

void BM_UnloadUnusedAssets100k(benchmark::State& state)
{
    EnsureObjectModelForBenchmarks();
    SetLogOutputCallback(&SilentConsole);
    size_t deleted = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        DeleteTestObjects();
        MakeScene(state.range(0) != 0);
        state.ResumeTiming();
        deleted += UnloadUnusedAssetsImmediate();
    }
    DeleteTestObjects();
    SetLogOutputCallback(nullptr);
    state.counters["deleted"] = benchmark::Counter(double(deleted) / double(state.iterations()));
    state.SetItemsProcessed(state.iterations() * 101000);
}
BENCHMARK(BM_UnloadUnusedAssets100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}

// Instance-ID map lookups with 100k live objects: the unlocked main-thread path, the locked path
// from several threads, misses, and the derivation test that every typed lookup adds.

#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/TagManager.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
const int kLiveObjects = 100000;

struct LiveObjects
{
    std::vector<int> ids;
    std::vector<int> shuffled;  // lookup order, so that probes do not walk the buckets in order

    LiveObjects()
    {
        RegisterObjectModelStartupCallbacks();
        RunStaticInitCallbacks();
        InitializeObjectModel();
        RunClassStaticInitializers();
        InitializeObjectModelGraphics();
        ids.reserve(kLiveObjects);
        for (int i = 0; i < kLiveObjects; ++i)
            ids.push_back(Object::Produce(ClassID::TagManager, 0, kMemBaseObject, kCreateObjectDefault)->GetInstanceID());
        shuffled = ids;
        std::mt19937 random(12345);
        std::shuffle(shuffled.begin(), shuffled.end(), random);
    }
};

LiveObjects& Live()
{
    static LiveObjects live;
    return live;
}

void BM_InstanceIDToObjectNoLock(benchmark::State& state)
{
    const std::vector<int>& ids = Live().shuffled;
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(InstanceIDToObjectNoLock(ids[i]));
        if (++i == ids.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InstanceIDToObjectNoLock);

void BM_InstanceIDToObjectNoLockMiss(benchmark::State& state)
{
    const std::vector<int>& ids = Live().shuffled;
    size_t i = 0;
    for (auto _ : state)
    {
        // Odd IDs are never handed out.
        benchmark::DoNotOptimize(InstanceIDToObjectNoLock(ids[i] + 1));
        if (++i == ids.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InstanceIDToObjectNoLockMiss);

void BM_DereferenceAndDerivationTest(benchmark::State& state)
{
    const std::vector<int>& ids = Live().shuffled;
    size_t i = 0;
    for (auto _ : state)
    {
        Object* object = DereferencePPtr(ids[i]);
        benchmark::DoNotOptimize(object && object->IsDerivedFromClassID(ClassID::GlobalGameManager));
        if (++i == ids.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DereferenceAndDerivationTest);

void BM_InstanceIDToObjectThreadSafe(benchmark::State& state)
{
    const std::vector<int>& ids = Live().shuffled;
    size_t i = size_t(state.thread_index()) * 7919 % ids.size();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(InstanceIDToObjectThreadSafe(ids[i]));
        if (++i == ids.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InstanceIDToObjectThreadSafe)->Threads(1)->Threads(8)->UseRealTime();

void BM_IsDerivedFrom(benchmark::State& state)
{
    int derived = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(IsDerivedFrom(derived, ClassID::Component));
        derived = derived == kMaxClassID ? 0 : derived + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IsDerivedFrom);

void BM_ProduceAndDelete(benchmark::State& state)
{
    Live();
    for (auto _ : state)
    {
        Object* object = Object::Produce(ClassID::TagManager, 0, kMemBaseObject, kCreateObjectDefault);
        DeleteObjectLocked(object);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProduceAndDelete);
}

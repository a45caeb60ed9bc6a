#include <benchmark/benchmark.h>

#include "Runtime/Core/Containers/IntHashMap.h"

#include <random>
#include <unordered_map>
#include <vector>

namespace
{
const int kKeyCount = 100000;

// 100k distinct random keys (as instance IDs are: spread over the range), and a shuffled lookup
// order so that finds do not walk the bucket array in order.
struct Fixture
{
    std::vector<int32_t> keys;
    std::vector<int32_t> lookups;
    std::vector<int32_t> misses;
    IntHashMap<void*> map{0, -1};
    std::unordered_map<int32_t, void*> reference;

    Fixture()
    {
        std::mt19937 random(7);
        std::unordered_map<int32_t, bool> seen;
        while (static_cast<int>(keys.size()) < kKeyCount)
        {
            int32_t key = static_cast<int32_t>(random() >> 1) + 1;
            if (seen.emplace(key, true).second)
                keys.push_back(key);
        }
        for (int32_t key : keys)
        {
            map.insert(key, reinterpret_cast<void*>(static_cast<intptr_t>(key)));
            reference.emplace(key, reinterpret_cast<void*>(static_cast<intptr_t>(key)));
        }
        lookups = keys;
        std::shuffle(lookups.begin(), lookups.end(), random);
        while (static_cast<int>(misses.size()) < kKeyCount)
        {
            int32_t key = -static_cast<int32_t>(random() >> 2) - 2;
            misses.push_back(key);
        }
    }
};

// Built once, then shared read-only by every benchmark thread.
const Fixture& SharedFixture()
{
    static const Fixture fixture;
    return fixture;
}

template <typename Map>
void RunFinds(benchmark::State& state, const Map& map, const std::vector<int32_t>& keys)
{
    size_t i = static_cast<size_t>(state.thread_index()) * 7919 % keys.size();
    intptr_t sum = 0;
    for (auto _ : state)
    {
        auto it = map.find(keys[i]);
        if (it != map.end())
            sum += reinterpret_cast<intptr_t>(it->second);
        if (++i == keys.size())
            i = 0;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void BM_IntHashMapFindHit(benchmark::State& state)
{
    const Fixture& f = SharedFixture();
    RunFinds(state, f.map, f.lookups);
}

void BM_IntHashMapFindMiss(benchmark::State& state)
{
    const Fixture& f = SharedFixture();
    RunFinds(state, f.map, f.misses);
}

void BM_UnorderedMapFindHit(benchmark::State& state)
{
    const Fixture& f = SharedFixture();
    RunFinds(state, f.reference, f.lookups);
}

void BM_IntHashMapInsert100k(benchmark::State& state)
{
    const Fixture& f = SharedFixture();
    for (auto _ : state)
    {
        IntHashMap<void*> map(0, -1);
        for (int32_t key : f.keys)
            map.insert(key, nullptr);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * kKeyCount);
}

BENCHMARK(BM_IntHashMapFindHit)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_IntHashMapFindMiss)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_UnorderedMapFindHit)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_IntHashMapInsert100k);
}

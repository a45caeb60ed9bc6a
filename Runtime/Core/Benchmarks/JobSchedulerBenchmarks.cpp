#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>
#include "Runtime/Core/Files/PlatformFolders.h"
#include "Runtime/Core/Jobs/JobScheduler.h"

namespace
{
void* TrivialJob(void* userData)
{
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(userData) + 1);
}

// Argument: workers (-1: one fewer than the processors, the engine's choice), jobs per group.
// Items are jobs: the time per item is the scheduler's cost per trivial job, waiting included.
void BM_JobSchedulerTrivialJobs(benchmark::State& state)
{
    const int workers = state.range(0) < 0 ? JobWorkerCountForProcessors(GetProcessorCount()) : (int)state.range(0);
    const int jobs = (int)state.range(1);
    JobScheduler scheduler(workers, JobScheduler::kDefaultGroupCount, -1);
    std::vector<void*> results(jobs);
    for (auto _ : state)
    {
        const JobGroupID group = scheduler.BeginGroup(jobs);
        for (int i = 0; i < jobs; ++i)
            scheduler.SubmitJob(group, TrivialJob, reinterpret_cast<void*>(uintptr_t(i)), &results[i]);
        scheduler.WaitForGroup(group);
        benchmark::DoNotOptimize(results.data());
    }
    state.SetItemsProcessed(state.iterations() * jobs);
    state.counters["workers"] = workers;
}

BENCHMARK(BM_JobSchedulerTrivialJobs)
    ->ArgNames({"workers", "jobs"})
    ->Args({0, 1000})
    ->Args({1, 1000})
    ->Args({3, 1000})
    ->Args({-1, 1000})
    ->Args({-1, 16})
    ->Args({-1, 10000})
    ->UseRealTime();
}  // namespace
